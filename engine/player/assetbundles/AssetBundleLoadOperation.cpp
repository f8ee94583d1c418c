/*
 * Turns an archive, opened from a path or fed in as downloaded bytes, into a registered
 * AssetBundle object, and undoes all of that on unload. The stream operation converts its input
 * into a "__data" file in a cache or memory folder, checks the CRC, may move the folder into the
 * cache, and then opens the result like a file on disk. LoadBundle mounts the open archive, opens
 * its serialized files and runs the compatibility checks. The archive reader and the data folder
 * belong to the operation until MakeBundleObject hands them to the bundle; whoever holds them at
 * the end releases them. The first result code set is kept, and the later stages test it before
 * doing work.
 */
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleCompatibility.h"
#include "engine/player/assetbundles/AssetBundleFileSystem.h"
#include "engine/player/assetbundles/AssetBundleManager.h"
#include "engine/player/assetbundles/BundleSerializedFiles.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/Object.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/SerializedFile.h"

namespace
{
constexpr uint32_t kCrcPieceSize = 32768;
constexpr uint32_t kBundleFileLoadFlags = 256;
constexpr uint32_t kConvertedBlockSize = 131072;
constexpr int kUniqueFolderAttempts = 100;
const char kMemoryPrefix[] = "mem:/";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Mount points from GetArchiveMountPoint already end in a slash; the test avoids doubling it.
std::string JoinMountPath(const std::string& mountPoint, const std::string& name)
{
    if (!mountPoint.empty() && mountPoint.back() == '/')
        return mountPoint + name;
    return mountPoint + "/" + name;
}

// Gives 32 hex digits from two 64-bit random numbers. The generator is shared and has no locking
// of its own, hence the mutex.
std::string NewUuidHex()
{
    static std::mutex s_Mutex;
    static std::mt19937_64 s_Generator{std::random_device{}()};
    std::lock_guard<std::mutex> lock(s_Mutex);
    return Format("%016llx%016llx", (unsigned long long)s_Generator(), (unsigned long long)s_Generator());
}
} // namespace

// Apart from the empty text of code 0, each format takes one argument, the bundle path. Codes
// without a case get the internal error text.
const char* GetAssetBundleLoadResultFormat(int32_t code)
{
    switch (code)
    {
    case 0:
        return "";
    case 1:
        return "Cancelled loading AssetBundle '%s'.";
    case 2:
        return "AssetBundle '%s' has invalid crc!";
    case 3:
        return "Failed to initialize cache for the AssetBundle '%s'.";
    case 4:
        return "The '%s' file is not a valid AssetBundle.";
    case 5:
        return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
    case 6:
        return "The AssetBundle '%s' can't be loaded because it was not built with the right version or "
               "build "
               "target.";
    case 7:
        return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is "
               "already "
               "loaded.";
    case 8:
        return "Failed to read data for the AssetBundle '%s'.";
    case 9:
        return "Failed to decompress data for the AssetBundle '%s'.";
    default:
        return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}

void UnloadSerializedFiles(const std::vector<std::string>& paths)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return;
    for (const std::string& path : paths)
        manager->UnloadStream(path, true);
}

// Takes a bundle apart in the reverse order of its load: registration, objects, serialized files,
// archive, data folder. With destroyLoadedObjects false, objects already loaded from the bundle
// stay alive.
void UnloadAssetBundle(AssetBundle* bundle, bool destroyLoadedObjects)
{
    if (bundle == nullptr)
        return;
    // The reader pointer doubles as the mark of a loaded bundle; it is cleared below, so a second
    // unload ends here.
    if (bundle->m_ArchiveReader == nullptr)
    {
        TORVO_ERROR("Resource file has already been unloaded.");
        return;
    }
    AssetBundleManager::Get().UnregisterBundle(bundle);

    ArchiveStorageReader* reader = bundle->m_ArchiveReader;
    bundle->m_ArchiveReader = nullptr;
    // Copied because the bundle is deleted before these values are used.
    const std::vector<std::string> paths = bundle->m_SerializedFilePaths;
    const std::string folder = bundle->m_DataFolder;
    const bool inCache = bundle->m_DataFolderInCache;
    const int32_t bundleID = bundle->GetInstanceID();

    PersistentManager* manager = GetPersistentManagerPtr();
    if (destroyLoadedObjects && manager != nullptr)
    {
        // IDs are collected first and resolved one at a time, so an object that went away along
        // with an earlier one is simply not found.
        std::set<int32_t> loaded;
        for (const std::string& path : paths)
            manager->CollectLoadedInstanceIds(path, loaded);
        for (int32_t id : loaded)
        {
            // The bundle object lives in the same files; it is deleted separately below, and
            // destroying it here would leave that pointer dangling.
            if (id == bundleID)
                continue;
            if (Object* object = Object::IDToPointer(id))
                DestroyObject(object);
        }
    }
    // Not through DestroyObject, which refuses bundles: this is the unload it points callers to.
    Object::DeleteInstance(bundle);
    // The files read through the archive, so they are closed before it is removed, and the folder
    // holding the archive's data goes last.
    UnloadSerializedFiles(paths);
    AssetBundleFileSystem::Get().RemoveArchive(reader);
    // Gives up the reference the bundle took over from the load operation.
    reader->Release();
    if (!folder.empty())
        AssetBundleLoadFromAsyncOperation::ReleaseDataFolder(folder, inCache);
}

