#include "Vortel/modules/pf/VTVideoPlayerDelegate.h"
#include "Vortel/modules/pf/VideoPlayer.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GestureRecognizers.h"
#include "platform/appkit/MediaPlayer.h"

#include <cstdlib>

namespace
{

constexpr double kLoadTimeout = 20.0;
constexpr double kRetryLoadTimeout = 40.0;
constexpr double kCueInterval = 0.1;
constexpr double kHideSeconds = 0.3;

ak::Rect rootBounds()
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    ak::ViewController* root = window ? window->RootViewController() : nullptr;
    if (root && root->GetView())
        return root->GetView()->Bounds();
    return window ? window->Bounds() : ak::Rect{};
}

ak::View* rootView()
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    ak::ViewController* root = window ? window->RootViewController() : nullptr;
    return root ? root->GetView().get() : nullptr;
}

bool systemVersionAtLeast6()
{
    return std::atof(ak::Device::Current().Profile().systemVersion.c_str()) >= 6;
}

ak::Size imageSize(const std::string& name)
{
    ak::Size size{};
    ak::ImageSizeNamed(name, size);
    return size;
}

} // namespace

// ---- Timers and fades ----

void VTTimer::schedule(double seconds, std::function<void()> fn)
{
    cancel();
    auto valid = std::make_shared<bool>(true);
    m_valid = valid;
    ak::RunLoop::Main().PerformAfter(seconds,
                                     [valid, fn = std::move(fn)]
                                     {
                                         if (!*valid)
                                             return;
                                         *valid = false;
                                         fn();
                                     });
}

void VTTimer::cancel()
{
    if (m_valid)
        *m_valid = false;
    m_valid.reset();
}

double VTFade::value() const
{
    if (duration <= 0)
        return to;
    const double t = (ak::CurrentMediaTime() - start) / duration;
    return t >= 1 ? to : from + (to - from) * (t < 0 ? 0 : t);
}

void VTFade::animate(double target, double seconds)
{
    from = value();
    to = target;
    start = ak::CurrentMediaTime();
    duration = seconds;
}

// ---- Overlays ----

ExtraOverlay::ExtraOverlay(ak::Rect frame, std::string imageName, bool button, float seconds)
    : ak::View(frame), image(std::move(imageName)), isButton(button), durationInSeconds(seconds)
{
}

void ExtraOverlay::setVisibility(int visible, bool withTimer)
{
    m_alpha.set(visible);
    if (!visible)
        cancelTimer();
    else if (withTimer)
        startTimer();
}

void ExtraOverlay::switchVisibilityWithTimer(bool withTimer)
{
    setVisibility(m_alpha.value() != 1 ? 1 : 0, withTimer);
}

void ExtraOverlay::startTimer()
{
    cancelTimer();
    double seconds = durationInSeconds;
    if (isButton)
    {
        seconds = m_timerInitiated ? 5.0 : 8.0;
        m_timerInitiated = true;
    }
    m_disappearTimer.schedule(seconds, [this] { onTimeout(); });
}

void ExtraOverlay::onTimeout()
{
    m_alpha.animate(0, 0.5);
    cancelTimer();
}

// ---- The presenter ----

VTVideoPlayerDelegate::VTVideoPlayerDelegate(pf::VideoPlayerImplBase* observer) : m_observer(observer)
{
    const ak::Rect r = rootBounds();
    m_underView = std::make_shared<VTVideoPlayerView>(r);
    m_underView->userInteractionEnabled = true;
    m_underView->autoresizingMask = 18;
    m_activityIndicator =
        std::make_shared<ak::View>(ak::Rect{{r.size.width / 2 - 18.5, r.size.height / 2 - 18.5}, {37, 37}});
    m_underView->AddSubview(m_activityIndicator);
    m_closeButton = std::make_shared<VTCloseButton>(ak::Rect{{r.size.width - 74, 10}, {64, 64}});
    if (observer && !observer->closeButtonImage().empty())
    {
        m_closeButton->image = observer->closeButtonImage();
        m_closeButton->highlightedImage = observer->closeButtonPressedImage();
    }
    else
    {
        m_closeButton->title = "x";
        m_closeButton->fontSize = 32;
    }
    m_underView->AddSubview(m_closeButton);
    m_underViewHidden = true;
    // A single tap toggles the extra buttons once a double tap (which does nothing) has been ruled out.
    m_doubleTapGes = ak::TapGestureRecognizer::Create([](ak::TapGestureRecognizer&) {});
    m_doubleTapGes->numberOfTapsRequired = 2;
    m_tapGes = ak::TapGestureRecognizer::Create([this](ak::TapGestureRecognizer&) { onTap(); });
    m_tapGes->RequireToFail(m_doubleTapGes);
    SetView(m_underView);
}

