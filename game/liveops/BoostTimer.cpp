#include "game/liveops/BoostTimer.h"

#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

bool BoostTimer::get_IsActive()
{
    return s_endTime > TE::Time::get_realtimeSinceStartup();
}

float BoostTimer::get_RemainingTime()
{
    return s_endTime - TE::Time::get_realtimeSinceStartup();
}

void BoostTimer::Begin(float seconds)
{
    s_endTime = TE::Time::get_realtimeSinceStartup() + seconds;
    if (s_started != nullptr)
        s_started->Invoke();
}

void BoostTimer::RegisterClass(rt::Image* image)
{
    using B = BoostTimer;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B>(image, game::kGameNamespace, "BoostTimer", rt::TypeAttr::Public)
        .staticField("s_endTime", &B::s_endTime, rt::FieldAttr::Private)
        .staticField("s_started", &B::s_started, rt::FieldAttr::Private)
        .method<&B::get_IsActive>("get_IsActive", S)
        .method<&B::get_RemainingTime>("get_RemainingTime", S)
        .method<&B::Begin>("Begin", S);
}
