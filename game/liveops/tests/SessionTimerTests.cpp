// The live events' clock: when the server time is asked for and when a reply counts, the clock offset
// onto the local calendar, persistent timers that fire only after a server confirmation and survive in
// the progress store, session timers, the 2038 limit of the stored seconds and the remaining-time texts.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/NetworkTimeService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ServerClock.h"
#include "game/ui/LocalizationManager.h"

namespace
{
// A network-time service whose requests the test answers one by one.
class ScriptedTime : public game::NetworkTimeService
{
public:
    // One sync call as the manager made it. Entries stay in the list after an answer, so an index
    // keeps naming the same request and a request that has already timed out can still be answered
    // late.
    struct Request
    {
        Success onSuccess;
        Failure onFailure;
        float sessionTime;
    };
    std::vector<Request> requests;
    std::function<float()> sessionTime;

    // Neither callback is run from here, so a request stays pending for as many frames as the test
    // likes. The time-out tests depend on this silence.
    void sync(Success onSuccess, Failure onFailure) override
    {
        // The session second is read now, while the manager is asking. Without a sessionTime
        // function the request is recorded at 0.
        requests.push_back({std::move(onSuccess), std::move(onFailure), sessionTime ? sessionTime() : 0.0f});
    }
    void pump() override {}
    // at() throws on an index that was never requested, so a wrong index fails the test instead of
    // reading past the end.
    void Answer(size_t i, int64_t seconds) { requests.at(i).onSuccess(seconds); }
    void Fail(size_t i) { requests.at(i).onFailure(500, "unavailable"); }
};

// The managed target of the timer delegates. Its methods only append to the list of the running
// fixture, so a test checks both which timers fired and in which order.
struct ElapsedProbe : rt::Object
{
    // Points at the fixture's m_fired between SetUp and TearDown. A callback outside that span
    // would write through null.
    static inline std::vector<std::pair<std::string, int32_t>>* s_fired = nullptr;
    // Must name the manager under test, because the callbacks create timers on it. A test that
    // replaces its manager has to set this again.
    static inline SessionTimerManager* s_manager = nullptr;
    rt::String* m_name;
    bool m_recreate;
    // Records first and then, if asked, makes a new timer under the same key 100 s ahead. That
    // succeeds only if the manager has already let go of the fired timer, since a key in use is
    // refused.
    void OnElapsed(int32_t seconds)
    {
        s_fired->push_back({rt::StringToUtf8(m_name), seconds});
        if (m_recreate)
            s_manager->CreateTimer(m_name, s_manager->ServerNow().AddSeconds(100), nullptr);
    }
    // Session callbacks carry no seconds, so 0 is recorded to let both kinds of timer share one
    // list.
    void OnSession() { s_fired->push_back({rt::StringToUtf8(m_name), 0}); }
    void OnSessionAppending()
    {
        s_fired->push_back({rt::StringToUtf8(m_name), 0});
        auto* next = rt::NewObject<ElapsedProbe>();
        next->m_name = rt::StringNew("appended");
        // A delay of -1 puts the due time in the past, so the new timer is due at once and can
        // fire in the walk that is still running.
        s_manager->CreateSessionTimer(s_manager, rt::NewDelegate<GameAction, &ElapsedProbe::OnSession>(next),
                                      -1.0f);
    }
};

// Counts the calls of a ready listener. The counter is a local of the one test that uses it, so
// s_count has to be set before the manager can call.
struct LoadedProbe : rt::Object
{
    static inline int* s_count = nullptr;
    void OnLoaded() { ++*s_count; }
};

class SessionTimerTest : public testing::Test
{
protected:
    // One test also calls this by hand for each of its cases, so every step must bear being
    // repeated: the class is registered only if absent, and the lists are emptied.
    void SetUp() override
    {
        m_store.Open();
        if (rt::ClassFromName("GameTests", "ElapsedProbe") == nullptr)
            rt::ClassBuilder<ElapsedProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "ElapsedProbe")
                .TORVO_RT_FIELD(ElapsedProbe, m_name, rt::FieldAttr::Public)
                .TORVO_RT_FIELD(ElapsedProbe, m_recreate, rt::FieldAttr::Public)
                .TORVO_RT_METHOD(ElapsedProbe, OnElapsed)
                .TORVO_RT_METHOD(ElapsedProbe, OnSession)
                .TORVO_RT_METHOD(ElapsedProbe, OnSessionAppending);
        ElapsedProbe::s_fired = &m_fired;
        // The clock is static and would carry on from the previous test. From 0, the number of
        // frames run is also the session time in seconds.
        SessionTimerManager::s_clock = 0.0;
        OnlineServicesManager::s_networkTime = &m_time;
        m_time.requests.clear();
        m_fired.clear();
        m_manager = gametest::Create<SessionTimerManager>();
        m_manager->Awake();
        ElapsedProbe::s_manager = m_manager;
        // m_manager is read when a request is made and not when the lambda is built, so the
        // function still holds after a test puts another manager in its place.
        m_time.sessionTime = [this] { return m_manager->SessionSeconds(); };
        // One frame is one second, so Frames(61) means 61 s in all the expectations below.
        gametest::Engine().deltaTime = 1.0f;
        gametest::Engine().timeScale = 0.0f; // the session clock runs on unscaled time
        // Cleared last, so that lines logged during set-up are not counted by the test that counts
        // log lines.
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        ElapsedProbe::s_fired = nullptr;
        m_store.Close();
    }
    // Steps the manager alone. Coroutines do not move here, so a test that needs them steps them
    // itself.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            m_manager->Update();
    }
    // Synchronised at `server` seconds with a zero clock offset, after `frames` frames.
    void Sync(int64_t server, int frames = 5)
    {
        // The offset is stored before the reply. Otherwise it would be measured from the device's
        // zone, and the expected seconds would depend on the machine running the test.
        GameProgress::SetInt(RT_STR(SessionTimerManager::kClockOffsetKey), 0, GameProgress::kLocal);
        // The first request goes out at session second 5, so fewer than the default five frames on
        // a new manager would leave nothing to answer.
        Frames(frames);
        // A fatal assertion in a helper ends only the helper. The calling test goes on, and its
        // later checks may then fail as well.
        ASSERT_FALSE(m_time.requests.empty());
        m_time.Answer(m_time.requests.size() - 1, server);
        ASSERT_TRUE(m_manager->HasServerTime());
    }
    // Each call makes its own probe, so two timers never share a name by accident and m_fired
    // tells them apart.
    TimerSecondsCallback* Listener(const char* name, bool recreate = false)
    {
        auto* probe = rt::NewObject<ElapsedProbe>();
        probe->m_name = rt::StringNew(name);
        probe->m_recreate = recreate;
        return rt::NewDelegate<TimerSecondsCallback, &ElapsedProbe::OnElapsed>(probe);
    }
    GameAction* SessionListener(const char* name, bool appending = false)
    {
        auto* probe = rt::NewObject<ElapsedProbe>();
        probe->m_name = rt::StringNew(name);
        return appending ? rt::NewDelegate<GameAction, &ElapsedProbe::OnSessionAppending>(probe)
                         : rt::NewDelegate<GameAction, &ElapsedProbe::OnSession>(probe);
    }
    // Reads the comma-separated keys from the progress store and not from the manager, so the
    // tests see what would survive a restart. The order is the order of creation.
    static std::string StoredList()
    {
        return rt::StringToUtf8(GameProgress::GetString(RT_STR(SessionTimerManager::kTimerListKey),
                                                        rt::StringEmpty(), GameProgress::kLocal, nullptr));
    }
    // Each timer's end time lies under a key of its own beside the list. A timer that is gone must
    // have left both places, so tests check the two together.
    static bool HasStoredEnd(const char* key)
    {
        return GameProgress::HasKey(SessionTimerManager::EndTimeKey(rt::StringNew(key)), GameProgress::kLocal,
                                    nullptr);
    }
    // The times can be compared exactly as floats, because frames of 1.0 s add up to whole numbers
    // without rounding.
    std::vector<float> RequestTimes() const
    {
        std::vector<float> times;
        for (const auto& r : m_time.requests)
            times.push_back(r.sessionTime);
        return times;
    }

    gametest::LiveOpsProgress m_store;
    ScriptedTime m_time;
    SessionTimerManager* m_manager = nullptr;
    // In firing order: the listener's name and the seconds it was given, which are 0 for session
    // timers.
    std::vector<std::pair<std::string, int32_t>> m_fired;
};

