#pragma once
// A full-screen video or playlist over the game with a close button, extra buttons and timed image layers;
// what happens is reported to any number of listeners. VideoPlayerImplBase holds the portable machinery
// (playlist, listeners, cue points, the extras); VideoPlayerImpl joins it to the platform presenter.
//
// Finish reasons: 0 played to the end; 2 ended by the user or closed; 4 not loaded in time or no network;
// 6 any other error, a missing bundle file included.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

class VTVideoPlayerDelegate;

namespace pf
{

class VideoPlayer;

struct VideoPlayerPlayListItem
{
    std::string url;
    // 2 shows the system playback controls.
    int controlStyle = 2;
    float startPosition = 0;
};

class VideoPlayerListener
{
public:
    struct CuePoint
    {
        std::string type;
        std::string name;
        float time = 0;
    };

    virtual void onVideoWillStart(VideoPlayer* player, const VideoPlayerPlayListItem& item) = 0;
    virtual void onVideoStarted(VideoPlayer* player, const VideoPlayerPlayListItem& item) = 0;
    virtual void onCloseButtonPressed(VideoPlayer* player) = 0;
    virtual void onVideoPaused(VideoPlayer* player, float time) = 0;
    virtual void onVideoResumed(VideoPlayer* player, float time) = 0;
    virtual void onVideoFinished(VideoPlayer* player, const VideoPlayerPlayListItem& item, int reason,
                                 float position, float duration) = 0;
    virtual void onPlaylistFinished(VideoPlayer* player,
                                    const std::vector<VideoPlayerPlayListItem>& playlist) = 0;
    virtual void onExtraButtonPressed(VideoPlayer* player, const std::string& id) = 0;
    virtual void onCuePointsReached(VideoPlayer* player, const std::vector<CuePoint>& points) = 0;

protected:
    ~VideoPlayerListener() = default;
};

class VideoPlayerImplBase
{
public:
    struct ExtraButtonInfo
    {
        std::string id;
        std::string image;
        int position = 0;
    };
    struct ExtraLayerInfo
    {
        std::string image;
        std::string text;
        std::string extra;
        int position = 0;
        float seconds = 0;
        float extraNumber = 0;
    };

    explicit VideoPlayerImplBase(VideoPlayer* owner) : m_owner(owner) {}

    virtual bool play(const std::string& url, bool userControl, float startPosition)
    {
        (void)url, (void)userControl, (void)startPosition;
        return false;
    }
    virtual void show() {}
    virtual void hide() {}
    virtual void close() {}
    virtual void pause() {}
    virtual void resume() {}
    virtual bool isPaused() { return false; }
    virtual bool start();
    virtual bool addExtraButton(const std::string& id, const std::string& image, int position);
    virtual void addExtraLayer(const std::string& image, int position, const std::string& text,
                               const std::string& extra, float seconds, float extraNumber);
    virtual void setCuePoints(const std::vector<VideoPlayerListener::CuePoint>& points)
    {
        m_cuePoints = points;
        sortCuePoints();
    }
    virtual void clearCuePoints()
    {
        m_cuePoints.clear();
        sortCuePoints();
    }
    virtual void notifyVideoWillStart();
    virtual void notifyVideoStarted();
    // Reports the points the time has reached since the last poll. A NaN clock reaches nothing, nor does
    // any clock past the last point; a poll before the next point costs one comparison.
    virtual void checkCuePoints(float time)
    {
        if (m_earliestCue <= time && m_nextCue < m_cueOrder.size())
            reportCuePoints(time);
    }
    virtual void notifyPaused(float time);
    virtual void notifyResumed(float time);
    virtual void onVideoFinished(int reason, float position, float duration);
    virtual void onPlaylistFinished();
    virtual void notifyCloseButtonPressed();
    virtual void notifyExtraButtonPressed(const std::string& id);
    virtual void setLooping(bool looping) { m_looping = looping; }
    virtual void addListener(VideoPlayerListener* listener);
    virtual void removeListener(VideoPlayerListener* listener);
    virtual void hook1() {}
    virtual void hook2() {}
    virtual void setVideo(const std::string& url, float startPosition);
    virtual void setPlaylistItem(const VideoPlayerPlayListItem& item);
    virtual void setPlaylist(const std::vector<VideoPlayerPlayListItem>& items);
    virtual bool isPlaylistFinished() const { return m_currentIndex >= int(m_playlist.size()); }
    virtual bool playCurrent();

