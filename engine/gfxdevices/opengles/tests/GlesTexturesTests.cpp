// The format table and its bounded maps, texture allocation and uploads, deletion across units and the
// device-facing unit and sampler binds, through the recording shim on a real context.
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FormatsGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

using namespace gles_test;

namespace
{
// Shared fixture for the tests below. It makes no context in SetUp, because each test picks its
// own level and storage support through Start, which has to run before T() or Formats(), as both
// go through m_GL.
class GlesTextures : public ::testing::Test
{
protected:
    // The API passed to the context is ES 3 at whatever level is asked. With kContextLevelES20 the
    // table takes its ES 2.0 paths while the driver underneath is still asked for ES 3.
    void Start(ContextLevelGLES level, bool storage)
    {
        GraphicsCapsGLES caps = FullCapsES3();
        caps.level = level;
        caps.hasTextureStorage = storage;
        caps.hasComputeShader = true; // fixed samplers are bound only then
        caps.hasSRGB = true;
        m_GL = std::make_unique<GlesTestContext>(gles::kAPIOpenGLES3, level, caps);
        ASSERT_TRUE(m_GL->Ok()) << m_GL->Error();
        // Done before a test attaches its RecordingShim, so the calls made here stay out of the
        // recorded lists.
        m_GL->Table().ResetState();
    }
    // Runs after the test body's locals are gone, so a shim attached to the table ends before the
    // context does, even when an ASSERT leaves the body early.
    void TearDown() override { m_GL.reset(); }
    FunctionTableGLES& T() { return m_GL->Table(); }
    const FormatTableGLES& Formats() { return T().Translate().formats; }
    // Drops GL errors of formats the software driver lacks.
    void DrainErrors()
    {
        // glGetError hands back and clears one pending error at a time, so it is asked until none
        // is left.
        while (T().glGetError() != GL_NO_ERROR)
        {
        }
    }
    std::unique_ptr<GlesTestContext> m_GL;
};

// A global, because a plain GL entry point has no argument through which a test could pass the
// value.
GLint g_FakeTile = 0;
// Ignores what is asked and writes one integer, so the tile width and height come out equal.
void GL_APIENTRY FakeInternalformativ(GLenum, GLenum, GLenum, GLsizei, GLint* params)
{
    *params = g_FakeTile;
}
} // namespace

