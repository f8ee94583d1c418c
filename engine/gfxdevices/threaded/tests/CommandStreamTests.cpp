// The command stream's block rules shared by writer and reader, and the worker's reading of damaged or
// unknown commands.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfxdevices/threaded/CommandPayloads.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/gfxdevices/threaded/tests/ThreadedTestSupport.h"

using namespace gfxthreaded;
using namespace threaded_test;

namespace
{
uint32_t U32At(const uint8_t* base, int32_t offset)
{
    uint32_t v;
    std::memcpy(&v, base + offset, 4);
    return v;
}

TEST(CommandStreamFormat, TheTablesKnow146CommandsAndTheNeverWrittenList)
{
    EXPECT_EQ(CountHandledGfxCommands(), 146);
    for (uint32_t id : {10000u, 10002u, 10022u, 10025u, 10028u, 10029u, 10039u, 10044u, 10081u, 10103u,
                        10111u, 10118u, 10123u, 10129u, 10137u, 10161u, 10166u, 10167u, 10177u})
        EXPECT_FALSE(IsHandledGfxCommand(id)) << id;
    for (uint32_t id : {10001u, 10105u, 10116u, 10117u, 10168u, 10176u})
        EXPECT_TRUE(IsHandledGfxCommand(id)) << id;
}

// Writer and reader reserve the same blocks: one ending exactly at the capacity stays, one byte more moves
// to offset 0 on both sides; an 8-aligned block after an ID at 4 mod 8 leaves a 4-byte gap.
TEST(CommandStreamFormat, BlocksWrapAtTheRingEndTheSameWayOnBothSides)
{
    struct Case
    {
        const char* name;
        int32_t lead;  // bytes written before the block
        int32_t block; // the block's size
        bool align8;
        int32_t expectedAt; // where the block lands
    };
    const Case cases[] = {
        {"ends exactly at the capacity", 200, 56, false, 200},
        {"one byte more moves to 0", 200, 57, false, 0},
        {"8-aligned after 4 mod 8 leaves a gap", 12, 8, true, 16},
        {"8-aligned at a multiple of 8 has no gap", 16, 8, true, 16},
        {"8-aligned gap then the end", 244, 8, true, 248},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamBuffer ring(StreamBuffer::kModeThreaded, 256);
        const uint8_t* base = ring.GetBuffer();
        std::vector<uint8_t> lead((size_t)c.lead, 0xAB);
        void* w0 = ReserveStreamWrite(ring, c.lead, false);
        std::memcpy(w0, lead.data(), lead.size());
        ring.PublishWrite();
        EXPECT_EQ(ReserveStreamRead(ring, c.lead, false), w0);
        ring.PublishRead();
        void* w = ReserveStreamWrite(ring, c.block, c.align8);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(static_cast<uint8_t*>(w) - base, c.expectedAt);
        std::memset(w, 0x5A, (size_t)c.block);
        ring.PublishWrite();
        const void* r = ReserveStreamRead(ring, c.block, c.align8);
        EXPECT_EQ(r, w);
        ring.PublishRead();
        // The next lap goes on from where both sides are.
        void* next = ReserveStreamWrite(ring, 4, false);
        ring.PublishWrite();
        EXPECT_EQ(ReserveStreamRead(ring, 4, false), next);
    }
}

TEST(CommandStreamFormat, ChunkedDataCarriesItsLengthThenChunksEachFollowedBy1234)
{
    const int32_t size = 4194305;
    std::vector<uint8_t> data((size_t)size);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7);
    StreamBuffer ring(StreamBuffer::kModeThreaded, kRingSize);
    ring.WriteChunked(data.data(), size, 4, kChunkSize);
    const uint8_t* base = ring.GetBuffer();
    EXPECT_EQ(U32At(base, 0), (uint32_t)size);
    int32_t at = 4;
    int32_t chunks = 0;
    for (int32_t done = 0; done < size; ++chunks)
    {
        const int32_t chunk = size - done < kChunkSize ? size - done : kChunkSize;
        EXPECT_EQ(std::memcmp(base + at, data.data() + done, (size_t)chunk), 0);
        at += AlignStreamSize(chunk);
        ASSERT_EQ(U32At(base, at), kChunkMarker) << "after chunk " << chunks;
        at += 4;
        done += chunk;
    }
    EXPECT_EQ(chunks, 1025);
    EXPECT_EQ(ring.GetWritePosition(), at);
    // The reader takes the same blocks.
    ring.PublishWrite();
    std::vector<uint8_t> back((size_t)size);
    ring.ReadChunked(back.data(), size, 4, kChunkSize);
    EXPECT_EQ(back, data);
    EXPECT_EQ(ring.GetReadPosition(), at);
}

