/*
 * Sits between the channel and a pf::VideoPlayer that it creates: commands go down to the player,
 * and chosen events come back up to the one listener. Constructor and destructor pair the
 * registration with the player. Once detachListener has cleared the listener, commands still work
 * and events end here at the null checks.
 */
#include "reelwix/channel/ChannelVideoPlayer.h"

namespace reelwix
{

ChannelVideoPlayer::ChannelVideoPlayer(const std::string& resourcePath, ChannelVideoPlayerListener* listener,
                                       bool platformFlag)
    : m_player(new pf::VideoPlayer), m_resourcePath(resourcePath), m_listener(listener),
      m_platformFlag(platformFlag)
{
    m_player->addListener(this);
    m_player->setCloseButtonImages(m_resourcePath + "/close.png", m_resourcePath + "/close_press.png");
}

ChannelVideoPlayer::~ChannelVideoPlayer()
{
    // No event reaches this object once it is going.
    m_player->removeListener(this);
}

void ChannelVideoPlayer::setVideo(const std::string& url, float start)
{
    m_player->setVideo(url, start);
}

bool ChannelVideoPlayer::addExtraButton(const std::string& id, const std::string& image, int position)
{
    return m_player->addExtraButton(id, image, position);
}

void ChannelVideoPlayer::addExtraLayer(const std::string& image, int position, float seconds)
{
    // Folder and name are joined without a separator: folder "images" and name "/age_rate_12.png"
    // give "images/age_rate_12.png".
    m_player->addExtraLayer(m_resourcePath + image, position, std::string(), std::string(), seconds, 0.0f);
}

void ChannelVideoPlayer::play()
{
    m_player->play();
    // The listener is told last, since it may let its owner go during the call; nothing of this
    // object is used afterwards.
    if (m_listener)
        m_listener->onVideoPlayRequested();
}

void ChannelVideoPlayer::show()
{
    m_player->show();
}

void ChannelVideoPlayer::hide()
{
    m_player->hide();
}

void ChannelVideoPlayer::pause()
{
    m_player->pause();
}

void ChannelVideoPlayer::resume()
{
    m_player->resume();
}

void ChannelVideoPlayer::close()
{
    m_player->close();
}

bool ChannelVideoPlayer::isPaused()
{
    return m_player->isPaused();
}

void ChannelVideoPlayer::setCuePoints(const std::vector<pf::VideoPlayerListener::CuePoint>& cuePoints)
{
    // The player gets a list of its own, so nothing it does with the argument reaches the
    // caller's.
    std::vector<pf::VideoPlayerListener::CuePoint> copy;
    copy.reserve(cuePoints.size());
    for (const pf::VideoPlayerListener::CuePoint& c : cuePoints)
        copy.push_back(c);
    m_player->setCuePoints(copy);
}

void ChannelVideoPlayer::clearCuePoints()
{
    m_player->clearCuePoints();
}

void ChannelVideoPlayer::onVideoStarted(pf::VideoPlayer*, const pf::VideoPlayerPlayListItem&)
{
    if (m_listener)
        m_listener->onVideoPlaybackStarted();
}

void ChannelVideoPlayer::onCloseButtonPressed(pf::VideoPlayer*)
{
    if (m_listener)
        m_listener->onVideoCloseButtonPressed();
}

void ChannelVideoPlayer::onVideoFinished(pf::VideoPlayer*, const pf::VideoPlayerPlayListItem&, int reason,
                                         float position, float duration)
{
    if (m_listener)
        m_listener->onVideoPlaybackFinished(reason, position, duration);
}

void ChannelVideoPlayer::onPlaylistFinished(pf::VideoPlayer*, const std::vector<pf::VideoPlayerPlayListItem>&)
{
    if (m_listener)
        m_listener->onVideoPlaylistFinished();
}

void ChannelVideoPlayer::onExtraButtonPressed(pf::VideoPlayer*, const std::string&)
{
}

void ChannelVideoPlayer::onCuePointsReached(pf::VideoPlayer*, const std::vector<CuePoint>& points)
{
    // back() on an empty list is undefined, hence the test. The listener gets a reference into the
    // player's list, so it must copy what it needs before doing anything that replaces that list.
    if (m_listener && !points.empty())
        m_listener->onVideoCuePointReached(points.back());
}

} // namespace reelwix
