// The channel core over a session whose server cannot be reached: initialisation from the configured
// default group, the three openings up to the services configuration, the results the owner hears and
// when, the view's release one frame after it finished, links from ads and deep links, and a core let
// go in flight or inside its own callbacks.
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/CachedURLProtocol.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelCore.h"
#include "reelwix/channel/ChannelDeepLinkHandler.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelUtils.h"
#include "reelwix/channel/tests/ChannelViewTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace
{

using reelwix::ChannelCore;

struct Results : reelwix::ChannelListener
{
    std::vector<std::string> calls;
    std::string stored;
    std::string saved;
    int loads = 0;
    std::function<void()> onAny; // run after each result, for an owner that lets the core go

    void note(const std::string& name)
    {
        calls.push_back(name);
        if (onAny)
            onAny();
    }
    void onLoadFailed() override { note("FAILED"); }
    void onChannelLoaded() override { note("LOADED"); }
    void onShowCredits() override { note("CREDITS"); }
    void onChannelClosed() override { note("CLOSED"); }
    void onLoadCancelled() override { note("CANCELLED"); }
    void onRedirected() override { note("REDIRECTED"); }
    std::string loadChannelData() override
    {
        ++loads;
        return stored;
    }
    void saveChannelData(const std::string& data) override { saved = data; }
};

// The core's inner steps, reachable from the tests.
class TestCore : public ChannelCore
{
public:
    using ChannelCore::ChannelCore;
    using ChannelCore::continueOpen;
    using ChannelCore::handledWithVideoId;
    using ChannelCore::setState;
};

class ChannelCoreTest : public channeltest::UnreachableSessionTest
{
protected:
    void TearDown() override
    {
        core = nullptr;
        UnreachableSessionTest::TearDown();
    }
    // A core past its initialisation (the default group unread: the server cannot be reached).
    void start()
    {
        core = lang::Ptr<TestCore>(new TestCore(&results, session, "client", nullptr));
        ASSERT_TRUE(roadtest::pumpUntil([&] { return core->isInitialized(); }));
    }
    void use(const std::string& values)
    {
        core->configuration()->setConfiguration(util::JSON::parse(values));
    }
    bool pumpFor(size_t count)
    {
        return roadtest::pumpUntil([&] { return results.calls.size() >= count; });
    }

    Results results;
    lang::Ptr<TestCore> core;
};

TEST_F(ChannelCoreTest, ANullSessionIsRefused)
{
    try
    {
        TestCore refused(&results, nullptr, "client", nullptr);
        FAIL() << "constructed without a session";
    }
    catch (const hxn::Exception& e)
    {
        EXPECT_STREQ("ChannelCore: Identity is null.", e.what());
    }
}

TEST_F(ChannelCoreTest, InitialisesOnALaterPumpFromTheSavedData)
{
    results.stored = reelwix::ChannelModel("").toString();
    core = lang::Ptr<TestCore>(new TestCore(&results, session, "client", nullptr));
    EXPECT_FALSE(core->isInitialized()); // never inside the constructor
    ASSERT_TRUE(roadtest::pumpUntil([&] { return core->isInitialized(); }));
    EXPECT_EQ(1, results.loads);
    EXPECT_EQ(ChannelCore::IDLE, core->getState());
    EXPECT_FALSE(core->isOpen());
    // This device reports a system version of 6 or more: the disk cache stays off.
    EXPECT_FALSE(reelwix::isCachedURLProtocolRegistered());
    EXPECT_TRUE(results.calls.empty());
}

TEST_F(ChannelCoreTest, OpeningBeforeInitialisationReportsFailedThroughThePump)
{
    core = lang::Ptr<TestCore>(new TestCore(&results, session, "client", nullptr));
    core->open(hxn::Channel::Params());
    EXPECT_TRUE(results.calls.empty()); // not inside the call
    ASSERT_TRUE(pumpFor(1));
    EXPECT_EQ(std::vector<std::string>{"FAILED"}, results.calls);
}

TEST_F(ChannelCoreTest, AServicesConfigurationThatFailsReportsFailedEachTime)
{
    start();
    for (int i = 1; i <= 2; ++i)
    {
        core->open(hxn::Channel::Params());
        EXPECT_EQ(size_t(i - 1), results.calls.size());
        ASSERT_TRUE(pumpFor(size_t(i)));
        EXPECT_EQ("FAILED", results.calls.back());
        EXPECT_FALSE(core->isOpen());
    }
}

TEST_F(ChannelCoreTest, AdsLinks)
{
    start();
    struct Case
    {
        const char* link;
        bool taken;
        const char* group;
        const char* channel;
        const char* video;
    };
    const Case cases[] = {
        {"OpenReelwix/g1/c2/clip3", true, "g1", "c2", "clip3"},
        {"OpenReelwix/g1", true, "g1", "", ""},
        {"OpenReelwix", true, "", "", ""},
        {"xOpenReelwix/g1", false, "", "", ""},
        {"OpenReelwi", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.link);
        core->openLink("", 0, 0, "", "", "", false, ""); // clears group and channel
        core->continueOpen("", 1, 1, "", "", false);       // ... and takes the empty video link away
        results.calls.clear();
        EXPECT_EQ(c.taken, core->onAdsLink("placement", c.link));
        if (!c.taken)
            continue;
        EXPECT_EQ(c.group, core->getGroupId());
        EXPECT_EQ(c.channel, core->getChannel());
        EXPECT_EQ(c.video, core->getVideoId());
    }
}

TEST_F(ChannelCoreTest, CloseCancelsOnlyWhileLoading)
{
    start();
    EXPECT_FALSE(core->close());
    for (int state : {0, 2, 3, 4, 5})
    {
        core->setState(state == 3 ? 0 : state); // SHOWN itself reports LOADED
        EXPECT_FALSE(core->close()) << state;
    }
    core->setState(ChannelCore::LOADING);
    EXPECT_TRUE(core->close());
    EXPECT_EQ(ChannelCore::RELEASED, core->getState());
    EXPECT_EQ(std::vector<std::string>{"CANCELLED"}, results.calls);
}

TEST_F(ChannelCoreTest, AReadyPageWhilePausedIsLoadedOnResume)
{
    core = lang::Ptr<TestCore>(new TestCore(&results, session, "client", nullptr));
    core->activate(false); // before initialisation: nothing
    ASSERT_TRUE(roadtest::pumpUntil([&] { return core->isInitialized(); }));
    core->setState(ChannelCore::LOADING);
    core->activate(false);
    EXPECT_FALSE(results.saved.empty()); // paused: the model is saved
    core->onViewOpened(true);
    EXPECT_EQ(ChannelCore::READY_INACTIVE, core->getState());
    EXPECT_TRUE(results.calls.empty());
    core->activate(true);
    EXPECT_EQ(ChannelCore::SHOWN, core->getState());
    EXPECT_EQ(std::vector<std::string>{"LOADED"}, results.calls);
    core->activate(true); // once only
    EXPECT_EQ(1u, results.calls.size());
}

TEST_F(ChannelCoreTest, AFailedOrClosedViewIsReleasedAFrameLater)
{
    start();
    for (bool closed : {false, true})
    {
        SCOPED_TRACE(closed);
        results.calls.clear();
        core->setState(closed ? ChannelCore::SHOWN : ChannelCore::LOADING);
        results.calls.clear();
        if (closed)
            core->onViewClosed();
        else
            core->onViewOpened(false);
        EXPECT_EQ(std::vector<std::string>{closed ? "CLOSED" : "FAILED"}, results.calls);
        EXPECT_EQ(ChannelCore::CLOSING, core->getState());
        // The release waits in the event queue for a later update: how many updates that takes depends on
        // the time the updates measure since the previous one (which began before the close), so only its
        // arrival is judged, not the update it comes in.
        lang::advanceUptime(20);
        ASSERT_TRUE(roadtest::pumpUntil([&] { return core->getState() == ChannelCore::RELEASED; }));
    }
}

TEST_F(ChannelCoreTest, DeepLinkedVideosOfASwitchedOffGroup)
{
    start();
    const std::string link = "myapp://reelwix/video/clip1/group/reelwix";
    struct Case
    {
        const char* values;
        const char* result;
    };
    const Case cases[] = {
        {R"({"channel.enabled": "0"})", "FAILED"},
        {R"({"channel.enabled": "0", "channel.redirect_enabled": "1"})", "REDIRECTED"},
        // Switched on: the video is asked of the server, which cannot be reached.
        {R"({"channel.enabled": "1"})", "FAILED"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values);
        use(c.values);
        results.calls.clear();
        core->handledWithVideoId(link, 640, 480);
        ASSERT_TRUE(pumpFor(1));
        EXPECT_EQ(std::vector<std::string>{c.result}, results.calls);
        EXPECT_FALSE(core->isOpen());
    }
    // A failed video request let the link go: the next link is asked for again, not dropped.
    results.calls.clear();
    core->handledWithVideoId(link, 640, 480);
    ASSERT_TRUE(pumpFor(1));
    EXPECT_EQ("FAILED", results.calls.back());
    // A link without a group or with an unsafe id plays nothing and says so.
    for (const char* bad : {"myapp://reelwix/video/clip1", "myapp://reelwix/video/../group/reelwix"})
    {
        results.calls.clear();
        core->handledWithVideoId(bad, 640, 480);
        EXPECT_EQ(std::vector<std::string>{"FAILED"}, results.calls) << bad;
    }
}

TEST_F(ChannelCoreTest, ACoreLetGoInFlightHearsNothingMore)
{
    start();
    core->open(hxn::Channel::Params());
    core->handledWithVideoId("myapp://reelwix/video/clip1/group/reelwix", 640, 480);
    core = nullptr;
    lang::advanceUptime(1000);
    hxn::Services::pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(results.calls.empty());
    EXPECT_FALSE(results.saved.empty()); // the model is saved on the way out
}

TEST_F(ChannelCoreTest, AnOwnerThatLetsTheCoreGoInsideItsCallback)
{
    start();
    results.onAny = [&] { core = nullptr; };
    core->setState(ChannelCore::LOADING);
    core->onViewOpened(false); // FAILED: the owner drops the core inside the call
    EXPECT_EQ(nullptr, core.get());
    EXPECT_EQ(std::vector<std::string>{"FAILED"}, results.calls);
    hxn::Services::pumpUntil([] { return false; }, 100);
}

} // namespace

