// The game centre backend over a social platform of the test's own (the facade's active backend): reports
// while signed in store the higher percent with this report's completed flag and queue in order; signed
// out they are ignored; the first game-mode-1 event starts one sign-in (after 2 s and the end of a pause
// with build option 2); a successful sign-in re-sends the stored progress, which the pump sends one report
// per 3 s; the popup shows once per achievement, and a failed report leaves it to a later one. The
// native reporter's receiver answers the remembered callback by "id" or "id|error" and drops others.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/services/NativeAchievementReporter.h"
#include "game/ui/GameCenterBackend.h"
#include "game/ui/tests/AchievementSetup.h"
#include "platform/gamekit/GameKit.h"
#include "platform/runtime/ClassBuilder.h"

namespace game_center_backend_tests
{
namespace TE = TorvoEngine;
namespace SP = TorvoEngine::SocialPlatforms;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// What the platform was asked, and the callbacks it holds until the test answers them.
struct PlatformLog
{
    std::vector<std::string> calls;
    std::vector<SP::BoolCallback*> progressAnswers;
    SP::BoolCallback* signInAnswer = nullptr;
    bool signInSucceeds = true;
};
PlatformLog g_log;

struct TestPlatform : rt::Object
{
    SP::SocialLocalUser* m_user;
    void Ctor() { m_user = nullptr; }
    SP::SocialLocalUser* get_localUser()
    {
        if (m_user == nullptr)
        {
            m_user = rt::New<SP::SocialLocalUser>(); // no image: the test engine has no textures
            m_user->authenticated = false;
        }
        return m_user;
    }
    void Authenticate(SP::SocialLocalUser*, SP::BoolCallback* callback)
    {
        g_log.calls.push_back("authenticate");
        g_log.signInAnswer = callback;
    }
    void ReportProgress(rt::String* id, double percent, SP::BoolCallback* callback)
    {
        g_log.calls.push_back("report " + rt::StringToUtf8(id) + " " +
                              std::to_string(static_cast<int>(percent)));
        g_log.progressAnswers.push_back(callback);
    }
};

TestPlatform* InstallPlatform()
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::Image* image = rt::ImageGetOrCreate("GameCenterBackendTests.dll");
        constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
        using P = TestPlatform;
        rt::ClassBuilder<P>(image, "GameCenterBackendTests", "TestPlatform", rt::TypeAttr::Public)
            .implements<SP::ISocialBackend>()
            .TORVO_RT_FIELD(P, m_user, rt::FieldAttr::Private)
            .constructor<&P::Ctor>()
            .TORVO_RT_METHOD(P, get_localUser, V)
            .TORVO_RT_METHOD(P, Authenticate, V)
            .TORVO_RT_METHOD(P, ReportProgress, V);
    }
    auto* platform = rt::NewObject<TestPlatform>();
    TE::SocialFacade::set_Active(reinterpret_cast<SP::ISocialBackend*>(platform));
    return platform;
}

class GameCenterBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        try
        {
            Prepare();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << e.Message();
        }
    }
    void Prepare()
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        g_log = PlatformLog();
        GameCenterManager::s_pending = nullptr;
        GameCenterBackend::s_authenticationFinished = nullptr;
        GameTime::s_isPaused = false;
        m_platform = InstallPlatform();
        m_achievements = gametest::InstallAchievements();
        m_achievements->table->set_FilePath(nullptr);
        // The achievements whose completion the popup announces (it shows defined ones only).
        for (const char* key : {"first", "second", "goal", "native"})
            m_achievements->Define(key, 1);
        m_backend = gametest::Create<GameCenterBackend>();
        gametest::Place(m_backend, game::kGameCenterManagerObject, nullptr);
        m_popup = gametest::Create<AchievementPopup>();
        m_backend->m_achievementPopup = m_popup;
        m_backend->Awake();
        m_backend->OnEnable();
        gametest::Engine().timedWaits = true;
    }
    void TearDown() override
    {
        m_backend->OnDisable();
        TE::SocialFacade::set_Active(nullptr);
        Singleton<BuildConfig>::s_instance = nullptr;
        GameTime::s_isPaused = false;
        game::SetNativeMessageSender(nullptr);
        gametest::RemoveAchievements();
    }
    void SignIn(bool success = true)
    {
        m_platform->get_localUser()->authenticated = success;
        m_backend->OnAuthenticated(success);
    }
    AchievementRecord* Record(const char* id) { return m_achievements->table->GetOrDefault(S(id)); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            gametest::AdvanceFrame();
    }

    TestPlatform* m_platform = nullptr;
    std::optional<gametest::AchievementSetup> m_achievements;
    GameCenterBackend* m_backend = nullptr;
    AchievementPopup* m_popup = nullptr;
};

