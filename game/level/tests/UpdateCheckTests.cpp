// The update check's decision: version numbers, the policy text (pairs, bad values, the braces), the
// states by version, platform OS and grace time, the grace period kept in the progress store (and its end
// kept within the clock's dates), the debug override.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/core/GameProgress.h"
#include "game/services/Assets.h"
#include "game/services/OnlineServicesManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/UpdateCheck.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

namespace update_check_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// The replaced system call reads this at each call, so a test changes the device's OS by assigning
// it, even after SetUp.
std::string g_os = "iPhone OS 16.4.1";

TEST(UpdateCheckVersion, ThreePartsMakeTheNumberAndAnythingElseIsZero)
{
    // The number is major * 10000 + minor * 100 + patch: "2.3.2" gives 20000 + 300 + 2 = 20302.
    // With three parts, an unreadable or empty one counts as 0, so "1.x.5" is 10005 and "1..2" is
    // 10002. 300000 * 10000 does not fit 32 bits and is held at 2147483647.
    const struct
    {
        const char* text;
        int32_t number;
    } cases[] = {{"2.3.2", 20302}, {"2.3", 0}, {"2.3.2.1", 0}, {"", 0}, {"1.x.5", 10005},
                 {" 6 . 0 . 3 ", 60003}, {"-1.0.0", -10000}, {"300000.0.0", 2147483647}, {"1..2", 10002}};
    for (const auto& c : cases)
        EXPECT_EQ(UpdateCheck::ParseVersion(c.text), c.number) << c.text;
}

// Runs each test as app version 2.3.2 on OS 16.4.1 with its own progress store. The update check
// keeps its settings in static fields, which outlive a test, so they are reset both before and
// after.
class UpdateCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open(R"({"appVersion":"2.3.2","buildLabel":"b"})");
        gametest::ReplaceBody<Id::SystemInfo_get_operatingSystem>([]() { return rt::StringNew(g_os.c_str()); });
        g_os = "iPhone OS 16.4.1";
        UpdateCheck::Reset();
        // Cleared last, so that a test counts just the lines its own calls log.
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        UpdateCheck::Reset();
        gametest::PutBackBodies();
        m_store.Close();
    }
    static int32_t Evaluate(const std::string& text) { return UpdateCheck::Evaluate(rt::StringNew(text.c_str())); }
    // Builds a policy text of unquoted name and value pairs. The defaults leave 48 hours of grace
    // and a minimum OS below the fixture's 16.4.1, so by default only the versions decide.
    static std::string Policy(const char* latest, const char* minimum, int grace = 48, const char* minOs = "12.0.0")
    {
        return std::string("{ enabled: true, latest_version: ") + latest + ", minimum_version: " + minimum +
               ", grace_hours: " + std::to_string(grace) + ", minimum_os_0: " + minOs + " }";
    }
    // Whether an end of the grace period is in the progress store, regardless of what the static
    // fields hold.
    static bool NextPromptStored()
    {
        return GameProgress::HasKey(rt::StringNew(UpdateCheck::kNextPromptKey), 1, nullptr);
    }
    gametest::LiveOpsProgress m_store;
};

