/*
 * Stores downloads as folders on disk and keeps an in-memory index of them, ordered by last use,
 * to decide what to evict. CachingManager refreshes an existing cache's information file and then
 * calls Open, which starts a thread that scans the folders, removes expired ones and indexes the
 * rest. Entry folders get hashed names derived from the download's URL, and helpers create
 * temporary folders and move finished ones into place. m_Mutex guards the index, its byte total
 * and the in-use set, while the atomic m_IndexReady both reports the end of the scan and asks it
 * to stop early.
 */
#include "engine/files/DownloadCache.h"

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileOperations.h"
#include "engine/files/PlatformFiles.h"
#include "engine/files/Sha1.h"
#include "engine/core/memory/LabeledNew.h"

#include <cinttypes>
#include <cstring>
#include <ctime>

namespace
{
constexpr int32_t kCreateTempFolderAttempts = 100;
constexpr uint32_t kInfoFileOpenFlags = 3;

int64_t Now()
{
    return (int64_t)std::time(nullptr);
}

// Held in a function so that the mutex is constructed on first call, even if that comes from
// another file's static initialisation. It serialises the creation of cache folders.
Mutex& CacheFolderMutex()
{
    static Mutex mutex;
    return mutex;
}

Mutex& AppendTextMutex()
{
    static Mutex mutex;
    return mutex;
}

std::string& AppendText()
{
    static std::string text;
    return text;
}

// The lines of a small text file; false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string text;
    if (!ReadWholeFile(text, path.c_str()))
        return false;
    lines = SplitString(text.data(), text.size(), '\n');
    return true;
}

// The first line of a cache information file, whatever follows it.
bool ReadCacheInfoExpiration(const std::string& folder, int64_t* expiration)
{
    // Looser than ReadCacheInfo: the lines after the first are not checked, so Open can take the
    // expiration from a file whose later lines ReadCacheInfo would reject.
    std::vector<std::string> lines;
    if (!ReadLines(AppendPathName(folder, "__info"), lines) || lines.empty())
        return false;
    *expiration = StringToInt(lines[0].c_str());
    return true;
}

// Writes an information file: opened with retries, hidden and excluded from backups, written in one piece.
uint64_t WriteInfoFile(const std::string& path, const std::string& text)
{
    File file;
    if (!file.Open(path.c_str(), kFileOpenWrite, kInfoFileOpenFlags))
        return 0;
    SetPathFlags(path.c_str(), kFileFlagHidden | kFileFlagDontBackup, kFileFlagHidden | kFileFlagDontBackup);
    const bool written = file.Write(text.data(), text.size());
    // Close runs even after a failed write, and its result counts too, so a non-zero answer means
    // that both steps succeeded.
    const bool closed = file.Close();
    return (written && closed) ? text.size() : 0;
}

// The number after the last '@' of the folder name when the name ends with '@' and decimal digits.
int32_t VersionFromFolderName(const std::string& path)
{
    // Examples: "pack@12" gives 12, while "pack", "pack@" and "pack@1x" all give 0. With several
    // '@' only the last one counts, so "a@3@7" gives 7.
    const std::string name = GetLastPathNameComponent(path);
    const size_t at = name.rfind('@');
    if (at == std::string::npos || at + 1 >= name.size())
        return 0;
    for (size_t i = at + 1; i < name.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return 0;
    }
    return (int32_t)StringToInt(name.c_str() + at + 1);
}

RegisteredStatic<CachingManager> s_CachingManager(kMemFile, 16, "CachingManager", "Files",
                                                  kRegisteredStaticCreateOnFirstUse, 0);

Mutex& CachingManagerMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace

// Folders

void SetCacheEntryNameAppendText(const std::string& text)
{
    ScopedMutexLock lock(AppendTextMutex());
    AppendText() = text;
}

std::string GetCacheRoot()
{
    const std::string library = GetLibraryFolder();
    if (library.empty())
        return library;
    return AppendPathName(library, "TorvoCache");
}

std::string GetCacheFolder(const std::string& subPath, bool create)
{
    const std::string root = GetCacheRoot();
    if (root.empty())
        return root;
    // Without create the path is only computed, so a returned folder need not exist. Callers test
    // for an empty string first, since that is the answer when there is no root.
    if (subPath.empty() && !create)
        return root;
    const std::string folder = AppendPathName(root, subPath);
    if (create && !DirectoryExists(folder.c_str()))
    {
        ScopedMutexLock lock(CacheFolderMutex());
        if (!MakeDirectoryTree(folder.c_str()))
            return std::string();
    }
    return folder;
}