VTVideoPlayerDelegate::~VTVideoPlayerDelegate()
{
    m_checkLoadingStatusTimeout.cancel();
    m_cuePointTimer.cancel();
    m_hideEnd.cancel();
    stopObserving();
    disposePlayer();
    for (auto& l : m_extraLayers)
        l->cancelTimer();
    for (auto& b : m_extraButtons)
        b->cancelTimer();
    ak::TapGestureRecognizer::Detach(*m_tapGes);
    ak::TapGestureRecognizer::Detach(*m_doubleTapGes);
    if (m_underView->Superview())
        m_underView->RemoveFromSuperview();
}

float VTVideoPlayerDelegate::position() const
{
    return m_player ? float(m_player->CurrentPlaybackTime()) : 0.0f;
}

float VTVideoPlayerDelegate::duration() const
{
    return m_player ? float(m_player->Duration()) : 0.0f;
}

void VTVideoPlayerDelegate::disposePlayer()
{
    if (!m_player)
        return;
    m_player->initialPlaybackTime = -1;
    m_player->Stop();
    ak::TapGestureRecognizer::RemoveAllFrom(*m_player->GetView());
    if (m_player->GetView()->Superview())
        m_player->GetView()->RemoveFromSuperview();
    m_player.reset();
}

void VTVideoPlayerDelegate::observe()
{
    ak::NotificationCenter& c = ak::NotificationCenter::Default();
    const void* p = m_player.get();
    m_observers.push_back(c.AddObserver(ak::kMoviePlayerLoadStateDidChangeNotification, p,
                                        [this](const ak::Notification&) { checkLoadState(); }));
    m_observers.push_back(c.AddObserver(ak::kMoviePlayerPlaybackDidFinishNotification, p,
                                        [this](const ak::Notification& n) { moviePlayBackDidFinish(n); }));
    m_observers.push_back(c.AddObserver(ak::kMoviePlayerPlaybackStateDidChangeNotification, p,
                                        [this](const ak::Notification&) { moviePlaybackStateDidChange(); }));
    m_observers.push_back(
        c.AddObserver(ak::kApplicationWillResignActiveNotification, nullptr, [](const ak::Notification&) {}));
    m_observers.push_back(c.AddObserver(ak::kApplicationDidBecomeActiveNotification, nullptr,
                                        [this](const ak::Notification&) { becameActive(); }));
}

void VTVideoPlayerDelegate::stopObserving()
{
    for (uint64_t token : m_observers)
        ak::NotificationCenter::Default().RemoveObserver(token);
    m_observers.clear();
}

void VTVideoPlayerDelegate::playMovieAtURL(const std::string& url, pf::VideoPlayerImplBase* observer,
                                           bool userControl, float startPos)
{
    auto keep = shared_from_this();
    m_path = url;
    m_startPositionSeconds = startPos;
    m_enableUserControl = userControl;
    const ak::Rect b = m_underView->Bounds();
    m_activityIndicator->SetFrame(ak::Rect{{b.size.width / 2 - 18.5, b.size.height / 2 - 18.5}, {37, 37}});
    m_activityAnimating = true;
    m_observer = observer;
    stopObserving();
    disposePlayer();

    std::string playURL = url;
    if (url.rfind("file:", 0) == 0)
    {
        // "file:intro.mp4": the bundle resource intro of type mp4.
        const size_t dot = url.rfind('.');
        const size_t slash = url.rfind('/');
        const bool hasExtension =
            dot != std::string::npos && dot > 5 && (slash == std::string::npos || dot > slash);
        const std::string name = url.substr(5, hasExtension ? dot - 5 : std::string::npos);
        const std::string type = hasExtension ? url.substr(dot + 1) : std::string();
        const std::string path = ak::Bundle::Main().PathForResource(name, type);
        if (path.empty())
        {
            m_activityAnimating = false;
            if (m_observer)
                m_observer->onVideoFinished(6, 0, 0);
            return;
        }
        playURL = "file://" + path;
    }
    m_player = ak::MoviePlayerController::Create(playURL);
    m_player->SetCurrentPlaybackTime(startPos);
    m_player->initialPlaybackTime = startPos;
    m_playingStartedCallbackCalled = false;
    m_player->controlStyle = userControl ? 2 : 0;
    m_player->fullscreen = true;
    m_player->PrepareToPlay();
    observe();
    ak::StatusBar::Shared().style = 1;
    ak::StatusBar::Shared().hidden = true;
    m_checkLoadingStatusTimeout.schedule(m_playbackRetries > 0 ? kRetryLoadTimeout : kLoadTimeout,
                                         [this] { checkLoadStateTimeout(); });
}

