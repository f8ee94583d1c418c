/*
 * Passes the channel's ad requests to an ads service of its own, sends closed ads on to the
 * listener, and decides separately whether a pre-roll is skipped. The manager has a service only
 * when it was given a session, and each forwarding method tests for it. The policy does not use
 * the manager; it remembers a first-time skip from one call to the next.
 */
#include "reelwix/channel/ChannelAdsManager.h"

#include "Nimbrel/source/ads/Ads.h"
#include "Vortel/modules/lang/Log.h"
#include "reelwix/channel/ChannelConstants.h"

namespace reelwix
{

ChannelAdsManager::ChannelAdsManager(const std::shared_ptr<hxn::IdentitySessionBase>& session,
                                     ChannelAdsManagerListener* listener)
    : m_listener(listener)
{
    if (!session)
        return;
    m_ads = std::make_unique<hxn::ads::Internal>(session);
    m_ads->startSession();
    // The service is owned here and dropped with its pending callbacks before this object goes.
    m_ads->setHandler([this](const std::string& placement, hxn::Ads::State state)
                      { onAdsStateChanged(placement, int(state)); });
}

ChannelAdsManager::~ChannelAdsManager()
{
    m_ads.reset();
}

void ChannelAdsManager::addPlacement(const std::string& placement)
{
    if (m_ads)
        m_ads->addPlacement(placement);
}

bool ChannelAdsManager::show(const std::string& placement)
{
    return m_ads && m_ads->show(placement);
}

void ChannelAdsManager::setTargetingParameters(const std::string& placement, const Parameters& parameters)
{
    if (m_ads)
        m_ads->setTargetingParameters(placement, parameters);
}

void ChannelAdsManager::setPlacementParameters(const std::string& placement, const Parameters& parameters)
{
    if (m_ads)
        m_ads->setPlacementParameters(placement, parameters);
}

void ChannelAdsManager::refresh(const std::string& placement)
{
    if (m_ads)
        m_ads->refresh(placement);
}

void ChannelAdsManager::onAdsStateChanged(const std::string& placement, int state)
{
    LANG_LOG(kLogTag, lang::log::DEBUG, "Ad placement %s: state %d", placement.c_str(), state);
    // After detachListener the pointer is null, and a late report is only logged.
    if (state == hxn::Ads::Closed && m_listener)
        m_listener->onAdFinished(placement);
}

// The first test that holds gives the reason. With a countdown of 3, an unwatched group is skipped
// as FirstTimeUse; the next call, now with watched videos, passes the countdown test because of
// the flag and returns false; a third call at 3 is skipped as AdsRatio.
bool ChannelAdsPolicy::shouldSkipAd(int32_t adsCountdown, bool hasWatchedVideos, bool videoHasNoAds)
{
    if (videoHasNoAds)
    {
        // Leaves the first-time flag alone, so the ad due after a first-time skip waits for a
        // later video.
        m_skipReason = kSkipReasonVideoNoAds;
        return true;
    }
    if (!hasWatchedVideos)
    {
        m_skipReason = kSkipReasonFirstTimeUse;
        m_firstTimeAdSkipped = true;
        return true;
    }
    if (adsCountdown >= 1 && !m_firstTimeAdSkipped)
    {
        m_skipReason = kSkipReasonAdsRatio;
        return true;
    }
    // The skip reason keeps its old value here, so it has meaning only after a true answer.
    m_firstTimeAdSkipped = false;
    return false;
}

} // namespace reelwix
