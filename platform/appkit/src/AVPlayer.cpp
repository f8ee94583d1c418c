/*
 * Simulates playback and frame reading from scripts instead of decoding media. An asset copies the
 * script for its URL when it is created, and items, players and readers take their durations,
 * failures and frames from that copy. Loading and status changes arrive later through the main run
 * loop; an item that gets its status tells its player, which derives its position from the media
 * clock and sets timers for what comes next. Reading is a separate path: create a reader, add
 * outputs, start it, then copy samples until null comes back.
 */
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/PercentEscapes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace ak
{

const char* const kAVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const kAVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
const char* const kAVMediaTypeVideo = "vide";
const char* const kAVMediaTypeAudio = "soun";

namespace
{

struct ScriptTable
{
    std::map<std::string, AVItemScript> byUrl;
    AVItemScript fallback;
};

ScriptTable& Scripts()
{
    static ScriptTable table;
    return table;
}

// Raw pointers that own nothing: Create adds a player and its destructor takes it out, so the list
// does not keep players alive.
std::vector<AVPlayer*>& LivePlayers()
{
    static std::vector<AVPlayer*> players;
    return players;
}

// The path of a "file://" URL, its escapes decoded.
std::string FilePathOf(const std::string& url)
{
    return PercentUnescape(url.substr(7));
}

} // namespace

void AVScripts::Set(const std::string& url, const AVItemScript& script)
{
    Scripts().byUrl[url] = script;
}

void AVScripts::SetDefault(const AVItemScript& script)
{
    Scripts().fallback = script;
}

AVItemScript AVScripts::For(const std::string& url)
{
    // Returns a copy, so changing or resetting the table later does not affect assets that already
    // exist.
    auto found = Scripts().byUrl.find(url);
    return found != Scripts().byUrl.end() ? found->second : Scripts().fallback;
}

void AVScripts::Reset()
{
    Scripts() = ScriptTable();
}

// ---- Asset

std::shared_ptr<AVURLAsset> AVURLAsset::Create(const std::string& url)
{
    std::shared_ptr<AVURLAsset> asset(new AVURLAsset());
    asset->m_URL = url;
    asset->m_Script = AVScripts::For(url);
    // A file that is not there has no tracks, whatever its script says.
    if (asset->IsFileURL() && url.rfind("file://", 0) == 0)
    {
        // The error_code overload makes a file system error count as a missing file instead of
        // throwing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(FilePathOf(url), ec))
            asset->m_Script.tracksLoad = false;
    }
    return asset;
}

void AVURLAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    // The keys read as loading as soon as the call returns; the result comes in a later run loop
    // callback, which does nothing if the asset is gone by then.
    for (const std::string& key : keys)
        m_Status[key] = kAVKeyValueStatusLoading;
    std::weak_ptr<bool> alive = m_Alive;
    RunLoop::Main().PerformAfter(0,
                                 [this, alive, keys, completion = std::move(completion)]
                                 {
                                     if (alive.expired())
                                         return;
                                     for (const std::string& key : keys)
                                         m_Status[key] =
                                             m_Script.tracksLoad ? kAVKeyValueStatusLoaded : kAVKeyValueStatusFailed;
                                     if (!m_Script.tracksLoad)
                                         m_Error = "The file could not be opened";
                                     // Runs last, when every requested key has its final status,
                                     // so the completion may query the tracks directly.
                                     if (completion)
                                         completion();
                                 });
}

AVKeyValueStatus AVURLAsset::StatusOfValue(const std::string& key) const
{
    auto found = m_Status.find(key);
    return found != m_Status.end() ? found->second : kAVKeyValueStatusUnknown;
}