// The machine's monotonic clock of the tests below, in seconds.
double g_machineSeconds = 0.0;
// Ticks of 100 ns, ten million to the second: 50.0 s gives 500,000,000.
int64_t MachineTicks()
{
    return static_cast<int64_t>(g_machineSeconds * 1e7);
}

// The server time goes on from its answer by the session clock, but never further than the machine's own
// clock went (a headless run's frames can pass faster than the machine's time); every later server answer,
// a timer check's reply among them, is taken as the time to go on from.
TEST_F(SessionTimerTest, TheServerTimeNeverRunsAheadOfTheMachinesClockAndFollowsEveryAnswer)
{
    // Starting at 50 and not at 0 shows that only the time gone by since the reply counts, not the
    // machine clock's own value.
    g_machineSeconds = 50.0;
    // Set before Sync, so that the reply is stamped at machine second 50. The first step's 1010 is
    // counted from there.
    ServerClock::s_machineTicks = &MachineTicks;
    Sync(1000);
    // Frames add up over the steps, while machine is the total since the reply. In the last step
    // the session has run 100 + 20 = 120 s and the machine 230 s; the smaller one counts, which
    // gives 1120.
    struct Step
    {
        int frames;
        double machine;
        int32_t now;
    } steps[] = {
        {100, 10.0, 1010},  // 100 s of frames in 10 s of the machine: the machine's 10 s
        {0, 200.0, 1100},   // the machine went on alone: the session's 100 s
        {20, 230.0, 1120},
    };
    for (const Step& step : steps)
    {
        Frames(step.frames);
        g_machineSeconds = 50.0 + step.machine;
        EXPECT_EQ(m_manager->ServerNowSeconds(), step.now) << step.frames << " frames, " << step.machine << " s";
    }
    // Built directly, without CreateTimer, so the manager does not know it. Its reply still moves
    // the shared server clock.
    auto* timer = rt::NewObject<PersistentTimer>(rt::StringNew("day"), SessionTimerManager::UnixTimeToDate(1200), nullptr);
    // 1150 lies before the end at 1200, so the timer stays unconfirmed, yet the clock jumps from
    // 1120 to 1150.
    timer->OnCheckReply(1150);
    EXPECT_FALSE(timer->m_confirmed);
    EXPECT_EQ(m_manager->ServerNowSeconds(), 1150) << "the check's reply is the server's time";
    // The hook is static. Left in place, it would hold back the clocks of later tests, because
    // g_machineSeconds no longer moves.
    ServerClock::s_machineTicks = nullptr;
}