TEST_F(GameCenterBackendTest, ReportsStoreTheHigherPercentWithThisReportsFlagAndQueueInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<double> reports;
        double stored;
        bool completed;
    };
    const Case cases[] = {
        {"50 then 30", {50, 30}, 50, false},
        {"100 then 80", {100, 80}, 100, false},
        {"30 then 100", {30, 100}, 100, true},
    };
    SignIn();
    for (const Case& c : cases)
    {
        m_backend->m_pendingReports->Clear();
        for (double percent : c.reports)
            m_backend->ReportProgress(S(c.name), percent);
        AchievementRecord* record = Record(c.name);
        EXPECT_EQ(record->m_percent, c.stored) << c.name;
        EXPECT_EQ(record->m_completed, c.completed) << c.name;
        ASSERT_EQ(m_backend->get_PendingCount(), 2) << c.name;
        EXPECT_EQ(m_backend->m_pendingReports->get_Item(0)->m_percent, c.reports[0]) << c.name;
        EXPECT_EQ(m_backend->m_pendingReports->get_Item(1)->m_percent, c.reports[1]) << c.name;
    }
}

TEST_F(GameCenterBackendTest, ReportsWhileSignedOutAreNeitherStoredNorQueued)
{
    m_backend->ReportProgress(S("a"), 40);
    EXPECT_EQ(Record("a")->m_percent, 0.0);
    EXPECT_EQ(m_backend->get_PendingCount(), 0);
}

TEST_F(GameCenterBackendTest, TwoGameModeOneEventsStartOneSignInAndOtherModesNone)
{
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{2});
    EXPECT_TRUE(g_log.calls.empty());
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{1});
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{1});
    EXPECT_EQ(g_log.calls, std::vector<std::string>{"authenticate"});
}

TEST_F(GameCenterBackendTest, WithOptionTwoTheSignInWaitsTwoSecondsAndTheEndOfThePause)
{
    gametest::InstallBuildConfig(R"({"appVersion":"1","option02":true})");
    GameTime::s_isPaused = true;
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{1});
    Frames(150); // 3 s at 50 frames a second: past the 2 s, still paused
    EXPECT_TRUE(g_log.calls.empty());
    GameTime::s_isPaused = false;
    Frames(2);
    EXPECT_EQ(g_log.calls, std::vector<std::string>{"authenticate"});
}

TEST_F(GameCenterBackendTest, SignInResendsTheStoredProgressOneReportEveryThreeSecondsAndThePopupShowsOnce)
{
    m_achievements->table->SetRecord(S("first"), 100, true, false);
    m_achievements->table->SetRecord(S("none"), 0, false, false);
    m_achievements->table->SetRecord(S("second"), 40, false, false);
    std::vector<bool> finished;
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{1});
    ASSERT_NE(g_log.signInAnswer, nullptr);
    m_platform->get_localUser()->authenticated = true;
    g_log.signInAnswer->Invoke(true);
    EXPECT_EQ(m_backend->get_PendingCount(), 2);
    // The pump started with the sign-in attempt, when nothing was queued: the first report goes with its
    // next pass 3 s later, the next one waits for that report's answer and then for the pass after.
    Frames(140);
    EXPECT_EQ(g_log.calls.size(), 1u);
    Frames(20);
    ASSERT_EQ(g_log.calls.size(), 2u);
    EXPECT_EQ(g_log.calls[1], "report first 100");
    g_log.progressAnswers[0]->Invoke(true);
    EXPECT_EQ(m_popup->get_ShowCount(), 1);
    EXPECT_TRUE(Record("first")->m_announced);
    Frames(60);
    EXPECT_EQ(g_log.calls.size(), 2u);
    Frames(100);
    ASSERT_EQ(g_log.calls.size(), 3u);
    EXPECT_EQ(g_log.calls[2], "report second 40");
    g_log.progressAnswers[1]->Invoke(true);
    // Completed again: the stored notified flag keeps the popup away.
    m_backend->ReportProgress(S("first"), 100);
    Frames(160);
    ASSERT_EQ(g_log.calls.size(), 4u);
    g_log.progressAnswers[2]->Invoke(true);
    EXPECT_EQ(m_popup->get_ShowCount(), 1);
    EXPECT_EQ(m_backend->get_PendingCount(), 0);
}

