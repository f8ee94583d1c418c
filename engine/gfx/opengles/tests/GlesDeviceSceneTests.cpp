// The OpenGL ES device end to end on the software rasteriser: a lit, textured, indexed cube with a blended
// quad over it, depth-tested, drawn through hand-written GLSL into a 64 x 64 render texture, grabbed into a
// second one and read back, against a stored PNG.
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/opengles/CapsGLES.h"
#include "engine/gfx/opengles/GfxDeviceGLES.h"
#include "engine/gfx/opengles/GlslGpuProgramGLES.h"
#include "engine/gfx/opengles/tests/GlesSceneSupport.h"
#include "engine/shaders/GpuProgramParameters.h"
#include "tools/imagediff/ImageDiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace gles_test;

namespace
{
// Drawing and comparing are separate steps: the assertion on `ok` ends the test with the scene's
// own error text, so a failed build or draw isn't reported as an image mismatch.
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
    // The capabilities are a global record rather than part of `device`, so this is read only
    // after Init has succeeded.
    EXPECT_TRUE(GetGraphicsCaps().usesMinusOneToOneDepth);
    EXPECT_TRUE(device.HandleInvalidState());
    EXPECT_EQ(device.GetRenderSurfaceSize(true), (int32_t)sizeof(SurfaceRecordGLES));
}

TEST(GlesDeviceScene, ReadbackRefusesARectangleOutsideTheTarget)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    // Four bytes for each pixel of the full 64 x 64 target. The largest rectangle refused below,
    // 65 x 1, would need just 260 bytes, so the buffer's size can't be the reason for a refusal.
    std::vector<uint8_t> pixels(64 * 64 * 4);
    EXPECT_TRUE(device.ReadbackImage(0, 0, 64, 64, pixels.data()));
    // One rectangle for each way to fail: a negative x or y, a right or bottom edge past the
    // target (61 + 4 = 65, one more than 64), a width larger than the target, and an empty width
    // even though its origin is inside.
    const struct
    {
        int32_t x, y, w, h;
    } outside[] = {{-1, 0, 4, 4}, {0, -1, 4, 4}, {61, 0, 4, 4}, {0, 61, 4, 4}, {0, 0, 65, 1}, {0, 0, 0, 4}};
    for (const auto& r : outside)
        EXPECT_FALSE(device.ReadbackImage(r.x, r.y, r.w, r.h, pixels.data()))
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

// Equal descriptions must give the same pointer, so callers can compare states by address. One
// differing byte gives a different object, which means code that wants sharing has to fill
// reserved bytes the same way every time.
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
    // Level 0 takes 8 * 8 * 4 = 256 bytes and level 1 takes 4 * 4 * 4 = 64, so this buffer of 319
    // bytes is one short.
    std::vector<uint8_t> data(8 * 8 * 4 + 4 * 4 * 4 - 1); // two levels need 320 bytes
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 8, 8, 4, 2, 0, 0, 0);
    // A refused upload leaves no record behind, not even one holding the level that would have
    // fitted.
    EXPECT_EQ(device.FindTextureRecord(texture), nullptr);
    // The 320th byte makes the identical call succeed on the same ID, which pins the limit exactly
    // and shows that a refusal doesn't use up the ID.
    data.push_back(0);
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 8, 8, 4, 2, 0, 0, 0);
    const TextureRecordGLES* record = device.FindTextureRecord(texture);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->width, 8);
    EXPECT_EQ(record->mipCount, 2);
    device.DeleteTexture(texture);
}

TEST(GlesDeviceScene, SamplerParamsFollowTheCallersFlags)
{
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    const TextureID texture = device.CreateTextureID();
    std::vector<uint8_t> data(8 * 8 * 4 + 4 * 4 * 4);
    device.UploadTexture2D(texture, 2, data.data(), data.size(), 8, 8, 4, 2, 0, 0, 0);
    ASSERT_NE(device.FindTextureRecord(texture), nullptr);
    FunctionTableGLES& gl = device.Api();
    // Without the sRGB decode extension GL_TEXTURE_SRGB_DECODE_EXT is not a valid parameter name
    // and the query would raise a GL error, so the `decode` column is checked only where the
    // device has it.
    const bool decodeControl = gl.GetCaps().hasSRGBDecode;
    // One call of SetTextureParams with the GL values expected after it; `name` labels a failing
    // row.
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
    // The order of the rows matters, because they share one texture and its parameters persist.
    // The third row expects the GL_COMPARE_REF_TO_TEXTURE set by the second; run straight after
    // the first, it would find GL_NONE.
    for (const Case& c : cases)
    {
        GfxTextureSamplerParams params;
        // The filter is the same in every row, so the change from GL_LINEAR to
        // GL_LINEAR_MIPMAP_LINEAR comes from kSamplerHasMipMaps alone.
        params.filter = 2;
        params.flags = c.flags;
        device.SetTextureParams(texture, 2, params);
        GLint value = 0;
        // GL answers for the texture bound to the active unit, so these queries rely on
        // SetTextureParams leaving `texture` bound there.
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
