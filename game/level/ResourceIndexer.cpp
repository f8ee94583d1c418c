#include "game/level/ResourceIndexer.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ResourceIndexer::Ctor()
{
    MonoBehaviour::Ctor();
    m_variantSources = rt::NewObject<rt::List<TE::Material*>>();
    m_variants = rt::NewObject<rt::List<TE::Material*>>();
    m_variantKinds = rt::NewObject<rt::List<int32_t>>();
    m_indexed = rt::NewObject<rt::List<TE::Object*>>();
}

ResourceIndexer* ResourceIndexer::get_Instance()
{
    if (!TE::Object::op_Implicit(s_instance))
        s_instance = TE::Object::FindObjectOfType<ResourceIndexer>();
    if (!TE::Object::op_Implicit(s_instance))
    {
        auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
        auto* clone = TE::Object::op_Implicit(prefab) ? rt::As<TE::GameObject>(TE::Object::Instantiate(prefab)) : nullptr;
        if (TE::Object::op_Implicit(clone))
        {
            TE::Object::DontDestroyOnLoad(clone);
            s_instance = clone->GetComponent<ResourceIndexer>();
        }
    }
    if (!TE::Object::op_Implicit(s_instance))
    {
        auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("ResourceIndexer"));
        s_instance = go->AddComponent<ResourceIndexer>();
    }
    return s_instance;
}

bool ResourceIndexer::HasInstance()
{
    return TE::Object::op_Implicit(s_instance);
}

int32_t ResourceIndexer::GetIndex(TE::Object* object)
{
    rt::List<TE::Object*>* indexed = get_Instance()->m_indexed;
    for (int32_t i = 0; i < indexed->get_Count(); ++i)
        if (indexed->get_Item(i) == object)
            return i;
    indexed->Add(object);
    return indexed->get_Count() - 1;
}

void ResourceIndexer::Release(TE::Object* object)
{
    if (!HasInstance())
        return;
    // Indexes of the other objects stay as they were: the slot is emptied, not removed.
    rt::List<TE::Object*>* indexed = s_instance->m_indexed;
    for (int32_t i = 0; i < indexed->get_Count(); ++i)
        if (indexed->get_Item(i) == object)
            indexed->set_Item(i, nullptr);
}

TE::Material* ResourceIndexer::GetCollectedMaterial(int32_t index)
{
    if (m_collectedMaterials == nullptr || index < 0 || index >= m_collectedMaterials->get_Count())
        return nullptr;
    return m_collectedMaterials->get_Item(index);
}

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
    for (int32_t i = 0; i < m_variants->get_Count(); ++i)
        if (m_variantKinds->get_Item(i) == kind && m_variantSources->get_Item(i) == material &&
            TE::Object::op_Implicit(m_variants->get_Item(i)))
            return m_variants->get_Item(i);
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

int32_t ResourceIndexer::IndexOf(TE::Material* material)
{
    if (!TE::Object::op_Implicit(material) || m_slotPaths == nullptr)
        return -1;
    TE::Texture* texture = material->get_mainTexture();
    if (!TE::Object::op_Implicit(texture))
        return -1;
    const std::string name = rt::StringToUtf8(texture->get_name());
    for (int32_t i = 0; i < m_slotPaths->get_Count(); ++i)
    {
        rt::String* path = m_slotPaths->get_Item(i);
        if (path == nullptr)
            continue;
        std::string file = rt::StringToUtf8(path);
        if (const size_t slash = file.find_last_of('/'); slash != std::string::npos)
            file.erase(0, slash + 1);
        const size_t dot = file.find_last_of('.');
        if (file == name || (dot != std::string::npos && file.compare(0, dot, name) == 0 && dot == name.size()))
            return i;
    }
    return -1;
}

void ResourceIndexer::RegisterMaterialCopy(TE::Material* material)
{
    if (material == nullptr)
        return;
    if (m_copyUsers == nullptr)
        m_copyUsers = rt::NewObject<rt::Dictionary<int32_t, rt::List<TE::Material*>*>>();
    const int32_t index = IndexOf(material);
    if (index < 0 || m_slotPaths == nullptr || index >= m_slotPaths->get_Count())
        return;
    rt::List<TE::Material*>* users = nullptr;
    if (!m_copyUsers->TryGetValue(index, &users))
    {
        users = rt::NewObject<rt::List<TE::Material*>>();
        m_copyUsers->Add(index, users);
    }
    users->Add(material);
}

void ResourceIndexer::ReleaseIndex(TE::Material* material)
{
    if (material == nullptr)
        return;
    if (m_copyUsers == nullptr)
        m_copyUsers = rt::NewObject<rt::Dictionary<int32_t, rt::List<TE::Material*>*>>();
    const int32_t index = IndexOf(material);
    if (index < 0 || m_slotPaths == nullptr || index >= m_slotPaths->get_Count())
        return;
    rt::List<TE::Material*>* users = nullptr;
    if (m_copyUsers->TryGetValue(index, &users))
        users->Remove(material);
}

void RuntimeMaterialCopy::Start()
{
    m_renderer = GetComponent<TE::Renderer>();
    if (!TE::Object::op_Implicit(m_renderer) || !TE::Object::op_Implicit(m_sourceMaterial))
        return;
    m_materialCopy = rt::NewObject<TE::Material>(m_sourceMaterial);
    TE::Deref(ResourceIndexer::get_Instance())->RegisterMaterialCopy(m_materialCopy);
    m_renderer->set_material(m_materialCopy);
}

void RuntimeMaterialCopy::OnDestroy()
{
    if (ResourceIndexer::HasInstance())
        ResourceIndexer::s_instance->ReleaseIndex(m_materialCopy);
}

void RuntimeMaterialCopy::RegisterClass(rt::Image* image)
{
    using C = RuntimeMaterialCopy;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "RuntimeMaterialCopy",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_sourceMaterial", &C::m_sourceMaterial, rt::FieldAttr::Public)
        .field("m_renderer", &C::m_renderer, P)
        .field("m_materialCopy", &C::m_materialCopy, P)
        .constructor<&C::Ctor>()
        .method<&C::Start>("Start")
        .method<&C::OnDestroy>("OnDestroy");
}

void ResourceIndexer::RegisterClass(rt::Image* image)
{
    using R = ResourceIndexer;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "ResourceIndexer",
                                           rt::TypeAttr::Public)
        .staticField("s_instance", &R::s_instance, rt::FieldAttr::Private)
        .field("m_variantSources", &R::m_variantSources, H)
        .field("m_variants", &R::m_variants, H)
        .field("m_variantKinds", &R::m_variantKinds, H)
        .field("m_indexed", &R::m_indexed, H)
        .field("m_collectedMaterials", &R::m_collectedMaterials, rt::FieldAttr::Public)
        .field("m_slotPaths", &R::m_slotPaths, rt::FieldAttr::Public)
        .field("m_copyUsers", &R::m_copyUsers, H)
        .constructor<&R::Ctor>()
        .method<&R::get_Instance>("get_Instance", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&R::HasInstance>("HasInstance", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&R::Exists>("Exists", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&R::GetIndex>("GetIndex", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&R::Release>("Release", rt::MethodAttr::Public | rt::MethodAttr::Static)
        .method<&R::GetMaterialVariant>("GetMaterialVariant")
        .method<&R::GetCollectedMaterial>("GetCollectedMaterial")
        .method<&R::IndexOf>("IndexOf")
        .method<&R::RegisterMaterialCopy>("RegisterMaterialCopy")
        .method<&R::ReleaseIndex>("ReleaseIndex");
}
