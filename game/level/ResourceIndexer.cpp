/*
 * Keeps groups of materials on either placeholder or full textures and lets material copies follow
 * the swaps. A slot number ties the data together: it indexes the group lists, the resource paths
 * and the registered copies, and IndexOf derives it from the name of a material's main texture.
 * Refresh runs ApplyTextures, which writes one texture per slot to groups and copies.
 * RuntimeMaterialCopy registers its copy on Start and releases it on destruction.
 * BundleTextureApplier works apart from the slots: it sets bundle textures once they are ready,
 * then removes its object.
 */
#include "game/level/ResourceIndexer.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void ResourceIndexer::Ctor()
{
    MonoBehaviour::Ctor();
    m_variantSources = rt::NewObject<rt::List<TE::Material*>>();
    m_variants = rt::NewObject<rt::List<TE::Material*>>();
    m_variantKinds = rt::NewObject<rt::List<int32_t>>();
    // The seven group lists exist from construction, though empty. m_registered and
    // m_groupVariants are made on first use instead, so code that reads them has to allow for
    // null.
    for (rt::List<TE::Material*>** group : {&m_baseMaterials, &m_materialGroup1, &m_activeMaterials,
                                            &m_alternateMaterials, &m_disabledMaterials, &m_materialGroup5,
                                            &m_materialGroup6})
        *group = rt::NewObject<rt::List<TE::Material*>>();
    m_slotPaths = rt::NewObject<rt::Dictionary<int32_t, rt::String*>>();
    // The keys run from 0 without gaps. ApplyTextures, GetIndex and CopyIndex rely on that when
    // they take the dictionary's count as the upper bound of a slot number.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        m_slotPaths->Add(slot, rt::StringNew(kSlotPaths[slot]));
}

// Tries four sources in turn: the live instance, a clone of the prefab, an indexer found among the
// loaded objects, and last a new object with a bare component. That last one has empty groups, so
// IndexOf gives -1 on it.
ResourceIndexer* ResourceIndexer::get_Instance()
{
    if (TE::Object::op_Implicit(s_instance))
        return s_instance;
    // The indexer comes from its prefab in the resources and outlives every scene load, so that the copies
    // registered with it keep following the texture swaps.
    if (auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
        TE::Object::op_Implicit(prefab))
        if (auto* clone = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab)); TE::Object::op_Implicit(clone))
            s_instance = clone->GetComponent<ResourceIndexer>();
    if (!TE::Object::op_Implicit(s_instance))
        s_instance = TE::Object::FindObjectOfType<ResourceIndexer>();
    if (!TE::Object::op_Implicit(s_instance))
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("ResourceIndexer"));
        s_instance = go->AddComponent<ResourceIndexer>();
    }
    TE::Object::DontDestroyOnLoad(s_instance->get_gameObject());
    return s_instance;
}

// Checks without creating, unlike get_Instance. Release and RuntimeMaterialCopy::OnDestroy ask
// this first, so that letting go of a material does not bring a new indexer into being.
bool ResourceIndexer::HasInstance()
{
    return TE::Object::op_Implicit(s_instance);
}

// A successful lookup also registers the material as a copy, so each one needs its own Release.
// Null, an object that is no material, or a texture that fits no slot gives -1 and registers
// nothing, though get_Instance may still have created the indexer.
int32_t ResourceIndexer::GetIndex(TE::Object* object)
{
    ResourceIndexer* indexer = get_Instance();
    auto* material = rt::As<TE::Material>(object);
    const int32_t index = material != nullptr ? indexer->IndexOf(material) : -1;
    if (index < 0 || index >= indexer->m_slotPaths->get_Count())
        return -1;
    indexer->RegisterMaterialCopy(material);
    return index;
}

void ResourceIndexer::Release(TE::Object* object)
{
    if (auto* material = rt::As<TE::Material>(object); material != nullptr && HasInstance())
        s_instance->ReleaseIndex(material);
}

TE::Material* ResourceIndexer::GetCollectedMaterial(int32_t index)
{
    if (m_collectedMaterials == nullptr || index < 0 || index >= m_collectedMaterials->get_Count())
        return nullptr;
    return m_collectedMaterials->get_Item(index);
}

// Null means the kind has no shader of its own; GetMaterialVariant then leaves the copy on the
// source's shader.
const char* ResourceIndexer::VariantShaderName(int32_t kind)
{
    switch (kind)
    {
    case 3:
        return "Game/Unlit Sprite Overlay";
    case 5:
        return "Game/Sprite Flash";
    default:
        return nullptr;
    }
}

