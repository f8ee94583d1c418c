/*
 * Batch is the whole job, run on waking and again after each scene load while the component is
 * enabled. It takes two sources of objects, roots and layers, and sends both down the same path:
 * GroupByMaterial splits them, CombineInBatches measures them and cuts them with PlanBatches, and
 * CombineInto builds one new object per batch. The two sources are linked by m_depthKeys:
 * GroupRoots rebuilds it from the roots' depths and BucketLayerObjects uses it as bucket limits,
 * so the roots have to come first.
 */
#include "game/level/SceneMeshBatcher.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/level/PropController.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

using namespace TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;

namespace
{
using BatcherSceneLoaded = EngineActionOf<SM::Scene, SM::LoadSceneMode>;
using ObjectList = rt::List<GameObject*>;
using ObjectGroups = rt::List<ObjectList*>;

// The class is looked up by name on the first call and kept in a static, so later batches skip the
// search.
rt::Object* MeshRendererType()
{
    static rt::Class* klass = rt::ClassFromName("TorvoEngine", "MeshRenderer");
    return rt::ClassGetTypeObject(klass);
}

// Turns an engine object that tests false into a plain nullptr, so that callers can use an
// ordinary pointer test.
Renderer* RendererOf(GameObject* object)
{
    auto* renderer = object->GetComponent<Renderer>();
    return Object::op_Implicit(renderer) ? renderer : nullptr;
}

bool Contains(ObjectList* list, GameObject* object)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) == object)
            return true;
    return false;
}
} // namespace

void SceneMeshBatcher::Ctor()
{
    Singleton<SceneMeshBatcher>::Ctor();
    // The list is kept ascending and free of duplicates, and it holds 0 even when no root is
    // found.
    m_depthKeys = rt::NewList<int32_t>();
    m_depthKeys->Add(0);
}

void SceneMeshBatcher::Awake()
{
    SetAsPersistentInstance();
    Batch();
}

// Paired with OnDisable, so scene loads trigger batching only while the component is enabled; the
// scene it wakes in is handled by Awake.
void SceneMeshBatcher::OnEnable()
{
    SM::SceneManager::add_sceneLoaded(
        rt::NewDelegate<BatcherSceneLoaded, &SceneMeshBatcher::OnSceneLoaded>(this));
}

void SceneMeshBatcher::OnDisable()
{
    SM::SceneManager::remove_sceneLoaded(
        rt::NewDelegate<BatcherSceneLoaded, &SceneMeshBatcher::OnSceneLoaded>(this));
}

void SceneMeshBatcher::OnSceneLoaded(SM::Scene, SM::LoadSceneMode)
{
    Batch();
}

void SceneMeshBatcher::Batch()
{
    ObjectGroups* roots = GroupRoots();
    for (int32_t g = 0; g < roots->get_Count(); ++g)
    {
        // The parts of a whole group are pooled before the split by material, so separate roots
        // with the same name and depth key can share a combined mesh.
        auto* parts = rt::NewList<GameObject*>();
        ObjectList* group = roots->get_Item(g);
        for (int32_t i = 0; i < group->get_Count(); ++i)
        {
            ObjectList* found = CollectTaggedParts(group->get_Item(i));
            for (int32_t k = 0; k < found->get_Count(); ++k)
                parts->Add(found->get_Item(k));
        }
        ObjectGroups* byMaterial = GroupByMaterial(parts);
        for (int32_t m = 0; m < byMaterial->get_Count(); ++m)
            CombineInBatches(byMaterial->get_Item(m));
    }
    // This has to follow GroupRoots, which has just replaced the depth keys that serve as limits
    // here. Run earlier, it would sort the layers by the previous scene's depths.
    ObjectGroups* buckets = BucketLayerObjects();
    for (int32_t b = 0; b < buckets->get_Count(); ++b)
    {
        ObjectGroups* byMaterial = GroupByMaterial(buckets->get_Item(b));
        for (int32_t m = 0; m < byMaterial->get_Count(); ++m)
            CombineInBatches(byMaterial->get_Item(m));
    }
    StartCoroutine(UnloadNextFrame());
}

rt::Iterator SceneMeshBatcher::UnloadNextFrame()
{
    // Yielding first moves the unload and the collection out of the call that did the combining
    // and asked for the sources to be destroyed.
    co_yield nullptr;
    Resources::UnloadUnusedAssets();
    rt::CollectGarbage();
}

// Joins name and depth into one group key: "Hill" with key 250 gives "Hill@250". A negative key
// adds nothing, so all roots called "Hill" at negative keys fall into one group, whatever their
// depths.
rt::String* SceneMeshBatcher::GroupName(GameObject* object, int32_t depthKey)
{
    rt::String* name = object->get_name();
    if (depthKey < 0)
        return name;
    return rt::StringNew((rt::StringToUtf8(name) + "@" + std::to_string(depthKey)).c_str());
}

