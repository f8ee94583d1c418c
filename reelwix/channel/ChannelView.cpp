/*
 * Runs a channel as a state machine: setState stores the new state and then performs its entry
 * step. Loading goes from loadChannelView over the front address event to the page, whose ready
 * message leads through VIEW_READY to CHANNEL_VIEW. A video goes through playVideo into ADS_VIEW
 * or straight into VIDEO_VIEW, and its end or close button leads back to CHANNEL_VIEW. The
 * listener may drop the view during a call, so handlers that can reach it hold an EntryGuard, and
 * code that goes on after such a call asks released() first.
 */
#include "reelwix/channel/ChannelView.h"

#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/Launcher.h"
#include "platform/webview/WebView.h"
#include "reelwix/channel/ChannelAnalyticsLogger.h"
#include "reelwix/channel/ChannelAudioEngine.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelRequests.h"
#include "reelwix/channel/ChannelUtils.h"

#include <exception>

namespace reelwix
{

namespace
{

struct Sound
{
    const char* file;
    const char* id;
};
// Constructor and destructor both walk this table, so an entry added here is loaded and unloaded
// without further change.
constexpr Sound kSounds[] = {{"channel_toggle_button.ogg", kSoundToggleButton},
                             {"channel_swipe.ogg", kSoundSwipe},
                             {"reelwix_transition.ogg", kSoundTransition}};

// Quartile cue points at a quarter, a half and three quarters of the length in milliseconds.
constexpr double kQuartiles[] = {0.00025, 0.0005, 0.00075};
// Matched to kQuartiles by index; both must keep the same length and order, as
// addQuartileCuePoints walks them together.
constexpr const char* kQuartileNames[] = {"Q25", "Q50", "Q75"};

constexpr int kAgeRatingPosition = 3;
constexpr float kAgeRatingSeconds = 3.0f;

lang::event::EventProcessor& processor()
{
    return lang::event::EventProcessor::getDefault();
}

} // namespace

const lang::event::Event<void()>& ChannelView::closeEvent()
{
    static const lang::event::Event<void()> event(lang::event::EventBase::nextId(), "reelwix::ChannelView::close");
    return event;
}

// The id is taken once per process and shared by all views, so the event carries the view it is
// meant for and each handler compares that pointer with its own.
const lang::event::Event<void(std::string, ChannelView*)>& ChannelView::frontUrlEvent()
{
    static const lang::event::Event<void(std::string, ChannelView*)> event(lang::event::EventBase::nextId(),
                                                                           "reelwix::ChannelView::frontUrl");
    return event;
}

const lang::event::Event<void(ChannelView*)>& ChannelView::loadFailedEvent()
{
    static const lang::event::Event<void(ChannelView*)> event(lang::event::EventBase::nextId(),
                                                              "reelwix::ChannelView::loadFailed");
    return event;
}

// Holds a strong reference for the length of a handler, so the view stays valid even if the
// listener drops it midway. The count of guards lets released() tell these references from real
// owners.
ChannelView::EntryGuard::EntryGuard(ChannelView* view) : m_view(view), m_keep(view)
{
    ++m_view->m_entryGuards;
}

ChannelView::EntryGuard::~EntryGuard()
{
    --m_view->m_entryGuards;
    // A count of 1 means that only this guard's own reference is left and the view is destroyed
    // right after this body. The destructor reads the flag to know that a callback is still
    // running. An inner guard never sees 1, because the outer one holds a reference too.
    if (m_view->getStrongCount() == 1)
        m_view->m_releasedInEntry = true;
}

bool ChannelView::released() const
{
    // Each guard accounts for one strong reference. With two nested guards a count of 2 means that
    // no owner is left, while 3 means that one remains. The answer is of use only under a guard,
    // since without one the view would already be destroyed.
    return getStrongCount() <= uint32_t(m_entryGuards);
}

ChannelView::ChannelView(ChannelViewListener* listener, SoundCallback soundCallback, ChannelAudioEngine* audioEngine,
                         ChannelConfig* config, ChannelModel* model, ChannelRequests* requests,
                         ChannelAnalyticsLogger* analytics, std::shared_ptr<hxn::IdentitySessionBase> session,
                         bool playerFlag, const std::string& clientId, const std::string& channel,
                         const std::string& groupId)
    : m_config(config), m_model(model), m_requests(requests), m_analytics(analytics), m_session(std::move(session)),
      m_soundCallback(std::move(soundCallback)), m_audioEngine(audioEngine), m_listener(listener),
      m_playerFlag(playerFlag), m_clientId(clientId), m_channel(channel), m_groupId(groupId)
{
    try
    {
        for (const Sound& sound : kSounds)
        {
            const std::string path = std::string(kAudioFolder) + sound.file;
            // The audio engine takes precedence and the callback is used only without one; with
            // neither, the channel is silent. Unloading and playing choose in the same way.
            if (m_audioEngine)
                m_audioEngine->loadAudio(path, sound.id);
            else if (m_soundCallback)
            {
                hxn::Channel::AudioAction action = hxn::Channel::LOAD;
                m_soundCallback(action, path, sound.id);
            }
        }
    }
    catch (const std::exception&)
    {
        // The sounds after the one that failed stay unloaded.
    }
    // The callables hold a bare pointer to this view, so the destructor has to disconnect the
    // links kept here.
    m_links.push_back(processor().listen<void()>(closeEvent(), [this] { onCloseEvent(); }));
    m_links.push_back(processor().listen<void(std::string, ChannelView*)>(frontUrlEvent(), [this](std::string url, ChannelView* view)
                                         { onFrontUrlEvent(url, view); }));
    m_links.push_back(processor().listen<void(ChannelView*)>(loadFailedEvent(), [this](ChannelView* view) { onLoadFailedEvent(view); }));
}

ChannelView::~ChannelView()
{
    for (const Sound& sound : kSounds)
    {
        // The try stands inside the loop, unlike in the constructor: one failing sound does not
        // keep the others loaded, and no std::exception leaves the destructor, which would end the
        // process.
        try
        {
            if (m_audioEngine)
                m_audioEngine->unloadAudio(sound.id);
            else if (m_soundCallback)
            {
                hxn::Channel::AudioAction action = hxn::Channel::UNLOAD;
                m_soundCallback(action, "", sound.id);
            }
        }
        catch (const std::exception&)
        {
        }
    }
    for (const lang::Ptr<lang::event::Link>& link : m_links)
        link->disconnect();
    m_links.clear();
    if (m_releasedInEntry)
    {
        // The platform object whose callback let the view go is still on the stack: the three are hidden
        // and cut off from the view now, and released on the next pump.
        if (m_webView)
        {
            m_webView->detachListener();
            m_webView->hideView();
        }
        if (m_videoPlayer)
        {
            // Detaching comes before closing, so a finish event raised by close() no longer
            // reaches the view being destroyed.
            m_videoPlayer->detachListener();
            m_videoPlayer->close();
        }
        if (m_adsManager)
            m_adsManager->detachListener();
        // The callable has an empty body; its captures are the point. They take over the
        // references, and the objects are let go when the processor destroys the callable.
        processor().enqueueToQueue(
            0, [web = std::move(m_webView), player = std::move(m_videoPlayer), ads = std::move(m_adsManager)] {},
            0.0f);
        return;
    }
    // Released by hand so that the order is fixed here and does not depend on how the members are
    // declared.
    m_adsManager = nullptr;
    m_webView = nullptr;
    m_videoPlayer = nullptr;
}

std::string ChannelView::stateName(int32_t state)
{
    static const char* const names[] = {"INIT",    "LOADING_VIEW", "VIEW_READY", "CHANNEL_VIEW",
                                        "ADS_VIEW", "VIDEO_VIEW",  "FAILED"};
    // The state's value is the index, so the table must follow the order of the enumeration up to
    // FAILED. Values outside that range give an empty text.
    return state >= 0 && state <= FAILED ? names[state] : "";
}

// This view is handed over as the listener, as in the two functions below, so each of these
// objects must be detached or released before the view is gone.
lang::Ptr<ChannelWebView> ChannelView::createWebView(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return lang::Ptr<ChannelWebView>(new ChannelWebView(x, y, width, height, this));
}

lang::Ptr<ChannelAdsManager> ChannelView::createAdsManager(const std::shared_ptr<hxn::IdentitySessionBase>& session)
{
    return lang::Ptr<ChannelAdsManager>(new ChannelAdsManager(session, this));
}

lang::Ptr<ChannelVideoPlayer> ChannelView::createVideoPlayer(const std::string& imagesPath)
{
    return lang::Ptr<ChannelVideoPlayer>(new ChannelVideoPlayer(imagesPath, this, m_playerFlag));
}

void ChannelView::launchUrl(const std::string& url)
{
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher);
    launcher->openUrl(url);
}