TE::Material* ResourceIndexer::GetMaterialVariant(TE::Material* material, int32_t kind)
{
    if (!TE::Object::op_Implicit(material))
        return nullptr;
    // The three lists are parallel: entry i of each describes one variant, so they must grow
    // together. The same source and kind give the same copy again; an entry whose copy is no
    // longer live is passed over and a new one is appended.
    for (int32_t i = 0; i < m_variants->get_Count(); ++i)
        if (m_variantKinds->get_Item(i) == kind && m_variantSources->get_Item(i) == material &&
            TE::Object::op_Implicit(m_variants->get_Item(i)))
            return m_variants->get_Item(i);
    // Unlike the copies made by GetVariant, this one is not registered here, so texture swaps
    // reach it only once something registers it, as GetIndex does.
    auto* variant = rt::NewObject<TE::Material>(material);
    // The copy keeps the source's shader when the variant shader is not among the loaded ones.
    if (const char* shaderName = VariantShaderName(kind))
        if (TE::Shader* shader = TE::Shader::Find(rt::StringNew(shaderName)); TE::Object::op_Implicit(shader))
            variant->set_shader(shader);
    m_variantSources->Add(material);
    m_variants->Add(variant);
    m_variantKinds->Add(kind);
    return variant;
}

// --- texture slots ------------------------------------------------------------------------------

namespace resource_indexer
{
bool IndexerLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Whether `prefix` starts `text` (a missing text or prefix never does).
bool StartsWith(rt::String* text, rt::String* prefix)
{
    return text != nullptr && prefix != nullptr &&
           rt::StringStartsWith(text, prefix, rt::StringComparison::CurrentCulture);
}

rt::String* NameOf(TE::Object* object)
{
    return IndexerLive(object) ? object->get_name() : nullptr;
}

rt::String* MainTextureName(TE::Material* material)
{
    TE::Texture* texture = IndexerLive(material) ? material->get_mainTexture() : nullptr;
    return NameOf(texture);
}
} // namespace resource_indexer

using resource_indexer::IndexerLive;

// GroupName lists its names in the order of these numbers, so both must change together. An
// unknown number gives null, which the callers test for.
rt::List<TE::Material*>* ResourceIndexer::Group(int32_t group)
{
    switch (group)
    {
    case 0:
        return m_baseMaterials;
    case 1:
        return m_materialGroup1;
    case 2:
        return m_activeMaterials;
    case 3:
        return m_alternateMaterials;
    case 4:
        return m_disabledMaterials;
    case 5:
        return m_materialGroup5;
    case 6:
        return m_materialGroup6;
    default:
        return nullptr;
    }
}

// The names become part of the keys in MakeVariantKey, so they must differ between groups or one
// group's variant would be returned for another.
const char* ResourceIndexer::GroupName(int32_t group)
{
    static const char* const kNames[kGroupCount] = {"Base", "Group1", "Active", "Alternate",
                                                    "Disabled", "Group5", "Group6"};
    return group >= 0 && group < kGroupCount ? kNames[group] : "";
}

void ResourceIndexer::Refresh(bool placeholder)
{
    rt::Frame frame;
    ApplyTextures(placeholder);
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (IndexerLive(m_cover) && IndexerLive(camera))
    {
        // The cover sits one unit further along world z than the camera: a camera at z = -10 puts
        // it at z = -9. Without a live cover or camera, its position and visibility stay as they
        // were.
        const TE::Vector3 at = camera->get_transform()->get_position();
        m_cover->get_transform()->set_position(TE::Vector3{at.x, at.y, at.z + 1.0f});
        m_cover->SetActive(placeholder);
    }
    // This has to follow the swap: before it, the materials still refer to the old textures and
    // keep them in use.
    TE::Resources::UnloadUnusedAssets();
    rt::CollectGarbage();
}