std::vector<AVAssetTrack> AVURLAsset::TracksWithMediaType(const std::string& mediaType) const
{
    std::vector<AVAssetTrack> tracks;
    // Tracks stay hidden until the key "tracks" itself has been loaded; loading other keys is not
    // enough.
    if (StatusOfValue("tracks") != kAVKeyValueStatusLoaded)
        return tracks;
    // Track IDs from 1: the video track first, then the audio tracks.
    int32_t id = 1;
    if (m_Script.videoWidth > 0 && m_Script.videoHeight > 0)
    {
        if (mediaType == kAVMediaTypeVideo)
            tracks.push_back(AVAssetTrack{id, kAVMediaTypeVideo,
                                          Size{double(m_Script.videoWidth), double(m_Script.videoHeight)}});
        // The video track uses up its ID even when audio is asked for, so IDs do not depend on the
        // query. With video and two audio tracks the audio IDs are 2 and 3; without video they are
        // 1 and 2.
        ++id;
    }
    if (mediaType == kAVMediaTypeAudio)
        for (int i = 0; i < m_Script.audioTracks; ++i)
            tracks.push_back(AVAssetTrack{id + i, kAVMediaTypeAudio, Size{}});
    return tracks;
}

// ---- Item

std::shared_ptr<AVPlayerItem> AVPlayerItem::Create(std::shared_ptr<AVURLAsset> asset)
{
    std::shared_ptr<AVPlayerItem> item(new AVPlayerItem());
    item->m_Asset = std::move(asset);
    const AVItemScript& script = item->m_Asset->Script();
    // A negative delay sets no timer, which leaves the item in its initial status for good.
    if (script.statusDelay >= 0)
    {
        std::weak_ptr<bool> alive = item->m_Alive;
        AVPlayerItem* raw = item.get();
        RunLoop::Main().PerformAfter(script.statusDelay,
                                     [raw, alive]
                                     {
                                         if (alive.expired())
                                             return;
                                         const AVItemScript& s = raw->m_Asset->Script();
                                         raw->m_Status =
                                             s.ready ? kAVPlayerItemStatusReadyToPlay : kAVPlayerItemStatusFailed;
                                         if (!s.ready)
                                             raw->m_Error = s.error;
                                         // The player is rescheduled before the observer runs,
                                         // because its timers can only be set once the item is
                                         // ready. The item may have been given to a player after
                                         // this timer was posted, so the pointer is read here.
                                         if (raw->m_Player != nullptr)
                                             raw->m_Player->Schedule();
                                         if (raw->m_StatusObserver)
                                         {
                                             // Calling a copy lets the observer replace itself, or
                                             // release the item, without destroying the function
                                             // that is running.
                                             auto observer = raw->m_StatusObserver;
                                             observer();
                                         }
                                     });
    }
    return item;
}

AVPlayerItem::~AVPlayerItem() = default;

double AVPlayerItem::Duration() const
{
    // Zero means not known yet. The player's clamps test for a duration above zero, so an unready
    // item does not force the position to 0.
    return m_Status == kAVPlayerItemStatusReadyToPlay ? m_Asset->Script().duration : 0;
}

double AVPlayerItem::CurrentTime() const
{
    return m_Player != nullptr ? m_Player->CurrentTime() : 0;
}

// ---- Player

std::shared_ptr<AVPlayer> AVPlayer::Create(std::shared_ptr<AVPlayerItem> item)
{
    std::shared_ptr<AVPlayer> player(new AVPlayer());
    player->m_Item = std::move(item);
    if (player->m_Item)
        player->m_Item->m_Player = player.get();
    LivePlayers().push_back(player.get());
    return player;
}

