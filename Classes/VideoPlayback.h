#pragma once
// Full-screen movies and movie textures of the shell. A full-screen movie plays on AVKit's player view
// controller where the platform has it, else on the movie-player controller; the engine is paused from
// the start of the movie to its finish, and with cancel on touch a touch that ends finishes it. A movie
// texture decodes a file movie's frames into textures of the selected rendering API. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Classes/TorvoView.h"
#include "Classes/VideoPlayer.h"
#include "platform/appkit/AVKit.h"
#include "platform/appkit/MediaPlayer.h"

// A transparent view over the root view whose ended touches run its block (other touches do nothing);
// it and its subviews follow the root view's bounds at each layout.
class CancelOnTouchView : public ak::View, public TorvoViewLayoutListener
{
public:
    explicit CancelOnTouchView(std::function<void()> onTouch);
    void TouchesBegan(const ak::TouchSet&, const ak::Event&) override {}
    void TouchesMoved(const ak::TouchSet&, const ak::Event&) override {}
    void TouchesEnded(const ak::TouchSet& touches, const ak::Event& event) override;
    void TouchesCancelled(const ak::TouchSet&, const ak::Event&) override {}
    void onTorvoUpdateViewLayout() override;

private:
    std::function<void()> m_OnTouch;
};

// What the current full-screen movie is, whichever player shows it.
class FullScreenMovie
{
public:
    virtual ~FullScreenMovie() = default;
    virtual void finish() = 0;
};

class MPVideoPlayback : public FullScreenMovie, public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    // Pauses the engine, keeps the options, registers for the root controllers' layout and starts the
    // movie on the next turn of the main run loop. scalingMode: 1 aspect fit, 2 aspect fill.
    static std::shared_ptr<MPVideoPlayback> initAndPlay(const std::string& url, uint32_t bgColor,
                                                        int32_t controlMode, int32_t scalingMode,
                                                        bool cancelOnTouch);
    ~MPVideoPlayback() override;
    void finish() override;

    ak::MoviePlayerController* moviePlayer() const { return moviePlayer_.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return cancelOnTouchView_.get(); }

private:
    MPVideoPlayback() = default;
    void actuallyStartTheMovie(const std::string& url);

    std::shared_ptr<ak::MoviePlayerController> moviePlayer_;
    std::shared_ptr<CancelOnTouchView> cancelOnTouchView_;
    uint32_t bgColor = 0;
    int32_t controlMode = 0;
    int32_t scalingMode = 0;
    bool cancelOnTouch = false;
    std::vector<ak::NotificationCenter::Token> m_Observers;
    ViewControllerListener m_Listener;
    std::recursive_mutex m_Lock;
};

class AVKitVideoPlayback : public FullScreenMovie,
                           public VideoPlayerDelegate,
                           public ak::ViewControllerTransitioningDelegate,
                           public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    // Whether the platform has AVKit's player view controller (looked up once).
    static bool IsSupported();
    static std::shared_ptr<AVKitVideoPlayback> initAndPlay(const std::string& url, uint32_t bgColor,
                                                           bool showControls, const std::string& videoGravity,
                                                           bool cancelOnTouch);
    ~AVKitVideoPlayback() override;
    void finish() override;

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const VideoPlayerError* error) override;
    void* AnimationControllerForDismissedController(ak::ViewController* dismissed) override;
    // A tap on the controller's view (state 3: it ended).
    void handleTap(int state);

    ak::AVPlayerViewController* videoViewController() const { return videoViewController_.get(); }
    VideoPlayer* videoPlayer() const { return videoPlayer_.get(); }

    // Forgets the class lookup (tests).
    static void ResetClassForTests();

private:
    AVKitVideoPlayback() = default;
    void actuallyStartTheMovie(const std::string& url);

    std::shared_ptr<ak::AVPlayerViewController> videoViewController_;
    std::unique_ptr<VideoPlayer> videoPlayer_;
    std::shared_ptr<CancelOnTouchView> cancelOnTouchView_;
    uint32_t bgColor = 0;
    std::string videoGravity;
    bool showControls = false;
    bool cancelOnTouch = false;
    std::recursive_mutex m_Lock;
};

// The application's top-most controller: the window's root controller, then each presented one in turn.
ak::ViewController* TopMostController();

// The shell's entry points for movies. A full-screen movie: control mode 0 shows no controls; scaling mode
// 0 none, 1 aspect fit, 2 aspect fill, 3 fill. Starting one finishes the one playing.
void PlayFullScreenMovieIOS(const char* url, uint32_t bgColor, int32_t controlMode, int32_t scalingMode,
                            bool cancelOnTouch);
bool IsFullScreenMoviePlayingIOS();
FullScreenMovie* CurrentFullScreenMovie();
void FinishFullScreenMovieIOS();

// A movie decoded into textures: a handle above 0 (0 when the URL cannot play to a texture); it plays
// once loaded. MovieTextureIOS answers the texture of the frame at the movie's time (0 before the first),
// as GetTextureFromCVTextureCache gives it, with its size.
int32_t StartMovieTextureIOS(const char* url);
uintptr_t MovieTextureIOS(int32_t handle, int32_t* width = nullptr, int32_t* height = nullptr);
bool IsMovieTexturePlayingIOS(int32_t handle);
void StopMovieTextureIOS(int32_t handle);
// Finishes the full-screen movie and stops every movie texture (cleanup and tests).
void StopAllMoviesIOS();
