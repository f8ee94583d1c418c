/*
 * Makes RewardUnlock known to the runtime under the game's namespace, with its listed static
 * fields and the static method Unlock registered as public.
 */
#include "game/services/RewardUnlock.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void RewardUnlock::RegisterClass(rt::Image* image)
{
    using R = RewardUnlock;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RewardUnlock", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(R, s_unlocked, P)
        .TORVO_RT_STATIC_FIELD(R, s_calls, P)
        .TORVO_RT_METHOD(R, Unlock, S);
}
