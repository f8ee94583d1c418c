/*
 * Exercises the download cache on a real folder tree: how entries are named, the small text files
 * that describe entries and caches, and the path of a download from a locked temporary folder into
 * the shared cache. From there it follows entries through indexing, expiry, eviction and renaming.
 * The cache root and the caching manager are shared by all the tests, so the fixture destroys the
 * manager and empties the root first. Indexing runs on a thread of its own, so a test that opens a
 * cache through the manager calls WaitForIndex before it looks at entries. Locks of other
 * downloads are played by forked child processes.
 */
#include "FilesTestSupport.h"

#include "engine/core/utilities/Format.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileOperations.h"
#include "engine/files/PlatformFiles.h"
#include "engine/files/Sha1.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace filestest;

namespace
{
int64_t Now()
{
    return (int64_t)std::time(nullptr);
}

const int64_t kDay = 86400;

class DownloadCacheTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // The manager goes before the tree is removed, because its caches may still have an index
        // thread reading those folders.
        DestroyCachingManager();
        RemoveTree(GetCacheRoot());
        SetCacheEntryNameAppendText("");
    }
    void TearDown() override
    {
        DestroyCachingManager();
        FileSystemTest::TearDown();
    }
    std::string SharedFolder() { return GetCacheRoot() + "/Shared"; }
    // An entry folder in the shared cache with an optional "__info" time and a content file.
    std::string MakeEntryFolder(const std::string& name, const int64_t* time, size_t contentBytes = 10)
    {
        const std::string folder = SharedFolder() + "/" + name;
        EXPECT_TRUE(MakeDirectoryTree(folder.c_str()));
        if (time != nullptr)
        {
            // With a null time no "__info" is written at all; the index then lists the entry with
            // time 0 instead of dropping it.
            EXPECT_GT(WriteEntryInfo(folder, {"__data"}, time), 0u);
        }
        EXPECT_TRUE(WriteText(folder + "/__data", std::string(contentBytes, 'd')));
        return folder;
    }
};

