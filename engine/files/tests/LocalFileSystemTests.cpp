/*
 * Runs the local file handler against real files in a fresh scratch folder for each fixture test,
 * going through four layers: FileSystemEntry, FileAccessor and File objects, path helpers such as
 * RemovePath, and the handler itself. Results are checked mostly from outside, with plain system
 * calls and the text helpers, so that a wrong answer from the tested layer cannot confirm itself.
 * Many tests make two calls that differ in one respect and expect different answers, for example
 * Read against ReadAt at the end of a file. The last fixture builds paths too long for an entry
 * and checks that the shorter path they are cut to is left alone.
 */
#include "FilesTestSupport.h"

#include "engine/core/utilities/Format.h"
#include "engine/files/FileAccessor.h"
#include "engine/files/FileOperations.h"
#include "engine/files/PlatformFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace filestest;

namespace
{
// Gives each test its own folder, so fixed names such as "a.txt" cannot meet files of another
// test. A derived fixture has to call this SetUp before it uses Path, because m_Dir is empty until
// then.
class LocalFiles : public FileSystemTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the scratch folder is created below the
        // root it works in.
        FileSystemTest::SetUp();
        m_Dir = MakeScratchFolder("local");
    }
    std::string Path(const char* name) const { return m_Dir + "/" + name; }
    std::string m_Dir;
};

bool HasBackupAttribute(const std::string& path)
{
    // The buffer holds one byte. An absent attribute, or a value longer than one byte, makes
    // getxattr return -1, so both count as not excluded; so does a single byte other than 1.
    unsigned char value = 0;
    return ::getxattr(path.c_str(), kBackupExclusionAttribute, &value, 1) == 1 && value == 1;
}

TEST(LocalFileSystemErrors, SystemErrorsMapToFileSystemErrors)
{
    EXPECT_EQ(FileSystemErrorFromErrno(0), kFileSystemErrorNone);
    EXPECT_EQ(FileSystemErrorFromErrno(EPERM), kFileSystemErrorAccessDenied);
    EXPECT_EQ(FileSystemErrorFromErrno(EACCES), kFileSystemErrorAccessDenied);
    EXPECT_EQ(FileSystemErrorFromErrno(ENOENT), kFileSystemErrorNotFound);
    EXPECT_EQ(FileSystemErrorFromErrno(EXDEV), kFileSystemErrorDifferentFileSystems);
    // An errno without an error of its own falls to Unknown instead of None, so a full disk is
    // still reported as a failure.
    EXPECT_EQ(FileSystemErrorFromErrno(ENOSPC), kFileSystemErrorUnknown);
    // The numeric values are pinned as well as the names: inserting an enumerator before one of
    // these would shift it and fail here.
    EXPECT_EQ((int)kFileSystemErrorAccessDenied, 9);
    EXPECT_EQ((int)kFileSystemErrorDifferentFileSystems, 10);
    EXPECT_EQ((int)kFileSystemErrorUnknown, 14);
}

