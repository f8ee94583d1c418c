/*
 * Keeps the boost's end as a point on the real-time clock, in static fields shared by all callers.
 * Begin moves that point and both getters compare it with the clock at each call, so nothing has
 * to tick or stop a boost.
 */
#include "game/liveops/BoostTimer.h"

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

bool BoostTimer::get_IsActive()
{
    return s_endTime > TE::Time::get_realtimeSinceStartup();
}

// Negative once the boost has ended.
float BoostTimer::get_RemainingTime()
{
    return s_endTime - TE::Time::get_realtimeSinceStartup();
}

void BoostTimer::Begin(float seconds)
{
    // Replaces a running boost's end instead of adding to it: at time 100, Begin(30) gives 130
    // even if the old end was 120. It is set before the handlers run, so they already see the new
    // end.
    s_endTime = TE::Time::get_realtimeSinceStartup() + seconds;
    if (s_started != nullptr)
        s_started->Invoke();
}

void BoostTimer::RegisterClass(rt::Image* image)
{
    using B = BoostTimer;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B>(image, game::kGameNamespace, "BoostTimer", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(B, s_endTime, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_started, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(B, get_IsActive, S)
        .TORVO_RT_METHOD(B, get_RemainingTime, S)
        .TORVO_RT_METHOD(B, Begin, S);
}
