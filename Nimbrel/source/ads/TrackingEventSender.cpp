#include "Nimbrel/source/ads/TrackingEventSender.h"

#include "Nimbrel/source/ads/AdRequester.h"
#include "Nimbrel/source/core/Request.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"

namespace hxn::ads
{

TrackingEventSender::~TrackingEventSender() = default;

DefaultTrackingEventSender::DefaultTrackingEventSender() = default;

DefaultTrackingEventSender::~DefaultTrackingEventSender()
{
    stopThread();
}

void DefaultTrackingEventSender::track3rdParty(const std::string& url)
{
    // The URL exactly as given: its placeholders are the other party's business.
    Request request(url);
    // Before any requester read the agent the line is empty, and an empty line is no header.
    const std::string agent = AdRequester::getUserAgentHeader();
    if (!agent.empty())
        request.addHeader(agent);
    httpGet(
        request, [](const net::HttpResponse&&) {},
        [url](const net::HttpError&& error)
        {
            LANG_LOG("Ads/DefaultTrackingEventSender", lang::log::ERROR,
                     "Failed to send 3rd party tracking event: %s. URI: %s", error.message.c_str(), url.c_str());
        });
}

} // namespace hxn::ads
