// The Applovin adapters against the library's stand-in: no banner, the shared instance made with the
// application's key, and both adapters from load to close with their texts.
#include "Nimbrel/external/Applovin/ApplovinSdk.h"
#include "Nimbrel/external/tests/AdNetworkTestSupport.h"

namespace
{

using namespace adnettest;
namespace applovin = ::ads::applovin;
using ::ads::LoadOutcome;

// The shared instance and the scripts outlive a single test, so SetUp runs the base first, then
// sets the key, then clears both scripts. The key goes in before alSdkInstance() is asked for,
// since the instance is expected to carry it.
class ApplovinSdkTest : public AdNetworkTest
{
protected:
    void SetUp() override
    {
        AdNetworkTest::SetUp();
        hxn::ads::ApplovinSdk::setSdkKey(kKey);
        // The rewarded script belongs to the ad class, the interstitial one to the shared
        // instance's ad service. An outcome left queued in either would be taken by the next
        // test's first load.
        applovin::IncentivizedInterstitial::Script().Reset();
        hxn::ads::ApplovinSdk::alSdkInstance()->GetAdService().Script().Reset();
    }
    static constexpr const char* kKey =
        "k3y_0123456789-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789-abcdefg";
};

TEST_F(ApplovinSdkTest, NoBannerAndOneSharedInstance)
{
    // Type 0 is the interstitial, 1 the banner, which has no adapter, and 2 the rewarded video.
    // The casts check the concrete class, not just that something was made.
    EXPECT_NE(dynamic_cast<hxn::ads::ApplovinSdkInterstitial*>(adapter("ApplovinSdk", 0).get()), nullptr);
    EXPECT_EQ(adapter("ApplovinSdk", 1), nullptr);
    EXPECT_NE(dynamic_cast<hxn::ads::ApplovinSdkRewardVideo*>(adapter("ApplovinSdk", 2).get()), nullptr);
    EXPECT_EQ(std::string(kKey).size(), 86u);
    EXPECT_EQ(hxn::ads::ApplovinSdk::alSdkInstance()->Key(), kKey);
    EXPECT_EQ(hxn::ads::ApplovinSdk::alSdkInstance(), hxn::ads::ApplovinSdk::alSdkInstance());
}

TEST_F(ApplovinSdkTest, AnInterstitialOverTheKeyWindow)
{
    auto& service = hxn::ads::ApplovinSdk::alSdkInstance()->GetAdService();
    auto a = adapter("ApplovinSdk", 0);
    a->present(); // nothing loaded
    service.Script().Push({LoadOutcome::Fail, -7});
    a->load({}); // the configuration is not read
    pass(0);
    EXPECT_EQ(errors.take(), std::vector<std::string>{
                                 "Ads/ApplovinSdkInterstitial: failed to receive an interstitial. code: -7"});
    a->load({});
    pass(0);
    a->poke();
    a->present();
    ASSERT_NE(applovin::InterstitialAdPresenter::Last(), nullptr);
    EXPECT_EQ(applovin::InterstitialAdPresenter::Last()->GetWindow(), m_game.get());
    applovin::InterstitialAdPresenter::Last()->ClickForTests();
    applovin::InterstitialAdPresenter::Last()->CloseForTests();
    applovin::InterstitialAdPresenter::Last()->CloseForTests(); // its listener was removed
    // In order: present with nothing loaded gives "hidden", the failed load "not ready", the
    // second load "ready", the poke a repeated "ready", then shown, click and the first close. The
    // second close adds nothing.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"hidden", "not ready", "ready", "ready", "shown",
                                                        "click", "hidden completed"}));
}

TEST_F(ApplovinSdkTest, ARewardedVideoFromPreloadToClose)
{
    auto a = adapter("ApplovinSdk", 2);
    applovin::IncentivizedInterstitial::Script().Push({LoadOutcome::Fail, 204});
    a->load({});
    pass(0);
    EXPECT_EQ(errors.take(), std::vector<std::string>{
                                 "Ads/ApplovinSdkVideoReward: failed to receive an interstitial. code: 204"});
    a->present();
    a->load({});
    pass(0);
    a->present();
    applovin::IncentivizedInterstitial::Last()->ClickForTests();
    applovin::IncentivizedInterstitial::Last()->CloseForTests();
    // Here the failed load comes before the early present, so "not ready" precedes "hidden", the
    // reverse of the interstitial test.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"not ready", "hidden", "ready", "shown", "click",
                                                        "hidden completed"}));
    // Once the delegate is removed, a further close of the same library ad must reach nobody.
    a->setDelegate(nullptr);
    applovin::IncentivizedInterstitial::Last()->CloseForTests();
    EXPECT_TRUE(reports.take().empty());
}

} // namespace
