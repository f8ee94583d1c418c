/*
 * Packs numbers into a continuous run of bits and reads them back. Each pack method settles the
 * bit size, has Resize make a zeroed buffer, and feeds codes to a BitWriter; the matching unpack
 * reads the same widths in the same order through a BitReader, as nothing in the data marks where
 * a value begins. Floats also need m_Start and m_Range to be restored, while quaternions use a
 * fixed 32-bit layout. BitReader does no bounds checks, so the unpack methods test the sizes
 * before reading.
 */
#include "engine/meshes/PackedBitVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends values of a fixed bit count a byte at a time.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    // ORs the bits in, so the target bytes must start as zero. A 5-bit 21 (10101) written at bit 6
    // puts its low bits 01 at the top of this byte and the remaining 101 at the bottom of the
    // next.
    void Write(uint32_t value, uint32_t bits)
    {
        uint32_t written = 0;
        while (written < bits)
        {
            // At most 8 bits are taken a turn, which keeps the mask shift below 32.
            const uint32_t take = std::min(bits - written, 8 - m_Bit);
            const uint32_t part = (value >> written) & ((1u << take) - 1);
            m_Data[m_Byte] = static_cast<uint8_t>(m_Data[m_Byte] | (part << m_Bit));
            written += take;
            m_Bit += take;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
    }

private:
    uint8_t* m_Data;
    uint64_t m_Byte = 0;
    uint32_t m_Bit = 0;
};

class BitReader
{
public:
    // Starts anywhere in the stream: bit position 13 is byte 1, bit 5.
    BitReader(const uint8_t* data, uint64_t bitPosition) : m_Data(data), m_Byte(bitPosition / 8), m_Bit(bitPosition % 8) {}
    uint32_t Read(uint32_t bits)
    {
        uint32_t value = 0;
        uint32_t read = 0;
        while (read < bits)
        {
            const uint32_t take = std::min(bits - read, 8 - m_Bit);
            const uint32_t part = (m_Data[m_Byte] >> m_Bit) & ((1u << take) - 1);
            value |= part << read;
            read += take;
            m_Bit += take;
            if (m_Bit == 8)
            {
                m_Bit = 0;
                ++m_Byte;
            }
        }
        return value;
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Byte;
    uint32_t m_Bit;
};

// The shift is done in 64 bits because a 32-bit shift by 32 would be undefined; 32 bits give
// 0xFFFFFFFF.
uint64_t MaxCode(uint32_t bits)
{
    return (uint64_t{1} << bits) - 1;
}

// Bits needed to hold the value: 0 needs none, 5 needs 3, 255 needs 8.
uint8_t BitLength(uint32_t value)
{
    uint8_t bits = 0;
    while (value != 0)
    {
        ++bits;
        value >>= 1;
    }
    return bits;
}

// truncate(v) for a non-negative float code, held within the largest code of the bit count (at 32 bits
// the float product reaches 2^32, which no 32-bit code holds).
uint32_t CodeOf(float v, uint32_t bits)
{
    const uint64_t max = MaxCode(bits);
    // Written as a negation so that NaN also ends up as code 0.
    if (!(v > 0.0f))
        return 0;
    // As a float, the largest 32-bit code rounds up to 2^32, so whatever passes this test is small
    // enough for the cast.
    if (v >= static_cast<float>(max))
        return static_cast<uint32_t>(max);
    return static_cast<uint32_t>(v);
}
} // namespace

void PackedBitVector::Resize(uint32_t numItems, uint8_t bitSize)
{
    m_NumItems = numItems;
    m_BitSize = bitSize;
    // Clearing first makes every byte a new zero; bits left from an earlier packing would mix with
    // those BitWriter ORs in.
    m_Data.clear();
    // Rounds up to whole bytes: 3 items of 5 bits are 15 bits, so 2 bytes.
    m_Data.resize_initialized(static_cast<size_t>((uint64_t{numItems} * bitSize + 7) / 8), 0);
}

bool PackedBitVector::CanUnpack(uint64_t startItem, uint64_t count) const
{
    // BitReader gathers a value in 32 bits, so a larger stored size cannot be read.
    if (m_BitSize > 32)
        return false;
    if (startItem + count > m_NumItems)
        return false;
    return (uint64_t{m_NumItems} * m_BitSize + 7) / 8 <= m_Data.size();
}