// ---- states ----

void ChannelView::setState(State state)
{
    // Stored before the entry step because entry steps call setState themselves: enterViewReady
    // ends in CHANNEL_VIEW or FAILED. Stored afterwards, the outer call would overwrite that later
    // state. For the same reason a caller cannot assume that m_state still equals what it passed.
    m_state = state;
    switch (state)
    {
    case VIEW_READY:
        enterViewReady();
        break;
    case CHANNEL_VIEW:
        enterChannelView();
        break;
    case ADS_VIEW:
        enterAdsView();
        break;
    case VIDEO_VIEW:
        // A new video starts at the beginning. The return from a midroll must not come through
        // this state, or its saved position would be lost; onAdFinished therefore starts the
        // player directly.
        m_resumePosition = 0;
        startVideoPlayback();
        break;
    case FAILED:
        // A failed load is reported through the same call as a successful one, with false.
        if (m_listener)
            m_listener->onViewOpened(false);
        break;
    case HIDDEN:
        if (m_webView)
            m_webView->hideView();
        break;
    // These states have no entry step; whoever sets them does the accompanying work.
    case INIT:
    case LOADING_VIEW:
    case CLOSED:
        break;
    }
}

void ChannelView::enterViewReady()
{
    if (m_webView)
        m_webView->showView();
    std::string accessToken, appEnvironment;
    // Reading the session may throw, and then the page gets nothing and the load counts as failed.
    // Without a session both texts stay empty and loading goes on; the environment is also empty
    // for a session that is not refreshable.
    try
    {
        if (m_session)
        {
            accessToken = m_session->getAccessTokenString();
            if (auto* refreshable = dynamic_cast<hxn::RefreshableSession*>(m_session.get()))
                appEnvironment = refreshable->getAppEnvironmentEncoded();
        }
    }
    catch (const std::exception&)
    {
        setState(FAILED);
        return;
    }
    if (m_webView)
    {
        m_webView->onInitialized(*m_config, *m_model, m_lastOpenedTimestamp, accessToken, appEnvironment,
                                 m_clientId, m_groupId);
        if (!m_channel.empty())
            m_webView->openChannel(m_channel, m_groupId);
        else
            m_webView->openDefaultView(m_groupId);
        if (m_showBackButtonOnLoad)
            m_webView->showBackButton();
    }
    // The stamp serves one opening; loadChannelView brings the next one.
    m_lastOpenedTimestamp.clear();
    if (m_listener)
        m_listener->onViewOpened(true);
    // The listener may have dropped the view while being told. Going on would play a sound and
    // build an ads manager for a view about to be destroyed.
    if (released())
        return;
    playSound(kSoundTransition);
    setState(CHANNEL_VIEW);
}