TEST(CommandStreamFormat, FencesSkipZeroAndCompareBySignedDifference)
{
    EXPECT_EQ(NextCPUFence(0), 1u);
    EXPECT_EQ(NextCPUFence(41), 42u);
    EXPECT_EQ(NextCPUFence(0xFFFFFFFFu), 1u);
    EXPECT_TRUE(CPUFencePassed(5, 5));
    EXPECT_TRUE(CPUFencePassed(4, 5));
    EXPECT_FALSE(CPUFencePassed(6, 5));
    // Across the wrap: 0xFFFFFFF0 came before 3.
    EXPECT_TRUE(CPUFencePassed(0xFFFFFFF0u, 3));
    EXPECT_FALSE(CPUFencePassed(3, 0xFFFFFFF0u));
}

// A read-only stream of commands, as a damaged list or the fuzz target hands the worker.
class StreamBytes
{
public:
    void U32(uint32_t v) { Append(&v, 4); }
    void Align8()
    {
        while (m_Bytes.size() % 8 != 0)
            m_Bytes.push_back(0);
    }
    void Append(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + n);
    }
    // Copied into 16-aligned memory, as recorded lists are.
    void Play(GfxDeviceWorker& worker)
    {
        std::vector<uint64_t> aligned((m_Bytes.size() + 7) / 8 + 1);
        std::memcpy(aligned.data(), m_Bytes.data(), m_Bytes.size());
        StreamBuffer view;
        view.CreateReadOnly(aligned.data(), (int32_t)m_Bytes.size());
        worker.ExecuteReadOnlyStream(view);
    }

private:
    std::vector<uint8_t> m_Bytes;
};

struct WorkerOverRecordingDevice
{
    RecordingDevice* device = new RecordingDevice();
    StreamBuffer none;
    GfxDeviceWorker worker{kPlaybackLevels, &none};
    WorkerOverRecordingDevice()
    {
        device->Init(0);
        worker.AttachDevice(device, false);
        device->ClearCalls();
    }
};

TEST(CommandStreamReader, UnknownIdsAreReportedWithThePreviousIdAndTheNextWordIsTheNextCommand)
{
    ResetGfxDeviceGlobalsForTests();
    CapturedConsole console;
    WorkerOverRecordingDevice w;
    StreamBytes s;
    s.U32(kGfxCmd_SetWorldMatrix);
    Matrix4x4f m(Matrix4x4f::kIdentity);
    m[12] = 7.0f;
    s.Append(&m, 64);
    s.U32(10002);
    s.U32(10000);
    s.U32(10177);
    s.U32(kGfxCmd_SetViewport);
    const RectInt viewport{1, 2, 3, 4};
    s.Append(&viewport, 16);
    s.Play(w.worker);
    EXPECT_TRUE(console.Contains("Gfx command not handled: 10002 (Last command: 10018)")) << console.Text();
    EXPECT_TRUE(console.Contains("Gfx command not handled: 10000 (Last command: 10002)")) << console.Text();
    EXPECT_TRUE(console.Contains("Gfx command not handled: 10177 (Last command: 10000)")) << console.Text();
    const std::vector<std::string> expected = {"SetWorldMatrix(7)", "SetViewport(1,2,3,4)"};
    EXPECT_EQ(w.device->Calls(), expected);
    ResetGfxDeviceGlobalsForTests();
}

