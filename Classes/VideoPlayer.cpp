/*
 * Loads a movie in two asynchronous steps, then plays it through the platform player and, on
 * request, decodes its frames into GPU textures. loadVideo waits for the asset's keys,
 * prepareAsset builds the item and, if there is none yet, the player, and two observers raise
 * _assetReady and _itemReady; becomeReadyIfBoth turns the pair into _playerReady, which the play
 * calls test. For textures, prepareReader opens a reader on the same asset, and curFrameTexture
 * pulls samples until they pass the player's clock and hands the last one to CMVideoSampling.
 * unloadPlayer undoes all of this, also for the destructor.
 */
#include "Classes/VideoPlayer.h"

#include "Classes/Torvo/CVTextureCache.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/TorvoAppController.h"
#include "platform/appkit/AudioSession.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstdio>

namespace
{
// Shared by all players in the process: the route observer sets it and curFrameTexture reads it to
// restart a player that the system stopped.
bool s_AudioRouteChanged = false;

// Key-value observation contexts of the item's status and the player's current item.
enum : int
{
    kItemStatusContext = 1,
    kCurrentItemContext = 2
};
} // namespace

// ---- Frame sampling

void CMVideoSampling::Initialize()
{
    // The handles are overwritten without a release, so a sampler that already holds some must go
    // through Uninitialize first, as prepareReader does.
    cvTextureCache = CreateCVTextureCache();
    cvTextureCacheTexture = nullptr;
    cvImageBuffer = nullptr;
}

void CMVideoSampling::Uninitialize()
{
    ak::CFRelease(cvImageBuffer);
    cvImageBuffer = nullptr;
    ak::CFRelease(cvTextureCacheTexture);
    cvTextureCacheTexture = nullptr;
    ak::CFRelease(cvTextureCache);
    cvTextureCache = nullptr;
}

uintptr_t CMVideoSampling::SampleBuffer(ak::CMSampleBuffer* sample, size_t* width, size_t* height)
{
    ak::CFRelease(cvImageBuffer);
    // The sampler takes its own reference, because curFrameTexture releases the sample itself
    // before it reads the next one.
    cvImageBuffer = static_cast<ak::CVPixelBuffer*>(ak::CFRetain(sample->ImageBuffer()));
    const size_t w = cvImageBuffer != nullptr ? cvImageBuffer->Width() : 0;
    const size_t h = cvImageBuffer != nullptr ? cvImageBuffer->Height() : 0;
    *width = w;
    *height = h;
    // The old texture is released before the flush, since the CoreVideo cache can recycle only
    // textures that nobody holds any more.
    ak::CFRelease(cvTextureCacheTexture);
    cvTextureCacheTexture = nullptr;
    FlushCVTextureCache(cvTextureCache);
    if (cvTextureCache == nullptr || cvImageBuffer == nullptr)
        return 0;
    cvTextureCacheTexture = CreateTextureFromCVTextureCache(cvTextureCache, cvImageBuffer, w, h);
    if (cvTextureCacheTexture == nullptr)
        return 0;
    const uintptr_t texture = GetTextureFromCVTextureCache(cvTextureCacheTexture);
    const int32_t api = TorvoSelectedRenderingAPI();
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        // The renderer's own 2D texture binding is saved here and put back below, so sampling a
        // frame does not disturb its state.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        TORVO_GLES_CHECK();
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        TORVO_GLES_CHECK();
        // OpenGL ES 2 samples a texture whose sides are not powers of two only with clamped edges
        // and a minification filter without mipmaps, and video frames often have such sizes.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        TORVO_GLES_CHECK();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        TORVO_GLES_CHECK();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        TORVO_GLES_CHECK();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        TORVO_GLES_CHECK();
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        TORVO_GLES_CHECK();
    }
    return texture;
}

uintptr_t CMVideoSampling::LastSampledTexture() const
{
    return cvTextureCacheTexture != nullptr ? GetTextureFromCVTextureCache(cvTextureCacheTexture) : 0;
}

// ---- Player

VideoPlayer::VideoPlayer() = default;

// The flag goes false before the teardown, so a load completion still waiting on the main queue
// does not touch the destroyed player.
VideoPlayer::~VideoPlayer()
{
    *m_Alive = false;
    unloadPlayer();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return url.rfind("file:", 0) == 0;
}

