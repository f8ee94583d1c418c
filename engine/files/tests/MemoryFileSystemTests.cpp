/*
 * Checks the in-memory file system behind "mem:" paths: its naming, sharing, deleting, listing and
 * moving rules, and above all when it is mounted. The fixture fetches the handler through
 * GetFileSystem, and the tests then use the same path helpers and entries as for disk files.
 * Mounting matters because an unmounted handler leaves "mem:" paths to the local one, which would
 * create real folders on disk. Deleting the last node unmounts it unless a hold is taken with
 * RetainMemoryFileSystem, and the last test sets two threads against each other on that rule.
 */
#include "FilesTestSupport.h"

#include "engine/files/FileAccessor.h"
#include "engine/files/FileOperations.h"
#include "engine/files/MemoryFileSystem.h"

#include <atomic>
#include <set>
#include <thread>

using namespace filestest;

namespace
{
// Keeps a plain pointer to the handler. Tests go on using it after an unmount, so it relies on the
// FileSystem keeping the object beyond that point.
class MemoryFiles : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Memory = GetFileSystem()->GetMemoryFileSystem();
    }
    bool Put(const char* path, const std::string& text)
    {
        return WriteWholeFile(text.data(), text.size(), path);
    }
    std::set<std::string> List(const char* path, bool recursive, uint32_t flags = 0)
    {
        FileEntryInfoList list(kMemFile);
        // The listing itself must succeed here, so tests that expect a missing folder call
        // Enumerate directly.
        EXPECT_TRUE(GetFileSystem()->Enumerate(path, list, recursive, flags));
        std::set<std::string> paths;
        for (size_t i = 0; i < list.size(); ++i)
            paths.insert(list[i].path);
        return paths;
    }
    bool Mounted() { return GetFileSystem()->IsMounted((FileSystemHandler*)m_Memory); }
    MemoryFileSystem* m_Memory = nullptr;
};

TEST_F(MemoryFiles, NamesAreCaseInsensitiveAndListedInLowerCase)
{
    ASSERT_TRUE(Put("mem:/Bundles/A.bin", "bundle bytes"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(text, "mem:/bundles/a.bin"));
    EXPECT_EQ(text, "bundle bytes");
    EXPECT_EQ(GetPathSize("mem:/BUNDLES/a.BIN"), 12u);
    // The folder "bundles" is not in the list: a folder that exists only as part of a file's path
    // has no entry of its own.
    EXPECT_EQ(List("mem:/", true), std::set<std::string>{"mem:/bundles/a.bin"});
    // The key is the path without its scheme and without slashes at either end, in lower case.
    // Different spellings of a name therefore meet in one node.
    EXPECT_EQ(m_Memory->GetKey("mem://Bundles/A.bin/"), "bundles/a.bin");
    FileSystemEntry entry("mem:/Bundles/A.bin");
    EXPECT_TRUE(entry.GetFileSystem()->GetModificationTime(entry).IsZero());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_STREQ(entry.GetFileSystem()->GetName(), "Memory");
}

TEST_F(MemoryFiles, WritersMayJoinReadersButReadersMayNotJoinAWriter)
{
    ASSERT_TRUE(Put("mem:/f", "12345"));
    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath("mem:/f", kFileOpenRead));
    EXPECT_EQ(m_Memory->GetNodeState("mem:/f"), MemoryFileSystem::kNodeOpenForReading);
    FileAccessor writer;
    // The reader is already open and does not stop the writer. From here on the node counts as
    // open for writing, which refuses both the second reader and the second writer.
    ASSERT_TRUE(writer.OpenPath("mem:/f", kFileOpenAppend));
    EXPECT_TRUE(IsPathLocked("mem:/f"));
    FileAccessor secondReader;
    EXPECT_FALSE(secondReader.OpenPath("mem:/f", kFileOpenRead));
    FileAccessor secondWriter;
    EXPECT_FALSE(secondWriter.OpenPath("mem:/f", kFileOpenWrite));
    uint64_t count = 0;
    EXPECT_TRUE(writer.Write(1, "6", &count));
    writer.Close();
    // The reader still holds the data, so the node stays open until it closes.
    EXPECT_EQ(m_Memory->GetNodeState("mem:/f"), MemoryFileSystem::kNodeOpenForWriting);
    reader.Close();
    EXPECT_EQ(m_Memory->GetNodeState("mem:/f"), MemoryFileSystem::kNodeClosed);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(text, "mem:/f"));
    EXPECT_EQ(text, "123456");
}

