// The shapes every script-side physics member takes: a value read through a zero-filled local, a value
// passed by the address of a local, a bool as a 32-bit 0 or 1.
#pragma once

#include "engine/scripting/api/core/InternalCalls.h"

namespace TorvoEngine::physicscall
{
template <icall::Id I, class V, class Self> inline V Read(Self* self)
{
    V value{};
    icall::Call<I>(self, &value);
    return value;
}
template <icall::Id I, class Self, class V> inline void Write(Self* self, V value)
{
    icall::Call<I>(self, &value);
}
inline int32_t BoolWord(bool value)
{
    return value ? 1 : 0;
}
} // namespace TorvoEngine::physicscall
