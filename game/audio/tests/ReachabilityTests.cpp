// The connectivity checker's stages against probes whose answers the tests give, on the test engine's
// clock; the flag probes; and the system probes on this machine's loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "game/audio/InternetReachability.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"

namespace
{
// Every question asked, with its job; the test finishes the jobs.
struct Asked
{
    // The host name for a resolution, the address for a round trip.
    std::string what;
    // Shared with the checker: finishing this copy is how a test's answer reaches it.
    ProbeJobPtr job;
};
// The callbacks are free functions without a target, so what they and the fakes record lives in
// globals, which SetUp empties for each fixture test.
std::vector<Asked> g_resolves;
std::vector<Asked> g_pings;
std::vector<bool> g_answers;
std::vector<bool> g_changes;

struct FakeResolver final : HostResolver
{
    ProbeJobPtr Resolve(const std::string& host) override
    {
        // The job goes out unfinished, so the checker stays in this stage until the test calls
        // FinishLookUp, for as many frames as the test wants.
        g_resolves.push_back({host, std::make_shared<ProbeJob>()});
        return g_resolves.back().job;
    }
};
struct FakePinger final : HostPinger
{
    ProbeJobPtr Ping(const std::string& address) override
    {
        g_pings.push_back({address, std::make_shared<ProbeJob>()});
        return g_pings.back().job;
    }
};

void Answer(bool online)
{
    g_answers.push_back(online);
}
// SetUp subscribes this to the change event, but one test also passes it as a request callback;
// there a new entry in g_changes does not mean a change.
void Changed(bool online)
{
    g_changes.push_back(online);
}
// Asks again from inside the callback. The new request carries Answer and not this function, so
// the chain ends after one more answer.
void AnswerAndAskAgain(bool online)
{
    g_answers.push_back(online);
    InternetReachability::CheckConnection(rt::NewDelegate<ConnectivityCallback, &Answer>());
}

class ReachabilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resolves.clear();
        g_pings.clear();
        g_answers.clear();
        g_changes.clear();
        // The instance and the change listeners are static; left in place, they would carry an
        // address, an answer or a callback into the next test.
        InternetReachability::s_instance = nullptr;
        InternetReachability::s_changed = nullptr;
        InternetReachability::SetReachabilityProbes(std::make_shared<FakeResolver>(),
                                                    std::make_shared<FakePinger>());
        gametest::Engine().reachability = 2;
        gametest::Engine().realtime = 100.0f;
        // Sixty frames make one second, which the frame counts passed to Update rely on.
        GameTime::s_frameRealDelta = 1.0f / 60.0f;
        InternetReachability::add_Changed(rt::NewDelegate<ConnectivityCallback, &Changed>());
        m_callback = rt::NewDelegate<ConnectivityCallback, &Answer>();
    }
    void TearDown() override
    {
        InternetReachability::SetReachabilityProbes(nullptr, nullptr);
        InternetReachability::s_instance = nullptr;
        InternetReachability::s_changed = nullptr;
        GameTime::s_frameRealDelta = 0.0f;
        gametest::ResetEngine();
    }
    InternetReachability* Checker() { return InternetReachability::get_Instance(); }
    // Moves the engine's clock by the frame delta that GameTime reports before each checker
    // update, so time read from either source agrees.
    void Update(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            gametest::Engine().realtime += GameTime::s_frameRealDelta;
            Checker()->Update();
        }
    }
    // A first request resolved to 10.0.0.1 and answered by a round trip of `milliseconds`.
    void ConnectOnce(float milliseconds = 30.0f)
    {
        InternetReachability::CheckConnection(m_callback);
        g_resolves.back().job->FinishLookUp(false, "10.0.0.1");
        // This Update reads the address and asks for the round trip; without it g_pings could be
        // empty and back() invalid. With a time below one millisecond the second Update gives no
        // answer but starts a look-up.
        Update();
        g_pings.back().job->FinishRoundTrip(milliseconds);
        Update();
    }
    ConnectivityCallback* m_callback = nullptr;
};

TEST_F(ReachabilityTest, WithoutNetworkTheAnswerIsFalseAtOnceAndTheLastAnswerStays)
{
    ConnectOnce();
    ASSERT_EQ(g_answers, std::vector<bool>{true});
    gametest::Engine().reachability = 0;
    // Sixty seconds is far past the ten in which an answer is reused, so the request cannot be
    // served from the remembered true.
    gametest::Engine().realtime += 60.0f;
    InternetReachability::CheckConnection(m_callback);
    EXPECT_EQ(g_answers, (std::vector<bool>{true, false}));
    EXPECT_TRUE(Checker()->get_IsConnected()) << "the remembered answer is untouched";
    EXPECT_EQ(g_changes, std::vector<bool>{true}) << "no change raised";
    EXPECT_EQ(g_pings.size(), 1u);
}

