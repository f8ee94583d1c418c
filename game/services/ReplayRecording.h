// The gameplay-recording client, as far as the level asks it: this platform has no recording, so
// it reports no support and nothing recording or paused.
#pragma once

#include "platform/runtime/Runtime.h"

struct ReplayRecording : rt::Object
{
    static bool get_IsSupported() { return false; }
    static bool get_IsRecording() { return false; }
    static bool get_IsPaused() { return false; }
    static void RegisterClass(rt::Image* image);
};
