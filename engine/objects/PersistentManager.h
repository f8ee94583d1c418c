#pragma once
// The persistent manager: owns every opened engine object file, maps instance IDs of objects in files
// to (serialized file index, path ID) and back, and reads objects on demand when a reference to an
// unloaded object is dereferenced.
//
// Lock order: m_Mutex (main lock), then m_IntegrationMutex, then the object-registry lock.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/objects/DataDigests.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/serialize/SerializedFileFormat.h"

class AwakeFromLoadQueue;
class Object;
class SerializedFile;
class TypeTree;

// The progress of one bulk load: handed to LoadObjectsThreaded / LoadFileCompletelyThreaded by the
// load operations. `progressOut` (may be null) receives current * scale / total after every object;
// every callback runs after each object read.
struct LoadProgress
{
    typedef void (*Callback)(Object& object, void* userData);

    std::atomic<float>* progressOut = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float current = 0.0f;
    std::vector<std::pair<Callback, void*>> callbacks;

    void AddCallback(Callback callback, void* userData) { callbacks.emplace_back(callback, userData); }
    // One more object handled.
    void Advance()
    {
        current = current + 1.0f < total ? current + 1.0f : total;
        if (progressOut != nullptr)
            progressOut->store(total == 0.0f ? 1.0f : current * scale / total, std::memory_order_relaxed);
    }
    void ObjectRead(Object& object) const
    {
        for (const auto& callback : callbacks)
            callback.first(object, callback.second);
    }
};

// (serialized file index, path ID), ordered by index and then path ID.
struct SerializedObjectKey
{
    int32_t serializedFileIndex = -1;
    int64_t pathID = 0;

    friend bool operator<(const SerializedObjectKey& a, const SerializedObjectKey& b)
    {
        return a.serializedFileIndex != b.serializedFileIndex ? a.serializedFileIndex < b.serializedFileIndex
                                                              : a.pathID < b.pathID;
    }
    friend bool operator==(const SerializedObjectKey& a, const SerializedObjectKey& b)
    {
        return a.serializedFileIndex == b.serializedFileIndex && a.pathID == b.pathID;
    }
};

// Instance ID <-> object key, with the reserved block of a scene file.
class InstanceIdMapping
{
public:
    // 0 for index -1; the block ID inside the reserved block; else the mapped or a new ID (2, 4, 6 ...).
    int32_t ObjectKeyToInstanceId(const SerializedObjectKey& key);
    bool InstanceIdToObjectKey(int32_t instanceID, SerializedObjectKey& key) const;
    void Remove(int32_t instanceID);
    void RemoveFile(int32_t serializedFileIndex);

    // Reserves one contiguous block for the file: start = highest + 2, end = start + 2 * maxPathID.
    void ReserveBlock(int32_t serializedFileIndex, int64_t maxPathID);
    void EndBlock();

    int32_t GetHighestInstanceId() const { return m_HighestInstanceId; }
    int32_t GetRangeStart() const { return m_RangeStart; }
    int32_t GetRangeEnd() const { return m_RangeEnd; }
    template <class F> void ForEachOfFile(int32_t serializedFileIndex, F&& f) const
    {
        auto it = m_KeyToInstanceId.lower_bound(SerializedObjectKey{serializedFileIndex, INT64_MIN});
        for (; it != m_KeyToInstanceId.end() && it->first.serializedFileIndex == serializedFileIndex; ++it)
            f(it->second);
    }

private:
    std::map<SerializedObjectKey, int32_t> m_KeyToInstanceId;
    std::map<int32_t, SerializedObjectKey> m_InstanceIdToKey;
    int32_t m_HighestInstanceId = 0;
    int32_t m_RangeStart = 0;
    int32_t m_RangeEnd = 0;
    int32_t m_RangeFileIndex = -1;
};

class PersistentManager : public PersistentObjectProvider
{
public:
    struct StreamEntry
    {
        SerializedFile* file = nullptr;
        std::unique_ptr<std::vector<int64_t>> destroyedPathIDs;
        int32_t loadResult = 0;
        // The file exists but could not be opened, and that was logged (once per slot).
        bool loadFailureReported = false;
        // The name came out of another file's external list: it is resolved only below the data folder.
        bool nameFromFile = false;
        bool externalStream = false;
        std::string externalPathName; // the name it was loaded under as an external stream
    };

    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Path names (the path-name manager maps them to serialized file indices). The index of `path`;
    // -1 for an unknown path when not creating. GetPathName answers the name as first registered.
    virtual int32_t InsertExternalReference(const ExternalReference& reference, bool create) = 0;
    virtual int32_t InsertPathName(const std::string& path, bool create) = 0;
    virtual std::string GetPathName(int32_t index) const = 0;
    virtual ExternalReference GetExternalReference(int32_t index) const = 0;
    // The folder relative path names resolve under; empty: the working directory.
    // Also reads the folder's digest list (DataDigests.h): a list that cannot be read fails the run.
    void SetDataFolder(const std::string& folder);
    const std::string& GetDataFolder() const { return m_DataFolder; }
    // Maps a path name to a real path (case ignored); an empty real path removes the pair; a second
    // pair for the same name is ignored.
    void SetPathRemap(const std::string& path, const std::string& realPath);
    // The real path of a remapped name, else the name below the data folder.
    std::string RemapPath(const std::string& path);
    // The real path of a file name stored inside an object record (a texture's stream file): resolved
    // as names from a file's external list are, below the data folder or inside a mounted archive;
    // empty for a name that would reach elsewhere (absolute, or with a parent component).
    std::string ResolveFileNamedPath(const std::string& name);

