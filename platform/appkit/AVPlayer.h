#pragma once
// The headless audio-visual player beside the movie player: assets, items and a player whose loading and
// playback tests script. An asset loads its keys and an item reaches its status on later turns of the main
// run loop, as the script of its URL says (ready or failed, the duration, a failure or a stall during
// playback); playback time runs on the platform clock while the rate is 1. The player reports its rate
// changes, runs periodic observers on the main queue while it plays, and posts the item's end and
// failed-to-end notifications with the item as object.
#include "platform/appkit/CoreVideo.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ak
{

extern const char* const kAVPlayerItemDidPlayToEndTimeNotification;
extern const char* const kAVPlayerItemFailedToPlayToEndTimeNotification;

// How one URL loads and plays.
struct AVItemScript
{
    bool tracksLoad = true; // the asset's keys load (else their status is failed)
    bool ready = true;      // the item becomes ready to play (else it fails)
    double duration = 10;   // seconds
    double statusDelay = 0; // seconds until the item's status changes; negative: it never does
    double failAfter = -1;  // playback fails when it reaches this time (negative: never)
    double stallAt = -1;    // the rate drops to 0 when playback reaches this time (negative: never)
    std::string error = "The operation could not be completed";
    // The tracks: a video track when both sides of its natural size are above 0 (frames synthesised at
    // the frame rate, see VideoFramePixel) and audio tracks.
    int videoWidth = 0;
    int videoHeight = 0;
    double frameRate = 30;
    int audioTracks = 1;
    bool playable = true;     // the asset's "playable" value
    bool readerStarts = true; // an asset reader of it starts reading (else it fails with readerError)
    std::string readerError = "Cannot Decode";
};

// The pixel (x, y) of video frame n of every scripted asset, as 32-bit BGRA: blue n, green x, red y (each
// modulo 256), alpha 255.
inline uint32_t VideoFramePixel(int64_t frame, uint32_t x, uint32_t y)
{
    return uint32_t(frame & 255) | (uint32_t(x & 255) << 8) | (uint32_t(y & 255) << 16) | 0xff000000u;
}

class AVScripts
{
public:
    // The script of a URL (exact text), or of every URL without one; Reset forgets both.
    static void Set(const std::string& url, const AVItemScript& script);
    static void SetDefault(const AVItemScript& script);
    static AVItemScript For(const std::string& url);
    static void Reset();
};

enum AVKeyValueStatus : int
{
    kAVKeyValueStatusUnknown = 0,
    kAVKeyValueStatusLoading = 1,
    kAVKeyValueStatusLoaded = 2,
    kAVKeyValueStatusFailed = 3
};

extern const char* const kAVMediaTypeVideo; // "vide"
extern const char* const kAVMediaTypeAudio; // "soun"

struct AVAssetTrack
{
    int32_t trackID = 0;
    std::string mediaType;
    Size naturalSize;
};

class AVURLAsset
{
public:
    static std::shared_ptr<AVURLAsset> Create(const std::string& url);
    const std::string& URL() const { return m_URL; }
    bool IsFileURL() const { return m_URL.rfind("file:", 0) == 0; }
    // Loads the keys; the completion runs on a later turn of the main run loop (not when the asset went).
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    AVKeyValueStatus StatusOfValue(const std::string& key) const;
    const std::string& Error() const { return m_Error; }
    const AVItemScript& Script() const { return m_Script; }
    // The asset's "playable" value: its keys loaded and its script playable.
    bool IsPlayable() const { return m_Script.tracksLoad && m_Script.playable; }
    // The tracks of the media type (empty until the "tracks" key loaded).
    std::vector<AVAssetTrack> TracksWithMediaType(const std::string& mediaType) const;

private:
    AVURLAsset() = default;
    std::string m_URL;
    AVItemScript m_Script;
    std::map<std::string, AVKeyValueStatus> m_Status;
    std::string m_Error;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

enum AVPlayerItemStatus : int
{
    kAVPlayerItemStatusUnknown = 0,
    kAVPlayerItemStatusReadyToPlay = 1,
    kAVPlayerItemStatusFailed = 2
};

class AVPlayer;

class AVPlayerItem
{
public:
    // The status changes as the asset's script says; the observer is called at each change.
    static std::shared_ptr<AVPlayerItem> Create(std::shared_ptr<AVURLAsset> asset);
    ~AVPlayerItem();
    AVPlayerItemStatus Status() const { return m_Status; }
    const std::string& Error() const { return m_Error; }
    // 0 until the item is ready.
    double Duration() const;
    double CurrentTime() const;
    void SetStatusObserver(std::function<void()> observer) { m_StatusObserver = std::move(observer); }
    const AVURLAsset& Asset() const { return *m_Asset; }
    // The audio mix: a volume per audio track ID, from time 0.
    struct AudioMixInput
    {
        int32_t trackID;
        float volume;
    };
    std::vector<AudioMixInput> audioMix;

private:
    friend class AVPlayer;
    AVPlayerItem() = default;
    std::shared_ptr<AVURLAsset> m_Asset;
    AVPlayerItemStatus m_Status = kAVPlayerItemStatusUnknown;
    std::string m_Error;
    std::function<void()> m_StatusObserver;
    AVPlayer* m_Player = nullptr;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class AVPlayer : public std::enable_shared_from_this<AVPlayer>
{
public:
    using ObserverToken = uint64_t;
    static std::shared_ptr<AVPlayer> Create(std::shared_ptr<AVPlayerItem> item);
    ~AVPlayer();

    const std::shared_ptr<AVPlayerItem>& CurrentItem() const { return m_Item; }
    // Makes item the current item (playback from its start) and tells the current-item observer.
    void ReplaceCurrentItem(std::shared_ptr<AVPlayerItem> item);
    void SetCurrentItemObserver(std::function<void()> observer) { m_ItemObserver = std::move(observer); }
    bool automaticallyWaitsToMinimizeStalling = true;
    bool allowsExternalPlayback = true;
    void Play();
    void Pause();
    void SetRate(float rate);
    float Rate() const { return m_Rate; }
    // Seconds of the item played.
    double CurrentTime() const;
    // The current time in the item's timescale (600).
    CMTime CurrentCMTime() const;
    // Moves playback to the time (clamped to the item); a finished item plays again from there.
    void Seek(CMTime time);
    void SetRateObserver(std::function<void()> observer) { m_RateObserver = std::move(observer); }
    // Runs fn with the current time every interval seconds while the rate is not 0.
    ObserverToken AddPeriodicTimeObserver(double interval, std::function<void(double)> fn);
    void RemoveTimeObserver(ObserverToken token);

    // The players alive, newest last (tests).
    static std::vector<AVPlayer*> Players();

private:
    friend class AVPlayerItem;
    AVPlayer() = default;
    void Schedule();
    void Reached(int what);

    struct Periodic
    {
        double interval;
        std::function<void(double)> fn;
    };
    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0;
    bool m_Stalled = false;
    bool m_Ended = false;
    double m_Position = 0;
    double m_PlayingSince = 0;
    std::function<void()> m_RateObserver;
    std::function<void()> m_ItemObserver;
    std::map<ObserverToken, Periodic> m_Periodic;
    ObserverToken m_NextToken = 1;
    // Cleared when the schedule changes: timers of an older schedule do nothing.
    std::shared_ptr<bool> m_Schedule;
};

// ---- Reading an asset's frames -----------------------------------------------------------------------
enum AVAssetReaderStatus : int
{
    kAVAssetReaderStatusUnknown = 0,
    kAVAssetReaderStatusReading = 1,
    kAVAssetReaderStatusCompleted = 2,
    kAVAssetReaderStatusFailed = 3,
    kAVAssetReaderStatusCancelled = 4
};

class AVAssetReader;

// The frames of one video track as sample buffers of the output settings' pixel format (only 32-bit BGRA
// is decoded), each with its presentation time (frame n at n / frame rate, timescale 600).
class AVAssetReaderTrackOutput
{
public:
    // Output settings: kCVPixelBufferPixelFormatTypeKey. A null track gives an output no reader takes.
    static std::shared_ptr<AVAssetReaderTrackOutput> Create(const AVAssetTrack* track,
                                                            const Value& outputSettings);
    bool alwaysCopiesSampleData = true;
    // The next frame, owned by the caller, or null when the reader is not reading or the range is done
    // (the reader's status then becomes completed).
    CMSampleBuffer* CopyNextSampleBuffer();

private:
    friend class AVAssetReader;
    AVAssetReaderTrackOutput() = default;
    bool m_HasTrack = false;
    AVAssetTrack m_Track;
    uint32_t m_Format = 0;
    AVAssetReader* m_Reader = nullptr;
    int64_t m_Next = 0;
};

class AVAssetReader
{
public:
    // A reader of the asset, or null with the error's description when the asset cannot be opened (a file
    // that is not there, a non-file URL).
    static std::shared_ptr<AVAssetReader> Create(std::shared_ptr<AVURLAsset> asset, std::string* error);
    ~AVAssetReader();
    CMTimeRange timeRange{kCMTimeZero, CMTime{}}; // an invalid duration: to the asset's end
    bool CanAddOutput(const AVAssetReaderTrackOutput& output) const;
    void AddOutput(std::shared_ptr<AVAssetReaderTrackOutput> output);
    // False, with the status failed and the error set, when the script says reading does not start.
    bool StartReading();
    void CancelReading();
    AVAssetReaderStatus Status() const { return m_Status; }
    const std::string& Error() const { return m_Error; }

    // The readers alive (tests).
    static size_t LiveCount();

private:
    friend class AVAssetReaderTrackOutput;
    AVAssetReader() = default;
    std::shared_ptr<AVURLAsset> m_Asset;
    std::vector<std::shared_ptr<AVAssetReaderTrackOutput>> m_Outputs;
    AVAssetReaderStatus m_Status = kAVAssetReaderStatusUnknown;
    std::string m_Error;
};

} // namespace ak
