/*
 * Checks where the platform puts its folders and how the defaults store behaves on disk when saves
 * fail, compete or are killed. The folder rule is tested twice: as a table of inputs given to
 * ResolveFolders, and through the process environment, which a test must put back after changing
 * it. The store tests each work on a file in their own scratch folder and read the result through
 * a newly made UserDefaults, so they see what reached the disk and not what the writer still held.
 * Concurrent and killed writers are real child processes, which report by exit code or through a
 * pipe.
 */
#include "platform/appkit/Facts.h"

#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace ak;
using ak::testing::ScopedTempFolder;

namespace
{

// Stands for a variable that is not set, which the tables keep apart from one set to the empty
// string.
std::optional<std::string> Unset()
{
    return std::nullopt;
}

// In the braces of a row the inputs are HOME, the application root, the XDG data, cache and config
// folders, the home of the password database and the current directory. The expected folders
// follow the order of the checks in the loop.
struct FolderCase
{
    const char* name;
    FolderInputs inputs;
    PlatformFolders expected;
};

// Runs body in a child process that ends with _exit (no exit handlers of the test program run there).
pid_t Spawn(const std::function<void()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // A gtest check that fails in the child would not reach the parent's results, so a body
        // reports trouble by ending with another exit code.
        body();
        ::_exit(0);
    }
    return pid;
}

// Waits for the child and reaps it. One ended by a signal counts as a failure, and its exit code
// is read only after WIFEXITED holds.
bool ExitedCleanly(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SleepMicroseconds(long us)
{
    // The nanosecond field has to stay below one second, so whole seconds are split off: 1500000
    // us becomes 1 s and 500000000 ns.
    timespec t{us / 1000000, (us % 1000000) * 1000};
    ::nanosleep(&t, nullptr);
}
} // namespace

