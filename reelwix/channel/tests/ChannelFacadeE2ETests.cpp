// The game's channel object end to end: the services configuration from the fake cloud over HTTPS, the
// sample front page of samples/channel/front in the headless web view, and the results the game hears.
#include "reelwix/channel/Channel.h"

#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/tests/NetTestSupport.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/ChannelRequests.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::Channel;

class ChannelFacadeE2E : public wvtest::WebViewFixture
{
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        lang::event::EventProcessor::updateDefault(1000);
        m_savedAppData = io::getAppDataRoot();
        std::filesystem::create_directories(m_bundle / "appdata");
        io::setAppDataRoot((m_bundle / "appdata").string());
        server().resetServiceRoutes();
        server().clearRequests();
        server().setChannelFolder(TORVO_CHANNEL_SAMPLES);
        server().setAccessToken("channel-token");
        session = roadtest::makeSession(server().httpsUrl(""), "channel-token");
    }
    void TearDown() override
    {
        channel.reset();
        // The channel's requests run on detached workers: none may outlive the test (nor the process).
        EXPECT_TRUE(roadtest::pumpUntil([] { return reelwix::ChannelRequests::getLiveWorkerCount() == 0; }));
        lang::event::EventProcessor::updateDefault(1000);
        hxn::Services::pumpUntil([] { return true; }, 0);
        session.reset();
        server().resetServiceRoutes();
        io::setAppDataRoot(m_savedAppData);
        WebViewFixture::TearDown();
    }
    static testserver::TestServer& server() { return nettest::server(); }
    // The channel's front page is the sample, which sends the messages its address names.
    void configure(const std::string& send)
    {
        const std::string front =
            "file://" + (std::filesystem::path(TORVO_CHANNEL_SAMPLES) / "front/index.html").string() + "?send=" + send;
        server().setConfigurationBody("{\"config\":{\"channel.default.groupId\":\"reelwix\",\"channel.front_url\":" +
                                      util::JSON(front).toString() + "}}");
    }
    // Pumps the SDK's queue and the main run loop until the predicate holds (a bounded number of turns).
    bool settle(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i)
        {
            hxn::Services::pumpUntil(done, 20);
            turns(1);
        }
        return done();
    }
    // A new channel past its initialisation (it reads its saved data on a later pump): paused on each turn
    // until it saves that data, then resumed.
    void start()
    {
        channel = std::make_unique<Channel>(session, "client");
        ASSERT_TRUE(settle(
            [&]
            {
                hxn::Services::dispatchBackgroundEvent();
                return !hxn::LocalStorage("channel.data").getData().empty();
            }));
        hxn::Services::dispatchGlobalEvent();
        server().clearRequests();
    }
    void openDefault()
    {
        Channel::Params params;
        params.width = 750;
        params.height = 1334;
        channel->open(params, [this](const Channel::LoadResult& result) { results.push_back(result); });
    }

    std::string m_savedAppData;
    std::shared_ptr<hxn::Session> session;
    std::unique_ptr<Channel> channel;
    std::vector<int> results;
};

TEST_F(ChannelFacadeE2E, TheDefaultOpenLoadsAfterOneConfigurationRequest)
{
    configure("ready");
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::LOADED}, results);
    EXPECT_TRUE(channel->isOpen());
    EXPECT_EQ(1u, server().requests("/configuration/1.0/sessions/my").size());
    EXPECT_FALSE(channel->close()); // shown, not loading
}

TEST_F(ChannelFacadeE2E, CloseWhileLoadingCancels)
{
    configure(""); // the page never reports ready
    start();
    openDefault();
    ASSERT_TRUE(settle([&] { return channel->isOpen(); }));
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(channel->close());
    EXPECT_EQ(std::vector<int>{Channel::CANCELLED}, results);
    lang::advanceUptime(100);
    ASSERT_TRUE(settle([&] { return !channel->isOpen(); }));
}

TEST_F(ChannelFacadeE2E, AReadyPageWhilePausedIsLoadedOnResume)
{
    configure("ready");
    start();
    openDefault();
    hxn::Services::dispatchBackgroundEvent();
    for (int i = 0; i < 50; ++i)
    {
        hxn::Services::pumpUntil([] { return false; }, 20);
        turns(1);
    }
    EXPECT_TRUE(channel->isOpen());
    EXPECT_TRUE(results.empty());
    hxn::Services::dispatchGlobalEvent();
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::LOADED}, results);
}

TEST_F(ChannelFacadeE2E, DestroyedInsideItsLoadedCallback)
{
    configure("ready");
    start();
    Channel::Params params;
    params.width = 750;
    params.height = 1334;
    channel->open(params,
                  [this](const Channel::LoadResult& result)
                  {
                      channel.reset();
                      results.push_back(result);
                  });
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    EXPECT_EQ(std::vector<int>{Channel::LOADED}, results);
    lang::advanceUptime(1000);
    for (int i = 0; i < 10; ++i)
    {
        hxn::Services::pumpUntil([] { return false; }, 20);
        turns(1);
    }
    EXPECT_EQ(1u, results.size());
    EXPECT_FALSE(hxn::LocalStorage("channel.data").getData().empty()); // saved on the way out
}

} // namespace
