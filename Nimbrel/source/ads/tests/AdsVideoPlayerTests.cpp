// The video player on the headless player and presenter: the tracking events of one presentation in
// order, the quartile bands, skips and the completion threshold, stalls, the places it plays from, load
// and playback failures, the load timeout and the end card shown before the end report.
#include "Nimbrel/source/ads/platform/VideoPlayer.h"
#include "Nimbrel/source/ads/platform/VideoPlayerController.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "Nimbrel/source/ads/tests/AdsVideoTestPlatform.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/OutputStream.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GestureRecognizers.h"
#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::ads::VideoPlayer;

// Every event of the bridge, in order: "event:start", "ended:0:100", "control:link:50", "card:1", ...
struct PlayerEvents : VideoPlayer::Listener
{
    void onVideoEnded(VideoPlayer*, bool error, float percent) override
    {
        log.push_back("ended:" + std::to_string(int(error)) + ":" + std::to_string(int(percent)));
    }
    void onVideoTrackEvent(VideoPlayer*, const std::string& event) override { log.push_back("event:" + event); }
    void onCustomControlClicked(VideoPlayer*, const std::string& control, float percent) override
    {
        log.push_back("control:" + control + ":" + std::to_string(int(percent)));
    }
    void onEndCardReady(VideoPlayer*, bool ready) override { log.push_back("card:" + std::to_string(int(ready))); }
    void onEndCardClick(VideoPlayer*, const std::string& url) override { log.push_back("click:" + url); }
    void onEndCardTrackEvent(VideoPlayer*, const std::string& type, const std::string& id) override
    {
        log.push_back("track:" + type + ":" + id);
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

class AdsVideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ads cache in a folder of the test's own, never the process's default (the current folder
        // while no app-data root is set).
        char folder[] = "/tmp/ads-video-player-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_dir = folder;
        m_savedCache = io::getCacheRoot();
        io::setCacheRoot(m_dir + "/cache/");
        m_platform = std::make_unique<adstest::VideoPlatform>();
        m_player = new VideoPlayer();
        m_player->setListener(&m_events);
    }
    void TearDown() override
    {
        m_player = nullptr;
        m_platform.reset();
        if (!m_dir.empty())
        {
            io::setCacheRoot(m_savedCache);
            std::filesystem::remove_all(m_dir);
        }
    }
    void run(double seconds) { m_platform->run(seconds); }
    hxn::ads::CRVVideoPlayerController& controller() { return m_player->getController(); }
    // Loads and presents a video of the script, the overlay configured by the properties.
    void play(const ak::AVItemScript& script, const std::string& properties = "")
    {
        ak::AVScripts::Set(kVideo, script);
        m_player->setMode(2, properties);
        ASSERT_TRUE(m_player->load(kVideo));
        run(0.1);
        m_player->present();
    }
    Log events() const { return m_events.log; }

    static constexpr const char* kVideo = "https://cdn.example.org/ad.mp4";
    std::unique_ptr<adstest::VideoPlatform> m_platform;
    PlayerEvents m_events;
    lang::Ptr<VideoPlayer> m_player;
    std::string m_dir;
    std::string m_savedCache;
};

const Log kFullPlay{"event:Impression", "event:start",    "event:firstQuartile", "event:midpoint",
                    "event:thirdQuartile", "event:complete", "ended:0:100"};

TEST_F(AdsVideoPlayerTest, OnePresentationFromLoadToTheEndReport)
{
    ak::AVItemScript script;
    script.duration = 8;
    ak::AVScripts::Set(kVideo, script);
    m_player->setMode(2, "");
    ASSERT_TRUE(m_player->load(kVideo));
    EXPECT_FALSE(m_player->load(kVideo)); // a load runs
    EXPECT_EQ(controller().loadState(), 1);
    // Presented while loading: the spinner runs until the video is ready, then it plays.
    m_player->present();
    EXPECT_TRUE(controller().spinner().animating);
    run(0.1);
    EXPECT_EQ(controller().loadState(), 2);
    EXPECT_FALSE(controller().spinner().animating);
    EXPECT_EQ(events(), (Log{"event:Impression", "event:start"}));
    EXPECT_FALSE(m_player->load(kVideo)); // ready
    run(8);
    // The end report waits for the player to leave the screen; a show asked while it leaves does nothing.
    EXPECT_EQ(events().back(), "event:complete");
    EXPECT_TRUE(ak::Presenter::Shared().IsTransitioning(&controller()));
    m_player->present();
    run(0.3);
    EXPECT_EQ(events(), kFullPlay);
    EXPECT_EQ(controller().loadState(), 0);
    EXPECT_EQ(ak::AVPlayer::Players().size(), 0u);
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(&controller()), nullptr);
    // One presentation per load.
    m_player->present();
    run(1);
    EXPECT_EQ(events().size(), kFullPlay.size());
}

