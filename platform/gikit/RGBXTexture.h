#pragma once
// The kit's 8-bit RGBX texture and its chunked file: "FORM" (u32 size), form type "RTEX", a "VERS" chunk
// (u32 version, stored), then chunks to the end of the form; "BODY" holds i32 width, i32 height, two
// further 32-bit fields and width x height texels of four 8-bit channels. Other chunks are skipped with
// "Unknown block : %c%c%c%c\n". Sizes are checked in 64 bits against the chunk and the stream.
#include <cstdint>

#include "platform/gikit/GeoCore.h"

namespace Geo
{
class GeoRGBXTexture
{
public:
    // An empty texture in kit memory; null when the allocation fails.
    static GeoRGBXTexture* Create();
    void Release();

    // False (with "Stream is not a GeoRGBXTexture object" for a wrong form type) when the file is not one.
    bool Load(IGeoStream& stream);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t GetVersion() const { return m_Version; }
    const uint32_t* GetTexels() const { return m_Texels; }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture();
    friend void GeoDelete<GeoRGBXTexture>(GeoRGBXTexture*);
    template <class T, class... Args> friend T* GeoNew(Args&&...);
    void FreeTexels();

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_Version = 0;
    uint32_t* m_Texels = nullptr;
};

// Prints unknown-chunk lines; the default prints to stdout.
typedef void (*GeoInfoSink)(const char* message);
void SetInfoSink(GeoInfoSink sink);
} // namespace Geo