// A restart across midnight: the first run, synced ten seconds before midnight, plays 60 s of frames in
// 5 s of the machine; it must not have passed a midnight the server has not, so the restart, synced a
// moment later by the server, goes on from the same day and never behind the first run's last time.
TEST_F(SessionTimerTest, ARestartAcrossMidnightNeverGoesBackBeforeTheFirstRunsNow)
{
    const int64_t midnight = 1710028800; // 2024-03-10 00:00:00 UTC
    g_machineSeconds = 0.0;
    ServerClock::s_machineTicks = &MachineTicks;
    Sync(midnight - 10);
    Frames(60);
    // The session ran 60 s and the machine 5 s, so the clock reads midnight - 5. On frames alone
    // it would be at midnight + 50, already on the next day.
    g_machineSeconds = 5.0;
    const int32_t firstRun = m_manager->ServerNowSeconds();
    EXPECT_LT(firstRun, midnight) << "the first run is still before midnight";
    EXPECT_EQ(m_manager->ServerNow().get_Day(), 9);
    // The restart: a new manager (the process begins again), synced by the server one second later.
    m_manager->OnDestroy();
    m_manager = gametest::Create<SessionTimerManager>();
    m_manager->Awake();
    ElapsedProbe::s_manager = m_manager;
    // Drops the first manager's requests, so the one Sync answers is sure to come from the new
    // manager.
    m_time.requests.clear();
    // One second after the first run's last reading of midnight - 5.
    Sync(midnight - 4);
    EXPECT_GE(m_manager->ServerNowSeconds(), firstRun);
    Frames(30);
    // The machine has gone from 5 to 30 since the second sync, which is 25 s against 30 s of
    // frames. The clock therefore reads midnight + 21.
    g_machineSeconds = 30.0;
    EXPECT_GE(m_manager->ServerNowSeconds(), midnight) << "the restart passes midnight with the machine";
    EXPECT_EQ(m_manager->ServerNow().get_Day(), 10);
    ServerClock::s_machineTicks = nullptr;
}

// The retry wait must be exceeded, not just reached: after a failure at second 25 there is no
// request at 30, and the next one goes out at 31.
TEST_F(SessionTimerTest, TheFirstRequestGoesOutAtFiveSecondsAndAFailureRetriesSixSecondsLater)
{
    Frames(4);
    EXPECT_TRUE(m_time.requests.empty());
    Frames(1);
    ASSERT_EQ(RequestTimes(), std::vector<float>{5.0f});
    // Twenty more seconds stay well inside the 60 s time-out, so the first request is still the
    // one being waited for.
    Frames(20);
    EXPECT_EQ(m_time.requests.size(), 1u) << "one request at a time";
    m_time.Fail(0); // at session time 25
    EXPECT_FALSE(m_manager->HasServerTime());
    Frames(5);
    EXPECT_EQ(m_time.requests.size(), 1u);
    Frames(1);
    EXPECT_EQ(RequestTimes(), (std::vector<float>{5.0f, 31.0f}));
    m_time.Answer(1, 1710046790);
    EXPECT_TRUE(m_manager->HasServerTime());
    Frames(30);
    EXPECT_EQ(m_time.requests.size(), 2u) << "no further request once synced";
}

// Session timers need only the session clock, so a missing time service must not hold them up.
TEST_F(SessionTimerTest, WithoutAServiceNothingIsAskedAndSessionTimersStillRun)
{
    OnlineServicesManager::s_networkTime = nullptr;
    m_manager->CreateSessionTimer(m_manager, SessionListener("tick"), 2.0f);
    Frames(10);
    EXPECT_FALSE(m_manager->HasServerTime());
    EXPECT_EQ(m_fired.size(), 1u);
    // At session second 11 the first request is long overdue, so it goes out on the very next
    // frame and does not wait another five seconds.
    OnlineServicesManager::s_networkTime = &m_time;
    Frames(1);
    EXPECT_EQ(m_time.requests.size(), 1u) << "asked on the next frame once the service is there";
}