// Loaded assets are left alive. Bundles whose reader is already gone are skipped, which avoids the
// error UnloadAssetBundle would log for them.
void UnloadAllAssetBundles()
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(AssetBundle::kClassID, found, false);
    for (Object* object : found)
        if (static_cast<AssetBundle*>(object)->m_ArchiveReader != nullptr)
            UnloadAssetBundle(static_cast<AssetBundle*>(object), false);
}

// ---------------------------------------------------------------------------------------------------
// AssetBundleLoadFromAsyncOperation

AssetBundleLoadFromAsyncOperation* AssetBundleLoadFromAsyncOperation::Create(const std::string& path)
{
    void* memory = LabeledAllocate(sizeof(AssetBundleLoadFromAsyncOperation), 16, kMemFile, 0, "", __LINE__);
    return new (memory) AssetBundleLoadFromAsyncOperation(path);
}

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const std::string& path)
    : AsyncOperation(kMemFile), m_DataFolderInCache(false), m_ArchiveReader(nullptr), m_AssetBundle(0),
      m_ExpectedCRC(0), m_ResultCode(0), m_BundlePath(path), m_CompatibilityChecks(3), m_Priority(0)
{
    // CompleteNow gives up one reference at its end, so the operation may be gone when that call
    // returns.
    AddRef();
}

// After a successful load both resources have moved to the bundle and nothing happens here; after
// a failed or abandoned one this closes the archive and disposes of its folder.
AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    ReleaseArchiveReader();
    if (!m_DataFolder.empty())
        ReleaseDataFolder(m_DataFolder, m_DataFolderInCache);
}

void AssetBundleLoadFromAsyncOperation::ReleaseArchiveReader()
{
    if (m_ArchiveReader != nullptr)
    {
        m_ArchiveReader->Release();
        m_ArchiveReader = nullptr;
    }
}

// Static because UnloadAssetBundle calls it too, for a folder that outlived its operation. A cache
// entry is handed back to the caching manager, not removed here; other folders are deleted with
// their contents.
void AssetBundleLoadFromAsyncOperation::ReleaseDataFolder(const std::string& folder, bool inCache)
{
    if (inCache)
    {
        GetCachingManager().ReleaseEntry(folder);
        return;
    }
    RemovePath(folder.c_str());
    if (StartsWith(folder, kMemoryPrefix) && GetFileSystem() != nullptr)
    {
        // Pairs with the RetainMemoryFileSystem call in MakeMemoryFolder.
        GetFileSystem()->ReleaseMemoryFileSystem();
        GetFileSystem()->UnmountMemoryFileSystemIfEmpty();
    }
}

// Either outcome ends the operation: a nonzero result code on failure, or a bundle ID, which
// MakeBundleObject stores last.
bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    return GetResultCode() != 0 || GetAssetBundleInstanceID() != 0;
}

float AssetBundleLoadFromAsyncOperation::GetProgress()
{
    return IsDone() ? 1.0f : 0.0f;
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (!LoadBundle())
        ReportError();
}