TEST_F(GlesTextures, MapsAreBoundedAndTwinsFollowTheTable)
{
    Start(kContextLevelES30, true);
    const FormatTableGLES& f = Formats();
    EXPECT_EQ(f.FormatRow(3).internalFormat, (uint32_t)GL_RGBA8);
    // Row 73 is the last that holds a format. One past it, or a negative row, gives an entry with
    // internal format 0 instead of a read outside the table.
    EXPECT_EQ(f.FormatRow(74).internalFormat, 0u);
    EXPECT_EQ(f.FormatRow(-1).internalFormat, 0u);
    EXPECT_EQ(f.FormatRow(73).internalFormat, (uint32_t)GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR);
    EXPECT_EQ(f.FormatRow(52).flags, (uint32_t)(kFormatCompressed | kFormatBlock4x4 | kFormatImmutable));
    EXPECT_EQ(f.FormatRow(50).internalFormat, (uint32_t)GL_COMPRESSED_RGB8_ETC2);
    EXPECT_TRUE(IsDepthStencilFormat(f.FormatRow(31)));
    EXPECT_TRUE(IsFloatOrHalfFormat(f.FormatRow(21)));
    EXPECT_TRUE(IsIntegerFormat(f.FormatRow(28)));

    EXPECT_EQ(f.TextureFormatRow(4, true), 4);
    EXPECT_EQ(f.TextureFormatRow(7, true), 15);
    EXPECT_EQ(f.TextureFormatRow(10, true), 35);
    // An unmapped code inside the map gives -1. That differs from code 23 further down, which lies
    // past the map's end and gives row 0.
    EXPECT_EQ(f.RenderTextureFormatRow(21, false), -1);
    EXPECT_EQ(f.RenderTextureFormatRow(0, true), 4);
    EXPECT_EQ(f.DepthFormatRow(2), 31);
    EXPECT_EQ(FormatTableGLES::FormatRowFromInternalFormat(GL_DEPTH24_STENCIL8), 31);
    EXPECT_EQ(FormatTableGLES::FormatRowFromInternalFormat(GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR), 67);
    // An internal format the table does not know falls back to row 3, the GL_RGBA8 row checked
    // above, and not to row 0.
    EXPECT_EQ(FormatTableGLES::FormatRowFromInternalFormat(0x1234), 3);

    // Codes from files outside the maps give row 0 and one error each.
    objects_test::LogCapture log;
    struct Case
    {
        // A plain function pointer is enough since the lambdas capture nothing; it lets three maps
        // with different signatures share one loop.
        int32_t (*lookup)(const FormatTableGLES&, int32_t);
        int32_t code;
    };
    const Case cases[] = {
        {[](const FormatTableGLES& t, int32_t c) { return t.TextureFormatRow(c, false); }, 62},
        {[](const FormatTableGLES& t, int32_t c) { return t.TextureFormatRow(c, true); }, -5},
        {[](const FormatTableGLES& t, int32_t c) { return t.RenderTextureFormatRow(c, false); }, 23},
        {[](const FormatTableGLES& t, int32_t c) { return t.DepthFormatRow(c); }, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.lookup(f, c.code), 0) << c.code;
        // The repeat must give row 0 again without a new message: four cases looked up twice are
        // eight lookups, yet four errors are counted.
        EXPECT_EQ(c.lookup(f, c.code), 0) << c.code;
    }
    EXPECT_EQ(log.Count("out of range"), 4u);
    // Kept after the count, since 99 is outside the map too and a message for it would not belong
    // to the four.
    EXPECT_EQ(f.TextureFormatDesc(99, false).internalFormat, 0u);

    uint32_t swizzle[4];
    SwizzlePreset(8, swizzle);
    EXPECT_EQ(swizzle[0], (uint32_t)GL_ALPHA);
    EXPECT_EQ(swizzle[3], (uint32_t)GL_BLUE);
    // Slot 0 still holds GL_ALPHA from preset 8, so finding GL_RED shows that an unknown preset
    // writes the array instead of leaving it as it was.
    SwizzlePreset(42, swizzle);
    EXPECT_EQ(swizzle[0], (uint32_t)GL_RED);
}

TEST_F(GlesTextures, AllocatedLevelsFollowTheBlockSize)
{
    Start(kContextLevelES30, false);
    struct Case
    {
        int32_t row, dimension, mips, expected;
    };
    // Of ten levels asked for, row 52 keeps 8, row 42 keeps 7 (6 with dimension 4), row 40 keeps
    // 6, and uncompressed row 3 keeps all ten. The last two cases show the floor: row 40 drops
    // four levels, so 4 - 4 would be 0, but one level remains.
    const Case cases[] = {{52, 2, 10, 8}, {42, 2, 10, 7}, {42, 4, 10, 6}, {40, 2, 10, 6},
                          {3, 2, 10, 10}, {52, 2, 1, 1},  {40, 2, 4, 1}};
    for (const Case& c : cases)
    {
        uint32_t name = T().GenTexture();
        // The returned count is what is tested, not whether the driver took the format; errors are
        // drained before the next case.
        EXPECT_EQ(T().AllocateTexture(name, c.dimension, c.row, c.mips, 256, 256, 1), c.expected) << c.row;
        T().DeleteTexture(name);
        DrainErrors();
    }
}

TEST_F(GlesTextures, ES20AllocatesWithThePixelFormatAndImmutableTexturesStay)
{
    Start(kContextLevelES20, false);
    RecordingShim shim(T());
    uint32_t name = T().GenTexture();
    shim.Clear();
    EXPECT_EQ(T().AllocateTexture(name, 2, 3, 1, 4, 4, 1), 1);
    // ES 2.0 wants the internal format to equal the pixel format, so unsized GL_RGBA is expected
    // here although row 3 holds GL_RGBA8. The null pointer reserves the level without filling it.
    EXPECT_EQ(std::count(shim.Calls().begin(), shim.Calls().end(),
                         Call("glTexImage2D", GL_TEXTURE_2D, 0, (GLint)GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                              nullptr)),
              1);
    T().DeleteTexture(name);
}

