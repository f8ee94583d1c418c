#include "game/liveops/DailyChallenge.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

DailyChallengeSlot* DailyChallenge::FindSlot(int32_t, int32_t)
{
    return nullptr;
}

int32_t DailyChallenge::GetChallengeType(DailyChallengeSlot* slot)
{
    return TorvoEngine::Deref(slot)->m_challengeType;
}

bool DailyChallenge::IsSlotRevealed(DailyChallengeSlot* slot)
{
    return TorvoEngine::Deref(slot)->m_revealed;
}

bool DailyChallenge::IsSlotCompleted(DailyChallengeSlot* slot)
{
    return TorvoEngine::Deref(slot)->m_completed;
}

void DailyChallengeSlot::RegisterClass(rt::Image* image)
{
    using S = DailyChallengeSlot;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "DailyChallengeSlot", rt::TypeAttr::Public)
        .field("m_episode", &S::m_episode, P)
        .field("m_level", &S::m_level, P)
        .field("m_challengeType", &S::m_challengeType, P)
        .field("m_revealed", &S::m_revealed, P)
        .field("m_completed", &S::m_completed, P)
        .constructor<&S::Ctor>();
}

void DailyChallenge::RegisterClass(rt::Image* image)
{
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<DailyChallenge>(image, game::kGameNamespace, "DailyChallenge", rt::TypeAttr::Public)
        .method<&DailyChallenge::FindSlot>("FindSlot", St)
        .method<&DailyChallenge::GetChallengeType>("GetChallengeType", St)
        .method<&DailyChallenge::IsSlotRevealed>("IsSlotRevealed", St)
        .method<&DailyChallenge::IsSlotCompleted>("IsSlotCompleted", St);
}
