#include "game/flow/AssetBundleRecords.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/FlowConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
rt::String* Text(const char* text)
{
    return rt::StringNew(text);
}
} // namespace

void BundleEntry::Ctor(rt::String* name, rt::String* extension, int32_t loadAtStart, rt::String* path)
{
    m_name = name;
    m_extension = extension;
    m_loadAtStart = loadAtStart;
    m_path = path;
    m_hash = Text("");
    m_state = static_cast<int32_t>(BundleState::None);
    m_bundle = nullptr;
}

rt::String* BundleEntry::GetFileName()
{
    return rt::StringConcat(rt::StringConcat(m_name, Text(game::kBundleFileSeparator)), m_extension);
}

void BundleEntry::Unload(bool unloadAllLoadedObjects)
{
    if (TorvoEngine::Object::RtIsNull(m_bundle))
        return;
    m_bundle->Unload(unloadAllLoadedObjects);
    m_bundle = nullptr;
}

void BundleSpec::Ctor()
{
    m_name = Text("");
}

void BundleAssetReference::Ctor()
{
    m_bundleName = Text("");
    m_assetName = Text("");
}

TorvoEngine::Object* BundleAssetReference::LoadTyped(rt::Class* type)
{
    rt::Frame frame;
    rt::String* name = m_assetName;
    if (rt::ClassIsSubclassOf(type, rt::ClassOf<TorvoEngine::GameObject>()))
        name = rt::StringConcat(name, Text(game::kGameObjectAssetSuffix));
    else if (rt::ClassIsSubclassOf(type, rt::ClassOf<TorvoEngine::TextAsset>()))
        name = rt::StringConcat(name, Text(game::kTextAssetSuffix));
    if (rt::StringIsNullOrEmpty(m_assetName))
        return nullptr;
    if (rt::StringIsNullOrEmpty(m_bundleName))
    {
        TorvoEngine::Object* asset = TorvoEngine::Resources::Load(name, rt::ClassGetTypeObject(type));
        return asset != nullptr && rt::ClassIsSubclassOf(rt::ObjectGetClass(asset), type) ? asset : nullptr;
    }
    return AssetBundleManager::LoadAssetTyped(m_bundleName, name, type);
}

void BundleTextureBinder::Start()
{
    if (!TorvoEngine::Object::op_Implicit(m_renderer) || m_materialIndex < 0)
        return;
    rt::Array<TorvoEngine::Material*>* materials = m_renderer->get_sharedMaterials();
    if (materials == nullptr || m_materialIndex >= materials->Length())
        return;
    TorvoEngine::Material* material = (*materials)[m_materialIndex];
    if (!TorvoEngine::Object::op_Implicit(material) || !TorvoEngine::Application::get_isPlaying())
        return;
    if (m_texture == nullptr)
        return;
    if (auto* texture = m_texture->Load<TorvoEngine::Texture>(); TorvoEngine::Object::op_Implicit(texture))
        material->set_mainTexture(texture);
}

void RegisterAssetBundleRecordClasses(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Serial = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::RegisterDelegate<GameAction>(image, game::kGameNamespace, "GameAction");
    rt::RegisterDelegate<BundleProgressAction>(image, game::kGameNamespace, "BundleProgressAction");
    {
        using E = BundleEntry;
        rt::ClassBuilder<E>(image, game::kGameNamespace, "BundleEntry", rt::TypeAttr::Public)
            .field("m_name", &E::m_name, P)
            .field("m_extension", &E::m_extension, P)
            .field("m_path", &E::m_path, P)
            .field("m_hash", &E::m_hash, P)
            .field("m_state", &E::m_state, P)
            .field("m_loadAtStart", &E::m_loadAtStart, P)
            .field("m_bundle", &E::m_bundle, P)
            .constructor<&E::Ctor>()
            .method<&E::GetFileName>("GetFileName")
            .method<&E::get_Name>("get_Name")
            .method<&E::get_Extension>("get_Extension")
            .method<&E::get_Path>("get_Path")
            .method<&E::set_Path>("set_Path")
            .method<&E::get_Hash>("get_Hash")
            .method<&E::set_Hash>("set_Hash")
            .method<&E::get_State>("get_State")
            .method<&E::set_State>("set_State")
            .method<&E::get_LoadAtStart>("get_LoadAtStart")
            .method<&E::get_Bundle>("get_Bundle")
            .method<&E::set_Bundle>("set_Bundle")
            .method<&E::get_IsLoaded>("get_IsLoaded")
            .method<&E::Unload>("Unload");
    }
    {
        using B = BundleSpec;
        rt::ClassBuilder<B>(image, game::kGameNamespace, "BundleSpec", Serial)
            .field("m_name", &B::m_name, Pub)
            .field("m_loadAtStart", &B::m_loadAtStart, Pub)
            .constructor<&B::Ctor>()
            .method<&B::get_Name>("get_Name");
    }
    {
        using R = BundleAssetReference;
        rt::ClassBuilder<R>(image, game::kGameNamespace, "BundleAssetReference", Serial)
            .field("m_bundleName", &R::m_bundleName, Pub)
            .field("m_assetName", &R::m_assetName, Pub)
            .constructor<&R::Ctor>()
            .method<&R::get_BundleName>("get_BundleName")
            .method<&R::get_AssetName>("get_AssetName")
            .method<&R::set_AssetName>("set_AssetName");
    }
    {
        using T = BundleTextureBinder;
        rt::ClassBuilder<T, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "BundleTextureBinder",
                                                        rt::TypeAttr::Public)
            .field("m_texture", &T::m_texture, Pub)
            .field("m_renderer", &T::m_renderer, Pub)
            .field("m_materialIndex", &T::m_materialIndex, Pub)
            .constructor<&T::Ctor>()
            .method<&T::Start>("Start");
    }
    {
        using I = BundleProgressInfo;
        rt::ClassBuilder<I>(image, game::kGameNamespace, "BundleProgressInfo", rt::TypeAttr::Public)
            .field("m_number2", &I::m_number2, Pub)
            .field("m_number1", &I::m_number1, Pub)
            .field("m_files", &I::m_files, Pub)
            .field("m_failed", &I::m_failed, Pub)
            .field("m_total", &I::m_total, Pub)
            .field("m_current", &I::m_current, Pub);
    }
}
