/*
 * Runs each channel request on its own worker thread and brings the outcome back through
 * callbacks. The public methods read the config on the calling thread, then hand a worker copies
 * of all it needs, so a worker never touches the object that started it. On the worker, a static
 * function builds an address or a service request, sends it where there is one to send, and posts
 * a success or a failure. Front URL and content results go through the owner link and are dropped
 * once the object is destroyed; playback results go to the default event processor and arrive
 * regardless.
 */
#include "reelwix/channel/ChannelRequests.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/HttpClient.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/MainThreadHook.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/String.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/pf/Locale.h"
#include "reelwix/channel/ChannelConstants.h"
#include "reelwix/channel/ChannelUtils.h"
#include "reelwix/platform/PlatformQueries.h"

#include <exception>

namespace reelwix
{

namespace
{

// Shared by every ChannelRequests in the process, and atomic because it goes up on the calling
// threads and usually down on the workers.
std::atomic<size_t> g_liveWorkers{0};

// Counts a worker from its start on the calling thread to the end of its body.
struct LiveWorker
{
    LiveWorker() { g_liveWorkers.fetch_add(1); }
    ~LiveWorker() { g_liveWorkers.fetch_sub(1); }
};

// Nothing ties the callable to a ChannelRequests, so it still runs after that object is destroyed.
// Whatever it captures has to stay valid on its own.
void postUnowned(std::function<void()> callable)
{
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, lang::event::EventProcessor::getRunEvent(),
                                                       std::move(callable));
}

} // namespace

// Workers call this on their own copy of the link, so only the shared flag and the token are used.
// The flag is just an early way out: the owner may be destroyed right after it is read, and from
// then on the token decides.
void ChannelRequests::OwnerLink::post(std::function<void()> callable) const
{
    // Through the token taken at construction: once the owner is gone the posted callable is skipped,
    // and posting never lists the owner again.
    if (alive->load(std::memory_order_acquire))
        hxn::core::installHook(token, std::move(callable), 0.0f);
}

// The config is kept as a plain pointer and has to outlive this object; the identity is shared, so
// a running worker keeps it alive by itself.
ChannelRequests::ChannelRequests(ChannelConfig* config, std::shared_ptr<hxn::IdentitySessionBase> identity)
    : m_config(config), m_identity(std::move(identity))
{
    if (m_config == nullptr)
        throw hxn::Exception("ChannelRequests::ChannelRequests: Invalid 'config' argument.");
    if (!m_identity)
        throw hxn::Exception("ChannelRequests::ChannelRequests: Invalid 'identity' in config.");
    // Held by shared pointer because the copies of the link inside workers can outlive this object
    // and still read the flag.
    m_owner.alive = std::make_shared<std::atomic<bool>>(true);
    m_owner.token = hxn::core::findHookOwnerToken(this);
}

ChannelRequests::~ChannelRequests()
{
    // The flag is cleared before the hooks are removed, so a worker finishing from here on posts
    // nothing new while the queued callbacks are being taken out. Workers still running are not
    // waited for.
    m_owner.alive->store(false, std::memory_order_release);
    hxn::core::uninstallHooks(this);
}

size_t ChannelRequests::getLiveWorkerCount()
{
    return g_liveWorkers.load();
}

// Nothing is caught here, so a body has to handle its own failures, as the three request functions
// below do.
void ChannelRequests::startWorker(std::function<void()> body)
{
    // Made before the thread, so the new worker is already counted when this method returns. It is
    // shared rather than captured by value because a copied LiveWorker would count down twice
    // after counting up once.
    auto counted = std::make_shared<LiveWorker>();
    lang::Ptr<lang::Thread> thread(new lang::Thread(
        [counted, body = std::move(body)]() mutable
        {
            body();
            // Released here, after the body and its captures, so a count of 0 means nothing runs.
            body = nullptr;
            counted.reset();
        },
        false));
}

std::string ChannelRequests::buildChannelFrontUrl() const
{
    std::string locale = m_config->getSettings().locale;
    // The configured locale wins, then the device's first preferred language, then "en_EN". The
    // list is tested for emptiness before its front is read.
    if (locale.empty())
    {
        pf::Locale device;
        const std::vector<std::string> preferred = device.getPreferredLanguages();
        locale = preferred.empty() || preferred.front().empty() ? "en_EN" : preferred.front();
    }
    // The locale is joined with "&", which relies on the front URL having no query of its own and
    // on the device query coming first.
    return m_config->getFrontUrl() + "?" + m_config->getDeviceQuery() + "&locale=" + locale;
}

