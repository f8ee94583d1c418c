/*
 * Serves the kit's reads and writes through one page buffer that both directions share. Read fills
 * it from an aligned offset; Write gathers adjoining bytes in it from whatever position it starts
 * at. The position moves on only after a complete transfer. FlushPending has to follow the last
 * Write, because destroying the stream writes nothing.
 */
#include "engine/gi/TorvoGeoStream.h"

#include <cstring>

namespace gi
{
TorvoGeoStream::TorvoGeoStream(FileAccessor& file) : m_File(file) {}

size_t TorvoGeoStream::Read(void* data, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    // Dividing first finds a byte count that would wrap before it is multiplied out.
    if (count > SIZE_MAX / elementSize || m_Position < 0)
    {
        m_Ok = false;
        return 0;
    }
    const int64_t n = int64_t(elementSize * count);
    const auto inPage = [&] { return m_Position >= m_PageStart && m_Position + n <= m_PageStart + m_PageBytes; };
    if (!inPage())
    {
        // Position 5000 rounds down to 4096, and 2 bytes from there fit the page; 2 bytes at 4095
        // end at 4097 and do not.
        const int64_t page = m_Position / kPageSize * kPageSize;
        if (m_Position + n <= page + kPageSize)
        {
            uint64_t got = 0;
            ++m_FileReads;
            if (!m_File.ReadAt(uint64_t(page), uint64_t(kPageSize), m_Page, &got))
            {
                m_PageStart = 0;
                m_PageBytes = 0;
                m_Ok = false;
                return 0;
            }
            m_PageStart = page;
            m_PageBytes = int64_t(got);
        }
    }
    // Tested again because the file's last page can come back short; the direct read then finds
    // out how many elements are left.
    if (inPage())
    {
        std::memcpy(data, m_Page + (m_Position - m_PageStart), size_t(n));
    }
    else
    {
        uint64_t got = 0;
        ++m_FileReads;
        if (!m_File.ReadAt(uint64_t(m_Position), uint64_t(n), data, &got) || int64_t(got) < n)
        {
            m_Ok = false;
            return size_t(got) / elementSize;
        }
    }
    m_Position += n;
    return count;
}

bool TorvoGeoStream::FlushPending()
{
    if (m_PageBytes == 0)
        return true;
    uint64_t written = 0;
    if (!m_File.WriteAt(uint64_t(m_PageStart), uint64_t(m_PageBytes), m_Page, &written) ||
        int64_t(written) != m_PageBytes)
    {
        m_Ok = false;
        return false;
    }
    m_PageBytes = 0;
    return true;
}

size_t TorvoGeoStream::Write(const void* data, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0 || count > SIZE_MAX / elementSize || m_Position < 0)
        return 0;
    const int64_t n = int64_t(elementSize * count);
    // Bytes gathered in the page must adjoin: starting past m_PageBytes would leave a gap of stale
    // bytes that the flush would write out.
    if (m_Position < m_PageStart || m_Position + n > m_PageStart + kPageSize ||
        m_Position > m_PageStart + m_PageBytes)
    {
        if (!FlushPending())
            return 0;
        m_PageStart = m_Position;
    }
    if (m_Position + n <= m_PageStart + kPageSize && m_Position <= m_PageStart + m_PageBytes)
    {
        std::memcpy(m_Page + (m_Position - m_PageStart), data, size_t(n));
        if (m_Position + n - m_PageStart > m_PageBytes)
            m_PageBytes = m_Position + n - m_PageStart;
        m_Position += n;
        return count;
    }
    uint64_t written = 0;
    if (m_File.WriteAt(uint64_t(m_Position), uint64_t(n), data, &written) && int64_t(written) == n)
    {
        m_Position += n;
        return count;
    }
    m_Ok = false;
    return 0;
}
} // namespace gi
