/*
 * Shows which collectible tiers are complete and pulls a skeleton bone aside once for each
 * completed tier. Refresh works in two passes: the first computes each tier's state and sets its
 * marker, the second starts PullBone for complete tiers whose flag is not yet set. PullBone does
 * its work in a coroutine, after a first yield.
 */
#include "game/level/results/TierCompletionDisplay.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/liveops/SkeletonBoneController.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void TierCompletionDisplay::Ctor()
{
    GameBehaviour::Ctor();
    m_completeMarkers = nullptr;
    m_tierBones = nullptr;
    m_bonePulled1 = m_bonePulled2 = m_bonePulled3 = false;
}

bool TierCompletionDisplay::IsTierComplete(int32_t tier)
{
    // Completion means that nothing is left to match, so a tier for which the count is zero from
    // the start is complete as well.
    return CollectibleProgress::CountMatching(tier, custompart::kNotCollected | custompart::kInRewardPool) <=
           0;
}

void TierCompletionDisplay::Refresh()
{
    bool complete[kTierCount];
    for (int32_t k = 0; k < kTierCount; ++k)
    {
        // Tiers count from 1 and the arrays from 0, so k = 0 is tier 1. The result is kept for the
        // second pass even when the tier has no marker.
        complete[k] = IsTierComplete(k + 1);
        if (m_completeMarkers != nullptr && k < m_completeMarkers->Length())
            if (TE::GameObject* marker = (*m_completeMarkers)[k]; TE::Object::op_Implicit(marker))
                marker->SetActive(complete[k]);
    }
    for (int32_t k = 0; k < kTierCount; ++k)
    {
        bool& pulled = BonePulled(k + 1);
        if (pulled || !complete[k])
            continue;
        // A missing or short array gives null, on which PullBone ends without doing anything.
        SkeletonBoneController* bone =
            m_tierBones != nullptr && k < m_tierBones->Length() ? (*m_tierBones)[k] : nullptr;
        StartCoroutine(PullBone(bone));
        // This writes through the reference from BonePulled, so a later Refresh does not start a
        // second pull for the tier.
        pulled = true;
    }
}

rt::Iterator TierCompletionDisplay::PullBone(SkeletonBoneController* controller)
{
    co_yield nullptr;
    // The test comes after the yield because the controller may be destroyed while the coroutine
    // waits.
    if (!TE::Object::op_Implicit(controller))
        co_return;
    // The new controller takes over the bone and follow settings of the given one, but in override
    // mode and under the same parent.
    SkeletonBoneController* puller = SkeletonBoneController::Create(
        controller->m_skeleton, controller->m_boneName, SkeletonBoneController::kOverride,
        controller->m_followPosition, controller->m_followRotation, controller->m_followScale,
        controller->get_transform()->get_parent());
    if (!TE::Object::op_Implicit(puller))
        co_return;
    TE::GameObject* object = puller->get_gameObject();
    object->set_name(rt::StringConcat(object->get_name(), rt::StringNew(kPulledSuffix)));
    // The position must be set before Apply, which carries it over to the bone.
    puller->get_transform()->set_position(TE::Vector3{kPulledX, 0.0f, 0.0f});
    puller->Apply(); // the bone goes with it now, not at the frame's late update
}

void TierCompletionDisplay::RegisterClass(rt::Image* image)
{
    using T = TierCompletionDisplay;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "TierCompletionDisplay",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_completeMarkers, Pub)
        .TORVO_RT_FIELD(T, m_tierBones, Pub)
        .TORVO_RT_FIELD(T, m_bonePulled1, P)
        .TORVO_RT_FIELD(T, m_bonePulled2, P)
        .TORVO_RT_FIELD(T, m_bonePulled3, P)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, IsTierComplete, S)
        .TORVO_RT_METHOD(T, IsTier1Complete, S)
        .TORVO_RT_METHOD(T, IsTier2Complete, S)
        .TORVO_RT_METHOD(T, IsTier3Complete, S)
        .TORVO_RT_METHOD(T, Refresh)
        .TORVO_RT_METHOD(T, PullBone);
}
