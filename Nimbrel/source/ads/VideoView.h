#pragma once
// The view of full-screen video ads, plain or described by VAST. A VAST ad's wrapper chain is followed over
// HTTP (at most 5 wrappers, a repeated address stops it) to an inline document whose media file, click
// link and tracking URLs the view keeps, outer levels first. The video goes through the ads content cache
// unless the ad streams it, an optional end card is loaded beside it, and the player's events become
// tracking calls, clicks and the viewing report to the listener.
#include "Nimbrel/source/ads/View.h"
#include "Nimbrel/source/ads/platform/VastParser.h"
#include "Nimbrel/source/ads/platform/VideoPlayer.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Link.h"

#include <cstdint>
#include <map>
#include <string>

namespace hxn
{
class ContentCache;
}

namespace hxn::ads
{

// The wrappers a VAST chain may hold before its inline document.
constexpr int kMaxVastWrappers = 5;
// The time one wrapper document may take to arrive.
constexpr int kVastFetchTimeoutMs = 10000;

class VideoView : public View, public VideoPlayer::Listener, public core::AsyncServiceBase
{
public:
    VideoView(ViewListener* listener, ContentCache* contentCache);
    ~VideoView() override;

    // "type" "ad", "adType" "interstitial", "contentType" "video" or "vast".
    static bool isSupported(const AdDescription& ad);
    // Installs the video kind's builder in the view factory (the ads service does at its start).
    static void registerWithFactory();
    // The time a wrapper fetch may take, in milliseconds (0: the default).
    static void setVastFetchTimeoutForTests(int milliseconds);

    void load(const AdDescription& description) override;
    bool show(const std::string& placementName) override;
    bool hide(const std::string& placementName) override;
    bool isVisible() override { return visible; }
    void unload() override;
    bool isLoading() override { return loading; }
    bool isReady() override { return videoReady; }

    void onVideoEnded(VideoPlayer* player, bool error, float percent) override;
    void onVideoTrackEvent(VideoPlayer* player, const std::string& event) override;
    void onCustomControlClicked(VideoPlayer* player, const std::string& control, float percent) override;
    void onEndCardReady(VideoPlayer* player, bool ready) override;
    void onEndCardClick(VideoPlayer* player, const std::string& url) override;
    void onEndCardTrackEvent(VideoPlayer* player, const std::string& type, const std::string& eventId) override;

    // Inspection (tests).
    const std::multimap<std::string, std::string>& getTrackingTable() const { return trackingTable; }
    const std::string& getVideoUrl() const { return videoUrl; }
    const std::string& getLink() const { return link; }
    bool isCacheable() const { return cacheable; }
    VideoPlayer* getPlayer() const { return player.get(); }

private:
    // The outcome of VAST processing: the ad, the table, the media URL, the click-through link and the
    // media file's delivery (1 progressive, 0 another, -1 none given), posted to the game thread.
    using VastReady = lang::event::Event<void(AdDescription, VastTable, std::string, std::string, int)>;

    void processVast(const AdDescription& ad, const std::string& text);
    void loadNextVast(const AdDescription& ad, const std::string& uri, const VastTable& collected);
    void completeVastParsing(const AdDescription& ad, const VastTable& table);
    void postVastFailure(const AdDescription& ad, const std::string& reason);
    void onVastReady(const AdDescription& ad, const VastTable& table, const std::string& mediaUrl,
                     const std::string& clickThrough, int progressive);
    void loadVideo(const AdDescription& ad, const std::string& extension);
    void onDownloadFinished(const std::string& url, bool success);
    void reportLoadResult(bool failed);
    VastTable parseDocument(const std::string& text) const;

    VastReady vastReadyEvent;
    bool videoReady = false;
    bool endCardReady = false;
    bool visible = false;
    bool loading = false;
    bool linkEmbeddable = false;
    bool cacheable = true;
    bool isVast = false;
    bool inLinkClick = false;
    int32_t displayCount = 0;
    int32_t maxDisplays = 0;
    std::multimap<std::string, std::string> trackingTable;
    std::string videoUrl;
    std::string link;
    std::string landingPage;
    lang::Ptr<VideoPlayer> player;
    lang::Ptr<ContentCache> contentCache;
    lang::Ptr<lang::event::Link> cacheLink;
    lang::Ptr<lang::event::Link> vastLink;
};

} // namespace hxn::ads