    void setCloseButtonImages(const std::string& image, const std::string& pressed)
    {
        m_closeImage = image;
        m_closePressedImage = pressed;
    }
    const std::string& closeButtonImage() const { return m_closeImage; }
    const std::string& closeButtonPressedImage() const { return m_closePressedImage; }
    const std::vector<ExtraButtonInfo>& extraButtons() const { return m_extraButtons; }
    const std::vector<ExtraLayerInfo>& extraLayers() const { return m_extraLayers; }
    int currentIndex() const { return m_currentIndex; }

protected:
    ~VideoPlayerImplBase() = default;
    VideoPlayerPlayListItem currentItem() const
    {
        return m_currentIndex >= 0 && m_currentIndex < int(m_playlist.size())
                   ? m_playlist[size_t(m_currentIndex)]
                   : VideoPlayerPlayListItem();
    }

    // Orders the cue points by time (equal times in list order, NaN times left out: they are never
    // reached) and puts the cursor on the first. A poll then only looks at the points from the cursor on.
    void sortCuePoints();
    // The time of the point at the cursor (infinity past the last): a poll before it has nothing to
    // report, and the player polls ten times a second.
    void updateEarliestCue();
    // The points from the cursor on that the time has reached, to the listeners.
    void reportCuePoints(float time);

    VideoPlayer* m_owner;
    std::vector<VideoPlayerListener*> m_listeners;
    template <class Tell> void tellListeners(Tell&& tell);
    std::vector<VideoPlayerPlayListItem> m_playlist;
    int m_currentIndex = 0;
    bool m_looping = false;
    std::string m_closeImage;
    std::string m_closePressedImage;
    std::vector<ExtraButtonInfo> m_extraButtons;
    std::vector<ExtraLayerInfo> m_extraLayers;
    // The points as given; one reached is moved out and never looked at again.
    std::vector<VideoPlayerListener::CuePoint> m_cuePoints;
    // Indices into m_cuePoints by time; those before m_nextCue were reported.
    std::vector<uint32_t> m_cueOrder;
    size_t m_nextCue = 0;
    float m_earliestCue = std::numeric_limits<float>::infinity();
    std::vector<VideoPlayerListener::CuePoint> m_reachedStorage;
};

class VideoPlayerImpl final : public VideoPlayerImplBase
{
public:
    explicit VideoPlayerImpl(VideoPlayer* owner) : VideoPlayerImplBase(owner) {}
    ~VideoPlayerImpl();

    bool play(const std::string& url, bool userControl, float startPosition) override;
    void show() override;
    void hide() override;
    void close() override;
    void pause() override;
    void resume() override;
    bool isPaused() override;

    // The presenter, or null (tests).
    VTVideoPlayerDelegate* presenter() const { return m_presenter.get(); }

private:
    void makePresenter(bool withExtras);
    std::shared_ptr<VTVideoPlayerDelegate> m_presenter;
};

class VideoPlayer : public lang::Object
{
public:
    VideoPlayer();
    ~VideoPlayer() override;

    void addListener(VideoPlayerListener* listener) { m_impl->addListener(listener); }
    void removeListener(VideoPlayerListener* listener) { m_impl->removeListener(listener); }
    void setVideo(const std::string& url, float startPosition) { m_impl->setVideo(url, startPosition); }
    void play() { m_impl->start(); }
    void show() { m_impl->show(); }
    void hide() { m_impl->hide(); }
    void pause() { m_impl->pause(); }
    void resume() { m_impl->resume(); }
    void close() { m_impl->close(); }
    bool isPaused() { return m_impl->isPaused(); }
    void setCloseButtonImages(const std::string& image, const std::string& pressed)
    {
        m_impl->setCloseButtonImages(image, pressed);
    }
    bool addExtraButton(const std::string& id, const std::string& image, int position)
    {
        return m_impl->addExtraButton(id, image, position);
    }
    void addExtraLayer(const std::string& image, int position, const std::string& text,
                       const std::string& extra, float seconds, float extraNumber)
    {
        m_impl->addExtraLayer(image, position, text, extra, seconds, extraNumber);
    }
    void setCuePoints(const std::vector<VideoPlayerListener::CuePoint>& points)
    {
        m_impl->setCuePoints(points);
    }
    void clearCuePoints() { m_impl->clearCuePoints(); }

    VideoPlayerImpl& impl() { return *m_impl; }

private:
    std::unique_ptr<VideoPlayerImpl> m_impl;
};

} // namespace pf