TEST(Sha1, KnownDigest)
{
    EXPECT_EQ(Sha1HexDigest("abc", 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(DownloadCacheTest, EntryNamesComeFromTheUrlTailBeforeTheQueryAndTheHash)
{
    DownloadCache cache;
    cache.SetAppendFlag(false);
    const std::string plain = cache.GetEntryName("http://host/path/a.bundle", nullptr);
    EXPECT_EQ(plain, Sha1HexDigest("a.bundle", 8));
    // The last path component is taken first and then cut before its query, so a '/' in the query
    // picks the tail; the former order (query first) is kept for finding entries of earlier builds.
    struct Case
    {
        // The URL is followed by the text whose SHA-1 digest must be the entry name, once for the
        // current order of cutting and once for the former one.
        const char* url;
        const char* tail;
        const char* formerTail;
    };
    const Case cases[] = {
        {"http://host/path/a.bundle", "a.bundle", "a.bundle"},
        {"http://host/path/a.bundle?v=3&x=y", "a.bundle", "a.bundle"},
        {"http://host/path/a.bundle?next=/b/c", "c", "a.bundle"},
        {"http://host/path/a.bundle?next=/b/c?d", "c", "a.bundle"},
        {"http://host/path/a.bundle?next=/b/", "", "a.bundle"},
        {"a.bundle?x", "a.bundle", "a.bundle"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(cache.GetEntryName(c.url, nullptr), Sha1HexDigest(c.tail, strlen(c.tail))) << c.url;
        EXPECT_EQ(cache.GetFormerEntryName(c.url, nullptr), Sha1HexDigest(c.formerTail, strlen(c.formerTail)))
            << c.url;
    }

    uint8_t zero[16] = {};
    EXPECT_EQ(cache.GetEntryName("http://host/path/a.bundle", zero), plain);
    uint8_t one[16] = {1};
    uint8_t two[16] = {2};
    const std::string withOne = cache.GetEntryName("http://host/a.bundle", one);
    EXPECT_NE(withOne, plain);
    EXPECT_NE(withOne, cache.GetEntryName("http://host/a.bundle", two));
    // A hash is appended as two hex digits per byte, first byte first: the 8 characters of
    // "a.bundle" plus 32 digits make the 40 hashed here.
    EXPECT_EQ(withOne, Sha1HexDigest("a.bundle01000000000000000000000000000000", 40));

    SetCacheEntryNameAppendText("-settings");
    cache.SetAppendFlag(true);
    // The append text is hashed with the name: 8 characters of "a.bundle" and 9 of "-settings"
    // give 17.
    EXPECT_EQ(cache.GetEntryName("http://host/a.bundle", nullptr), Sha1HexDigest("a.bundle-settings", 17));
}

TEST_F(DownloadCacheTest, EntryInfoTimesAre64BitAndOld32BitFilesStillRead)
{
    const std::string folder = GetCacheRoot() + "/info";
    ASSERT_TRUE(MakeDirectoryTree(folder.c_str()));
    const int64_t later = 5000000000ll; // past the 32-bit range
    // The layout is a line with -1, the time, the number of names and then one name per line. The
    // time needs 64 bits: cut to 32 bits, 5000000000 would come back as 705032704.
    const std::string expected = "-1\n5000000000\n2\n__data\nextra\n";
    EXPECT_EQ(WriteEntryInfo(folder, {"__data", "extra"}, &later), expected.size());
    EXPECT_EQ(ReadText(folder + "/__info"), expected);
    unsigned char attribute = 0;
    // getxattr returns the length of the value, so 1 means that the attribute is present and one
    // byte long; a missing attribute would give -1.
    EXPECT_EQ(::getxattr((folder + "/__info").c_str(), kBackupExclusionAttribute, &attribute, 1), 1);

    int64_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadEntryInfo(folder, &time, &names));
    EXPECT_EQ(time, later);
    EXPECT_EQ(names, (std::vector<std::string>{"__data", "extra"}));

    struct Case
    {
        const char* text;
        bool ok;
        int64_t time;
    };
    const Case cases[] = {
        {"-1\n1700000000\n1\n__data\n", true, 1700000000},
        {"5\n1700000000\n1\n__data\n", false, 0},  // not an entry file
        {"-1\n1700000000\n2\n__data\n", false, 0}, // the names run out
        {"-1\n", false, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteText(folder + "/__info", c.text));
        // Cleared for each case so that a time left by an earlier read cannot pass for the result
        // of this one.
        time = 0;
        EXPECT_EQ(ReadEntryInfo(folder, &time, &names), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(time, c.time);
        }
    }
    // Without names only the time is needed.
    ASSERT_TRUE(WriteText(folder + "/__info", "-1\n42\n2\n__data\n"));
    // The file announces two names and holds one. That fails when the caller asks for the names,
    // as in the third case above, but a null list stops the check at the time.
    EXPECT_TRUE(ReadEntryInfo(folder, &time, nullptr));
    EXPECT_EQ(time, 42);
    EXPECT_FALSE(ReadEntryInfo(GetCacheRoot() + "/none", &time, nullptr));
}

TEST_F(DownloadCacheTest, TheDefaultCacheIsSharedWithoutLimitPlainNamesAndCompressedBundles)
{
    CachingManager& manager = GetCachingManager();
    DownloadCache* cache = manager.GetCurrentCache();
    ASSERT_NE(cache, nullptr);
    cache->WaitForIndex();
    EXPECT_EQ(cache->GetName(), "Shared");
    EXPECT_EQ(cache->GetMaximumBytes(), INT64_MAX); // 2^63 - 1: no limit ever applies
    EXPECT_FALSE(cache->GetAppendFlag());           // entry names without the settings text
    EXPECT_TRUE(manager.GetCompressDownloads());
}

TEST_F(DownloadCacheTest, CacheInfoFiles)
{
    const std::string folder = GetCacheRoot() + "/c";
    ASSERT_TRUE(MakeDirectoryTree(folder.c_str()));
    struct Case
    {
        const char* text;
        bool ok;
        int64_t expiration;
        int64_t oldest;
    };
    // The expiration may stand alone, or be followed by a line with 1 and the oldest time. A 1
    // with no time after it fails, and so does a 0 followed by a time. A failed read still
    // delivers the expiration it got, 77 here, so callers must go by the result and not by the
    // values.
    const Case cases[] = {
        {"6000000000\n1\n1700000000\n", true, 6000000000ll, 1700000000},
        {"77\n", true, 77, -1},
        {"77\n1\n", false, 77, -1},
        {"77\n0\n5\n", false, 77, -1},
        {"", false, -1, -1},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteText(folder + "/__info", c.text));
        int64_t expiration = -1;
        int64_t oldest = -1;
        EXPECT_EQ(ReadCacheInfo(folder, &expiration, &oldest), c.ok) << c.text;
        EXPECT_EQ(expiration, c.expiration) << c.text;
        EXPECT_EQ(oldest, c.oldest) << c.text;
    }
}

// The steps a bundle download takes to write one entry.
std::string WriteEntryThroughTemp(DownloadCache& cache, const std::string& name, const std::string& content,
                                  bool* lockedWhileWriting)
{
    // Room is made before anything is written, with 64 bytes on top of the content. They cover the
    // information file, which for the single name "__data" and a ten-digit time takes 23 bytes.
    EXPECT_TRUE(cache.MakeRoom((int64_t)content.size() + 64));
    const std::string temp = CreateTempCacheFolder();
    EXPECT_FALSE(temp.empty());
    // Finding the prefix with a search that may only start at 0 is a starts-with test: the folder
    // must lie below Temp.
    EXPECT_EQ(temp.rfind(GetCacheRoot() + "/Temp/", 0), 0u);
    EXPECT_TRUE(SetPathFlags(temp.c_str(), kFileFlagTemporary | kFileFlagHidden,
                             kFileFlagTemporary | kFileFlagHidden));
    File lock;
    EXPECT_TRUE(lock.Open((temp + "/__lock").c_str(), kFileOpenWrite));
    // The lock comes before the first content byte, so a cleanup that runs at any point of the
    // download meets a locked folder and leaves it alone.
    EXPECT_TRUE(lock.Lock(kFileLockExclusive));
    EXPECT_TRUE(WriteWholeFile(content.data(), content.size(), (temp + "/__data").c_str()));
    const uint64_t infoBytes = WriteEntryInfo(temp, {"__data"});
    // A running download keeps its temporary folder.
    CleanTempCacheFolders();
    *lockedWhileWriting = IsPathLocked(temp.c_str()) && PathExists(temp + "/__data");
    EXPECT_TRUE(lock.Lock(kFileLockUnlock));
    lock.Close();
    // The lock file has to go before the move, because the folder is moved as a whole and "__lock"
    // would otherwise end up in the finished entry.
    EXPECT_TRUE(RemovePath((temp + "/__lock").c_str()));
    EXPECT_FALSE(cache.GetPath("", true).empty());
    // The entry's path is asked for with false, unlike the cache folder above: the entry folder
    // must not exist yet, since MoveCacheFolder refuses a destination that does.
    const std::string entry = cache.GetPath(name, false);
    EXPECT_TRUE(MoveCacheFolder(temp, entry));
    EXPECT_FALSE(PathExists(temp));
    // Marked in use before it is listed, so there is no moment at which MakeRoom could pick the
    // new entry for eviction.
    cache.MarkInUse(entry);
    cache.AddEntry(entry, infoBytes + content.size());
    return entry;
}

TEST_F(DownloadCacheTest, AnEntryGoesThroughTempLockAndMoveAndTheIndexFindsItAgain)
{
    CachingManager& manager = GetCachingManager();
    EXPECT_TRUE(manager.GetCompressDownloads());
    DownloadCache* cache = manager.GetCurrentCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetName(), "Shared");
    // The index is filled on another thread; counting entries before it has finished would give a
    // result that depends on timing.
    cache->WaitForIndex();
    EXPECT_TRUE(cache->IsIndexReady());

    const std::string name = cache->GetEntryName("http://host/bundles/level1.bundle?x=1", nullptr);
    bool locked = false;
    const std::string entry = WriteEntryThroughTemp(*cache, name, "bundle payload", &locked);
    EXPECT_TRUE(locked);
    EXPECT_EQ(entry, SharedFolder() + "/" + name);
    EXPECT_EQ(ReadText(entry + "/__data"), "bundle payload");
    EXPECT_FALSE(PathExists(entry + "/__lock"));
    EXPECT_TRUE(cache->IsInUse(entry));
    ASSERT_EQ(cache->GetEntries().size(), 1u);

    // A second manager's cache reads the index on its thread and finds the entry.
    manager.CreateCache("Shared", 1ll << 40, false);
    // The pointer is fetched again because CreateCache puts a new cache object in place. In-use
    // marks belong to the object, not to the disk, which is why the entry is no longer in use
    // further down.
    DownloadCache* reopened = manager.GetCurrentCache();
    reopened->WaitForIndex();
    const std::vector<CacheEntry> entries = reopened->GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, entry);
    EXPECT_EQ(entries[0].size, GetFolderSizeRecursive(entry.c_str()));
    // The 60 seconds leave slack for a slow run between writing the entry and this check.
    EXPECT_GT(entries[0].time, Now() - 60);
    EXPECT_EQ(reopened->GetBytesUsed(), (int64_t)entries[0].size);
    EXPECT_FALSE(reopened->IsInUse(entry));
    // The cache's own information file names the oldest entry.
    int64_t expiration = 0;
    int64_t oldest = 0;
    EXPECT_TRUE(ReadCacheInfo(SharedFolder(), &expiration, &oldest));
    EXPECT_EQ(oldest, entries[0].time);
    EXPECT_GT(expiration, Now() + DownloadCache::kDefaultExpirationDelay - 60);
    // Opening a cache whose folder exists refreshes that folder's information file, not one of the root.
    EXPECT_FALSE(PathExists(GetCacheRoot() + "/__info"));
}

