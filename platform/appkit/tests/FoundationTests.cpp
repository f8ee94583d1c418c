/*
 * Checks the basic services that the rest of the platform builds on: the run loop, notices, the
 * defaults store, bundles, frameworks and search paths. Several of these are shared by the whole
 * process, so a test clears or saves such state first and puts it back at the end. The store and
 * bundle tests write small text files into a scratch folder and read them through the classes,
 * which fixes the text format as well as the calls. Run loop work happens only when the test turns
 * the headless backend, so its order can be compared exactly.
 */
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"

#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ak;
using ak::testing::ScopedTempFolder;

namespace
{

// Replaces the whole file and writes the text byte for byte. The stream closes on return, so the
// text can be read back right after the call.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}
} // namespace

// A turn runs the timers that are due and then the blocks of the main queue, including those
// queued meanwhile. A timer added during a turn waits for the next one even with no delay, so one
// that keeps setting itself again cannot hold a turn forever.
TEST(RunLoopTest, TimersAndMainQueueRunOnLaterTurnsInOrder)
{
    RunLoop::Main().ResetForTests();
    // The installed backend is owned by the platform from the next line on; the plain pointer may
    // be used until RemoveBackend.
    HeadlessBackend* backend = new HeadlessBackend();
    InstallBackend(std::unique_ptr<Backend>(backend));
    std::vector<std::string> order;
    RunLoop::Main().PerformAfter(0.0,
                                 [&]
                                 {
                                     order.push_back("timer0");
                                     // Queued while the turn runs: main-queue blocks of this turn still
                                     // include it.
                                     DispatchMainAsync([&] { order.push_back("nested block"); });
                                     RunLoop::Main().PerformAfter(0.0, [&]
                                                                  { order.push_back("next-turn timer"); });
                                 });
    RunLoop::Main().PerformAfter(0.05, [&] { order.push_back("late timer"); });
    std::thread worker([&] { DispatchMainAsync([&] { order.push_back("from worker"); }); });
    // Joined before the first turn, so the worker's block is surely queued by then and stands
    // ahead of the nested one.
    worker.join();

    EXPECT_TRUE(order.empty()); // nothing runs before a turn
    backend->Turn();
    EXPECT_EQ(order, (std::vector<std::string>{"timer0", "from worker", "nested block"}));
    backend->Turn();
    EXPECT_EQ(order.back(), "next-turn timer");
    // At 0.049 s the timer set for 0.05 is not due, and the count stays at four. The next 0.002
    // brings the clock to 0.051 and it fires.
    backend->AdvanceTime(0.049);
    backend->Turn();
    EXPECT_EQ(order.size(), 4u);
    backend->AdvanceTime(0.002);
    backend->Turn();
    EXPECT_EQ(order.back(), "late timer");
    EXPECT_FALSE(RunLoop::Main().HasPendingWork());
    RemoveBackend();
}

TEST(NotificationCenterTest, FiltersByNameAndSenderAndSkipsObserversRemovedDuringPost)
{
    // The default center is shared by the process, so observers left by other tests are dropped
    // before the counting starts.
    NotificationCenter& c = NotificationCenter::Default();
    c.RemoveAllObservers();
    // Only the addresses matter, as the identity of the sender.
    int sender1 = 0, sender2 = 0;
    std::vector<std::string> seen;
    // Declared ahead of the first observer, which captures it by reference and reads the token
    // when a notice arrives, after it has been assigned.
    NotificationCenter::Token second = 0;
    c.AddObserver("A", nullptr,
                  [&](const Notification& n)
                  {
                      seen.push_back("any-sender " + n.name);
                      // The observer removed here is next in line for the notice being posted and
                      // must be skipped. The second post of A removes the same token again, which
                      // has to be harmless.
                      c.RemoveObserver(second);
                  });
    second = c.AddObserver("A", nullptr, [&](const Notification&) { seen.push_back("removed"); });
    c.AddObserver("A", &sender1,
                  [&](const Notification& n) { seen.push_back("sender1 " + n.userInfo.AsString()); });
    // An empty name hears notices of any name, as a null sender means any sender.
    c.AddObserver("", nullptr, [&](const Notification& n) { seen.push_back("all " + n.name); });

    c.Post("A", &sender1, Value("x"));
    EXPECT_EQ(seen, (std::vector<std::string>{"any-sender A", "sender1 x", "all A"}));
    seen.clear();
    c.Post("A", &sender2);
    c.Post("B", &sender1);
    // A from sender2 passes over the observer bound to sender1, and B reaches only the one without
    // a name.
    EXPECT_EQ(seen, (std::vector<std::string>{"any-sender A", "all A", "all B"}));
    // The callbacks refer to local variables of this test, so they must be gone before it returns.
    c.RemoveAllObservers();
}

