// The game's ad placements over the ads service of this machine: the banner rectangle, the thirteen
// distinct ids and what is registered, the state reports (counted, logged, the interstitial pause), the
// creatives of the self-drawn placements, and a rewarded video that is ready, shows and completes (the
// request rewarded once) or is skipped or fails (nothing granted).
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/GameTime.h"
#include "game/level/AdPlacements.h"
#include "game/level/AdState.h"
#include "game/level/BannerAdController.h"
#include "game/level/PropStateSwitch.h"
#include "game/level/RewardedVideoRequest.h"
#include "game/level/tests/AdsTestSupport.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/appkit/Foundation.h"
#include "platform/runtime/lib/Files.h"

namespace ad_placements_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

std::string Utf8(rt::String* s)
{
    return s == nullptr ? std::string() : rt::StringToUtf8(s);
}

TEST(AdBannerRect, TheRectangleFollowsTheScreenHeightAndKeepsASixteenByNineArea)
{
    const struct
    {
        float w, h, x, y, width, height;
    } cases[] = {
        {2048, 1536, 0.3125f, 0.2495f, 0.6679f, 0.5009f},
        {2208, 1242, 0.2344f, 0.1245f, 0.7510f, 0.7510f},
        {1024, 768, 0.3125f, 0.2495f, 0.6679f, 0.5009f},
    };
    for (const auto& c : cases)
    {
        const AdPlacements::Rect rect = AdPlacements::BannerRect(c.w, c.h);
        EXPECT_NEAR(rect.x, c.x, 1e-4f) << c.w << " x " << c.h;
        EXPECT_NEAR(rect.y, c.y, 1e-4f) << c.w << " x " << c.h;
        EXPECT_NEAR(rect.width, c.width, 1e-4f) << c.w << " x " << c.h;
        EXPECT_NEAR(rect.height, c.height, 1e-4f) << c.w << " x " << c.h;
    }
}

TEST(AdPlacementIds, TheThirteenIdsAreDistinctAndTheRewardedOneIsTheRequestsPlacement)
{
    std::set<std::string> ids;
    for (int32_t number = 1; number <= AdPlacements::kPlacementCount; ++number)
    {
        ASSERT_NE(AdPlacements::PlacementId(number), nullptr) << number;
        ids.insert(Utf8(AdPlacements::PlacementId(number)));
    }
    EXPECT_EQ(ids.size(), 13u);
    EXPECT_EQ(Utf8(AdPlacements::get_RewardPlacementId()), RewardedVideoRequest::kRewardPlacement);
    EXPECT_EQ(AdPlacements::PlacementId(0), nullptr);
    EXPECT_EQ(AdPlacements::PlacementId(14), nullptr);
}

int32_t g_adEvents = 0;
int32_t g_lastKind = -1;
void OnAdEvent(AdStateEvent* event)
{
    ++g_adEvents;
    g_lastKind = event->state;
}

// A PNG the test engine's decoder takes: the signature is enough.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};

class AdPlacementsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        gametest::InstallFakeTextureNatives();
        gametest::Engine().screenWidth = 2048;
        gametest::Engine().screenHeight = 1536;
        AdPlacements::s_nextInterstitialTime = 0.0f;
        RewardedVideoRequest::s_live = nullptr;
        g_adEvents = 0;
        g_lastKind = -1;
        EventManager::AddListener<AdStateEvent>(
            rt::NewDelegate<EventManager::EventHandler<AdStateEvent>, &OnAdEvent>());
        m_ads = std::make_unique<gametest::TestAds>();
    }
    void TearDown() override
    {
        m_ads.reset();
        EventManager::ListenerHolder<AdStateEvent>::m_handler = nullptr;
        RewardedVideoRequest::s_live = nullptr;
        m_store.Close();
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    static int32_t Count(int32_t number)
    {
        const std::string key = Utf8(AdPlacements::PlacementId(number)) + AdPlacements::kViewCountSuffix;
        return GameProgress::GetInt(rt::StringNew(key.c_str()), 0, 1, nullptr);
    }
    gametest::LiveOpsProgress m_store;
    std::unique_ptr<gametest::TestAds> m_ads;
};

