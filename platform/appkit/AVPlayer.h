#pragma once
// The headless audio-visual player beside the movie player: assets, items and a player whose loading and
// playback tests script. An asset loads its keys and an item reaches its status on later turns of the main
// run loop, as the script of its URL says (ready or failed, the duration, a failure or a stall during
// playback); playback time runs on the platform clock while the rate is 1. The player reports its rate
// changes, runs periodic observers on the main queue while it plays, and posts the item's end and
// failed-to-end notifications with the item as object.
#include "platform/appkit/Foundation.h"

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
};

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
    bool automaticallyWaitsToMinimizeStalling = true;
    void Play();
    void Pause();
    float Rate() const { return m_Rate; }
    // Seconds of the item played.
    double CurrentTime() const;
    void SetRateObserver(std::function<void()> observer) { m_RateObserver = std::move(observer); }
    // Runs fn with the current time every interval seconds while the rate is not 0.
    ObserverToken AddPeriodicTimeObserver(double interval, std::function<void(double)> fn);
    void RemoveTimeObserver(ObserverToken token);

    // The players alive, newest last (tests).
    static std::vector<AVPlayer*> Players();

private:
    friend class AVPlayerItem;
    AVPlayer() = default;
    void SetRate(float rate);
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
    std::map<ObserverToken, Periodic> m_Periodic;
    ObserverToken m_NextToken = 1;
    // Cleared when the schedule changes: timers of an older schedule do nothing.
    std::shared_ptr<bool> m_Schedule;
};

} // namespace ak
