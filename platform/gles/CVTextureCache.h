#pragma once
// Texture caches of OpenGL ES over pixel buffers: a texture made from a pixel buffer is a GL texture of the
// cache's share group holding the buffer's pixels, kept one with the buffer's bytes (the buffer's lock
// reads the texture back, its unlock after a write sends the bytes to it). A released texture's GL name
// stays valid until the cache is flushed. Calls need a current context of the cache's share group.
#include "platform/appkit/CoreVideo.h"

#include <cstdint>
#include <vector>

namespace gles
{
class EAGLContext;

class CVOpenGLESTextureCache;

class CVOpenGLESTexture : public ak::CFType, public ak::CVPixelBufferMirror
{
public:
    uint32_t Name() const { return m_Name; }
    uint32_t Target() const { return m_Target; }
    size_t Width() const { return m_Width; }
    size_t Height() const { return m_Height; }
    void PullTo(ak::CVPixelBuffer& buffer) override;
    void PushFrom(const ak::CVPixelBuffer& buffer) override;

private:
    friend ak::CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(const void*, CVOpenGLESTextureCache*,
                                                                     ak::CVPixelBuffer*, const ak::Value*,
                                                                     uint32_t, int32_t, int32_t, int32_t,
                                                                     uint32_t, uint32_t, size_t,
                                                                     CVOpenGLESTexture**);
    CVOpenGLESTexture() = default;
    ~CVOpenGLESTexture() override;
    CVOpenGLESTextureCache* m_Cache = nullptr;
    ak::CVPixelBuffer* m_Image = nullptr;
    uint32_t m_Name = 0, m_Target = 0;
    size_t m_Width = 0, m_Height = 0;
};

class CVOpenGLESTextureCache : public ak::CFType
{
public:
    EAGLContext* Context() const { return m_Context; }
    // GL names of released textures that the next flush deletes.
    size_t PendingDeletes() const { return m_Pending.size(); }

private:
    friend ak::CVReturn CVOpenGLESTextureCacheCreate(const void*, const ak::Value*, EAGLContext*,
                                                     const ak::Value*, CVOpenGLESTextureCache**);
    friend void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache*, uint64_t);
    friend class CVOpenGLESTexture;
    CVOpenGLESTextureCache() = default;
    ~CVOpenGLESTextureCache() override;
    EAGLContext* m_Context = nullptr;
    std::vector<uint32_t> m_Pending;
};

// kCVReturnInvalidArgument without a context or out argument.
ak::CVReturn CVOpenGLESTextureCacheCreate(const void* allocator, const ak::Value* cacheAttributes,
                                          EAGLContext* context, const ak::Value* textureAttributes,
                                          CVOpenGLESTextureCache** out);
// Only GL_TEXTURE_2D of GL_RGBA from GL_BGRA / GL_UNSIGNED_BYTE pixels, plane 0, of the buffer's own size
// is made; anything else, or no current context of the cache's share group, gives an error and no
// texture. The texture is left bound to GL_TEXTURE_2D with linear filtering.
ak::CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(
    const void* allocator, CVOpenGLESTextureCache* cache, ak::CVPixelBuffer* image,
    const ak::Value* attributes, uint32_t target, int32_t internalFormat, int32_t width, int32_t height,
    uint32_t format, uint32_t type, size_t planeIndex, CVOpenGLESTexture** out);
// Deletes the GL names of released textures.
void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, uint64_t options);
inline uint32_t CVOpenGLESTextureGetName(const CVOpenGLESTexture* texture)
{
    return texture != nullptr ? texture->Name() : 0;
}
} // namespace gles