// The first nonzero code wins, so callers can report a general failure after a step that may have
// set a precise one. For example, OpenArchive sets the invalid CRC code with its own message, and
// the decompression code FinishData sets afterwards is ignored.
void AssetBundleLoadFromAsyncOperation::SetResult(int32_t code, const std::string* message)
{
    ScopedMutexLock lock(m_ErrorMutex);
    if (m_ResultCode.load(std::memory_order_relaxed) != 0)
        return;
    if (code != 0)
        m_ErrorMessage = message != nullptr
                             ? *message
                             : Format(GetAssetBundleLoadResultFormat(code), m_BundlePath.c_str());
    // Stored after the message, so a thread that sees the code finds the text in place.
    m_ResultCode.store(code, std::memory_order_release);
}

std::string AssetBundleLoadFromAsyncOperation::GetErrorMessage()
{
    ScopedMutexLock lock(m_ErrorMutex);
    return m_ErrorMessage;
}

void AssetBundleLoadFromAsyncOperation::ReportError()
{
    const int32_t code = GetResultCode();
    // Code 1 is a cancelled load, which is not logged as an error.
    if (code == 0 || code == 1)
        return;
    TORVO_ERROR(GetErrorMessage().c_str());
}

// Returns 0 with m_ArchiveReader set, -1 on failure, or 1 when the archive cannot be read in place
// because its directory is not ready or it has streamed compressed blocks. Of the failures only a
// CRC mismatch sets a result code; for the others that is up to the caller.
int AssetBundleLoadFromAsyncOperation::OpenArchive(const std::string& path)
{
    ReleaseArchiveReader();
    // Kept in a local until everything has passed, so the early returns only have to release it
    // and m_ArchiveReader stays null.
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    if (reader->Open(path.c_str()) != 0)
    {
        reader->Release();
        return -1;
    }
    if (!reader->IsDirectoryReady() || reader->HasStreamedCompressedBlocks())
    {
        reader->Release();
        return 1;
    }
    // An expected CRC of 0 means that no check was asked for.
    if (m_ExpectedCRC != 0)
    {
        const uint64_t total = reader->GetDataSize();
        uint8_t* buffer = (uint8_t*)LabeledAllocate(kCrcPieceSize, 16, kMemTempAlloc, 0, "", __LINE__);
        uint32_t crc = CRC32Begin();
        // Hashes the archive's data piece by piece to keep memory use small: 70000 bytes are read
        // as 32768, 32768 and 4464. A failed or empty read ends the loop, and the checksum so far
        // goes into the comparison below.
        for (uint64_t at = 0; at < total;)
        {
            uint64_t got = 0;
            if (!reader->Read(at, std::min<uint64_t>(kCrcPieceSize, total - at), buffer, &got) || got == 0)
                break;
            crc = CRC32Update(crc, buffer, (size_t)got);
            at += got;
        }
        LabeledFree(buffer, kMemTempAlloc);
        crc = CRC32End(crc);
        if (crc != m_ExpectedCRC)
        {
            const std::string message =
                Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                       m_ExpectedCRC, crc, m_BundlePath.c_str());
            SetResult(kAssetBundleLoadInvalidCRC, &message);
            reader->Release();
            return -1;
        }
    }
    reader->CloseFile();
    m_ArchiveReader = reader;
    return 0;
}

