// The Metal layer over OpenGL ES: its object runtime, device answers, render passes with their load and store
// actions, texture writes and read-back, libraries and pipelines, draws, blits, and command buffers replayed
// in commit order with their completion handlers (also held back and reordered by the test hooks).
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/Metal.h"
#include "platform/metal/src/Internal.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using namespace mtl;

namespace
{
// Runs the Metal layer through a device and a command queue made afresh for each test, and checks
// what comes back as pixels, retain counts, call logs or handler order. The rendering tests share
// one path: descriptors give textures and pipelines, a command buffer records passes, commit hands
// them over, and after the wait Read copies the target out for Pixel to pick texels from. The test
// hooks, the call log and the autorelease pool live outside the fixture, so SetUp and TearDown
// reset them around a test. Results made with "new" are adopted into Ref, while command buffers
// and encoders stay raw pointers left to the pool.
class MetalLayerTest : public ::testing::Test
{
protected:
    // The hooks go back to their defaults before the device is made, because a leftover
    // forceNilDevice would make the creation answer null. The pool is pushed before any Metal
    // call, so objects autoreleased during the test have a pool to land in.
    void SetUp() override
    {
        // Skipping here returns before the pool is pushed or a device exists, and googletest then
        // leaves out the test body but still calls TearDown.
        if (!gles::IsAvailable())
            GTEST_SKIP() << "not on this machine: no EGL display: " << gles::LastError();
        GetTestHooks() = TestHooks();
        AutoreleasePoolPush();
        m_Device = Ref<Device>::Adopt(CreateSystemDefaultDevice());
        ASSERT_TRUE(m_Device) << "the layer's context has no GL_EXT_clip_control";
        m_Queue = Ref<CommandQueue>::Adopt(m_Device->newCommandQueue());
    }
    // Undoes SetUp in reverse: the queue goes before the device that made it, then the pool lets
    // go of autoreleased objects such as command buffers, and then the layer's thread is flushed.
    // The hooks are reset after that flush, not before it.
    void TearDown() override
    {
        // Mirrors the check in SetUp. After a skip no pool was pushed, so popping one here would
        // be unbalanced.
        if (!gles::IsAvailable())
            return;
        m_Queue.Reset();
        m_Device.Reset();
        AutoreleasePoolPop();
        FlushLayerThread();
        GetTestHooks() = TestHooks();
        // A test that stops at a failed assertion between switching the log on and off would leave
        // it on. Taking the log and dropping the result empties it, so the next test that compares
        // a whole log starts from nothing.
        SetCallLogEnabled(false);
        TakeCallLog();
    }

    // Makes a texture that can be both drawn into and sampled, with one sample and one mip level
    // unless told otherwise. The result is null when the device refuses the descriptor, so callers
    // assert on it before use.
    Ref<Texture> MakeTexture(uint32_t format, uint32_t w, uint32_t h, uint32_t samples = 1,
                             uint32_t levels = 1)
    {
        Ref<TextureDescriptor> d = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
        d->setPixelFormat(format);
        d->setWidth(w);
        d->setHeight(h);
        d->setSampleCount(samples);
        d->setMipmapLevelCount(levels);
        d->setUsage(kTextureUsageRenderTarget | kTextureUsageShaderRead);
        return Ref<Texture>::Adopt(m_Device->newTextureWithDescriptor(d.Get()));
    }

    // Copies a whole mip level into a tightly packed array, first row on top. Four bytes a pixel
    // are assumed, so it suits the RGBA8 and BGRA8 formats, and the bytes keep the texture's own
    // channel order. Level 0 of a 4 x 4 texture gives 64 bytes at a pitch of 16, and its level 2
    // gives 4 bytes. A failed read is recorded as a test failure and the zeros are still returned.
    std::vector<uint8_t> Read(Texture& t, uint32_t level = 0)
    {
        const uint32_t w = t.LevelWidth(level), h = t.LevelHeight(level);
        std::vector<uint8_t> bytes(size_t(w) * h * 4, 0);
        Region r;
        r.size = Size{w, h, 1};
        EXPECT_TRUE(t.getBytes(bytes.data(), size_t(w) * 4, r, level));
        return bytes;
    }

    // One pass over the texture with a colour load action (and clear colour), ended and committed.
    void Pass(Texture& t, uint32_t load, uint32_t store, ClearColor clear, bool wait = true)
    {
        Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(&t);
        pass->colorAttachment(0)->setLoadAction(load);
        pass->colorAttachment(0)->setStoreAction(store);
        pass->colorAttachment(0)->setClearColor(clear);
        // Not adopted or released here: by the Cocoa naming rule a method without "new" in its
        // name hands out a reference the caller doesn't own.
        CommandBuffer* buffer = m_Queue->commandBuffer();
        RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.Get());
        // A failed assertion returns from this helper alone, and the calling test carries on, with
        // the failure recorded.
        ASSERT_NE(encoder, nullptr);
        encoder->endEncoding();
        buffer->commit();
        // With wait false the pass has been committed but may not have completed when the helper
        // returns.
        if (wait)
            buffer->waitUntilCompleted();
    }

    Ref<Device> m_Device;
    Ref<CommandQueue> m_Queue;
};

// Picks the four bytes of one pixel from a tightly packed array, where width is the row length in
// pixels. For width 4, pixel (3, 3) starts at (3 * 4 + 3) * 4 = 60. Nothing checks the bounds, so
// x and y must lie inside the image the array was read from.
std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y)
{
    const size_t i = (size_t(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}
} // namespace

TEST_F(MetalLayerTest, ObjectsCountReferencesAndDrainInTheirPool)
{
    // Goes through the class table by name, as a caller of the Objective-C runtime would, and gets
    // an object that already carries one reference.
    Object* desc = ClassNamed("MTLTextureDescriptor")->newObject();
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->retainCount(), 1);
    desc->retain();
    EXPECT_EQ(desc->retainCount(), 2);
    // Taken as a baseline because the fixture's own pool is already open and may hold objects, so
    // the checks below compare against it and not against zero.
    const size_t before = AutoreleasedCount();
    AutoreleasePoolPush();
    // Gives one of the two references to the inner pool. The count stays at 2 until the pop, which
    // releases that one and leaves 1 for the explicit release at the end.
    desc->autorelease();
    EXPECT_EQ(AutoreleasedCount(), before + 1);
    AutoreleasePoolPop();
    EXPECT_EQ(AutoreleasedCount(), before);
    EXPECT_EQ(desc->retainCount(), 1);
    desc->release();
    // CallInAutoreleasePool drains what the call autoreleased.
    CallInAutoreleasePool([] { String::stringWithUTF8("kept until the pop"); });
    // Back at the baseline, so the string made inside the call didn't leak into the fixture's
    // outer pool.
    EXPECT_EQ(AutoreleasedCount(), before);
}

