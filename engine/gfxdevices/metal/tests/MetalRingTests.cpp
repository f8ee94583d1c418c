// The Metal device's constant-buffer ring and frame numbers over the GL-backed Metal layer: blocks in
// 256-byte steps, a buffer still in flight replaced instead of overwritten (also when completions are held
// back), a draw's constants copied forward so that the next draw leaves them unchanged, and frames numbered
// from 1.
#include "engine/gfxdevices/metal/MetalBuffers.h"
#include "engine/gfxdevices/metal/MetalConstantBufferRing.h"
#include "engine/gfxdevices/metal/MetalFrames.h"
#include "engine/gfxdevices/metal/MetalTopology.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace mtl;

namespace
{
const char kTintSource[] = R"(#pragma torvo_function xlatMtlMain_vert vertex
layout(location = 0) in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
#pragma torvo_function xlatMtlMain_frag fragment
layout(std140, binding = 16) uniform FGlobals { vec4 tint; };
layout(location = 0) out vec4 colour;
void main() { colour = tint; }
)";

class MetalRingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!gles::IsAvailable())
            GTEST_SKIP() << "not on this machine: no EGL display: " << gles::LastError();
        GetTestHooks() = TestHooks();
        ResetMetalFrameNumbersForTests();
        AutoreleasePoolPush();
        m_Device = Ref<Device>::Adopt(CreateSystemDefaultDevice());
        ASSERT_TRUE(m_Device);
        m_Queue = Ref<CommandQueue>::Adopt(m_Device->newCommandQueue());
        Error* error = nullptr;
        Ref<Library> library = Ref<Library>::Adopt(
            m_Device->newLibraryWithSource(String::stringWithUTF8(kTintSource), nullptr, &error));
        ASSERT_TRUE(library);
        Ref<RenderPipelineDescriptor> pd =
            Ref<RenderPipelineDescriptor>::Adopt(new RenderPipelineDescriptor());
        pd->setVertexFunction(
            Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("xlatMtlMain_vert")))
                .Get());
        pd->setFragmentFunction(
            Ref<Function>::Adopt(library->newFunctionWithName(String::stringWithUTF8("xlatMtlMain_frag")))
                .Get());
        Ref<VertexDescriptor> vd = Ref<VertexDescriptor>::Adopt(new VertexDescriptor());
        vd->attribute(0)->setFormat(29);
        vd->attribute(0)->setBufferIndex(1);
        vd->layout(1)->setStride(8);
        pd->setVertexDescriptor(vd.Get());
        pd->colorAttachment(0)->setPixelFormat(kPixelFormatRGBA8Unorm);
        m_Pipeline =
            Ref<RenderPipelineState>::Adopt(m_Device->newRenderPipelineStateWithDescriptor(pd.Get(), &error));
        ASSERT_TRUE(m_Pipeline);
    }
    void TearDown() override
    {
        if (!gles::IsAvailable())
            return;
        m_Pipeline.Reset();
        m_Queue.Reset();
        m_Device.Reset();
        AutoreleasePoolPop();
        FlushLayerThread();
        GetTestHooks() = TestHooks();
        ResetMetalFrameNumbersForTests();
    }

    Ref<Device> m_Device;
    Ref<CommandQueue> m_Queue;
    Ref<RenderPipelineState> m_Pipeline;
};

void WriteTint(MetalConstantBufferRing& ring, float r, float g, float b)
{
    const float tint[4] = {r, g, b, 1};
    std::memcpy(ring.StageData(2), tint, sizeof(tint));
}
} // namespace