bool VideoPlayer::CheckScalingModeAspectFill(float width, float height, float screenWidth, float screenHeight)
{
    // For 1920 x 1080 on 1334 x 750 the ratio is about 0.9995, giving 1919.04 and 1079.46, which
    // round up to the original sides: true. For 640 x 480 on the same screen it is about 0.75, the
    // width comes back as 480, and the answer is false.
    const float ratio = (width / height) / (screenWidth / screenHeight);
    const float scaledWidth = width * ratio;
    const float scaledHeight = height * ratio;
    return width == std::ceil(scaledWidth) && height == std::ceil(scaledHeight);
}

bool VideoPlayer::AudioRouteChanged()
{
    return s_AudioRouteChanged;
}

void VideoPlayer::ResetAudioRouteChangedForTests()
{
    s_AudioRouteChanged = false;
}

double VideoPlayer::durationSeconds() const
{
    return ak::CMTimeIsValid(_duration) ? ak::CMTimeGetSeconds(_duration) : 0;
}

bool VideoPlayer::loadVideo(const std::string& url)
{
    std::shared_ptr<ak::AVURLAsset> asset = url.empty() ? nullptr : ak::AVURLAsset::Create(url);
    if (!asset)
        return false;
    // m_Asset marks the current load: the completion compares it with its own asset, so a newer
    // loadVideo or an unload turns a late completion into nothing.
    m_Asset = asset;
    const std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<bool> alive = m_Alive;
    asset->LoadValuesAsynchronously(keys,
                                    [this, alive, asset, keys]
                                    {
                                        // The completion's hop to the main queue.
                                        ak::DispatchMainAsync(
                                            [this, alive, asset, keys]
                                            {
                                                // The life flag is tested first because m_Asset is
                                                // read through this, which may be gone by then.
                                                if (!alive.expired() && *alive.lock() && m_Asset == asset)
                                                    prepareAsset(asset, keys);
                                            });
                                    });
    return true;
}

void VideoPlayer::prepareAsset(const std::shared_ptr<ak::AVURLAsset>& asset,
                               const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
        if (asset->StatusOfValue(key) == ak::kAVKeyValueStatusFailed)
        {
            reportError("prepareAsset",
                        VideoPlayerError{asset->Error(), "The asset's " + key + " did not load."});
            return;
        }
    if (!asset->IsPlayable())
    {
        reportError("prepareAsset", "Item cannot be played");
        return;
    }
    // This has to run before _playerItem is replaced, because it takes the status observer off the
    // item that _playerItem still points to.
    stopObservingItem();
    _playerItem = ak::AVPlayerItem::Create(asset);
    observeItemStatus();
    ak::AVPlayerItem* item = _playerItem.get();
    // Passing the item limits the observer to the end of this movie; other items finishing in the
    // process do not reach the delegate.
    m_EndToken =
        ak::NotificationCenter::Default().AddObserver(ak::kAVPlayerItemDidPlayToEndTimeNotification, item,
                                                      [this](const ak::Notification&)
                                                      {
                                                          if (delegate != nullptr)
                                                              delegate->onPlayerDidFinishPlayingVideo();
                                                      });
    // The player is made for the first movie and kept for later ones, so the audio session and the
    // route observer are set up once until unloadPlayer.
    if (!_player)
    {
        _player = ak::AVPlayer::Create(_playerItem);
        observeCurrentItem();
        _player->allowsExternalPlayback = false;
        ak::AudioSession::Shared().SetActive(true);
        m_RouteToken = ak::NotificationCenter::Default().AddObserver(
            ak::kAudioSessionRouteChangeNotification, nullptr,
            [](const ak::Notification&) { s_AudioRouteChanged = true; });
    }
    // A player just created already holds the item and is only sent to the start; one kept from an
    // earlier movie takes the new item here.
    if (_player->CurrentItem() != _playerItem)
        _player->ReplaceCurrentItem(_playerItem);
    else
        _player->Seek(ak::kCMTimeZero);
}

