// The AdMob adapters against the network library's stand-in: the factory by type, the banner's size,
// slide and test device, the interstitial's texts and readiness, and the shared rewarded ad's one load
// at a time with its identity token.
#include "Nimbrel/external/AdMob/AdMobSdk.h"
#include "Nimbrel/external/tests/AdNetworkTestSupport.h"

#include "platform/appkit/AdSupport.h"

#include <openssl/evp.h>

#include <cstdio>

namespace
{

using namespace adnettest;
using ::ads::LoadOutcome;
using hxn::ads::AdsSdkDictionary;
namespace admob = ::ads::admob;

// One object plays all three roles of the platform's lookup: the loaded framework, the class found
// in it by name, and the shared manager that class returns. Code that walks framework, class and
// manager therefore ends at the fixed identifier below.
struct AdvertisingId : ak::Framework, ak::ASIdentifierManagerClass, ak::ASIdentifierManager
{
    ak::FrameworkClass* Class(const std::string& name) override
    {
        return name == "ASIdentifierManager" ? static_cast<ak::ASIdentifierManagerClass*>(this) : nullptr;
    }
    void* Symbol(const std::string&) override { return nullptr; }
    ak::ASIdentifierManager* SharedManager() override { return this; }
    // The fixture's deviceHash is computed from this same text, so the two literals must change
    // together. MD5 works on bytes, so even a change from upper to lower case would break the
    // match.
    std::string AdvertisingIdentifier() override { return "3F2504E0-4F89-11D3-9A0C-0305E82C3301"; }
    bool IsAdvertisingTrackingEnabled() override { return true; }
};

// The oracle: OpenSSL's MD5 of the text, in lower-case hexadecimal.
std::string opensslMd5(const std::string& text)
{
    // The buffer has room for OpenSSL's largest digest. EVP_Digest stores the real size in length,
    // which is 16 for MD5, so the loop below yields 32 hexadecimal characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    // Two digits and the terminating zero. The digest bytes are unsigned, so the value printed is
    // at most ff and never needs more room.
    char two[3];
    for (unsigned int i = 0; i < length; ++i)
    {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

class AdMobSdkTest : public AdNetworkTest
{
protected:
    void SetUp() override
    {
        AdNetworkTest::SetUp();
        ak::InstallFramework(ak::kAdSupportFrameworkPath, std::make_shared<AdvertisingId>());
        admob::BannerView::Script().Reset();
        admob::Interstitial::Script().Reset();
        // Both rewarded singletons are reset together. A current token left in the coordinator
        // would make the next test's first rewarded load be refused, and the shared ad's load
        // count would not start from a known value.
        admob::RewardedVideoAd::Shared().ResetForTests();
        hxn::ads::GlobalAdMobRewardVideoDelegate::shared().resetForTests();
    }
    void TearDown() override
    {
        // Installing null takes the framework away again before the base class is torn down, the
        // reverse of the order in SetUp.
        ak::InstallFramework(ak::kAdSupportFrameworkPath, nullptr);
        AdNetworkTest::TearDown();
    }
    // The expected hash comes from OpenSSL and not from the adapter's own md5HashedAdId, so
    // comparing the two tests the adapter's hashing as well as its use of the identifier.
    const std::string deviceHash = opensslMd5("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
};

TEST_F(AdMobSdkTest, TheFactoryByTypeAndTheHashedAdvertisingId)
{
    // The factory's numbers are 0 for the interstitial, 1 for the banner and 2 for the rewarded
    // video. The raw pointer belongs to a temporary shared pointer and is compared with null while
    // that temporary still lives.
    EXPECT_NE(dynamic_cast<hxn::ads::AdMobSdkInterstitial*>(adapter("AdMobSdk", 0).get()), nullptr);
    EXPECT_NE(dynamic_cast<hxn::ads::AdMobSdkBanner*>(adapter("AdMobSdk", 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<hxn::ads::AdMobSdkRewardVideo*>(adapter("AdMobSdk", 2).get()), nullptr);
    // A type outside 0 to 2 gives a null adapter. The helper then skips setDelegate, so the null
    // comes back to the test unchanged.
    EXPECT_EQ(adapter("AdMobSdk", 3), nullptr);
    EXPECT_EQ(hxn::ads::AdMobSdk::md5HashedAdId(), deviceHash);
    EXPECT_EQ(deviceHash.size(), 32u);
    // Without the framework there is no identifier to read. The result is then the hash of an
    // empty text, not an empty result.
    ak::InstallFramework(ak::kAdSupportFrameworkPath, nullptr);
    EXPECT_EQ(hxn::ads::AdMobSdk::md5HashedAdId(), opensslMd5(""));
}

TEST_F(AdMobSdkTest, BannerSizesTestDevicesAndTexts)
{
    struct Case
    {
        AdsSdkDictionary config;
        LoadOutcome outcome;
        double width, height; // 0: no banner view
        std::vector<std::string> testDevices;
        bool childDirected;
        std::vector<std::string> reports;
        std::vector<std::string> errors;
    };
    // The rows separate three readings of the config. HD anywhere in the comma-separated zone
    // text, even after a space, gives 728 by 90 instead of 320 by 50. The test device is set when
    // demo-banners stands first: "HD,demo-banners" and "demo-bannersX" do not get it. Only the
    // lower-case "true" turns on child-directed treatment, as the "TRUE" row shows. A failed load
    // still leaves a banner view, while an empty or absent appId leaves none.
    const Case cases[] = {
        {{{"appId", "unit"}, {"zoneId", "demo-banners, HD"}},
         {},
         728,
         90,
         {deviceHash},
         false,
         {"ready"},
         {}},
        {{{"appId", "unit"}, {"zoneId", "demo-banners"}, {"coppaEnabled", "true"}},
         {},
         320,
         50,
         {deviceHash},
         true,
         {"ready"},
         {}},
        {{{"appId", "unit"}, {"zoneId", "HD,demo-banners"}, {"coppaEnabled", "TRUE"}},
         {},
         728,
         90,
         {},
         false,
         {"ready"},
         {}},
        {{{"appId", "unit"}, {"zoneId", "demo-bannersX"}}, {}, 320, 50, {}, false, {"ready"}, {}},
        {{{"appId", "unit"}},
         {LoadOutcome::Fail, 3},
         320,
         50,
         {},
         false,
         {"not ready"},
         {"Ads/AdMobSdkBanner: failed to receive a banner. code: 3"}},
        {{{"appId", ""}}, {}, 0, 0, {}, false, {"not ready"}, {"Ads/AdMobSdkBanner: invalid appId"}},
        {{{"zoneId", "demo-banners"}},
         {},
         0,
         0,
         {},
         false,
         {"not ready"},
         {"Ads/AdMobSdkBanner: invalid appId"}},
    };
    for (const Case& c : cases)
    {
        const std::string name =
            hxn::ads::configText(c.config, "zoneId") + "/" + hxn::ads::configText(c.config, "appId");
        admob::BannerView::Script().Push(c.outcome);
        auto banner = std::static_pointer_cast<hxn::ads::AdMobSdkBanner>(adapter("AdMobSdk", 1));
        banner->load(c.config);
        // Zero seconds move no clock, but the platform's run loop still turns once, which delivers
        // the library's answer.
        pass(0);
        EXPECT_EQ(reports.take(), c.reports) << name;
        EXPECT_EQ(errors.take(), c.errors) << name;
        admob::BannerView* view = banner->getBannerView();
        if (c.width == 0)
        {
            EXPECT_EQ(view, nullptr) << name;
            // A row without a usable appId ends before a banner view exists, so its queued outcome
            // is cleared here. Otherwise the next row could be answered with it.
            admob::BannerView::Script().Reset();
            continue;
        }
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->Frame().size.width, c.width) << name;
        EXPECT_EQ(view->Frame().size.height, c.height) << name;
        EXPECT_EQ(view->adUnitId, "unit") << name;
        EXPECT_EQ(view->rootViewController, root()) << name;
        EXPECT_EQ(view->LastRequest().testDevices, c.testDevices) << name;
        EXPECT_EQ(view->LastRequest().tagForChildDirectedTreatment, c.childDirected) << name;
        // A banner never tells its readiness when poked.
        banner->poke();
        EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"}) << name;
    }
}

TEST_F(AdMobSdkTest, ABannerSlidesInAboveTheTopEdgeAndOut)
{
    auto banner = std::static_pointer_cast<hxn::ads::AdMobSdkBanner>(adapter("AdMobSdk", 1));
    banner->load({{"appId", "unit"}, {"zoneId", "HD"}});
    pass(0);
    // Throws away the "ready" from the load so that the next list starts with what present
    // reports.
    reports.take();
    banner->present();
    admob::BannerView* view = banner->getBannerView();
    // The size is reported before the banner is shown, and at twice the view's frame: 728 by 90
    // becomes 1456x180.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"size 1456x180", "shown"}));
    EXPECT_EQ(view->Superview(), root()->GetView().get());
    // The banner is aligned to the right edge of the 1024 wide screen, so x is 296. It starts at y
    // -90, its own height above the top.
    EXPECT_EQ(view->Frame().origin.x, 1024 - 728);
    EXPECT_EQ(view->Frame().origin.y, -90);
    // The frame keeps its starting value for the whole slide and takes the final one at the end.
    // After 0.6 seconds it is still at -90 and after 0.7 it is at 0, so the two steps enclose the
    // slide's end.
    pass(0.6);
    EXPECT_EQ(view->Frame().origin.y, -90);
    pass(0.1);
    EXPECT_EQ(view->Frame().origin.y, 0);
    banner->present(); // on screen already: nothing
    EXPECT_TRUE(reports.take().empty());
    view->LeaveApplicationForTests();
    banner->dismiss();
    // The way out takes the same time. The view must stay in its parent while it slides, so it is
    // still attached at 0.6 seconds and detached at 0.7.
    pass(0.6);
    EXPECT_EQ(view->Superview(), root()->GetView().get());
    pass(0.1);
    EXPECT_EQ(view->Superview(), nullptr);
    EXPECT_EQ(view->Frame().origin.y, 0);
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"click", "hidden completed"}));
    banner->dismiss(); // off screen: nothing
    pass(1);
    EXPECT_TRUE(reports.take().empty());
}

TEST_F(AdMobSdkTest, InterstitialsCompareTheWholeZoneText)
{
    struct Case
    {
        AdsSdkDictionary config;
        std::vector<std::string> testDevices;
    };
    // Unlike the banner's zone text, this one is not split at commas: "demo-interstitials,HD" gets
    // no test device although the same name alone does. The name "demo-banners" is accepted here
    // too.
    const Case cases[] = {
        {{{"appId", "unit"}, {"zoneId", "demo-interstitials,HD"}}, {}},
        {{{"appId", "unit"}, {"zoneId", "demo-interstitials"}}, {deviceHash}},
        {{{"appId", "unit"}, {"zoneId", "demo-banners"}}, {deviceHash}},
        {{{"appId", "unit"}}, {}},
    };
    for (const Case& c : cases)
    {
        auto interstitial = adapter("AdMobSdk", 0);
        interstitial->load(c.config);
        // The request is recorded during load itself, so no time has to pass before it is
        // inspected.
        ASSERT_NE(admob::Interstitial::Last(), nullptr);
        EXPECT_EQ(admob::Interstitial::Last()->LastRequest().testDevices, c.testDevices)
            << hxn::ads::configText(c.config, "zoneId");
        EXPECT_EQ(admob::Interstitial::Last()->AdUnitId(), "unit");
    }
}

TEST_F(AdMobSdkTest, AnInterstitialFromLoadToDismissal)
{
    auto interstitial = adapter("AdMobSdk", 0);
    // An empty appId is refused inside load: the error line and the "not ready" are there without
    // a turn of the run loop.
    interstitial->load({{"appId", ""}});
    EXPECT_EQ(errors.take(), std::vector<std::string>{"Ads/AdMobSdkInterstitial: invalid appid"});
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
    admob::Interstitial::Script().Push({LoadOutcome::Fail, 2});
    interstitial->load({{"appId", "unit"}});
    pass(0);
    EXPECT_EQ(errors.take(), std::vector<std::string>{
                                 "Ads/AdMobSdkInterstitial: failed to receive an interstitial. code: 2"});
    interstitial->present(); // not ready
    // The first entry comes from the failed load, whose report was not taken above. The second is
    // present's answer when there is no ad: "hidden" with no "shown" before it, so the caller is
    // not left waiting.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"not ready", "hidden"}));
    // A fill that arrives after 5 seconds, which leaves time to poke the adapter while the load is
    // still open.
    admob::Interstitial::Script().Push({LoadOutcome::Fill, 0, 5.0});
    interstitial->load({{"appId", "unit"}});
    interstitial->poke();
    pass(5);
    interstitial->poke();
    interstitial->present();
    admob::Interstitial::Last()->CloseForTests(true);
    // In order: the poke during the load, the fill at 5 seconds, the poke after it, present, and
    // then the click and the close from CloseForTests(true).
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"not ready", "ready", "ready", "shown", "click",
                                                        "hidden completed"}));
    // Detached: the library's notices reach nobody.
    admob::Interstitial::Script().Push({LoadOutcome::Fill, 0, 1.0});
    interstitial->load({{"appId", "unit"}});
    interstitial->setDelegate(nullptr);
    pass(1);
    EXPECT_TRUE(reports.take().empty());
}

