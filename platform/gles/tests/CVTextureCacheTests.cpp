// The OpenGL ES texture cache over pixel buffers: a texture holds the buffer's pixels and is seen by every
// context of the cache's share group, drawing into it shows in the buffer at its lock, a write to the
// buffer reaches it at the unlock, and its GL name lives until the flush after its release.
#include "platform/appkit/CoreVideo.h"
#include "platform/gles/CVTextureCache.h"
#include "platform/gles/EAGL.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <vector>

using namespace gles;

namespace
{
constexpr uint32_t kBGRA = 0x80E1;

// The texture's RGBA pixels read through a framebuffer of the current context.
std::vector<uint8_t> ReadTexture(GLuint name, int w, int h)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return rgba;
}

TEST(CVOpenGLESTextureCache, ATextureSharesItsPixelsWithItsBufferAcrossTheShareGroup)
{
    if (!IsAvailable())
        GTEST_SKIP() << "not on this machine: no EGL display: " << LastError();
    std::unique_ptr<EAGLContext> main = EAGLContext::Create(kAPIOpenGLES3);
    ASSERT_NE(main, nullptr) << LastError();
    std::unique_ptr<EAGLContext> shared = EAGLContext::Create(kAPIOpenGLES3, main.get());
    std::unique_ptr<EAGLContext> other = EAGLContext::Create(kAPIOpenGLES3);
    ASSERT_TRUE(shared && other);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(main.get()));

    CVOpenGLESTextureCache* cache = nullptr;
    EXPECT_EQ(CVOpenGLESTextureCacheCreate(nullptr, nullptr, nullptr, nullptr, &cache),
              ak::kCVReturnInvalidArgument);
    ASSERT_EQ(CVOpenGLESTextureCacheCreate(nullptr, nullptr, main.get(), nullptr, &cache),
              ak::kCVReturnSuccess);
    ak::CVPixelBuffer* buffer = nullptr;
    ASSERT_EQ(ak::CVPixelBufferCreate(nullptr, 2, 2, ak::kCVPixelFormatType_32BGRA, nullptr, &buffer),
              ak::kCVReturnSuccess);
    // Pixel (0, 0): blue 10, green 20, red 30, alpha 255.
    const uint8_t bgra[4] = {10, 20, 30, 255};
    std::copy(bgra, bgra + 4, buffer->Bytes());

    const struct
    {
        const char* name;
        uint32_t target;
        int32_t internalFormat;
        int32_t w;
        uint32_t format;
        ak::CVReturn result;
    } refusals[] = {
        {"cube map", GL_TEXTURE_CUBE_MAP, GL_RGBA, 2, kBGRA, ak::kCVReturnInvalidPixelFormat},
        {"RGB", GL_TEXTURE_2D, GL_RGB, 2, kBGRA, ak::kCVReturnInvalidPixelFormat},
        {"RGBA source", GL_TEXTURE_2D, GL_RGBA, 2, GL_RGBA, ak::kCVReturnInvalidPixelFormat},
        {"other size", GL_TEXTURE_2D, GL_RGBA, 4, kBGRA, ak::kCVReturnInvalidSize},
    };
    for (const auto& r : refusals)
    {
        CVOpenGLESTexture* texture = nullptr;
        EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, r.target,
                                                               r.internalFormat, r.w, 2, r.format,
                                                               GL_UNSIGNED_BYTE, 0, &texture),
                  r.result)
            << r.name;
        EXPECT_EQ(texture, nullptr) << r.name;
    }
    // A context outside the share group makes no texture.
    CVOpenGLESTexture* texture = nullptr;
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other.get()));
    EXPECT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, GL_TEXTURE_2D,
                                                           GL_RGBA, 2, 2, kBGRA, GL_UNSIGNED_BYTE, 0,
                                                           &texture),
              ak::kCVReturnError);

    ASSERT_TRUE(EAGLContext::SetCurrentContext(main.get()));
    ASSERT_EQ(CVOpenGLESTextureCacheCreateTextureFromImage(nullptr, cache, buffer, nullptr, GL_TEXTURE_2D,
                                                           GL_RGBA, 2, 2, kBGRA, GL_UNSIGNED_BYTE, 0,
                                                           &texture),
              ak::kCVReturnSuccess);
    const GLuint name = CVOpenGLESTextureGetName(texture);
    ASSERT_NE(name, 0u);
    // Another context of the share group reads the pixels, as RGBA.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(shared.get()));
    const std::vector<uint8_t> seen = ReadTexture(name, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 4), (std::vector<uint8_t>{30, 20, 10, 255}));

    // Drawing into the texture (a clear through a framebuffer) shows in the buffer at its lock.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glFinish();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(main.get()));
    buffer->LockBaseAddress(ak::kCVPixelBufferLock_ReadOnly);
    EXPECT_EQ(std::vector<uint8_t>(buffer->BaseAddress() + 12, buffer->BaseAddress() + 16),
              (std::vector<uint8_t>{0, 255, 0, 255}));
    buffer->UnlockBaseAddress(ak::kCVPixelBufferLock_ReadOnly);
    // A write to the buffer reaches the texture at the unlock.
    buffer->LockBaseAddress(0);
    buffer->BaseAddress()[2] = 99; // red of pixel (0, 0)
    buffer->UnlockBaseAddress(0);
    EXPECT_EQ(ReadTexture(name, 2, 2)[0], 99);

    // The released texture's name lives until the flush.
    ak::CFRelease(texture);
    EXPECT_EQ(cache->PendingDeletes(), 1u);
    EXPECT_TRUE(glIsTexture(name));
    CVOpenGLESTextureCacheFlush(cache, 0);
    EXPECT_EQ(cache->PendingDeletes(), 0u);
    EXPECT_FALSE(glIsTexture(name));
    ak::CFRelease(buffer);
    ak::CFRelease(cache);
    EAGLContext::SetCurrentContext(nullptr);
}
} // namespace
