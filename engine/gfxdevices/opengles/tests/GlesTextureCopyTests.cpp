// Texture arrays and GPU copies on the OpenGL ES device: every layer of a 2D array is uploaded with its own
// bytes; copies of a whole texture, of one element and of a region land where they are asked to; pairs the
// device cannot copy are refused with their error and leave the destination as it was; a texture made
// outside the device is known by its ID until it is unregistered, and stays alive after that. A multisampled
// surface resolves into a texture; surfaces without colour or samples only warn.
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/objects/tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Texture format numbers as the upload calls take them. The render-texture formats further down
// are numbered separately: kARGB32 is 0 there.
constexpr int32_t kRGBA32 = 4;
constexpr int32_t kRGB565 = 7;
constexpr int32_t kEdge = 4;

// Tightly packed RGBA with alpha fixed at 255, so a comparison with it also demands opaque texels.
// 16 texels give 64 bytes.
std::vector<uint8_t> Solid(uint8_t r, uint8_t g, uint8_t b, int32_t texels)
{
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < texels; ++i)
        bytes.insert(bytes.end(), {r, g, b, 255});
    return bytes;
}

// Mip 0 of a 2D texture, or one layer of a 2D array (layer >= 0), read back as RGBA through a framebuffer:
// bytes (GL_UNSIGNED_BYTE) or floats (GL_FLOAT).
template <class Texel>
std::vector<Texel> ReadTexels(GfxDeviceGLES& device, TextureID texture, int32_t layer, GLenum type)
{
    // An ID without a record gives an empty vector, and so does an incomplete framebuffer below.
    // Such a read then differs from the texels a test expects instead of ending the program.
    const TextureRecordGLES* record = device.FindTextureRecord(texture);
    if (record == nullptr)
        return {};
    FunctionTableGLES& gl = device.Api();
    GLuint fbo = 0;
    gl.glGenFramebuffers(1, &fbo);
    gl.BindFramebufferTarget(GL_FRAMEBUFFER, fbo);
    if (layer >= 0)
        gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, record->glName, 0, layer);
    else
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->glName, 0);
    std::vector<Texel> texels;
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        // Four components a texel whatever channels the texture has: for a GL_RGBA read, GL
        // supplies 0 for missing green and blue and 1 for missing alpha. A single-channel texture
        // holding full red therefore reads back equal to Solid(255, 0, 0).
        texels.resize((size_t)record->width * (size_t)record->height * 4);
        // The vector has no room for row padding. With an alignment of 8 left set, a row of three
        // RGBA byte texels (12 bytes) would take up 16 and the read could run past the end.
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, record->width, record->height, GL_RGBA, type, texels.data());
    }
    // Framebuffer 0 stays bound afterwards, not the one that was bound before the call.
    gl.BindFramebufferTarget(GL_FRAMEBUFFER, 0);
    gl.glDeleteFramebuffers(1, &fbo);
    return texels;
}

std::vector<uint8_t> ReadTexture(GfxDeviceGLES& device, TextureID texture, int32_t layer)
{
    return ReadTexels<uint8_t>(device, texture, layer, GL_UNSIGNED_BYTE);
}

// Mip 0 of a float 2D texture.
std::vector<float> ReadTextureFloats(GfxDeviceGLES& device, TextureID texture)
{
    return ReadTexels<float>(device, texture, -1, GL_FLOAT);
}

