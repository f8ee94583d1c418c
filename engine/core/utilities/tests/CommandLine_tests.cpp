/*
 * Tests command-line lookup, the flags and stack trace policies derived from it, boolean
 * preferences, the copy buffer, random identifiers and temporary cache directories.
 * CommandLineTest feeds argument lists through Init and afterwards puts back the process-wide
 * state that parsing may change. TemporaryCacheDirectoryTest gives each test a fresh root
 * directory and gathers warnings through the global logMessage array. Tests that create
 * directories or warnings therefore depend on SetUp and TearDown running as a pair.
 */
#include "engine/core/utilities/CommandLine.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/Preferences.h"

namespace
{
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parsing can overwrite the policy of every log type, so all of them are saved before a
        // test calls Init.
        for (int i = 0; i < kLogTypeCount; ++i)
            m_SavedPolicies[i] = GetStackTraceLogType(static_cast<LogType>(i));
    }
    void TearDown() override
    {
        // The command line lets go of m_Args here, before the fixture and its vector are
        // destroyed. The policies are restored after this call, so nothing it does to them can
        // remain.
        InitCommandLine(0, nullptr);
        for (int i = 0; i < kLogTypeCount; ++i)
            SetStackTraceLogType(static_cast<LogType>(i), m_SavedPolicies[i]);
    }
    // The command line keeps the vector, so it lives in the fixture.
    void Init(std::vector<const char*> args)
    {
        // The move releases the array the command line still points to, so nothing may query
        // arguments until InitCommandLine has received the new one.
        m_Args = std::move(args);
        InitCommandLine(static_cast<int>(m_Args.size()), m_Args.data());
    }

    std::vector<const char*> m_Args;
    StackTraceLogType m_SavedPolicies[kLogTypeCount];
};

using Values = std::vector<std::string>;
} // namespace

TEST_F(CommandLineTest, OptionsMatchIgnoringCaseWithOneDash)
{
    // One dash is stripped and the whole remainder compared. "--automated" leaves "-automated" and
    // does not match, and "batch" fails against "BatchMode" because a prefix is not enough.
    Init({"game", "-BatchMode", "--automated", "runNativeTests", "-force-GFX-st"});
    EXPECT_TRUE(HasArgument("batchmode"));
    EXPECT_TRUE(HasArgument("BATCHMODE"));
    EXPECT_TRUE(HasArgument("force-gfx-st"));
    EXPECT_FALSE(HasArgument("automated"));      // double dash
    EXPECT_FALSE(HasArgument("runNativeTests")); // no dash
    EXPECT_FALSE(HasArgument("batch"));
    EXPECT_FALSE(HasArgument("game"));

    Init({"-batchmode"}); // argument 0 takes part in every search
    EXPECT_TRUE(HasArgument("batchmode"));
}

TEST_F(CommandLineTest, ValuesFollowTheFirstOccurrence)
{
    // Reading x starts after "-x" and stops at "-y", giving a and b. The later "-X" also matches
    // by name, but the first occurrence wins, so d is never returned.
    Init({"game", "-x", "a", "b", "-y", "c", "-empty", "-X", "d"});
    EXPECT_EQ(GetArgumentValues("x"), (Values{"a", "b"}));
    EXPECT_EQ(GetArgumentValues("y"), (Values{"c"}));
    EXPECT_EQ(GetArgumentValues("empty"), Values{});
    EXPECT_EQ(GetArgumentValues("absent"), Values{});
    EXPECT_EQ(GetFirstArgumentValue("x"), "a");
    // A present option without values and an absent option both answer an empty string;
    // HasArgument is what tells them apart.
    EXPECT_EQ(GetFirstArgumentValue("empty"), "");
    EXPECT_EQ(GetFirstArgumentValue("absent"), "");

    Init({"game", "-level", "-5"}); // a value beginning with "-" ends the list
    EXPECT_EQ(GetArgumentValues("level"), Values{});
}

TEST_F(CommandLineTest, KeptFlags)
{
    Init({"game"});
    EXPECT_FALSE(IsBatchMode());
    EXPECT_FALSE(IsRunningNativeTests());
    EXPECT_TRUE(IsInteractive());

    Init({"game", "-batchmode", "-RUNNATIVETESTS"});
    EXPECT_TRUE(IsBatchMode());
    EXPECT_TRUE(IsRunningNativeTests());
    EXPECT_FALSE(IsInteractive());

    // Each Init works the flags out afresh, so batch mode is off again. IsInteractive is false all
    // the same, which shows that it is not simply the opposite of IsBatchMode.
    Init({"game", "-automated"});
    EXPECT_FALSE(IsBatchMode());
    EXPECT_FALSE(IsInteractive());
}

TEST_F(CommandLineTest, StackTraceLogTypeOption)
{
    struct Case
    {
        std::vector<const char*> args;
        int expected; // -1: unchanged
    };
    // The option name ignores case but its value does not, so "full" changes nothing. A missing
    // value, or a following word that starts with a dash, leaves the policies alone as well.
    const Case cases[] = {
        {{"game", "-stackTraceLogType", "Full"}, kStackTraceLogFull},
        {{"game", "-stacktracelogtype", "None"}, kStackTraceLogNone},
        {{"game", "-stackTraceLogType", "ScriptOnly"}, kStackTraceLogScriptOnly},
        {{"game", "-stackTraceLogType", "full"}, -1},
        {{"game", "-stackTraceLogType"}, -1},
        {{"game", "-stackTraceLogType", "-batchmode"}, -1},
    };
    for (const Case& c : cases)
    {
        // A marker policy that no option sets in this pattern.
        for (int i = 0; i < kLogTypeCount; ++i)
            SetStackTraceLogType(static_cast<LogType>(i), static_cast<StackTraceLogType>(i % 3));
        Init(c.args);
        for (int i = 0; i < kLogTypeCount; ++i)
        {
            // With -1, type 1 must still hold its marker 1 % 3 = 1. With "Full", every type must
            // hold kStackTraceLogFull, whatever its marker was.
            const int want = c.expected < 0 ? i % 3 : c.expected;
            EXPECT_EQ(GetStackTraceLogType(static_cast<LogType>(i)), want) << c.args.back() << " type " << i;
        }
    }
}