// A refused reply must count as a failure and not as an answer: the clock keeps reading 0, no
// stored timers are loaded, and the request is made again.
TEST_F(SessionTimerTest, RepliesThatLeaveTheManagerUnsynced)
{
    struct Case
    {
        const char* name;
        int startFrames; // frames before the session clock is reset to 0 for the reply
        int64_t server;
        bool atSessionZero;
    } cases[] = {
        {"a reply at session time 0", 5, 1710046790, true},
        {"a server time of 0", 5, 0, false},
        {"a negative server time", 5, -5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager and an empty request list for each case, so nothing left from the previous
        // case can sync this one.
        SetUp();
        Frames(c.startFrames);
        ASSERT_EQ(m_time.requests.size(), 1u);
        // Moves the session's start up to the present, so SessionSeconds() is 0 when the reply
        // comes in, although the server time itself is valid.
        if (c.atSessionZero)
            m_manager->m_sessionStart = SessionTimerManager::s_clock;
        m_time.Answer(0, c.server);
        EXPECT_FALSE(m_manager->HasServerTime());
        EXPECT_EQ(m_manager->ServerNowSeconds(), 0);
        EXPECT_EQ(SessionTimerManager::DateToUnixTime(m_manager->ServerNow()), 0);
        EXPECT_FALSE(m_manager->get_TimersLoaded());
        // Ten frames cover the six seconds until the retry, and the new request is then pending,
        // so there are exactly two.
        Frames(10);
        EXPECT_EQ(m_time.requests.size(), 2u) << "asked again";
        TearDown();
    }
}

// On the session clock: asked at 5, still waiting at 65, failed at 66, nothing at 71, asked again
// at 72.
TEST_F(SessionTimerTest, AnUnansweredRequestTimesOutAndItsLateReplyIsDropped)
{
    Frames(5);
    ASSERT_EQ(m_time.requests.size(), 1u);
    Frames(60);
    EXPECT_EQ(m_time.requests.size(), 1u) << "still waiting at 60 s";
    Frames(1); // 61 s after the request: failed
    Frames(5);
    EXPECT_EQ(m_time.requests.size(), 1u);
    Frames(1);
    ASSERT_EQ(m_time.requests.size(), 2u) << "retried 6 s after the time-out";
    // The service still holds the callback of the first request. The reply carries a valid time
    // and comes while the second request is open, so the manager has to tell the two requests
    // apart.
    m_time.Answer(0, 1710046790);
    EXPECT_FALSE(m_manager->HasServerTime()) << "the timed-out request's reply is dropped";
    m_time.Answer(1, 1710046790);
    EXPECT_TRUE(m_manager->HasServerTime());
}

TEST_F(SessionTimerTest, ServerNowRunsOnTheSessionClockFromTheReply)
{
    // Minus five hours. It is stored before the reply, so it is used as it stands and the device's
    // zone is not measured.
    GameProgress::SetInt(RT_STR(SessionTimerManager::kClockOffsetKey), -18000, GameProgress::kLocal);
    Frames(5);
    m_time.Answer(0, 1710046790); // 2024-03-10 04:59:50 UTC
    Frames(12);
    // 1710046790 - 18000 + 12 = 1710028802, two seconds past midnight on the shifted calendar.
    // ServerNowUtc leaves the offset out and gives 1710046802.
    EXPECT_EQ(m_manager->ServerNowSeconds(), 1710046790 - 18000 + 12);
    EXPECT_EQ(SessionTimerManager::DateToUnixTime(m_manager->ServerNowUtc()), 1710046802);
    const rt::DateTime now = m_manager->ServerNow();
    // The offset is already in the value even though its kind says Utc. Converting it to local
    // time once more would apply a zone twice.
    EXPECT_EQ(now.get_Kind(), rt::DateTimeKind::Utc);
    EXPECT_EQ(rt::StringToUtf8(now.ToString(rt::StringNew("yyyy-MM-dd HH:mm:ss"))), "2024-03-10 00:00:02");
    EXPECT_EQ(SessionTimerManager::NowSeconds(), m_manager->ServerNowSeconds());
}

TEST_F(SessionTimerTest, TheClockOffsetIsTheDeviceZoneTakenOncePerProgress)
{
    const char* saved = getenv("TZ");
    // Copied at once, because the setenv calls below may invalidate the pointer from getenv. After
    // that, saved serves only to tell whether TZ was set at all.
    const std::string savedZone = saved != nullptr ? saved : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    Frames(5);
    // The device clock equals the server's: a reply of the next whole second, so that the device's
    // fraction of a second does not carry the offset past a whole hour.
    const time_t now = ::time(nullptr);
    // tm_gmtoff is the zone's offset on today's date, so the expectation also holds in summer,
    // when New York is at -14400.
    struct tm local = {};
    localtime_r(&now, &local);
    m_time.Answer(0, static_cast<int64_t>(now) + 1);
    // The offset is measured against the device clock when it is first asked for: a loaded machine that
    // takes a second between the reply and that question moves it by one.
    EXPECT_NEAR(m_manager->GetClockOffset(), static_cast<int32_t>(local.tm_gmtoff), 1) << "-18000 in winter";
    // The default of 1 is far from the offset expected here, so a missing key cannot pass for a
    // stored one.
    const int32_t stored =
        GameProgress::GetInt(RT_STR(SessionTimerManager::kClockOffsetKey), 1, GameProgress::kLocal, nullptr);
    EXPECT_EQ(stored, m_manager->GetClockOffset());
    // With Tokyo as the zone, a second measurement would give about +32400. An unchanged value
    // proves that the stored offset is used.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    EXPECT_EQ(m_manager->GetClockOffset(), stored) << "kept, not measured again";
    if (saved != nullptr)
        setenv("TZ", savedZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// 2038-01-19 03:14:07 UTC is second 2147483647, the largest an int32 holds. One second later, a
// plain cast would wrap to a date in 1901.
TEST_F(SessionTimerTest, SecondsPast2038AreHeldToTheInt32Range)
{
    struct Case
    {
        const char* date;
        int32_t seconds;
    } cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2024-03-10T04:59:50Z", 1710046790},
        {"2038-01-19T03:14:07Z", INT32_MAX},
        {"2038-01-19T03:14:08Z", INT32_MAX},
        {"2100-01-01T00:00:00Z", INT32_MAX},
        {"1900-01-01T00:00:00Z", INT32_MIN},
    };
    for (const Case& c : cases)
    {
        rt::DateTime date = rt::DateTime::Parse(rt::StringNew(c.date)).ToUniversalTime();
        EXPECT_EQ(SessionTimerManager::DateToUnixTime(date), c.seconds) << c.date;
        EXPECT_EQ(SessionTimerManager::ToUnixTime(date), c.seconds) << c.date;
    }
    // The way back takes 64 bits and is not held to the range, so dates past 2038 can still be
    // worked with and only the stored seconds are limited.
    EXPECT_EQ(SessionTimerManager::UnixTimeToDate(int64_t{INT32_MAX} + 10).ToUnixSeconds(),
              int64_t{INT32_MAX} + 10);
    // A server reply past 2038 is stored at the largest value; the clock then does not wrap negative.
    Sync(int64_t{INT32_MAX} + 100);
    // Thirty more seconds on top of the largest value would wrap a 32-bit sum, so this checks the
    // addition as well as the stored reply.
    Frames(30);
    EXPECT_EQ(m_manager->get_ServerTime(), INT32_MAX);
    EXPECT_EQ(m_manager->ServerNowSeconds(), INT32_MAX);
    EXPECT_GT(m_manager->ServerNow().get_Year(), 2037);
    // A timer ending past 2038 stores the largest value rather than a wrapped one.
    m_manager->CreateTimer(rt::StringNew("far"), m_manager->ServerNow().AddDays(400), nullptr);
    EXPECT_EQ(GameProgress::GetInt(SessionTimerManager::EndTimeKey(rt::StringNew("far")), 0, GameProgress::kLocal,
                                   nullptr),
              INT32_MAX);
}

// The timer ends at server second 1000010. Passing the end on the local clock only leads to a
// question to the server, and firing needs a reply at or past that second.
TEST_F(SessionTimerTest, AnOverdueTimerFiresOnlyAfterTheServerConfirmsIt)
{
    Sync(1000000);
    rt::String* key = rt::StringNew("day");
    m_manager->CreateTimer(key, m_manager->ServerNow().AddSeconds(10), Listener("day"));
    EXPECT_EQ(StoredList(), "day");
    EXPECT_TRUE(HasStoredEnd("day"));
    EXPECT_FLOAT_EQ(m_manager->GetTimeLeft(key), 10.0f);
    // The count so far is also the index of the next request, so before names the timer's first
    // check.
    const size_t before = m_time.requests.size();
    Frames(10);
    EXPECT_EQ(m_time.requests.size(), before) << "not overdue at 0 s left";
    Frames(1);
    ASSERT_EQ(m_time.requests.size(), before + 1) << "overdue: a server check";
    Frames(3);
    EXPECT_EQ(m_time.requests.size(), before + 1) << "one check at a time";
    // The reply sets the clock back to 1000005. It passes the end again a few frames later, but
    // the next check still waits out its 60 s, so a timer near its end does not ask on each frame.
    m_time.Answer(before, 1000000 + 5); // the server says: not yet
    EXPECT_TRUE(m_fired.empty());
    Frames(60);
    EXPECT_EQ(m_time.requests.size(), before + 1) << "checked again only after 60 s of clock";
    Frames(1);
    ASSERT_EQ(m_time.requests.size(), before + 2);
    // A failed check leads to the same wait as a reply of "not yet", and the timer is kept.
    m_time.Fail(before + 1);
    Frames(60);
    EXPECT_EQ(m_time.requests.size(), before + 2);
    Frames(1);
    ASSERT_EQ(m_time.requests.size(), before + 3);
    // 1000200 is past the end, so the timer is confirmed. The callback comes from the manager's
    // next Update and not from inside the reply.
    m_time.Answer(before + 2, 1000000 + 200);
    EXPECT_TRUE(m_fired.empty()) << "fires on the next due test";
    Frames(1);
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired[0].first, "day");
    EXPECT_FALSE(m_manager->HasTimer(key));
    EXPECT_EQ(StoredList(), "");
    EXPECT_FALSE(HasStoredEnd("day"));
    // A timer still held by the manager would have fired or asked again within these 100 s.
    Frames(100);
    EXPECT_EQ(m_fired.size(), 1u) << "once";
}

TEST_F(SessionTimerTest, AnUnansweredTimerCheckTimesOutAndAsksAgain)
{
    Sync(1000000);
    // Created already one second past its end, so it is overdue on the first frame and asks at
    // once.
    m_manager->CreateTimer(rt::StringNew("box"), m_manager->ServerNow().AddSeconds(-1), Listener("box"));
    const size_t before = m_time.requests.size();
    Frames(1);
    ASSERT_EQ(m_time.requests.size(), before + 1);
    // The first 61 frames let the unanswered check time out, and the next 61 let the wait before a
    // new check pass.
    Frames(61);
    Frames(61);
    ASSERT_GE(m_time.requests.size(), before + 2) << "the silent check failed and was asked again";
    m_time.Answer(before, 1000000 + 500);
    Frames(1);
    EXPECT_TRUE(m_fired.empty()) << "the timed-out check's reply is dropped";
    // Only the newest check is still open, so its reply alone can confirm the timer.
    m_time.Answer(m_time.requests.size() - 1, 1000000 + 500);
    Frames(1);
    EXPECT_EQ(m_fired.size(), 1u);
}

TEST_F(SessionTimerTest, TwoDueTimersLeaveTheStoreInOneSaveAndThenBothFire)
{
    Sync(1000000);
    // This listener makes a timer under the key "a" again while the walk over the due timers is
    // still going on.
    m_manager->CreateTimer(rt::StringNew("a"), m_manager->ServerNow().AddSeconds(-5), Listener("a", true));
    m_manager->CreateTimer(rt::StringNew("b"), m_manager->ServerNow().AddSeconds(-5), Listener("b"));
    m_manager->CreateTimer(rt::StringNew("c"), m_manager->ServerNow().AddSeconds(500), Listener("c"));
    EXPECT_EQ(StoredList(), "a,b,c");
    const size_t before = m_time.requests.size();
    Frames(1);
    ASSERT_EQ(m_time.requests.size(), before + 2);
    // Each overdue timer has its own check, so both replies are needed before both can fire in one
    // frame.
    m_time.Answer(before, 1000000 + 10);
    m_time.Answer(before + 1, 1000000 + 10);
    Frames(1);
    ASSERT_EQ(m_fired.size(), 2u);
    EXPECT_EQ(m_fired[0].first, "a");
    EXPECT_EQ(m_fired[1].first, "b");
    // "a" made a new timer under its own key from its callback.
    EXPECT_TRUE(m_manager->HasTimer(rt::StringNew("a")));
    // Both due timers were taken out before any callback ran, which left "c", and the new "a" was
    // appended behind it. Had the callback run first, its CreateTimer would have met a key still
    // in use and been refused.
    EXPECT_EQ(StoredList(), "c,a");
    EXPECT_FALSE(HasStoredEnd("b"));
}

TEST_F(SessionTimerTest, StoredTimersComeBackAfterTheFirstSyncAndFireOnlyWithAListener)
{
    // The empty entry between the commas must not become a timer, and "lost" has no end time
    // stored for it.
    GameProgress::SetString(RT_STR(SessionTimerManager::kTimerListKey), rt::StringNew("old,,lost"),
                            GameProgress::kLocal);
    // A thousand seconds before the server time used below, so the timer is overdue as soon as it
    // is loaded.
    GameProgress::SetInt(SessionTimerManager::EndTimeKey(rt::StringNew("old")), 999000, GameProgress::kLocal);
    int loaded = 0;
    if (rt::ClassFromName("GameTests", "LoadedProbe") == nullptr)
        rt::ClassBuilder<LoadedProbe>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests", "LoadedProbe")
            .TORVO_RT_METHOD(LoadedProbe, OnLoaded);
    LoadedProbe::s_count = &loaded;
    // Added before the first sync, so it has to be kept until the stored timers are loaded and is
    // then called once.
    m_manager->AddReadyListener(rt::NewDelegate<GameAction, &LoadedProbe::OnLoaded>(rt::NewObject<LoadedProbe>()));
    EXPECT_FALSE(m_manager->get_IsReady());
    Sync(1000000);
    EXPECT_TRUE(m_manager->get_TimersLoaded());
    EXPECT_EQ(loaded, 1);
    ASSERT_TRUE(m_manager->HasTimer(rt::StringNew("old")));
    ASSERT_TRUE(m_manager->HasTimer(rt::StringNew("lost")));
    EXPECT_EQ(SessionTimerManager::DateToUnixTime(m_manager->FindTimer(rt::StringNew("lost"))->get_EndTime()), 0)
        << "a missing end time ends at 1970";
    EXPECT_EQ(SessionTimerManager::DateToUnixTime(m_manager->FindTimer(rt::StringNew("old"))->get_EndTime()), 999000);
    const size_t before = m_time.requests.size();
    Frames(1);
    // Two checks and not three: the empty entry made no timer.
    ASSERT_EQ(m_time.requests.size(), before + 2) << "both overdue: checked";
    m_time.Answer(before, 1000001);
    m_time.Answer(before + 1, 1000001);
    // Both timers are confirmed but stay, because removing them now would lose the event before a
    // listener could be attached.
    Frames(5);
    EXPECT_TRUE(m_fired.empty()) << "no listener, no firing";
    // No further reply follows, so the earlier confirmation still holds and the timer fires on the
    // next frame.
    m_manager->AddTimerListener(rt::StringNew("old"), Listener("old"));
    // A listener for a key without a timer neither creates one nor fires.
    m_manager->AddTimerListener(rt::StringNew("none"), Listener("none"));
    Frames(1);
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired[0].first, "old");
    // "lost" is overdue and confirmed as well, but without a listener it stays in the store.
    EXPECT_EQ(StoredList(), "lost");
}