AVPlayer::~AVPlayer()
{
    // Pending timers share this flag and cannot be withdrawn, so clearing it turns them into
    // no-ops.
    if (m_Schedule)
        *m_Schedule = false;
    // The item may since have been attached to another player, whose pointer must not be cleared.
    if (m_Item && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
    auto& live = LivePlayers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::vector<AVPlayer*> AVPlayer::Players()
{
    return LivePlayers();
}

void AVPlayer::ReplaceCurrentItem(std::shared_ptr<AVPlayerItem> item)
{
    if (m_Item && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
    m_Item = std::move(item);
    if (m_Item)
        m_Item->m_Player = this;
    // Position, end and stall marks belong to the old item and start afresh, while the rate is
    // kept: a playing player goes on with the new item.
    m_Position = 0;
    m_PlayingSince = CurrentMediaTime();
    m_Ended = false;
    m_Stalled = false;
    Schedule();
    if (m_ItemObserver)
    {
        auto observer = m_ItemObserver;
        observer();
    }
}

CMTime AVPlayer::CurrentCMTime() const
{
    return CMTimeMakeWithSeconds(CurrentTime(), 600);
}

void AVPlayer::Seek(CMTime time)
{
    // An invalid or negative time seeks to 0, and a known duration caps the target: with a
    // duration of 10, seeking to 12 lands on 10.
    const double duration = m_Item ? m_Item->Duration() : 0;
    double t = std::max(0.0, CMTimeIsValid(time) ? CMTimeGetSeconds(time) : 0.0);
    if (duration > 0)
        t = std::min(t, duration);
    m_Position = t;
    m_PlayingSince = CurrentMediaTime();
    // Must be cleared before Schedule, which sets no timers for an ended item. The stall mark
    // stays, so seeking back does not repeat a stall.
    m_Ended = false;
    Schedule();
}

double AVPlayer::CurrentTime() const
{
    // m_Position is the position at the moment m_PlayingSince; while running, the clock time since
    // then is added. Code that changes one of the two has to set the other as well.
    double t = m_Position;
    const bool running = m_Rate != 0 && m_Item && m_Item->Status() == kAVPlayerItemStatusReadyToPlay;
    if (running)
        t += CurrentMediaTime() - m_PlayingSince;
    const double duration = m_Item ? m_Item->Duration() : 0;
    return duration > 0 ? std::min(t, duration) : t;
}

void AVPlayer::Play()
{
    SetRate(1);
}

void AVPlayer::Pause()
{
    SetRate(0);
}

void AVPlayer::SetRate(float rate)
{
    if (rate == m_Rate)
        return;
    // Banks the position while the old rate still applies; with m_Rate changed first, a pause
    // would lose the time played since m_PlayingSince.
    m_Position = CurrentTime();
    m_PlayingSince = CurrentMediaTime();
    m_Rate = rate;
    Schedule();
    if (m_RateObserver)
    {
        auto observer = m_RateObserver;
        observer();
    }
}

AVPlayer::ObserverToken AVPlayer::AddPeriodicTimeObserver(double interval, std::function<void(double)> fn)
{
    const ObserverToken token = m_NextToken++;
    // The lower bound of a millisecond keeps a zero or negative interval from flooding the run
    // loop.
    m_Periodic[token] = Periodic{std::max(interval, 0.001), std::move(fn)};
    // Starts a new stretch, so during playback the intervals of the other observers begin again
    // too.
    Schedule();
    return token;
}

void AVPlayer::RemoveTimeObserver(ObserverToken token)
{
    // The pending tick is left in place: it looks up its token, finds nothing and posts no
    // successor.
    m_Periodic.erase(token);
}

namespace
{
enum Reach : int
{
    kReachEnd,
    kReachFailure,
    kReachStall
};
} // namespace

// The timers of the current playback stretch: the end, a scripted failure or stall, and each periodic
// observer. A change of rate or status makes a new stretch.
void AVPlayer::Schedule()
{
    // Ends the previous stretch first, even when no new one follows, so that a pause silences its
    // timers.
    if (m_Schedule)
        *m_Schedule = false;
    m_Schedule.reset();
    if (m_Rate == 0 || !m_Item || m_Item->Status() != kAVPlayerItemStatusReadyToPlay || m_Ended)
        return;
    m_Position = CurrentTime();
    m_PlayingSince = CurrentMediaTime();
    auto valid = std::make_shared<bool>(true);
    m_Schedule = valid;
    const AVItemScript& script = m_Item->Asset().Script();
    // Picks the earliest event still ahead. With a duration of 10, a failure at 6 and a stall at
    // 4, playback from 0 stops at 4; once resumed, the stall is skipped and the failure timer is
    // set for 2 seconds. On a tie the end wins over a failure, and a failure over a stall.
    double at = m_Item->Duration();
    int what = kReachEnd;
    if (script.failAfter >= 0 && script.failAfter >= m_Position && script.failAfter < at)
    {
        at = script.failAfter;
        what = kReachFailure;
    }
    if (!m_Stalled && script.stallAt >= 0 && script.stallAt >= m_Position && script.stallAt < at)
    {
        at = script.stallAt;
        what = kReachStall;
    }
    std::weak_ptr<AVPlayer> weak = shared_from_this();
    RunLoop::Main().PerformAfter(std::max(0.0, at - m_Position),
                                 [weak, valid, what]
                                 {
                                     if (!*valid)
                                         return;
                                     if (auto p = weak.lock())
                                         p->Reached(what);
                                 });
    for (const auto& [token, periodic] : m_Periodic)
    {
        const ObserverToken id = token;
        const double interval = periodic.interval;
        // The run loop's pending timer holds the only reference to the tick; a tick that finds its stretch
        // over posts no next one, and goes.
        auto tick = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> self = tick;
        *tick = [weak, valid, id, interval, self]
        {
            if (!*valid)
                return;
            auto p = weak.lock();
            if (!p)
                return;
            auto found = p->m_Periodic.find(id);
            if (found == p->m_Periodic.end())
                return;
            // A copy, since the observer may remove itself during the call and so destroy the
            // stored function.
            auto fn = found->second.fn;
            if (auto again = self.lock())
                RunLoop::Main().PerformAfter(interval, [again] { (*again)(); });
            fn(p->CurrentTime());
        };
        RunLoop::Main().PerformAfter(interval, [tick] { (*tick)(); });
    }
}

void AVPlayer::Reached(int what)
{
    // Observers called below may release the player or replace its item; these two references keep
    // both, and the script inside the item's asset, valid to the end.
    std::shared_ptr<AVPlayer> keep = shared_from_this();
    std::shared_ptr<AVPlayerItem> item = m_Item;
    const AVItemScript& script = item->Asset().Script();
    if (what == kReachStall)
    {
        // Marks the stall as used before stopping, so the next Play runs past this point instead
        // of stalling again at once.
        m_Stalled = true;
        m_Position = script.stallAt;
        m_PlayingSince = CurrentMediaTime();
        SetRate(0);
        return;
    }
    // Sets the exact scripted position, as the timer may fire a little late. The ended mark and
    // the cancelled stretch come before the notification, so its observers see a finished player.
    m_Position = what == kReachEnd ? item->Duration() : script.failAfter;
    m_PlayingSince = CurrentMediaTime();
    m_Ended = true;
    if (m_Schedule)
        *m_Schedule = false;
    m_Schedule.reset();
    if (what == kReachEnd)
        NotificationCenter::Default().Post(kAVPlayerItemDidPlayToEndTimeNotification, item.get());
    else
    {
        Value info = Value::Dictionary();
        info.Set("error", Value(script.error));
        NotificationCenter::Default().Post(kAVPlayerItemFailedToPlayToEndTimeNotification, item.get(), info);
    }
    SetRate(0);
}

// ---- Asset reader

namespace
{
size_t& LiveReaders()
{
    static size_t count = 0;
    return count;
}
} // namespace

std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::Create(const AVAssetTrack* track,
                                                                           const Value& outputSettings)
{
    std::shared_ptr<AVAssetReaderTrackOutput> output(new AVAssetReaderTrackOutput());
    if (track != nullptr)
    {
        output->m_HasTrack = true;
        // The track is copied, so the caller's pointer need not outlive this call. Without a track
        // the output is still created, but CanAddOutput refuses it.
        output->m_Track = *track;
    }
    if (const Value* format = outputSettings.Find(kCVPixelBufferPixelFormatTypeKey))
        output->m_Format = uint32_t(format->AsInteger());
    return output;
}

// Null means that the reader is not reading, the range is finished or the buffer could not be
// created; the reader's status tells which.
CMSampleBuffer* AVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    AVAssetReader* reader = m_Reader;
    if (reader == nullptr || reader->m_Status != kAVAssetReaderStatusReading)
        return nullptr;
    const AVItemScript& script = reader->m_Asset->Script();
    const double rate = script.frameRate > 0 ? script.frameRate : 30;
    const double start = CMTimeGetSeconds(reader->timeRange.start);
    double end = script.duration;
    if (CMTimeIsValid(reader->timeRange.duration))
        end = std::min(end, start + CMTimeGetSeconds(reader->timeRange.duration));
    // The first frame of the range, then one after the other while they start before its end.
    m_Next = std::max<int64_t>(m_Next, (int64_t)std::ceil(start * rate - 1e-9));
    // The end is exclusive: at 30 frames per second and 2 seconds, frames 0 to 59 are delivered
    // and frame 60 completes the reader. The small tolerances here and in the start keep
    // floating-point error from dropping or adding a frame.
    const double t = double(m_Next) / rate;
    if (t >= end - 1e-9)
    {
        reader->m_Status = kAVAssetReaderStatusCompleted;
        return nullptr;
    }
    const auto w = (size_t)m_Track.naturalSize.width, h = (size_t)m_Track.naturalSize.height;
    CVPixelBuffer* image = nullptr;
    if (CVPixelBufferCreate(nullptr, w, h, kCVPixelFormatType_32BGRA, nullptr, &image) != kCVReturnSuccess)
    {
        reader->m_Status = kAVAssetReaderStatusFailed;
        reader->m_Error = "Cannot Decode";
        return nullptr;
    }
    uint8_t* bytes = image->Bytes();
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
        {
            const uint32_t p = VideoFramePixel(m_Next, uint32_t(x), uint32_t(y));
            // Rows are addressed through BytesPerRow, which may include padding beyond w * 4. The
            // pixel is stored lowest byte first, giving blue, green, red, alpha.
            uint8_t* px = bytes + y * image->BytesPerRow() + x * 4;
            px[0] = uint8_t(p);
            px[1] = uint8_t(p >> 8);
            px[2] = uint8_t(p >> 16);
            px[3] = uint8_t(p >> 24);
        }
    // Times are in units of 1/600 second, rounded to the nearest: frame 15 at 30 frames per second
    // becomes 300/600, or 0.5 seconds.
    CMSampleBuffer* sample =
        CMSampleBuffer::Create(image, CMTimeMake(std::llround(double(m_Next) * 600 / rate), 600));
    // Gives up the reference obtained from CVPixelBufferCreate; without it each frame would leak
    // an image.
    CFRelease(image);
    ++m_Next;
    return sample;
}

std::shared_ptr<AVAssetReader> AVAssetReader::Create(std::shared_ptr<AVURLAsset> asset, std::string* error)
{
    // Only a file URL whose tracks can load is readable; the error text is optional for the
    // caller.
    if (!asset || !asset->IsFileURL() || !asset->Script().tracksLoad)
    {
        if (error != nullptr)
            *error = "Cannot Open";
        return nullptr;
    }
    std::shared_ptr<AVAssetReader> reader(new AVAssetReader());
    reader->m_Asset = std::move(asset);
    ++LiveReaders();
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    // Callers may hold outputs longer than the reader; with the pointer cleared,
    // CopyNextSampleBuffer returns null instead of using a destroyed reader.
    for (auto& output : m_Outputs)
        output->m_Reader = nullptr;
    --LiveReaders();
}

size_t AVAssetReader::LiveCount()
{
    return LiveReaders();
}

bool AVAssetReader::CanAddOutput(const AVAssetReaderTrackOutput& output) const
{
    // Outputs can be added only before reading starts, and each belongs to one reader at a time.
    // The pixel format must match the one that CopyNextSampleBuffer writes.
    return m_Status == kAVAssetReaderStatusUnknown && output.m_HasTrack && output.m_Reader == nullptr &&
           output.m_Track.mediaType == kAVMediaTypeVideo && output.m_Format == kCVPixelFormatType_32BGRA;
}

void AVAssetReader::AddOutput(std::shared_ptr<AVAssetReaderTrackOutput> output)
{
    // A refused output is dropped silently, so callers who need to know must ask CanAddOutput
    // first.
    if (!output || !CanAddOutput(*output))
        return;
    output->m_Reader = this;
    m_Outputs.push_back(std::move(output));
}

bool AVAssetReader::StartReading()
{
    // A reader starts at most once: a failed start also leaves the unknown status, so trying again
    // needs a new reader.
    if (m_Status != kAVAssetReaderStatusUnknown)
        return false;
    if (!m_Asset->Script().readerStarts || m_Outputs.empty())
    {
        m_Status = kAVAssetReaderStatusFailed;
        m_Error = m_Outputs.empty() ? "Operation Stopped" : m_Asset->Script().readerError;
        return false;
    }
    m_Status = kAVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::CancelReading()
{
    // A completed or failed reader keeps its status, so a late cancel does not hide the outcome.
    if (m_Status == kAVAssetReaderStatusReading || m_Status == kAVAssetReaderStatusUnknown)
        m_Status = kAVAssetReaderStatusCancelled;
}

} // namespace ak