TEST_F(LocalFiles, ReadWriteOpenCreatesAndEndOfFileDiffersBetweenReadAndReadAt)
{
    FileAccessor file;
    // The folder is new, so this open succeeds only if ReadWrite creates the file.
    ASSERT_TRUE(file.OpenPath(Path("rw.bin").c_str(), kFileOpenReadWrite));
    uint64_t count = 0;
    // The write leaves the position at 4, which is the end; the sequential read below therefore
    // has nothing to read.
    ASSERT_TRUE(file.Write(4, "abcd", &count));
    EXPECT_EQ(count, 4u);
    char buffer[8];
    // Sequential read at the end: false, count 0 and no error.
    EXPECT_FALSE(file.Read(4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.GetEntry().GetLastError(), kFileSystemErrorNone);
    // Positional read at the end: true with nothing read.
    EXPECT_TRUE(file.ReadAt(4, 4, buffer, &count));
    EXPECT_EQ(count, 0u);
    // A short read is also a success: 8 bytes are asked for at 1, 3 exist, and count tells the
    // caller how many arrived.
    EXPECT_TRUE(file.ReadAt(1, 8, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "bcd");
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close()); // harmless
}

// Positional reads of every size, small ones through the stream buffer and large ones straight from
// the file: each gives the file's bytes, written ones still in the stream buffer included, and leaves
// the stream just after what it read, so that a sequential read goes on from there.
TEST_F(LocalFiles, PositionalReadsOfAnySizeSeeWrittenBytesAndLeaveThePositionAfterThem)
{
    // Multiplying by 7 steps through all 26 letters, and i / 251 shifts the sequence by one letter
    // every 251 bytes. Index 251 gives (1757 + 1) % 26 = 16, 'q', where the plain sequence would
    // give 'p'. Data read from a wrong offset is thus less likely to match by chance.
    std::string content(70000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = (char)('a' + (i * 7 + i / 251) % 26);
    ASSERT_TRUE(WriteText(Path("big.bin"), content));
    struct Case
    {
        FileOpenMode mode;
        uint64_t position, size, expected;
    };
    // The fourth row runs past the end: 60000 + 20000 exceeds 70000, so 10000 bytes are expected.
    // The fifth starts exactly at the end and expects success with 0 bytes.
    const Case cases[] = {
        {kFileOpenRead, 10, 100, 100},       {kFileOpenRead, 5, 4096, 4096},
        {kFileOpenRead, 1000, 65536, 65536}, {kFileOpenRead, 60000, 20000, 10000},
        {kFileOpenRead, 70000, 8192, 0},     {kFileOpenReadWrite, 3, 30000, 30000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << (int)c.mode << " at " << c.position << ", " << c.size);
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(Path("big.bin").c_str(), c.mode));
        // A copy for each case, because the ReadWrite case changes the file and its expected bytes
        // must change with it.
        std::string expected = content;
        uint64_t count = 0;
        if (c.mode == kFileOpenReadWrite)
        {
            // Bytes written just before the read are still in the stream buffer.
            ASSERT_TRUE(file.WriteAt(c.position + 10, 5, "WRITE", &count));
            // For the ReadWrite row the five bytes land at 13 to 17, inside the range read from 3
            // on, so a read that went to the file without regard to the stream buffer would return
            // the old letters.
            expected.replace(c.position + 10, 5, "WRITE");
        }
        std::vector<char> buffer(c.size);
        ASSERT_TRUE(file.ReadAt(c.position, c.size, buffer.data(), &count));
        ASSERT_EQ(count, c.expected);
        EXPECT_EQ(std::string(buffer.data(), count), expected.substr(c.position, c.expected));
        EXPECT_EQ(file.Position(), c.position + count);
        char next[3] = {};
        // Kept before the next call, which overwrites count with its own result.
        const uint64_t after = c.position + count;
        // Where the positional read stopped at 70000, the sequential read has to answer false. In
        // the other rows it returns the three bytes that follow.
        EXPECT_EQ(file.Read(3, next, &count), after < expected.size());
        // substr accepts a start equal to the size and gives an empty string, but throws beyond
        // it; the clamp keeps a wrong position from ending the test with an exception.
        EXPECT_EQ(std::string(next, count), expected.substr(std::min<uint64_t>(after, expected.size()), 3));
        EXPECT_TRUE(file.Close());
    }
}

TEST_F(LocalFiles, AppendSeekAndTruncate)
{
    ASSERT_TRUE(WriteText(Path("a.txt"), "0123456789abcdefghij"));
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(Path("a.txt").c_str(), kFileOpenAppend));
        // Append places the stream at the end on opening, before anything has been written.
        EXPECT_EQ(file.Position(), 20u);
        uint64_t count = 0;
        // There is no explicit Close: the accessor goes out of scope at the brace, and the size of
        // 21 below shows that the byte had reached the file by then.
        EXPECT_TRUE(file.Write(1, "!", &count));
    }
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(Path("a.txt").c_str(), kFileOpenRead));
    EXPECT_EQ(file.Size(), 21u);
    // The offset is signed and added to the origin: 21 - 10 = 11. MemoryFile counts the other way
    // from the end, so offsets cannot be carried over between the two.
    ASSERT_TRUE(file.Seek(-10, kFileOriginEnd));
    EXPECT_EQ(file.Position(), 11u);
    ASSERT_TRUE(file.Seek(2, kFileOriginCurrent));
    EXPECT_EQ(file.Position(), 13u);
    ASSERT_TRUE(file.Seek(5, (FileOrigin)42)); // unknown origins count as the beginning
    EXPECT_EQ(file.Position(), 5u);
    file.Close();
    FileSystemEntry entry(Path("a.txt").c_str());
    // Truncate works on the path through the handler, with no open accessor; the one above is
    // closed first.
    EXPECT_TRUE(entry.GetFileSystem()->Truncate(entry, 3));
    EXPECT_EQ(ReadText(Path("a.txt")), "012");
}