TEST_F(AdPlacementsTest, InitialisingRegistersThePlacementsTracksTwelveAndLaysOutTheBanner)
{
    ASSERT_TRUE(AdPlacements::get_IsInitialised());
    for (int32_t number : {1, 4, 5, 6, 8, 9, 11, 12, 13})
        EXPECT_TRUE(m_ads->ads().isRegistered(Utf8(AdPlacements::PlacementId(number)))) << number;
    EXPECT_FALSE(m_ads->ads().isRegistered(Utf8(AdPlacements::get_RewardPlacementId())));
    EXPECT_EQ(AdPlacements::s_placementStates->get_Count(), 12);
    EXPECT_FALSE(AdPlacements::s_placementStates->ContainsKey(AdPlacements::get_BannerPlacementId()));
    const std::vector<float> rect = m_ads->ads().rectOf(Utf8(AdPlacements::get_BannerPlacementId()));
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(rect[0], 0.3125f, 1e-4f);
    EXPECT_NEAR(rect[1], 0.2495f, 1e-4f);
    EXPECT_NEAR(BannerAdController::s_bannerWidth, 0.6679f, 1e-4f);
    EXPECT_NEAR(BannerAdController::s_bannerHeight, 0.5009f, 1e-4f);
    // A second call registers nothing again; a reset lets the next ready report register anew.
    AdPlacements::Initialise();
    AdPlacements::Reset();
    EXPECT_FALSE(AdPlacements::get_IsInitialised());
}

TEST_F(AdPlacementsTest, GenerationsTwentyTwoAndTwentySixLayTheBannerOutFor2208By1242)
{
    for (int32_t generation : {22, 26, 23})
    {
        gametest::Engine().deviceGeneration = generation;
        AdPlacements::Reset();
        AdPlacements::Initialise();
        const std::vector<float> rect = m_ads->ads().rectOf(Utf8(AdPlacements::get_BannerPlacementId()));
        ASSERT_EQ(rect.size(), 4u);
        EXPECT_NEAR(rect[1], generation == 23 ? 0.2495f : 0.1245f, 1e-4f) << generation;
    }
}

TEST_F(AdPlacementsTest, TheBannerIsNotShownThroughThePlacementsAndTheRewardedOneAsksTheService)
{
    EXPECT_FALSE(AdPlacements::ShowAd(AdPlacements::get_BannerPlacementId()));
    EXPECT_FALSE(AdPlacements::ShowAd(AdPlacements::get_RewardPlacementId())) << "no video yet";
    m_ads->SetVideo(AdPlacements::get_RewardPlacementId(), true);
    EXPECT_TRUE(AdPlacements::IsAdReady(AdPlacements::get_RewardPlacementId()));
    EXPECT_TRUE(AdPlacements::ShowAd(AdPlacements::get_RewardPlacementId()));
    EXPECT_TRUE(AdPlacements::IsAnyAdShowing());
    EXPECT_FALSE(AdPlacements::IsAdReady(AdPlacements::get_RewardPlacementId())) << "the video is playing";
}

TEST_F(AdPlacementsTest, KindFourIsSentButNotCountedAndPlacementFiveCountsWithoutThePause)
{
    AdPlacements::OnAdStateReported(AdPlacements::PlacementId(8), 4);
    EXPECT_EQ(g_adEvents, 1);
    EXPECT_EQ(Count(8), 0);
    EXPECT_EQ(AdPlacements::s_placementStates->get_Item(AdPlacements::PlacementId(8)), 4);
    AdPlacements::OnAdStateReported(AdPlacements::PlacementId(5), 1);
    EXPECT_EQ(Count(5), 1);
    EXPECT_TRUE(AdPlacements::IsInterstitialAllowed()) << "placement 5 is no interstitial";
    AdPlacements::OnAdStateReported(AdPlacements::PlacementId(8), 1);
    EXPECT_EQ(Count(8), 1);
    EXPECT_EQ(AdPlacements::s_placementStates->get_Item(AdPlacements::PlacementId(8)), 1);
    EXPECT_FALSE(AdPlacements::IsInterstitialAllowed());
    EXPECT_FLOAT_EQ(AdPlacements::s_nextInterstitialTime, gametest::Engine().realtime + 240.0f);
    // An id outside the map is still sent.
    AdPlacements::OnAdStateReported(rt::StringNew("elsewhere"), 3);
    EXPECT_EQ(g_adEvents, 4);
    EXPECT_EQ(g_lastKind, 3);
}