TEST_F(SessionTimerTest, MisusedKeysAreLoggedAndChangeNothing)
{
    Sync(1000000);
    rt::String* key = rt::StringNew("day");
    m_manager->CreateTimer(key, m_manager->ServerNow().AddSeconds(100), nullptr);
    gametest::LogLines().clear();
    // A key in use keeps its first end time, so a repeated CreateTimer cannot push a running event
    // further out.
    m_manager->CreateTimer(key, m_manager->ServerNow().AddSeconds(5000), nullptr);
    EXPECT_FLOAT_EQ(m_manager->GetTimeLeft(key), 100.0f) << "the first timer is kept";
    m_manager->RemoveTimer(rt::StringNew("other"));
    // One line for the repeated key and one for removing a key that is not there.
    EXPECT_EQ(gametest::LogLines().size(), 2u);
    EXPECT_EQ(StoredList(), "day");
    // Both queries answer an unknown key with exactly -1.
    EXPECT_EQ(m_manager->GetTimeLeft(rt::StringNew("other")), -1.0f);
    EXPECT_EQ(m_manager->GetRemainingTime(rt::StringNew("other")), -1.0f);
    m_manager->CreateTimer(rt::StringNew("two"), m_manager->ServerNow().AddSeconds(100), nullptr);
    m_manager->RemoveTimer(key);
    EXPECT_EQ(StoredList(), "two");
    // "two" still has 100 s to run and no listener, yet both its list entry and its stored end
    // time go.
    m_manager->ExpireAll();
    EXPECT_EQ(StoredList(), "");
    EXPECT_FALSE(HasStoredEnd("two"));
}

