// Facts about the device the game runs on.
#pragma once

#include "platform/runtime/Corlib.h"

struct DeviceInfo : rt::Object
{
    // The engine's persistent data folder.
    static rt::String* get_PersistentDataPath();

    static void RegisterClass(rt::Image* image);
};