TEST_F(DownloadCacheTest, CreatingACacheOnAnExistingFolderRefreshesItsExpiration)
{
    DestroyCachingManager();
    ASSERT_TRUE(MakeDirectoryTree(SharedFolder().c_str()));
    // An expiration of 1000 lies far in the past, so a value near the present plus the default
    // delay can only come from the refresh. The file must be in place before the manager is
    // created, because opening the cache is what refreshes it.
    ASSERT_TRUE(WriteText(SharedFolder() + "/__info", "1000\n1\n0\n"));
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    ASSERT_NE(cache, nullptr);
    cache->WaitForIndex();
    int64_t expiration = 0;
    int64_t oldest = -1;
    ASSERT_TRUE(ReadCacheInfo(SharedFolder(), &expiration, &oldest));
    EXPECT_GT(expiration, Now() + DownloadCache::kDefaultExpirationDelay - 60);
    EXPECT_EQ(oldest, 0);
    EXPECT_FALSE(PathExists(GetCacheRoot() + "/__info"));
}

TEST_F(DownloadCacheTest, AnEntryUnderTheFormerNameIsRenamedOnceWithItsIndexRecord)
{
    // The '/' inside the query makes the two names differ: the current order takes "v2" from this
    // URL, the former one "level1.bundle".
    const std::string url = "http://host/bundles/level1.bundle?from=/cdn/v2";
    uint8_t hash[16] = {7};
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    const std::string formerName = cache->GetFormerEntryName(url, hash);
    const std::string name = cache->GetEntryName(url, hash);
    ASSERT_NE(formerName, name);
    // One day old is recent enough to survive indexing and yet differs from the present, so the
    // later check shows that a rename keeps the recorded time and does not stamp a new one.
    const int64_t used = Now() - kDay;
    const std::string former = MakeEntryFolder(formerName, &used, 40);
    // The folder was made behind the cache's back; creating the cache again makes a new index run
    // that picks it up. The old pointer must not be used after this.
    GetCachingManager().CreateCache("Shared", INT64_MAX, false);
    cache = GetCachingManager().GetCurrentCache();
    cache->WaitForIndex();
    ASSERT_EQ(cache->GetEntries().size(), 1u);
    const int64_t bytes = cache->GetBytesUsed();

    EXPECT_TRUE(cache->RenameFormerEntry(url, hash));
    const std::string current = SharedFolder() + "/" + name;
    EXPECT_FALSE(PathExists(former));
    EXPECT_EQ(ReadText(current + "/__data"), std::string(40, 'd'));
    const std::vector<CacheEntry> entries = cache->GetEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, current);
    EXPECT_EQ(entries[0].time, used);
    EXPECT_EQ(cache->GetBytesUsed(), bytes);
    // Found once: nothing is left under the former name.
    EXPECT_FALSE(cache->RenameFormerEntry(url, hash));

    // A former entry whose current name is taken, or that is in use, stays.
    const std::string again = MakeEntryFolder(formerName, &used);
    EXPECT_FALSE(cache->RenameFormerEntry(url, hash));
    EXPECT_TRUE(PathExists(again));
    // With the current name free again, the in-use mark is the only thing left that can stop the
    // rename.
    RemoveTree(current);
    cache->MarkInUse(again);
    EXPECT_FALSE(cache->RenameFormerEntry(url, hash));
    EXPECT_TRUE(PathExists(again));
    // A URL whose query holds no '/' has one name: nothing to rename.
    EXPECT_FALSE(cache->RenameFormerEntry("http://host/bundles/level1.bundle?v=2", hash));
}