// The item's status, with its initial value at once.
void VideoPlayer::observeItemStatus()
{
    auto changed = [this]
    {
        ak::AVPlayerItem* item = _playerItem.get();
        if (item == nullptr)
            return;
        if (item->Status() == ak::kAVPlayerItemStatusReadyToPlay)
        {
            std::vector<ak::AVAssetTrack> video = item->Asset().TracksWithMediaType(ak::kAVMediaTypeVideo);
            if (!video.empty())
                _videoSize = video.front().naturalSize;
            // At 600 ticks a second, an item of 2.5 s gets a duration of 1500 ticks; frames at 24,
            // 25 and 30 a second fall on whole ticks.
            _duration = ak::CMTimeMakeWithSeconds(item->Duration(), 600);
            _assetReady = true;
        }
        else if (item->Status() == ak::kAVPlayerItemStatusFailed)
            reportError("prepareAsset", VideoPlayerError{item->Error(), "The item failed to become ready."});
        becomeReadyIfBoth();
    };
    _playerItem->SetStatusObserver(changed);
    changed();
}

// The player's current item, with its initial value at once.
void VideoPlayer::observeCurrentItem()
{
    auto changed = [this]
    {
        if (_player && _player->CurrentItem())
            _itemReady = true;
        becomeReadyIfBoth();
    };
    _player->SetCurrentItemObserver(changed);
    changed();
}

void VideoPlayer::becomeReadyIfBoth()
{
    // After every change that finds both ready (a second movie's item change too: the asset flag stays).
    if (_itemReady && _assetReady)
    {
        _playerReady = true;
        if (delegate != nullptr)
            delegate->onPlayerReady();
    }
}

void VideoPlayer::stopObservingItem()
{
    if (_playerItem)
        _playerItem->SetStatusObserver(nullptr);
    if (m_EndToken != 0)
        ak::NotificationCenter::Default().RemoveObserver(m_EndToken);
    m_EndToken = 0;
}

void VideoPlayer::reportError(const char* category, const std::string& description)
{
    std::printf("[%s]Error: %s\n", category, description.c_str());
    if (delegate != nullptr)
        delegate->onPlayerError(nullptr);
}

void VideoPlayer::reportError(const char* category, const VideoPlayerError& error)
{
    std::printf("[%s]Error: %s\n", category, error.description.c_str());
    std::printf("%s\n", error.failureReason.c_str());
    // Callers in this class pass temporaries, so a delegate must copy what it wants to keep after
    // the call returns.
    if (delegate != nullptr)
        delegate->onPlayerError(&error);
}

bool VideoPlayer::startPlaying()
{
    _curFrameTimestamp = _lastFrameTimestamp = ak::kCMTimeZero;
    _player->Play();
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    if (!_playerReady)
        return false;
    if (view != nullptr)
        view->setPlayer(_player);
    return startPlaying();
}

bool VideoPlayer::playToTexture()
{
    // The reader is prepared anew on each call, so decoding starts again at the first sample.
    if (!_playerReady || !prepareReader())
        return false;
    return startPlaying();
}

bool VideoPlayer::playVideoPlayer()
{
    if (!_playerReady)
        return false;
    return startPlaying();
}

bool VideoPlayer::isPlaying() const
{
    return _playerReady && _player && _player->Rate() != 0;
}

void VideoPlayer::pause()
{
    // No null test is needed: _playerReady requires _itemReady, which is raised only with a player
    // present, and unloadPlayer clears the flags along with the player.
    if (_playerReady && _player->Rate() != 0)
        _player->Pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && _player->Rate() == 0)
        _player->Play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(ak::kCMTimeZero);
}

void VideoPlayer::seekTo(float seconds)
{
    seekToTimestamp(ak::CMTimeMake(int64_t(seconds), 1));
}

void VideoPlayer::seekToTimestamp(ak::CMTime time)
{
    if (!_player)
        return;
    _player->Seek(time);
    _curFrameTimestamp = _lastFrameTimestamp = time;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    std::vector<ak::AVPlayerItem::AudioMixInput> mix;
    for (const ak::AVAssetTrack& track : m_Asset->TracksWithMediaType(ak::kAVMediaTypeAudio))
        mix.push_back({track.trackID, volume});
    _playerItem->audioMix = std::move(mix);
    return true;
}

bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    // An asset reader runs once and cannot be started again, so each preparation drops the old
    // pair and makes a new one.
    _videoOut.reset();
    _reader.reset();
    if (!CanPlayToTexture(m_Asset->URL()))
    {
        reportError("prepareReader", "non-file url. no video to texture.");
        return false;
    }
    std::string error;
    _reader = ak::AVAssetReader::Create(m_Asset, &error);
    if (!_reader)
        reportError("prepareReader", VideoPlayerError{error, "The asset cannot be read."});
    else
        _reader->timeRange = ak::CMTimeRange{ak::kCMTimeZero, _duration};
    std::vector<ak::AVAssetTrack> video = m_Asset->TracksWithMediaType(ak::kAVMediaTypeVideo);
    // BGRA keeps a frame in a single plane, so one texture holds it; a planar YUV format would
    // need a texture per plane.
    ak::Value settings = ak::Value::Dictionary();
    settings.Set(ak::kCVPixelBufferPixelFormatTypeKey, ak::Value(int64_t(ak::kCVPixelFormatType_32BGRA)));
    _videoOut = ak::AVAssetReaderTrackOutput::Create(video.empty() ? nullptr : &video.front(), settings);
    // Without the copy a sample may share its memory with the decoder, so the frames must be
    // treated as read-only.
    _videoOut->alwaysCopiesSampleData = false;
    if (!_reader || !_reader->CanAddOutput(*_videoOut))
    {
        reportError("prepareReader", "canAddOutput returned false");
        return false;
    }
    // A reader accepts outputs only before it starts reading, which fixes the order of these two
    // steps.
    _reader->AddOutput(_videoOut);
    if (!_reader->StartReading())
    {
        reportError("prepareReader", VideoPlayerError{_reader->Error(), "Reading did not start."});
        return false;
    }
    _videoSampling.Uninitialize();
    _videoSampling.Initialize();
    return true;
}

uintptr_t VideoPlayer::curFrameTexture()
{
    if (!_reader)
        return 0;
    const uintptr_t lastTexture = _videoSampling.LastSampledTexture();
    const ak::CMTime now = _player->CurrentCMTime();
    // After a change of audio route the system pauses the player; the texture player keeps going.
    if (s_AudioRouteChanged && _player->Rate() == 0)
        _player->SetRate(1);
    // Asking twice at the same player time reads nothing new, and once reading has ended the last
    // frame stays on show.
    if (ak::CMTimeCompare(now, _curTime) == 0 || _reader->Status() != ak::kAVAssetReaderStatusReading)
        return lastTexture;
    _curTime = now;
    // With frames at 0, 0.033 and 0.067 s and the clock at 0.05 s, the loop reads all three and
    // stops at 0.067, the first stamp past the clock; the skipped ones never become textures. A
    // call at 0.06 s then reads nothing and gets the same texture.
    while (_reader->Status() == ak::kAVAssetReaderStatusReading &&
           ak::CMTimeCompare(_curFrameTimestamp, _curTime) <= 0)
    {
        ak::CFRelease(_cmSampleBuffer);
        _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
        // No sample means the end of the track or a failure. The sampler's texture is released
        // here, so lastTexture would name something gone, and the answer is 0.
        if (_cmSampleBuffer == nullptr)
        {
            _videoSampling.Uninitialize();
            return 0;
        }
        _curFrameTimestamp = _cmSampleBuffer->PresentationTimeStamp();
    }
    if (ak::CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return lastTexture;
    _lastFrameTimestamp = _curFrameTimestamp;
    size_t w = 0, h = 0;
    const uintptr_t texture = _videoSampling.SampleBuffer(_cmSampleBuffer, &w, &h);
    _videoSize = ak::Size{double(w), double(h)};
    return texture;
}

void VideoPlayer::unloadPlayer()
{
    _videoSampling.Uninitialize();
    ak::CFRelease(_cmSampleBuffer);
    _cmSampleBuffer = nullptr;
    _videoOut.reset();
    _reader.reset();
    stopObservingItem();
    if (_player)
        _player->SetCurrentItemObserver(nullptr);
    if (m_RouteToken != 0)
        ak::NotificationCenter::Default().RemoveObserver(m_RouteToken);
    m_RouteToken = 0;
    _player.reset();
    _playerItem.reset();
    // With no current asset, a load completion still on its way fails its comparison and prepares
    // nothing.
    m_Asset.reset();
    _videoSize = ak::Size{};
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = ak::kCMTimeZero;
    _playerReady = _assetReady = _itemReady = false;
}
