// Native bodies of the script-side asset bundle: an asset by name and type out of a loaded bundle. A
// bundle of streamed scenes holds no assets to load and says so. Resources by path, bundle unloading
// and the bundle requests wait for the engine's resource and bundle-request bindings.
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/bindings/BindingSupport.h"
#include "engine/scripting/api/core/Resources.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

TE::Object* LoadAssetInternal(TE::AssetBundle* self, rt::String* name, rt::Object* type)
{
    AssetBundle* bundle = bindings::Receiver<AssetBundle>(self);
    if (bundle->m_IsStreamedSceneAssetBundle)
        Scripting::RaiseTorvoException("This method cannot be used on a streamed scene AssetBundle.");
    ScriptingClassPtr klass = Scripting::ClassFromTypeObject(bindings::AsScripting(type));
    const std::string assetName = bindings::ToEngine(name);
    return bindings::Result<TE::Object>(bundle->LoadAsset(assetName.c_str(), klass));
}
} // namespace

void RegisterResourceBindings()
{
    icall::Register<Id::AssetBundle_LoadAsset_Internal>(&LoadAssetInternal);
}