    // Streams. The caller of GetSerializedFile holds the main lock.
    StreamEntry& GetSerializedFile(int32_t index);
    SerializedFile* GetSerializedFileByPath(const std::string& path);
    SerializedFile* GetFileContaining(int32_t index, int64_t pathID);
    bool IsStreamLoaded(const std::string& path);
    void UnloadStream(const std::string& path, bool freeDestroyedList);
    std::string GetLoadErrorMessage(const std::string& path);
    // Why a file a scene load needs cannot be read: empty when it is open or opens, else "it does not exist"
    // (missingIsReadable: empty then too) or what opening it met.
    std::string GetUnreadableReason(const std::string& path, bool missingIsReadable);
    // The first file the (readable) file at path names among its externals that cannot be read, with why
    // ("'sharedassets0.assets': it does not exist"); empty when every one opens.
    std::string GetUnreadableExternal(const std::string& path);
    // Releases every file not loaded as an external stream and without destroyed objects; answers the
    // number released. Instance-ID mappings survive.
    int32_t UnloadUnusedStreams();
    // Opens the file at realPath under pathName (files inside archives); false when already loaded,
    // missing or unreadable.
    bool LoadExternalStream(const std::string& pathName, const std::string& realPath, uint32_t options,
                            uint32_t baseOffset = 0, int64_t length = -1);
    bool HasExternalStream(const std::string& path);

    // Instance IDs.
    bool InstanceIdToObjectKey(int32_t instanceID, SerializedObjectKey& key);
    int32_t ObjectKeyToInstanceId(const SerializedObjectKey& key);
    int32_t PathAndPathIdToInstanceId(const std::string& path, int64_t pathID);
    bool ForgetFileInstanceIds(const std::string& path);
    int32_t GetClassIdOfObject(int32_t instanceID);
    int32_t GetClassIdOfObject(const std::string& path, int64_t pathID);
    void GetLoadablePathIDs(const std::string& path, std::vector<int64_t>& pathIDs);
    void GetLoadableObjects(const std::string& path, std::vector<int64_t>& pathIDs,
                            std::vector<int32_t>& classIDs);
    // Inserts the mapped instance IDs of the file whose objects are live.
    void CollectLoadedInstanceIds(const std::string& path, std::set<int32_t>& instanceIDs);
    const InstanceIdMapping& GetMapping() const { return m_InstanceIdMapping; }

    // The file whose references a streamed writer with file references converts against (-1: none);
    // externals the conversion needs are appended to GetWrittenExternals in local file ID order.
    void SetWritingFile(const std::string& path);
    void ClearWritingFile();
    const std::vector<ExternalReference>& GetWrittenExternals() const { return m_WrittenExternals; }

    // Loading.
    // Reads `count` objects of the file (count -1: every loadable object not destroyed; pathIDs and
    // instanceIDs may then be null). With reserveIds the file's objects get one block of IDs
    // (start + 2 x path ID) and are not persistent. instanceIDs (count entries) receive the IDs.
    // Answers 0, or 1 when the file cannot be registered or opened. The objects stay in the
    // activation queue until integrated.
    int32_t LoadFileCompletelyThreaded(const std::string& path, const int64_t* pathIDs, int32_t* instanceIDs,
                                       int32_t count, bool reserveIds, LoadProgress* progress);
    bool LoadFileCompletelyThreaded(const std::string& path, bool reserveIds);
    bool LoadFileCompletely(const std::string& path);
    void LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress* progress);
    void LoadObjectsThreaded(const std::vector<int32_t>& instanceIDs);
    // Registers every queued object and runs AfterLoad(3), list by list sorted by instance ID.
    void IntegrateAllThreadedObjects();
    // Moves the queued objects of the given IDs into the awake queue (not yet registered).
    void IntegrateObjects(const int32_t* instanceIDs, int32_t count, AwakeFromLoadQueue& queue);
    // Appends the IDs of every queued object, grouped by the awake queue's 14 lists.
    void ExportActivationQueueIds(std::vector<int32_t>& out);
    // Main thread: registers the queued object of the ID and runs its AfterLoad(3) when its read is
    // complete. False while the integration lock is taken elsewhere or the read is not complete; true
    // when it was taken now or is no longer queued.
    bool TakeCompletedObject(int32_t instanceID);
    // Number of objects in the activation queue.
    size_t GetActivationQueueSize();
    // Reads a persistent object's data again from its file.
    bool ReloadFromDisk(Object& object);

    // Reads the object into the activation queue (not registered); the queued object when a read was
    // already requested; null when no file holds it.
    Object* ReadObjectIntoQueue(int32_t instanceID);
    // Reads every prepared object and integrates everything until the queue is empty.
    void LoadRemainingAndIntegrate();

    // PersistentObjectProvider.
    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode) override;
    Object* ReadObjectById(int32_t instanceID) override;
    Object* FindOrReadObjectThreaded(int32_t instanceID) override;
    Object* FindObjectBeingLoaded(int32_t instanceID) override;
    bool IsObjectAvailable(int32_t instanceID) override;
    LocalFileAndPathId InstanceIdToFileAndPathId(int32_t instanceID) override;
    int32_t FileAndPathIdToInstanceId(int32_t fileID, int64_t pathID) override;

