/*
 * Builds small archives on disk, mounts them in an ArchiveFileSystem and checks path lookup,
 * reading, seeking, listing, and what adding and removing readers does to the visible paths. The
 * fixture holds one shared node list that Build turns into an archive, and List flattens an
 * enumeration into strings that can be compared at once. The last two tests go through the global
 * file system instead: they install the data archive handler, mount a data archive, then read
 * through it or check the log after a refused mount.
 */
#include "engine/files/FileAccessor.h"
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveFileSystem.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/ArchiveStorageWriter.h"
#include "engine/files/archive/tests/ArchiveTestSupport.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/files/tests/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace archivetest;
using namespace filestest;

namespace
{
// Entries with flags 1 carry no bytes and show up as directories once mounted.
struct NodeContent
{
    std::string path;
    Bytes bytes;
    uint32_t flags;
};

class ArchiveFileSystemTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Folder = MakeScratchFolder("archivefs");
        m_Level = CompressibleData(300000, 11);
        // Order matters: top.bin comes last so that its end is also the end of the data stream,
        // which the ReadAt check relies on. The names .hidden and scratch.TMP exist for the
        // enumeration skip flags.
        m_Files = {{"dir", {}, 1},
                   {"dir/level0", m_Level, 4},
                   {"dir/sub", {}, 1},
                   {"dir/sub/deep.txt", Bytes(10, 'd'), 0},
                   {"dir/.hidden", Bytes(3, 'h'), 0},
                   {"dir/scratch.TMP", Bytes(2, 't'), 0},
                   {"top.bin", Bytes(5, 't'), 0}};
    }

    // Nodes are laid end to end by a running offset, so directories take a position but no space.
    // With m_Files, level0 covers 0 to 300000, deep.txt starts at 300000, .hidden at 300010,
    // scratch.TMP at 300013 and top.bin at 300015.
    std::string Build(const char* name, const std::vector<NodeContent>& files)
    {
        const std::string path = m_Folder + "/" + name;
        ArchiveStorageWriter writer;
        EXPECT_TRUE(writer.Initialize(path.c_str(), false));
        EXPECT_TRUE(writer.BeginBlock(false, 2, 5, 0x20000));
        uint64_t offset = 0;
        for (const NodeContent& f : files)
        {
            EXPECT_TRUE(writer.AddData(f.bytes.data(), f.bytes.size()));
            EXPECT_TRUE(writer.AddNode(f.path.c_str(), f.flags, offset, f.bytes.size()));
            offset += f.bytes.size();
        }
        EXPECT_TRUE(writer.Finalize(nullptr));
        return path;
    }

    // A failed Enumerate adds the marker <false>, which keeps it apart from a folder that is
    // merely empty. Directories get a trailing slash so one string shows both name and kind.
    std::vector<std::string> List(ArchiveFileSystem& fs, const char* path, bool recursive, uint32_t flags = 0)
    {
        FileSystemEntry entry;
        entry.SetPathOnly(path);
        FileEntryInfoList list;
        uint32_t counter = 0;
        std::vector<std::string> out;
        if (!fs.Enumerate(entry, list, recursive, &counter, flags))
            out.push_back("<false>");
        for (const FileEntryInfo& info : list)
            out.push_back(std::string(info.path) + (info.isDirectory ? "/" : ""));
        return out;
    }

    std::string m_Folder;
    Bytes m_Level;
    std::vector<NodeContent> m_Files;
};

typedef std::vector<std::string> Names;
} // namespace

