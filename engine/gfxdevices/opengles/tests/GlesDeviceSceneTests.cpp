// The OpenGL ES device end to end on the software rasteriser: a lit, textured, indexed cube with a blended
// quad over it, depth-tested, drawn through hand-written GLSL into a 64 x 64 render texture, grabbed into a
// second one and read back, against a stored PNG.
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesSceneSupport.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "tools/imagediff/ImageDiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace gles_test;

namespace
{
// DrawScene reports problems through its result, so its error text is shown before any image is
// compared; a scene that failed to draw would otherwise appear as a mere image difference.
TEST(GlesDeviceScene, LitCubeWithBlendedQuadMatchesTheStoredImage)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    SceneResult result = DrawScene(device);
    ASSERT_TRUE(result.ok) << result.error;
    CompareWithGolden(result.image, "GlesDeviceScene.png", 2, 0.1);
}

TEST(GlesDeviceScene, TheDeviceReportsItsLevelAndType)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES31AEP));
    EXPECT_EQ(device.GetContextLevel(), kContextLevelES31AEP);
    EXPECT_EQ(device.GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_TRUE(GetGraphicsCaps().usesMinusOneToOneDepth);
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(device.GetRenderSurfaceSize(true), (int32_t)sizeof(SurfaceRecordGLES));
}

// The full 64 x 64 rectangle must succeed first, which shows that the refusals below come from the
// rectangles and not from the device or the target.
TEST(GlesDeviceScene, ReadbackRefusesARectangleOutsideTheTarget)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    std::vector<uint8_t> pixels(64 * 64 * 4);
    EXPECT_TRUE(device.ReadbackImage(0, 0, 64, 64, pixels.data()));
    const struct
    {
        // Each rectangle breaks one limit: a negative origin, an end one past the edge (61 + 4 =
        // 65), a width of 65, and an empty width. All would fit in the pixel buffer, so its size
        // plays no part.
        int32_t x, y, w, h;
    } outside[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {61, 0, 4, 4}, {0, 61, 4, 4}, {0, 0, 65, 1}, {0, 0, 0, 4}};
    for (const auto& r : outside)
        EXPECT_FALSE(device.ReadbackImage(r.x, r.y, r.w, r.h, pixels.data()))
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

// A shell's anti-aliased main display: the back buffer is a framebuffer of 4-sample colour and depth
// renderbuffers, made with the device's context current, as the shell makes one for a quality level with
// anti-aliasing at OpenGL ES 3.
constexpr int32_t kShellSize = 32;
// Has the signature the device options expect, and returns the three GL names and the size through
// its pointers. The device calls it with its context current, which every GL call here needs.
bool MultisampledShellBackBuffer(uint32_t* framebuffer, uint32_t* color, uint32_t* depth, int32_t* width,
                                 int32_t* height)
{
    // The entry points are static, so they are looked up on the first call and reused after that.
    static auto genRenderbuffers =
        reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(LoadGLFunction("glGenRenderbuffers"));
    static auto bindRenderbuffer =
        reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(LoadGLFunction("glBindRenderbuffer"));
    static auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(
        LoadGLFunction("glRenderbufferStorageMultisample"));
    static auto genFramebuffers =
        reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(LoadGLFunction("glGenFramebuffers"));
    static auto bindFramebuffer =
        reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(LoadGLFunction("glBindFramebuffer"));
    static auto attach =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(LoadGLFunction("glFramebufferRenderbuffer"));
    GLuint names[2] = {0, 0};
    genRenderbuffers(2, names);
    bindRenderbuffer(GL_RENDERBUFFER, names[0]);
    // Colour and depth both get 4 samples; GL treats a framebuffer whose renderbuffers differ in
    // sample count as incomplete.
    storage(GL_RENDERBUFFER, 4, GL_RGBA8, kShellSize, kShellSize);
    bindRenderbuffer(GL_RENDERBUFFER, names[1]);
    storage(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, kShellSize, kShellSize);
    GLuint fb = 0;
    genFramebuffers(1, &fb);
    bindFramebuffer(GL_FRAMEBUFFER, fb);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, names[0]);
    // The format packs depth and stencil together, so one attachment serves both and a single name
    // is returned as the depth buffer.
    attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, names[1]);
    // Leaves no trace of the set-up in the framebuffer binding.
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    *framebuffer = fb;
    *color = names[0];
    *depth = names[1];
    *width = *height = kShellSize;
    return true;
}