protected:
    // Appends an empty stream slot (with its two maps); answers its index.
    int32_t AddStreamSlot();
    // Marks a slot whose name came out of a file's external list.
    void MarkNameFromFile(int32_t index) { m_Streams[(size_t)index].nameFromFile = true; }
    // Releases every slot; the subclass destructor calls it while its path names still exist.
    void ReleaseAllSlots();

private:
    struct ActivationEntry
    {
        int32_t instanceID = 0;
        const TypeTree* storedTypeTree = nullptr;
        Object* object = nullptr;
        bool readByTypeTree = false;
        bool readComplete = false;
        bool readRequested = false;
    };
    typedef std::vector<std::pair<int32_t, int32_t>> SortedIntMap;

    std::string RealPathOf(const StreamEntry& entry, const std::string& name) const;
    void RegisterExternals(int32_t index);
    // Compares a data folder file just opened with the folder's digest list; a difference fails the run.
    void CompareWithDataDigest(const std::string& name, const std::string& realPath);
    void ReleaseSlot(int32_t index, bool freeDestroyedList);
    bool IsDestroyed(int32_t index, int64_t pathID) const;
    // The stored class of the object is registered, not abstract and can be produced.
    static bool IsClassOfObjectProducible(const SerializedFile& file, int64_t pathID);
    Object* ProduceObject(SerializedFile& file, int64_t pathID, int32_t instanceID);
    ActivationEntry* CreateActivationEntry(SerializedFile& file, int64_t pathID, int32_t instanceID,
                                           bool requested);
    void ReadIntoEntry(int32_t index, SerializedFile& file, int64_t pathID, int32_t instanceID,
                       bool persistent, LoadProgress* progress);
    // One object of a batch for ReadIntoEntries.
    struct PendingRead
    {
        int64_t pathID = 0;
        int32_t instanceID = 0;
    };
    // ReadIntoEntry for every item, the objects of the file read in one batch (SerializedFile::ReadObjects);
    // each object's after-read step, answers and progress callbacks follow once all are read.
    void ReadIntoEntries(int32_t index, SerializedFile& file, const std::vector<PendingRead>& items,
                         bool persistent, LoadProgress* progress);
    void LoadPendingObjects();
    void FilterLoadedInstanceIds(std::vector<int32_t>& ids);
    static int32_t Find(const SortedIntMap& map, int32_t key);
    static void Insert(SortedIntMap& map, int32_t key, int32_t value);

    // A deque: registering a file's externals adds slots while references to other slots are held.
    std::deque<StreamEntry> m_Streams;
    std::vector<SortedIntMap> m_GlobalToLocal;
    std::vector<SortedIntMap> m_LocalToGlobal;
    InstanceIdMapping m_InstanceIdMapping;
    std::map<std::string, std::string> m_PathRemap; // lowered path name -> real path
    std::string m_DataFolder;
    // The data folder's digest list, and the names of its files already compared with it.
    DataDigestList m_DataDigests;
    std::set<std::string> m_DigestsCompared;
    int32_t m_LoadingFileIndex = -1;
    int32_t m_WritingFileIndex = -1;
    std::vector<ExternalReference> m_WrittenExternals;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_ExternalStreamMutex;
    std::set<std::string> m_ExternalStreamPaths;
    std::unordered_map<int32_t, ActivationEntry> m_ActivationQueue;
};

// Creates the single manager (a PathNamePersistentManager), installs it as the object model's
// persistent-object provider and the managers' file provider, and registers the type-tree-matching reader's
// basic-type conversions.
void InitPersistentManager();
// Destroys the manager (its files released), uninstalls it, removes the conversions again and then
// releases the asynchronous read manager.
void CleanupPersistentManager();
// Null before InitPersistentManager.
PersistentManager* GetPersistentManagerPtr();

// Called when a load has read every object it prepared (the end of LoadPendingObjects), before any of
// them is integrated or awoken, with the manager's main lock held. The script-field serialization
// drops there what it kept for references to objects the load read.
typedef void (*LoadReadsCompleteCallback)();
void SetLoadReadsCompleteCallback(LoadReadsCompleteCallback callback);
PersistentManager& GetPersistentManager();
