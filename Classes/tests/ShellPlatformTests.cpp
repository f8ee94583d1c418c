/*
 * Checks the answers the shell gives about its device, preferences, folders, fonts, network,
 * data-folder lock and video scaling against values each test sets up itself. Tests on
 * ShellFixture work in a scratch folder with their own preferences file and a fixed device
 * profile; the others check plain functions or make their own folder. Several answers are kept for
 * the process once asked for, so a test first sets the profile or environment, then resets the
 * kept answers, and only then asks. Environment variables and version flags are process-wide too,
 * and the tests that change them put them back at their end.
 */
#include "Classes/DataFolderLock.h"
#include "Classes/DeviceSettings.h"
#include "Classes/DeviceState.h"
#include "Classes/FileSystemPaths.h"
#include "Classes/OSVersion.h"
#include "Classes/PlayerPrefs.h"
#include "Classes/SystemFont.h"
#include "Classes/VideoPlayer.h"
#include "platform/appkit/AdSupport.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with paths
        // built from an empty folder name.
        ASSERT_FALSE(m_Folder.empty());
        // Points the standard preferences at a file in the scratch folder, so the tests neither
        // read nor change the ones of the user running them.
        ak::UserDefaults::SetStandardPathForTests(m_Folder + "/torvo.defaults");
        ak::DeviceProfile profile;
        profile.languages = {"pt-BR", "en"};
        ak::Device::Current().SetProfile(profile);
        // The resets come after the new profile, so the first question of a test is answered from
        // this profile and not from what an earlier test left behind.
        ResetDeviceSettingsForTests();
        ResetDeviceStateForTests();
        ResetFileSystemPathsForTests();
        ak::UninstallAllFrameworks();
    }
    void TearDown() override
    {
        // Frameworks are registered for the whole process; a fake one left installed would answer
        // in later tests.
        ak::UninstallAllFrameworks();
        ak::UserDefaults::ResetStandardForTests();
        ResetFileSystemPathsForTests();
    }
    // Must stay declared before m_Folder: members are initialised in declaration order, and
    // m_Folder reads its path from here.
    ak::testing::ScopedTempFolder m_Scratch{"shell_test"};
    std::string m_Folder = m_Scratch.Path();
};
} // namespace

TEST(OSVersionTest, FlagsCompareVersionsByTheirNumbers)
{
    const OSVersionFlags v8 = ComputeOSVersionFlags("8.0");
    EXPECT_TRUE(v8.atLeast7_0);
    EXPECT_TRUE(v8.atLeast8_0);
    EXPECT_FALSE(v8.atLeast8_1);
    // Compared as text, "10.3" would sort before "9.1" because '1' comes before '9'. The parts are
    // compared as numbers, so 10 is above 9.
    const OSVersionFlags v10 = ComputeOSVersionFlags("10.3");
    EXPECT_TRUE(v10.atLeast9_1 && v10.atLeast10_0 && v10.atLeast8_2);
    // A missing part counts as zero: "7" meets 7.0, just as "8" equals "8.0" below.
    const OSVersionFlags v7 = ComputeOSVersionFlags("7");
    EXPECT_TRUE(v7.atLeast7_0);
    EXPECT_FALSE(v7.atLeast8_0);
    // An empty version does not reach even the lowest flag, so an unknown system counts as having
    // none of the newer features.
    EXPECT_FALSE(ComputeOSVersionFlags("").atLeast7_0);
    EXPECT_LT(CompareVersionNumeric("9.1", "10.0"), 0);
    EXPECT_EQ(CompareVersionNumeric("8", "8.0"), 0);
}

