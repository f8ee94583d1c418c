// The rewarded-ad offer over the ad placements and the ads service of this machine: 5 -> 0 -> 3 -> watch
// -> 7 with the game kept paused, the other result codes, a code that changes no state, reports for other
// placements or in state 5, the ten-second waits of real time, and Dispose.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/level/AdPlacements.h"
#include "game/level/RewardedAdOffer.h"
#include "game/level/tests/AdsTestSupport.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/ScreenResolutionSettings.h"
#include "game/vehicle/common/CoroutineRunner.h"

namespace rewarded_ad_offer_tests
{
namespace TE = TorvoEngine;

std::vector<int32_t> g_calls; // the callbacks in order, by the state they stand for (-1 show failed)
// The delegates bind to functions given as template arguments, so these are static and share the
// global list, which has to be emptied for each test. States 1, 5 and 7 have no callback here, so
// passing through them leaves no entry.
struct Probe
{
    static void Idle() { g_calls.push_back(2); }
    static void Ready() { g_calls.push_back(3); }
    static void Result2() { g_calls.push_back(4); }
    static void Checking() { g_calls.push_back(0); }
    static void Result0() { g_calls.push_back(6); }
    static void Result3() { g_calls.push_back(8); }
    static void ShowFailed() { g_calls.push_back(-1); }
};

class RewardedAdOfferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        m_ads = std::make_unique<gametest::TestAds>();
        GameTime::s_isPaused = false;
        // Singletons outlive a test, so the runner is cleared here and again in TearDown;
        // otherwise coroutines could land on an object of an earlier test. The settings component
        // is installed by hand so that SettingsOn reads the very instance the offer switches.
        Singleton<CoroutineRunner>::s_instance = nullptr;
        m_settings = gametest::Create<ScreenResolutionSettings>();
        Singleton<ScreenResolutionSettings>::s_instance = m_settings;
        g_calls.clear();
    }
    void TearDown() override
    {
        // Offers go first, while the ads and the store they report through still exist. Some tests
        // have already disposed theirs, so this loop relies on a repeated Dispose doing nothing.
        for (RewardedAdOffer* offer : m_offers)
            offer->Dispose();
        Singleton<ScreenResolutionSettings>::s_instance = nullptr;
        Singleton<CoroutineRunner>::s_instance = nullptr;
        GameTime::s_isPaused = false;
        m_ads.reset();
        m_store.Close();
    }
    // The new offer is in state 5 and ignores reports until a test moves it on. It is kept in
    // m_offers so that TearDown can end its subscriptions even when an assertion fails halfway.
    RewardedAdOffer* Offer(rt::String* placement = AdPlacements::get_RewardPlacementId())
    {
        auto* offer = rt::NewObject<RewardedAdOffer>(placement);
        offer->m_onIdle = rt::NewDelegate<GameAction, &Probe::Idle>();
        offer->m_onReady = rt::NewDelegate<GameAction, &Probe::Ready>();
        offer->m_onResult2 = rt::NewDelegate<GameAction, &Probe::Result2>();
        offer->m_onChecking = rt::NewDelegate<GameAction, &Probe::Checking>();
        offer->m_onResult0 = rt::NewDelegate<GameAction, &Probe::Result0>();
        offer->m_onResult3 = rt::NewDelegate<GameAction, &Probe::Result3>();
        offer->m_onShowFailed = rt::NewDelegate<GameAction, &Probe::ShowFailed>();
        m_offers.push_back(offer);
        return offer;
    }
    bool SettingsOn() { return m_settings->get_enabled(); }
    // Reports straight through AdPlacements, without the ads service, so a test can send a code
    // without running a show.
    static void Result(int32_t code)
    {
        AdPlacements::OnAdResultReported(AdPlacements::get_RewardPlacementId(), code, nullptr);
    }

    gametest::LiveOpsProgress m_store;
    // Held by pointer because it is built only after the store is open and destroyed before the
    // store closes.
    std::unique_ptr<gametest::TestAds> m_ads;
    ScreenResolutionSettings* m_settings = nullptr;
    std::vector<RewardedAdOffer*> m_offers;
};

TEST_F(RewardedAdOfferTest, FiveZeroThreeWatchSevenKeepsTheGamePausedUntilTheScreenHandlesIt)
{
    RewardedAdOffer* offer = Offer();
    EXPECT_EQ(offer->get_State(), 5);
    offer->UpdateState();
    EXPECT_EQ(offer->get_State(), 0);
    offer->OnConnectionChecked(true); // the connectivity check's answer: the wait starts
    m_ads->SetVideo(AdPlacements::get_RewardPlacementId(), true); // the service's ready report
    EXPECT_EQ(offer->get_State(), 3);
    // Watch switches the settings off while the connection is checked, and the successful show
    // switches them on again with the game paused. The second Watch switches them off once more,
    // and this time the completed ad leaves them off.
    offer->Watch();
    EXPECT_FALSE(SettingsOn());
    offer->OnConnectionForShow(true);
    EXPECT_TRUE(GameTime::get_IsPaused());
    EXPECT_TRUE(SettingsOn());
    offer->Watch();
    EXPECT_FALSE(SettingsOn());
    m_ads->Finish(rt::StringToUtf8(AdPlacements::get_RewardPlacementId()), ::ads::torvoads::kFinishCompleted);
    EXPECT_EQ(offer->get_State(), 7);
    EXPECT_TRUE(GameTime::get_IsPaused()) << "paused until the screen handles state 7";
    EXPECT_FALSE(SettingsOn());
    // Only the entries to states 0 and 3 are recorded; reaching 7 adds nothing.
    EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 3}));
}

