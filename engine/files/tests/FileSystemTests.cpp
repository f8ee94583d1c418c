/*
 * Checks how the file system picks a handler for a path and how work then reaches an open file.
 * FakeArchiveHandler keeps its files in a map, and opening one builds a MemoryFile that travels in
 * the entry's handler data until Close. The tests mount that handler directly, put it in a
 * HandlerChain, or have it created through installer callbacks. Those callbacks share the
 * s_Installer state, which the DataArchive fixture resets before each of its tests. The last part
 * wraps a recording file in an entry and compares the log of calls that reached it.
 */
#include "FilesTestSupport.h"

#include "engine/core/memory/LabeledNew.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystemHandler.h"
#include "engine/files/HandlerChain.h"
#include "engine/files/MemoryFile.h"

#include <cstring>
#include <map>
#include <string>

using namespace filestest;

namespace
{
// A handler serving a fixed set of read-only files below a prefix, enough to stand for a mounted archive.
class FakeArchiveHandler : public FileSystemHandler
{
public:
    explicit FakeArchiveHandler(const std::string& prefix) : m_Prefix(prefix) {}

    // Keys are complete paths, prefix included, because lookups use the entry's path unchanged.
    std::map<std::string, std::string> files;

    // Serves reads only. An unknown path or another mode returns false before the entry is
    // touched, so it keeps the binding it came with.
    bool Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t) override
    {
        auto it = files.find(entry.Path());
        if (it == files.end() || mode != kFileOpenRead)
            return false;
        // The extra byte keeps the allocation above zero for an empty file. It is not part of the
        // content: "hello" allocates 6 bytes, copies 5 and reports 5.
        void* bytes = TORVO_MALLOC(kMemFile, it->second.size() + 1);
        std::memcpy(bytes, it->second.data(), it->second.size());
        SingleBlockMemoryFileData* data =
            LabeledNew<SingleBlockMemoryFileData>(kMemFile, kMemFile, bytes, it->second.size(), true);
        MemoryFile* file = LabeledNew<MemoryFile>(kMemFile, kMemFile, data, kFileOpenRead);
        // The creator's reference is dropped only once the MemoryFile has been built on the data,
        // which is still read through that file after this method returns.
        data->Release(kMemFile);
        // From here on the entry's accessor is this handler, even if the open came in through a
        // chain.
        BindEntry(entry);
        entry.SetHandlerData(file);
        return true;
    }
    bool ReadAt(FileSystemEntry& e, uint64_t p, uint64_t s, void* b, uint64_t* c) override
    {
        // Handler data is null when nothing is open, so a read on such an entry fails instead of
        // reaching a file.
        return File(e) != nullptr && File(e)->ReadAt(p, s, b, c);
    }
    bool Read(FileSystemEntry& e, uint64_t s, void* b, uint64_t* c) override
    {
        return File(e) != nullptr && File(e)->Read(s, b, c);
    }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry& e) override
    {
        // Clearing the handler data after the delete makes later reads on this entry return false
        // rather than use the destroyed file.
        LabeledDelete(File(e), kMemFile);
        e.SetHandlerData(nullptr);
        return true;
    }
    // Needs an opened entry, as Position does: the file is used directly, without the null test of
    // the reads.
    bool Seek(FileSystemEntry& e, int64_t o, FileOrigin origin) override { return File(e)->Seek(o, origin); }
    uint64_t Position(FileSystemEntry& e) override { return File(e)->Position(); }
    bool Truncate(FileSystemEntry&, uint64_t) override { return false; }
    // Answers from the map and not from the open file, so an entry that was only bound has a size
    // too. An unknown path gives 0.
    uint64_t Size(FileSystemEntry& e) override
    {
        auto it = files.find(e.Path());
        return it != files.end() ? it->second.size() : 0;
    }
    bool HandlesPath(const char* path) override
    {
        // A plain text prefix test with no check for a component boundary: the prefix "/p" accepts
        // "/p/a" and also "/pq".
        return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    std::string MakeAbsolute(const char* path) override { return path; }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    const char* GetName() override { return "Archive"; }
    bool IsDirectory(FileSystemEntry&) override { return false; }
    bool MakeDirectory(FileSystemEntry&) override { return false; }
    bool Delete(FileSystemEntry&, bool) override { return false; }
    bool Lock(FileSystemEntry&, int32_t) override { return false; }
    // Adds each file below the entry's path at whatever depth, and ignores the remaining
    // arguments. No match still returns true with the list unchanged.
    bool Enumerate(FileSystemEntry& entry, FileEntryInfoList& list, bool, uint32_t*, uint32_t) override
    {
        for (auto& file : files)
        {
            // With start position 0, rfind can only match at the beginning, which makes it a
            // prefix test. The added slash keeps siblings out: "/p" lists "/p/a" but not "/p2/a".
            if (file.first.rfind(std::string(entry.Path()) + "/", 0) != 0)
                continue;
            FileEntryInfo& info = list.emplace_back();
            CopyFilePath(info.path, file.first.c_str());
        }
        return true;
    }
    bool Exists(FileSystemEntry& e) override { return files.count(e.Path()) != 0; }

private:
    static IFile* File(FileSystemEntry& e) { return static_cast<IFile*>(e.GetHandlerData()); }
    std::string m_Prefix;
};

