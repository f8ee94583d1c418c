// The video player: playlist, cue points and extras of the core, and the presenter's loading, retry,
// finish reasons, overlays and hiding, over the headless movie player.
#include "Vortel/modules/pf/VTVideoPlayerDelegate.h"
#include "Vortel/modules/pf/tests/VideoTestSupport.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "platform/appkit/GestureRecognizers.h"
#include "platform/appkit/MediaPlayer.h"

#include <functional>
#include <initializer_list>
#include <limits>

namespace
{

using videotest::Recorder;

class PfVideoTest : public wvtest::WebViewFixture
{
protected:
    void SetUp() override
    {
        WebViewFixture::SetUp();
        m_player = lang::Ptr<pf::VideoPlayer>(new pf::VideoPlayer);
        m_player->addListener(&m_recorder);
        m_player->addListener(&m_recorder);
        m_player->addListener(nullptr);
    }
    void TearDown() override
    {
        m_player = nullptr;
        WebViewFixture::TearDown();
    }
    ak::MoviePlayerController* movie() { return presenter() ? presenter()->player() : nullptr; }
    VTVideoPlayerDelegate* presenter() { return m_player->impl().presenter(); }
    void writePng(const std::string& name, int w, int h)
    {
        // A PNG header is enough for the sizes: signature and IHDR.
        std::string b = "\x89PNG\r\n\x1a\n";
        b += std::string("\0\0\0\x0dIHDR", 8);
        for (int v : {w, h})
            for (int s = 24; s >= 0; s -= 8)
                b += char((v >> s) & 0xFF);
        b += std::string("\x08\x06\0\0\0", 5);
        // The chunk's CRC over its type and data.
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 12; i < b.size(); ++i)
        {
            crc ^= uint8_t(b[i]);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int s = 24; s >= 0; s -= 8)
            b += char((crc >> s) & 0xFF);
        write(name + ".png", b);
    }

    Recorder m_recorder;
    lang::Ptr<pf::VideoPlayer> m_player;
};

// A listener that, when told of a pause, runs an action of the test (removing itself or another and
// freeing it, as a game's listener does when its screen closes).
struct PauseAction final : Recorder
{
    std::function<void()> action;
    void onVideoPaused(pf::VideoPlayer* player, float t) override
    {
        Recorder::onVideoPaused(player, t);
        if (action)
            action();
    }
};
struct Plain final : Recorder
{
};

// Each listener still on the player is told once, whatever the ones told before it removed: one that
// removes itself does not make the next one be skipped or told twice, and one removed (and freed) by an
// earlier listener is not told at all.
TEST_F(PfVideoTest, AListenerMayRemoveItselfOrAnotherWhileItIsTold)
{
    m_player->removeListener(&m_recorder);
    auto* self = new PauseAction;
    auto* next = new Plain;
    auto* remover = new PauseAction;
    auto* removed = new Plain;
    auto* last = new Plain;
    for (pf::VideoPlayerListener* l :
         std::initializer_list<pf::VideoPlayerListener*>{self, next, remover, removed, last})
        m_player->addListener(l);
    std::vector<std::string>* nextEvents = &next->events;
    self->action = [this, self]
    {
        m_player->removeListener(self);
        delete self;
    };
    remover->action = [this, &removed]
    {
        m_player->removeListener(removed);
        delete removed;
        removed = nullptr;
    };
    m_player->impl().notifyPaused(1.0f);
    EXPECT_EQ(*nextEvents, std::vector<std::string>{"paused 1"});
    EXPECT_EQ(remover->events, std::vector<std::string>{"paused 1"});
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(last->events, std::vector<std::string>{"paused 1"});
    remover->action = nullptr;
    m_player->impl().notifyResumed(2.0f);
    EXPECT_EQ(last->events, (std::vector<std::string>{"paused 1", "resumed 2"}));
    for (pf::VideoPlayerListener* l : std::initializer_list<pf::VideoPlayerListener*>{next, remover, last})
        m_player->removeListener(l);
    delete next;
    delete remover;
    delete last;
}

