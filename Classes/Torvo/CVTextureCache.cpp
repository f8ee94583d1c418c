/*
 * Wraps the Metal and OpenGL ES CoreVideo texture caches behind one set of functions that pass
 * plain CFType pointers. Each call asks for the selected rendering API again and casts its
 * arguments to that API's types without checking them, so a cache or texture must be used under
 * the API it was created with. The usual order is a cache, then a pixel buffer, then a texture
 * made from both, whose GL name or Metal texture is read last.
 */
#include "Classes/Torvo/CVTextureCache.h"

#include "Classes/Torvo/DisplayManager.h"
#include "Classes/TorvoAppController.h"
#include "platform/appkit/CoreVideo.h"
#include "platform/gles/CVTextureCache.h"
#include "platform/metal/CVTextureCache.h"

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr uint32_t kGLTexture2D = 0x0DE1;
// The texture's internal format is RGBA while the pixels in the buffer are BGRA, hence the two
// different format values in the same call.
constexpr int32_t kGLRGBA = 0x1908;
constexpr uint32_t kGLBGRA = 0x80E1;
constexpr uint32_t kGLUnsignedByte = 0x1401;

bool IsMetal()
{
    return TorvoSelectedRenderingAPI() == apiMetal;
}
} // namespace

// For OpenGL ES the main display's surface must exist first, since MainDisplayContextGLES returns
// null until then. Failure is logged with the same text for both APIs.
ak::CFType* CreateCVTextureCache()
{
    ak::CVReturn err = ak::kCVReturnSuccess;
    ak::CFType* cache = nullptr;
    if (IsMetal())
    {
        mtl::CVMetalTextureCache* metal = nullptr;
        err = mtl::CVMetalTextureCacheCreate(nullptr, nullptr, static_cast<mtl::Device*>(GetMetalDevice()),
                                             nullptr, &metal);
        cache = metal;
    }
    else
    {
        gles::CVOpenGLESTextureCache* gl = nullptr;
        err = gles::CVOpenGLESTextureCacheCreate(nullptr, nullptr, MainDisplayContextGLES(), nullptr, &gl);
        cache = gl;
    }
    if (err != ak::kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreate: %d\n", err);
        return nullptr;
    }
    return cache;
}

void FlushCVTextureCache(ak::CFType* cache)
{
    if (IsMetal())
        mtl::CVMetalTextureCacheFlush(static_cast<mtl::CVMetalTextureCache*>(cache), 0);
    else
        gles::CVOpenGLESTextureCacheFlush(static_cast<gles::CVOpenGLESTextureCache*>(cache), 0);
}

// The image has to be 32-bit BGRA, as CreatePixelBufferForCVTextureCache makes it, because both
// branches name that format. The 0 before the out parameter is the plane index: a BGRA buffer has
// a single plane.
ak::CFType* CreateTextureFromCVTextureCache(ak::CFType* cache, ak::CVPixelBuffer* image, size_t width,
                                            size_t height)
{
    ak::CVReturn err = ak::kCVReturnSuccess;
    ak::CFType* texture = nullptr;
    if (IsMetal())
    {
        mtl::CVMetalTexture* metal = nullptr;
        err = mtl::CVMetalTextureCacheCreateTextureFromImage(
            nullptr, static_cast<mtl::CVMetalTextureCache*>(cache), image, nullptr,
            mtl::kPixelFormatBGRA8Unorm, width, height, 0, &metal);
        texture = metal;
    }
    else
    {
        gles::CVOpenGLESTexture* gl = nullptr;
        err = gles::CVOpenGLESTextureCacheCreateTextureFromImage(
            nullptr, static_cast<gles::CVOpenGLESTextureCache*>(cache), image, nullptr, kGLTexture2D, kGLRGBA,
            int32_t(width), int32_t(height), kGLBGRA, kGLUnsignedByte, 0, &gl);
        texture = gl;
    }
    if (err != ak::kCVReturnSuccess)
    {
        std::printf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", err);
        return nullptr;
    }
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(ak::CFType* texture)
{
    if (IsMetal())
    {
        // Stops here because a Metal texture has no GL name to return.
        std::fprintf(stderr, "Assertion failed: TorvoSelectedRenderingAPI() != apiMetal\n");
        std::abort();
    }
    return gles::CVOpenGLESTextureGetName(static_cast<gles::CVOpenGLESTexture*>(texture));
}

mtl::Texture* GetMetalTextureFromCVTextureCache(ak::CFType* texture)
{
    if (!IsMetal())
    {
        std::fprintf(stderr, "Assertion failed: TorvoSelectedRenderingAPI() == apiMetal\n");
        std::abort();
    }
    return mtl::CVMetalTextureGetTexture(static_cast<mtl::CVMetalTexture*>(texture));
}

// Lets a caller carry either API's texture in one integer; a GL name of 7 comes back as 7, a Metal
// texture as its address.
uintptr_t GetTextureFromCVTextureCache(ak::CFType* texture)
{
    if (IsMetal())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return uintptr_t(GetGLTextureFromCVTextureCache(texture));
}

ak::CVPixelBuffer* CreatePixelBufferForCVTextureCache(size_t width, size_t height)
{
    ak::Value attributes = ak::Value::Dictionary();
    attributes.Set(ak::kCVPixelBufferPixelFormatTypeKey, ak::Value(int64_t(ak::kCVPixelFormatType_32BGRA)));
    attributes.Set(ak::kCVPixelBufferWidthKey, ak::Value(int64_t(width)));
    attributes.Set(ak::kCVPixelBufferHeightKey, ak::Value(int64_t(height)));
    // The buffer is marked compatible with the selected API alone, so it has to be made after that
    // API is chosen.
    attributes.Set(IsMetal() ? ak::kCVPixelBufferMetalCompatibilityKey
                             : ak::kCVPixelBufferOpenGLESCompatibilityKey,
                   ak::Value(true));
    // An empty dictionary is enough to ask CoreVideo for IOSurface backing with default
    // properties; leaving the key out would not request it.
    attributes.Set(ak::kCVPixelBufferIOSurfacePropertiesKey, ak::Value::Dictionary());
    ak::CVPixelBuffer* buffer = nullptr;
    ak::CVPixelBufferCreate(nullptr, width, height, ak::kCVPixelFormatType_32BGRA, &attributes, &buffer);
    return buffer;
}

ak::CFType* CreateReadableRTFromCVTextureCache(ak::CFType* cache, size_t width, size_t height,
                                               ak::CVPixelBuffer** pixelBuffer)
{
    *pixelBuffer = CreatePixelBufferForCVTextureCache(width, height);
    // When the texture cannot be made this returns null, but the pixel buffer already stored
    // through pixelBuffer is still the caller's to release.
    return CreateTextureFromCVTextureCache(cache, *pixelBuffer, width, height);
}
