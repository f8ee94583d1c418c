#pragma once
// The registry of loaded asset bundles: by bundle name and by scene name; turns a list of objects to
// load into a load order that covers what they need from the bundle and its dependencies.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <google/dense_hash_set>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/SharedConstantStrings.h"
#include "engine/files/ReadWriteLock.h"
#include "engine/player/assetbundles/AssetBundle.h"

// The native side of an asset request: the bundle, the requested script type, the matching container
// entries, and two lists of instance IDs (the first is loaded on completion, both are kept alive).
struct AssetBundleRequest
{
    AssetBundle* bundle = nullptr;
    ScriptingClassPtr type = nullptr;
    std::vector<std::pair<std::string, AssetInfo>> entries;
    dynamic_array<int32_t> loadFirst;
    dynamic_array<int32_t> secondList;
    bool done = false;
};

// The pointer hash of the request set.
struct AssetRequestPointerHash
{
    size_t operator()(const AssetBundleRequest* request) const
    {
        return (size_t)((uint64_t)(uintptr_t)request * 0x106689D45497FDB5ull);
    }
};

class AssetBundleManager
{
public:
    AssetBundleManager();
    ~AssetBundleManager();
    AssetBundleManager(const AssetBundleManager&) = delete;
    AssetBundleManager& operator=(const AssetBundleManager&) = delete;

    // The process-wide manager (created on first use, destroyed at shut-down).
    static AssetBundleManager& Get();

    void RegisterBundle(AssetBundle* bundle);
    void UnregisterBundle(AssetBundle* bundle);
    AssetBundle* FindBundleByName(const char* name);

    // Replaces ids by the load order: expanded through the bundles' preload slices when dependency names
    // are given, filtered to scripts when scriptsOnly, sorted scripts first, then by file and path ID.
    void ExpandAndSortLoadList(AssetBundle* bundle, const std::vector<std::string>& dependencies,
                               bool scriptsOnly, dynamic_array<int32_t>& ids);
    AssetBundle* FindBundleContainingAsset(int32_t instanceID, AssetBundle* bundle,
                                           const std::vector<std::string>& dependencies,
                                           dynamic_array<int32_t>& out);
    std::string GetScenePathInBundle(const char* sceneName);

    size_t GetBundleCount();

    // Requests whose results the unused-asset collector must keep: added while pending, removed when the
    // request goes away.
    void AddPendingAssetRequest(AssetBundleRequest* request);
    void RemovePendingAssetRequest(AssetBundleRequest* request);
    // Appends, in ascending order and once each, the IDs that finished requests still hold.
    void CollectPendingRequestObjects(dynamic_array<int32_t>& out);

private:
    AssetBundle* FindBundleByNameLocked(const char* name) const;
    void Expand(AssetBundle* bundle, const std::vector<std::string>& dependencies,
                const dynamic_array<int32_t>& ids, dynamic_array<int32_t>& visitedOrder);

    std::vector<std::pair<RefCountedString, AssetBundle*>> m_BundlesByName;
    google::dense_hash_set<AssetBundleRequest*, AssetRequestPointerHash> m_PendingAssetRequests;
    std::map<std::string, AssetBundle*> m_BundlesByScene;
    ReadWriteLock m_Lock;
};

// The request's results: the first matching asset, or all of them; both complete the request first
// when it is not done (expand, sort and load its first list).
Object* AssetRequestGetAsset(AssetBundleRequest& request);
void AssetRequestGetAllAssets(AssetBundleRequest& request, dynamic_array<Object*>& out);

class GenericSlowGarbageCollector;
// The instance IDs every loaded asset bundle keeps (its preload table) and those of finished asset
// requests still pending; the unused-asset collector marks them (registered by the manager).
void CollectAssetBundleReferences(dynamic_array<int32_t>& out);
void MarkAssetBundleReferences(GenericSlowGarbageCollector& collector);