// Needs an archive already opened by OpenArchive. Returns true once a bundle object is registered;
// on a failed step it closes the files it opened and takes the archive out of the file system
// again.
bool AssetBundleLoadFromAsyncOperation::LoadBundle()
{
    if (GetResultCode() != 0)
    {
        ReleaseArchiveReader();
        return false;
    }
    if (m_ArchiveReader == nullptr)
        return false;
    const ArchiveNodes& nodes = m_ArchiveReader->GetNodes();
    const std::string firstName = nodes.empty() ? std::string() : nodes[0].path;
    // The reader and the paths below must use the same prefix, or the nodes would not be found.
    // With a first node "CAB-12", that node's path becomes "archive:/CAB-12/CAB-12".
    m_ArchiveReader->SetMountPrefix(GetArchiveMountPrefix(firstName));
    const std::string mountPoint = GetArchiveMountPoint(firstName);

    std::vector<std::string> paths;
    for (const ArchiveNode& node : nodes)
        if ((node.flags & kNodeSerializedFile) != 0)
            paths.push_back(JoinMountPath(mountPoint, node.path));
    // A bundle object is read from the first serialized file, so an archive without one cannot be
    // loaded.
    if (paths.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }

    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
    {
        SetResult(kAssetBundleLoadIncompatible);
        return false;
    }
    // Held from the already-open test to the last opened file, so two loads cannot open the same files.
    manager->Lock();
    // Every path is tested before anything is mounted or opened, so a refusal here has nothing to
    // undo.
    for (const std::string& path : paths)
    {
        if (manager->IsStreamLoaded(path))
        {
            manager->Unlock();
            SetResult(kAssetBundleLoadAlreadyLoaded);
            return false;
        }
    }
    // Must come before the files are opened, as their "archive:/" paths resolve through this file
    // system.
    AssetBundleFileSystem::Get().AddArchive(m_ArchiveReader);
    // Remembers the files this load opened, so that a failure closes just those.
    std::vector<std::string> opened;
    std::string failure;
    bool failed = false;
    for (const std::string& path : paths)
    {
        if (!OpenBundleSerializedFile(*manager, path, kBundleFileLoadFlags))
        {
            failed = true;
            break;
        }
        opened.push_back(path);
    }
    if (!failed && (m_CompatibilityChecks & kCompatibilityCheckTypeHashes) != 0)
    {
        for (const std::string& path : paths)
        {
            if (!CheckAssetBundleTypeHashes(path, m_BundlePath, failure))
            {
                failed = true;
                break;
            }
        }
    }
    manager->Unlock();
    if (failed)
    {
        // A file that could not be opened leaves failure empty, and null then selects the standard
        // text for the code. A failed hash check brings its own message.
        SetResult(kAssetBundleLoadIncompatible, failure.empty() ? nullptr : &failure);
        // Files first, then the archive they read from. The reader itself stays with the
        // operation, which releases it later.
        UnloadSerializedFiles(opened);
        AssetBundleFileSystem::Get().RemoveArchive(m_ArchiveReader);
        return false;
    }
    return MakeBundleObject(paths);
}

// Finds or creates the bundle object, gives it the operation's resources, runs the remaining
// checks and registers it. Expects paths to be non-empty, which LoadBundle has made sure of.
bool AssetBundleLoadFromAsyncOperation::MakeBundleObject(const std::vector<std::string>& paths)
{
    PersistentManager& manager = GetPersistentManager();
    const std::string& first = paths[0];
    AssetBundle* bundle = nullptr;
    // Looks for the bundle object under path IDs 1 and 2 of the first file and skips an ID that
    // holds an object of another class.
    for (int64_t pathID = 1; pathID <= 2 && bundle == nullptr; ++pathID)
    {
        if (manager.GetClassIdOfObject(first, pathID) != AssetBundle::kClassID)
            continue;
        const int32_t id = manager.PathAndPathIdToInstanceId(first, pathID);
        bundle = static_cast<AssetBundle*>(DereferencePPtrOfClass(id, AssetBundle::kClassID));
    }
    if (bundle == nullptr)
    {
        // The files hold no bundle object, so an empty one stands in for it. Its compatibility
        // word of 0 makes the runtime check reject it; only with that check switched off can such
        // a bundle load.
        bundle = CreateObjectOfClass<AssetBundle>(kMemBaseObject);
        bundle->Reset();
        bundle->AfterLoad(4);
        bundle->m_RuntimeCompatibility = 0;
    }

    // Ownership moves here, before the checks, because a failed check goes through
    // UnloadAssetBundle, which needs the reader, paths and folder in the bundle. The operation's
    // copies are cleared so that its destructor does not release them a second time.
    bundle->m_ArchiveReader = m_ArchiveReader;
    m_ArchiveReader = nullptr;
    bundle->m_DataFolder = m_DataFolder;
    bundle->m_DataFolderInCache = m_DataFolderInCache;
    bundle->m_SerializedFilePaths = paths;
    m_DataFolder.clear();
    m_DataFolderInCache = false;

    std::string message;
    bool passed = true;
    if ((m_CompatibilityChecks & kCompatibilityCheckRuntime) != 0)
        passed = CheckAssetBundleRuntimeCompatibility(*bundle, m_BundlePath, message);
    if (passed && (m_CompatibilityChecks & kCompatibilityCheckClassVersions) != 0)
    {
        manager.Lock();
        SerializedFile* file = manager.GetSerializedFileByPath(first);
        // A copy taken under the lock, so the version check can run after the lock is gone.
        const auto classIDs =
            file != nullptr ? file->GetClassIDSet() : std::bitset<kSerializedFileClassIDSetSize>();
        manager.Unlock();
        if (file != nullptr)
            passed = CheckAssetBundleClassVersions(*bundle, classIDs, m_BundlePath, message);
    }
    if (!passed)
    {
        SetResult(kAssetBundleLoadIncompatible, &message);
        // Also frees the reader and the data folder, and destroys objects already loaded from the
        // files.
        UnloadAssetBundle(bundle, true);
        return false;
    }
    AssetBundleManager::Get().RegisterBundle(bundle);
    // From the first bundle on, the player's stop unloads the bundles still loaded.
    static const bool s_UnloadedAtStop = GetGlobalCallbacks().playerQuitting.Register(&UnloadAllAssetBundles);
    (void)s_UnloadedAtStop;
    // Stored last: a nonzero ID makes IsDone true, so by then the bundle must be complete and
    // registered.
    m_AssetBundle.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}

