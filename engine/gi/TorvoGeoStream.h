#pragma once
// The GI kit's stream over an engine file: reads in aligned 4096-byte pages so the many 2- and 4-byte
// header reads of a data file cost one file read per page; a request that does not fit one page goes
// straight to the file. Ok until the first failed file read or write, then not ok for good.
#include <cstdint>

#include "engine/files/FileAccessor.h"
#include "platform/gikit/GeoCore.h"

namespace gi
{
class TorvoGeoStream final : public Geo::IGeoStream
{
public:
    static constexpr int64_t kPageSize = 4096;

    // The accessor is opened already and not owned.
    explicit TorvoGeoStream(FileAccessor& file);

    size_t Write(const void* data, size_t elementSize, size_t count) override;
    size_t Read(void* data, size_t elementSize, size_t count) override;
    int64_t Tell() override { return m_Position; }
    bool Seek(int64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() override { return m_End; }
    bool IsOk() override { return m_Ok; }
    int64_t GetSize() override { return int64_t(m_File.Size()); }
    // Writes pending bytes back; false (and not ok) when that fails.
    bool FlushPending();

    // Reads the file made (for tests of the paging).
    int64_t GetFileReadCount() const { return m_FileReads; }

private:
    FileAccessor& m_File;
    bool m_Ok = true;
    bool m_End = false;
    int64_t m_Position = 0;
    int64_t m_PageStart = 0;
    int64_t m_PageBytes = 0;
    int64_t m_FileReads = 0;
    uint8_t m_Page[kPageSize];
};
} // namespace gi