TEST_F(AdsVideoPlayerTest, QuartileBands)
{
    struct Case
    {
        double duration;
        Log quartiles;
    };
    // Updates come every second: a 2-second video is at 0, 50 and 100 percent, and 50 is outside the
    // first band while no quartile has been signalled.
    const Case cases[] = {
        {2, {}},
        {3, {"event:firstQuartile", "event:midpoint"}}, // 33 and 67 percent
        {4, {"event:firstQuartile", "event:midpoint", "event:thirdQuartile"}},
        {10, {"event:firstQuartile", "event:midpoint", "event:thirdQuartile"}},
    };
    for (const Case& c : cases)
    {
        m_events.log.clear();
        ak::AVItemScript script;
        script.duration = c.duration;
        play(script);
        run(c.duration + 0.5);
        Log quartiles;
        for (const std::string& e : events())
            if (e.find("Quartile") != std::string::npos || e == "event:midpoint")
                quartiles.push_back(e);
        EXPECT_EQ(quartiles, c.quartiles) << c.duration << " seconds";
        run(0.5);
    }
}

TEST_F(AdsVideoPlayerTest, SkipsAndTheCompletionThreshold)
{
    struct Case
    {
        const char* properties;
        double skipAt;
        Log tail;
    };
    const Case cases[] = {
        {"", 9.7, {"event:skip", "event:complete", "ended:0:97"}},
        {"", 5, {"event:skip", "ended:0:50"}},
        // -1 (a rewarded ad without a percentage): every end that is not an error is complete.
        {R"({"videoCompletePercentage":-1})", 1, {"event:skip", "event:complete", "ended:0:10"}},
        {R"({"videoCompletePercentage":50})", 4.9, {"event:skip", "ended:0:49"}},
    };
    for (const Case& c : cases)
    {
        m_events.log.clear();
        ak::AVItemScript script;
        play(script, c.properties);
        run(c.skipAt);
        controller().overlay()->skipButton().SendActions(ak::kControlEventTouchUpInside);
        run(0.3);
        Log log = events();
        ASSERT_GE(log.size(), c.tail.size()) << c.skipAt;
        EXPECT_EQ(Log(log.end() - long(c.tail.size()), log.end()), c.tail) << c.properties << " at " << c.skipAt;
    }
}

TEST_F(AdsVideoPlayerTest, AStallShowsTheSkipButtonAndTheLinkIsReported)
{
    ak::AVItemScript script;
    script.stallAt = 3;
    play(script, R"({"userClosable":false})");
    run(2);
    EXPECT_TRUE(controller().overlay()->skipButton().hidden);
    // A tap on the video while it plays slides the progress bar in.
    EXPECT_EQ(ak::TapGestureRecognizer::Tap(*controller().GetView(), 1), 1);
    EXPECT_TRUE(controller().overlay()->shouldShowProgress());
    controller().overlay()->linkButton().SendActions(ak::kControlEventTouchUpInside);
    run(1.5);
    EXPECT_FALSE(controller().overlay()->skipButton().hidden);
    EXPECT_EQ(controller().player()->Rate(), 0.0f);
    EXPECT_EQ(events(), (Log{"event:Impression", "event:start", "control:link:20"}));
}

TEST_F(AdsVideoPlayerTest, TheApplicationsActivityPlaysOnlyAPlayerOnScreen)
{
    ak::AVItemScript script;
    script.duration = 8;
    ak::AVScripts::Set(kVideo, script);
    m_player->setMode(2, "");
    ASSERT_TRUE(m_player->load(kVideo));
    run(0.1);
    ASSERT_EQ(controller().loadState(), 2);
    ASSERT_NE(controller().player(), nullptr);
    // Loaded ahead of its show: the application coming back does not start it.
    ak::NotificationCenter::Default().Post(ak::kApplicationDidBecomeActiveNotification);
    run(0.1);
    EXPECT_EQ(controller().player()->Rate(), 0.0f);
    EXPECT_TRUE(events().empty());

    // On screen it pauses with the application and plays again when the application returns.
    m_player->present();
    run(1);
    EXPECT_NE(controller().player()->Rate(), 0.0f);
    ak::NotificationCenter::Default().Post(ak::kApplicationWillResignActiveNotification);
    EXPECT_EQ(controller().player()->Rate(), 0.0f);
    ak::NotificationCenter::Default().Post(ak::kApplicationDidBecomeActiveNotification);
    EXPECT_NE(controller().player()->Rate(), 0.0f);
    EXPECT_EQ(events(), (Log{"event:Impression", "event:start"}));
}