TEST_F(DownloadCacheTest, IndexingRemovesExpiredEntriesAndKeepsEntriesWithoutInfo)
{
    // 151 and 149 days lie on either side of the expiration limit, so the first entry is removed
    // and the second kept. The one-day margins keep the run time of the test from mattering.
    const int64_t expired = Now() - 151 * kDay;
    const int64_t recent = Now() - 149 * kDay;
    const std::string gone = MakeEntryFolder("expired", &expired);
    // The number after '@' in a folder name is read back as the entry's version, 7 here.
    const std::string kept = MakeEntryFolder("recent@7", &recent);
    const std::string noInfo = MakeEntryFolder("noinfo", nullptr);
    GetCachingManager().CreateCache("Shared", 1000000, false);
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    cache->WaitForIndex();
    EXPECT_FALSE(PathExists(gone));
    const std::vector<CacheEntry> entries = cache->GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, noInfo); // time 0 sorts first
    EXPECT_EQ(entries[0].time, 0);
    EXPECT_EQ(entries[1].path, kept);
    EXPECT_EQ(entries[1].version, 7);
    EXPECT_EQ(entries[1].time, recent);
}

TEST_F(DownloadCacheTest, MakingRoomEvictsTheOldestAndSkipsEntriesInUseOrLocked)
{
    DownloadCache cache;
    cache.Open("Shared", false);
    cache.SetMaximumBytes(1000);
    const int64_t older = Now() - 1000;
    const int64_t newer = Now() - 500;
    const std::string oldEntry = MakeEntryFolder("old", &older);
    const std::string newEntry = MakeEntryFolder("new", &newer);
    // The sizes are the ones reported here, not the ten bytes on disk, since the accounting goes
    // by what AddEntry was told. The newer entry is added first, so that insertion order cannot be
    // mistaken for age.
    cache.AddEntry(newEntry, 300);
    cache.AddEntry(oldEntry, 600);
    EXPECT_EQ(cache.GetBytesUsed(), 900);
    // 900 used plus 100 wanted is exactly the limit of 1000, which still fits, so nothing is
    // evicted.
    EXPECT_TRUE(cache.MakeRoom(100));
    EXPECT_TRUE(PathExists(oldEntry));

    {
        // In use: the newer entry goes instead, and that is not enough.
        cache.MarkInUse(oldEntry);
        // 900 + 500 is 400 over the limit. The old entry is protected, and removing the new one
        // leaves 600 + 500 = 1100, still too much. The call fails, but the eviction it made on the
        // way is not undone.
        EXPECT_FALSE(cache.MakeRoom(500));
        EXPECT_TRUE(PathExists(oldEntry));
        EXPECT_FALSE(PathExists(newEntry));
        EXPECT_EQ(cache.GetBytesUsed(), 600);
        cache.ReleaseEntry(oldEntry);
    }
    {
        // Locked: skipped as well.
        File lock;
        // The lock lasts until the end of this block, where the File goes out of scope; the same
        // request succeeds right after it.
        ASSERT_TRUE(lock.Open((oldEntry + "/__lock").c_str(), kFileOpenWrite));
        ASSERT_TRUE(lock.Lock(kFileLockExclusive));
        EXPECT_FALSE(cache.MakeRoom(500));
        EXPECT_TRUE(PathExists(oldEntry));
    }
    // Neither marked nor locked any more, the old entry goes and usage falls from 600 to 0,
    // leaving room for the 500.
    EXPECT_TRUE(cache.MakeRoom(500));
    EXPECT_FALSE(PathExists(oldEntry));
    EXPECT_EQ(cache.GetBytesUsed(), 0);
}

