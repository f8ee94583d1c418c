#pragma once
// Texture caches of Metal over pixel buffers: a texture made from a pixel buffer is a BGRA texture of the
// cache's device (shader read and render target) holding the buffer's pixels, kept one with the buffer's
// bytes (the buffer's lock reads the texture back after the commands committed so far, its unlock after a
// write replaces the texture's pixels).
#include "platform/appkit/CoreVideo.h"
#include "platform/metal/Metal.h"

namespace mtl
{
class CVMetalTextureCache : public ak::CFType
{
public:
    Device* GetDevice() const { return m_Device.Get(); }
    // Flushes so far (tests).
    int32_t Flushes() const { return m_Flushes; }

private:
    friend ak::CVReturn CVMetalTextureCacheCreate(const void*, const ak::Value*, Device*, const ak::Value*,
                                                  CVMetalTextureCache**);
    friend void CVMetalTextureCacheFlush(CVMetalTextureCache*, uint64_t);
    CVMetalTextureCache() = default;
    Ref<Device> m_Device;
    int32_t m_Flushes = 0;
};

class CVMetalTexture : public ak::CFType, public ak::CVPixelBufferMirror
{
public:
    Texture* GetTexture() const { return m_Texture.Get(); }
    void PullTo(ak::CVPixelBuffer& buffer) override;
    void PushFrom(const ak::CVPixelBuffer& buffer) override;

private:
    friend ak::CVReturn CVMetalTextureCacheCreateTextureFromImage(const void*, CVMetalTextureCache*,
                                                                  ak::CVPixelBuffer*, const ak::Value*,
                                                                  uint32_t, size_t, size_t, size_t,
                                                                  CVMetalTexture**);
    CVMetalTexture() = default;
    ~CVMetalTexture() override;
    ak::CVPixelBuffer* m_Image = nullptr;
    Ref<Texture> m_Texture;
};

// kCVReturnInvalidArgument without a device or out argument.
ak::CVReturn CVMetalTextureCacheCreate(const void* allocator, const ak::Value* cacheAttributes,
                                       Device* device, const ak::Value* textureAttributes,
                                       CVMetalTextureCache** out);
// Only kPixelFormatBGRA8Unorm of the buffer's own size, plane 0, is made.
ak::CVReturn CVMetalTextureCacheCreateTextureFromImage(const void* allocator, CVMetalTextureCache* cache,
                                                       ak::CVPixelBuffer* image, const ak::Value* attributes,
                                                       uint32_t pixelFormat, size_t width, size_t height,
                                                       size_t planeIndex, CVMetalTexture** out);
void CVMetalTextureCacheFlush(CVMetalTextureCache* cache, uint64_t options);
inline Texture* CVMetalTextureGetTexture(const CVMetalTexture* texture)
{
    return texture != nullptr ? texture->GetTexture() : nullptr;
}
} // namespace mtl
