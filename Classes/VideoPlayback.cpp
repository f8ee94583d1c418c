/*
 * Shows one full-screen movie at a time through one of two interchangeable players, and keeps a
 * table of movies decoded into textures. PlayFullScreenMovieIOS finishes the current movie, picks
 * the player class and stores the new object in s_CurrentMovie, the shared owner that the cancel
 * views and entry points act on. Each player pauses the engine in initAndPlay, builds its views on
 * a later turn of the main run loop, and ends in its own finish(), which takes the views down,
 * clears s_CurrentMovie and resumes the engine. Movie textures share none of that state: they live
 * in a map from handle to player until they are stopped.
 */
#include "Classes/VideoPlayback.h"

#include "Classes/PlayerEntryPoints.h"
#include "Classes/TorvoAppController.h"
#include "platform/appkit/AudioSession.h"
#include "platform/appkit/GestureRecognizers.h"
#include "platform/appkit/Presenter.h"

#include <map>

namespace
{
// The movie the cancel blocks and the finish steps mean.
std::shared_ptr<FullScreenMovie> s_CurrentMovie;

ak::View* RootView()
{
    TorvoAppController* app = GetAppController();
    return app != nullptr ? app->rootView() : nullptr;
}

// Without an app controller or root view the bounds are an empty rectangle, so callers need no
// null check of their own.
ak::Rect RootBounds()
{
    ak::View* root = RootView();
    return root != nullptr ? root->Bounds() : ak::Rect{};
}

ak::Size RootSize()
{
    return RootBounds().size;
}

void FinishCurrentMovie()
{
    // The local copy keeps the movie alive through the call, because finish() clears
    // s_CurrentMovie through ForgetCurrentMovie.
    if (std::shared_ptr<FullScreenMovie> movie = s_CurrentMovie)
        movie->finish();
}

void ForgetCurrentMovie(const FullScreenMovie* movie)
{
    // Only the movie that is still current is cleared: a late finish() of an older object leaves
    // its successor in place.
    if (s_CurrentMovie.get() == movie)
        s_CurrentMovie.reset();
}

void ResumeEngineIfPaused()
{
    if (PlayerIsPausedIOS())
        PlayerSetPausedIOS(false);
}
} // namespace

// ---- Cancel view

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch)
    : ak::View(RootBounds()), m_OnTouch(std::move(onTouch))
{
    multipleTouchEnabled = true;
}

void CancelOnTouchView::TouchesEnded(const ak::TouchSet&, const ak::Event&)
{
    if (m_OnTouch)
    {
        // The block is copied because running it finishes the movie, which drops the player's
        // reference to this view. If that was the last one, m_OnTouch is destroyed while its code
        // is still running, so no member may be used after the call.
        auto block = m_OnTouch;
        block();
    }
}

void CancelOnTouchView::onTorvoUpdateViewLayout()
{
    const ak::Rect bounds = RootBounds();
    SetFrame(bounds);
    // With the movie-player controller the movie's view is a subview of this one, so this loop is
    // what resizes the movie with the root view.
    for (const auto& subview : Subviews())
        subview->SetFrame(bounds);
}

ak::ViewController* TopMostController()
{
    TorvoAppController* app = GetAppController();
    // Without an app or window the walk starts from null and the result is null, which callers
    // have to check. If the root presents A and A presents B, the result is B.
    ak::ViewController* controller =
        app != nullptr && app->window() != nullptr ? app->window()->RootViewController() : nullptr;
    while (controller != nullptr && controller->PresentedViewController() != nullptr)
        controller = controller->PresentedViewController();
    return controller;
}

// ---- Movie-player controller

