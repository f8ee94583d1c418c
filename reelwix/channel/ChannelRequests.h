#pragma once
// The channel's network client: the front-page address, a group's (or one video's) content from the
// channel service, and playback events. Every operation returns at once; the work runs on a detached
// worker of its own and the result comes back on the game thread through the default event processor.
//
// Workers borrow nothing: each request takes, on the calling thread, the configuration values and the
// settings it needs and a shared reference to the session. Content and front-page completions are owned
// by this object (dropped once it is destroyed, never registering it again); playback completions always
// run. The live-worker count lets tests and shutdown wait until no worker runs.
#include "Vortel/modules/lang/Object.h"
#include "reelwix/channel/ChannelConfig.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace hxn
{
class IdentitySessionBase;
class ServiceRequest;
namespace core
{
struct HookOwnerToken;
}
} // namespace hxn

namespace reelwix
{

class ChannelRequests : public lang::Object
{
public:
    using TextCallback = std::function<void(const std::string&)>;
    using DoneCallback = std::function<void()>;

    // What a content request reads of the configuration and the device, taken on the calling thread.
    struct ContentValues
    {
        std::string serviceName;
        std::string serviceVersion;
        bool secondBrandEnabled = false;
        std::string secondBrandGroupId;
        std::string osVersion;
        std::string deviceModel;
        int32_t width = 0;
        int32_t height = 0;
    };

    // Raises hxn::Exception for a null configuration, then for a null identity.
    ChannelRequests(ChannelConfig* config, std::shared_ptr<hxn::IdentitySessionBase> identity);
    ~ChannelRequests() override;

    void requestChannelFrontUrl(const std::string& groupId, TextCallback onSuccess, DoneCallback onFailure);
    void requestVideos(const std::string& groupId, TextCallback onSuccess, DoneCallback onFailure);
    void requestVideo(const std::string& videoId, const std::string& groupId, TextCallback onSuccess,
                      DoneCallback onFailure);
    void sendPlaybackEvent(const std::string& url, DoneCallback onSuccess, DoneCallback onFailure);
    void sendPlaybackEvent(const std::string& url, const std::string& event, DoneCallback onSuccess,
                           DoneCallback onFailure);

    // front url + "?" + device query + "&locale=" + the settings' locale, the device's, or "en_EN".
    std::string buildChannelFrontUrl() const;
    ContentValues takeContentValues() const;

    // url + "&event=" + event, nothing encoded.
    static std::string appendEventParameter(const std::string& url, const std::string& event);
    // "gaming/videos", "content/videos" or group + "/videos", then "/" + video id when there is one.
    static std::string contentPath(const std::string& groupId, const std::string& videoId,
                                   const ContentValues& values);
    // The content request of a group (or one video) with its device parameters, not yet sent.
    static hxn::ServiceRequest contentRequest(const std::string& groupId, const std::string& videoId,
                                              const ContentValues& values);
    // The playback address re-issued as a service request: the text after the service-domain marker is
    // service "/" version "/" path ["?" query]; query pairs are taken as they stand. Raises hxn::Exception
    // for an address without the marker or with fewer than three pieces after it.
    static hxn::ServiceRequest playbackRequest(const std::string& url);

    // Workers that have started and not yet finished, over every instance.
    static size_t getLiveWorkerCount();

    // The state a worker shares with its owner: the liveness flag the destructor clears and the owner's
    // hook token, so a late completion neither runs nor registers the owner again.
    struct OwnerLink
    {
        std::shared_ptr<std::atomic<bool>> alive;
        std::shared_ptr<hxn::core::HookOwnerToken> token;
        void post(std::function<void()> callable) const;
    };

    static void getChannelFrontUrlRequest(const std::string& baseUrl, const std::string& bundleId,
                                          std::shared_ptr<hxn::IdentitySessionBase> identity,
                                          const std::string& groupId, const OwnerLink& owner,
                                          const TextCallback& onSuccess, const DoneCallback& onFailure);
    static void getVideosContentRequest(const std::string& videoId, const std::string& groupId,
                                        const ContentValues& values,
                                        std::shared_ptr<hxn::IdentitySessionBase> identity, const OwnerLink& owner,
                                        const TextCallback& onSuccess, const DoneCallback& onFailure);
    static void logPlaybackEvent(const std::string& url, std::shared_ptr<hxn::IdentitySessionBase> identity,
                                 const DoneCallback& onSuccess, const DoneCallback& onFailure);

private:
    void startWorker(std::function<void()> body);

    ChannelConfig* m_config;
    std::shared_ptr<hxn::IdentitySessionBase> m_identity;
    OwnerLink m_owner;
};

} // namespace reelwix