// Runs the load on the calling thread and returns the bundle's instance ID, or 0 on failure. The
// ID is read before Release, which may destroy the operation; callers must not use the operation
// afterwards.
int32_t AssetBundleLoadFromAsyncOperation::CompleteNow()
{
    if (!LoadBundle())
        ReportError();
    const int32_t id = GetAssetBundleInstanceID();
    Release();
    return id;
}

// ---------------------------------------------------------------------------------------------------
// AssetBundleLoadFromStreamAsyncOperation

AssetBundleLoadFromStreamAsyncOperation*
AssetBundleLoadFromStreamAsyncOperation::Create(const std::string& url)
{
    void* memory =
        LabeledAllocate(sizeof(AssetBundleLoadFromStreamAsyncOperation), 16, kMemFile, 0, "", __LINE__);
    return new (memory) AssetBundleLoadFromStreamAsyncOperation(url);
}

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& url)
    : AssetBundleLoadFromAsyncOperation(url), m_Converter(nullptr), m_ConversionProgress(0.0f),
      m_ThreadedConversion(false)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // The converter goes first, as it holds a pointer to this operation and writes into the data
    // folder. Then the lock file is removed, and the base destructor disposes of the folder
    // itself.
    LabeledDelete(m_Converter, kMemFile);
    m_Converter = nullptr;
    CloseLockFile();
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetAssetBundleInstanceID() != 0)
        return 1.0f;
    // Conversion is the first 90%, the base operation's progress (the load) the rest.
    return 0.9f * m_ConversionProgress.load() + 0.1f * AssetBundleLoadFromAsyncOperation::GetProgress();
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int32_t priority)
{
    // Kept for a converter made later, and passed to a running one (which maps it to its worker
    // thread's niceness).
    m_Priority = priority;
    if (m_Converter != nullptr)
        m_Converter->SetPriority(priority);
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSize() const
{
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

// Takes the next piece of the download, in order. Refuses data after a failure or once FinishData
// has opened the archive. The converter is made on the first call, with the priority set so far,
// and reports back through the OnArchive methods below.
bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* bytes, size_t size)
{
    if (GetResultCode() != 0 || m_ArchiveReader != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        m_Converter = LabeledNew<ArchiveStorageConverter>(kMemFile, this, m_ThreadedConversion);
        m_Converter->SetPriority(m_Priority);
    }
    if (m_Converter->Feed(bytes, size) < 0)
    {
        // Has no effect if one of the OnArchive callbacks has already set a more exact code.
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress());
    return true;
}

// Does nothing when no lock is held, so it can be called on every exit path. m_DataFolder must
// still name the folder the lock file was created in, since the path to delete is built from it.
void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    if (!m_LockFile.IsOpen())
        return;
    m_LockFile.Lock(kFileLockUnlock);
    m_LockFile.Close();
    if (!m_DataFolder.empty())
        RemovePath(AppendPathName(m_DataFolder, "__lock").c_str());
}