TEST_F(MemoryFiles, DeleteTellsChildrenFromNamesThatOnlyBeginAlike)
{
    FileSystemEntry dir("mem:/dir");
    ASSERT_TRUE(dir.MakeDirectory());
    EXPECT_FALSE(dir.MakeDirectory());
    ASSERT_TRUE(Put("mem:/dir2", "x"));
    // In byte order '-' comes before '/' and '2' after it, so these two neighbours sort on either
    // side of the children "dir/...". A test on the bare prefix "dir" would take both for
    // children.
    ASSERT_TRUE(Put("mem:/dir-old", "x"));
    EXPECT_TRUE(dir.Delete(false)); // empty: dir2 and dir-old are no children
    EXPECT_TRUE(FileExists("mem:/dir2"));

    ASSERT_TRUE(dir.MakeDirectory());
    ASSERT_TRUE(Put("mem:/dir/x", "x"));
    ASSERT_TRUE(Put("mem:/dir/sub/y", "y"));
    // "sub" is missing because it was not made with MakeDirectory; only the path of "sub/y"
    // implies it.
    EXPECT_EQ(List("mem:/dir", false), (std::set<std::string>{"mem:/dir/x"}));
    EXPECT_FALSE(dir.Delete(false));
    EXPECT_TRUE(dir.Delete(true));
    EXPECT_FALSE(FileExists("mem:/dir/x"));
    EXPECT_TRUE(FileExists("mem:/dir2"));
    EXPECT_TRUE(FileExists("mem:/dir-old"));
    FileSystemEntry root("mem:/");
    EXPECT_FALSE(root.Delete(true)); // the root is never deleted
}

TEST_F(MemoryFiles, EnumerationListsDirectChildrenOrTheWholeTree)
{
    FileSystemEntry("mem:/dir").MakeDirectory();
    ASSERT_TRUE(Put("mem:/dir/a.tmp", "x"));
    ASSERT_TRUE(Put("mem:/dir/deep/b", "x"));
    ASSERT_TRUE(Put("mem:/dir2", "x"));
    ASSERT_TRUE(Put("mem:/top", "x"));
    EXPECT_EQ(List("mem:/", false), (std::set<std::string>{"mem:/dir", "mem:/dir2", "mem:/top"}));
    // The made folder counts as one of the five, together with a.tmp, deep/b, dir2 and top; "deep"
    // is only implied and does not count.
    EXPECT_EQ(List("mem:/", true).size(), 5u);
    EXPECT_EQ(List("mem:/dir", false), (std::set<std::string>{"mem:/dir/a.tmp"}));
    EXPECT_EQ(List("mem:/dir", true), (std::set<std::string>{"mem:/dir/a.tmp", "mem:/dir/deep/b"}));
    EXPECT_EQ(List("mem:/dir", true, kEnumerateSkipTmpFiles), (std::set<std::string>{"mem:/dir/deep/b"}));
    FileEntryInfoList list(kMemFile);
    EXPECT_FALSE(GetFileSystem()->Enumerate("mem:/nothing", list, false, 0));
}

TEST_F(MemoryFiles, MoveReplacesClosedFilesOnlyAndKeepsOpenReadersWorking)
{
    ASSERT_TRUE(Put("mem:/a", "aaa"));
    ASSERT_TRUE(Put("mem:/b", "bbb"));
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath("mem:/b", kFileOpenReadWrite));
    FileSystemEntry a("mem:/a");
    FileSystemEntry b("mem:/b");
    // The target is open for writing, so replacing it would pull the data from under the writer.
    // The move is refused and "a" stays where it is.
    EXPECT_FALSE(a.GetFileSystem()->Move(a, b));
    writer.Close();

    FileAccessor reader;
    ASSERT_TRUE(reader.OpenPath("mem:/a", kFileOpenRead));
    FileSystemEntry c("mem:/new/c");
    // An open reader does not hold the source back, and the folder "new" need not be made first.
    EXPECT_TRUE(a.Move(c, 0));
    EXPECT_FALSE(FileExists("mem:/a"));
    char buffer[4];
    uint64_t count = 0;
    // The reader was opened under the old name and still reads the data, so it depends on the data
    // and not on the path.
    EXPECT_TRUE(reader.ReadAt(0, 3, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "aaa");
    std::string text;
    ASSERT_TRUE(ReadWholeFile(text, "mem:/new/c"));
    EXPECT_EQ(text, "aaa");
    // Memory files are not copied inside the memory file system.
    FileSystemEntry d("mem:/d");
    EXPECT_FALSE(c.Copy(d, 0));
}

