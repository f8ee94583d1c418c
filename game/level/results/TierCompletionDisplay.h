// Marks on a collection screen which tiers of custom parts are complete: tier k (1 to 3) is complete when
// no custom part of that tier is both uncollected and in the reward draws' pool. Each complete tier shows
// its marker; the first time the component sees a tier complete it pulls that tier's bone of the screen's
// character (and what hangs on it) far out of view through an override bone controller, once per life of
// the component.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"

struct SkeletonBoneController;

struct TierCompletionDisplay : GameBehaviour
{
    static constexpr int32_t kTierCount = 3;
    static constexpr const char* kPulledSuffix = " (pulled)";
    static constexpr float kPulledX = 10000.0f;

    rt::Array<TorvoEngine::GameObject*>* m_completeMarkers;
    rt::Array<SkeletonBoneController*>* m_tierBones;
    bool m_bonePulled1;
    bool m_bonePulled2;
    bool m_bonePulled3;

    void Ctor();
    void Start() { Refresh(); }
    static bool IsTierComplete(int32_t tier);
    static bool IsTier1Complete() { return IsTierComplete(1); }
    static bool IsTier2Complete() { return IsTierComplete(2); }
    static bool IsTier3Complete() { return IsTierComplete(3); }
    void Refresh();
    bool& BonePulled(int32_t tier)
    {
        return tier == 1 ? m_bonePulled1 : tier == 2 ? m_bonePulled2 : m_bonePulled3;
    }
    rt::Iterator PullBone(SkeletonBoneController* controller);
    static void RegisterClass(rt::Image* image);
};