TEST_F(DownloadCacheTest, EvictionTakesTheOldestFirstAndEqualTimesInInsertionOrder)
{
    DownloadCache cache;
    cache.Open("Shared", false);
    cache.SetMaximumBytes(1000);
    const int64_t same = Now() - 100;
    const int64_t older = Now() - 200;
    const std::string a = MakeEntryFolder("a", &same);
    const std::string b = MakeEntryFolder("b", &same);
    const std::string c = MakeEntryFolder("c", &older);
    // Inserted before a although its folder was made later, so neither the name nor the order on
    // disk can settle the tie between equal times.
    cache.AddEntry(b, 300);
    cache.AddEntry(a, 300);
    cache.AddEntry(c, 300);
    // 900 used plus 600 wanted needs 500 freed: dropping one entry leaves 1200, dropping two
    // leaves 900, which fits, so the third stays.
    EXPECT_TRUE(cache.MakeRoom(600)); // c (oldest), then b (inserted before a)
    EXPECT_FALSE(PathExists(c));
    EXPECT_FALSE(PathExists(b));
    EXPECT_TRUE(PathExists(a));

    // A touched entry moves behind the others.
    const std::string d = MakeEntryFolder("d", &older);
    cache.AddEntry(d, 300);
    cache.TouchEntry(d, Now());
    // Two entries of 300 plus 700 make 1300, and removing one lands exactly on 1000. Without the
    // touch, d would be the older one and would go instead of a.
    EXPECT_TRUE(cache.MakeRoom(700));
    EXPECT_FALSE(PathExists(a));
    EXPECT_TRUE(PathExists(d));
}

