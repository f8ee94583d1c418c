/*
 * Registers a component that only holds data: its public fields start at zero or null, and it has
 * no per-frame method, so the values wait for other code to use them.
 */
#include "game/level/HangingMotion.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void HangingMotion::RegisterClass(rt::Image* image)
{
    using H = HangingMotion;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<H, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "HangingMotion",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_value, F)
        .TORVO_RT_FIELD(H, m_offset, F)
        .TORVO_RT_FIELD(H, m_anchor, F)
        .TORVO_RT_FIELD(H, m_pivot, F)
        .constructor<&H::Ctor>();
}
