// The achievement manager over its backend: every operation reaches the backend's operation of the same
// position with its arguments unchanged; a tracked report asks the achievement table for the unlock count
// of the build type (truncated) and reports only when the condition accepts it, an undefined key
// answering false; a report without a backend is dropped and said once; the inert backend answers that it
// is available, keeps what it was told, installs itself only where no backend is, and its shutdown
// destroys its game object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/tests/AchievementSetup.h"

namespace achievement_manager_tests
{
using TorvoEngine::icall::Id;
namespace TE = TorvoEngine;

// Shortens the tests: the manager and its backends take runtime strings, so each literal passes
// through here first.
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// Shared by all CallLog objects, in the order the calls arrive. SetUp empties it, so a test sees
// only its own calls.
std::vector<std::string> g_calls;
// What the replaced Debug_get_isDebugBuild answers. It lives at namespace scope because the
// replacement lambda captures nothing and so cannot reach a fixture member.
bool g_debugBuild = false;

// A backend that writes down each operation it gets, with its arguments.
struct CallLog : rt::Object
{
    void Ctor() {}
    void Note(const std::string& call) { g_calls.push_back(call); }
    // The comma notes the call and then answers false. The inert backend answers true, so a false
    // seen through the manager came from here.
    bool get_IsAvailable() { return Note("0"), false; }
    void Authenticate() { Note("1"); }
    void ShowAchievements() { Note("2"); }
    void ShowLeaderboards() { Note("3"); }
    void LoadAchievements() { Note("4"); }
    void LoadLeaderboardScores() { Note("5"); }
    void OnResetFinished(bool success) { Note(std::string("6 ") + (success ? "true" : "false")); }
    // std::to_string writes six decimals, so a percent of 100.0 is logged as "100.000000".
    void ReportProgress(rt::String* id, double percent)
    {
        Note("7 " + rt::StringToUtf8(id) + " " + std::to_string(percent));
    }
    // Only the presence of a handler is logged, not which one it is, and the handler is never
    // invoked.
    void ReportScore(rt::String* board, int64_t score, TE::SocialPlatforms::BoolCallback* done)
    {
        Note("8 " + rt::StringToUtf8(board) + " " + std::to_string(score) +
             (done != nullptr ? " handler" : ""));
    }
    void ResetAchievements() { Note("9"); }
    void ShowSignInPrompt() { Note("10"); }
    void Shutdown() { Note("11"); }
    // Answers the log itself, which gives the test a pointer to compare with what the manager
    // hands back.
    rt::Object* get_Achievements() { return Note("12"), this; }
};

void RegisterCallLog()
{
    // SetUp runs before each test, but the class is to be built once per process; later calls
    // return here.
    static bool done = false;
    if (done)
        return;
    done = true;
    rt::Image* image = rt::ImageGetOrCreate("AchievementManagerTests.dll");
    // Shared by the thirteen backend operations below; the constructor is registered without it.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    using L = CallLog;
    rt::ClassBuilder<L>(image, "AchievementManagerTests", "CallLog", rt::TypeAttr::Public)
        .implements<AchievementBackend>()
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, get_IsAvailable, V)
        .TORVO_RT_METHOD(L, Authenticate, V)
        .TORVO_RT_METHOD(L, ShowAchievements, V)
        .TORVO_RT_METHOD(L, ShowLeaderboards, V)
        .TORVO_RT_METHOD(L, LoadAchievements, V)
        .TORVO_RT_METHOD(L, LoadLeaderboardScores, V)
        .TORVO_RT_METHOD(L, OnResetFinished, V)
        .TORVO_RT_METHOD(L, ReportProgress, V)
        .TORVO_RT_METHOD(L, ReportScore, V)
        .TORVO_RT_METHOD(L, ResetAchievements, V)
        .TORVO_RT_METHOD(L, ShowSignInPrompt, V)
        .TORVO_RT_METHOD(L, Shutdown, V)
        .TORVO_RT_METHOD(L, get_Achievements, V);
}

AchievementBackend* AsBackend(rt::Object* object)
{
    // CallLog has no C++ relation to AchievementBackend, as the interface is declared only at
    // registration, so the cast goes by way of rt::Object. It is unchecked: the object passed must
    // implement the interface.
    return static_cast<AchievementBackend*>(object);
}

