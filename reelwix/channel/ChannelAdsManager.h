#pragma once
// Advertisements inside the channel: ChannelAdsManager is the adapter over an ads service of the channel's
// own (pre-rolls before a video, mid-rolls at "midroll" cue points) and reports a closed ad to its
// listener; ChannelAdsPolicy decides whether a video's pre-roll is skipped and why. Main thread only.
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace hxn
{
class Ads;
class IdentitySessionBase;
} // namespace hxn

namespace reelwix
{

// Placements of the second and third brands' enabled channels; the others are configured
// ("channel.placements.preroll", "channel.placements.midroll").
inline constexpr const char* kGamingPrerollPlacement = "ChannelGamingPreroll";
inline constexpr const char* kGamingMidrollPlacement = "ChannelGamingMidroll";

// Reasons of "Reelwix_video_ad_skipped".
inline constexpr const char* kSkipReasonFirstTimeUse = "FirstTimeUse";
inline constexpr const char* kSkipReasonVideoNoAds = "VideoNoAds";
inline constexpr const char* kSkipReasonAdsRatio = "AdsRatio";

class ChannelAdsManagerListener
{
public:
    virtual ~ChannelAdsManagerListener() = default;
    virtual void onAdFinished(const std::string& placement) = 0;
};

class ChannelAdsManager : public lang::Object
{
public:
    using Parameters = std::map<std::string, std::string>;

    // With a session the manager owns an ads service, starts its session and listens to its placement
    // states; without one every call does nothing and show answers false. The listener is borrowed.
    ChannelAdsManager(const std::shared_ptr<hxn::IdentitySessionBase>& session,
                      ChannelAdsManagerListener* listener);
    ~ChannelAdsManager() override;

    virtual void addPlacement(const std::string& placement);
    // True when an ad of the placement is on screen now.
    virtual bool show(const std::string& placement);
    virtual void setTargetingParameters(const std::string& placement, const Parameters& parameters);
    virtual void setPlacementParameters(const std::string& placement, const Parameters& parameters);
    virtual void refresh(const std::string& placement);

    // The ads service's state report, logged at DEBUG ("Ad placement NAME: state N"): state 0 (the
    // placement's ad was closed) reaches the listener.
    void onAdsStateChanged(const std::string& placement, int state);

    // Nothing reaches the listener any more (its owner is going while this object lives on a little).
    void detachListener() { m_listener = nullptr; }
    hxn::Ads* ads() const { return m_ads.get(); }

private:
    std::unique_ptr<hxn::Ads> m_ads;
    ChannelAdsManagerListener* m_listener;
};

// Whether a video's pre-roll is skipped: a video without ads, the group's first video, or a countdown not
// yet run out; a first-time skip makes the next video of a watched group show its ad.
class ChannelAdsPolicy
{
public:
    bool shouldSkipAd(int32_t adsCountdown, bool hasWatchedVideos, bool videoHasNoAds);
    std::string getSkipReason() const { return m_skipReason; }
    bool firstTimeAdSkipped() const { return m_firstTimeAdSkipped; }

private:
    bool m_firstTimeAdSkipped = false;
    std::string m_skipReason;
};

} // namespace reelwix
