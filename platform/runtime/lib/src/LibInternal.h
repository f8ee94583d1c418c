// Shared helpers of the class library's sources.
#pragma once

#include "platform/runtime/Runtime.h"

namespace rt::detail
{
// Flags of most library classes (public, serializable).
inline constexpr uint32_t kPublicSerializable = 0x1 | 0x2000;

// Raises an exception of a class of the core library, making sure the library's own exception
// classes (System.IO.IOException ...) are registered first.
[[noreturn]] void RaiseLibException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
} // namespace rt::detail
