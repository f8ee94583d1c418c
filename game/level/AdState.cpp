#include "game/level/AdState.h"

#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/level/RewardedVideoRequest.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

rt::String* AdState::GetRewardedPlacement()
{
    return rt::StringNew(RewardedVideoRequest::kRewardPlacement);
}

bool AdState::IsPlacementReady(rt::String* placement)
{
    return RewardedVideoRequest::HasVideo(placement);
}

bool AdState::ShowPlacement(rt::String* placement)
{
    // The video itself plays in the ads layer, which answers with SendVideoFinished.
    return IsPlacementReady(placement);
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