void ChannelView::enterChannelView()
{
    // openVideo can play without any page having been loaded. When such a video ends there is no
    // channel to return to, so the view closes instead.
    if (!m_webView)
    {
        setState(CLOSED);
        if (m_listener)
            m_listener->onViewClosed();
        return;
    }
    m_webView->show();
    // Made on the first entry to the channel rather than at construction, because the placement
    // names are only known after loadChannelView. A video opened earlier finds no manager and
    // plays without a preroll.
    if (!m_adsManager)
    {
        m_adsManager = createAdsManager(m_session);
        if (m_adsManager)
        {
            m_adsManager->addPlacement(m_prerollPlacement);
            m_adsManager->addPlacement(m_midrollPlacement);
        }
    }
}

void ChannelView::enterAdsView()
{
    if (m_webView)
        m_webView->dim();
    // When show() accepts the preroll, the state stays ADS_VIEW until onAdFinished reports that
    // placement. With no manager, or when show() returns false, the video starts at once.
    if (m_adsManager && m_adsManager->show(m_prerollPlacement))
    {
        m_adsManager->setPlacementParameters(m_prerollPlacement, {{"group", m_groupId},
                                                                  {"channel", m_currentVideo.category},
                                                                  {"videoId", m_currentVideo.id},
                                                                  {"videoName", m_currentVideo.title}});
        return;
    }
    setState(VIDEO_VIEW);
}