void PackedBitVector::PackFloats(const float* data, uint32_t itemsPerChunk, uint32_t chunkStride,
                                 uint32_t chunkCount, int32_t bitSize, bool adjustBitSize)
{
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    auto valueAt = [&](uint32_t chunk, uint32_t item)
    {
        float v;
        // Copied bytewise because a byte stride need not leave the floats aligned.
        std::memcpy(&v, bytes + uint64_t{chunk} * chunkStride + uint64_t{item} * 4, 4);
        return v;
    };
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        for (uint32_t i = 0; i < itemsPerChunk; ++i)
        {
            const float v = valueAt(c, i);
            // With this argument order a NaN leaves the running bounds alone; CodeOf later gives
            // it code 0, which unpacks as m_Start.
            min = std::min(min, v);
            max = std::max(max, v);
        }
    }
    const uint32_t numItems = itemsPerChunk * chunkCount;
    if (numItems == 0)
        min = max = 0;
    m_Range = max - min;
    m_Start = min;
    int32_t bits = bitSize;
    // The bit size then means precision per unit of range: 10 bits over a range of 6 become 13,
    // since log2(6) rounds up to 3, and over a range of 0.25 they become 8.
    if (adjustBitSize && m_Range > 0)
        bits += static_cast<int32_t>(std::ceil(std::log2(m_Range)));
    // A tiny range can take the adjusted count below 1; distinct values keep at least one bit.
    const uint8_t stored = max == min ? 0 : static_cast<uint8_t>(std::clamp(bits, 1, 32));
    Resize(numItems, stored);
    // When all values are equal no bits are stored; m_Start alone restores them.
    if (m_BitSize == 0)
        return;
    const float inv = m_Range > 0 ? 1.0f / m_Range : 0.0f;
    const float scale = static_cast<float>(MaxCode(m_BitSize));
    BitWriter writer(m_Data.data());
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        for (uint32_t i = 0; i < itemsPerChunk; ++i)
        {
            // Adding 0.5 rounds to the nearest code. With start -1, range 2 and 8 bits, 0 maps to
            // 127.5 + 0.5 = code 128, which unpacks to about 0.004.
            const float x = std::clamp((valueAt(c, i) - m_Start) * inv, 0.0f, 1.0f);
            writer.Write(CodeOf(scale * x + 0.5f, m_BitSize), m_BitSize);
        }
    }
}

bool PackedBitVector::UnpackFloats(float* out, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t startItem,
                                   int64_t chunkCount) const
{
    if (itemsPerChunk == 0)
        return false;
    // A negative count means the whole chunks of the entire vector, not those left after
    // startItem; 10 items in chunks of 3 give 3 chunks.
    const uint64_t chunks = chunkCount < 0 ? m_NumItems / itemsPerChunk : static_cast<uint64_t>(chunkCount);
    if (!CanUnpack(startItem, chunks * itemsPerChunk))
        return false;
    // A bit size of 0 has a largest code of 0, so the division is avoided; the code is then 0 and
    // each value is m_Start.
    const double scale = m_BitSize == 0 ? m_Range : static_cast<double>(m_Range) / static_cast<double>(MaxCode(m_BitSize));
    BitReader reader(m_Data.data(), uint64_t{startItem} * m_BitSize);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    for (uint64_t c = 0; c < chunks; ++c)
    {
        for (uint32_t i = 0; i < itemsPerChunk; ++i)
        {
            const uint32_t code = m_BitSize == 0 ? 0 : reader.Read(m_BitSize);
            const float v = static_cast<float>(scale * code + m_Start);
            std::memcpy(bytes + c * chunkStride + uint64_t{i} * 4, &v, 4);
        }
    }
    return true;
}

void PackedBitVector::PackInts(const uint32_t* data, uint32_t count)
{
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max(largest, data[i]);
    // The largest value sets the width for all: 3, 9 and 4 take 4 bits each. If all are zero, the
    // size is 0 and no data is kept.
    Resize(count, BitLength(largest));
    BitWriter writer(m_Data.data());
    for (uint32_t i = 0; i < count; ++i)
        writer.Write(data[i], m_BitSize);
}

void PackedBitVector::PackInts(const uint16_t* data, uint32_t count)
{
    dynamic_array<uint32_t> wide(kMemTempAlloc);
    wide.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
        wide[i] = data[i];
    PackInts(wide.data(), count);
}

bool PackedBitVector::UnpackInts(uint32_t* out) const
{
    if (!CanUnpack(0, m_NumItems))
        return false;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = m_BitSize == 0 ? 0 : reader.Read(m_BitSize);
    return true;
}