void ResourceIndexer::ApplyTextures(bool placeholder)
{
    rt::Frame frame;
    const int32_t slots = m_slotPaths != nullptr ? m_slotPaths->get_Count() : 0;
    for (int32_t slot = 0; slot < slots; ++slot)
    {
        // The starting value doubles as the fallback, also for a slot whose path is null.
        TE::Texture* texture = m_placeholderTexture;
        rt::String* path = nullptr;
        if (!placeholder && m_slotPaths->TryGetValue(slot, &path) && path != nullptr)
        {
            // A path that does not load leaves the slot on the placeholder.
            auto* full = rt::As<TE::Material>(TE::Resources::Load(path));
            // The resource at the path is a material, from which only the main texture is taken.
            if (IndexerLive(full))
                texture = full->get_mainTexture();
        }
        for (int32_t group = 0; group < kGroupCount; ++group)
        {
            rt::List<TE::Material*>* materials = Group(group);
            // A group may be shorter than the slot list or have dead entries. These places are
            // skipped, not closed up, so a slot number means the same in each group.
            if (materials != nullptr && slot < materials->get_Count() && IndexerLive(materials->get_Item(slot)))
                materials->get_Item(slot)->set_mainTexture(texture);
        }
        // Copies are materials of their own, which a change to the group's material does not
        // reach, so the registered ones are written as well.
        rt::List<TE::Material*>* registered = nullptr;
        if (m_registered != nullptr && m_registered->TryGetValue(slot, &registered) && registered != nullptr)
            for (int32_t i = 0; i < registered->get_Count(); ++i)
                if (IndexerLive(registered->get_Item(i)))
                    registered->get_Item(i)->set_mainTexture(texture);
    }
}

// The flag is inverted for Refresh, so true asks for the full textures here; RefreshLaterRoutine
// passes it on as it is, and true means the placeholder there.
rt::Iterator ResourceIndexer::RefreshRoutine(bool flag)
{
    Refresh(!flag);
    co_yield nullptr;
}

rt::Iterator ResourceIndexer::RefreshLaterRoutine(bool flag)
{
    Refresh(flag);
    co_yield nullptr;
}

// Matches the name of the material's main texture, not of the material, so the result depends on
// the texture it has at the time. With base materials "Rock" in slot 1 and "Rock_Ice" in slot 4, a
// texture "Rock_Ice_01" gives 4 and "Rock_01" gives 1.
int32_t ResourceIndexer::IndexOf(TE::Material* material)
{
    if (!IndexerLive(material) || m_baseMaterials == nullptr || m_baseMaterials->get_Count() == 0)
        return -1;
    rt::String* textureName = resource_indexer::MainTextureName(material);
    // The last slot first: a slot named like another with a suffix wins over the shorter name.
    for (int32_t slot = m_baseMaterials->get_Count() - 1; slot >= 0; --slot)
        if (resource_indexer::StartsWith(textureName, resource_indexer::NameOf(m_baseMaterials->get_Item(slot))))
            return slot;
    return -1;
}

// Here the material's own name is matched, unlike in IndexOf. The first match from the end settles
// the slot: if that is slot 4 and the group holds three materials, the result is null and no
// earlier slot is tried.
TE::Material* ResourceIndexer::FindPairedMaterial(TE::Material* material, int32_t group)
{
    rt::List<TE::Material*>* materials = Group(group);
    if (materials == nullptr || m_baseMaterials == nullptr || !IndexerLive(material))
        return nullptr;
    rt::String* name = material->get_name();
    for (int32_t slot = m_baseMaterials->get_Count() - 1; slot >= 0; --slot)
        if (resource_indexer::StartsWith(name, resource_indexer::NameOf(m_baseMaterials->get_Item(slot))))
            return slot < materials->get_Count() ? materials->get_Item(slot) : nullptr;
    return nullptr;
}

rt::String* ResourceIndexer::MakeVariantKey(TE::Material* material, int32_t group)
{
    rt::String* name = material->get_name();
    std::string base = name != nullptr ? rt::StringToUtf8(name) : std::string();
    // Only a name with the marker is cut, at its first underscore, so that "Rock_x_y" would become
    // "Rock". Other names stay whole, underscores included.
    if (base.find(kVariantMarker) != std::string::npos)
        base = base.substr(0, base.find('_'));
    return rt::StringFormat(rt::StringNew(kVariantKeyFormat),
                            {rt::StringNew(base.c_str()), rt::StringNew(GroupName(group))}, true);
}

// Copies the group's paired material; the material passed in serves only to find the slot.
TE::Material* ResourceIndexer::CreateVariant(TE::Material* material, int32_t group)
{
    TE::Material* paired = FindPairedMaterial(material, group);
    return IndexerLive(paired) ? rt::NewObject<TE::Material>(paired) : nullptr;
}