void ChannelView::playSound(const std::string& identifier)
{
    // A sound that cannot be played must not interrupt the state change or page message that asked
    // for it.
    try
    {
        if (m_audioEngine)
            m_audioEngine->playAudio(identifier);
        else if (m_soundCallback)
        {
            hxn::Channel::AudioAction action = hxn::Channel::PLAY;
            m_soundCallback(action, "", identifier);
        }
    }
    catch (const std::exception&)
    {
    }
}

// ---- opening ----

void ChannelView::loadChannelView(const std::string& lastOpenedTimestamp, const std::string& channel,
                                  const std::string& groupId, bool showBackButton)
{
    EntryGuard guard(this);
    // Closed before the state changes: if the player reports its end from within close(), the
    // handlers may set CHANNEL_VIEW, and LOADING_VIEW then replaces it. The other way round the
    // load would lose its state and the front address would be ignored.
    if ((m_state == ADS_VIEW || m_state == VIDEO_VIEW) && m_videoPlayer)
        m_videoPlayer->close();
    setState(LOADING_VIEW);
    m_channel = channel;
    m_groupId = groupId;
    m_lastOpenedTimestamp = lastOpenedTimestamp;
    m_showBackButtonOnLoad = showBackButton;

    // The test for an empty group keeps a call without a group from matching a brand id that is
    // not configured.
    const bool gaming = !groupId.empty() &&
                        (groupId == m_config->getSecondBrandGroupId() || groupId == m_config->getThirdBrandGroupId()) &&
                        m_config->isChannelEnabled(groupId);
    m_prerollPlacement = gaming ? std::string(kGamingPrerollPlacement) : m_config->getPrerollPlacement();
    m_midrollPlacement = gaming ? std::string(kGamingMidrollPlacement) : m_config->getMidrollPlacement();

    const ChannelSettings settings = m_config->getSettings();
    // A web view from an earlier load is used again.
    if (!m_webView)
        m_webView = createWebView(settings.x, settings.y, settings.width, settings.height);

    // The answers are posted once more as this view's events: a view gone by then hears nothing of them.
    ChannelView* self = this;
    if (m_requests)
        m_requests->requestChannelFrontUrl(
            groupId, [self](const std::string& url) { processor().enqueue(0, 0.0f, frontUrlEvent(), url, self); },
            [self] { processor().enqueue(0, 0.0f, loadFailedEvent(), self); });
    // Nothing cancels this timeout. If the page is ready by then, the state is no longer
    // LOADING_VIEW and onLoadFailedEvent ignores it. Without m_requests it is what ends the load.
    processor().enqueue(0, float(m_config->getSettings().loadingTimeoutSeconds), loadFailedEvent(), self);
}