// Information files

bool ReadEntryInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names)
{
    std::vector<std::string> lines;
    if (!ReadLines(AppendPathName(folder, "__info"), lines))
        return false;
    // The negative first line tells an entry's file from a cache's own "__info", which starts with
    // its expiration time.
    if (lines.empty() || StringToInt(lines[0].c_str()) >= 0)
        return false;
    if (lines.size() < 2)
        return false;
    // Times are 64-bit decimal text; files written with 32-bit times read the same.
    if (time != nullptr)
        *time = StringToInt(lines[1].c_str());
    // The time has already been stored at this point, so a false answer from here on can still
    // have changed *time. Callers that need a clean value must reset it, as AddEntry does.
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    const int64_t count = StringToInt(lines[2].c_str());
    names->clear();
    // The count comes from the file, so memory is reserved only when it does not exceed the number
    // of lines read. A damaged count therefore cannot cause a huge allocation.
    if (count > 0 && (uint64_t)count <= lines.size())
        names->reserve((size_t)count);
    if (lines.size() < 4)
        return false;
    if (count < 1)
        return true;
    for (size_t i = 3; i < lines.size() && (int64_t)names->size() < count; ++i)
        names->push_back(lines[i]);
    // Fewer names than announced is a failure: a count of 3 followed by two lines answers false,
    // with those two left in names. Lines beyond the count are ignored.
    return (int64_t)names->size() == count;
}

uint64_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names, const int64_t* time)
{
    const int64_t when = time != nullptr ? *time : Now();
    // Names are written one per line without escaping, so a name must not contain a newline or
    // ReadEntryInfo would split it in two.
    std::string text = Format("-1\n%" PRId64 "\n%d\n", when, (int)names.size());
    for (const std::string& name : names)
    {
        text += name;
        text += '\n';
    }
    return WriteInfoFile(AppendPathName(folder, "__info"), text);
}

bool ReadCacheInfo(const std::string& folder, int64_t* expiration, int64_t* oldest)
{
    std::vector<std::string> lines;
    if (!ReadLines(AppendPathName(folder, "__info"), lines) || lines.empty())
        return false;
    if (expiration != nullptr)
        *expiration = StringToInt(lines[0].c_str());
    if (lines.size() == 1)
        return true;
    // The second line must be a positive version number and the third must be there. A file with
    // the expiration alone was accepted above, leaving *oldest untouched.
    if (StringToInt(lines[1].c_str()) <= 0 || lines.size() < 3)
        return false;
    if (oldest != nullptr)
        *oldest = StringToInt(lines[2].c_str());
    return true;
}

// Temporary folders and moves

