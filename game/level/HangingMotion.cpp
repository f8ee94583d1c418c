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
        .field("m_value", &H::m_value, F)
        .field("m_offset", &H::m_offset, F)
        .field("m_anchor", &H::m_anchor, F)
        .field("m_pivot", &H::m_pivot, F)
        .constructor<&H::Ctor>();
}