void ChannelView::openVideo(const VideoInfo& video)
{
    EntryGuard guard(this);
    // The old video is closed while m_currentVideo still describes it. If playVideo came first, a
    // finish event from close() would mark the new video as watched.
    if (m_videoPlayer)
        m_videoPlayer->close();
    playVideo(video);
}

void ChannelView::setActive(bool active)
{
    if (m_webView)
        m_webView->onActivated(active);
}

void ChannelView::showBackButton()
{
    if (m_webView)
        m_webView->showBackButton();
}

void ChannelView::onBackPressed()
{
    if (m_webView && m_state == CHANNEL_VIEW)
        m_webView->onBackKeyUp();
}

// ---- events ----

void ChannelView::onCloseEvent()
{
    EntryGuard guard(this);
    setState(CLOSED);
    if (m_listener)
        m_listener->onViewClosed();
}

void ChannelView::onFrontUrlEvent(const std::string& url, ChannelView* view)
{
    // Drops an answer meant for another view and one that comes too late, for example after the
    // timeout has set FAILED. The pointer is only compared, not followed.
    if (view != this || m_state != LOADING_VIEW || !m_webView)
        return;
    EntryGuard guard(this);
    // Noted before loading, because showingFrontOrigin needs it when the page sends its ready
    // message.
    m_frontOrigin = wv::OriginOf(url);
    m_webView->loadUrl(url);
}

void ChannelView::onLoadFailedEvent(ChannelView* view)
{
    if (view != this || m_state != LOADING_VIEW)
        return;
    EntryGuard guard(this);
    setState(FAILED);
}

// ---- the page ----

void ChannelView::onPageLoaded(bool success)
{
    EntryGuard guard(this);
    // Success alone changes nothing: the view waits for the page's ready message. A failed page
    // counts only during loading, so a later one does not take down an open channel.
    if (m_state == LOADING_VIEW && !success)
        setState(FAILED);
}

int ChannelView::onLinkClicked(const std::string&)
{
    return m_state == CHANNEL_VIEW ? 0 : 1;
}

bool ChannelView::showingFrontOrigin()
{
    // The address is read at the time of the message, since the page may have moved on since
    // loading. The test for an empty origin keeps an address without one from matching before any
    // front address has come.
    return m_webView && !m_frontOrigin.empty() && wv::OriginOf(m_webView->currentUrl()) == m_frontOrigin;
}