// gtest builds a new fixture object for every test, so each one has a device of its own and no
// textures carry over.
class GlesTextureCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gles_test::UseSoftwareRasterizer();
        // gtest does not run the test body after a fatal failure or a skip in SetUp, so the tests
        // below may rely on a working device with image copies.
        ASSERT_TRUE(m_Device.Init(kContextLevelES31AEP));
        if (!m_Device.Api().GetCaps().hasImageCopy)
            GTEST_SKIP() << "not on this machine: a context with image copies";
    }

    // The bytes must cover kEdge x kEdge RGBA texels, 64 in all, because the size of the upload is
    // fixed here and not taken from the vector.
    TextureID Upload2D(const std::vector<uint8_t>& rgba)
    {
        const TextureID texture = m_Device.CreateTextureID();
        m_Device.UploadTexture2D(texture, 2, rgba.data(), rgba.size(), kEdge, kEdge, kRGBA32, 1, 0, 0, 0);
        return texture;
    }

    // The default layer of -1 selects the plain 2D attachment in ReadTexels; 0 and above select a
    // layer of an array.
    std::vector<uint8_t> Read(TextureID texture, int32_t layer = -1) { return ReadTexture(m_Device, texture, layer); }

    GfxDeviceGLES m_Device;
};

TEST_F(GlesTextureCopy, EveryLayerOfAnArrayHoldsItsOwnBytesAndOneLayerCopiesIntoA2DTexture)
{
    const std::vector<uint8_t> layers[3] = {Solid(255, 0, 0, kEdge * kEdge), Solid(0, 255, 0, kEdge * kEdge),
                                            Solid(0, 0, 255, kEdge * kEdge)};
    // The layers lie back to back in one buffer of 192 bytes, and the upload is told the size of
    // one layer (64), so layer 2 starts at byte 128. Three different colours show up a wrong
    // stride or a swapped layer.
    std::vector<uint8_t> data;
    for (const auto& layer : layers)
        data.insert(data.end(), layer.begin(), layer.end());
    const TextureID array = m_Device.CreateTextureID();
    m_Device.UploadTexture2DArray(array, data.data(), data.size(), (int32_t)layers[0].size(), kEdge, kEdge, 3,
                                  kRGBA32, 1, 0);
    const TextureRecordGLES* record = m_Device.FindTextureRecord(array);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->dimension, 5);
    EXPECT_EQ(record->depth, 3);
    for (int32_t layer = 0; layer < 3; ++layer)
        EXPECT_EQ(Read(array, layer), layers[layer]) << "layer " << layer;

    const TextureID flat = Upload2D(Solid(0, 0, 0, kEdge * kEdge));
    // The last layer is taken instead of the first: a copy that ignored the element would bring
    // red, and one that did nothing would leave black, while blue is expected.
    m_Device.CopyTextureElement(array, 2, 0, flat, 0, 0);
    EXPECT_EQ(Read(flat), layers[2]);
    // GL keeps an error until it is asked for, so this one query at the end also catches a call
    // rejected earlier in the test.
    EXPECT_EQ(m_Device.Api().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesTextureCopy, WholeAndRegionCopiesLandWhereAsked)
{
    std::vector<uint8_t> pattern;
    // No two texels are alike, so a shifted or flipped copy cannot pass. Texel 5, at (1, 1), is
    // {80, 175, 5, 255}; the largest i is 15, so i * 16 ends at 240 and no byte wraps.
    for (int32_t i = 0; i < kEdge * kEdge; ++i)
        pattern.insert(pattern.end(), {(uint8_t)(i * 16), (uint8_t)(255 - i * 16), (uint8_t)i, 255});
    const TextureID source = Upload2D(pattern);

    const TextureID whole = Upload2D(Solid(0, 0, 0, kEdge * kEdge));
    m_Device.CopyTexture(source, whole);
    EXPECT_EQ(Read(whole), pattern);

    // The 2 x 2 texels at (1, 2) of the source go to (0, 1) of a black texture.
    const TextureID region = Upload2D(Solid(0, 0, 0, kEdge * kEdge));
    m_Device.CopyTextureRegion(source, 0, 0, 1, 2, 2, 2, region, 0, 0, 0, 1);
    // The expectation starts out black everywhere, so texels written outside the 2 x 2 target fail
    // the comparison as well.
    std::vector<uint8_t> expected = Solid(0, 0, 0, kEdge * kEdge);
    // For x, y and c all 0, destination byte (1 * 4 + 0) * 4 = 16 takes source byte (2 * 4 + 1) *
    // 4 = 36, the red of texel 9, which is 144. The offsets differ between source and destination
    // on both axes, so mixing them up gives another picture.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            for (int32_t c = 0; c < 4; ++c)
                expected[(size_t)(((1 + y) * kEdge + x) * 4 + c)] = pattern[(size_t)(((2 + y) * kEdge + 1 + x) * 4 + c)];
    EXPECT_EQ(Read(region), expected);
    EXPECT_EQ(m_Device.Api().glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlesTextureCopy, PairsThatCannotBeCopiedAreRefusedWithTheirError)
{
    const std::vector<uint8_t> black = Solid(0, 0, 0, kEdge * kEdge);
    const TextureID destination = Upload2D(black);
    const TextureID source = Upload2D(Solid(9, 9, 9, kEdge * kEdge));
    const TextureID otherGroup = m_Device.CreateTextureID();
    // RGB565 takes two bytes a texel, hence 32 bytes for the 16 texels. The size per texel differs
    // from the four bytes of the destination, which puts the two in different copy groups.
    const std::vector<uint8_t> packed(kEdge * kEdge * 2, 0x5A);
    m_Device.UploadTexture2D(otherGroup, 2, packed.data(), packed.size(), kEdge, kEdge, kRGB565, 1, 0, 0, 0);
    const struct
    {
        // Beginning of the message for the second case, which breaks off at "src=" before the
        // format numbers. That is why these texts go through Count, while complete messages in
        // later tests go through CountExact.
        const char* error;
        TextureID from;
    } cases[] = {
        {"Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not "
         "created yet?",
         m_Device.CreateTextureID()},
        {"Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=",
         otherGroup},
    };
    // Both cases share one destination. It has to be black after each of them, so a refused copy
    // that still wrote something would show at once.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // A capture for each round, so that the count belongs to this copy alone.
        objects_test::LogCapture log;
        m_Device.CopyTexture(c.from, destination);
        EXPECT_EQ(log.Count(c.error), 1u);
        EXPECT_EQ(Read(destination), black);
    }
    objects_test::LogCapture log;
    // Here the source is good and the destination is an ID that was created but never uploaded to,
    // so the error has to name the destination side.
    m_Device.CopyTextureElement(source, 0, 0, m_Device.CreateTextureID(), 0, 0);
    EXPECT_EQ(log.Count("Graphics.CopyTexture could not find destination GL texture object."), 1u);
}

