#pragma once
// The rich-media web view's controller: one headless web view laid out as a banner or over the whole
// screen, presented and dismissed with animations, with a close button, the close-button and auto-hide
// timers, the bridge script evaluated before each load, the page's "js-call:" commands carried out and
// events sent back to the page. A second controller shows the second part of a two-part MRAID expansion.
// A video the page starts plays in a full-screen video player whose listener the controller is. Main
// thread only.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/VideoPlayerController.h"
#include "Nimbrel/source/ads/platform/WebViewControllerDelegate.h"
#include "platform/appkit/PushButton.h"
#include "platform/appkit/UIKit.h"
#include "platform/webview/WebView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hxn::ads
{

enum RichMediaStandard : int32_t
{
    kRichMediaHtml = 0,
    kRichMediaTazel = 1,
    kRichMediaMraid = 2,
};

enum MraidState : int32_t
{
    kMraidLoading = 0,
    kMraidDefault = 1,
    kMraidExpanded = 2,
    kMraidResized = 3,
    kMraidHidden = 4,
};
const char* mraidStateName(int32_t state);

enum WebViewAnimation : int32_t
{
    kAnimationSlide = 0,
    kAnimationFade = 1,
    kAnimationFadeIn = 2,
    kAnimationNone = 3,
};

// Animation times in seconds.
constexpr double kSlideSeconds = 0.7;
constexpr double kFadeSeconds = 0.3;
constexpr double kCloseButtonFadeSeconds = 0.1;
// How recent a tap in the view must be for the page to open a link or an expansion page.
constexpr double kUserActivationSeconds = 1.0;

class CRVWebViewController : public ak::ViewController,
                             public wv::WebViewDelegate,
                             public CRVVideoPlayerControllerDelegate
{
public:
    static std::shared_ptr<CRVWebViewController> initWithDelegate(CRVWebViewControllerDelegate* delegate,
                                                                  bool newsFeed);
    static std::shared_ptr<CRVWebViewController> initEndCardWithDelegate(CRVWebViewControllerDelegate* delegate);
    ~CRVWebViewController() override;

    void setDelegate(CRVWebViewControllerDelegate* delegate) { m_delegate = delegate; }
    // The banner's rectangle in pixels: the controller no longer fills the screen nor gets a close button.
    void setX(double x, double y, double w, double h);
    void setScale(double scale);
    void setUIProperties(const std::string& json);
    void setRichMediaStandard(const std::string& name);
    void load(const std::string& url);
    void loadHTML(const std::string& html, const std::string& baseUrl);
    void reload();
    // Over the current controller (full screen) or on the root controller's view (banner).
    void present();
    void present(ak::ViewController* presenter, std::function<void()> completion);
    void dismissAnimated(bool animated);
    // Takes a banner's view out of its superview; nothing for a full-screen controller.
    void removeViewFromSuperview();
    bool visible() const;

    // The close button's action, and the second part's report to the first.
    void onCloseClicked();
    void mraidSecondPartClosed();
    void mraidLoadSecondPart(const std::string& url, CRVWebViewController* firstPart, bool customClose);

    // The video player's reports (a video started from the page); the end-card reports are not used here.
    void onVideoEnded(bool error, float percentCompleted) override;
    void onCustomControlClicked(const std::string& control, float percentCompleted) override;
    void onVideoTrackEvent(const std::string& event) override;
    void onEndCardReady(bool) override {}
    void onEndCardClick(const std::string&) override {}
    void onEndCardTrackEvent(const std::string&, const std::string&) override {}

    // Runs a "js-call:" command as an MRAID command.
    void mraidProcessCommand(std::string_view command);
    // Sends a script to the page; asynchronous wraps it to run after the current turn.
    void executeJavaScript(const std::string& script, bool asynchronous);
    void doLayout();
    // Test hook: the user taps the page (the handler script is the page's own); the tap also stops the
    // auto-hide timer.
    void tap(const std::string& handlerScript);

    // Records (tests and the video player read them).
    wv::WebView& webView() const { return *m_webView; }
    const std::shared_ptr<ak::PushButton>& closeButton() const { return m_closeButton; }
    // The close button's image, "" for an invisible tap area.
    const std::string& closeButtonImage() const { return m_closeButtonImage; }
    double closeButtonAlpha() const;
    bool closeButtonTimerPending() const { return m_closeButtonTimer != 0; }
    bool hideTimerPending() const { return m_hideTimer != 0; }
    bool fullScreen() const { return m_fullScreen; }
    bool closable() const { return m_closable; }
    bool isEndCard() const { return m_isEndCard; }
    int32_t rms() const { return m_rms; }
    int32_t animation() const { return m_animation; }
    double closeButtonTimeoutSeconds() const { return m_closeButtonTimeoutSeconds; }
    double hideTimeoutSeconds() const { return m_hideTimeoutSeconds; }
    int32_t mraidState() const { return m_mraid.state; }
    int32_t closeGravity() const { return m_mraid.closeGravity; }
    bool customClose() const { return m_mraid.customClose; }
    bool scrollable() const { return m_scrollable; }
    CRVWebViewController* secondPart() const { return m_mraid.secondPart ? nullptr : m_secondPart.get(); }
    // The view's alpha and background as the last animation left them.
    double viewAlpha() const;
    const std::string& background() const { return m_background; }
    const std::string& lastAnimation() const { return m_lastAnimation; }
    const std::string& videoId() const { return m_videoId; }
    // The player of a video started from the page, while one is held.
    CRVVideoPlayerController* videoPlayer() const { return m_videoPlayer.get(); }

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewDidLayoutSubviews() override { doLayout(); }
    // Orientation follows the root controller; the status bar is hidden.
    bool ShouldAutorotate() override;
    uint32_t SupportedInterfaceOrientations() override;
    bool PrefersStatusBarHidden() override { return true; }

    bool ShouldStartLoad(wv::WebView& view, const std::string& url, int navigationType) override;
    void DidFinishLoad(wv::WebView& view) override;
    void DidFailLoad(wv::WebView& view, const std::string& domain, int code) override;

private:
    CRVWebViewController() = default;
    void injectBindings();
    void mraidHandleClose();
    void mraidHandleExpand(const UrlArgs& args);
    void mraidHandleResize(const UrlArgs& args);
    void mraidHandleCustomClose(const UrlArgs& args);
    void mraidHandleOpen(const std::string& url);
    void mraidHandlePlayVideo(const std::string& url, const std::string& id, const std::string& link,
                              const std::string& linkId);
    void mraidFireStateChange(int32_t state);
    void mraidFirePositionChange();
    void mraidSetReadyState();
    void fireViewableChange(bool viewable);
    void collapseOnePart();
    void showCloseButtonAnimated(bool animated);
    void layoutCloseButton();
    void removeCloseButton();
    void setScrollable(bool scrollable) { m_scrollable = scrollable; }
    // Open and expand with a page need a recent tap in this view.
    bool userActivated(const char* command) const;
    void startCloseButtonTimer();
    void startHideTimer();
    void cancelTimer(uint64_t& timer) { timer = 0; }
    void releaseVideoPlayer();
    void setViewAlpha(double from, double to, double seconds);
    template <class F> uint64_t after(double seconds, F&& fn);

    CRVWebViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<wv::WebView> m_webView;
    std::shared_ptr<ak::PushButton> m_closeButton;
    std::string m_closeButtonImage;
    double m_closeButtonAlphaFrom = 1, m_closeButtonAlphaTo = 1, m_closeButtonAlphaStart = 0,
           m_closeButtonAlphaSeconds = 0;
    double m_alphaFrom = 1, m_alphaTo = 1, m_alphaStart = 0, m_alphaSeconds = 0;
    std::string m_background = "clear";
    std::string m_lastAnimation;
    bool m_loaded = false;
    bool m_fullScreen = true;
    bool m_visibilityChangeExpected = false;
    bool m_dismissWhenVisible = false;
    bool m_isEndCard = false;
    bool m_closable = true;
    bool m_scrollable = false;
    bool m_bannerLeaving = false;
    double m_closeButtonTimeoutSeconds = 0;
    uint64_t m_closeButtonTimer = 0;
    double m_hideTimeoutSeconds = 0;
    uint64_t m_hideTimer = 0;
    bool m_hideTapRecognizer = false;
    std::function<void()> m_presentCompletion;
    uint64_t m_nextTimer = 1;
    int32_t m_rms = kRichMediaHtml;
    int32_t m_animation = kAnimationSlide;
    struct Mraid
    {
        int32_t state = kMraidLoading;
        int32_t closeGravity = 5;
        ak::Rect frame;
        bool customClose = false;
        bool secondPart = false;
    } m_mraid;
    std::shared_ptr<CRVWebViewController> m_secondPart; // in a first part
    CRVWebViewController* m_firstPart = nullptr;         // in a second part
    std::shared_ptr<CRVVideoPlayerController> m_videoPlayer;
    std::string m_videoId, m_videoLink, m_videoLinkId;
};

} // namespace hxn::ads