TEST_F(MetalRingTest, BlocksTakeWholeSlicesAndAFullBufferContinuesInAFreshOne)
{
    MetalConstantBufferRing ring(m_Device.Get());
    EXPECT_EQ(ring.BuffersCreated(), 1u);
    EXPECT_EQ(ring.FrameStamp(0), 1u); // frames count from 1: frame 1 is not taken for completed
    ring.BeginDraw();
    ring.Reserve(1, 100);
    ring.Reserve(2, 16);
    ring.Commit();
    EXPECT_EQ(ring.DrawSize(), 512u);
    EXPECT_EQ(ring.StageData(2) - ring.Block(), 256);
    ring.BeginDraw();
    EXPECT_EQ(ring.WriteOffset(), 512u);
    // A draw that does not fit in what is left starts at offset 0 of a new buffer.
    ring.Reserve(1, MetalConstantBufferRing::kBufferSize - 256);
    Buffer* before = ring.CurrentBuffer();
    ring.Commit();
    EXPECT_EQ(ring.WriteOffset(), 0u);
    EXPECT_NE(ring.CurrentBuffer(), before);
    EXPECT_EQ(ring.BuffersCreated(), 2u);

    // A draw that does not set its programs again writes into a copy of the previous draw's block, which
    // keeps its bytes; a draw that does takes the place of a copy nobody wrote.
    MetalConstantBufferRing fresh(m_Device.Get());
    fresh.BeginDraw();
    fresh.Reserve(1, 16);
    fresh.Commit();
    fresh.CopyForward();
    fresh.BeginDraw();
    EXPECT_EQ(fresh.WriteOffset(), 256u); // the copy nobody wrote gave its place to this draw
    fresh.Reserve(1, 16);
    fresh.Commit();
    const uint32_t first = fresh.WriteOffset();
    fresh.StageData(1)[0] = 11;
    fresh.StageData(1)[1] = 12;
    fresh.CopyForward();
    fresh.StageData(1)[0] = 21;
    EXPECT_EQ(fresh.WriteOffset(), first + 256);
    const uint8_t* bytes = static_cast<const uint8_t*>(fresh.CurrentBuffer()->contents());
    EXPECT_EQ(bytes[first], 11);
    EXPECT_EQ(bytes[first + 256], 21);
    EXPECT_EQ(bytes[first + 257], 12); // the rest of the block came along
    fresh.CopyForward();
    fresh.BeginDraw();
    // The written copy (first + 256) stays; the unwritten copy after it gives its place.
    EXPECT_EQ(fresh.WriteOffset(), first + 512);
}

// A draw's stages sit where its own reservations put them: a stage it does not reserve is at the block's
// start, whatever an earlier draw placed it at.
TEST_F(MetalRingTest, EachDrawPlacesOnlyTheStagesItReserves)
{
    struct Draw
    {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> reserves; // stage, size
        uint32_t size;
        long stage1, stage2;
    };
    const Draw draws[] = {
        {"vertex then fragment", {{1, 100}, {2, 16}}, 512, 0, 256},
        {"fragment then vertex", {{2, 300}, {1, 16}}, 768, 512, 0},
        {"fragment only after both", {{2, 16}}, 256, 0, 0},
        {"vertex then fragment again", {{1, 16}, {2, 16}}, 512, 0, 256},
        {"vertex only after both", {{1, 16}}, 256, 0, 0},
        {"a stage past the last is ignored", {{7, 4096}, {2, 16}}, 256, 0, 0},
    };
    MetalConstantBufferRing ring(m_Device.Get());
    for (int frame = 0; frame < 2; ++frame)
    {
        for (const Draw& d : draws)
        {
            ring.BeginDraw();
            for (const auto& [stage, size] : d.reserves)
                ring.Reserve(stage, size);
            ring.Commit();
            EXPECT_EQ(ring.DrawSize(), d.size) << d.name;
            EXPECT_EQ(ring.StageData(1) - ring.Block(), d.stage1) << d.name;
            EXPECT_EQ(ring.StageData(2) - ring.Block(), d.stage2) << d.name;
        }
        // A new frame starts with no stage placed.
        ring.NextFrame();
        EXPECT_EQ(ring.StageData(1), ring.StageData(2)) << frame;
    }
}