TEST_F(MetalLayerTest, TheFrameworkAnswersEveryClassTheDeviceLooksUpAndItsSelectors)
{
    // Registers the layer as a framework so that the load by path on the next line can find it.
    // The registration is shared by the process, which is why the test ends by uninstalling.
    InstallMetalFramework();
    std::shared_ptr<ak::Framework> framework = ak::LoadFramework(ak::kMetalFrameworkPath);
    ASSERT_TRUE(framework);
    // Each name has to resolve through the framework and come back unchanged from the class
    // itself, so two classes mixed up in the table would show at the name check.
    const char* const names[] = {"MTLDepthStencilDescriptor",
                                 "MTLStencilDescriptor",
                                 "MTLRenderPipelineDescriptor",
                                 "MTLRenderPipelineColorAttachmentDescriptor",
                                 "MTLRenderPassDescriptor",
                                 "MTLRenderPassAttachmentDescriptor",
                                 "MTLRenderPassColorAttachmentDescriptor",
                                 "MTLRenderPassDepthAttachmentDescriptor",
                                 "MTLRenderPassStencilAttachmentDescriptor",
                                 "MTLSamplerDescriptor",
                                 "MTLVertexDescriptor",
                                 "MTLVertexAttributeDescriptor",
                                 "MTLVertexBufferLayoutDescriptor",
                                 "MTLTextureDescriptor",
                                 "MTLCompileOptions"};
    for (const char* name : names)
    {
        // The framework hands out its own kind of class handle, and this turns it into the layer's
        // Class, whose name and newObject are tested next.
        const Class* cls = ClassOfFrameworkClass(framework->Class(name));
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_STREQ(cls->name(), name);
        // Every class but the abstract attachment base is made with alloc and init.
        Object* made = cls->newObject();
        // strcmp gives 0 just for the attachment base, so the expectation is "made" for the other
        // fourteen names and "null" for that one.
        EXPECT_EQ(made != nullptr, std::strcmp(name, "MTLRenderPassAttachmentDescriptor") != 0) << name;
        if (made != nullptr)
        {
            EXPECT_STREQ(made->className(), name);
            EXPECT_TRUE(made->respondsToSelector("retain")) << name;
            // newObject returned a reference that no Ref took over, so it's released by hand.
            made->release();
        }
    }
    // Unknown names must answer null and not some fallback object, since callers probe for classes
    // this way.
    EXPECT_EQ(framework->Class("MTLNoSuchThing"), nullptr);
    EXPECT_NE(framework->Symbol("MTLCreateSystemDefaultDevice"), nullptr);
    EXPECT_TRUE(m_Device->respondsToSelector("supportsTextureSampleCount:"));
    EXPECT_FALSE(m_Device->respondsToSelector("makeCoffee:"));
    ak::UninstallAllFrameworks();
}

TEST_F(MetalLayerTest, DeviceAnswersFollowTheTestHooks)
{
    struct Case
    {
        const char* name;
        TestHooks hooks;
        // The expected answers, in the order they are checked: whether the sample-count selector
        // is reported, 4 samples, 8 samples, and feature set 1.
        bool responds, four, eight, featureSet;
    };
    TestHooks refuse;
    refuse.refuseSampleCounts = true;
    TestHooks silent;
    // Hides the selector from respondsToSelector while the method itself still answers, so the row
    // for it expects false for the first flag and true for 4 samples.
    silent.noSampleCountSelector = true;
    TestHooks noFeature;
    noFeature.refuseFeatureSets = true;
    // Whether 8 samples work depends on the machine's GL context, so the expectation comes from
    // the device's own limit. The refusing hook overrides even that, hence the fixed false in its
    // row.
    const bool eight = m_Device->m_MaxSamples >= 8;
    const Case cases[] = {
        {"plain", TestHooks(), true, true, eight, true},
        {"refusing sample counts", refuse, true, false, false, true},
        {"without the sample-count selector", silent, false, true, eight, true},
        {"refusing feature sets", noFeature, true, true, eight, false},
    };
    for (const Case& c : cases)
    {
        // Replaces the whole hook set, so nothing from the previous row carries over. The
        // fixture's one device serves all rows, which means it consults the hooks at the time of
        // the call and not when it was made.
        GetTestHooks() = c.hooks;
        EXPECT_EQ(m_Device->respondsToSelector("supportsTextureSampleCount:"), c.responds) << c.name;
        EXPECT_EQ(m_Device->supportsTextureSampleCount(4), c.four) << c.name;
        EXPECT_EQ(m_Device->supportsTextureSampleCount(8), c.eight) << c.name;
        EXPECT_EQ(m_Device->supportsFeatureSet(1), c.featureSet) << c.name;
    }
    GetTestHooks() = TestHooks();
    // Affects creation alone: the fixture's device exists already and stays valid. The null result
    // leaves nothing to release, and TearDown clears the hook.
    GetTestHooks().forceNilDevice = true;
    EXPECT_EQ(CreateSystemDefaultDevice(), nullptr);
}

TEST_F(MetalLayerTest, LoadAndStoreActionsClearKeepOrPoisonTheTarget)
{
    // A row gives the actions of the second pass. The first pass fills the target with green and
    // the second has a red clear colour, so the final pixel tells which of the two passes'
    // contents survived, or whether the layer poisoned them.
    struct Case
    {
        const char* name;
        uint32_t load, store;
        std::vector<uint8_t> expected; // after a first pass cleared to (0, 255, 0, 255)
    };
    const std::vector<uint8_t> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};
    // Metal leaves "don't care" contents undefined. The layer writes this fixed colour instead,
    // which turns a reliance on undefined contents into something a test can see.
    const std::vector<uint8_t> poison(kPoisonRGBA, kPoisonRGBA + 4);
    // Loading ignores the red clear colour, so green remains. In the last row the clear does
    // happen, but the store action discards its result, so the poison is what can be read
    // afterwards.
    const Case cases[] = {
        {"clear, store", kLoadActionClear, kStoreActionStore, red},
        {"load, store", kLoadActionLoad, kStoreActionStore, green},
        {"don't care, store", kLoadActionDontCare, kStoreActionStore, poison},
        {"clear, don't care", kLoadActionClear, kStoreActionDontCare, poison},
    };
    for (const Case& c : cases)
    {
        // A new texture for each row, so the poison or red of one row can't pass for the result of
        // the next.
        Ref<Texture> target = MakeTexture(kPixelFormatRGBA8Unorm, 4, 4);
        ASSERT_TRUE(target);
        Pass(*target, kLoadActionClear, kStoreActionStore, ClearColor{0, 1, 0, 1});
        Pass(*target, c.load, c.store, ClearColor{1, 0, 0, 1});
        const std::vector<uint8_t> pixels = Read(*target);
        // Opposite corners are compared, which catches a clear or a poison that covers part of the
        // target.
        EXPECT_EQ(Pixel(pixels, 4, 0, 0), c.expected) << c.name;
        EXPECT_EQ(Pixel(pixels, 4, 3, 3), c.expected) << c.name;
    }
}