TEST_F(AdsVideoPlayerTest, WhereItPlaysFrom)
{
    // A file of the ads cache plays; any other file, scheme or text is refused.
    const std::string cached = "tazelAdsCache/0123.mp4";
    io::CacheFileSystem::openOutput(cached, true)->write("mp4", 3);
    const std::string cachedPath = std::filesystem::absolute(io::CacheFileSystem::abspath(cached)).string();
    struct Case
    {
        std::string path;
        bool accepted;
    };
    const Case cases[] = {
        {cachedPath, true},
        {"http://cdn.example.org/a.mp4", true},
        {"HTTPS://cdn.example.org/a.mp4", true},
        {"/etc/passwd", false},
        {io::CacheFileSystem::abspath(cached), true}, // as the cache gives it
        {"file://" + cachedPath, true},
        {"file:///etc/passwd", false},
        {io::CacheFileSystem::abspath("tazelAdsCache") + "/../other.mp4", false},
        {"gopher://cdn.example.org/a.mp4", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        lang::Ptr<VideoPlayer> player(new VideoPlayer());
        EXPECT_EQ(player->load(c.path), c.accepted) << c.path;
    }
}

TEST_F(AdsVideoPlayerTest, FailuresEndWithOneError)
{
    struct Case
    {
        const char* name;
        ak::AVItemScript script;
        double wait;
        Log log;
    };
    ak::AVItemScript noTracks, itemFails, failsAt3, neverObserved;
    noTracks.tracksLoad = false;
    itemFails.ready = false;
    failsAt3.failAfter = 3;
    neverObserved.statusDelay = -1;
    const Case cases[] = {
        {"no tracks", noTracks, 1, {"event:Error", "ended:1:0"}},
        {"item fails", itemFails, 1, {"event:Error", "ended:1:0"}},
        {"fails after 3 s", failsAt3, 4, {"event:Impression", "event:start", "event:firstQuartile", "event:Error",
                                          "ended:1:30"}},
        {"timeout", neverObserved, 9.5, {}},
    };
    // Each is presented while it loads.
    for (const Case& c : cases)
    {
        m_events.log.clear();
        ak::AVScripts::Set(kVideo, c.script);
        m_player->setMode(2, "");
        ASSERT_TRUE(m_player->load(kVideo)) << c.name;
        m_player->present();
        run(c.wait);
        EXPECT_EQ(events(), c.log) << c.name;
        run(1);
    }
    // The timeout case ends 10 seconds after the asset loaded.
    EXPECT_EQ(events(), (Log{"event:Error", "ended:1:0"}));
    // Presenting without a load does nothing.
    m_events.log.clear();
    m_player->present();
    run(1);
    EXPECT_EQ(events(), Log{});
    EXPECT_FALSE(controller().presented());
}

TEST_F(AdsVideoPlayerTest, TheEndCardComesBeforeTheEndReport)
{
    ak::AVItemScript script;
    script.duration = 4;
    ak::AVScripts::Set(kVideo, script);
    m_player->setMode(2, R"({"autoHideSeconds":2})");
    m_player->loadEndCard("<html><body><a href=\"https://land.example.org/x%20y\">go</a></body></html>", "mraid");
    run(0.1);
    EXPECT_EQ(events(), (Log{"card:1"}));
    ASSERT_TRUE(m_player->load(kVideo));
    run(0.1);
    m_player->present();
    run(4.5);
    // The card is over the player, whose own view is hidden; nothing ended yet.
    ASSERT_NE(controller().endCard(), nullptr);
    EXPECT_TRUE(controller().endCardIsVisible());
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(controller().endCard()), &controller());
    EXPECT_TRUE(controller().GetView()->hidden);
    EXPECT_EQ(controller().endCard()->hideTimeoutSeconds(), 2);
    controller().endCard()->webView().ClickLink("https://land.example.org/x%20y");
    EXPECT_EQ(events().back(), "click:https://land.example.org/x y");
    const Log& log = m_events.log;
    EXPECT_EQ(std::count(log.begin(), log.end(), "event:complete"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "ended:0:100"), 0);
    // It hides itself after 2 seconds; the player then reports the end and leaves.
    run(3);
    EXPECT_EQ(events().back(), "ended:0:100");
    EXPECT_EQ(controller().endCard(), nullptr);
    EXPECT_EQ(ak::Presenter::Shared().PresentingViewController(&controller()), nullptr);
}

TEST_F(AdsVideoPlayerTest, AnEndCardThatFailsIsNeverShown)
{
    ak::AVItemScript script;
    script.duration = 2;
    ak::AVScripts::Set(kVideo, script);
    m_player->setMode(2, "");
    m_player->loadEndCard("file:///etc/passwd", ""); // never read
    run(0.5);
    ASSERT_TRUE(m_player->load(kVideo));
    run(0.1);
    m_player->present();
    run(3);
    EXPECT_EQ(controller().endCard(), nullptr);
    EXPECT_EQ(events().back(), "ended:0:100");
    EXPECT_EQ(events().front(), "card:0");
}

} // namespace
