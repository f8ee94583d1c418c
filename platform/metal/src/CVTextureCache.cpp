/*
 * Backs Core Video's Metal texture cache calls with textures that mirror 32BGRA pixel buffers. A
 * cache holds its device and a flush count, and no list of textures: a successful create call
 * makes a new texture, copies the image's bytes into it and registers the result with the image as
 * a mirror. PushFrom and PullTo then carry whole-image bytes between buffer and texture, and the
 * destructor ends the registration before it drops the image.
 */
#include "platform/metal/CVTextureCache.h"

namespace mtl
{

ak::CVReturn CVMetalTextureCacheCreate(const void* allocator, const ak::Value* cacheAttributes,
                                       Device* device, const ak::Value* textureAttributes,
                                       CVMetalTextureCache** out)
{
    (void)allocator;
    (void)cacheAttributes;
    (void)textureAttributes;
    if (out == nullptr)
        return ak::kCVReturnInvalidArgument;
    *out = nullptr;
    if (device == nullptr)
        return ak::kCVReturnInvalidArgument;
    auto* cache = new CVMetalTextureCache();
    cache->m_Device = Ref<Device>(device);
    *out = cache;
    return ak::kCVReturnSuccess;
}

void CVMetalTextureCacheFlush(CVMetalTextureCache* cache, uint64_t options)
{
    (void)options;
    if (cache != nullptr)
        ++cache->m_Flushes;
}

ak::CVReturn CVMetalTextureCacheCreateTextureFromImage(const void* allocator, CVMetalTextureCache* cache,
                                                       ak::CVPixelBuffer* image, const ak::Value* attributes,
                                                       uint32_t pixelFormat, size_t width, size_t height,
                                                       size_t planeIndex, CVMetalTexture** out)
{
    (void)allocator;
    (void)attributes;
    // Past this check the output is cleared first, so a call that fails later leaves null instead
    // of a stale pointer.
    if (out == nullptr)
        return ak::kCVReturnInvalidArgument;
    *out = nullptr;
    if (cache == nullptr || image == nullptr || planeIndex != 0)
        return ak::kCVReturnInvalidArgument;
    if (pixelFormat != kPixelFormatBGRA8Unorm || image->PixelFormat() != ak::kCVPixelFormatType_32BGRA)
        return ak::kCVReturnInvalidPixelFormat;
    if (width != image->Width() || height != image->Height())
        return ak::kCVReturnInvalidSize;
    Ref<TextureDescriptor> desc = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
    desc->setPixelFormat(kPixelFormatBGRA8Unorm);
    desc->setWidth(uint32_t(width));
    desc->setHeight(uint32_t(height));
    desc->setUsage(kTextureUsageShaderRead | kTextureUsageRenderTarget);
    Ref<Texture> texture = Ref<Texture>::Adopt(cache->GetDevice()->newTextureWithDescriptor(desc.Get()));
    // Nothing has been retained or attached yet, so a failure here has nothing to undo.
    if (!texture)
        return ak::kCVReturnError;
    auto* result = new CVMetalTexture();
    result->m_Image = static_cast<ak::CVPixelBuffer*>(ak::CFRetain(image));
    result->m_Texture = texture;
    // Needs m_Texture set above; filling it before AttachMirror means the image never lists a
    // mirror with no contents.
    result->PushFrom(*image);
    image->AttachMirror(result);
    *out = result;
    return ak::kCVReturnSuccess;
}

CVMetalTexture::~CVMetalTexture()
{
    // Detach while the image is still held, because the release below may free it.
    m_Image->DetachMirror(this);
    ak::CFRelease(m_Image);
}

void CVMetalTexture::PullTo(ak::CVPixelBuffer& buffer)
{
    const Region region{Origin{}, Size{uint32_t(buffer.Width()), uint32_t(buffer.Height()), 1}};
    m_Texture->getBytes(buffer.Bytes(), buffer.BytesPerRow(), region, 0);
}

void CVMetalTexture::PushFrom(const ak::CVPixelBuffer& buffer)
{
    const Region region{Origin{}, Size{uint32_t(buffer.Width()), uint32_t(buffer.Height()), 1}};
    m_Texture->replaceRegion(region, 0, buffer.Bytes(), buffer.BytesPerRow());
}

} // namespace mtl