void ChannelView::onJavaScriptCall(const std::string& message)
{
    EntryGuard guard(this);
    const BridgeMessage kind = matchBridgeMessage(message);
    switch (kind)
    {
    case BridgeMessage::None:
    case BridgeMessage::LogDebug:
    case BridgeMessage::Share:
        break;
    case BridgeMessage::Ready:
        // Accepted once per load, so a page that repeats the message later does not send the view
        // through opening again.
        if (m_state != LOADING_VIEW)
            break;
        // A link followed inside the view may lead to another site that sends the same message: it must
        // not receive the session's token.
        if (!showingFrontOrigin())
        {
            LANG_LOG(kLogTag, lang::log::WARNING, "Ignoring the ready message of a page of another origin");
            break;
        }
        setState(VIEW_READY);
        break;
    case BridgeMessage::PlaySound:
    {
        const std::string id = bridgeTextArgument(message, kind);
        if (!id.empty())
            playSound(id);
        break;
    }
    case BridgeMessage::SetViewData:
    {
        util::JSON data;
        try
        {
            // Text that is not valid JSON drops the message, and the listener hears nothing.
            data = util::JSON::parse(bridgeJsonArgument(message, kind));
        }
        catch (const std::exception&)
        {
            break;
        }
        if (m_listener)
            m_listener->onViewData(data);
        break;
    }
    case BridgeMessage::OpenVideo:
        // Only from the open channel, so the page cannot start a second video during an ad or a
        // running one; OpenVideoV2 has the same test.
        if (m_state == CHANNEL_VIEW)
            playVideo(readBridgeVideoAddress(bridgeTextArgument(message, kind)));
        break;
    case BridgeMessage::LogEvent:
    {
        std::string name;
        std::map<std::string, std::string> params;
        readBridgeLogEvent(bridgeJsonArgument(message, kind), name, params);
        if (!name.empty() && m_listener)
            m_listener->onLogEvent(name, params);
        break;
    }
    case BridgeMessage::Close:
        // Posted with a delay instead of closing here, so the listener is not told from within the
        // page's own call.
        processor().enqueue(0, kCloseDelaySeconds, closeEvent());
        break;
    case BridgeMessage::AllVideosWatched:
        if (m_listener)
            m_listener->onAllVideosWatched();
        break;
    case BridgeMessage::AllEpisodesWatched:
        if (m_listener)
            m_listener->onAllEpisodesWatched();
        break;
    case BridgeMessage::SetCurrentChannel:
        onCurrentChannel(bridgeTextArgument(message, kind));
        break;
    case BridgeMessage::OpenVideoV2:
    {
        if (m_state != CHANNEL_VIEW)
            break;
        VideoInfo video;
        try
        {
            const std::string argument = bridgeJsonArgument(message, kind);
            const bool promotions = m_config->isPromoIosEnabled();
            video = parseVideoInfo(m_groupId, argument.empty() ? util::JSON() : util::JSON::parse(argument),
                                   promotions, m_config->getPromoReferenceWidth(),
                                   m_config->getPromoReferenceHeight());
        }
        catch (const std::exception&)
        {
            // An empty video has no id, and playVideo ignores it; the view stays in CHANNEL_VIEW.
            video = VideoInfo();
        }
        playVideo(video);
        break;
    }
    case BridgeMessage::LaunchUrl:
        if (!showingFrontOrigin())
        {
            LANG_LOG(kLogTag, lang::log::WARNING, "Ignoring the launch message of a page of another origin");
            break;
        }
        launchUrl(bridgeTextArgument(message, kind));
        break;
    case BridgeMessage::ShowCredits:
        setState(HIDDEN);
        if (m_listener)
            m_listener->onShowCredits();
        break;
    }
}

void ChannelView::onCurrentChannel(const std::string& argument)
{
    const std::string channel = lastPathPiece(argument);
    if (m_listener)
        m_listener->onCurrentChannelChanged(channel);
    // The listener has been told of any value, but an empty piece or "channels" does not become an
    // ads target.
    if (released() || channel.empty() || channel == "channels")
        return;
    // Read before updateAdsTargeting stores the new name. The first channel only sets the
    // targeting; moving from "a" to "b" also refreshes both placements, so that ads fetched for
    // the old channel are replaced.
    const bool hadChannel = !m_adsTargetingChannel.empty();
    updateAdsTargeting(channel);
    if (hadChannel && m_adsManager)
    {
        m_adsManager->refresh(m_prerollPlacement);
        m_adsManager->refresh(m_midrollPlacement);
    }
}

// ---- videos ----

void ChannelView::playVideo(const VideoInfo& video)
{
    // A video that cannot be identified or played leaves the state and the current video as they
    // are.
    if (video.id.empty() || video.contentUrl.empty())
        return;
    m_currentVideo = video;
    m_currentVideo.started = false;
    // The query goes onto the view's own copy, so the caller's video keeps its address and can be
    // opened again without gathering a second query.
    appendContentUrlQuery(m_currentVideo, m_config->getDeviceQuery());
    const bool skip =
        m_adsPolicy.shouldSkipAd(m_model->getAdsCountdown(), m_model->hasWatchedVideos(m_groupId), m_currentVideo.noAds);
    if (!skip)
    {
        setState(ADS_VIEW);
        return;
    }
    const std::string reason = m_adsPolicy.getSkipReason();
    if (m_analytics)
        m_analytics->logVideoAdSkipped(m_groupId, m_currentVideo.category, m_currentVideo.title, reason);
    setState(VIDEO_VIEW);
    if (released())
        return;
    // The countdown moves in two places: here, for a video that skipped its ad because of the
    // ratio, and in onAdFinished after a preroll. Skips for other reasons leave it alone.
    if (reason == kSkipReasonAdsRatio)
        m_model->countDownAds();
}