int32_t g_contentTrue = 0, g_contentFalse = 0;
struct ContentProbe
{
    static void OnContent(bool taken) { ++(taken ? g_contentTrue : g_contentFalse); }
};

TEST_F(AdPlacementsTest, ACreativeBecomesTheSlotsTextureAndTheOneItReplacesIsFreed)
{
    AdContentSlot* slot = AdPlacements::GetSlot(0);
    ASSERT_NE(slot, nullptr);
    g_contentTrue = g_contentFalse = 0;
    slot->m_onContent = rt::NewDelegate<AdContentCallback, &ContentProbe::OnContent>();
    const std::string id = Utf8(AdPlacements::get_PlacementId05());
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "image/png", kPng);
    TE::Texture2D* first = AdPlacements::GetContentTexture0();
    ASSERT_TRUE(TE::Object::op_Implicit(first));
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "image/png", kPng);
    TE::Texture2D* second = AdPlacements::GetContentTexture0();
    EXPECT_NE(first, second);
    EXPECT_FALSE(TE::Object::op_Implicit(first)) << "the replaced texture is destroyed";
    EXPECT_EQ(g_contentTrue, 2);
    // Bad creatives: not an image type, damaged bytes, no bytes; the slot keeps its image.
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "text/html", kPng);
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "image/png", {1, 2, 3, 4});
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "image/png", {});
    EXPECT_EQ(g_contentFalse, 3);
    EXPECT_EQ(AdPlacements::GetContentTexture0(), second);
    EXPECT_EQ(AdPlacements::GetContentTexture1(), nullptr);
}

// The full-screen placement's image creative becomes the ad state's current ad and is cached; the next
// start takes the cached copy before the network answers, and a damaged cache is deleted with a warning.
TEST_F(AdPlacementsTest, TheFullScreenCreativeBecomesTheCurrentAdAndTheCacheServesTheNextStart)
{
    auto fresh = []
    {
        AdState::s_currentAd = nullptr;
        AdState::s_adTexture = nullptr;
    };
    auto restart = [&]
    {
        fresh();
        AdPlacements::Reset();
        AdPlacements::Initialise();
    };
    restart();
    EXPECT_EQ(AdState::GetCurrentAd(), nullptr) << "no cache, no creative yet";
    const std::string id = AdState::kFullScreenPlacement;
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "image/png", kPng);
    TE::Texture2D* first = AdState::GetAdTexture();
    ASSERT_TRUE(TE::Object::op_Implicit(first));
    EXPECT_EQ(Utf8(AdState::GetCurrentAd()), id);
    ASSERT_TRUE(rt::File::Exists(AdState::CachePath()));
    EXPECT_EQ(rt::File::ReadAllBytes(AdState::CachePath())->Length(), static_cast<int32_t>(kPng.size()));
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "image/png", kPng);
    EXPECT_NE(AdState::GetAdTexture(), first);
    EXPECT_FALSE(TE::Object::op_Implicit(first)) << "the replaced image is freed";
    TE::Texture2D* second = AdState::GetAdTexture();
    const std::vector<uint8_t> refused[] = {{1, 2, 3, 4}, {}};
    ::ads::torvoads::TorvoAds::CreativeForTests(id, "text/html", kPng);
    for (const auto& bytes : refused)
        ::ads::torvoads::TorvoAds::CreativeForTests(id, "image/png", bytes);
    EXPECT_EQ(AdState::GetAdTexture(), second) << "other creatives are refused";

    restart();
    EXPECT_EQ(Utf8(AdState::GetCurrentAd()), id) << "the cached copy comes first";
    EXPECT_TRUE(TE::Object::op_Implicit(AdState::GetAdTexture()));
    // The ad state's statics keep what they hold through a collection.
    const uint32_t weak = rt::GCHandleNewWeak(AdState::GetAdTexture());
    rt::CollectGarbage();
    EXPECT_NE(rt::GCHandleGetTarget(weak), nullptr);
    rt::GCHandleFree(weak);

    auto* damaged = rt::NewArray<uint8_t>(3);
    rt::File::WriteAllBytes(AdState::CachePath(), damaged);
    gametest::LogLines().clear();
    restart();
    EXPECT_EQ(AdState::GetCurrentAd(), nullptr);
    EXPECT_FALSE(rt::File::Exists(AdState::CachePath())) << "a damaged cache is deleted";
    int warnings = 0;
    for (const std::string& line : gametest::LogLines())
        warnings += line.find("cached full-screen ad") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    fresh();
}

