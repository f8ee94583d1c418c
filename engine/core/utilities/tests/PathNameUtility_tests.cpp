/*
 * Pins down how path strings are joined, split and trimmed, and how missing directories are
 * created. The string functions are driven by tables of input and expected result, in which the
 * edge cases are empty strings, doubled slashes and trailing slashes. The directory tests work on
 * a real scratch directory and check the outcome with stat as well as through the return value.
 * Where a failure is expected, the console output is captured, and one test also compares its
 * text.
 */
#include "engine/core/utilities/PathNameUtility.h"

#include "engine/core/utilities/tests/DataTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace
{
struct Pair
{
    const char* input;
    const char* expected;
};

// False for a missing path as well as for one that is something other than a directory.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

TEST(PathNameUtility, AppendPathName)
{
    // At most one slash is dropped or added at the joint, and others are kept: "a/" and "//b" give
    // "a//b", not "a/b". When one side is empty the other is returned without a separator.
    const struct
    {
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"a/", "/b", "a/b"},
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
        {"/", "/", "/"},
        {"a//", "b", "a//b"},
        {"a/", "//b", "a//b"},
        {"/root", "x/y", "/root/x/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.expected) << "'" << c.a << "' + '" << c.b << "'";
}

TEST(PathNameUtility, Extensions)
{
    EXPECT_EQ(AppendPathNameExtension("dir/file", "txt"), "dir/file.txt");
    EXPECT_EQ(AppendPathNameExtension("dir/file", ""), "dir/file");

    // A dot counts only after the last slash, so "dir.x/file" has no extension. The last dot
    // decides, even as the first character: ".hidden" yields "hidden".
    const Pair get[] = {{"dir.x/file", ""}, {"file.tar.gz", "gz"}, {"file.", ""}, {"a/b.txt", "txt"},
                        {"noext", ""},      {".hidden", "hidden"}, {"dir/", ""},  {"", ""}};
    for (const Pair& c : get)
        EXPECT_EQ(GetPathNameExtension(c.input), c.expected) << c.input;

    // Only the last extension goes: "file.tar.gz" becomes "file.tar".
    const Pair del[] = {{"dir.x/file", "dir.x/file"}, {"dir/file.txt", "dir/file"},
                        {"file.tar.gz", "file.tar"},  {"noext", "noext"},
                        {"a.b/c.d", "a.b/c"},         {"", ""}};
    for (const Pair& c : del)
        EXPECT_EQ(DeletePathNameExtension(c.input), c.expected) << c.input;
}

TEST(PathNameUtility, DeleteLastPathNameComponent)
{
    // Trailing slashes are ignored before the last component is cut, so "/x/y//" gives "/x". A
    // component directly under the root leaves "/", while a path made of slashes alone leaves
    // nothing.
    const Pair cases[] = {{"a/b/", "a"}, {"/a", "/"},  {"a", ""},        {"a//b", "a"},    {"/", ""},
                          {"", ""},      {"//a", "/"}, {"a/b/c", "a/b"}, {"/x/y//", "/x"}, {"///", ""}};
    for (const Pair& c : cases)
        EXPECT_EQ(DeleteLastPathNameComponent(c.input), c.expected) << c.input;
}

TEST(PathNameUtility, ComponentsAndSlashes)
{
    // Unlike DeleteLastPathNameComponent, a trailing slash is not skipped here: the last component
    // of "a/b/" is empty.
    const Pair last[] = {{"a/b/c", "c"}, {"abc", "abc"}, {"a/b/", ""}, {"/x", "x"}, {"", ""}};
    for (const Pair& c : last)
        EXPECT_EQ(GetLastPathNameComponent(c.input), c.expected) << c.input;

    const Pair afterFirst[] = {{"a/b/c", "b/c"}, {"abc", ""}, {"/x", "x"}, {"a/", ""}};
    for (const Pair& c : afterFirst)
        EXPECT_EQ(GetPathAfterFirstSeparator(c.input), c.expected) << c.input;

    // Just a single leading slash is removed. A double one is kept, and so is a path that consists
    // of the slash alone.
    const Pair strip[] = {{"/a", "a"}, {"//a", "//a"}, {"/", "/"}, {"a", "a"}, {"", ""}, {"/a/b", "a/b"}};
    for (const Pair& c : strip)
        EXPECT_EQ(StripLeadingSlash(c.input), c.expected) << c.input;

    std::string text = "C:\\data\\file.txt";
    ConvertBackslashesToSlashes(text);
    EXPECT_EQ(text, "C:/data/file.txt");
}

TEST(PathNameUtility, SkipPathPrefix)
{
    const struct
    {
        const char* path;
        const char* prefix;
        bool atStart;
        const char* rest;
    } cases[] = {
        {"archive:/CAB-1/file", "archive:", true, "CAB-1/file"},
        {"other/archive:/x", "archive:", true, "other/archive:/x"},
        {"other/archive://x", "archive:", false, "x"},
        {"nothing here", "archive:", false, "nothing here"},
        {"//lead", "", true, "lead"},
        {"Data/Raw/a", "Raw", false, "a"},
    };
    for (const auto& c : cases)
    {
        const char* result = SkipPathPrefix(c.path, c.prefix, std::strlen(c.prefix), c.atStart);
        EXPECT_STREQ(result, c.rest) << c.path;
        // The result points into the path that was passed in, from its start up to its terminator,
        // so it is valid only as long as that string.
        EXPECT_GE(result, c.path);
        EXPECT_LE(result, c.path + std::strlen(c.path));
    }
}

TEST(CreateDirectoryRecursive, CreatesMissingParentsFromTheRootDown)
{
    ScratchDirectory scratch;
    ASSERT_FALSE(scratch.Path().empty());
    // Four levels are missing, so each parent has to be made before its child.
    const std::string deep = scratch.Path() + "/a/b/c/d";
    EXPECT_TRUE(CreateDirectoryRecursive(deep));
    EXPECT_TRUE(IsDirectory(scratch.Path() + "/a/b"));
    EXPECT_TRUE(IsDirectory(deep));
    EXPECT_TRUE(CreateDirectoryRecursive(deep));       // already there
    EXPECT_TRUE(CreateDirectoryRecursive(deep + "/")); // trailing separator
    EXPECT_TRUE(CreateDirectoryRecursive(""));
}

TEST(CreateDirectoryRecursive, AFileInTheWayFailsAndIsLeftAlone)
{
    ScratchDirectory scratch;
    const std::string file = scratch.Path() + "/blocker";
    {
        std::ofstream out(file);
        out << "keep me";
    }
    EXPECT_FALSE(CreateDirectoryRecursive(file));
    // Starts as true, so the false seen below must come from the call.
    bool below = true;
    const std::string console = CaptureConsole([&] { below = CreateDirectoryRecursive(file + "/sub/dir"); });
    EXPECT_FALSE(below);
    EXPECT_TRUE(IsRegularFile(file));
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST(CreateDirectoryRecursive, AFailedCreationIsReportedWithTheSystemReason)
{
    ScratchDirectory scratch;
    // A name of 300 characters is over the 255 that common file systems allow. It is the parent of
    // "/sub" and gets created first, so the message names it and not the full path.
    const std::string tooLong = scratch.Path() + "/" + std::string(300, 'x');
    bool created = true;
    const std::string console = CaptureConsole([&] { created = CreateDirectoryRecursive(tooLong + "/sub"); });
    EXPECT_FALSE(created);
    EXPECT_NE(console.find("CreateDirectory '" + tooLong + "' failed: " + std::strerror(ENAMETOOLONG)),
              std::string::npos)
        << console;
}