TEST_F(AdMobSdkTest, TheSharedRewardedAdLoadsOnceAtATime)
{
    auto& shared = admob::RewardedVideoAd::Shared();
    auto first = adapter("AdMobSdk", 2);
    // A second recorder shows which of the two adapters hears a notice, as both use the one shared
    // ad. It is declared before the adapter that points to it and is therefore destroyed after it.
    Reports secondReports;
    auto second = adapter("AdMobSdk", 2);
    second->setDelegate(&secondReports);
    shared.Script().Push({LoadOutcome::Fill, 0, 2.0});
    first->load({{"appId", "unit"}, {"zoneId", "demo-interstitials"}, {"coppaEnabled", "true"}});
    EXPECT_EQ(shared.Loads(), 1);
    EXPECT_EQ(shared.LastAdUnitId(), "unit");
    EXPECT_EQ(shared.LastRequest().testDevices, std::vector<std::string>{deviceHash});
    EXPECT_TRUE(shared.LastRequest().tagForChildDirectedTreatment);
    // A second load while the first is current is refused.
    second->load({{"appId", "unit"}});
    EXPECT_EQ(errors.take(),
              std::vector<std::string>{"Ads/AdMobSdkRewardVideo: Failed to start loading rewarded video."});
    EXPECT_EQ(secondReports.take(), std::vector<std::string>{"not ready"});
    // The count stays at 1 because the refusal comes before the library is asked, so the first
    // adapter's load goes on undisturbed.
    EXPECT_EQ(shared.Loads(), 1);
    pass(2);
    EXPECT_EQ(reports.take(), std::vector<std::string>{"ready"});
    EXPECT_TRUE(secondReports.take().empty());
    second->present(); // not the load that is current
    // The shared ad is filled by now, but for the first adapter's token. The second adapter gets a
    // plain "hidden" and the ad is not shown.
    EXPECT_EQ(secondReports.take(), std::vector<std::string>{"hidden"});
    first->present();
    shared.WatchForTests(true, true);
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"shown", "click", "hidden completed"}));
    EXPECT_FALSE(hxn::ads::GlobalAdMobRewardVideoDelegate::shared().hasCurrentToken());
    // After the close a new load is accepted; its notices reach only its adapter, whose token is current.
    second->load({{"appId", "unit"}});
    pass(0);
    EXPECT_EQ(secondReports.take(), std::vector<std::string>{"ready"});
    EXPECT_TRUE(reports.take().empty());
    first->load({{"appId", "unit"}}); // a fresh token: refused while the second's is current
    first->poke();
    // One "not ready" is for the refused load and one for the poke. The shared ad is ready at this
    // point, but readiness is told only to the adapter whose token is current.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"not ready", "not ready"}));
    // Drops the refusal's error line, already checked above, so that the next take holds just the
    // failed load's line.
    errors.take();
    second->poke();
    second->present();
    shared.WatchForTests(false); // closed part way: no reward
    EXPECT_EQ(secondReports.take(), (std::vector<std::string>{"ready", "shown", "hidden"}));
    EXPECT_TRUE(reports.take().empty());
    // A failed load clears the token as well.
    shared.Script().Push({LoadOutcome::Fail, 9});
    first->load({{"appId", "unit"}});
    pass(0);
    EXPECT_EQ(errors.take(),
              std::vector<std::string>{
                  "Ads/AdMobSdkRewardVideo: Failed to receive an rewarded video. Error code: 9"});
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
    EXPECT_FALSE(hxn::ads::GlobalAdMobRewardVideoDelegate::shared().hasCurrentToken());
    EXPECT_TRUE(secondReports.take().empty());
    // Both adapters are detached before the locals they report to go out of scope.
    first->setDelegate(nullptr);
    second->setDelegate(nullptr);
}

