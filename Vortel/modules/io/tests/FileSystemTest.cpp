/*
 * Runs the static file operations of BasicFileSystem and of the app-data and cache views against
 * real files on disk. The fixture's SetUp points the storage roots into a scratch folder and
 * builds a small tree there, so a test may change or delete the tree without affecting the next
 * one. Helpers turn results into comparable values: enumerations become sets of paths, and
 * exceptions become their message text. The expected messages contain errno numbers and their
 * texts, so they depend on the platform's error table.
 */
#include "IoTestSupport.h"

#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/IOException.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <utime.h>

namespace
{

using io::BasicFileSystem;
using io::DirEntry;

// Returns the message of an io::IOException so that a test can compare its exact wording. A call
// that does not throw yields a marker text, which makes the comparison fail readably; an exception
// of another type passes through to the test framework.
std::string failureText(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const io::IOException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

class FileSystem : public iotest::ScratchRoots
{
protected:
    void SetUp() override
    {
        // The base must run first: scratch() builds on the m_dir that it sets.
        iotest::ScratchRoots::SetUp();
        m_tree = scratch("tree");
        // tree/
        //   a.txt  b.json  link.txt -> a.txt
        //   sub/x.txt  sub/y.json  sub/deeper/x.txt
        //   other/sub/x.txt  other/z.json
        for (const char* d : {"tree", "tree/sub", "tree/sub/deeper", "tree/other", "tree/other/sub"})
            ::mkdir(scratch(d).c_str(), 0777);
        // Each file contains its own path below the scratch folder. So tree/a.txt holds
        // "tree/a.txt", which is 10 bytes, and the size and touch checks depend on that.
        for (const char* f : {"tree/a.txt", "tree/b.json", "tree/sub/x.txt", "tree/sub/y.json",
                              "tree/sub/deeper/x.txt", "tree/other/sub/x.txt", "tree/other/z.json"})
            writeFile(scratch(f), f);
        // The link matches "*" and "*.txt", so it would appear in the enumeration results if links
        // were followed or listed.
        ASSERT_EQ(::symlink("a.txt", scratch("tree/link.txt").c_str()), 0);
    }

    // Folders get a trailing slash, so an entry reported with the wrong type shows up as a
    // different string. The set discards order and duplicates; the breadth-first test examines
    // those on the raw vector.
    std::set<std::string> paths(const std::string& pattern, int mask, bool recursive)
    {
        std::set<std::string> out;
        for (const DirEntry& e : BasicFileSystem::enumerate(m_tree, pattern, mask, recursive))
            out.insert(e.path + (e.type == DirEntry::Directory ? "/" : ""));
        return out;
    }

    std::string m_tree;
};

TEST_F(FileSystem, EnumerationTable)
{
    using S = std::set<std::string>;
    struct Case
    {
        const char* pattern;
        // 1 selects files, 2 selects folders, and 3 selects both.
        int mask;
        bool recursive;
        S expected;
    } cases[] = {
        {"*", 1, false, S{"a.txt", "b.json"}},
        {"*", 2, false, S{"sub/", "other/"}},
        {"*.txt", 3, false, S{"a.txt"}},
        {"sub/*.txt", 1, false, S{"sub/x.txt"}},
        {"sub/*.txt", 1, true, S{"sub/x.txt", "other/sub/x.txt"}},
        {"*.json", 1, true, S{"b.json", "sub/y.json", "other/z.json"}},
        {"s?b", 2, false, S{"sub/"}},
        {"[ab].*", 1, false, S{"a.txt", "b.json"}},
        {"sub/", 3, false, S{"sub/"}},
        {"sub", 3, false, S{"sub/"}},
        {"", 3, false, S{"a.txt", "b.json", "sub/", "other/"}},
        {"/", 3, false, S{"a.txt", "b.json", "sub/", "other/"}},
        {"", 3, true,
         S{"a.txt", "b.json", "sub/", "other/", "sub/x.txt", "sub/y.json", "sub/deeper/", "sub/deeper/x.txt",
           "other/sub/", "other/z.json", "other/sub/x.txt"}},
        {"*/*/*", 1, false, S{"sub/deeper/x.txt", "other/sub/x.txt"}},
        {"nothing*", 3, true, S{}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("pattern '") + c.pattern + "' mask " + std::to_string(c.mask) +
                     (c.recursive ? " recursive" : ""));
        EXPECT_EQ(paths(c.pattern, c.mask, c.recursive), c.expected);
    }
}

TEST_F(FileSystem, EnumerationWalksBreadthFirstFolderBeforeContents)
{
    const std::vector<DirEntry> all = BasicFileSystem::enumerate(m_tree, "", 3, true);
    // Gives the index of a path in the result. An absent path gives the size of the list, which is
    // never less than another index, so a missing left-hand entry fails the comparison.
    auto at = [&](const std::string& p)
    {
        return std::find_if(all.begin(), all.end(), [&](const DirEntry& e) { return e.path == p; }) -
               all.begin();
    };
    EXPECT_LT(at("sub"), at("sub/x.txt"));
    EXPECT_LT(at("sub/deeper"), at("sub/deeper/x.txt"));
    EXPECT_LT(at("a.txt"), at("sub/x.txt")) << "the top folder is listed before any subfolder";
    // The first path lies two levels down and the second three, and they are in different
    // branches, so a depth-first walk that entered sub before other would fail here.
    EXPECT_LT(at("other/z.json"), at("sub/deeper/x.txt")) << "level by level";
    // Seven files and four folders make 11; the start folder itself is not an entry.
    EXPECT_EQ(all.size(), 11u) << "the symbolic link is skipped";

    // With recursion, a folder below one that matched a non-final component is walked once per
    // frame that reached it, so a multi-component pattern can report the same path twice.
    ::mkdir(scratch("tree/sub/deeper/inner").c_str(), 0777);
    writeFile(scratch("tree/sub/deeper/inner/x.txt"), "");
    // sub/deeper is reached both from the frame that matched sub against "*" and from the plain
    // recursive walk, so the file in inner is found twice. The file directly in sub/deeper has one
    // match only.
    const std::vector<DirEntry> twice = BasicFileSystem::enumerate(m_tree, "*/x.txt", 1, true);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), DirEntry{"sub/deeper/inner/x.txt", DirEntry::File}), 2);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), DirEntry{"sub/deeper/x.txt", DirEntry::File}), 1);

    // A start folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(BasicFileSystem::enumerate(scratch("missing"), "*", 3, true).empty());
}