TEST_F(LocalFiles, ReadWholeFileOfAnEmptyFileAndCopyOfAnEmptyFile)
{
    ASSERT_TRUE(WriteText(Path("empty"), ""));
    // The old text shows that reading an empty file replaces the string rather than leaving it as
    // it was.
    std::string text = "junk";
    EXPECT_TRUE(ReadWholeFile(text, Path("empty").c_str()));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(ReadWholeFile(text, Path("missing").c_str()));

    FileSystemEntry from(Path("empty").c_str());
    FileSystemEntry to(Path("empty-copy").c_str());
    // With no bytes to transfer, a copy could easily skip creating its target, hence the separate
    // check that the file exists.
    EXPECT_TRUE(from.Copy(to, 0));
    EXPECT_TRUE(PathExists(Path("empty-copy")));
    EXPECT_EQ(ReadText(Path("empty-copy")), "");
}

TEST_F(LocalFiles, GetParentAndFileName)
{
    LocalFileSystemPosix& local = *GetFileSystem()->GetLocalFileSystem();
    std::string parent;
    // Trailing separators are dropped before the last name is cut off, otherwise the parent of
    // "/a/b/c//" would come out as "/a/b/c".
    EXPECT_TRUE(local.GetParent("/a/b/c//", parent));
    EXPECT_EQ(parent, "/a/b");
    EXPECT_TRUE(local.GetParent("a\\b", parent));
    EXPECT_EQ(parent, "a");
    // The return value says whether a separator was found, not whether the parent has text: "/a"
    // gives true with an empty parent, while "name" gives false.
    EXPECT_TRUE(local.GetParent("/a", parent));
    EXPECT_EQ(parent, "");
    EXPECT_FALSE(local.GetParent("name", parent));
    // A forward slash takes precedence. The backslash separates only in a name without any slash,
    // so "x/y\z" keeps "y\z" whole.
    EXPECT_STREQ(local.GetFileName("x/y\\z"), "y\\z");
    EXPECT_STREQ(local.GetFileName("y\\z"), "z");
}

// One set of flags and the names, relative to the folder, that must survive it. Sets make the
// comparison independent of the order in which the folder is listed.
struct FilterCase
{
    uint32_t flags;
    std::set<std::string> kept;
};

TEST_F(LocalFiles, EnumerateFiltersByName)
{
    for (const char* name : {"notes.txt~", "a.TMP", "plain.txt", ".hidden"})
        ASSERT_TRUE(WriteText(Path(name), "x"));
    for (const char* name : {".git", "CVS", "cvsroot", "sub", "dir.tmp"})
        ASSERT_EQ(::mkdir(Path(name).c_str(), 0755), 0);
    ASSERT_TRUE(WriteText(Path("sub/inner.txt"), "x"));

    // The names are picked to sit on the edges of the rules. "cvsroot" survives where "CVS" is
    // dropped, so that rule compares the whole name; "a.TMP" is dropped whatever its case, but the
    // folder "dir.tmp" stays, as the rule is for files. Skipping files or directories leaves
    // ".hidden" and ".git" in the list: dot names go only with the hidden flags or the first rule.
    const FilterCase cases[] = {
        {0, {"notes.txt~", "a.TMP", "plain.txt", ".hidden", ".git", "CVS", "cvsroot", "sub", "dir.tmp"}},
        {kEnumerateSkipDotCvsAndTilde, {"a.TMP", "plain.txt", "cvsroot", "sub", "dir.tmp"}},
        {kEnumerateSkipTmpFiles,
         {"notes.txt~", "plain.txt", ".hidden", ".git", "CVS", "cvsroot", "sub", "dir.tmp"}},
        {kEnumerateSkipFiles, {".hidden", ".git", "CVS", "cvsroot", "sub", "dir.tmp"}},
        {kEnumerateSkipDirectories, {"notes.txt~", "a.TMP", "plain.txt", ".hidden", ".git"}},
        {kEnumerateSkipHiddenFiles | kEnumerateSkipHiddenDirectories,
         {"notes.txt~", "a.TMP", "plain.txt", "CVS", "cvsroot", "sub", "dir.tmp"}},
    };
    for (const FilterCase& c : cases)
    {
        std::set<std::string> items;
        // Only the folder itself is listed; "sub/inner.txt" is absent from the first row although
        // that row filters nothing.
        ListFolder(m_Dir.c_str(), c.flags, items);
        std::set<std::string> names;
        // Cuts off the folder and the slash after it, leaving the bare name.
        for (const std::string& item : items)
            names.insert(item.substr(m_Dir.size() + 1));
        EXPECT_EQ(names, c.kept) << "flags " << c.flags;
    }

    FileEntryInfoList all(kMemFile);
    ASSERT_TRUE(GetFileSystem()->Enumerate(m_Dir.c_str(), all, true, 0));
    bool sawInner = false;
    for (size_t i = 0; i < all.size(); ++i)
    {
        const std::string path = all[i].path;
        sawInner = sawInner || path == Path("sub/inner.txt");
        if (path == Path(".hidden"))
        {
            EXPECT_TRUE(all[i].isHidden);
        }
        if (path == Path("sub"))
        {
            EXPECT_TRUE(all[i].isDirectory);
        }
        EXPECT_FALSE(all[i].modificationTime.IsZero());
    }
    EXPECT_TRUE(sawInner);
    EXPECT_FALSE(GetFileSystem()->Enumerate(Path("missing").c_str(), all, false, 0));
}