std::shared_ptr<MPVideoPlayback> MPVideoPlayback::initAndPlay(const std::string& url, uint32_t bgColor,
                                                              int32_t controlMode, int32_t scalingMode,
                                                              bool cancelOnTouch)
{
    // The constructor is private, so make_shared cannot be used. The object must be owned by a
    // shared_ptr before weak pointers to it are taken below.
    std::shared_ptr<MPVideoPlayback> self(new MPVideoPlayback());
    PlayerSetPausedIOS(true);
    self->bgColor = bgColor;
    self->controlMode = controlMode;
    self->scalingMode = scalingMode;
    self->cancelOnTouch = cancelOnTouch;
    // The layout listener and the delayed start hold only weak pointers, so neither keeps the
    // movie alive. If s_CurrentMovie was the last owner and the movie is finished before the
    // delayed call runs, the lock fails and nothing starts.
    std::weak_ptr<MPVideoPlayback> weak = self;
    self->m_Listener.viewDidLayoutSubviews = [weak](const ak::Notification&)
    {
        if (auto me = weak.lock(); me && me->moviePlayer_)
            me->moviePlayer_->GetView()->SetFrame(RootBounds());
    };
    RegisterViewControllerListener(self->m_Listener);
    ak::RunLoop::Main().PerformAfter(0,
                                     [weak, url]
                                     {
                                         if (auto me = weak.lock())
                                             me->actuallyStartTheMovie(url);
                                     });
    return self;
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    moviePlayer_ = url.empty() ? nullptr : ak::MoviePlayerController::Create(url);
    if (!moviePlayer_)
        return;
    moviePlayer_->backgroundColor = bgColor;
    moviePlayer_->PrepareToPlay();
    moviePlayer_->controlStyle = controlMode;
    moviePlayer_->scalingMode = scalingMode;

    ak::NotificationCenter& center = ak::NotificationCenter::Default();
    // The player's address goes with its own notifications to tie the handlers to this player. The
    // audio route change below is not sent by a player, so it is registered with null.
    const void* player = moviePlayer_.get();
    std::weak_ptr<MPVideoPlayback> weak = weak_from_this();
    auto finishMe = [weak](const ak::Notification&)
    {
        if (auto me = weak.lock())
            me->finish();
    };
    m_Observers.push_back(
        center.AddObserver(ak::kMoviePlayerPlaybackDidFinishNotification, player, finishMe));
    m_Observers.push_back(
        center.AddObserver(ak::kMoviePlayerDidExitFullscreenNotification, player, finishMe));
    // The source type is only judged once it is announced as available; a value of 0 at that point
    // ends the movie. The media types are handled the same way below.
    m_Observers.push_back(center.AddObserver(ak::kMovieSourceTypeAvailableNotification, player,
                                             [weak](const ak::Notification&)
                                             {
                                                 auto me = weak.lock();
                                                 if (me && me->moviePlayer_ &&
                                                     me->moviePlayer_->MovieSourceType() == 0)
                                                     me->finish();
                                             }));
    m_Observers.push_back(center.AddObserver(ak::kMovieMediaTypesAvailableNotification, player,
                                             [weak](const ak::Notification&)
                                             {
                                                 auto me = weak.lock();
                                                 if (me && me->moviePlayer_ &&
                                                     me->moviePlayer_->MovieMediaTypes() == 0)
                                                     me->finish();
                                             }));
    m_Observers.push_back(center.AddObserver(
        ak::kMovieNaturalSizeAvailableNotification, player,
        [weak](const ak::Notification&)
        {
            auto me = weak.lock();
            if (!me || !me->moviePlayer_)
                return;
            const ak::Size video = me->moviePlayer_->NaturalSize(), screen = RootSize();
            // Only aspect fit is ever changed, and only when the check on the video and screen
            // sizes agrees: mode 1 can become 2, while 0, 2 and 3 stay as the caller chose.
            if (VideoPlayer::CheckScalingModeAspectFill(float(video.width), float(video.height),
                                                        float(screen.width), float(screen.height)) &&
                me->moviePlayer_->scalingMode == ak::kMovieScalingModeAspectFit)
                me->moviePlayer_->scalingMode = ak::kMovieScalingModeAspectFill;
        }));
    // A route change, such as headphones being unplugged, can pause playback, so the movie is told
    // to play again.
    m_Observers.push_back(center.AddObserver(ak::kAudioSessionRouteChangeNotification, nullptr,
                                             [weak](const ak::Notification&)
                                             {
                                                 if (auto me = weak.lock(); me && me->moviePlayer_)
                                                     me->moviePlayer_->Play();
                                             }));

    std::shared_ptr<ak::View> movieView = moviePlayer_->GetView();
    movieView->SetFrame(RootBounds());
    std::shared_ptr<ak::View> outermost = movieView;
    // With cancel on touch the movie's view goes inside the cancel view, and the cancel view is
    // what the root receives. finish() therefore has to remove both from their parents.
    if (cancelOnTouch)
    {
        // The block captures nothing and goes through s_CurrentMovie, so the view holds no
        // reference back to the object that owns it.
        cancelOnTouchView_ = std::make_shared<CancelOnTouchView>([] { FinishCurrentMovie(); });
        cancelOnTouchView_->AddSubview(movieView);
        outermost = cancelOnTouchView_;
    }
    if (ak::View* root = RootView())
        root->AddSubview(outermost);
}