TEST_F(UpdateCheckTest, TheStateFollowsTheVersionsTheOsAndTheGraceTime)
{
    const struct
    {
        const char* latest;
        const char* minimum;
        int grace;
        const char* os;
        int32_t state;
    } cases[] = {
        {"2.3.2", "2.0.0", 48, "iPhone OS 16.4.1", 0},  // up to date
        {"2.4.0", "2.0.0", 48, "iPhone OS 16.4.1", 1},  // may update
        {"3.0.0", "2.4.0", 48, "iPhone OS 16.4.1", 2},  // must update, grace running
        {"3.0.0", "2.4.0", 0, "iPhone OS 16.4.1", 3},   // grace over
        {"3.0.0", "2.4.0", 48, "iPhone OS 11.2", 0},    // the update cannot be installed here
        {"3.0.0", "2.4", 48, "iPhone OS 16.4.1", -1},   // a version of two parts
        {"3.0.0.1", "2.4.0", 48, "iPhone OS 16.4.1", -1},
    };
    for (const auto& c : cases)
    {
        // The end of the grace period lives both in memory and in the store, and both must go
        // between cases. The third case stores an end 48 hours ahead; if it stayed, the fourth,
        // with 0 hours, would read it back and give 2 instead of 3.
        UpdateCheck::Reset();
        GameProgress::DeleteKey(rt::StringNew(UpdateCheck::kNextPromptKey), 1);
        g_os = c.os;
        // The installed version is 2.3.2. Against latest 2.4.0 and minimum 2.0.0 it is behind but
        // allowed, state 1; against minimum 2.4.0 it is too old, and the grace time chooses
        // between 2 and 3.
        EXPECT_EQ(Evaluate(Policy(c.latest, c.minimum, c.grace)), c.state)
            << c.latest << " " << c.minimum << " " << c.grace << " " << c.os;
        EXPECT_EQ(UpdateCheck::get_State(), c.state);
        // At the minimum the grace period is dropped; a device that cannot install the update ends the
        // check before that.
        if ((c.state == 0 || c.state == 1) && std::string(c.os).find("16.") != std::string::npos)
        {
            EXPECT_FALSE(NextPromptStored()) << c.latest << " " << c.minimum;
        }
    }
    // Neither text is an enabled policy, so the answer is -1, although the versions in the second
    // would otherwise force an update.
    EXPECT_EQ(Evaluate(""), -1);
    EXPECT_EQ(Evaluate("{ enabled: false, latest_version: 3.0.0, minimum_version: 2.4.0 }"), -1);
}

TEST_F(UpdateCheckTest, HalfASecondOfGraceLeftCountsAsOver)
{
    // The first evaluation starts the 48 hours and stores their end, which the lines below replace
    // with a much nearer one.
    EXPECT_EQ(Evaluate(Policy("3.0.0", "2.4.0")), 2);
    ASSERT_TRUE(NextPromptStored());
    UpdateCheck::s_nextPromptTime = rt::DateTime::get_UtcNow().AddSeconds(0.5);
    GameProgress::DeleteKey(rt::StringNew(UpdateCheck::kNextPromptKey), 1);
    UpdateCheck::s_enabled = false;
    // Evaluated again with the stored end half a second away: no whole second is left.
    GameProgress::SetString(rt::StringNew(UpdateCheck::kNextPromptKey),
                            rt::StringNew(std::to_string(UpdateCheck::s_nextPromptTime.get_Ticks()).c_str()), 1);
    EXPECT_EQ(Evaluate(Policy("3.0.0", "2.4.0")), 3);
}

TEST_F(UpdateCheckTest, TheGracePeriodSurvivesARestartAndAHugeIntervalStaysInTheClocksRange)
{
    EXPECT_EQ(Evaluate(Policy("3.0.0", "2.4.0", 48)), 2);
    // Kept to compare after the reset. Equal ticks rule out a new period, since one started from
    // the later policy's single hour would end about 47 hours earlier.
    const int64_t end = UpdateCheck::s_nextPromptTime.get_Ticks();
    UpdateCheck::Reset(); // a new run: the end is read back, not started again
    EXPECT_EQ(Evaluate(Policy("3.0.0", "2.4.0", 1)), 2);
    EXPECT_EQ(UpdateCheck::s_nextPromptTime.get_Ticks(), end);
    GameProgress::DeleteKey(rt::StringNew(UpdateCheck::kNextPromptKey), 1);
    UpdateCheck::Reset();
    // This many hours is about 245,000 years, far past the last date the clock can hold, so the
    // end is held at the maximum.
    EXPECT_EQ(Evaluate(Policy("3.0.0", "2.4.0", 2147483647)), 2);
    EXPECT_EQ(UpdateCheck::s_nextPromptTime.get_Ticks(), rt::kMaxDateTicks);
    // The time left until that end is also more seconds than 32 bits can count, so it is capped as
    // well.
    EXPECT_EQ(UpdateCheck::GetRemainingSeconds(), 2147483647);
    GameProgress::DeleteKey(rt::StringNew(UpdateCheck::kNextPromptKey), 1);
    UpdateCheck::Reset();
    // A negative interval puts the end behind the present, so the grace is over at once.
    EXPECT_EQ(Evaluate(Policy("3.0.0", "2.4.0", -2147483647)), 3);
}

