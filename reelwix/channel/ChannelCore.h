#pragma once
// The centre of the video channel: it owns the channel's configuration, content model, network client,
// analytics logger, deep-link handler, optional audio engine and, while the channel is on screen, its
// view; it opens the channel from parameters, a deep link or an advertisement's link after the services
// configuration has been fetched, and reports outcomes to its owner through ChannelListener.
//
// Main thread only. The owner holds the only strong reference; every entry from the view, the event
// processor or a completion holds one more for its duration, so an owner that lets the core go inside a
// listener call has it destroyed after the call returns. Completions posted for the core go through the
// token taken at construction and are dropped once the core is destroyed.
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Object.h"
#include "reelwix/channel/Channel.h"
#include "reelwix/channel/ChannelView.h"

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audio
{
class AudioOutput;
}

namespace hxn
{
class Ads;
class Configuration;
namespace core
{
struct HookOwnerToken;
}
} // namespace hxn

namespace reelwix
{

class ChannelAnalyticsLogger;
class ChannelConfig;
class ChannelDeepLinkHandler;
class ChannelModel;
class ChannelRequests;
class ChannelVortelAudioEngine;

// Whole seconds watched: the position rounded to the nearest second, 0 for a position that is not finite.
int32_t watchedSeconds(float position);

class ChannelCore : public lang::Object, public ChannelViewListener
{
public:
    enum State : int32_t
    {
        IDLE = 0,
        LOADING = 1,
        READY_INACTIVE = 2,
        SHOWN = 3,
        CLOSING = 4,
        RELEASED = 5
    };
    using AudioCallback = ChannelView::SoundCallback;

    // Raises hxn::Exception "ChannelCore: Identity is null." for a null session.
    ChannelCore(ChannelListener* listener, std::shared_ptr<hxn::IdentitySessionBase> session,
                const std::string& clientId, audio::AudioOutput* audioOutput);
    ~ChannelCore() override;

    void setClientId(const std::string& clientId) { m_clientId = clientId; }
    void setAudioCallback(AudioCallback callback) { m_audioCallback = std::move(callback); }
    void setAds(hxn::Ads& ads);

    void open(const hxn::Channel::Params& params);
    void openLink(const std::string& link, int32_t width, int32_t height, const std::string& locale,
                  const std::string& opening, const std::string& entryPoint, bool playerFlag,
                  const std::string& backTarget);
    bool close();
    bool isOpen() const { return m_view.get() != nullptr; }
    void onBackPressed();
    void activate(bool active);
    // Saves the channel data now and forgets the listener, so that nothing reaches it afterwards. An owner
    // that goes away while an entry may still hold the core (inside one of its listener calls) calls this
    // before letting the core go.
    void releaseListener();

    // The handler of the ads service's links: an "OpenReelwix/G/C/V" link opens G (and plays V alone when
    // given); any other link gives false.
    bool onAdsLink(const std::string& placement, const std::string& link);

    int32_t getState() const { return m_state; }
    bool isInitialized() const { return m_model.get() != nullptr; }
    const std::string& getGroupId() const { return m_groupId; }
    const std::string& getChannel() const { return m_channel; }
    const std::string& getVideoId() const { return m_videoId; }
    ChannelView* view() const { return m_view.get(); }
    ChannelModel* model() const { return m_model.get(); }
    ChannelConfig* config() const { return m_config.get(); }
    hxn::Configuration* configuration() const { return m_configuration.get(); }

    // The process-wide event that releases the view one frame after it finished.
    static const lang::event::Event<void()>& releaseViewEvent();

    // ChannelViewListener
    void onViewOpened(bool success) override;
    void onShowCredits() override;
    void onViewClosed() override;
    void onViewData(const util::JSON& data) override;
    void onCurrentChannelChanged(const std::string& channel) override;
    void onVideoRequested(const VideoInfo& video) override;
    void onVideoStarted(const VideoInfo& video) override;
    void onVideoFinished(const VideoInfo& video, bool failed, bool firstToday, float position,
                         float duration) override;
    void onQuartileReached(const VideoInfo& video, const pf::VideoPlayerListener::CuePoint& cuePoint) override;
    void onAllVideosWatched() override;
    void onAllEpisodesWatched() override;
    void onLogEvent(const std::string& name, const std::map<std::string, std::string>& parameters) override;
    void onPromotionCuePoint(const pf::VideoPlayerListener::CuePoint& cuePoint,
                             const std::map<std::string, PromoViewParams>& params, const std::string& link,
                             const std::string& image, const std::string& name) override;

protected:
    // The view the core shows; tests give one with their own platform parts.
    virtual lang::Ptr<ChannelView> createView(bool playerFlag, const std::string& clientId,
                                              const std::string& channel, const std::string& groupId);

    void fetchServicesConfiguration(const std::string& locale, int32_t width, int32_t height,
                                    const std::string& opening, const std::string& entryPoint, bool playerFlag);
    void continueOpen(const std::string& locale, int32_t width, int32_t height, const std::string& opening,
                      const std::string& entryPoint, bool playerFlag);
    void refreshGroupSettings();
    void openChannelView(const std::string& locale, int32_t width, int32_t height, const std::string& opening,
                         const std::string& entryPoint, bool playerFlag);
    void loadSingleVideo(int32_t width, int32_t height);
    void handledWithVideoId(std::string link, int32_t width, int32_t height);
    void onSingleVideoReceived(const std::string& groupId, const std::string& body);
    void showSingleVideo(const VideoInfo& video, int32_t width, int32_t height);
    void applyChannelLink(const std::string& link);
    void onGroupContentReceived(const std::string& groupId, const std::string& body);
    void setState(int32_t state);
    void saveChannelData();
    // Runs the callable on a later pump unless the core has been destroyed by then.
    void post(std::function<void()> callable, float delaySeconds = 0.0f);
    void reportLoadFailed();
    void logQuartile(const VideoInfo& video, const std::string& quartile);

private:
    void asynInitialization(ChannelListener* listener, const std::shared_ptr<hxn::IdentitySessionBase>& session);
    void initialize(ChannelListener* listener, const std::shared_ptr<hxn::IdentitySessionBase>& session);
    void onReleaseView();
    // The channel is switched off for the group and redirected: REDIRECTED, and the address opened.
    void redirect(const std::string& url);

    int32_t m_state = IDLE;
    std::unique_ptr<hxn::Configuration> m_configuration;
    std::unique_ptr<ChannelConfig> m_config;
    std::shared_ptr<hxn::IdentitySessionBase> m_session;
    bool m_active = false;
    bool m_playerFlag = false;
    bool m_configured = false;
    bool m_showBackButton = false;
    bool m_listenerReleased = false;
    lang::Ptr<ChannelDeepLinkHandler> m_deepLinkHandler;
    lang::Ptr<ChannelModel> m_model;
    lang::Ptr<ChannelView> m_view;
    lang::Ptr<ChannelRequests> m_requests;
    lang::Ptr<ChannelAnalyticsLogger> m_analytics;
    lang::Ptr<ChannelVortelAudioEngine> m_audioEngine;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
    ChannelListener* m_listener = nullptr;
    AudioCallback m_audioCallback;
    std::string m_clientId;
    std::string m_channel;
    std::string m_videoId;
    std::string m_groupId;
    std::string m_pendingVideoLink;
    std::time_t m_startTime = 0;
    std::shared_ptr<hxn::core::HookOwnerToken> m_token;
};

} // namespace reelwix