class AchievementManagerTest : public ::testing::Test
{
protected:
    // CallLog is registered before a test can create one, and the build type is replaced before
    // the achievements are installed. The log lines are cleared last, so that lines written during
    // installation don't count in the test that expects exactly one.
    void SetUp() override
    {
        RegisterCallLog();
        g_calls.clear();
        g_debugBuild = false;
        gametest::ReplaceBody<Id::Debug_get_isDebugBuild>([]() -> bool { return g_debugBuild; });
        m_achievements = gametest::InstallAchievements();
        gametest::LogLines().clear();
    }
    // The bodies are put back last, so the replaced build type stays in force while the
    // achievements and the engine are taken down.
    void TearDown() override
    {
        gametest::RemoveAchievements();
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    gametest::AchievementSetup m_achievements;
};

TEST_F(AchievementManagerTest, EveryOperationReachesTheBackendOperationOfItsPosition)
{
    auto* log = rt::NewObject<CallLog>();
    // Takes the place of the inert backend that the setup installed, so each call below lands in
    // g_calls.
    AchievementManager::SetBackend(AsBackend(log));
    AchievementManager* m = m_achievements.manager;
    EXPECT_FALSE(m->get_IsAvailable());
    m->Authenticate();
    m->ShowAchievements();
    m->ShowLeaderboards();
    m->LoadAchievements();
    m->LoadLeaderboardScores();
    m->OnResetFinished(true);
    m->ReportProgress(S("achievement_a"), 100.0);
    auto* done = rt::NewObject<TE::SocialPlatforms::BoolCallback>();
    // The score is 2^53 + 1, the first whole number a double cannot hold. A detour through double
    // would log 9007199254740992 instead.
    m->ReportScore(S("board"), 9007199254740993LL, done);
    m->ResetAchievements();
    m->ShowSignInPrompt();
    m->Shutdown();
    EXPECT_EQ(m->get_Achievements(), log);
    const std::vector<std::string> expected = {"0",
                                               "1",
                                               "2",
                                               "3",
                                               "4",
                                               "5",
                                               "6 true",
                                               "7 achievement_a 100.000000",
                                               "8 board 9007199254740993 handler",
                                               "9",
                                               "10",
                                               "11",
                                               "12"};
    // Comparing the whole list also catches a call made twice, an additional call or a changed
    // order.
    EXPECT_EQ(g_calls, expected);
}

TEST_F(AchievementManagerTest, ATrackedReportTestsTheUnlockCountOfTheBuildType)
{
    struct Case
    {
        const char* name;
        double release, debug;
        bool debugBuild;
        int32_t count;
        bool above; // count > limit instead of count >= limit
        bool reported;
    };
    // Each row sits where a wrong rule flips the answer. With 2.9, a count of 2 passes only
    // because the limit becomes 2. With limits 5 and 1, a count of 2 lies between them, so taking
    // the other build's limit shows. With -1.5, a count of -1 would fail if the limit were raised
    // to zero.
    const Case cases[] = {
        {"equal to the limit", 3, 3, false, 3, false, true},
        {"one below", 3, 3, false, 2, false, false},
        {"above, strictly: equal", 3, 3, false, 3, true, false},
        {"above, strictly: one more", 3, 3, false, 4, true, true},
        {"2.9 acts as 2", 2.9, 2.9, false, 2, false, true},
        {"release limit in a release build", 5, 1, false, 2, false, false},
        {"debug limit in a debug build", 5, 1, true, 2, false, true},
        {"a negative limit", -1.5, -1.5, false, -1, false, true},
    };
    for (const Case& c : cases)
    {
        // A new installation per row, so that the report count starts at zero and "tracked" is
        // defined with this row's limits only.
        m_achievements = gametest::InstallAchievements();
        g_debugBuild = c.debugBuild;
        auto* d = rt::NewObject<AchievementDefinition>();
        d->m_key = S("tracked");
        d->m_iconName = S("icon");
        d->m_threshold = c.release;
        d->m_debugThreshold = c.debug;
        m_achievements.table->m_definitions->Add(d);
        AchievementCount* count = AchievementCount::Make(c.count);
        const bool reported = m_achievements.manager->ReportProgressIfTracked(
            S("tracked"), c.above ? count->Above() : count->AtLeast(), 100.0);
        EXPECT_EQ(reported, c.reported) << c.name;
        EXPECT_EQ(m_achievements.Reports("tracked"), c.reported ? 1 : 0) << c.name;
        EXPECT_EQ(m_achievements.Progress("tracked"), c.reported ? 100.0 : 0.0) << c.name;
    }
}

TEST_F(AchievementManagerTest, AnUndefinedKeyAnswersFalseAndAMeasureIsComparedStrictly)
{
    m_achievements.Define("known", 4);
    // A count of 1000 would pass the limit of 4, so the false answers below come from the missing
    // key and the missing table, not from the condition.
    AchievementCondition* always = AchievementCount::Make(1000)->AtLeast();
    EXPECT_FALSE(m_achievements.manager->ReportProgressIfTracked(S("unknown"), always, 100.0));
    EXPECT_EQ(m_achievements.Reports("unknown"), 0);
    EXPECT_FALSE(m_achievements.manager->ReportProgressIfTracked(
        S("known"), AchievementMeasure::Make(4.0f)->Above(), 100.0));
    EXPECT_TRUE(m_achievements.manager->ReportProgressIfTracked(
        S("known"), AchievementMeasure::Make(4.01f)->Above(), 55.5));
    EXPECT_EQ(m_achievements.Progress("known"), 55.5) << "the percent reaches the backend unchanged";

    // Clears the static instance as well as destroying the table, so the manager has no table to
    // ask. The key and the condition are the ones that would otherwise pass, and the report count
    // stays at the one accepted above.
    Singleton<KeyedDataTable>::s_instance = nullptr;
    gametest::Destroy(m_achievements.table);
    EXPECT_FALSE(m_achievements.manager->ReportProgressIfTracked(S("known"), always, 100.0)) << "no table";
    EXPECT_EQ(m_achievements.Reports("known"), 1);
}

TEST_F(AchievementManagerTest, AReportWithoutABackendIsDroppedAndSaidOnce)
{
    // Empties the field directly; the setup still holds the inert backend, which can be asked
    // afterwards whether anything reached it.
    m_achievements.manager->m_backend = nullptr;
    m_achievements.manager->ReportProgress(S("first"), 100.0);
    m_achievements.manager->ReportProgress(S("second"), 100.0);
    // An assertion, because the lines below read the first entry and must not run on an empty
    // list. The one line names "first"; the second report adds nothing.
    ASSERT_EQ(gametest::LogLines().size(), 1u);
    EXPECT_NE(gametest::LogLines()[0].find("no backend"), std::string::npos) << gametest::LogLines()[0];
    EXPECT_NE(gametest::LogLines()[0].find("first"), std::string::npos);
    EXPECT_EQ(m_achievements.Reports("first"), 0);
    // The other operations have no such answer: they fail as a null reference.
    EXPECT_THROW(m_achievements.manager->ShowAchievements(), rt::ManagedException);
}

TEST_F(AchievementManagerTest, TheInertBackendAnswersAvailableKeepsWhatItIsToldAndEndsItsObject)
{
    AchievementManager* m = m_achievements.manager;
    EXPECT_EQ(m->get_Backend(), m_achievements.backend->AsBackend()) << "it installed itself when it woke";
    EXPECT_TRUE(m->get_IsAvailable());
    EXPECT_EQ(m->get_Achievements(), nullptr);
    m->ReportProgress(S("a"), 40.0);
    // Lower than the report before it, which shows that the last value is kept and not the
    // highest, while both reports are counted.
    m->ReportProgress(S("a"), 30.0);
    m->ReportScore(S("board"), 77, nullptr);
    // Neither of these two calls disturbs what was kept: the progress, the report count and the
    // score are still there below.
    m->Authenticate();
    m->ResetAchievements();
    EXPECT_EQ(m_achievements.Progress("a"), 30.0) << "the last percent it was told";
    EXPECT_EQ(m_achievements.Reports("a"), 2);
    EXPECT_EQ(m_achievements.backend->GetScore(S("board")), 77);
    m->Shutdown();
    // Asks the engine's own conversion, which answers false for a destroyed object even where the
    // pointer is not null.
    EXPECT_FALSE(TE::Object::op_Implicit(m_achievements.backend->get_gameObject()));
}

TEST_F(AchievementManagerTest, ThePlatformBackendIsKeptAndAManagerIsMadeWhenThereIsNone)
{
    // A platform backend installed before the inert one wakes stays.
    auto* log = rt::NewObject<CallLog>();
    AchievementManager::SetBackend(AsBackend(log));
    auto* second = static_cast<InertAchievementBackend*>(
        gametest::AddSibling(m_achievements.manager, rt::ClassOf<InertAchievementBackend>()));
    // Woken by hand after the log is installed, which is the order under test: Awake finds a
    // backend present and leaves it.
    second->Awake();
    EXPECT_EQ(m_achievements.manager->get_Backend(), AsBackend(log));

    // With no manager anywhere, installing a backend makes one on a game object of its own.
    gametest::Destroy(m_achievements.manager);
    // Cleared along with destroying the manager, so that SetBackend starts with no instance to
    // use.
    Singleton<AchievementManager>::s_instance = nullptr;
    AchievementManager::SetBackend(m_achievements.backend->AsBackend());
    // Checked before get_Instance is called, so that the manager is credited to SetBackend and not
    // to the getter.
    ASSERT_TRUE(AchievementManager::IsInstantiated());
    AchievementManager* made = AchievementManager::get_Instance();
    EXPECT_NE(made, m_achievements.manager);
    EXPECT_EQ(made->get_Backend(), m_achievements.backend->AsBackend());
    made->ReportProgress(S("b"), 100.0);
    // The report went through the new manager and arrived at the setup's backend, so the two are
    // really joined.
    EXPECT_EQ(m_achievements.Reports("b"), 1);
}
} // namespace achievement_manager_tests