TEST_F(MetalLayerTest, TextureBytesRoundTripTopRowFirstAndBgraKeepsItsByteOrder)
{
    // Both formats must return the bytes exactly as written. For BGRA that means any channel swap
    // the layer makes on upload has to be undone on read-back.
    for (uint32_t format : {uint32_t(kPixelFormatRGBA8Unorm), uint32_t(kPixelFormatBGRA8Unorm)})
    {
        Ref<Texture> t = MakeTexture(format, 3, 2);
        ASSERT_TRUE(t);
        std::vector<uint8_t> bytes(3 * 2 * 4);
        // Gives 24 different values from 1 to 162 without wrapping, so a flipped row, a shifted
        // column or a swapped channel each changes the comparison.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 7 + 1);
        Region all;
        all.size = Size{3, 2, 1};
        // The last argument is the row pitch in bytes: 3 pixels of 4 bytes.
        t->replaceRegion(all, 0, bytes.data(), 12);
        EXPECT_EQ(Read(*t), bytes) << format;
        // A sub-region read in the caller's row pitch.
        std::vector<uint8_t> corner(2 * 8, 0xEE);
        // The two right-hand pixels of the second row. The first of them sits at (1 * 3 + 1) * 4 =
        // 16 in the source, so source bytes 16 to 23 must arrive at the start of the output.
        Region r;
        r.origin = Origin{1, 1, 0};
        r.size = Size{2, 1, 1};
        ASSERT_TRUE(t->getBytes(corner.data(), 8, r, 0));
        EXPECT_EQ(std::vector<uint8_t>(corner.begin(), corner.begin() + 8),
                  std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 24));
    }
    // A clear to blue: an RGBA texture holds (0, 0, 255), a BGRA one the bytes (255, 0, 0).
    Ref<Texture> bgra = MakeTexture(kPixelFormatBGRA8Unorm, 2, 2);
    Pass(*bgra, kLoadActionClear, kStoreActionStore, ClearColor{0, 0, 1, 1});
    // Unlike the round trip above, a clear goes in as a colour and comes out as bytes, so it's
    // this check that shows which channel is stored first.
    EXPECT_EQ(Pixel(Read(*bgra), 2, 1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// A 16-bit normalised red texture (the engine's 16-bit alpha and height maps) is made and takes its
// values; the context offers it through GL_EXT_texture_norm16.
TEST_F(MetalLayerTest, SixteenBitNormalisedTexturesAreMade)
{
    Ref<Texture> t = MakeTexture(kPixelFormatR16Unorm, 4, 2);
    ASSERT_TRUE(t) << "pixel format 20 refused";
    // Covers both ends of the range, values that fit in the low byte and values that need the high
    // one.
    const uint16_t values[8] = {0, 1, 256, 4096, 16384, 32768, 49152, 65535};
    Region all;
    all.size = Size{4, 2, 1};
    // The pitch counts bytes: 4 pixels of 2 bytes make 8.
    t->replaceRegion(all, 0, values, 8);
    EXPECT_EQ(kPixelFormatR16Unorm, t->pixelFormat());
}

TEST_F(MetalLayerTest, RegionsAndLevelsOutsideATextureWriteAndReadNothing)
{
    // Three levels, numbered 0 to 2 and sized 4 x 4, 2 x 2 and 1 x 1, which is what the level
    // cases below are measured against.
    Ref<Texture> t = MakeTexture(kPixelFormatRGBA8Unorm, 4, 4, 1, 3);
    ASSERT_TRUE(t);
    Pass(*t, kLoadActionClear, kStoreActionStore, ClearColor{0, 0, 0, 1});
    struct Case
    {
        const char* name;
        Region region;
        uint32_t level;
    };
    // The first region ends at x = 3 + 2 = 5, past the width of 4, though it starts inside. The
    // third would fit level 0 and fails on the 2 x 2 level, so bounds must be taken from the level
    // asked for. An empty region counts as a refusal too, not as a success with nothing to do.
    const Case cases[] = {
        {"past the right edge", Region{Origin{3, 0, 0}, Size{2, 1, 1}}, 0},
        {"past the bottom", Region{Origin{0, 4, 0}, Size{1, 1, 1}}, 0},
        {"level 1 is 2 x 2", Region{Origin{0, 0, 0}, Size{3, 1, 1}}, 1},
        {"no level 3", Region{Origin{0, 0, 0}, Size{1, 1, 1}}, 3},
        {"empty", Region{Origin{0, 0, 0}, Size{0, 1, 1}}, 0},
    };
    // Holds 64 bytes, more than any of these regions needs, so a write that isn't refused would
    // still read inside the array and show up as white.
    const std::vector<uint8_t> white(64, 255);
    for (const Case& c : cases)
    {
        t->replaceRegion(c.region, c.level, white.data(), 16);
        // The 7s mark the output as untouched: a refused read must return false and also leave the
        // caller's memory as it was.
        std::vector<uint8_t> out(64, 7);
        EXPECT_FALSE(t->getBytes(out.data(), 16, c.region, c.level)) << c.name;
        EXPECT_EQ(out, std::vector<uint8_t>(64, 7)) << c.name;
    }
    EXPECT_EQ(Pixel(Read(*t), 4, 3, 3), (std::vector<uint8_t>{0, 0, 0, 255}));
}

namespace
{
const char kLibrarySource[] = R"(#version 310 es
// Shared by both functions.
#pragma torvo_function xlatMtlMain_vert vertex
layout(location = 0) in vec2 position;
layout(std140, binding = 0) uniform Offset { vec4 offset; };
void main() { gl_Position = vec4(position + offset.xy, 0.0, 1.0); }
#pragma torvo_function xlatMtlMain_frag fragment
layout(std140, binding = 16) uniform Tint { vec4 tint; };
layout(location = 0) out vec4 colour;
void main() { colour = tint; }
)";
} // namespace

TEST_F(MetalLayerTest, ADrawLandsTopRowsFirstWithItsBuffersAndUniformBlocks)
{
    Error* error = nullptr;
    Ref<Library> library = Ref<Library>::Adopt(
        m_Device->newLibraryWithSource(String::stringWithUTF8(kLibrarySource), nullptr, &error));
    ASSERT_TRUE(library) << (error ? error->localizedFailureReason()->UTF8String() : "");
    // The names come back in the order of their sections in the source.
    EXPECT_EQ(library->functionNames(), (std::vector<std::string>{"xlatMtlMain_vert", "xlatMtlMain_frag"}));
    Ref<Function> vertex =
        Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("xlatMtlMain_vert")));
    Ref<Function> fragment =
        Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("xlatMtlMain_frag")));
    ASSERT_TRUE(vertex && fragment);
    // The whole name has to match. This one is a prefix of both functions and finds neither.
    EXPECT_EQ(library->newFunctionWithName(String::stringWithUTF8("xlatMtlMain")), nullptr);

    Ref<RenderPipelineDescriptor> pd = Ref<RenderPipelineDescriptor>::Adopt(new RenderPipelineDescriptor());
    pd->setVertexFunction(vertex.Get());
    pd->setFragmentFunction(fragment.Get());
    Ref<VertexDescriptor> vd = Ref<VertexDescriptor>::Adopt(new VertexDescriptor());
    vd->attribute(0)->setFormat(29); // float2
    // Vertex data and uniform blocks share one set of buffer indices. Index 0 belongs to the
    // Offset block, so the positions come from index 1, with a stride of two 4-byte floats.
    vd->attribute(0)->setBufferIndex(1);
    vd->layout(1)->setStride(8);
    pd->setVertexDescriptor(vd.Get());
    // Has to agree with the format of the texture the pass draws into, which is made as RGBA8
    // further down.
    pd->colorAttachment(0)->setPixelFormat(kPixelFormatRGBA8Unorm);
    Ref<RenderPipelineState> pipeline =
        Ref<RenderPipelineState>::Adopt(m_Device->newRenderPipelineStateWithDescriptor(pd.Get(), &error));
    ASSERT_TRUE(pipeline) << (error ? error->localizedFailureReason()->UTF8String() : "");

    // A quad over the upper half of clip space (y from 0 to 1), moved by the vertex block's offset.
    const float quad[] = {-1, 0, 1, 0, -1, 1, 1, 1};
    Ref<Buffer> vertices = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(quad, sizeof(quad), 0));
    const float offset[4] = {0, 0, 0, 0};
    const float tint[4] = {1, 1, 0, 1};
    Ref<Buffer> constants = Ref<Buffer>::Adopt(m_Device->newBufferWithLength(512, 0));
    // The tint starts halfway into the 512 bytes and is bound below with offset 256. A layer that
    // dropped the offset would read the front of the buffer, where no tint was put.
    std::memcpy(static_cast<uint8_t*>(constants->contents()) + 256, tint, sizeof(tint));
    // Two triangles that share the edge between corners 1 and 2 and together cover the quad.
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    Ref<Buffer> indexBuffer = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(indices, sizeof(indices), 0));

    Ref<Texture> target = MakeTexture(kPixelFormatRGBA8Unorm, 8, 8);
    Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
    pass->colorAttachment(0)->setTexture(target.Get());
    pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
    pass->colorAttachment(0)->setStoreAction(kStoreActionStore);
    pass->colorAttachment(0)->setClearColor(ClearColor{0, 0, 1, 1});
    // Switched on after the library, pipeline and buffers are made, so the log starts with the
    // request for a command buffer.
    SetCallLogEnabled(true);
    CommandBuffer* buffer = m_Queue->commandBuffer();
    RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.Get());
    encoder->setRenderPipelineState(pipeline.Get());
    encoder->setVertexBuffer(vertices.Get(), 0, 1);
    encoder->setVertexBytes(offset, sizeof(offset), 0);
    encoder->setFragmentBuffer(constants.Get(), 256, 0);
    encoder->drawIndexedPrimitives(kPrimitiveTypeTriangle, 6, kIndexTypeUInt16, indexBuffer.Get(), 0);
    encoder->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    // Must come before the read-back, otherwise getBytes could add to the log that is compared in
    // full below.
    SetCallLogEnabled(false);
    const std::vector<std::string> expectedLog = {
        "MTLCommandQueue commandBuffer",
        "MTLCommandBuffer renderCommandEncoderWithDescriptor:",
        "MTLRenderCommandEncoder setRenderPipelineState:",
        "MTLRenderCommandEncoder setVertexBuffer:offset:atIndex:",
        "MTLRenderCommandEncoder setVertexBytes:length:atIndex:",
        "MTLRenderCommandEncoder setFragmentBuffer:offset:atIndex:",
        "MTLRenderCommandEncoder drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:",
        "MTLRenderCommandEncoder endEncoding",
        "MTLCommandBuffer commit",
        "MTLCommandBuffer waitUntilCompleted",
    };
    // Compares count, order and full selector names, so one extra or missing call fails the test.
    EXPECT_EQ(TakeCallLog(), expectedLog);

    // The upper half of clip space is the first rows of the texture.
    const std::vector<uint8_t> pixels = Read(*target);
    // The quad spans y from 0 to 1 in clip space, which is rows 0 to 3 of 8. Row 1 gets the yellow
    // tint and row 6 keeps the blue clear colour. OpenGL's bottom-up rows would swap the two
    // results.
    EXPECT_EQ(Pixel(pixels, 8, 4, 1), (std::vector<uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(Pixel(pixels, 8, 4, 6), (std::vector<uint8_t>{0, 0, 255, 255}));
}

// Both functions name a block member _MainTex_ST (each stage's own value, as Metal keeps them apart); the
// pipeline links, each stage reads its own value, and the fill mode "lines" draws the triangles' edges
// only, indexed or not.
TEST_F(MetalLayerTest, StagesKeepUniformsOfOneNameApartAndLineFillDrawsEdges)
{
    // The vertex stage uses its value as a scale and the fragment stage outputs its own as the
    // colour, so a mix-up of the two would reach the pixels.
    static const char kSource[] = R"(#version 310 es
#pragma torvo_function v vertex
layout(location = 0) in vec2 position;
layout(std140, binding = 0) uniform VGlobals { vec4 _MainTex_ST; };
void main() { gl_Position = vec4(position * _MainTex_ST.xy, 0.0, 1.0); }
#pragma torvo_function f fragment
layout(std140, binding = 16) uniform FGlobals { vec4 _MainTex_ST; };
layout(location = 0) out vec4 colour;
void main() { colour = _MainTex_ST; }
)";
    Error* error = nullptr;
    Ref<Library> library =
        Ref<Library>::Adopt(m_Device->newLibraryWithSource(String::stringWithUTF8(kSource), nullptr, &error));
    ASSERT_TRUE(library) << (error ? error->localizedFailureReason()->UTF8String() : "");
    Ref<Function> vertex = Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("v")));
    Ref<Function> fragment = Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("f")));
    Ref<RenderPipelineDescriptor> pd = Ref<RenderPipelineDescriptor>::Adopt(new RenderPipelineDescriptor());
    pd->setVertexFunction(vertex.Get());
    pd->setFragmentFunction(fragment.Get());
    Ref<VertexDescriptor> vd = Ref<VertexDescriptor>::Adopt(new VertexDescriptor());
    vd->attribute(0)->setFormat(29); // float2
    vd->attribute(0)->setBufferIndex(1);
    vd->layout(1)->setStride(8);
    pd->setVertexDescriptor(vd.Get());
    pd->colorAttachment(0)->setPixelFormat(kPixelFormatRGBA8Unorm);
    Ref<RenderPipelineState> pipeline =
        Ref<RenderPipelineState>::Adopt(m_Device->newRenderPipelineStateWithDescriptor(pd.Get(), &error));
    ASSERT_TRUE(pipeline) << (error ? error->localizedFailureReason()->UTF8String() : "");

    // Two triangles over the whole target, listed and indexed.
    const float listed[] = {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1};
    // Corner order is bottom-left, bottom-right, top-left, top-right, so the indices 0, 1, 2 and
    // 2, 1, 3 repeat the listed triangles exactly.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    Ref<Buffer> listedBuffer = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(listed, sizeof(listed), 0));
    Ref<Buffer> cornerBuffer = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(corners, sizeof(corners), 0));
    Ref<Buffer> indexBuffer = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(indices, sizeof(indices), 0));
    // Differs from the tint in the fourth component alone. If the fragment stage were given this
    // value, its alpha would be 0 and no pixel would equal the opaque yellow counted below.
    const float scale[4] = {1, 1, 0, 0};
    const float tint[4] = {1, 1, 0, 1};
    struct Case
    {
        const char* what;
        bool indexed;
        uint32_t fill;
    };
    // Fill 0 fills the triangles and 1 draws their outlines. The four rows pair both with both
    // kinds of draw call, since line fill has to work from an index buffer as well as from a plain
    // vertex range.
    for (const Case& c : {Case{"listed, filled", false, 0}, Case{"listed, lines", false, 1},
                          Case{"indexed, filled", true, 0}, Case{"indexed, lines", true, 1}})
    {
        Ref<Texture> target = MakeTexture(kPixelFormatRGBA8Unorm, 8, 8);
        Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(target.Get());
        pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
        pass->colorAttachment(0)->setStoreAction(kStoreActionStore);
        pass->colorAttachment(0)->setClearColor(ClearColor{0, 0, 1, 1});
        CommandBuffer* buffer = m_Queue->commandBuffer();
        RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.Get());
        encoder->setRenderPipelineState(pipeline.Get());
        // Fill mode is state of the encoder, not of the pipeline, so one pipeline serves all four
        // rows.
        encoder->setTriangleFillMode(c.fill);
        // The indexed draw needs the four corners and the plain draw the six listed vertices. Both
        // have the same stride, so the vertex descriptor fits either.
        encoder->setVertexBuffer((c.indexed ? cornerBuffer : listedBuffer).Get(), 0, 1);
        encoder->setVertexBytes(scale, sizeof(scale), 0);
        encoder->setFragmentBytes(tint, sizeof(tint), 0);
        if (c.indexed)
            encoder->drawIndexedPrimitives(kPrimitiveTypeTriangle, 6, kIndexTypeUInt16, indexBuffer.Get(), 0);
        else
            encoder->drawPrimitives(kPrimitiveTypeTriangle, 0, 6);
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        const std::vector<uint8_t> pixels = Read(*target);
        const std::vector<uint8_t> yellow{255, 255, 0, 255}, blue{0, 0, 255, 255};
        // Counts pixels that are exactly yellow. Which pixels a line touches may differ between
        // drivers, so the line cases are judged by a range and not by an image.
        int tinted = 0;
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                tinted += Pixel(pixels, 8, x, y) == yellow ? 1 : 0;
        if (c.fill == 0)
        {
            // The triangles cover the full 8 x 8 target, so a gap along the shared diagonal would
            // lower the count.
            EXPECT_EQ(tinted, 64) << c.what;
        }
        else
        {
            // The shared diagonal crosses the target; a pixel off every edge keeps the clear colour.
            EXPECT_GT(tinted, 0) << c.what;
            // A filled draw would give 64, so a count under half of the target shows that the
            // interiors stayed empty.
            EXPECT_LT(tinted, 32) << c.what;
            // The diagonal runs from the top-left to the bottom-right corner, through pixels with
            // x equal to y. Pixel (5, 2) is three columns off it and at least two pixels from the
            // borders.
            EXPECT_EQ(Pixel(pixels, 8, 5, 2), blue) << c.what;
        }
    }
}

