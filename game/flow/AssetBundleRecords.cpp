/*
 * Holds the data a bundle carries through its life and turns a stored bundle and asset name into a
 * loaded object. A texture binder resolves its reference once in Start and puts the result on a
 * material; the reference loads from the engine's resources when it names no bundle and goes
 * through GameAssetBundleManager otherwise. The registration function at the end describes these
 * types to the runtime's class system, so a member absent from its lists is not registered there.
 */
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

// A new entry has a path but no hash, no state beyond None and no open bundle. The hash starts as
// an empty string, not null.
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

// The extension is kept without its separator, which is inserted here: name "a" and extension "b"
// give "a", then kBundleFileSeparator, then "b".
rt::String* BundleEntry::GetFileName()
{
    return rt::StringConcat(rt::StringConcat(m_name, Text(game::kBundleFileSeparator)), m_extension);
}

// Drops the reference after unloading, so a second call finds null and returns. Path, hash and
// m_state keep their values; only m_bundle changes here.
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

// With both names empty, a fresh reference loads nothing: LoadTyped returns null until an asset
// name is set.
void BundleAssetReference::Ctor()
{
    m_bundleName = Text("");
    m_assetName = Text("");
}

// The requested type decides the asset's full name: GameObject and TextAsset types each add their
// own suffix, while a Texture request uses m_assetName unchanged.
TorvoEngine::Object* BundleAssetReference::LoadTyped(rt::Class* type)
{
    rt::Frame frame;
    rt::String* name = m_assetName;
    if (rt::ClassIsSubclassOf(type, rt::ClassOf<TorvoEngine::GameObject>()))
        name = rt::StringConcat(name, Text(game::kGameObjectAssetSuffix));
    else if (rt::ClassIsSubclassOf(type, rt::ClassOf<TorvoEngine::TextAsset>()))
        name = rt::StringConcat(name, Text(game::kTextAssetSuffix));
    // Tests m_assetName rather than name, because name may already hold a suffix and would then
    // look non-empty even when no asset was given.
    if (rt::StringIsNullOrEmpty(m_assetName))
        return nullptr;
    if (rt::StringIsNullOrEmpty(m_bundleName))
    {
        // No bundle name means the asset is looked up in the engine's resources, without the
        // bundle manager.
        TorvoEngine::Object* asset = TorvoEngine::Resources::Load(name, rt::ClassGetTypeObject(type));
        // The null test must come first, since the class is read from the object itself. An asset
        // of an unrelated class is reported as null, like an absent one.
        return asset != nullptr && rt::ClassIsSubclassOf(rt::ObjectGetClass(asset), type) ? asset : nullptr;
    }
    return GameAssetBundleManager::LoadAssetTyped(m_bundleName, name, type);
}

// Each missing piece ends the binding quietly and leaves the material's texture as it was.
void BundleTextureBinder::Start()
{
    if (!TorvoEngine::Object::op_Implicit(m_renderer) || m_materialIndex < 0)
        return;
    rt::Array<TorvoEngine::Material*>* materials = m_renderer->get_sharedMaterials();
    // The upper bound can only be checked once the array is fetched: with two materials, indices 0
    // and 1 pass and 2 returns.
    if (materials == nullptr || m_materialIndex >= materials->Length())
        return;
    TorvoEngine::Material* material = (*materials)[m_materialIndex];
    // The material comes from the shared array, so a new texture shows on everything that uses it.
    // Outside play mode nothing is changed.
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
            .TORVO_RT_FIELD(E, m_name, P)
            .TORVO_RT_FIELD(E, m_extension, P)
            .TORVO_RT_FIELD(E, m_path, P)
            .TORVO_RT_FIELD(E, m_hash, P)
            .TORVO_RT_FIELD(E, m_state, P)
            .TORVO_RT_FIELD(E, m_loadAtStart, P)
            .TORVO_RT_FIELD(E, m_bundle, P)
            .constructor<&E::Ctor>()
            .TORVO_RT_METHOD(E, GetFileName)
            .TORVO_RT_METHOD(E, get_Name)
            .TORVO_RT_METHOD(E, get_Extension)
            .TORVO_RT_METHOD(E, get_Path)
            .TORVO_RT_METHOD(E, set_Path)
            .TORVO_RT_METHOD(E, get_Hash)
            .TORVO_RT_METHOD(E, set_Hash)
            .TORVO_RT_METHOD(E, get_State)
            .TORVO_RT_METHOD(E, set_State)
            .TORVO_RT_METHOD(E, get_LoadAtStart)
            .TORVO_RT_METHOD(E, get_Bundle)
            .TORVO_RT_METHOD(E, set_Bundle)
            .TORVO_RT_METHOD(E, get_IsLoaded)
            .TORVO_RT_METHOD(E, Unload);
    }
    {
        using B = BundleSpec;
        // Unlike BundleEntry, this type and BundleAssetReference are marked serializable and
        // expose their fields as public.
        rt::ClassBuilder<B>(image, game::kGameNamespace, "BundleSpec", Serial)
            .TORVO_RT_FIELD(B, m_name, Pub)
            .TORVO_RT_FIELD(B, m_loadAtStart, Pub)
            .constructor<&B::Ctor>()
            .TORVO_RT_METHOD(B, get_Name);
    }
    {
        using R = BundleAssetReference;
        rt::ClassBuilder<R>(image, game::kGameNamespace, "BundleAssetReference", Serial)
            .TORVO_RT_FIELD(R, m_bundleName, Pub)
            .TORVO_RT_FIELD(R, m_assetName, Pub)
            .constructor<&R::Ctor>()
            .TORVO_RT_METHOD(R, get_BundleName)
            .TORVO_RT_METHOD(R, get_AssetName)
            .TORVO_RT_METHOD(R, set_AssetName);
    }
    {
        using T = BundleTextureBinder;
        // MonoBehaviour is named as the base, which makes this a component and lets the engine
        // call Start.
        rt::ClassBuilder<T, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "BundleTextureBinder",
                                                        rt::TypeAttr::Public)
            .TORVO_RT_FIELD(T, m_texture, Pub)
            .TORVO_RT_FIELD(T, m_renderer, Pub)
            .TORVO_RT_FIELD(T, m_materialIndex, Pub)
            .constructor<&T::Ctor>()
            .TORVO_RT_METHOD(T, Start);
    }
    {
        using I = BundleProgressInfo;
        rt::ClassBuilder<I>(image, game::kGameNamespace, "BundleProgressInfo", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(I, m_number2, Pub)
            .TORVO_RT_FIELD(I, m_number1, Pub)
            .TORVO_RT_FIELD(I, m_files, Pub)
            .TORVO_RT_FIELD(I, m_failed, Pub)
            .TORVO_RT_FIELD(I, m_total, Pub)
            .TORVO_RT_FIELD(I, m_current, Pub);
    }
}