bool PackedBitVector::UnpackInts(uint16_t* out) const
{
    if (!CanUnpack(0, m_NumItems))
        return false;
    BitReader reader(m_Data.data(), 0);
    // Codes packed from 16-bit input fit; wider ones keep their low 16 bits.
    for (uint32_t i = 0; i < m_NumItems; ++i)
        out[i] = static_cast<uint16_t>(m_BitSize == 0 ? 0 : reader.Read(m_BitSize));
    return true;
}

// Leaves out the component of largest magnitude, which unpacking recovers from the unit length,
// and stores 3 + 9 + 10 + 10 = 32 bits for each quaternion.
void PackedBitVector::PackQuaternions(const float* xyzw, uint32_t count)
{
    Resize(count, 32);
    BitWriter writer(m_Data.data());
    for (uint32_t q = 0; q < count; ++q)
    {
        const float* v = xyzw + uint64_t{q} * 4;
        int dropped = 0;
        for (int k = 1; k < 4; ++k)
        {
            if (std::fabs(v[k]) > std::fabs(v[dropped]))
                dropped = k;
        }
        // The low two bits name the dropped component and bit 2 holds its sign, so a negative w
        // gives 7.
        writer.Write(static_cast<uint32_t>(dropped) | (v[dropped] < 0 ? 4u : 0u), 3);
        for (int k = 0; k < 4; ++k)
        {
            if (k == dropped)
                continue;
            // The component after the dropped one, wrapping round, gets the 9-bit slot;
            // UnpackQuaternions must use the same choice.
            const uint32_t bits = k == (dropped + 1) % 4 ? 9 : 10;
            const float x = std::clamp((v[k] + 1.0f) * 0.5f, 0.0f, 1.0f);
            // Truncates instead of rounding: 0 in 10 bits is 511.5, stored as 511, and unpacks to
            // about -0.001.
            writer.Write(CodeOf(static_cast<float>(MaxCode(bits)) * x, bits), bits);
        }
    }
}

bool PackedBitVector::UnpackQuaternions(float* xyzw) const
{
    // 32 bits a quaternion whatever the stored bit size says.
    if (uint64_t{m_NumItems} * 4 > m_Data.size())
        return false;
    BitReader reader(m_Data.data(), 0);
    for (uint32_t q = 0; q < m_NumItems; ++q)
    {
        float* v = xyzw + uint64_t{q} * 4;
        const uint32_t code = reader.Read(3);
        const int dropped = static_cast<int>(code & 3);
        float sum = 0;
        for (int k = 0; k < 4; ++k)
        {
            if (k == dropped)
                continue;
            const uint32_t bits = k == (dropped + 1) % 4 ? 9 : 10;
            const uint32_t c = reader.Read(bits);
            v[k] = static_cast<float>(c / (static_cast<double>(MaxCode(bits)) * 0.5) - 1.0);
            sum += v[k] * v[k];
        }
        // Damaged codes can square-sum above 1: the dropped component is then 0, not a NaN.
        const float rest = 1.0f - sum;
        v[dropped] = rest > 0 ? std::sqrt(rest) : 0.0f;
        if (code & 4)
            v[dropped] = -v[dropped];
    }
    return true;
}

void PackedBitVector::PackKeyTimes(const float* times, uint32_t count)
{
    // Starting from 0 leaves non-negative times unshifted; a negative earliest time moves the
    // whole list up so that it begins at zero.
    float m = 0;
    for (uint32_t i = 0; i < count; ++i)
        m = std::min(m, times[i]);
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Times become whole hundredths, then differences: 0, 0.5 and 1.25 give 0, 50 and 125,
        // stored as 0, 50 and 75 in 7 bits each.
        const uint32_t t = CodeOf((times[i] - m) * 100.0f, 32);
        // A time earlier than its predecessor wraps round in unsigned arithmetic, and the running
        // sum in UnpackKeyTimes wraps it back, at the cost of a wide bit size.
        deltas[i] = t - previous;
        previous = t;
    }
    PackInts(deltas.data(), count);
}

bool PackedBitVector::UnpackKeyTimes(float* times) const
{
    if (!CanUnpack(0, m_NumItems))
        return false;
    BitReader reader(m_Data.data(), 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < m_NumItems; ++i)
    {
        sum += m_BitSize == 0 ? 0 : reader.Read(m_BitSize);
        times[i] = static_cast<float>(sum * 0.01); // in double, then rounded once
    }
    return true;
}
