// The TorvoAds adapter against the library's stand-in: polling every 2 seconds while the placement's
// state is undecided, one report per change, the finish states, and the coordinator that forgets
// adapters that are gone.
#include "Nimbrel/external/TorvoAds/TorvoAdsSdk.h"
#include "Nimbrel/external/tests/AdNetworkTestSupport.h"

namespace
{

using namespace adnettest;
namespace torvo = ::ads::torvoads;
using TorvoLibrary = torvo::TorvoAds;

// The library's state is static (placement states, query count, game id), so it is reset before
// each test; the query counts below are absolute and rely on that.
class TorvoAdsSdkTest : public AdNetworkTest
{
protected:
    void SetUp() override
    {
        AdNetworkTest::SetUp();
        TorvoLibrary::ResetForTests();
    }
    // Gives the tests the concrete adapter, whose isPolling() they need. The cast is unchecked, so
    // the name passed here must stay that of TorvoAdsSdk; a null adapter stays null and is caught
    // by the type check below.
    std::shared_ptr<hxn::ads::TorvoAdsSdk> torvo(int adType = 0)
    {
        return std::static_pointer_cast<hxn::ads::TorvoAdsSdk>(adapter("TorvoAdsSdk", adType));
    }
};

TEST_F(TorvoAdsSdkTest, EveryTypeAndTheKeysItNeeds)
{
    for (int type : {0, 1, 2})
        EXPECT_NE(torvo(type), nullptr) << type;
    struct Case
    {
        hxn::ads::AdsSdkDictionary config;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {{{"zoneId", "video"}}, {"not ready"}},
        {{{"appId", "game"}}, {"not ready"}},
        {{{"appId", "game"}, {"zoneId", "video"}}, {}}, // waiting: polled
    };
    for (const Case& c : cases)
    {
        auto a = torvo();
        a->load(c.config);
        EXPECT_EQ(reports.take(), c.reports);
    }
    EXPECT_TRUE(TorvoLibrary::IsInitialized());
    // The appId value becomes the library's game id; zoneId names the placement.
    EXPECT_EQ(TorvoLibrary::GameId(), "game");
    EXPECT_TRUE(errors.take().empty()); // missing keys log nothing
}

TEST_F(TorvoAdsSdkTest, AWaitingPlacementIsPolledUntilDecided)
{
    struct Case
    {
        int finalState;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {torvo::kReady, {"ready"}}, {torvo::kDisabled, {"not ready"}}, {torvo::kNoFill, {"not ready"}}};
    // For each row the load queries at once (1), one second later nothing has changed, at two
    // seconds comes query 2, at four query 3, which finds kNotAvailable and goes on, and at six
    // query 4, which finds the final state. Ten more seconds add no query.
    for (const Case& c : cases)
    {
        TorvoLibrary::ResetForTests();
        auto a = torvo();
        a->load({{"appId", "game"}, {"zoneId", "video"}});
        EXPECT_TRUE(a->isPolling());
        EXPECT_EQ(TorvoLibrary::StateQueries(), 1);
        pass(1);
        EXPECT_EQ(TorvoLibrary::StateQueries(), 1);
        pass(1);
        EXPECT_EQ(TorvoLibrary::StateQueries(), 2);
        // The false argument changes the state without sending a notice, so the adapter can learn
        // of it by polling alone.
        TorvoLibrary::SetPlacementStateForTests("video", torvo::kNotAvailable, false); // undecided still
        pass(2);
        EXPECT_EQ(TorvoLibrary::StateQueries(), 3);
        EXPECT_TRUE(reports.take().empty());
        TorvoLibrary::SetPlacementStateForTests("video", c.finalState, false);
        pass(2);
        EXPECT_EQ(reports.take(), c.reports) << c.finalState;
        EXPECT_FALSE(a->isPolling());
        pass(10);
        EXPECT_EQ(TorvoLibrary::StateQueries(), 4); // the first decided state stopped the polling
    }
}

TEST_F(TorvoAdsSdkTest, ReadinessIsReportedOncePerChangeAndFinishStatesTellTheReward)
{
    // Ready before the load, so the load's own query decides and no time has to pass.
    TorvoLibrary::SetPlacementStateForTests("video", torvo::kReady, false);
    auto a = torvo();
    a->load({{"appId", "game"}, {"zoneId", "video"}});
    TorvoLibrary::SetPlacementStateForTests("video", torvo::kReady); // a ready notice
    TorvoLibrary::SetPlacementStateForTests("other", torvo::kReady);
    // A repeated ready notice, a notice for another placement and a poke all come after the first
    // "ready"; none of them may add a second one.
    a->poke();
    EXPECT_EQ(reports.take(), std::vector<std::string>{"ready"});
    a->present();
    TorvoLibrary::FinishForTests("other", torvo::kFinishCompleted); // another placement: ignored
    // The finish of "other" would have closed the ad if placements were not compared. Skipped
    // hides without the reward.
    TorvoLibrary::FinishForTests("video", torvo::kFinishSkipped);
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"shown", "hidden"}));
    // Completed: the ready notice no longer counts; a finish while not presented reports not ready.
    TorvoLibrary::SetPlacementStateForTests("video", torvo::kReady);
    EXPECT_EQ(reports.take(), std::vector<std::string>{});
    // Set quietly, so that the finish notice that follows is what makes the adapter look at the
    // state and report.
    TorvoLibrary::SetPlacementStateForTests("video", torvo::kWaiting, false);
    TorvoLibrary::FinishForTests("video", torvo::kFinishError);
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
    // A new load: finish state 2 earns the reward.
    TorvoLibrary::SetPlacementStateForTests("video", torvo::kReady, false);
    // The new load makes "ready" reportable again, after the "not ready" above and the finished ad
    // before it.
    a->load({{"appId", "game"}, {"zoneId", "video"}});
    a->present();
    TorvoLibrary::FinishForTests("video", torvo::kFinishCompleted);
    EXPECT_EQ(reports.take(), (std::vector<std::string>{"ready", "shown", "hidden completed"}));
    // Present while not ready: not ready, and no show; a second time it is not sent again.
    a->present();
    a->present();
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
}

