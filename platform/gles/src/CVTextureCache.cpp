/*
 * Keeps a GL texture and a BGRA pixel buffer in step by copying between them. Creating a texture
 * uploads the buffer's bytes and attaches the texture to the buffer as a mirror; after that
 * PushFrom copies buffer to texture and PullTo copies texture to buffer, swapping red and blue on
 * the way. A texture holds a reference to its cache and to its buffer. Destroying it only queues
 * its GL name in the cache, and a later flush or the cache's destructor deletes the name when a
 * context of the share group is current.
 */
#include "platform/gles/CVTextureCache.h"

#include "platform/gles/EAGL.h"

#include <GLES3/gl3.h>

#include <vector>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace gles
{
namespace
{
// Whether the calling thread's context sees the cache's GL objects.
bool CacheContextCurrent(const CVOpenGLESTextureCache& cache)
{
    EAGLContext* current = EAGLContext::CurrentContext();
    // Any context of the share group will do, because texture names are common to the group. With
    // no context current the answer is false and callers make no GL calls.
    return current != nullptr && cache.Context() != nullptr && current->SharesWith(*cache.Context());
}

// The buffer's BGRA bytes as RGBA (GL ES takes BGRA only through an extension; the texture holds RGBA).
std::vector<uint8_t> SwapRedBlue(const uint8_t* bytes, size_t count)
{
    std::vector<uint8_t> out(bytes, bytes + count);
    // Bytes 0 and 2 of each pixel change places: 10, 20, 30, 255 becomes 30, 20, 10, 255. The swap
    // undoes itself, so it serves uploads and reads alike. The bound i + 3 < count leaves an
    // incomplete last pixel as it is.
    for (size_t i = 0; i + 3 < count; i += 4)
        std::swap(out[i], out[i + 2]);
    return out;
}
} // namespace

ak::CVReturn CVOpenGLESTextureCacheCreate(const void* allocator, const ak::Value* cacheAttributes,
                                          EAGLContext* context, const ak::Value* textureAttributes,
                                          CVOpenGLESTextureCache** out)
{
    (void)allocator;
    (void)cacheAttributes;
    (void)textureAttributes;
    if (out == nullptr)
        return ak::kCVReturnInvalidArgument;
    *out = nullptr;
    if (context == nullptr)
        return ak::kCVReturnInvalidArgument;
    auto* cache = new CVOpenGLESTextureCache();
    // Later share group checks dereference this pointer, so the context must still exist whenever
    // they run.
    cache->m_Context = context;
    *out = cache;
    return ak::kCVReturnSuccess;
}

CVOpenGLESTextureCache::~CVOpenGLESTextureCache()
{
    if (!m_Pending.empty() && CacheContextCurrent(*this))
        glDeleteTextures(GLsizei(m_Pending.size()), m_Pending.data());
}

void CVOpenGLESTextureCacheFlush(CVOpenGLESTextureCache* cache, uint64_t options)
{
    (void)options;
    // Without a context of the share group the names stay queued, and a later flush can still
    // delete them.
    if (cache == nullptr || cache->m_Pending.empty() || !CacheContextCurrent(*cache))
        return;
    glDeleteTextures(GLsizei(cache->m_Pending.size()), cache->m_Pending.data());
    cache->m_Pending.clear();
}

ak::CVReturn CVOpenGLESTextureCacheCreateTextureFromImage(
    const void* allocator, CVOpenGLESTextureCache* cache, ak::CVPixelBuffer* image,
    const ak::Value* attributes, uint32_t target, int32_t internalFormat, int32_t width, int32_t height,
    uint32_t format, uint32_t type, size_t planeIndex, CVOpenGLESTexture** out)
{
    (void)allocator;
    (void)attributes;
    if (out == nullptr)
        return ak::kCVReturnInvalidArgument;
    *out = nullptr;
    if (cache == nullptr || image == nullptr || planeIndex != 0)
        return ak::kCVReturnInvalidArgument;
    if (target != GL_TEXTURE_2D || internalFormat != GL_RGBA || format != GL_BGRA_EXT ||
        type != GL_UNSIGNED_BYTE || image->PixelFormat() != ak::kCVPixelFormatType_32BGRA)
        return ak::kCVReturnInvalidPixelFormat;
    // The sign is tested before the casts, since -1 as size_t would be a huge size.
    if (width <= 0 || height <= 0 || size_t(width) != image->Width() || size_t(height) != image->Height())
        return ak::kCVReturnInvalidSize;
    if (!CacheContextCurrent(*cache))
        return ak::kCVReturnError;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // RGBA rows are a multiple of four bytes long, so this alignment adds no padding: a width of 3
    // gives 12 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const std::vector<uint8_t> rgba = SwapRedBlue(image->Bytes(), image->BytesPerRow() * image->Height());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR)
    {
        // No texture object owns the name yet, so it is deleted directly and not queued in the
        // cache.
        glDeleteTextures(1, &name);
        return ak::kCVReturnError;
    }
    auto* texture = new CVOpenGLESTexture();
    texture->m_Cache = static_cast<CVOpenGLESTextureCache*>(ak::CFRetain(cache));
    texture->m_Image = static_cast<ak::CVPixelBuffer*>(ak::CFRetain(image));
    texture->m_Name = name;
    texture->m_Target = target;
    texture->m_Width = size_t(width);
    texture->m_Height = size_t(height);
    // Attached once all fields are set, because from here on the texture can be reached through
    // the buffer.
    image->AttachMirror(texture);
    *out = texture;
    return ak::kCVReturnSuccess;
}

CVOpenGLESTexture::~CVOpenGLESTexture()
{
    // The buffer must still be held while the texture detaches, and the name must be queued before
    // the cache is released, as that may be the cache's last reference. No GL call is made, so no
    // context need be current.
    m_Image->DetachMirror(this);
    ak::CFRelease(m_Image);
    m_Cache->m_Pending.push_back(m_Name);
    ak::CFRelease(m_Cache);
}

void CVOpenGLESTexture::PullTo(ak::CVPixelBuffer& buffer)
{
    if (!CacheContextCurrent(*m_Cache))
        return;
    GLint oldFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // glReadPixels reads from a framebuffer, so the texture is attached to a temporary one.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Name, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        // GL's rows run bottom first; the texture was filled top row first, so its row 0 is the top.
        std::vector<uint8_t> rgba(m_Width * m_Height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, GLsizei(m_Width), GLsizei(m_Height), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const std::vector<uint8_t> bgra = SwapRedBlue(rgba.data(), rgba.size());
        std::copy(bgra.begin(), bgra.end(), buffer.Bytes());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFramebuffer));
    glDeleteFramebuffers(1, &fbo);
}

void CVOpenGLESTexture::PushFrom(const ak::CVPixelBuffer& buffer)
{
    if (!CacheContextCurrent(*m_Cache))
        return;
    GLint old = 0;
    // The old binding is put back at the end, so a push between two draws does not change the
    // texture they use.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &old);
    glBindTexture(GL_TEXTURE_2D, m_Name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const std::vector<uint8_t> rgba = SwapRedBlue(buffer.Bytes(), buffer.BytesPerRow() * buffer.Height());
    // Replaces the pixels in place: the name and storage stay the same for framebuffers that have
    // the texture attached.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(m_Width), GLsizei(m_Height), GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(old));
}

} // namespace gles