// The one rule for HOME and TORVO_APP_ROOT, on given inputs.
TEST(FolderRuleTest, HomeAndApplicationRoot)
{
    const std::string pw = "/home/db";
    // With a root, the folders hang below it in Documents and Library, and the XDG inputs have no
    // effect. Without one, an absolute XDG folder is used and otherwise the default below home: a
    // cache folder of rel/cache falls back to /home/a/.cache/torvo3d. A root that cannot be made
    // absolute gives empty folders and does not fall back to those below home.
    const FolderCase cases[] = {
        {"absolute HOME, no root",
         {"/home/a", Unset(), Unset(), Unset(), Unset(), pw, ""},
         {"/home/a", "", "/home/a/.local/share/torvo3d", "/home/a/.cache/torvo3d", "/home/a/.cache/torvo3d",
          "/home/a/.config/torvo3d", "/home/a/.config/torvo3d"}},
        {"trailing slashes of HOME are dropped",
         {"/home/a//", Unset(), Unset(), Unset(), Unset(), pw, ""},
         {"/home/a", "", "/home/a/.local/share/torvo3d", "/home/a/.cache/torvo3d", "/home/a/.cache/torvo3d",
          "/home/a/.config/torvo3d", "/home/a/.config/torvo3d"}},
        {"unset HOME takes the password database",
         {Unset(), Unset(), Unset(), Unset(), Unset(), pw, ""},
         {"/home/db", "", "/home/db/.local/share/torvo3d", "/home/db/.cache/torvo3d", "/home/db/.cache/torvo3d",
          "/home/db/.config/torvo3d", "/home/db/.config/torvo3d"}},
        {"empty HOME takes the password database",
         {"", Unset(), Unset(), Unset(), Unset(), pw, ""},
         {"/home/db", "", "/home/db/.local/share/torvo3d", "/home/db/.cache/torvo3d", "/home/db/.cache/torvo3d",
          "/home/db/.config/torvo3d", "/home/db/.config/torvo3d"}},
        {"relative HOME takes the password database",
         {"relative/home", Unset(), Unset(), Unset(), Unset(), pw, "/cwd"},
         {"/home/db", "", "/home/db/.local/share/torvo3d", "/home/db/.cache/torvo3d", "/home/db/.cache/torvo3d",
          "/home/db/.config/torvo3d", "/home/db/.config/torvo3d"}},
        {"HOME of ~ takes the password database",
         {"~", Unset(), Unset(), Unset(), Unset(), pw, ""},
         {"/home/db", "", "/home/db/.local/share/torvo3d", "/home/db/.cache/torvo3d", "/home/db/.cache/torvo3d",
          "/home/db/.config/torvo3d", "/home/db/.config/torvo3d"}},
        {"no home at all gives no folders",
         {Unset(), Unset(), Unset(), Unset(), Unset(), "", ""},
         {"", "", "", "", "", "", ""}},
        {"a relative password-database home is no home",
         {Unset(), Unset(), Unset(), Unset(), Unset(), "db", ""},
         {"", "", "", "", "", "", ""}},
        {"absolute XDG folders win, relative ones are ignored",
         {"/home/a", Unset(), "/xdg/data/", "rel/cache", "/xdg/config", pw, ""},
         {"/home/a", "", "/xdg/data/torvo3d", "/home/a/.cache/torvo3d", "/home/a/.cache/torvo3d",
          "/xdg/config/torvo3d", "/xdg/config/torvo3d"}},
        {"absolute root with trailing slash",
         {"/home/a", "/srv/app/", "/xdg/data", Unset(), Unset(), pw, ""},
         {"/home/a", "/srv/app", "/srv/app/Documents", "/srv/app/Library", "/srv/app/Library/Caches",
          "/srv/app/Library/Preferences", "/srv/app/.config/torvo3d"}},
        {"root ~ is the home folder",
         {"/home/a/", "~", Unset(), Unset(), Unset(), pw, ""},
         {"/home/a", "/home/a", "/home/a/Documents", "/home/a/Library", "/home/a/Library/Caches",
          "/home/a/Library/Preferences", "/home/a/.config/torvo3d"}},
        {"root ~/x is below the home folder of the password database",
         {Unset(), "~/x/", Unset(), Unset(), Unset(), pw, ""},
         {"/home/db", "/home/db/x", "/home/db/x/Documents", "/home/db/x/Library", "/home/db/x/Library/Caches",
          "/home/db/x/Library/Preferences", "/home/db/x/.config/torvo3d"}},
        {"root ~ without any home gives no folders",
         {Unset(), "~/x", Unset(), Unset(), Unset(), "", ""},
         {"", "", "", "", "", "", ""}},
        {"relative root is below the current directory",
         {"/home/a", "run/app", Unset(), Unset(), Unset(), pw, "/cwd"},
         {"/home/a", "/cwd/run/app", "/cwd/run/app/Documents", "/cwd/run/app/Library",
          "/cwd/run/app/Library/Caches", "/cwd/run/app/Library/Preferences", "/cwd/run/app/.config/torvo3d"}},
        {"relative root without a current directory gives no folders",
         {"/home/a", "run/app", Unset(), Unset(), Unset(), pw, ""},
         {"/home/a", "", "", "", "", "", ""}},
        {"empty root counts as unset",
         {"/home/a", "", Unset(), Unset(), Unset(), pw, ""},
         {"/home/a", "", "/home/a/.local/share/torvo3d", "/home/a/.cache/torvo3d", "/home/a/.cache/torvo3d",
          "/home/a/.config/torvo3d", "/home/a/.config/torvo3d"}},
    };
    for (const FolderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rule gets its inputs as values, so the table needs no change to the environment of
        // the test program.
        const PlatformFolders got = ResolveFolders(c.inputs);
        EXPECT_EQ(got.home, c.expected.home);
        EXPECT_EQ(got.appRoot, c.expected.appRoot);
        EXPECT_EQ(got.documents, c.expected.documents);
        EXPECT_EQ(got.library, c.expected.library);
        EXPECT_EQ(got.caches, c.expected.caches);
        EXPECT_EQ(got.preferences, c.expected.preferences);
        EXPECT_EQ(got.userConfig, c.expected.userConfig);
    }
}

// A folder that cannot be written is still where the rule puts it: the save fails, says why and keeps the
// change pending instead of writing somewhere else.
TEST(FolderRuleTest, UnwritablePreferencesFolderFailsTheSaveThere)
{
    const ScopedTempFolder scratch("appkit_facts");
    // A plain file in the place of a folder makes creating Library/Preferences fail for any user,
    // which missing write permission would not do for root.
    std::ofstream(scratch.Path() + "/Library") << "a file where the folder belongs";
    const char* old = std::getenv("TORVO_APP_ROOT");
    // Copied, because the pointer from getenv may not survive the setenv below.
    const std::string keep = old ? old : "";
    ::setenv("TORVO_APP_ROOT", scratch.Path().c_str(), 1);
    EXPECT_EQ(SearchPathForDirectory(SearchPathDirectory::Preferences), scratch.Path() + "/Library/Preferences");
    // The shared store may already be bound to the earlier root; the reset makes Standard pick its
    // path anew.
    UserDefaults::ResetStandardForTests();
    UserDefaults& d = UserDefaults::Standard();
    EXPECT_EQ(d.Path(), scratch.Path() + "/Library/Preferences/torvo.defaults");
    d.SetString("k", "v");
    EXPECT_FALSE(d.Synchronize());
    EXPECT_NE(d.LastError().find(scratch.Path() + "/Library/Preferences"), std::string::npos) << d.LastError();
    // The value that could not be saved still reads back from memory.
    EXPECT_EQ(d.ObjectForKey("k"), Value("v"));
    // The checks above are EXPECT and not ASSERT, so a failed one still reaches this restore.
    if (old)
        ::setenv("TORVO_APP_ROOT", keep.c_str(), 1);
    else
        ::unsetenv("TORVO_APP_ROOT");
    // Later tests must not get the store that points into the scratch folder.
    UserDefaults::ResetStandardForTests();
}