int32_t g_rewarded = 0, g_closed = 0, g_failed = 0, g_ready = 0, g_showing = 0;
struct RequestProbe
{
    static void Rewarded() { ++g_rewarded; }
    static void Closed() { ++g_closed; }
    static void Failed() { ++g_failed; }
    static void Ready() { ++g_ready; }
    static void Showing() { ++g_showing; }
};

// A rewarded-video request through the ads service: the network's ready notice reaches it (3), its show
// plays the video (2, then 5 from the service), and the view's end decides: completed rewards once,
// skipped closes, failed fails; none rewards twice.
TEST_F(AdPlacementsTest, ARewardedVideoIsReadyShowsAndOnlyACompletedViewRewardsOnce)
{
    const struct
    {
        int finish;
        int rewarded, closed, failed;
    } cases[] = {{::ads::torvoads::kFinishCompleted, 1, 0, 0},
                 {::ads::torvoads::kFinishSkipped, 0, 1, 0},
                 {::ads::torvoads::kFinishError, 0, 0, 1}};
    auto* locks = gametest::Create<InputLockRegistry>();
    for (const auto& c : cases)
        for (const bool pausedBefore : {false, true})
        {
            g_rewarded = g_closed = g_failed = g_ready = g_showing = 0;
            GameTime::s_isPaused = pausedBefore;
            auto* request = rt::NewObject<RewardedVideoRequest>(AdState::GetRewardedPlacement());
            request->m_onRewarded = rt::NewDelegate<GameAction, &RequestProbe::Rewarded>();
            request->m_onClosed = rt::NewDelegate<GameAction, &RequestProbe::Closed>();
            request->m_onFailed = rt::NewDelegate<GameAction, &RequestProbe::Failed>();
            request->m_onReady = rt::NewDelegate<GameAction, &RequestProbe::Ready>();
            request->m_onShowing = rt::NewDelegate<GameAction, &RequestProbe::Showing>();
            m_ads->SetVideo(AdState::GetRewardedPlacement(), true);
            EXPECT_EQ(request->m_state, 3);
            EXPECT_EQ(g_ready, 1);
            locks->set_enabled(false);   // as the show's connection check leaves it
            request->OnConnection(true); // the connectivity check's answer before the video
            EXPECT_TRUE(locks->get_enabled()) << "the input comes back once the connection is known";
            EXPECT_EQ(request->m_state, 5) << "the service reports the video playing";
            EXPECT_EQ(g_showing, 2);
            EXPECT_TRUE(GameTime::get_IsPaused()) << "the game waits while the video plays";
            m_ads->Finish(RewardedVideoRequest::kRewardPlacement, c.finish);
            EXPECT_EQ(GameTime::get_IsPaused(), pausedBefore) << "the view's end gives back the game's pause";
            // A second finish is no view of this service: nothing more happens.
            m_ads->Finish(RewardedVideoRequest::kRewardPlacement, c.finish);
            EXPECT_EQ(g_rewarded, c.rewarded) << c.finish;
            EXPECT_EQ(g_closed, c.closed) << c.finish;
            EXPECT_EQ(g_failed, c.failed) << c.finish;
            request->Dispose();
    }
    // A request dropped during its video leaves the game unpaused.
    m_ads->SetVideo(AdState::GetRewardedPlacement(), true);
    auto* dropped = rt::NewObject<RewardedVideoRequest>(AdState::GetRewardedPlacement());
    GameTime::s_isPaused = false;
    dropped->OnConnection(true);
    ASSERT_TRUE(GameTime::get_IsPaused());
    dropped->Dispose();
    EXPECT_FALSE(GameTime::get_IsPaused());
    // Without a video the show fails at once and pauses nothing.
    m_ads->SetVideo(AdState::GetRewardedPlacement(), false);
    auto* request = rt::NewObject<RewardedVideoRequest>(AdState::GetRewardedPlacement());
    request->OnConnection(true);
    EXPECT_EQ(request->m_state, 8);
    EXPECT_FALSE(GameTime::get_IsPaused());
    request->Dispose();
    gametest::Destroy(locks);
}

