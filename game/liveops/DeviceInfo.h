// Facts about the device the game runs on: whether it is the device (not the editor), the persistent
// data folder, the platform variant and the platform flag.
#pragma once

#include "platform/runtime/Corlib.h"

struct DeviceInfo : rt::Object
{
    // The engine's persistent data folder.
    static rt::String* get_PersistentDataPath();
    // The build's platform variant (0 on the standard build; 1 the desktop Mac player, 2 the other
    // desktop player) and whether the build is a desktop player (never on the device platforms the
    // game ships for). Both are facts of the build, fixed before the first scene starts.
    static inline int32_t s_activePlatform = 0;
    static inline bool s_isDesktop = false;
    static int32_t get_ActivePlatform() { return s_activePlatform; }
    static bool get_IsDesktop() { return s_isDesktop; }
    // Running on the device (touch input) rather than in the editor (mouse, wheel and keys).
    static bool get_IsDevice();
    // A platform flag that guards extra key handling; false in this build.
    static bool get_HasPlatformFlag() { return false; }

    static void RegisterClass(rt::Image* image);
};