// Test programs never see the user's home: the shared test set-up points HOME and the root elsewhere.
TEST(FolderRuleTest, TestProgramsRunWithATemporaryHome)
{
    const std::string home = HomeFolder();
    const std::string tmp = std::filesystem::temp_directory_path().string();
    // Searching backwards from position 0 can only match at the start, so this asks whether home
    // begins with tmp.
    EXPECT_EQ(home.rfind(tmp, 0), 0u) << home;
    // The added slash rules out a sibling folder whose name merely begins like the home folder.
    EXPECT_EQ(SearchPathForDirectory(SearchPathDirectory::Preferences).rfind(home + "/", 0), 0u);
}

// Two processes that save at once lose none of each other's keys.
TEST(UserDefaultsFileTest, TwoProcessesSavingAtOnceLoseNothing)
{
    const ScopedTempFolder scratch("appkit_facts");
    const std::string path = scratch.Path() + "/torvo.defaults";
    constexpr int kKeys = 300;
    pid_t writers[2];
    // The key names carry the writer's number, w0.0 to w0.299 and w1.0 to w1.299, so the two never
    // set the same key and a lost one can be traced to a save.
    for (int w = 0; w < 2; ++w)
    {
        writers[w] = Spawn(
            [&, w]
            {
                // The store is made in the child, so each writer has its own memory and they meet
                // only in the file.
                UserDefaults d(path);
                for (int i = 0; i < kKeys; ++i)
                {
                    d.SetInteger("w" + std::to_string(w) + "." + std::to_string(i), i);
                    // Saving after each key, not once at the end, makes 300 saves per process and
                    // so many chances to overlap.
                    if (!d.Synchronize())
                        ::_exit(2);
                }
            });
    }
    // Both writers must have ended before the file is read.
    for (pid_t pid : writers)
        EXPECT_TRUE(ExitedCleanly(pid));
    UserDefaults d(path);
    int missing = 0;
    // A key counts as missing when it is absent and also when it holds the wrong number.
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < kKeys; ++i)
            missing += d.ObjectForKey("w" + std::to_string(w) + "." + std::to_string(i)) != Value((int64_t)i);
    EXPECT_EQ(missing, 0);
}

// A save writes the store (a new file renamed into place, synced with its folder) only when it changes
// what the file holds: setting a key to the value it has, or removing a key it lacks, leaves the file alone.
TEST(UserDefaultsFileTest, ASaveThatChangesNothingWritesNothing)
{
    const ScopedTempFolder scratch("appkit_facts");
    const std::string path = scratch.Path() + "/torvo.defaults";
    {
        UserDefaults d(path);
        d.SetInteger("level", 3);
        d.SetString("name", "Ana");
        ASSERT_TRUE(d.Synchronize()) << d.LastError();
    }
    struct Case
    {
        const char* name;
        std::function<void(UserDefaults&)> change;
        bool rewrites;
    };
    // The rows build on each other and must keep their order: SameIntegerAgain needs the 4 written
    // by OtherInteger, and RemoveAKey needs the key added by NewKey.
    const Case cases[] = {
        {"SameInteger", [](UserDefaults& d) { d.SetInteger("level", 3); }, false},
        {"SameString", [](UserDefaults& d) { d.SetString("name", "Ana"); }, false},
        {"RemoveAMissingKey", [](UserDefaults& d) { d.RemoveObject("none"); }, false},
        {"OtherInteger", [](UserDefaults& d) { d.SetInteger("level", 4); }, true},
        {"SameIntegerAgain", [](UserDefaults& d) { d.SetInteger("level", 4); }, false},
        {"NewKey", [](UserDefaults& d) { d.SetBool("sound", true); }, true},
        {"RemoveAKey", [](UserDefaults& d) { d.RemoveObject("sound"); }, true},
    };
    for (const Case& c : cases)
    {
        struct stat before{};
        ASSERT_EQ(::stat(path.c_str(), &before), 0) << c.name;
        // A new store starts from what the file holds, as a later run of a program would.
        UserDefaults d(path);
        c.change(d);
        ASSERT_TRUE(d.Synchronize()) << c.name << ": " << d.LastError();
        // Nothing may stay pending even when the save found nothing to write.
        EXPECT_FALSE(d.HasPendingChanges()) << c.name;
        struct stat after{};
        ASSERT_EQ(::stat(path.c_str(), &after), 0) << c.name;
        // The inode number shows a replacement without relying on time stamps. The old file still
        // exists while the new one is made, so the two cannot share a number.
        EXPECT_EQ(after.st_ino != before.st_ino, c.rewrites) << c.name;
    }
    UserDefaults d(path);
    EXPECT_EQ(d.ObjectForKey("level"), Value((int64_t)4));
    EXPECT_TRUE(d.ObjectForKey("sound").IsNone());
}