TEST_F(UpdateCheckTest, BadValuesWarnAndKeepTheSettingAndBracesInTheWrongOrderChangeNothing)
{
    // The result is not checked, as the policy never becomes enabled. "maybe" and "4x" are the two
    // values that warn; the unknown name and the pair with two colons are passed over silently,
    // and the valid version after them is still read.
    Evaluate("{ enabled: maybe, grace_hours: 4x, show_prompt: FALSE, unknown: 1, a:b:c, latest_version: 9.9.9 }");
    EXPECT_FALSE(UpdateCheck::s_enabled);
    // The interval is unchanged, which also shows that "4x" is not read as 4.
    EXPECT_EQ(UpdateCheck::s_graceInterval, -1);
    EXPECT_FALSE(UpdateCheck::get_FirstFlag());
    EXPECT_EQ(rt::StringToUtf8(UpdateCheck::get_LatestVersion()), "9.9.9");
    int warnings = 0;
    for (const std::string& line : gametest::LogLines())
        warnings += line.find(UpdateCheck::kValueWarning) != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 2);
    gametest::LogLines().clear();
    // Sets a state other than -1 first, so the -1 below must come from this evaluation and not be
    // left from the previous one.
    UpdateCheck::SetState(1);
    EXPECT_EQ(Evaluate("} enabled: true, latest_version: 3.0.0 {"), -1);
    EXPECT_FALSE(UpdateCheck::s_enabled);
    // Still the version from the earlier text: with the braces reversed, no pair between them is
    // applied.
    EXPECT_EQ(rt::StringToUtf8(UpdateCheck::get_LatestVersion()), "9.9.9");
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find(UpdateCheck::kObjectWarning), std::string::npos);
}

TEST_F(UpdateCheckTest, TheDebugOverrideSetsTheStateOnceWithOptionFour)
{
    // The store is opened again because the option is part of the configuration given to Open. The
    // OS call is then replaced once more for the new set-up.
    m_store.Close();
    m_store.Open(R"({"appVersion":"2.3.2","buildLabel":"b","option04":true})");
    gametest::ReplaceBody<Id::SystemInfo_get_operatingSystem>([]() { return rt::StringNew(g_os.c_str()); });
    GameProgress::SetInt(rt::StringNew(UpdateCheck::kDebugStateKey), 3, 1);
    // By its versions this policy gives 0, so the 3 can only come from the stored debug state.
    EXPECT_EQ(Evaluate(Policy("2.3.2", "2.0.0")), 3);
    // Reading the override removes its key, which is why the same policy gives 0 on the last line.
    EXPECT_FALSE(GameProgress::HasKey(rt::StringNew(UpdateCheck::kDebugStateKey), 1, nullptr));
    // The override leaves about a minute; the tolerance of 1 covers the time that passes between
    // the two calls.
    EXPECT_NEAR(UpdateCheck::GetRemainingSeconds(), 60, 1);
    EXPECT_EQ(Evaluate(Policy("2.3.2", "2.0.0")), 0);
}
} // namespace update_check_tests

namespace update_checker_tests
{
namespace TE = TorvoEngine;

// Collects every answer in order, so a test sees how often the callback ran as well as with what.
// It is global because OnResult is a free function bound without a target.
std::vector<int32_t> g_results;
void OnResult(int32_t result)
{
    g_results.push_back(result);
}

// A content service whose answer the test gives (the policy file written to a temporary path).
class HeldAssets : public game::Assets
{
public:
    void loadMetadataAsync(const Names&, MetadataSuccess, Failure) override {}
    void load(const Names& names, LoadSuccess onSuccess, Failure onFailure, Progress) override
    {
        // Nothing is answered here. The callbacks are kept, so a test chooses when the load ends
        // and can answer late or twice.
        requested = names;
        success = std::move(onSuccess);
        failure = std::move(onFailure);
    }
    void pump() override {}
    Names requested;
    LoadSuccess success;
    Failure failure;
};

// Runs the checker against the held content service. The policy file offers 2.4.0 with a minimum
// of 2.0.0 to version 2.3.2, so a check that reads it answers 1.
class UpdateCheckerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open(R"({"appVersion":"2.3.2","buildLabel":"b"})");
        TE::icall::Register<TE::icall::Id::SystemInfo_get_operatingSystem>(
            []() { return rt::StringNew("iPhone OS 16.4.1"); });
        UpdateCheck::Reset();
        OnlineServicesManager::SetAssets(&m_assets);
        g_results.clear();
        m_checker = gametest::Create<UpdateChecker>();
        m_path = std::filesystem::temp_directory_path() / "hads-update-policy.txt";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // a test reads the file.
        std::ofstream(m_path) << "{ enabled: true, latest_version: 2.4.0, minimum_version: 2.0.0 }";
    }
    void TearDown() override
    {
        // The service is a member of this fixture, so the manager must drop its pointer before the
        // fixture is destroyed.
        OnlineServicesManager::SetAssets(nullptr);
        UpdateCheck::Reset();
        // With an error code, a file that cannot be removed does not throw out of the tear-down.
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        m_store.Close();
    }
    // The answer of a successful load: the asset's name mapped to the local path of its file.
    std::map<std::string, std::string> Files() { return {{UpdateChecker::kPolicyAsset, m_path.string()}}; }

    gametest::LiveOpsProgress m_store;
    HeldAssets m_assets;
    UpdateChecker* m_checker = nullptr;
    std::filesystem::path m_path;
};

