/*
 * Keeps loaded bundles findable by name and by scene, works out which objects an asset request
 * must load and in what order, and reports bundle contents as roots to the unused-asset
 * collection. The name list, the scene map and the set of pending requests share one read/write
 * lock. A request's two id lists are expanded through the preload slices of its bundle and that
 * bundle's dependencies, then sorted, and the first list is dereferenced before results are
 * picked. A bundle must be registered before dependency names or scene lookups can reach it.
 */
#include "engine/player/assetbundles/AssetBundleManager.h"

#include <google/dense_hash_set>

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/UnloadUnusedAssets.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/objects/Object.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/interfaces/RuntimeSceneManager.h"

namespace
{
RegisteredStatic<AssetBundleManager> s_AssetBundleManager(kMemManager, 16, "AssetBundleManager",
                                                          "AssetBundle", kRegisteredStaticCreateAtStartup, 1);

constexpr int32_t kMonoScriptClassID = 115;

// Sort key for one object to load. Records compare by scriptKey, then fileIndex, then pathID, so
// scripts come first and the rest follow file by file.
struct LoadOrderRecord
{
    int32_t instanceID;
    // Stays -1 when the persistent manager has no key for the object, which puts such records
    // ahead of the resolved ones in their group.
    int32_t fileIndex;
    int64_t pathID;
    // -1 for a MonoScript, 0 for everything else.
    int32_t scriptKey;
};

// Ordering for the binary searches over the name list. Insertion and lookup must both use this
// strcmp order, or lower_bound misses entries that are present.
bool NameLess(const std::pair<RefCountedString, AssetBundle*>& entry, const char* name)
{
    return std::strcmp(entry.first.c_str(), name) < 0;
}

std::vector<std::string> DependencyNames(const AssetBundle& bundle)
{
    std::vector<std::string> names;
    for (const RefCountedString& d : bundle.m_Dependencies)
        names.push_back(d.c_str());
    return names;
}

// Answers an empty string when the manager does not exist, the same answer as for a scene that no
// bundle holds.
std::string ScenePathInLoadedBundle(const std::string& sceneName)
{
    AssetBundleManager* manager = s_AssetBundleManager.GetIfExists();
    return manager != nullptr ? manager->GetScenePathInBundle(sceneName.c_str()) : std::string();
}
} // namespace

AssetBundleManager::AssetBundleManager()
{
    // dense_hash_set needs both reserved keys set before the first insert or erase. Null and the
    // all-ones pointer can therefore never be stored as requests.
    m_PendingAssetRequests.set_empty_key(nullptr);
    m_PendingAssetRequests.set_deleted_key((AssetBundleRequest*)~(uintptr_t)0);
    GetGlobalCallbacks().assetCollectionRoots.Register(&MarkAssetBundleReferences);
    // The lookup asks the process-wide manager, so it stays safe once that manager is gone (or when a
    // second manager, made and dropped by its own user, comes and goes).
    SetSceneBundlePathLookup(&ScenePathInLoadedBundle);
}

AssetBundleManager::~AssetBundleManager()
{
    GetGlobalCallbacks().assetCollectionRoots.Unregister(&MarkAssetBundleReferences);
}

// Gathers the preload table ids of every AssetBundle object found, then those of finished
// requests. An id may appear more than once. GetIfExists is used so that collecting does not
// depend on the manager being alive.
void CollectAssetBundleReferences(dynamic_array<int32_t>& out)
{
    dynamic_array<Object*, alignof(Object*)> bundles;
    Object::FindObjectsOfType(AssetBundle::kClassID, bundles, false);
    for (Object* object : bundles)
        for (const PPtr<Object>& entry : static_cast<AssetBundle*>(object)->m_PreloadTable)
            out.push_back(entry.GetInstanceID());
    if (AssetBundleManager* manager = s_AssetBundleManager.GetIfExists())
        manager->CollectPendingRequestObjects(out);
}

void MarkAssetBundleReferences(GenericSlowGarbageCollector& collector)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    CollectAssetBundleReferences(ids);
    for (int32_t id : ids)
        collector.GenerateInstanceID(id, 0u);
}