void VTVideoPlayerDelegate::checkLoadState()
{
    if (!m_player)
        return;
    auto keep = shared_from_this();
    const int state = m_player->LoadState();
    if (state & ak::kMovieLoadStatePlaythroughOK)
    {
        m_checkLoadingStatusTimeout.cancel();
        if (m_player->PlaybackState() == ak::kMoviePlaybackStatePaused)
            return;
        m_activityAnimating = false;
        m_player->GetView()->SetFrame(m_underView->Frame());
        if (!m_player->GetView()->Superview())
            m_underView->AddSubview(m_player->GetView());
        m_underViewHidden = false;
        ak::StatusBar::Shared().hidden = false;
        m_player->Play();
        if (!m_player)
            return;
        if (m_player->CurrentPlaybackTime() < m_startPositionSeconds)
            m_player->SetCurrentPlaybackTime(m_startPositionSeconds);
        for (auto& l : m_extraLayers)
        {
            m_player->GetView()->AddSubview(l);
            l->setVisibility(1, true);
        }
        if (systemVersionAtLeast6())
        {
            ak::TapGestureRecognizer::Attach(m_doubleTapGes, *m_player->GetView());
            ak::TapGestureRecognizer::Attach(m_tapGes, *m_player->GetView());
        }
        if (systemVersionAtLeast6())
            for (auto& b : m_extraButtons)
            {
                m_player->GetView()->AddSubview(b);
                b->setVisibility(1, true);
            }
        if (!m_playingStartedCallbackCalled)
        {
            m_playingStartedCallbackCalled = true;
            if (m_observer)
                m_observer->notifyVideoStarted();
        }
    }
    else if (state & ak::kMovieLoadStateStalled)
        m_activityAnimating = true;
}

void VTVideoPlayerDelegate::checkLoadStateTimeout()
{
    auto keep = shared_from_this();
    m_checkLoadingStatusTimeout.cancel();
    if (!m_player)
        return;
    if (m_player->LoadState() & (ak::kMovieLoadStatePlayable | ak::kMovieLoadStatePlaythroughOK))
    {
        checkLoadState();
        return;
    }
    if (m_playbackRetries < 1)
    {
        ++m_playbackRetries;
        stopObserving();
        playMovieAtURL(m_path, m_observer, m_enableUserControl, m_startPositionSeconds);
        return;
    }
    stopObserving();
    const float pos = position(), dur = duration();
    m_player->Pause();
    disposePlayer();
    m_activityAnimating = false;
    if (m_observer)
        m_observer->onVideoFinished(4, pos, dur);
}

void VTVideoPlayerDelegate::moviePlayBackDidFinish(const ak::Notification& n)
{
    auto keep = shared_from_this();
    m_activityAnimating = false;
    stopObserving();
    m_cuePointTimer.cancel();
    ak::StatusBar::Shared().hidden = true;
    const ak::Value* reasonValue = n.userInfo.Find(ak::kMoviePlayerPlaybackDidFinishReasonUserInfoKey);
    const int reason = reasonValue ? int(reasonValue->AsInteger()) : 0;
    const float pos = position(), dur = duration();
    if (m_player)
        m_player->Pause();
    disposePlayer();
    int code = 0;
    if (reason == 1)
    {
        code = 6;
        if (const ak::Value* error = n.userInfo.Find("error"))
        {
            const ak::Value* domain = error->Find("domain");
            const ak::Value* errorCode = error->Find("code");
            if (domain && errorCode && domain->AsString() == "MediaPlayerErrorDomain" &&
                errorCode->AsInteger() == -1009)
                code = 4;
        }
    }
    else if (reason == 2)
        code = 2;
    if (m_observer)
        m_observer->onVideoFinished(code, pos, dur);
}

void VTVideoPlayerDelegate::startCueTimer()
{
    m_cuePointTimer.schedule(kCueInterval,
                             [this]
                             {
                                 // A listener may close the player from the cue-point report, which
                                 // releases this presenter: keep it to the end of the tick.
                                 auto keep = shared_from_this();
                                 checkCuePoints();
                                 if (m_player &&
                                     m_player->PlaybackState() == ak::kMoviePlaybackStatePlaying &&
                                     !m_cuePointTimer.pending())
                                     startCueTimer();
                             });
}

void VTVideoPlayerDelegate::checkCuePoints()
{
    auto keep = shared_from_this();
    if (m_observer)
        m_observer->checkCuePoints(position());
}

void VTVideoPlayerDelegate::moviePlaybackStateDidChange()
{
    if (!m_player)
        return;
    auto keep = shared_from_this();
    const int state = m_player->PlaybackState();
    if (state == ak::kMoviePlaybackStatePlaying)
        startCueTimer();
    else
        m_cuePointTimer.cancel();
    if (state == ak::kMoviePlaybackStatePaused)
    {
        for (auto& b : m_extraButtons)
            b->cancelTimer();
        if (m_observer)
            m_observer->notifyPaused(position());
    }
    else if (state == ak::kMoviePlaybackStatePlaying)
    {
        for (auto& b : m_extraButtons)
            b->startTimer();
        if (m_observer)
            m_observer->notifyResumed(position());
    }
}

