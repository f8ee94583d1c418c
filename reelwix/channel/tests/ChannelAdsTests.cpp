// The channel's ads: the pre-roll policy with its reasons over the model's ads ratio countdown, and the
// ads manager's forwarding, its state filter and the inert manager of a channel without a session.
#include "reelwix/channel/ChannelAdsManager.h"

#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "reelwix/channel/ChannelModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace reelwix;

// One run of the view's pre-roll decision: skip (with the countdown for "AdsRatio") or show and count
// down after the ad.
std::string decide(ChannelAdsPolicy& policy, ChannelModel& model, bool watched, bool noAds)
{
    if (policy.shouldSkipAd(model.getAdsCountdown(), watched, noAds))
    {
        if (policy.getSkipReason() == kSkipReasonAdsRatio)
            model.countDownAds();
        return "skip " + policy.getSkipReason();
    }
    model.countDownAds();
    return "ad";
}

TEST(ChannelAdsPolicy, PreRollsFollowTheRatioAndTheReasons)
{
    struct Case
    {
        const char* name;
        int32_t ratio;
        std::vector<std::pair<bool, bool>> videos; // watched, noAds
        std::vector<std::string> expected;
    };
    const std::pair<bool, bool> watched{true, false}, first{false, false}, noAds{true, true};
    const Case cases[] = {
        {"ratio 3", 3, {watched, watched, watched, watched, watched, watched},
         {"skip AdsRatio", "skip AdsRatio", "ad", "skip AdsRatio", "skip AdsRatio", "ad"}},
        {"ratio 1", 1, {watched, watched, watched}, {"ad", "ad", "ad"}},
        {"ratio 0", 0, {watched, watched}, {"ad", "ad"}},
        {"ratio -4", -4, {watched, watched}, {"ad", "ad"}},
        // The group's first video is passed over; the next shows its pre-roll whatever the countdown.
        {"first time", 3, {first, watched, watched, watched},
         {"skip FirstTimeUse", "ad", "skip AdsRatio", "ad"}},
        {"no ads", 1, {noAds, noAds, watched}, {"skip VideoNoAds", "skip VideoNoAds", "ad"}},
    };
    for (const Case& c : cases)
    {
        ChannelModel model("");
        model.setAdsRatio(c.ratio);
        ChannelAdsPolicy policy;
        std::vector<std::string> got;
        for (auto [w, n] : c.videos)
        {
            got.push_back(decide(policy, model, w, n));
            EXPECT_GE(model.getAdsCountdown(), 0) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ChannelAdsPolicy, ReasonsAndCountdownAfterEachDecision)
{
    ChannelModel model("");
    model.setAdsRatio(3);
    ChannelAdsPolicy policy;
    EXPECT_EQ(policy.getSkipReason(), "");
    EXPECT_FALSE(policy.firstTimeAdSkipped());
    // The first-time skip leaves the countdown as it was.
    EXPECT_EQ(decide(policy, model, false, false), "skip FirstTimeUse");
    EXPECT_EQ(model.getAdsCountdown(), 2);
    EXPECT_TRUE(policy.firstTimeAdSkipped());
    EXPECT_EQ(decide(policy, model, true, false), "ad");
    EXPECT_FALSE(policy.firstTimeAdSkipped());
    // A shown pre-roll keeps the last reason.
    EXPECT_EQ(policy.getSkipReason(), "FirstTimeUse");
    EXPECT_EQ(model.getAdsCountdown(), 1);
    // A video without ads neither shows nor counts down.
    EXPECT_EQ(decide(policy, model, true, true), "skip VideoNoAds");
    EXPECT_EQ(model.getAdsCountdown(), 1);
    EXPECT_EQ(decide(policy, model, true, false), "skip AdsRatio");
    EXPECT_EQ(decide(policy, model, true, false), "ad");
    EXPECT_EQ(model.getAdsCountdown(), 2);
}

struct Finished : ChannelAdsManagerListener
{
    void onAdFinished(const std::string& placement) override { placements.push_back(placement); }
    std::vector<std::string> placements;
};

class ChannelAdsManagerTest : public roadtest::ScratchTest
{
};

TEST_F(ChannelAdsManagerTest, WithoutASessionEveryCallIsInert)
{
    Finished listener;
    lang::Ptr<ChannelAdsManager> manager(new ChannelAdsManager(nullptr, &listener));
    EXPECT_EQ(manager->ads(), nullptr);
    manager->addPlacement("ChannelInterstitial");
    EXPECT_FALSE(manager->show("ChannelInterstitial"));
    manager->setTargetingParameters("ChannelInterstitial", {{"group", "g"}});
    manager->setPlacementParameters("ChannelInterstitial", {{"group", "g"}});
    manager->refresh("ChannelInterstitial");
    // Only a closed ad (state 0) reaches the listener.
    for (int state : {1, 2, 3, 4, 0})
        manager->onAdsStateChanged("ChannelMidroll", state);
    EXPECT_EQ(listener.placements, std::vector<std::string>{"ChannelMidroll"});
    lang::Ptr<ChannelAdsManager> deaf(new ChannelAdsManager(nullptr, nullptr));
    deaf->onAdsStateChanged("ChannelMidroll", 0);
}

TEST_F(ChannelAdsManagerTest, WithASessionCallsReachItsOwnAdsService)
{
    roadtest::LogRecorder log;
    Finished listener;
    {
        auto session = roadtest::makeSession("https://127.0.0.1:9", "token");
        lang::Ptr<ChannelAdsManager> manager(new ChannelAdsManager(session, &listener));
        ASSERT_NE(manager->ads(), nullptr);
        EXPECT_NE(dynamic_cast<hxn::ads::Internal*>(manager->ads()), nullptr);
        manager->addPlacement(kGamingPrerollPlacement);
        EXPECT_EQ(manager->ads()->getState(kGamingPrerollPlacement), hxn::Ads::NotReady);
        // Known but nothing ready, then unknown: both false, the second logged by the service.
        EXPECT_FALSE(manager->show(kGamingPrerollPlacement));
        EXPECT_FALSE(manager->show(kGamingMidrollPlacement));
        EXPECT_TRUE(log.has("Ads/Manager", "show() called for an unknown placement, 'ChannelGamingMidroll'"));
        manager->setPlacementParameters(kGamingPrerollPlacement, {{"group", "gaming"}});
        manager->setTargetingParameters(kGamingPrerollPlacement, {{"channel", "c"}});
        manager->refresh(kGamingPrerollPlacement);
    }
    EXPECT_TRUE(listener.placements.empty());
}

} // namespace
