#pragma once
// The CoreVideo texture cache of the selected rendering API: pixel buffers used as GPU textures without a
// copy (the movie player's frames, readable render targets). Metal uses the Metal texture caches on the
// shell's Metal device, OpenGL ES those of the main display's context. Every object these functions return
// belongs to the caller, who releases it with ak::CFRelease. Main thread only (where the main display's
// context is current for OpenGL ES).
#include <cstddef>
#include <cstdint>

namespace ak
{
class CFType;
class CVPixelBuffer;
} // namespace ak
namespace mtl
{
class Texture;
}

// A cache, or null (after "Error at CVOpenGLESTextureCacheCreate: %d").
ak::CFType* CreateCVTextureCache();
void FlushCVTextureCache(ak::CFType* cache);
// A texture of the BGRA image of that size, or null (after "Error at
// CVOpenGLESTextureCacheCreateTextureFromImage: %d").
ak::CFType* CreateTextureFromCVTextureCache(ak::CFType* cache, ak::CVPixelBuffer* image, size_t width,
                                            size_t height);
// The GL name (OpenGL ES only) and the Metal texture (Metal only) of a texture from the cache; asking the
// one of the other API stops the process.
uint32_t GetGLTextureFromCVTextureCache(ak::CFType* texture);
mtl::Texture* GetMetalTextureFromCVTextureCache(ak::CFType* texture);
// The Metal texture, or the GL name widened to pointer size.
uintptr_t GetTextureFromCVTextureCache(ak::CFType* texture);
// An IOSurface-backed 32-bit BGRA buffer compatible with the API's texture cache, or null.
ak::CVPixelBuffer* CreatePixelBufferForCVTextureCache(size_t width, size_t height);
// A pixel buffer (through pixelBuffer, the caller's) and a texture of it of the same size.
ak::CFType* CreateReadableRTFromCVTextureCache(ak::CFType* cache, size_t width, size_t height,
                                               ak::CVPixelBuffer** pixelBuffer);