TE::Material* ResourceIndexer::GetVariant(TE::Material* material, int32_t group)
{
    rt::Frame frame;
    if (!IndexerLive(material))
        return nullptr;
    if (m_groupVariants == nullptr)
        m_groupVariants = rt::NewObject<rt::Dictionary<rt::String*, TE::Material*>>();
    rt::String* key = MakeVariantKey(material, group);
    TE::Material* stored = nullptr;
    // A stored null counts as found, so a material without a pair is looked up once per key and
    // CreateVariant is not tried again for it.
    if (m_groupVariants->TryGetValue(key, &stored))
        return stored;
    TE::Material* variant = CreateVariant(material, group);
    m_groupVariants->Add(key, variant);
    // Registering lets later texture swaps reach the variant, provided its main texture's name
    // fits a slot.
    if (variant != nullptr)
        RegisterMaterialCopy(variant);
    return variant;
}

// 0 is also the answer for a material in no group, so it does not prove membership of the base
// group. A material in several groups gets the lowest number.
int32_t ResourceIndexer::GetGroupOf(TE::Material* material)
{
    for (int32_t group = 0; group < kGroupCount - 1; ++group)
        if (rt::List<TE::Material*>* materials = Group(group); materials != nullptr && materials->Contains(material))
            return group;
    return m_materialGroup6 != nullptr && m_materialGroup6->Contains(material) ? 6 : 0;
}

// Returns the component on the prefab itself: nothing is instantiated and s_instance is left
// alone, so a change made through the result touches the prefab and not a scene object.
ResourceIndexer* ResourceIndexer::LoadPrefabComponent()
{
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
    if (!IndexerLive(prefab))
        return nullptr;
    ResourceIndexer* indexer = prefab->GetComponent<ResourceIndexer>();
    return IndexerLive(indexer) ? indexer : nullptr;
}

// Creates m_registered on the way, so callers can use it without a null check once the index is 0
// or more. A null material returns before that, which is why they must test the index first.
int32_t ResourceIndexer::CopyIndex(TE::Material* material)
{
    if (material == nullptr)
        return -1;
    if (m_registered == nullptr)
        m_registered = rt::NewObject<rt::Dictionary<int32_t, rt::List<TE::Material*>*>>();
    const int32_t index = IndexOf(material);
    return index >= 0 && index < m_slotPaths->get_Count() ? index : -1;
}

void ResourceIndexer::RegisterMaterialCopy(TE::Material* material)
{
    const int32_t index = CopyIndex(material);
    if (index < 0)
        return;
    rt::List<TE::Material*>* list = nullptr;
    if (!m_registered->TryGetValue(index, &list) || list == nullptr)
    {
        list = rt::NewObject<rt::List<TE::Material*>>();
        m_registered->set_Item(index, list);
    }
    // A copy registered twice is listed twice; each release takes one.
    list->Add(material);
}

// The slot is worked out afresh from the material's current texture. If none fits, or the slot has
// no list, nothing changes.
void ResourceIndexer::ReleaseIndex(TE::Material* material)
{
    const int32_t index = CopyIndex(material);
    rt::List<TE::Material*>* list = nullptr;
    if (index >= 0 && m_registered->TryGetValue(index, &list) && list != nullptr)
        list->Remove(material);
}

// --- runtime material copies --------------------------------------------------------------------

void RuntimeMaterialCopy::Start()
{
    m_renderer = GetComponent<TE::Renderer>();
    // Without a renderer or a source no copy is made, and the renderer keeps the material it has.
    if (!TE::Object::op_Implicit(m_renderer) || !TE::Object::op_Implicit(m_sourceMaterial))
        return;
    // A copy of its own lets this object's material change without touching the source;
    // registering it keeps its texture in step with its slot.
    m_materialCopy = rt::NewObject<TE::Material>(m_sourceMaterial);
    TE::Deref(ResourceIndexer::get_Instance())->RegisterMaterialCopy(m_materialCopy);
    m_renderer->set_material(m_materialCopy);
}

void RuntimeMaterialCopy::OnDestroy()
{
    // CopyIndex turns a null copy away, so this also holds when Start returned early.
    if (ResourceIndexer::HasInstance())
        ResourceIndexer::s_instance->ReleaseIndex(m_materialCopy);
}

void RuntimeMaterialCopy::RegisterClass(rt::Image* image)
{
    using C = RuntimeMaterialCopy;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "RuntimeMaterialCopy",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_sourceMaterial, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_renderer, P)
        .TORVO_RT_FIELD(C, m_materialCopy, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDestroy);
}

// --- bundle textures ----------------------------------------------------------------------------

