#pragma once
// The value stream a program's parameters produce for one draw, and the device reads:
//   1. the plain values, then the values of each constant buffer in order: per parameter a 32-bit header
//      (element count in the high 16 bits, the parameter's position in its list in the low 16 bits) and
//      its values (4, 16 or 64 bytes per element); each list ends with the header 0xFFFF;
//   2. a 32-bit count and that many 12-byte texture records;
//   3. buffer records: the buffer parameter's position and the buffer handle, 32 bits each;
//   4. the terminator -1.
// Every word is 32-bit, in the machine's byte order.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/gfx/GfxDeviceTypes.h"

// Ends one value list. No list holds a parameter at this position, and no record more than this many
// elements.
constexpr uint32_t kValueStreamListEnd = 0xFFFFu;
constexpr uint32_t kValueStreamMaxElements = 0xFFFFu;
constexpr int32_t kValueStreamEnd = -1;

constexpr uint32_t MakeValueRecordHeader(uint32_t elementCount, uint32_t position)
{
    return (elementCount << 16) | (position & 0xFFFFu);
}
constexpr uint32_t ValueRecordElementCount(uint32_t header)
{
    return header >> 16;
}
constexpr uint32_t ValueRecordPosition(uint32_t header)
{
    return header & 0xFFFFu;
}

// One texture binding as the device's SetTextures takes it: the texture unit (the texture parameter's
// index), its sampler settings and the texture ID.
using GpuProgramTextureRecord = GfxTextureBinding;

// Reads the texture section at `position` (4-byte aligned, as the whole stream is): calls
// apply(count, records) once when the count is not 0, and answers the position after the section.
template <class Apply> const uint8_t* ApplyTextureRecords(const uint8_t* position, Apply&& apply)
{
    uint32_t count;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count != 0)
        apply((int32_t)count, reinterpret_cast<const GpuProgramTextureRecord*>(position));
    return position + (size_t)count * sizeof(GpuProgramTextureRecord);
}
