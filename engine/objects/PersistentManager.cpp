/*
 * Turns references made of a file and a path ID into live objects. A path name becomes a slot
 * index, the slot's serialized file is opened on first use, and InstanceIdMapping translates
 * between (file index, path ID) and instance IDs. Loads have two stages: objects are created and
 * read into m_ActivationQueue under m_Mutex, then an integrating call takes them out, registers
 * them and awakes them. m_IntegrationMutex guards that queue. m_LoadingFileIndex names the file
 * being read, so that local file IDs met on the way resolve against its externals.
 */
#include "engine/objects/PersistentManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/BuiltinResources.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/Object.h"
#include "engine/objects/PathNamePersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/SerializedFile.h"
#include "engine/serialize/FileCacherRead.h"
#include "engine/serialize/SafeBinaryReader.h"

namespace
{
constexpr size_t kCacheBlockSize = 7168;
constexpr uint32_t kBuiltinResourcesOption = 0x1000000;

PersistentManager* s_Manager = nullptr;

// Lowers A-Z only, byte by byte, so remap keys do not depend on the locale and the bytes of UTF-8
// sequences pass through unchanged.
std::string Lowered(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

// Through the file system's handlers when it exists (archives, memory files), else the local file.
bool PlainFileExists(const std::string& path)
{
    if (path.empty())
        return false;
    // Once a file system exists its answer is final; there is no second try with stat.
    if (GetFileSystem() != nullptr)
        return ::FileExists(path.c_str());
    struct stat info;
    // Only a regular file counts: a directory of that name is reported as absent.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Engine object files are read through the asynchronous read manager once it and the file system
// exist; before that (and for files the file system does not know) the cacher reads directly.
bool AsyncBackendOpen(const char* path, size_t* length)
{
    if (GetAsyncReadManagerPtr() == nullptr || GetFileSystem() == nullptr || !::FileExists(path))
        return false;
    *length = (size_t)GetFileLength(path);
    return true;
}

// Starts a read and returns the command as an opaque handle. The command must outlive the request,
// so it stays on the heap until AsyncBackendWait deletes it. Each handle therefore has to be
// waited on exactly once, and the buffer must stay valid until then.
void* AsyncBackendRequest(const char* path, void* buffer, size_t offset, size_t size)
{
    AsyncReadCommand* command = new AsyncReadCommand();
    command->path = path;
    command->buffer = buffer;
    command->offset = offset;
    command->size = size;
    // Without a manager the command is marked as failed here, so the later wait reports a failure
    // instead of blocking on a read that no one serves.
    if (AsyncReadManager* manager = GetAsyncReadManagerPtr())
        manager->Request(*command);
    else
        command->status = kAsyncReadFailed;
    return command;
}

// Ends a request begun by AsyncBackendRequest: only kAsyncReadDone gives true, and the handle is
// freed whatever the result, so it must not be used again.
bool AsyncBackendWait(void* handle)
{
    AsyncReadCommand* command = static_cast<AsyncReadCommand*>(handle);
    // The worker writes the status under the manager's lock: read it only through the manager (its wait
    // returns at once unless the command is still pending).
    bool read = false;
    if (AsyncReadManager* manager = GetAsyncReadManagerPtr())
    {
        manager->WaitForCompletion(*command);
        read = manager->GetStatus(*command) == kAsyncReadDone;
    }
    else
        read = command->status == kAsyncReadDone; // failed at the request: no worker saw it
    delete command;
    return read;
}

// The read manager keeps files open between requests; a closed cacher's file leaves that cache.
void AsyncBackendClose(const char* path)
{
    if (AsyncReadManager* manager = GetAsyncReadManagerPtr())
        manager->CloseCachedFile(path);
}

const FileCacherReadBackend kAsyncBackend = {&AsyncBackendOpen, &AsyncBackendRequest, &AsyncBackendWait,
                                             &AsyncBackendClose};

// Splits at either kind of slash and compares whole components, so "a/../b" matches while "a..b"
// does not. The last component needs no slash after it: for "a/.." the second pass has start 2 and
// end 4, a length of two.
bool HasParentComponent(const std::string& name)
{
    size_t start = 0;
    // The comparison includes the size itself, which allows one empty component after a trailing
    // slash; start then becomes size + 1 and the loop ends.
    while (start <= name.size())
    {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Names taken from a file's external list are outside input: only relative names without ".."
// components are resolved (below the data folder).
bool IsSafeRelativeName(const std::string& name)
{
    // Refuses names rooted at either slash and drive forms such as "C:x", where the second
    // character is a colon.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'))
        return false;
    return !HasParentComponent(name);
}

// A name served by a handler mounted in the file system (an archive, the memory files), not the
// local disk.
bool IsMountedName(const std::string& name)
{
    FileSystem* fileSystem = GetFileSystem();
    // The ".." test comes first, so a name with such a component is never passed to the handlers.
    // Being claimed by a handler other than the root is not enough: the file system must also call
    // the name absolute.
    return fileSystem != nullptr && !HasParentComponent(name) &&
           fileSystem->FindHandler(name.c_str()) != fileSystem->GetRootHandler() &&
           fileSystem->IsAbsolute(name.c_str());
}

// The objects' file provider of the managers (global managers, preload data).
class PersistentManagerFileProvider : public ManagerFileProvider
{
public:
    int32_t GetInstanceIDFromPathAndFileID(const std::string& path, int64_t pathID) override
    {
        return GetPersistentManager().PathAndPathIdToInstanceId(path, pathID);
    }
    void CollectPreloadDataAssets(Object& preloadData, std::vector<int32_t>& instanceIDs) override
    {
        // An object of another class adds nothing, and IDs already in the vector are kept.
        if (PreloadData* data = dynamic_instanceID_cast<PreloadData>(&preloadData))
            for (const PPtr<Object>& asset : data->m_Assets)
                instanceIDs.push_back(asset.GetInstanceID());
    }
    void LoadObjectsThreaded(const std::vector<int32_t>& instanceIDs) override
    {
        PersistentManager& manager = GetPersistentManager();
        // This call leaves the objects in the activation queue; the next one registers and awakes
        // them, so they are ready for use when the method returns.
        manager.LoadObjectsThreaded(instanceIDs);
        manager.IntegrateAllThreadedObjects();
    }
    bool LoadFileCompletely(const std::string& path) override
    {
        return GetPersistentManager().LoadFileCompletely(path);
    }
};
// Holds no state. Its address also tells CleanupPersistentManager whether the installed provider
// is still this one.
PersistentManagerFileProvider s_FileProvider;
} // namespace

// ---------------------------------------------------------------------------------------------------
// InstanceIdMapping

int32_t InstanceIdMapping::ObjectKeyToInstanceId(const SerializedObjectKey& key)
{
    // File index -1 stands for no file and gives the null ID 0. Other keys get an ID on first
    // sight and keep it. New IDs grow in steps of two: with the highest at 10, an unknown key gets
    // 12, and asking again returns 12. While a block is reserved, the IDs of its file are computed
    // from the path ID and stored in neither map.
    if (key.serializedFileIndex == -1)
        return 0;
    if (m_RangeFileIndex != -1 && key.serializedFileIndex == m_RangeFileIndex)
        return (int32_t)((uint32_t)m_RangeStart + 2u * (uint32_t)key.pathID);
    // One emplace serves as both lookup and insertion; the placeholder 0 is overwritten below when
    // the key is new.
    auto inserted = m_KeyToInstanceId.emplace(key, 0);
    if (!inserted.second)
        return inserted.first->second;
    m_HighestInstanceId += 2;
    inserted.first->second = m_HighestInstanceId;
    m_InstanceIdToKey[m_HighestInstanceId] = key;
    return m_HighestInstanceId;
}

// Tests the reserved block before the map. With a block that starts at 102, ID 108 gives path ID
// (108 - 102) / 2 = 3, the reverse of the calculation in ObjectKeyToInstanceId. An unknown ID sets
// the key to file -1, so a caller that ignores the result still holds a key that names no file.
bool InstanceIdMapping::InstanceIdToObjectKey(int32_t instanceID, SerializedObjectKey& key) const
{
    if (m_RangeFileIndex != -1 && instanceID >= m_RangeStart && instanceID <= m_RangeEnd)
    {
        // In 64 bits: a damaged file's block can start far below zero and end far above it.
        key = SerializedObjectKey{m_RangeFileIndex, (int64_t(instanceID) - m_RangeStart) / 2};
        return true;
    }
    auto it = m_InstanceIdToKey.find(instanceID);
    if (it == m_InstanceIdToKey.end())
    {
        key = SerializedObjectKey{-1, 0};
        return false;
    }
    key = it->second;
    return true;
}

void InstanceIdMapping::Remove(int32_t instanceID)
{
    auto it = m_InstanceIdToKey.find(instanceID);
    if (it == m_InstanceIdToKey.end())
        return;
    // The key map goes first, because the key is read through the iterator that the next line
    // invalidates. IDs of a reserved block are in neither map and never get this far.
    m_KeyToInstanceId.erase(it->second);
    m_InstanceIdToKey.erase(it);
}

void InstanceIdMapping::RemoveFile(int32_t serializedFileIndex)
{
    // Relies on keys being ordered by file index before path ID: the file's keys then form one
    // unbroken run that starts at the lowest possible path ID.
    auto it = m_KeyToInstanceId.lower_bound(SerializedObjectKey{serializedFileIndex, INT64_MIN});
    while (it != m_KeyToInstanceId.end() && it->first.serializedFileIndex == serializedFileIndex)
    {
        m_InstanceIdToKey.erase(it->second);
        it = m_KeyToInstanceId.erase(it);
    }
}

// Sets aside IDs for path IDs 0 to maxPathID of one file. With the highest ID at 100 and maxPathID
// 5, the block runs from 102 to 112, path ID 5 gets 112, and the next ID given out elsewhere is
// 114. There is room for one block at a time: a second call replaces the range of the first.
void InstanceIdMapping::ReserveBlock(int32_t serializedFileIndex, int64_t maxPathID)
{
    m_RangeStart = m_HighestInstanceId + 2;
    m_RangeEnd = (int32_t)((uint32_t)m_RangeStart + 2u * (uint32_t)maxPathID);
    m_HighestInstanceId = m_RangeEnd;
    m_RangeFileIndex = serializedFileIndex;
}

void InstanceIdMapping::EndBlock()
{
    // m_HighestInstanceId stays at the block's end, so its IDs are not given out again. As they
    // were stored in neither map, they no longer translate back to a key from here on.
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFileIndex = -1;
}

// ---------------------------------------------------------------------------------------------------
// Creation

PersistentManager::PersistentManager()
{
    RegisterDefaultSafeBinaryConversions();
}

PersistentManager::~PersistentManager()
{
    // A derived destructor may have released the slots already; their file pointers are null then,
    // and this pass finds nothing left to release.
    ReleaseAllSlots();
    // An object still in the queue has not been registered by an integrating call. The queue is
    // its owner, so it is deleted here as unregistered.
    for (auto& item : m_ActivationQueue)
        if (item.second.object != nullptr)
            Object::DeleteUnregistered(item.second.object);
    m_ActivationQueue.clear();
    ClearSafeBinaryConversions();
}

void PersistentManager::ReleaseAllSlots()
{
    for (size_t i = 0; i < m_Streams.size(); ++i)
        ReleaseSlot((int32_t)i, true);
}

void InitPersistentManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new PathNamePersistentManager();
    // The hooks are set after the manager exists, because the methods behind them use
    // GetPersistentManager(), which dereferences the pointer unchecked.
    SetFileCacherReadBackend(&kAsyncBackend);
    SetPersistentObjectProvider(s_Manager);
    SetManagerFileProvider(&s_FileProvider);
}

void CleanupPersistentManager()
{
    if (s_Manager == nullptr)
        return;
    // The hooks are removed before the delete, so that nothing reaches the manager through them
    // while it is being destroyed.
    SetPersistentObjectProvider(nullptr);
    SetFileCacherReadBackend(nullptr);
    // Another provider may have been installed since the start; it is left in place.
    if (GetManagerFileProvider() == &s_FileProvider)
        SetManagerFileProvider(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
    // The read manager served the files; it goes with them.
    ReleaseAsyncReadManager();
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_Manager;
}

PersistentManager& GetPersistentManager()
{
    // Valid only between InitPersistentManager and CleanupPersistentManager. Code that can run
    // outside that span has to test GetPersistentManagerPtr() instead.
    return *s_Manager;
}

// ---------------------------------------------------------------------------------------------------
// Path names

int32_t PersistentManager::AddStreamSlot()
{
    // The three containers share one index space and must grow together: a slot index taken from a
    // path name is used in all of them without a further check.
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
    return (int32_t)m_Streams.size() - 1;
}

void PersistentManager::SetPathRemap(const std::string& path, const std::string& realPath)
{
    ScopedMutexLock lock(m_Mutex);
    // Lowered in the same way as in RealPathOf, so a remap applies whatever the case of the ASCII
    // letters. An empty real path removes the entry.
    const std::string key = Lowered(path);
    if (realPath.empty())
        m_PathRemap.erase(key);
    else
        m_PathRemap.emplace(key, realPath);
}

std::string PersistentManager::RemapPath(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    // RealPathOf reads nothing but nameFromFile from the entry, so a temporary one will do, and
    // asking for a path does not give it a slot.
    StreamEntry plain;
    return RealPathOf(plain, path);
}

std::string PersistentManager::ResolveFileNamedPath(const std::string& name)
{
    if (name.empty())
        return std::string();
    ScopedMutexLock lock(m_Mutex);
    StreamEntry fromFile;
    // Puts the name under the same limits as one from an external list; a refused name comes back
    // as an empty string.
    fromFile.nameFromFile = true;
    return RealPathOf(fromFile, name);
}

std::string PersistentManager::RealPathOf(const StreamEntry& entry, const std::string& name) const
{
    // A remap is looked up before the checks below, and its target is used as it stands, also for
    // names that came from a file.
    auto remap = m_PathRemap.find(Lowered(name));
    if (remap != m_PathRemap.end())
        return remap->second;
    // Names from a file's external list resolve below the data folder or inside mounted archives.
    if (entry.nameFromFile && IsMountedName(name))
        return name;
    if (entry.nameFromFile && !IsSafeRelativeName(name))
        return std::string();
    // Names from a file that start with a slash have been dealt with above, so they get here only
    // as relative names; the slash test matters for names given by the program.
    if (m_DataFolder.empty() || name[0] == '/')
        return name;
    // A name the file system calls absolute ("mem:/...", mounted prefixes) is opened as it is.
    if (!entry.nameFromFile && GetFileSystem() != nullptr && GetFileSystem()->IsAbsolute(name.c_str()))
        return name;
    // With the data folder "Data", the name "level0" becomes "Data/level0".
    return m_DataFolder + "/" + name;
}

// ---------------------------------------------------------------------------------------------------
// Streams

int32_t PersistentManager::Find(const SortedIntMap& map, int32_t key)
{
    // lower_bound gives the first key that is not less than the one sought, so the hit still has
    // to be compared. A miss is reported as -1, which is why -1 cannot serve as a stored value.
    auto it = std::lower_bound(map.begin(), map.end(), key,
                               [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
    return it != map.end() && it->first == key ? it->second : -1;
}

// Replaces the value of a key that exists, otherwise inserts where the order is kept, since Find
// depends on sorted keys. With keys 0 and 3 present, key 2 goes in front of 3.
void PersistentManager::Insert(SortedIntMap& map, int32_t key, int32_t value)
{
    auto it = std::lower_bound(map.begin(), map.end(), key,
                               [](const std::pair<int32_t, int32_t>& p, int32_t k) { return p.first < k; });
    if (it != map.end() && it->first == key)
        it->second = value;
    else
        map.insert(it, std::make_pair(key, value));
}

// Opens the slot's file on first use and returns the slot whether or not that worked, so callers
// must test entry.file for null. The index must be a valid slot. A failed open leaves the pointer
// null and the next call tries again, while loadFailureReported keeps the log to one message.
// GetUnreadableReason and GetLoadErrorMessage put loadResult into words.
PersistentManager::StreamEntry& PersistentManager::GetSerializedFile(int32_t index)
{
    StreamEntry& entry = m_Streams[(size_t)index];
    if (entry.file != nullptr)
        return entry;
    const std::string name = GetPathName(index);
    if (name.empty())
        return entry;
    const std::string realPath = RealPathOf(entry, name);
    // Returns without touching loadResult, which lets GetUnreadableReason tell a missing file from
    // a damaged one.
    if (!PlainFileExists(realPath))
        return entry;
    const uint32_t options = IsBuiltinResourcesPath(name) ? kBuiltinResourcesOption : 0;
    SerializedFile* file = new SerializedFile();
    // Companion files named by the path with ".resG" and ".res", read whole.
    ResourceFileImage* images[kResourceImageCount] = {ResourceFileImage::Load(realPath + ".resG"),
                                                      ResourceFileImage::Load(realPath + ".res"), nullptr};
    file->SetResourceImages(images);
    entry.loadResult = file->Open(realPath.c_str(), kCacheBlockSize, options, 0, -1);
    if (entry.loadResult != 0)
    {
        // Released rather than deleted: files are reference counted, and loads take references of
        // their own.
        file->Release();
        // A file that is there but cannot be read (cut short, damaged, too new) leaves every reference
        // into it null: that is said once, so that what goes missing has a reason in the log.
        if (!entry.loadFailureReported)
        {
            entry.loadFailureReported = true;
            TORVO_ERROR(Format(
                "The file '%s' could not be read (%s); the objects it holds are not loaded.", name.c_str(),
                entry.loadResult == 1 ? "its serialized file version is newer than this version "
                                        "of Torvo reads"
                                      : "it is damaged or not an engine object file"));
            NoteRunFailure(Format("the file '%s' could not be read", name.c_str()));
        }
        return entry;
    }
    // This reference belongs to the slot until ReleaseSlot gives it up. It must be stored before
    // RegisterExternals runs, which fetches the file from the slot.
    entry.file = file;
    CompareWithDataDigest(name, realPath);
    RegisterExternals(index);
    return entry;
}

void PersistentManager::SetDataFolder(const std::string& folder)
{
    m_DataFolder = folder;
    // The names in this set were compared in the former folder; clearing it lets files of the same
    // names be compared in the new one.
    m_DigestsCompared.clear();
    m_DataDigests = ReadDataDigestList(folder);
    if (!m_DataDigests.problem.empty())
    {
        TORVO_ERROR(Format("The file '%s' could not be read (%s); the data set's files are not checked.",
                           kDataDigestListName, m_DataDigests.problem.c_str()));
        NoteRunFailure(Format("the file '%s' is corrupted (%s)", kDataDigestListName,
                              m_DataDigests.problem.c_str()));
    }
}

// The order of the conditions matters: the insert comes last, so only names that resolve straight
// into the data folder are marked as compared. A file missing from the list passes without a
// check, and a mismatch is reported but does not stop the load.
void PersistentManager::CompareWithDataDigest(const std::string& name, const std::string& realPath)
{
    // Files of the data folder only, each once (a file opened again after an unload is the same file).
    if (m_DataFolder.empty() || realPath != m_DataFolder + "/" + name || !m_DigestsCompared.insert(name).second)
        return;
    const auto listed = m_DataDigests.files.find(name);
    if (listed == m_DataDigests.files.end())
        return;
    const std::string differs = CompareWithDigest(realPath, listed->second);
    if (differs.empty())
        return;
    // Its objects may still read as valid values, but they are not what the data set was built with.
    TORVO_ERROR(Format("The file '%s' is damaged (%s).", name.c_str(), differs.c_str()));
    NoteRunFailure(Format("the file '%s' is corrupted (%s)", name.c_str(), differs.c_str()));
}

// Builds both directions between the file's local IDs and slot indices. Local 0 is the file itself
// and its externals count from 1 in list order. If slot 2 lists two files that resolve to slots 7
// and 4, local 1 means 7, local 2 means 4 and local 0 means 2. FileAndPathIdToInstanceId depends
// on these maps while objects are read.
void PersistentManager::RegisterExternals(int32_t index)
{
    // Registering may add slots; take the file by value first.
    SerializedFile* file = m_Streams[(size_t)index].file;
    int32_t local = 1;
    for (const ExternalReference& reference : file->GetExternals())
    {
        // A known name returns the slot it already has. The external file is only registered here
        // and is opened when something first needs it.
        const int32_t global = InsertExternalReference(reference, true);
        Insert(m_GlobalToLocal[(size_t)index], global, local);
        Insert(m_LocalToGlobal[(size_t)index], local, global);
        ++local;
    }
    // Written after the loop, so that a file which lists itself as an external still maps its own
    // slot to local 0.
    Insert(m_GlobalToLocal[(size_t)index], index, 0);
    Insert(m_LocalToGlobal[(size_t)index], 0, index);
}

SerializedFile* PersistentManager::GetSerializedFileByPath(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    // The pointer carries no reference for the caller: it is good until the slot is released. It
    // is null if the file is missing or unreadable.
    return GetSerializedFile(InsertPathName(path, true)).file;
}

bool PersistentManager::IsDestroyed(int32_t index, int64_t pathID) const
{
    const StreamEntry& entry = m_Streams[(size_t)index];
    // The list is created by the first destroyed object, so a null pointer means that none has
    // been destroyed.
    return entry.destroyedPathIDs && std::find(entry.destroyedPathIDs->begin(), entry.destroyedPathIDs->end(),
                                               pathID) != entry.destroyedPathIDs->end();
}

// The common gate before an object is read: it gives the file only if the index is a slot, the
// file opens, and the path ID is present and not destroyed. Index -1, which an unknown instance ID
// yields, gives null.
SerializedFile* PersistentManager::GetFileContaining(int32_t index, int64_t pathID)
{
    if (index < 0 || (size_t)index >= m_Streams.size())
        return nullptr;
    SerializedFile* file = GetSerializedFile(index).file;
    if (file == nullptr || !file->IsAvailable(pathID) || IsDestroyed(index, pathID))
        return nullptr;
    return file;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    // Passing false keeps the query from registering the path, and nothing is opened to answer it.
    const int32_t index = InsertPathName(path, false);
    return index >= 0 && m_Streams[(size_t)index].file != nullptr;
}

// Empties a slot but keeps it, because indices stay bound to their path names. Only the slot's own
// reference to the file is dropped, so a load that took one can finish reading. The next
// GetSerializedFile opens the file again. With freeDestroyedList false the destroyed path IDs are
// remembered, and those objects stay hidden after the reopening.
void PersistentManager::ReleaseSlot(int32_t index, bool freeDestroyedList)
{
    StreamEntry& entry = m_Streams[(size_t)index];
    if (entry.file != nullptr)
    {
        entry.file->Release();
        entry.file = nullptr;
    }
    if (freeDestroyedList)
        entry.destroyedPathIDs.reset();
    m_GlobalToLocal[(size_t)index].clear();
    m_LocalToGlobal[(size_t)index].clear();
    if (entry.externalStream)
    {
        entry.externalStream = false;
        ScopedMutexLock lock(m_ExternalStreamMutex);
        // The stored path is the key to erase, so it is cleared only afterwards.
        m_ExternalStreamPaths.erase(entry.externalPathName);
        entry.externalPathName.clear();
    }
}

int32_t PersistentManager::UnloadUnusedStreams()
{
    ScopedMutexLock lock(m_Mutex);
    int32_t unloaded = 0;
    int32_t kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamEntry& entry = m_Streams[i];
        if (entry.file == nullptr)
            continue;
        // Both kinds of file would lose something. An external stream was opened with a caller's
        // path, offset and length, which GetSerializedFile cannot derive from the name. A file
        // with destroyed objects would have its list freed, and those objects would turn up again
        // after a reopening.
        if (entry.externalStream || (entry.destroyedPathIDs && !entry.destroyedPathIDs->empty()))
        {
            ++kept;
            continue;
        }
        ReleaseSlot((int32_t)i, true);
        ++unloaded;
    }
    LogConsolePrintf("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", unloaded,
                     kept);
    return unloaded;
}

// Opens a file from the place the caller gives and puts it in the slot of pathName, so references
// to that name resolve to it. Data folder, remaps and digest comparison play no part. It fails if
// the slot already has a file, and returns false without a message if realPath is missing or
// cannot be opened.
bool PersistentManager::LoadExternalStream(const std::string& pathName, const std::string& realPath,
                                           uint32_t options, uint32_t baseOffset, int64_t length)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(pathName, true);
    StreamEntry& entry = m_Streams[(size_t)index];
    if (entry.file != nullptr)
    {
        TORVO_ERROR("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!PlainFileExists(realPath))
        return false;
    SerializedFile* file = new SerializedFile();
    entry.loadResult = file->Open(realPath.c_str(), kCacheBlockSize, options, baseOffset, length);
    if (entry.loadResult != 0)
    {
        file->Release();
        return false;
    }
    entry.file = file;
    // Set only after a successful open. The flag keeps UnloadUnusedStreams away from the slot and
    // tells ReleaseSlot to take the path out of m_ExternalStreamPaths.
    entry.externalStream = true;
    entry.externalPathName = pathName;
    RegisterExternals(index);
    ScopedMutexLock external(m_ExternalStreamMutex);
    m_ExternalStreamPaths.insert(pathName);
    return true;
}

bool PersistentManager::HasExternalStream(const std::string& path)
{
    // The set has a mutex of its own, so this question does not wait for a load that holds m_Mutex
    // throughout.
    ScopedMutexLock lock(m_ExternalStreamMutex);
    return m_ExternalStreamPaths.count(path) != 0;
}

void PersistentManager::UnloadStream(const std::string& path, bool freeDestroyedList)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(path, false);
    // Without an open file the call does nothing, which includes leaving the destroyed list alone.
    if (index < 0 || m_Streams[(size_t)index].file == nullptr)
        return;
    ReleaseSlot(index, freeDestroyedList);
}

// Tries to open the file and puts the outcome into words; an empty string means there is nothing
// to complain about. The tests build on each other: result 1 is a newer version, another value
// than 0 is damage, and 0 without a file means that nothing was found to open. missingIsReadable
// decides whether that last case counts as a problem.
std::string PersistentManager::GetUnreadableReason(const std::string& path, bool missingIsReadable)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(path, true);
    if (index < 0)
        return "its name is no file of the bundle";
    const StreamEntry& entry = GetSerializedFile(index);
    if (entry.file != nullptr)
        return std::string();
    if (entry.loadResult == 1)
        return "its serialized file version is newer than this version of Torvo reads";
    if (entry.loadResult != 0)
        return "it is damaged or not an engine object file";
    return missingIsReadable ? std::string() : std::string("it does not exist");
}

// Checks the direct externals only, not what those refer to in turn, and reports the first that
// cannot be read. If the file itself cannot be opened the result is empty too, so ask
// GetUnreadableReason about it first.
std::string PersistentManager::GetUnreadableExternal(const std::string& path)
{
    // The names are copied out under the lock, so the loop below does not depend on the file
    // staying open while it opens others.
    std::vector<std::string> names;
    {
        ScopedMutexLock lock(m_Mutex);
        const int32_t index = InsertPathName(path, true);
        if (index < 0)
            return std::string();
        const StreamEntry& entry = GetSerializedFile(index);
        if (entry.file == nullptr)
            return std::string();
        for (const ExternalReference& reference : entry.file->GetExternals())
            if (!reference.pathName.empty() && !IsBuiltinResourcesPath(reference.pathName))
                names.push_back(reference.pathName);
    }
    for (const std::string& name : names)
        if (const std::string reason = GetUnreadableReason(name, false); !reason.empty())
            return "'" + name + "': " + reason;
    return std::string();
}

std::string PersistentManager::GetLoadErrorMessage(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(path, true);
    if (index < 0)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    const StreamEntry& entry = GetSerializedFile(index);
    if (entry.loadResult == 1)
        return Format("Failed to load '%s' because its serialized file version is higher than what this "
                      "version of Torvo supports.",
                      path.c_str());
    if (entry.loadResult == -1)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    return std::string();
}

// ---------------------------------------------------------------------------------------------------
// Instance IDs

bool PersistentManager::InstanceIdToObjectKey(int32_t instanceID, SerializedObjectKey& key)
{
    ScopedMutexLock lock(m_Mutex);
    return m_InstanceIdMapping.InstanceIdToObjectKey(instanceID, key);
}

int32_t PersistentManager::ObjectKeyToInstanceId(const SerializedObjectKey& key)
{
    ScopedMutexLock lock(m_Mutex);
    return m_InstanceIdMapping.ObjectKeyToInstanceId(key);
}

int32_t PersistentManager::PathAndPathIdToInstanceId(const std::string& path, int64_t pathID)
{
    ScopedMutexLock lock(m_Mutex);
    // Registers the path if it is new but does not open the file: an ID is given out even if there
    // is no such object.
    return m_InstanceIdMapping.ObjectKeyToInstanceId(SerializedObjectKey{InsertPathName(path, true), pathID});
}

bool PersistentManager::ForgetFileInstanceIds(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(path, false);
    if (index < 0)
        return false;
    // Old IDs of the file stop resolving, and the same key gets a new ID when next asked for. The
    // result true says that the path was registered, not that there were IDs to remove.
    m_InstanceIdMapping.RemoveFile(index);
    return true;
}

int32_t PersistentManager::GetClassIdOfObject(int32_t instanceID)
{
    ScopedMutexLock lock(m_Mutex);
    SerializedObjectKey key;
    // An unknown ID, an unreadable file and a missing or destroyed object all end in -1 and cannot
    // be told apart by the caller.
    if (!m_InstanceIdMapping.InstanceIdToObjectKey(instanceID, key))
        return -1;
    SerializedFile* file = GetFileContaining(key.serializedFileIndex, key.pathID);
    return file != nullptr ? file->GetClassID(key.pathID) : -1;
}

// Appends without clearing pathIDs and leaves out destroyed objects. An unreadable file adds
// nothing.
void PersistentManager::GetLoadablePathIDs(const std::string& path, std::vector<int64_t>& pathIDs)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(path, true);
    SerializedFile* file = GetSerializedFile(index).file;
    if (file == nullptr)
        return;
    dynamic_array<int64_t> loadable;
    file->GetLoadablePathIDs(loadable);
    for (int64_t pathID : loadable)
        if (!IsDestroyed(index, pathID))
            pathIDs.push_back(pathID);
}

int32_t PersistentManager::GetClassIdOfObject(const std::string& path, int64_t pathID)
{
    ScopedMutexLock lock(m_Mutex);
    SerializedFile* file = GetFileContaining(InsertPathName(path, true), pathID);
    return file != nullptr ? file->GetClassID(pathID) : -1;
}

void PersistentManager::GetLoadableObjects(const std::string& path, std::vector<int64_t>& pathIDs,
                                           std::vector<int32_t>& classIDs)
{
    ScopedMutexLock lock(m_Mutex);
    // The vector may hold earlier entries, so class IDs are added just for those appended from
    // here on: with 3 entries before and 2 new ones, indices 3 and 4 are looked up.
    const size_t first = pathIDs.size();
    GetLoadablePathIDs(path, pathIDs);
    SerializedFile* file = GetSerializedFile(InsertPathName(path, true)).file;
    for (size_t i = first; i < pathIDs.size(); ++i)
        classIDs.push_back(file != nullptr ? file->GetClassID(pathIDs[i]) : -1);
}

void PersistentManager::CollectLoadedInstanceIds(const std::string& path, std::set<int32_t>& instanceIDs)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(path, false);
    if (index < 0)
        return;
    // Only registered objects count. One that still waits in the activation queue is not found by
    // IDToPointer and is left out.
    m_InstanceIdMapping.ForEachOfFile(index,
                                      [&](int32_t instanceID)
                                      {
                                          if (Object::IDToPointer(instanceID) != nullptr)
                                              instanceIDs.insert(instanceID);
                                      });
}

// Reads the stored data again into an object that already exists. As it is registered, it bypasses
// the activation queue, and AfterRead and AfterLoad are called on it directly.
bool PersistentManager::ReloadFromDisk(Object& object)
{
    ScopedMutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (!m_InstanceIdMapping.InstanceIdToObjectKey(object.GetInstanceID(), key))
    {
        TORVO_ERROR_OBJ("Trying to reload asset from disk that is not stored on disk",
                        object.GetInstanceID());
        return false;
    }
    SerializedFile* file = GetFileContaining(key.serializedFileIndex, key.pathID);
    if (file == nullptr)
    {
        TORVO_ERROR_OBJ("Trying to reload asset but can't find object on disk", object.GetInstanceID());
        return false;
    }
    // Set for the time of the read, so that local file IDs in the data resolve against this file.
    m_LoadingFileIndex = key.serializedFileIndex;
    file->ReadObject(key.pathID, 1, true, nullptr, nullptr, object);
    m_LoadingFileIndex = -1;
    object.AfterRead();
    object.AfterLoad(kDidLoadFromDisk);
    // The read may have prepared objects that this one refers to; they are read and integrated
    // before the method returns.
    LoadRemainingAndIntegrate();
    return true;
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    ScopedMutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (!m_InstanceIdMapping.InstanceIdToObjectKey(instanceID, key))
        return false;
    SerializedFile* file = GetFileContaining(key.serializedFileIndex, key.pathID);
    return file != nullptr && IsClassOfObjectProducible(*file, key.pathID);
}

bool PersistentManager::IsClassOfObjectProducible(const SerializedFile& file, int64_t pathID)
{
    // An unknown class, an abstract one and one without a factory are turned down here, which lets
    // a load skip the object before ProduceObject would log an error.
    const ClassInfo* info = Object::FindClassInfo(file.GetClassID(pathID));
    return info != nullptr && !info->isAbstract && info->factory != nullptr;
}

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int32_t mode)
{
    // A live object that is not persistent has no link to cut. If no object is live, the mapping
    // is still removed below.
    Object* live = Object::IDToPointer(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    ScopedMutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (m_InstanceIdMapping.InstanceIdToObjectKey(instanceID, key) && mode == kDestroyFromFile &&
        key.serializedFileIndex >= 0 && m_Streams[(size_t)key.serializedFileIndex].file != nullptr)
    {
        // Only kDestroyFromFile on an open file gets here. The path ID goes on the slot's
        // destroyed list, and GetFileContaining no longer finds it; in other cases only the link
        // between the ID and the file is cut.
        StreamEntry& entry = m_Streams[(size_t)key.serializedFileIndex];
        if (!entry.destroyedPathIDs)
            entry.destroyedPathIDs = std::make_unique<std::vector<int64_t>>();
        entry.destroyedPathIDs->push_back(key.pathID);
    }
    // Must follow the lookup above, which needs the mapping to find the key.
    m_InstanceIdMapping.Remove(instanceID);
    if (live != nullptr)
        Object::SetIsPersistent(live, false);
}

// Begins a write: until ClearWritingFile, InstanceIdToFileAndPathId hands out local file IDs that
// belong to this path. The maps start over with the file itself as local 0, and m_WrittenExternals
// collects the other files as references to them are met.
void PersistentManager::SetWritingFile(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    m_WritingFileIndex = InsertPathName(path, true);
    m_GlobalToLocal[(size_t)m_WritingFileIndex].clear();
    m_LocalToGlobal[(size_t)m_WritingFileIndex].clear();
    Insert(m_GlobalToLocal[(size_t)m_WritingFileIndex], m_WritingFileIndex, 0);
    Insert(m_LocalToGlobal[(size_t)m_WritingFileIndex], 0, m_WritingFileIndex);
    m_WrittenExternals.clear();
}

void PersistentManager::ClearWritingFile()
{
    ScopedMutexLock lock(m_Mutex);
    // With no file open in the slot, the maps served the write alone and are dropped.
    if (m_WritingFileIndex >= 0 && m_Streams[(size_t)m_WritingFileIndex].file == nullptr)
    {
        m_GlobalToLocal[(size_t)m_WritingFileIndex].clear();
        m_LocalToGlobal[(size_t)m_WritingFileIndex].clear();
    }
    m_WritingFileIndex = -1;
}

// Translates an ID into the pair to store in the file being written. The default result stands for
// the null ID, for an ID without a key, and for a call made while no write is under way.
LocalFileAndPathId PersistentManager::InstanceIdToFileAndPathId(int32_t instanceID)
{
    if (instanceID == 0)
        return LocalFileAndPathId();
    ScopedMutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (m_WritingFileIndex == -1 || !m_InstanceIdMapping.InstanceIdToObjectKey(instanceID, key))
        return LocalFileAndPathId();
    SortedIntMap& globalToLocal = m_GlobalToLocal[(size_t)m_WritingFileIndex];
    int32_t local = Find(globalToLocal, key.serializedFileIndex);
    if (local == -1)
    {
        // The size after the push is the local ID: the first external gets 1 and the second 2, as
        // 0 is the file itself. An external's position in the list is thus its local ID minus one.
        m_WrittenExternals.push_back(GetExternalReference(key.serializedFileIndex));
        local = (int32_t)m_WrittenExternals.size();
        Insert(globalToLocal, key.serializedFileIndex, local);
        Insert(m_LocalToGlobal[(size_t)m_WritingFileIndex], local, key.serializedFileIndex);
    }
    LocalFileAndPathId result;
    result.fileID = local;
    result.pathID = key.pathID;
    return result;
}

// The counterpart for reading, usable only while m_LoadingFileIndex is set. If local 1 stands for
// slot 7, the pair (1, 42) becomes the key (7, 42), and file ID 0 means the file being read. A
// path ID of 0 or a file ID without an entry gives the null ID.
int32_t PersistentManager::FileAndPathIdToInstanceId(int32_t fileID, int64_t pathID)
{
    if (pathID == 0)
        return 0;
    ScopedMutexLock lock(m_Mutex);
    if (m_LoadingFileIndex == -1)
        return 0;
    const int32_t global =
        fileID == 0 ? m_LoadingFileIndex : Find(m_LocalToGlobal[(size_t)m_LoadingFileIndex], fileID);
    if (global == -1)
        return 0;
    return m_InstanceIdMapping.ObjectKeyToInstanceId(SerializedObjectKey{global, pathID});
}

// ---------------------------------------------------------------------------------------------------
// Loading

Object* PersistentManager::ProduceObject(SerializedFile& file, int64_t pathID, int32_t instanceID)
{
    int32_t classID = -1;
    ScriptTypeReference scriptType;
    MemoryLabel label = kMemSerialization;
    if (!file.GetObjectInfo(pathID, &classID, &scriptType, &label))
        return nullptr;
    // kRegisterLater leaves the object out of the registry, so IDToPointer does not find it before
    // its data has been read and an integrating call registers it.
    Object* object = Object::CreateByClassId(classID, instanceID, label, kRegisterLater);
    if (object == nullptr)
    {
        TORVO_ERROR(Format("Could not produce class with ID %d.\nThis could be caused by a class being "
                           "stripped from the build even though it is needed. Try disabling 'Strip Engine "
                           "Code' in Player Settings.",
                           classID)
                        .c_str());
        return nullptr;
    }
    // A script behaviour takes its script's class when its own data is read (its script reference).
    return object;
}

// Returns the queue entry of an ID and creates object and entry if there is none, so one ID yields
// one object however many references lead to it. With requested true the caller undertakes to read
// it; with false it is left to LoadPendingObjects. The flag is raised but never lowered. Use the
// pointer at once, as later insertions may move the entry.
PersistentManager::ActivationEntry* PersistentManager::CreateActivationEntry(SerializedFile& file,
                                                                             int64_t pathID,
                                                                             int32_t instanceID,
                                                                             bool requested)
{
    ScopedMutexLock lock(m_IntegrationMutex);
    auto it = m_ActivationQueue.find(instanceID);
    if (it == m_ActivationQueue.end())
    {
        Object* object = ProduceObject(file, pathID, instanceID);
        if (object == nullptr)
            return nullptr;
        ActivationEntry entry;
        entry.instanceID = instanceID;
        entry.object = object;
        entry.readRequested = requested;
        return &m_ActivationQueue.emplace(instanceID, entry).first->second;
    }
    if (requested)
        it->second.readRequested = true;
    return &it->second;
}

// Finds or creates the entry, reads the data into its object and marks it complete. The file must
// be the one in slot index, because references in the data are resolved through that slot's maps.
// If the class cannot be produced, it returns and leaves no entry.
void PersistentManager::ReadIntoEntry(int32_t index, SerializedFile& file, int64_t pathID, int32_t instanceID,
                                      bool persistent, LoadProgress* progress)
{
    ActivationEntry* entry = CreateActivationEntry(file, pathID, instanceID, true);
    if (entry == nullptr)
        return;
    Object* object = entry->object;
    const TypeTree* stored = nullptr;
    bool byTypeTree = false;
    // The entry may move while the read prepares further objects: look it up again afterwards.
    const int32_t previousLoading = m_LoadingFileIndex;
    m_LoadingFileIndex = index;
    file.ReadObject(pathID, 1, persistent, &stored, &byTypeTree, *object);
    // Put back to the former value rather than to -1, so a read nested in another returns to the
    // outer file.
    m_LoadingFileIndex = previousLoading;
    object->AfterRead();
    // The lock is not held during the read itself, which leaves the queue open to other threads.
    // readComplete is raised only after AfterRead, since TakeCompletedObject and ReadObjectById
    // hand the object on as soon as they see the flag.
    ScopedMutexLock lock(m_IntegrationMutex);
    auto it = m_ActivationQueue.find(instanceID);
    if (it != m_ActivationQueue.end())
    {
        it->second.storedTypeTree = stored;
        it->second.readByTypeTree = byTypeTree;
        it->second.readComplete = true;
    }
    if (progress != nullptr)
        progress->ObjectRead(*object);
}

void PersistentManager::ReadIntoEntries(int32_t index, SerializedFile& file,
                                        const std::vector<PendingRead>& items, bool persistent,
                                        LoadProgress* progress)
{
    // These two run in parallel. An item whose object cannot be produced goes into neither, so an
    // index here fits both of them but not items.
    std::vector<SerializedObjectRead> reads;
    std::vector<int32_t> readIDs;
    reads.reserve(items.size());
    readIDs.reserve(items.size());
    // Every entry of the batch exists (and counts as requested) before the first read: a reference
    // met while reading finds the object it points to prepared and does not read it a second time.
    for (const PendingRead& item : items)
    {
        ActivationEntry* entry = CreateActivationEntry(file, item.pathID, item.instanceID, true);
        if (entry == nullptr)
            continue;
        SerializedObjectRead read;
        read.pathID = item.pathID;
        read.object = entry->object;
        read.persistent = persistent;
        reads.push_back(read);
        readIDs.push_back(item.instanceID);
    }
    const int32_t previousLoading = m_LoadingFileIndex;
    // One index covers the whole batch, so all its items must come from the same file.
    m_LoadingFileIndex = index;
    file.ReadObjects(reads.data(), reads.size(), 1);
    m_LoadingFileIndex = previousLoading;
    // The second pass starts when the data of the whole batch is in place, so AfterRead of the
    // first object already finds the others read.
    for (size_t i = 0; i < reads.size(); ++i)
    {
        Object& object = *reads[i].object;
        object.AfterRead();
        {
            // Entries may have moved while the reads prepared further objects: looked up again.
            ScopedMutexLock lock(m_IntegrationMutex);
            auto it = m_ActivationQueue.find(readIDs[i]);
            if (it != m_ActivationQueue.end())
            {
                it->second.storedTypeTree = reads[i].storedTypeTree;
                it->second.readByTypeTree = reads[i].readByTypeTree;
                it->second.readComplete = true;
            }
        }
        if (progress != nullptr)
            progress->ObjectRead(object);
    }
}

Object* PersistentManager::ReadObjectIntoQueue(int32_t instanceID)
{
    ScopedMutexLock lock(m_Mutex);
    {
        ScopedMutexLock integration(m_IntegrationMutex);
        auto it = m_ActivationQueue.find(instanceID);
        // A requested entry is being read or has been read, and a second read would overwrite it.
        // An entry that was only prepared falls through and is now read into the object that
        // references already point to.
        if (it != m_ActivationQueue.end() && it->second.readRequested)
            return it->second.object;
    }
    SerializedObjectKey key;
    if (!m_InstanceIdMapping.InstanceIdToObjectKey(instanceID, key))
        return nullptr;
    SerializedFile* file = GetFileContaining(key.serializedFileIndex, key.pathID);
    if (file == nullptr)
        return nullptr;
    ReadIntoEntry(key.serializedFileIndex, *file, key.pathID, instanceID, true, nullptr);
    ScopedMutexLock integration(m_IntegrationMutex);
    // Looked up again because the read may have changed the queue. There is no entry if the
    // object's class could not be produced.
    auto it = m_ActivationQueue.find(instanceID);
    return it != m_ActivationQueue.end() ? it->second.object : nullptr;
}

namespace
{
// Atomic, so the callback can be set without a lock while a load runs on another thread.
std::atomic<LoadReadsCompleteCallback> s_LoadReadsComplete{nullptr};
} // namespace

void SetLoadReadsCompleteCallback(LoadReadsCompleteCallback callback)
{
    s_LoadReadsComplete.store(callback);
}

// Reads the objects that were only prepared as targets of references. Each read can prepare more,
// so the queue is scanned again until nothing is left unread: if A refers to B and B to C, the
// first round reads B and the second reads C.
void PersistentManager::LoadPendingObjects()
{
    ScopedMutexLock lock(m_Mutex);
    for (;;)
    {
        // The IDs are copied out because the reads below change the queue that is being scanned.
        std::vector<int32_t> pending;
        pending.reserve(100);
        {
            ScopedMutexLock lock(m_IntegrationMutex);
            for (const auto& item : m_ActivationQueue)
                if (!item.second.readRequested)
                    pending.push_back(item.first);
        }
        if (pending.empty())
        {
            // Runs on each completed call, also when nothing was pending, and with m_Mutex held by
            // this thread.
            if (LoadReadsCompleteCallback callback = s_LoadReadsComplete.load())
                callback();
            return;
        }
        // Makes the order of the reads follow the IDs instead of the order in which the queue
        // happens to store them.
        std::sort(pending.begin(), pending.end());
        for (int32_t id : pending)
        {
            if (ReadObjectIntoQueue(id) != nullptr)
                continue;
            // An object prepared but not readable (its file or path ID is gone) stays unread: drop it so
            // the loop ends.
            ScopedMutexLock lock(m_IntegrationMutex);
            auto it = m_ActivationQueue.find(id);
            if (it != m_ActivationQueue.end() && !it->second.readRequested)
            {
                Object::DeleteUnregistered(it->second.object);
                m_ActivationQueue.erase(it);
            }
        }
    }
}

void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemSerialization);
    {
        // Takes whatever is in the queue without looking at readComplete, so the reads have to be
        // finished first, as they are after LoadPendingObjects.
        ScopedMutexLock lock(m_IntegrationMutex);
        queue.Reserve(m_ActivationQueue.size());
        for (auto& item : m_ActivationQueue)
            if (item.second.object != nullptr)
                queue.Add(*item.second.object);
        // Clearing and registering share one hold of the lock. FindOrReadObjectThreaded, which
        // looks in the queue and then in the registry under that lock, thus finds the object in
        // one of them and does not create a second.
        m_ActivationQueue.clear();
        queue.RegisterAll();
    }
    // Done after the lock is released, so an object that starts a load while it awakes does not do
    // so with the queue locked.
    queue.AwakeAllSortedById(kDidLoadFromDisk);
}

