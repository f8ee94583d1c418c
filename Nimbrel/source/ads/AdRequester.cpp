/*
 * Fetches the ad description of one placement and sends its tracking events, both as form posts
 * through the service, with the results handed out as queued events. A fetch moves the state to
 * Loading, and the answer or an error moves it on to Loaded or Failed, which listeners learn from
 * stateChangedEvent. Tracking leaves the state alone and ends in trackingResultEvent, whether it
 * succeeded or not. m_lock guards the state, the passback values and the placement parameters. The
 * user agent header line is shared by all requesters under a lock of its own.
 */
#include "Nimbrel/source/ads/AdRequester.h"

#include "Nimbrel/source/ads/AdsDevice.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"

#include <stdexcept>

namespace hxn::ads
{

namespace
{

constexpr const char* kRequesterTag = "Ads/Ad";

// The lock and the line are function-local statics, made on first use, so they exist whenever the
// first requester is constructed.
std::recursive_mutex& userAgentLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::string& userAgentLine()
{
    static std::string line;
    return line;
}

std::string statusFailure(int status)
{
    return "HTTP status " + std::to_string(status);
}

} // namespace

// The first requester that can tell the user agent fills the shared line, and later ones leave it
// as it is. Without a web view agent the bare prefix is used. If there is one but it is still
// empty, the line stays empty and the next requester constructed tries again.
AdRequester::AdRequester(const std::string& name, std::shared_ptr<Config> config, core::AsyncServiceBase* service)
    : stateChangedEvent(lang::event::EventBase::nextId(), "hxn::ads::AdRequester::stateChangedEvent"),
      trackingResultEvent(lang::event::EventBase::nextId(), "hxn::ads::AdRequester::trackingResultEvent"),
      m_name(name), m_config(std::move(config)), m_service(service)
{
    std::lock_guard<std::recursive_mutex> lock(userAgentLock());
    std::string& line = userAgentLine();
    if (!line.empty())
        return;
    if (!hasWebViewUserAgent())
    {
        line = kUserAgentPrefix;
        return;
    }
    const std::string agent = getWebViewUserAgent();
    if (!agent.empty())
        line = kUserAgentPrefix + agent;
}

AdRequester::~AdRequester() = default;

std::string AdRequester::getUserAgentHeader()
{
    std::lock_guard<std::recursive_mutex> lock(userAgentLock());
    return userAgentLine();
}

void AdRequester::resetUserAgentHeaderForTests()
{
    std::lock_guard<std::recursive_mutex> lock(userAgentLock());
    userAgentLine().clear();
}

AdRequester::State AdRequester::getState()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_state;
}

void AdRequester::setPassback(const std::string& passback)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_passback = passback;
}

void AdRequester::setPlacementParameters(const StringMap& parameters)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_placementParameters = parameters;
}

// Called both with and without m_lock held, which is why the lock is recursive. An event goes out
// on a change alone; since fetch passes through Loading first, a second failure in a row is still
// reported, as Loading to Failed.
void AdRequester::setState(State state, const AdDescription& description)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const State previous = m_state;
    m_state = state;
    if (state != previous)
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, stateChangedEvent, m_name, state, description);
}

// The common end of a fetch that brought no usable answer: network errors and exceptions both come
// here, and listeners get an empty description.
void AdRequester::failFetch(const std::string& reason)
{
    LANG_LOG(kRequesterTag, lang::log::ERROR, "%s failed: %s", m_name.c_str(), reason.c_str());
    setState(Failed, AdDescription());
}

void AdRequester::fetch(int width, int height, bool usePassback, bool lastAdShown,
                        const std::vector<std::string>& cachedAdIds)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The check and the switch to Loading happen under one lock, so two callers cannot both
        // start a request. A fetch made while one is under way is dropped without an event.
        if (m_state == Loading)
            return;
        setState(Loading, AdDescription());
    }
    // From here on the state is Loading, so whatever is thrown must end in failFetch; otherwise
    // the state would stay Loading and later fetches would return at once.
    try
    {
        m_config->mergeDeviceParameters();
        ServiceRequest request("ads", "1.0", "ad", false);
        StringPairs parameters = m_config->getRequestParameters(m_name);
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // The passback of the last answer is used up when asked for. Say that answer brought
            // "p1" and no id was taken before: a fetch without usePassback sends no "pi" but does
            // send "ps", while one with it sends "pi" as p1 and empties m_passback. The taken id
            // stays in m_passbackId until the next fetch with usePassback.
            if (usePassback)
            {
                m_passbackId = m_passback;
                m_passback.clear();
            }
            appendFetchFields(parameters, m_name, m_passbackId, !m_passback.empty() || !m_passbackId.empty(),
                              lastAdShown, width, height, cachedAdIds);
        }
        // The callbacks hold this reference, so the requester lives until the answer or the error
        // has arrived.
        lang::Ptr<AdRequester> self(this);
        post(
            request, std::move(parameters),
            [self](const net::HttpResponse&& response) { self->onAdAnswer(response.statusCode, response.body); },
            [self](const net::HttpError&& error) { self->failFetch(error.message); });
    }
    catch (const std::exception& e)
    {
        failFetch(e.what());
    }
}

void AdRequester::post(ServiceRequest& request, StringPairs&& fields, core::SuccessCallback success,
                       core::ErrorCallback error)
{
    request.setBody(FormDataBody(std::move(fields)));
    // Read at each post and not kept, so a line filled in by a later requester is picked up here
    // too. While it is empty, no header of ours is added.
    const std::string agent = getUserAgentHeader();
    if (!agent.empty())
        request.addHeader(agent);
    m_service->sessionHttpPost(m_config->getSession(), request, std::move(success), std::move(error));
}