void MPVideoPlayback::finish()
{
    // ForgetCurrentMovie may drop the last other owner. This reference is declared before the lock
    // so that it is released after it; otherwise the mutex could be destroyed while still held.
    // When called from the destructor the lock() gives null, and the object lasts until the
    // destructor ends.
    std::shared_ptr<MPVideoPlayback> keep = weak_from_this().lock();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (moviePlayer_)
    {
        // The observers go before Pause and Stop, so a notification caused by stopping cannot call
        // finish() again halfway through.
        for (ak::NotificationCenter::Token token : m_Observers)
            ak::NotificationCenter::Default().RemoveObserver(token);
        m_Observers.clear();
        moviePlayer_->GetView()->RemoveFromSuperview();
        if (cancelOnTouchView_)
            cancelOnTouchView_->RemoveFromSuperview();
        moviePlayer_->Pause();
        moviePlayer_->Stop();
        moviePlayer_.reset();
        cancelOnTouchView_.reset();
    }
    ForgetCurrentMovie(this);
    UnregisterViewControllerListener(m_Listener);
    ResumeEngineIfPaused();
}

MPVideoPlayback::~MPVideoPlayback()
{
    // Covers an object released without finish(): its observers, views and layout listener are
    // still removed and the engine resumes. A virtual call in a destructor runs this class's own
    // version.
    if (moviePlayer_ || !m_Listener.tokens.empty())
        finish();
}

// ---- AVKit's player view controller

namespace
{
bool s_ClassLooked = false;
ak::AVPlayerViewControllerClass* s_PlayerViewControllerClass = nullptr;

ak::AVPlayerViewControllerClass* PlayerViewControllerClass()
{
    // The flag is separate from the pointer so that a failed lookup is remembered too, and the
    // framework is not loaded again at every call.
    if (s_ClassLooked)
        return s_PlayerViewControllerClass;
    s_ClassLooked = true;
    std::shared_ptr<ak::Framework> bundle = ak::LoadFramework(ak::kAVKitFrameworkPath);
    s_PlayerViewControllerClass =
        bundle ? dynamic_cast<ak::AVPlayerViewControllerClass*>(bundle->Class("AVPlayerViewController"))
               : nullptr;
    if (s_PlayerViewControllerClass != nullptr)
        // The player's controller turns as the game's root controller allows.
        s_PlayerViewControllerClass->supportedInterfaceOrientations = []
        {
            // The root controller is looked up at each query rather than captured, so the answer
            // follows whichever root the window has then. With no root, all orientations are
            // allowed.
            TorvoAppController* app = GetAppController();
            ak::ViewController* root =
                app != nullptr && app->window() != nullptr ? app->window()->RootViewController() : nullptr;
            return root != nullptr ? root->SupportedInterfaceOrientations() : ak::kOrientationMaskAll;
        };
    return s_PlayerViewControllerClass;
}
} // namespace

bool AVKitVideoPlayback::IsSupported()
{
    return PlayerViewControllerClass() != nullptr;
}

