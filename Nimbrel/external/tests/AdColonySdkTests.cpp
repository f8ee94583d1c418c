// The AdColony adapter against the library's stand-in: the texts, the zone list, one configuration for
// the process, and the ad object's handlers.
#include "Nimbrel/external/AdColony/AdColonySdk.h"
#include "Nimbrel/external/tests/AdNetworkTestSupport.h"

namespace
{

using namespace adnettest;
using ColonyLibrary = ::ads::adcolony::AdColony;
using ::ads::LoadOutcome;

class AdColonySdkTest : public AdNetworkTest
{
protected:
    void SetUp() override
    {
        AdNetworkTest::SetUp();
        ColonyLibrary::ResetForTests();
    }
};

TEST_F(AdColonySdkTest, ZonesTextsAndOneConfiguration)
{
    for (int type : {0, 1, 2})
        EXPECT_NE(adapter("AdColonySdk", type), nullptr) << type;
    // Taken first because the configuration lasts for the process: if the adapter is configured
    // already, the expected increase is 0 instead of 1.
    const int configurationsBefore = ColonyLibrary::Configurations();
    const bool configuredBefore = hxn::ads::AdColonySdk::configuredZones() != nullptr;
    struct Case
    {
        hxn::ads::AdsSdkDictionary config;
        LoadOutcome outcome;
        std::vector<std::string> reports;
        std::vector<std::string> errors;
    };
    // The order matters. The first three are refused before configuring; the fourth configures z1,
    // z2 and z3, as commas and spaces both separate. The fifth is ready despite another appId
    // because z3 is among them, and the sixth is not, though z1 is, because z4 comes first.
    const Case cases[] = {
        {{{"appId", "app"}}, {}, {"not ready"}, {"ads/AdColony: appId/zoneId absent or empty"}},
        {{{"appId", ""}, {"zoneId", "z1"}},
         {},
         {"not ready"},
         {"ads/AdColony: appId/zoneId absent or empty"}},
        {{{"appId", "app"}, {"zoneId", ", ,,"}}, {}, {"not ready"}, {"ads/AdColony: Failed to parse zones"}},
        {{{"appId", "app"}, {"zoneId", " z1, z2 z3"}}, {}, {"ready"}, {}},
        {{{"appId", "other"}, {"zoneId", "z3"}}, {}, {"ready"}, {}},
        {{{"appId", "app"}, {"zoneId", "z4,z1"}}, {}, {"not ready"}, {}}, // not configured at first
        {{{"appId", "app"}, {"zoneId", "z2"}},
         {LoadOutcome::Fail, 5},
         {"not ready"},
         {"ads/AdColony: Request failed with error: No fill (5) and suggestion: Try again later"}},
    };
    for (const Case& c : cases)
    {
        ColonyLibrary::Script().Push(c.outcome);
        auto a = adapter("AdColonySdk", 0);
        a->load(c.config);
        // Two passes cover the load that configures the library; after that one is enough, as the
        // later loads in the next test show.
        pass(0);
        pass(0);
        EXPECT_EQ(reports.take(), c.reports) << hxn::ads::configText(c.config, "zoneId");
        EXPECT_EQ(errors.take(), c.errors) << hxn::ads::configText(c.config, "zoneId");
        // A case refused before its request leaves its outcome unused, and it must not reach the
        // next case.
        ColonyLibrary::Script().Reset();
    }
    // Configured once, by the first load that got that far, with its whole zone list.
    EXPECT_EQ(ColonyLibrary::Configurations(), configurationsBefore + (configuredBefore ? 0 : 1));
    ASSERT_NE(hxn::ads::AdColonySdk::configuredZones(), nullptr);
    if (!configuredBefore)
    {
        EXPECT_EQ(ColonyLibrary::AppId(), "app");
        EXPECT_EQ(hxn::ads::AdColonySdk::configuredZones()->size(), 3u);
    }
}

TEST_F(AdColonySdkTest, TheAdOpensClosesAndExpires)
{
    auto a = adapter("AdColonySdk", 0);
    a->load({{"appId", "app"}, {"zoneId", "z1"}});
    pass(0);
    pass(0);
    // Asserted, not just expected, because the pointer is dereferenced below.
    ASSERT_NE(ColonyLibrary::LastAd(), nullptr);
    a->poke();
    a->present();
    ColonyLibrary::LastAd()->CloseForTests();
    // The first ready comes from the load, the second from poke.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"ready", "ready", "shown", "hidden completed"}));
    a->poke(); // the closed ad was forgotten
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
    a->load({{"appId", "app"}, {"zoneId", "z1"}});
    pass(0);
    auto ad = ColonyLibrary::LastAd();
    ASSERT_NE(ad, nullptr);
    ad->ExpireForTests();
    // The second report comes from the expiry itself, with no poke in between.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"ready", "not ready"}));
    // An ad that expired unnoticed: present reports not ready instead of showing.
    a->load({{"appId", "app"}, {"zoneId", "z1"}});
    pass(0);
    ad = ColonyLibrary::LastAd();
    // Without its handler the ad cannot tell the adapter that it expired, so present has to find
    // out from the flag set next.
    ad->expire = nullptr;
    ad->expired = true;
    a->present();
    EXPECT_FALSE(ad->Showing());
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"ready", "not ready"}));
    // Dismiss cancels the ad on screen.
    a->load({{"appId", "app"}, {"zoneId", "z1"}});
    pass(0);
    a->present();
    a->dismiss();
    // Cancelling an interstitial through dismiss is reported as completed, just like closing it.
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"ready", "shown", "hidden completed"}));
}

} // namespace