TEST_F(ShellFixture, PlayerPrefsTypedReadsAnswerTheDefaultForOtherKinds)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("score", -7));
    EXPECT_EQ(PlayerPrefs::GetInt("score", 1), -7);
    // The stored integer is not turned into text: a string read of -7 gives the default, not "-7".
    // After the next write the key holds a string, and the integer read falls to its default in
    // the same way.
    EXPECT_EQ(PlayerPrefs::GetString("score", "dflt"), "dflt");
    EXPECT_TRUE(PlayerPrefs::SetString("score", "high"));
    EXPECT_EQ(PlayerPrefs::GetInt("score", 1), 1);
    EXPECT_EQ(PlayerPrefs::GetString("score", nullptr), "high");
    // A null default is accepted, and a missing key then reads as an empty string.
    EXPECT_EQ(PlayerPrefs::GetString("missing", nullptr), "");

    ak::UserDefaults& d = ak::UserDefaults::Standard();
    d.SetDouble("volume", 3.0); // written by other code as a floating-point number
    d.SetBool("flag", true);
    // 0x100000005 is 4294967301, too wide for 32 bits. The integer read keeps the low 32 bits,
    // 4294967301 - 4294967296 = 5; it neither clamps nor answers the default.
    d.SetInteger("wide", 0x100000005ll);
    // A floating-point value counts as another kind even when it is whole, so 3.0 gives the
    // default 9, while the boolean on the next line reads as 1.
    EXPECT_EQ(PlayerPrefs::GetInt("volume", 9), 9);
    EXPECT_EQ(PlayerPrefs::GetInt("flag", 9), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("wide", 9), 5);

    // The '@' of a key is stored as '_', so both spellings name one entry. The reads check it in
    // both directions: 3 written under the first name is seen under the second, and 4 the other
    // way round.
    PlayerPrefs::SetInt("user@mail", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("user_mail", 0), 3);
    PlayerPrefs::SetInt("user_mail", 4);
    EXPECT_EQ(PlayerPrefs::GetInt("user@mail", 0), 4);
}

TEST_F(ShellFixture, PlayerPrefsSyncPersistsAndDeleteAllRemovesEveryKey)
{
    PlayerPrefs::SetInt("level", 12);
    PlayerPrefs::SetString("name", "Ana");
    // Written straight to the store, not through PlayerPrefs, to show that DeleteAll clears the
    // whole store and not just the keys PlayerPrefs wrote.
    ak::UserDefaults::Standard().SetString("torvo.cloud_userid", "abc");
    PlayerPrefs::Sync();
    {
        // A second UserDefaults on the same path reads the file itself, so these checks prove that
        // Sync reached the disk and not only the memory of the standard instance.
        ak::UserDefaults reread(m_Folder + "/torvo.defaults");
        EXPECT_EQ(reread.ObjectForKey("level"), ak::Value((int64_t)12));
        EXPECT_EQ(reread.ObjectForKey("name"), ak::Value("Ana"));
    }
    PlayerPrefs::DeleteAll();
    EXPECT_EQ(PlayerPrefs::GetInt("level", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("torvo.cloud_userid", "none"), "none");
    // The deletion shows at once in reads through PlayerPrefs; this Sync carries it into the file,
    // which is then read afresh.
    PlayerPrefs::Sync();
    ak::UserDefaults reread(m_Folder + "/torvo.defaults");
    EXPECT_TRUE(reread.ObjectForKey("name").IsNone());
    EXPECT_TRUE(reread.ObjectForKey("torvo.cloud_userid").IsNone());
}

TEST(DeviceGenerationTest, MachineIdentifiersMapToGenerationsAndDensities)
{
    // Each row is checked in two steps, the machine to its generation and the generation to its
    // density, so the density depends on the generation alone. Close identifiers can differ in
    // both: "iPad4,1" gives 19 and 264, "iPad4,4" gives 20 and 326. A name of a known family
    // without an entry of its own gets that family's value, as "iPhone10,1" and the bare "iPhone"
    // both give 10001. "AppleTV5,3" belongs to no family here and gives 0 for both.
    struct Case
    {
        const char* machine;
        int generation;
        float dpi;
    } cases[] = {
        {"iPhone2,1", 3, 163},      {"iPhone5,3", 17, 326}, {"iPhone5,2", 13, 326},
        {"iPhone7,1", 22, 401},     {"iPhone8,1", 25, 326}, {"iPhone9,4", 32, 401},
        {"iPad4,7", 23, 326},       {"iPad4,4", 20, 326},   {"iPad4,1", 19, 264},
        {"iPad5,0", 10002, 264},    {"iPad5,2", 28, 326},   {"iPad5,4", 24, 264},
        {"iPad6,11", 10002, 264},   {"iPad6,8", 27, 264},   {"iPad6,3", 30, 264},
        {"iPhone10,1", 10001, 326}, {"AppleTV5,3", 0, 0},   {"iPod4,1", 9, 326},
        {"iPod4,2", 10003, 326},    {"iPad2,5", 15, 163},   {"iPad2,4", 10, 132},
        {"iPad3,4", 16, 264},       {"iPhone", 10001, 326},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationFromMachine(c.machine), c.generation) << c.machine;
        EXPECT_EQ(DotsPerInchForGeneration(c.generation), c.dpi) << c.machine;
    }
}