void VTVideoPlayerDelegate::becameActive()
{
    if (m_player)
        m_player->PrepareToPlay();
    else if (!m_path.empty())
        playMovieAtURL(m_path, m_observer, m_enableUserControl, m_startPositionSeconds);
}

void VTVideoPlayerDelegate::showThePlayer()
{
    if (!m_player || m_player->PlaybackState() != ak::kMoviePlaybackStatePlaying)
        ak::StatusBar::Shared().hidden = true;
    m_hideEnd.cancel();
    if (!m_underView->Superview())
        if (ak::View* root = rootView())
            root->AddSubview(m_underView);
    m_underAlpha.set(1);
    if (ak::View* parent = m_underView->Superview())
        parent->BringSubviewToFront(m_underView.get());
    m_underViewHidden = false;
}

void VTVideoPlayerDelegate::hideThePlayer()
{
    if (m_underViewHidden)
        return;
    m_underViewHidden = true;
    const ak::Rect former = m_underView->Frame();
    const ak::Point centre{former.origin.x + former.size.width / 2, former.origin.y + former.size.height / 2};
    m_underView->SetFrame(ak::Rect{centre, {1, 1}});
    m_underAlpha.animate(0, kHideSeconds);
    std::weak_ptr<ak::View> weak = m_underView;
    m_hideEnd.schedule(kHideSeconds,
                       [weak, former]
                       {
                           if (auto v = weak.lock())
                           {
                               if (v->Superview())
                                   v->RemoveFromSuperview();
                               v->SetFrame(former);
                           }
                       });
}

void VTVideoPlayerDelegate::closePlayer()
{
    m_checkLoadingStatusTimeout.cancel();
    m_cuePointTimer.cancel();
    stopObserving();
    ak::StatusBar::Shared().hidden = true;
    disposePlayer();
    hideThePlayer();
}

void VTVideoPlayerDelegate::closeButtonClicked()
{
    auto keep = shared_from_this();
    closePlayer();
    if (m_observer)
        m_observer->notifyCloseButtonPressed();
}

void VTVideoPlayerDelegate::closeVideo()
{
    auto keep = shared_from_this();
    m_activityAnimating = false;
    m_checkLoadingStatusTimeout.cancel();
    m_cuePointTimer.cancel();
    stopObserving();
    const float pos = position(), dur = duration();
    disposePlayer();
    if (m_observer)
        m_observer->onVideoFinished(2, pos, dur);
}

void VTVideoPlayerDelegate::pause()
{
    if (m_player)
        m_player->Pause();
}

void VTVideoPlayerDelegate::resume()
{
    if (m_player)
        m_player->Play();
}

bool VTVideoPlayerDelegate::isPaused() const
{
    return m_player && m_player->PlaybackState() == ak::kMoviePlaybackStatePaused;
}

void VTVideoPlayerDelegate::addExtraButtonWithIdentifier(const std::string& id, const std::string& image,
                                                         int position)
{
    const ak::Rect b = m_underView->Bounds();
    const ak::Size s = imageSize(image);
    const double x = position == 0   ? 10
                     : position == 1 ? (b.size.width - s.width) / 2
                                     : b.size.width - s.width - 10;
    m_extraButtons.push_back(
        std::make_shared<ExtraButton>(ak::Rect{{x, (b.size.height - s.height) / 2}, s}, image, id));
}

void VTVideoPlayerDelegate::addExtraLayer(const std::string& image, const std::string&, int position,
                                          float seconds)
{
    const ak::Rect b = m_underView->Bounds();
    const ak::Size s = imageSize(image);
    const int column = position > 8 ? 2 : position % 3;
    const double x = column == 0   ? 10
                     : column == 1 ? (b.size.width - s.width) / 2
                                   : b.size.width - s.width - 10;
    double y = (b.size.height - s.height) / 2;
    if (position >= 3 && position <= 5)
        y = 68;
    else if (position >= 6 && position <= 8)
        y = b.size.height - s.height;
    m_extraLayers.push_back(std::make_shared<ExtraLayer>(ak::Rect{{x, y}, s}, image, seconds));
}

void VTVideoPlayerDelegate::onButtonPressed(ExtraOverlay& button)
{
    auto keep = shared_from_this();
    for (auto& b : m_extraButtons)
        if (b.get() == &button)
        {
            if (m_observer)
                m_observer->notifyExtraButtonPressed(b->buttonId);
            return;
        }
}

void VTVideoPlayerDelegate::onTap()
{
    const bool playing = m_player && m_player->PlaybackState() == ak::kMoviePlaybackStatePlaying;
    for (auto& b : m_extraButtons)
        b->switchVisibilityWithTimer(playing);
}