// Counts that index fixed tables are refused with the not-handled report, but the whole payload is read
// so the next command is still found.
TEST(CommandStreamReader, OversizedCountsAreRefusedAndTheStreamStaysInStep)
{
    ResetGfxDeviceGlobalsForTests();
    CapturedConsole console;
    WorkerOverRecordingDevice w;
    struct Case
    {
        const char* name;
        void (*write)(StreamBytes&);
        uint32_t id;
    };
    const Case cases[] = {
        {"nine draw streams",
         [](StreamBytes& s)
         {
             s.U32(kGfxCmd_DrawBuffers);
             s.Align8();
             DrawBuffersPayload p{};
             p.streamCount = 9;
             p.rangeCount = 1;
             s.Append(&p, sizeof(p));
             s.Align8();
             std::vector<uint8_t> streams(9 * 16, 0);
             s.Append(streams.data(), streams.size());
             DrawRange range;
             s.Append(&range, sizeof(range));
         },
         kGfxCmd_DrawBuffers},
        {"nine colour targets",
         [](StreamBytes& s)
         {
             s.U32(kGfxCmd_SetRenderTargets);
             s.Align8();
             RenderTargetSetup setup;
             setup.colorCount = 9;
             s.Append(&setup, sizeof(setup));
         },
         kGfxCmd_SetRenderTargets},
        {"seventeen constant buffers",
         [](StreamBytes& s)
         {
             s.U32(kGfxCmd_CreateComputeConstantBuffers);
             s.U32(17);
             for (int i = 0; i < 17; ++i)
             {
                 s.Align8();
                 const uint64_t none = 0;
                 s.Append(&none, 8);
             }
         },
         kGfxCmd_CreateComputeConstantBuffers},
        {"seventeen textures",
         [](StreamBytes& s)
         {
             s.U32(kGfxCmd_UpdateComputeResources);
             s.U32(17);
             std::vector<uint8_t> textures(17 * 12, 0);
             s.Append(textures.data(), textures.size());
             s.U32(0);
             s.U32(0);
             s.U32(0);
         },
         kGfxCmd_UpdateComputeResources},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        console.Clear();
        w.device->ClearCalls();
        StreamBytes s;
        c.write(s);
        s.U32(kGfxCmd_SetViewport);
        const RectInt viewport{5, 6, 7, 8};
        s.Append(&viewport, 16);
        s.Play(w.worker);
        EXPECT_TRUE(console.Contains("Gfx command not handled: " + std::to_string(c.id))) << console.Text();
        const std::vector<std::string> expected = {"SetViewport(5,6,7,8)"};
        EXPECT_EQ(w.device->Calls(), expected);
    }
    ResetGfxDeviceGlobalsForTests();
}

TEST(CommandStreamReader, ABufferWriteOutsideTheBufferIsRefusedAndTheNextCommandIsRead)
{
    ResetGfxDeviceGlobalsForTests();
    CapturedConsole console;
    WorkerOverRecordingDevice w;
    ThreadedVertexBuffer wrapper;
    VertexBuffer* real = w.device->CreateVertexBuffer();
    const uint8_t sixteen[16] = {};
    w.device->UpdateBuffer(real, 0, 0, 16, sixteen, 0);
    wrapper.realBuffer.store(real);
    w.device->ClearCalls();
    StreamBytes s;
    s.U32(kGfxCmd_BufferWrite);
    s.Align8();
    BufferWritePayload p{&wrapper, 8, 16};
    s.Append(&p, sizeof(p));
    uint8_t data[16] = {};
    s.Append(data, 16);
    s.U32(kGfxCmd_SetViewport);
    const RectInt viewport{0, 0, 1, 1};
    s.Append(&viewport, 16);
    s.Play(w.worker);
    EXPECT_TRUE(console.Contains("Illegal offset/size in BeginBufferWrite()"));
    const std::vector<std::string> expected = {"SetViewport(0,0,1,1)"};
    EXPECT_EQ(w.device->Calls(), expected);
    w.device->DeleteBuffer(real);
    ResetGfxDeviceGlobalsForTests();
}

// The render-thread frame time leaves out the time the reader slept waiting for commands; the wait total
// starts again at 0 with each statistics window.
TEST(CommandStreamReader, FrameTimeLeavesOutTheReadersWaitForCommands)
{
    ResetGfxDeviceGlobalsForTests();
    static float now = 0.0f;
    GfxDeviceStats::SetClockForTests([] { return now; });
    WorkerOverRecordingDevice w;
    StreamBuffer ring;
    ring.Create(StreamBuffer::kModeThreaded, 4096);
    ring.WriteValue<uint32_t>(kGfxCmd_BeginFrameStats);
    ring.WriteValue<uint32_t>(kGfxCmd_EndFrameStats);
    ring.PublishWrite();
    ring.SetReaderSleepTime(5.0);
    now = 1.0f;
    EXPECT_TRUE(w.worker.ExecuteCommand(ring));
    EXPECT_EQ(0.0, ring.GetReaderSleepTime());
    ring.SetReaderSleepTime(0.25);
    now = 2.0f;
    EXPECT_TRUE(w.worker.ExecuteCommand(ring));
    EXPECT_FLOAT_EQ(0.75f, w.device->GetFrameStats().GetFrameTime());
    GfxDeviceStats::SetClockForTests(nullptr);
    ResetGfxDeviceGlobalsForTests();
}

TEST(CommandStreamReader, AStreamCutInsideAPayloadEndsWithoutACall)
{
    ResetGfxDeviceGlobalsForTests();
    WorkerOverRecordingDevice w;
    StreamBytes s;
    s.U32(kGfxCmd_SetViewport);
    const int32_t half[2] = {1, 2};
    s.Append(half, 8);
    s.Play(w.worker);
    EXPECT_TRUE(w.device->Calls().empty());
    ResetGfxDeviceGlobalsForTests();
}
} // namespace