// The key is built from names, not from object identity: material "Rock" with texture "Moss" gives
// "Rock|Moss". Different material objects with equal names therefore land in one group, and
// CombineInto draws each batch with the material of its first member. The renderer must have a
// shared material.
rt::String* SceneMeshBatcher::MaterialKey(Renderer* renderer)
{
    Material* material = Deref(renderer->get_sharedMaterial());
    rt::String* name = material->get_name();
    Texture* texture = material->get_mainTexture();
    if (!Object::op_Implicit(texture))
        return name;
    return rt::StringConcat(rt::StringConcat(name, rt::StringNew(kTextureSeparator)), texture->get_name());
}

// Besides returning the groups, this replaces m_depthKeys, which BucketLayerObjects reads
// afterwards.
ObjectGroups* SceneMeshBatcher::GroupRoots()
{
    auto* groups = rt::NewList<ObjectList*>();
    rt::Array<GameObject*>* tagged = game::FindAllTagged(kRootTag);
    m_depthKeys = rt::NewList<int32_t>();
    m_depthKeys->Add(0);
    std::vector<std::string> names;
    std::vector<std::string> objectNames;
    for (int32_t i = 0; i < tagged->Length(); ++i)
    {
        GameObject* object = (*tagged)[i];
        const int32_t key = DepthKey(object->get_transform()->get_position().z);
        // A new key goes in before the first larger one, or at the end when there is none. With 0
        // and 250 present, 120 lands at index 1 and gives 0, 120, 250. BucketLayerObjects depends
        // on this ascending order.
        if (!m_depthKeys->Contains(key))
        {
            int32_t at = m_depthKeys->get_Count();
            for (int32_t k = 0; k < m_depthKeys->get_Count(); ++k)
                if (m_depthKeys->get_Item(k) > key)
                {
                    at = k;
                    break;
                }
            m_depthKeys->Insert(at, key);
        }
        const std::string name = rt::StringToUtf8(GroupName(object, key));
        // One entry per tagged object, at the same index, so the grouping loop below can compare
        // names without building them again.
        objectNames.push_back(name);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    // Sorting makes the group order independent of the order in which the tag search returns
    // objects. The order is that of text, so "Hill@1000" comes before "Hill@250".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        auto* group = rt::NewList<GameObject*>();
        for (int32_t i = 0; i < tagged->Length(); ++i)
            if (objectNames[static_cast<size_t>(i)] == name)
                group->Add((*tagged)[i]);
        groups->Add(group);
    }
    return groups;
}

// Walks the whole tree below the object, placing each child before its own descendants. The object
// itself is not tested, and a child without the tag or a renderer is skipped but still searched,
// so parts may sit at any depth.
ObjectList* SceneMeshBatcher::CollectTaggedParts(GameObject* object)
{
    auto* found = rt::NewList<GameObject*>();
    Transform* own = object->get_transform();
    for (int32_t i = 0; i < own->get_childCount(); ++i)
    {
        GameObject* child = own->GetChild(i)->get_gameObject();
        if (rt::StringToUtf8(child->get_tag()) == kPartTag && RendererOf(child) != nullptr)
            found->Add(child);
        ObjectList* below = CollectTaggedParts(child);
        for (int32_t k = 0; k < below->get_Count(); ++k)
            found->Add(below->get_Item(k));
    }
    return found;
}

// Puts each layer object into the bucket of the first limit strictly above its key. With limits 0,
// 120 and 250, key -30 goes to the first bucket, key 0 to the second and key 120 to the third. An
// object at 250 or more enters no bucket and is left as it is.
ObjectGroups* SceneMeshBatcher::BucketLayerObjects()
{
    auto* buckets = rt::NewList<ObjectList*>();
    rt::Array<GameObject*>* tagged = game::FindAllTagged(kLayerTag);
    std::vector<bool> assigned(static_cast<size_t>(tagged->Length()), false);
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < tagged->Length(); ++i)
        keys.push_back(DepthKey((*tagged)[i]->get_transform()->get_position().z));
    for (int32_t k = 0; k < m_depthKeys->get_Count(); ++k)
    {
        const int32_t limit = m_depthKeys->get_Item(k);
        auto* bucket = rt::NewList<GameObject*>();
        std::vector<int32_t> bucketKeys;
        for (int32_t i = 0; i < tagged->Length(); ++i)
        {
            // The limits rise, so an object below one limit is below all later ones too; the flag
            // keeps it in its first bucket only.
            if (assigned[static_cast<size_t>(i)] || !(keys[static_cast<size_t>(i)] < limit))
                continue;
            assigned[static_cast<size_t>(i)] = true;
            // High depth keys first; equal keys keep their arrival order.
            size_t at = bucketKeys.size();
            for (size_t b = 0; b < bucketKeys.size(); ++b)
                if (bucketKeys[b] < keys[static_cast<size_t>(i)])
                {
                    at = b;
                    break;
                }
            // The keys and the objects are inserted at the same index and so stay in step. With
            // keys 90 and 40 in the bucket, 60 goes to index 1 and gives 90, 60, 40.
            bucketKeys.insert(bucketKeys.begin() + static_cast<std::ptrdiff_t>(at),
                              keys[static_cast<size_t>(i)]);
            bucket->Insert(static_cast<int32_t>(at), (*tagged)[i]);
        }
        if (bucket->get_Count() > 0)
            buckets->Add(bucket);
    }
    return buckets;
}

