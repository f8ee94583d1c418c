#pragma once
// The ads of one placement: fetches ad descriptions from the ads service ("ad") and sends the
// placement's tracking requests ("track/image", "track/link", "track/video"). Every change of state and
// every tracking outcome is announced on the default event processor, so its listeners run on the game
// thread.
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/Config.h"
#include "Nimbrel/source/core/AsyncHttpClient.h"
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hxn
{
class ServiceRequest;
namespace core
{
class AsyncServiceBase;
}
} // namespace hxn

namespace hxn::ads
{

class AdRequester : public lang::Object
{
public:
    enum State
    {
        Idle = 0,
        Loading = 1,
        Loaded = 2,
        Failed = 3
    };
    static constexpr const char* kUserAgentPrefix = "User-Agent: ";

    using StateChangedEvent = lang::event::Event<void(std::string, State, AdDescription)>;
    using TrackingResultEvent = lang::event::Event<void(std::string, std::string, bool, std::string, int)>;

    AdRequester(const std::string& name, std::shared_ptr<Config> config, core::AsyncServiceBase* service);
    ~AdRequester() override;

    void fetch(int width, int height, bool usePassback, bool lastAdShown, const std::vector<std::string>& cachedAdIds);
    void sendTrackingEvent(const std::string& path, const std::string& idKey, const std::string& id,
                           int percentComplete, int unseenAds);
    void trackImpression(const std::string& adId, int unseenAds);
    void trackClick(const std::string& linkId);
    void trackClick(const std::string& linkId, int percentComplete);
    void trackVideo(const std::string& adId, int percentComplete);
    State getState();
    std::string getName() const { return m_name; }
    void setPassback(const std::string& passback);
    void setPlacementParameters(const StringMap& parameters);

    // Appends what an "ad" request sends after the configuration's parameters: "ctx", then "pi" when a
    // passback id is in effect and "ps" when a passback is known, "vw" and "vh" when both sizes are
    // positive, and one "cad" per cached ad id.
    static void appendFetchFields(StringPairs& fields, const std::string& name, const std::string& passbackId,
                                  bool passbackKnown, bool lastAdShown, int width, int height,
                                  const std::vector<std::string>& cachedAdIds);

    // The process-wide "User-Agent: " line; empty until a requester read the web view's agent.
    static std::string getUserAgentHeader();
    // Forgets the line (tests).
    static void resetUserAgentHeaderForTests();

    StateChangedEvent stateChangedEvent;
    TrackingResultEvent trackingResultEvent;
    const int32_t notSet = -1;

private:
    void setState(State state, const AdDescription& description);
    void failFetch(const std::string& reason);
    void onAdAnswer(int status, const std::string& body);
    void onTrackingAnswer(const std::string& path, int status, const std::string& body);
    void failTracking(const std::string& path, const std::string& reason);
    // Sends a form POST to the ads service with the User-Agent line (when known) and the session.
    void post(ServiceRequest& request, StringPairs&& fields, core::SuccessCallback success,
              core::ErrorCallback error);

    std::string m_name;
    State m_state = Idle;
    StringMap m_placementParameters;
    std::string m_passbackId;
    std::string m_passback;
    std::recursive_mutex m_lock;
    std::shared_ptr<Config> m_config;
    core::AsyncServiceBase* m_service;
};

} // namespace hxn::ads