TEST_F(MetalLayerTest, BadLibrarySourceFailsWithTheReason)
{
    // A row is a source that must be refused, with a fragment of the expected reason. Matching a
    // fragment leaves room for the driver's own compile messages, which vary.
    struct Case
    {
        const char* name;
        const char* source;
        const char* reasonPart;
    };
    // The rows go from section errors, found in the text itself, to a compile error, whose reason
    // begins with the function's name, and then to bindings outside the stage's range: 3 is too
    // low for a fragment block, which needs 16 to 46, and 16 is one past the last vertex texture,
    // 15.
    const Case cases[] = {
        {"no section", "#version 310 es\nvoid main() {}\n", "no function section"},
        {"unknown kind", "#pragma torvo_function f compute\nvoid main() {}\n", "vertex or fragment"},
        {"twice", "#pragma torvo_function f vertex\nvoid main(){}\n#pragma torvo_function f vertex\n",
         "twice"},
        {"compile error", "#pragma torvo_function f vertex\nvoid main() { undeclared = 1; }\n", "f: "},
        {"fragment block below 16",
         "#pragma torvo_function f fragment\nlayout(std140, binding = 3) uniform B { vec4 v; };\n"
         "out vec4 c;\nvoid main() { c = v; }\n",
         "outside 16 to 46"},
        {"vertex texture past 15",
         "#pragma torvo_function v vertex\nlayout(binding = 16) uniform sampler2D t;\n"
         "void main() { gl_Position = texture(t, vec2(0.0)); }\n",
         "outside 0 to 15"},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop, so a reason left by an earlier row can't satisfy the check for
        // this one.
        Error* error = nullptr;
        Library* library = m_Device->newLibraryWithSource(String::stringWithUTF8(c.source), nullptr, &error);
        EXPECT_EQ(library, nullptr) << c.name;
        // Stops the test here, because the next line dereferences the error.
        ASSERT_NE(error, nullptr) << c.name;
        const std::string reason = error->localizedFailureReason()->UTF8String();
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.name << ": " << reason;
    }
}