TEST_F(ReachabilityTest, TheHostIsResolvedOnceThenTimedRoundTripsAnswerAndARecentAnswerIsReused)
{
    InternetReachability::CheckConnection(m_callback);
    ASSERT_EQ(g_resolves.size(), 1u);
    EXPECT_EQ(g_resolves[0].what, "services.torvo.example");
    Update(3);
    EXPECT_TRUE(g_pings.empty()) << "no address yet";
    g_resolves[0].job->FinishLookUp(false, "10.0.0.1");
    Update();
    ASSERT_EQ(g_pings.size(), 1u);
    EXPECT_EQ(g_pings[0].what, "10.0.0.1");
    EXPECT_TRUE(Checker()->get_HasAddress());
    Update(2);
    EXPECT_TRUE(g_answers.empty()) << "the round trip runs";
    g_pings[0].job->FinishRoundTrip(30.0f);
    Update();
    EXPECT_EQ(g_answers, std::vector<bool>{true});
    EXPECT_EQ(g_changes, std::vector<bool>{true}) << "the first answer online is a change from false";
    Update(3);
    EXPECT_EQ(g_answers.size(), 1u) << "answered once";

    // Within ten seconds of the check's start: at once; after: a new round trip, no new resolution.
    gametest::Engine().realtime += 9.5f;
    // Ten frames have run since the check began, so 0.17 + 9.5 = 9.67 s have passed and the
    // remembered answer still serves.
    InternetReachability::CheckConnection(m_callback);
    EXPECT_EQ(g_answers, (std::vector<bool>{true, true}));
    gametest::Engine().realtime += 1.0f;
    // At 10.67 s the answer is too old. The address is already known, so the round trip starts
    // inside this call, without an Update.
    InternetReachability::CheckConnection(m_callback);
    EXPECT_EQ(g_answers.size(), 2u);
    EXPECT_EQ(g_pings.size(), 2u);
    EXPECT_EQ(g_resolves.size(), 1u);
}

TEST_F(ReachabilityTest, RequestsDuringACheckGetItsAnswerOnceAndATakenBackOneNone)
{
    ConnectOnce();
    // Leaves the ten-second window, so the next request starts a check instead of being answered
    // at once.
    gametest::Engine().realtime += 20.0f;
    g_answers.clear();
    // Records into g_changes, which keeps its answers apart from those of m_callback.
    auto* other = rt::NewDelegate<ConnectivityCallback, &Changed>();
    InternetReachability::CheckConnection(m_callback);
    InternetReachability::CheckConnection(other);
    InternetReachability::CheckConnection(m_callback);
    // m_callback was queued twice and one cancel removes one entry, so a single answer remains for
    // it.
    InternetReachability::CancelCallback(m_callback);
    EXPECT_EQ(g_pings.size(), 2u) << "one round trip for all";
    g_pings.back().job->FinishRoundTrip(5.0f);
    // The second frame would show an answer being delivered twice.
    Update(2);
    EXPECT_EQ(g_answers.size(), 1u) << "one of the two copies was taken back";
    EXPECT_EQ(g_changes, (std::vector<bool>{true, true})) << "the other callback once, no change raised";
}

TEST_F(ReachabilityTest, AFailedRoundTripHandsTheAnswerToALookUpOfTheHost)
{
    struct Case
    {
        const char* name;
        float milliseconds; // negative: the round trip never ends
        bool lookUpFails;
        // An empty address counts as offline even when the look-up itself reports no failure.
        const char* lookUpAddress;
        bool answer;
    };
    const Case cases[] = {
        {"0 ms, the host resolves", 0.0f, false, "10.0.0.2", true},
        {"timed out, the host resolves", -1.0f, false, "10.0.0.2", true},
        {"timed out, the host has no address", -1.0f, false, "", false},
        {"1 ms short, the look-up fails", 0.9f, true, "", false},
        {"0 ms, the look-up fails", 0.0f, true, "", false},
    };
    for (const Case& c : cases)
    {
        // The framework runs the fixture's set-up once for the whole test, so each case renews it
        // by hand. Tearing down first keeps the calls paired with the framework's final TearDown.
        TearDown();
        SetUp();
        if (c.milliseconds >= 0.0f)
            ConnectOnce(c.milliseconds);
        else
        {
            // A round trip that never ends: 15 s of frames, then the look-up.
            InternetReachability::CheckConnection(m_callback);
            g_resolves.back().job->FinishLookUp(false, "10.0.0.1");
            // 895 frames are 14.92 s, just short of the limit; the ten frames after the check
            // bring the total to 905, or 15.08 s. The five frames on either side absorb rounding
            // in the summed clock.
            Update(60 * 15 - 5);
            EXPECT_EQ(g_resolves.size(), 1u) << c.name << ": still waiting";
            Update(10);
        }
        // The first entry is the resolution that supplied the address; the second is the look-up
        // that now decides the answer.
        ASSERT_EQ(g_resolves.size(), 2u) << c.name << ": the look-up";
        EXPECT_TRUE(g_answers.empty()) << c.name;
        g_resolves.back().job->FinishLookUp(c.lookUpFails, c.lookUpAddress);
        Update();
        EXPECT_EQ(g_answers, std::vector<bool>{c.answer}) << c.name;
        EXPECT_EQ(Checker()->get_IsConnected(), c.answer) << c.name;
        // The state starts as false, so an offline first answer raises no change.
        EXPECT_EQ(g_changes, c.answer ? std::vector<bool>{true} : std::vector<bool>{}) << c.name;
    }
}