// Gathers on the calling thread everything a content request needs from the config and the device,
// so the worker reads neither.
ChannelRequests::ContentValues ChannelRequests::takeContentValues() const
{
    ContentValues values;
    values.serviceName = m_config->getServiceName();
    values.serviceVersion = m_config->getServiceVersion();
    values.secondBrandEnabled = m_config->isSecondBrandEnabled();
    values.secondBrandGroupId = m_config->getSecondBrandGroupId();
    pf::DeviceInfo device;
    values.osVersion = device.getOSVersion();
    values.deviceModel = device.getDeviceModel();
    // One copy serves both fields, so width and height come from the same settings even if the
    // config changes in between.
    const ChannelSettings settings = m_config->getSettings();
    values.width = settings.width;
    values.height = settings.height;
    return values;
}

void ChannelRequests::requestChannelFrontUrl(const std::string& groupId, TextCallback onSuccess,
                                             DoneCallback onFailure)
{
    // The captures are evaluated here, before the thread starts, and "this" is not among them; the
    // object may be destroyed while the worker runs.
    startWorker([baseUrl = buildChannelFrontUrl(), bundleId = getBundleIdentifier(), identity = m_identity,
                 groupId, owner = m_owner, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)]
                { getChannelFrontUrlRequest(baseUrl, bundleId, identity, groupId, owner, onSuccess, onFailure); });
}

void ChannelRequests::requestVideos(const std::string& groupId, TextCallback onSuccess, DoneCallback onFailure)
{
    // An empty video id asks for the whole group, since contentPath then adds no video part.
    requestVideo("", groupId, std::move(onSuccess), std::move(onFailure));
}

void ChannelRequests::requestVideo(const std::string& videoId, const std::string& groupId, TextCallback onSuccess,
                                   DoneCallback onFailure)
{
    startWorker([videoId, groupId, values = takeContentValues(), identity = m_identity, owner = m_owner,
                 onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)]
                { getVideosContentRequest(videoId, groupId, values, identity, owner, onSuccess, onFailure); });
}

void ChannelRequests::sendPlaybackEvent(const std::string& url, DoneCallback onSuccess, DoneCallback onFailure)
{
    // No owner link is captured, so these callbacks are delivered even when the object is gone.
    startWorker([url, identity = m_identity, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)]
                { logPlaybackEvent(url, identity, onSuccess, onFailure); });
}

void ChannelRequests::sendPlaybackEvent(const std::string& url, const std::string& event, DoneCallback onSuccess,
                                        DoneCallback onFailure)
{
    sendPlaybackEvent(appendEventParameter(url, event), std::move(onSuccess), std::move(onFailure));
}

// The address must already contain a "?": "...?a=1" with "play" gives "...?a=1&event=play".
// Without one, the addition would be read as part of the path by playbackRequest.
std::string ChannelRequests::appendEventParameter(const std::string& url, const std::string& event)
{
    return url + "&event=" + event;
}

std::string ChannelRequests::contentPath(const std::string& groupId, const std::string& videoId,
                                         const ContentValues& values)
{
    // The second brand is tested first and wins if its group id is also the main one; when it is
    // disabled, its id is treated like any other group.
    const bool secondBrand = values.secondBrandEnabled && groupId == values.secondBrandGroupId;
    const bool mainGroup = !secondBrand && groupId == kMainGroupId;
    std::string path;
    // Mirrors the branches below to allocate once: video id "42" adds 1 + 2 = 3 characters to the
    // base. A mismatch would cost only a reallocation, not change the path.
    path.reserve((secondBrand ? kSecondBrandContentPath.size()
                  : mainGroup ? kContentPath.size()
                              : groupId.size() + kGroupContentSuffix.size()) +
                 (videoId.empty() ? 0 : 1 + videoId.size()));
    if (secondBrand)
        path = kSecondBrandContentPath;
    else if (mainGroup)
        path = kContentPath;
    else
    {
        path = groupId;
        path += kGroupContentSuffix;
    }
    if (!videoId.empty())
    {
        path += '/';
        path += videoId;
    }
    return path;
}

hxn::ServiceRequest ChannelRequests::contentRequest(const std::string& groupId, const std::string& videoId,
                                                    const ContentValues& values)
{
    hxn::ServiceRequest request(values.serviceName, values.serviceVersion, contentPath(groupId, videoId, values),
                                false);
    // The five pairs on, ov, dm, sw and sh are the device query, encoded once as it writes them.
    request.addEncodedParameters(
        ChannelConfig::deviceQuery(values.osVersion, values.deviceModel, values.width, values.height), 5);
    return request;
}

