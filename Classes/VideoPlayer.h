#pragma once
// The shell's video player over the platform's audio-visual player: it loads a movie, becomes ready once
// both its item and its asset are, and plays into a view or decodes frames into a GPU texture of the
// selected rendering API (CMVideoSampling over the CoreVideo texture cache). Main thread only.
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/CoreVideo.h"
#include "platform/appkit/UIKit.h"

#include <cstdint>
#include <memory>
#include <string>

// A failure the player reports: a description and, for the platform's error objects, a failure reason.
struct VideoPlayerError
{
    std::string description;
    std::string failureReason;
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // The error object, or null for a failure the player describes in text.
    virtual void onPlayerError(const VideoPlayerError* error) = 0;
};

// The texture of the current video frame: the cache of the selected API, the texture made from the frame
// and the frame's image buffer.
struct CMVideoSampling
{
    ak::CFType* cvTextureCache = nullptr;
    ak::CFType* cvTextureCacheTexture = nullptr;
    ak::CVPixelBuffer* cvImageBuffer = nullptr;

    // A new texture cache (CreateCVTextureCache).
    void Initialize();
    // Releases the texture, the image buffer and the cache.
    void Uninitialize();
    // Makes the texture of the sample's frame: the previous image buffer and texture go, the cache is
    // flushed, and on OpenGL ES the new texture samples linearly and clamps to its edges. Answers the
    // texture (GetTextureFromCVTextureCache; 0 when none was made) and the frame's size.
    uintptr_t SampleBuffer(ak::CMSampleBuffer* sample, size_t* width, size_t* height);
    // The texture of the last sampled frame, or 0.
    uintptr_t LastSampledTexture() const;
};

// A view whose layer shows a player.
class VideoPlayerView : public ak::View
{
public:
    using ak::View::View;
    const std::shared_ptr<ak::AVPlayer>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<ak::AVPlayer> player) { m_Player = std::move(player); }

private:
    std::shared_ptr<ak::AVPlayer> m_Player;
};

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Frames can be decoded into textures from file URLs only.
    static bool CanPlayToTexture(const std::string& url);
    // Whether a video of width x height shown aspect-fit on a screen of screenWidth x screenHeight nearly
    // fills it: with r = (width / height) / (screenWidth / screenHeight), both width and height come back
    // when multiplied by r and rounded up (so r is at most 1 and only rounding short of it). Such a video
    // is switched from aspect fit to aspect fill.
    static bool CheckScalingModeAspectFill(float width, float height, float screenWidth, float screenHeight);

    VideoPlayerDelegate* delegate = nullptr;

    // False when no asset can be made of the URL; else its "tracks" and "playable" load on a later turn of
    // the main run loop and the player prepares the asset then.
    bool loadVideo(const std::string& url);
    // Each false when the player is not ready (or the frame reader cannot be prepared); else playback
    // starts from frame time 0.
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    // Whole seconds (the fraction is dropped).
    void seekTo(float seconds);
    void seekToTimestamp(ak::CMTime time);
    // False when not ready; else every audio track plays at the volume.
    bool setAudioVolume(float volume);
    // The texture of the frame at the player's current time (0 without a frame reader).
    uintptr_t curFrameTexture();

    bool readyToPlay() const { return _playerReady; }
    ak::Size videoSize() const { return _videoSize; }
    ak::CMTime duration() const { return _duration; }
    double durationSeconds() const;
    // Releases the sampling, the reader and the player: back to empty.
    void unloadPlayer();

    const std::shared_ptr<ak::AVPlayer>& avPlayer() const { return _player; }
    ak::AVAssetReader* reader() const { return _reader.get(); }
    // The process-wide flag an audio route change sets (never cleared; tests reset it).
    static bool AudioRouteChanged();
    static void ResetAudioRouteChangedForTests();

private:
    void prepareAsset(const std::shared_ptr<ak::AVURLAsset>& asset, const std::vector<std::string>& keys);
    bool prepareReader();
    void observeCurrentItem();
    void observeItemStatus();
    void becomeReadyIfBoth();
    void stopObservingItem();
    void reportError(const char* category, const std::string& description);
    void reportError(const char* category, const VideoPlayerError& error);
    bool startPlaying();

    std::shared_ptr<ak::AVPlayerItem> _playerItem;
    std::shared_ptr<ak::AVPlayer> _player;
    std::shared_ptr<ak::AVAssetReader> _reader;
    std::shared_ptr<ak::AVAssetReaderTrackOutput> _videoOut;
    ak::CMSampleBuffer* _cmSampleBuffer = nullptr;
    CMVideoSampling _videoSampling;
    ak::CMTime _duration = ak::kCMTimeZero;
    ak::CMTime _curTime = ak::kCMTimeZero;
    ak::CMTime _curFrameTimestamp = ak::kCMTimeZero;
    ak::CMTime _lastFrameTimestamp = ak::kCMTimeZero;
    ak::Size _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;

    std::shared_ptr<ak::AVURLAsset> m_Asset;
    uint64_t m_EndToken = 0;
    uint64_t m_RouteToken = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