TEST_F(AdMobSdkTest, NoticesForGoneOrDetachedAdaptersAreDropped)
{
    auto& coordinator = hxn::ads::GlobalAdMobRewardVideoDelegate::shared();
    auto& shared = admob::RewardedVideoAd::Shared();
    shared.Script().Push({LoadOutcome::Fill, 0, 1.0});
    auto gone = adapter("AdMobSdk", 2);
    gone->load({{"appId", "unit"}});
    EXPECT_EQ(coordinator.delegateCount(), 1u);
    // Destroying the adapter removes its entry from the coordinator, so the count falls from 1 to
    // 0 while the library's load is still open.
    gone.reset(); // the view dropped it with its load in flight
    EXPECT_EQ(coordinator.delegateCount(), 0u);
    pass(1); // the fill reaches nobody
    // The close ends the load of the adapter that is gone, so the next one is accepted. A refusal
    // would show up as an extra line or report in the checks at the end.
    coordinator.RewardBasedVideoAdDidClose();
    auto detached = adapter("AdMobSdk", 2);
    detached->load({{"appId", "unit"}});
    detached->setDelegate(nullptr);
    EXPECT_EQ(coordinator.delegateCount(), 0u);
    // The notices are sent straight to the coordinator, as the library would send them. With no
    // adapter registered they must pass without a report.
    coordinator.RewardBasedVideoAdDidReceiveAd();
    coordinator.RewardBasedVideoAdDidClose();
    EXPECT_EQ(reports.take(), std::vector<std::string>{});
    // The appId is checked before a load begins: an empty one gives false and one error line, here
    // even with no adapter passed.
    EXPECT_EQ(coordinator.startLoading({{"appId", ""}}, nullptr), false);
    EXPECT_EQ(errors.take(), std::vector<std::string>{"Ads/AdMobSdkRewardVideo: Invalid appId"});
}

} // namespace