// Installer state for the data-archive tests.
std::string s_InstallerArchiveFolder;
// Makes CreateFakeArchive return null, which is how a failed install is simulated.
bool s_InstallerFails = false;
// Counts handlers actually created; a simulated failure leaves it unchanged.
int s_InstallerCreated = 0;

// The second argument is ignored, so the text the tests write to the archive file on disk is never
// parsed here. The single file served is named after the mount point, which is why the tests look
// for inside.txt directly in the data folder.
FileSystemHandler* CreateFakeArchive(const char* mountPoint, const char*)
{
    if (s_InstallerFails)
        return nullptr;
    ++s_InstallerCreated;
    FakeArchiveHandler* handler = LabeledNew<FakeArchiveHandler>(kMemFile, mountPoint);
    handler->files[std::string(mountPoint) + "/inside.txt"] = "hello";
    return handler;
}

void DestroyFakeArchive(FileSystemHandler* handler)
{
    // Uses the same memory label as the allocation in CreateFakeArchive; the two must stay paired.
    LabeledDelete(handler, kMemFile);
}

class FileSystemCore : public FileSystemTest
{
};

TEST_F(FileSystemCore, EntryPathsAreCutAt1039CharactersAndMarked)
{
    // The longest path that still fits. The next case is one character longer and loses just its
    // last character.
    const std::string exact(1039, 'a');
    FileSystemEntry fits(exact.c_str());
    EXPECT_EQ(std::strlen(fits.Path()), 1039u);
    EXPECT_FALSE(fits.IsPathTruncated());

    const std::string longer(1040, 'b');
    FileSystemEntry cut(longer.c_str());
    EXPECT_EQ(std::string(cut.Path()), longer.substr(0, 1039));
    EXPECT_TRUE(cut.IsPathTruncated());
    // A copy keeps the mark, since its path is just as wrong.
    FileSystemEntry copy(cut);
    EXPECT_TRUE(copy.IsPathTruncated());

    FileSystem::SetCurrentDirectory(longer.c_str());
    EXPECT_EQ(std::strlen(FileSystem::GetCurrentDirectory()), 1039u);
    // The setter returns the directory it replaces, so this also shows that the cut text was what
    // had been stored.
    EXPECT_EQ(FileSystem::SetCurrentDirectory("/x"), longer.substr(0, 1039));
}