// Ends the download: completes the conversion, checks the CRC, moves the data into the cache if
// one is used, and opens the result for LoadBundle. Without any data fed before, there is no
// converter and the call fails.
bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetResultCode() != 0 || m_ArchiveReader != nullptr)
        return false;
    bool ok = false;
    if (m_Converter != nullptr)
    {
        uint32_t checksum = 0;
        ok = m_Converter->Finish(&checksum);
        LabeledDelete(m_Converter, kMemFile);
        m_Converter = nullptr;
    }
    const std::string data = AppendPathName(m_DataFolder, "__data");
    if (ok && m_ExpectedCRC != 0)
    {
        // Opens the converted file only for its CRC check. The reader is closed again so the
        // folder can be moved, and the expected CRC is zeroed so the final open does not hash the
        // data a second time.
        ok = OpenArchive(data) == 0;
        ReleaseArchiveReader();
        m_ExpectedCRC = 0;
    }
    if (ok)
    {
        if (!m_CacheFolder.empty())
            ok = WriteIntoCache();
        else
            CloseLockFile();
    }
    // The path is built again because WriteIntoCache changes m_DataFolder to the cache entry. A
    // return of 1 counts as failure too, as converted data must be readable in place.
    if (ok)
        ok = OpenArchive(AppendPathName(m_DataFolder, "__data")) == 0;
    if (!ok)
    {
        CloseLockFile();
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(1.0f);
    return true;
}

// Makes room in the cache and creates a temporary folder for the download. False is not an error
// of the load: OnArchiveHeaderRead then falls back to memory.
bool AssetBundleLoadFromStreamAsyncOperation::PrepareCache(ArchiveStorageConverter& converter)
{
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    if (cache == nullptr)
        return false;
    const std::string destination = cache->GetPath(m_CacheFolder, false);
    if (destination.empty())
        return false;
    if (DirectoryExists(destination.c_str()))
    {
        // A loaded bundle may still read from the entry (same URL downloaded again): its files stay, and
        // this download goes through memory.
        if (cache->IsInUse(destination))
            return false;
        if (!RemovePath(destination.c_str()))
        {
            TORVO_WARNING(Format("Couldn't remove existing cached file '%s'.", destination.c_str()).c_str());
            return false;
        }
        // The index forgets the removed entry, so that its bytes are not counted twice and a later
        // eviction of its record cannot remove the entry written now.
        cache->ForgetEntry(destination);
    }
    const int64_t expected = (int64_t)converter.GetExpectedOutputSize();
    // Clamped at 0 for a cache already over its limit. With a maximum of 100 MB, 90 MB used and 20
    // MB expected, 10 MB are free, so room for the full 20 MB is asked for.
    const int64_t free = std::max<int64_t>(0, cache->GetMaximumBytes() - cache->GetBytesUsed());
    if (free < expected && !cache->MakeRoom(expected))
    {
        TORVO_WARNING("Not enough space in cache to write file.");
        return false;
    }
    const std::string folder = CreateTempCacheFolder();
    if (folder.empty() || !CreateDirectory(folder.c_str()))
    {
        TORVO_WARNING(Format("Couldn't create temporary cache directory '%s'!", folder.c_str()).c_str());
        return false;
    }
    m_DataFolder = folder;
    // The temporary folder becomes a cache entry only once it is moved into place; until then a failed
    // download deletes it.
    m_DataFolderInCache = false;
    return true;
}

// Creates a uniquely named folder under "mem:/". The memory file system is retained for as long as
// the folder exists; ReleaseDataFolder gives that up, or the end of this method when no folder
// could be made.
bool AssetBundleLoadFromStreamAsyncOperation::MakeMemoryFolder(ArchiveStorageConverter& converter)
{
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    fileSystem->RetainMemoryFileSystem();
    fileSystem->GetMemoryFileSystem();
    std::string base = "TorvoAssetBundle";
    const ArchiveNodes* directory = converter.GetDirectory();
    if (directory != nullptr && !directory->empty())
    {
        base = (*directory)[0].path;
        // Slashes would turn the name into nested folders, so "a/b" becomes "a_b".
        std::replace(base.begin(), base.end(), '/', '_');
    }
    for (int attempt = 0; attempt < kUniqueFolderAttempts; ++attempt)
    {
        const std::string folder = std::string(kMemoryPrefix) + base + NewUuidHex();
        if (!DirectoryExists(folder.c_str()) && CreateDirectory(folder.c_str()))
        {
            m_DataFolder = folder;
            m_DataFolderInCache = false;
            return true;
        }
    }
    fileSystem->ReleaseMemoryFileSystem();
    fileSystem->UnmountMemoryFileSystemIfEmpty();
    return false;
}

