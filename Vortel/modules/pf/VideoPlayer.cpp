/*
 * Steps through a playlist and tells every registered listener what happens, with the actual
 * playing left to a presenter object. Starting puts the index at 0 and hands the current item to
 * the virtual play(); each reported finish comes back through onVideoFinished, which advances the
 * index and plays again until nothing is left. Cue points run beside this, as a time-sorted index
 * list with a cursor that polls push forward. Listeners may call back into the player, so shared
 * state is copied or updated before they are told. The presenter is made on demand and dropped on
 * close.
 */
#include "Vortel/modules/pf/VideoPlayer.h"
#include "Vortel/modules/pf/VTVideoPlayerDelegate.h"
#include "platform/appkit/MediaPlayer.h"

#include <algorithm>
#include <cmath>

namespace pf
{

// ---- The portable core ----

bool VideoPlayerImplBase::start()
{
    m_currentIndex = 0;
    return playCurrent();
}

// Returns false when the index is past the end, which onVideoFinished takes as the end of the
// playlist. With looping on, index 2 of a two-item list wraps to 0; an empty list still fails the
// second test, so looping cannot spin on it.
bool VideoPlayerImplBase::playCurrent()
{
    if (m_looping && m_currentIndex >= int(m_playlist.size()))
        m_currentIndex = 0;
    if (m_currentIndex >= int(m_playlist.size()))
        return false;
    // A copy, because play() can report a finish before it returns, and that re-enters this method
    // with the next index or lets a listener replace the playlist while the url is in use.
    const VideoPlayerPlayListItem item = m_playlist[size_t(m_currentIndex)];
    return play(item.url, item.controlStyle == 2, item.startPosition);
}

void VideoPlayerImplBase::setVideo(const std::string& url, float startPosition)
{
    m_currentIndex = 0;
    m_playlist = {VideoPlayerPlayListItem{url, 2, startPosition}};
}

void VideoPlayerImplBase::setPlaylistItem(const VideoPlayerPlayListItem& item)
{
    m_currentIndex = 0;
    m_playlist = {item};
}

void VideoPlayerImplBase::setPlaylist(const std::vector<VideoPlayerPlayListItem>& items)
{
    m_currentIndex = 0;
    if (&items != &m_playlist)
        m_playlist = items;
}

// Both id and position must be unused; otherwise the existing button stays and the new one is
// refused. The entry is only recorded here: makePresenter hands it to the next presenter that
// play() creates.
bool VideoPlayerImplBase::addExtraButton(const std::string& id, const std::string& image, int position)
{
    for (const ExtraButtonInfo& b : m_extraButtons)
        if (b.id == id || b.position == position)
            return false;
    m_extraButtons.push_back(ExtraButtonInfo{id, image, position});
    return true;
}

void VideoPlayerImplBase::addExtraLayer(const std::string& image, int position, const std::string& text,
                                        const std::string& extra, float seconds, float extraNumber)
{
    m_extraLayers.push_back(ExtraLayerInfo{image, text, extra, position, seconds, extraNumber});
}

void VideoPlayerImplBase::addListener(VideoPlayerListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void VideoPlayerImplBase::removeListener(VideoPlayerListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// A listener added during the call is not in the copy, so it first hears of the next event.
template <class Tell> void VideoPlayerImplBase::tellListeners(Tell&& tell)
{
    // A listener may remove itself or another (and free it) while it is told: the others are told from a
    // copy of the list, each only while it is still on the player's.
    const std::vector<VideoPlayerListener*> listeners = m_listeners;
    for (VideoPlayerListener* l : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            tell(l);
}

void VideoPlayerImplBase::notifyVideoWillStart()
{
    const VideoPlayerPlayListItem item = currentItem();
    tellListeners([&](VideoPlayerListener* l) { l->onVideoWillStart(m_owner, item); });
}

void VideoPlayerImplBase::notifyVideoStarted()
{
    const VideoPlayerPlayListItem item = currentItem();
    tellListeners([&](VideoPlayerListener* l) { l->onVideoStarted(m_owner, item); });
}

void VideoPlayerImplBase::sortCuePoints()
{
    m_cueOrder.clear();
    m_cueOrder.reserve(m_cuePoints.size());
    // NaN compares false with everything, which would break the ordering stable_sort requires.
    for (size_t i = 0; i < m_cuePoints.size(); ++i)
        if (!std::isnan(m_cuePoints[i].time))
            m_cueOrder.push_back(uint32_t(i));
    std::stable_sort(m_cueOrder.begin(), m_cueOrder.end(),
                     [this](uint32_t a, uint32_t b) { return m_cuePoints[a].time < m_cuePoints[b].time; });
    m_nextCue = 0;
    updateEarliestCue();
}

void VideoPlayerImplBase::updateEarliestCue()
{
    m_earliestCue = m_nextCue < m_cueOrder.size() ? m_cuePoints[m_cueOrder[m_nextCue]].time
                                                  : std::numeric_limits<float>::infinity();
}

// Must be called with the cursor on a point the time has reached, as checkCuePoints ensures: the
// first point is taken without a test. With list times 5, 3, 9 the order is {1, 0, 2}; a poll at 6
// takes {1, 0}, reports them as {0, 1} and leaves the cursor on 9.
void VideoPlayerImplBase::reportCuePoints(float time)
{
    const size_t first = m_nextCue;
    size_t end = first + 1;
    while (end < m_cueOrder.size() && m_cuePoints[m_cueOrder[end]].time <= time)
        ++end;
    // The cursor moves before anyone is told, so a listener that polls again cannot get the same
    // points twice.
    m_nextCue = end;
    updateEarliestCue();
    // The points reached by one poll are reported in list order. The reached list borrows the storage of
    // the previous report (a listener that polls again meanwhile just makes its own).
    if (end - first > 1)
        std::sort(m_cueOrder.begin() + std::ptrdiff_t(first), m_cueOrder.begin() + std::ptrdiff_t(end));
    std::vector<VideoPlayerListener::CuePoint> reached;
    reached.swap(m_reachedStorage);
    reached.clear();
    for (size_t i = first; i < end; ++i)
        reached.push_back(std::move(m_cuePoints[m_cueOrder[i]]));
    tellListeners([&](VideoPlayerListener* l) { l->onCuePointsReached(m_owner, reached); });
    // Keeps the larger buffer for next time, since a nested poll may have left its own here.
    if (m_reachedStorage.capacity() < reached.capacity())
        m_reachedStorage.swap(reached);
}

void VideoPlayerImplBase::notifyPaused(float time)
{
    tellListeners([&](VideoPlayerListener* l) { l->onVideoPaused(m_owner, time); });
}

void VideoPlayerImplBase::notifyResumed(float time)
{
    tellListeners([&](VideoPlayerListener* l) { l->onVideoResumed(m_owner, time); });
}

void VideoPlayerImplBase::onVideoFinished(int reason, float position, float duration)
{
    const VideoPlayerPlayListItem item = currentItem();
    tellListeners([&](VideoPlayerListener* l)
                  { l->onVideoFinished(m_owner, item, reason, position, duration); });
    // Advanced only after the listeners were told, so currentIndex() still names the finished
    // video during their callbacks.
    ++m_currentIndex;
    m_extraLayers.clear();
    if (!playCurrent())
        onPlaylistFinished();
}

void VideoPlayerImplBase::onPlaylistFinished()
{
    // Closed first, so a listener that starts another video from the callback gets a new
    // presenter.
    close();
    const std::vector<VideoPlayerPlayListItem> playlist = m_playlist;
    tellListeners([&](VideoPlayerListener* l) { l->onPlaylistFinished(m_owner, playlist); });
}

void VideoPlayerImplBase::notifyCloseButtonPressed()
{
    tellListeners([&](VideoPlayerListener* l) { l->onCloseButtonPressed(m_owner); });
}

void VideoPlayerImplBase::notifyExtraButtonPressed(const std::string& id)
{
    tellListeners([&](VideoPlayerListener* l) { l->onExtraButtonPressed(m_owner, id); });
}

// ---- Joined to the presenter ----

VideoPlayerImpl::~VideoPlayerImpl()
{
    if (m_presenter)
    {
        m_presenter->hideThePlayer();
        m_presenter->closePlayer();
        m_presenter.reset();
    }
}

void VideoPlayerImpl::makePresenter(bool withExtras)
{
    m_presenter = std::make_shared<VTVideoPlayerDelegate>(this);
    if (!withExtras)
        return;
    for (const ExtraButtonInfo& b : m_extraButtons)
        m_presenter->addExtraButtonWithIdentifier(b.id, b.image, b.position);
    for (const ExtraLayerInfo& l : m_extraLayers)
        m_presenter->addExtraLayer(l.image, l.text, l.position, l.seconds);
}

// True means the request was handed over, not that the video plays; failures arrive later or at
// once through onVideoFinished.
bool VideoPlayerImpl::play(const std::string& url, bool userControl, float startPosition)
{
    ak::MusicPlayer::IPod().Pause();
    // Told before the presenter is made, so buttons and layers a listener adds in response still
    // reach a new one.
    notifyVideoWillStart();
    if (!m_presenter)
        makePresenter(true);
    // The presenter may report a finish at once (a missing bundle file), which can close it: keep it alive.
    std::shared_ptr<VTVideoPlayerDelegate> presenter = m_presenter;
    presenter->firstAttempt();
    presenter->playMovieAtURL(url, this, userControl, startPosition);
    return true;
}

void VideoPlayerImpl::show()
{
    if (!m_presenter)
        makePresenter(false);
    m_presenter->showThePlayer();
}

void VideoPlayerImpl::hide()
{
    if (m_presenter)
        m_presenter->hideThePlayer();
}

// The member is emptied before the presenter is touched, so a nested close() finds null and
// returns, while the local pointer keeps the object alive through both calls.
void VideoPlayerImpl::close()
{
    if (!m_presenter)
        return;
    std::shared_ptr<VTVideoPlayerDelegate> presenter = std::move(m_presenter);
    presenter->hideThePlayer();
    presenter->closePlayer();
}

void VideoPlayerImpl::pause()
{
    if (m_presenter)
        m_presenter->pause();
}

void VideoPlayerImpl::resume()
{
    if (m_presenter)
        m_presenter->resume();
}

bool VideoPlayerImpl::isPaused()
{
    return m_presenter && m_presenter->isPaused();
}

VideoPlayer::VideoPlayer() : m_impl(new VideoPlayerImpl(this)) {}

VideoPlayer::~VideoPlayer() = default;

} // namespace pf
