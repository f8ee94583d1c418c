#pragma once
// The system movie player, music player, status bar and bundle images, headless. A movie's loading and
// playback are scripted by tests (load states, finishes with a reason and an error); playback time runs on
// the platform clock while playing and a movie that plays to its duration finishes by itself (reason 0).
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>

namespace ak
{

// Notifications, posted with the player as object.
extern const char* const kMoviePlayerLoadStateDidChangeNotification;
extern const char* const kMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMoviePlayerPlaybackStateDidChangeNotification;
// User info of the finish notification: the reason (0 ended, 1 error, 2 user exited) and, for errors, an
// "error" dictionary with "domain" and "code".
extern const char* const kMoviePlayerPlaybackDidFinishReasonUserInfoKey;
// Posted when the movie leaves full screen, and when its source type, media types and natural size become
// known (ScriptSourceType, ScriptMediaTypes, ScriptNaturalSize).
extern const char* const kMoviePlayerDidExitFullscreenNotification;
extern const char* const kMovieSourceTypeAvailableNotification;
extern const char* const kMovieMediaTypesAvailableNotification;
extern const char* const kMovieNaturalSizeAvailableNotification;

// Scaling modes of the movie view.
enum MovieScalingMode : int
{
    kMovieScalingModeNone = 0,
    kMovieScalingModeAspectFit = 1,
    kMovieScalingModeAspectFill = 2,
    kMovieScalingModeFill = 3
};

enum MovieLoadState : int
{
    kMovieLoadStateUnknown = 0,
    kMovieLoadStatePlayable = 1,
    kMovieLoadStatePlaythroughOK = 2,
    kMovieLoadStateStalled = 4
};

enum MoviePlaybackState : int
{
    kMoviePlaybackStateStopped = 0,
    kMoviePlaybackStatePlaying = 1,
    kMoviePlaybackStatePaused = 2
};

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController>
{
public:
    static std::shared_ptr<MoviePlayerController> Create(const std::string& url);
    ~MoviePlayerController();

    const std::string& ContentURL() const { return m_URL; }
    const std::shared_ptr<View>& GetView() const { return m_View; }
    int controlStyle = 0;
    int scalingMode = kMovieScalingModeAspectFit;
    // The background view's colour, 0xRRGGBBAA.
    uint32_t backgroundColor = 0x000000ff;
    bool fullscreen = false;
    double initialPlaybackTime = 0;

    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    double CurrentPlaybackTime() const;
    void SetCurrentPlaybackTime(double seconds);
    double Duration() const { return m_Duration; }
    int LoadState() const { return m_LoadState; }
    int PlaybackState() const { return m_PlaybackState; }
    int PrepareCount() const { return m_Prepared; }
    // 0 until known: the source type (1 file, 2 streaming) and the media types (1 video, 2 audio, bits).
    int MovieSourceType() const { return m_SourceType; }
    int MovieMediaTypes() const { return m_MediaTypes; }
    Size NaturalSize() const { return m_NaturalSize; }

    // Test hooks: the players alive, newest last; the load state changes (posting the notification); the
    // movie's duration; a finish with a reason and optional error.
    static std::vector<MoviePlayerController*> Players();
    void ScriptLoadState(int state);
    void ScriptDuration(double seconds) { m_Duration = seconds; }
    void ScriptSourceType(int type);
    void ScriptMediaTypes(int types);
    void ScriptNaturalSize(Size size);
    void ScriptFinish(int reason, const std::string& errorDomain = std::string(), int errorCode = 0);

private:
    explicit MoviePlayerController(std::string url);
    void SetPlaybackState(int state);
    void ScheduleEnd();

    std::string m_URL;
    std::shared_ptr<View> m_View;
    double m_Duration = 0;
    double m_Position = 0;
    double m_PlayingSince = 0;
    int m_LoadState = kMovieLoadStateUnknown;
    int m_PlaybackState = kMoviePlaybackStateStopped;
    int m_Prepared = 0;
    int m_SourceType = 0;
    int m_MediaTypes = 0;
    Size m_NaturalSize;
    std::shared_ptr<bool> m_EndTimer;
};

class MusicPlayer
{
public:
    static MusicPlayer& IPod();
    void Pause() { m_Paused = true; }
    void Play() { m_Paused = false; }
    bool IsPaused() const { return m_Paused; }

private:
    bool m_Paused = false;
};

// The system music player (playback of another app): its playback state, 1 while playing (0 stopped,
// 2 paused); tests set it.
class SystemMusicPlayer
{
public:
    static SystemMusicPlayer& Shared()
    {
        static SystemMusicPlayer player;
        return player;
    }
    int playbackState = 0;
};

class StatusBar
{
public:
    static StatusBar& Shared();
    bool hidden = false;
    int style = 0;
};

// The pixel size of a bundle image "name" (name.png when the name has no extension) from its PNG header;
// false when there is no such readable PNG.
bool ImageSizeNamed(const std::string& name, Size& size);

} // namespace ak