TEST_F(FileSystemCore, BackslashesBecomeSlashesAndFileNamesAreTheLastComponent)
{
    FileSystemEntry entry("C:\\a\\b");
    EXPECT_STREQ(entry.Path(), "C:/a/b");
    EXPECT_STREQ(entry.GetFileName(), "b");
    FileSystemEntry mixed("dir\\name");
    EXPECT_STREQ(mixed.GetFileName(), "name");
    FileSystemEntry plain("justaname");
    EXPECT_STREQ(plain.GetFileName(), "justaname");

    // The handler is the one of the path as written: a prefix spelled with a backslash is not the
    // mounted prefix, though the stored path then reads like it.
    FakeArchiveHandler prefixed("pre:/");
    ASSERT_TRUE(GetFileSystem()->Mount(&prefixed));
    FileSystemEntry slashed("pre:/x");
    FileSystemEntry backslashed("pre:\\x");
    EXPECT_EQ(slashed.GetFileSystem(), &prefixed);
    EXPECT_STREQ(backslashed.Path(), "pre:/x");
    EXPECT_EQ(backslashed.GetFileSystem(), GetFileSystem()->GetRootHandler());
    // Both entries let go of their handlers before the unmount, since one of them is bound to a
    // handler living on this test's stack.
    backslashed.Reset();
    slashed.Reset();
    EXPECT_TRUE(GetFileSystem()->Unmount(&prefixed));
}

TEST_F(FileSystemCore, WithoutMountsTheLocalHandlerServesEveryPath)
{
    // The last two paths look like mount prefixes, but nothing is mounted in the fresh file
    // system, so they are ordinary local paths.
    for (const char* path : {"/etc/passwd", "relative/file", "mem:/not-mounted", "archive:/x"})
    {
        FileSystemEntry entry(path);
        ASSERT_NE(entry.GetFileSystem(), nullptr) << path;
        EXPECT_STREQ(entry.GetFileSystem()->GetName(), "Local") << path;
    }
}

TEST_F(FileSystemCore, MountingTwiceIsRefusedAndTheLastMountedHandlerWins)
{
    FileSystem* fs = GetFileSystem();
    const std::string root = MakeScratchFolder("mounts");
    // Both handlers live on the stack and cover the same folder, so order alone decides between
    // them. They have to be unmounted before the test returns, because the fixture destroys the
    // file system only after they are gone.
    SeamLocalHandler first(root);
    SeamLocalHandler second(root);
    EXPECT_TRUE(fs->Mount(&first));
    EXPECT_FALSE(fs->Mount(&first));
    EXPECT_FALSE(fs->Mount(nullptr));
    EXPECT_EQ(fs->FindHandler((root + "/x").c_str()), &first);
    EXPECT_TRUE(fs->Mount(&second));
    EXPECT_EQ(fs->FindHandler((root + "/x").c_str()), &second);
    EXPECT_EQ(fs->FindHandler("/elsewhere"), fs->GetRootHandler());

    EXPECT_TRUE(fs->Unmount(&second));
    EXPECT_FALSE(fs->Unmount(&second));
    EXPECT_EQ(fs->FindHandler((root + "/x").c_str()), &first);
    // One copy was in the list: after one unmount the root serves the folder again.
    EXPECT_TRUE(fs->Unmount(&first));
    EXPECT_EQ(fs->FindHandler((root + "/x").c_str()), fs->GetRootHandler());
}

TEST_F(FileSystemCore, MakeAbsoluteUsesMountedHandlersThenTheLocalRules)
{
    FileSystem* fs = GetFileSystem();
    // Called for its effect alone: without it, as an earlier test shows, a mem:/ path is served by
    // the local handler.
    fs->GetMemoryFileSystem();
    EXPECT_EQ(fs->MakeAbsolute("mem:/a/b"), "mem:/a/b");
    EXPECT_TRUE(fs->IsAbsolute("mem:/a"));
    EXPECT_EQ(fs->MakeAbsolute("rel/x"), "rel/x"); // empty current directory
    FileSystem::SetCurrentDirectory("/data/folder");
    EXPECT_EQ(fs->MakeAbsolute("rel/x"), "/data/folder/rel/x");
    EXPECT_EQ(fs->MakeAbsolute("/abs"), "/abs");
    // The test environment sets HOME before the tests run, so getenv has a value to build the
    // string from.
    EXPECT_EQ(fs->MakeAbsolute("~/x"), std::string(getenv("HOME")) + "/x");
    EXPECT_FALSE(fs->IsAbsolute("rel"));
}

