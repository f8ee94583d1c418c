/*
 * Backs the stream interface with a byte vector the object owns; the buffer constructor copies its
 * input. Reads and writes share one position, so bytes just written must be sought back to before
 * they can be read. A short read clears the ok flag, and nothing sets it again.
 */
#pragma once
// A kit stream over bytes in memory: reads from a given buffer, or writes into its own growing one.
#include <cstring>
#include <vector>

#include "platform/gikit/GeoCore.h"

namespace Geo
{
class MemoryGeoStream final : public IGeoStream
{
public:
    MemoryGeoStream() = default;
    MemoryGeoStream(const void* data, size_t size)
        : m_Bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size)
    {
    }

    size_t Write(const void* data, size_t elementSize, size_t count) override
    {
        // Dividing avoids overflow in the size product computed below.
        if (elementSize == 0 || count == 0 || count > SIZE_MAX / elementSize || m_Position < 0)
            return 0;
        const size_t n = elementSize * count;
        // Grows only past the end: writing 4 bytes at position 2 of 10 overwrites in place, while
        // a gap left by seeking beyond the end is zero-filled.
        if (m_Bytes.size() < size_t(m_Position) + n)
            m_Bytes.resize(size_t(m_Position) + n);
        std::memcpy(m_Bytes.data() + m_Position, data, n);
        m_Position += int64_t(n);
        return count;
    }
    size_t Read(void* data, size_t elementSize, size_t count) override
    {
        if (elementSize == 0 || count == 0)
            return 0;
        const size_t left = m_Position >= 0 && size_t(m_Position) < m_Bytes.size() ? m_Bytes.size() - size_t(m_Position) : 0;
        // Whole elements only: with 10 bytes left, 3 elements of 4 bytes give 2, advance 8 and
        // clear the ok flag.
        const size_t whole = count <= left / elementSize ? count : left / elementSize;
        if (whole < count)
            m_Ok = false;
        if (whole > 0)
            std::memcpy(data, m_Bytes.data() + m_Position, whole * elementSize);
        m_Position += int64_t(whole * elementSize);
        return whole;
    }
    int64_t Tell() override { return m_Position; }
    bool Seek(int64_t position) override
    {
        // Any position is accepted; Read and Write deal with out-of-range ones.
        m_Position = position;
        return true;
    }
    bool IsEof() override { return m_Position >= int64_t(m_Bytes.size()); }
    bool IsOk() override { return m_Ok; }
    int64_t GetSize() override { return int64_t(m_Bytes.size()); }
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
    int64_t m_Position = 0;
    bool m_Ok = true;
};
} // namespace Geo