// Global because the frame callback is a plain function; the test clears it first, so an old frame
// can't pass for a new one.
std::vector<uint8_t> g_HandedFrame;
// Copies the pixels into storage of its own, four bytes each, so the test can look at them after
// the callback has returned. A null pointer leaves the last kept frame as it was.
void KeepHandedFrame(const uint8_t* rgba, int32_t width, int32_t height, void*)
{
    if (rgba != nullptr)
        g_HandedFrame.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

// The frame sink and the read of the presented frame get the frame's colours from a multisampled back
// buffer, which GL does not read directly.
TEST(GlesDeviceScene, AMultisampledShellBackBufferIsReadResolved)
{
    GfxDeviceGLESOptions options;
    options.shellBackBuffer = &MultisampledShellBackBuffer;
    options.presentedFrame = &KeepHandedFrame;
    // The options are global and have to be in place before Init, which makes the back buffer.
    // They are reset at the end, after the inner scope has destroyed the device, so later tests
    // get the defaults.
    SetGfxDeviceGLESOptions(options);
    g_HandedFrame.clear();
    {
        GfxDeviceGLES device;
        ASSERT_TRUE(device.Init(kContextLevelES30));
        ASSERT_EQ(device.BackBufferWidth(), kShellSize);
        device.BeginFrame();
        // 0.5 lies between two byte values (127.5), so green is compared with a tolerance of 1,
        // while the exact 0 and 1 channels are not.
        const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        device.Clear(kGfxClearAll, orange, 1.0f, 0);
        device.EndFrame();
        device.PresentFrame();
        // 32 x 32 x 4 = 4096 bytes, delivered by PresentFrame through KeepHandedFrame.
        ASSERT_EQ(g_HandedFrame.size(), static_cast<size_t>(kShellSize * kShellSize * 4));
        uint8_t centre[4] = {0, 0, 0, 0};
        EXPECT_TRUE(device.ReadPresentedFrame(kShellSize / 2, kShellSize / 2, 1, 1, centre));
        // The byte offset of the pixel at 16, 16: (16 * 32 + 16) * 4 = 2112.
        const size_t middle = (static_cast<size_t>(kShellSize / 2) * kShellSize + kShellSize / 2) * 4;
        // Checks the frame's first and middle pixels from the sink, and the one read back
        // separately. The clear is uniform, so row order doesn't matter.
        for (const uint8_t* pixel : {g_HandedFrame.data(), g_HandedFrame.data() + middle, centre})
        {
            EXPECT_EQ(pixel[0], 255);
            EXPECT_NEAR(pixel[1], 128, 1);
            EXPECT_EQ(pixel[2], 0);
            EXPECT_EQ(pixel[3], 255);
        }
    }
    SetGfxDeviceGLESOptions(GfxDeviceGLESOptions());
}

// Equal descriptions must return the same object, so callers can compare states by pointer; a
// difference in any one field must give another.
TEST(GlesDeviceScene, StateObjectsAreDeduplicatedByEveryByte)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    GfxBlendState blend;
    blend.srcBlend = 5;
    blend.dstBlend = 10;
    DeviceBlendState* a = device.CreateBlendState(blend);
    EXPECT_EQ(device.CreateBlendState(blend), a);
    GfxBlendState other = blend;
    other.alphaToMask = 1;
    EXPECT_NE(device.CreateBlendState(other), a);
    GfxStencilState stencil;
    GfxStencilState padded = stencil;
    padded.padding = 7; // a reserved byte still makes another object
    EXPECT_NE(device.CreateStencilState(stencil), device.CreateStencilState(padded));
    GfxDepthState depth{1, 4};
    EXPECT_EQ(device.CreateDepthState(depth), device.CreateDepthState(depth));
}

TEST(GlesDeviceScene, ShortTextureDataIsRefused)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    const TextureID texture = device.CreateTextureID();
    // Level 0 takes 8 x 8 x 4 = 256 bytes and level 1 takes 4 x 4 x 4 = 64, so this is one byte
    // short at 319.
    std::vector<uint8_t> data(8 * 8 * 4 + 4 * 4 * 4 - 1); // two levels need 320 bytes
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 8, 8, 4, 2, 0, 0, 0);
    // A refused upload must leave no record at all, not one with just the first level.
    EXPECT_EQ(device.FindTextureRecord(texture), nullptr);
    // The missing byte makes it exactly 320, and the same ID must now be accepted: the refusal
    // didn't spoil it.
    data.push_back(0);
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 8, 8, 4, 2, 0, 0, 0);
    const TextureRecordGLES* record = device.FindTextureRecord(texture);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 8);
    EXPECT_EQ(record->mipCount, 2);
    device.DeleteTexture(texture);
}

// Applies several flag sets to one texture and asks GL itself what was set, rather than the
// device's own records.
TEST(GlesDeviceScene, SamplerParamsFollowTheCallersFlags)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    const TextureID texture = device.CreateTextureID();
    std::vector<uint8_t> data(8 * 8 * 4 + 4 * 4 * 4);
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 8, 8, 4, 2, 0, 0, 0);
    ASSERT_NE(device.FindTextureRecord(texture), nullptr);
    FunctionTableGLES& gl = device.Api();
    // The sRGB decode parameter exists only with its extension; querying it without that would
    // raise a GL error, so those checks are conditional.
    const bool decodeControl = gl.GetCaps().hasSRGBDecode;
    struct Case
    {
        const char* name;
        uint32_t flags;
        GLint minFilter, compareMode, decode;
    };
    // Trilinear on a texture with two levels; mode 2 leaves the compare mode as the case before set it.
    const Case cases[] = {
        {"no mip maps asked for: bilinear", 1u << kSamplerShadowModeShift, GL_LINEAR, GL_NONE, GL_SKIP_DECODE_EXT},
        {"mip maps, compare depths", kSamplerHasMipMaps, GL_LINEAR_MIPMAP_LINEAR, GL_COMPARE_REF_TO_TEXTURE,
         GL_SKIP_DECODE_EXT},
        {"sRGB read, compare left alone", kSamplerHasMipMaps | kSamplerSRGB | (2u << kSamplerShadowModeShift),
         GL_LINEAR_MIPMAP_LINEAR, GL_COMPARE_REF_TO_TEXTURE, GL_DECODE_EXT},
    };
    for (const Case& c : cases)
    {
        GfxTextureSamplerParams params;
        params.filter = 2;
        params.flags = c.flags;
        device.SetTextureParams(texture, 2, params);
        GLint value = 0;
        // GL answers for the texture bound to the active unit, so these queries rely on
        // SetTextureParams having left this one bound.
        gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, c.minFilter) << c.name;
        gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &value);
        EXPECT_EQ(value, c.compareMode) << c.name;
        if (decodeControl)
        {
            gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, &value);
            EXPECT_EQ(value, c.decode) << c.name;
        }
    }
    device.DeleteTexture(texture);
}
} // namespace
