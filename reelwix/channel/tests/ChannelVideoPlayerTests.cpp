// The channel's video player adapter over the headless platform player: what reaches the channel's
// listener, the close images and badge layer paths, cue points reported by the last of a batch, and a
// platform player that outlives the adapter.
#include "reelwix/channel/ChannelVideoPlayer.h"

#include "Vortel/modules/pf/VTVideoPlayerDelegate.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "platform/appkit/MediaPlayer.h"

#include <algorithm>
#include <cstdio>

namespace
{

// Turns every callback into one line of text, so that a test can check order, number and content
// of the events in a single vector.
struct Recorder : reelwix::ChannelVideoPlayerListener
{
    void onVideoPlayRequested() override { events.push_back("requested"); }
    void onVideoPlaybackStarted() override { events.push_back("started"); }
    void onVideoCloseButtonPressed() override { events.push_back("close"); }
    void onVideoPlaybackFinished(int reason, float position, float duration) override
    {
        char b[64];
        // %g drops trailing zeros, and snprintf cuts the text at the buffer's size instead of
        // writing past it.
        std::snprintf(b, sizeof b, "finished %d %g %g", reason, double(position), double(duration));
        events.push_back(b);
    }
    void onVideoPlaylistFinished() override { events.push_back("playlist"); }
    void onVideoCuePointReached(const pf::VideoPlayerListener::CuePoint& c) override
    {
        events.push_back("cue " + c.type + " " + c.name);
    }
    std::vector<std::string> events;
};

class ChannelVideoPlayerTest : public wvtest::WebViewFixture
{
protected:
    // The player is released before the base class takes down the surroundings it was created in.
    void TearDown() override
    {
        m_player = nullptr;
        WebViewFixture::TearDown();
    }
    // The listener is passed as a bare pointer and may be null. It must outlive the player.
    void make(reelwix::ChannelVideoPlayerListener* listener)
    {
        m_player = lang::Ptr<reelwix::ChannelVideoPlayer>(
            new reelwix::ChannelVideoPlayer("reelwixdata/images", listener, true));
    }
    // Gives null while there is no presenter, which is why the tests check the result after
    // play(). It is looked up again on each call instead of being kept.
    ak::MoviePlayerController* movie()
    {
        VTVideoPlayerDelegate* p = m_player->platformPlayer().impl().presenter();
        return p ? p->player() : nullptr;
    }

    // Declared before the player and therefore destroyed after it, since members go in reverse
    // order and the player was given this object's address.
    Recorder m_recorder;
    lang::Ptr<reelwix::ChannelVideoPlayer> m_player;
};

// Follows one video through its whole life. The order of events to expect is requested on play(),
// started once the platform reports it can play through, one cue report, then finished and
// playlist.
TEST_F(ChannelVideoPlayerTest, OneVideoFromRequestToTheEnd)
{
    write("v.mp4", "x");
    make(&m_recorder);
    pf::VideoPlayerImpl& impl = m_player->platformPlayer().impl();
    EXPECT_EQ(impl.closeButtonImage(), "reelwixdata/images/close.png");
    EXPECT_EQ(impl.closeButtonPressedImage(), "reelwixdata/images/close_press.png");

    m_player->setVideo("file:v.mp4", 12.5f);
    // The layer's image name is put behind the image folder, giving
    // "reelwixdata/images/age_rate_7.png". An extra button's image, in contrast, is handed on as
    // it stands.
    m_player->addExtraLayer("/age_rate_7.png", 3, 3.0f);
    EXPECT_TRUE(m_player->addExtraButton("share", "share.png", 0));
    // A button is refused when its name is taken, as here, or when its number is taken, as with
    // "buy" at 0 below. A refused call leaves the list as it was, so one button remains.
    EXPECT_FALSE(m_player->addExtraButton("share", "other.png", 1));
    EXPECT_FALSE(m_player->addExtraButton("buy", "other.png", 0));
    ASSERT_EQ(impl.extraLayers().size(), 1u);
    const pf::VideoPlayerImplBase::ExtraLayerInfo& layer = impl.extraLayers()[0];
    EXPECT_EQ(layer.image, "reelwixdata/images/age_rate_7.png");
    EXPECT_EQ(layer.position, 3);
    EXPECT_EQ(layer.seconds, 3.0f);
    EXPECT_EQ(layer.text, "");
    EXPECT_EQ(layer.extraNumber, 0.0f);
    ASSERT_EQ(impl.extraButtons().size(), 1u);
    EXPECT_EQ(impl.extraButtons()[0].image, "share.png");

    m_player->clearCuePoints();
    // Playback starts at 12.5 and later moves on by 4 seconds to 16.5. That passes the points at
    // 14, 15 and 16 in one go but not the one at 30.
    m_player->setCuePoints({{"quartile", "Q25", 14.0f}, {"quartile", "Q50", 15.0f}, {"midroll", "M", 16.0f},
                            {"quartile", "Q75", 30.0f}});
    m_player->play();
    ASSERT_NE(movie(), nullptr);
    EXPECT_EQ(movie()->initialPlaybackTime, 12.5);
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"requested"});
    m_player->show();
    movie()->ScriptDuration(40);
    movie()->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    EXPECT_EQ(m_recorder.events.back(), "started");

    // Three cue points passed between two polls: one report, the last of them.
    m_backend->AdvanceTime(4.0);
    turns(1);
    EXPECT_EQ(m_recorder.events.back(), "cue midroll M");
    // The three events are requested, started and the single cue report.
    EXPECT_EQ(m_recorder.events.size(), 3u);
    // An empty batch has no last point, so the adapter must return without a report.
    m_player->onCuePointsReached(&m_player->platformPlayer(), {});
    EXPECT_EQ(m_recorder.events.size(), 3u);

    movie()->ScriptFinish(0);
    // Guards the reads at index 3 and 4 below.
    ASSERT_GE(m_recorder.events.size(), 5u);
    // rfind with position 0 can match at the very start alone, which makes it a prefix test. The
    // position and duration that follow the reason are left open.
    EXPECT_EQ(m_recorder.events[3].rfind("finished 0 ", 0), 0u) << m_recorder.events[3];
    EXPECT_EQ(m_recorder.events[4], "playlist");
}

