#include "platform/appkit/Backend.h"
#include "platform/appkit/UIKit.h"
#include "platform/gles/EAGL.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace gles;

namespace
{
class EAGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsAvailable())
            GTEST_SKIP() << "not on this machine: no EGL display: " << LastError();
        m_Context = EAGLContext::Create(kAPIOpenGLES3);
        if (!m_Context)
            m_Context = EAGLContext::Create(kAPIOpenGLES2);
        ASSERT_NE(m_Context, nullptr) << LastError();
        ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get())) << LastError();
    }
    void TearDown() override
    {
        EAGLContext::SetCurrentContext(nullptr);
        m_Context.reset();
    }
    std::unique_ptr<EAGLContext> m_Context;
};

// A framebuffer with one colour renderbuffer of the given size; answers the renderbuffer.
GLuint MakeFramebuffer(GLuint& fbo, int w, int h)
{
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (w > 0)
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    return rb;
}

// The scheduling policy of each of the software rasteriser's threads ("llvmpipe-N") in this process.
std::vector<int> RasteriserThreadPolicies()
{
    std::vector<int> policies;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return policies;
    while (const dirent* entry = readdir(tasks))
    {
        const int tid = std::atoi(entry->d_name);
        char path[64], name[32] = {};
        std::snprintf(path, sizeof(path), "/proc/self/task/%d/comm", tid);
        if (FILE* comm = tid > 0 ? std::fopen(path, "r") : nullptr)
        {
            if (std::fgets(name, sizeof(name), comm) != nullptr && std::strncmp(name, "llvmpipe-", 9) == 0)
                policies.push_back(sched_getscheduler(tid));
            std::fclose(comm);
        }
    }
    closedir(tasks);
    return policies;
}
} // namespace

TEST_F(EAGLTest, HeadlessContextClearsAndReadsBackAPixel)
{
    EXPECT_TRUE(IsHeadless());
    EXPECT_EQ(EAGLContext::CurrentContext(), m_Context.get());
    GLuint fbo = 0;
    MakeFramebuffer(fbo, 8, 8);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    glViewport(0, 0, 8, 8);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glReadPixels(3, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 191, 1);
    EXPECT_EQ(pixel[3], 255);
    glDeleteFramebuffers(1, &fbo);
}

TEST_F(EAGLTest, LayerDrawableGivesStorageAndPresentedFramesReadBack)
{
    ak::View view(ak::Rect{ak::Point{}, ak::Size{3, 2}});
    view.SetContentScaleFactor(2.0);
    ak::Layer& layer = view.GetLayer();
    GLuint fbo = 0;
    const GLuint rb = MakeFramebuffer(fbo, 0, 0);
    EXPECT_FALSE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER)); // not tied to a layer yet
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer)) << LastError();
    GLint w = 0, h = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);

    std::vector<uint8_t> rgba;
    uint32_t rw = 0, rh = 0;
    EXPECT_FALSE(ReadPresentedPixels(&layer, rgba, rw, rh)); // nothing presented yet
    glViewport(0, 0, 6, 4);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer.presentedFrames, 1u);
    ASSERT_TRUE(ReadPresentedPixels(&layer, rgba, rw, rh));
    EXPECT_EQ(rw, 6u);
    EXPECT_EQ(rh, 4u);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[rgba.size() - 4], 255);
    // Read-back leaves the caller's framebuffer binding alone.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, fbo);

    // An empty drawable is refused.
    ak::View empty;
    EXPECT_FALSE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &empty.GetLayer()));
    ForgetLayer(&layer);
    EXPECT_FALSE(ReadPresentedPixels(&layer, rgba, rw, rh));
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &rb);
}

TEST_F(EAGLTest, ContextsOfOneShareGroupSeeEachOthersObjects)
{
    std::unique_ptr<EAGLContext> shared = EAGLContext::Create(m_Context->API(), m_Context.get());
    ASSERT_NE(shared, nullptr) << LastError();
    std::unique_ptr<EAGLContext> alone = EAGLContext::Create(m_Context->API());
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(shared->SharesWith(*m_Context));
    EXPECT_FALSE(alone->SharesWith(*m_Context));
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glFinish();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(shared.get()));
    EXPECT_TRUE(glIsRenderbuffer(rb));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(alone.get()));
    EXPECT_FALSE(glIsRenderbuffer(rb));
    // Destroying the current context leaves none current.
    alone.reset();
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    EXPECT_EQ(EAGLContext::Create(7), nullptr);
}

