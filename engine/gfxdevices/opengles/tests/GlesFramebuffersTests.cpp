// Framebuffers of attachment sets, their removal when a surface goes (at once in the current context, at the
// next activation in another), and the blitter's pixels, on a real context.
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FramebuffersGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace gles_test;

namespace
{
// Both rows serve twice, as a surface's formatRow and as the format given to the GL creation
// calls, so the record and the GL object behind it describe the same storage.
constexpr int32_t kRowRGBA8 = 3;
constexpr int32_t kRowDepth24Stencil8 = 31;

// Object queries the engine itself never makes, looked up for the checks.
bool IsFramebuffer(uint32_t name)
{
    // The pointer is looked up on the first call and kept for later tests in the process.
    // Framebuffer names belong to one context, so the answer concerns whichever context is current
    // at the call; a name that was generated but never bound also gives false.
    static auto fn = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(LoadGLFunction("glIsFramebuffer"));
    return fn(name) == GL_TRUE;
}
bool IsTexture(uint32_t name)
{
    // Unlike framebuffers, textures are shared between contexts of one share group, so a deleted
    // name is gone for both contexts once this returns false.
    static auto fn = reinterpret_cast<PFNGLISTEXTUREPROC>(LoadGLFunction("glIsTexture"));
    return fn(name) == GL_TRUE;
}

// A context at ES 3.0 with the framebuffer capabilities of the software driver, the device's side of the
// framebuffer code and its context map; the test context is the map's first (main) context.
class GlesFramebufferFixture : public ::testing::Test
{
protected:
    // The order matters: the device is built on the function table that m_GL owns, the context map
    // on the device, and the first activation makes the test context the map's main one. A failed
    // ASSERT here makes gtest skip the test body but still run TearDown.
    void SetUp() override
    {
        if (m_ES20)
        {
            // What an ES 2.0 device reports: no separate read and draw framebuffers, no draw buffers.
            GraphicsCapsGLES caps;
            // The level in the caps repeats the one given to the context. Capabilities not named
            // here keep their defaults.
            caps.level = kContextLevelES20;
            caps.hasStencil = true;
            caps.hasPackedDepthStencil = true;
            caps.hasClearDepthf = true;
            m_GL = std::make_unique<GlesTestContext>(gles::kAPIOpenGLES2, kContextLevelES20, caps);
        }
        else
            m_GL = std::make_unique<GlesTestContext>(gles::kAPIOpenGLES3, kContextLevelES30, CapsES3());
        ASSERT_TRUE(m_GL->Ok()) << m_GL->Error();
        m_Device = std::make_unique<SurfaceDeviceGLES>(T(), m_State);
        m_Contexts = std::make_unique<ContextMapGLES>(*m_Device);
        m_Main = m_Contexts->ActivateContext(T(), m_GL->Context());
        ASSERT_NE(m_Main, nullptr);
    }
    static GraphicsCapsGLES CapsES3()
    {
        // Starts from the shared full set and then fixes the values these tests depend on, so a
        // change to FullCapsES3 cannot silently move them. Tests that need another value change it
        // later through m_GL->Caps().
        GraphicsCapsGLES caps = FullCapsES3();
        caps.level = kContextLevelES30;
        caps.hasDrawBuffers = true;
        caps.hasDrawBufferNone = true;
        caps.hasDepthTexture = true;
        caps.hasPackedDepthStencil = true;
        caps.hasDepth24 = true;
        caps.hasFramebufferBlit = true;
        caps.colorAttachmentCount = 8;
        // Matches the rest of the fixture: BindFramebuffer(0, ...) binds for drawing, and
        // AttachmentParam queries GL_DRAW_FRAMEBUFFER.
        caps.framebufferAttachTarget = GL_DRAW_FRAMEBUFFER;
        return caps;
    }
    void TearDown() override
    {
        // The map is null when SetUp stopped at its first ASSERT. Otherwise the contexts are
        // released while the GL context and the device still exist.
        if (m_Contexts)
            m_Contexts->ReleaseAllContexts();
        // Reverse order of SetUp, as the map refers to the device and the device to the table
        // inside m_GL.
        m_Contexts.reset();
        m_Device.reset();
        m_GL.reset();
    }
    FunctionTableGLES& T() { return m_GL->Table(); }
    // Follows the map's current context, so after another context is activated this is a different
    // object. Tests that switch contexts hold on to the state they mean instead.
    FramebufferStateGLES& FB() { return *m_Contexts->CurrentFramebufferState(); }