// Matrices land at their byte offsets of the stage, also off the floats' alignment, and a matrix written
// after the block was copied forward goes into the copy, which carries the rest of the block along.
TEST_F(MetalRingTest, MatricesLandAtTheirOffsetsAndInTheForwardCopy)
{
    Matrix4x4f a, b;
    for (int i = 0; i < 16; ++i)
    {
        a[i] = float(i + 1);
        b[i] = float(-i - 1);
    }
    MetalConstantBufferRing ring(m_Device.Get());
    ring.BeginDraw();
    ring.Reserve(2, 16);
    ring.Reserve(1, 200);
    ring.Commit();
    ring.WriteMatrix(1, 0, a);
    ring.WriteMatrix(1, 66, b);
    const uint8_t* first = ring.StageData(1);
    EXPECT_EQ(std::memcmp(first, a.GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(first + 66, b.GetPtr(), 64), 0);
    const uint32_t firstOffset = ring.WriteOffset();
    ring.CopyForward();
    ring.WriteMatrix(1, 64, a);
    EXPECT_EQ(ring.WriteOffset(), firstOffset + 512);
    const uint8_t* copy = ring.StageData(1);
    EXPECT_EQ(std::memcmp(copy, a.GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(copy + 64, a.GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(first + 66, b.GetPtr(), 64), 0); // the drawn block is unchanged
    EXPECT_EQ(copy[129], first[129]);                      // the rest came along
}

// Each frame draws the left half with one tint, copies the block forward and draws the right half with
// another; frames go to targets of their own. With every completion held back four frames, each buffer the
// ring comes back to is still in flight and is replaced; waiting for each frame reuses the four. The pixels
// are the same either way.
TEST_F(MetalRingTest, BuffersInFlightAreReplacedAndEveryDrawKeepsItsConstants)
{
    struct Case
    {
        const char* name;
        int32_t hold;
        bool waitEachFrame;
        uint32_t fewestBuffers, mostBuffers;
    };
    // Held back three frames, a buffer's frame may or may not have completed when the ring comes back to it
    // (the layer thread replays on its own time): it is replaced or reused, and the pixels are the same.
    const Case cases[] = {{"each frame completed before the next", 0, true, 4, 4},
                          {"completions held back three frames", 3, false, 4, 9},
                          {"completions held back four frames", 4, false, 9, 9}};
    const float left[] = {-1, -1, 0, -1, -1, 1, 0, 1};
    const float right[] = {0, -1, 1, -1, 0, 1, 1, 1};
    const uint16_t quad[] = {0, 1, 2, 2, 1, 3};
    Ref<Buffer> indices = Ref<Buffer>::Adopt(m_Device->newBufferWithBytes(quad, sizeof(quad), 0));
    constexpr int kFrames = 8;
    for (const Case& c : cases)
    {
        ResetMetalFrameNumbersForTests();
        GetTestHooks().holdCompletions = c.hold;
        MetalConstantBufferRing ring(m_Device.Get());
        MetalCommandContext context;
        std::vector<Ref<Texture>> targets;
        for (int k = 0; k < kFrames; ++k)
        {
            AdvanceMetalFrameNumber();
            context.AcquireCommandBuffer(m_Queue.Get());
            ring.NextFrame();
            Ref<TextureDescriptor> td = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
            td->setWidth(4);
            td->setHeight(4);
            td->setUsage(kTextureUsageRenderTarget);
            targets.push_back(Ref<Texture>::Adopt(m_Device->newTextureWithDescriptor(td.Get())));
            Ref<RenderPassDescriptor> pass = Ref<RenderPassDescriptor>::Adopt(new RenderPassDescriptor());
            pass->colorAttachment(0)->setTexture(targets.back().Get());
            pass->colorAttachment(0)->setLoadAction(kLoadActionClear);
            pass->colorAttachment(0)->setStoreAction(kStoreActionStore);
            context.BeginRenderEncoder(pass.Get(), false);
            RenderCommandEncoder* encoder = context.GetRenderEncoder();
            ASSERT_NE(encoder, nullptr);
            encoder->setRenderPipelineState(m_Pipeline.Get());
            ring.BeginDraw();
            ring.Reserve(2, 16);
            ring.Commit();
            WriteTint(ring, 1, float(k) / 8.0f, 0);
            ring.Bind(2, encoder);
            encoder->setVertexBytes(left, sizeof(left), 1);
            encoder->drawIndexedPrimitives(kPrimitiveTypeTriangle, 6, kIndexTypeUInt16, indices.Get(), 0);
            ring.CopyForward();
            WriteTint(ring, 0, float(k) / 8.0f, 1);
            ring.Bind(2, encoder);
            encoder->setVertexBytes(right, sizeof(right), 1);
            encoder->drawIndexedPrimitives(kPrimitiveTypeTriangle, 6, kIndexTypeUInt16, indices.Get(), 0);
            context.EndRenderEncoder();
            mtl::Ref<mtl::CommandBuffer> committed(context.GetCurrentCommandBuffer());
            context.CommitFrame();
            if (c.waitEachFrame)
                committed->waitUntilCompleted();
        }
        FlushLayerThread();
        EXPECT_GE(ring.BuffersCreated(), c.fewestBuffers) << c.name;
        EXPECT_LE(ring.BuffersCreated(), c.mostBuffers) << c.name;
        EXPECT_EQ(GetMetalCompletedFrameNumber(), uint32_t(kFrames + 1)) << c.name;
        for (int k = 0; k < kFrames; ++k)
        {
            uint8_t pixels[4 * 4 * 4];
            Region all;
            all.size = Size{4, 4, 1};
            ASSERT_TRUE(targets[k]->getBytes(pixels, 16, all, 0));
            const uint8_t g = uint8_t(float(k) / 8.0f * 255.0f + 0.5f);
            const uint8_t* l = pixels + (1 * 4 + 0) * 4;
            const uint8_t* r = pixels + (1 * 4 + 3) * 4;
            EXPECT_EQ(std::vector<uint8_t>(l, l + 4), (std::vector<uint8_t>{255, g, 0, 255}))
                << c.name << " " << k;
            EXPECT_EQ(std::vector<uint8_t>(r, r + 4), (std::vector<uint8_t>{0, g, 255, 255}))
                << c.name << " " << k;
        }
    }
}

TEST_F(MetalRingTest, CompletedFramesNeverMoveBack)
{
    EXPECT_EQ(GetMetalFrameNumber(), 1u);
    EXPECT_EQ(GetMetalCompletedFrameNumber(), 0u);
    EXPECT_EQ(AdvanceMetalFrameNumber(), 2u);
    StoreMetalCompletedFrameNumber(2);
    StoreMetalCompletedFrameNumber(1); // a completion that arrives late
    EXPECT_EQ(GetMetalCompletedFrameNumber(), 2u);
}

TEST(MetalTopology, EachTopologyDrawsItsPrimitiveAndCountsNoNegativeStrips)
{
    struct Case
    {
        uint32_t topology, n, type, count;
    };
    const Case cases[] = {
        {0, 7, 3, 2},                             // triangles: truncated
        {1, 5, 4, 3}, {1, 1, 4, 0}, {1, 0, 4, 0}, // triangle strip: n - 2, not below 0
        {2, 6, 3, 2},                             // quads split into triangles: (n / 4) x 2
        {3, 5, 1, 2},                             // lines
        {4, 4, 2, 3}, {4, 0, 2, 0},               // line strip: n - 1, not below 0
        {5, 9, 0, 9},                             // points
    };
    for (const Case& c : cases)
    {
        const MetalPrimitive p = MetalPrimitiveForTopology(c.topology, c.n);
        EXPECT_EQ(p.type, c.type) << c.topology << " " << c.n;
        EXPECT_EQ(p.count, c.count) << c.topology << " " << c.n;
    }
}

// A rewritten buffer moves to its next copy at the first write of a frame, keeps writing that copy within the
// frame, and replaces a copy the GPU may still read by a new buffer holding the same bytes; a static buffer
// gets a new Metal buffer at every update and keeps one copy.
TEST_F(MetalRingTest, RewrittenBuffersRotateAndReplaceCopiesStillInFlight)
{
    VertexBufferMetal buffer(m_Device.Get());
    uint8_t data[16];
    for (uint8_t i = 0; i < 16; ++i)
        data[i] = uint8_t(i + 1);
    buffer.UpdateBuffer(1, 0, sizeof(data), data);
    ASSERT_TRUE(buffer.IsMultiBuffered());
    for (uint32_t i = 0; i < VertexBufferMetal::kCopies; ++i)
    {
        ASSERT_TRUE(buffer.GetCopy(i).buffer) << i;
        EXPECT_EQ(std::memcmp(buffer.GetCopy(i).buffer->contents(), data, sizeof(data)), 0) << i;
    }
    struct Step
    {
        bool newFrame;
        uint32_t completed; // published before the write
        uint32_t copy;      // the copy written
        bool replaced;      // a new Metal buffer took the copy's place
    };
    const Step steps[] = {
        {true, 0, 1, false},  // frame 2: copy 1 (never drawn)
        {false, 0, 1, false}, // same frame: same copy
        {true, 0, 2, false},  // frame 3
        {true, 0, 3, false},  // frame 4
        {true, 0, 0, false},  // frame 5: copy 0 was never stamped
        {true, 0, 1, true},   // frame 6: copy 1 (frame 2) may still be read
        {true, 6, 2, false},  // frame 7: frame 6 completed, copy 2 (frame 3) is free
    };
    uint8_t value = 100;
    for (const Step& step : steps)
    {
        if (step.newFrame)
            AdvanceMetalFrameNumber();
        StoreMetalCompletedFrameNumber(step.completed);
        const uint32_t next =
            step.newFrame ? (buffer.CurrentCopy() + 1) % VertexBufferMetal::kCopies : buffer.CurrentCopy();
        const Buffer* before = buffer.GetCopy(next).buffer.Get();
        const uint8_t* oldBytes = buffer.GetCopy(next).buffer->m_Bytes.data();
        const std::vector<uint8_t> bytesBefore(oldBytes, oldBytes + 16);
        uint8_t* p = static_cast<uint8_t*>(buffer.BeginBufferWrite(4, 1));
        ASSERT_NE(p, nullptr);
        *p = value;
        buffer.EndBufferWrite();
        EXPECT_EQ(buffer.CurrentCopy(), step.copy) << int(value);
        EXPECT_EQ(buffer.CurrentMetalBuffer() != before, step.replaced) << int(value);
        // Bytes the write did not touch keep their values, in a replaced copy too.
        const uint8_t* now = static_cast<const uint8_t*>(buffer.CurrentMetalBuffer()->contents());
        EXPECT_EQ(std::memcmp(now, bytesBefore.data(), 4), 0) << int(value);
        EXPECT_EQ(now[4], value) << int(value);
        ++value;
    }

    // Static: a new Metal buffer at each update, one copy, written in place.
    buffer.UpdateBuffer(0, 0, sizeof(data), data);
    EXPECT_FALSE(buffer.IsMultiBuffered());
    const Buffer* first = buffer.CurrentMetalBuffer();
    buffer.UpdateBuffer(0, 0, sizeof(data), data);
    EXPECT_NE(buffer.CurrentMetalBuffer(), first);
    EXPECT_EQ(buffer.CurrentCopy(), 0u);
    for (uint32_t i = 1; i < VertexBufferMetal::kCopies; ++i)
        EXPECT_FALSE(buffer.GetCopy(i).buffer) << i;
    AdvanceMetalFrameNumber();
    const Buffer* inPlace = buffer.CurrentMetalBuffer();
    buffer.BeginBufferWrite(0, 4);
    buffer.EndBufferWrite();
    EXPECT_EQ(buffer.CurrentMetalBuffer(), inPlace);
    EXPECT_EQ(buffer.Size(), sizeof(data));
}
