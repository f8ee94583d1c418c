// The delegate types through which the live-event timers call their owners: a plain tick, the seconds
// left, and the expiry.
#pragma once

#include "platform/runtime/Delegate.h"

struct TimerCallback : rt::TypedDelegate<void()>
{
};
struct TimerSecondsCallback : rt::TypedDelegate<void(int32_t)>
{
};
struct TimerExpiredCallback : rt::TypedDelegate<void()>
{
};

void RegisterTimerCallbackClasses(rt::Image* image);