namespace
{

TEST(ChannelCoreSeconds, WatchedSecondsRoundAndNonFiniteCountsZero)
{
    const std::pair<float, int32_t> cases[] = {{0.0f, 0},       {2.4f, 2},          {2.5f, 3},
                                               {59.99f, 60},    {-3.0f, 0},         {NAN, 0},
                                               {INFINITY, 0},   {-INFINITY, 0},     {1.0e30f, 0}};
    for (const auto& [position, seconds] : cases)
        EXPECT_EQ(seconds, reelwix::watchedSeconds(position)) << position;
}

TEST_F(ChannelCoreTest, ViewReportsOutsideTheirStatesAndTheVideoKeptForAPromotion)
{
    start();
    core->onViewClosed(); // not shown: nothing
    EXPECT_TRUE(results.calls.empty());
    EXPECT_EQ(ChannelCore::IDLE, core->getState());

    core->open(hxn::Channel::Params()); // sets the group (the request fails later)
    core->onViewData(util::JSON::parse(R"({"lastOpenedTimestamp": "1700000000"})"));
    EXPECT_EQ("1700000000", core->model()->getLastOpenedTimestamp("reelwix"));
    core->onViewData(util::JSON::parse(R"({"lastOpenedTimestamp": 5})")); // not a text: kept
    core->onViewData(util::JSON::parse(R"({"lastOpenedTimestamp": ""})"));
    EXPECT_EQ("1700000000", core->model()->getLastOpenedTimestamp("reelwix"));

    core->onPromotionCuePoint({}, {}, "promo7", "reelwix", "name");
    EXPECT_EQ("promo7", core->getVideoId());
    reelwix::VideoInfo video;
    video.id = "clip1";
    video.groupId = "reelwix";
    results.saved.clear();
    core->onVideoFinished(video, false, true, NAN, 10.0f);
    EXPECT_EQ("", core->getVideoId());
    EXPECT_FALSE(results.saved.empty()); // saved after every finished video

    // A failed video empties the kept video and saves nothing.
    core->onPromotionCuePoint({}, {}, "promo8", "reelwix", "name");
    results.saved.clear();
    core->onVideoFinished(video, true, true, 10.0f, 10.0f);
    EXPECT_EQ("", core->getVideoId());
    EXPECT_TRUE(results.saved.empty());
}

} // namespace
