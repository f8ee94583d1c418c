/*
 * Tracks movie playback by arithmetic on a clock: a stored position and a start time give the
 * current time, while the script calls feed in load state, media facts and the finish, and
 * announce them as notifications. Changes of position or playback state go through ScheduleEnd,
 * which keeps at most one live timer on the main run loop; when it fires, the movie ends through
 * ScriptFinish. Players are also listed in a shared registry for as long as they exist.
 * Separately, the size of a bundled PNG is read from its header.
 */
#include "platform/appkit/MediaPlayer.h"
#include "platform/appkit/Foundation.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ak
{

const char* const kMoviePlayerLoadStateDidChangeNotification = "MPMoviePlayerLoadStateDidChangeNotification";
const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerPlaybackStateDidChangeNotification =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
const char* const kMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const kMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const kMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";

namespace
{
// Holds plain pointers, so being listed does not keep a player alive; the constructor adds the
// entry and the destructor has to remove it.
std::vector<MoviePlayerController*>& LiveMoviePlayers()
{
    static std::vector<MoviePlayerController*> players;
    return players;
}
} // namespace

std::shared_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& url)
{
    return std::shared_ptr<MoviePlayerController>(new MoviePlayerController(url));
}

MoviePlayerController::MoviePlayerController(std::string url)
    : m_URL(std::move(url)), m_View(std::make_shared<View>())
{
    LiveMoviePlayers().push_back(this);
}

MoviePlayerController::~MoviePlayerController()
{
    // A pending end callback shares this flag and returns at once when it is false.
    if (m_EndTimer)
        *m_EndTimer = false;
    auto& live = LiveMoviePlayers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::vector<MoviePlayerController*> MoviePlayerController::Players()
{
    // Returned as a copy, so creating or destroying players does not disturb a caller's loop. An
    // entry is valid only while its player lives.
    return LiveMoviePlayers();
}

void MoviePlayerController::ScriptSourceType(int type)
{
    m_SourceType = type;
    NotificationCenter::Default().Post(kMovieSourceTypeAvailableNotification, this);
}

void MoviePlayerController::ScriptMediaTypes(int types)
{
    m_MediaTypes = types;
    NotificationCenter::Default().Post(kMovieMediaTypesAvailableNotification, this);
}

void MoviePlayerController::ScriptNaturalSize(Size size)
{
    m_NaturalSize = size;
    NotificationCenter::Default().Post(kMovieNaturalSizeAvailableNotification, this);
}

void MoviePlayerController::PrepareToPlay()
{
    ++m_Prepared;
}

// Only a playing movie adds the clock time since m_PlayingSince. From position 10 with 5 seconds
// played and a duration of 12 the result is 12, not 15; a duration of zero or less sets no cap.
double MoviePlayerController::CurrentPlaybackTime() const
{
    double t = m_Position;
    if (m_PlaybackState == kMoviePlaybackStatePlaying)
        t += CurrentMediaTime() - m_PlayingSince;
    return m_Duration > 0 ? std::min(t, m_Duration) : t;
}

void MoviePlayerController::SetCurrentPlaybackTime(double seconds)
{
    // Both change together: with the old start time, seconds played before the seek would be added
    // to the new position.
    m_Position = seconds;
    m_PlayingSince = CurrentMediaTime();
    ScheduleEnd();
}

void MoviePlayerController::ScheduleEnd()
{
    // The earlier callback is disarmed through its flag rather than taken out of the run loop.
    if (m_EndTimer)
        *m_EndTimer = false;
    m_EndTimer.reset();
    if (m_PlaybackState != kMoviePlaybackStatePlaying || m_Duration <= 0)
        return;
    auto valid = std::make_shared<bool>(true);
    m_EndTimer = valid;
    // The weak pointer lets the player be destroyed while the timer waits. shared_from_this needs
    // a shared owner, which Create provides.
    std::weak_ptr<MoviePlayerController> weak = shared_from_this();
    // At position 10 of 12 the end is due in 2 seconds.
    RunLoop::Main().PerformAfter(std::max(0.0, m_Duration - CurrentPlaybackTime()),
                                 [weak, valid]
                                 {
                                     if (!*valid)
                                         return;
                                     if (auto p = weak.lock())
                                         p->ScriptFinish(0);
                                 });
}

void MoviePlayerController::SetPlaybackState(int state)
{
    if (state == m_PlaybackState)
        return;
    // Must come before the state changes, because CurrentPlaybackTime adds the elapsed seconds
    // only while the old state is still playing.
    m_Position = CurrentPlaybackTime();
    m_PlayingSince = CurrentMediaTime();
    m_PlaybackState = state;
    ScheduleEnd();
    NotificationCenter::Default().Post(kMoviePlayerPlaybackStateDidChangeNotification, this);
}

void MoviePlayerController::Play()
{
    SetPlaybackState(kMoviePlaybackStatePlaying);
}

void MoviePlayerController::Pause()
{
    SetPlaybackState(kMoviePlaybackStatePaused);
}

void MoviePlayerController::Stop()
{
    // Keeps the position reached, as Pause does, but posts no state notification.
    m_Position = CurrentPlaybackTime();
    m_PlaybackState = kMoviePlaybackStateStopped;
    ScheduleEnd();
}

void MoviePlayerController::ScriptLoadState(int state)
{
    m_LoadState = state;
    NotificationCenter::Default().Post(kMoviePlayerLoadStateDidChangeNotification, this);
}

void MoviePlayerController::ScriptFinish(int reason, const std::string& errorDomain, int errorCode)
{
    // Keeps the player alive if an observer drops the last other reference during the post.
    std::shared_ptr<MoviePlayerController> keep = shared_from_this();
    m_Position = CurrentPlaybackTime();
    m_PlaybackState = kMoviePlaybackStateStopped;
    // The state is already stopped, so this only cancels the pending timer, which would otherwise
    // announce a second finish.
    ScheduleEnd();
    Value info = Value::Dictionary();
    info.Set(kMoviePlayerPlaybackDidFinishReasonUserInfoKey, Value(reason));
    if (!errorDomain.empty())
    {
        Value error = Value::Dictionary();
        error.Set("domain", Value(errorDomain));
        error.Set("code", Value(errorCode));
        info.Set("error", error);
    }
    NotificationCenter::Default().Post(kMoviePlayerPlaybackDidFinishNotification, this, info);
}

MusicPlayer& MusicPlayer::IPod()
{
    static MusicPlayer player;
    return player;
}

StatusBar& StatusBar::Shared()
{
    static StatusBar bar;
    return bar;
}

bool ImageSizeNamed(const std::string& name, Size& size)
{
    // A dot anywhere counts as an extension: "icon" is looked up as a png, "icon.png" as it
    // stands.
    const bool hasExtension = name.find('.') != std::string::npos;
    const std::string path =
        Bundle::Main().PathForResource(name, hasExtension ? std::string() : std::string("png"));
    if (path.empty())
        return false;
    // The signature and the IHDR chunk that must follow it: the size needs nothing further.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // Eight signature bytes, the chunk length, the chunk type at offset 12, then the big-endian
    // width at 16 and height at 20. Width bytes 00 00 01 00 give 256.
    png_byte head[24];
    const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!read || png_sig_cmp(head, 0, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const png_uint_32 width = png_get_uint_32(head + 16);
    const png_uint_32 height = png_get_uint_32(head + 20);
    // PNG allows dimensions from 1 to 2^31 - 1. On every failure the caller's size is left
    // untouched.
    if (width == 0 || height == 0 || width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
        return false;
    size.width = double(width);
    size.height = double(height);
    return true;
}

} // namespace ak