TEST_F(GlesTextures, ImmutableTexturesAreLeftAloneAndUploadsReadBack)
{
    Start(kContextLevelES30, true);
    RecordingShim shim(T());
    uint32_t name = T().CreateTexture(2, 3, 1, 2, 2, 1);
    EXPECT_EQ(shim.Count("glTexStorage2D"), 1u);
    shim.Clear();
    // Storage made by glTexStorage2D cannot be allocated again. Asking for three levels of a
    // one-level texture returns the 3 that was asked for, and the calls counted below show one
    // query and no new storage or parameters.
    EXPECT_EQ(T().AllocateTexture(name, 2, 3, 3, 2, 2, 1), 3);
    EXPECT_EQ(shim.Count("glTexStorage2D"), 0u);
    EXPECT_EQ(shim.Count("glTexParameteri"), 0u);
    EXPECT_EQ(shim.Count("glGetTexParameteriv"), 1u);

    // Level upload into the storage, read back through a framebuffer.
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    T().UploadTextureLevel(name, 2, 0, 3, 0, 2, 2, 1, sizeof(pixels), pixels);
    const uint8_t region[4] = {10, 20, 30, 40};
    // Replaces the single texel at x 1, y 1. In the 2x2 readback it starts at byte (1 * 2 + 1) * 4
    // = 12, which is why the comparison is split there.
    T().UploadTextureRegion(name, 2, 3, 0, 1, 1, 0, 1, 1, 1, sizeof(region), region);
    GLuint fbo = 0;
    T().glGenFramebuffers(1, &fbo);
    T().BindFramebufferTarget(GL_FRAMEBUFFER, fbo);
    T().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    ASSERT_EQ(T().glCheckFramebufferStatus(GL_FRAMEBUFFER), (GLenum)GL_FRAMEBUFFER_COMPLETE);
    uint8_t read[16] = {};
    T().glReadPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, read);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 12), std::vector<uint8_t>(pixels, pixels + 12));
    EXPECT_EQ(std::vector<uint8_t>(read + 12, read + 16), std::vector<uint8_t>(region, region + 4));
    T().BindFramebufferTarget(GL_FRAMEBUFFER, 0);
    T().glDeleteFramebuffers(1, &fbo);
    T().DeleteTexture(name);
    // DeleteTexture takes the name by reference and overwrites it, so the caller is not left with
    // a stale name.
    EXPECT_EQ(name, kInvalidNameGLES);
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesTextures, DeleteUnbindsEveryUnitAndKeepsTheActiveOne)
{
    Start(kContextLevelES30, true);
    uint32_t name = T().CreateTexture(2, 3, 1, 4, 4, 1);
    T().BindTextureOnUnit(0, name, 2);
    T().BindTextureOnUnit(3, name, 2);
    // A third unit is made active, so clearing units 0 and 3 means switching away from 5 and
    // coming back.
    T().ActivateTextureUnit(5);
    RecordingShim shim(T());
    T().DeleteTexture(name);
    // rfind with position 0 is a prefix test. The delete has to be the last call, so the unbinds
    // and the return to unit 5 come before it.
    EXPECT_EQ(shim.Calls().back().rfind("glDeleteTextures(", 0), 0u);
    EXPECT_EQ(shim.Count("glBindTexture"), 2u);
    EXPECT_EQ(T().Cache().unitTexture[0], 0u);
    EXPECT_EQ(T().Cache().unitTexture[3], 0u);
    EXPECT_EQ(T().Cache().activeUnit, 5u);
    GLint active = 0;
    // Asks the driver as well, since a cache that says 5 proves nothing if the context was left on
    // another unit.
    T().glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0 + 5);
}

TEST_F(GlesTextures, FixedSamplerMadeOnceAndBoundOnce)
{
    Start(kContextLevelES30, true);
    DeviceStateGLES state;
    // The state is a bare local, so it is reset before the first bind reads its units and
    // samplers.
    ResetDeviceTextureState(T(), state);
    uint32_t name = T().CreateTexture(2, 3, 1, 4, 4, 1);
    // Attached after CreateTexture, so a bind made while creating the texture is not counted with
    // those below.
    RecordingShim shim(T());
    T().BindTextureForUnit(state, name, 2, 1, 2);
    T().BindTextureForUnit(state, name, 2, 1, 2);
    EXPECT_EQ(shim.Count("glGenSamplers"), 1u);
    EXPECT_EQ(shim.Count("glBindSampler"), 1u);
    EXPECT_EQ(shim.Count("glBindTexture"), 1u);
    // Unit 1 was bound, and the value is one past the highest unit used: 1 + 1 = 2.
    EXPECT_EQ(state.unitsInUse, 2);
    // Kind 2 is point filtering with repeat.
    EXPECT_EQ(std::count(shim.Calls().begin(), shim.Calls().end(),
                         Call("glSamplerParameteri", state.fixedSamplers[2], GL_TEXTURE_WRAP_S, (GLint)GL_REPEAT)),
              1);
    EXPECT_EQ(std::count(shim.Calls().begin(), shim.Calls().end(),
                         Call("glSamplerParameteri", state.fixedSamplers[2], GL_TEXTURE_MAG_FILTER, (GLint)GL_NEAREST)),
              1);
    // The sampler was made on first use and is kept in the local state, so the test deletes it
    // itself while the context still exists.
    T().DeleteSampler(state.fixedSamplers[2]);
    T().DeleteTexture(name);
}

