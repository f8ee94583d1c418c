/*
 * Loads a block of 32-bit texels from a chunked stream and lets the host choose where messages
 * about unknown chunks go. Load reads a header, walks the chunks up to the end of the form and
 * takes the texels from BODY. The texture owns its aligned buffer, which FreeTexels gives back on
 * reload, on a failed read and on destruction. The message sink is one atomic pointer shared by
 * all loads.
 */
#include "platform/gikit/RGBXTexture.h"

#include <atomic>
#include <cstdio>

namespace Geo
{
namespace
{
std::atomic<GeoInfoSink> g_InfoSink{nullptr};

// Packs the first character into the lowest byte, so "FORM" gives 0x4D524F46, which is what
// ReadU32 yields for those four bytes on a little-endian machine.
uint32_t FourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

bool ReadU32(IGeoStream& stream, uint32_t& value)
{
    return stream.Read(&value, 4, 1) == 1;
}
} // namespace

void SetInfoSink(GeoInfoSink sink)
{
    g_InfoSink.store(sink, std::memory_order_release);
}

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    return GeoNew<GeoRGBXTexture>();
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    FreeTexels();
}

void GeoRGBXTexture::Release()
{
    GeoDelete(this);
}

void GeoRGBXTexture::FreeTexels()
{
    GeoAlignedFree(m_Texels);
    m_Texels = nullptr;
    m_Width = m_Height = 0;
}

bool GeoRGBXTexture::Load(IGeoStream& stream)
{
    uint32_t id = 0, formSize = 0, formType = 0;
    if (!ReadU32(stream, id) || !ReadU32(stream, formSize) || !ReadU32(stream, formType))
        return false;
    if (formType != FourCC("RTEX"))
    {
        GeoError("Stream is not a GeoRGBXTexture object");
        return false;
    }
    if (id != FourCC("FORM"))
        return false;
    // The form size counts from just after its own field, so the four bytes of the type already
    // read are taken off: with a size of 100, a form that begins at byte 0 ends at byte 108.
    const int64_t formEnd = stream.Tell() - 4 + int64_t(formSize);
    uint32_t versId = 0, versSize = 0;
    if (!ReadU32(stream, versId) || !ReadU32(stream, versSize) || versId != FourCC("VERS") ||
        !ReadU32(stream, m_Version))
        return false;
    int64_t chunkEnd = stream.Tell() - 4 + int64_t(versSize);
    bool haveBody = false;
    while (chunkEnd < formEnd)
    {
        // Seeking to the end worked out from the last header skips an unknown chunk and the unread
        // tail of a known one alike.
        stream.Seek(chunkEnd);
        uint32_t chunkId = 0, chunkSize = 0;
        if (!ReadU32(stream, chunkId) || !ReadU32(stream, chunkSize))
            return false;
        const int64_t start = stream.Tell();
        chunkEnd = start + int64_t(chunkSize);
        if (chunkId != FourCC("BODY"))
        {
            char line[64];
            std::snprintf(line, sizeof line, "Unknown block : %c%c%c%c\n", char(chunkId), char(chunkId >> 8),
                          char(chunkId >> 16), char(chunkId >> 24));
            if (GeoInfoSink sink = g_InfoSink.load(std::memory_order_acquire))
                sink(line);
            else
                std::fputs(line, stdout);
            continue;
        }
        int32_t width = 0, height = 0;
        uint32_t extra[2];
        if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1 || stream.Read(extra, 4, 2) != 2)
            return false;
        // 64-bit texel count, refused when negative or more than the chunk (and the stream) holds.
        const int64_t texels = int64_t(width) * int64_t(height);
        const int64_t size = stream.GetSize();
        // The 16 bytes are the width, the height and the two extra words. A negative stream size
        // skips the second limit.
        if (width < 0 || height < 0 || texels > (int64_t(chunkSize) - 16) / 4 ||
            (size >= 0 && texels > (size - stream.Tell()) / 4))
            return false;
        FreeTexels();
        if (texels > 0)
        {
            m_Texels = static_cast<uint32_t*>(GeoAlignedMalloc(size_t(texels) * 4, 16));
            if (!m_Texels || stream.Read(m_Texels, 4, size_t(texels)) != size_t(texels))
            {
                FreeTexels();
                return false;
            }
        }
        m_Width = width;
        m_Height = height;
        haveBody = true;
    }
    return haveBody && stream.IsOk();
}
} // namespace Geo