TEST(FileTime, PacksSecondsIntoItsTwoHalves)
{
    const int64_t seconds = 0x0000123456789ABCll;
    const FileTime t = FileTime::FromSeconds(seconds);
    // The low 32 bits of the seconds go to the upper half and the high 32 bits to the lower:
    // 0x00001234 and 0x56789ABC change places. Comparing raw values therefore does not order
    // times.
    EXPECT_EQ(t.value, 0x56789ABC00001234ull);
    EXPECT_EQ(t.ToSeconds(), seconds);
    EXPECT_TRUE(FileTime().IsZero());
}

class DataArchive : public FileSystemTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, so that each test mounts its archive into a new file system
        // without leftover mounts.
        FileSystemTest::SetUp();
        s_InstallerFails = false;
        s_InstallerCreated = 0;
        DataArchiveInstaller installer = {&CreateFakeArchive, &DestroyFakeArchive};
        SetDataArchiveInstaller(&installer);
        m_DataFolder = MakeScratchFolder("Data");
        // Only the path is prepared. Each test writes the file itself if it needs one, since a
        // missing archive is a case of its own.
        m_ArchivePath = m_DataFolder + "/data.torvo3d";
    }
    void TearDown() override
    {
        // The installer is set through a free function and not on the file system object, so it is
        // cleared here to keep the fake callbacks from reaching other suites.
        SetDataArchiveInstaller(nullptr);
        FileSystemTest::TearDown();
    }
    std::string m_DataFolder;
    std::string m_ArchivePath;
};

TEST_F(DataArchive, ChainServesArchiveFilesAndDiskFilesUnderTheDataFolder)
{
    ASSERT_TRUE(WriteText(m_ArchivePath, "archive"));
    ASSERT_TRUE(WriteText(m_DataFolder + "/ondisk.txt", "disk!"));
    FileSystem* fs = GetFileSystem();
    fs->MountDataArchive(m_DataFolder.c_str(), m_ArchivePath.c_str());
    ASSERT_NE(fs->GetDataArchive(), nullptr);
    EXPECT_STREQ(fs->GetRootHandler()->GetName(), "Chain");

    const std::string inside = m_DataFolder + "/inside.txt";
    // PathExists asks the operating system directly. As the file is not on disk, the size and text
    // below can only come from the archive.
    EXPECT_FALSE(PathExists(inside));
    FileSystemEntry archived(inside.c_str());
    EXPECT_TRUE(archived.Exists());
    EXPECT_EQ(archived.Size(), 5u);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(text, inside.c_str()));
    EXPECT_EQ(text, "hello");

    // The archive does not have this name, so the chain has to go on to the disk handler.
    ASSERT_TRUE(ReadWholeFile(text, (m_DataFolder + "/ondisk.txt").c_str()));
    EXPECT_EQ(text, "disk!");
    EXPECT_TRUE(FileExists((m_DataFolder + "/ondisk.txt").c_str()));
    EXPECT_FALSE(FileExists((m_DataFolder + "/nowhere.txt").c_str()));

    // Enumeration asks every handler of the chain.
    std::set<std::string> items;
    ListFolder(m_DataFolder.c_str(), 0, items);
    EXPECT_EQ(items.count(inside), 1u);
    EXPECT_EQ(items.count(m_DataFolder + "/ondisk.txt"), 1u);
}