TEST_F(MetalLayerTest, CompletionHandlersRunInCommitOrderOrAsTheHooksHoldThem)
{
    struct Case
    {
        const char* name;
        int32_t hold;
        bool reverse;
        std::vector<int> afterFour; // handlers run once four buffers were replayed
    };
    // With three held, the fourth buffer pushes out the oldest, so just 0 has run. With one held
    // and the newest going first, buffer 1 arrives while 0 is held and 1 runs, then 2, then 3,
    // while 0 stays behind until something waits for it.
    const Case cases[] = {
        {"at once", 0, false, {0, 1, 2, 3}},
        {"held three frames", 3, false, {0}},
        {"held one, newest first", 1, true, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        GetTestHooks().holdCompletions = c.hold;
        GetTestHooks().reverseHeldCompletions = c.reverse;
        // Handlers may run on the layer's thread while the test reads the list, so both sides take
        // this lock.
        std::mutex mutex;
        std::vector<int> ran;
        std::vector<CommandBuffer*> buffers;
        for (int i = 0; i < 4; ++i)
        {
            CommandBuffer* buffer = m_Queue->commandBuffer();
            // The index is captured by value, because the loop variable has moved on by the time a
            // handler runs. The list and the mutex are captured by reference, so the handlers have
            // to finish before this round of the outer loop ends.
            buffer->addCompletedHandler(
                [&, i](CommandBuffer*)
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    ran.push_back(i);
                });
            buffer->commit();
            buffers.push_back(buffer);
        }
        // An empty synchronous step: every buffer committed so far has been replayed.
        Region r;
        r.size = Size{1, 1, 1};
        Ref<Texture> probe = MakeTexture(kPixelFormatRGBA8Unorm, 1, 1);
        uint8_t pixel[4];
        // The pixel itself isn't looked at. The read has to return data, so it can't come back
        // before the work queued ahead of it has been replayed, and that fixes the moment at which
        // the list is compared.
        probe->getBytes(pixel, 4, r, 0);
        {
            // The inner scope gives the lock back before the wait below. Holding it there would
            // deadlock, since the held handlers need the same mutex to finish.
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(ran, c.afterFour) << c.name;
        }
        // Waiting for the last forces every held completion up to it.
        buffers.back()->waitUntilCompleted();
        EXPECT_EQ(buffers.back()->status(), uint32_t(CommandBuffer::kStatusCompleted)) << c.name;
        // Lets the layer's thread finish before the list and mutex that the handlers refer to go
        // out of scope.
        FlushLayerThread();
        std::lock_guard<std::mutex> lock(mutex);
        // Checks the count alone, as the order depends on the row: with the newest-first hook,
        // handler 0 is the last to run.
        EXPECT_EQ(ran.size(), 4u) << c.name;
    }
}