TEST_F(SessionTimerTest, AProgressSwitchDropsTheTimersUnfiredAndTheOldReplies)
{
    Sync(1000000);
    // Overdue at once, so the next frame leaves a check open while the progress is switched.
    m_manager->CreateTimer(rt::StringNew("day"), m_manager->ServerNow().AddSeconds(-1), Listener("day"));
    m_manager->CreateSessionTimer(m_manager, SessionListener("soon"), 3.0f);
    Frames(1);
    const size_t check = m_time.requests.size() - 1;
    EventManager::Send<PlayerProfileChangedEvent>(rt::NewObject<PlayerProfileChangedEvent>());
    EXPECT_FALSE(m_manager->HasServerTime());
    EXPECT_FALSE(m_manager->get_TimersLoaded());
    EXPECT_FALSE(m_manager->HasTimer(rt::StringNew("day")));
    // The reply is late enough to confirm the old timer and would also be a usable server time. It
    // must do neither.
    m_time.Answer(check, 1000100); // the old timer's check answers late
    // The session timer was due within three seconds, so it would have fired by now had the switch
    // kept it.
    Frames(4);
    EXPECT_TRUE(m_fired.empty()) << "neither kind of timer fires";
    Frames(1);
    ASSERT_FALSE(m_time.requests.empty());
    // Syncing here proves that the newest request was made after the switch, since replies to
    // earlier ones are dropped.
    m_time.Answer(m_time.requests.size() - 1, 1000200);
    EXPECT_TRUE(m_manager->HasServerTime());
    EXPECT_TRUE(m_manager->get_TimersLoaded()) << "the stored timers of the progress in use are loaded";
}

