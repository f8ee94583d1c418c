// The Vungle adapter against the library's stand-in: the keys it needs, the incentivized option, the
// coordinator's 60-second wait for playability, the active adapter's closing, and a failing play.
#include "Nimbrel/external/Vungle/VungleSdk.h"
#include "Nimbrel/external/tests/AdNetworkTestSupport.h"

namespace
{

using namespace adnettest;
using VungleLibrary = ::ads::vungle::Sdk;

class VungleSdkTest : public AdNetworkTest
{
protected:
    void SetUp() override
    {
        AdNetworkTest::SetUp();
        VungleLibrary::Shared().ResetForTests();
    }
    void TearDown() override
    {
        hxn::ads::GlobalVungleDelegate::shared().stopTimer();
        AdNetworkTest::TearDown();
    }
};

TEST_F(VungleSdkTest, KeysPlayableAndTheIncentivizedOption)
{
    for (int type : {0, 1, 2})
        EXPECT_NE(adapter("VungleSdk", type), nullptr) << type;
    struct Case
    {
        hxn::ads::AdsSdkDictionary config;
        bool playable;
        std::vector<std::string> reports;
        bool incentivized;
    };
    const Case cases[] = {
        {{{"zoneId", "interstitial"}}, true, {"not ready"}, false},
        {{{"appId", "app"}}, true, {"not ready"}, false},
        {{{"appId", "app"}, {"zoneId", "interstitial"}}, true, {"ready", "shown", "hidden completed"}, false},
        {{{"appId", "app"}, {"zoneId", "Interstitial"}}, true, {"ready", "shown", "hidden completed"}, true},
        {{{"appId", "app"}, {"zoneId", ""}}, true, {"ready", "shown", "hidden completed"}, true},
    };
    for (const Case& c : cases)
    {
        VungleLibrary::Shared().SetPlayableForTests(c.playable);
        auto a = adapter("VungleSdk", 0);
        a->load(c.config);
        const bool loaded = c.reports.size() > 1;
        if (loaded)
        {
            a->present();
            EXPECT_EQ(VungleLibrary::Shared().LastOptions().at(::ads::vungle::kPlayOptionIncentivized),
                      c.incentivized)
                << hxn::ads::configText(c.config, "zoneId");
            VungleLibrary::Shared().CloseForTests(true, false);
        }
        EXPECT_EQ(reports.take(), c.reports) << hxn::ads::configText(c.config, "zoneId");
        a->setDelegate(nullptr);
    }
    EXPECT_EQ(VungleLibrary::Shared().AppId(), "app");
    EXPECT_EQ(VungleLibrary::Shared().Starts(), 1); // started once, by the first adapter that registered
}

TEST_F(VungleSdkTest, TheCoordinatorWaitsAMinuteForPlayability)
{
    Reports otherReports;
    auto a = adapter("VungleSdk", 2);
    auto b = adapter("VungleSdk", 2);
    b->setDelegate(&otherReports);
    // The first load makes the coordinator and the library's listener.
    a->load({{"appId", "app"}, {"zoneId", "rewarded"}});
    b->load({{"appId", "app"}, {"zoneId", "rewarded"}});
    auto& coordinator = hxn::ads::GlobalVungleDelegate::shared();
    EXPECT_TRUE(coordinator.isTimerRunning());
    pass(59);
    EXPECT_TRUE(reports.take().empty());
    pass(1); // nothing playable after the minute: every registered adapter is not ready
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
    EXPECT_EQ(otherReports.take(), std::vector<std::string>{"not ready"});
    EXPECT_FALSE(coordinator.isTimerRunning());
    // Playability reaches every adapter; false is ignored.
    VungleLibrary::Shared().SetPlayableForTests(false);
    VungleLibrary::Shared().SetPlayableForTests(true);
    EXPECT_EQ(reports.take(), std::vector<std::string>{"ready"});
    EXPECT_EQ(otherReports.take(), std::vector<std::string>{"ready"});
    // The showing and closing go to the active adapter only; the timer starts again after the ad.
    a->present();
    EXPECT_EQ(VungleLibrary::Shared().LastOptions().at(::ads::vungle::kPlayOptionIncentivized), true);
    VungleLibrary::Shared().CloseForTests(false, true); // the product sheet follows
    EXPECT_EQ(reports.take(), std::vector<std::string>{"shown"});
    VungleLibrary::Shared().CloseProductSheetForTests();
    EXPECT_EQ(reports.take(), std::vector<std::string>{"hidden completed"});
    EXPECT_TRUE(otherReports.take().empty());
    EXPECT_TRUE(coordinator.isTimerRunning());
    VungleLibrary::Shared().SetPlayableForTests(true);
    b->present();
    VungleLibrary::Shared().CloseForTests(false, false); // closed part way
    EXPECT_EQ(otherReports.take(), (std::vector<std::string>{"ready", "shown", "hidden"}));
    reports.take();
    // The last adapter leaving stops the timer.
    a->setDelegate(nullptr);
    EXPECT_TRUE(coordinator.isTimerRunning());
    b.reset();
    EXPECT_FALSE(coordinator.isTimerRunning());
    EXPECT_EQ(coordinator.delegateCount(), 0u);
}

TEST_F(VungleSdkTest, APresentErrorIsLoggedAndNothingElse)
{
    auto a = adapter("VungleSdk", 0);
    VungleLibrary::Shared().SetPlayableForTests(true);
    a->load({{"appId", "app"}, {"zoneId", "interstitial"}});
    VungleLibrary::Shared().FailNextPlayForTests("the ad's files are missing");
    a->present();
    EXPECT_EQ(errors.take(),
              std::vector<std::string>{"Ads/Vungle: Error when presenting ad: the ad's files are missing"});
    EXPECT_EQ(reports.take(), std::vector<std::string>{"ready"});
    VungleLibrary::Shared().SetPlayableForTests(false);
    a->present(); // not playable
    EXPECT_EQ(reports.take(), std::vector<std::string>{"hidden"});
    a->poke();
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
    a->setDelegate(nullptr);
}

} // namespace