void BundleTextureApplier::Awake()
{
    // When the bundles are ready already, their event may have passed, so the textures are loaded
    // at once instead of waiting for it.
    if (GameAssetBundleManager::s_isReady)
    {
        LoadTextures();
        return;
    }
    rt::EventAdd(GameAssetBundleManager::OnBundlesReady,
                 rt::NewDelegate<GameAction, &BundleTextureApplier::LoadTextures>(this));
}

void BundleTextureApplier::LoadTextures()
{
    rt::Frame frame;
    // The clean-up runs before the loads, so that unused memory can be given back before the new
    // textures need theirs.
    rt::CollectGarbage();
    TE::Resources::UnloadUnusedAssets();
    for (int32_t i = 0; m_bundleTextures != nullptr && i < m_bundleTextures->get_Count(); ++i)
    {
        BundleTextureEntry* entry = m_bundleTextures->get_Item(i);
        // An incomplete entry is passed over, and the rest of the list is still applied.
        if (entry == nullptr || entry->m_texture == nullptr || !IndexerLive(entry->m_material))
            continue;
        entry->m_material->set_mainTexture(entry->m_texture->Load<TE::Texture>());
    }
    // The whole game object goes after one pass, so a component that has to last must not sit on
    // it.
    TE::Object::Destroy(get_gameObject());
}

void BundleTextureApplier::OnDestroy()
{
    if (!TE::Application::get_isEditor())
        rt::EventRemove(GameAssetBundleManager::OnBundlesReady,
                        rt::NewDelegate<GameAction, &BundleTextureApplier::LoadTextures>(this));
}

void BundleTextureApplier::RegisterClass(rt::Image* image)
{
    using E = BundleTextureEntry;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "BundleTextureEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_material, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_texture, rt::FieldAttr::Public)
        .constructor<&E::Ctor>();
    using A = BundleTextureApplier;
    rt::ClassBuilder<A, TE::MonoBehaviour>(image, game::kGameNamespace, "BundleTextureApplier",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(A, m_bundleTextures, rt::FieldAttr::Public)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, Awake)
        .TORVO_RT_METHOD(A, LoadTextures)
        .TORVO_RT_METHOD(A, OnDestroy);
}

void ResourceIndexer::RegisterClass(rt::Image* image)
{
    using R = ResourceIndexer;
    // Caches and registrations are marked as not serialized: they hold runtime copies and are
    // built again by Ctor or on first use.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "ResourceIndexer",
                                           rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(R, s_instance, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_variantSources, H)
        .TORVO_RT_FIELD(R, m_variants, H)
        .TORVO_RT_FIELD(R, m_variantKinds, H)
        .TORVO_RT_FIELD(R, m_collectedMaterials, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_placeholderTexture, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_cover, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_baseMaterials, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_materialGroup1, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_activeMaterials, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_alternateMaterials, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_disabledMaterials, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_materialGroup5, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_materialGroup6, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_groupVariants, H)
        .TORVO_RT_FIELD(R, m_registered, H)
        .TORVO_RT_FIELD(R, m_slotPaths, H)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, HasInstance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, Exists, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, GetIndex, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, Release, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, GetMaterialVariant)
        .TORVO_RT_METHOD(R, GetCollectedMaterial)
        .TORVO_RT_METHOD(R, get_BaseMaterials)
        .TORVO_RT_METHOD(R, get_MaterialGroup1)
        .TORVO_RT_METHOD(R, get_ActiveMaterials)
        .TORVO_RT_METHOD(R, get_AlternateMaterials)
        .TORVO_RT_METHOD(R, get_DisabledMaterials)
        .TORVO_RT_METHOD(R, get_MaterialGroup5)
        .TORVO_RT_METHOD(R, get_MaterialGroup6)
        .TORVO_RT_METHOD(R, UsePlaceholderTextures)
        .TORVO_RT_METHOD(R, UseFullTextures)
        .TORVO_RT_METHOD(R, Refresh)
        .TORVO_RT_METHOD(R, ApplyTextures)
        .TORVO_RT_METHOD(R, GetVariant)
        .TORVO_RT_METHOD(R, MakeVariantKey, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, CreateVariant)
        .TORVO_RT_METHOD(R, FindPairedMaterial)
        .TORVO_RT_METHOD(R, IndexOf)
        .TORVO_RT_METHOD(R, GetGroupOf)
        .TORVO_RT_METHOD(R, LoadPrefabComponent,
                                         rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, RegisterMaterialCopy)
        .TORVO_RT_METHOD(R, ReleaseIndex);
    // Registering the indexer thereby covers the applier and its entry class as well.
    BundleTextureApplier::RegisterClass(image);
}
