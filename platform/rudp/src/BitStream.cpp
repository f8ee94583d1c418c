#include "platform/rudp/BitStream.h"

#include <algorithm>
#include <bit>

namespace RakNet
{
BitStream::BitStream(const unsigned char* data, uint32_t lengthInBytes)
{
    if (data && lengthInBytes > 0 && lengthInBytes <= UINT32_MAX / 8)
    {
        m_Data.assign(data, data + lengthInBytes);
        m_BitsAllocated = lengthInBytes * 8;
        m_BitsUsed = lengthInBytes * 8;
    }
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsAllocated = 0;
    m_BitsUsed = 0;
    m_ReadOffset = 0;
}

void BitStream::ReverseToNetworkOrder(unsigned char* bytes, uint32_t count)
{
    if constexpr (std::endian::native == std::endian::little)
        std::reverse(bytes, bytes + count);
}

void BitStream::Reserve(uint32_t bits)
{
    const size_t needed = (static_cast<size_t>(m_BitsUsed) + bits + 7) / 8;
    if (m_Data.size() < needed)
    {
        m_Data.resize(std::max(needed, m_Data.size() * 2));
        m_BitsAllocated =
            m_Data.size() > UINT32_MAX / 8 ? UINT32_MAX : static_cast<uint32_t>(m_Data.size() * 8);
    }
}

void BitStream::WriteBit(bool bit)
{
    Reserve(1);
    unsigned char& byte = m_Data[m_BitsUsed >> 3];
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (m_BitsUsed & 7));
    byte = bit ? (byte | mask) : (byte & ~mask);
    ++m_BitsUsed;
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitsUsed)
    {
        bit = false;
        return false;
    }
    bit = (m_Data[m_ReadOffset >> 3] & (0x80u >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitStream::IgnoreBits(uint32_t bits)
{
    if (bits > GetNumberOfUnreadBits())
        return false;
    m_ReadOffset += bits;
    return true;
}

void BitStream::AlignWriteToByteBoundary()
{
    const uint32_t rest = m_BitsUsed & 7;
    if (rest != 0)
    {
        Reserve(8 - rest);
        m_Data[m_BitsUsed >> 3] &= static_cast<unsigned char>(0xFF00u >> rest);
        m_BitsUsed += 8 - rest;
    }
}

void BitStream::AlignReadToByteBoundary()
{
    const uint32_t aligned = (m_ReadOffset + 7) & ~7u;
    m_ReadOffset = std::min(aligned, m_BitsUsed);
}

void BitStream::WriteBits(const unsigned char* input, uint32_t bits, bool rightAligned)
{
    if (bits == 0)
        return;
    Reserve(bits);
    if ((m_BitsUsed & 7) == 0 && (bits & 7) == 0)
    {
        std::memcpy(m_Data.data() + (m_BitsUsed >> 3), input, bits >> 3);
        m_BitsUsed += bits;
        return;
    }
    uint32_t left = bits;
    for (uint32_t i = 0; left > 0; ++i)
    {
        const uint32_t count = std::min<uint32_t>(left, 8);
        unsigned char value = input[i];
        if (count < 8 && rightAligned)
            value = static_cast<unsigned char>(value << (8 - count));
        // The top `count` bits of value go in at the write position, possibly across two bytes.
        const uint32_t shift = m_BitsUsed & 7;
        unsigned char& first = m_Data[m_BitsUsed >> 3];
        const unsigned char keep = static_cast<unsigned char>(0xFF00u >> shift);
        first = static_cast<unsigned char>((first & keep) | (value >> shift));
        if (shift + count > 8)
            m_Data[(m_BitsUsed >> 3) + 1] = static_cast<unsigned char>(value << (8 - shift));
        m_BitsUsed += count;
        left -= count;
    }
    // Bits past the end of the last byte stay zero, so a stream's bytes are the same whoever wrote it.
    if (m_BitsUsed & 7)
        m_Data[m_BitsUsed >> 3] &= static_cast<unsigned char>(0xFF00u >> (m_BitsUsed & 7));
}

bool BitStream::ReadBits(unsigned char* output, uint32_t bits, bool alignRight)
{
    const uint32_t bytes = (bits + 7) / 8;
    if (bits > GetNumberOfUnreadBits())
    {
        std::memset(output, 0, bytes);
        return false;
    }
    if ((m_ReadOffset & 7) == 0 && (bits & 7) == 0)
    {
        std::memcpy(output, m_Data.data() + (m_ReadOffset >> 3), bytes);
        m_ReadOffset += bits;
        return true;
    }
    uint32_t left = bits;
    for (uint32_t i = 0; left > 0; ++i)
    {
        const uint32_t count = std::min<uint32_t>(left, 8);
        const uint32_t shift = m_ReadOffset & 7;
        unsigned value = static_cast<unsigned>(m_Data[m_ReadOffset >> 3]) << shift;
        if (shift + count > 8)
            value |= static_cast<unsigned>(m_Data[(m_ReadOffset >> 3) + 1]) >> (8 - shift);
        value &= 0xFF00u >> count;
        value &= 0xFF;
        if (count < 8 && alignRight)
            value >>= 8 - count;
        output[i] = static_cast<unsigned char>(value);
        m_ReadOffset += count;
        left -= count;
    }
    return true;
}

bool BitStream::Read(char* output, uint32_t bytes)
{
    if (bytes > UINT32_MAX / 8 || bytes * 8 > GetNumberOfUnreadBits())
    {
        std::memset(output, 0, bytes);
        return false;
    }
    return ReadBits(reinterpret_cast<unsigned char*>(output), bytes * 8);
}

void BitStream::Write(const BitStream& other)
{
    WriteBits(other.GetData(), other.GetNumberOfBitsUsed(), false);
}

void BitStream::EncodeString(const std::string& text, uint32_t limit)
{
    const uint32_t most = limit > 0 ? std::min<uint32_t>(limit - 1, UINT16_MAX) : 0;
    const uint16_t length = static_cast<uint16_t>(std::min<size_t>(text.size(), most));
    Write(length);
    Write(text.data(), length);
}

bool BitStream::DecodeString(std::string& text, uint32_t limit)
{
    text.clear();
    const uint32_t start = m_ReadOffset;
    uint16_t length = 0;
    if (!Read(length) || length >= limit || static_cast<uint32_t>(length) * 8 > GetNumberOfUnreadBits())
    {
        m_ReadOffset = start;
        return false;
    }
    if ((m_ReadOffset & 7) == 0)
    {
        // At a byte boundary the text is the stream's bytes as they are.
        text.append(reinterpret_cast<const char*>(m_Data.data() + (m_ReadOffset >> 3)), length);
        m_ReadOffset += static_cast<uint32_t>(length) * 8;
        return true;
    }
    text.resize(length);
    Read(text.data(), length);
    return true;
}
} // namespace RakNet
