/*
 * Loads one video, shows it full screen with an optional overlay and end card, and reports its
 * events and end to the delegate. _loadState drives it: 0 nothing loaded, 1 loading, 2 ready, 3
 * failed. Whichever of readiness and present() comes second calls startPlaying(). An end, a skip
 * or a failure on screen goes through handleVideoEnd(), which opens a ready end card or stores the
 * end report and dismisses; ViewDidDisappear() then stops the player and delivers the report. An
 * end during a transition waits in _shouldDismissWhenVisible until ViewDidAppear().
 */
#include "Nimbrel/source/ads/platform/VideoPlayerController.h"

#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/MraidCommands.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/GestureRecognizers.h"
#include "platform/appkit/Presenter.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <limits>

namespace hxn::ads
{

namespace
{

constexpr const char* kPlayerTag = "Ads/VideoPlayer";

// A file of the ads content cache's folder (a path or a file URL), as a file URL with its absolute path.
std::optional<std::string> cachedFileUrl(const std::string& path)
{
    // Only a file URL is percent-decoded; in a plain path "%20" is part of the name.
    const std::string file = path.rfind("file://", 0) == 0 ? percentDecode(path.substr(7)) : path;
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(io::CacheFileSystem::abspath(kAdsContentCacheFolder), ec);
    if (ec || file.empty())
        return std::nullopt;
    // Links and ".." are resolved before the comparison: with the folder /c/ads, /c/ads/../x.mp4
    // becomes /c/x.mp4 and is refused.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(file, ec);
    if (ec)
        return std::nullopt;
    // The closing slash keeps sibling folders out: /c/ads2/v.mp4 does not start with /c/ads/. The
    // size test also refuses the folder itself.
    const std::string prefix = folder.string() + "/";
    const std::string absolute = resolved.string();
    if (absolute.size() <= prefix.size() || absolute.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return AdsUtils::stringToURL(absolute);
}

uint32_t landscapeMask()
{
    return (1u << ak::kOrientationLandscapeLeft) | (1u << ak::kOrientationLandscapeRight);
}

} // namespace

// Builds the view at once, so setMode() and present() can rely on _playerView. The delegate is a
// plain pointer: its owner must call resetDelegate() before it goes.
std::shared_ptr<CRVVideoPlayerController> CRVVideoPlayerController::initWithDelegate(
    CRVVideoPlayerControllerDelegate* delegate)
{
    std::shared_ptr<CRVVideoPlayerController> c(new CRVVideoPlayerController());
    c->_delegate = delegate;
    c->_videoCompletionThreshold = kDefaultCompletionThreshold;
    c->_autoHideEndCard = 0;
    c->loadView();
    return c;
}

// fullyStop() comes before detachOverlay() because it still tells the overlay that playback has
// ended.
CRVVideoPlayerController::~CRVVideoPlayerController()
{
    *_alive = false;
    if (_playerView)
        ak::TapGestureRecognizer::RemoveAllFrom(*_playerView);
    cancelLoadTimeout();
    fullyStop();
    detachOverlay();
    destroyEndCard();
}

void CRVVideoPlayerController::loadView()
{
    const ak::Size screen = ak::Screen::Main() ? ak::Screen::Main()->boundsSize : ak::Size{480, 320};
    _playerView = std::make_shared<CRVVideoPlayerView>(ak::Rect{{0, 0}, screen});
    // A tap on the video itself (the overlay's buttons take their own) toggles the progress bar.
    ak::TapGestureRecognizer::Attach(ak::TapGestureRecognizer::Create([this](ak::TapGestureRecognizer&) { handleTap(); }),
                                     *_playerView);
    if (!_spinner)
        _spinner = std::make_shared<AdsSpinner>();
    _playerView->AddSubview(_spinner);
    if (_overlay)
        _playerView->AddSubview(_overlay);
    SetView(_playerView);
    wantsFullScreenLayout = true;
    ViewDidLayoutSubviews();
}

void CRVVideoPlayerController::ViewDidLayoutSubviews()
{
    const ak::Rect bounds = _playerView->Bounds();
    if (_overlay)
        _overlay->setFrame(bounds);
    const ak::Size side = _spinner->Frame().size;
    // Rounded down to whole points: a 20 point spinner in a 667 point wide view starts at 323, not
    // 323.5.
    _spinner->SetFrame(ak::Rect{{std::floor((bounds.size.width - side.width) / 2),
                                 std::floor((bounds.size.height - side.height) / 2)},
                                side});
}

// The root controller's mask is used whole if it includes a landscape orientation. With a
// portrait-only root, or none, all orientations are allowed, so the video can still turn to
// landscape.
uint32_t CRVVideoPlayerController::SupportedInterfaceOrientations()
{
    if (ak::ViewController* root = AdsUtils::getRootViewController())
    {
        const uint32_t mask = root->SupportedInterfaceOrientations();
        if ((mask & landscapeMask()) != 0)
            return mask;
    }
    return ak::kOrientationMaskAll;
}

// Mode 2 is the one with an overlay, reused on later calls. Another mode removes it and returns
// before the properties are read, so the completion threshold and auto-hide time keep their
// earlier values.
void CRVVideoPlayerController::setMode(int mode, const std::string& properties)
{
    if (mode != 2)
    {
        detachOverlay();
        return;
    }
    if (!_overlay)
    {
        _overlay = AdsVideoOverlay::init();
        _overlay->setDelegate(this);
        _playerView->AddSubview(_overlay);
        ViewDidLayoutSubviews();
    }
    _overlay->setProperties(properties);
    if (properties.empty())
        return;
    try
    {
        const util::JSON p = util::JSON::parse(properties);
        // Percentages are cut to whole numbers: 79.9 becomes 79. A threshold stored here stays
        // even if the next value fails to read.
        if (const util::JSON* v = p.tryGet("videoCompletePercentage"))
            _videoCompletionThreshold = float(clampedWholePart(v->getDouble()));
        if (const util::JSON* v = p.tryGet("autoHideSeconds"))
            _autoHideEndCard = clampedWholePart(v->getDouble());
    }
    catch (const std::exception&)
    {
        // Properties that do not read change nothing more.
    }
}

void CRVVideoPlayerController::detachOverlay()
{
    if (!_overlay)
        return;
    // Cleared first, so an overlay that something else still holds no longer calls this
    // controller.
    _overlay->setDelegate(nullptr);
    _overlay->RemoveFromSuperview();
    _overlay.reset();
}

void CRVVideoPlayerController::loadEndCard(const std::string& content, const std::string& standard)
{
    destroyEndCard();
    _webView = CRVWebViewController::initEndCardWithDelegate(this);
    _webView->setRichMediaStandard(standard);
    if (standard == "mraid")
        _webView->loadHTML(content, "");
    else
        _webView->load(content);
    // The time comes from the last setMode() call; a later change does not reach this card. Zero
    // or less sends no properties.
    if (_autoHideEndCard > 0)
    {
        util::JSON properties(util::JSON::Type::Object);
        properties["autoHideSeconds"] = _autoHideEndCard;
        _webView->setUIProperties(properties.toString());
    }
}

// Without a card this just resets the two flags. The delegate is cleared first so that removing or
// dismissing the card does not call back into this controller.
void CRVVideoPlayerController::destroyEndCard()
{
    if (_webView)
    {
        _webView->setDelegate(nullptr);
        _webView->removeViewFromSuperview();
        // A card still on screen goes with its player.
        if (_webView->visible())
            _webView->dismissAnimated(false);
        _webView.reset();
    }
    _showEndCard = false;
    _endCardIsVisible = false;
}

// A new video is accepted when nothing is loaded or the last load failed; one that is loading or
// ready is left alone. A true result can still be followed by a failure, which sets _loadState to
// 3.
bool CRVVideoPlayerController::load(const std::string& path)
{
    if (_loadState != 0 && _loadState != 3)
        return false;
    // Only web addresses and the ads cache's own files are played: an ad names no other file.
    std::optional<std::string> url;
    if (path.find("://") != std::string::npos && path.rfind("file://", 0) != 0)
    {
        url = AdsUtils::stringToURL(path);
        if (url && !AdsUtils::isWebAddress(*url))
            url.reset();
    }
    else
        url = cachedFileUrl(path);
    if (!url)
    {
        LANG_LOG(kPlayerTag, lang::log::ERROR, "Failed to create an NSURL for the given resource");
        return false;
    }
    startLoading(*url);
    return true;
}

void CRVVideoPlayerController::startLoading(const std::string& url)
{
    _loadState = 1;
    auto asset = ak::AVURLAsset::Create(url);
    std::weak_ptr<bool> alive = _alive;
    // One flag per load, shared with the timeout. cancelLoadTimeout() sets it false, so a late
    // answer for an abandoned load is ignored, and a newer load has its own flag.
    auto load = std::make_shared<bool>(true);
    _loadTimeout = load;
    asset->LoadValuesAsynchronously({"tracks", "playable"},
                                    [this, alive, load, asset]
                                    {
                                        if (alive.expired() || !*load)
                                            return;
                                        assetLoaded(asset);
                                    });
}

void CRVVideoPlayerController::assetLoaded(const std::shared_ptr<ak::AVURLAsset>& asset)
{
    if (asset->StatusOfValue("tracks") != ak::kAVKeyValueStatusLoaded)
    {
        LANG_LOG(kPlayerTag, lang::log::ERROR, "status = %ld, error = %s", long(asset->StatusOfValue("tracks")),
                 asset->Error().c_str());
        failLoad();
        return;
    }
    _playerItem = ak::AVPlayerItem::Create(asset);
    _playerItem->SetStatusObserver([this] { itemStatusChanged(); });
    _player = ak::AVPlayer::Create(_playerItem);
    _player->SetRateObserver([this] { rateChanged(); });
    // A local file needs no network buffering, so it starts at once; for a remote one the player
    // may wait for enough data.
    _player->automaticallyWaitsToMinimizeStalling = !asset->IsFileURL();
    _playerView->player = _player;
    _playerView->videoGravity = "AVLayerVideoGravityResizeAspect";
    ak::NotificationCenter& center = ak::NotificationCenter::Default();
    // The two end notifications are tied to this item, so another player's end does not count. The
    // tokens are kept because fullyStop() must remove the observers: their callbacks hold a bare
    // this.
    _notifications.push_back(center.AddObserver(ak::kAVPlayerItemDidPlayToEndTimeNotification, _playerItem.get(),
                                                [this](const ak::Notification&) { playEnded(false); }));
    _notifications.push_back(center.AddObserver(ak::kAVPlayerItemFailedToPlayToEndTimeNotification,
                                                _playerItem.get(),
                                                [this](const ak::Notification& n)
                                                {
                                                    const ak::Value* error = n.userInfo.Find("error");
                                                    LANG_LOG(kPlayerTag, lang::log::ERROR, "video failed to play to end: %s",
                                                             error ? error->AsString().c_str() : "");
                                                    playEnded(true);
                                                }));
    _notifications.push_back(center.AddObserver(ak::kApplicationDidBecomeActiveNotification, nullptr,
                                                [this](const ak::Notification&)
                                                {
                                                    // Only a player on screen plays again: a video loaded
                                                    // ahead of its show stays silent until it is presented.
                                                    if (_loadState == 2 && GetView() && _player &&
                                                        ak::Presenter::Shared().PresentingViewController(this) !=
                                                            nullptr)
                                                    {
                                                        _playing = true;
                                                        _player->Play();
                                                    }
                                                }));
    _notifications.push_back(center.AddObserver(ak::kApplicationWillResignActiveNotification, nullptr,
                                                [this](const ak::Notification&)
                                                {
                                                    // Cleared before the pause: rateChanged() takes rate
                                                    // 0 with _playing set for a stall and would enable
                                                    // the skip button.
                                                    _playing = false;
                                                    if (_player)
                                                        _player->Pause();
                                                    if (_overlay)
                                                        _overlay->onHidden();
                                                }));
    // The limit runs from here until the item reports a status or the rate changes; loading the
    // asset's values is not covered. The flag also protects the bare this, since the destructor
    // cancels it.
    std::weak_ptr<bool> timeout = _loadTimeout;
    ak::RunLoop::Main().PerformAfter(kVideoLoadTimeoutSeconds,
                                     [this, timeout]
                                     {
                                         auto pending = timeout.lock();
                                         if (!pending || !*pending)
                                             return;
                                         *pending = false;
                                         failLoad();
                                     });
}

void CRVVideoPlayerController::cancelLoadTimeout()
{
    // The loading callback may hold the flag too, so it is set false before this reference is
    // dropped.
    if (_loadTimeout)
        *_loadTimeout = false;
    _loadTimeout.reset();
}

// A report ends the timeout, and a status other than ready counts as a failure. If present() came
// first, playback starts here.
void CRVVideoPlayerController::itemStatusChanged()
{
    cancelLoadTimeout();
    if (!_playerItem)
        return;
    if (_playerItem->Status() != ak::kAVPlayerItemStatusReadyToPlay)
    {
        LANG_LOG(kPlayerTag, lang::log::ERROR, "AVPlayerItem failed: %s", _playerItem->Error().c_str());
        failLoad();
        return;
    }
    _loadState = 2;
    if (_presented)
        startPlaying();
}

void CRVVideoPlayerController::rateChanged()
{
    cancelLoadTimeout();
    // A stalled video can always be skipped.
    if (_player && _player->Rate() == 0 && _playing && _overlay)
        _overlay->enableSkipButton();
}

// Off screen a failure is just recorded, and load() may be tried again. On screen it ends the
// showing with an error; during a transition ViewDidAppear() does so later, on seeing _loadState
// 3.
void CRVVideoPlayerController::failLoad()
{
    _loadState = 3;
    if (!_presented)
        return;
    if (isTransitioning())
        _shouldDismissWhenVisible = true;
    else
        handleVideoEnd(true, false, 0);
}

// May be called while the video is still loading; itemStatusChanged() then starts playback. A load
// that failed or never began is logged and refused.
void CRVVideoPlayerController::present()
{
    if (_presented || isTransitioning())
        return;
    if (_loadState != 1 && _loadState != 2)
    {
        LANG_LOG(kPlayerTag, lang::log::ERROR, "Show without load");
        return;
    }
    // An end card hides the video view, so a new showing must unhide it. Resetting
    // _completedEmitted allows one "complete" or "Error" per showing.
    _playerView->hidden = false;
    _endCardIsVisible = false;
    _shouldDismissWhenVisible = false;
    _completedEmitted = false;
    _presented = true;
    if (_loadState == 2)
        startPlaying();
    AdsUtils::presentViewController(std::static_pointer_cast<CRVVideoPlayerController>(shared_from_this()), true);
}

void CRVVideoPlayerController::dismiss()
{
    if (!_presented)
        return;
    if (isTransitioning())
    {
        _shouldDismissWhenVisible = true;
        return;
    }
    // Cleared before the view goes, because ViewDidDisappear() stops the player only when
    // _presented is false. A view that disappears while still presented keeps its video loaded.
    _presented = false;
    if (ak::Presenter::Shared().PresentingViewController(this) != nullptr || PresentedViewController() != nullptr)
        AdsUtils::dismissViewController(*this, true);
    else
    {
        // Nothing presented it (no window): it goes at once.
        ViewWillDisappear(false);
        ViewDidDisappear(false);
    }
}

void CRVVideoPlayerController::startPlaying()
{
    // A nonzero _timer means playback has started, so "Impression" and "start" are not sent again
    // until fullyStop() clears it.
    if (_timer != 0 || !_player)
        return;
    _spinner->stopAnimating();
    _playing = true;
    _player->Play();
    if (_overlay)
        _overlay->onStart(_playerItem ? _playerItem->Duration() : 0);
    doUpdate();
    _timer = _player->AddPeriodicTimeObserver(kVideoObserverSeconds, [this](double) { doUpdate(); });
    signal("Impression");
    signal("start");
}

void CRVVideoPlayerController::doUpdate()
{
    const double current = _player ? _player->CurrentTime() : 0;
    const double duration = _playerItem ? _playerItem->Duration() : 0;
    // A duration of zero or not a number skips the division and the events; the overlay is still
    // updated.
    if (duration > 0)
    {
        const float p = float(current) / float(duration) * 100.0f;
        struct Band
        {
            const char* event;
            float from, to;
        };
        static const Band kBands[] = {{"firstQuartile", 25, 50}, {"midpoint", 50, 75}, {"thirdQuartile", 75, 100}};
        // _quartile is the index of the next event, so a call sends at most one and none repeats
        // during a load. At 12 of 40 seconds p is 30, within 25 to 50: "firstQuartile" goes out
        // and the index becomes 1, so the next call tests 50 to 75.
        if (_quartile < 3)
        {
            const Band& band = kBands[_quartile];
            if (p >= band.from && p < band.to)
            {
                ++_quartile;
                signal(band.event);
            }
        }
    }
    if (_overlay)
        _overlay->onUpdate(current, duration);
}

float CRVVideoPlayerController::percentCompleted() const
{
    const double duration = _playerItem ? _playerItem->Duration() : 0;
    if (duration <= 0)
        return 0;
    return float((_player ? _player->CurrentTime() : 0) / duration * 100.0);
}

void CRVVideoPlayerController::playEnded(bool failed)
{
    // Stored because an end during a transition is handled later by ViewDidAppear(), which passes
    // on this value.
    _percentCompletedAtPlayEnd = clampedWholePart(percentCompleted());
    doUpdate();
    if (isTransitioning())
    {
        _shouldDismissWhenVisible = true;
        return;
    }
    handleVideoEnd(failed, false, _percentCompletedAtPlayEnd);
}

// Can run twice in one showing: first to open a ready end card, then, after the card has closed,
// to report the end and leave. _completedEmitted keeps the second run from sending another event.
void CRVVideoPlayerController::handleVideoEnd(bool error, bool, int32_t percent)
{
    if (!_completedEmitted)
    {
        // With a threshold of 80, an end at 79 sends nothing and one at 80 sends "complete". A
        // skip is judged the same way, after its own "skip" event.
        if (error)
            signal("Error");
        else if (float(percent) >= _videoCompletionThreshold)
            signal("complete");
        _completedEmitted = true;
    }
    if (_showEndCard)
    {
        presentEndCard();
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    // Kept until ViewDidDisappear(), so the delegate hears of the end after the view has gone.
    // _delegate is read when this runs, so a reset in between silences it.
    _onVideoEndedCallback = [this, alive, error, percent]
    {
        if (!alive.expired() && _delegate != nullptr)
            _delegate->onVideoEnded(error, float(percent));
    };
    dismiss();
}

void CRVVideoPlayerController::presentEndCard()
{
    if (!_showEndCard || !_webView)
        return;
    std::weak_ptr<bool> alive = _alive;
    _webView->present(this,
                      [this, alive]
                      {
                          if (!alive.expired())
                              _playerView->hidden = true;
                      });
    // These flags prepare the return from the card: ViewDidAppear() calls handleVideoEnd(), which
    // finds _showEndCard false and dismisses, and _endCardIsVisible keeps the end from counting as
    // an error.
    _shouldDismissWhenVisible = true;
    _showEndCard = false;
    _endCardIsVisible = true;
}

void CRVVideoPlayerController::onWebViewPageLoaded(bool success)
{
    // A card that failed to load is passed over, and the video's end leads straight to dismiss().
    _showEndCard = success;
    if (_delegate != nullptr)
        _delegate->onEndCardReady(success);
}

void CRVVideoPlayerController::onWebViewLinkClicked(const std::string& url)
{
    const std::string decoded = percentDecode(url);
    if (!decoded.empty() && _delegate != nullptr)
        _delegate->onEndCardClick(decoded);
}

void CRVVideoPlayerController::onTazelTrackEvent(const std::string& type, const std::string& eventId)
{
    if (_delegate != nullptr)
        _delegate->onEndCardTrackEvent(type, eventId);
}

void CRVVideoPlayerController::onWebViewHidden()
{
    // The card has left the screen (it also reports a close asked before it showed): the player under
    // it appears again and, its video over, reports the end and leaves.
    if (!_endCardIsVisible || !_presented)
        return;
    ViewWillAppear(false);
    ViewDidAppear(false);
}

void CRVVideoPlayerController::ViewWillAppear(bool)
{
    _isBeingPresentedOrDismissed = true;
    // No spinner for a view that comes back just to be dismissed.
    if (_loadState != 2 && !_shouldDismissWhenVisible)
        _spinner->startAnimating();
    if (_overlay)
        _overlay->setFrame(_playerView->Bounds());
}

void CRVVideoPlayerController::ViewDidAppear(bool)
{
    _isBeingPresentedOrDismissed = false;
    if (_shouldDismissWhenVisible)
    {
        // An error is reported here just for a failed load with no end card shown.
        handleVideoEnd(!_endCardIsVisible && _loadState == 3, false, _percentCompletedAtPlayEnd);
        return;
    }
    if (_loadState == 2 && _player)
    {
        _playing = true;
        _player->Play();
    }
}

void CRVVideoPlayerController::ViewWillDisappear(bool)
{
    _isBeingPresentedOrDismissed = true;
    if (_loadState == 2 && _playing)
    {
        _playing = false;
        if (_player)
            _player->Pause();
    }
}

void CRVVideoPlayerController::ViewDidDisappear(bool)
{
    _isBeingPresentedOrDismissed = false;
    if (_overlay)
        _overlay->onHidden();
    if (!_presented)
        fullyStop();
    if (_onVideoEndedCallback)
    {
        // Moved out and cleared before the call, so it runs once and a callback stored meanwhile
        // is kept. After fullyStop() _loadState is 0, so the delegate can call load() from inside
        // it.
        auto callback = std::move(_onVideoEndedCallback);
        _onVideoEndedCallback = nullptr;
        callback();
    }
    _spinner->stopAnimating();
}

void CRVVideoPlayerController::handleTap()
{
    if (_overlay)
        _overlay->onTap(_playing);
}

void CRVVideoPlayerController::onSkipped()
{
    _percentCompletedAtPlayEnd = clampedWholePart(percentCompleted());
    signal("skip");
    handleVideoEnd(false, true, _percentCompletedAtPlayEnd);
}

void CRVVideoPlayerController::onLinkTapped()
{
    // The percentage goes out with its fraction, unlike the whole number in the end report.
    if (_delegate != nullptr)
        _delegate->onCustomControlClicked("link", percentCompleted());
}

// Returns to the unloaded state, so load() is accepted again. The overlay stays, but the end card
// goes and must be loaded anew. It also works with nothing loaded, as the destructor may need.
void CRVVideoPlayerController::fullyStop()
{
    _playing = false;
    for (ak::NotificationCenter::Token token : _notifications)
        ak::NotificationCenter::Default().RemoveObserver(token);
    _notifications.clear();
    if (_overlay)
        _overlay->onEnd();
    if (_player)
    {
        // A time observer must be removed from the player that created it, before that player is
        // released. The rate observer goes before the pause, so rateChanged() does not hear of it.
        if (_timer != 0)
            _player->RemoveTimeObserver(_timer);
        _player->SetRateObserver(nullptr);
        _player->Pause();
    }
    _timer = 0;
    if (_playerView)
        _playerView->player.reset();
    _player.reset();
    if (_playerItem)
        _playerItem->SetStatusObserver(nullptr);
    _playerItem.reset();
    _loadState = 0;
    _quartile = 0;
    destroyEndCard();
}

void CRVVideoPlayerController::signal(const std::string& event)
{
    if (_delegate != nullptr)
        _delegate->onVideoTrackEvent(event);
}

} // namespace hxn::ads
