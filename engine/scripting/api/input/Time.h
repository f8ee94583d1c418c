// TorvoEngine.Time: the frame clock as scripts read it; every member is an internal call into the
// engine's time manager.
#pragma once

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Time : rt::Object
{
    static float get_time();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static float get_smoothDeltaTime();
    static float get_timeScale();
    // Outside 0 to 100 (NaN included) the engine logs and keeps the old scale.
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};
} // namespace TorvoEngine