TEST_F(GlesTextureCopy, ANativeTextureIsKnownByItsIDUntilUnregisteredAndOutlivesIt)
{
    // The GL texture of another ID stands for one made outside the device.
    const TextureID maker = Upload2D(Solid(1, 2, 3, kEdge * kEdge));
    // The GL texture stays in the hands of `maker`; `texture` only borrows its name. Unregistering
    // must therefore forget the ID without deleting the GL object, which the final read of `maker`
    // proves by finding its texels unchanged.
    const uint32_t name = m_Device.FindTextureRecord(maker)->glName;
    const TextureID texture = m_Device.CreateTextureID();
    m_Device.RegisterNativeTexture(texture, (intptr_t)name, 2);
    EXPECT_EQ((uintptr_t)m_Device.GetNativeTexturePointer(texture), (uintptr_t)name);
    m_Device.UnregisterNativeTexture(texture);
    EXPECT_EQ(m_Device.GetNativeTexturePointer(texture), nullptr);
    EXPECT_EQ(Read(maker), Solid(1, 2, 3, kEdge * kEdge));
}
TEST_F(GlesTextureCopy, DebugNamesLabelTheTextureOrTheRenderbufferBehindTheObject)
{
    if (!m_Device.Api().GetCaps().hasDebugLabel)
        GTEST_SKIP() << "not on this machine: debug labels";
    // The label the GL object of `kind` and `name` carries.
    auto labelOf = [&](int32_t kind, uint32_t name)
    {
        char text[64] = {};
        int32_t length = 0;
        m_Device.Api().GetObjectLabel(kind, name, (int32_t)sizeof(text), &length, text);
        // The length comes back as a signed number. A negative one, cast to size_t, would become a
        // huge count and make the string read far past the buffer, so it is raised to 0 first.
        return std::string(text, (size_t)std::max(length, 0));
    };
    const TextureID texture = Upload2D(Solid(0, 0, 0, kEdge * kEdge));
    m_Device.SetTextureName(texture, "Torvo texture");
    EXPECT_EQ(labelOf(8, m_Device.FindTextureRecord(texture)->glName), "Torvo texture");

    // This depth surface is created with a default TextureID, and its label is looked up on the
    // renderbuffer of its record, not on a texture.
    RenderSurface* depth = m_Device.CreateRenderDepthSurface(TextureID(), kEdge, kEdge, 1, 2, 2, 0);
    m_Device.SetRenderSurfaceName(depth, "Torvo depth");
    EXPECT_EQ(labelOf(9, static_cast<SurfaceRecordGLES*>(depth)->gl.renderbuffer), "Torvo depth");
    m_Device.DestroyRenderSurface(depth);
}