TEST_F(FileSystem, QueriesAndTouch)
{
    const std::string f = scratch("tree/a.txt");
    EXPECT_TRUE(BasicFileSystem::exists(f));
    EXPECT_FALSE(BasicFileSystem::exists(scratch("missing")));
    EXPECT_EQ(BasicFileSystem::size(f), 10);
    EXPECT_TRUE(BasicFileSystem::isFile(f));
    EXPECT_FALSE(BasicFileSystem::isDirectory(f));
    EXPECT_TRUE(BasicFileSystem::isDirectory(m_tree));
    // A missing path is an ordinary answer, mode 0, while a path that runs through a regular file
    // is an error and throws.
    EXPECT_EQ(BasicFileSystem::fileMode(scratch("missing")), 0u);
    EXPECT_EQ(failureText([&] { BasicFileSystem::fileMode(f + "/below"); }),
              "call to stat(" + f + "/below) failed with errno 20 (Not a directory)");
    // Unlike fileMode(), size() throws for a missing file, since 0 is a valid size.
    EXPECT_EQ(failureText([&] { BasicFileSystem::size(scratch("missing")); }),
              "Failed to stat file '" + scratch("missing") + "' with errno 2 (No such file or directory)");

    // A time far in the past makes the effect of touch() visible whatever the resolution of the
    // file system's clock.
    struct utimbuf old = {1000000, 1000000};
    ASSERT_EQ(::utime(f.c_str(), &old), 0);
    EXPECT_EQ(BasicFileSystem::modificationTime(f), 1000000);
    BasicFileSystem::touch(f);
    EXPECT_GT(BasicFileSystem::modificationTime(f), 1000000);
    EXPECT_EQ(readFile(f), "tree/a.txt");

    // Touching a missing name creates an empty file, but not its missing parent folders.
    BasicFileSystem::touch(scratch("new"));
    EXPECT_EQ(BasicFileSystem::size(scratch("new")), 0);
    EXPECT_EQ(failureText([&] { BasicFileSystem::touch(scratch("nodir/new")); }),
              "open() failed for file '" + scratch("nodir/new") +
                  "' with errno 2 (No such file or directory)");
    // Here the failing call is utime(), whereas the missing folder above was reported by open().
    // The two messages tell which step of touch() failed.
    EXPECT_EQ(failureText([&] { BasicFileSystem::touch(f + "/x"); }),
              "utime() failed for file '" + f + "/x' with errno 20 (Not a directory)");
}