void ChannelView::startVideoPlayback()
{
    if (m_currentVideo.contentUrl.empty())
        return;
    if (!m_videoPlayer)
        m_videoPlayer = createVideoPlayer(m_config->getSettings().imagesPath);
    m_videoPlayer->setVideo(m_currentVideo.contentUrl, m_resumePosition);
    if (m_config->isAgeRatingEnabled())
        m_videoPlayer->addExtraLayer(getAgeRatingImage(), kAgeRatingPosition, kAgeRatingSeconds);
    m_videoPlayer->clearCuePoints();
    // Appends to the current video's own list, so this must run once per video. It does, because
    // playVideo replaces the whole video and the return from a midroll does not pass through here.
    addQuartileCuePoints();
    m_videoPlayer->setCuePoints(m_currentVideo.cuePoints);
    m_videoPlayer->play();
    // play() tells the listener through onVideoPlayRequested before it returns, and the listener
    // may have dropped the view.
    if (released())
        return;
    m_videoPlayer->show();
}

std::string ChannelView::getAgeRatingImage() const
{
    // The names begin with "/" because addExtraLayer joins them directly to the image folder.
    static const std::pair<const char*, const char*> images[] = {{"FI_S", "/age_rate_s.png"},
                                                                 {"FI_7", "/age_rate_7.png"},
                                                                 {"FI_12", "/age_rate_12.png"},
                                                                 {"FI_16", "/age_rate_16.png"},
                                                                 {"FI_18", "/age_rate_18.png"}};
    for (const auto& [code, image] : images)
        if (m_currentVideo.ageRating == code)
            return image;
    return "/age_rate";
}

void ChannelView::addQuartileCuePoints()
{
    // With an unknown length all three points would fall on the start of the video.
    if (m_currentVideo.length <= 0)
        return;
    for (size_t i = 0; i < 3; ++i)
    {
        pf::VideoPlayerListener::CuePoint cue;
        cue.name = kQuartileNames[i];
        cue.type = std::string(kCuePointQuartile);
        // The factor also turns milliseconds into seconds: a length of 40000 gives cue points at
        // 10, 20 and 30 seconds.
        cue.time = float(double(m_currentVideo.length) * kQuartiles[i]);
        m_currentVideo.cuePoints.push_back(cue);
    }
}

bool ChannelView::updateAdsTargeting(const std::string& channel)
{
    // Without a manager the channel is not stored either, so the next report of the same channel
    // is tried again.
    if (!m_adsManager || channel == m_adsTargetingChannel)
        return false;
    m_adsTargetingChannel = channel;
    const ChannelAdsManager::Parameters parameters = {
        {"group", m_groupId}, {"channel", channel}, {"videoId", m_currentVideo.id}};
    m_adsManager->setTargetingParameters(m_prerollPlacement, parameters);
    m_adsManager->setTargetingParameters(m_midrollPlacement, parameters);
    return true;
}

// ---- the player and the ads ----

void ChannelView::onVideoPlayRequested()
{
    EntryGuard guard(this);
    if (m_videoPlayer && m_listener)
        m_listener->onVideoRequested(m_currentVideo);
}