// Groups appear in the order their keys are first met, and objects keep their order within a
// group, so the depth order of a bucket survives the split. Objects without a renderer drop out
// here.
ObjectGroups* SceneMeshBatcher::GroupByMaterial(ObjectList* objects)
{
    auto* groups = rt::NewList<ObjectList*>();
    std::vector<std::string> keys;
    for (int32_t i = 0; i < objects->get_Count(); ++i)
    {
        GameObject* object = objects->get_Item(i);
        Renderer* renderer = RendererOf(object);
        if (renderer == nullptr)
            continue;
        const std::string key = rt::StringToUtf8(MaterialKey(renderer));
        auto it = std::find(keys.begin(), keys.end(), key);
        if (it == keys.end())
        {
            keys.push_back(key);
            groups->Add(rt::NewList<GameObject*>());
            // The iterator is taken afresh because push_back may have moved the vector's storage.
            it = keys.end() - 1;
        }
        // Keys and groups grow together, so the position of a key is also the index of its group.
        ObjectList* group = groups->get_Item(static_cast<int32_t>(it - keys.begin()));
        // An object can arrive twice when one root lies beneath another in the same group, since
        // both searches find it. Combining it twice would double its geometry.
        if (!Contains(group, object))
            group->Add(object);
    }
    return groups;
}

// Counts 30000, 30000, 10000, 70000 and 5 give batches of 2, 1, 1 and 1: the third mesh would
// bring the sum to 70000, and the fourth is over the limit by itself. The sizes add up to the
// number of inputs, which CombineInBatches relies on when it walks its filters.
std::vector<int32_t> SceneMeshBatcher::PlanBatches(const std::vector<int32_t>& vertexCounts)
{
    std::vector<int32_t> batches;
    size_t next = 0;
    while (next < vertexCounts.size())
    {
        int32_t sum = 0;
        int32_t taken = 0;
        while (next < vertexCounts.size() && sum + vertexCounts[next] <= kMaxVertices)
        {
            sum += vertexCounts[next++];
            ++taken;
        }
        // A mesh above the limit cannot share a batch: it goes alone, so the loop always moves on.
        if (taken == 0)
        {
            ++next;
            taken = 1;
        }
        batches.push_back(taken);
    }
    return batches;
}

void SceneMeshBatcher::CombineInBatches(ObjectList* objects)
{
    if (objects->get_Count() == 0)
        return;
    // A running halving, in which later objects weigh more: depths 0, 2 and 4 give 1 and then 2.5.
    // All batches cut from this group share the result.
    float depth = objects->get_Item(0)->get_transform()->get_position().z;
    for (int32_t i = 1; i < objects->get_Count(); ++i)
        depth = (depth + objects->get_Item(i)->get_transform()->get_position().z) / 2.0f;
    std::vector<MeshFilter*> filters;
    std::vector<int32_t> counts;
    // Filters and counts are filled in step, so PlanBatches' sizes apply directly to the filters.
    // An object without a filter adds no mesh, though its depth has already been counted.
    for (int32_t i = 0; i < objects->get_Count(); ++i)
        if (auto* filter = objects->get_Item(i)->GetComponent<MeshFilter>(); Object::op_Implicit(filter))
        {
            filters.push_back(filter);
            counts.push_back(Deref(filter->get_sharedMesh())->get_vertexCount());
        }
    size_t next = 0;
    for (int32_t size : PlanBatches(counts))
    {
        auto* batch = rt::NewList<MeshFilter*>();
        for (int32_t k = 0; k < size; ++k)
            batch->Add(filters[next++]);
        CombineInto(batch, depth);
    }
}

