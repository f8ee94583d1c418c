// The timed rewards' clock and calendar: one request at a time, none offline, the flags after failures
// and answers, cleared listeners; the one-shot form's two outcomes; the reward window (UTC midnight rule,
// a claim a second before midnight, the test modes, times past 2038 held); the calendar's unlock of day
// 0 with nothing stored, the claim into the stocks (type 7 skipped), the next window, the wrap after day
// 30, expiry, the slot states and the duration texts; the reward view's states.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameProgress.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/DailyRewardDay.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/menus/DailyRewardManager.h"
#include "game/ui/menus/DailyRewardScreen.h"
#include "game/ui/menus/ServerTimeSync.h"

namespace TE = TorvoEngine;
using Id = TE::icall::Id;

namespace daily_reward_tests
{
// The engine's ranged draw over its seeded generator (the test engine has only the generator).
void InstallRandomRange()
{
    // The upper bound stays out of reach: with min 0 and max 5, even a generator value of 1.0
    // gives 0.999 * 5 = 4.995, cut to 4. An empty or reversed range returns min without drawing.
    gametest::ReplaceBody<Id::Random_RandomRangeInt>(
        [](int32_t min, int32_t max) -> int32_t
        { return max <= min ? min : min + static_cast<int32_t>(TE::Random::get_value() * 0.999f * (max - min)); });
}

// The network-time service: keeps every request until the test answers or fails it.
class HeldTime : public game::NetworkTimeService
{
public:
    // Entries are never removed, so an index stays good for the whole test and the same request
    // can be answered twice.
    std::vector<std::pair<Success, Failure>> requests;
    void sync(Success onSuccess, Failure onFailure) override
    {
        requests.emplace_back(std::move(onSuccess), std::move(onFailure));
    }
    // Does nothing, so a callback runs only when a test calls Answer or Fail.
    void pump() override {}
    // The callback runs inside this call, so its effects can be checked on the next line. An index
    // without a request throws from at().
    void Answer(size_t i, int64_t seconds) { requests.at(i).first(seconds); }
    void Fail(size_t i) { requests.at(i).second(503, "unavailable"); }
};

// The listeners are plain functions, bound to delegates as template arguments, so they can hold no
// state of their own and write to these globals instead. SetUp clears both lists.
std::vector<int64_t> g_synced;
void RecordSynced(int64_t time)
{
    g_synced.push_back(time);
}
std::vector<std::pair<bool, int64_t>> g_answers;
void RecordAnswer(bool success, int64_t time)
{
    g_answers.emplace_back(success, time);
}

class ServerTimeSyncTest : public testing::Test
{
protected:
    // The live pointers are statics that outlast a test, so both SetUp and TearDown clear them;
    // otherwise one test's clock or one-shot request would still be registered in the next.
    void SetUp() override
    {
        gametest::ResetEngine();
        ServerTimeSync::s_live = nullptr;
        ServerTimeSyncRequest::s_live = nullptr;
        // The static points at a member of the fixture, so TearDown has to clear it before the
        // fixture goes away.
        OnlineServicesManager::s_networkTime = &m_service;
        g_synced.clear();
        g_answers.clear();
    }
    void TearDown() override
    {
        OnlineServicesManager::s_networkTime = nullptr;
        ServerTimeSync::s_live = nullptr;
        ServerTimeSyncRequest::s_live = nullptr;
        gametest::ResetEngine();
    }
    HeldTime m_service;
};

TEST_F(ServerTimeSyncTest, OneRequestAtATimeAndTheAnswerReachesTheListenersOnce)
{
    auto* clock = rt::NewObject<ServerTimeSync>();
    EXPECT_TRUE(clock->get_IsOutOfSync()) << "out of sync from the start";
    clock->add_Synced(rt::NewDelegate<ServerTimeSynced, &RecordSynced>());
    clock->Sync();
    // The first request is still held, so this call must not add another.
    clock->Sync();
    ASSERT_EQ(m_service.requests.size(), 1u) << "two syncs in one frame make one request";
    // A failure ends the outstanding request, which is what lets the next Sync ask again. The
    // clock stays out of sync and does not retry by itself, as the count of 2 after one more Sync
    // shows.
    m_service.Fail(0);
    EXPECT_TRUE(clock->get_IsOutOfSync());
    EXPECT_TRUE(g_synced.empty()) << "a failure tells nobody";
    clock->Sync();
    ASSERT_EQ(m_service.requests.size(), 2u);
    m_service.Answer(1, 1700000000);
    // Repeats the callback of a request that is already settled. Its later time must not reach the
    // listener, so the list below holds 1700000000 alone.
    m_service.Answer(1, 1700000005);
    EXPECT_FALSE(clock->get_IsOutOfSync());
    EXPECT_EQ(g_synced, std::vector<int64_t>({1700000000})) << "raised once, with the service's value";
    clock->Sync();
    EXPECT_TRUE(clock->get_IsOutOfSync()) << "a new request marks the clock out of sync until its answer";
}

TEST_F(ServerTimeSyncTest, OfflineNothingIsAskedAndClearedListenersHearNothing)
{
    auto* clock = rt::NewObject<ServerTimeSync>();
    clock->add_Synced(rt::NewDelegate<ServerTimeSynced, &RecordSynced>());
    // Reachability 0 stands for no network. The value 2 set further down lets the same clock ask,
    // so the offline call left nothing behind that blocks it.
    gametest::Engine().reachability = 0;
    clock->Sync();
    EXPECT_TRUE(m_service.requests.empty());
    EXPECT_TRUE(clock->get_IsOutOfSync());
    EXPECT_FALSE(clock->get_IsSyncing()) << "offline leaves no request outstanding";
    gametest::Engine().reachability = 2;
    clock->Sync();
    // The listeners go while the request is already on its way, so the answer finds the clock but
    // nobody to tell.
    clock->ClearSyncedHandlers();
    m_service.Answer(0, 42);
    EXPECT_FALSE(clock->get_IsOutOfSync()) << "the answer still updates the flags";
    EXPECT_TRUE(g_synced.empty());
}

TEST_F(ServerTimeSyncTest, TheDeviceTimeIsUtcWhateverTheZone)
{
    auto* clock = rt::NewObject<ServerTimeSync>();
    clock->add_Synced(rt::NewDelegate<ServerTimeSynced, &RecordSynced>());
    // The bounds read the clock the runtime reads: std::time() takes the coarse clock, which lags the
    // precise one by up to a tick and so can still show the last second.
    const auto unixSeconds = [] {
        // The cast cuts to whole seconds, as the clock's own value is whole seconds, so both
        // bounds below are inclusive.
        return static_cast<int64_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    const int64_t before = unixSeconds();
    // Called directly, so no service request takes part; the listener gets the device's own time.
    // A local time leaking in would miss the bounds by the zone's offset, often hours.
    clock->OnSyncSucceededWithDeviceTime();
    const int64_t after = unixSeconds();
    ASSERT_EQ(g_synced.size(), 1u);
    EXPECT_GE(g_synced[0], before);
    EXPECT_LE(g_synced[0], after);
}

TEST_F(ServerTimeSyncTest, AnAnswerMovesTheSessionTimersClockOn)
{
    gametest::LiveOpsProgress store;
    store.Open();
    // Set again after Open so that the requests below land in this fixture's service, whatever
    // Open put there.
    OnlineServicesManager::s_networkTime = &m_service;
    auto* timers = gametest::Create<SessionTimerManager>();
    timers->Awake();
    // Clears the timers' pending sync by hand, leaving the clock's request as the one whose answer
    // is under test.
    timers->m_syncPending = false;
    // Awake may already have asked for the time, so the clock's request is found relative to this
    // count: its index is the old size.
    const size_t asked = m_service.requests.size();
    auto* clock = rt::NewObject<ServerTimeSync>();
    clock->Sync();
    ASSERT_EQ(m_service.requests.size(), asked + 1);
    m_service.Answer(asked, 1700000000);
    // The timers made no use of their own request here: the answer to ServerTimeSync's request
    // reaches them too.
    EXPECT_EQ(timers->get_ServerTime(), 1700000000);
    timers->OnDestroy();
    store.Close();
    OnlineServicesManager::s_networkTime = &m_service;
}

TEST_F(ServerTimeSyncTest, TheOneShotFormAnswersTrueWithTheTimeOrFalseWithMinusOne)
{
    ServerTimeSync::RequestServerTime(rt::NewDelegate<ServerTimeSyncAnswer, &RecordAnswer>());
    ServerTimeSync::RequestServerTime(rt::NewDelegate<ServerTimeSyncAnswer, &RecordAnswer>());
    ASSERT_EQ(m_service.requests.size(), 2u) << "no guard against parallel one-shot requests";
    // 2^40 is 1099511627776, far beyond 32 bits, so a narrowing anywhere on the way to the
    // callback would show.
    m_service.Answer(0, int64_t{1} << 40);
    // A second answer to request 0 is dropped, which the count of two answers below proves. The
    // error code and text given by Fail are not passed on either; the callback sees just false and
    // -1.
    m_service.Answer(0, 7);
    m_service.Fail(1);
    ASSERT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_answers[0], std::make_pair(true, int64_t{1} << 40)) << "the 64-bit value unchanged";
    EXPECT_EQ(g_answers[1], std::make_pair(false, int64_t{-1}));
    OnlineServicesManager::s_networkTime = nullptr;
    ServerTimeSync::RequestServerTime(rt::NewDelegate<ServerTimeSyncAnswer, &RecordAnswer>());
    EXPECT_EQ(g_answers.back(), std::make_pair(false, int64_t{-1})) << "no service fails at once";
}

// The daily unlock is the first multiple of 86400 strictly after t, and the expiry is one day
// later. For 1700000000 that is 19676 * 86400 = 1700006400, then 1700092800. A time exactly at
// midnight moves on to the following midnight. For -1 the day must be rounded down, not toward
// zero: day -1 ends at 0, while truncation would give 86400. For 2147480000 the next midnight is
// 2147558400, above the int32 limit, so both ends are held there.
TEST(RewardWindow, TheDailyRuleAndTheTestModes)
{
    struct Case
    {
        const char* name;
        int64_t t;
        int32_t mode;
        bool testBuild;
        int32_t unlock, expiry;
    } cases[] = {
        {"daily", 1700000000, 0, false, 1700006400, 1700092800},
        {"a second before midnight", 1700006399, 0, false, 1700006400, 1700092800},
        {"at midnight", 1700006400, 0, false, 1700092800, 1700179200},
        {"modes are daily outside test builds", 1700000000, 4, false, 1700006400, 1700092800},
        {"mode 1", 1000, 1, true, 1900, 2800},
        {"mode 2", 1000, 2, true, 1300, 1900},
        {"mode 3", 1000, 3, true, 1060, 1075},
        {"mode 4", 1000, 4, true, 1005, 1010},
        {"other mode", 1000, 9, true, 1000, 1000},
        {"before 1970", -1, 0, false, 0, 86400},
        {"past 2038 held", 2147480000, 0, false, 2147483647, 2147483647},
    };
    // In the mode rows the offsets from 1000 are 900 and 1800, 300 and 900, 60 and 75, then 5 and
    // 10 seconds. A mode without a rule returns t for both ends, a window of zero length.
    for (const Case& c : cases)
    {
        const RewardWindow w = RewardWindow::Compute(c.t, c.mode, c.testBuild);
        EXPECT_EQ(w.unlock, c.unlock) << c.name;
        EXPECT_EQ(w.expiry, c.expiry) << c.name;
    }
}

// The zone of the process does not move the UTC midnight rule.
TEST(RewardWindow, TheSameInEveryTimeZone)
{
    const char* old = std::getenv("TZ");
    // Copied because the setenv calls below may overwrite the storage getenv returned. The old
    // pointer is used afterwards only to tell a variable that was unset from one that was empty.
    const std::string saved = old != nullptr ? old : "";
    for (const char* zone : {"UTC", "Pacific/Auckland", "America/Los_Angeles"})
    {
        setenv("TZ", zone, 1);
        // The C library's zone state follows TZ only once tzset reads it, so each change, and the
        // restore at the end, is followed by this call.
        tzset();
        const RewardWindow w = RewardWindow::Compute(1700000000, 0, false);
        EXPECT_EQ(w.unlock, 1700006400) << zone;
        EXPECT_EQ(w.expiry, 1700092800) << zone;
    }
    if (old != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The calendar over a fresh store with a held network-time service and 30 days of one reward each
// (day i gives type i % 5, amount i + 1), day 2 a bundle with a type-7 pair in the middle.
class DailyRewardManagerTest : public testing::Test
{
protected:
    // With text3 as "demo" the manager stays alive; the variant test changes just that field to
    // "full". Test builds need option04, which is absent here, so the fixture runs the daily rule.
    static constexpr const char* kConfig = R"({"appVersion":"1.4.0","buildLabel":"b17","text3":"demo"})";
    void SetUp() override
    {
        // The store opens before the random body and the service statics are put in place. The
        // test that reopens the store repeats those installs in the same order.
        m_store.Open(kConfig);
        InstallRandomRange();
        ServerTimeSync::s_live = nullptr;
        Singleton<DailyRewardManager>::s_instance = nullptr;
        DailyRewardManager::s_screenOpen = false;
        DailyRewardManager::s_state = {};
        OnlineServicesManager::s_networkTime = &m_service;
        OnlineServicesManager::s_isStarted = true;
        // A fixed start for the engine's realtime clock. It moves between server answers only when
        // a test adds to it.
        gametest::Engine().realtime = 100.0f;
        m_manager = gametest::Create<DailyRewardManager>();
        // The calendar is filled before Awake, so the manager never wakes without its days. Day 6,
        // for example, gives type 6 % 5 = 1 with amount 7.
        m_manager->m_days = rt::NewObject<rt::List<DailyRewardDay*>>();
        for (int32_t i = 0; i < DailyRewardManager::kDayCount; ++i)
        {
            auto* day = rt::NewObject<DailyRewardDay>();
            if (i == 2)
            {
                day->m_bundle = true;
                day->Add(0, 5);
                day->Add(7, 100);
                day->Add(3, 2);
            }
            else
                day->Add(i % 5, i + 1);
            m_manager->m_days->Add(day);
        }
        // Sends the first time request because the services are already marked as started; most
        // tests answer it as request 0.
        m_manager->Awake();
    }
    void TearDown() override
    {
        // Runs while the store is still open and the service still set. In the variant test the
        // manager has been destroyed once already, so OnDestroy has to bear a second call.
        m_manager->OnDestroy();
        Singleton<DailyRewardManager>::s_instance = nullptr;
        OnlineServicesManager::s_isStarted = false;
        ServerTimeSync::s_live = nullptr;
        DailyRewardManager::s_screenOpen = false;
        m_store.Close();
    }
    // Answers the newest request with a server time.
    void Answer(int64_t t)
    {
        // A fatal assertion leaves this helper, not the calling test. It keeps size() - 1 from
        // wrapping round to a huge index when there is no request.
        ASSERT_FALSE(m_service.requests.empty());
        m_service.Answer(m_service.requests.size() - 1, t);
    }
    static int32_t Stored(const char* key)
    {
        // The default -99 is a value the calendar does not use, so a missing key cannot pass for a
        // stored 0 or -1.
        return GameProgress::GetInt(rt::StringNew(key), -99, GameProgress::kLocal, nullptr);
    }
    gametest::LiveOpsProgress m_store;
    HeldTime m_service;
    DailyRewardManager* m_manager = nullptr;
};

TEST_F(DailyRewardManagerTest, NothingStoredUnlocksDayZeroAndTheClaimFillsTheStocksAndSetsTheNextWindow)
{
    ASSERT_EQ(m_service.requests.size(), 1u) << "the manager asks once the services are ready";
    Answer(1700000000);
    // Seconds left are the unlock time minus the server time, and zero or less means due. An
    // unlock time of 0 makes this a large negative number.
    EXPECT_EQ(DailyRewardManager::GetSecondsLeft(), 0 - 1700000000 + 0) << "unlock time 0: due at once";
    EXPECT_TRUE(DailyRewardManager::CanClaim());
    // The store runs one window ahead of the state: the state still unlocks at 0 while the store
    // already holds the coming midnight. The claim below, with its clock answer, brings that
    // window into the state.
    EXPECT_EQ(Stored(DailyRewardManager::kUnlockTimeKey), 1700006400) << "the next window is stored";
    // Slot states: 0 is locked, 1 can be claimed now, 2 has been claimed.
    EXPECT_EQ(DailyRewardManager::GetSlotState(0), 1);
    EXPECT_EQ(DailyRewardManager::GetSlotState(1), 0);
    DailyRewardManager::SetScreenOpen(true);
    const int32_t b = GameProgress::GetCounterB();
    m_manager->Claim();
    EXPECT_EQ(GameProgress::GetCounterB(), b + 1) << "day 0 gives type 0 (stock B), amount 1";
    EXPECT_EQ(DailyRewardManager::get_CurrentDay(), 1);
    // Between a claim and the next clock answer no day is pending and the window is marked dirty.
    // The new unlock and expiry times are checked only after that answer.
    EXPECT_EQ(DailyRewardManager::get_PendingDay(), -1);
    EXPECT_TRUE(m_manager->get_WindowDirty());
    ASSERT_EQ(m_service.requests.size(), 2u) << "a claim syncs the clock again";
    // The local clock moves by the same 3 seconds as the server's answer, so the two stay in step.
    // The time left is then 1700006400 - 1700000003 = 6397 seconds.
    gametest::Engine().realtime += 3.0f;
    Answer(1700000003);
    EXPECT_EQ(DailyRewardManager::s_state.m_unlockTime, 1700006400);
    EXPECT_EQ(DailyRewardManager::s_state.m_expiryTime, 1700092800);
    EXPECT_EQ(DailyRewardManager::GetSecondsLeft(), 1700006400 - 1700000003);
    EXPECT_FALSE(DailyRewardManager::CanClaim());
    EXPECT_EQ(DailyRewardManager::GetSlotState(0), 2);
    m_manager->Claim();
    EXPECT_EQ(DailyRewardManager::get_CurrentDay(), 1) << "a locked day is not claimed";
}

TEST_F(DailyRewardManagerTest, AClaimASecondBeforeMidnightUnlocksTheNextDayOneSecondLater)
{
    // The answer puts the server at 1700006299. The 100 seconds added to realtime carry the
    // estimated server time to 1700006399, so the claim falls on the last second of the day.
    Answer(1700006399 - 100);
    DailyRewardManager::SetScreenOpen(true);
    gametest::Engine().realtime += 100.0f;
    m_manager->Claim();
    Answer(1700006399);
    EXPECT_EQ(DailyRewardManager::GetSecondsLeft(), 1);
    // The window is the same as for a claim early in the day: unlock 1700006400, expiry
    // 1700092800. Claiming late therefore costs no time in the next window, which still lasts a
    // full 86400 seconds.
    EXPECT_EQ(DailyRewardManager::GetSecondsUntilExpiry(), 1 + 86400);
    gametest::Engine().realtime += 1.0f;
    m_manager->SyncClock();
    // The server time now equals the unlock time, and a day is due at that very second, not one
    // later.
    Answer(1700006400);
    EXPECT_TRUE(DailyRewardManager::CanClaim());
}

TEST_F(DailyRewardManagerTest, ABundleGrantsEveryPairButTheUnknownType)
{
    // GrantDay is called without a claim or a clock answer, so the test names the pending day
    // itself.
    DailyRewardManager::s_state.m_pendingDay = 2;
    const int32_t a = GameProgress::GetCounterA(), b = GameProgress::GetCounterB();
    const int32_t c = GameProgress::GetCounterC(), d = GameProgress::GetCounterD(), e = GameProgress::GetCounterE();
    m_manager->GrantDay(m_manager->m_days->get_Item(2));
    // The bundle holds (0, 5), (7, 100) and (3, 2). The unknown type sits in the middle so that an
    // early exit on it would lose the last pair, and the three untouched counters show its 100
    // went nowhere.
    EXPECT_EQ(GameProgress::GetCounterB(), b + 5) << "type 0";
    EXPECT_EQ(GameProgress::GetCounterA(), a + 2) << "type 3, after the skipped type 7";
    EXPECT_EQ(GameProgress::GetCounterC(), c);
    EXPECT_EQ(GameProgress::GetCounterD(), d);
    EXPECT_EQ(GameProgress::GetCounterE(), e);
    struct Case
    {
        int32_t type;
        int32_t (*counter)();
    } cases[] = {{0, &GameProgress::GetCounterB}, {1, &GameProgress::GetCounterC}, {2, &GameProgress::GetCounterD},
                 {3, &GameProgress::GetCounterA}, {4, &GameProgress::GetCounterE}};
    // Fixes the order of types to counters: 0 to B, 1 to C, 2 to D, 3 to A, 4 to E. These days are
    // not bundles, but with a single pair the draw has one candidate, so the seed has no say.
    for (const Case& k : cases)
    {
        auto* day = rt::NewObject<DailyRewardDay>();
        day->Add(k.type, 3);
        const int32_t before = k.counter();
        m_manager->GrantDay(day);
        EXPECT_EQ(k.counter(), before + 3) << "type " << k.type;
    }
}

TEST_F(DailyRewardManagerTest, TheThirtiethClaimWrapsToDayZeroAtTheNextWindow)
{
    Answer(1700000000);
    // Jumps to the last index, 29 of 0 to 29, instead of claiming thirty times. Both the current
    // and the pending day must name it for the claim to act on it.
    DailyRewardManager::s_state.m_currentDay = 29;
    DailyRewardManager::s_state.m_pendingDay = 29;
    DailyRewardManager::SetScreenOpen(true);
    m_manager->Claim();
    // The claim itself only counts up, to one past the last index. The wrap to 0 happens at the
    // clock answer, so code reading the current day in between has to expect 30.
    EXPECT_EQ(DailyRewardManager::get_CurrentDay(), 30);
    Answer(1700000010);
    EXPECT_EQ(DailyRewardManager::get_CurrentDay(), 0) << "the calendar starts over";
    EXPECT_EQ(DailyRewardManager::s_state.m_unlockTime, 1700006400) << "day 0 waits for the next window";
    EXPECT_FALSE(DailyRewardManager::CanClaim());
    EXPECT_EQ(Stored(DailyRewardManager::kCurrentDayKey), 0);
}

TEST_F(DailyRewardManagerTest, AnUnclaimedDayExpiresButNotWhileTheScreenIsOpen)
{
    Answer(1700000000);
    // After this claim and answer the state holds day 1's window. The second claim falls before
    // its unlock time and changes nothing.
    DailyRewardManager::SetScreenOpen(true);
    m_manager->Claim();
    Answer(1700000000);
    m_manager->Claim();
    // Day 1 was due at 1,700,006,400 and expires at 1,700,092,800; the store holds day 2's window.
    DailyRewardManager::s_state.m_currentDay = 5;
    m_manager->SyncClock();
    // One second past the expiry of 1700092800, so only the open screen holds the reset back.
    Answer(1700092801);
    EXPECT_EQ(DailyRewardManager::get_CurrentDay(), 5) << "nothing expires while the screen is open";
    DailyRewardManager::SetScreenOpen(false);
    // Puts the known expiry back into the state, since the last answer may have changed it. The
    // next answer is again one second past it.
    DailyRewardManager::s_state.m_expiryTime = 1700092800;
    m_manager->SyncClock();
    Answer(1700092801);
    EXPECT_EQ(DailyRewardManager::get_CurrentDay(), 0) << "expired: the calendar resets to day 0";
    // An unlock time of -1 lies before any accepted server time, so day 0 needs no further wait
    // after a reset.
    EXPECT_EQ(DailyRewardManager::s_state.m_unlockTime, -1) << "and day 0 unlocks at once";
    EXPECT_TRUE(DailyRewardManager::CanClaim());
}

TEST_F(DailyRewardManagerTest, OutOfSyncCountsAsLockedAndBadTimesAreHeld)
{
    EXPECT_FALSE(m_manager->IsUnlocked(100, -1)) << "no answer yet";
    // Hands the time straight to the manager, past the service and the clock. The request from
    // SetUp stays open for the answer below.
    m_manager->OnClockSynced(-5);
    EXPECT_EQ(DailyRewardManager::s_state.m_serverTimeAtSync, 0) << "a time before 1970 is skipped";
    Answer(int64_t{1} << 40);
    EXPECT_EQ(DailyRewardManager::s_state.m_serverTimeAtSync, 2147483647) << "past 2038 held to the int32 range";
}

TEST_F(DailyRewardManagerTest, TheTimerModesCycleInTestBuilds)
{
    m_store.Close();
    // The same configuration with option04 added, which turns the test timer modes on. Reopening
    // the store means the random body and the service statics must be installed again.
    m_store.Open(R"({"appVersion":"1.4.0","buildLabel":"b17","text3":"demo","option04":true})");
    InstallRandomRange();
    OnlineServicesManager::s_networkTime = &m_service;
    OnlineServicesManager::s_isStarted = true;
    ASSERT_TRUE(DailyRewardManager::IsTestBuild()) << "the build configuration's test option";
    std::vector<int32_t> modes;
    for (int i = 0; i < 6; ++i)
    {
        // The mode is read before each step, so the list shows the start value and the wrap from 4
        // back to 0. Six steps leave the mode at 1, and the loop below needs three more to reach
        // 4.
        modes.push_back(DailyRewardManager::get_TimerMode());
        m_manager->CycleTimerMode();
    }
    EXPECT_EQ(modes, std::vector<int32_t>({0, 1, 2, 3, 4, 0}));
    while (DailyRewardManager::get_TimerMode() != 4)
        m_manager->CycleTimerMode();
    // The static helper takes the current mode into account: mode 4 gives 1000 + 5 and 1000 + 10.
    const CalendarState w = DailyRewardManager::ComputeWindow(1000);
    EXPECT_EQ(w.m_unlockTime, 1005);
    EXPECT_EQ(w.m_expiryTime, 1010);
}

TEST_F(DailyRewardManagerTest, AnotherBuildVariantRemovesTheManager)
{
    // Takes the first manager out of the way, so no earlier instance is registered when the new
    // one wakes under the other configuration.
    m_manager->OnDestroy();
    Singleton<DailyRewardManager>::s_instance = nullptr;
    gametest::InstallBuildConfig(R"({"appVersion":"1.4.0","buildLabel":"b17","text3":"full"})");
    auto* other = gametest::Create<DailyRewardManager>();
    // The request from SetUp is still in the list, so the check compares against this count, not
    // against zero.
    const size_t asked = m_service.requests.size();
    other->Awake();
    EXPECT_EQ(other->get_Clock(), nullptr);
    EXPECT_EQ(m_service.requests.size(), asked) << "no request from a removed manager";
    EXPECT_FALSE(Singleton<DailyRewardManager>::IsInstantiated());
}

TEST_F(DailyRewardManagerTest, ADayDrawsOneRewardFromItsSeedAndABundleGivesAll)
{
    auto* day = rt::NewObject<DailyRewardDay>();
    for (int32_t type = 0; type < 5; ++type)
        day->Add(type, 10 + type);
    // A day's seed is this base plus its index, so day 3 draws from 1234 + 3 = 1237. The pick
    // depends on nothing else, which is why asking twice gives the same reward.
    DailyRewardManager::s_state.m_seed = 1234;
    std::vector<int32_t> picks;
    for (int32_t index = 0; index < 30; ++index)
    {
        rt::List<DailyReward>* first = DailyRewardDay::GetRewards(day, index);
        rt::List<DailyReward>* again = DailyRewardDay::GetRewards(day, index);
        ASSERT_EQ(first->get_Count(), 1);
        EXPECT_EQ(first->get_Item(0).m_type, again->get_Item(0).m_type) << "the same seed, the same pick";
        EXPECT_EQ(first->get_Item(0).m_amount, 10 + first->get_Item(0).m_type);
        picks.push_back(first->get_Item(0).m_type);
    }
    EXPECT_GT(std::set<int32_t>(picks.begin(), picks.end()).size(), 1u) << "the days draw apart";
    EXPECT_EQ(DailyRewardManager::GetDaySeed(3), 1237);
    // Unlike the times, which are held at the int32 limit, the seed sum goes round: INT32_MAX + 1
    // becomes INT32_MIN.
    DailyRewardManager::s_state.m_seed = INT32_MAX;
    EXPECT_EQ(DailyRewardManager::GetDaySeed(1), INT32_MIN) << "the sum wraps";
    day->m_bundle = true;
    EXPECT_EQ(DailyRewardDay::GetRewards(day, 0)->get_Count(), 5);
    // No day gives no list, but a day without rewards gives an empty one, so callers have to tell
    // null from a count of 0.
    EXPECT_EQ(DailyRewardDay::GetRewards(nullptr, 0), nullptr);
    EXPECT_EQ(DailyRewardDay::GetRewards(rt::NewObject<DailyRewardDay>(), 0)->get_Count(), 0);
}

// Up to 60 the text is in seconds, up to 3600 in minutes, above that in hours. The quotient is
// rounded, with halves going to the even number: 90 / 60 = 1.5 reads 2m and 150 / 60 = 2.5 also
// reads 2m. A negative span stays in seconds. The last row spans 4294967295 seconds, which does
// not fit in int32, so the difference has to be taken in a wider type; divided by 3600 it is about
// 1193046.47.
TEST(DailyRewardText, DurationsInSecondsMinutesAndHours)
{
    struct Case
    {
        int32_t from, to;
        const char* text;
    } cases[] = {{0, 60, "60s"}, {0, 61, "1m"}, {0, 90, "2m"}, {0, 150, "2m"}, {0, 3600, "60m"},
                 {0, 3601, "1h"}, {0, 5400, "2h"}, {100, 40, "-60s"}, {INT32_MIN, INT32_MAX, "1193046h"}};
    for (const Case& c : cases)
        EXPECT_EQ(rt::StringToUtf8(DailyRewardManager::FormatDuration(c.from, c.to)), c.text) << c.to;
}

TEST(DailyRewardView, StatesShowTheNormalOrTheHighlightedPicture)
{
    gametest::ResetEngine();
    auto* view = gametest::Create<RewardView>();
    // Any game objects will do as pictures; they are borrowed from two further views.
    auto* normal = gametest::Create<RewardView>()->get_gameObject();
    auto* highlighted = gametest::Create<RewardView>()->get_gameObject();
    view->m_normal = normal;
    view->m_highlighted = highlighted;
    // Start applies the initial state, which shows the normal picture.
    view->Start();
    EXPECT_TRUE(normal->get_activeSelf());
    EXPECT_FALSE(highlighted->get_activeSelf());
    view->SetState(1);
    EXPECT_FALSE(normal->get_activeSelf());
    EXPECT_TRUE(highlighted->get_activeSelf());
    // The number is kept even though no picture belongs to it, so the stored state and the visible
    // picture can differ. State 2 then brings the normal picture back.
    view->SetState(5);
    EXPECT_EQ(view->get_State(), 5);
    EXPECT_FALSE(normal->get_activeSelf()) << "an unknown state leaves both pictures";
    EXPECT_TRUE(highlighted->get_activeSelf());
    view->SetState(2);
    EXPECT_TRUE(normal->get_activeSelf());
    gametest::ResetEngine();
}
// Each part is judged alone: 3600 hides the minutes although the hour shows. Hours do not roll
// over into days, so 90061 = 25 * 3600 + 60 + 1 reads 25 hours.
TEST(DailyRewardCountdown, HoursAndMinutesShowOnlyWhenAboveZero)
{
    struct Case
    {
        int32_t left, hours, minutes, seconds;
        bool showHours, showMinutes;
    } cases[] = {{3725, 1, 2, 5, true, true}, {59, 0, 0, 59, false, false}, {3600, 1, 0, 0, true, false},
                 {61, 0, 1, 1, false, true}, {90061, 25, 1, 1, true, true}};
    for (const Case& c : cases)
    {
        const CountdownParts p = CountdownParts::Of(c.left);
        EXPECT_EQ(p.hours, c.hours) << c.left;
        EXPECT_EQ(p.minutes, c.minutes) << c.left;
        EXPECT_EQ(p.seconds, c.seconds) << c.left;
        EXPECT_EQ(p.showHours, c.showHours) << c.left;
        EXPECT_EQ(p.showMinutes, c.showMinutes) << c.left;
    }
}

TEST(DailyRewardSlotState, TheClaimedMarkTheAmountAndTheHighlightFollowTheState)
{
    gametest::ResetEngine();
    auto* slot = gametest::Create<DailyRewardSlot>();
    auto object = [] { return gametest::Create<RewardView>()->get_gameObject(); };
    slot->m_claimedMark = object();
    slot->m_amountObject = object();
    slot->m_normalLook = object();
    slot->m_highlightLook = object();
    // The mark starts hidden so that state 2, which would show it, can be seen to have no effect
    // while the slot has no reward view.
    slot->m_claimedMark->SetActive(false);
    slot->SetState(2);
    EXPECT_FALSE(slot->m_claimedMark->get_activeSelf()) << "without a reward view nothing changes";
    auto* view = gametest::Create<RewardView>();
    view->m_normal = object();
    view->m_highlighted = object();
    slot->m_rewardView = view;
    slot->SetState(2);
    EXPECT_TRUE(slot->m_claimedMark->get_activeSelf());
    EXPECT_FALSE(slot->m_amountObject->get_activeSelf()) << "a claimed day hides its amount";
    EXPECT_FALSE(slot->m_highlightLook->get_activeSelf());
    // Going from claimed back to claimable must undo each change of state 2: the mark goes, the
    // amount returns and the highlight look replaces the normal one.
    slot->SetState(1);
    EXPECT_FALSE(slot->m_claimedMark->get_activeSelf());
    EXPECT_TRUE(slot->m_amountObject->get_activeSelf());
    EXPECT_TRUE(slot->m_highlightLook->get_activeSelf());
    EXPECT_FALSE(slot->m_normalLook->get_activeSelf());
    // The slot passes its state on to the reward view, which switches its own pictures.
    EXPECT_TRUE(view->m_highlighted->get_activeSelf()) << "and its picture";
    EXPECT_EQ(slot->GetRewardPrefab(7), nullptr);
    // The null result is stored under the key, so presence in the cache does not mean a prefab
    // exists; the value still has to be checked.
    EXPECT_TRUE(slot->m_prefabCache->ContainsKey(7)) << "a type without a prefab is cached as none";
    gametest::ResetEngine();
}
} // namespace daily_reward_tests