TEST_F(PfVideoTest, CorePlaylistCuePointsAndExtras)
{
    pf::VideoPlayerImpl& impl = m_player->impl();
    EXPECT_FALSE(impl.start()); // empty playlist
    EXPECT_TRUE(m_player->addExtraButton("a", "img", 0));
    EXPECT_FALSE(m_player->addExtraButton("a", "img", 1));
    EXPECT_FALSE(m_player->addExtraButton("b", "img", 0));
    EXPECT_EQ(impl.extraButtons().size(), 1u);

    m_player->setCuePoints(
        {{"t", "one", 1.0f}, {"t", "two", 2.0f}, {"t", "three", 2.0f}, {"t", "four", 3.0f}});
    impl.checkCuePoints(2.05f);
    impl.checkCuePoints(2.5f);
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"cues one@1 two@2 three@2"});

    // Looping: the end of the last item starts the first again.
    write("a.mp4", "x");
    impl.setPlaylist({{"file:a.mp4", 2, 0}});
    impl.setLooping(true);
    m_recorder.events.clear();
    impl.start();
    impl.onVideoFinished(0, 1, 1);
    EXPECT_EQ(m_recorder.events,
              (std::vector<std::string>{"will file:a.mp4", "finished file:a.mp4 0 1 1", "will file:a.mp4"}));
}

// The points are kept in time order behind a cursor: whatever order they come in, each is reported once,
// the ones one poll reaches in the order they were given, a NaN time never, and a new list starts over.
TEST_F(PfVideoTest, CuePointsOutOfTimeOrderReportOnceInListOrder)
{
    pf::VideoPlayerImpl& impl = m_player->impl();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m_player->setCuePoints({{"t", "late", 5.0f},
                            {"t", "never", nan},
                            {"t", "b", 2.0f},
                            {"t", "a", 1.0f},
                            {"t", "b2", 2.0f},
                            {"t", "start", 0.0f}});
    struct Poll
    {
        float time;
        std::vector<std::string> events;
    };
    const Poll polls[] = {
        {nan, {}},
        {-1.0f, {}},
        {0.0f, {"cues start@0"}},
        {0.5f, {}},
        {2.0f, {"cues b@2 a@1 b2@2"}},
        {2.0f, {}},
        {1.0f, {}},
        {1e9f, {"cues late@5"}},
        {std::numeric_limits<float>::infinity(), {}},
    };
    for (const Poll& p : polls)
    {
        m_recorder.events.clear();
        impl.checkCuePoints(p.time);
        EXPECT_EQ(m_recorder.events, p.events) << "poll at " << p.time;
    }
    m_player->setCuePoints({{"t", "again", 1.0f}});
    m_recorder.events.clear();
    impl.checkCuePoints(3.0f);
    EXPECT_EQ(m_recorder.events, std::vector<std::string>{"cues again@1"});
    m_player->clearCuePoints();
    m_recorder.events.clear();
    impl.checkCuePoints(1e9f);
    EXPECT_TRUE(m_recorder.events.empty());
}

TEST_F(PfVideoTest, MissingBundleFileIsReason6AndEndsThePlaylist)
{
    m_player->setVideo("file:intro.mp4", 0);
    m_player->play();
    EXPECT_EQ(m_recorder.events, (std::vector<std::string>{"will file:intro.mp4",
                                                           "finished file:intro.mp4 6 0 0", "playlist 1"}));
    EXPECT_EQ(presenter(), nullptr);
}

