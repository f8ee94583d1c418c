#pragma once
// The persistent manager: owns every opened engine object file, maps instance IDs of objects in files
// to (serialized file index, path ID) and back, and reads objects on demand when a reference to an
// unloaded object is dereferenced.
//
// Lock order: m_Mutex (main lock), then m_IntegrationMutex, then the object-registry lock.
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
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/serialize/SerializedFileFormat.h"

class Object;
class SerializedFile;
class TypeTree;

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
        // The name came out of another file's external list: it is resolved only below the data folder.
        bool nameFromFile = false;
        bool externalStream = false;
    };

    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Path names. The index of `path` (looked up with A-Z lowered); -1 for an unknown path when not
    // creating. GetPathName answers the name as first registered.
    int32_t InsertPathName(const std::string& path, bool create);
    int32_t InsertExternalReference(const ExternalReference& reference, bool create);
    std::string GetPathName(int32_t index) const;
    ExternalReference GetExternalReference(int32_t index) const;
    // The folder relative path names resolve under; empty: the working directory.
    void SetDataFolder(const std::string& folder) { m_DataFolder = folder; }
    // Maps a path name to a real path (case ignored); an empty real path removes the pair.
    void SetPathRemap(const std::string& path, const std::string& realPath);

    // Streams. The caller of GetSerializedFile holds the main lock.
    StreamEntry& GetSerializedFile(int32_t index);
    SerializedFile* GetSerializedFileByPath(const std::string& path);
    SerializedFile* GetFileContaining(int32_t index, int64_t pathID);
    bool IsStreamLoaded(const std::string& path);
    void UnloadStream(const std::string& path, bool freeDestroyedList);
    std::string GetLoadErrorMessage(const std::string& path);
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
    bool LoadFileCompletelyThreaded(const std::string& path, bool reserveIds);
    bool LoadFileCompletely(const std::string& path);
    void LoadObjectsThreaded(const std::vector<int32_t>& instanceIDs);
    void IntegrateAllThreadedObjects();
    // Reads a persistent object's data again from its file.
    bool ReloadFromDisk(Object& object);

    // PersistentObjectProvider.
    void MakeObjectUnpersistent(int32_t instanceID, int32_t mode) override;
    Object* ReadObjectById(int32_t instanceID) override;
    Object* FindOrReadObjectThreaded(int32_t instanceID) override;
    Object* FindObjectBeingLoaded(int32_t instanceID) override;
    bool IsObjectAvailable(int32_t instanceID) override;
    LocalFileAndPathId InstanceIdToFileAndPathId(int32_t instanceID) override;
    int32_t FileAndPathIdToInstanceId(int32_t fileID, int64_t pathID) override;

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
    void ReleaseSlot(int32_t index, bool freeDestroyedList);
    bool IsDestroyed(int32_t index, int64_t pathID) const;
    Object* ProduceObject(SerializedFile& file, int64_t pathID, int32_t instanceID);
    ActivationEntry* CreateActivationEntry(SerializedFile& file, int64_t pathID, int32_t instanceID,
                                           bool requested);
    void ReadIntoEntry(int32_t index, SerializedFile& file, int64_t pathID, int32_t instanceID,
                       bool persistent);
    Object* ReadObjectIntoQueue(int32_t instanceID);
    void LoadPendingObjects();
    void FilterLoadedInstanceIds(std::vector<int32_t>& ids);
    static int32_t Find(const SortedIntMap& map, int32_t key);
    static void Insert(SortedIntMap& map, int32_t key, int32_t value);

    // A deque: registering a file's externals adds slots while references to other slots are held.
    std::deque<StreamEntry> m_Streams;
    std::vector<SortedIntMap> m_GlobalToLocal;
    std::vector<SortedIntMap> m_LocalToGlobal;
    InstanceIdMapping m_InstanceIdMapping;
    std::map<std::string, int32_t> m_PathToIndex;
    std::vector<std::string> m_PathNames;
    std::map<std::string, std::string> m_PathRemap; // lowered path name -> real path
    std::string m_DataFolder;
    int32_t m_LoadingFileIndex = -1;
    int32_t m_WritingFileIndex = -1;
    std::vector<ExternalReference> m_WrittenExternals;
    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_ExternalStreamMutex;
    std::set<std::string> m_ExternalStreamPaths;
    std::unordered_map<int32_t, ActivationEntry> m_ActivationQueue;
};

// Creates the single manager, installs it as the object model's persistent-object provider and the
// managers' file provider, and registers the type-tree-matching reader's basic-type conversions.
void InitPersistentManager();
// Destroys the manager (its files released), uninstalls it and removes the conversions again.
void CleanupPersistentManager();
// Null before InitPersistentManager.
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