// A prop's offer switch over the ads service: a ready video is an offer (state 3); showing it plays the
// video through a rewarded request, and the view decides: completed pays (state 6), closed early waits
// again (5), failed is state 4 with its own callback. Without a video there is no offer (0), and without
// a network it then waits for one (2).
struct SwitchProbe
{
    static inline int shown = 0, hidden = 0, waiting = 0, rewards = 0, failed = 0;
    static void Show() { ++shown; }
    static void Hide() { ++hidden; }
    static void Wait() { ++waiting; }
    static void Reward() { ++rewards; }
    static void Failed() { ++failed; }
};

TEST_F(AdPlacementsTest, APropsOfferSwitchPlaysTheServicesVideoAndItsViewDecides)
{
    rt::String* id = AdState::GetRewardedPlacement();
    const struct
    {
        int finish;
        int32_t state;
        int rewards, waiting, hidden, failed;
    } cases[] = {{::ads::torvoads::kFinishCompleted, PropStateSwitch::kStateWatched, 1, 0, 0, 0},
                 {::ads::torvoads::kFinishSkipped, PropStateSwitch::kStateWaiting, 0, 1, 0, 0},
                 {::ads::torvoads::kFinishError, PropStateSwitch::kStateFailed, 0, 0, 0, 1}};
    for (const auto& c : cases)
    {
        SwitchProbe::shown = SwitchProbe::hidden = SwitchProbe::waiting = SwitchProbe::rewards = 0;
        SwitchProbe::failed = 0;
        auto* offer = rt::NewObject<PropStateSwitch>(id);
        offer->SetCallbacks(rt::NewDelegate<GameAction, &SwitchProbe::Show>(),
                            rt::NewDelegate<GameAction, &SwitchProbe::Hide>(),
                            rt::NewDelegate<GameAction, &SwitchProbe::Wait>(),
                            rt::NewDelegate<GameAction, &SwitchProbe::Failed>(), nullptr,
                            rt::NewDelegate<GameAction, &SwitchProbe::Reward>(), nullptr);
        m_ads->SetVideo(id, false);
        EXPECT_EQ(offer->UpdateState(), PropStateSwitch::kStateNone) << c.finish << ": no video, no offer";
        m_ads->SetVideo(id, true);
        EXPECT_EQ(offer->UpdateState(), PropStateSwitch::kStateAvailable) << c.finish;
        EXPECT_EQ(SwitchProbe::shown, 1) << c.finish;
        SwitchProbe::hidden = 0;
        offer->Show();
        offer->m_request->OnConnection(true); // the connectivity check's answer before the video
        m_ads->Finish(RewardedVideoRequest::kRewardPlacement, c.finish);
        EXPECT_EQ(offer->m_state, c.state) << c.finish;
        EXPECT_EQ(SwitchProbe::rewards, c.rewards) << c.finish;
        EXPECT_EQ(SwitchProbe::waiting, c.waiting) << c.finish;
        EXPECT_EQ(SwitchProbe::hidden, c.hidden) << c.finish;
        EXPECT_EQ(SwitchProbe::failed, c.failed) << c.finish;
        offer->Dispose();
        EXPECT_EQ(offer->m_request, nullptr);
    }
    // No video and no network: hidden, then waiting for the network.
    SwitchProbe::hidden = SwitchProbe::waiting = 0;
    auto* offer = rt::NewObject<PropStateSwitch>(id);
    offer->SetCallbacks(nullptr, rt::NewDelegate<GameAction, &SwitchProbe::Hide>(),
                        rt::NewDelegate<GameAction, &SwitchProbe::Wait>(), nullptr, nullptr, nullptr,
                        nullptr);
    m_ads->SetVideo(id, false);
    gametest::Engine().reachability = 0;
    EXPECT_EQ(offer->UpdateState(), PropStateSwitch::kStateOffline);
    gametest::Engine().reachability = 2;
    EXPECT_EQ(SwitchProbe::hidden, 1);
    EXPECT_EQ(SwitchProbe::waiting, 1);
}

