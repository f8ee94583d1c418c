/*
 * Keeps one shared countdown in static fields, stored as an end time so that nothing has to tick.
 */
#include "game/level/EventTimer.h"

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void EventTimer::StartCountdown(float seconds)
{
    s_running = true;
    // A second start replaces the first. Starting 90 seconds at real time 100 stores 190.
    s_endTime = TorvoEngine::Time::get_realtimeSinceStartup() + seconds;
}

float EventTimer::GetRemainingSeconds()
{
    // At time 130 that countdown gives 60; past 190 the result turns negative until StopCountdown.
    return s_running ? s_endTime - TorvoEngine::Time::get_realtimeSinceStartup() : 0.0f;
}

void EventTimer::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<EventTimer>(image, game::kGameNamespace, "EventTimer", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(EventTimer, s_running, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(EventTimer, s_endTime, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(EventTimer, StartCountdown, S)
        .TORVO_RT_METHOD(EventTimer, StopCountdown, S)
        .TORVO_RT_METHOD(EventTimer, GetRemainingSeconds, S);
}
