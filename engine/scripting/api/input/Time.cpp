/*
 * Forwards the clock reads, and the one write of the time scale, to the engine through internal
 * calls. Nothing is cached on the script side, so a value is as fresh as the call that fetched it,
 * and set_timeScale passes its argument on unchecked for the engine to judge.
 */
#include "engine/scripting/api/input/Time.h"

#include "engine/scripting/api/core/InternalCalls.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

float Time::get_time()
{
    return Call<Id::Time_get_time>();
}

float Time::get_deltaTime()
{
    return Call<Id::Time_get_deltaTime>();
}

float Time::get_unscaledTime()
{
    return Call<Id::Time_get_unscaledTime>();
}

float Time::get_unscaledDeltaTime()
{
    return Call<Id::Time_get_unscaledDeltaTime>();
}

float Time::get_fixedDeltaTime()
{
    return Call<Id::Time_get_fixedDeltaTime>();
}

float Time::get_smoothDeltaTime()
{
    return Call<Id::Time_get_smoothDeltaTime>();
}

float Time::get_timeScale()
{
    return Call<Id::Time_get_timeScale>();
}

void Time::set_timeScale(float value)
{
    Call<Id::Time_set_timeScale>(value);
}

int32_t Time::get_frameCount()
{
    return Call<Id::Time_get_frameCount>();
}

float Time::get_realtimeSinceStartup()
{
    return Call<Id::Time_get_realtimeSinceStartup>();
}
} // namespace TorvoEngine