// A child process locks "__lock" in a temporary folder; it either exits at once (a download that died) or
// waits until told to go (a download still running).
pid_t LockInChild(const std::string& lockPath, bool stayAlive, int* releasePipe)
{
    // One pipe tells the parent how the locking went, the other tells the child when to leave.
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
        // Non-blocking, so that a lock held elsewhere is reported as 0 through the pipe instead of
        // hanging both processes.
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
        if (::write(ready[1], &ok, 1) != 1)
            ::_exit(2);
        if (stayAlive)
        {
            char c;
            // Blocks until a byte arrives. The child holds its own copy of the write end, so
            // closing the parent's end does not wake it: the caller has to write.
            if (::read(release[0], &c, 1) < 0)
                ::_exit(3);
        }
        ::_exit(0);
    }
    char ok = 0;
    // Returns only after the child has tried to take the lock, so a caller that gets a pid back
    // knows that the lock was obtained.
    if (::read(ready[0], &ok, 1) != 1 || ok != 1)
        return -1;
    ::close(ready[0]);
    ::close(ready[1]);
    ::close(release[0]);
    *releasePipe = release[1];
    if (!stayAlive)
    {
        // Waits until the child is gone, because its lock is dropped when it exits; the caller can
        // test the folder at once.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    return pid;
}