TEST(UserDefaultsTest, TypedValuesPersistAndReadBackInANewStore)
{
    const ScopedTempFolder scratch("appkit_test");
    // Nothing here creates the prefs folder; the save has to make it.
    const std::string path = scratch.Path() + "/prefs/torvo.defaults";
    {
        UserDefaults d(path);
        d.SetInteger("level", -42);
        d.SetDouble("volume", 0.1);
        d.SetBool("muted", true);
        // The key and the text hold the characters that have a meaning in the file: the equals
        // sign, the line end and the backslash. The key #hash below would read as a comment line
        // if it were written as it is.
        d.SetString("name=with\nodd\\chars", "line1\nline2=\\");
        d.SetObject("langs", Value::StringArray({"pt-BR", "a%b", "c\nd", ""}));
        d.SetString("#hash", "h");
        // An array that holds something other than strings is refused, and the refusal must leave
        // no entry behind, as the read at the end shows.
        EXPECT_FALSE(d.SetObject("nested", Value::Array({Value(1)})));
        EXPECT_TRUE(d.HasPendingChanges());
        ASSERT_TRUE(d.Synchronize()) << d.LastError();
        EXPECT_FALSE(d.HasPendingChanges());
    }
    UserDefaults d(path);
    EXPECT_EQ(d.ObjectForKey("level"), Value((int64_t)-42));
    EXPECT_EQ(d.ObjectForKey("volume"), Value(0.1));
    EXPECT_EQ(d.ObjectForKey("muted"), Value(true));
    EXPECT_EQ(d.ObjectForKey("name=with\nodd\\chars"), Value("line1\nline2=\\"));
    EXPECT_EQ(d.ObjectForKey("langs"), Value::StringArray({"pt-BR", "a%b", "c\nd", ""}));
    EXPECT_EQ(d.ObjectForKey("#hash"), Value("h"));
    EXPECT_TRUE(d.ObjectForKey("nested").IsNone());
    EXPECT_EQ(ak::testing::ReadFileText(path).rfind("# torvo user defaults\n", 0), 0u);
}

TEST(UserDefaultsTest, WritesMergeWithOtherWritersAndKeepUnknownTypes)
{
    const ScopedTempFolder scratch("appkit_test");
    const std::string path = scratch.Path() + "/torvo.defaults";
    // A line is a key, an equals sign, a type letter, a colon and the text. The z stands for a
    // type that the store does not know, and the last line has no equals sign at all.
    WriteText(path, "# other\nforeign=s:kept\nodd=z:opaque\\=value\nbroken line\n");
    UserDefaults d(path);
    EXPECT_EQ(d.ObjectForKey("foreign"), Value("kept"));
    EXPECT_TRUE(d.ObjectForKey("odd").IsNone());
    d.SetInteger("mine", 1);
    // Another writer changes the file before this store writes.
    WriteText(path, "foreign=s:changed\nodd=z:opaque\\=value\nlater=i:5\n");
    // The save merges: it puts the keys changed by this store into what the file holds now. So
    // foreign becomes "changed" although this store had read "kept" earlier, and later=i:5
    // survives.
    ASSERT_TRUE(d.Synchronize());
    UserDefaults fresh(path);
    EXPECT_EQ(fresh.ObjectForKey("foreign"), Value("changed"));
    EXPECT_EQ(fresh.ObjectForKey("later"), Value((int64_t)5));
    EXPECT_EQ(fresh.ObjectForKey("mine"), Value((int64_t)1));
    // A value of unknown type reads as none, but its line has to come through the save character
    // for character.
    EXPECT_NE(ak::testing::ReadFileText(path).find("odd=z:opaque\\=value\n"), std::string::npos);
    // A removal only touches its own key.
    fresh.RemoveObject("foreign");
    ASSERT_TRUE(fresh.Synchronize());
    UserDefaults again(path);
    EXPECT_TRUE(again.ObjectForKey("foreign").IsNone());
    EXPECT_EQ(again.ObjectForKey("later"), Value((int64_t)5));
}