// Making the current context current again changes nothing, and a switch away and back still really
// switches: the objects seen are always those of the context asked for.
TEST_F(EAGLTest, MakingTheCurrentContextCurrentAgainKeepsItAndSwitchesStillHappen)
{
    std::unique_ptr<EAGLContext> other = EAGLContext::Create(m_Context->API());
    ASSERT_NE(other, nullptr) << LastError();
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glFinish();

    ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
    EXPECT_EQ(EAGLContext::CurrentContext(), m_Context.get());
    EXPECT_TRUE(glIsRenderbuffer(rb));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other.get()));
    EXPECT_EQ(EAGLContext::CurrentContext(), other.get());
    EXPECT_FALSE(glIsRenderbuffer(rb));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(other.get()));
    EXPECT_FALSE(glIsRenderbuffer(rb));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
    EXPECT_TRUE(glIsRenderbuffer(rb));
    // None current, then the same context again: it is made current, not taken as already current.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
    EXPECT_TRUE(glIsRenderbuffer(rb));
    glDeleteRenderbuffers(1, &rb);
}

TEST_F(EAGLTest, EntryPointsResolveOnlyWhenExportedOrListed)
{
    // Core names come from the program itself.
    EXPECT_EQ(GetProcAddress("glGetString"), (void*)&glGetString);
    // EGL's own lookup answers for any name; unknown names must still come back null.
    EXPECT_EQ(GetProcAddress("glFooBarNonexistent"), nullptr);
    EXPECT_EQ(GetProcAddress("glFooBarNonexistentEXT"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr), nullptr);
    // A known extension name resolves exactly when the current context lists its extension.
    for (const char* name : {"glRenderbufferStorageMultisampleIMG", "glDebugMessageControlKHR", "glBufferStorageEXT",
                             "glBlendBarrierKHR", "glTexPageCommitmentARB"})
    {
        const char* extension = ExtensionOfEntryPoint(name);
        ASSERT_NE(extension, nullptr) << name;
        EXPECT_EQ(GetProcAddress(name) != nullptr, CurrentContextHasExtension(extension)) << name;
    }
    EXPECT_EQ(ExtensionOfEntryPoint("glGetString"), nullptr);
    EXPECT_FALSE(CurrentContextHasExtension("GL_TORVO_not_an_extension"));
    // Without a current context nothing is listed.
    EAGLContext::SetCurrentContext(nullptr);
    EXPECT_FALSE(CurrentContextHasExtension("GL_KHR_debug"));
    EXPECT_EQ(GetProcAddress("glDebugMessageControlKHR"), nullptr);
}

// A desktop core-profile context (what tests of the device's desktop levels use) switches with the OpenGL ES
// ones: each switch really changes the API the GL calls reach.
TEST_F(EAGLTest, DesktopCoreContextsSwitchWithOpenGLESOnes)
{
    std::unique_ptr<EAGLContext> desktop = EAGLContext::CreateDesktopCore(3, 2);
    ASSERT_NE(desktop, nullptr) << LastError();
    EXPECT_EQ(desktop->API(), kAPIOpenGLCore);
    auto isES = []()
    {
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        return version != nullptr && std::string(version).rfind("OpenGL ES", 0) == 0;
    };
    ASSERT_TRUE(EAGLContext::SetCurrentContext(desktop.get())) << LastError();
    EXPECT_EQ(EAGLContext::CurrentContext(), desktop.get());
    EXPECT_FALSE(isES());
    GLint profile = 0;
    glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &profile);
    EXPECT_EQ(profile & 1, 1) << "core profile";
    ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get())) << LastError();
    EXPECT_TRUE(isES());
    ASSERT_TRUE(EAGLContext::SetCurrentContext(desktop.get())) << LastError();
    EXPECT_FALSE(isES());
    // Released, then OpenGL ES contexts are still made and made current as before.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(nullptr));
    EXPECT_EQ(EAGLContext::CurrentContext(), nullptr);
    std::unique_ptr<EAGLContext> later = EAGLContext::Create(m_Context->API());
    ASSERT_NE(later, nullptr) << LastError();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(later.get()));
    EXPECT_TRUE(isES());
    ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
    later.reset();
    desktop.reset();
    EXPECT_EQ(EAGLContext::CurrentContext(), m_Context.get());
}

// The software rasteriser's threads run as batch threads once a context is made (also those a second
// context would start), so that a flush that wakes them does not take the drawing thread's processor.
TEST_F(EAGLTest, SoftwareRasteriserThreadsRunAsBatchThreads)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (renderer == nullptr || std::strstr(renderer, "llvmpipe") == nullptr ||
        (threads != nullptr && std::atoi(threads) == 0))
        GTEST_SKIP() << "not on this machine: no threaded software rasteriser ("
                     << (renderer != nullptr ? renderer : "no renderer") << ")";
    std::unique_ptr<EAGLContext> second = EAGLContext::Create(m_Context->API(), m_Context.get());
    ASSERT_NE(second, nullptr) << LastError();
    const std::vector<int> policies = RasteriserThreadPolicies();
    ASSERT_FALSE(policies.empty());
    for (size_t i = 0; i < policies.size(); ++i)
        EXPECT_EQ(policies[i], SCHED_BATCH) << "rasteriser thread " << i << " of " << policies.size();
}