TEST_F(GameCenterBackendTest, AFailedReportIsDroppedAndALaterCompletionStillShowsThePopup)
{
    SignIn();
    m_backend->StartCoroutine(m_backend->PumpReports());
    m_backend->ReportProgress(S("goal"), 100);
    Frames(160);
    ASSERT_EQ(g_log.progressAnswers.size(), 1u);
    g_log.progressAnswers[0]->Invoke(false);
    EXPECT_EQ(m_backend->get_PendingCount(), 0);
    EXPECT_EQ(m_popup->get_ShowCount(), 0);
    EXPECT_FALSE(Record("goal")->m_announced);
    // An answer for a report no longer first in the queue changes nothing.
    g_log.progressAnswers[0]->Invoke(true);
    EXPECT_EQ(m_popup->get_ShowCount(), 0);
    m_backend->ReportProgress(S("goal"), 100);
    Frames(160);
    ASSERT_EQ(g_log.progressAnswers.size(), 2u);
    g_log.progressAnswers[1]->Invoke(true);
    EXPECT_EQ(m_popup->get_ShowCount(), 1);
    EXPECT_EQ(rt::StringToUtf8(m_popup->get_ShownId()), "goal");
}

TEST_F(GameCenterBackendTest, AuthenticationFinishedTellsEveryAttemptsOutcome)
{
    struct Listener : rt::Object
    {
        void Ctor() {}
        void On(bool success) { outcomes().push_back(success); }
        static std::vector<bool>& outcomes()
        {
            static std::vector<bool> list;
            return list;
        }
    };
    rt::Image* image = rt::ImageGetOrCreate("GameCenterBackendTests.dll");
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::ClassBuilder<Listener>(image, "GameCenterBackendTests", "Listener", rt::TypeAttr::Public)
            .constructor<&Listener::Ctor>()
            .TORVO_RT_METHOD(Listener, On);
    }
    Listener::outcomes().clear();
    auto* listener = rt::NewObject<Listener>();
    GameCenterBackend::add_AuthenticationFinished(rt::NewDelegate<SP::BoolCallback, &Listener::On>(listener));
    m_achievements->table->SetRecord(S("kept"), 10, false, false);
    SignIn(false);
    EXPECT_EQ(m_backend->get_PendingCount(), 0);
    SignIn(true);
    EXPECT_EQ(m_backend->get_PendingCount(), 1);
    EXPECT_EQ(Listener::outcomes(), (std::vector<bool>{false, true}));
}

// The native reporter's answers: the message the reporter sends, and what the receiver does with it.
std::vector<std::string> g_sent;
void RecordMessage(const char* object, const char* method, const char* text)
{
    g_sent.push_back(std::string(object) + " " + method + " " + text);
}

TEST_F(GameCenterBackendTest, TheNativeReportersAnswersReachTheRememberedCallbackOnce)
{
    g_sent.clear();
    gk::ResetForTests();
    gk::SetInstalled(true);
    gk::SetLocalPlayerForTests({true, "Player", "G:1", false});
    game::SetNativeMessageSender(&RecordMessage);
    SignIn();
    GameCenterManager* receiver = m_backend->get_gameObject()->GetComponent<GameCenterManager>();
    ASSERT_FALSE(TE::Object::RtIsNull(receiver));
    m_backend->StartCoroutine(m_backend->PumpReports());
    m_backend->ReportProgress(S("native"), 100);
    Frames(160);
    gk::WaitForCompletions();
    // The report went to the framework, not to the social platform.
    EXPECT_EQ(g_log.progressAnswers.size(), 0u);
    ASSERT_EQ(g_sent, std::vector<std::string>{"GameCenterManager GKReportAchievementCallback native"});

    // An empty id, an unknown id and an error answer for nobody are ignored with a log line; the real
    // answer completes the report and shows the popup.
    gametest::LogLines().clear();
    receiver->GKReportAchievementCallback(S("|boom"));
    receiver->GKReportAchievementCallback(S("other"));
    receiver->GKReportAchievementCallback(nullptr);
    EXPECT_EQ(gametest::LogLines().size(), 3u);
    EXPECT_EQ(m_backend->get_PendingCount(), 1);
    receiver->GKReportAchievementCallback(S("native"));
    EXPECT_EQ(m_backend->get_PendingCount(), 0);
    EXPECT_EQ(m_popup->get_ShowCount(), 1);
    // A second answer for the same id has no callback left.
    receiver->GKReportAchievementCallback(S("native"));
    EXPECT_EQ(gametest::LogLines().size(), 4u);

    // An error answer fails the report: no popup.
    m_backend->ReportProgress(S("failing"), 100);
    gk::FailNext("reportAchievement", "offline");
    Frames(160);
    gk::WaitForCompletions();
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1], "GameCenterManager GKReportAchievementCallback failing|offline");
    receiver->GKReportAchievementCallback(S("failing|offline"));
    EXPECT_EQ(m_backend->get_PendingCount(), 0);
    EXPECT_EQ(m_popup->get_ShowCount(), 1);
    gk::ResetForTests();
    gk::SetInstalled(false);
}