TEST_F(ArchiveFileSystemTest, OpenReadSeekAndMissingEntries)
{
    const std::string path = Build("a.torvo3d", m_Files);
    ArchiveFileSystem fs("P/");
    EXPECT_EQ(fs.GetPrefix(), "P");
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    EXPECT_TRUE(fs.HasArchives());
    // The same archive file is refused a second time even under a different mount prefix.
    EXPECT_FALSE(fs.MountArchive(path.c_str(), "again/"));

    for (const char* name : {"P/dir/level0", "dir/level0"})
    {
        FileSystemEntry entry;
        entry.SetPathOnly(name);
        EXPECT_TRUE(fs.Exists(entry)) << name;
        EXPECT_EQ(fs.Size(entry), m_Level.size());
        ASSERT_TRUE(fs.Open(entry, kFileOpenRead, 0)) << name;
        Bytes out(m_Level.size());
        uint64_t got = 0;
        ASSERT_TRUE(fs.Read(entry, 1000, out.data(), &got));
        // Asks for all 300000 bytes although 299000 are left and the buffer has room for only
        // those, so the read must stop at the end of the node.
        ASSERT_TRUE(fs.Read(entry, out.size(), out.data() + 1000, &got));
        EXPECT_EQ(got, out.size() - 1000);
        EXPECT_EQ(out, m_Level);
        // From the end, a positive offset counts backwards: 10 lands on 299990.
        EXPECT_TRUE(fs.Seek(entry, 10, kFileOriginEnd));
        EXPECT_EQ(fs.Position(entry), m_Level.size() - 10);
        // The position just past the last byte is not a valid seek target; 299999 is the highest
        // one accepted.
        EXPECT_FALSE(fs.Seek(entry, (int64_t)m_Level.size(), kFileOriginBegin));
        EXPECT_TRUE(fs.Seek(entry, (int64_t)m_Level.size() - 1, kFileOriginBegin));
        // An origin outside the three counts from the beginning.
        EXPECT_TRUE(fs.Seek(entry, 3, (FileOrigin)0));
        EXPECT_EQ(fs.Position(entry), 3u);
        EXPECT_TRUE(fs.Seek(entry, (int64_t)m_Level.size() - 1, kFileOriginBegin));
        // Going back 5 from 299999 gives 299994, which leaves 6 bytes for the 8-byte read below.
        EXPECT_TRUE(fs.Seek(entry, -5, kFileOriginCurrent));
        uint8_t b[8];
        ASSERT_TRUE(fs.Read(entry, 8, b, &got));
        EXPECT_EQ(got, 6u);
        EXPECT_TRUE(std::equal(b, b + 6, m_Level.end() - 6));
        EXPECT_FALSE(fs.Write(entry, 1, b, &got));
        EXPECT_TRUE(fs.Close(entry));
        EXPECT_FALSE(fs.Close(entry));
    }
    FileSystemEntry missing;
    missing.SetPathOnly("P/dir/nothing");
    EXPECT_FALSE(fs.Exists(missing));
    EXPECT_FALSE(fs.Open(missing, kFileOpenRead, 0));
    EXPECT_EQ(fs.Size(missing), 0u);
    FileSystemEntry level;
    level.SetPathOnly("P/dir/level0");
    EXPECT_FALSE(fs.Open(level, kFileOpenWrite, 0));
    FileSystemEntry dir;
    dir.SetPathOnly("P/dir/sub");
    EXPECT_TRUE(fs.IsDirectory(dir));
    EXPECT_FALSE(fs.IsDirectory(level));
    EXPECT_FALSE(fs.Delete(level, false));
    std::string parent;
    EXPECT_TRUE(fs.GetParent("P/dir/sub/deep.txt", parent));
    EXPECT_EQ(parent, "P/dir/sub");
    // A name without a slash has no parent, and the output is cleared rather than left at
    // P/dir/sub from the call before.
    EXPECT_FALSE(fs.GetParent("top.bin", parent));
    EXPECT_EQ(parent, "");

    // The last node ends the data stream: reading at its end finds no block.
    FileSystemEntry top;
    top.SetPathOnly("top.bin");
    ASSERT_TRUE(fs.Open(top, kFileOpenRead, 0));
    uint8_t t[5];
    // Starts at 1 so that the 0 expected below proves ReadAt wrote it.
    uint64_t got = 1;
    EXPECT_FALSE(fs.ReadAt(top, 5, 1, t, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(fs.Close(top));
}

TEST_F(ArchiveFileSystemTest, Enumerate)
{
    const std::string path = Build("e.torvo3d", m_Files);
    ArchiveFileSystem fs("P");
    ASSERT_TRUE(fs.MountArchive(path.c_str(), nullptr));
    EXPECT_EQ(List(fs, "", false), (Names{"dir/", "top.bin"}));
    // Results come back sorted by name, not in node order, and repeat the prefix exactly when the
    // query had it.
    EXPECT_EQ(List(fs, "P/dir/", false),
              (Names{"P/dir/.hidden", "P/dir/level0", "P/dir/scratch.TMP", "P/dir/sub/"}));
    EXPECT_EQ(List(fs, "dir", true),
              (Names{"dir/.hidden", "dir/level0", "dir/scratch.TMP", "dir/sub/", "dir/sub/deep.txt"}));
    // Between them the three flags drop .hidden, scratch.TMP despite its upper-case extension, and
    // sub, leaving one file.
    EXPECT_EQ(List(fs, "dir", false,
                   kEnumerateSkipDotCvsAndTilde | kEnumerateSkipTmpFiles | kEnumerateSkipDirectories),
              (Names{"dir/level0"}));
    EXPECT_EQ(List(fs, "dir", false, kEnumerateSkipFiles), (Names{"dir/sub/"}));
    EXPECT_EQ(List(fs, "nothing", false), (Names{"<false>"}));
}

TEST_F(ArchiveFileSystemTest, LaterArchiveWinsAndRemoveErasesPaths)
{
    // Both archives hold an x under the same mount prefix, with 4 and 6 bytes, so the size alone
    // tells which one answers.
    const std::string first = Build("1.torvo3d", {{"x", Bytes(4, '1'), 0}, {"only1", Bytes(1, 'o'), 0}});
    const std::string second = Build("2.torvo3d", {{"x", Bytes(6, '2'), 0}});
    ArchiveFileSystem fs("archive:/");
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    ASSERT_EQ(reader->Open(second.c_str()), 0);
    reader->CloseFile();
    reader->SetMountPrefix("CAB-1/");
    ASSERT_TRUE(fs.MountArchive(first.c_str(), "CAB-1/"));
    ASSERT_TRUE(fs.AddReader(reader));
    FileSystemEntry x;
    x.SetPathOnly("archive:/CAB-1/x");
    EXPECT_EQ(fs.Size(x), 6u);
    ASSERT_TRUE(fs.Open(x, kFileOpenRead, 0));
    ASSERT_TRUE(fs.RemoveReader(reader));
    // An open file keeps its reader alive.
    uint8_t out[6];
    uint64_t got = 0;
    EXPECT_TRUE(fs.Read(x, 6, out, &got));
    EXPECT_EQ(Bytes(out, out + got), Bytes(6, '2'));
    EXPECT_TRUE(fs.Close(x));
    // Removing the later reader erases the path x itself; the 4-byte x of the first archive does
    // not come back. Paths that only the first archive has, such as only1, are untouched.
    EXPECT_FALSE(fs.Exists(x));
    FileSystemEntry only1;
    only1.SetPathOnly("archive:/CAB-1/only1");
    EXPECT_TRUE(fs.Exists(only1));
    // Gives up the reference the test itself has held since creating the reader.
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, DataArchiveMountedInTheHandlerChain)
{
    const std::string dataFolder = MakeScratchFolder("Data");
    ArchiveStorageWriter writer;
    const std::string archive = dataFolder + "/data.torvo3d";
    ASSERT_TRUE(writer.Initialize(archive.c_str(), false));
    ASSERT_TRUE(writer.BeginBlock(false, 2, 5, 0x20000));
    ASSERT_TRUE(writer.AddData(m_Level.data(), m_Level.size()));
    ASSERT_TRUE(writer.AddNode("level0", 4, 0, m_Level.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));
    ASSERT_TRUE(WriteText(dataFolder + "/loose.txt", "on disk"));

    InstallArchiveDataArchiveHandler();
    GetFileSystem()->MountDataArchive(dataFolder.c_str(), archive.c_str());
    // The installer is needed only during the mount. Clearing it here leaves the mounted archive
    // working, as the reads below show.
    SetDataArchiveInstaller(nullptr);
    ASSERT_NE(GetFileSystem()->GetDataArchive(), nullptr);

    File file;
    // The node is stored as plain level0 but is reached through the data folder's path, while
    // loose.txt in the same folder still comes from disk.
    ASSERT_TRUE(file.Open((dataFolder + "/level0").c_str(), kFileOpenRead));
    EXPECT_EQ(file.Size(), m_Level.size());
    Bytes out(m_Level.size());
    EXPECT_EQ(file.Read(out.data(), out.size()), out.size());
    EXPECT_EQ(out, m_Level);
    file.Close();
    EXPECT_EQ(ReadText(dataFolder + "/loose.txt"), "on disk");
}

TEST_F(ArchiveFileSystemTest, BrokenDataArchiveIsNotMounted)
{
    const std::string dataFolder = MakeScratchFolder("Data");
    const std::string archive = dataFolder + "/data.torvo3d";
    ASSERT_TRUE(WriteText(archive, "not an archive at all"));
    // Capturing starts before the mount because both expected messages, one about the header and
    // one about the installation, are logged during it.
    LogCapture log;
    InstallArchiveDataArchiveHandler();
    GetFileSystem()->MountDataArchive(dataFolder.c_str(), archive.c_str());
    SetDataArchiveInstaller(nullptr);
    EXPECT_EQ(GetFileSystem()->GetDataArchive(), nullptr);
    EXPECT_TRUE(log.Contains("Unable to read header from archive file: " + archive));
    EXPECT_TRUE(log.Contains("Failed to install Player data archive: " + archive + "!"));
}