TEST_F(ChannelVideoPlayerTest, CloseButtonAndPausing)
{
    write("v.mp4", "x");
    make(&m_recorder);
    m_player->setVideo("file:v.mp4", 0);
    m_player->play();
    m_player->show();
    ASSERT_NE(movie(), nullptr);
    movie()->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    m_player->pause();
    EXPECT_TRUE(m_player->isPaused());
    m_player->resume();
    EXPECT_FALSE(m_player->isPaused());
    m_player->platformPlayer().impl().presenter()->closeButtonClicked();
    // Index 2 comes directly after requested and started, so neither pause() nor resume() put an
    // event in between.
    EXPECT_EQ(m_recorder.events[2], "close");
    // Pausing and resuming are not the channel's business.
    EXPECT_EQ(std::count(m_recorder.events.begin(), m_recorder.events.end(), "started"), 1);
}

// There is nothing to compare here: the test passes if none of the events, from request to finish,
// makes the adapter use the null listener.
TEST_F(ChannelVideoPlayerTest, WithoutListenerEveryEventIsDroppedAndPlayStillPlays)
{
    write("v.mp4", "x");
    make(nullptr);
    m_player->setVideo("file:v.mp4", 0);
    // The point at 0.05 is passed by the one-second step below, so the cue path runs too.
    m_player->setCuePoints({{"quartile", "Q25", 0.05f}});
    m_player->play();
    ASSERT_NE(movie(), nullptr);
    movie()->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    m_backend->AdvanceTime(1.0);
    turns(1);
    movie()->ScriptFinish(0);
}

TEST_F(ChannelVideoPlayerTest, APlatformPlayerThatOutlivesTheAdapterNoLongerCallsIt)
{
    make(&m_recorder);
    // This second reference keeps the platform player alive when the adapter is released in the
    // next line. The adapter must take itself off as listener while it is being destroyed.
    lang::Ptr<pf::VideoPlayer> platform(&m_player->platformPlayer());
    m_player = nullptr;
    // Under AddressSanitizer a listener left behind would be a use after free here.
    platform->setCuePoints({{"quartile", "Q25", 1.0f}});
    // The cue point at 1 second lies before 2, so the check has something to report. The recorder
    // is still alive, and an event that got through would show up in it.
    platform->impl().checkCuePoints(2.0f);
    platform->impl().notifyCloseButtonPressed();
    EXPECT_TRUE(m_recorder.events.empty());
}

} // namespace