TEST_F(CommandLineTest, BoolPreferences)
{
    SetBoolPreference("utilities.test.flag", true);
    EXPECT_EQ(GetStringPreference("utilities.test.flag", ""), "yes");
    // The default passed here is the opposite of the stored value, so a read that fell back to the
    // default would fail.
    EXPECT_TRUE(GetBoolPreference("utilities.test.flag", false));
    SetBoolPreference("utilities.test.flag", false);
    EXPECT_EQ(GetStringPreference("utilities.test.flag", ""), "no");
    EXPECT_FALSE(GetBoolPreference("utilities.test.flag", true));

    // Stored text other than the exact "yes" or "no" counts as no value: both calls below answer
    // their own default.
    SetStringPreference("utilities.test.flag", "YES");
    EXPECT_FALSE(GetBoolPreference("utilities.test.flag", false));
    EXPECT_TRUE(GetBoolPreference("utilities.test.flag", true));
    EXPECT_TRUE(GetBoolPreference("utilities.test.absent", true));
    EXPECT_FALSE(GetBoolPreference("utilities.test.absent", false));
}

TEST_F(CommandLineTest, CopyBuffer)
{
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer("clip board");
    EXPECT_EQ(GetSystemCopyBuffer(), "clip board");
    // The buffer outlives the test, and the first check expects it empty, so it is emptied again
    // for a repeated run.
    SetSystemCopyBuffer("");
}

TEST(RandomIdentifier, HexReadsLittleEndianWordsLeastNibbleFirst)
{
    const uint8_t bytes[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                               0x01, 0x00, 0x00, 0x00, 0xFF, 0xEE, 0x00, 0x80};
    // Bytes 12 34 56 78 form the word 0x78563412, whose nibbles from the lowest up are 2 1 4 3 6 5
    // 8 7. In effect the two digits of each byte are swapped while the bytes keep their order.
    EXPECT_EQ(RandomIdentifierToHex(bytes), "21436587"
                                            "a9cbed0f"
                                            "10000000"
                                            "ffee0008");

    uint8_t a[16];
    uint8_t b[16];
    GenerateRandomIdentifier(a);
    GenerateRandomIdentifier(b);
    EXPECT_NE(RandomIdentifierToHex(a), RandomIdentifierToHex(b));
}

namespace
{
std::vector<std::string> g_Warnings;
void CollectWarnings(const std::string& message, const std::string&, LogType type, bool)
{
    if (type == kLogTypeWarning)
        g_Warnings.push_back(message);
}

class TemporaryCacheDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvo_cache_test_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the string must be writable. If it
        // fails, ASSERT leaves SetUp and the test body is skipped, but TearDown still runs, with
        // m_Root empty and no collector registered.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        g_Warnings.clear();
        GetGlobalCallbacks().logMessage.Register(&CollectWarnings);
        SetConsoleHook([](LogType, const char*, va_list) { return false; });
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        GetGlobalCallbacks().logMessage.Unregister(&CollectWarnings);
        // With an error code, remove_all reports a file system failure instead of throwing, so a
        // failed cleanup does not fail the test.
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }
    // readdir also returns the entries for the directory itself and its parent, which must be
    // skipped for an empty directory to give an empty list. The order of names is unspecified.
    std::vector<std::string> List() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_Root.c_str()))
        {
            while (dirent* e = ::readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            ::closedir(dir);
        }
        return names;
    }

    std::string m_Root;
};
} // namespace

TEST_F(TemporaryCacheDirectoryTest, CreatesBaseFollowedByHexDigits)
{
    const std::string base = m_Root + "/cache_";
    const std::string path = CreateTemporaryCacheDirectory(base, 100);
    // The 32 digits are appended directly, with no separator, so "cache_" becomes the start of the
    // directory's own name.
    ASSERT_EQ(path.size(), base.size() + 32);
    EXPECT_EQ(path.compare(0, base.size(), base), 0);
    for (size_t i = base.size(); i < path.size(); ++i)
        EXPECT_TRUE((path[i] >= '0' && path[i] <= '9') || (path[i] >= 'a' && path[i] <= 'f')) << path;
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(g_Warnings.empty());
}

TEST_F(TemporaryCacheDirectoryTest, ZeroAttemptsTouchNothing)
{
    EXPECT_EQ(CreateTemporaryCacheDirectory(m_Root + "/x", 0), "");
    EXPECT_TRUE(List().empty());
    EXPECT_TRUE(g_Warnings.empty());
}

TEST_F(TemporaryCacheDirectoryTest, FailuresWarnAndTryAgain)
{
    // The parent directory does not exist and is not created on the way, so each of the 3 attempts
    // fails and leaves one warning.
    const std::string base = m_Root + "/missing/parent/";
    EXPECT_EQ(CreateTemporaryCacheDirectory(base, 3), "");
    ASSERT_EQ(g_Warnings.size(), 3u);
    for (const std::string& warning : g_Warnings)
    {
        // The digits after the base differ from attempt to attempt, so only the fixed start and
        // the closing quote can be compared.
        const std::string prefix = "Failed to create temporary cache directory '" + base;
        EXPECT_EQ(warning.compare(0, prefix.size(), prefix), 0) << warning;
        EXPECT_EQ(warning.back(), '\'');
    }
}