TEST_F(MemoryFiles, DeletingTheLastFileUnmountsTheMemoryFileSystem)
{
    ASSERT_TRUE(Put("mem:/only", "x"));
    EXPECT_TRUE(Mounted());
    EXPECT_TRUE(DeletePath("mem:/only", false));
    EXPECT_FALSE(Mounted());
    // The handler is out of the mount list but still answers.
    EXPECT_TRUE(m_Memory->IsEmpty());
    // With the handler unmounted, "mem:" paths belong to the local handler again.
    FileSystemEntry entry("mem:/x");
    EXPECT_STREQ(entry.GetFileSystem()->GetName(), "Local");
}

TEST_F(MemoryFiles, AHeldMemoryFileSystemStaysMountedWhenItEmpties)
{
    FileSystem* fs = GetFileSystem();
    // Without this hold the delete two lines down would unmount the handler, as in the test
    // before, and CreateDirectory would then go to the disk.
    fs->RetainMemoryFileSystem();
    ASSERT_TRUE(Put("mem:/other", "x"));
    EXPECT_TRUE(DeletePath("mem:/other", false));
    EXPECT_TRUE(Mounted());
    EXPECT_TRUE(CreateDirectory("mem:/download"));
    EXPECT_TRUE(DirectoryExists("mem:/download"));
    // This is where a folder that fell through to the local handler would show up.
    EXPECT_FALSE(PathExists(AppRoot() + "/mem:"));
    EXPECT_TRUE(RemovePath("mem:/download"));
    EXPECT_TRUE(Mounted());
    fs->ReleaseMemoryFileSystem();
    // With the hold released and nothing stored, the explicit call is free to unmount.
    EXPECT_TRUE(fs->UnmountMemoryFileSystemIfEmpty());
    EXPECT_FALSE(Mounted());
}

// One thread keeps emptying the memory file system (each delete of its last file unmounts it) while another
// creates download folders under a hold. No folder may fall through to the local handler, where it would
// appear as a "mem:" folder in the current directory.
TEST_F(MemoryFiles, UnmountingOnEmptyNeverLetsAHeldFolderFallThroughToDisk)
{
    FileSystem* fs = GetFileSystem();
    // Fixes the place where a misrouted "mem:" folder would land, so that the check at the end
    // looks in the right spot.
    FileSystem::SetCurrentDirectory(AppRoot().c_str());
    std::atomic<bool> done{false};
    std::atomic<int> misplaced{0};
    std::thread emptier(
        [&]
        {
            // Runs until the downloader has finished its passes, so the unmounting goes on for the
            // whole of its work.
            while (!done)
            {
                // Brings the handler back after the unmount caused by the previous round's delete;
                // the results of this thread's calls are ignored, as only the other thread's view
                // counts.
                fs->GetMemoryFileSystem();
                WriteWholeFile("x", 1, "mem:/churn");
                DeletePath("mem:/churn", false);
            }
        });
    std::thread downloader(
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                // The hold has to come before the entry and stay until the folder is removed.
                // Taken later, it would leave a gap in which the other thread could unmount the
                // handler.
                fs->RetainMemoryFileSystem();
                FileSystemEntry folder("mem:/dl");
                // Each pass can count twice: once for a wrong handler and once for a file that is
                // not found after writing.
                if (folder.GetFileSystem() != (FileSystemHandler*)fs->GetMemoryFileSystemHandler())
                    ++misplaced;
                folder.MakeDirectory();
                WriteWholeFile("data", 4, "mem:/dl/__data");
                if (!FileExists("mem:/dl/__data"))
                    ++misplaced;
                RemovePath("mem:/dl");
                fs->ReleaseMemoryFileSystem();
            }
            done = true;
        });
    downloader.join();
    emptier.join();
    EXPECT_EQ(misplaced.load(), 0);
    EXPECT_FALSE(PathExists(AppRoot() + "/mem:"));
    // Clears away what a failed run would leave, so it cannot disturb later tests.
    RemoveTree(AppRoot() + "/mem:");
}
} // namespace