TEST_F(DownloadCacheTest, TemporaryFoldersOfDeadDownloadsAreCleanedAndRunningOnesKept)
{
    const std::string dead = CreateTempCacheFolder();
    const std::string running = CreateTempCacheFolder();
    // Three states are compared: a lock file whose owner has exited, a lock that is still held,
    // and a folder with no lock file at all.
    const std::string unlocked = CreateTempCacheFolder();
    ASSERT_FALSE(dead.empty());
    ASSERT_NE(dead, running);
    ASSERT_TRUE(WriteText(dead + "/__data", "partial"));
    ASSERT_TRUE(WriteText(unlocked + "/__data", "partial"));

    int deadPipe = -1;
    int runningPipe = -1;
    ASSERT_GT(LockInChild(dead + "/__lock", false, &deadPipe), 0);
    const pid_t runner = LockInChild(running + "/__lock", true, &runningPipe);
    ASSERT_GT(runner, 0);
    ::close(deadPipe);

    EXPECT_TRUE(IsPathLocked(running.c_str()));
    // The "__lock" file is still there; what counts is whether a process holds the lock, not
    // whether the file exists.
    EXPECT_FALSE(IsPathLocked(dead.c_str()));
    CleanTempCacheFolders();
    EXPECT_FALSE(PathExists(dead));
    EXPECT_FALSE(PathExists(unlocked));
    EXPECT_TRUE(PathExists(running + "/__lock"));

    // Once the download is gone, its folder goes too.
    const char go = 1;
    ASSERT_EQ(::write(runningPipe, &go, 1), 1);
    // The write only asks the child to leave. Cleaning before it has exited could still find the
    // lock held and keep the folder.
    int status = 0;
    ::waitpid(runner, &status, 0);
    ::close(runningPipe);
    CleanTempCacheFolders();
    EXPECT_FALSE(PathExists(running));

    // The manager cleans abandoned folders when it starts.
    const std::string abandoned = CreateTempCacheFolder();
    ASSERT_TRUE(WriteText(abandoned + "/__lock", ""));
    // Called for its side effect: SetUp destroyed the manager, so this call creates it and runs
    // the cleanup.
    GetCachingManager();
    EXPECT_FALSE(PathExists(abandoned));
}

TEST_F(DownloadCacheTest, MovingOntoAnExistingEntryOrFromNowhereIsReported)
{
    const std::string from = CreateTempCacheFolder();
    const std::string to = SharedFolder() + "/exists";
    ASSERT_TRUE(MakeDirectoryTree(to.c_str()));
    LogCapture log;
    EXPECT_FALSE(MoveCacheFolder(from, to));
    EXPECT_TRUE(log.Contains(
        Format("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str())));
    // A refused move leaves the source untouched, so the downloaded data is not lost.
    EXPECT_TRUE(PathExists(from));
    const std::string missing = GetCacheRoot() + "/Temp/missing";
    EXPECT_FALSE(MoveCacheFolder(missing, SharedFolder() + "/new"));
    EXPECT_TRUE(
        log.Contains(Format("Unable to move cache folder '%s' to '%s': error code - %d", missing.c_str(),
                            (SharedFolder() + "/new").c_str(), (int)kFileSystemErrorNotFound)));
}

TEST_F(DownloadCacheTest, ATempFolderThatCannotBeCreatedIsReported)
{
    ASSERT_TRUE(MakeDirectoryTree(GetCacheRoot().c_str()));
    // A plain file with the folder's name blocks its creation whatever rights the test runs with,
    // which changed permissions would not do for root.
    ASSERT_TRUE(WriteText(GetCacheRoot() + "/Temp", "a file where the folder belongs"));
    LogCapture log;
    EXPECT_EQ(CreateTempCacheFolder(), "");
    EXPECT_TRUE(log.Contains("Failed to get Caching Temp directory!"));
}

TEST_F(DownloadCacheTest, DestroyingACacheStopsItsIndexThread)
{
    // Entries without an information file are never expired by the index, so the final count must
    // be 200 however often the indexing was cut short.
    for (int i = 0; i < 200; ++i)
        MakeEntryFolder(Format("entry%03d", i), nullptr, 1);
    for (int round = 0; round < 5; ++round)
    {
        GetCachingManager().CreateCache("Shared", 1000000, false);
        DestroyCachingManager(); // may stop the index half way
    }
    // The first call creates a new manager with its default cache, whose index is this time
    // allowed to finish and must see every folder.
    GetCachingManager().GetCurrentCache()->WaitForIndex();
    EXPECT_EQ(GetCachingManager().GetCurrentCache()->GetEntries().size(), 200u);
}
} // namespace
