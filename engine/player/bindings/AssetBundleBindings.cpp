// Native bodies of TorvoEngine.AssetBundle on a loaded bundle (object receiver): an asset by name and
// script type from the bundle's container, and unloading the bundle with or without what it loaded.
#include <string>

#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/player/bindings/BindingSupport.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

TE::Object* LoadAsset(TE::AssetBundle* self, rt::String* name, rt::Object* type)
{
    AssetBundle* bundle = bindings::Receiver<AssetBundle>(self);
    if (bundle->m_IsStreamedSceneAssetBundle)
        Scripting::RaiseInvalidOperationException("This method cannot be used on a streamed scene AssetBundle.");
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
} // namespace

void RegisterAssetBundleBindings()
{
    icall::Register<Id::AssetBundle_LoadAsset_Internal>(&LoadAsset);
    icall::Register<Id::AssetBundle_Unload>([](TE::AssetBundle* self, bool unloadAllLoadedObjects)
                                            { UnloadAssetBundle(bindings::Receiver<AssetBundle>(self),
                                                                unloadAllLoadedObjects); });
}
