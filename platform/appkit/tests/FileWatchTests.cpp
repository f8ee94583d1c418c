#include "platform/appkit/FileWatch.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What a watch on two files counts as a change: anything done to either file or to a folder on their
// paths; not what happens to other entries beside them. Every change drops the watch until it is set
// again, and a watch asked about other paths is not quiet.
TEST(FileWatch, CountsChangesToTheFilesAndTheFoldersOnTheirPaths)
{
    char pattern[] = "/tmp/file-watch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::filesystem::create_directories(dir + "/a/b");
    const std::vector<std::string> paths = {dir + "/a/b/one", dir + "/a/two"};
    write(paths[0], "1");
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool counts;
    };
    const Case cases[] = {
        {"a write to the first file", [&] { write(paths[0], "11"); }, true},
        {"a write of the second file, which did not exist", [&] { write(paths[1], "2"); }, true},
        {"a write to another file beside them", [&] { write(dir + "/a/b/other", "x"); }, false},
        {"another folder made above them", [&] { std::filesystem::create_directories(dir + "/c"); }, false},
        {"a replacement by a rename",
         [&]
         {
             write(dir + "/a/b/new", "3");
             std::filesystem::rename(dir + "/a/b/new", paths[0]);
         },
         true},
        {"the first file removed", [&] { std::filesystem::remove(paths[0]); }, true},
        {"the first file's folder renamed",
         [&]
         {
             std::filesystem::rename(dir + "/a/b", dir + "/a/b-old");
             std::filesystem::create_directories(dir + "/a/b");
         },
         true},
        {"a folder above moved away and made anew",
         [&]
         {
             std::filesystem::rename(dir + "/a", dir + "/a-old");
             std::filesystem::create_directories(dir + "/a/b");
         },
         true},
    };
    ak::FileWatch watch;
    EXPECT_FALSE(watch.quiet(paths)) << "not set yet";
    for (const Case& c : cases)
    {
        const uint64_t generation = watch.arm(paths);
        ASSERT_NE(generation, 0u) << c.name;
        EXPECT_EQ(watch.generation(), generation) << c.name;
        EXPECT_TRUE(watch.quiet(paths)) << c.name;
        EXPECT_FALSE(watch.quiet({paths[0]})) << c.name << ": other paths";
        c.change();
        EXPECT_EQ(watch.quiet(paths), !c.counts) << c.name;
        EXPECT_EQ(watch.generation() != 0, !c.counts) << c.name;
    }
    EXPECT_EQ(watch.arm({"relative/path"}), 0u);
    EXPECT_FALSE(watch.quiet({"relative/path"}));
    std::filesystem::remove_all(dir);
}

// A forked process that asks the watch it inherited sets its own: the events its parent waits for stay.
TEST(FileWatch, AForkedProcessLeavesItsParentsEvents)
{
    char pattern[] = "/tmp/file-watch-fork-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::vector<std::string> paths = {dir + "/file"};
    ak::FileWatch watch;
    ASSERT_NE(watch.arm(paths), 0u);
    write(paths[0], "changed");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(watch.quiet(paths) ? 1 : 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(watch.quiet(paths)) << "the parent still sees its change";
    std::filesystem::remove_all(dir);
}

} // namespace