TEST_F(RewardedAdOfferTest, EachResultCodeHasItsStateAndCodeFiveChangesNone)
{
    const struct
    {
        // A callback of -2 means that none is expected, a value Probe never records. Code 5 keeps
        // state 3 and an empty list, yet it still lifts the pause and switches the settings on.
        int32_t code, state, callback;
    } cases[] = {{0, 6, 6}, {2, 4, 4}, {3, 8, 8}, {5, 3, -2}};
    for (const auto& c : cases)
    {
        RewardedAdOffer* offer = Offer();
        offer->SetState(3, false);
        // Cleared after SetState, so that the list holds only what the result itself causes.
        g_calls.clear();
        GameTime::s_isPaused = true; // the show paused the game; before it, it ran
        m_settings->set_enabled(false);
        Result(c.code);
        EXPECT_EQ(offer->get_State(), c.state) << c.code;
        EXPECT_FALSE(GameTime::get_IsPaused()) << c.code;
        EXPECT_TRUE(SettingsOn()) << c.code;
        EXPECT_EQ(g_calls, c.callback == -2 ? std::vector<int32_t>{} : std::vector<int32_t>{c.callback}) << c.code;
        // Without this the offer would still be subscribed when the next case reports its code.
        offer->Dispose();
    }
}

TEST_F(RewardedAdOfferTest, ReportsForAnotherPlacementOrInStateFiveAreIgnored)
{
    RewardedAdOffer* offer = Offer();
    AdPlacements::OnAdStateReported(AdPlacements::get_RewardPlacementId(), 3);
    EXPECT_EQ(offer->get_State(), 5) << "inactive";
    offer->SetState(0, false);
    AdPlacements::OnAdStateReported(AdPlacements::PlacementId(8), 3);
    EXPECT_EQ(offer->get_State(), 0);
    // The state is unchanged by a result as well as by a state report when the placement is not
    // the offer's own.
    AdPlacements::OnAdResultReported(AdPlacements::PlacementId(8), 1, nullptr);
    EXPECT_EQ(offer->get_State(), 0);
}

TEST_F(RewardedAdOfferTest, WithoutAnAdItGivesUpAfterTenSecondsOfRealTimeThenTenMore)
{
    // Each step counts half a second: 19 steps make 9.5 s, and three more make 11 s, past the
    // ten-second limit. The 22 steps after that cover the second wait with the same margin.
    gametest::Engine().deltaTime = 0.5f;
    gametest::Engine().timeScale = 0.0f; // the game's time stands still; the waits count real time
    RewardedAdOffer* offer = Offer();
    offer->SetState(0, false);
    offer->OnConnectionChecked(true);
    for (int i = 0; i < 19; ++i)
        gametest::StepCoroutines();
    EXPECT_EQ(offer->get_State(), 0) << "9.5 s: still waiting";
    for (int i = 0; i < 3; ++i)
        gametest::StepCoroutines();
    EXPECT_EQ(offer->get_State(), 1);
    for (int i = 0; i < 22; ++i)
        gametest::StepCoroutines();
    EXPECT_EQ(offer->get_State(), 2);
    // State 1 lies between these two entries and has no callback.
    EXPECT_EQ(g_calls, (std::vector<int32_t>{0, 2}));
}

TEST_F(RewardedAdOfferTest, AShowThatFailsOrNoNetworkCallsShowFailed)
{
    RewardedAdOffer* offer = Offer();
    offer->SetState(3, false);
    g_calls.clear();
    offer->OnConnectionForShow(true); // no video in the network
    EXPECT_FALSE(GameTime::get_IsPaused());
    offer->OnConnectionForShow(false);
    EXPECT_EQ(offer->get_State(), 2);
    // The failed show records only -1 and leaves the game running. The missing network records -1
    // first and then 2, as the offer enters state 2.
    EXPECT_EQ(g_calls, (std::vector<int32_t>{-1, -1, 2}));
}

TEST_F(RewardedAdOfferTest, DisposingTwiceUnsubscribesOnceAndTheOtherOfferStillHears)
{
    RewardedAdOffer* first = Offer();
    RewardedAdOffer* second = Offer();
    first->SetState(0, false);
    second->SetState(0, false);
    first->Dispose();
    // The second call must not disturb the other offer's subscription to the same reports:
    // afterwards the report moves only the second offer to 3, while the first stays at 0.
    first->Dispose();
    EXPECT_TRUE(first->get_IsDisposed());
    AdPlacements::OnAdStateReported(AdPlacements::get_RewardPlacementId(), 3);
    EXPECT_EQ(first->get_State(), 0);
    EXPECT_EQ(second->get_State(), 3);
}
} // namespace rewarded_ad_offer_tests