void AVKitVideoPlayback::ResetClassForTests()
{
    s_ClassLooked = false;
    s_PlayerViewControllerClass = nullptr;
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::initAndPlay(const std::string& url, uint32_t bgColor,
                                                                    bool showControls,
                                                                    const std::string& videoGravity,
                                                                    bool cancelOnTouch)
{
    std::shared_ptr<AVKitVideoPlayback> self(new AVKitVideoPlayback());
    PlayerSetPausedIOS(true);
    self->bgColor = bgColor;
    self->showControls = showControls;
    self->videoGravity = videoGravity;
    self->cancelOnTouch = cancelOnTouch;
    std::weak_ptr<AVKitVideoPlayback> weak = self;
    // As with the other player, the start is deferred and holds a weak pointer, so initAndPlay
    // returns and s_CurrentMovie is set before any player callback can finish the movie.
    ak::RunLoop::Main().PerformAfter(0,
                                     [weak, url]
                                     {
                                         if (auto me = weak.lock())
                                             me->actuallyStartTheMovie(url);
                                     });
    return self;
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    ak::AVPlayerViewControllerClass* cls = PlayerViewControllerClass();
    if (cls == nullptr)
        return;
    videoViewController_ = cls->New();
    videoViewController_->showsPlaybackControls = showControls;
    videoViewController_->backgroundColor = bgColor;
    videoViewController_->videoGravity = videoGravity;
    // The controller is given a plain pointer to this object, which finish() has to clear again.
    videoViewController_->transitioningDelegate = this;
    if (cancelOnTouch)
    {
        cancelOnTouchView_ = std::make_shared<CancelOnTouchView>([] { FinishCurrentMovie(); });
        videoViewController_->GetView()->AddSubview(cancelOnTouchView_);
        std::weak_ptr<AVKitVideoPlayback> weak = weak_from_this();
        // A second way to cancel beside the cancel view: the recognizer sits on the controller's
        // own view and passes state 3, the one value handleTap acts on.
        ak::TapGestureRecognizer::Attach(ak::TapGestureRecognizer::Create(
                                             [weak](ak::TapGestureRecognizer&)
                                             {
                                                 if (auto me = weak.lock())
                                                     me->handleTap(3);
                                             }),
                                         *videoViewController_->GetView());
    }
    videoPlayer_ = std::make_unique<VideoPlayer>();
    // The delegate is set before loading so that no callback from the load is missed. The
    // controller is not presented here but in onPlayerReady, once there is a video to show.
    videoPlayer_->delegate = this;
    videoPlayer_->loadVideo(url);
}

void AVKitVideoPlayback::onPlayerReady()
{
    // finish() empties the controller, so a ready callback that comes after it must not go on to
    // use the player.
    if (!videoViewController_)
        return;
    videoViewController_->player = videoPlayer_->avPlayer();
    const ak::Size video = videoPlayer_->videoSize(), screen = RootSize();
    // The same rule as for the movie-player controller: only the aspect-fit gravity can be turned
    // into aspect fill, and a gravity the caller chose otherwise is kept.
    if (VideoPlayer::CheckScalingModeAspectFill(float(video.width), float(video.height), float(screen.width),
                                                float(screen.height)) &&
        videoViewController_->videoGravity == ak::kAVLayerVideoGravityResizeAspect)
        videoViewController_->videoGravity = ak::kAVLayerVideoGravityResizeAspectFill;
    videoPlayer_->playVideoPlayer();
    ak::ViewController* top = TopMostController();
    // The controller must not be presented on itself, nor while a transition of it is still
    // running, for instance if the ready callback comes twice.
    if (top != nullptr && top != videoViewController_.get() &&
        !ak::Presenter::Shared().IsTransitioning(videoViewController_.get()))
        ak::Presenter::Shared().Present(*top, videoViewController_, false);
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    finish();
}

void AVKitVideoPlayback::onPlayerError(const VideoPlayerError*)
{
    finish();
}

void* AVKitVideoPlayback::AnimationControllerForDismissedController(ak::ViewController* dismissed)
{
    // This is how a dismissal by the user, rather than by the end of the video, reaches finish().
    // The null result asks for no custom animation.
    if (dismissed == videoViewController_.get())
        finish();
    return nullptr;
}

void AVKitVideoPlayback::handleTap(int state)
{
    if (state == 3 && cancelOnTouch)
        finish();
}

void AVKitVideoPlayback::finish()
{
    std::shared_ptr<AVKitVideoPlayback> keep = weak_from_this().lock();
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // The controller is dismissed only if it is top-most and not already in transition, so a
    // finish() that comes from its own dismissal does not dismiss it twice. The recursive mutex
    // lets such a nested call through on the same thread, and each member is tested again
    // afterwards because that call would have emptied it.
    if (videoViewController_ && TopMostController() == videoViewController_.get() &&
        !ak::Presenter::Shared().IsTransitioning(videoViewController_.get()))
    {
        if (ak::ViewController* presenting =
                ak::Presenter::Shared().PresentingViewController(videoViewController_.get()))
            ak::Presenter::Shared().DismissPresented(*presenting, false);
    }
    if (cancelOnTouchView_)
        cancelOnTouchView_->RemoveFromSuperview();
    if (videoPlayer_)
        videoPlayer_->unloadPlayer();
    if (videoViewController_)
    {
        // The presenter may hold the controller longer than this object does, so the taps and the
        // delegate pointer are detached before the reference is dropped.
        ak::TapGestureRecognizer::RemoveAllFrom(*videoViewController_->GetView());
        videoViewController_->transitioningDelegate = nullptr;
    }
    videoViewController_.reset();
    videoPlayer_.reset();
    cancelOnTouchView_.reset();
    ForgetCurrentMovie(this);
    ResumeEngineIfPaused();
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    if (videoViewController_ || videoPlayer_)
        finish();
}

// ---- Entry points

void PlayFullScreenMovieIOS(const char* url, uint32_t bgColor, int32_t controlMode, int32_t scalingMode,
                            bool cancelOnTouch)
{
    // The old movie must finish before the new one starts: its finish() resumes the engine, which
    // would undo the pause made by initAndPlay.
    FinishCurrentMovie();
    const std::string movie = url != nullptr ? url : "";
    if (AVKitVideoPlayback::IsSupported())
    {
        // Mode 2 becomes aspect fill and mode 3 plain resize; every other value, 0 and 1 included,
        // becomes aspect fit. The control mode shrinks to a yes or no here, so 1 and 2 both show
        // controls.
        const char* gravity =
            scalingMode == ak::kMovieScalingModeAspectFill ? ak::kAVLayerVideoGravityResizeAspectFill
            : scalingMode == ak::kMovieScalingModeFill     ? ak::kAVLayerVideoGravityResize
                                                           : ak::kAVLayerVideoGravityResizeAspect;
        s_CurrentMovie =
            AVKitVideoPlayback::initAndPlay(movie, bgColor, controlMode != 0, gravity, cancelOnTouch);
    }
    else
        s_CurrentMovie =
            MPVideoPlayback::initAndPlay(movie, bgColor, controlMode, scalingMode, cancelOnTouch);
}

bool IsFullScreenMoviePlayingIOS()
{
    // True from the moment the movie is requested, so also while it is still loading, until its
    // finish() clears the pointer.
    return s_CurrentMovie != nullptr;
}

FullScreenMovie* CurrentFullScreenMovie()
{
    // The pointer is borrowed: finishing the movie may destroy the object, so it should not be
    // kept across calls.
    return s_CurrentMovie.get();
}

void FinishFullScreenMovieIOS()
{
    FinishCurrentMovie();
}

namespace
{
// A movie texture: plays to a texture as soon as its player is ready.
class MovieTexture : public VideoPlayerDelegate
{
public:
    void onPlayerReady() override { player.playToTexture(); }
    // An ended or failed movie keeps its entry in the table; its handle stays valid until
    // StopMovieTextureIOS or StopAllMoviesIOS removes it.
    void onPlayerDidFinishPlayingVideo() override {}
    void onPlayerError(const VideoPlayerError*) override {}
    VideoPlayer player;
};

std::map<int32_t, std::unique_ptr<MovieTexture>>& MovieTextures()
{
    static std::map<int32_t, std::unique_ptr<MovieTexture>> textures;
    return textures;
}
// Counting starts at 1 because 0 reports failure. Handles are not reused: after 1 is stopped the
// next movie gets 2, so an old handle cannot reach a newer movie.
int32_t s_NextMovieTexture = 1;

MovieTexture* MovieTextureOf(int32_t handle)
{
    auto found = MovieTextures().find(handle);
    return found != MovieTextures().end() ? found->second.get() : nullptr;
}
} // namespace

int32_t StartMovieTextureIOS(const char* url)
{
    if (url == nullptr || !VideoPlayer::CanPlayToTexture(url))
        return 0;
    auto texture = std::make_unique<MovieTexture>();
    // The object is its own player's delegate. It lives on the heap, so this address stays right
    // when the unique_ptr moves into the map.
    texture->player.delegate = texture.get();
    // A failed load destroys the object on return and uses up no handle.
    if (!texture->player.loadVideo(url))
        return 0;
    const int32_t handle = s_NextMovieTexture++;
    MovieTextures()[handle] = std::move(texture);
    return handle;
}

uintptr_t MovieTextureIOS(int32_t handle, int32_t* width, int32_t* height)
{
    MovieTexture* texture = MovieTextureOf(handle);
    const uintptr_t result = texture != nullptr ? texture->player.curFrameTexture() : 0;
    // An unknown or stopped handle gives texture 0 and writes 0 by 0, so the outputs are set in
    // either case. A size may be known before the first frame, so the texture value is what tells
    // whether there is a picture.
    const ak::Size size = texture != nullptr ? texture->player.videoSize() : ak::Size{};
    if (width != nullptr)
        *width = int32_t(size.width);
    if (height != nullptr)
        *height = int32_t(size.height);
    return result;
}

bool IsMovieTexturePlayingIOS(int32_t handle)
{
    MovieTexture* texture = MovieTextureOf(handle);
    return texture != nullptr && texture->player.isPlaying();
}

void StopMovieTextureIOS(int32_t handle)
{
    // Erasing destroys the player along with the entry; an unknown handle, 0 included, changes
    // nothing.
    MovieTextures().erase(handle);
}

void StopAllMoviesIOS()
{
    // Finishing comes before the reset so that the views are taken down and the engine resumes in
    // the normal order, not from a destructor.
    FinishCurrentMovie();
    s_CurrentMovie.reset();
    MovieTextures().clear();
}