void ChannelView::onVideoPlaybackStarted()
{
    EntryGuard guard(this);
    // The started mark lets one playback report its start once; onVideoPlaybackFinished clears it.
    if (!m_videoPlayer || m_state != VIDEO_VIEW || m_currentVideo.started)
        return;
    m_currentVideo.started = true;
    if (m_webView)
        m_webView->show();
    if (m_currentVideo.id.empty() || !m_listener)
        return;
    m_listener->onVideoStarted(m_currentVideo);
    // Without a web view the page's ready message never comes, so the start of the video is what
    // tells the listener that the view is open.
    if (!released() && !m_webView)
        m_listener->onViewOpened(true);
}

void ChannelView::onVideoCloseButtonPressed()
{
    EntryGuard guard(this);
    setState(CHANNEL_VIEW);
}

void ChannelView::onVideoPlaybackFinished(int reason, float position, float duration)
{
    EntryGuard guard(this);
    m_currentVideo.started = false;
    if (m_currentVideo.id.empty())
        return;
    bool firstToday = false;
    m_model->markVideoWatched(m_groupId, m_currentVideo.id, firstToday);
    // Reason 4 counts as failed and goes to the page as an error. Reason 0 is reported as watched
    // to the end, and reason 2, closed by the user, as watched but not finished.
    const bool failed = reason >= 3 && reason <= 6;
    if (m_webView)
    {
        if (failed)
            m_webView->onVideoPlayerError(reason);
        else
            m_webView->onVideoWatched(m_currentVideo.id, reason == 0);
    }
    if (!m_listener)
        return;
    m_listener->onVideoFinished(m_currentVideo, failed, firstToday, position, duration);
    if (released())
        return;
    if (!failed && !m_currentVideo.id.empty() && !m_webView)
        m_listener->onViewClosed();
}

void ChannelView::onVideoPlaylistFinished()
{
    EntryGuard guard(this);
    setState(CHANNEL_VIEW);
}

void ChannelView::onVideoCuePointReached(const pf::VideoPlayerListener::CuePoint& cuePoint)
{
    EntryGuard guard(this);
    if (cuePoint.type == kCuePointQuartile)
    {
        if (m_listener)
            m_listener->onQuartileReached(m_currentVideo, cuePoint);
    }
    else if (cuePoint.type == kCuePointPromotion)
    {
        if (cuePoint.name != kCuePointMainView && m_listener)
            m_listener->onPromotionCuePoint(cuePoint, m_currentVideo.cuePointMetadata, m_currentVideo.id,
                                            m_currentVideo.groupId, m_currentVideo.marketingName);
    }
    else if (cuePoint.type == kCuePointMidroll)
    {
        // If the video is free of ads, or show() returns false, playback simply runs on. Otherwise
        // the player is closed for the ad and the cue point's time becomes the resume position: a
        // midroll at 60 continues at 60.
        if (m_adsManager && !m_currentVideo.noAds && m_adsManager->show(m_midrollPlacement))
        {
            // The cue point may live in the player's list, which closing replaces.
            const float time = cuePoint.time;
            m_videoPlayer->close();
            m_resumePosition = time;
        }
    }
}

void ChannelView::onAdFinished(const std::string& placement)
{
    EntryGuard guard(this);
    if (placement == m_prerollPlacement)
    {
        // A finish that arrives outside ADS_VIEW is ignored, so a repeated one neither restarts a
        // running video nor counts down twice.
        if (m_state != ADS_VIEW)
            return;
        setState(VIDEO_VIEW);
        if (!released())
            m_model->countDownAds();
        return;
    }
    // A midroll resumes only while its video is still the current state; if the user has gone back
    // to the channel meanwhile, nothing starts.
    if (placement == m_midrollPlacement && m_state == VIDEO_VIEW && m_videoPlayer)
    {
        m_videoPlayer->setVideo(m_currentVideo.contentUrl, m_resumePosition);
        m_videoPlayer->play();
        // As in startVideoPlayback, the listener has been called inside play() and may have let
        // the view go.
        if (!released())
            m_videoPlayer->show();
    }
}

} // namespace reelwix
