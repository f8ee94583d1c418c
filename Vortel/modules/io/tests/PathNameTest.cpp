/*
 * Checks PathName as pure text handling, without touching the file system: normalising, splitting,
 * joining, taking the parent and copying. Most tests are tables whose rows run under SCOPED_TRACE,
 * so a failure names its input. The last test covers the fixed capacity that the path and its
 * split parts share, where excess raises an IOException.
 */
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/io/IOException.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// In every row drive, directory, base name and extension joined together give the path again.
struct Split
{
    const char* input;
    const char* path;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
};

TEST(PathName, NormalisesAndSplits)
{
    // "x/./y/../z" shrinks to "x/z", but after a leading ".." a "./" is kept. A final "." or ".."
    // is not resolved: it is split at its last dot, so "a/.." has base name "." and extension ".".
    // In "a//../x" the ".." removes the empty component between the slashes, which leaves "a/x".
    // The drive letter becomes upper case.
    const Split cases[] = {
        {"a\\b\\c.txt", "a/b/c.txt", "", "a/b/", "c", ".txt"},
        {"x/./y/../z", "x/z", "", "x/", "z", ""},
        {"../x/./y", "../x/./y", "", "../x/./", "y", ""},
        {"dir/file./x", "dir/file./x", "", "dir/file./", "x", ""},
        {"dir/..x/y", "dir/..x/y", "", "dir/..x/", "y", ""},
        {"./x", "x", "", "", "x", ""},
        {"a/./x", "a/x", "", "a/", "x", ""},
        {"a/b/../c", "a/c", "", "a/", "c", ""},
        {"a/../x", "x", "", "", "x", ""},
        {"/a/../x", "/x", "", "/", "x", ""},
        {"/../x", "x", "", "", "x", ""},
        {"a/../../x", "../x", "", "../", "x", ""},
        {"a//../x", "a/x", "", "a/", "x", ""},
        {"a/.", "a/.", "", "a/", "", "."},
        {"a/..", "a/..", "", "a/", ".", "."},
        {".profile", ".profile", "", "", "", ".profile"},
        {"archive.tar.gz", "archive.tar.gz", "", "", "archive.tar", ".gz"},
        {"noext", "noext", "", "", "noext", ""},
        {"c:/dir/f", "C:/dir/f", "C:", "/dir/", "f", ""},
        {"D:x.y", "D:x.y", "D:", "", "x", ".y"},
        {"/abs/dir/", "/abs/dir/", "", "/abs/dir/", "", ""},
        {"", "", "", "", "", ""},
        {"/", "/", "", "/", "", ""},
    };
    for (const Split& c : cases)
    {
        SCOPED_TRACE(c.input);
        const io::PathName p(c.input);
        EXPECT_STREQ(p.path(), c.path);
        EXPECT_STREQ(p.drive(), c.drive);
        EXPECT_STREQ(p.directory(), c.directory);
        EXPECT_STREQ(p.baseName(), c.baseName);
        EXPECT_STREQ(p.extension(), c.extension);
    }
}

TEST(PathName, JoinsDirectoryAndName)
{
    // At most one leading separator of the name is absorbed, so "dir" and "//f" give "dir//f".
    // Normalising follows the join, which lets "../b" climb out of "/r/a" to "/r/b".
    struct Join
    {
        const char* directory;
        const char* name;
        const char* path;
    } cases[] = {
        {"dir", "/file.txt", "dir/file.txt"},
        {"", "/file.txt", "/file.txt"},
        {"dir/", "f", "dir/f"},
        {"dir\\", "f", "dir/f"},
        {"dir", "\\f", "dir/f"},
        {"dir", "//f", "dir//f"},
        {".", "Vortel-Cache/", "Vortel-Cache/"},
        {"/r/a", "../b", "/r/b"},
    };
    for (const Join& c : cases)
    {
        SCOPED_TRACE(std::string(c.directory) + " + " + c.name);
        EXPECT_STREQ(io::PathName(c.directory, c.name).path(), c.path);
    }
}

TEST(PathName, EmptyViewsWithoutStorageBuildLikeEmptyStrings)
{
    // A default string_view has no data pointer at all.
    const std::string_view none;
    EXPECT_STREQ(io::PathName(none).path(), "");
    EXPECT_STREQ(io::PathName(none, "f").path(), "f");
    // The separator is added even when no name follows it.
    EXPECT_STREQ(io::PathName("dir", none).path(), "dir/");
    EXPECT_STREQ(io::PathName(none, none).path(), "");
}

TEST(PathName, Parent)
{
    // A trailing slash does not count as a component: "a/b/" and "a/b" have the same parent. The
    // result has no trailing slash, so the parent of "/a" is empty.
    struct Case
    {
        const char* path;
        const char* parent;
    } cases[] = {{"a/b/", "a"},  {"a/b", "a"}, {"file", ""},        {"/a", ""},
                 {"/a/b", "/a"}, {"", ""},     {"a/b/c.txt", "a/b"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(io::PathName(c.path).parent().path(), c.parent);
    }
}

TEST(PathName, CopiesOwnTheirStrings)
{
    // The source is destroyed before the copy is read. Parts that still pointed into the source's
    // storage would dangle.
    io::PathName copy;
    {
        const io::PathName original("dir/name.ext");
        copy = original;
    }
    EXPECT_STREQ(copy.path(), "dir/name.ext");
    EXPECT_STREQ(copy.extension(), ".ext");
    const io::PathName again(copy);
    EXPECT_STREQ(again.baseName(), "name");
}

TEST(PathName, OverflowRaisesWithTheNeededSize)
{
    // The joined path alone does not fit: nothing was built yet.
    const std::string huge(1024, 'a');
    try
    {
        io::PathName p(huge);
        FAIL() << "no exception";
    }
    catch (const io::IOException& e)
    {
        EXPECT_STREQ(e.what(), "Path name buffer overflow, 1025 bytes. Initial path name was \"\".");
    }

    // The path fits, its split copies do not: path 601, drive 1, directory 302, base 300, extension 1.
    const std::string longPath = std::string(300, 'd') + "/" + std::string(299, 'f');
    try
    {
        io::PathName p(longPath);
        FAIL() << "no exception";
    }
    catch (const io::IOException& e)
    {
        // The path was already stored when the split failed, so this message quotes it, unlike the
        // one above.
        EXPECT_EQ(std::string(e.what()),
                  "Path name buffer overflow, 1205 bytes. Initial path name was \"" + longPath + "\".");
    }

    // The largest path that fits, and its parent, work.
    const std::string fits = std::string(250, 'd') + "/" + std::string(250, 'f');
    const io::PathName ok(fits);
    EXPECT_EQ(ok.str(), fits);
    EXPECT_EQ(ok.parent().str(), std::string(250, 'd'));
}

} // namespace