TEST_F(GlesTextures, SparseSizeCheckAndCompressedVolumesWithoutStorage)
{
    Start(kContextLevelES30, false);
    objects_test::LogCapture log;
    {
        RecordingShim shim(T());
        T().glGetInternalformativ = &FakeInternalformativ;
        // A fixed tile makes the result independent of the driver: 512 is two tiles, but 1000 is
        // three tiles and 232 over, so the width alone causes the refusal.
        g_FakeTile = 256;
        int32_t tw = 0, th = 0;
        EXPECT_FALSE(T().CreateSparseTexture(2, 3, 1, 1000, 512, tw, th, 0));
        // The tile size is handed back even though creation failed.
        EXPECT_EQ(tw, 256);
        EXPECT_EQ(log.CountExact("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format "
                                 "is 256x256; trying to create texture of size 1000x512"),
                  1u);
        EXPECT_EQ(shim.Count("glTexStorage2D"), 0u);
    }

    // A compressed 2D array without immutable storage: reported, nothing allocated.
    uint32_t name = T().GenTexture();
    RecordingShim shim(T());
    // The result is 1 although nothing is allocated, so the returned level count does not tell
    // success; the log message does.
    EXPECT_EQ(T().AllocateTexture(name, 5, 56, 1, 16, 16, 4), 1);
    EXPECT_EQ(shim.Count("glCompressedTexImage2D"), 0u);
    EXPECT_EQ(shim.Count("glTexImage3D"), 0u);
    EXPECT_EQ(log.Count("compressed 3D and 2D array textures need immutable storage"), 1u);
    T().DeleteTexture(name);
}

TEST_F(GlesTextures, ParametersAndSwizzleOnTheBoundTexture)
{
    Start(kContextLevelES30, true);
    T().GetCaps().hasShadowSamplers = true;
    uint32_t name = T().CreateTexture(2, 3, 3, 8, 8, 1);
    // SetTextureParams and SetTextureSwizzle take a dimension and no name, so they act on whatever
    // is bound to the active unit.
    T().BindTextureOnUnit(0, name, 2);
    RecordingShim shim(T());
    T().SetTextureParams(2, 2, 1, 0, true, 0, 0.0f, 0);
    const std::vector<std::string> expected = {
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (GLint)GL_CLAMP_TO_EDGE),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (GLint)GL_CLAMP_TO_EDGE),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, (GLint)GL_CLAMP_TO_EDGE),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, (GLint)GL_LINEAR),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLint)GL_LINEAR_MIPMAP_LINEAR),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, (GLint)GL_COMPARE_REF_TO_TEXTURE),
        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, (GLint)GL_LEQUAL),
    };
    // Comparing whole lists fixes the order and also fails on an extra call.
    EXPECT_EQ(shim.Calls(), expected);
    shim.Clear();
    // Preset 7 suits data kept in the red channel but meant as alpha: a texel with red 200 is
    // sampled as (0, 0, 0, 200).
    T().SetTextureSwizzle(2, 7);
    EXPECT_EQ(shim.Calls(),
              (std::vector<std::string>{Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, (GLint)GL_ZERO),
                                        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, (GLint)GL_ZERO),
                                        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, (GLint)GL_ZERO),
                                        Call("glTexParameteri", GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, (GLint)GL_RED)}));
    GLint swizzleA = 0;
    T().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, &swizzleA);
    EXPECT_EQ(swizzleA, GL_RED);
    EXPECT_EQ(T().glGetError(), (GLenum)GL_NO_ERROR);
    T().DeleteTexture(name);
}