// Moves the chosen entries into the caller's queue; registering and awaking them is up to the
// caller. IDs that are not queued are passed over. Unfinished reads are not filtered out, so the
// caller has to know that these objects are complete.
void PersistentManager::IntegrateObjects(const int32_t* instanceIDs, int32_t count, AwakeFromLoadQueue& queue)
{
    ScopedMutexLock lock(m_IntegrationMutex);
    // The max keeps a negative count from turning into a huge size in the conversion.
    queue.Reserve((size_t)std::max(count, 0));
    for (int32_t i = 0; i < count; ++i)
    {
        auto it = m_ActivationQueue.find(instanceIDs[i]);
        if (it == m_ActivationQueue.end())
            continue;
        if (it->second.object != nullptr)
            queue.Add(*it->second.object);
        m_ActivationQueue.erase(it);
    }
}

void PersistentManager::ExportActivationQueueIds(std::vector<int32_t>& out)
{
    // The temporary queue serves only to sort the objects into its lists, which set the order of
    // the exported IDs. m_ActivationQueue itself is left unchanged.
    AwakeFromLoadQueue queue(kMemSerialization);
    {
        ScopedMutexLock lock(m_IntegrationMutex);
        queue.Reserve(m_ActivationQueue.size());
        for (auto& item : m_ActivationQueue)
            if (item.second.object != nullptr)
                queue.Add(*item.second.object);
    }
    for (int32_t list = 0; list < AwakeFromLoadQueue::kListCount; ++list)
        for (const AwakeFromLoadQueue::Item& item : queue.GetList(list))
            out.push_back(item.instanceID);
}