AssetBundleManager& AssetBundleManager::Get()
{
    return *s_AssetBundleManager.Get();
}

size_t AssetBundleManager::GetBundleCount()
{
    ReadLockScope lock(m_Lock);
    return m_BundlesByName.size();
}

// Adds the bundle under its name and its scenes. A repeated name and a repeated scene are treated
// differently: the newest bundle takes over the name, while the first bundle keeps the scene and a
// warning is logged. An unnamed bundle is reachable only through its scenes.
void AssetBundleManager::RegisterBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<std::string> scenes;
    bundle->GetSceneNames(scenes);
    WriteLockScope lock(m_Lock);
    const char* name = bundle->m_AssetBundleName.c_str();
    if (name[0] != '\0')
    {
        // lower_bound gives either the equal entry or the one position where inserting keeps the
        // list sorted.
        auto it = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess);
        if (it != m_BundlesByName.end() && std::strcmp(it->first.c_str(), name) == 0)
            it->second = bundle;
        else
            m_BundlesByName.insert(it, std::make_pair(bundle->m_AssetBundleName, bundle));
    }
    for (const std::string& scene : scenes)
    {
        if (!m_BundlesByScene.emplace(scene, bundle).second)
            TORVO_WARNING(
                Format("Level '%s' is already registered with another AssetBundle", scene.c_str()).c_str());
    }
}

void AssetBundleManager::UnregisterBundle(AssetBundle* bundle)
{
    if (bundle == nullptr)
        return;
    std::vector<std::string> scenes;
    bundle->GetSceneNames(scenes);
    WriteLockScope lock(m_Lock);
    const char* name = bundle->m_AssetBundleName.c_str();
    if (name[0] != '\0')
    {
        auto it = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess);
        if (it != m_BundlesByName.end() && std::strcmp(it->first.c_str(), name) == 0)
            m_BundlesByName.erase(it);
    }
    for (const std::string& scene : scenes)
    {
        auto it = m_BundlesByScene.find(scene);
        // A scene refused at registration still belongs to the other bundle, so the entry is
        // removed only if it points to this one.
        if (it != m_BundlesByScene.end() && it->second == bundle)
            m_BundlesByScene.erase(it);
    }
}

// The caller must hold m_Lock and pass a non-null name. Being lock-free itself, it can be called
// repeatedly from FindBundleContainingAsset under a single read lock.
AssetBundle* AssetBundleManager::FindBundleByNameLocked(const char* name) const
{
    auto it = std::lower_bound(m_BundlesByName.begin(), m_BundlesByName.end(), name, NameLess);
    if (it != m_BundlesByName.end() && std::strcmp(it->first.c_str(), name) == 0)
        return it->second;
    return nullptr;
}

AssetBundle* AssetBundleManager::FindBundleByName(const char* name)
{
    ReadLockScope lock(m_Lock);
    return FindBundleByNameLocked(name != nullptr ? name : "");
}

// Appends the asset's preload slice to out and returns the bundle that supplied it. The given
// bundle is tried first, then the dependencies in list order, and the first match ends the search.
// Names with no registered bundle are skipped; null means nothing matched.
AssetBundle* AssetBundleManager::FindBundleContainingAsset(int32_t instanceID, AssetBundle* bundle,
                                                           const std::vector<std::string>& dependencies,
                                                           dynamic_array<int32_t>& out)
{
    ReadLockScope lock(m_Lock);
    if (bundle != nullptr && bundle->AppendPreloadSliceForAsset(instanceID, out))
        return bundle;
    for (const std::string& name : dependencies)
    {
        AssetBundle* dependency = FindBundleByNameLocked(name.c_str());
        if (dependency != nullptr && dependency->AppendPreloadSliceForAsset(instanceID, out))
            return dependency;
    }
    return nullptr;
}