TEST_F(PfVideoTest, StallRetriesOnceThenReason4)
{
    write("intro.mp4", "x");
    m_player->setVideo("file:intro.mp4", 0);
    m_player->play();
    ASSERT_NE(movie(), nullptr);
    EXPECT_EQ(movie()->ContentURL(), "file://" + (m_bundle / "intro.mp4").string());
    movie()->ScriptLoadState(ak::kMovieLoadStateStalled);
    EXPECT_TRUE(presenter()->indicatorAnimating());
    m_backend->AdvanceTime(19.9);
    turns(1);
    EXPECT_EQ(presenter()->playbackRetries(), 0);
    m_backend->AdvanceTime(0.2);
    turns(1);
    EXPECT_EQ(presenter()->playbackRetries(), 1);
    m_backend->AdvanceTime(39.9);
    turns(1);
    EXPECT_EQ(m_recorder.events.size(), 1u);
    m_backend->AdvanceTime(0.2);
    turns(1);
    EXPECT_EQ(m_recorder.events.back(), "playlist 1");
    EXPECT_EQ(m_recorder.events[1], "finished file:intro.mp4 4 0 0");
}

// Extras reach a presenter only when a play makes it: a button added after show or after the first play
// waits for the presenter of a later play (after a close), and a presenter made by show has none.
TEST_F(PfVideoTest, ExtrasReachOnlyAPresenterThatAPlayMakes)
{
    write("v.mp4", "x");
    writePng("btn", 30, 30);
    writePng("layer", 40, 20);
    m_player->addExtraButton("early", "btn", 1);
    m_player->show();
    ASSERT_NE(presenter(), nullptr);
    EXPECT_TRUE(presenter()->extraButtons().empty());
    EXPECT_TRUE(presenter()->extraLayers().empty());
    m_player->setVideo("file:v.mp4", 0);
    m_player->play(); // the presenter made by show stays, still without the extras
    EXPECT_TRUE(presenter()->extraButtons().empty());
    m_player->close();
    EXPECT_EQ(presenter(), nullptr);

    m_player->play();
    ASSERT_NE(presenter(), nullptr);
    ASSERT_EQ(presenter()->extraButtons().size(), 1u);
    m_player->addExtraButton("late", "btn", 2);
    m_player->addExtraLayer("layer", 4, "text", "", 3.0f, 0);
    m_player->play();
    EXPECT_EQ(presenter()->extraButtons().size(), 1u);
    EXPECT_TRUE(presenter()->extraLayers().empty());
    m_player->close();

    m_player->play();
    ASSERT_NE(presenter(), nullptr);
    EXPECT_EQ(presenter()->extraButtons().size(), 2u);
    EXPECT_EQ(presenter()->extraLayers().size(), 1u);
}

TEST_F(PfVideoTest, FinishReasons)
{
    write("v.mp4", "x");
    struct Case
    {
        int reason;
        const char* domain;
        int code;
        int expected;
    };
    for (const Case& c : {Case{1, "", 0, 6}, Case{1, "MediaPlayerErrorDomain", -1009, 4},
                          Case{1, "Other", -1009, 6}, Case{2, "", 0, 2}, Case{0, "", 0, 0}})
    {
        m_recorder.events.clear();
        m_player->setVideo("file:v.mp4", 0);
        m_player->play();
        ASSERT_NE(movie(), nullptr);
        movie()->ScriptFinish(c.reason, c.domain, c.code);
        ASSERT_GE(m_recorder.events.size(), 2u);
        EXPECT_EQ(m_recorder.events[1], "finished file:v.mp4 " + std::to_string(c.expected) + " 0 0")
            << c.reason;
    }
}