TEST(GlesResolve, TheSamplesLandInTheDestinationAndSurfacesThatCannotResolveWarn)
{
    gles_test::UseSoftwareRasterizer();
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    if (GetDeviceCapsGLES().maxSamples < 4)
        GTEST_SKIP() << "not on this machine: its GL context offers no 4-sample multisampling";
    const TextureID resolvedID = device.CreateTextureID();
    // Only this surface has four samples (the argument after the two edges). `plain` has one, so
    // it has nothing to resolve and serves as the source of a warning case.
    RenderSurface* samples = device.CreateRenderColorSurface(device.CreateTextureID(), kEdge, kEdge, 4, 1, 2, 0, 0);
    RenderSurface* resolved = device.CreateRenderColorSurface(resolvedID, kEdge, kEdge, 1, 1, 2, 0, 0);
    RenderSurface* plain = device.CreateRenderColorSurface(device.CreateTextureID(), kEdge, kEdge, 1, 1, 2, 0, 0);
    RenderSurface* depth = device.CreateRenderDepthSurface(TextureID(), kEdge, kEdge, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = samples;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    const float red[4] = {1, 0, 0, 1};
    // Only `samples` is bound and cleared to red. `resolved` is never cleared, so red found in it
    // can have come only from a resolve.
    device.Clear(1, red, 1.0f, 0);

    // The order matters: the warning cases check that the destination is not red, which would no
    // longer hold once the real resolve has run. That one has to stay last.
    const struct
    {
        const char* warning; // null: the resolve happens
        RenderSurface* from;
        RenderSurface* to;
    } cases[] = {
        {"RenderTexture: Resolving non-color surfaces.", depth, resolved},
        {"RenderTexture: Resolving NULL buffers.", plain, resolved},
        {nullptr, samples, resolved},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.warning != nullptr ? c.warning : "resolve");
        objects_test::LogCapture log;
        device.ResolveColorSurface(c.from, c.to);
        if (c.warning != nullptr)
        {
            EXPECT_EQ(log.CountExact(c.warning), 1u);
            EXPECT_NE(ReadTexture(device, resolvedID, -1), Solid(255, 0, 0, kEdge * kEdge));
        }
        else
            EXPECT_EQ(ReadTexture(device, resolvedID, -1), Solid(255, 0, 0, kEdge * kEdge));
    }
    // Binding an empty setup returns to the back buffer, so none of the four surfaces is an active
    // target when it is destroyed.
    device.SetRenderTargets(RenderTargetSetup());
    for (RenderSurface* s : {samples, resolved, plain, depth})
        device.DestroyRenderSurface(s);
}
// A grab copies the bound target into a render texture: a multisampled source resolves first (straight into
// the destination when it takes the whole source in the same format), a destination with channels the
// source lacks is blitted, and a pair no copy can join is refused with its error.
TEST(GlesGrab, MultisampledSourcesResolveAndFormatsThatCannotBeCopiedAreBlittedOrRefused)
{
    gles_test::UseSoftwareRasterizer();
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    if (GetDeviceCapsGLES().maxSamples < 4)
        GTEST_SKIP() << "not on this machine: its GL context offers no 4-sample multisampling";
    // Render-texture format numbers, as CreateRenderColorSurface takes them.
    constexpr int32_t kARGB32 = 0, kARGBHalf = 2, kR8 = 16, kRInt = 19;
    const struct
    {
        const char* name;
        int32_t sourceSamples, sourceFormat;
        // The edge is both the size of the destination and the size of the grab, while x and y
        // give the corner in the source. An edge of 2 at (1, 1) takes the inner texels 1 and 2 of
        // the four on each axis.
        int32_t destinationEdge, destinationFormat;
        int32_t x, y;
        const char* error; // null: the destination ends red
    } cases[] = {
        {"a whole multisampled source resolves straight in", 4, kARGB32, kEdge, kARGB32, 0, 0, nullptr},
        {"part of a multisampled source resolves through a copy", 4, kARGB32, 2, kARGB32, 1, 1, nullptr},
        {"a destination with fewer channels is copied", 1, kARGB32, kEdge, kR8, 0, 0, nullptr},
        {"a destination with channels the source lacks is blitted", 1, kR8, kEdge, kARGB32, 0, 0, nullptr},
        {"a float destination of a byte source takes the bytes as floats", 1, kARGB32, kEdge, kARGBHalf, 0, 0,
         nullptr},
        {"an integer destination of a byte source is refused", 1, kARGB32, kEdge, kRInt, 0, 0,
         "Unsupported render texture format :27"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurface* source = device.CreateRenderColorSurface(device.CreateTextureID(), kEdge, kEdge,
                                                                c.sourceSamples, 1, 2, c.sourceFormat, 0);
        const TextureID destinationID = device.CreateTextureID();
        RenderSurface* destination = device.CreateRenderColorSurface(
            destinationID, c.destinationEdge, c.destinationEdge, 1, 1, 2, c.destinationFormat, 0);
        RenderTargetSetup setup;
        // The destination is bound first, to be filled with blue. Red found in it at the end then
        // has to come from the grab and not from old contents.
        setup.color[0] = destination;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        const float blue[4] = {0, 0, 1, 1};
        // GL leaves clearing an integer colour buffer with a float colour undefined, so the
        // integer destination is left out. Its case checks only the logged error and never reads
        // the texels.
        if (c.destinationFormat != kRInt)
            device.Clear(1, blue, 1.0f, 0);
        // The source is bound last because the grab reads from the current render target.
        setup.color[0] = source;
        device.SetRenderTargets(setup);
        // Opaque red survives each format pair that is expected to work: a one-channel surface
        // keeps the red, and GL fills in 0, 0 and 1 for the rest. One expected colour therefore
        // serves all these cases.
        const float red[4] = {1, 0, 0, 1};
        device.Clear(1, red, 1.0f, 0);
        // Opened after the surfaces are created and cleared, so that only messages from the grab
        // onwards are counted.
        objects_test::LogCapture log;
        device.GrabIntoRenderTexture(destination, nullptr, c.x, c.y, c.destinationEdge, c.destinationEdge);
        device.SetRenderTargets(RenderTargetSetup());
        if (c.error != nullptr)
            EXPECT_EQ(log.CountExact(c.error), 1u);
        else if (c.destinationFormat == kARGBHalf)
        {
            // Half-float texels are read as GL_FLOAT, the type GL ES guarantees with GL_RGBA for
            // floating-point colour buffers, so this case compares floats and not bytes.
            const std::vector<float> texels = ReadTextureFloats(device, destinationID);
            // A failed read gives an empty vector, and the loop below would then pass without
            // comparing anything. The fatal size check rules that out.
            ASSERT_EQ(texels.size(), size_t(c.destinationEdge * c.destinationEdge * 4));
            for (size_t i = 0; i < texels.size(); i += 4)
                EXPECT_EQ(std::vector<float>(texels.begin() + i, texels.begin() + i + 4),
                          (std::vector<float>{1, 0, 0, 1}));
        }
        else
            EXPECT_EQ(ReadTexture(device, destinationID, -1),
                      Solid(255, 0, 0, c.destinationEdge * c.destinationEdge));
        for (RenderSurface* s : {source, destination})
            device.DestroyRenderSurface(s);
    }
}

// The HDR render-texture format is half floats where the context renders to them, else the plain default
// (16-bit colour on a 16-bit back buffer).
TEST(GlesRenderTargets, TheHDRFormatIsHalfFloatsOnlyWhereTheContextRendersThem)
{
    gles_test::UseSoftwareRasterizer();
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    // A reference to the record GetDeviceCapsGLES hands out, not a copy: the writes in the loop
    // must reach the device that is asked afterwards. The copy below keeps the real values.
    DeviceCapsGLES& caps = GetDeviceCapsGLES();
    const DeviceCapsGLES saved = caps;
    const struct
    {
        const char* name;
        uint8_t halfFloats;
        // `plain` is put in as the default format and has to come back unchanged. The HDR answer
        // is 2 when half floats are on and otherwise equals `plain`, as in the last row, where
        // both are 4.
        int32_t plain, expectedHDR;
    } cases[] = {
        {"half-float targets", 1, 0, 2},
        {"no half-float targets", 0, 0, 0},
        {"no half-float targets, a 16-bit back buffer", 0, 4, 4},
    };
    for (const auto& c : cases)
    {
        // Index 2 is the half-float format, the same number the HDR query answers when this entry
        // is set.
        caps.renderTextureFormats[2] = c.halfFloats;
        caps.defaultRenderTextureFormat = c.plain;
        EXPECT_EQ(device.GetDefaultRTFormat(), c.plain) << c.name;
        EXPECT_EQ(device.GetDefaultHDRRTFormat(), c.expectedHDR) << c.name;
    }
    // The loop uses only non-fatal checks, so this line is reached even after a failure and later
    // tests in the process find the detected values again.
    caps = saved;
}

TEST(GlesRenderTargets, AnEqualSetupStaysUnlessForcedAndEveryHandOverIsCounted)
{
    gles_test::UseSoftwareRasterizer();
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    RenderSurface* color = device.CreateRenderColorSurface(device.CreateTextureID(), kEdge, kEdge, 1, 1, 2, 0, 0);
    RenderSurface* other = device.CreateRenderColorSurface(device.CreateTextureID(), kEdge, kEdge, 1, 1, 2, 0, 0);
    RenderTargetSetup plain;
    plain.color[0] = color;
    plain.colorCount = 1;
    // Each of the three variants differs from `plain` in a single field: the flags, the first load
    // action or the first surface. A changed count therefore points to that field.
    RenderTargetSetup forced = plain;
    forced.flags = kRenderTargetForce;
    RenderTargetSetup notNeeded = plain;
    notNeeded.colorLoadAction[0] = 2;
    RenderTargetSetup elsewhere = plain;
    elsewhere.color[0] = other;
    const RenderTargetSetup backBuffer;

    const struct
    {
        const char* step;
        // A reference, so the setups have to be declared before the table and live as long as it
        // does.
        const RenderTargetSetup& setup;
        int32_t changes;
    } steps[] = {
        {"first setup", plain, 1},
        {"the same again", plain, 0},
        {"the same, forced", forced, 1},
        {"the same after the forced one", plain, 0},
        {"contents not needed", notNeeded, 1},
        {"another surface", elsewhere, 1},
        {"the back buffer", backBuffer, 1},
        {"the back buffer again", backBuffer, 0},
        {"back to the first", plain, 1},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        // A small viewport is set before every hand-over. Its width of 2 must have become the full
        // width of the target (4 for the colour surfaces) afterwards, also in the steps that count
        // no change.
        device.SetViewport(RectInt{1, 1, 2, 2});
        // The counter keeps running across steps, so only the difference is compared.
        const int32_t before = device.GetFrameStats().GetDrawCounters().renderTargetChanges;
        device.SetRenderTargets(s.setup);
        EXPECT_EQ(device.GetFrameStats().GetDrawCounters().renderTargetChanges - before, s.changes);
        const RenderSurface* first = device.GetActiveRenderColorSurface(0);
        // A setup without a first colour surface stands for the back buffer.
        EXPECT_EQ(first, s.setup.color[0] != nullptr ? s.setup.color[0] : device.GetBackBufferColorSurface());
        EXPECT_EQ(device.GetViewport().width, first->width); // the full target, kept or handed over
    }

    // Destroying the active surface hands the back buffer over even though the remaining setup is the
    // device's own.
    const int32_t before = device.GetFrameStats().GetDrawCounters().renderTargetChanges;
    // `color` is the active target here because the last step went back to `plain`.
    device.DestroyRenderSurface(color);
    EXPECT_EQ(device.GetFrameStats().GetDrawCounters().renderTargetChanges - before, 1);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(device.Api().glGetError(), (GLenum)GL_NO_ERROR);
    device.DestroyRenderSurface(other);
}

TEST(GlesRenderTargets, AnAliasSharesTheTextureAndTheLastOfTheTwoDeletesIt)
{
    gles_test::UseSoftwareRasterizer();
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    // Asks GL itself whether the name still exists. The device's records cannot tell, since a
    // record can go while the texture lives on under the other ID.
    const auto isTexture = reinterpret_cast<PFNGLISTEXTUREPROC>(LoadGLFunction("glIsTexture"));
    // Both orders are run, so neither the original nor the alias may be treated as the sole owner
    // of the texture.
    for (bool originalFirst : {true, false})
    {
        SCOPED_TRACE(originalFirst ? "the original goes first" : "the alias goes first");
        const TextureID originalID = device.CreateTextureID();
        RenderSurface* original = device.CreateRenderColorSurface(originalID, kEdge, kEdge, 1, 1, 2, 0, 0);
        RenderTargetSetup setup;
        setup.color[0] = original;
        setup.colorCount = 1;
        device.SetRenderTargets(setup);
        const float red[4] = {1, 0, 0, 1};
        // The red is drawn through the original only. Reading it later through the surviving ID
        // shows that the contents outlast the first destruction, not just the name.
        device.Clear(1, red, 1.0f, 0);
        device.SetRenderTargets(RenderTargetSetup());

        const TextureID aliasID = device.CreateTextureID();
        RenderSurface* alias = device.AllocRenderSurface(true);
        device.AliasRenderSurface(alias, original);
        // The alias first takes over the original and then gets an ID of its own.
        // SetRenderSurfaceTexture ties that ID to the original's texture, so both IDs must answer
        // with the same GL name.
        alias->textureID = aliasID;
        device.SetRenderSurfaceTexture(alias, originalID);
        // Kept in a local because the records that hold the name disappear as the surfaces are
        // destroyed.
        const uint32_t glName = device.FindTextureRecord(originalID)->glName;
        ASSERT_NE(device.FindTextureRecord(aliasID), nullptr);
        EXPECT_EQ(device.FindTextureRecord(aliasID)->glName, glName);

        RenderSurface* first = originalFirst ? original : alias;
        RenderSurface* last = originalFirst ? alias : original;
        const TextureID lastID = originalFirst ? aliasID : originalID;
        // After this the first ID has no record any more, yet the GL texture must still exist.
        // Only the second destruction may delete it.
        device.DestroyRenderSurface(first);
        EXPECT_EQ(device.FindTextureRecord(originalFirst ? originalID : aliasID), nullptr);
        EXPECT_EQ(isTexture(glName), GL_TRUE);
        EXPECT_EQ(ReadTexture(device, lastID, -1), Solid(255, 0, 0, kEdge * kEdge));
        device.DestroyRenderSurface(last);
        EXPECT_EQ(isTexture(glName), GL_FALSE);
        EXPECT_EQ(device.Api().glGetError(), (GLenum)GL_NO_ERROR);
    }
}

TEST(GlesSurfaceCopy, ADepthCopyBlitsDepthAloneAndInvalidationDropsTheAskedAttachment)
{
    gles_test::UseSoftwareRasterizer();
    GfxDeviceGLES device;
    ASSERT_TRUE(device.Init(kContextLevelES30));
    const GraphicsCapsGLES& caps = device.Api().GetCaps();
    if (!caps.hasFramebufferBlit || !caps.hasFramebufferDiscard)
        GTEST_SKIP() << "not on this machine: framebuffer blits and invalidation";
    RenderSurface* color = device.CreateRenderColorSurface(device.CreateTextureID(), kEdge, kEdge, 1, 1, 2, 0, 0);
    RenderSurface* depth = device.CreateRenderDepthSurface(TextureID(), kEdge, kEdge, 1, 2, 2, 0);
    RenderSurface* copy = device.CreateRenderDepthSurface(TextureID(), kEdge, kEdge, 1, 2, 2, 0);
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    const float black[4] = {0, 0, 0, 1};
    device.Clear(3, black, 0.25f, 0);

    // Put in place after the clear, so its list starts with the copy. It is declared after the
    // device and is therefore destroyed before it.
    gles_test::RecordingShim shim(device.Api());
    device.CopyRenderSurface(depth, copy);
    // The one call expected: the full 4 x 4 area on both sides, the depth bit without colour or
    // stencil, and GL_NEAREST, the only filter GL accepts for a depth blit.
    const std::string blit = gles_test::Call("glBlitFramebuffer", 0, 0, kEdge, kEdge, 0, 0, kEdge, kEdge,
                                             (GLbitfield)GL_DEPTH_BUFFER_BIT, (GLenum)GL_NEAREST);
    EXPECT_EQ(std::count(shim.Calls().begin(), shim.Calls().end(), blit), 1);
    // Together with the check above this means one blit with exactly those arguments and no
    // further blit of another kind.
    EXPECT_EQ(shim.Count("glBlitFramebuffer"), 1u);
    shim.Clear();
    device.CopyRenderSurface(depth, color); // a colour destination is no depth copy
    EXPECT_EQ(shim.Count("glBlitFramebuffer"), 0u);

    for (int32_t attachment : {0, 1})
    {
        SCOPED_TRACE(attachment);
        // Targets are set and cleared again in each round, so the attachment has contents to drop
        // even after the first invalidation. The record is emptied after that, which keeps calls
        // made by the set-up out of the count.
        device.SetRenderTargets(setup);
        device.Clear(3, black, 1.0f, 0);
        shim.Clear();
        device.InvalidateAttachment(attachment);
        EXPECT_EQ(shim.Count("glInvalidateFramebuffer"), 1u);
    }
    EXPECT_EQ(device.Api().glGetError(), (GLenum)GL_NO_ERROR);
    device.SetRenderTargets(RenderTargetSetup());
    for (RenderSurface* s : {color, depth, copy})
        device.DestroyRenderSurface(s);
}
} // namespace
