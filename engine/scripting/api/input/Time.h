// TorvoEngine.Time: the frame clock as scripts read it; every member is an internal call into the
// engine's time manager.
#pragma once

#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct Time : rt::Object
{
    static float get_deltaTime();
};
} // namespace TorvoEngine