TEST_F(FileSystem, MakeDirectoryAndRemove)
{
    const std::string deep = scratch("a/b/c");
    BasicFileSystem::makeDirectory(deep, true);
    EXPECT_TRUE(BasicFileSystem::isDirectory(scratch("a/b")));
    EXPECT_TRUE(BasicFileSystem::isDirectory(deep));
    // Creating a folder that is already there is not an error.
    BasicFileSystem::makeDirectory(deep, true);
    BasicFileSystem::makeDirectory(scratch("tree/a.txt"), false); // an existing file counts
    EXPECT_EQ(failureText([&] { BasicFileSystem::makeDirectory(scratch("x/y"), false); }),
              "Failed to create directory " + scratch("x/y") + " with errno 2 (No such file or directory)");

    // The tree still has its contents, so remove() has to work recursively.
    BasicFileSystem::remove(m_tree);
    EXPECT_FALSE(BasicFileSystem::exists(m_tree));
    BasicFileSystem::remove(scratch("a"));
    EXPECT_FALSE(BasicFileSystem::exists(scratch("a")));
    EXPECT_EQ(failureText([&] { BasicFileSystem::remove(scratch("missing")); }),
              "Failed to remove " + scratch("missing") + " with errno 2 (No such file or directory)");
}

TEST_F(FileSystem, RemoveDoesNotFollowLinks)
{
    ::mkdir(scratch("keep").c_str(), 0777);
    writeFile(scratch("keep/k"), "k");
    // The link leads out of the tree. Removal must delete the link alone; descending through it
    // would destroy keep/k.
    ASSERT_EQ(::symlink(scratch("keep").c_str(), scratch("tree/sub/linked").c_str()), 0);
    BasicFileSystem::remove(m_tree);
    EXPECT_EQ(readFile(scratch("keep/k")), "k");
}

TEST_F(FileSystem, RenameViews)
{
    writeFile(appData("from"), "f");
    ::mkdir(appData("to").c_str(), 0777);
    writeFile(appData("to/inside"), "i");
    // A plain POSIX rename refuses to put a file over a folder, even an empty one, so the view
    // needs more than that single call to succeed here.
    io::AppDataFileSystem::rename("from", "to");
    EXPECT_EQ(readFile(appData("to")), "f") << "the folder at the target is replaced";

    io::CacheFileSystem::makeDirectory("c/full", true);
    writeFile(io::CacheFileSystem::abspath("c/full/x"), "x");
    writeFile(io::CacheFileSystem::abspath("file"), "y");
    // The cache view does not clear a folder at the target, so the same situation ends in an
    // exception.
    const std::string message = failureText([] { io::CacheFileSystem::rename("file", "c/full"); });
    // rfind() with position 0 is a prefix test; the errno after the prefix is left open.
    EXPECT_EQ(message.rfind("Failed to rename '" + scratch("cache/file") + "' to '" +
                                scratch("cache/c/full") + "' with errno ",
                            0),
              0u)
        << message;
    EXPECT_EQ(
        failureText([] { BasicFileSystem::rename("/nonexistent-a", "/nonexistent-b"); }),
        "Failed to rename '/nonexistent-a' to '/nonexistent-b' with errno 2 (No such file or directory)");
}