void SceneMeshBatcher::CombineInto(rt::List<MeshFilter*>* filters, float depth)
{
    if (filters->get_Count() == 0)
        return;
    auto* instances = rt::NewArray<CombineInstance>(filters->get_Count());
    for (int32_t i = 0; i < filters->get_Count(); ++i)
    {
        MeshFilter* filter = filters->get_Item(i);
        Transform* t = filter->get_transform();
        Vector3 p = t->get_position();
        // The group depth is taken out of the source before its matrix is read, and the combined
        // object is placed at that depth instead. A source at z 5 with depth 4 is baked at 1, and
        // 1 + 4 puts it back at 5.
        p.z -= depth;
        t->set_position(p);
        CombineInstance instance{};
        instance.set_mesh(filter->get_sharedMesh());
        instance.set_transform(t->get_localToWorldMatrix());
        (*instances)[i] = instance;
        // Hidden here whether or not it is destroyed later, so a source that stays is not drawn on
        // top of its combined copy.
        if (Renderer* renderer = RendererOf(filter->get_gameObject()))
            renderer->set_enabled(false);
    }
    // One material serves the whole batch, because its members share a material key. The first
    // member must have a renderer, which GroupByMaterial has ensured.
    Material* material = Deref(RendererOf(filters->get_Item(0)->get_gameObject()))->get_sharedMaterial();
    auto* combined = rt::NewObject<GameObject>(
        rt::StringConcat(rt::StringNew(kCombinedPrefix), Deref(material)->get_name()));
    combined->get_transform()->set_position(Vector3{0.0f, 0.0f, depth});
    auto* filter = combined->AddComponent<MeshFilter>();
    auto* renderer = rt::Cast<Renderer>(combined->AddComponent(MeshRendererType()));
    renderer->set_sharedMaterial(material);
    auto* mesh = rt::NewObject<Mesh>();
    mesh->set_name(rt::StringNew(kCombinedMeshName));
    filter->set_mesh(mesh);
    mesh->CombineMeshes(instances, true, true);
    // The sources go only after CombineMeshes has used their meshes and matrices.
    for (int32_t i = 0; i < filters->get_Count(); ++i)
    {
        GameObject* source = filters->get_Item(i)->get_gameObject();
        if (!Object::op_Implicit(source->GetComponent<PropController>()))
            Object::Destroy(source);
    }
}

// Gathers the meshes under root into a new mesh on root's own filter and marks the objects static.
// Root must have a mesh filter of its own. Unlike CombineInto, it applies no vertex limit, does
// not split by material and destroys nothing.
void ChildMeshCombiner::Combine(Component* root)
{
    rt::Array<MeshFilter*>* filters = Deref(root)->GetComponentsInChildren<MeshFilter>();
    auto* instances = rt::NewArray<CombineInstance>(filters->Length());
    for (int32_t i = 0; i < filters->Length(); ++i)
    {
        MeshFilter* filter = (*filters)[i];
        CombineInstance instance{};
        instance.set_mesh(filter->get_sharedMesh());
        instance.set_transform(filter->get_transform()->get_localToWorldMatrix());
        (*instances)[i] = instance;
        filter->get_gameObject()->set_isStatic(true);
    }
    auto* own = Deref(root->GetComponent<MeshFilter>());
    auto* mesh = rt::NewObject<Mesh>();
    mesh->set_name(rt::StringNew(SceneMeshBatcher::kCombinedMeshName));
    // The instances were filled beforehand because the component search covers root too, and its
    // old mesh has to be read before it is replaced here.
    own->set_mesh(mesh);
    mesh->CombineMeshes(instances, true, true);
    root->get_gameObject()->SetActive(true);
    if (auto* renderer = root->GetComponent<Renderer>(); Object::op_Implicit(renderer))
        renderer->set_enabled(false);
    root->get_gameObject()->set_isStatic(true);
}

void SceneMeshBatcher::RegisterClass(rt::Image* image)
{
    using B = SceneMeshBatcher;
    // The singleton base is resolved first, as the builder below names it as the parent class.
    rt::ClassOf<Singleton<B>>();
    rt::ClassBuilder<B, Singleton<B>>(image, game::kGameNamespace, "SceneMeshBatcher", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_depthKeys, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, OnEnable)
        .TORVO_RT_METHOD(B, OnDisable)
        .TORVO_RT_METHOD(B, OnSceneLoaded)
        .TORVO_RT_METHOD(B, Batch)
        .TORVO_RT_METHOD(B, UnloadNextFrame);
    rt::ClassBuilder<ChildMeshCombiner, MonoBehaviour>(image, game::kGameNamespace, "ChildMeshCombiner",
                                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&ChildMeshCombiner::Ctor>()
        .TORVO_RT_METHOD(ChildMeshCombiner, Combine, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
