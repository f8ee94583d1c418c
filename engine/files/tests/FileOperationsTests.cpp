/*
 * Tests copying, moving, locking and reading files through file system entries, above all what a
 * move leaves behind when one of its steps fails. The fixture mounts a handler over one folder
 * that records its operations and can be told to fail a rename, an open or a delete; a second
 * folder is served by the ordinary local handler. Moves inside the first folder stay within one
 * handler, while moves between the two, or from memory, have to copy. Failure settings stay in
 * force until changed, and the fixture makes a new handler for each test.
 */
#include "FilesTestSupport.h"

#include "engine/files/FileAccessor.h"
#include "engine/files/FileOperations.h"
#include "engine/files/MemoryFileSystem.h"

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace filestest;

namespace
{
// A scratch folder served by a seam handler, and a plain local folder beside it.
class FileOperations : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_SeamDir = MakeScratchFolder("seam");
        m_PlainDir = MakeScratchFolder("plain");
        m_Seam = std::make_unique<SeamLocalHandler>(m_SeamDir);
        ASSERT_TRUE(GetFileSystem()->Mount(m_Seam.get()));
    }
    void TearDown() override
    {
        // Mounting passed a bare pointer while the fixture keeps ownership, so the handler is
        // unmounted before it is destroyed.
        GetFileSystem()->Unmount(m_Seam.get());
        m_Seam.reset();
        FileSystemTest::TearDown();
    }
    std::string Seam(const std::string& name) const { return m_SeamDir + "/" + name; }
    std::string Plain(const std::string& name) const { return m_PlainDir + "/" + name; }
    // A folder with three files, one of them named "stuck".
    void MakeFolder(const std::string& path)
    {
        // The folder must not exist yet. A failed ASSERT in a helper leaves only the helper, and
        // the calling test carries on.
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        ASSERT_TRUE(WriteText(path + "/a.txt", "alpha"));
        ASSERT_TRUE(WriteText(path + "/stuck", "stuck"));
        ASSERT_TRUE(WriteText(path + "/z.txt", "zulu"));
    }
    void ExpectFolder(const std::string& path)
    {
        // Compares contents and not mere existence, because a rollback may have had to write these
        // files anew.
        EXPECT_EQ(ReadText(path + "/a.txt"), "alpha");
        EXPECT_EQ(ReadText(path + "/stuck"), "stuck");
        EXPECT_EQ(ReadText(path + "/z.txt"), "zulu");
    }

    std::string m_SeamDir;
    std::string m_PlainDir;
    std::unique_ptr<SeamLocalHandler> m_Seam;
};

bool WriteMemoryFile(const char* path, const std::string& text)
{
    // The memory file system has to be mounted before this is called, which the tests do by
    // calling GetMemoryFileSystem first.
    return WriteWholeFile(text.data(), text.size(), path);
}