TEST_F(SessionTimerTest, ADestroyedManagerReceivesNoReply)
{
    Frames(5);
    ASSERT_EQ(m_time.requests.size(), 1u);
    // Called by hand ahead of the destruction, while the service still holds a callback that leads
    // to this manager.
    m_manager->OnDestroy();
    gametest::Destroy(m_manager);
    m_time.Answer(0, 1000000); // must not reach the destroyed manager
    EXPECT_EQ(SessionTimerManager::NowSeconds(), 0);
}

TEST_F(SessionTimerTest, SessionTimersFireOnTheWholeSecondsOfTheSession)
{
    Frames(10);
    m_manager->CreateSessionTimer(m_manager, SessionListener("half"), 0.5f);
    // A second manager serves only as an owner that can be destroyed before its timer is due.
    auto* other = gametest::Create<SessionTimerManager>();
    m_manager->CreateSessionTimer(other, SessionListener("gone"), 0.5f);
    // Created at session second 10, so both three-second timers are due at 13. They differ only in
    // their listener and in the call that made them.
    m_manager->CreateSessionTimer(m_manager, SessionListener("first"), 3.0f);
    m_manager->Schedule(m_manager, SessionListener("second"), 3.0f);
    gametest::Destroy(other);
    Frames(1); // session time 11 > 10.5
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired[0].first, "half");
    // Removes one timer and not all of the owner's. "half" has already fired, so "first" goes and
    // "second" stays.
    m_manager->Unschedule(m_manager); // the first of the owner's remaining timers
    // Up to session second 14, which is past the due second 13.
    Frames(3);
    ASSERT_EQ(m_fired.size(), 2u);
    EXPECT_EQ(m_fired[1].first, "second");
    EXPECT_EQ(m_manager->m_sessionTimers->get_Count(), 0) << "the destroyed owner's timer was dropped";
    m_manager->CreateSessionTimer(m_manager, SessionListener("appending", true), 0.0f);
    Frames(1);
    // The count of four is "half", "second", "appending" and "appended". A walk over a length
    // taken at its start would have left the last one for the next frame.
    ASSERT_EQ(m_fired.size(), 4u) << "a timer appended by a callback is examined in the same walk";
    EXPECT_EQ(m_fired[3].first, "appended");
}

TEST_F(SessionTimerTest, RemainingTimeTexts)
{
    auto* localization = gametest::Create<LocalizationManager>();
    const char* texts[6] = {"hour", "hours", "minute", "minutes", "second", "seconds"};
    // The texts pair with kUnitKeys by index, so their order must be hours, minutes, seconds, each
    // with the singular first.
    for (int i = 0; i < 6; ++i)
        localization->SetEntry(rt::StringNew(TimeSpanText::kUnitKeys[i]),
                               LocalizationEntry::Make(rt::StringNew(texts[i]), 1.0f, 1.0f));
    Singleton<LocalizationManager>::s_instance = localization;
    TimeSpanText::s_builder = nullptr;
    // Days are left out of both texts: one day and one hour reads "1 hour". The short text drops
    // zero minutes but keeps the space after the hours, while the long one writes the seconds even
    // at 0, with the singular.
    struct Case
    {
        int32_t days, hours, minutes, seconds;
        const char* shortText;
        const char* longText;
    } cases[] = {
        {0, 0, 0, 0, "", "0 second"},
        {1, 1, 0, 0, "1 hour ", "1 hour 0 second"},
        {0, 2, 1, 1, "2 hours 1 minute", "2 hours 1 minute 1 second"},
        {0, 0, 59, 2, "59 minutes", "59 minutes 2 seconds"},
        {0, 23, 0, 59, "23 hours ", "23 hours 59 seconds"},
    };
    for (const Case& c : cases)
    {
        const rt::TimeSpan span = rt::TimeSpan::Create(c.days, c.hours, c.minutes, c.seconds);
        EXPECT_EQ(rt::StringToUtf8(TimeSpanText::FormatHoursMinutes(span)), c.shortText) << c.longText;
        EXPECT_EQ(rt::StringToUtf8(TimeSpanText::FormatHoursMinutesSeconds(span)), c.longText);
    }
    // These statics outlive the test, so they are cleared before the localization they were used
    // with is taken away.
    TimeSpanText::s_builder = nullptr;
    TimeSpanText::s_units = nullptr;
    Singleton<LocalizationManager>::s_instance = nullptr;
}
} // namespace

