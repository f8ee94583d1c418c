// The network half of the ads scenario of torvo_clouddemo: a placement that another firm's network
// serves. The ads service's answer names AdMob and its settings; the ad-network view drives the AdMob
// adapter, whose library (its stand-in here) loads and plays the rewarded video on the main run loop;
// the person watches it to the end and the reward is confirmed by the fake cloud.
#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/core/Services.h"
#include "platform/ads/AdMob.h"
#include "platform/appkit/Foundation.h"
#include "tools/testserver/TestServer.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

// Pumps the game thread and the platform's run loop until done, for at most 30 seconds.
bool pumpBoth(const std::function<bool()>& done)
{
    return hxn::Services::pumpUntil(
        [&]
        {
            ak::RunLoop::Main().RunOnce();
            return done();
        },
        30000);
}

} // namespace

void networkPlacementScenario(hxn::Ads& service, testserver::TestServer& server,
                              void (*step)(bool, const std::string&))
{
    using Route = testserver::TestServer::CloudRoute;
    server.scriptCloudAnswers(
        Route::AdsAd,
        {{200, R"({"type":"otherSDK","adType":"interstitial","rewardable":"true","adId":"net-1",)"
               R"("sdkConfig":[{"sdk":"AdMob","config":{"appId":"demo-unit","zoneId":"demo"}}]})"}});
    server.setAdsAnswer(Route::AdsTrackVideo, R"({"voucher":{"id":"voucher-net-1"}})");
    std::vector<std::string> rewards;
    const char* const results[] = {"NotRewarded", "Rewarded", "RewardConfirmed", "RewardConfirmationFailed"};
    service.setRewardHandler([&](const std::string& p, hxn::Ads::RewardResult r, const std::string& id)
                             { rewards.push_back(p + " " + results[r] + (id.empty() ? "" : " " + id)); });
    auto& video = ::ads::admob::RewardedVideoAd::Shared();
    service.addPlacement("RewardVideoNetwork");
    step(pumpBoth([&] { return service.getState("RewardVideoNetwork") == hxn::Ads::Ready; }),
         "RewardVideoNetwork ready: AdMob's rewarded video loaded for ad unit \"" + video.LastAdUnitId() +
             "\"");
    step(service.show("RewardVideoNetwork") && video.Presented() &&
             service.getState("RewardVideoNetwork") == hxn::Ads::Visible,
         "RewardVideoNetwork is Visible: the network plays the video");
    video.WatchForTests(true);
    step(pumpBoth([&] { return rewards.size() == 2; }) &&
             rewards[1] == "RewardVideoNetwork RewardConfirmed voucher-net-1",
         "watched to the end: " + (rewards.empty() ? std::string("no reward") : rewards.front()) + ", then " +
             (rewards.size() < 2 ? std::string("nothing") : rewards[1]) + " after the track/video call");
    service.setRewardHandler(nullptr);
}