TEST_F(MetalLayerTest, MultisampledPassResolvesAndBlitsCopyAndMakeMipmaps)
{
    // Falls back to a single sample where the context can't do four, so the resolve path still
    // runs on such a machine.
    const uint32_t samples = m_Device->supportsTextureSampleCount(4) ? 4 : 1;
    Ref<Texture> msaa = MakeTexture(kPixelFormatRGBA8Unorm, 4, 4, samples);
    Ref<Texture> resolved = MakeTexture(kPixelFormatRGBA8Unorm, 4, 4);
    ASSERT_TRUE(msaa && resolved);
    Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
    pass->colorAttachment(0)->setTexture(msaa.Get());
    pass->colorAttachment(0)->setResolveTexture(resolved.Get());
    pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
    // Asks for the samples to be resolved into the second texture at the end of the pass. That
    // texture is never drawn into directly, so its colour below can come from the resolve alone.
    pass->colorAttachment(0)->setStoreAction(kStoreActionMultisampleResolve);
    pass->colorAttachment(0)->setClearColor(ClearColor{1, 0, 1, 1});
    // Made with three levels, 4 x 4, 2 x 2 and 1 x 1. The copy fills level 0 and the other two are
    // left to mipmap generation.
    Ref<Texture> mipped = MakeTexture(kPixelFormatRGBA8Unorm, 4, 4, 1, 3);
    CommandBuffer* buffer = m_Queue->commandBuffer();
    // Ended at once, since a command buffer takes one open encoder at a time and the blit encoder
    // comes next. The load and store actions take effect even with no draw in the pass.
    buffer->renderCommandEncoderWithDescriptor(pass.Get())->endEncoding();
    BlitCommandEncoder* blit = buffer->blitCommandEncoder();
    // The copy reads what the pass before it resolved, and the mipmaps are built from what the
    // copy wrote. All three steps sit in one command buffer, so they depend on being replayed in
    // the order recorded.
    blit->copyFromTexture(resolved.Get(), 0, 0, Origin{}, Size{4, 4, 1}, mipped.Get(), 0, 0, Origin{});
    blit->generateMipmapsForTexture(mipped.Get());
    blit->endEncoding();
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(Pixel(Read(*resolved), 4, 2, 2), (std::vector<uint8_t>{255, 0, 255, 255}));
    // Level 2 is a single pixel, hence the width of 1. Averaging a uniform magenta gives the same
    // magenta, so any other colour means the copy or the generation didn't reach it.
    EXPECT_EQ(Pixel(Read(*mipped, 2), 1, 0, 0), (std::vector<uint8_t>{255, 0, 255, 255}));
}

TEST_F(MetalLayerTest, PresentedDrawablesAreWhatTheLayerShows)
{
    Ref<MetalLayer> layer = Ref<MetalLayer>::Adopt(new MetalLayer());
    // A layer that isn't set up answers null and doesn't fail, so callers have to check the
    // drawable before they build a pass on it.
    EXPECT_EQ(layer->nextDrawable(), nullptr); // no device, no size
    layer->setDevice(m_Device.Get());
    // Width and height differ, so swapping them anywhere on the way to the read-back would show.
    layer->setDrawableSize(5, 3);
    Drawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->texture()->pixelFormat(), uint32_t(kPixelFormatBGRA8Unorm));
    Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
    pass->colorAttachment(0)->setTexture(drawable->texture());
    pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
    pass->colorAttachment(0)->setStoreAction(kStoreActionStore);
    pass->colorAttachment(0)->setClearColor(ClearColor{1, 0.5, 0, 1});
    CommandBuffer* buffer = m_Queue->commandBuffer();
    buffer->renderCommandEncoderWithDescriptor(pass.Get())->endEncoding();
    // Recorded before the commit, so the presentation takes its place after the pass in the same
    // buffer and shows the finished clear.
    buffer->presentDrawable(drawable);
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(layer->presentedCount(), 1u);
    std::vector<uint8_t> rgba;
    uint32_t w = 0, h = 0;
    // Hands the pixels back in RGBA order although the drawable is BGRA: the red of the clear
    // colour is expected in byte 0 and the blue in byte 2. The size comes back through the last
    // two arguments.
    ASSERT_TRUE(layer->ReadPresentedPixels(rgba, w, h));
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);
    // The last pixel of the 5 x 3 image, at (2 * 5 + 4) * 4 = 56 of 60 bytes, so a short or
    // wrongly pitched read would miss it.
    const std::vector<uint8_t> p = Pixel(rgba, 5, 4, 2);
    EXPECT_EQ(p[0], 255);
    // A half becomes 127.5 on the 0 to 255 scale, and drivers may round it either way.
    EXPECT_NEAR(p[1], 128, 1);
    EXPECT_EQ(p[2], 0);
}

namespace
{
// Shared by the raster-state and block-compression tests. The vertex stage puts depth.x straight
// into z with w at 1, so the uniform sets the depth that is tested. The fragment stage samples the
// middle of its image, and binding 16 makes that image fragment texture index 0. There is no
// version line, and the library accepts the source without one.
const char kStateSource[] = R"(#pragma torvo_function v vertex
layout(location = 0) in vec2 position;
layout(std140, binding = 0) uniform Depth { vec4 depth; };
void main() { gl_Position = vec4(position, depth.x, 1.0); }
#pragma torvo_function f fragment
layout(binding = 16) uniform sampler2D image;
layout(location = 0) out vec4 colour;
void main() { colour = texture(image, vec2(0.5)); }
)";
} // namespace