// Integrates one object without ever waiting for the queue's lock. False means that the caller
// should try again, as the lock was busy or the read is unfinished. True means that the ID is no
// longer queued, which also covers one that never was.
bool PersistentManager::TakeCompletedObject(int32_t instanceID)
{
    if (!m_IntegrationMutex.TryLock())
        return false;
    auto it = m_ActivationQueue.find(instanceID);
    if (it == m_ActivationQueue.end())
    {
        m_IntegrationMutex.Unlock();
        return true;
    }
    if (!it->second.readComplete)
    {
        m_IntegrationMutex.Unlock();
        return false;
    }
    Object* object = it->second.object;
    // Leaves the queue and enters the registry under the same hold of the integration lock, so no
    // lookup that takes the lock can miss it in between.
    m_ActivationQueue.erase(it);
    {
        ObjectRegistryScopedLock registry;
        Object::RegisterLoadedInstanceUnlocked(object);
    }
    // TryLock has no scoped guard here, so each path unlocks by hand. The object awakes only after
    // that, free to use the queue.
    m_IntegrationMutex.Unlock();
    AwakeFromLoadQueue::AwakeObject(*object, kDidLoadFromDisk);
    return true;
}

size_t PersistentManager::GetActivationQueueSize()
{
    ScopedMutexLock lock(m_IntegrationMutex);
    return m_ActivationQueue.size();
}

