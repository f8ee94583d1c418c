#pragma once
// Helpers of the pixel tests: byte vectors of floats and halves, 64-bit block builders, a device that
// records sampler settings and 2D uploads, and a guarded buffer that shows writes outside its middle.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"

namespace pixels_test
{

inline std::vector<uint8_t> F32(std::initializer_list<float> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    size_t i = 0;
    for (float v : values)
        std::memcpy(out.data() + 4 * i++, &v, 4);
    return out;
}

inline std::vector<uint8_t> H16(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> out;
    for (uint16_t v : values)
    {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    }
    return out;
}

// A 64-bit block word built field by field, written most significant byte first.
struct BlockWord
{
    uint64_t word = 0;
    BlockWord& Set(int low, int count, uint64_t value)
    {
        const uint64_t mask = ((1ull << count) - 1) << low;
        word = (word & ~mask) | ((value << low) & mask);
        return *this;
    }
    // Index of pixel (x, y): most significant bit at 16 + x * 4 + y, least at x * 4 + y.
    BlockWord& Index(int x, int y, int index)
    {
        const int p = x * 4 + y;
        return Set(16 + p, 1, (uint64_t)(index >> 1)).Set(p, 1, (uint64_t)(index & 1));
    }
    void AppendTo(std::vector<uint8_t>& bytes) const
    {
        for (int i = 7; i >= 0; --i)
            bytes.push_back((uint8_t)(word >> (8 * i)));
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> b;
        AppendTo(b);
        return b;
    }
};

// Sampler settings and 2D uploads as they reach the device.
class RecordingTextureDevice : public GfxDeviceNull
{
public:
    struct Params
    {
        uint32_t texture;
        int32_t dimension;
        GfxTextureSamplerParams params;
    };
    struct Upload
    {
        uint32_t texture;
        std::vector<uint8_t> bytes;
        int32_t width, height, format, mipCount;
        const uint8_t* data;
        uint32_t flags = 0;
        int32_t usage = 0;
    };
    struct CubeUpload
    {
        uint32_t texture;
        size_t dataSize;
        int32_t faceDataSize, size, format, mipCount;
        uint32_t flags;
    };
    void SetTextureParams(TextureID texture, int32_t dimension,
                          const GfxTextureSamplerParams& params) override
    {
        params_.push_back({texture.m_ID, dimension, params});
    }
    void UploadTexture2D(TextureID texture, int32_t, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t mipCount, uint32_t flags, int32_t usage,
                         int32_t) override
    {
        uploads.push_back({texture.m_ID, {data, data + dataSize}, width, height, format, mipCount, data, flags, usage});
    }
    void UploadTextureCube(TextureID texture, const uint8_t*, size_t dataSize, int32_t faceDataSize, int32_t size,
                           int32_t format, int32_t mipCount, uint32_t flags, int32_t) override
    {
        cubeUploads.push_back({texture.m_ID, dataSize, faceDataSize, size, format, mipCount, flags});
    }
    void DeleteTexture(TextureID texture) override { deleted.push_back(texture.m_ID); }
    // The render target the read-back reads: pixel (x, y) = (x, y, 200, 255) of a targetWidth x targetHeight
    // target.
    bool ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override
    {
        if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > targetWidth || y + height > targetHeight)
            return false;
        for (int32_t j = 0; j < height; ++j)
            for (int32_t i = 0; i < width; ++i)
            {
                uint8_t* p = rgba32 + 4 * (j * width + i);
                p[0] = (uint8_t)(x + i);
                p[1] = (uint8_t)(y + j);
                p[2] = 200;
                p[3] = 255;
            }
        return true;
    }
    int32_t GetCurrentTargetWidth() const override { return targetWidth; }
    int32_t GetCurrentTargetHeight() const override { return targetHeight; }
    std::vector<Params> params_;
    std::vector<Upload> uploads;
    std::vector<CubeUpload> cubeUploads;
    std::vector<uint32_t> deleted;
    int32_t targetWidth = 64;
    int32_t targetHeight = 64;
};

// A buffer of `size` bytes between two guard zones of 64 bytes filled with 0xA5.
class GuardedBuffer
{
public:
    explicit GuardedBuffer(size_t size, uint8_t fill = 0x5A) : m_Bytes(size + 128, 0xA5), m_Size(size)
    {
        std::memset(m_Bytes.data() + 64, fill, size);
    }
    uint8_t* data() { return m_Bytes.data() + 64; }
    const uint8_t* data() const { return m_Bytes.data() + 64; }
    size_t size() const { return m_Size; }
    bool GuardsIntact() const
    {
        for (size_t i = 0; i < 64; ++i)
            if (m_Bytes[i] != 0xA5 || m_Bytes[64 + m_Size + i] != 0xA5)
                return false;
        return true;
    }
    bool Untouched(uint8_t fill = 0x5A) const
    {
        for (size_t i = 0; i < m_Size; ++i)
            if (data()[i] != fill)
                return false;
        return GuardsIntact();
    }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Size;
};

} // namespace pixels_test