TEST(UserDefaultsTest, RegistrationDomainAnswersMissingKeysAndIsNeverWritten)
{
    const ScopedTempFolder scratch("appkit_test");
    const std::string path = scratch.Path() + "/torvo.defaults";
    UserDefaults d(path);
    Value reg = Value::Dictionary();
    reg.Set("AppleLanguages", Value::StringArray({"de"}));
    reg.Set("volume", Value(1.0));
    // Registered values are fallbacks: volume reads 1.0 until the store has its own value, and
    // again after that one is removed.
    d.RegisterDefaults(reg);
    d.SetDouble("volume", 0.5);
    ASSERT_TRUE(d.Synchronize());
    Value all = d.DictionaryRepresentation();
    // The representation joins both sources, and for a key in both the store's own value wins.
    EXPECT_EQ(all.Keys(), (std::vector<std::string>{"AppleLanguages", "volume"}));
    EXPECT_EQ(*all.Find("volume"), Value(0.5));
    d.RemoveObject("volume");
    EXPECT_EQ(d.ObjectForKey("volume"), Value(1.0));
    ASSERT_TRUE(d.Synchronize());
    EXPECT_EQ(ak::testing::ReadFileText(path).find("AppleLanguages"), std::string::npos);
}

TEST(UserDefaultsTest, FailedWriteKeepsChangesPendingAndReportsIt)
{
    const ScopedTempFolder scratch("appkit_test");
    const std::string folder = scratch.Path();
    const std::string blocker = folder + "/file";
    WriteText(blocker, "x");
    // The parent of this path is a plain file, so the folder cannot be made whatever the
    // permissions are.
    UserDefaults d(blocker + "/torvo.defaults"); // a folder that cannot exist
    d.SetInteger("a", 1);
    EXPECT_FALSE(d.Synchronize());
    EXPECT_FALSE(d.LastError().empty());
    EXPECT_TRUE(d.HasPendingChanges());
    // The change still reads back from memory, so a caller may try to save again later.
    EXPECT_EQ(d.ObjectForKey("a"), Value((int64_t)1));
}

TEST(UserDefaultsTest, MalformedNumbersReadAsAbsent)
{
    const ScopedTempFolder scratch("appkit_test");
    const std::string path = scratch.Path() + "/torvo.defaults";
    // One fault in each line: text after the digits, a number beyond the int64 limit of
    // 9223372036854775807, an empty real, and a word that is no valid bool. They read as absent,
    // not as 0 or false, and the good line after them still loads.
    WriteText(path, "i1=i:12x\ni2=i:99999999999999999999\nr1=r:\nb1=b:yes\ngood=i:7\n");
    UserDefaults d(path);
    for (const char* key : {"i1", "i2", "r1", "b1"})
        EXPECT_TRUE(d.ObjectForKey(key).IsNone()) << key;
    EXPECT_EQ(d.ObjectForKey("good"), Value((int64_t)7));
}

TEST(BundleTest, InfoDictionaryComesFromTheInfoFile)
{
    const ScopedTempFolder scratch("appkit_test");
    const std::string folder = scratch.Path();
    Value info = Value::Dictionary();
    info.Set("CFBundleVersion", Value("1.2.3"));
    info.Set("UIStatusBarHidden", Value(false));
    info.Set("Torvo_LoadingActivityIndicatorStyle", Value(2));
    info.Set("UISupportedInterfaceOrientations", Value::StringArray({"UIInterfaceOrientationPortrait"}));
    // Info.txt uses the text form of the defaults file, so this also checks that the formatter and
    // the bundle's reader agree.
    WriteText(folder + "/Info.txt", Bundle::FormatDefaultsText(info));
    WriteText(folder + "/icon.png", "x");
    // The trailing slash must be dropped, or the joined paths below would hold two slashes.
    Bundle b(folder + "/");
    EXPECT_EQ(b.BundlePath(), folder);
    EXPECT_EQ(b.ObjectForInfoKey("CFBundleVersion"), Value("1.2.3"));
    EXPECT_EQ(b.ObjectForInfoKey("UIStatusBarHidden"), Value(false));
    EXPECT_EQ(b.ObjectForInfoKey("Torvo_LoadingActivityIndicatorStyle").AsInteger(), 2);
    EXPECT_EQ(b.ObjectForInfoKey("UISupportedInterfaceOrientations").Items().size(), 1u);
    EXPECT_TRUE(b.ObjectForInfoKey("missing").IsNone());
    EXPECT_EQ(b.PathForResource("icon", "png"), folder + "/icon.png");
    // A name that climbs out of the bundle folder gives an empty path.
    EXPECT_EQ(b.PathForResource("../etc/passwd", ""), "");
    // A folder that does not exist makes a bundle with no entries, not a failure.
    EXPECT_EQ(Bundle(folder + "/nothing").InfoDictionary().Keys().size(), 0u);
}

