/*
 * Keeps the names and type of an asset request and looks the objects up in the bundle each time
 * results are asked for. It holds the bundle by instance ID, not by pointer, so it neither keeps
 * the bundle alive nor touches it after an unload.
 */
#include "engine/player/assetbundles/AssetBundleLoadAssetOperation.h"

#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/player/assetbundles/AssetBundle.h"

AssetBundleLoadAssetOperation* AssetBundleLoadAssetOperation::Create(AssetBundle& bundle,
                                                                     std::vector<std::string> assetNames,
                                                                     ScriptingClassPtr type)
{
    void* memory = LabeledAllocate(sizeof(AssetBundleLoadAssetOperation), 16, kMemFile, 0, "", __LINE__);
    return new (memory) AssetBundleLoadAssetOperation(bundle, std::move(assetNames), type);
}

AssetBundleLoadAssetOperation::AssetBundleLoadAssetOperation(AssetBundle& bundle,
                                                             std::vector<std::string> assetNames,
                                                             ScriptingClassPtr type)
    : AsyncOperation(kMemFile), m_AssetBundle(bundle.GetInstanceID()), m_AssetNames(std::move(assetNames)),
      m_Type(type)
{
}

void AssetBundleLoadAssetOperation::GetLoadedAssets(dynamic_array<Object*>& out, bool firstOnly)
{
    // Resolved on each call; an unloaded bundle gives null and the result stays as it came in.
    AssetBundle* bundle = dynamic_instanceID_cast<AssetBundle>(Object::IDToPointer(m_AssetBundle));
    if (bundle == nullptr || m_Type == nullptr)
        return;
    for (const std::string& name : m_AssetNames)
    {
        bundle->CollectMatchingAssets(bundle->FindAssetRange(name.c_str()), m_Type, out, firstOnly);
        // The test looks at the whole array, so with firstOnly the caller should pass it in empty.
        // Names that yield nothing are passed over until one gives an object.
        if (firstOnly && !out.empty())
            return;
    }
}
