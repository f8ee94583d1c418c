#pragma once
// Arrays of numbers stored in as few bits as their values need, end to end, least significant bit first:
// quantised floats, unsigned integers, unit quaternions (32 bits each) and key times. Compressed meshes
// and compressed rotation curves keep their data in these. Every unpack checks the stored bit size,
// item count and data length first and refuses (false, output untouched) what the data cannot hold.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"

class PackedBitVector
{
public:
    uint32_t m_NumItems = 0;
    float m_Range = 0;
    float m_Start = 0;
    uint8_t m_BitSize = 0;
    dynamic_array<uint8_t> m_Data = dynamic_array<uint8_t>(kMemDynamicArray);

    // Packs chunkCount chunks of itemsPerChunk floats; chunk c starts at data + c x chunkStride bytes.
    void PackFloats(const float* data, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t chunkCount,
                    int32_t bitSize, bool adjustBitSize);
    // Writes chunkCount chunks (-1: m_NumItems / itemsPerChunk) from value number startItem on.
    bool UnpackFloats(float* out, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t startItem = 0,
                      int64_t chunkCount = -1) const;

    void PackInts(const uint16_t* data, uint32_t count);
    void PackInts(const uint32_t* data, uint32_t count);
    // Unpacks all m_NumItems values.
    bool UnpackInts(uint16_t* out) const;
    bool UnpackInts(uint32_t* out) const;

    // Unit quaternions as x, y, z, w floats, four bytes each.
    void PackQuaternions(const float* xyzw, uint32_t count);
    bool UnpackQuaternions(float* xyzw) const;

    void PackKeyTimes(const float* times, uint32_t count);
    bool UnpackKeyTimes(float* times) const;

    // Whether the data holds count values of m_BitSize bits from value startItem on (64-bit sums), with
    // the bit size at most 32 and startItem + count within m_NumItems.
    bool CanUnpack(uint64_t startItem, uint64_t count) const;

private:
    void Resize(uint32_t numItems, uint8_t bitSize);
};