// Writes each reachable id once, in first-visit order. With ids 10 and 20, neither loaded, where
// the slice of 10 is 30, 10 and nothing is found for 30 or 20, the result is 10, 30, 20: the
// repeated 10 is dropped, which is also what ends cycles between slices.
void AssetBundleManager::Expand(AssetBundle* bundle, const std::vector<std::string>& dependencies,
                                const dynamic_array<int32_t>& ids, dynamic_array<int32_t>& visitedOrder)
{
    // Depth-first over the preload slices with an explicit stack (slices are outside input and may nest
    // deeply): each frame walks one list in order with the bundle and dependency names it came with; a
    // found slice is walked completely before the rest of its parent's list, as a recursion would.
    struct Frame
    {
        AssetBundle* bundle;
        std::vector<std::string> dependencies;
        dynamic_array<int32_t> ids;
        // Index of the next id to visit, so the walk resumes here once a nested slice is finished.
        size_t next;
    };
    google::dense_hash_set<int32_t, JenkinsIntHash> visited;
    // The set reserves 0 and -1 as its empty and deleted keys and must never be given them; the
    // loop below filters both out before inserting.
    visited.set_empty_key(0);
    visited.set_deleted_key(-1);

    std::vector<Frame> stack;
    stack.push_back(Frame{bundle, dependencies, ids, 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.ids.size())
        {
            stack.pop_back();
            continue;
        }
        const int32_t id = frame.ids[frame.next++];
        if (id == 0 || id == -1 || !visited.insert(id).second)
            continue;
        visitedOrder.push_back(id);
        // A loaded object stays in the order but its slice is not followed. The registry lock is
        // released before the bundle lookup takes the manager's lock.
        bool live;
        {
            ObjectRegistryScopedLock registry;
            live = Object::IDToPointer(id) != nullptr;
        }
        if (live)
            continue;
        dynamic_array<int32_t> slice(kMemTempAlloc);
        AssetBundle* found = FindBundleContainingAsset(id, frame.bundle, frame.dependencies, slice);
        if (found != nullptr && !slice.empty())
        {
            // Nested ids are resolved against the dependencies of the bundle that supplied the
            // slice, not those of the starting bundle.
            std::vector<std::string> names = DependencyNames(*found);
            stack.push_back(Frame{found, std::move(names), std::move(slice), 0}); // invalidates frame
        }
    }
}

// Replaces ids in place with the sorted load list. With scriptsOnly, everything but MonoScripts is
// dropped, and without a persistent manager that leaves the list empty.
void AssetBundleManager::ExpandAndSortLoadList(AssetBundle* bundle,
                                               const std::vector<std::string>& dependencies, bool scriptsOnly,
                                               dynamic_array<int32_t>& ids)
{
    if (ids.empty())
        return;
    dynamic_array<int32_t> order(kMemTempAlloc);
    // Without dependencies the list is taken as given: no slices are followed and repeats are
    // kept.
    if (dependencies.empty())
        order = ids;
    else
        Expand(bundle, dependencies, ids, order);

    PersistentManager* manager = GetPersistentManagerPtr();
    std::vector<LoadOrderRecord> records;
    records.reserve(order.size());
    for (int32_t id : order)
    {
        const int32_t classID = manager != nullptr ? manager->GetClassIdOfObject(id) : -1;
        if (scriptsOnly && classID != kMonoScriptClassID)
            continue;
        LoadOrderRecord record{id, -1, 0, classID == kMonoScriptClassID ? -1 : 0};
        SerializedObjectKey key;
        if (manager != nullptr && manager->InstanceIdToObjectKey(id, key))
        {
            record.fileIndex = key.serializedFileIndex;
            record.pathID = key.pathID;
        }
        records.push_back(record);
    }
    // For example, a script in file 3, an object in file 2 and one in file 1 come out as script,
    // file 1, file 2. The stable sort keeps records with equal keys, such as unresolved ones, in
    // visiting order.
    std::stable_sort(records.begin(), records.end(),
                     [](const LoadOrderRecord& a, const LoadOrderRecord& b)
                     {
                         if (a.scriptKey != b.scriptKey)
                             return a.scriptKey < b.scriptKey;
                         if (a.fileIndex != b.fileIndex)
                             return a.fileIndex < b.fileIndex;
                         return a.pathID < b.pathID;
                     });
    ids.clear();
    for (const LoadOrderRecord& record : records)
        ids.push_back(record.instanceID);
}