// Sets up the output once the archive's header is known: a folder, a lock file in it, and the
// "__data" file the converter writes to. Returning false comes with a result code set.
bool AssetBundleLoadFromStreamAsyncOperation::OnArchiveHeaderRead(ArchiveStorageConverter& converter,
                                                                  ArchiveStorageReader&)
{
    if (m_CacheFolder.empty() || !PrepareCache(converter))
    {
        // An empty cache folder tells FinishData to leave the data where it is instead of moving
        // it into the cache.
        m_CacheFolder.clear();
        if (!MakeMemoryFolder(converter))
        {
            SetResult(kAssetBundleLoadCacheFailed);
            return false;
        }
    }
    SetPathFlags(m_DataFolder.c_str(), kFileFlagTemporary | kFileFlagHidden,
                 kFileFlagTemporary | kFileFlagHidden);
    // The lock keeps the temporary-folder clean-up of the cache away from a download in progress; the
    // memory file system has no locks, and nothing cleans memory folders, so there it need not hold.
    const bool inMemory = StartsWith(m_DataFolder, kMemoryPrefix);
    if (!m_LockFile.Open(AppendPathName(m_DataFolder, "__lock").c_str(), kFileOpenWrite, 1) ||
        (!m_LockFile.Lock(kFileLockExclusive) && !inMemory))
    {
        m_LockFile.Close();
        SetResult(kAssetBundleLoadCacheFailed);
        return false;
    }
    const uint32_t type = GetCachingManager().GetCompressDownloads() ? kCompressionLz4 : kCompressionNone;
    if (!converter.OpenOutput(AppendPathName(m_DataFolder, "__data").c_str(), type, kConvertedBlockSize))
    {
        SetResult(kAssetBundleLoadDecompressFailed);
        return false;
    }
    return true;
}

// Rejects an archive without serialized files as soon as its directory is known, before the rest
// is converted for nothing.
bool AssetBundleLoadFromStreamAsyncOperation::OnArchiveDirectoryRead(ArchiveStorageConverter&,
                                                                     ArchiveStorageReader& reader)
{
    for (const ArchiveNode& node : reader.GetNodes())
        if ((node.flags & kNodeSerializedFile) != 0)
            return true;
    SetResult(kAssetBundleLoadNotValid);
    return false;
}

// Completes the temporary folder and moves it to its final place in the cache. On failure
// m_DataFolder still names the temporary folder and m_DataFolderInCache is false, so the
// destructor deletes it.
bool AssetBundleLoadFromStreamAsyncOperation::WriteIntoCache()
{
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    // Written before the move, so the entry appears in the cache with its data and info together.
    // A size of 0 means the write failed.
    const uint64_t infoSize = WriteEntryInfo(m_DataFolder, {"__data"});
    if (infoSize == 0 || cache == nullptr)
    {
        const std::string message =
            Format("Couldn't write cache header file when caching AssetBundle '%s'.", m_BundlePath.c_str());
        SetResult(kAssetBundleLoadCacheFailed, &message);
        return false;
    }
    const uint64_t dataSize = GetPathSize(AppendPathName(m_DataFolder, "__data").c_str());
    // The lock file lies inside the folder about to be moved, so it is closed and deleted first,
    // while m_DataFolder still leads to it.
    CloseLockFile();
    if (cache->GetPath(std::string(), true).empty())
    {
        const std::string message = Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.",
                                           m_DataFolder.c_str(), m_BundlePath.c_str());
        SetResult(kAssetBundleLoadCacheFailed, &message);
        return false;
    }
    const std::string destination = cache->GetPath(m_CacheFolder, false);
    if (!MoveCacheFolder(m_DataFolder, destination))
    {
        const std::string message =
            Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                   m_DataFolder.c_str(), destination.c_str(), m_BundlePath.c_str());
        SetResult(kAssetBundleLoadCacheFailed, &message);
        return false;
    }
    SetPathFlags(AppendPathName(destination, "__data").c_str(), kFileFlagDontBackup, kFileFlagDontBackup);
    // Marks the entry as being read by this load, so that PrepareCache leaves it alone if the same
    // bundle is downloaded again; ReleaseDataFolder hands it back.
    cache->MarkInUse(destination);
    cache->AddEntry(destination, infoSize + dataSize);
    // From here on the folder is a cache entry: releasing it returns it to the caching manager and
    // no longer deletes it directly.
    m_DataFolder = destination;
    m_DataFolderInCache = true;
    return true;
}