TEST_F(TorvoAdsSdkTest, AnErrorNoticeChecksTheState)
{
    auto a = torvo();
    a->load({{"appId", "game"}, {"zoneId", "video"}});
    TorvoLibrary::SetPlacementStateForTests("video", torvo::kNoFill, false);
    // No time passes in this test, so the report comes from the error notice and not from the next
    // two-second poll. The notice names no placement; the adapter finds kNoFill by asking for its
    // own.
    TorvoLibrary::ErrorForTests(1, "no network");
    EXPECT_EQ(reports.take(), std::vector<std::string>{"not ready"});
}

TEST_F(TorvoAdsSdkTest, AnAdapterGoneWhilePollingHearsNothing)
{
    auto a = torvo();
    a->load({{"appId", "game"}, {"zoneId", "video"}});
    ASSERT_TRUE(a->isPolling());
    // Loading registered the adapter with the shared coordinator; letting go of it must bring the
    // count back to zero.
    EXPECT_EQ(hxn::ads::TorvoAdsStaticDelegate::shared().delegateCount(), 1u);
    const int queries = TorvoLibrary::StateQueries();
    a->setDelegate(nullptr);
    a.reset();
    EXPECT_EQ(hxn::ads::TorvoAdsStaticDelegate::shared().delegateCount(), 0u);
    // Four seconds would cover two polls. The unchanged query count is what shows that polling
    // ended, since the test's delegate is already detached.
    pass(4);
    EXPECT_EQ(TorvoLibrary::StateQueries(), queries);
    // This state change sends a notice, which the coordinator has no adapter left to pass on to.
    TorvoLibrary::SetPlacementStateForTests("video", torvo::kReady);
    EXPECT_TRUE(reports.take().empty());
}

} // namespace