// The network's test ads: a placement nobody set has a video and shows it; a state the test hooks set
// still decides, and the view such a placement plays ends only by the hooks; the reset turns test ads off.
TEST_F(AdPlacementsTest, TestAdsGiveEveryPlacementAVideoUnlessAHookSetItsState)
{
    namespace network = ::ads::torvoads;
    network::TorvoAds::SetTestAds(3.0);
    auto* request = rt::NewObject<RewardedVideoRequest>(AdState::GetRewardedPlacement());
    request->RefreshState();
    EXPECT_EQ(request->m_state, 3) << "a test video is ready without a hook";
    request->OnConnection(true);
    EXPECT_EQ(request->m_state, 5) << "the test video plays";
    // The hooks end the view first: it rewards once, and the test video's own end finds no view.
    m_ads->Finish(RewardedVideoRequest::kRewardPlacement, network::kFinishCompleted);
    EXPECT_EQ(request->m_state, 6);
    m_ads->SetVideo(AdState::GetRewardedPlacement(), false);
    request->RefreshState();
    EXPECT_EQ(request->m_state, 0) << "a state the hooks set decides over test ads";
    network::TorvoAds::ResetForTests();
    EXPECT_EQ(network::TorvoAds::TestAdsSeconds(), 0.0);
    request->RefreshState();
    EXPECT_EQ(request->m_state, 0);
    network::TorvoAds::SetTestAds(-1.0);
    EXPECT_EQ(network::TorvoAds::TestAdsSeconds(), 0.0) << "a length of 0 or less is off";
    request->Dispose();
}

// A test video ends by itself on the main run loop: completed (the request rewarded once), the placement
// ready again; the end of a view the hooks already ended, due after a new view began, leaves that one be.
TEST_F(AdPlacementsTest, ATestVideoEndsCompletedOnTheRunLoopAndAStaleEndLeavesTheNextView)
{
    namespace network = ::ads::torvoads;
    auto runLoop = []
    {
        // The videos are a microsecond long: a few turns of the loop are past their end.
        for (int i = 0; i < 1000 && ak::RunLoop::Main().RunOnce() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    network::TorvoAds::SetTestAds(1e-6);
    g_rewarded = g_ready = 0;
    auto* request = rt::NewObject<RewardedVideoRequest>(AdState::GetRewardedPlacement());
    request->m_onRewarded = rt::NewDelegate<GameAction, &RequestProbe::Rewarded>();
    request->m_onReady = rt::NewDelegate<GameAction, &RequestProbe::Ready>();
    request->OnConnection(true);
    EXPECT_EQ(request->m_state, 5);
    runLoop();
    EXPECT_EQ(g_rewarded, 1);
    EXPECT_EQ(request->m_state, 3) << "the placement has its next video";
    // The hooks end a view; the next view's test end is still due when the first's would be.
    request->OnConnection(true);
    m_ads->Finish(RewardedVideoRequest::kRewardPlacement, network::kFinishSkipped);
    request->RefreshState();
    request->OnConnection(true);
    EXPECT_EQ(request->m_state, 5);
    runLoop();
    runLoop();
    EXPECT_EQ(g_rewarded, 2) << "only the view still playing ends, once";
    network::TorvoAds::ResetForTests();
    request->Dispose();
}
} // namespace ad_placements_tests
