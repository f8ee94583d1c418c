#pragma once
// The channel's adapter over the platform video player: it hands over one video at a time (address, start,
// the age badge layer, cue points), gives the player the close images of the channel's image folder, and
// passes the events the channel uses to one listener. Of cue points reached together only the last is
// reported. Main thread only.
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/pf/VideoPlayer.h"

#include <string>
#include <vector>

namespace reelwix
{

class ChannelVideoPlayerListener
{
public:
    virtual ~ChannelVideoPlayerListener() = default;
    virtual void onVideoPlayRequested() = 0;
    virtual void onVideoPlaybackStarted() = 0;
    virtual void onVideoCloseButtonPressed() = 0;
    // reason: 0 played to the end, 2 closed by the user, 4 no network or not loaded in time, 6 other error.
    virtual void onVideoPlaybackFinished(int reason, float position, float duration) = 0;
    virtual void onVideoPlaylistFinished() = 0;
    virtual void onVideoCuePointReached(const pf::VideoPlayerListener::CuePoint& cuePoint) = 0;
};

class ChannelVideoPlayer : public lang::Object, public pf::VideoPlayerListener
{
public:
    // The folder holds "close.png" and "close_press.png"; the listener may be null. The platform player
    // here takes no flag: the one given is kept for the platforms whose player reads it.
    ChannelVideoPlayer(const std::string& resourcePath, ChannelVideoPlayerListener* listener, bool platformFlag);
    ~ChannelVideoPlayer() override;

    // One item with the user controls on, at the start position (seconds).
    virtual void setVideo(const std::string& url, float start);
    virtual bool addExtraButton(const std::string& id, const std::string& image, int position);
    // The image is the resource folder followed directly by the name (names begin with "/").
    virtual void addExtraLayer(const std::string& image, int position, float seconds);
    virtual void play();
    virtual void show();
    virtual void hide();
    virtual void pause();
    virtual void resume();
    virtual void close();
    virtual bool isPaused();
    virtual void setCuePoints(const std::vector<pf::VideoPlayerListener::CuePoint>& cuePoints);
    virtual void clearCuePoints();

    // Nothing reaches the listener any more (its owner is going while this object lives on a little).
    void detachListener() { m_listener = nullptr; }
    pf::VideoPlayer& platformPlayer() { return *m_player; }
    bool platformFlag() const { return m_platformFlag; }

    void onVideoWillStart(pf::VideoPlayer*, const pf::VideoPlayerPlayListItem&) override {}
    void onVideoStarted(pf::VideoPlayer* player, const pf::VideoPlayerPlayListItem& item) override;
    void onCloseButtonPressed(pf::VideoPlayer* player) override;
    void onVideoPaused(pf::VideoPlayer*, float) override {}
    void onVideoResumed(pf::VideoPlayer*, float) override {}
    void onVideoFinished(pf::VideoPlayer* player, const pf::VideoPlayerPlayListItem& item, int reason,
                         float position, float duration) override;
    void onPlaylistFinished(pf::VideoPlayer* player,
                            const std::vector<pf::VideoPlayerPlayListItem>& playlist) override;
    void onExtraButtonPressed(pf::VideoPlayer* player, const std::string& id) override;
    void onCuePointsReached(pf::VideoPlayer* player, const std::vector<CuePoint>& points) override;

private:
    lang::Ptr<pf::VideoPlayer> m_player;
    std::string m_resourcePath;
    ChannelVideoPlayerListener* m_listener;
    const bool m_platformFlag;
};

} // namespace reelwix