// The version the application reports: the short version text, else the build number, else "1.0".
TEST(BundleTest, MainBundleVersionPrefersTheShortVersionText)
{
    const ScopedTempFolder scratch("appkit_test");
    const std::string previous = Bundle::Main().BundlePath();
    const char* variable = std::getenv("TORVO_BUNDLE_VERSION");
    // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
    const std::string saved = variable != nullptr ? variable : "";
    // Taken away so that the result depends on Info.txt alone.
    unsetenv("TORVO_BUNDLE_VERSION");
    // An empty short version counts like a missing one: the third row falls through to 241 just as
    // the second does.
    const struct
    {
        const char* shortVersion; // null: no entry
        const char* bundleVersion;
        const char* expected;
    } cases[] = {
        {"2.4", "241", "2.4"},
        {nullptr, "241", "241"},
        {"", "241", "241"},
        {nullptr, nullptr, "1.0"},
    };
    for (const auto& c : cases)
    {
        Value info = Value::Dictionary();
        if (c.shortVersion != nullptr)
            info.Set("CFBundleShortVersionString", Value(c.shortVersion));
        if (c.bundleVersion != nullptr)
            info.Set("CFBundleVersion", Value(c.bundleVersion));
        WriteText(scratch.Path() + "/Info.txt", Bundle::FormatDefaultsText(info));
        // Set again in each pass, after the file is written, so that the main bundle reflects this
        // row and not the one before.
        Bundle::SetMainBundlePath(scratch.Path());
        EXPECT_EQ(MainBundleVersion(), c.expected) << (c.shortVersion ? c.shortVersion : "(none)");
    }
    // The main bundle belongs to the whole process and must not keep pointing at a scratch folder
    // that is about to go.
    Bundle::SetMainBundlePath(previous);
    if (variable != nullptr)
        setenv("TORVO_BUNDLE_VERSION", saved.c_str(), 1);
}

namespace
{
// Returns the address of its own member, so a test can tell that a symbol came from this very
// object.
struct FakeMetal : Framework
{
    int device = 7;
    void* Symbol(const std::string& name) override
    {
        return name == "MTLCreateSystemDefaultDevice" ? &device : nullptr;
    }
};
} // namespace

TEST(FrameworkTest, FrameworksAreAbsentUnlessInstalled)
{
    // Starts from nothing installed, whatever earlier tests or the start-up put in.
    UninstallAllFrameworks();
    EXPECT_EQ(LoadFramework(kMetalFrameworkPath), nullptr);
    EXPECT_EQ(LoadFramework(kGameKitFrameworkPath), nullptr);
    EXPECT_EQ(LookupProgramSymbol("MTLCreateSystemDefaultDevice"), nullptr);
    auto metal = std::make_shared<FakeMetal>();
    InstallFramework(kMetalFrameworkPath, metal);
    // Installed but not loaded: the program's symbols do not have it yet.
    EXPECT_EQ(LookupProgramSymbol("MTLCreateSystemDefaultDevice"), nullptr);
    // Loading is what adds the framework to the program's symbols, and it returns the same object
    // that was installed.
    EXPECT_EQ(LoadFramework(kMetalFrameworkPath), metal);
    EXPECT_EQ(LookupProgramSymbol("MTLCreateSystemDefaultDevice"), &metal->device);
    // Installing null takes the framework out together with its symbols, which also leaves the
    // table empty for later tests.
    InstallFramework(kMetalFrameworkPath, nullptr);
    EXPECT_EQ(LookupProgramSymbol("MTLCreateSystemDefaultDevice"), nullptr);
}

TEST(SearchPathTest, AppRootPlacesEveryFolderBelowIt)
{
    const char* old = std::getenv("TORVO_APP_ROOT");
    // A copy is needed, since the setenv below may invalidate the pointer; old itself is used
    // later only to tell set from unset.
    const std::string keep = old ? old : "";
    ::setenv("TORVO_APP_ROOT", "/tmp/approot/", 1);
    // The root is given with a trailing slash, which must not be doubled in the joined paths.
    EXPECT_EQ(SearchPathForDirectory(SearchPathDirectory::Documents), "/tmp/approot/Documents");
    EXPECT_EQ(SearchPathForDirectory(SearchPathDirectory::Library), "/tmp/approot/Library");
    EXPECT_EQ(SearchPathForDirectory(SearchPathDirectory::Caches), "/tmp/approot/Library/Caches");
    EXPECT_EQ(SearchPathForDirectory(SearchPathDirectory::Preferences), "/tmp/approot/Library/Preferences");
    if (old)
        ::setenv("TORVO_APP_ROOT", keep.c_str(), 1);
    else
        ::unsetenv("TORVO_APP_ROOT");
}