bool MoveCacheFolder(const std::string& from, const std::string& to)
{
    FileSystemEntry destination(to.c_str());
    // An existing destination is refused rather than merged or replaced, so a caller has to remove
    // an old entry before moving a new one to the same path.
    if (destination.Exists())
    {
        ReportLogEntry(
            Format("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str()),
            __LINE__, kLogModeError);
        return false;
    }
    FileSystemEntry source(from.c_str());
    if (!source.Move(destination, 0))
    {
        ReportLogEntry(Format("Unable to move cache folder '%s' to '%s': error code - %d", from.c_str(),
                              to.c_str(), (int)source.GetLastError()),
                       __LINE__, kLogModeError);
        return false;
    }
    SetPathFlags(to.c_str(), kFileFlagTemporary, 0);
    return true;
}

std::string CreateTempCacheFolder()
{
    const std::string temp = GetCacheFolder("Temp", true);
    if (temp.empty())
    {
        ReportLogEntry("Failed to get Caching Temp directory!", __LINE__, kLogModeError);
        return std::string();
    }
    return CreateTemporaryCacheDirectory(temp + "/", kCreateTempFolderAttempts);
}

void CleanTempCacheFolders()
{
    const std::string temp = GetCacheFolder("Temp", false);
    if (temp.empty() || !DirectoryExists(temp.c_str()))
        return;
    std::set<std::string> items;
    ListFolder(temp.c_str(), 0, items);
    for (const std::string& item : items)
    {
        // A folder is kept only if its "__lock" file exists and the path is still locked. A
        // "__lock" file left behind by a download that has ended does not protect its folder.
        const std::string lock = AppendPathName(item, "__lock");
        if (FileExists(lock.c_str()) && IsPathLocked(item.c_str()))
            continue;
        RemovePath(item.c_str());
    }
}

// DownloadCache

DownloadCache::DownloadCache()
    : m_AppendFlag(true), m_Expiration(2147483647), m_BytesUsed(0), m_MaximumBytes(0),
      m_ExpirationDelay(kDefaultExpirationDelay), m_IndexReady(true)
{
}

DownloadCache::~DownloadCache()
{
    StopIndexThread();
}

void DownloadCache::StopIndexThread()
{
    // The flag goes up before the wait, so ReadIndex leaves its loop at the next folder instead of
    // scanning the whole cache first.
    m_IndexReady.store(true, std::memory_order_release);
    m_IndexThread.WaitForExit(true);
}

std::string DownloadCache::GetPath(const std::string& name, bool create)
{
    return GetCacheFolder(AppendPathName(m_Name, name), create);
}

std::string DownloadCache::NameFromTail(std::string text, const uint8_t* hash16)
{
    // The digest covers the tail, the append text and the hash's hex text, in that order. Changing
    // the order or any part gives a different folder name, so entries already stored would no
    // longer be found.
    if (m_AppendFlag)
    {
        ScopedMutexLock lock(AppendTextMutex());
        text += AppendText();
    }
    if (hash16 != nullptr)
    {
        // A hash of sixteen zero bytes counts as none and yields the same name as a null pointer.
        bool zero = true;
        for (int i = 0; i < 16; ++i)
            zero = zero && hash16[i] == 0;
        if (!zero)
            text += Hash128ToHex(hash16);
    }
    return Sha1HexDigest(text.data(), text.size());
}

std::string DownloadCache::GetEntryName(const std::string& url, const uint8_t* hash16)
{
    // The last path component first, then its query cut off: a '/' inside the query picks the name.
    std::string text = GetLastPathNameComponent(url);
    // For "dir/a?k=b/c" the last component is "c", which has no query left to cut, so "c" is
    // hashed. GetFormerEntryName cuts the query first and hashes "a". Without '?', find gives npos
    // and substr keeps the whole text.
    return NameFromTail(text.substr(0, text.find('?')), hash16);
}

std::string DownloadCache::GetFormerEntryName(const std::string& url, const uint8_t* hash16)
{
    // Entries written by earlier builds cut the query off first.
    return NameFromTail(GetLastPathNameComponent(url.substr(0, url.find('?'))), hash16);
}

bool DownloadCache::RenameFormerEntry(const std::string& url, const uint8_t* hash16)
{
    const std::string formerName = GetFormerEntryName(url, hash16);
    const std::string name = GetEntryName(url, hash16);
    if (formerName == name)
        return false;
    const std::string from = GetPath(formerName, false);
    const std::string to = GetPath(name, false);
    if (from.empty() || to.empty() || !DirectoryExists(from.c_str()))
        return false;
    // Held across the checks, the move and the index update, so that MarkInUse and MakeRoom cannot
    // act on the old path in between.
    ScopedMutexLock lock(m_Mutex);
    FileSystemEntry destination(to.c_str());
    if (m_InUse.count(from) != 0 || destination.Exists() || IsPathLocked(from.c_str()))
        return false;
    FileSystemEntry source(from.c_str());
    if (!source.Move(destination, 0))
        return false;
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == from)
        {
            // Elements of a multiset are constant, so a changed copy replaces the old one. Size
            // and time stay the same, hence m_BytesUsed needs no update. The loop must end here
            // because the erase invalidated the iterator.
            CacheEntry entry = *it;
            entry.path = to;
            m_Entries.erase(it);
            m_Entries.insert(entry);
            break;
        }
    }
    return true;
}