TEST_F(ShellFixture, DeviceAnswersComeFromTheProfileAndAreKept)
{
    ak::DeviceProfile profile;
    profile.machine = "iPad6,7";
    profile.systemVersion = "9.3";
    profile.languages = {"zh-Hans"};
    profile.processorCount = 2;
    ak::Device::Current().SetProfile(profile);
    // Drops the answers kept so far; the questions below then read the profile set just above.
    ResetDeviceSettingsForTests();
    const char* machine = DeviceMachine();
    ASSERT_NE(machine, nullptr);
    EXPECT_STREQ(machine, "iPad6,7");
    // Compares the addresses, not the text: a caller may hold the pointer, because asking again
    // does not make a new string.
    EXPECT_EQ(DeviceMachine(), machine); // one copy for the process
    EXPECT_EQ(DeviceGeneration(), 27);
    EXPECT_EQ(DeviceIsGeneration27Or30(), 1);
    EXPECT_EQ(DeviceDotsPerInch(), 264.0f);
    EXPECT_EQ(DeviceGetProcessorCount(), 2);
    EXPECT_STREQ(DeviceSystemVersion(), "9.3");
    EXPECT_STREQ(DeviceSystemName(), "iOS");
    EXPECT_STREQ(DeviceLanguage(), "zh-Hans");
    // 40 is the value of "zh-Hans" in the language table tested further down; the text answer
    // above and this number come from the same first language of the profile.
    EXPECT_EQ(GetDeviceSystemLanguage(), 40);
    EXPECT_STREQ(DeviceUniqueIdentifier(), DeviceVendorIdentifier());
    EXPECT_FALSE(IsIPhone());

    // The kept answers do not follow a later profile.
    profile.machine = "iPhone8,1";
    ak::Device::Current().SetProfile(profile);
    // "iPhone8,1" would give 25, so 27 shows that the first answer is still in use.
    EXPECT_EQ(DeviceGeneration(), 27);

    // An unknown machine is not kept: the next call asks again.
    profile.machine = "AppleTV5,3";
    ak::Device::Current().SetProfile(profile);
    ResetDeviceSettingsForTests();
    EXPECT_EQ(DeviceGeneration(), 0);
    EXPECT_EQ(DeviceDotsPerInch(), 0.0f);
}

namespace
{
// Stands in for the identifier manager. The shell reaches it by asking the framework for the class
// and the class for its shared manager; all three are nested by value in FakeAdSupport and so live
// exactly as long as it does.
struct FakeManager : ak::ASIdentifierManager
{
    std::string id = "11111111-2222-3333-4444-555555555555";
    bool tracking = true;
    std::string AdvertisingIdentifier() override { return id; }
    bool IsAdvertisingTrackingEnabled() override { return tracking; }
};
struct FakeClass : ak::ASIdentifierManagerClass
{
    FakeManager manager;
    ak::ASIdentifierManager* SharedManager() override { return &manager; }
};
struct FakeAdSupport : ak::Framework
{
    FakeClass cls;
    ak::FrameworkClass* Class(const std::string& name) override
    {
        // Any other class name answers null, so the shell has to ask for exactly this one.
        return name == "ASIdentifierManager" ? &cls : nullptr;
    }
};
} // namespace