// Facing as seen in the target (top rows first), culling, the depth test, and a fragment texture with its
// sampler at texture index 0.
// A sampler's anisotropy reaches its GL sampler, up to the context's limit (one sample without it): the
// OpenGL ES device filters the same textures anisotropically, and the two devices' frames match.
TEST_F(MetalLayerTest, SamplersTakeTheirAnisotropyUpToTheContextsLimit)
{
    // Enumerants of the anisotropy extension, spelled out because the core OpenGL ES 3.0 header
    // doesn't define them.
    constexpr GLenum kMaxAnisotropy = 0x84FE, kMaxAnisotropyLimit = 0x84FF;
    // The smallest value, a moderate one and one above common limits. With a limit of 16, the
    // three would be expected back as 1, 4 and 16.
    for (uint32_t asked : {1u, 4u, 64u})
    {
        Ref<SamplerDescriptor> sd = Ref<SamplerDescriptor>::Adopt(new SamplerDescriptor());
        sd->setMinFilter(1);
        sd->setMagFilter(1);
        sd->setMaxAnisotropy(asked);
        Ref<SamplerState> sampler = Ref<SamplerState>::Adopt(m_Device->newSamplerStateWithDescriptor(sd.Get()));
        ASSERT_TRUE(sampler);
        GLfloat value = 0.0f, limit = 1.0f;
        bool extension = false;
        // The GL sampler can be queried only where the layer's context is current, so the query is
        // run there. The results are written through references and read straight afterwards,
        // which relies on the call returning after the lambda has finished.
        layer::Run(
            [&]
            {
                extension = gles::CurrentContextHasExtension("GL_EXT_texture_filter_anisotropic");
                // Without the extension the two enumerants below are invalid and GL would raise an
                // error.
                if (!extension)
                    return;
                glGetFloatv(kMaxAnisotropyLimit, &limit);
                glGetSamplerParameterfv(sampler->m_GL, kMaxAnisotropy, &value);
            });
        // The skip sits outside the lambda because the macro works by returning, and inside it
        // would leave just the lambda.
        if (!extension)
            GTEST_SKIP() << "not on this machine: no GL_EXT_texture_filter_anisotropic";
        EXPECT_EQ(std::min(static_cast<GLfloat>(asked), limit), value) << asked << " asked";
    }
}

TEST_F(MetalLayerTest, RasterStatesFollowTheirMeaningsAndFragmentTexturesSample)
{
    Error* error = nullptr;
    Ref<Library> library = Ref<Library>::Adopt(
        m_Device->newLibraryWithSource(String::stringWithUTF8(kStateSource), nullptr, &error));
    ASSERT_TRUE(library) << (error ? error->localizedFailureReason()->UTF8String() : "");
    Ref<RenderPipelineDescriptor> pd = Ref<RenderPipelineDescriptor>::Adopt(new RenderPipelineDescriptor());
    // The temporary handle drops its reference at the end of this statement, so from then on the
    // function depends on the references held elsewhere, such as by the descriptor.
    pd->setVertexFunction(
        Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("v"))).Get());
    pd->setFragmentFunction(
        Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("f"))).Get());
    Ref<VertexDescriptor> vd = Ref<VertexDescriptor>::Adopt(new VertexDescriptor());
    vd->attribute(0)->setFormat(29);
    vd->attribute(0)->setBufferIndex(1);
    vd->layout(1)->setStride(8);
    pd->setVertexDescriptor(vd.Get());
    pd->colorAttachment(0)->setPixelFormat(kPixelFormatRGBA8Unorm);
    // Declared because the passes below carry a depth attachment, and the pipeline's formats have
    // to match those of the attachments.
    pd->setDepthAttachmentPixelFormat(kPixelFormatDepth32Float);
    Ref<RenderPipelineState> pipeline =
        Ref<RenderPipelineState>::Adopt(m_Device->newRenderPipelineStateWithDescriptor(pd.Get(), &error));
    ASSERT_TRUE(pipeline) << (error ? error->localizedFailureReason()->UTF8String() : "");

    // The sampled image: one green texel.
    Ref<Texture> image = MakeTexture(kPixelFormatRGBA8Unorm, 1, 1);
    const uint8_t green[4] = {0, 255, 0, 255};
    Region one;
    one.size = Size{1, 1, 1};
    image->replaceRegion(one, 0, green, 4);
    Ref<SamplerDescriptor> sd = Ref<SamplerDescriptor>::Adopt(new SamplerDescriptor());
    Ref<SamplerState> sampler = Ref<SamplerState>::Adopt(m_Device->newSamplerStateWithDescriptor(sd.Get()));

    // Clockwise as seen in the target: top-left, top-right, bottom-left.
    const float clockwise[] = {-1, 1, 1, 1, -1, -1};
    Ref<Buffer> vertices = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(clockwise, sizeof(clockwise), 0));
    struct Case
    {
        const char* name;
        // Raw Metal values: cull 0 is none, 1 front and 2 back; winding 0 is clockwise and 1
        // counter-clockwise; compare 1 is less, 4 greater and 7 always.
        uint32_t cull, winding, depthCompare;
        float depth;
        bool drawn;
    };
    // The second and third rows differ in winding alone, the second and fourth in the culled side
    // alone, and either change has to make the triangle vanish. The culling rows use "always", so
    // depth can't hide a result. The last two rows drop culling and compare 0.5 with the cleared
    // 1.0.
    const Case cases[] = {
        {"no culling", 0, 1, 7, 0.5f, true},
        {"clockwise front, back culled", 2, 0, 7, 0.5f, true},
        {"counter-clockwise front, back culled", 2, 1, 7, 0.5f, false},
        {"clockwise front, front culled", 1, 0, 7, 0.5f, false},
        {"less than the cleared 1.0", 0, 0, 1, 0.5f, true},
        {"greater than the cleared 1.0", 0, 0, 4, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        Ref<Texture> target = MakeTexture(kPixelFormatRGBA8Unorm, 4, 4);
        Ref<Texture> depth = MakeTexture(kPixelFormatDepth32Float, 4, 4);
        Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(target.Get());
        pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
        pass->colorAttachment(0)->setStoreAction(kStoreActionStore);
        pass->colorAttachment(0)->setClearColor(ClearColor{0, 0, 0, 1});
        pass->depthAttachment()->setTexture(depth.Get());
        pass->depthAttachment()->setLoadAction(kLoadActionClear);
        // The reference value for the two depth rows: 0.5 passes "less" and fails "greater".
        pass->depthAttachment()->setClearDepth(1.0);
        Ref<DepthStencilDescriptor> dd = Ref<DepthStencilDescriptor>::Adopt(new DepthStencilDescriptor());
        dd->setDepthCompareFunction(c.depthCompare);
        dd->setDepthWriteEnabled(true);
        Ref<DepthStencilState> ds =
            Ref<DepthStencilState>::Adopt(m_Device->newDepthStencilStateWithDescriptor(dd.Get()));
        // Fills the whole 16 bytes of the vec4 in the Depth block, though the shader uses just the
        // first component.
        const float depthValue[4] = {c.depth, 0, 0, 0};
        CommandBuffer* buffer = m_Queue->commandBuffer();
        RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.Get());
        encoder->setRenderPipelineState(pipeline.Get());
        encoder->setDepthStencilState(ds.Get());
        encoder->setCullMode(c.cull);
        encoder->setFrontFacingWinding(c.winding);
        encoder->setVertexBuffer(vertices.Get(), 0, 1);
        encoder->setVertexBytes(depthValue, sizeof(depthValue), 0);
        encoder->setFragmentTexture(image.Get(), 0);
        encoder->setFragmentSamplerState(sampler.Get(), 0);
        encoder->drawPrimitives(kPrimitiveTypeTriangle, 0, 3);
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        const std::vector<uint8_t> pixels = Read(*target);
        const std::vector<uint8_t> expected =
            c.drawn ? std::vector<uint8_t>{0, 255, 0, 255} : std::vector<uint8_t>{0, 0, 0, 255};
        // The top-left pixel lies well inside the triangle: green means it was drawn with the
        // sampled texel, and black means it was culled or failed the depth test.
        EXPECT_EQ(Pixel(pixels, 4, 0, 0), expected) << c.name;
        // The triangle's far corner, bottom right, is never covered.
        EXPECT_EQ(Pixel(pixels, 4, 3, 3), (std::vector<uint8_t>{0, 0, 0, 255})) << c.name;
    }
}

