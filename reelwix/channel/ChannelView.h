#pragma once
// The channel's screen: one state machine over the front page in its web view, pre-roll advertisements
// and the video player (with mid-rolls inside a video). The core creates it, starts it with
// loadChannelView or openVideo, and hears everything through ChannelViewListener. The view plays the
// channel's interface sounds, keeps the model's watch records and logs skipped pre-rolls itself.
//
// Main thread only. The view must be held through a lang::Ptr: every platform entry (page, player, ads,
// events) holds one more reference for its duration, since a listener callback may drop the core's, and
// does nothing further once the view has been released that way.
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/util/Json.h"
#include "reelwix/channel/Channel.h"
#include "reelwix/channel/ChannelAdsManager.h"
#include "reelwix/channel/ChannelBridge.h"
#include "reelwix/channel/ChannelVideoPlayer.h"
#include "reelwix/channel/ChannelWebView.h"
#include "reelwix/channel/VideoInfo.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace reelwix
{

class ChannelAnalyticsLogger;
class ChannelAudioEngine;
class ChannelConfig;
class ChannelModel;
class ChannelRequests;

class ChannelViewListener
{
public:
    virtual ~ChannelViewListener() = default;
    virtual void onViewOpened(bool success) = 0;
    virtual void onShowCredits() = 0;
    virtual void onViewClosed() = 0;
    virtual void onViewData(const util::JSON& data) = 0;
    virtual void onCurrentChannelChanged(const std::string& channel) = 0;
    virtual void onVideoRequested(const VideoInfo& video) = 0;
    virtual void onVideoStarted(const VideoInfo& video) = 0;
    virtual void onVideoFinished(const VideoInfo& video, bool failed, bool firstToday, float position,
                                 float duration) = 0;
    virtual void onQuartileReached(const VideoInfo& video, const pf::VideoPlayerListener::CuePoint& cuePoint) = 0;
    virtual void onAllVideosWatched() = 0;
    virtual void onAllEpisodesWatched() = 0;
    virtual void onLogEvent(const std::string& name, const std::map<std::string, std::string>& parameters) = 0;
    virtual void onPromotionCuePoint(const pf::VideoPlayerListener::CuePoint& cuePoint,
                                     const std::map<std::string, PromoViewParams>& metadata,
                                     const std::string& videoId, const std::string& groupId,
                                     const std::string& marketingName) = 0;
};

class ChannelView : public lang::Object,
                    public ChannelAdsManagerListener,
                    public ChannelVideoPlayerListener,
                    public ChannelWebViewListener
{
public:
    enum State : int32_t
    {
        INIT = 0,
        LOADING_VIEW = 1,
        VIEW_READY = 2,
        CHANNEL_VIEW = 3,
        ADS_VIEW = 4,
        VIDEO_VIEW = 5,
        FAILED = 6,
        HIDDEN = 7,
        CLOSED = 8
    };
    // The host's sounds when the channel has no audio engine: LOAD (file, id), PLAY ("", id), UNLOAD ("", id).
    using SoundCallback =
        std::function<void(hxn::Channel::AudioAction& action, const std::string& file, const std::string& id)>;

    ChannelView(ChannelViewListener* listener, SoundCallback soundCallback, ChannelAudioEngine* audioEngine,
                ChannelConfig* config, ChannelModel* model, ChannelRequests* requests,
                ChannelAnalyticsLogger* analytics, std::shared_ptr<hxn::IdentitySessionBase> session,
                bool playerFlag, const std::string& clientId, const std::string& channel,
                const std::string& groupId);
    ~ChannelView() override;

    void loadChannelView(const std::string& lastOpenedTimestamp, const std::string& channel,
                         const std::string& groupId, bool showBackButton);
    void openVideo(const VideoInfo& video);
    void setActive(bool active);
    void showBackButton();
    void onBackPressed();

    // ChannelAdsManagerListener
    void onAdFinished(const std::string& placement) override;
    // ChannelVideoPlayerListener
    void onVideoPlayRequested() override;
    void onVideoPlaybackStarted() override;
    void onVideoCloseButtonPressed() override;
    void onVideoPlaybackFinished(int reason, float position, float duration) override;
    void onVideoPlaylistFinished() override;
    void onVideoCuePointReached(const pf::VideoPlayerListener::CuePoint& cuePoint) override;
    // ChannelWebViewListener
    void onPageLoaded(bool success) override;
    int onLinkClicked(const std::string& url) override;
    void onJavaScriptCall(const std::string& message) override;

    State getState() const { return m_state; }
    // "INIT" ... "FAILED"; empty for HIDDEN, CLOSED and any other value.
    static std::string stateName(int32_t state);
    const VideoInfo& currentVideo() const { return m_currentVideo; }
    const std::string& prerollPlacement() const { return m_prerollPlacement; }
    const std::string& midrollPlacement() const { return m_midrollPlacement; }
    ChannelWebView* webView() const { return m_webView.get(); }
    ChannelVideoPlayer* videoPlayer() const { return m_videoPlayer.get(); }
    ChannelAdsManager* adsManager() const { return m_adsManager.get(); }

    // The view's process-wide events, posted on queue 0 of the default event processor.
    static const lang::event::Event<void()>& closeEvent();
    static const lang::event::Event<void(std::string, ChannelView*)>& frontUrlEvent();
    static const lang::event::Event<void(ChannelView*)>& loadFailedEvent();

    // Delay of the close after the page's "close" message.
    static constexpr float kCloseDelaySeconds = 0.1f;

protected:
    virtual lang::Ptr<ChannelWebView> createWebView(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual lang::Ptr<ChannelAdsManager> createAdsManager(const std::shared_ptr<hxn::IdentitySessionBase>& session);
    virtual lang::Ptr<ChannelVideoPlayer> createVideoPlayer(const std::string& imagesPath);
    // The page's "v2.launchURL": opens the address outside the application.
    virtual void launchUrl(const std::string& url);

private:
    // Keeps the view alive through one platform entry.
    class EntryGuard
    {
    public:
        explicit EntryGuard(ChannelView* view);
        ~EntryGuard();

    private:
        ChannelView* m_view;
        lang::Ptr<ChannelView> m_keep;
    };
    // Whether only the entry guards still hold the view: its owner let it go inside a callback.
    bool released() const;

    void setState(State state);
    void enterViewReady();
    void enterChannelView();
    void enterAdsView();
    void playSound(const std::string& identifier);
    void onCloseEvent();
    void onFrontUrlEvent(const std::string& url, ChannelView* view);
    void onLoadFailedEvent(ChannelView* view);
    // Whether the page shown now is of the front page's origin (not a link the user followed elsewhere).
    bool showingFrontOrigin();

    void playVideo(const VideoInfo& video);
    void startVideoPlayback();
    std::string getAgeRatingImage() const;
    void addQuartileCuePoints();
    bool updateAdsTargeting(const std::string& channel);
    void onCurrentChannel(const std::string& argument);

    State m_state = INIT;
    std::string m_lastOpenedTimestamp;
    ChannelConfig* m_config;
    ChannelModel* m_model;
    ChannelRequests* m_requests;
    ChannelAnalyticsLogger* m_analytics;
    std::shared_ptr<hxn::IdentitySessionBase> m_session;
    SoundCallback m_soundCallback;
    ChannelAudioEngine* m_audioEngine;
    ChannelViewListener* m_listener;
    float m_resumePosition = 0;
    lang::Ptr<ChannelVideoPlayer> m_videoPlayer;
    lang::Ptr<ChannelWebView> m_webView;
    lang::Ptr<ChannelAdsManager> m_adsManager;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
    VideoInfo m_currentVideo;
    std::string m_adsTargetingChannel;
    bool m_playerFlag;
    std::string m_clientId;
    std::string m_channel;
    std::string m_groupId;
    std::string m_prerollPlacement;
    std::string m_midrollPlacement;
    bool m_showBackButtonOnLoad = false;
    ChannelAdsPolicy m_adsPolicy;
    // The origin of the front page's address, once it arrived.
    std::string m_frontOrigin;
    int m_entryGuards = 0;
    // Set when the last reference goes at the end of a platform entry: the page, the player or the ads
    // service may be in the middle of the call that led here.
    bool m_releasedInEntry = false;
};

} // namespace reelwix