// Splits an address into domain, version and path. If the text after the marker is
// "shop/1.0/a/b?x=1", the slashes at 4 and 8 and the question mark at 12 give "shop", "1.0" and
// "a/b", with x=1 as a parameter. An address that doesn't fit throws, which logPlaybackEvent turns
// into its failure callback.
hxn::ServiceRequest ChannelRequests::playbackRequest(const std::string& url)
{
    const size_t marker = url.find(kServiceDomainMarker);
    if (marker == std::string::npos)
        throw hxn::Exception("the playback address names no channel service: " + url);
    const std::string rest = url.substr(marker + kServiceDomainMarker.size());
    const size_t first = rest.find('/');
    // A missing first slash is passed on as npos, so the one test below covers both slashes and no
    // search starts from npos + 1.
    const size_t second = first == std::string::npos ? first : rest.find('/', first + 1);
    if (second == std::string::npos)
        throw hxn::Exception("the playback address has no service path: " + url);
    // Searched only after the second slash; without a question mark the path runs to the end of
    // the address.
    const size_t question = rest.find('?', second + 1);
    const std::string path = rest.substr(second + 1, question == std::string::npos ? std::string::npos
                                                                                  : question - second - 1);
    hxn::ServiceRequest request(rest.substr(0, first), rest.substr(first + 1, second - first - 1), path, false);
    if (question != std::string::npos)
        for (const std::string& piece : lang::split(rest.substr(question + 1), "&"))
        {
            // Taken as they stand: the request layer percent-encodes each key and value once.
            const std::vector<std::string> parts = lang::split(piece, "=");
            // A piece that doesn't split into exactly a key and a value, such as a bare "flag", is
            // left out without an error.
            if (parts.size() == 2)
                request.addParameter({parts[0], parts[1]});
        }
    return request;
}

void ChannelRequests::getChannelFrontUrlRequest(const std::string& baseUrl, const std::string& bundleId,
                                                std::shared_ptr<hxn::IdentitySessionBase> identity,
                                                const std::string& groupId, const OwnerLink& owner,
                                                const TextCallback& onSuccess, const DoneCallback& onFailure)
{
    try
    {
        // Nothing is sent here; the result is only the address, and the base already holds a "?",
        // so each part starts with "&". The token is fetched on the worker, and an exception from
        // it ends in onFailure.
        const std::string url = baseUrl + "&bundleId=" + bundleId + "&groupId=" + groupId +
                                "&accessToken=" + identity->getAccessTokenString();
        // The callback and the text are captured by value because the references point into the
        // worker's closure, which is cleared as soon as the body returns.
        owner.post([onSuccess, url] { if (onSuccess) onSuccess(url); });
    }
    catch (const std::exception& e)
    {
        lang::log::print(kLogTag, __FILE__, "getChannelFrontUrlRequest", __LINE__, lang::log::ERROR,
                         "ChannelRequests::getChannelFrontUrlRequest exception: %s", e.what());
        owner.post([onFailure] { if (onFailure) onFailure(); });
    }
}

void ChannelRequests::getVideosContentRequest(const std::string& videoId, const std::string& groupId,
                                              const ContentValues& values,
                                              std::shared_ptr<hxn::IdentitySessionBase> identity,
                                              const OwnerLink& owner, const TextCallback& onSuccess,
                                              const DoneCallback& onFailure)
{
    try
    {
        const hxn::ServiceRequest request = contentRequest(groupId, videoId, values);
        HttpCloudClient client;
        const net::HttpResponse response = client.request(identity.get(), request, 0);
        // Only 200 counts as success; even a 204 becomes an exception, with the response body as
        // its message.
        if (response.statusCode != 200)
            throw hxn::Exception(response.body, response.statusCode);
        owner.post([onSuccess, body = response.body] { if (onSuccess) onSuccess(body); });
    }
    catch (const std::exception& e)
    {
        lang::log::print(kLogTag, __FILE__, "getVideosContentRequest", __LINE__, lang::log::ERROR,
                         "ChannelRequests::getVideosContentRequest failed: %s", e.what());
        // The caller learns only that the request failed; the reason goes to the log.
        owner.post([onFailure] { if (onFailure) onFailure(); });
    }
}

void ChannelRequests::logPlaybackEvent(const std::string& url, std::shared_ptr<hxn::IdentitySessionBase> identity,
                                       const DoneCallback& onSuccess, const DoneCallback& onFailure)
{
    try
    {
        // Parsed inside the try, so a malformed address is logged and reported in the same way as
        // a failed transfer.
        const hxn::ServiceRequest request = playbackRequest(url);
        HttpCloudClient client;
        const net::HttpResponse response = client.request(identity.get(), request, 0);
        if (response.statusCode != 200)
            throw hxn::Exception(response.body, response.statusCode);
        postUnowned([onSuccess] { if (onSuccess) onSuccess(); });
    }
    catch (const std::exception& e)
    {
        lang::log::print(kLogTag, __FILE__, "logPlaybackEvent", __LINE__, lang::log::ERROR,
                         "Failed to log PlaybackEvent: %s", e.what());
        postUnowned([onFailure] { if (onFailure) onFailure(); });
    }
}

} // namespace reelwix