    // A colour surface over a new GL texture registered under the texture ID.
    RenderSurfaceGLES ColorTexture(uint32_t textureID, int32_t dimension, int32_t size)
    {
        // The surface is returned by value, and attachment sets hold pointers to it, so the
        // caller's variable must outlive its use in a set. Dimension 2 is used here for plain
        // textures and 4 for the cube.
        RenderSurfaceGLES s;
        s.textureID = textureID;
        s.width = s.height = size;
        s.dimension = dimension;
        s.colorFlag = 1;
        s.formatRow = kRowRGBA8;
        const uint32_t name = T().CreateTexture(dimension, kRowRGBA8, 1, size, size, 1);
        // Registration connects the engine's ID to the GL name: FindTexture and the blits take the
        // ID, so a texture can be used without its surface record.
        m_Device->InsertTexture(textureID, name, dimension);
        return s;
    }
    RenderSurfaceGLES DepthRenderbuffer(int32_t size)
    {
        // The surface carries a renderbuffer name and no texture ID. Nothing in the fixture
        // deletes the renderbuffer by itself; the tests do so directly or through
        // OnSurfaceDestroyed.
        RenderSurfaceGLES s;
        s.width = s.height = size;
        s.formatRow = kRowDepth24Stencil8;
        s.stencilFlag = 1;
        s.renderbuffer = T().CreateRenderbuffer(1, kRowDepth24Stencil8, size, size);
        return s;
    }
    static AttachmentSetGLES Set(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, int32_t face = -1)
    {
        // The colour count is 1 even for a placeholder colour, which leaves it to
        // BuildFramebufferKey to drop that entry. The set stores the raw pointers it is given.
        AttachmentSetGLES set;
        set.color[0] = color;
        set.colorCount = 1;
        set.depth = depth;
        set.cubeFace = face;
        return set;
    }
    // The framebuffer's attachment parameter, read with the framebuffer bound for drawing.
    GLint AttachmentParam(uint32_t framebuffer, GLenum attachment, GLenum pname)
    {
        // Binding through the table keeps its cached name in step with GL, but the framebuffer
        // stays bound for drawing afterwards. A failed query leaves the value at 0, which equals
        // GL_NONE, so the glGetError check at the end of a test is needed to tell the two apart.
        T().BindFramebuffer(0, framebuffer);
        GLint value = 0;
        T().glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, pname, &value);
        return value;
    }
    std::vector<uint8_t> ReadPixels(uint32_t framebuffer, int32_t size)
    {
        // The fill byte 0xAB (171) occurs in none of the expected colours, so a read that fails
        // cannot pass for a correct picture.
        std::vector<uint8_t> pixels((size_t)size * size * 4, 0xAB);
        // Target 1 is the read binding. With separate targets the draw binding stays as it was, so
        // a test can read back and go on blitting into the active framebuffer.
        T().BindFramebuffer(1, framebuffer);
        T().glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    bool m_ES20 = false;
    std::unique_ptr<GlesTestContext> m_GL;
    DeviceStateGLES m_State;
    std::unique_ptr<SurfaceDeviceGLES> m_Device;
    std::unique_ptr<ContextMapGLES> m_Contexts;
    ContextDataGLES* m_Main = nullptr;
};

class GlesFramebuffers : public GlesFramebufferFixture
{
};
class GlesBlitterPixels : public GlesFramebufferFixture
{
};
class GlesBlitterPixelsES20 : public GlesFramebufferFixture
{
public:
    // Set in the constructor because gtest constructs the fixture before it calls SetUp, which
    // picks the context by this flag.
    GlesBlitterPixelsES20() { m_ES20 = true; }
};

// Must stay even, so that the halves in QuadrantImage meet exactly in the middle.
constexpr int32_t kQuadrantSize = 64;
// Four quadrants: bottom left, bottom right, top left, top right; the last is half transparent, which the
// blit keeps.
const std::array<std::array<uint8_t, 4>, 4> kQuadrants = {{
    {255, 0, 0, 255},
    {0, 255, 0, 255},
    {0, 0, 255, 255},
    {255, 255, 0, 128},
}};
std::vector<uint8_t> QuadrantImage()
{
    const int32_t n = kQuadrantSize;
    std::vector<uint8_t> image((size_t)n * n * 4);
    // Row 0 is the bottom row, as in GL. Pixel (40, 10) is right of 32 and below 32, so it takes
    // quadrant 0 + 1, green, and starts at byte (10 * 64 + 40) * 4 = 2720; pixel (10, 40) takes
    // quadrant 2 + 0, blue.
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            for (int32_t k = 0; k < 4; ++k)
                image[(size_t)(y * n + x) * 4 + k] =
                    kQuadrants[(y >= n / 2 ? 2 : 0) + (x >= n / 2 ? 1 : 0)][k];
    return image;
}
} // namespace