TEST_F(DataArchive, SecondMountIsReportedAndKeepsTheFirst)
{
    ASSERT_TRUE(WriteText(m_ArchivePath, "archive"));
    FileSystem* fs = GetFileSystem();
    fs->MountDataArchive(m_DataFolder.c_str(), m_ArchivePath.c_str());
    FileSystemHandler* first = fs->GetDataArchive();
    // Capturing starts after the first mount, so the message found can only belong to the second.
    LogCapture log;
    fs->MountDataArchive(m_DataFolder.c_str(), m_ArchivePath.c_str());
    EXPECT_TRUE(log.Contains("Player data archive is already mounted!"));
    EXPECT_EQ(fs->GetDataArchive(), first);
    // A count of 1 shows that the second call stopped before asking the installer for another
    // handler.
    EXPECT_EQ(s_InstallerCreated, 1);
}

TEST_F(DataArchive, MissingArchiveIsSilentAndFailedInstallIsReported)
{
    FileSystem* fs = GetFileSystem();
    {
        LogCapture log;
        fs->MountDataArchive(m_DataFolder.c_str(), m_ArchivePath.c_str());
        // The archive file has not been written yet; its absence counts as normal and must not log
        // anything.
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(fs->GetDataArchive(), nullptr);
    }
    ASSERT_TRUE(WriteText(m_ArchivePath, "archive"));
    s_InstallerFails = true;
    LogCapture log;
    fs->MountDataArchive(m_DataFolder.c_str(), m_ArchivePath.c_str());
    EXPECT_TRUE(log.Contains("Failed to install Player data archive: " + m_ArchivePath + "!"));
    EXPECT_EQ(fs->GetDataArchive(), nullptr);
    // A failed install must leave the plain local handler as root, not a chain without an archive.
    EXPECT_STREQ(fs->GetRootHandler()->GetName(), "Local");
}

TEST(HandlerChain, AsksTheLastAddedHandlerFirstAndOwnersAnswerQueries)
{
    FakeArchiveHandler low("/p");
    FakeArchiveHandler high("/p");
    // The contents differ in length, so a size alone tells which handler answered: 5 for this one,
    // 4 for the same path in the other.
    low.files["/p/a"] = "low-a";
    low.files["/p/b"] = "low-only";
    high.files["/p/a"] = "high";
    HandlerChain chain;
    chain.AddHandler(&low);
    chain.AddHandler(&high);
    EXPECT_STREQ(chain.GetName(), "Chain");

    FileSystemEntry a;
    // Sets the path without choosing a handler; the bind that follows lets the chain do that.
    a.SetPathOnly("/p/a");
    chain.BindEntry(a);
    EXPECT_EQ(chain.Size(a), 4u); // the later handler owns /p/a
    FileSystemEntry b;
    b.SetPathOnly("/p/b");
    chain.BindEntry(b);
    EXPECT_EQ(chain.Size(b), 8u);
    EXPECT_TRUE(chain.Exists(b));

    // Opening re-binds the entry to the handler that opened it.
    ASSERT_TRUE(chain.Open(a, kFileOpenRead, 0));
    EXPECT_EQ(a.GetFileSystem(), &high);
    char buffer[8] = {};
    uint64_t count = 0;
    // Goes through the entry's own accessor and no longer through the chain, which works only
    // because the open bound the entry to the handler holding the file.
    EXPECT_TRUE(a.GetAccessor()->Read(a, 8, buffer, &count));
    // Eight bytes were requested but the file has 4, so the string is built from the returned
    // count.
    EXPECT_EQ(std::string(buffer, count), "high");
    a.GetAccessor()->Close(a);

    FileEntryInfoList list(kMemFile);
    uint32_t counter = 0;
    FileSystemEntry folder;
    folder.SetPathOnly("/p");
    EXPECT_TRUE(chain.Enumerate(folder, list, false, &counter, 0));
    // Two files from one handler and one from the other. The path both contain is listed twice, as
    // the chain does not merge duplicates.
    EXPECT_EQ(list.size(), 3u); // every handler enumerates into the list
    // This entry was bound but never opened, so there is no file to read, while closing it still
    // succeeds.
    EXPECT_FALSE(chain.Read(b, 1, buffer, &count));
    EXPECT_TRUE(chain.Close(b));
}
} // namespace