// A writer killed at any moment leaves the store a whole generation, and the next save removes the
// temporaries that the killed saves left behind.
TEST(UserDefaultsFileTest, KilledSavesLeaveAWholeGenerationAndNoTemporaries)
{
    const ScopedTempFolder scratch("appkit_facts");
    const std::string path = scratch.Path() + "/torvo.defaults";
    constexpr int kFields = 20;
    const std::string filler(200, 'x'); // larger files make a kill in mid-write likelier
    // A fixed seed gives the same delays in each run, though where the kill lands still depends on
    // scheduling.
    std::mt19937 random(12345);
    int64_t lastSeen = -1;
    for (int round = 0; round < 40; ++round)
    {
        // The child reports its first save through the pipe, so every kill falls among its later saves.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = Spawn(
            [&]
            {
                ::close(ready[0]);
                UserDefaults d(path);
                const Value start = d.ObjectForKey("generation");
                // The bound is out of reach in practice; the parent's kill is what ends the loop.
                for (int64_t g = start.AsInteger() + 1; g < 100000000; ++g)
                {
                    // The generation and its twenty fields go out in one save, so a reader must
                    // find them together.
                    d.SetInteger("generation", g);
                    for (int f = 0; f < kFields; ++f)
                        d.SetString("field" + std::to_string(f), std::to_string(g) + filler);
                    if (!d.Synchronize())
                        ::_exit(2);
                    // Reported once, after the first save of this child has returned.
                    if (g == start.AsInteger() + 1)
                    {
                        const char one = 1;
                        (void)::write(ready[1], &one, 1);
                        ::close(ready[1]);
                    }
                }
            });
        // A failed fork gives -1, and kill(-1, SIGKILL) would hit every process this user may
        // signal, so the test has to stop here.
        ASSERT_GT(child, 0);
        ::close(ready[1]);
        char one = 0;
        // With the parent's own write end closed, a child that ends early makes this return 0 and
        // not block forever.
        const ssize_t got = ::read(ready[0], &one, 1);
        ::close(ready[0]);
        if (got != 1)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "the writer ended before its first save";
        }
        // A delay of 0 to 20 ms spreads the kills over different points of a save.
        SleepMicroseconds(std::uniform_int_distribution<long>(0, 20000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const UserDefaults d(path);
        const Value generation = d.ObjectForKey("generation");
        ASSERT_EQ(generation.GetKind(), Value::Kind::Integer) << "round " << round << "\n" << ak::testing::ReadFileText(path);
        const int64_t g = generation.AsInteger();
        // The child starts from the generation on file and reports only after saving the next one,
        // so each round must advance: if one round leaves 7, the next must show at least 8.
        EXPECT_GT(g, lastSeen) << "round " << round;
        lastSeen = g;
        // Each field begins with the number of its generation. With generation 8 on file, a field
        // that starts with 7 would mean that two saves were mixed.
        for (int f = 0; f < kFields; ++f)
            ASSERT_EQ(d.ObjectForKey("field" + std::to_string(f)), Value(std::to_string(g) + filler))
                << "round " << round << " field " << f << "\n"
                << ak::testing::ReadFileText(path);
    }
    UserDefaults d(path);
    d.SetString("after", "1");
    ASSERT_TRUE(d.Synchronize()) << d.LastError();
    // The lock file may stay beside the store; any other name is a temporary that was not removed.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
    {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "torvo.defaults" || name == "torvo.defaults.lock") << name;
    }
}

// Temporaries of this store that earlier saves left are removed by the next save; other files stay.
TEST(UserDefaultsFileTest, NextSaveRemovesStaleTemporariesOnly)
{
    const ScopedTempFolder scratch("appkit_facts");
    const std::string folder = scratch.Path();
    // The first two names are a dot, the store's name, a dot and six characters, and are expected
    // to go. The others differ in one point each: an ending of eight characters, another store's
    // name, and no leading dot.
    for (const char* name : {".torvo.defaults.a1B2c3", ".torvo.defaults.ZZZZZZ", ".torvo.defaults.toolong1",
                             ".other.defaults.a1B2c3", "torvo.defaults.a1B2c3"})
        std::ofstream(folder + "/" + name) << "left over";
    UserDefaults d(folder + "/torvo.defaults");
    d.SetString("k", "v");
    ASSERT_TRUE(d.Synchronize()) << d.LastError();
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the exact
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".other.defaults.a1B2c3", ".torvo.defaults.toolong1",
                                               "torvo.defaults", "torvo.defaults.a1B2c3",
                                               "torvo.defaults.lock"}));
}
