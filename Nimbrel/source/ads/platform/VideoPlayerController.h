#pragma once
// The full-screen video player of video ads: it loads the video (a web address or a file of the ads
// content cache), presents itself, plays, drives the overlay, signals the tracking events ("Impression",
// "start", the quartiles, "complete" or "Error" once per presentation, "skip"), shows the end card after
// the video and reports the end when it has left the screen. Main thread only.
#include "Nimbrel/source/ads/platform/VideoOverlay.h"
#include "Nimbrel/source/ads/platform/WebViewControllerDelegate.h"
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn::ads
{

class CRVWebViewController;

// A video that has not become observable this long after its asset loaded fails.
constexpr double kVideoLoadTimeoutSeconds = 10.0;
// The overlay's updates while playing.
constexpr double kVideoObserverSeconds = 1.0;
// The default percent at or above which an end counts as complete.
constexpr float kDefaultCompletionThreshold = 96.0f;
// The folder of the ads content cache, whose files the player plays.
constexpr const char* kAdsContentCacheFolder = "tazelAdsCache";

class CRVVideoPlayerControllerDelegate
{
public:
    virtual void onVideoEnded(bool error, float percent) = 0;
    virtual void onCustomControlClicked(const std::string& control, float percent) = 0;
    virtual void onVideoTrackEvent(const std::string& event) = 0;
    virtual void onEndCardReady(bool ready) = 0;
    virtual void onEndCardClick(const std::string& url) = 0;
    virtual void onEndCardTrackEvent(const std::string& type, const std::string& eventId) = 0;

protected:
    ~CRVVideoPlayerControllerDelegate() = default;
};

// A loading indicator: shown while it runs.
class AdsSpinner : public ak::View
{
public:
    AdsSpinner() : ak::View(ak::Rect{{0, 0}, {37, 37}}) { hidden = true; }
    void startAnimating()
    {
        animating = true;
        hidden = false;
    }
    void stopAnimating()
    {
        animating = false;
        hidden = true;
    }
    bool animating = false;
};

// The controller's view: black, its layer showing the player.
class CRVVideoPlayerView : public ak::View
{
public:
    explicit CRVVideoPlayerView(ak::Rect frame) : ak::View(frame) {}
    std::string backgroundColor = "black";
    std::shared_ptr<ak::AVPlayer> player;
    std::string videoGravity;
};

class CRVVideoPlayerController : public ak::ViewController,
                                 public AdsVideoOverlayDelegate,
                                 public CRVWebViewControllerDelegate
{
public:
    static std::shared_ptr<CRVVideoPlayerController> initWithDelegate(CRVVideoPlayerControllerDelegate* delegate);
    ~CRVVideoPlayerController() override;

    // Mode 2 shows the overlay, configured by the UI properties; any other mode removes it.
    void setMode(int mode, const std::string& properties);
    void loadEndCard(const std::string& content, const std::string& standard);
    // A web address, or a file of the ads content cache (a path or a file URL); false for anything else,
    // and while a load runs or a video is ready.
    bool load(const std::string& path);
    void present();
    void dismiss();
    void resetDelegate() { _delegate = nullptr; }

    // A tap on the video (not on a control).
    void handleTap();

    // Inspection (tests).
    int32_t loadState() const { return _loadState; }
    bool presented() const { return _presented; }
    bool playing() const { return _playing; }
    float videoCompletionThreshold() const { return _videoCompletionThreshold; }
    int32_t autoHideEndCard() const { return _autoHideEndCard; }
    AdsVideoOverlay* overlay() const { return _overlay.get(); }
    CRVWebViewController* endCard() const { return _webView.get(); }
    bool endCardIsVisible() const { return _endCardIsVisible; }
    const AdsSpinner& spinner() const { return *_spinner; }
    ak::AVPlayer* player() const { return _player.get(); }
    float percentCompleted() const;

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewDidLayoutSubviews() override;
    uint32_t SupportedInterfaceOrientations() override;
    bool ShouldAutorotate() override { return true; }
    bool PrefersStatusBarHidden() override { return true; }

    // The overlay's buttons.
    void onSkipped() override;
    void onLinkTapped() override;
    // The end card's reports: its page loaded or not, a link, a tracking call of the page, and its leaving
    // (the player under it shows again). Expansion and the card's own videos are not reported.
    void onWebViewPageLoaded(bool success) override;
    void onWebViewLinkClicked(const std::string& url) override;
    void onTazelTrackEvent(const std::string& type, const std::string& eventId) override;
    void onWebViewHidden() override;
    void onWebViewExpanded() override {}
    void onWebViewCollapsed() override {}
    void onVideoEnded(const std::string&, float) override {}
    void onVideoStarted() override {}

private:
    CRVVideoPlayerController() = default;
    void loadView();
    void startLoading(const std::string& url);
    void assetLoaded(const std::shared_ptr<ak::AVURLAsset>& asset);
    void itemStatusChanged();
    void rateChanged();
    void cancelLoadTimeout();
    void failLoad();
    void startPlaying();
    void doUpdate();
    void playEnded(bool failed);
    void handleVideoEnd(bool error, bool skip, int32_t percent);
    void presentEndCard();
    void destroyEndCard();
    void fullyStop();
    void detachOverlay();
    void signal(const std::string& event);
    bool isTransitioning() const { return _isBeingPresentedOrDismissed; }

    CRVVideoPlayerControllerDelegate* _delegate = nullptr;
    std::shared_ptr<ak::AVPlayer> _player;
    std::shared_ptr<ak::AVPlayerItem> _playerItem;
    ak::AVPlayer::ObserverToken _timer = 0;
    std::shared_ptr<AdsSpinner> _spinner;
    std::shared_ptr<AdsVideoOverlay> _overlay;
    std::shared_ptr<CRVWebViewController> _webView;
    bool _presented = false;
    bool _isBeingPresentedOrDismissed = false;
    bool _shouldDismissWhenVisible = false;
    bool _playing = false;
    bool _showEndCard = false;
    bool _endCardIsVisible = false;
    bool _completedEmitted = false;
    int32_t _quartile = 0;
    float _videoCompletionThreshold = kDefaultCompletionThreshold;
    int32_t _autoHideEndCard = 0;
    int32_t _percentCompletedAtPlayEnd = 0;
    std::function<void()> _onVideoEndedCallback;
    int32_t _loadState = 0;

    std::shared_ptr<CRVVideoPlayerView> _playerView;
    std::vector<ak::NotificationCenter::Token> _notifications;
    // The pending load timeout and asset completion belong to one load: a newer load or a stop drops them.
    std::shared_ptr<bool> _loadTimeout;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace hxn::ads
