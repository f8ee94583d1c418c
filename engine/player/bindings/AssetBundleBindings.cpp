// Native bodies of TorvoEngine.AssetBundle on a loaded bundle (object receiver): an asset by name and
// script type from the bundle's container, and unloading the bundle with or without what it loaded; and of
// TorvoEngine.AssetBundleCreateRequest (handle receiver: the bundle-load operation), the bundle it made and
// its compatibility checks; and of TorvoEngine.AssetBundleRequest (handle receiver: the asset-load
// operation), its first or all loaded assets.
#include <string>

#include "engine/player/AsyncOperation.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleLoadAssetOperation.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/core/Resources.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

TE::Object* LoadAsset(TE::AssetBundle* self, rt::String* name, rt::Object* type)
{
    AssetBundle* bundle = bindings::Receiver<AssetBundle>(self);
    if (bundle->m_IsStreamedSceneAssetBundle)
        Scripting::RaiseInvalidOperationException(
            "This method cannot be used on a streamed scene AssetBundle.");
    ScriptingClassPtr klass = Scripting::ClassFromTypeObject(bindings::AsScripting(type));
    if (klass == nullptr)
        return nullptr;
    Object* found;
    {
        const std::string text = bindings::ToEngine(name);
        found = bundle->LoadAsset(text.c_str(), klass);
    }
    return bindings::Result<TE::Object>(found);
}
// Handle receiver: the bundle-load operation, or NullReferenceException "GetRef".
AssetBundleLoadFromAsyncOperation* BundleLoad(TE::AssetBundleCreateRequest* self)
{
    if (self == nullptr || self->m_NativePtr == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    return static_cast<AssetBundleLoadFromAsyncOperation*>(static_cast<::AsyncOperation*>(self->m_NativePtr));
}

// Handle receiver: the asset-load operation, or NullReferenceException "GetRef" (also for a request
// whose operation is of another kind).
AssetBundleLoadAssetOperation* AssetLoad(TE::AssetBundleRequest* self)
{
    auto* load =
        self != nullptr
            ? dynamic_cast<AssetBundleLoadAssetOperation*>(static_cast<::AsyncOperation*>(self->m_NativePtr))
            : nullptr;
    if (load == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    return load;
}

// The bundle by its instance ID, loaded when it is not live; null until the load has made it.
TE::AssetBundle* GetCreatedBundle(TE::AssetBundleCreateRequest* self)
{
    const int32_t id = BundleLoad(self)->GetAssetBundleInstanceID();
    if (id == 0)
        return nullptr;
    return bindings::Result<TE::AssetBundle>(PPtr<Object>::FromInstanceID(id).Dereference());
}
} // namespace

void RegisterAssetBundleBindings()
{
    icall::Register<Id::AssetBundle_LoadAsset_Internal>(&LoadAsset);
    icall::Register<Id::AssetBundle_Unload>(
        [](TE::AssetBundle* self, bool unloadAllLoadedObjects)
        { UnloadAssetBundle(bindings::Receiver<AssetBundle>(self), unloadAllLoadedObjects); });
    icall::Register<Id::AssetBundleCreateRequest_get_assetBundle>(&GetCreatedBundle);
    icall::Register<Id::AssetBundleCreateRequest_get_compatibilityChecks>(
        [](TE::AssetBundleCreateRequest* self) {
            return static_cast<TE::AssetBundleCompatibilityCheck>(BundleLoad(self)->GetCompatibilityChecks());
        });
    icall::Register<Id::AssetBundleCreateRequest_set_compatibilityChecks>(
        [](TE::AssetBundleCreateRequest* self, TE::AssetBundleCompatibilityCheck checks)
        { BundleLoad(self)->SetCompatibilityChecks(static_cast<int32_t>(checks)); });
    icall::Register<Id::AssetBundleRequest_get_asset>(
        [](TE::AssetBundleRequest* self) -> TE::Object*
        {
            dynamic_array<Object*> found(kMemTempAlloc);
            AssetLoad(self)->GetLoadedAssets(found, true);
            return found.empty() ? nullptr : bindings::Result<TE::Object>(found[0]);
        });
    icall::Register<Id::AssetBundleRequest_get_allAssets>(
        [](TE::AssetBundleRequest* self)
        {
            dynamic_array<Object*> found(kMemTempAlloc);
            AssetLoad(self)->GetLoadedAssets(found, false);
            rt::Array<TE::Object*>* all = rt::NewArray<TE::Object*>(static_cast<int32_t>(found.size()));
            for (size_t i = 0; i < found.size(); ++i)
                all->Data()[i] = bindings::Result<TE::Object>(found[i]);
            return all;
        });
}