TEST_F(PfVideoTest, OverlaysCloseButtonAndHiding)
{
    write("v.mp4", "x");
    writePng("layer", 40, 20);
    writePng("btn", 30, 30);
    m_player->addExtraButton("buy", "btn", 2);
    m_player->addExtraLayer("layer", 4, "text", "", 3.0f, 0);
    m_player->addExtraLayer("layer", 8, "text", "", 3.0f, 0);
    m_player->setVideo("file:v.mp4", 0);
    m_player->play();
    VTVideoPlayerDelegate& p = *presenter();
    EXPECT_EQ(p.closeButton().Frame().origin.x, 375 - 74);
    EXPECT_EQ(p.closeButton().Frame().size.width, 64);
    EXPECT_EQ(p.closeButton().title, "x");
    EXPECT_EQ(p.closeButton().fontSize, 32);
    ASSERT_EQ(p.extraLayers().size(), 2u);
    EXPECT_EQ(p.extraLayers()[0]->Frame().origin.x, (375 - 40) / 2.0);
    EXPECT_EQ(p.extraLayers()[0]->Frame().origin.y, 68);
    EXPECT_EQ(p.extraLayers()[1]->Frame().origin.x, 375 - 40 - 10);
    EXPECT_EQ(p.extraLayers()[1]->Frame().origin.y, 667 - 20);
    ASSERT_EQ(p.extraButtons().size(), 1u);
    EXPECT_EQ(p.extraButtons()[0]->Frame().size.width, 30);

    m_player->show();
    movie()->ScriptDuration(30);
    movie()->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    EXPECT_EQ(m_recorder.events.back(), "started file:v.mp4");
    ExtraOverlay& button = *p.extraButtons()[0];
    EXPECT_EQ(button.alpha(), 1);
    // First disappearance 8 s after showing; after a tap shows it again, 5 s.
    m_backend->AdvanceTime(7.9);
    turns(1);
    EXPECT_EQ(button.alpha(), 1);
    m_backend->AdvanceTime(0.2);
    turns(1);
    m_backend->AdvanceTime(0.5);
    EXPECT_EQ(button.alpha(), 0);
    // A double tap does nothing; a single tap on the player's view shows the buttons again.
    EXPECT_EQ(ak::TapGestureRecognizer::Tap(*movie()->GetView(), 2), 1);
    EXPECT_EQ(button.alpha(), 0);
    EXPECT_EQ(ak::TapGestureRecognizer::Tap(*movie()->GetView(), 1), 1);
    EXPECT_EQ(button.alpha(), 1);
    m_backend->AdvanceTime(4.9);
    turns(1);
    EXPECT_EQ(button.alpha(), 1);
    m_backend->AdvanceTime(0.2);
    turns(1);
    EXPECT_FALSE(button.timerPending());
    // Pausing keeps the buttons (timers cancelled).
    p.onTap();
    m_player->pause();
    EXPECT_TRUE(m_player->isPaused());
    EXPECT_FALSE(button.timerPending());
    m_player->resume();
    EXPECT_TRUE(button.timerPending());
    p.onButtonPressed(button);
    EXPECT_EQ(m_recorder.events.back(), "button buy");

    // The close button: reported, the backing view shrinks to 1 x 1 over 0.3 s and leaves.
    ASSERT_NE(p.underView().Superview(), nullptr);
    std::shared_ptr<ak::ViewController> keep = p.shared_from_this();
    p.closeButtonClicked();
    EXPECT_EQ(m_recorder.events.back(), "close");
    EXPECT_EQ(p.underView().Frame().size.width, 1);
    m_backend->AdvanceTime(0.31);
    turns(1);
    EXPECT_EQ(p.underView().Superview(), nullptr);
    EXPECT_EQ(p.underView().Frame().size.width, 375);
}

// A listener that closes the player when a cue point is reached (a mid-roll advertisement does): the
// presenter goes away inside its own cue-point tick.
TEST_F(PfVideoTest, ClosingThePlayerFromACuePointReport)
{
    struct Closer : Recorder
    {
        void onCuePointsReached(pf::VideoPlayer* player, const std::vector<CuePoint>& points) override
        {
            Recorder::onCuePointsReached(player, points);
            player->close();
        }
    } closer;
    m_player->addListener(&closer);
    write("v.mp4", "x");
    m_player->setVideo("file:v.mp4", 0);
    m_player->setCuePoints({{"midroll", "M", 1.0f}});
    m_player->play();
    ASSERT_NE(movie(), nullptr);
    movie()->ScriptDuration(30);
    movie()->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    m_backend->AdvanceTime(1.05);
    turns(1);
    EXPECT_EQ(closer.events.back(), "cues M@1");
    EXPECT_EQ(presenter(), nullptr);
    m_player->removeListener(&closer);
}

} // namespace
