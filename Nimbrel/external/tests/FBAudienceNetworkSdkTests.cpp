// The audience network adapters against the library's stand-in: no banner, the test mode, and both
// adapters reporting the ad on screen before the library shows it.
#include "Nimbrel/external/FBAudienceNetwork/FBAudienceNetworkSdk.h"
#include "Nimbrel/external/tests/AdNetworkTestSupport.h"

namespace
{

using namespace adnettest;
namespace audience = ::ads::audience;
using ::ads::LoadOutcome;

// The library's settings and both scripts are static, so SetUp clears them; otherwise a test
// device or a queued failure would carry over into the next test.
class FBAudienceNetworkSdkTest : public AdNetworkTest
{
protected:
    void SetUp() override
    {
        AdNetworkTest::SetUp();
        audience::AdSettings::ResetForTests();
        audience::InterstitialAd::Script().Reset();
        audience::RewardedVideoAd::Script().Reset();
    }
};

TEST_F(FBAudienceNetworkSdkTest, TypesTextsAndTheTestMode)
{
    EXPECT_EQ(adapter("FBAudienceNetworkSdk", 1), nullptr);
    struct Case
    {
        int type;
        hxn::ads::AdsSdkDictionary config;
        std::vector<std::string> errors;
        bool testMode;
    };
    // An absent and an empty appId are refused alike, with the adapter's own class name in the
    // text. The first row has the testing zone yet expects no test mode, because the refused load
    // must not switch it on. The last two rows show that the zone is matched by exact case:
    // "Testing" leaves the mode off, "testing" turns it on.
    const Case cases[] = {
        {0, {{"zoneId", "testing"}}, {"Ads/FBAudienceNetworkSdkInterstitial: invalid appid"}, false},
        {2, {{"appId", ""}}, {"Ads/FBAudienceNetworkSdkRewardVideo: invalid appid"}, false},
        {0, {{"appId", "placement"}, {"zoneId", "Testing"}}, {}, false},
        {2, {{"appId", "placement"}, {"zoneId", "testing"}}, {}, true},
    };
    for (const Case& c : cases)
    {
        // Reset for each row, so that the test devices and log level checked below come from this
        // row's load alone.
        audience::AdSettings::ResetForTests();
        auto a = adapter("FBAudienceNetworkSdk", c.type);
        ASSERT_NE(a, nullptr);
        a->load(c.config);
        pass(0);
        EXPECT_EQ(errors.take(), c.errors) << c.type << hxn::ads::configText(c.config, "zoneId");
        EXPECT_EQ(reports.take(), std::vector<std::string>{c.errors.empty() ? "ready" : "not ready"});
        EXPECT_EQ(audience::AdSettings::TestDevices(),
                  c.testMode ? std::vector<std::string>{audience::AdSettings::TestDeviceHash()}
                             : std::vector<std::string>{});
        EXPECT_EQ(audience::AdSettings::LogLevel(), c.testMode ? 6 : 0);
    }
    // A failed library load logs nothing.
    audience::InterstitialAd::Script().Push({LoadOutcome::Fail, 1001});
    auto a = adapter("FBAudienceNetworkSdk", 0);
    a->load({{"appId", "placement"}});
    pass(0);
    EXPECT_TRUE(errors.take().empty());
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
    // The appId value is what the library receives as its placement id.
    EXPECT_EQ(audience::InterstitialAd::Last()->PlacementId(), "placement");
}

TEST_F(FBAudienceNetworkSdkTest, ShownIsReportedBeforeTheLibraryShows)
{
    struct Case
    {
        int type;
        bool watched;
        std::vector<std::string> reports;
    };
    // The watched flag matters for the rewarded video alone: true ends in "hidden completed",
    // false in "hidden". The interstitial's close takes no such flag and counts as completed.
    const Case cases[] = {
        {0, true, {"not ready", "ready", "shown", "click", "hidden completed"}},
        {2, true, {"not ready", "ready", "shown", "hidden completed"}}, // clicks are ignored
        {2, false, {"not ready", "ready", "shown", "hidden"}},
    };
    for (const Case& c : cases)
    {
        // Records whether the library already showed the ad when the adapter reported it on screen.
        struct Order : Reports
        {
            // Records "shown" through the base, then samples the library's latest ad of this type
            // at that very moment. The sample is false when the adapter reports first and shows
            // afterwards.
            void onAdShown() override
            {
                Reports::onAdShown();
                libraryShowing = type == 0 ? audience::InterstitialAd::Last()->Showing()
                                           : audience::RewardedVideoAd::Last()->Showing();
            }
            int type = 0;
            // Starts true so that the check for false below fails if onAdShown is not called at
            // all.
            bool libraryShowing = true;
        } order;
        // Set before present(), since onAdShown picks the library class to look at by this type.
        order.type = c.type;
        auto a = adapter("FBAudienceNetworkSdk", c.type);
        // Replaces the fixture's delegate, so the whole sequence is collected in order and not in
        // reports.
        a->setDelegate(&order);
        a->present(); // nothing valid: not ready
        a->load({{"appId", "placement"}});
        pass(0);
        a->present();
        EXPECT_FALSE(order.libraryShowing) << c.type; // reported first, then shown
        bool showingWhenShown = true;
        if (c.type == 0)
        {
            // Read after present() has returned and before the close: together with the sample
            // taken in onAdShown it proves that the show came between the two.
            showingWhenShown = audience::InterstitialAd::Last()->Showing();
            audience::InterstitialAd::Last()->ClickForTests();
            audience::InterstitialAd::Last()->CloseForTests();
        }
        else
        {
            showingWhenShown = audience::RewardedVideoAd::Last()->Showing();
            audience::RewardedVideoAd::Last()->ClickForTests();
            audience::RewardedVideoAd::Last()->CloseForTests(c.watched);
        }
        EXPECT_TRUE(showingWhenShown);
        EXPECT_EQ(order.take(), c.reports) << c.type << c.watched;
    }
}

} // namespace