void PersistentManager::LoadRemainingAndIntegrate()
{
    // Awaking objects can queue further ones, so this repeats until a check finds the queue empty.
    for (;;)
    {
        {
            ScopedMutexLock integration(m_IntegrationMutex);
            if (m_ActivationQueue.empty())
                return;
        }
        LoadPendingObjects();
        IntegrateAllThreadedObjects();
    }
}

// First takes over an object that a threaded load has already finished, without waiting for
// m_Mutex. Otherwise it reads the object on this thread. Null means that the ID leads to no
// readable object, or that the call came from within a read.
Object* PersistentManager::ReadObjectById(int32_t instanceID)
{
    {
        ScopedMutexLock lock(m_IntegrationMutex);
        auto it = m_ActivationQueue.find(instanceID);
        if (it != m_ActivationQueue.end() && it->second.readComplete)
        {
            Object* object = it->second.object;
            m_ActivationQueue.erase(it);
            {
                ObjectRegistryScopedLock registry;
                Object::RegisterLoadedInstanceUnlocked(object);
            }
            // AfterLoad runs with the queue unlocked. The lock is taken back afterwards because
            // the scoped guard releases it once more on return.
            m_IntegrationMutex.Unlock();
            object->AfterLoad(kDidLoadFromDisk);
            m_IntegrationMutex.Lock();
            return object;
        }
    }
    ScopedMutexLock lock(m_Mutex);
    // Reads keep m_Mutex for as long as this index is set. Having got the mutex, a thread that
    // still sees it set must be inside a read of its own.
    if (m_LoadingFileIndex != -1)
    {
        TORVO_ERROR("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadObjectIntoQueue(instanceID);
    // Integrates all that is queued, not just this object and what it refers to.
    if (object != nullptr)
        LoadRemainingAndIntegrate();
    return object;
}

// Does not read the object's data, whatever the name says: it returns the live object, the queued
// one or a newly prepared one that LoadPendingObjects reads later. The result may be still
// unfilled, so a caller can keep the pointer but must not rely on the contents.
Object* PersistentManager::FindOrReadObjectThreaded(int32_t instanceID)
{
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    ScopedMutexLock integration(m_IntegrationMutex);
    auto it = m_ActivationQueue.find(instanceID);
    if (it != m_ActivationQueue.end())
        return it->second.object;
    // The main thread may have integrated it between the first look and taking the lock.
    if (Object* live = Object::IDToPointer(instanceID))
        return live;
    ScopedMutexLock lock(m_Mutex);
    SerializedObjectKey key;
    if (!m_InstanceIdMapping.InstanceIdToObjectKey(instanceID, key))
        return nullptr;
    SerializedFile* file = GetFileContaining(key.serializedFileIndex, key.pathID);
    if (file == nullptr)
        return nullptr;
    ActivationEntry* entry = CreateActivationEntry(*file, key.pathID, instanceID, false);
    return entry != nullptr ? entry->object : nullptr;
}

Object* PersistentManager::FindObjectBeingLoaded(int32_t instanceID)
{
    ScopedMutexLock lock(m_IntegrationMutex);
    auto it = m_ActivationQueue.find(instanceID);
    // An object whose read is not finished counts as not found.
    return it != m_ActivationQueue.end() && it->second.readComplete ? it->second.object : nullptr;
}

// Puts 0 in place of IDs that need no load and keeps the positions, so the list stays parallel to
// the caller's. The queue is asked before the live objects on purpose: integration moves objects
// from the queue to the registry, and in the reverse order one that moved between the two checks
// would be missed.
void PersistentManager::FilterLoadedInstanceIds(std::vector<int32_t>& ids)
{
    {
        ScopedMutexLock lock(m_IntegrationMutex);
        for (int32_t& id : ids)
            if (m_ActivationQueue.count(id) != 0)
                id = 0;
    }
    Object::ClearIdsOfLiveObjects(ids.data(), (int32_t)ids.size());
}

// Reads the listed objects and then all they refer to into the activation queue; registering them
// is left to an integrating call. Progress advances for each list entry, also for those that are
// skipped. A count of zero or less returns before LoadPendingObjects, so nothing pending is read
// then.
void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    ScopedMutexLock lock(m_Mutex);
    // A copy, because the filter overwrites entries with 0 and the caller's array is const.
    std::vector<int32_t> ids(instanceIDs, instanceIDs + count);
    FilterLoadedInstanceIds(ids);
    // Neighbouring objects of one file are read as one batch of up to kReadBatchSize; the batch is read
    // when the next object lies in another file (or the list ends), so objects are read in list order.
    constexpr size_t kReadBatchSize = 64;
    std::vector<PendingRead> batch;
    SerializedFile* batchFile = nullptr;
    int32_t batchIndex = -1;
    auto readBatch = [&]()
    {
        if (batch.empty())
            return;
        // The file stays alive for its batch even if a read unloads its slot.
        batchFile->AddRef();
        ReadIntoEntries(batchIndex, *batchFile, batch, true, progress);
        batchFile->Release();
        batch.clear();
    };
    for (int32_t id : ids)
    {
        if (progress != nullptr)
            progress->Advance();
        if (id == 0)
            continue;
        SerializedObjectKey key;
        if (!m_InstanceIdMapping.InstanceIdToObjectKey(id, key))
            continue;
        // A run of 150 objects from one file is read as batches of 64, 64 and 22.
        if (!batch.empty() && (key.serializedFileIndex != batchIndex || batch.size() == kReadBatchSize))
            readBatch();
        // Objects that are not available (not in the file, destroyed, or of a class that cannot be
        // produced) are skipped without a read.
        SerializedFile* file = GetFileContaining(key.serializedFileIndex, key.pathID);
        if (file == nullptr || !IsClassOfObjectProducible(*file, key.pathID))
            continue;
        // A slot that has been reopened holds another file object under the same index, while a
        // batch is read through a single file object.
        if (!batch.empty() && file != batchFile)
            readBatch();
        batchFile = file;
        batchIndex = key.serializedFileIndex;
        batch.push_back(PendingRead{key.pathID, id});
    }
    readBatch();
    LoadPendingObjects();
}

void PersistentManager::LoadObjectsThreaded(const std::vector<int32_t>& instanceIDs)
{
    LoadObjectsThreaded(instanceIDs.data(), (int32_t)instanceIDs.size(), nullptr);
}

// Reads a whole file or chosen objects into the activation queue, and returns 0, or 1 if the file
// cannot be opened. A count of -1 selects all objects that are not destroyed, and a positive one
// reads that many entries of pathIDs. A count of 0 selects none, yet objects already pending are
// still read. If instanceIDs is given it needs room for one ID per selected object, also with -1.
int32_t PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const int64_t* pathIDs,
                                                      int32_t* instanceIDs, int32_t count, bool reserveIds,
                                                      LoadProgress* progress)
{
    ScopedMutexLock lock(m_Mutex);
    const int32_t index = InsertPathName(path, true);
    if (index < 0)
        return 1;
    SerializedFile* file = GetSerializedFile(index).file;
    if (file == nullptr)
        return 1;
    // The file stays alive for the whole load even if a read unloads its slot.
    file->AddRef();
    std::vector<int64_t> paths;
    if (count == -1)
    {
        dynamic_array<int64_t> loadable;
        file->GetLoadablePathIDs(loadable);
        for (int64_t pathID : loadable)
            if (!IsDestroyed(index, pathID))
                paths.push_back(pathID);
        // The total grows only when the file decides how many objects there are; for an explicit
        // list it stays as the caller set it.
        if (progress != nullptr)
            progress->total += (float)paths.size();
    }
    else if (count > 0)
        paths.assign(pathIDs, pathIDs + count);

    std::vector<int32_t> ids(paths.size(), 0);
    if (reserveIds)
    {
        // The block has to reach the highest path ID, not just the number of objects: path IDs 1,
        // 2 and 50 need IDs for 0 to 50.
        int64_t highest = 0;
        for (int64_t pathID : paths)
            highest = std::max(highest, pathID);
        m_InstanceIdMapping.ReserveBlock(index, highest);
        for (size_t i = 0; i < paths.size(); ++i)
            ids[i] = m_InstanceIdMapping.ObjectKeyToInstanceId(SerializedObjectKey{index, paths[i]});
    }
    else
    {
        for (size_t i = 0; i < paths.size(); ++i)
            ids[i] = m_InstanceIdMapping.ObjectKeyToInstanceId(SerializedObjectKey{index, paths[i]});
        // Copied before the filter runs, so the caller gets the real IDs also for objects that are
        // already loaded.
        if (instanceIDs != nullptr)
            std::copy(ids.begin(), ids.end(), instanceIDs);
        FilterLoadedInstanceIds(ids);
    }
    if (reserveIds && instanceIDs != nullptr)
        std::copy(ids.begin(), ids.end(), instanceIDs);

    // The objects are read in batches of kReadBatchSize: the progress runs at most one batch ahead of
    // the reads.
    constexpr size_t kReadBatchSize = 64;
    std::vector<PendingRead> batch;
    batch.reserve(std::min(paths.size(), kReadBatchSize));
    for (size_t i = 0; i < paths.size(); ++i)
    {
        if (ids[i] == 0)
            continue;
        if (progress != nullptr)
            progress->Advance();
        // Path IDs from a caller's list have not been checked against the file before this point.
        if (!file->IsAvailable(paths[i]) || IsDestroyed(index, paths[i]))
            continue;
        batch.push_back(PendingRead{paths[i], ids[i]});
        if (batch.size() == kReadBatchSize)
        {
            // Objects with IDs from a reserved block are read as not persistent; EndBlock later
            // cuts those IDs off from the file.
            ReadIntoEntries(index, *file, batch, !reserveIds, progress);
            batch.clear();
        }
    }
    if (!batch.empty())
        ReadIntoEntries(index, *file, batch, !reserveIds, progress);
    // Must come before EndBlock: references into this file that are met while pending objects are
    // read still need the block to get matching IDs.
    LoadPendingObjects();
    if (reserveIds)
        m_InstanceIdMapping.EndBlock();
    file->Release();
    return 0;
}

bool PersistentManager::LoadFileCompletelyThreaded(const std::string& path, bool reserveIds)
{
    // The objects stay in the activation queue until an integrating call takes them out.
    return LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, reserveIds, nullptr) == 0;
}

bool PersistentManager::LoadFileCompletely(const std::string& path)
{
    const bool loaded = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr) == 0;
    // Runs even if the load failed, and covers objects that earlier loads left in the queue.
    IntegrateAllThreadedObjects();
    return loaded;
}
