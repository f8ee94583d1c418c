/*
 * Accepts a new look direction only while the eyes are unlocked, and scales the stored ranges in
 * place.
 */
#include "game/services/BirdEyes.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void BirdEyes::SetLookDirection(TorvoEngine::Vector3 direction)
{
    if (m_locked)
        return;
    m_lookDirection = direction;
    m_hasDirection = true;
}

void BirdEyes::ScaleRanges(float factor)
{
    // The product replaces the old range, so factors compound: 2 and then 3 leaves a range of 10
    // at 60. A null array ends the loop before its first step.
    for (int32_t i = 0; m_ranges != nullptr && i < m_ranges->Length(); ++i)
        (*m_ranges)[i] *= factor;
}

void BirdEyes::RegisterClass(rt::Image* image)
{
    using S = BirdEyes;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "BirdEyes",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_lookDirection, F)
        .TORVO_RT_FIELD(S, m_hasDirection, F)
        .TORVO_RT_FIELD(S, m_locked, F)
        .TORVO_RT_FIELD(S, m_ranges, F)
        .TORVO_RT_METHOD(S, SetLookDirection)
        .TORVO_RT_METHOD(S, ScaleRanges);
}