TEST_F(GlesFramebuffers, PlaceholderColourWithDepthIsDepthOnly)
{
    RenderSurfaceGLES depth = DepthRenderbuffer(16);
    RenderSurfaceGLES placeholder;
    placeholder.width = placeholder.height = 16;
    placeholder.colorFlag = 1;
    placeholder.flags = kSurfaceFlagPlaceholder;

    // The set says one colour, the key says none: the placeholder is filtered out while the key is
    // built, so it never reaches a GL attachment.
    const FramebufferKeyGLES key = BuildFramebufferKey(Set(&placeholder, &depth));
    EXPECT_EQ(key.count, 0);
    EXPECT_TRUE(key.hasDepth);
    EXPECT_EQ(key.depthRenderbuffer, depth.renderbuffer);
    // A placeholder depth surface is no depth at all.
    RenderSurfaceGLES placeholderDepth = depth;
    placeholderDepth.flags = kSurfaceFlagPlaceholder;
    EXPECT_FALSE(BuildFramebufferKey(Set(&placeholder, &placeholderDepth)).hasDepth);

    // The draw buffer of the depth-only framebuffer follows the capability flag.
    struct Case
    {
        bool drawBufferNone;
        GLint drawBuffer;
    };
    for (const Case& c : {Case{true, GL_NONE}, Case{false, GL_COLOR_ATTACHMENT0}})
    {
        SCOPED_TRACE(c.drawBufferNone);
        m_GL->Caps().hasDrawBufferNone = c.drawBufferNone;
        // A state of its own for each case starts without the other case's cached framebuffer, so
        // the framebuffer is made under the capability value just set.
        FramebufferStateGLES state(*m_Device, m_Main);
        const uint32_t fb = state.GetOrCreateFramebuffer(Set(&placeholder, &depth));
        ASSERT_TRUE(IsValidNameGLES(fb));
        // An equal set finds the cached framebuffer instead of making a second one.
        EXPECT_EQ(state.GetOrCreateFramebuffer(Set(&placeholder, &depth)), fb);
        EXPECT_TRUE(T().CheckFramebuffer(fb, true));
        // The draw buffer is part of the framebuffer object, so it must be bound before the query.
        // The starting -1 matches neither expected value.
        T().BindFramebuffer(0, fb);
        GLint drawBuffer = -1;
        T().glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);
        EXPECT_EQ(drawBuffer, c.drawBuffer);
        // A packed depth and stencil format is one renderbuffer attached at both points, hence the
        // same name is expected from both queries.
        EXPECT_EQ(AttachmentParam(fb, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  (GLint)depth.renderbuffer);
        EXPECT_EQ(AttachmentParam(fb, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  (GLint)depth.renderbuffer);
        EXPECT_EQ(AttachmentParam(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
        // The framebuffer is unbound first, then deleted. DeleteFramebuffer overwrites the name it
        // is given with the invalid one, so a copy is passed and fb still holds the old name for
        // IsFramebuffer.
        T().BindFramebuffer(0, 0);
        uint32_t doomed = fb;
        T().DeleteFramebuffer(doomed, 0);
        EXPECT_EQ(doomed, kInvalidNameGLES);
        EXPECT_FALSE(IsFramebuffer(fb));
    }
    T().DeleteRenderbuffer(depth.renderbuffer);
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
}

// A placeholder colour surface has no GL object, so no framebuffer names it; once it is destroyed the active
// set must not keep it: the depth surface that goes after it reads the set again (a freed record here).
TEST_F(GlesFramebuffers, APlaceholderColourThatGoesLeavesTheActiveSet)
{
    RenderSurfaceGLES depth = DepthRenderbuffer(16);
    // On the heap, so that the record can really be freed halfway through the test while the state
    // lives on.
    auto placeholder = std::make_unique<RenderSurfaceGLES>();
    placeholder->width = placeholder->height = 16;
    placeholder->colorFlag = 1;
    placeholder->flags = kSurfaceFlagPlaceholder;
    FramebufferStateGLES& state = m_Main->framebuffers;
    state.ActivateSet(Set(placeholder.get(), &depth));
    state.ApplyPendingLoadActions();
    const uint32_t depthOnly = state.ActiveFramebuffer();
    ASSERT_NE(depthOnly, state.DefaultFramebuffer());

    // The capture spans both removals. One warning in total, together with the unchanged active
    // framebuffer after the first, shows that it is the depth surface's departure that forces the
    // switch.
    objects_test::LogCapture log;
    // The state is told while the record still exists, as it takes the surface by reference; the
    // memory goes only after that.
    state.OnSurfaceDestroyed(*placeholder, m_Contexts.get());
    placeholder.reset();
    EXPECT_EQ(state.ActiveFramebuffer(), depthOnly) << "the depth attachment still stands";
    state.OnSurfaceDestroyed(depth, m_Contexts.get());
    EXPECT_EQ(
        log.CountExact("RenderTexture warning: Destroying active render texture. Switching to main context."),
        1u);
    EXPECT_FALSE(IsFramebuffer(depthOnly));
    EXPECT_EQ(state.ActiveFramebuffer(), state.DefaultFramebuffer());
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesFramebuffers, CubeFacesGetFramebuffersOfTheirOwn)
{
    RenderSurfaceGLES cube = ColorTexture(7, 4, 16);
    FramebufferStateGLES& state = FB();
    // Counted relative to the start, since the state may already hold entries such as the default
    // framebuffer.
    const size_t before = state.CachedFramebufferCount();
    const uint32_t face0 = state.GetOrCreateFramebuffer(Set(&cube, nullptr, 0));
    const uint32_t face3 = state.GetOrCreateFramebuffer(Set(&cube, nullptr, 3));
    EXPECT_NE(face0, face3);
    EXPECT_EQ(state.CachedFramebufferCount(), before + 2);
    EXPECT_EQ(state.GetOrCreateFramebuffer(Set(&cube, nullptr, 3)), face3);
    // A face outside 0 to 5 is clamped; its key differs, so it has its own framebuffer on face 5.
    const uint32_t face9 = state.GetOrCreateFramebuffer(Set(&cube, nullptr, 9));
    struct Case
    {
        uint32_t framebuffer;
        GLint face;
    };
    // GL numbers the cube faces in a row as +X, -X, +Y, -Y, +Z, -Z. So face 0 is +X, face 3 is -Y,
    // and 9 clamps to 5, which is -Z.
    for (const Case& c :
         {Case{face0, GL_TEXTURE_CUBE_MAP_POSITIVE_X}, Case{face3, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
          Case{face9, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}})
    {
        EXPECT_TRUE(T().CheckFramebuffer(c.framebuffer, true));
        EXPECT_EQ(AttachmentParam(c.framebuffer, GL_COLOR_ATTACHMENT0,
                                  GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE),
                  c.face);
    }
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesFramebuffers, BindingTheSharedTargetUpdatesBothCachedNames)
{
    RenderSurfaceGLES color = ColorTexture(3, 2, 8);
    const uint32_t fb = FB().GetOrCreateFramebufferForColor(&color);
    struct Case
    {
        bool separate;
        uint32_t expectedRead;
    };
    for (const Case& c : {Case{false, fb}, Case{true, 0u}})
    {
        SCOPED_TRACE(c.separate);
        // The capability decides which targets the table binds to, so the translation tables are
        // rebuilt after the change and the bindings reset before the next bind.
        m_GL->Caps().hasReadDrawFramebuffer = c.separate;
        T().BuildTranslationTables(kContextLevelES30);
        T().ResetState();
        T().BindFramebuffer(0, fb);
        EXPECT_EQ(T().GetBoundFramebuffer(0), fb);
        // The first case leaves fb on both targets. The second expects 0 for reading, which holds
        // only if ResetState also cleared the read binding that the first case left, in the cache
        // and, by the query below, in GL.
        EXPECT_EQ(T().GetBoundFramebuffer(1), c.expectedRead);
        GLint read = -1;
        T().glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        EXPECT_EQ((uint32_t)read, c.expectedRead);
    }
}

TEST_F(GlesFramebuffers, DestroyedTextureLeavesTheCurrentContextAtOnceAndTheOtherAtItsNextActivation)
{
    // Created with the test context as its share partner, so both see the same textures and
    // renderbuffers while each has framebuffers of its own. That is why a destroyed surface leaves
    // work to do in the context that is not current.
    std::unique_ptr<gles::EAGLContext> other =
        gles::EAGLContext::Create(gles::kAPIOpenGLES3, m_GL->Context());
    ASSERT_TRUE(other) << gles::LastError();
    RenderSurfaceGLES color = ColorTexture(5, 2, 16);
    RenderSurfaceGLES depth = DepthRenderbuffer(16);
    // Taken now because the ID no longer leads to the name once the surface is destroyed.
    const uint32_t texture = m_Device->FindTexture(5);

    // The main context renders into the texture with and without depth.
    FramebufferStateGLES& mainState = m_Main->framebuffers;
    const uint32_t mainColorOnly = mainState.GetOrCreateFramebuffer(Set(&color, nullptr));
    mainState.ActivateSet(Set(&color, &depth));
    mainState.ApplyPendingLoadActions();
    const uint32_t mainWithDepth = mainState.ActiveFramebuffer();
    ASSERT_NE(mainColorOnly, mainWithDepth);
    // This one does not name the colour texture, so it must survive the removal of the colour
    // surface and go only with the depth surface.
    const uint32_t mainDepthOnly = mainState.GetOrCreateFramebufferForDepth(&depth);

    // So does the other context.
    auto activate = [&](gles::EAGLContext* context)
    {
        // GL's current context changes first, since the activation and the restore that follow
        // work on the objects of the context that is current. The map returns the same record each
        // time a known context comes back.
        EXPECT_TRUE(gles::EAGLContext::SetCurrentContext(context));
        ContextDataGLES* record = m_Contexts->ActivateContext(T(), context);
        record->framebuffers.RestoreAfterContextSwitch();
        return record;
    };
    ContextDataGLES* second = activate(other.get());
    ASSERT_NE(second, m_Main);
    FramebufferStateGLES& otherState = second->framebuffers;
    otherState.ActivateSet(Set(&color, nullptr));
    otherState.ApplyPendingLoadActions();
    const uint32_t otherFramebuffer = otherState.ActiveFramebuffer();
    const uint32_t otherDepthOnly = otherState.GetOrCreateFramebufferForDepth(&depth);
    // The back buffer, the colour-only and the depth-only framebuffer.
    EXPECT_EQ(otherState.CachedFramebufferCount(), 3u);

    // Back in the main context the surface goes.
    ASSERT_EQ(activate(m_GL->Context()), m_Main);
    objects_test::LogCapture log;
    // The surface is in the active set of both contexts, yet one warning is expected: the other
    // context is not current and switches later without being counted here.
    mainState.OnSurfaceDestroyed(color, m_Contexts.get());
    EXPECT_EQ(
        log.CountExact("RenderTexture warning: Destroying active render texture. Switching to main context."),
        1u);
    EXPECT_FALSE(IsFramebuffer(mainColorOnly));
    EXPECT_FALSE(IsFramebuffer(mainWithDepth));
    EXPECT_FALSE(IsTexture(texture));
    EXPECT_EQ(m_Device->FindTexture(5), 0u);
    // Four before: back buffer, colour only, colour with depth, depth only. The two that name the
    // colour texture are gone.
    EXPECT_EQ(mainState.CachedFramebufferCount(), 2u); // the back buffer and the depth-only one
    EXPECT_TRUE(IsFramebuffer(mainDepthOnly));
    EXPECT_EQ(mainState.ActiveFramebuffer(), mainState.DefaultFramebuffer());
    EXPECT_EQ(T().GetBoundFramebuffer(0), mainState.DefaultFramebuffer());

    // The other context still has its framebuffer until it is current again.
    EXPECT_TRUE(gles::EAGLContext::SetCurrentContext(other.get()));
    // Only GL's context was switched here; the map was not told, so the pending removal has not
    // run. The query needs this switch, because the name means nothing in the main context.
    EXPECT_TRUE(IsFramebuffer(otherFramebuffer));
    EXPECT_EQ(otherState.CachedFramebufferCount(), 3u);
    EXPECT_FALSE(otherState.ActiveSetValid());
    EXPECT_EQ(otherState.ActiveSet().colorCount, 0); // the surface pointer is gone from its sets
    // The full activation carries out the removal: the count drops from 3 to 2, and the state
    // falls back to its default framebuffer because its active set lost its surface.
    activate(other.get());
    EXPECT_FALSE(IsFramebuffer(otherFramebuffer));
    EXPECT_TRUE(IsFramebuffer(otherDepthOnly));
    EXPECT_EQ(otherState.CachedFramebufferCount(), 2u);
    EXPECT_EQ(otherState.ActiveFramebuffer(), otherState.DefaultFramebuffer());

    // A renderbuffer surface goes the same way: the main context's framebuffer at once, the other's later.
    activate(m_GL->Context());
    // The same steps for a renderbuffer: the main context goes from 2 cached framebuffers to 1 at
    // once, the other from 2 to 1 at its activation. The surface's own renderbuffer field is set
    // to the invalid name.
    mainState.OnSurfaceDestroyed(depth, m_Contexts.get());
    EXPECT_FALSE(IsFramebuffer(mainDepthOnly));
    EXPECT_EQ(depth.renderbuffer, kInvalidNameGLES);
    EXPECT_EQ(mainState.CachedFramebufferCount(), 1u);
    activate(other.get());
    EXPECT_FALSE(IsFramebuffer(otherDepthOnly));
    EXPECT_EQ(otherState.CachedFramebufferCount(), 1u);
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);

    // The second context is a local and is destroyed at the end of this body, before TearDown
    // runs, so the map has to release its contexts here.
    activate(m_GL->Context());
    m_Contexts->ReleaseAllContexts();
}

TEST_F(GlesFramebuffers, LoadAndStoreActionsInvalidateOrClearOnlyWhatIsNotNeeded)
{
    // A reference to the live capabilities, so these settings take effect although the device and
    // the state already exist.
    GraphicsCapsGLES& caps = m_GL->Caps();
    caps.hasFramebufferDiscard = true;
    caps.clearUnneededContents = true;
    caps.invalidateUnneededContents = true;
    RenderSurfaceGLES color = ColorTexture(11, 2, 16);
    RenderSurfaceGLES other = ColorTexture(12, 2, 16);
    RenderSurfaceGLES depth = DepthRenderbuffer(16);
    FramebufferStateGLES& state = FB();
    state.ActivateSet(Set(&color, &depth));
    state.ApplyPendingLoadActions();
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

    RecordingShim shim(T());
    // The steps are a plain function pointer, so the lambdas cannot capture; what they need comes
    // in as arguments.
    struct Case
    {
        const char* name;
        void (*run)(FramebufferStateGLES&, RenderSurfaceGLES&, RenderSurfaceGLES&, const float*);
        size_t clears, invalidates;
    };
    const Case cases[] = {
        // A clear of the whole surface replaces the pending one: one clear, nothing invalidated.
        {"clear after contents not needed",
         [](FramebufferStateGLES& s, RenderSurfaceGLES&, RenderSurfaceGLES&, const float* c)
         {
             s.ActivateSetKind(1, true);
             s.Clear(1 | 2, c, 1.0f, 0);
         },
         1, 0},
        // Drawing without a clear: invalidated, then cleared to the defaults.
        {"draw after contents not needed",
         [](FramebufferStateGLES& s, RenderSurfaceGLES&, RenderSurfaceGLES&, const float*)
         {
             s.ActivateSetKind(1, true);
             s.ApplyPendingLoadActions();
         },
         1, 1},
        // Kept contents: nothing at all.
        {"kept contents",
         [](FramebufferStateGLES& s, RenderSurfaceGLES&, RenderSurfaceGLES&, const float*)
         {
             s.ActivateSetKind(1, false);
             s.ApplyPendingLoadActions();
         },
         0, 0},
        // A surface marked not needed while active is discarded when the next set is activated.
        {"store discard",
         [](FramebufferStateGLES& s, RenderSurfaceGLES& c, RenderSurfaceGLES& o, const float*)
         {
             // Marking concerns both ends of the surface's use. Resetting the load action leaves
             // only the store side, so the one invalidate comes from leaving the surface and no
             // clear follows.
             s.MarkContentsNotNeeded(c);
             c.loadAction = 0;
             s.ActivateSet(Set(&o, nullptr));
             s.ApplyPendingLoadActions();
         },
         0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts each case from the same settled state, as the last one leaves another surface
        // active. The shim is cleared afterwards, so these preparing calls are not counted.
        state.ActivateSet(Set(&color, &depth));
        state.ApplyPendingLoadActions();
        shim.Clear();
        c.run(state, color, other, grey);
        EXPECT_EQ(shim.Count("glClear"), c.clears);
        EXPECT_EQ(shim.Count("glInvalidateFramebuffer"), c.invalidates);
        // Both marks must be used up by the case; one left over would discard contents at some
        // later activation.
        EXPECT_EQ(color.loadAction, 0);
        EXPECT_EQ(color.storeDiscard, 0);
    }

    // The viewport reaches GL only once drawing starts, and only when it changed.
    state.ActivateSet(Set(&color, &depth));
    shim.Clear();
    state.SetViewport(RectGLES{0, 0, 8, 8});
    EXPECT_EQ(shim.Count("glViewport"), 0u);
    state.ApplyPendingLoadActions();
    EXPECT_EQ(shim.Count("glViewport"), 1u);
    // The rectangle is unchanged, so no call is made. The next one differs and goes to GL directly
    // because drawing has started: 1 + 0 + 1 gives the 2 expected below.
    state.SetViewport(RectGLES{0, 0, 8, 8});
    state.SetViewport(RectGLES{0, 0, 4, 4});
    EXPECT_EQ(shim.Count("glViewport"), 2u);
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
    T().DeleteRenderbuffer(depth.renderbuffer);
}

TEST_F(GlesFramebuffers, MipLevelsMipmapListAndCopies)
{
    // A mip level the device cannot render to attaches level 0, with one warning per framebuffer made.
    m_GL->Caps().hasRenderToMipLevels = false;
    // Built by hand because ColorTexture makes a single level and sets no mipmap flags. A 16 x 16
    // texture has five levels: 16, 8, 4, 2 and 1.
    RenderSurfaceGLES color;
    color.textureID = 21;
    color.width = color.height = 16;
    color.colorFlag = 1;
    color.formatRow = kRowRGBA8;
    color.flags = kSurfaceFlagMipmap | kSurfaceFlagAutoGenMips;
    const uint32_t texture = T().CreateTexture(2, kRowRGBA8, 5, 16, 16, 1);
    m_Device->InsertTexture(21, texture, 2);
    AttachmentSetGLES level2 = Set(&color, nullptr);
    level2.mipLevel = 2;
    FramebufferStateGLES& state = FB();
    {
        // The capture covers both calls. The second finds the cached framebuffer, so it does not
        // warn again.
        objects_test::LogCapture log;
        const uint32_t fb = state.GetOrCreateFramebuffer(level2);
        state.GetOrCreateFramebuffer(level2);
        EXPECT_EQ(log.CountExact(
                      "Warning: Rendering to mipmap levels other than zero is not supported on this device"),
                  1u);
        EXPECT_EQ(AttachmentParam(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 0);
    }
    {
        // Two colours at that level: still one warning for the framebuffer, both at level 0.
        RenderSurfaceGLES second = color;
        // The copy shares the mipmap flags and the size but needs a texture of its own, or both
        // attachments would name the same image.
        second.textureID = 22;
        m_Device->InsertTexture(22, T().CreateTexture(2, kRowRGBA8, 5, 16, 16, 1), 2);
        AttachmentSetGLES both = level2;
        both.color[1] = &second;
        both.colorCount = 2;
        objects_test::LogCapture log;
        const uint32_t fb = state.GetOrCreateFramebuffer(both);
        EXPECT_EQ(log.CountExact(
                      "Warning: Rendering to mipmap levels other than zero is not supported on this device"),
                  1u);
        EXPECT_EQ(AttachmentParam(fb, GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL), 0);
    }

    // Rendering into a surface with generated mipmaps lists it; the next draw elsewhere generates them once.
    RecordingShim shim(T());
    state.ActivateSet(Set(&color, nullptr));
    state.ApplyPendingLoadActions();
    ASSERT_EQ(m_Device->MipmapList().size(), 1u);
    // A copy, used merely as a second entry with a different address in the list checks below.
    RenderSurfaceGLES back = *state.BackBufferSet().color[0];
    state.ActivateSetKind(0);
    shim.Clear();
    state.ApplyPendingLoadActions();
    EXPECT_EQ(shim.Count("glGenerateMipmap"), 1u);
    EXPECT_TRUE(m_Device->MipmapList().empty());
    // The colour surface is added twice and removed once, and must be gone entirely: the list
    // holds raw pointers, so a leftover entry would outlive its surface.
    m_Device->AddToMipmapList(&color);
    m_Device->AddToMipmapList(&back);
    m_Device->AddToMipmapList(&color);
    m_Device->RemoveFromMipmapList(&color);
    EXPECT_EQ(m_Device->MipmapList(), std::vector<RenderSurfaceGLES*>{&back});
    m_Device->RemoveFromMipmapList(&back);

    // Copies need framebuffer blits; the bindings are put back.
    const uint32_t source = state.GetOrCreateFramebufferForColor(&color);
    RenderSurfaceGLES copy = ColorTexture(22, 2, 16);
    const uint32_t destination = state.GetOrCreateFramebufferForColor(&copy);
    for (bool blits : {false, true})
    {
        SCOPED_TRACE(blits);
        m_GL->Caps().hasFramebufferBlit = blits;
        // Read afresh in each round, as the copy has to restore whatever was bound just before it.
        const uint32_t draw = T().GetBoundFramebuffer(0), read = T().GetBoundFramebuffer(1);
        shim.Clear();
        T().CopyFramebuffer(source, 3, destination, 16, 16, 0);
        EXPECT_EQ(shim.Count("glBlitFramebuffer"), blits ? 1u : 0u);
        if (!blits)
        {
            // Without blit support the copy must give up before touching GL at all, bindings
            // included.
            EXPECT_TRUE(shim.Calls().empty());
        }
        EXPECT_EQ(T().GetBoundFramebuffer(0), draw);
        EXPECT_EQ(T().GetBoundFramebuffer(1), read);
    }
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesBlitterPixels, QuadrantsThroughFullscreenAndRectBlits)
{
    constexpr int32_t kSize = kQuadrantSize;
    const auto& quadrant = kQuadrants;
    const std::vector<uint8_t> image = QuadrantImage();

    // The returned surface is dropped on purpose: the source is only sampled, and for that its
    // registered ID is enough.
    ColorTexture(1, 2, kSize);
    const uint32_t sourceName = m_Device->FindTexture(1);
    T().UploadTextureLevel(sourceName, 2, 0, kRowRGBA8, 0, kSize, kSize, 1, (int32_t)image.size(),
                           image.data());
    T().BindTextureOnUnit(0, sourceName, 2);
    T().SetTextureParams(2, 0, 1, 0, false, -1, 0.0f, 0);

    RenderSurfaceGLES target = ColorTexture(2, 2, kSize);
    FramebufferStateGLES& state = FB();
    state.ActivateSet(Set(&target, nullptr));
    state.ApplyPendingLoadActions();
    BlitterGLES& blitter = state.GetBlitter();
    ASSERT_NE(blitter.Program(), 0u);

    // Source and target are both 64 x 64, so texels map one to one and the bytes can be compared
    // exactly. The alpha of 128 in the last quadrant would change the result if blending were on.
    blitter.BlitFullscreen(*m_Device, 1);
    std::vector<uint8_t> pixels = ReadPixels(state.ActiveFramebuffer(), kSize);
    EXPECT_EQ(pixels, image);

    // The top right quadrant into a 16 x 16 rectangle of a cleared target.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    state.Clear(1, black, 1.0f, 0);
    const RectGLES inner{8, 8, 16, 16};
    ASSERT_TRUE(blitter.BlitRect(*m_Device, state, kSize, kSize, 1, RectGLES{32, 32, 32, 32}, inner));
    // The pointer leads into the blitter, so it shows the values of the latest blit and is read
    // again further down. Here the source offset 32 and size 32 over a texture of 64 give 0.5 four
    // times.
    const float* uv = blitter.LastUVOffsetAndScale();
    EXPECT_EQ((std::array<float, 4>{uv[0], uv[1], uv[2], uv[3]}),
              (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));
    pixels = ReadPixels(state.ActiveFramebuffer(), kSize);
    // Mismatched bytes are counted and checked once, so a wrong picture gives one failure instead
    // of up to 16384.
    int32_t wrong = 0;
    for (int32_t y = 0; y < kSize; ++y)
        for (int32_t x = 0; x < kSize; ++x)
        {
            // The rectangle is half open: columns and rows 8 to 23 belong to it, 24 no longer
            // does.
            const bool inside =
                x >= inner.x && x < inner.x + inner.width && y >= inner.y && y < inner.y + inner.height;
            const std::array<uint8_t, 4> expected =
                inside ? quadrant[3] : std::array<uint8_t, 4>{0, 0, 0, 255};
            for (int32_t k = 0; k < 4; ++k)
                wrong += pixels[(size_t)(y * kSize + x) * 4 + k] != expected[k];
        }
    EXPECT_EQ(wrong, 0);
    // The viewport is back to the whole target.
    GLint viewport[4] = {};
    T().glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::array<GLint, 4>{0, 0, kSize, kSize}));

    // A texture size of 0 is refused and draws nothing.
    {
        objects_test::LogCapture log;
        for (const auto& size : {std::array<int32_t, 2>{0, kSize}, std::array<int32_t, 2>{kSize, 0},
                                 std::array<int32_t, 2>{-4, kSize}})
            EXPECT_FALSE(blitter.BlitRect(*m_Device, state, size[0], size[1], 1, RectGLES{0, 0, 32, 32},
                                          RectGLES{0, 0, kSize, kSize}));
        EXPECT_EQ(log.Count("texture size must be positive"), 3u);
        // Compared with the picture read before the refused calls, so a partial draw would show.
        EXPECT_EQ(ReadPixels(state.ActiveFramebuffer(), kSize), pixels);
    }

    // Texture coordinates of a source rectangle: (0, 0, 256, 128) of 512 x 512.
    ASSERT_TRUE(
        blitter.BlitRect(*m_Device, state, 512, 512, 1, RectGLES{0, 0, 256, 128}, RectGLES{0, 0, 4, 4}));
    // 256 / 512 = 0.5 and 128 / 512 = 0.25. The texture itself is 64 wide; the coordinates come
    // from the size passed in, not from the GL object.
    EXPECT_EQ((std::array<float, 4>{uv[0], uv[1], uv[2], uv[3]}),
              (std::array<float, 4>{0.0f, 0.0f, 0.5f, 0.25f}));
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesBlitterPixelsES20, FullscreenWithTheLevelOneShaders)
{
    ColorTexture(1, 2, kQuadrantSize);
    const std::vector<uint8_t> image = QuadrantImage();
    const uint32_t sourceName = m_Device->FindTexture(1);
    T().UploadTextureLevel(sourceName, 2, 0, kRowRGBA8, 0, kQuadrantSize, kQuadrantSize, 1,
                           (int32_t)image.size(), image.data());
    T().BindTextureOnUnit(0, sourceName, 2);
    T().SetTextureParams(2, 0, 1, 0, false, -1, 0.0f, 0);
    RenderSurfaceGLES target = ColorTexture(2, 2, kQuadrantSize);
    FramebufferStateGLES& state = FB();
    state.ActivateSet(Set(&target, nullptr));
    state.ApplyPendingLoadActions();
    BlitterGLES& blitter = state.GetBlitter();
    ASSERT_NE(blitter.Program(), 0u);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the source begins with this text.
    EXPECT_EQ(BlitterGLES::VertexSource(kContextLevelES20).rfind("\n#define ATTRIBUTE_IN attribute\n", 0),
              0u);
    blitter.BlitFullscreen(*m_Device, 1);
    // Without separate targets the read binding is also the draw binding; reading the active
    // framebuffer leaves it bound as it was.
    EXPECT_EQ(ReadPixels(state.ActiveFramebuffer(), kQuadrantSize), image);
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
}
