/*
 * Passes script requests to load, look up and unload assets on to the engine's internal calls, and
 * registers the classes through which scripts make them. The shorter overloads in the header
 * supply a type and then enter the two-argument bodies here, so the argument checks hold for those
 * routes too. A bundle load is checked in LoadAsset and reaches the engine through
 * LoadAsset_Internal. No result is cached: each call or property read asks the engine again.
 */
#include "engine/scripting/api/core/Resources.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

TorvoEngine::Object* Resources::Load(rt::String* path, rt::Object* systemTypeInstance)
{
    // Only the type is checked here; the path goes on to the engine as given, whereas LoadAll
    // tests its path instead.
    rt::NullCheck(systemTypeInstance);
    return Call<Id::Resources_Load>(path, systemTypeInstance);
}

rt::Array<TorvoEngine::Object*>* Resources::LoadAll(rt::String* path, rt::Object* systemTypeInstance)
{
    // Only null is refused: an empty path still reaches the engine. The exception carries a
    // message but no parameter name.
    if (path == nullptr)
        rt::RaiseArgumentException(nullptr, "Input path is null.");
    return Call<Id::Resources_LoadAll>(path, systemTypeInstance);
}

TorvoEngine::Object* Resources::GetBuiltinResource(rt::Object* type, rt::String* path)
{
    return Call<Id::Resources_GetBuiltinResource>(type, path);
}

void Resources::UnloadAsset(TorvoEngine::Object* assetToUnload)
{
    Call<Id::Resources_UnloadAsset>(assetToUnload);
}

AsyncOperation* Resources::UnloadUnusedAssets()
{
    return Call<Id::Resources_UnloadUnusedAssets>();
}

TorvoEngine::Object* AssetBundle::LoadAsset(rt::String* name, rt::Object* type)
{
    // The order decides which error a caller sees: with both arguments null, the name is reported.
    // The null test also has to precede the length test, so that a length is only asked of an
    // existing string.
    if (name == nullptr)
        rt::RaiseArgumentNullException("name");
    if (rt::StringLength(name) == 0)
        rt::RaiseArgumentException("name", "The input asset name cannot be empty.");
    if (type == nullptr)
        rt::RaiseArgumentNullException("type");
    return LoadAsset_Internal(name, type);
}

// Makes no checks of its own, so callers should come through LoadAsset.
TorvoEngine::Object* AssetBundle::LoadAsset_Internal(rt::String* name, rt::Object* type)
{
    return Call<Id::AssetBundle_LoadAsset_Internal>(this, name, type);
}

void AssetBundle::Unload(bool unloadAllLoadedObjects)
{
    Call<Id::AssetBundle_Unload>(this, unloadAllLoadedObjects);
}

AssetBundle* AssetBundleCreateRequest::get_assetBundle()
{
    return Call<Id::AssetBundleCreateRequest_get_assetBundle>(this);
}

AssetBundleCreateRequest::CompatibilityCheck AssetBundleCreateRequest::get_compatibilityChecks()
{
    return Call<Id::AssetBundleCreateRequest_get_compatibilityChecks>(this);
}

void AssetBundleCreateRequest::set_compatibilityChecks(CompatibilityCheck value)
{
    Call<Id::AssetBundleCreateRequest_set_compatibilityChecks>(this, value);
}

TorvoEngine::Object* AssetBundleRequest::get_asset()
{
    return Call<Id::AssetBundleRequest_get_asset>(this);
}

rt::Array<TorvoEngine::Object*>* AssetBundleRequest::get_allAssets()
{
    return Call<Id::AssetBundleRequest_get_allAssets>(this);
}

void RegisterResourceClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    const char* ns = "TorvoEngine";
    using R = Resources;
    // Load and LoadAll are registered by exact signature because the name alone would be
    // ambiguous. The C++ templates have no entry here.
    ClassBuilder<R>(image, ns, "Resources", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_OVERLOAD(R, Load, (TorvoEngine::Object* (*)(String*)), S)
        .TORVO_RT_OVERLOAD(R, Load, (TorvoEngine::Object* (*)(String*, rt::Object*)), S)
        .TORVO_RT_OVERLOAD(R, LoadAll, (Array<TorvoEngine::Object*>* (*)(String*)), S)
        .TORVO_RT_OVERLOAD(R, LoadAll, (Array<TorvoEngine::Object*>* (*)(String*, rt::Object*)),
                                                                                                  S)
        .TORVO_RT_OVERLOAD(R, GetBuiltinResource, (TorvoEngine::Object* (*)(rt::Object*, String*)), S)
        .TORVO_RT_METHOD(R, UnloadAsset, S)
        .TORVO_RT_METHOD(R, UnloadUnusedAssets, S);
    using RR = ResourceRequest;
    // get_asset runs Resources::Load with these two fields, so a request whose m_Type is null
    // raises when the asset is read, not earlier.
    ClassBuilder<RR, AsyncOperation>(image, ns, "ResourceRequest")
        .TORVO_RT_FIELD(RR, m_Path, FieldAttr::Private)
        .TORVO_RT_FIELD(RR, m_Type, FieldAttr::Private)
        .constructor<&RR::Ctor>()
        .TORVO_RT_METHOD(RR, get_asset);
    using B = AssetBundle;
    // LoadAsset_Internal is registered as private, which leaves the checked LoadAsset as the
    // public way in.
    ClassBuilder<B, TorvoEngine::Object>(image, ns, "AssetBundle")
        .TORVO_RT_METHOD(B, LoadAsset)
        .TORVO_RT_METHOD(B, LoadAsset_Internal, MethodAttr::Private)
        .TORVO_RT_METHOD(B, Unload);
    using CR = AssetBundleCreateRequest;
    ClassBuilder<CR, AsyncOperation>(image, ns, "AssetBundleCreateRequest")
        .constructor<&CR::Ctor>()
        .TORVO_RT_METHOD(CR, get_assetBundle)
        .TORVO_RT_METHOD(CR, get_compatibilityChecks)
        .TORVO_RT_METHOD(CR, set_compatibilityChecks);
    // The values are single bits meant to be combined: TypeHashes with ClassVersions is 1 | 4 = 5,
    // so test for a bit rather than comparing the whole value.
    ClassBuilder<CR::CompatibilityCheck>(image, "", "CompatibilityCheck")
        .nestedIn<CR>()
        .value("None", CR::CompatibilityCheck::None)
        .value("TypeHashes", CR::CompatibilityCheck::TypeHashes)
        .value("Runtime", CR::CompatibilityCheck::Runtime)
        .value("ClassVersions", CR::CompatibilityCheck::ClassVersions);
    using BR = AssetBundleRequest;
    // The AsyncOperation base supplies the completion state, the progress and the finaliser that
    // gives the native reference back.
    ClassBuilder<BR, AsyncOperation>(image, ns, "AssetBundleRequest")
        .constructor<&BR::Ctor>()
        .TORVO_RT_METHOD(BR, get_asset)
        .TORVO_RT_METHOD(BR, get_allAssets);
}
} // namespace TorvoEngine