void DownloadCache::ForgetEntry(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    // The whole index is searched because it is ordered by time, not path, and AddEntry does not
    // reject a path that is already listed.
    for (auto it = m_Entries.begin(); it != m_Entries.end();)
    {
        if (it->path == path)
        {
            m_BytesUsed -= (int64_t)it->size;
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
}

bool DownloadCache::Open(const std::string& name, bool readIndex)
{
    // An earlier scan must have ended before the name changes and the index is cleared, or it
    // could add the old cache's entries to the new index.
    StopIndexThread();
    m_Name = name;
    const std::string folder = GetPath(std::string(), false);
    // This default stands when the cache has no readable information file; otherwise the stored
    // expiration replaces it.
    m_Expiration = Now() + m_ExpirationDelay;
    int64_t expiration = 0;
    if (ReadCacheInfoExpiration(folder, &expiration))
        m_Expiration = expiration;
    if (readIndex)
    {
        // Must be cleared before the thread starts: ReadIndex treats a true flag as a request to
        // stop and would leave the index empty.
        m_IndexReady.store(false, std::memory_order_release);
        {
            ScopedMutexLock lock(m_Mutex);
            m_BytesUsed = 0;
            m_Entries.clear();
        }
        m_IndexThread.SetName("ReadCacheIndex");
        m_IndexThread.Run(&DownloadCache::ReadCacheIndexThread, this);
    }
    else
        m_IndexReady.store(true, std::memory_order_release);
    return true;
}

void* DownloadCache::ReadCacheIndexThread(void* self)
{
    static_cast<DownloadCache*>(self)->ReadIndex();
    return nullptr;
}

void DownloadCache::ReadIndex()
{
    std::set<std::string> paths;
    ListFolder(GetPath(std::string(), false).c_str(), 0, paths);
    for (const std::string& path : paths)
    {
        if (m_IndexReady.load(std::memory_order_acquire) || m_IndexThread.IsQuitRequested())
            break;
        if (DirectoryExists(path.c_str()))
            AddEntry(path, GetFolderSizeRecursive(path.c_str()));
    }
    // WriteCacheInfo locks m_Mutex again on this thread, so the nesting needs a mutex that its
    // owner can re-enter. The flag is raised last, so a scan that ran to its end is reported as
    // ready only after its entries are in and the file has been written.
    ScopedMutexLock lock(m_Mutex);
    WriteCacheInfo(false);
    m_IndexReady.store(true, std::memory_order_release);
}

void DownloadCache::WaitForIndex()
{
    // Does not raise m_IndexReady, so the scan runs to its end. The thread id test skips the wait
    // when no index thread was started, as after Open without readIndex.
    if (m_IndexThread.GetThreadId() != 0)
        m_IndexThread.WaitForExit(false);
}

void DownloadCache::AddEntry(const std::string& path, uint64_t size)
{
    int64_t time = 0;
    // An entry without readable information gets time 0. It is never treated as expired, but it
    // sorts before all dated entries and so is the first candidate for eviction.
    if (!ReadEntryInfo(path, &time, nullptr))
        time = 0;
    // With the default delay of 12960000 and a current time of 20000000 the limit is 7040000: an
    // entry last used at 7039999 is removed, one at 7040000 is kept.
    if (time > 0 && time < Now() - m_ExpirationDelay)
    {
        RemovePath(path.c_str());
        return;
    }
    ScopedMutexLock lock(m_Mutex);
    m_BytesUsed += (int64_t)size;
    m_Entries.insert(CacheEntry{path, size, VersionFromFolderName(path), time});
}

void DownloadCache::TouchEntry(const std::string& path, int64_t time)
{
    ScopedMutexLock lock(m_Mutex);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->path == path)
        {
            // The time is the sort key, so the entry has to be taken out and inserted again to
            // reach its new place. The copy comes before the erase, which ends the life of the
            // element. A path that is not indexed changes nothing.
            CacheEntry entry = *it;
            m_Entries.erase(it);
            entry.time = time;
            m_Entries.insert(entry);
            return;
        }
    }
}

bool DownloadCache::MakeRoom(int64_t bytes)
{
    ScopedMutexLock lock(m_Mutex);
    // Comparing the free space avoids adding bytes to the total, which could overflow with a
    // maximum of INT64_MAX.
    if (m_MaximumBytes - m_BytesUsed >= bytes)
        return true;
    // Walks from the oldest entry and stops as soon as the request fits. With a maximum of 100, 90
    // used and 30 wanted, evicting an entry of 25 leaves 65 used and 35 free, so newer entries
    // stay. Entries that cannot be removed are skipped, and evictions already made remain even if
    // the answer is false.
    for (auto it = m_Entries.begin(); it != m_Entries.end() && m_MaximumBytes - m_BytesUsed < bytes;)
    {
        const std::string& path = it->path;
        bool evict = false;
        if (m_InUse.count(path) == 0)
        {
            if (!DirectoryExists(path.c_str()))
                evict = true; // already gone: only its bytes are left to forget
            else if (!IsPathLocked(path.c_str()) && RemovePath(path.c_str()))
                evict = true;
        }
        if (evict)
        {
            // The size must be read before the erase, which destroys the element that it and path
            // refer to.
            m_BytesUsed -= (int64_t)it->size;
            it = m_Entries.erase(it);
        }
        else
            ++it;
    }
    return m_MaximumBytes - m_BytesUsed >= bytes;
}