TEST_F(LocalFiles, DeletingALinkToAFolderKeepsTheFolderContents)
{
    ASSERT_EQ(::mkdir(Path("target").c_str(), 0755), 0);
    ASSERT_TRUE(WriteText(Path("target/keep.txt"), "keep"));
    ASSERT_EQ(::symlink(Path("target").c_str(), Path("link").c_str()), 0);
    FileSystemEntry link(Path("link").c_str());
    EXPECT_TRUE(link.GetFileSystem()->IsSymbolicLink(link));
    FileSystemEntry target;
    ASSERT_TRUE(link.GetFileSystem()->ReadSymbolicLink(link, target));
    EXPECT_EQ(std::string(target.Path()), Path("target"));

    // Recursive on purpose: the link leads to a folder, and a delete that followed it would empty
    // the target.
    EXPECT_TRUE(link.Delete(true));
    EXPECT_FALSE(PathExists(Path("link")));
    EXPECT_EQ(ReadText(Path("target/keep.txt")), "keep");
}

TEST_F(LocalFiles, RecursiveDeleteAndNonRecursiveDeleteOfAFullFolder)
{
    ASSERT_EQ(::mkdir(Path("tree").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("tree/sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteText(Path("tree/sub/f"), "x"));
    // Refusing is not enough; the check after it makes sure that nothing below the folder was
    // removed before the refusal.
    EXPECT_FALSE(DeletePath(Path("tree").c_str(), false));
    EXPECT_TRUE(PathExists(Path("tree/sub/f")));
    EXPECT_TRUE(RemovePath(Path("tree").c_str()));
    EXPECT_FALSE(PathExists(Path("tree")));
    // The tree is gone by now, so this delete meets a missing path, which is a failure with its
    // own error rather than a silent success.
    FileSystemEntry missing(Path("tree").c_str());
    EXPECT_FALSE(missing.Delete(false));
    EXPECT_EQ(missing.GetLastError(), kFileSystemErrorNotFound);
}

TEST_F(LocalFiles, LocksAreSeenByOtherOpenFilesAndAnUnreadableFileCountsAsLocked)
{
    ASSERT_TRUE(WriteText(Path("lockme"), ""));
    File holder;
    ASSERT_TRUE(holder.Open(Path("lockme").c_str(), kFileOpenWrite));
    // Having the file open for writing does not lock it; only Lock does.
    EXPECT_FALSE(IsPathLocked(Path("lockme").c_str()));
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsPathLocked(Path("lockme").c_str()));
    EXPECT_TRUE(IsPathLocked(m_Dir.c_str())); // a folder is locked when a file below it is
    // A second exclusive lock through another entry is refused.
    FileSystemEntry other(Path("lockme").c_str());
    EXPECT_FALSE(other.Lock(kFileLockExclusive, nullptr));
    ASSERT_TRUE(holder.Lock(kFileLockUnlock));
    EXPECT_FALSE(IsPathLocked(Path("lockme").c_str()));

    // Closing the handle releases a lock it still holds.
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(holder.Close());
    EXPECT_FALSE(IsPathLocked(Path("lockme").c_str()));

    // A socket exists as a file but cannot be opened for reading.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("sock");
    // Strictly less, because strcpy also writes the terminating null into the fixed array.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket file at that path.
    ASSERT_EQ(::bind(fd, (sockaddr*)&address, sizeof(address)), 0);
    EXPECT_TRUE(IsPathLocked(socketPath.c_str()));
    ::close(fd);
}

TEST_F(LocalFiles, FlagsSetAndRemoveTheBackupExclusionAttribute)
{
    ASSERT_TRUE(WriteText(Path("backup"), "x"));
    const std::string path = Path("backup");
    // The second argument selects the flags to change and the third gives their new values. Here
    // both are switched on; Temporary is the one that brings the attribute, as Hidden alone has no
    // effect further down.
    EXPECT_TRUE(SetPathFlags(path.c_str(), kFileFlagTemporary | kFileFlagHidden,
                             kFileFlagTemporary | kFileFlagHidden));
    EXPECT_TRUE(HasBackupAttribute(path));
    // Clearing only Temporary leaves the attribute in place.
    EXPECT_TRUE(SetPathFlags(path.c_str(), kFileFlagTemporary, 0));
    EXPECT_TRUE(HasBackupAttribute(path));
    // Temporary set the attribute, yet clearing DontBackup removes it: both flags act on the same
    // attribute when set, but only DontBackup takes it away.
    EXPECT_TRUE(SetPathFlags(path.c_str(), kFileFlagDontBackup, 0));
    EXPECT_FALSE(HasBackupAttribute(path));
    EXPECT_TRUE(SetPathFlags(path.c_str(), kFileFlagHidden, kFileFlagHidden)); // no effect, true
    EXPECT_FALSE(HasBackupAttribute(path));
    // Removing an attribute that is absent is no failure.
    EXPECT_TRUE(SetBackupExclusion(path.c_str(), false));
    EXPECT_FALSE(SetBackupExclusion(Path("missing").c_str(), true));
    // A file system without extended attributes counts as success.
    EXPECT_TRUE(SetBackupExclusion("/proc/self/comm", true));
}

TEST_F(LocalFiles, FoldersComeFromTheApplicationRoot)
{
    LocalFileSystemiPhone& local = *GetFileSystem()->GetLocalFileSystem();
    EXPECT_EQ(local.GetApplicationPath(), AppRoot() + "/Bundle");
    EXPECT_EQ(local.GetApplicationFolder(), AppRoot() + "/Bundle");
    EXPECT_EQ(local.GetDataFolder(), AppRoot() + "/Bundle/Data");
    EXPECT_EQ(local.GetManagedFolder(), AppRoot() + "/Bundle/Data/Managed");
    EXPECT_EQ(local.GetCachesFolder(), AppRoot() + "/Library/Caches");
    EXPECT_EQ(GetLibraryFolder(), AppRoot() + "/Library");

    const std::string config = AppRoot() + "/.config/torvo3d";
    // The getter creates the folder and logs that only if it is missing, so any folder left from
    // before has to go first.
    RemoveTree(config);
    LogCapture log;
    EXPECT_EQ(local.GetUserConfigFolder(), config);
    EXPECT_TRUE(IsDir(config));
    EXPECT_TRUE(log.Contains("Creating user config folder: " + config));
    struct stat st;
    ASSERT_EQ(::stat(config.c_str(), &st), 0);
    // Only the owner may enter the folder or read it.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(local.GetUserDataFolder(), config);
}

TEST_F(LocalFiles, RenameAcrossDevicesFallsBackToCopying)
{
    struct stat here;
    struct stat shm;
    // Within one device the rename would simply succeed and the fallback would not run.
    if (::stat(m_Dir.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
        GTEST_SKIP() << "not on this machine: no second file system at /dev/shm";
    const std::string target = Format("/dev/shm/torvo_files_move_%d", (int)::getpid());
    ASSERT_TRUE(WriteText(Path("cross"), "payload"));
    FileSystemEntry from(Path("cross").c_str());
    FileSystemEntry to(target.c_str());
    // The handler only renames and reports the crossing. The copy and the removal of the source
    // come from the entry's Move below, which needs the source still in place after this failure.
    EXPECT_FALSE(from.GetFileSystem()->Move(from, to));
    EXPECT_EQ(from.GetLastError(), kFileSystemErrorDifferentFileSystems);
    EXPECT_TRUE(from.Move(to, 0));
    EXPECT_EQ(ReadText(target), "payload");
    EXPECT_FALSE(PathExists(Path("cross")));
    ::unlink(target.c_str());
}

// Paths longer than an entry holds are cut; acting on the cut path would touch another file.
class OverlongPaths : public LocalFiles
{
protected:
    void SetUp() override
    {
        LocalFiles::SetUp();
        // Folders of 200 characters until the path passes 1039 characters.
        std::string folder = m_Dir;
        // Stopping more than 100 characters short of the limit puts the cut inside the file name,
        // so m_Cut lies in the same folder as m_Long. With a limit of 1039 and a scratch path of
        // 60, the folder grows to 864, the long path has 1115 characters and the cut one ends
        // after 174 of the 250 'f'.
        while (folder.size() + 201 < kMaxFilePathLength - 100)
        {
            folder += "/" + std::string(200, 'd');
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        }
        m_Folder = folder;
        m_Long = folder + "/" + std::string(250, 'f');
        // The tests mean nothing unless the path really exceeds the limit, so this is checked
        // rather than assumed.
        ASSERT_GT(m_Long.size(), kMaxFilePathLength);
        m_Cut = m_Long.substr(0, kMaxFilePathLength);
        ASSERT_TRUE(WriteText(m_Long, "long"));
        // A real file waits at the cut path, so an operation that used the cut name would succeed
        // visibly and change or remove it.
        ASSERT_TRUE(WriteText(m_Cut, "victim"));
    }
    std::string m_Folder;
    std::string m_Long;
    std::string m_Cut;
};

TEST_F(OverlongPaths, DestructiveOperationsAnswerFalseAndLeaveTheCutPathAlone)
{
    FileSystemEntry entry(m_Long.c_str());
    // The entry remembers that its path was cut; its stored path alone looks like any other valid
    // one.
    ASSERT_TRUE(entry.IsPathTruncated());
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_FALSE(RemovePath(m_Long.c_str()));
    EXPECT_EQ(ReadText(m_Cut), "victim");

    const std::string other = Path("other");
    ASSERT_TRUE(WriteText(other, "other"));
    FileSystemEntry source(other.c_str());
    // The long path is tried as target and as source. As a target, the cut name would overwrite
    // the victim; as a source, it would move the victim away.
    EXPECT_FALSE(source.Move(entry, 0));
    EXPECT_FALSE(source.Copy(entry, 0));
    EXPECT_FALSE(entry.Move(source, 0));
    EXPECT_EQ(ReadText(m_Cut), "victim");
    EXPECT_EQ(ReadText(other), "other");
    EXPECT_EQ(ReadText(m_Long), "long");

    // Opening for writing may empty a file at once, so these calls have to refuse before they open
    // anything.
    EXPECT_FALSE(WriteWholeFile("x", 1, m_Long.c_str()));
    FileAccessor writer;
    EXPECT_FALSE(writer.OpenPath(m_Long.c_str(), kFileOpenWrite));
    EXPECT_FALSE(entry.CreateFile());
    EXPECT_EQ(ReadText(m_Cut), "victim");
}

TEST_F(OverlongPaths, RecursiveDeleteSkipsItemsItCannotNameAndAnswersFalse)
{
    FileEntryInfoList items(kMemFile);
    ASSERT_TRUE(GetFileSystem()->Enumerate(m_Folder.c_str(), items, false, 0));
    bool sawTruncated = false;
    for (size_t i = 0; i < items.size(); ++i)
        sawTruncated = sawTruncated || items[i].isPathTruncated;
    EXPECT_TRUE(sawTruncated);

    // The item that cannot be named stays, so the folder cannot be emptied and the answer has to
    // be false. Nothing is claimed about m_Cut, whose path fits and which is an ordinary item of
    // the folder.
    EXPECT_FALSE(RemovePath(m_Folder.c_str()));
    EXPECT_EQ(ReadText(m_Long), "long");
}
} // namespace