TEST_F(ReachabilityTest, ARequestBeforeTheFirstAnswerWaitsForACheck)
{
    // The address arrives while nothing asks; the next request is not answered from the initial false.
    InternetReachability::CheckConnection(nullptr);
    g_resolves.back().job->FinishLookUp(false, "10.0.0.1");
    Update();
    InternetReachability::CheckConnection(m_callback);
    // Had the initial false been taken for a remembered answer, the callback would already have
    // run.
    EXPECT_TRUE(g_answers.empty());
    g_pings.back().job->FinishRoundTrip(12.0f);
    Update();
    EXPECT_EQ(g_answers, std::vector<bool>{true});
}

TEST_F(ReachabilityTest, AResolutionErrorAnswersFalseInTheNextUpdateUntilAResolutionSucceeds)
{
    InternetReachability::CheckConnection(m_callback);
    g_resolves.back().job->FinishLookUp(true, "");
    Update();
    EXPECT_EQ(g_answers, std::vector<bool>{false});
    // Starts a second resolution, left unfinished on purpose to show that the request does not
    // wait for it.
    InternetReachability::CheckConnection(m_callback);
    EXPECT_EQ(g_resolves.size(), 2u) << "resolved again";
    Update();
    EXPECT_EQ(g_answers, (std::vector<bool>{false, false})) << "the failure stands while it runs";
    g_resolves.back().job->FinishLookUp(false, "10.0.0.1");
    InternetReachability::CheckConnection(m_callback);
    // The finished resolution is read in this Update, which replaces the standing failure and
    // starts the round trip the request now waits for.
    Update();
    g_pings.back().job->FinishRoundTrip(3.0f);
    Update();
    EXPECT_EQ(g_answers, (std::vector<bool>{false, false, true}));
}

TEST_F(ReachabilityTest, TheLookUpWaitsForTheFocusAndLosingItAbandonsTheRunningOnes)
{
    ConnectOnce();
    g_answers.clear();
    gametest::Engine().realtime += 20.0f;
    InternetReachability::CheckConnection(m_callback);
    Checker()->OnApplicationFocus(false);
    // A negative time marks a failed round trip, which would normally lead straight to a look-up.
    g_pings.back().job->FinishRoundTrip(-1.0f);
    Update(3);
    EXPECT_EQ(g_resolves.size(), 1u) << "no look-up without the focus";
    InternetReachability::CheckConnection(m_callback);
    EXPECT_EQ(g_pings.size(), 2u) << "the request joins the running check";
    // Regaining the focus starts the held look-up within this call; no Update runs before the next
    // assertion.
    Checker()->OnApplicationFocus(true);
    ASSERT_EQ(g_resolves.size(), 2u);
    g_resolves.back().job->FinishLookUp(false, "10.0.0.2");
    Update();
    // Two entries because the request made without the focus joined the first one.
    EXPECT_EQ(g_answers, (std::vector<bool>{true, true}));

    // A look-up running when the focus goes is dropped: its late answer is never read, and the check
    // ends with the last look-up's result.
    gametest::Engine().realtime += 20.0f;
    InternetReachability::CheckConnection(m_callback);
    g_pings.back().job->FinishRoundTrip(0.0f);
    Update();
    ASSERT_EQ(g_resolves.size(), 3u);
    Checker()->OnApplicationFocus(false);
    // A failure, so reading this late answer would turn the result to false. The expected true
    // comes from the earlier look-up that found 10.0.0.2.
    g_resolves.back().job->FinishLookUp(true, "");
    EXPECT_EQ(g_resolves.back().job.use_count(), 1) << "only the test holds the dropped job";
    Update();
    EXPECT_EQ(g_answers, (std::vector<bool>{true, true, true}));
}