TEST_F(FileSystem, AbsolutePathsOfTheViews)
{
    // Paths are normalised as text; nothing called x has to exist.
    EXPECT_EQ(io::AppDataFileSystem::abspath("x/./y"), appData("x/y"));
    EXPECT_EQ(io::AppDataFileSystem::abspath(appData("x")), appData("x")) << "already below the root";
    EXPECT_EQ(io::AppDataFileSystem::abspath("/x"), appData("x"));
    // The root's text only counts at a path boundary.
    EXPECT_EQ(io::AppDataFileSystem::abspath(m_dir + "/appdata2/x"),
              appData(m_dir.substr(1) + "/appdata2/x"));
    EXPECT_EQ(io::CacheFileSystem::abspath("k"), scratch("cache/k"));
    EXPECT_EQ(io::CacheFileSystem::abspath(scratch("cache/k")), scratch("cache/k"));
    // The root is reported without a trailing slash, so the one that appData() adds is cut off.
    EXPECT_EQ(io::AppDataFileSystem::root(), appData("").substr(0, appData("").size() - 1));

    // This comes last because the view cannot resolve paths from here on; TearDown puts the saved
    // root back.
    io::setAppDataRoot("");
    EXPECT_EQ(
        failureText([] { io::AppDataFileSystem::abspath("x"); }),
        "AppDataFileSystem::abspath() not supported; application data is not accessible through the file "
        "system");
}

TEST_F(FileSystem, CacheOutputCreatesFoldersAndExcludesFromBackup)
{
    {
        // The inner scope releases the stream before the file is read back.
        lang::Ptr<io::OutputStream> out = io::CacheFileSystem::openOutput("deep/er/file.bin", true);
        out->write("data", 4);
    }
    const std::string path = scratch("cache/deep/er/file.bin");
    EXPECT_EQ(readFile(path), "data");
    // Opening the output set the flag; the test has not called the setter yet.
    EXPECT_TRUE(io::getExcludeFromBackupFlag(path));
    EXPECT_TRUE(io::CacheFileSystem::isFile("deep/er/file.bin"));
    EXPECT_EQ(io::CacheFileSystem::size("deep/er/file.bin"), 4);
    const std::vector<uint8_t> back = io::readAll(io::CacheFileSystem::openInput("deep/er/file.bin"));
    EXPECT_EQ(std::string(back.begin(), back.end()), "data");

    io::setExcludeFromBackupFlag_iOS(path, false);
    EXPECT_FALSE(io::getExcludeFromBackupFlag(path));
    // Clearing a flag that is already clear must not throw.
    io::setExcludeFromBackupFlag_iOS(path, false);
    EXPECT_EQ(failureText([&] { io::setExcludeFromBackupFlag_iOS(scratch("missing"), true); }),
              "setExcludeFromBackupFlag_iOS() FAILED path " + scratch("missing") +
                  " error:No such file or directory");

    // Without the make-parents flag a missing folder makes the open fail.
    const std::string message = failureText([] { io::CacheFileSystem::openOutput("none/f", false); });
    EXPECT_EQ(message.rfind("Failed to open " + scratch("cache/none/f") + " for writing", 0), 0u) << message;

    io::CacheFileSystem::remove("deep");
    EXPECT_FALSE(io::CacheFileSystem::isDirectory("deep"));
}

TEST_F(FileSystem, AppDataViewOperations)
{
    io::AppDataFileSystem::makeDirectory("assets/one", true);
    EXPECT_TRUE(io::AppDataFileSystem::isDirectory("assets/one"));
    writeFile(appData("assets/one/a.bin"), "a");
    EXPECT_TRUE(io::AppDataFileSystem::exists("assets/one/a.bin"));
    // Result paths are relative to the folder passed in, hence "one/a.bin" without "assets/".
    const std::vector<DirEntry> found = io::AppDataFileSystem::enumerate("assets", "*.bin", 1, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, "one/a.bin");
    // The stream is named by its absolute path, not by the view-relative one it was opened with.
    EXPECT_EQ(io::AppDataFileSystem::openInput("assets/one/a.bin")->name(), appData("assets/one/a.bin"));
    io::AppDataFileSystem::remove("assets");
    EXPECT_FALSE(io::AppDataFileSystem::exists("assets"));
}

} // namespace