void AdRequester::appendFetchFields(StringPairs& fields, const std::string& name, const std::string& passbackId,
                                    bool passbackKnown, bool lastAdShown, int width, int height,
                                    const std::vector<std::string>& cachedAdIds)
{
    fields.emplace_back("ctx", name);
    if (!passbackId.empty())
        fields.emplace_back("pi", passbackId);
    if (passbackKnown)
        fields.emplace_back("ps", lastAdShown ? "true" : "false");
    // The size goes out as a pair or not at all: 320 by 0 sends neither field.
    if (width > 0 && height > 0)
    {
        fields.emplace_back("vw", std::to_string(width));
        fields.emplace_back("vh", std::to_string(height));
    }
    // One "cad" field per id. The repeated name is why the fields are a list of pairs and not a
    // map.
    for (const std::string& id : cachedAdIds)
        fields.emplace_back("cad", id);
}

void AdRequester::onAdAnswer(int status, const std::string& body)
{
    try
    {
        // An error page is no answer, whatever it holds.
        if (!isSuccessStatus(status))
            throw std::runtime_error(statusFailure(status));
        // Parsed before the lock is taken, so a long answer does not hold up getState() and the
        // setters.
        const AdDescription description = makeAdDescription(body);
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto passback = description.find("passback");
        // Replaced by every answer that can be parsed, even one without an ad, so an older
        // passback is not sent again after it. An answer that fails to parse leaves the old one in
        // place.
        m_passback = passback == description.end() ? std::string() : passback->second;
        State state = Failed;
        // The presence of "type" decides whether there is an ad. Without it the state becomes
        // Failed, but unlike in failFetch nothing is logged and listeners still get the
        // description.
        if (description.count("type") != 0)
        {
            auto category = description.find("category");
            if (category != description.end() && category->second == "direct-ad")
                m_config->countDirectAd();
            state = Loaded;
        }
        // Still under the lock taken above, so whoever sees the new state also finds the passback
        // that came with it.
        setState(state, description);
    }
    catch (const std::exception& e)
    {
        failFetch(e.what());
    }
}

// notSet marks a value to be left out of the request, so the tracking calls can share one sender
// and pass just what they have.
void AdRequester::trackImpression(const std::string& adId, int unseenAds)
{
    sendTrackingEvent("track/image", "adId", adId, notSet, unseenAds);
}

void AdRequester::trackClick(const std::string& linkId)
{
    sendTrackingEvent("track/link", "linkId", linkId, notSet, notSet);
}

void AdRequester::trackClick(const std::string& linkId, int percentComplete)
{
    sendTrackingEvent("track/link", "linkId", linkId, percentComplete, notSet);
}

void AdRequester::trackVideo(const std::string& adId, int percentComplete)
{
    sendTrackingEvent("track/video", "adId", adId, percentComplete, notSet);
}

// A failure is announced as well, with success false, no voucher and no count, so a listener hears
// the end of a request that went wrong.
void AdRequester::failTracking(const std::string& path, const std::string& reason)
{
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, trackingResultEvent, m_name, path, false,
                                                      std::string(), int(notSet));
    LANG_LOG(kRequesterTag, lang::log::ERROR, "%s for %s failed: %s", path.c_str(), m_name.c_str(), reason.c_str());
}

void AdRequester::sendTrackingEvent(const std::string& path, const std::string& idKey, const std::string& id,
                                    int percentComplete, int unseenAds)
{
    // An empty id ends with the log line alone: no request is made and no trackingResultEvent
    // follows.
    if (id.empty())
    {
        LANG_LOG(kRequesterTag, lang::log::ERROR, "%s called with an empty id", path.c_str());
        return;
    }
    try
    {
        ServiceRequest request("ads", "1.0", path, false);
        StringPairs parameters{{"ctx", m_name}, {"did", Utils::getDeviceId()}, {idKey, id}};
        if (percentComplete != notSet)
            parameters.emplace_back("percentComplete", std::to_string(percentComplete));
        if (unseenAds != notSet)
            parameters.emplace_back("unseenAds", std::to_string(unseenAds));
        // Three layers with a fixed order. insert keeps the keys already there, so placement
        // parameters can add to the device's values but not replace them. The screen size is
        // assigned last and overwrites both, so a placement's own "width" has no effect.
        StringMap cs = Config::getDeviceParameters();
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            cs.insert(m_placementParameters.begin(), m_placementParameters.end()); // device values win
        }
        cs["width"] = std::to_string(m_config->getScreenWidth());
        cs["height"] = std::to_string(m_config->getScreenHeight());
        parameters.emplace_back("cs", mapToJsonText(cs));
        parameters.emplace_back("sdk", Config::kSdkVersion);
        lang::Ptr<AdRequester> self(this);
        // The path is captured by value, because the callbacks run after the caller's string may
        // be gone.
        post(
            request, std::move(parameters),
            [self, path](const net::HttpResponse&& response)
            { self->onTrackingAnswer(path, response.statusCode, response.body); },
            [self, path](const net::HttpError&& error) { self->failTracking(path, error.message); });
    }
    catch (const std::exception& e)
    {
        failTracking(path, e.what());
    }
}

void AdRequester::onTrackingAnswer(const std::string& path, int status, const std::string& body)
{
    if (!isSuccessStatus(status))
    {
        failTracking(path, statusFailure(status));
        return;
    }
    // Any 2xx answer counts as a success, even one whose body cannot be read. A 200 with OK is
    // announced as true with an empty voucher id and -1.
    const TrackingAnswer answer = readTrackingAnswer(body);
    lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, trackingResultEvent, m_name, path, true,
                                                      answer.voucherId, int(answer.unseenAds));
}

} // namespace hxn::ads
