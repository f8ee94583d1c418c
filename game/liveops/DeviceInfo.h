// Facts about the device the game runs on: whether it is the device (not the editor), the persistent
// data folder, the platform variant and the platform flag.
#pragma once

#include "platform/runtime/Corlib.h"

struct DeviceInfo : rt::Object
{
    // The engine's persistent data folder.
    static rt::String* get_PersistentDataPath();
    // The device's platform variant (0 on the standard build).
    static int32_t get_ActivePlatform() { return 0; }
    // Running on the device (touch input) rather than in the editor (mouse, wheel and keys).
    static bool get_IsDevice();
    // A platform flag that guards extra key handling; false in this build.
    static bool get_HasPlatformFlag() { return false; }

    static void RegisterClass(rt::Image* image);
};
