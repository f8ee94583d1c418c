#pragma once
// The platform presenter of the video player: plays one video at a time with the system movie player in a
// full-screen backing view, with a loading indicator, a close button, extra buttons and timed image layers;
// retries a slow load once and reports every event to its observer.
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>
#include <vector>

namespace ak
{
class MoviePlayerController;
class TapGestureRecognizer;
struct Notification;
} // namespace ak

namespace pf
{
class VideoPlayerImplBase;
}

// A cancellable one-shot timer on the main run loop.
class VTTimer
{
public:
    ~VTTimer() { cancel(); }
    void schedule(double seconds, std::function<void()> fn);
    void cancel();
    bool pending() const { return m_valid && *m_valid; }

private:
    std::shared_ptr<bool> m_valid;
};

// An alpha value animated on the platform clock.
struct VTFade
{
    double from = 1, to = 1, start = 0, duration = 0;
    double value() const;
    void set(double alpha) { from = to = alpha, duration = 0; }
    void animate(double target, double seconds);
};

// The backing view: touches on it go no further.
class VTVideoPlayerView : public ak::View
{
public:
    using ak::View::View;
    void TouchesBegan(const ak::TouchSet&, const ak::Event&) override {}
    void TouchesMoved(const ak::TouchSet&, const ak::Event&) override {}
    void TouchesEnded(const ak::TouchSet&, const ak::Event&) override {}
    void TouchesCancelled(const ak::TouchSet&, const ak::Event&) override {}
};

// The close button's records: frame, title or images.
class VTCloseButton : public ak::View
{
public:
    using ak::View::View;
    std::string title;
    double fontSize = 0;
    std::string image;
    std::string highlightedImage;
};

// What extra buttons (8 s to disappear the first time, 5 s after) and layers (their own duration) share:
// they fade out on their timers.
class ExtraOverlay : public ak::View
{
public:
    ExtraOverlay(ak::Rect frame, std::string image, bool button, float seconds);
    ~ExtraOverlay() override { cancelTimer(); }
    void setVisibility(int visible, bool withTimer);
    void switchVisibilityWithTimer(bool withTimer);
    void startTimer();
    void cancelTimer() { m_disappearTimer.cancel(); }
    void onTimeout();
    double alpha() const { return m_alpha.value(); }
    bool timerPending() const { return m_disappearTimer.pending(); }

    const std::string image;
    const bool isButton;
    std::string buttonId;
    float durationInSeconds;

private:
    bool m_timerInitiated = false;
    VTFade m_alpha;
    VTTimer m_disappearTimer;
};

// An extra button: pressing it reports its id.
class ExtraButton : public ExtraOverlay
{
public:
    ExtraButton(ak::Rect frame, std::string image, std::string id)
        : ExtraOverlay(frame, std::move(image), true, 0.0f)
    {
        buttonId = std::move(id);
    }
};

// A timed image layer.
class ExtraLayer : public ExtraOverlay
{
public:
    ExtraLayer(ak::Rect frame, std::string image, float seconds)
        : ExtraOverlay(frame, std::move(image), false, seconds)
    {
    }
};

class VTVideoPlayerDelegate : public ak::ViewController
{
public:
    // initWithObserver:
    explicit VTVideoPlayerDelegate(pf::VideoPlayerImplBase* observer);
    ~VTVideoPlayerDelegate() override;

    void playMovieAtURL(const std::string& url, pf::VideoPlayerImplBase* observer, bool userControl,
                        float startPos);
    void firstAttempt() { m_playbackRetries = 0; }
    void showThePlayer();
    void hideThePlayer();
    void closePlayer();
    void pause();
    void resume();
    bool isPaused() const;
    void addExtraButtonWithIdentifier(const std::string& id, const std::string& image, int position);
    void addExtraLayer(const std::string& image, const std::string& text, int position, float seconds);
    void closeVideo();

    // User actions.
    void closeButtonClicked();
    void onButtonPressed(ExtraOverlay& button);
    void onTap();

    // Inspection (tests).
    ak::MoviePlayerController* player() const { return m_player.get(); }
    VTVideoPlayerView& underView() const { return *m_underView; }
    VTCloseButton& closeButton() const { return *m_closeButton; }
    bool indicatorAnimating() const { return m_activityAnimating; }
    bool underViewHidden() const { return m_underViewHidden; }
    double underViewAlpha() const { return m_underAlpha.value(); }
    const std::vector<std::shared_ptr<ExtraOverlay>>& extraButtons() const { return m_extraButtons; }
    const std::vector<std::shared_ptr<ExtraOverlay>>& extraLayers() const { return m_extraLayers; }
    int playbackRetries() const { return m_playbackRetries; }

private:
    void checkLoadState();
    void checkLoadStateTimeout();
    void moviePlayBackDidFinish(const ak::Notification& n);
    void moviePlaybackStateDidChange();
    void observe();
    void stopObserving();
    void disposePlayer();
    void checkCuePoints();
    void startCueTimer();
    void becameActive();
    float position() const;
    float duration() const;

    pf::VideoPlayerImplBase* m_observer;
    std::shared_ptr<ak::MoviePlayerController> m_player;
    std::shared_ptr<VTVideoPlayerView> m_underView;
    std::shared_ptr<ak::View> m_activityIndicator;
    bool m_activityAnimating = false;
    std::shared_ptr<VTCloseButton> m_closeButton;
    VTTimer m_checkLoadingStatusTimeout;
    VTTimer m_cuePointTimer;
    std::string m_path;
    float m_startPositionSeconds = 0;
    bool m_playingStartedCallbackCalled = false;
    bool m_underViewHidden = true;
    bool m_enableUserControl = false;
    int m_playbackRetries = 0;
    std::vector<std::shared_ptr<ExtraOverlay>> m_extraLayers;
    std::vector<std::shared_ptr<ExtraOverlay>> m_extraButtons;
    std::shared_ptr<ak::TapGestureRecognizer> m_tapGes;
    std::shared_ptr<ak::TapGestureRecognizer> m_doubleTapGes;
    VTFade m_underAlpha;
    VTTimer m_hideEnd;
    std::vector<uint64_t> m_observers;
};
