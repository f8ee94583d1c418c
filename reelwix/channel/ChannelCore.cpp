/*
 * Runs the channel's life from an opening request to the release of its view, and relays the
 * view's reports to the listener, the model, the analytics and the requests. An opening passes
 * through fetchServicesConfiguration to continueOpen, which picks a single video, a pending video
 * link or the front page; openings fail until initialize has built the model. m_state then goes
 * from LOADING to SHOWN, or to READY_INACTIVE while the app is inactive, and through CLOSING to
 * RELEASED, the view being dropped by a delayed event. Deferred work is tied to m_token, so it is
 * dropped once the core has gone. Methods that call out hold a Ptr to the core, because a callback
 * may give up the last other reference.
 */
#include "reelwix/channel/ChannelCore.h"

#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/String.h"
#include "Vortel/modules/pf/Launcher.h"
#include "reelwix/channel/CachedURLProtocol.h"
#include "reelwix/channel/ChannelAnalyticsLogger.h"
#include "reelwix/channel/ChannelAudioEngine.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelDeepLinkHandler.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelRequests.h"
#include "reelwix/channel/ChannelUtils.h"
#include "reelwix/platform/PlatformQueries.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>

namespace reelwix
{

namespace
{

constexpr const char* kImagesPath = "reelwixdata/images";
constexpr const char* kAdsEntryPoint = "Ads deeplink";
constexpr const char* kDeepLinkEntryPoint = "deeplink";
constexpr int32_t kPromoReferenceWidth = 2048;
constexpr int32_t kPromoReferenceHeight = 1536;
constexpr int64_t kLoadingTimeoutSeconds = 60;
// 24 * 60 * 60, one day: the age at which activate asks for a group's content again.
constexpr int64_t kContentRefreshSeconds = 86400;
constexpr float kReleaseDelaySeconds = 1.0f / 60.0f;

// The view fills the given size from the top left corner, with the channel's images folder.
void placeView(ChannelSettings& settings, int32_t width, int32_t height, const std::string& entryPoint)
{
    // Timeout, locale and opening are left alone: openChannelView fills them itself, while
    // showSingleVideo keeps those of the stored record.
    settings.x = 0;
    settings.y = 0;
    settings.width = width;
    settings.height = height;
    settings.entryPoint = entryPoint;
    settings.imagesPath = kImagesPath;
}

lang::event::EventProcessor& coreEvents()
{
    return lang::event::EventProcessor::getDefault();
}

// The event is made before main runs, so that every core and the processor agree on it.
const lang::event::Event<void()>& g_releaseViewEvent = ChannelCore::releaseViewEvent();

} // namespace

const lang::event::Event<void()>& ChannelCore::releaseViewEvent()
{
    // The id is drawn once, on the first call, so the listener set up in initialize and the event
    // queued in setState refer to the same event whoever asks first.
    static const lang::event::Event<void()> event(lang::event::EventBase::nextId(),
                                                  "reelwix::ChannelCore::releaseView");
    return event;
}

ChannelCore::ChannelCore(ChannelListener* listener, std::shared_ptr<hxn::IdentitySessionBase> session,
                         const std::string& clientId, audio::AudioOutput* audioOutput)
    : m_session(std::move(session)), m_listener(listener), m_clientId(clientId)
{
    (void)g_releaseViewEvent;
    // Checked before anything is set up: a constructor that throws gets no destructor call, so
    // nothing here may yet depend on the destructor's clean-up.
    if (!m_session)
        throw hxn::Exception("ChannelCore: Identity is null.");
    // Needed before asynInitialization, whose ready callable posts with this token.
    m_token = hxn::core::findHookOwnerToken(this);
    if (audioOutput)
        m_audioEngine = lang::Ptr<ChannelVortelAudioEngine>(new ChannelVortelAudioEngine(audioOutput));
    // Passes m_session, not session, which was moved from in the initialiser list and is now
    // empty.
    asynInitialization(listener, m_session);
}

ChannelCore::~ChannelCore()
{
    // Comes first so that no queued callable runs on a core being taken apart. The save follows
    // while the listener and the model are still there to be used.
    hxn::core::uninstallHooks(this);
    saveChannelData();
    // The listeners capture this as a plain pointer, so each link is cut before the members they
    // would touch are released.
    for (const lang::Ptr<lang::event::Link>& link : m_links)
        link->disconnect();
    m_links.clear();
    m_view = nullptr;
    // The configuration view goes before the service it reads, so that no answer reaches it.
    m_config.reset();
    m_requests = nullptr;
    m_configuration.reset();
}

void ChannelCore::post(std::function<void()> callable, float delaySeconds)
{
    // Taken at construction: after uninstallHooks the token is no longer listed and the callable is dropped,
    // even when a later object takes this address.
    hxn::core::installHook(m_token, std::move(callable), delaySeconds);
}

void ChannelCore::asynInitialization(ChannelListener* listener,
                                     const std::shared_ptr<hxn::IdentitySessionBase>& session)
{
    // Created first because m_config borrows this pointer and starts reading through it in its own
    // constructor.
    m_configuration = std::make_unique<hxn::Configuration>(session);
    // The answer comes on a later pump, through the core's own hook so that a destroyed core hears nothing.
    auto ready = [this, listener, session]
    { post([this, listener, session] { initialize(listener, session); }); };
    // Success and error both lead to initialize: by the time either callable runs, the default
    // group id holds the answer or its built-in fallback.
    m_config = std::make_unique<ChannelConfig>(
        m_configuration.get(), ready, [ready](const std::string&) { ready(); });
}

// Runs once the default group id is settled, and builds the parts an opening needs. The order
// matters: the model is made before the link handler that takes its pointer, and the requests take
// the configuration view made earlier.
void ChannelCore::initialize(ChannelListener* listener, const std::shared_ptr<hxn::IdentitySessionBase>& session)
{
    m_configured = false;
    m_state = IDLE;
    m_active = true;
    m_view = nullptr;
    // The listener pointer was captured when the wait began. If releaseListener was called in the
    // meantime, that pointer must not be taken up again.
    m_listener = m_listenerReleased ? nullptr : listener;
    m_channel.clear();
    m_videoId.clear();
    m_pendingVideoLink.clear();
    m_showBackButton = false;
    if (isSystemVersionBelow6())
        registerCachedURLProtocol(true);
    m_analytics = lang::Ptr<ChannelAnalyticsLogger>(new ChannelAnalyticsLogger());
    const std::string text = m_listener ? m_listener->loadChannelData() : std::string();
    m_model = lang::Ptr<ChannelModel>(new ChannelModel(text));
    m_deepLinkHandler = lang::Ptr<ChannelDeepLinkHandler>(new ChannelDeepLinkHandler(m_model.get()));
    m_requests = lang::Ptr<ChannelRequests>(new ChannelRequests(m_config.get(), session));
    // Cuts links left from an earlier run, so that a repeated initialize does not end with two
    // listeners for one release event.
    for (const lang::Ptr<lang::event::Link>& link : m_links)
        link->disconnect();
    m_links.clear();
    m_links.push_back(coreEvents().listen<void()>(releaseViewEvent(), [this] { onReleaseView(); }));
    const std::string group = m_config->getDefaultGroupId();
    // Asks for the default group's content ahead of any opening. The group is copied into the
    // callback because the answer must be filed under the group that was asked for.
    m_requests->requestVideos(
        group, [this, group](const std::string& body) { onGroupContentReceived(group, body); }, nullptr);
}

void ChannelCore::setAds(hxn::Ads& ads)
{
    // The ads service outlives no core: the facade removes the channel before the ads go.
    std::shared_ptr<hxn::core::HookOwnerToken> token = m_token;
    // The token is captured by value, since reading m_token would already touch the core. For an
    // unlisted token the && stops before onAdsLink and the link counts as not handled.
    ads.addLinkHandler([this, token](const std::string& placement, const std::string& link)
                       { return hxn::core::isHookOwnerTokenListed(token) && onAdsLink(placement, link); });
}

void ChannelCore::open(const hxn::Channel::Params& params)
{
    m_startTime = std::time(nullptr);
    m_playerFlag = params.playerFlag;
    m_channel = params.channel;
    m_videoId = params.videoId;
    m_groupId = params.groupId;
    int32_t width = params.width;
    int32_t height = params.height;
    // One missing side replaces both: 800 by 0 becomes the full screen, not 800 by the screen's
    // height, so the two sides always belong together.
    if (width == 0 || height == 0)
    {
        width = getScreenWidthInPixels();
        height = getScreenHeightInPixels();
    }
    fetchServicesConfiguration(params.locale, width, height, params.opening, params.entryPoint,
                               params.playerFlag);
}

void ChannelCore::openLink(const std::string& link, int32_t width, int32_t height, const std::string& locale,
                           const std::string& opening, const std::string& entryPoint, bool playerFlag,
                           const std::string& backTarget)
{
    // Whatever an earlier opening left is cleared. A group that stays empty is filled with the
    // default one in refreshGroupSettings.
    m_channel.clear();
    m_groupId.clear();
    m_showBackButton = !backTarget.empty();
    m_startTime = std::time(nullptr);
    // A link with the group marker names a channel page and is resolved now. Any other text is
    // kept as a video link and examined in handledWithVideoId, once the configuration is there.
    if (link.find(kChannelLinkMarker) != std::string::npos)
        applyChannelLink(link);
    else
        m_pendingVideoLink = link;
    fetchServicesConfiguration(locale, width, height, opening, entryPoint, playerFlag);
}

void ChannelCore::applyChannelLink(const std::string& link)
{
    // The handler and the model are both created in initialize, so without a handler the opening
    // that follows finds no model and reports the failure itself.
    if (!m_deepLinkHandler)
        return;
    const ChannelLinkInfo info = m_deepLinkHandler->getChannelInfoFromLink(link);
    m_channel = info.id;
    m_groupId = info.groupId;
}

bool ChannelCore::onAdsLink(const std::string&, const std::string& link)
{
    // A link shorter than the prefix simply compares as different. Other links are turned down
    // here, before any of the core's state is changed.
    if (link.compare(0, kAdsLinkPrefix.size(), kAdsLinkPrefix) != 0)
        return false;
    // "OpenReelwix/gaming/c1/v9" gives group "gaming", channel "c1" and video "v9". Missing pieces
    // become empty: without a video the front page opens, and without a group the default one is
    // used.
    const std::vector<std::string> pieces = lang::split(link, "/");
    m_groupId = pieces.size() > 1 ? pieces[1] : std::string();
    m_channel = pieces.size() > 2 ? pieces[2] : std::string();
    m_videoId = pieces.size() > 3 ? pieces[3] : std::string();
    m_startTime = std::time(nullptr);
    m_playerFlag = false;
    fetchServicesConfiguration("en_EN", getScreenWidthInPixels(), getScreenHeightInPixels(), "", kAdsEntryPoint,
                               false);
    return true;
}

// Posted rather than called directly, so the listener hears of the failure after the opening call
// has returned, and not at all if the core is destroyed first. The listener is looked up when the
// callable runs, as it may have been released by then.
void ChannelCore::reportLoadFailed()
{
    post(
        [this]
        {
            lang::Ptr<ChannelCore> self(this);
            if (m_listener)
                m_listener->onLoadFailed();
        });
}

void ChannelCore::fetchServicesConfiguration(const std::string& locale, int32_t width, int32_t height,
                                             const std::string& opening, const std::string& entryPoint,
                                             bool playerFlag)
{
    if (!m_model)
    {
        // Opened before the configured default group arrived: nothing to open with yet.
        lang::log::print(kLogTag, __FILE__, "fetchServicesConfiguration", __LINE__, lang::log::WARNING,
                         "ChannelCore: opened before initialisation");
        reportLoadFailed();
        return;
    }
    // After the first answer later openings skip the fetch and go on at once, so the listener may
    // be called from inside open or openLink.
    if (m_configured)
    {
        continueOpen(locale, width, height, opening, entryPoint, playerFlag);
        return;
    }
    // Issued from the main thread: the answer comes on a later pump, and both callables go through the
    // core's hook, so that nothing reaches a destroyed core.
    auto proceed = [this, locale, width, height, opening, entryPoint, playerFlag]
    {
        // Set when the answer arrives, not when the request goes out: a second opening made in
        // between issues its own request and continues with its own arguments.
        m_configured = true;
        lang::Ptr<ChannelCore> self(this);
        continueOpen(locale, width, height, opening, entryPoint, playerFlag);
    };
    std::shared_ptr<hxn::core::HookOwnerToken> token = m_token;
    try
    {
        m_configuration->fetchConfiguration([token, proceed] { hxn::core::installHook(token, proceed, 0.0f); },
                                            [this, token](const std::string&)
                                            {
                                                // A request that failed after it was issued reports
                                                // FAILED too: the game would otherwise wait for ever.
                                                hxn::core::installHook(
                                                    token,
                                                    [this]
                                                    {
                                                        // The token has let the callable through, so the
                                                        // core still exists here; this reference keeps it
                                                        // alive while the listener reacts.
                                                        lang::Ptr<ChannelCore> self(this);
                                                        if (m_listener)
                                                            m_listener->onLoadFailed();
                                                    },
                                                    0.0f);
                                            });
    }
    catch (const hxn::Exception&)
    {
        m_configured = false;
        lang::log::print(kLogTag, __FILE__, "fetchServicesConfiguration", __LINE__, lang::log::WARNING,
                         "ChannelCore::openChannelView failed to load configuration!");
        reportLoadFailed();
    }
}

void ChannelCore::continueOpen(const std::string& locale, int32_t width, int32_t height, const std::string& opening,
                               const std::string& entryPoint, bool playerFlag)
{
    // Must come before the choice below, as each of the three ways decides by m_groupId or reports
    // with it. A video id goes ahead of a pending link, and the front page opens when there is
    // neither.
    refreshGroupSettings();
    if (!m_videoId.empty())
        loadSingleVideo(width, height);
    else if (!m_pendingVideoLink.empty())
        handledWithVideoId(m_pendingVideoLink, width, height);
    else
        openChannelView(locale, width, height, opening, entryPoint, playerFlag);
}

void ChannelCore::refreshGroupSettings()
{
    if (m_model)
        m_model->setAdsRatio(m_config->getVideoAdsRatio());
    setSharingBaseUrl(m_config->getSharingUrl(m_groupId));
    // isChannelEnabled refuses an empty group, so an opening without one would otherwise fail or
    // be redirected instead of showing the default group.
    if (m_groupId.empty())
        m_groupId = m_config->getDefaultGroupId();
}

lang::Ptr<ChannelView> ChannelCore::createView(bool playerFlag, const std::string& clientId,
                                               const std::string& channel, const std::string& groupId)
{
    // The view is handed pointers to parts the core owns, which is why the destructor lets go of
    // the view before those parts.
    return lang::Ptr<ChannelView>(new ChannelView(this, m_audioCallback, m_audioEngine.get(), m_config.get(),
                                                  m_model.get(), m_requests.get(), m_analytics.get(), m_session,
                                                  playerFlag, clientId, channel, groupId));
}

void ChannelCore::redirect(const std::string& url)
{
    // Leaving for the web site counts as having seen the group's new videos. It is m_groupId that
    // is reset, so a caller redirecting for another group sets that first.
    m_model->setNewVideosCount(m_groupId, 0, true);
    if (m_listener)
        m_listener->onRedirected();
    lang::Ptr<pf::Launcher> launcher(new pf::Launcher());
    launcher->openUrl(url);
}

void ChannelCore::openChannelView(const std::string& locale, int32_t width, int32_t height,
                                  const std::string& opening, const std::string& entryPoint, bool playerFlag)
{
    lang::Ptr<ChannelCore> self(this);
    if (m_config->isChannelEnabled(m_groupId))
    {
        ChannelSettings settings;
        placeView(settings, width, height, entryPoint);
        settings.loadingTimeoutSeconds = kLoadingTimeoutSeconds;
        settings.locale = locale;
        settings.opening = opening;
        // Stored before the view is created or told to load, so that whatever it reads from
        // m_config belongs to this opening.
        m_config->setSettings(settings);
        // A view that is still there is reused. The player flag and client id take effect only at
        // creation, while channel and group are passed again with each load.
        if (!m_view)
            m_view = createView(playerFlag, m_clientId, m_channel, m_groupId);
        // The state is set first: the view may report at once from inside loadChannelView.
        m_state = LOADING;
        // A report made from inside the load can reach close, which empties m_view; the local
        // reference keeps the view alive until the call returns.
        lang::Ptr<ChannelView> view = m_view;
        view->loadChannelView(m_model->getLastOpenedTimestamp(m_groupId), m_channel, m_groupId, m_showBackButton);
    }
    else if (m_config->isRedirectEnabled(m_groupId))
        redirect(m_config->getRedirectUrl(m_groupId));
    else if (m_listener)
        m_listener->onLoadFailed();
}

void ChannelCore::loadSingleVideo(int32_t width, int32_t height)
{
    lang::Ptr<ChannelCore> self(this);
    // Copied, then cleared, so that the next opening does not go to the same video again. The copy
    // serves both the request and the redirect address.
    const std::string videoId = m_videoId;
    m_videoId.clear();
    if (m_config->isChannelEnabled(m_groupId))
    {
        // The answer is read with the group that was asked for, even if another opening has
        // changed m_groupId by then.
        const std::string group = m_groupId;
        m_requests->requestVideo(
            videoId, group,
            [this, group, width, height](const std::string& body)
            {
                lang::Ptr<ChannelCore> self(this);
                bool promoIos = m_config->isPromoIosEnabled();
                bool promoAndroid = m_config->isPromoAndroidEnabled();
                const VideoInfo video = m_deepLinkHandler->videoInfoFromText(group, body, promoIos, promoAndroid,
                                                                             kPromoReferenceWidth,
                                                                             kPromoReferenceHeight);
                showSingleVideo(video, width, height);
            },
            [this]
            {
                lang::Ptr<ChannelCore> self(this);
                if (m_listener)
                    m_listener->onLoadFailed();
            });
    }
    else if (m_config->isRedirectEnabled(m_groupId))
    {
        std::string url = m_config->getRedirectUrl(m_groupId);
        // With channel "c1" and video "v9" the address gets "/channels/c1/v9" appended. Another
        // group, or an opening without a channel, goes to the plain redirect address.
        if (!m_channel.empty() && m_groupId == m_config->getDefaultGroupId())
            url += "/channels/" + m_channel + "/" + videoId;
        redirect(url);
    }
    else if (m_listener)
    {
        // Switched off without a redirect: FAILED, as the front page reports in the same case.
        m_listener->onLoadFailed();
    }
}

void ChannelCore::handledWithVideoId(std::string link, int32_t width, int32_t height)
{
    lang::Ptr<ChannelCore> self(this);
    // The link is a copy: the pending link it may have come from is cleared here.
    m_pendingVideoLink.clear();
    bool promoIos = m_config->isPromoIosEnabled();
    bool promoAndroid = m_config->isPromoAndroidEnabled();
    const VideoInfo video = m_deepLinkHandler->getVideoInfoFromLink(link, promoIos, promoAndroid,
                                                                    kPromoReferenceWidth, kPromoReferenceHeight);
    // Without both a group and an id the video can neither be checked against its brand nor
    // requested, so the link fails here.
    if (video.groupId.empty() || video.id.empty())
    {
        if (m_listener)
            m_listener->onLoadFailed();
        return;
    }
    // The test is on the group named by the link, which may differ from m_groupId.
    if (!m_config->isChannelEnabled(video.groupId))
    {
        // A linked video of a group that is switched off is not played: its redirect, or FAILED.
        if (m_config->isRedirectEnabled(video.groupId))
        {
            // redirect resets the count of m_groupId, so it must first name the linked video's
            // group.
            m_groupId = video.groupId;
            redirect(m_config->getRedirectUrl(video.groupId));
        }
        else if (m_listener)
            m_listener->onLoadFailed();
        return;
    }
    // A link that already yields the stream address needs no request and is played at once.
    if (!video.contentUrl.empty())
    {
        showSingleVideo(video, width, height);
        return;
    }
    if (m_deepLinkHandler->hasPendingLink())
        return; // a link is already waiting for its video: this one is dropped
    // Stored before the request goes out: onSingleVideoReceived ignores an answer when no link is
    // waiting, and it takes the view size from here.
    m_deepLinkHandler->setPendingLink(PendingDeepLink(link, width, height));
    const std::string group = video.groupId;
    m_requests->requestVideo(
        video.id, group, [this, group](const std::string& body) { onSingleVideoReceived(group, body); },
        [this]
        {
            // The link no longer waits, so later links are not dropped; the game hears FAILED.
            lang::Ptr<ChannelCore> self(this);
            m_deepLinkHandler->clearPendingLink();
            if (m_listener)
                m_listener->onLoadFailed();
        });
}

void ChannelCore::onSingleVideoReceived(const std::string& groupId, const std::string& body)
{
    lang::Ptr<ChannelCore> self(this);
    // An answer with no waiting link has nothing to show and is dropped without a report.
    if (!m_deepLinkHandler->hasPendingLink())
        return;
    bool promoIos = m_config->isPromoIosEnabled();
    bool promoAndroid = m_config->isPromoAndroidEnabled();
    const VideoInfo video = m_deepLinkHandler->videoInfoFromText(groupId, body, promoIos, promoAndroid,
                                                                 m_config->getPromoReferenceWidth(),
                                                                 m_config->getPromoReferenceHeight());
    // Copied before the clearing, because its size is still needed. Clearing comes before showing,
    // so a link opened from within the calls below is not turned away as a second one.
    const PendingDeepLink pending = m_deepLinkHandler->getPendingLink();
    m_deepLinkHandler->clearPendingLink();
    // A body that yields no group, id or stream address counts as a failed load, and the game is
    // told so.
    if (!video.groupId.empty() && !video.id.empty() && !video.contentUrl.empty())
        showSingleVideo(video, pending.width, pending.height);
    else if (m_listener)
        m_listener->onLoadFailed();
}

void ChannelCore::showSingleVideo(const VideoInfo& video, int32_t width, int32_t height)
{
    lang::Ptr<ChannelCore> self(this);
    // Noted before a view may be created below, because the analytics entry tells a video opened
    // over an existing view from one that needed a new view.
    const bool existed = m_view.get() != nullptr;
    if (!m_view)
    {
        // Starts from the stored record, so locale and timeout of an earlier page opening are kept
        // and only place, size, images folder and entry point change.
        ChannelSettings settings = m_config->getSettings();
        placeView(settings, width, height, kDeepLinkEntryPoint);
        m_config->setSettings(settings);
        m_view = createView(m_playerFlag, "", "", "");
    }
    lang::Ptr<ChannelView> view = m_view;
    view->openVideo(video);
    if (m_analytics)
        m_analytics->logPlayingVideoFromDeepLinking(video.id, video.title, existed, m_groupId);
}

void ChannelCore::onGroupContentReceived(const std::string& groupId, const std::string& body)
{
    // The time of arrival goes in with the body, since activate decides by age whether a group's
    // content is asked for again.
    if (m_model)
        m_model->setGroupContent(groupId, body, formatTimestamp(std::time(nullptr)));
}

void ChannelCore::activate(bool isActive)
{
    if (!m_model)
        return;
    lang::Ptr<ChannelCore> self(this);
    m_active = isActive;
    if (isActive)
    {
        // The view finished opening while the app was inactive. The loading time and
        // onChannelLoaded, held back until now, are sent by setState.
        if (m_state == READY_INACTIVE)
            setState(SHOWN);
        const int64_t last = parseLong(m_model->getLastContentUpdateTimestamp(m_groupId));
        // An age of 86399 seconds is left alone and 86400 is refreshed. A group without a stamp
        // gets the model's 2015 default, so it is refreshed on the first activation.
        if (static_cast<int64_t>(std::time(nullptr)) - last >= kContentRefreshSeconds)
        {
            // The group whose stamp is old is the group refreshed (the default one before any opening).
            const std::string group = m_groupId.empty() ? m_config->getDefaultGroupId() : m_groupId;
            m_requests->requestVideos(
                group, [this, group](const std::string& body) { onGroupContentReceived(group, body); }, nullptr);
        }
        if (m_view && m_showBackButton)
            m_view->showBackButton();
    }
    else
    {
        // Saved at this point because a process in the background may be ended without the
        // destructor ever running.
        saveChannelData();
        m_channel.clear();
    }
    if (m_view)
    {
        lang::Ptr<ChannelView> view = m_view;
        view->setActive(isActive);
    }
}

void ChannelCore::saveChannelData()
{
    if (!m_listener || !m_model)
        return;
    // The destructor saves too, and an exception leaving a destructor ends the program, so a
    // failed save is dropped here.
    try
    {
        m_listener->saveChannelData(m_model->toString());
    }
    catch (const std::exception&)
    {
    }
}

void ChannelCore::releaseListener()
{
    // Has to precede the line below, because saveChannelData does nothing without a listener.
    saveChannelData();
    m_listener = nullptr;
    // Remembered for initialize, which may still be waiting with the old listener pointer.
    m_listenerReleased = true;
}

bool ChannelCore::close()
{
    // Cancels only a load in progress. A page that is already shown closes through onViewClosed
    // instead, and the caller learns from false that nothing was cancelled.
    if (m_state != LOADING)
        return false;
    lang::Ptr<ChannelCore> self(this);
    m_view = nullptr;
    // Set before the listener is called, so a second close from inside onLoadCancelled returns
    // false instead of reporting twice.
    m_state = RELEASED;
    if (m_analytics)
        m_analytics->logPageCancel(m_groupId);
    if (m_listener)
        m_listener->onLoadCancelled();
    return true;
}

void ChannelCore::onBackPressed()
{
    if (!m_view)
        return;
    // Handling the key may close the page and empty m_view, so the view is held for the length of
    // the call.
    lang::Ptr<ChannelView> view = m_view;
    view->onBackPressed();
}

void ChannelCore::setState(int32_t state)
{
    m_state = state;
    // The view is not dropped here, because CLOSING is set from inside its own reports and its
    // code is still running. The event releases it about a sixtieth of a second later.
    if (state == CLOSING)
        coreEvents().enqueue(0, kReleaseDelaySeconds, releaseViewEvent());
    else if (state == SHOWN)
    {
        std::ostringstream seconds;
        // Both times are whole seconds, so three seconds of loading is logged as "3".
        seconds << static_cast<double>(std::time(nullptr) - m_startTime);
        if (m_analytics)
            m_analytics->logChannelLoadingTime(seconds.str(), m_channel, m_groupId);
        if (m_listener)
            m_listener->onChannelLoaded();
    }
}

void ChannelCore::onReleaseView()
{
    // If a new opening set LOADING during the short delay, it has taken over the existing view, so
    // the late event must leave that view alone.
    if (m_state != CLOSING)
        return;
    lang::Ptr<ChannelCore> self(this);
    m_showBackButton = false;
    m_view = nullptr;
    m_state = RELEASED;
}

// The view's reports.

void ChannelCore::onViewOpened(bool success)
{
    lang::Ptr<ChannelCore> self(this);
    if (success)
    {
        // While the app is inactive the page is not announced as loaded; activate does that on
        // return.
        if (m_active)
            setState(SHOWN);
        else
            m_state = READY_INACTIVE;
        // Asked before the count is written, since the write below may create the very entry this
        // looks for.
        const bool hadEntry = m_model->hasNewVideosEntry(m_groupId);
        m_model->setNewVideosCount(m_groupId, 0, !hadEntry);
        m_analytics->logPageVisited(m_config->getSettings().entryPoint, m_groupId);
    }
    else
    {
        // The listener gets onLoadFailed but no onChannelClosed afterwards, as onViewClosed acts
        // only in the SHOWN state.
        setState(CLOSING);
        if (m_listener)
            m_listener->onLoadFailed();
    }
    // The opening instruction is used once.
    ChannelSettings settings = m_config->getSettings();
    settings.opening.clear();
    m_config->setSettings(settings);
}

void ChannelCore::onShowCredits()
{
    lang::Ptr<ChannelCore> self(this);
    if (m_listener)
        m_listener->onShowCredits();
}

void ChannelCore::onViewClosed()
{
    // Lets a close through once: a repeated report, or one after a failed load, finds another
    // state and is ignored.
    if (m_state != SHOWN)
        return;
    lang::Ptr<ChannelCore> self(this);
    setState(CLOSING);
    if (m_listener)
        m_listener->onChannelClosed();
}

void ChannelCore::onViewData(const util::JSON& data)
{
    // The type is tested first, so a key is looked up only in an object.
    if (data.type() != util::JSON::Type::Object || !data.hasKey("lastOpenedTimestamp"))
        return;
    const util::JSON& stamp = data["lastOpenedTimestamp"];
    // A stamp of "1420070400" is stored, while the bare number 1420070400 or an empty text leaves
    // the earlier stamp in place.
    if (stamp.type() == util::JSON::Type::String && !stamp.getString().empty())
        m_model->setLastOpenedTimestamp(m_groupId, stamp.getString());
}

void ChannelCore::onCurrentChannelChanged(const std::string& channel)
{
    // Only the analytics hear of it; m_channel keeps the channel the page was opened with.
    m_analytics->logTargetChannelChange(channel, m_groupId);
}

void ChannelCore::onVideoRequested(const VideoInfo&)
{
    // The page and the videos share one start time. Restarting it here makes onVideoStarted
    // measure from the request for the video, not from the opening of the page.
    m_startTime = std::time(nullptr);
}

void ChannelCore::onVideoStarted(const VideoInfo& video)
{
    std::ostringstream seconds;
    seconds << static_cast<double>(std::time(nullptr) - m_startTime);
    m_analytics->logVideoPlayStartTime(seconds.str(), video.id, video.title, m_groupId);
    if (!m_model->isVideoWatched(video.groupId, video))
        m_analytics->logVideoFirstTimeStarted(video.title, m_groupId);
    // A video without a start address is simply not reported to the service; the analytics entries
    // above do not depend on it.
    if (!video.playbackStartUrl.empty())
        m_requests->sendPlaybackEvent(video.playbackStartUrl, nullptr, nullptr);
}

int32_t watchedSeconds(float position)
{
    // A position that is not finite (or beyond the range) counts as 0 seconds: the conversion of such a
    // value is undefined.
    if (!std::isfinite(position) || position < 0.0f || position > 2.0e9f)
        return 0;
    // Halves round up: 12.4 gives 12 and 12.5 gives 13. The bound of 2.0e9 above keeps the result
    // within int32_t, which ends at 2147483647.
    return static_cast<int32_t>(std::floor(position + 0.5f));
}

void ChannelCore::onVideoFinished(const VideoInfo& video, bool failed, bool firstToday, float position,
                                  float duration)
{
    lang::Ptr<ChannelCore> self(this);
    // Forgets the id kept from a promotion cue point, for failed videos too; otherwise the next
    // opening would start with that video.
    m_videoId.clear();
    if (failed)
        return;
    // 30 of 40 seconds gives 0.75, and 41 of 40 is cut to 1. A duration of 0 gives 1 for a
    // position above 0, but 0 of 0 is not a number, fails both comparisons below, and so counts
    // neither as completed nor as END.
    const float ratio = std::isnan(position / duration) ? position / duration : std::min(position / duration, 1.0f);
    m_analytics->logVideoViewed(video.title, watchedSeconds(position), m_groupId, ratio);
    const bool watched = m_model->isVideoWatched(video.groupId, video);
    if (ratio >= 1.0f && !watched)
        m_analytics->logVideoFirstTimeCompleted(video.title, m_groupId);
    if (firstToday)
        m_analytics->logVideoViewedDaily(video.title, m_groupId);
    saveChannelData();
    // END needs less than completion does: at 96 of 100 seconds it is sent, while the
    // first-completion entry above needs the full length.
    if (ratio * 100.0f >= 95.0f)
        logQuartile(video, std::string(kEventEnd));
}

void ChannelCore::onQuartileReached(const VideoInfo& video, const pf::VideoPlayerListener::CuePoint& cuePoint)
{
    // The cue point's name is sent as the event's name, so it has to be one the playback service
    // is meant to receive.
    logQuartile(video, cuePoint.name);
}

// Serves both the cue points and the END event; a video without a progress address reports
// neither.
void ChannelCore::logQuartile(const VideoInfo& video, const std::string& quartile)
{
    if (!video.playbackProgressUrl.empty())
        m_requests->sendPlaybackEvent(video.playbackProgressUrl, quartile, nullptr, nullptr);
}

void ChannelCore::onAllVideosWatched()
{
    m_analytics->logAllVideosViewed(m_groupId);
}

void ChannelCore::onAllEpisodesWatched()
{
    m_analytics->logAllEpisodesViewed(m_groupId);
}

void ChannelCore::onLogEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    m_analytics->logEvent(name, parameters);
}

void ChannelCore::onPromotionCuePoint(const pf::VideoPlayerListener::CuePoint&,
                                      const std::map<std::string, PromoViewParams>&, const std::string& videoId,
                                      const std::string&, const std::string&)
{
    // Kept until the video finishes; the core shows no banner of its own.
    m_videoId = videoId;
}

} // namespace reelwix