#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/flow/GameTime.h"
#include "game/level/hud/RewardSlotIndicator.h"
#include "game/liveops/RewardSlots.h"

namespace
{
// The reward slot indicator on the session timers: nothing ready, it waits for the soonest running
// timer (30 s before 120 s; a slot whose timer ran out without an entry is not waited for), in real
// time, then shows that slot's reward with the ready object.
TEST_F(SessionTimerTest, TheRewardSlotIndicatorWaitsForTheSoonestTimerAndShowsItsSlot)
{
    // A managed exception is turned into a test failure with its class and message, and the
    // clean-up after the block still runs.
    try
    {
        using TorvoEngine::icall::Id;
        // The engine calls the indicator makes while showing a reward get simple bodies here. Only
        // the position is kept; layer, scale and rotation are ignored.
        gametest::ReplaceBody<Id::GameObject_get_layer>([](TorvoEngine::GameObject*) -> int32_t { return 5; });
        gametest::ReplaceBody<Id::GameObject_set_layer>([](TorvoEngine::GameObject*, int32_t) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TorvoEngine::Transform*, TorvoEngine::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>(
            [](TorvoEngine::Transform*, TorvoEngine::Quaternion*) {});
        Sync(1000000);
        gametest::Engine().timeScale = 0.0f; // paused: the wait runs on real time
        // Only slots 0 and 2 get an entry. Slot 3 will have a timer alone, which makes it the slot
        // that ran out without an entry.
        for (int32_t slot : {0, 2})
            GameProgress::SetString(RewardSlots::GetSlotKey(slot),
                                    rt::StringNew(slot == 0 ? "Locked,Wooden" : "Unlocking,silver"), GameProgress::kLocal);
        // A slot's entry and its timer share one key, which is how the indicator can match the
        // two.
        m_manager->CreateTimer(RewardSlots::GetSlotKey(0), m_manager->ServerNow().AddSeconds(120), nullptr);
        m_manager->CreateTimer(RewardSlots::GetSlotKey(2), m_manager->ServerNow().AddSeconds(30), nullptr);
        m_manager->CreateTimer(RewardSlots::GetSlotKey(3), m_manager->ServerNow().AddSeconds(30), nullptr);
        auto* visuals = gametest::Create<RewardVisuals>();
        visuals->m_itemPrefabs = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
        visuals->m_backdropPrefabs = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
        // One item and one backdrop for each reward kind, so that a lookup by kind finds an object
        // in both lists.
        for (int k = 0; k < RewardSlots::kKindCount; ++k)
        {
            visuals->m_itemPrefabs->Add(gametest::Create<gametest::Plain>()->get_gameObject());
            visuals->m_backdropPrefabs->Add(gametest::Create<gametest::Plain>()->get_gameObject());
        }
        Singleton<RewardVisuals>::s_instance = visuals;
        auto* indicator = gametest::Create<RewardSlotIndicator>();
        indicator->m_slotCount = 4;
        indicator->m_readyObject = gametest::Create<gametest::Plain>()->get_gameObject();
        indicator->Awake();
        EXPECT_FALSE(gametest::NativeOf(indicator->m_readyObject)->active);
        // Start picks the slot to wait for from the running timers, so the manager has to be
        // synced and loaded before it.
        ASSERT_TRUE(m_manager->get_IsReady());
        indicator->Start();
        EXPECT_EQ(indicator->m_waitedSlot, 2) << "the soonest timer; equal times take the lower slot";
        // The indicator's wait and the session clock are stepped separately. One real second for
        // each Frames(1) keeps the two together.
        GameTime::s_frameRealDelta = 1.0f;
        for (int second = 1; second <= 29; ++second)
        {
            Frames(1);
            gametest::StepCoroutines();
        }
        EXPECT_EQ(indicator->m_shownSlot, -1);
        EXPECT_FALSE(gametest::NativeOf(indicator->m_readyObject)->active);
        // The reward may appear a step or two after the 30 s, so up to three more are allowed and
        // the loop stops at the first that shows it.
        for (int second = 0; second < 3 && indicator->m_shownSlot < 0; ++second)
        {
            Frames(1);
            gametest::StepCoroutines();
        }
        EXPECT_EQ(indicator->m_shownSlot, 2);
        EXPECT_TRUE(gametest::NativeOf(indicator->m_readyObject)->active);

        // Slot 3's timer ran out too but it has no entry: neither ready nor waited for.
        EXPECT_EQ(indicator->FindSoonestSlot(), 0);
        GameTime::s_frameRealDelta = 0.0f;
        Singleton<RewardVisuals>::s_instance = nullptr;
    }
    catch (const rt::ManagedException& e)
    {
        ADD_FAILURE() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
    }
    // Repeated outside the block, because an exception skips the resets at its end and the statics
    // would reach the next test.
    GameTime::s_frameRealDelta = 0.0f;
    Singleton<RewardVisuals>::s_instance = nullptr;
    gametest::PutBackBodies();
}
} // namespace
