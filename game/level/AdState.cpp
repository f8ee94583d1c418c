#include "game/level/AdState.h"

#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/AdPlacements.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

void AdState::SetPromo(rt::String* placement, TorvoEngine::Texture2D* texture)
{
    s_promoPlacement = placement;
    s_promoTexture = texture;
}

void AdState::ClickPromo()
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads(); ads != nullptr && s_promoPlacement != nullptr)
        ads->handleClick(rt::StringToUtf8(s_promoPlacement));
}

void AdState::HidePlacement(rt::String* placement)
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads(); ads != nullptr && placement != nullptr)
        ads->hide(rt::StringToUtf8(placement));
}

rt::String* AdState::GetRewardedPlacement()
{
    return AdPlacements::get_RewardPlacementId();
}

bool AdState::IsPlacementReady(rt::String* placement)
{
    return AdPlacements::IsAdReady(placement);
}

bool AdState::ShowPlacement(rt::String* placement)
{
    // The video itself plays in the ads service; the ad placements answer with SendVideoFinished.
    return AdPlacements::ShowAd(placement);
}

void AdState::SendPlacementReady(rt::String* placement)
{
    auto* event = rt::NewObject<AdPlacementReadyEvent>();
    event->m_placement = placement;
    EventManager::Send<AdPlacementReadyEvent>(event);
}

void AdState::SendVideoFinished(rt::String* placement, int32_t result, rt::String* detail)
{
    auto* event = rt::NewObject<RewardedVideoFinishedEvent>();
    event->m_placement = placement;
    event->m_result = result;
    event->m_detail = detail;
    EventManager::Send<RewardedVideoFinishedEvent>(event);
}