namespace
{
// An open file that records which of its operations ran, with their positions.
class RecordingFile : public IFile
{
public:
    // The log is borrowed and must outlive the file, because the destructor writes to it as well.
    explicit RecordingFile(std::string* log) : m_Log(log) {}
    ~RecordingFile() override { *m_Log += "destroyed;"; }

    bool IsOpen() override { return true; }
    bool Close() override
    {
        *m_Log += "close;";
        return true;
    }
    // Like the other transfers, claims the full size was moved but leaves the buffer alone. Only
    // the routing of calls is under test, not data.
    bool ReadAt(uint64_t position, uint64_t size, void*, uint64_t* count) override
    {
        *m_Log += "readAt " + std::to_string(position) + ";";
        *count = size;
        return true;
    }
    bool Read(uint64_t size, void*, uint64_t* count) override
    {
        *m_Log += "read;";
        *count = size;
        return true;
    }
    bool WriteAt(uint64_t position, uint64_t size, const void*, uint64_t* count) override
    {
        *m_Log += "writeAt " + std::to_string(position) + ";";
        *count = size;
        return true;
    }
    bool Write(uint64_t size, const void*, uint64_t* count) override
    {
        *m_Log += "write;";
        *count = size;
        return true;
    }
    bool Seek(int64_t offset, FileOrigin) override
    {
        *m_Log += "seek " + std::to_string(offset) + ";";
        return true;
    }
    uint64_t Position() override { return 0; }
    bool Truncate(uint64_t length) override
    {
        *m_Log += "truncate " + std::to_string(length) + ";";
        return true;
    }
    // An arbitrary value that the test can recognise as having come from this file. The call is
    // not logged.
    uint64_t Size() override { return 99; }

private:
    std::string* m_Log;
};
} // namespace

// An already open file used through an accessor: each positioned operation reaches the file's positioned
// one, the plain ones its plain ones; closing destroys the adapter, and the file only when it owns it.
TEST(IFileAdapter, ForwardsEachOperationToItsKindAndClosesWhatItOwns)
{
    // Each round has its own log and file, so the owned and the borrowed case cannot mix their
    // records.
    for (const bool owns : {true, false})
    {
        std::string log;
        RecordingFile* file = LabeledNew<RecordingFile>(kMemFile, &log);
        FileSystemEntry entry = WrapFileInEntry(kMemFile, file, owns);
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileOpenReadWrite));
        char buffer[8] = {};
        uint64_t count = 0;
        // The two positioned calls use different offsets, so a swapped or lost position would show
        // up in the log.
        EXPECT_TRUE(accessor.WriteAt(40, 4, buffer, &count));
        EXPECT_TRUE(accessor.ReadAt(12, 8, buffer, &count));
        EXPECT_TRUE(accessor.Write(2, buffer, &count));
        EXPECT_TRUE(accessor.Read(3, buffer, &count));
        EXPECT_EQ(99u, accessor.Size());
        EXPECT_TRUE(accessor.Close());
        // An owned file is closed and then destroyed. A borrowed one sees neither call, so its log
        // ends with the last read.
        EXPECT_EQ(owns ? "writeAt 40;readAt 12;write;read;close;destroyed;"
                       : "writeAt 40;readAt 12;write;read;",
                  log)
            << (owns ? "owned" : "not owned");
        // A file that was not owned still belongs to the test. It is deleted after the comparison,
        // since its destructor adds to the log.
        if (!owns)
            LabeledDelete(file, kMemFile);
    }
}