TEST_F(UpdateCheckerTest, ThePolicyFileDecidesAndTheCallbackIsToldOnce)
{
    m_checker->StartCheck(rt::NewDelegate<UpdateResultCallback, &OnResult>());
    ASSERT_EQ(m_assets.requested, game::Assets::Names{UpdateChecker::kPolicyAsset});
    EXPECT_TRUE(m_checker->m_loading);
    m_assets.success(Files());
    EXPECT_EQ(g_results, std::vector<int32_t>{1});
    EXPECT_FALSE(m_checker->m_loading);
    // The same load answers a second time; the check is already finished, so no result is added.
    m_assets.success(Files());
    EXPECT_EQ(g_results, std::vector<int32_t>{1});
}

TEST_F(UpdateCheckerTest, ATimeoutAfterThirtySecondsOfRealTimeAnswersMinusOneAndALateAnswerNothing)
{
    // The limit is measured from this start: 129.9 is 29.9 seconds in and still waits, while 130.0
    // is exactly 30 and times out. The clock is looked at when the coroutines step, so each change
    // of time needs a step.
    gametest::Engine().realtime = 100.0f;
    m_checker->StartCheck(rt::NewDelegate<UpdateResultCallback, &OnResult>());
    gametest::Engine().realtime = 129.9f;
    gametest::StepCoroutines();
    EXPECT_TRUE(g_results.empty());
    gametest::Engine().realtime = 130.0f;
    gametest::StepCoroutines();
    EXPECT_EQ(g_results, std::vector<int32_t>{-1});
    EXPECT_TRUE(m_checker->m_timedOut);
    m_assets.success(Files());
    EXPECT_EQ(g_results, std::vector<int32_t>{-1}) << "no second callback";
    EXPECT_EQ(UpdateCheck::get_State(), -1) << "the late policy was not evaluated";
}

TEST_F(UpdateCheckerTest, AFailedLoadOrAMissingFileAnswersMinusOneAndTheAnswersAreStored)
{
    m_checker->StartCheck(rt::NewDelegate<UpdateResultCallback, &OnResult>());
    m_assets.failure({UpdateChecker::kPolicyAsset}, {});
    m_checker->StartCheck(rt::NewDelegate<UpdateResultCallback, &OnResult>());
    // The load succeeds but its map lacks the policy, which counts as a failure. That this second
    // check answers at all shows that the failed one before it does not block a new start.
    m_assets.success({});
    EXPECT_EQ(g_results, (std::vector<int32_t>{-1, -1}));
    // Accepting stores 2 together with the date, while declining, at the end of the test, stores
    // 1.
    m_checker->OnAnswerAccepted(rt::StringNew("2024-03-10"));
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(UpdateCheck::kAnswerKey), 0, 1, nullptr), 2);
    EXPECT_EQ(rt::StringToUtf8(GameProgress::GetString(rt::StringNew(UpdateCheck::kAnswerDateKey),
                                                        rt::StringNew(""), 1, nullptr)),
              "2024-03-10");
    m_checker->OnAnswerAccepted(rt::StringNew("2024-0-10"));
    EXPECT_EQ(rt::StringToUtf8(GameProgress::GetString(rt::StringNew(UpdateCheck::kAnswerDateKey),
                                                        rt::StringNew(""), 1, nullptr)),
              "2024-03-10") << "a date with a zero part is not stored";
    m_checker->OnAnswerDeclined();
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(UpdateCheck::kAnswerKey), 0, 1, nullptr), 1);
}
} // namespace update_checker_tests