std::string AssetBundleManager::GetScenePathInBundle(const char* sceneName)
{
    ReadLockScope lock(m_Lock);
    auto it = m_BundlesByScene.find(sceneName != nullptr ? sceneName : "");
    if (it == m_BundlesByScene.end())
        return std::string();
    ArchiveStorageReader* reader = it->second->m_ArchiveReader;
    if (reader == nullptr || !reader->IsDirectoryReady() || reader->GetNodes().empty())
        return std::string();
    // The mount point comes from the archive's first node. A mount point "archive:/x" and scene
    // "Level1" give "archive:/x/BuildPlayer-Level1"; the slash is added only if it is missing.
    std::string point = GetArchiveMountPoint(reader->GetNodes()[0].path);
    if (!point.empty() && point.back() != '/')
        point += "/";
    return point + "BuildPlayer-" + sceneName;
}

void AssetBundleManager::AddPendingAssetRequest(AssetBundleRequest* request)
{
    WriteLockScope lock(m_Lock);
    m_PendingAssetRequests.insert(request);
}

void AssetBundleManager::RemovePendingAssetRequest(AssetBundleRequest* request)
{
    WriteLockScope lock(m_Lock);
    m_PendingAssetRequests.erase(request);
}

void AssetBundleManager::CollectPendingRequestObjects(dynamic_array<int32_t>& out)
{
    if (m_PendingAssetRequests.empty())
        return;
    ReadLockScope lock(m_Lock);
    // The set merges ids shared by several requests or by both lists of one request.
    std::set<int32_t> ids;
    for (AssetBundleRequest* request : m_PendingAssetRequests)
    {
        // CompleteRequest sets done after both lists have their final ids, so an unfinished
        // request contributes nothing.
        if (!request->done)
            continue;
        ids.insert(request->loadFirst.begin(), request->loadFirst.end());
        ids.insert(request->secondList.begin(), request->secondList.end());
    }
    for (int32_t id : ids)
        out.push_back(id);
}

namespace
{
// Does the request's work on first use and returns at once afterwards. Both lists are expanded and
// sorted, but only loadFirst is dereferenced here. A request without a bundle has no dependencies,
// so its lists are merely sorted.
void CompleteRequest(AssetBundleRequest& request)
{
    if (request.done)
        return;
    std::vector<std::string> dependencies;
    if (request.bundle != nullptr)
        dependencies = DependencyNames(*request.bundle);
    AssetBundleManager::Get().ExpandAndSortLoadList(request.bundle, dependencies, false, request.loadFirst);
    AssetBundleManager::Get().ExpandAndSortLoadList(request.bundle, dependencies, false, request.secondList);
    for (int32_t id : request.loadFirst)
        DereferencePPtr(id);
    request.done = true;
}

// Results follow the order of the request's entries, not the load order. An entry is skipped if
// its object cannot be obtained, has no script wrapper, or its class does not pass the check
// against the requested type.
void CollectRequestResults(AssetBundleRequest& request, dynamic_array<Object*>& out, bool firstOnly)
{
    CompleteRequest(request);
    ScriptingBridge& bridge = GetScriptingBridge();
    for (const auto& entry : request.entries)
    {
        Object* asset = DereferencePPtr(entry.second.asset.GetInstanceID());
        if (asset == nullptr)
            continue;
        ScriptingObjectPtr wrapper = bridge.GetOrCreateScriptingObject(asset);
        ScriptingClassPtr klass = wrapper != nullptr ? bridge.ObjectGetClass(wrapper) : nullptr;
        if (klass == nullptr || !bridge.ClassIsSubclassOf(klass, request.type))
            continue;
        out.push_back(asset);
        if (firstOnly)
            return;
    }
}
} // namespace

// Completes the request if needed and returns the first entry of the requested type, or null if
// none matches.
Object* AssetRequestGetAsset(AssetBundleRequest& request)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    CollectRequestResults(request, found, true);
    return found.empty() ? nullptr : found[0];
}

// Appends to out without clearing it, so earlier contents remain.
void AssetRequestGetAllAssets(AssetBundleRequest& request, dynamic_array<Object*>& out)
{
    CollectRequestResults(request, out, false);
}