TEST_F(FileOperations, CopyOfAFolderTreeOverwritesInsideAnExistingDestination)
{
    MakeFolder(Plain("src"));
    ASSERT_EQ(::mkdir(Plain("src/sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteText(Plain("src/sub/deep"), "deep"));
    ASSERT_EQ(::mkdir(Plain("dst").c_str(), 0755), 0);
    // This file already exists in the destination, so the copy has to turn "old" into "alpha"
    // while also adding the files and the subfolder that are not there.
    ASSERT_TRUE(WriteText(Plain("dst/a.txt"), "old"));
    FileSystemEntry from(Plain("src").c_str());
    FileSystemEntry to(Plain("dst").c_str());
    EXPECT_TRUE(from.Copy(to, 0));
    ExpectFolder(Plain("dst"));
    EXPECT_EQ(ReadText(Plain("dst/sub/deep")), "deep");
}

TEST_F(FileOperations, CopyWithTheSkipFlagAnswersWhetherTheSourceExists)
{
    ASSERT_TRUE(WriteText(Plain("f"), "x"));
    FileSystemEntry from(Plain("f").c_str());
    FileSystemEntry to(Plain("g").c_str());
    // With this flag nothing is copied; the result only says whether the source is there, so true
    // does not mean that the destination exists.
    EXPECT_TRUE(from.Copy(to, kFileCopySkipWhenSourceExists));
    EXPECT_FALSE(PathExists(Plain("g")));
    FileSystemEntry missing(Plain("missing").c_str());
    EXPECT_FALSE(missing.Copy(to, kFileCopySkipWhenSourceExists));
}

TEST_F(FileOperations, MoveInsideOneHandlerRenamesWithoutCopying)
{
    ASSERT_TRUE(WriteText(Seam("a"), "data"));
    FileSystemEntry from(Seam("a").c_str());
    FileSystemEntry to(Seam("b").c_str());
    EXPECT_TRUE(from.Move(to, 0));
    EXPECT_EQ(m_Seam->copyCalls, 0);
    // A single recorded operation shows that the rename did the whole job, with no delete of the
    // source afterwards.
    ASSERT_EQ(m_Seam->operations.size(), 1u);
    EXPECT_EQ(m_Seam->operations[0], "move " + Seam("a") + " " + Seam("b"));
    EXPECT_EQ(ReadText(Seam("b")), "data");
}

struct RenameFailureCase
{
    FileSystemError error;
    bool fallsBackToCopy;
};

TEST_F(FileOperations, OnlyCrossDeviceAndUnsupportedRenamesFallBackToCopying)
{
    // A missing source or denied access ends the move at once and leaves everything in place. The
    // other two errors only say that a rename cannot do it, so a copy followed by a delete is
    // tried.
    const RenameFailureCase cases[] = {
        {kFileSystemErrorAccessDenied, false},
        {kFileSystemErrorNotFound, false},
        {kFileSystemErrorDifferentFileSystems, true},
        {kFileSystemErrorNotSupported, true},
    };
    for (const RenameFailureCase& c : cases)
    {
        // Written anew for each case, since a move that falls back to copying takes the source
        // away; the destination is unlinked so that an earlier result cannot count for this case.
        ASSERT_TRUE(WriteText(Seam("src"), "payload"));
        ::unlink(Seam("dst").c_str());
        m_Seam->failMoveWith = c.error;
        m_Seam->copyCalls = 0;
        FileSystemEntry from(Seam("src").c_str());
        FileSystemEntry to(Seam("dst").c_str());
        EXPECT_EQ(from.Move(to, 0), c.fallsBackToCopy) << "error " << c.error;
        EXPECT_EQ(m_Seam->copyCalls, c.fallsBackToCopy ? 1 : 0) << "error " << c.error;
        EXPECT_EQ(PathExists(Seam("dst")), c.fallsBackToCopy) << "error " << c.error;
        EXPECT_EQ(PathExists(Seam("src")), !c.fallsBackToCopy) << "error " << c.error;
    }
}

TEST_F(FileOperations, MoveFromMemoryToLocalCopiesThenRemovesTheMemoryFile)
{
    FileSystem* fs = GetFileSystem();
    // Called only to have the memory file system mounted; without it the "mem:" path would have no
    // handler.
    fs->GetMemoryFileSystem();
    ASSERT_TRUE(WriteMemoryFile("mem:/m.bin", "from memory"));
    FileSystemEntry from("mem:/m.bin");
    FileSystemEntry to(Plain("m.bin").c_str());
    EXPECT_TRUE(from.Move(to, 0));
    EXPECT_EQ(ReadText(Plain("m.bin")), "from memory");
    EXPECT_FALSE(fs->GetMemoryFileSystemHandler()->Exists(from));
    // The delete left the memory file system empty, so it was unmounted.
    EXPECT_FALSE(fs->IsMounted((FileSystemHandler*)fs->GetMemoryFileSystemHandler()));
}

TEST_F(FileOperations, ReplacingMoveMakesTheBackupAndDropsItAfterwards)
{
    FileSystem* fs = GetFileSystem();
    fs->GetMemoryFileSystem();
    ASSERT_TRUE(WriteMemoryFile("mem:/Bundles/A.bin", "new contents"));
    ASSERT_TRUE(WriteText(Seam("target"), "old contents"));
    // Spelled in lower case although the file was written as "Bundles/A.bin": paths in memory are
    // matched without regard to case.
    FileSystemEntry from("mem:/bundles/a.bin");
    FileSystemEntry to(Seam("target").c_str());
    EXPECT_TRUE(from.Move(to, kFileMoveReplaceWithBackup));
    EXPECT_EQ(ReadText(Seam("target")), "new contents");
    EXPECT_FALSE(PathExists(Seam("target.bak")));
    // The old file is renamed aside before the copy and its backup deleted after it, so the old
    // contents exist under one name or the other until the new ones are complete.
    const std::vector<std::string> expected = {"move " + Seam("target") + " " + Seam("target.bak"),
                                               "delete " + Seam("target.bak")};
    EXPECT_EQ(m_Seam->operations, expected);
}

TEST_F(FileOperations, ReplacingMoveRestoresTheDestinationWhenTheCopyFails)
{
    GetFileSystem()->GetMemoryFileSystem();
    ASSERT_TRUE(WriteMemoryFile("mem:/a.bin", "new contents"));
    ASSERT_TRUE(WriteText(Seam("target"), "old contents"));
    // Opening the destination for writing fails, which happens after the old file has been renamed
    // to "target.bak"; the move has to put it back.
    m_Seam->failOpenName = "target";
    LogCapture log;
    FileSystemEntry from("mem:/a.bin");
    FileSystemEntry to(Seam("target").c_str());
    EXPECT_FALSE(from.Move(to, kFileMoveReplaceWithBackup));
    EXPECT_EQ(ReadText(Seam("target")), "old contents");
    EXPECT_FALSE(PathExists(Seam("target.bak")));
    // The source is removed only after a successful copy, so a failed move leaves it available for
    // another try.
    EXPECT_TRUE(FileExists("mem:/a.bin"));
    EXPECT_TRUE(log.Messages().empty()); // everything was restored: nothing to report
}

TEST_F(FileOperations, BackupThatCannotBeDeletedIsReportedAndKept)
{
    ASSERT_TRUE(WriteText(Plain("source"), "new"));
    ASSERT_TRUE(WriteText(Seam("target"), "old"));
    m_Seam->failDeletePath = Seam("target.bak");
    LogCapture log;
    FileSystemEntry from(Plain("source").c_str());
    FileSystemEntry to(Seam("target").c_str());
    // The new file is in place by the time the backup's delete fails, so the move still counts as
    // done: true, a log line, and the old contents left in "target.bak".
    EXPECT_TRUE(from.Move(to, kFileMoveReplaceWithBackup));
    EXPECT_EQ(ReadText(Seam("target")), "new");
    EXPECT_EQ(ReadText(Seam("target.bak")), "old");
    EXPECT_TRUE(log.Contains("Unable to delete backup after file move operation from '" + Plain("source") +
                             "' to '" + Seam("target") + "'."));
}

// A move by copy whose copy fails part-way removes what it wrote; when that removal fails too, it says so.
// The source stays where it was either way.
TEST_F(FileOperations, FailedCopyWhoseDestinationCannotBeRemovedIsReported)
{
    MakeFolder(Plain("folder"));
    m_Seam->failOpenName = "z.txt"; // the folder and its first files are written, then a write fails
    // Makes the cleanup fail as well, so the half-written folder stays and the move has to report
    // it.
    m_Seam->failDeletePath = Seam("moved");
    FileSystemEntry from(Plain("folder").c_str());
    FileSystemEntry to(Seam("moved").c_str());
    {
        LogCapture log;
        EXPECT_FALSE(from.Move(to, 0));
        EXPECT_TRUE(log.Contains("Unable to cleanup copied data after failed file move operation from '" +
                                 Plain("folder") + "' to '" + Seam("moved") + "'."));
    }
    ExpectFolder(Plain("folder"));
    EXPECT_TRUE(PathExists(Seam("moved")));

    // With a destination that can be removed the failure is silent and leaves nothing behind.
    m_Seam->failDeletePath.clear();
    // A second capture, so that the message of the first attempt does not count. The copy still
    // fails on "z.txt"; only the removal works again, and it also takes what the first attempt
    // left.
    LogCapture quiet;
    EXPECT_FALSE(from.Move(to, 0));
    EXPECT_TRUE(quiet.Messages().empty());
    EXPECT_FALSE(PathExists(Seam("moved")));
    ExpectFolder(Plain("folder"));
}

TEST_F(FileOperations, FolderMoveWhoseSourceCannotBeRemovedRestoresItFromTheDestination)
{
    // Same handler, rename unsupported: the folder itself is removed after the copy.
    MakeFolder(Seam("folder"));
    // The refused rename forces a copy within the same handler, after which the source folder is
    // deleted file by file until "stuck" stops it.
    m_Seam->failMoveWith = kFileSystemErrorNotSupported;
    m_Seam->failDeletePath = Seam("folder/stuck");
    LogCapture log;
    FileSystemEntry from(Seam("folder").c_str());
    FileSystemEntry to(Seam("moved").c_str());
    EXPECT_FALSE(from.Move(to, 0));
    // Files deleted before the failure must be back: they are restored from the finished copy,
    // which is removed only afterwards.
    ExpectFolder(Seam("folder"));
    EXPECT_FALSE(PathExists(Seam("moved")));
    EXPECT_TRUE(log.Contains("Unable to delete source data after file move operation from '" +
                             Seam("folder") + "' to '" + Seam("moved") + "'"));
}

TEST_F(FileOperations, FolderMoveAcrossHandlersRestoresTheSourceWhenTheRenamedAsideCopyCannotBeRemoved)
{
    MakeFolder(Seam("folder"));
    // Across handlers the source is first renamed to "folder.tmp" and deleted under that name, so
    // the failure has to be set on the renamed path.
    m_Seam->failDeletePath = Seam("folder.tmp/stuck");
    LogCapture log;
    FileSystemEntry from(Seam("folder").c_str());
    FileSystemEntry to(Plain("moved").c_str());
    // The copy succeeds and the delete does not, so the source is written back from the
    // destination and the destination is dropped.
    EXPECT_FALSE(from.Move(to, 0));
    ExpectFolder(Seam("folder"));
    EXPECT_FALSE(PathExists(Plain("moved")));
    // What could not be removed stays beside the source and is reported.
    EXPECT_TRUE(PathExists(Seam("folder.tmp/stuck")));
    EXPECT_TRUE(log.Contains("Unable to delete '" + Seam("folder.tmp") + "'"));
}

TEST_F(FileOperations, FailedFolderRollbackKeepsTheDestinationAndSaysWhereTheDataIs)
{
    MakeFolder(Seam("folder"));
    m_Seam->failDeletePath = Seam("folder.tmp/stuck");
    // Reading "a.txt" for the first copy must still work, so that the destination is complete by
    // the time the restore fails.
    m_Seam->failOpenName = "a.txt"; // writes only: the restore cannot write a.txt back
    LogCapture log;
    FileSystemEntry from(Seam("folder").c_str());
    FileSystemEntry to(Plain("moved").c_str());
    EXPECT_FALSE(from.Move(to, 0));
    // After a failed restore the destination is the one complete copy, so it has to survive even
    // though the move returns false; the log says where it is.
    ExpectFolder(Plain("moved"));
    EXPECT_TRUE(log.Contains("Error while rolling data back after failed file move operation from '" +
                             Seam("folder") + "' to '" + Plain("moved") + "'. Backup is located at '" +
                             Plain("moved") + "'"));
}

TEST_F(FileOperations, WritesThatFailOnCloseAreFailures)
{
    // On Linux, /dev/full can be opened for writing, but data that reaches it is refused with a
    // no-space error, which gives a full disk without filling one.
    ASSERT_EQ(::symlink("/dev/full", Plain("full").c_str()), 0);
    EXPECT_FALSE(WriteWholeFile("abc", 3, Plain("full").c_str()));

    {
        LogCapture log;
        File file;
        ASSERT_TRUE(file.Open(Plain("full").c_str(), kFileOpenWrite));
        EXPECT_TRUE(file.Write("abc", 3)); // buffered
        // The three bytes fitted into the buffer, so the error shows only when Close flushes them.
        // A caller that ignores the result of Close would take the write for a success.
        EXPECT_FALSE(file.Close());
        EXPECT_TRUE(log.Contains("Closing file " + Plain("full")));
        // A failed Close still lets go of the file, so it is not to be closed a second time.
        EXPECT_FALSE(file.IsOpen());
    }

    // A move (by copy, across handlers) onto the full device fails, and the source stays where it was.
    ASSERT_TRUE(WriteText(Seam("x"), "payload"));
    FileSystemEntry from(Seam("x").c_str());
    FileSystemEntry to(Plain("full").c_str());
    EXPECT_FALSE(from.Move(to, 0));
    // The flush error must reach the move before it deletes the source; otherwise the payload
    // would be gone from both places.
    EXPECT_EQ(ReadText(Seam("x")), "payload");
}

TEST_F(FileOperations, FileOpenRetriesFiveTimesOnlyWhenAsked)
{
    m_Seam->failOpenName = "never";
    // By default the handler fails only opens for writing, and this test opens for reading.
    m_Seam->failOpenWritesOnly = false;
    File file;
    EXPECT_FALSE(file.Open(Seam("never").c_str(), kFileOpenRead, 0));
    EXPECT_EQ(m_Seam->openAttempts, 1);
    m_Seam->openAttempts = 0;
    EXPECT_FALSE(file.Open(Seam("never").c_str(), kFileOpenRead, 2));
    // Five is the number of attempts in all, the first one included; with 0 as the last argument
    // there was just one.
    EXPECT_EQ(m_Seam->openAttempts, 5);
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(FileOperations, FileReadsAndWritesTrackTheirPosition)
{
    File file;
    ASSERT_TRUE(file.Open(Plain("pos").c_str(), kFileOpenWrite));
    EXPECT_TRUE(file.Write("0123456789", 10));
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(Plain("pos").c_str(), kFileOpenRead));
    char buffer[16];
    // Ten bytes in the file and a start at 6 leave four, so asking for 16 gives a short count and
    // not an error. The position ends at 6 + 4 = 10.
    EXPECT_EQ(file.ReadAt(6, buffer, 16), 4u);
    EXPECT_EQ(file.GetPosition(), 10u);
    // The offset is given with the call, so it does not matter that the previous read ended at 10:
    // three bytes from offset 2 are "234".
    EXPECT_EQ(file.Read(2, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(file.Size(), 10u);
}

TEST_F(FileOperations, EntriesWithoutHandlersAndDoubleClosesAreHarmless)
{
    // An entry made without a path has no handler; its queries answer false or 0 instead of
    // reaching for one.
    FileSystemEntry nothing;
    EXPECT_FALSE(nothing.Exists());
    EXPECT_EQ(nothing.Size(), 0u);
    EXPECT_FALSE(nothing.Delete(true));
    FileAccessor accessor;
    // Closing what was never opened counts as success, so cleanup code can call Close without
    // checking first, and again after a failed Open.
    EXPECT_TRUE(accessor.Close());
    EXPECT_FALSE(accessor.Open(nothing, kFileOpenRead));
    EXPECT_TRUE(accessor.Close());
    uint64_t count = 0;
    EXPECT_FALSE(accessor.Read(1, &count, &count));
}

TEST_F(FileOperations, LockWithAnAccessorLetsItUseTheLockedFile)
{
    FileSystemEntry entry(Plain("locked").c_str());
    FileAccessor accessor;
    // Given an accessor, Lock also opens the file and hands it over, so that the holder of the
    // lock can write while others see the path as locked.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
    uint64_t count = 0;
    EXPECT_TRUE(accessor.Write(5, "hello", &count));
    EXPECT_TRUE(IsPathLocked(Plain("locked").c_str()));
    // Unlocking goes through the entry that took the lock and needs no accessor.
    EXPECT_TRUE(entry.Lock(kFileLockUnlock, nullptr));
    EXPECT_FALSE(IsPathLocked(Plain("locked").c_str()));
    EXPECT_EQ(ReadText(Plain("locked")), "hello");
}

TEST_F(FileOperations, MakeDirectoryTreeAndFolderSize)
{
    const std::string deep = Plain("x/y/z");
    EXPECT_TRUE(MakeDirectoryTree(deep.c_str()));
    EXPECT_TRUE(DirectoryExists(deep.c_str()));
    EXPECT_TRUE(MakeDirectoryTree(""));
    ASSERT_TRUE(WriteText(Plain("x/file"), "12345"));
    ASSERT_TRUE(WriteText(Plain("x/y/z/more"), "123"));
    // Counts files at every depth: 5 bytes in "x/file" and 3 in "x/y/z/more". The folders
    // themselves add nothing.
    EXPECT_EQ(GetFolderSizeRecursive(Plain("x").c_str()), 8u);
    EXPECT_EQ(GetFolderSizeRecursive(Plain("x/file").c_str()), 0u); // a plain file counts nothing
    EXPECT_EQ(GetFolderSizeRecursive(Plain("missing").c_str()), 0u);
    // Files of 10, 20 and 5 bytes, one of them two folders down.
    ASSERT_TRUE(MakeDirectoryTree(Plain("sizes/a/b").c_str()));
    ASSERT_TRUE(WriteText(Plain("sizes/ten"), std::string(10, 'x')));
    ASSERT_TRUE(WriteText(Plain("sizes/a/twenty"), std::string(20, 'y')));
    ASSERT_TRUE(WriteText(Plain("sizes/a/b/five"), std::string(5, 'z')));
    EXPECT_EQ(GetFolderSizeRecursive(Plain("sizes").c_str()), 35u);
    // "x/file" is a plain file, so no folder can be made below it and the whole call fails.
    EXPECT_FALSE(MakeDirectoryTree(Plain("x/file/sub").c_str()));
    LogCapture log;
    EXPECT_FALSE(CreateDirectory(Plain("x/file").c_str()));
    // CreateDirectory makes one level only, so a missing parent is an error here, where
    // MakeDirectoryTree would have created it.
    EXPECT_FALSE(CreateDirectory(Plain("nothere/sub").c_str()));
    // The local handler keeps no error text, so the line ends after "failed: ".
    EXPECT_TRUE(log.Contains("CreateDirectory '" + Plain("nothere/sub") + "' failed: \n"));
    uint8_t bytes[4] = {};
    // The start comes before the length: 4 bytes from offset 1 of "12345" are "2345".
    EXPECT_EQ(ReadFileBytes(Plain("x/file").c_str(), bytes, 1, 4), 4u);
    EXPECT_EQ(std::string((char*)bytes, 4), "2345");
    EXPECT_TRUE(ReadFileRange(Plain("x/file").c_str(), bytes, 0, 2));
    EXPECT_FALSE(ReadFileRange(Plain("none").c_str(), bytes, 0, 2));
}
} // namespace