void DownloadCache::MarkInUse(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    // A set, not a counter: if two users mark the same path, the first ReleaseEntry already makes
    // it evictable. The path need not be indexed.
    m_InUse.insert(path);
}

void DownloadCache::ReleaseEntry(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    m_InUse.erase(path);
}

bool DownloadCache::IsInUse(const std::string& path)
{
    ScopedMutexLock lock(m_Mutex);
    return m_InUse.count(path) != 0;
}

void DownloadCache::WriteCacheInfo(bool refresh)
{
    const std::string folder = GetPath(std::string(), false);
    // A missing folder is left missing, so a cache that has stored nothing does not get a folder
    // just for this file.
    if (folder.empty() || !DirectoryExists(folder.c_str()))
        return;
    ScopedMutexLock lock(m_Mutex);
    if (refresh)
        m_Expiration = Now() + m_ExpirationDelay;
    // The index is sorted by time, so its first element is the oldest. The value is 0 for an empty
    // index and also when an entry without a known time is present.
    const int64_t oldest = m_Entries.empty() ? 0 : m_Entries.begin()->time;
    const std::string text =
        Format("%llu\n%d\n%llu\n", (unsigned long long)m_Expiration, 1, (unsigned long long)oldest);
    WriteInfoFile(AppendPathName(folder, "__info"), text);
}

int64_t DownloadCache::GetBytesUsed()
{
    ScopedMutexLock lock(m_Mutex);
    return m_BytesUsed;
}

std::vector<CacheEntry> DownloadCache::GetEntries()
{
    ScopedMutexLock lock(m_Mutex);
    // Returns a copy made under the lock, so callers can walk it while other threads change the
    // index.
    return std::vector<CacheEntry>(m_Entries.begin(), m_Entries.end());
}

// CachingManager

CachingManager::CachingManager() : m_Cache(nullptr), compressCachedBundles(true)
{
    SetupDefaultCache();
}

CachingManager::~CachingManager()
{
    ReleaseCaches();
}

void CachingManager::SetupDefaultCache()
{
    ReleaseCaches();
    // With INT64_MAX as the limit, MakeRoom finds enough space without evicting in any realistic
    // case, so here entries leave through expiry during the scan.
    CreateCache(GetSharedFolderName(), INT64_MAX, false);
    CleanTempCacheFolders();
    compressCachedBundles = true;
}

void CachingManager::ReleaseCaches()
{
    LabeledDelete(m_Cache, kMemFile);
    // Cleared at once because CreateCache and the destructor call this again, and GetCurrentCache
    // must not hand out a deleted cache.
    m_Cache = nullptr;
}

void CachingManager::CreateCache(const std::string& name, int64_t maximumBytes, bool appendFlag)
{
    ReleaseCaches();
    m_Cache = LabeledNew<DownloadCache>(kMemFile);
    // An existing folder's own index file gets the refreshed expiration, which the opening below reads.
    if (DirectoryExists(GetCacheFolder(name, false).c_str()))
    {
        // The name has to be set first, since WriteCacheInfo finds the folder through it. The
        // index is still empty, so the oldest time is written as 0 until the scan rewrites the
        // file.
        m_Cache->SetName(name);
        m_Cache->WriteCacheInfo(true);
    }
    // The limit and the append flag are in place before Open starts the index thread.
    m_Cache->SetMaximumBytes(maximumBytes);
    m_Cache->SetAppendFlag(appendFlag);
    m_Cache->Open(name, true);
}

void CachingManager::ReleaseEntry(const std::string& path)
{
    if (m_Cache != nullptr)
        m_Cache->ReleaseEntry(path);
}

CachingManager& GetCachingManager()
{
    // The lock covers creation only, not later use of the reference. Callers must therefore be
    // done with the manager before DestroyCachingManager runs.
    ScopedMutexLock lock(CachingManagerMutex());
    return *s_CachingManager.Get();
}

void DestroyCachingManager()
{
    ScopedMutexLock lock(CachingManagerMutex());
    s_CachingManager.Destroy();
}
