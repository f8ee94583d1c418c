/*
 * Runs the game's backend session against an in-process backend client, one simulated frame at a
 * time, and checks what reaches the account and what comes back to the game. The fixture installs
 * its client before the session wakes, and Frames then drives the session's update and its
 * coroutines, so waits and answers pass without real time. Call hooks on the client make a chosen
 * call fail, arrive late or vanish. Answers come back through delegates on runtime objects, which
 * write them into the fixture's vectors as codes or lines of text. The tests at the end need no
 * session: they check the functions that build names, statistics, answer texts and call arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/core/GenericRecords.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/services/BackendIntegration.h"
#include "game/services/BackendServices.h"
#include "game/services/CloudProgressSync.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/GameBackendSession.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/OnlineSessionInfo.h"
#include "game/ui/ScreenServices.h"
#include "platform/backend/BackendJson.h"
#include "platform/backend/BackendNames.h"
#include "platform/backend/GameBackend.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace names = backend::names;

// The event system calls methods of runtime objects, so the listener cannot be the fixture itself.
// The static pointer leads back to the running test's vector and must be set before the first
// event is raised.
struct SyncCodes : rt::Object
{
    static inline std::vector<int32_t>* s_codes = nullptr;
    void OnSync(CloudSyncEvent e) { s_codes->push_back(e.code); }
};

// Turns each kind of answer into one line of text, so a test can compare content, order and number
// of answers in a single check, for example "Bea 90 at 0" for a leaderboard entry.
struct MergeAnswers : rt::Object
{
    void OnEntries(rt::List<BackendEntry*>* entries)
    {
        for (int32_t i = 0; i < entries->get_Count(); ++i)
            s_lines->push_back(rt::StringToUtf8(entries->get_Item(i)->m_displayName) + " " +
                               std::to_string(entries->get_Item(i)->m_value) + " at " +
                               std::to_string(entries->get_Item(i)->m_position));
    }
    void OnStatistic(int32_t value) { s_lines->push_back("statistic " + std::to_string(value)); }
    void OnTitleData(rt::Dictionary<rt::String*, rt::String*>* data)
    {
        for (auto pair : *data)
            s_lines->push_back(rt::StringToUtf8(pair.Key) + "=" + rt::StringToUtf8(pair.Value));
    }
    static inline std::vector<std::string>* s_lines = nullptr;
    void OnMerged(rt::String* key, rt::String* value)
    {
        s_lines->push_back("merged " + rt::StringToUtf8(key) + "=" + rt::StringToUtf8(value));
    }
    void OnFailed(rt::String* key, int32_t code)
    {
        s_lines->push_back("failed " + rt::StringToUtf8(key) + " " + std::to_string(code));
    }
};

class GameBackendSessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The fixed step the upload waits count down by.
        gametest::ReplaceBody<TorvoEngine::icall::Id::Time_get_fixedDeltaTime>([]() -> float { return 0.02f; });
        // Registered classes outlive the suite, and a repeated run in the same process sets the
        // suite up again, so the classes are built only when the name is not yet known.
        if (rt::ClassFromName("GameTests", "BackendSyncCodes") == nullptr)
        {
            rt::ClassBuilder<SyncCodes>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "BackendSyncCodes")
                .TORVO_RT_METHOD(SyncCodes, OnSync);
            rt::ClassBuilder<MergeAnswers>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "BackendMergeAnswers")
                .TORVO_RT_METHOD(MergeAnswers, OnMerged)
                .TORVO_RT_METHOD(MergeAnswers, OnFailed)
                .TORVO_RT_METHOD(MergeAnswers, OnTitleData)
                .TORVO_RT_METHOD(MergeAnswers, OnEntries)
                .TORVO_RT_METHOD(MergeAnswers, OnStatistic);
        }
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::FreshProgressFolder();
        gametest::InstallBuildConfig();
        m_progress = gametest::Create<GameProgress>();
        m_progress->Awake();
        // Listeners are held in a static, so the handler is emptied before this test adds its own;
        // one left from elsewhere would also receive this test's events.
        EventManager::ListenerHolder<CloudSyncEvent>::m_handler = nullptr;
        SyncCodes::s_codes = &m_codes;
        MergeAnswers::s_lines = &m_answers;
        // The client has to be installed before the session's Awake: a session that finds none
        // makes its own, and the hooks and call log used by the tests would then belong to the
        // wrong client.
        backend::InstallBackend(&m_client);
        m_session = gametest::Create<GameBackendSession>();
        m_session->Awake();
        m_info = rt::New<OnlineSessionInfo>();
        // The account id is the custom id of the login, which lets a test prepare the same account
        // beforehand by logging in as "device-1". The ten characters of the short id are what the
        // display names end in.
        m_info->m_accountId = rt::StringNew("device-1");
        m_info->m_shortId = rt::StringNew("abcdefghij");
        m_info->m_playerId = rt::StringNew("maker-1");
        EventManager::AddListener<CloudSyncEvent>(
            EventManager::Handler<CloudSyncEvent, &SyncCodes::OnSync>(rt::New<SyncCodes>()));
    }
    void TearDown() override
    {
        // The handler goes first, so nothing raised while the session is destroyed reaches the
        // listener. The installed client is a member of the fixture, so it must be uninstalled
        // here, before the fixture is gone and the pointer to it dangles.
        EventManager::ListenerHolder<CloudSyncEvent>::m_handler = nullptr;
        m_session->OnDestroy();
        gametest::Destroy(m_session);
        m_progress->OnDestroy();
        backend::InstallBackend(nullptr);
        OnlineServicesManager::s_backendLoginFinished = nullptr;
    }
    // One frame is an update followed by a coroutine step. With the fixed step of 0.02 s, 50
    // frames make a second of the upload waits.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_session->Update();
            gametest::StepCoroutines();
        }
    }
    void LogIn()
    {
        // The log is cleared after the login, so later counts see only the calls the test itself
        // causes.
        m_session->Login(m_info);
        Frames(3);
        ASSERT_TRUE(m_session->get_IsLoggedIn());
        m_client.ClearCallLog();
    }
    int Writes() const
    {
        return int(std::count(m_client.CallLog().begin(), m_client.CallLog().end(), names::kUpdateUserData));
    }
    static rt::Dictionary<rt::String*, rt::String*>* Data(int first, int count)
    {
        // Numbering from 100 keeps all keys the same length, so their text order is also their
        // numeric order. Ranges that do not overlap give different keys: Data(0, 1) holds k100 and
        // Data(1, 1) holds k101, so the second adds to the first and does not overwrite it.
        auto* data = rt::NewDictionary<rt::String*, rt::String*>();
        for (int i = first; i < first + count; ++i)
            data->set_Item(rt::StringNew(("k" + std::to_string(100 + i)).c_str()), rt::StringNew("v"));
        return data;
    }
    // Frames of the 2-second wait at the fixed step.
    static int WaitFrames(float seconds) { return int(seconds / 0.02f); }

    backend::GameBackend m_client;
    GameBackendSession* m_session = nullptr;
    GameProgress* m_progress = nullptr;
    OnlineSessionInfo* m_info = nullptr;
    // Codes as the events delivered them: an upload run gives 1 and then 2, a difference report
    // gives 3 when sent and 4 when answered.
    std::vector<int32_t> m_codes;
    std::vector<std::string> m_answers;
};

TEST_F(GameBackendSessionTest, UploadsWaitTheDebounceThenGoInBatchesOfTenTenAndFive)
{
    LogIn();
    m_session->SaveUserData(Data(0, 25), 0);
    // Two frames short of the 100 that make 2 seconds, nothing may have been sent. The 40 frames
    // that follow cover the rest of the wait and the three batches.
    Frames(WaitFrames(2.0f) - 2);
    EXPECT_EQ(Writes(), 0);
    Frames(40);
    EXPECT_EQ(Writes(), 3);
    const backend::GameBackend::Account* account = m_client.CurrentAccount();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->userData.size(), 25u);
    // The account's data version goes up by one with each write, so 3 confirms the batch count
    // from the server's side.
    EXPECT_EQ(account->dataVersion, 3);
    EXPECT_FALSE(m_session->get_UploadInFlight());
    // One pair of codes for the whole run, not one for each of its three batches.
    EXPECT_EQ(m_codes, (std::vector<int32_t>{1, 2}));
}

TEST_F(GameBackendSessionTest, APermissionChangeEndsABatch)
{
    // Three sets are queued in a row with permissions 0, 1 and 0, the last through SaveUserData. A
    // write carries one permission for all its keys, so a batch has to stop where the permission
    // changes, even though four keys would fit into one batch of ten.
    LogIn();
    auto* first = rt::NewDictionary<rt::String*, rt::String*>();
    first->set_Item(rt::StringNew("a"), rt::StringNew("1"));
    first->set_Item(rt::StringNew("b"), rt::StringNew("2"));
    m_session->QueueUserData(first, 0);
    auto* second = rt::NewDictionary<rt::String*, rt::String*>();
    second->set_Item(rt::StringNew("c"), rt::StringNew("3"));
    m_session->QueueUserData(second, 1);
    auto* third = rt::NewDictionary<rt::String*, rt::String*>();
    third->set_Item(rt::StringNew("d"), rt::StringNew("4"));
    m_session->SaveUserData(third, 0);
    Frames(WaitFrames(2.0f) + 40);
    const backend::GameBackend::Account* account = m_client.CurrentAccount();
    ASSERT_EQ(account->userData.size(), 4u);
    // Three writes: {a, b} with 0, {c} with 1, {d} with 0.
    EXPECT_EQ(account->dataVersion, 3);
    // The lastUpdated value is the data version of the write that carried the key, so it tells the
    // batches apart: a and b came with the first, c with the second. Key d has the permission of
    // the first batch but stays in the third, because the queue's order is kept.
    EXPECT_EQ(account->userData.at("a").lastUpdated, 1);
    EXPECT_EQ(account->userData.at("b").lastUpdated, 1);
    EXPECT_EQ(account->userData.at("c").permission, 1);
    EXPECT_EQ(account->userData.at("c").lastUpdated, 2);
    EXPECT_EQ(account->userData.at("d").permission, 0);
    EXPECT_EQ(account->userData.at("d").lastUpdated, 3);
}

TEST_F(GameBackendSessionTest, SavingAgainWithinTheWaitRestartsItAndJoinsTheRun)
{
    LogIn();
    m_session->SaveUserData(Data(0, 1), 0);
    Frames(WaitFrames(1.0f));
    m_session->SaveUserData(Data(1, 1), 0);
    // 125 frames have now passed since the first save, more than its 100, but only 75 since the
    // second. No write yet means that the second save started the wait anew.
    Frames(WaitFrames(1.5f));
    EXPECT_EQ(Writes(), 0);
    Frames(WaitFrames(1.0f));
    // A single write with both keys shows that the second save joined the waiting data and did not
    // start a run of its own.
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(m_client.CurrentAccount()->userData.size(), 2u);
}

TEST_F(GameBackendSessionTest, AFailedBatchIsHeldTenSecondsThenSentAgain)
{
    LogIn();
    // The hook as set here fails one call, so the first write fails and the repeated one goes
    // through.
    backend::CallHook fail;
    fail.failCode = 1100;
    m_client.SetHook(names::kUpdateUserData, fail);
    m_session->SaveUserData(Data(0, 3), 0);
    Frames(WaitFrames(2.0f) + 5);
    EXPECT_EQ(Writes(), 1);
    EXPECT_TRUE(m_session->get_UploadInFlight());
    // 455 frames at most have passed since the failure, less than the 500 of the hold. The
    // in-flight flag stays set throughout, so the hold counts as part of the run.
    Frames(WaitFrames(9.0f));
    EXPECT_TRUE(m_session->get_UploadInFlight());
    EXPECT_EQ(Writes(), 1);
    // After the hold the same run sends the batch again.
    Frames(WaitFrames(1.5f));
    // The next 75 frames pass the end of the hold. All three keys arrive without another save, so
    // a batch must stay queued until the server has accepted it.
    EXPECT_EQ(Writes(), 2);
    EXPECT_EQ(m_client.CurrentAccount()->userData.size(), 3u);
    EXPECT_FALSE(m_session->get_UploadInFlight());
}

TEST_F(GameBackendSessionTest, ASuccessArrivingAfterResetLoginStillClearsTheUploadFlag)
{
    LogIn();
    // The answer is held back for 20 pumps, which leaves room to reset the login while the write
    // is under way. It then arrives for a login that no longer exists and still has to clear the
    // flag, or the flag would stay set with no further answer to clear it. The 30 frames after the
    // reset outlast the delay.
    backend::CallHook late;
    late.delayPumps = 20;
    m_client.SetHook(names::kUpdateUserData, late);
    m_session->SaveUserData(Data(0, 2), 0);
    Frames(WaitFrames(2.0f) + 2);
    ASSERT_TRUE(m_session->get_UploadInFlight());
    m_session->ResetLogin();
    Frames(30);
    EXPECT_FALSE(m_session->get_UploadInFlight());
}

// The start-up's services step comes after the sign-in, which may have logged in to the game backend
// already: it turns automatic saving back on and leaves that login standing (a new maker session would
// end it).
TEST_F(GameBackendSessionTest, TheStartUpsServicesStepKeepsALoginTheSignInMade)
{
    LogIn();
    // Switched off first, so that finding it on afterwards proves that StartServices did it.
    GameProgress::s_autoSaveEnabled = false;
    auto* holder = gametest::Create<GameStateAccess>();
    holder->StartServices();
    EXPECT_TRUE(m_session->get_IsLoggedIn());
    EXPECT_TRUE(BackendIntegration::get_IsLoggedIn());
    EXPECT_TRUE(GameProgress::s_autoSaveEnabled);
    gametest::Destroy(holder);
}

TEST_F(GameBackendSessionTest, SessionErrorsLogInAgainAndOtherErrorsFinishEmpty)
{
    backend::CallHook expired;
    expired.failCode = names::kErrorSessionExpired;
    m_client.SetHook(names::kLoginWithCustomId, expired);
    m_session->Login(m_info);
    Frames(5);
    EXPECT_TRUE(m_session->get_IsLoggedIn());
    // Two calls are the one that the hook failed and the repeat the session made by itself; the
    // test calls Login once.
    EXPECT_EQ(std::count(m_client.CallLog().begin(), m_client.CallLog().end(), names::kLoginWithCustomId), 2);

    m_session->ResetLogin();
    backend::CallHook other;
    // This error must not lead to another attempt: the hook is used up by the first call, so a
    // repeat would succeed and the session would show as logged in.
    other.failCode = names::kErrorInvalidTitle;
    m_client.SetHook(names::kLoginWithCustomId, other);
    m_session->Login(m_info);
    Frames(5);
    EXPECT_FALSE(m_session->get_IsLoggedIn());
}

TEST_F(GameBackendSessionTest, DifferenceReportsAnswerMergedFailedOrNothingForAReplacedSession)
{
    LogIn();
    // A difference is added number by number to the stored value: 1,2,3,4,5 with 1,0,0,0,-5 gives
    // 2,2,3,4,0. Nothing is stored under "inventory", and its report comes back as failed with
    // code 1.
    m_client.SeedUserData(m_client.PlayerId(), "counters", "1,2,3,4,5");
    auto report = [&](const char* key, const char* diff)
    {
        auto* diffs = rt::NewDictionary<rt::String*, RecordDiff*>();
        auto* entry = rt::New<RecordDiff>();
        entry->m_diff = rt::StringNew(diff);
        entry->m_kind = 1;
        diffs->set_Item(rt::StringNew(key), entry);
        auto* target = rt::New<MergeAnswers>();
        m_session->ReportDiffs(diffs, rt::NewDelegate<RecordMerged, &MergeAnswers::OnMerged>(target),
                               rt::NewDelegate<RecordMergeFailed, &MergeAnswers::OnFailed>(target));
    };
    report("counters", "1,0,0,0,-5");
    report("inventory", "1");
    Frames(2);
    EXPECT_EQ(m_answers, (std::vector<std::string>{"merged counters=2,2,3,4,0", "failed inventory 1"}));
    // Both reports are sent before either is answered, hence 3, 3, 4, 4, and the failed one ends
    // with a 4 as well.
    EXPECT_EQ(m_codes, (std::vector<int32_t>{3, 3, 4, 4}));

    m_answers.clear();
    report("counters", "1");
    // The login is reset while the answer is still pending. Unlike the upload flag, which a late
    // answer must clear, a merge result from the old login must not reach the game, so neither
    // delegate is called.
    m_session->ResetLogin();
    Frames(2);
    EXPECT_TRUE(m_answers.empty());
}

TEST_F(GameBackendSessionTest, TheLoginsStatisticsBecomeProgressAndAnEmptyOverallClearsTheStoredOnes)
{
    backend::LoginRequest request;
    request.titleId = rt::StringToUtf8(m_session->get_TitleId());
    request.customId = "device-1";
    m_client.Login(request, nullptr, nullptr);
    m_client.Pump();
    m_client.UpdateStatistics({{"overall", 0, 0}, {"track3", 5, 0}}, nullptr, nullptr);
    m_client.Pump();
    m_client.Logout();
    // A statistic kept locally, which the login has to drop because the server's overall value is
    // 0.
    GameProgress::SetInt(GameBackendSession::StoredStatisticKey(2), 9, GameProgress::kLocal);
    ASSERT_TRUE(m_session->HasStoredStatistics());
    LogIn();
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew("backendStat_track3"), -1, GameProgress::kLocal, nullptr), 5);
    // The default of -1 tells a stored 0 from a missing entry, so this checks that the zero was
    // really written.
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew("backendStat_overall"), -1, GameProgress::kLocal, nullptr), 0);
    EXPECT_FALSE(m_session->HasStoredStatistics());
    // The display name was set from the short id (the first part cut to 24 minus its length).
    EXPECT_EQ(m_client.CurrentAccount()->displayName, "Player P.abcde#abcdefghij"); // cut to 24 - 10
}

TEST_F(GameBackendSessionTest, ASocialPlayersDisplayNameComesFromTheProfileNamesAtLoginAndAtTheLink)
{
    // The social client is shared by the whole process, so it is reset here and again at the end
    // to keep this account out of other tests.
    social::SocialClient& client = social::SocialClient::Shared();
    client.ResetForTests();
    client.SetAccount({"social-token-ada", "fb-1001"}, {{"first_name", "Ada"}, {"last_name", "Lovelace"}});
    client.SetStartLoggedIn(true);
    auto* facebook = gametest::Create<FacebookIntegration>();
    facebook->Awake();
    facebook->Update(); // initialised: the kept session shows as logged in
    ASSERT_TRUE(FacebookIntegration::get_IsLoggedIn());
    // The expected name comes from the same function the session uses: this test checks where the
    // names come from, while the name format has its own cases further down.
    const std::string expected = rt::StringToUtf8(
        GameBackendSession::DisplayNameFrom(rt::StringNew("Ada"), rt::StringNew("Lovelace"), m_info->get_ShortId()));
    m_session->Login(m_info);
    // The session and the social integration need their updates in turn, since the session's
    // request for the profile names is answered through the other one. Frames drives only the
    // session.
    for (int i = 0; i < 4; ++i)
    {
        Frames(1);
        facebook->Update();
    }
    ASSERT_TRUE(m_session->get_IsLoggedIn());
    EXPECT_EQ(m_client.CurrentAccount()->displayName, expected);

    // Linking the social account asks for the names again; a changed profile renames the player.
    client.SetAccount({"social-token-ada", "fb-1001"}, {{"first_name", "Grace"}});
    // The login is repeated with a token while the session is already logged in, which is what
    // makes it a link. The new profile has no last name, so an empty one is expected in the
    // display name.
    m_info->m_facebookToken = rt::StringNew("social-token-ada");
    m_session->Login(m_info);
    for (int i = 0; i < 4; ++i)
    {
        Frames(1);
        facebook->Update();
    }
    EXPECT_EQ(m_client.CurrentAccount()->displayName,
              rt::StringToUtf8(GameBackendSession::DisplayNameFrom(rt::StringNew("Grace"), rt::StringEmpty(),
                                                                   m_info->get_ShortId())));
    gametest::Destroy(facebook);
    // The static pointer would otherwise keep pointing at the destroyed object and hand it to
    // whoever asks for the instance next.
    Singleton<FacebookIntegration>::s_instance = nullptr;
    client.ResetForTests();
}

TEST_F(GameBackendSessionTest, TitleDataAnswersTheKeysThatExist)
{
    m_client.SetTitleData("season", "12");
    m_client.SetTitleData("other", "x");
    auto* keys = rt::NewList<rt::String*>();
    keys->Add(rt::StringNew("season"));
    keys->Add(rt::StringNew("missing"));
    // No login comes before this call. A key without a value is left out of the answer, not
    // returned empty, and "other" does not appear because it was not asked for.
    GameBackendSession::ReadTitleData(keys,
                                      rt::NewDelegate<TitleDataAnswer, &MergeAnswers::OnTitleData>(rt::New<MergeAnswers>()),
                                      nullptr);
    Frames(1);
    EXPECT_EQ(m_answers, (std::vector<std::string>{"season=12"}));
}

TEST_F(GameBackendSessionTest, AStatisticUpdateMovesThePlayerOnItsLeaderboard)
{
    LogIn();
    m_client.SetLeaderboard("overall", {{"other", "Bea", 90, 0}, {"third", "Cid", 10, 1}});
    auto* target = rt::New<MergeAnswers>();
    LeaderboardService* board = m_session->get_Leaderboards();
    ASSERT_NE(board, nullptr);
    // The value 40 falls between 90 and 10, so the player enters at position 1 and Cid moves from
    // 1 to 2. The frame after the update lets it reach the board before the two reads are sent.
    board->UpdateStatistic(0, 40);
    Frames(1);
    board->GetLeaderboard(0, rt::NewDelegate<EntriesAnswer, &MergeAnswers::OnEntries>(target), nullptr, false, 0, 10);
    board->GetStatistic(0, rt::NewDelegate<StatisticAnswer, &MergeAnswers::OnStatistic>(target), nullptr);
    Frames(1);
    const std::string me = m_client.CurrentAccount()->displayName;
    EXPECT_EQ(m_answers, (std::vector<std::string>{"Bea 90 at 0", me + " 40 at 1", "Cid 10 at 2", "statistic 40"}));
}

// Without a client on this machine the session makes its own, scripted by TORVO_BACKEND_HOOKS: here the
// first login answers 1011 (so the session logs in again) and unknown rules are logged and skipped.
TEST_F(GameBackendSessionTest, ItsOwnClientTakesItsFailuresFromTheHooksSetting)
{
    // The session from SetUp already took the fixture's client, so it has to go, and the client
    // has to be uninstalled, before a new session can make its own.
    m_session->OnDestroy();
    gametest::Destroy(m_session);
    backend::InstallBackend(nullptr);
    // The setting must be in place before Awake and is removed right after it, so that no later
    // session in this process picks it up. The last argument makes setenv replace a value already
    // in the environment.
    setenv("TORVO_BACKEND_HOOKS", "LoginWithCustomId:fail=1011|nonsense|GetTitleData:drop,times=-1", 1);
    // Kept in the fixture's member, so TearDown destroys this session in place of the first.
    m_session = gametest::Create<GameBackendSession>();
    m_session->Awake();
    unsetenv("TORVO_BACKEND_HOOKS");
    backend::GameBackend* own = backend::CurrentBackend();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &m_client);
    m_session->Login(m_info);
    Frames(4);
    EXPECT_TRUE(m_session->get_IsLoggedIn());
    EXPECT_EQ(std::count(own->CallLog().begin(), own->CallLog().end(), names::kLoginWithCustomId), 2);
    own->GetTitleData({}, nullptr, nullptr);
    Frames(3);
    EXPECT_EQ(own->Pending(), 0u); // dropped, never queued
}

TEST(GameBackendNames, DisplayNamesFitTwentyFiveCharactersWhateverTheIdLength)
{
    struct Case
    {
        const char* first;
        const char* last;
        const char* id;
        const char* name;
    };
    // The part after # is the id, cut to 24 characters, and the front gets what is left of 25:
    // with a ten-character id that is 14, which "Bartholomew Z." fills exactly. Without a last
    // name the initial is P and up to six characters of the id follow, if they fit. An empty first
    // name becomes "Player". The 28-character id leaves no room for a front at all.
    const Case cases[] = {
        {"Ann", "", "abcdefghij", "Ann P.abcdef#abcdefghij"},
        {"Ann", "Lee", "abcdefghij", "Ann L.#abcdefghij"},
        {"", "", "abc", "Player P.abc#abc"},
        {"Bartholomew", "Zed", "0123456789", "Bartholomew Z.#0123456789"},
        {"Bartholomew", "", "0123456789", "Bartholomew P.#0123456789"},
        {"Ann", "", "", "Ann P.#"},
        {"Ann", "", "0123456789012345678901234567", "#012345678901234567890123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::StringToUtf8(GameBackendSession::DisplayNameFrom(rt::StringNew(c.first), rt::StringNew(c.last),
                                                                        rt::StringNew(c.id))),
                  c.name)
            << c.first << "/" << c.last << "/" << c.id;
}

TEST(GameBackendNames, TrackStatisticsAlternateByThePeriodsParity)
{
    struct Case
    {
        int32_t statistic;
        bool other;
        int32_t period;
        const char* name;
    };
    // For tracks, an odd period gives the _alt name and an even one the plain name, and asking for
    // the other one swaps them. Period -1 must count as odd, although -1 % 2 is -1 in C++, so a
    // comparison with 1 would miss it. Statistics 0 and 7 keep one name whatever the period.
    const Case cases[] = {
        {3, false, 1, "track3_alt"}, {3, true, 1, "track3"}, {3, false, 2, "track3"}, {3, true, 2, "track3_alt"},
        {0, false, 1, "overall"},    {0, true, 2, "overall"}, {7, true, 2, "stat7"},   {6, false, -1, "track6_alt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rt::StringToUtf8(LeaderboardService::StatisticNameFor(c.statistic, c.other, c.period)), c.name)
            << c.statistic << " " << c.other << " " << c.period;
}

TEST(GameBackendNames, RaceScriptAnswersGiveTextsOrTheFallback)
{
    struct Case
    {
        const char* result;
        const char* text;
        bool fallback;
    };
    // A number is accepted as well as a string and becomes its text. The fallback is chosen when
    // the value is missing, when race is not an object, and when the whole answer is an array or
    // null; the text is then empty.
    const Case cases[] = {
        {R"({"race":{"value":"12"}})", "12", false},
        {R"({"race":{"value":7}})", "7", false},
        {R"({"race":{}})", "", true},
        {R"({"race":3})", "", true},
        {R"([1])", "", true},
        {"null", "", true},
    };
    for (const Case& c : cases)
    {
        bool fallback = false;
        EXPECT_EQ(CloudScriptService::NumbersAnswerText(c.result, &fallback), c.text) << c.result;
        EXPECT_EQ(fallback, c.fallback) << c.result;
    }
    std::string first, second;
    CloudScriptService::StateAnswerTexts(R"({"first":"a","second":2})", &first, &second);
    EXPECT_EQ(first, "a");
    EXPECT_EQ(second, "2");
}
// The server functions' arguments are the records' fields by name: what the merge function reads (key,
// diff, kind) and the race's three numbers in their order.
TEST(GameBackendNames, ServerCallRecordsBecomeTheFunctionsArgumentObjects)
{
    backend::Json merge;
    // The third text is null on purpose: its key must still be present in the object, with an
    // empty value, so the merge function finds all three of its fields.
    auto* record = rt::NewObject<ServerCallTextArgs>(rt::StringNew("coins"), rt::StringNew("+5"), nullptr);
    ASSERT_TRUE(backend::Json::Parse(ServerCallParameter(record), merge));
    EXPECT_EQ(merge.Text(names::kMergeParamKey), "coins");
    EXPECT_EQ(merge.Text(names::kMergeParamDiff), "+5");
    ASSERT_NE(merge.Find(names::kMergeParamKind), nullptr) << "a null text is sent empty";
    // The whole text is compared here, so the order of the fields counts too, not just their names
    // and values.
    EXPECT_EQ(merge.Text(names::kMergeParamKind), "");
    EXPECT_EQ(ServerCallParameter(rt::NewObject<ServerCallIntArgs>(3, 12, -2)),
              R"({"first":3,"second":12,"third":-2})");
    EXPECT_EQ(ServerCallParameter(nullptr), "{}");
}
} // namespace