TEST_F(ReachabilityTest, CallbacksAskingAgainWhileAnsweredGetAFreshAnswer)
{
    InternetReachability::CheckConnection(rt::NewDelegate<ConnectivityCallback, &AnswerAndAskAgain>());
    g_resolves.back().job->FinishLookUp(false, "10.0.0.1");
    Update();
    g_pings.back().job->FinishRoundTrip(8.0f);
    Update();
    EXPECT_EQ(g_answers, (std::vector<bool>{true, true})) << "the second from the recent answer";
    // The nested request was answered directly and left nothing queued.
    EXPECT_EQ(Checker()->m_pending, nullptr);
}

TEST_F(ReachabilityTest, APeriodicCheckerChecksEveryTenSecondsOnItsOwn)
{
    ConnectOnce();
    Checker()->m_checkPeriodically = true;
    Update(60 * 9);
    EXPECT_EQ(g_pings.size(), 1u);
    // With the two frames of ConnectOnce, 2 + 540 + 61 = 603 frames are 10.05 s since the first
    // check began, so the next one is due.
    Update(61);
    EXPECT_EQ(g_pings.size(), 2u);
    g_pings.back().job->FinishRoundTrip(-1.0f);
    Update();
    g_resolves.back().job->FinishLookUp(true, "");
    Update();
    EXPECT_FALSE(Checker()->get_IsConnected());
    EXPECT_EQ(g_changes, (std::vector<bool>{true, false}));
}

TEST(ReachabilityHost, TheHostIsTheBaseAddressWithoutSchemeAndSlashes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://services.torvo.example/", "services.torvo.example"},
        {"services.torvo.example", "services.torvo.example"},
        {"https://a.example/v1/", "a.examplev1"},
        {"", ""},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(InternetReachability::HostOf(url), host) << url;
}

// Flag 0 gives a failed look-up and -1 ms; 1 and 2 give the same loopback address and 1 ms. The
// jobs are already done when returned, so nothing waits.
TEST(ReachabilityFlagProbes, TheEngineFlagAnswersAtOnce)
{
    std::unique_ptr<HostResolver> resolver = MakeFlagResolver();
    std::unique_ptr<HostPinger> pinger = MakeFlagPinger();
    for (const int32_t reachability : {0, 1, 2})
    {
        gametest::Engine().reachability = reachability;
        ProbeJobPtr resolved = resolver->Resolve("services.torvo.example");
        ProbeJobPtr pinged = pinger->Ping("127.0.0.1");
        ASSERT_TRUE(resolved->done && pinged->done) << reachability;
        EXPECT_EQ(resolved->Failed(), reachability == 0) << reachability;
        EXPECT_EQ(resolved->Address(), reachability == 0 ? "" : "127.0.0.1") << reachability;
        EXPECT_EQ(pinged->Milliseconds(), reachability == 0 ? -1.0f : 1.0f) << reachability;
    }
    // No fixture restores the engine here.
    gametest::ResetEngine();
}

// Polls for at most 2000 * 10 ms = 20 s and returns false if the job is still running, so a stuck
// probe fails the assertion instead of hanging the run.
bool WaitFor(const ProbeJobPtr& job)
{
    for (int i = 0; i < 2000 && !job->done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return job->done;
}

TEST(ReachabilitySystemProbes, LoopbackResolvesAndAnswersAndBadNamesFail)
{
    std::unique_ptr<HostResolver> resolver = MakeSystemResolver();
    std::unique_ptr<HostPinger> pinger = MakeSystemPinger(5.0f);

    ProbeJobPtr local = resolver->Resolve("localhost");
    // The .invalid top-level domain is reserved and does not resolve.
    ProbeJobPtr bad = resolver->Resolve("no-such-host.invalid");
    // Port 80 of the loopback accepts or refuses: either is an answer.
    ProbeJobPtr loopback = pinger->Ping("127.0.0.1");
    ProbeJobPtr notAnAddress = pinger->Ping("not an address");
    // A job nobody holds any more: its thread still ends cleanly.
    pinger->Ping("127.0.0.1").reset();
    resolver->Resolve("localhost").reset();

    ASSERT_TRUE(WaitFor(local) && WaitFor(bad) && WaitFor(loopback) && WaitFor(notAnAddress));
    EXPECT_FALSE(local->Failed());
    // Which loopback family comes first depends on the machine's configuration.
    EXPECT_TRUE(local->Address() == "127.0.0.1" || local->Address() == "::1") << local->Address();
    EXPECT_TRUE(bad->Failed());
    EXPECT_EQ(bad->Address(), "");
    EXPECT_GE(loopback->Milliseconds(), 0.0f);
    EXPECT_LT(notAnAddress->Milliseconds(), 0.0f);
}
} // namespace