// ETC2 and EAC textures keep their blocks: a region of whole blocks is written and sampled as the driver
// decodes it.
TEST_F(MetalLayerTest, BlockCompressedTexturesTakeWholeBlocksAndSample)
{
    Error* error = nullptr;
    Ref<Library> library = Ref<Library>::Adopt(
        m_Device->newLibraryWithSource(String::stringWithUTF8(kStateSource), nullptr, &error));
    ASSERT_TRUE(library);
    Ref<RenderPipelineDescriptor> pd = Ref<RenderPipelineDescriptor>::Adopt(new RenderPipelineDescriptor());
    pd->setVertexFunction(
        Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("v"))).Get());
    pd->setFragmentFunction(
        Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("f"))).Get());
    Ref<VertexDescriptor> vd = Ref<VertexDescriptor>::Adopt(new VertexDescriptor());
    vd->attribute(0)->setFormat(29);
    vd->attribute(0)->setBufferIndex(1);
    vd->layout(1)->setStride(8);
    pd->setVertexDescriptor(vd.Get());
    pd->colorAttachment(0)->setPixelFormat(kPixelFormatRGBA8Unorm);
    Ref<RenderPipelineState> pipeline =
        Ref<RenderPipelineState>::Adopt(m_Device->newRenderPipelineStateWithDescriptor(pd.Get(), &error));
    ASSERT_TRUE(pipeline);
    Ref<SamplerDescriptor> sd = Ref<SamplerDescriptor>::Adopt(new SamplerDescriptor());
    Ref<SamplerState> sampler = Ref<SamplerState>::Adopt(m_Device->newSamplerStateWithDescriptor(sd.Get()));
    // One oversized triangle. Its long edge meets the clip square just at the bottom-right corner,
    // so all pixel centres of the target lie inside and no second triangle is needed.
    const float covering[] = {-1, 1, 3, 1, -1, -3};
    Ref<Buffer> vertices = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(covering, sizeof(covering), 0));

    struct Case
    {
        const char* name;
        uint32_t pixelFormat;
        std::vector<uint8_t> block;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // The individual mode: both halves red 15 (255), green and blue 0, table 0, every index 0 (+2).
        {"ETC2 RGB", kPixelFormatETC2_RGB8, {0xFF, 0x00, 0x00, 0x00, 0, 0, 0, 0}, {255, 2, 2, 255}},
        // A constant-colour block: opaque red in 16-bit channels.
        {"ASTC 4x4",
         204,
         {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF},
         {255, 0, 0, 255}},
    };
    // Exactly one 4 x 4 block, the smallest region a block format with this block size can take.
    Region region;
    region.size = Size{4, 4, 1};
    // Declared outside the loop so that the last texture made is still there for the read-back
    // check at the end. A skipped row leaves it as it was, because the skip comes before the
    // assignment.
    Ref<Texture> image;
    for (const Case& c : cases)
    {
        if (c.pixelFormat == 204 && !m_Device->supportsFeatureSet(1))
            continue; // no ASTC storage in this context
        image = MakeTexture(c.pixelFormat, 4, 4);
        ASSERT_TRUE(image) << c.name;
        // For a block format the pitch is the length of a row of blocks, not of pixels. The image
        // is one block wide, so for ETC2 RGB this is the 8 bytes of its single block.
        image->replaceRegion(region, 0, c.block.data(), c.block.size());
        Ref<Texture> target = MakeTexture(kPixelFormatRGBA8Unorm, 4, 4);
        Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
        pass->colorAttachment(0)->setTexture(target.Get());
        pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
        pass->colorAttachment(0)->setStoreAction(kStoreActionStore);
        // Blue is in neither expected colour, so a draw that didn't happen can't be taken for a
        // decoded block.
        pass->colorAttachment(0)->setClearColor(ClearColor{0, 0, 1, 1});
        // The shared vertex stage needs a depth within the clip range. With no depth attachment in
        // this pass, the exact value doesn't affect the result.
        const float depthValue[4] = {0.5f, 0, 0, 0};
        CommandBuffer* buffer = m_Queue->commandBuffer();
        RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.Get());
        encoder->setRenderPipelineState(pipeline.Get());
        encoder->setVertexBuffer(vertices.Get(), 0, 1);
        encoder->setVertexBytes(depthValue, sizeof(depthValue), 0);
        encoder->setFragmentTexture(image.Get(), 0);
        encoder->setFragmentSamplerState(sampler.Get(), 0);
        encoder->drawPrimitives(kPrimitiveTypeTriangle, 0, 3);
        encoder->endEncoding();
        buffer->commit();
        buffer->waitUntilCompleted();
        const std::vector<uint8_t> pixels = Read(*target);
        // In the ETC2 row the modifier of +2 is added to all three channels: red is already 255
        // and stays clamped there, while green and blue rise from 0 to 2. The 2s show that the
        // driver decoded the block.
        EXPECT_EQ(Pixel(pixels, 4, 1, 1), c.expected) << c.name;
    }
    // A block format is not read back as pixels.
    std::vector<uint8_t> bytes(64);
    // The refusal is the rule callers have to reckon with: to look at such a texture they must
    // draw it into a plain target, as the loop above does.
    EXPECT_FALSE(image->getBytes(bytes.data(), 16, region, 0));
}