TEST_F(ShellFixture, AdvertisingIdentifierNeedsTheFrameworkAndFollowsItsChanges)
{
    // Without the framework the identifier is null, not empty, and tracking counts as off.
    EXPECT_EQ(DeviceAdvertisingIdentifier(), nullptr);
    EXPECT_EQ(DeviceAdvertisingTrackingEnabled(), 0);
    // The test keeps its own reference, so it can change the manager after installing it, and the
    // fake stays alive when the frameworks are uninstalled.
    auto framework = std::make_shared<FakeAdSupport>();
    ak::InstallFramework(ak::kAdSupportFrameworkPath, framework);
    EXPECT_STREQ(DeviceAdvertisingIdentifier(), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(DeviceAdvertisingTrackingEnabled(), 1);
    // Changed after the first answer: the next calls must give the new values, so neither the
    // identifier nor the tracking flag may be frozen at its first reading.
    framework->cls.manager.id = "AAAAAAAA-2222-3333-4444-555555555555";
    framework->cls.manager.tracking = false;
    EXPECT_STREQ(DeviceAdvertisingIdentifier(), "AAAAAAAA-2222-3333-4444-555555555555");
    EXPECT_EQ(DeviceAdvertisingTrackingEnabled(), 0);
    // Without the framework the last identifier stays.
    ak::UninstallAllFrameworks();
    EXPECT_STREQ(DeviceAdvertisingIdentifier(), "AAAAAAAA-2222-3333-4444-555555555555");
}

TEST(SystemLanguageTest, CodesMapExactlyThenByTheirFirstTwoCharacters)
{
    // The whole code has to be tried before its first two characters: "zh-HK" gives 41 and "zh-TW"
    // gives 6, though both begin with "zh". 42 is the answer for whatever matches neither way, and
    // also for a code too short to have two characters, an empty one and null.
    struct Case
    {
        const char* code;
        int32_t value;
    } cases[] = {{"pt-BR", 28}, {"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"zh-TW", 6},
                 {"hr", 31},    {"sr-Latn", 31}, {"nb", 26},      {"iw", 17},    {"en-GB", 10},
                 {"xx", 42},    {"e", 42},       {"", 42},        {nullptr, 42}};
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageFromLanguageCode(c.code), c.value) << (c.code ? c.code : "null");
}

TEST_F(ShellFixture, PathsAreKeptCopiesAndTheFontListEndsWithNull)
{
    const char* old = std::getenv("TORVO_APP_ROOT");
    // Copied before setenv, because a later setenv may change or free the storage that getenv
    // points into.
    const std::string keep = old ? old : "";
    ::setenv("TORVO_APP_ROOT", m_Folder.c_str(), 1);
    // The path is kept at the first question, so the variable has to be set before this line; the
    // fixture's reset has already dropped any earlier path.
    const char* docs = AppDocumentsPath();
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(std::string(docs), m_Folder + "/Documents");
    // The same address again, so callers may hold on to the pointer.
    EXPECT_EQ(AppDocumentsPath(), docs);
    EXPECT_EQ(std::string(AppLibraryPath()), m_Folder + "/Library");
    EXPECT_EQ(std::string(AppCachesPath()), m_Folder + "/Library/Caches");
    EXPECT_NE(AppBundlePath(), nullptr);
    // An unset variable and an empty one are different states, so the variable is removed when it
    // was not there before.
    if (old)
        ::setenv("TORVO_APP_ROOT", keep.c_str(), 1);
    else
        ::unsetenv("TORVO_APP_ROOT");

    const char* const* fonts = GetFallbackFontNames();
    int n = 0;
    // The list carries no length; callers walk it to the closing null as this loop does. Entries 0
    // to 14 are the device's names and 15 and 16 the free fonts, which makes 17.
    while (fonts[n] != nullptr)
        ++n;
    EXPECT_EQ(n, 17);
    EXPECT_STREQ(fonts[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(fonts[14], ".LastResort");
    // The free fonts of this system follow the device's names.
    EXPECT_STREQ(fonts[15], "DejaVu Sans");
    EXPECT_STREQ(fonts[16], "Droid Sans Fallback");
}

TEST_F(ShellFixture, BackupExclusionSetsAndClearsTheAttribute)
{
    const std::string file = m_Folder + "/save.dat";
    std::ofstream(file) << "x";
    // Flag combinations that need no attribute call answer true.
    EXPECT_TRUE(SetFileBackupExclusion(file.c_str(), 0, 1));
    EXPECT_TRUE(SetFileBackupExclusion(file.c_str(), 1, 2));
    // The answer 0 means failure here: taking away an attribute the file does not have counts as
    // one.
    EXPECT_EQ(SetDoNotBackUpFlag(file.c_str(), false), 0); // nothing to remove
    // The first real write doubles as a probe, since not every file system keeps user attributes;
    // on one that refuses them the rest of the test could not hold.
    if (SetDoNotBackUpFlag(file.c_str(), true) == 0)
        GTEST_SKIP() << "not on this machine: this file system keeps no user attributes ("
                     << std::strerror(errno) << ")";
    unsigned char value = 0;
    // getxattr answers the size of the value, so 1 means one byte was read into `value`; a
    // negative answer further down means the attribute is gone.
    EXPECT_EQ(::getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(SetFileBackupExclusion(file.c_str(), 1, 0)); // bit 3 was not set: nothing to do
    EXPECT_EQ(::getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    // Bit 3 of the first argument, the value 8, is what lets the call touch the attribute, and the
    // same bit of the second says what to do: 8 with 0 removes it, 8 with 8 sets it. With 1 in the
    // first argument, as above, the attribute stays as it was.
    EXPECT_TRUE(SetFileBackupExclusion(file.c_str(), 8, 0)); // removes
    EXPECT_LT(::getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 0);
    EXPECT_TRUE(SetFileBackupExclusion(file.c_str(), 8, 8)); // sets again
    EXPECT_EQ(::getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(SetDoNotBackUpFlag((m_Folder + "/missing").c_str(), true), 0);
}

TEST(SystemFontTest, InstalledFamiliesMatchAndOthersAnswerEmpty)
{
    const SystemFontInfo bold = FindSystemFont("DejaVu Sans", true, 0);
    if (bold.familyName.empty())
        GTEST_SKIP() << "not on this machine: DejaVu Sans is not installed";
    EXPECT_STREQ(bold.familyName.c_str(), "DejaVu Sans");
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.path.empty());
    // A path alone is not enough: the font file must also be readable by this process.
    EXPECT_EQ(access(bold.path.c_str(), R_OK), 0);
    const SystemFontInfo regular = FindSystemFont("dejavu sans", false, 0);
    EXPECT_FALSE(regular.bold);
    EXPECT_FALSE(regular.italic);
    // The other value of the last argument still finds the same family.
    EXPECT_STREQ(FindSystemFont("DejaVu Sans", false, 1).familyName.c_str(), "DejaVu Sans");

    const SystemFontInfo none = FindSystemFont("No Such Family 1234", true, 1);
    EXPECT_TRUE(none.fontName.empty() && none.familyName.empty() && none.path.empty());
    // Bold was asked for, yet the empty result says not bold: the style flags describe the font
    // that was found, not the request.
    EXPECT_FALSE(none.bold || none.italic);
    EXPECT_TRUE(FindSystemFont("", false, 0).familyName.empty());
}

TEST_F(ShellFixture, StateAnswersFollowTheApplicationAndTheClock)
{
    auto* backend = new ak::HeadlessBackend();
    ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
    ak::Application::Shared().ResetForTests();
    backend->Activate();

    // Time moves with the backend's frames and not with the wall clock: it is 0 before the first
    // frame, and 60 frames make one second, 1/60 each. The tolerance takes up the rounding of
    // adding them.
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    backend->RunFrames(60);
    EXPECT_NEAR(GetTimeSinceStartup(), 1.0, 1e-9);

    SetIdleTimerEnabled(false);
    EXPECT_FALSE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());
    EXPECT_FALSE(IsMousePresent());

    // Force touch: the device must offer it, the system must be at least 9.0, and the game view must exist.
    ak::DeviceProfile profile;
    profile.forceTouchAvailable = true;
    ak::Device::Current().SetProfile(profile);
    SetOSVersionFlagsForTests(ComputeOSVersionFlags("9.0"));
    auto window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, ak::Size{320, 480}});
    auto controller = std::make_shared<ak::ViewController>();
    controller->SetView(std::make_shared<ak::View>());
    controller->GetView()->multipleTouchEnabled = true;
    window->SetRootViewController(controller);
    window->MakeKeyAndVisible();
    EXPECT_TRUE(IsForceTouchAvailable());
    EXPECT_TRUE(IsTouchPressureSupported());
    EXPECT_TRUE(IsMultipleTouchEnabled());
    ResetDeviceStateForTests();
    // The profile still offers force touch and the window is still in place, so the version 8.4
    // alone turns the answer to false.
    SetOSVersionFlagsForTests(ComputeOSVersionFlags("8.4"));
    EXPECT_FALSE(IsForceTouchAvailable());

    // Started on the device itself and stopped through the shell, which shows that the shell's
    // call reaches the current device.
    ak::Device::Current().BeginGeneratingOrientationNotifications();
    StopDeviceOrientationNotifications();
    EXPECT_FALSE(ak::Device::Current().IsGeneratingOrientationNotifications());

    // The fixture's TearDown knows nothing of the window, the application, the backend and the
    // version flags, so the test takes them down itself.
    window.reset();
    ak::Application::Shared().ResetForTests();
    ak::RemoveBackend();
    SetOSVersionFlagsForTests(OSVersionFlags());
}

// The shell's reachability answer reads the same flags as the script answer, so the setting that stands
// in for the network decides it: none 0, carrier 1, local network 2, anything else not reachable.
TEST(ReachabilityTest, TheShellAnswerFollowsTheReachabilityFlags)
{
    const char* saved = std::getenv("TORVO_NET_REACHABILITY");
    // Taken as a copy, since the setenv calls below may invalidate the pointer from getenv.
    const std::string previous = saved != nullptr ? saved : "";
    const struct
    {
        const char* setting;
        int answer;
    } cases[] = {{"none", 0}, {"carrier", 1}, {"local", 2}, {"satellite", 0}};
    for (const auto& c : cases)
    {
        setenv("TORVO_NET_REACHABILITY", c.setting, 1);
        // No reset is needed between the rows: the setting is read again at each call. The unknown
        // word "satellite" gives 0, the same as "none".
        EXPECT_EQ(GetInternetReachability(), c.answer) << c.setting;
    }
    if (saved != nullptr)
        setenv("TORVO_NET_REACHABILITY", previous.c_str(), 1);
    else
        unsetenv("TORVO_NET_REACHABILITY");
}

TEST_F(ShellFixture, LaunchStoryboardNameComesFromTheBundleOnce)
{
    // A plain text line stands for the bundle's property list; the "s:" before the value is not
    // part of the answer. The temporary stream closes at the end of the statement, so the text is
    // in the file before the bundle is read.
    std::ofstream(m_Folder + "/Info.txt") << "UILaunchStoryboardName=s:LaunchScreen\n";
    ak::Bundle::SetMainBundlePath(m_Folder);
    EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen");
    // Forgets the name found above, so the next question goes to the new bundle path, where no
    // Info.txt was written, and answers null.
    ResetDeviceStateForTests();
    ak::Bundle::SetMainBundlePath(m_Folder + "/none");
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr);
}

namespace
{
// One holder per data folder at a time: a second one is refused (and says why) until the first lets go;
// another folder is free meanwhile, and a holder asking again for its own folder keeps it.
TEST(DataFolderLockTest, OneHolderPerFolder)
{
    ak::testing::ScopedTempFolder scratch{"data_lock"};
    const std::string folder = scratch.Path() + "/Documents";
    const std::string other = scratch.Path() + "/Other";
    std::string error;
    auto first = std::make_unique<DataFolderLock>();
    ASSERT_TRUE(first->Acquire(folder, error)) << error;
    EXPECT_TRUE(first->Acquire(folder, error)) << error;

    DataFolderLock second;
    // Both holders live in one process, so the lock has to tell holders apart and not just
    // processes.
    EXPECT_FALSE(second.Acquire(folder, error));
    EXPECT_EQ(error, "another player is using the data folder " + folder);
    EXPECT_FALSE(second.IsHeld());
    // A refusal leaves the holder usable: it may still take another folder.
    EXPECT_TRUE(second.Acquire(other, error)) << error;

    DataFolderLock third;
    EXPECT_FALSE(third.Acquire(other, error));
    // Destroying the holder is what releases the folder; no separate call is made. `third` was
    // refused the other folder just before and can now take this one.
    first.reset();
    EXPECT_TRUE(third.Acquire(folder, error)) << error;
    EXPECT_EQ(third.Folder(), folder);
}

// A save killed between its temporary and its rename leaves "<file>.tmp.XXXXXX": the next start removes
// those (in sub-folders too) and nothing else of the folder.
TEST(DataFolderLockTest, TheTemporariesOfInterruptedSavesAreRemoved)
{
    ak::testing::ScopedTempFolder scratch{"interrupted_saves"};
    const std::string folder = scratch.Path() + "/Documents";
    std::filesystem::create_directories(folder + "/layouts");
    // Near misses of the pattern: "notes.tmp.txt" and "a.tmp.abc" end in three characters instead
    // of six, ".tmp.abcdef" has no file name in front, and "ab-cd1" has six characters but one is
    // a hyphen. The last name checks that the walk into a sub-folder spares the finished file
    // there.
    const char* kept[] = {"progress.dat", "progress.dat.prev", "notes.tmp.txt", "a.tmp.abc", ".tmp.abcdef",
                          "progress.dat.tmp.ab-cd1", "layouts/one.xml"};
    const char* gone[] = {"progress.dat.tmp.Ab12Cd", "settings.xml.tmp.000000", "layouts/one.xml.tmp.zZ9yY8"};
    for (const char* name : kept)
        std::ofstream(folder + "/" + name) << "kept";
    for (const char* name : gone)
        std::ofstream(folder + "/" + name) << "half a save";
    const std::vector<std::string> removed = RemoveInterruptedSaves(folder);
    std::vector<std::string> expected;
    for (const char* name : gone)
        expected.push_back(folder + "/" + name);
    // The lists are compared element by element and the removed paths come back sorted, so
    // "layouts" has to stand before "progress" and "settings".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    for (const char* name : kept)
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    for (const char* name : gone)
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
}
} // namespace

namespace
{
// Aspect fit turns into fill only when the video's shape is that of the screen up to rounding short of
// it: a ratio above 1, or a clearly different shape, keeps aspect fit.
TEST(VideoScaling, AspectFillOnlyForAShapeRoundingBackToTheVideo)
{
    // The ratio is the video's width over height divided by the screen's. 1920 x 1080 is 1.7778
    // and 1334 x 750 is 1.7787, which gives 0.9995 and fills. 1280 x 720 on 1136 x 640 is 1.7778
    // over 1.775, or 1.0016: just as close, but above 1, so it keeps aspect fit. 640 x 480 gives
    // about 0.75, far too low.
    const struct
    {
        float width, height, screenWidth, screenHeight;
        bool fill;
    } cases[] = {
        {1920, 1080, 1334, 750, true}, // ratio a little below 1
        {1334, 750, 1334, 750, true},  // the screen's own shape
        {1280, 720, 1136, 640, false}, // ratio a little above 1
        {640, 480, 1334, 750, false},  // 4:3 on a wide screen
        {750, 1334, 1334, 750, false}, // portrait video on a landscape screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.width, c.height, c.screenWidth, c.screenHeight),
                  c.fill)
            << c.width << " x " << c.height << " on " << c.screenWidth << " x " << c.screenHeight;
}
} // namespace