// The manager's routing of answers to waiting callbacks: the answer's first part is the id, the second
// the error (a success without one); a second report of an id before its answer keeps the first callback.
std::vector<std::string> g_outcomes;
struct Caller : rt::Object
{
    rt::String* m_name;
    void Ctor() {}
    void Done(bool success) { g_outcomes.push_back(rt::StringToUtf8(m_name) + (success ? " ok" : " failed")); }
};

SP::BoolCallback* CallbackNamed(const char* name)
{
    static bool registered = false;
    if (!registered)
    {
        rt::ClassBuilder<Caller>(rt::ImageGetOrCreate("GameCenterBackendTests.dll"), "GameCenterBackendTests",
                                 "Caller", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(Caller, m_name, rt::FieldAttr::Public)
            .constructor<&Caller::Ctor>()
            .TORVO_RT_METHOD(Caller, Done);
        registered = true;
    }
    auto* caller = rt::NewObject<Caller>();
    caller->m_name = rt::StringNew(name);
    return rt::NewDelegate<SP::BoolCallback, &Caller::Done>(caller);
}

TEST_F(GameCenterBackendTest, AnswersReachTheFirstWaitingCallbackOfTheirIdOnce)
{
    struct Case
    {
        const char* message;
        std::vector<std::string> outcomes;
        bool entryLeft;
    };
    const Case cases[] = {
        {"ach", {"first ok"}, false},
        {"ach|no network", {"first failed"}, false},
        {"ach|", {"first ok"}, false},
        {"ach|late|more", {"first failed"}, false},
        {"|ach", {}, true},
        {"", {}, true},
        {"other", {}, true},
    };
    for (const Case& c : cases)
    {
        g_outcomes.clear();
        GameCenterManager::s_pending = nullptr;
        GameCenterManager::Pending()->Add(S("ach"), CallbackNamed("first"));
        auto* manager = m_backend->get_gameObject()->GetComponent<GameCenterManager>();
        manager->GKReportAchievementCallback(S(c.message));
        manager->GKReportAchievementCallback(S(c.message));
        EXPECT_EQ(g_outcomes, c.outcomes) << c.message;
        EXPECT_EQ(GameCenterManager::Pending()->ContainsKey(S("ach")), c.entryLeft) << c.message;
    }

    // Two reports of one id before its answer: the first callback waits, the second is dropped.
    g_sent.clear();
    g_outcomes.clear();
    GameCenterManager::s_pending = nullptr;
    gk::ResetForTests();
    gk::SetInstalled(true);
    gk::SetLocalPlayerForTests({true, "Player", "G:1", false});
    game::SetNativeMessageSender(&RecordMessage);
    SignIn();
    GameCenterManager::ReportProgress(S("twice"), CallbackNamed("first"), 50.0f);
    GameCenterManager::ReportProgress(S("twice"), CallbackNamed("second"), 60.0f);
    gk::WaitForCompletions();
    EXPECT_EQ(g_sent.size(), 2u) << "both reports go to the framework";
    auto* manager = m_backend->get_gameObject()->GetComponent<GameCenterManager>();
    manager->GKReportAchievementCallback(S("twice"));
    manager->GKReportAchievementCallback(S("twice"));
    EXPECT_EQ(g_outcomes, std::vector<std::string>{"first ok"});
    gk::ResetForTests();
    gk::SetInstalled(false);
}
} // namespace game_center_backend_tests
