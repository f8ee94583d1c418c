// The buffer pool over simulated frames (with and without fences), the uniform-block set and buffer deletion.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesTestSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <thread>
#include <vector>

using namespace gles_test;

namespace
{
// Drives the process-wide buffer pool on a real OpenGL ES 3 context. A test picks its fence mode
// through Start, moves simulated time with EndFrame or RunTo, and then reads which pool state a
// buffer is in: handed out, pending while the GPU may still read it, or pooled for reuse. A
// recording shim laid over the function table shows which GL calls an operation made. Start has to
// come before the first use of the pool, and TearDown ends the pool before the context.
class GlesBufferPool : public ::testing::Test
{
protected:
    void Start(bool fences)
    {
        GraphicsCapsGLES caps = FullCapsES3();
        caps.hasFenceSync = fences;
        caps.hasMapBufferRange = true;
        m_GL = std::make_unique<GlesTestContext>(gles::kAPIOpenGLES3, kContextLevelES31AEP, caps);
        ASSERT_TRUE(m_GL->Ok()) << m_GL->Error();
        m_GL->Table().ResetState();
    }
    void TearDown() override
    {
        // The pool goes first because deleting its buffers makes GL calls, which need the context
        // that the next line destroys.
        BufferManagerGLES::Shutdown();
        m_GL.reset();
    }
    BufferManagerGLES& Pool() { return BufferManagerGLES::Get(); }
    FunctionTableGLES& T() { return m_GL->Table(); }
    // Ends frames until the pool's current frame is the given one.
    void RunTo(uint32_t frame)
    {
        // A target at or below the current frame ends no frame. From the starting frame 4,
        // RunTo(10) ends six.
        while (Pool().CurrentFrame() < frame)
            Pool().EndFrame();
    }
    std::unique_ptr<GlesTestContext> m_GL;
};

// The console hook is a plain function without a user argument, so the place to collect lines has
// to be a global. It is null except while a test is collecting.
std::vector<std::string>* g_PoolConsole = nullptr;
bool CapturePoolConsole(LogType, const char* format, va_list args)
{
    if (g_PoolConsole == nullptr)
        return true;
    char buffer[256];
    va_list copy;
    // vsnprintf uses up the list it is given, so it works on a copy and the caller's args stay
    // usable. Text beyond 255 characters is cut off.
    va_copy(copy, args);
    vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    g_PoolConsole->push_back(buffer);
    return false;
}
} // namespace

TEST_F(GlesBufferPool, ReuseBelowThreeHalvesOfTheRequest)
{
    Start(false);
    // A new pool starts at frame 4 with frame 0 completed. Without fences the completed frame
    // stays four behind the current one, so frame 14 later gives 10.
    EXPECT_EQ(Pool().CurrentFrame(), 4u);
    EXPECT_EQ(Pool().CompletedFrame(), 0u);
    struct Case
    {
        int32_t pooled, requested;
        bool reused;
    };
    // For a request of 1000 the limit is 1500 and is itself excluded: 1400 is reused, 1500 is not,
    // and 999 is too small to hold the request.
    const Case cases[] = {{1400, 1000, true}, {1500, 1000, false}, {1000, 1000, true}, {999, 1000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pooled);
        DataBufferGLES* pooled = Pool().AcquireBuffer(c.pooled, 1, false);
        pooled->Allocate(c.pooled, nullptr);
        // The buffer was never marked used, so it skips the pending state and is pooled at once.
        Pool().ReleaseBuffer(pooled);
        ASSERT_EQ(Pool().PooledCount(1), 1u);
        DataBufferGLES* got = Pool().AcquireBuffer(c.requested, 1, false);
        EXPECT_EQ(got == pooled, c.reused);
        if (c.reused)
        {
            EXPECT_EQ(got->GetSize(), c.pooled); // keeps its larger size
        }
        Pool().ReleaseBuffer(got);
        // Ending the pool in each round also keeps one case's leftovers from answering the next
        // case's request. The next Get starts again at frame 4.
        BufferManagerGLES::Shutdown(); // deletes both, GL buffers included
        EXPECT_EQ(Pool().CurrentFrame(), 4u);
    }
    // Sizes near the 32-bit limit compare without wrapping: 3 x 1.5 GB / 2 fits only in 64 bits.
    DataBufferGLES* big = new DataBufferGLES(Pool(), 2000000000, 1, false);
    // In 32 bits 3 x 1500000000 would wrap from 4500000000 to 205032704, half of which is far
    // below 2000000000, and the buffer would be refused. The true limit is 2250000000. Allocate is
    // not called, so no storage of this size is requested.
    Pool().ReleaseBuffer(big);
    DataBufferGLES* got = Pool().AcquireBuffer(1500000000, 1, false);
    EXPECT_EQ(got, big);
    // An acquired buffer belongs to the caller, who either releases it to the pool or deletes it.
    delete got;
}

TEST_F(GlesBufferPool, WithoutFencesReusableAfterFrame14AndTrimming)
{
    Start(false);
    RunTo(10);
    DataBufferGLES* buffer = Pool().AcquireBuffer(64, 8, false);
    buffer->Update(0, 64, nullptr);
    buffer->MarkUsedThisFrame();
    EXPECT_EQ(buffer->UseFrame(), 10u);
    Pool().ReleaseBuffer(buffer);
    EXPECT_EQ(Pool().PendingCount(), 1u);
    RunTo(13);
    // At frame 13 the completed frame is 13 - 4 = 9, still before the use in frame 10, so the
    // buffer has to wait.
    EXPECT_EQ(Pool().PendingCount(), 1u);
    DataBufferGLES* other = Pool().AcquireBuffer(64, 8, false);
    EXPECT_NE(other, buffer) << "a buffer the GPU may read is not handed out";
    // Deleted and not released: as an unused buffer it would go straight to the pool and make the
    // count for usage 8 two at frame 14.
    delete other;
    Pool().EndFrame(); // frame 14: completed 10
    EXPECT_EQ(Pool().CurrentFrame(), 14u);
    EXPECT_EQ(Pool().CompletedFrame(), 10u);
    EXPECT_EQ(Pool().PendingCount(), 0u);
    EXPECT_EQ(Pool().PooledCount(8), 1u);
    EXPECT_EQ(Pool().AcquireBuffer(64, 8, false), buffer);
    delete buffer;
}

TEST_F(GlesBufferPool, StreamRangesFillSharedBuffersAndGoBackAtTheFramesEnd)
{
    Start(false);
    RunTo(10);
    // Ranges follow each other from 4-byte boundaries; one that does not fit the rest starts a new buffer,
    // one larger than a buffer gets one of the next power of two.
    const struct
    {
        // The offsets follow from rounding each end up to 4: 96 + 96 = 192, then 192 + 3 = 195
        // gives 196, then 196 + 10 = 206 gives 208. At 208 a range of 1048400 would end at
        // 1048608, past 1048576, so it opens a new buffer. 3000000 exceeds 2097152, so its buffer
        // gets 4194304 bytes.
        int32_t size;
        int32_t offset;
        bool sameBuffer;
        int32_t bufferSize;
    } vertexCases[] = {{96, 0, false, 1048576},    {96, 96, true, 1048576},      {3, 192, true, 1048576},
                       {10, 196, true, 1048576},   {1048400, 0, false, 1048576}, {3000000, 0, false, 4194304},
                       {8, 3000000, true, 4194304}};
    std::vector<StreamRangeGLES> ranges;
    for (const auto& c : vertexCases)
    {
        StreamRangeGLES range;
        ASSERT_TRUE(Pool().AllocateStreamRange(1, c.size, range));
        EXPECT_EQ(range.offset, c.offset) << c.size;
        ASSERT_NE(Pool().StreamBuffer(range), nullptr);
        EXPECT_EQ(Pool().StreamBuffer(range)->GetSize(), c.bufferSize) << c.size;
        EXPECT_EQ(Pool().StreamBuffer(range)->GetUsage(), 1);
        ASSERT_NE(range.bytes, nullptr);
        // The first range has no predecessor to compare with. Its row must keep sameBuffer false,
        // because the next check reads ranges.back().
        if (!ranges.empty())
        {
            EXPECT_EQ(range.buffer == ranges.back().buffer, c.sameBuffer) << c.size;
        }
        if (c.sameBuffer)
        {
            // The CPU copy has the buffer's layout.
            EXPECT_EQ(range.bytes - ranges.back().bytes, range.offset - ranges.back().offset) << c.size;
        }
        std::memset(range.bytes, 0x5A, (size_t)c.size);
        ranges.push_back(range);
    }
    StreamRangeGLES indices;
    // Kind 0 draws from buffers of usage 5 and kind 1 from usage 1, so index data does not share a
    // buffer with the vertex ranges above.
    ASSERT_TRUE(Pool().AllocateStreamRange(0, 12, indices));
    EXPECT_EQ(indices.buffer->GetUsage(), 5);
    // The first four rows share one buffer, the 1048400 row has its own, and the last two rows
    // share the large one.
    EXPECT_EQ(Pool().StreamBufferCount(1), 3u);
    EXPECT_EQ(Pool().StreamBufferCount(0), 1u);
    StreamRangeGLES refused;
    // An empty range and a kind other than 0 or 1 are refused with false.
    EXPECT_FALSE(Pool().AllocateStreamRange(1, 0, refused));
    EXPECT_FALSE(Pool().AllocateStreamRange(2, 16, refused));

    // Drawn from (marked used this frame): waits among the pending; never drawn from: straight to the pool.
    ranges[0].buffer->MarkUsedThisFrame();
    // Ending the stream frame gives up the buffers of both kinds. From here on StreamBuffer
    // answers null for the old ranges, so a range must not be kept beyond its frame.
    Pool().EndStreamFrame();
    for (const StreamRangeGLES& range : ranges)
        EXPECT_EQ(Pool().StreamBuffer(range), nullptr);
    EXPECT_EQ(Pool().StreamBufferCount(1), 0u);
    EXPECT_EQ(Pool().PendingCount(), 1u);
    EXPECT_EQ(Pool().PooledCount(1), 2u);
    EXPECT_EQ(Pool().PooledCount(5), 1u);
    // The next frame's first range reuses a pooled buffer, not the one the GPU may still read.
    StreamRangeGLES next;
    ASSERT_TRUE(Pool().AllocateStreamRange(1, 64, next));
    EXPECT_NE(next.buffer, ranges[0].buffer);
    // Two buffers of usage 1 were pooled and one has been taken out. The marked one is still
    // pending and not part of this count.
    EXPECT_EQ(Pool().PooledCount(1), 1u);

    // A lost context drops them without GL calls.
    Pool().ForgetAll();
    EXPECT_EQ(Pool().StreamBuffer(next), nullptr);
    EXPECT_EQ(Pool().StreamBufferCount(1), 0u);
}

TEST_F(GlesBufferPool, TrimsLargeIdleBuffersFirst)
{
    Start(false);
    RunTo(12);
    DataBufferGLES* large = Pool().AcquireBuffer(6000, 1, false);
    DataBufferGLES* small = Pool().AcquireBuffer(60, 1, false);
    large->Allocate(6000, nullptr);
    small->Allocate(60, nullptr);
    large->MarkUsedThisFrame();
    small->MarkUsedThisFrame();
    // At frame 17 the completed frame is 13, past the use in frame 12, so both releases below go
    // directly to the pool.
    RunTo(17);
    Pool().ReleaseBuffer(large);
    Pool().ReleaseBuffer(small);
    ASSERT_EQ(Pool().PooledCount(1), 2u);
    RunTo(69);
    // Idle time counts from the last use in frame 12, not from the release in frame 17. Frame 69
    // makes 57 idle frames, which is not yet enough to trim the large buffer.
    EXPECT_EQ(Pool().PooledCount(1), 2u);
    RecordingShim shim(T());
    Pool().EndFrame(); // frame 70: 58 idle frames
    EXPECT_EQ(Pool().PooledCount(1), 1u);
    EXPECT_EQ(shim.Count("glDeleteBuffers"), 1u);
    DataBufferGLES* again = Pool().AcquireBuffer(60, 1, false);
    // The 60-byte buffer has been idle just as long and survives, so size takes part in the
    // decision.
    EXPECT_EQ(again, small);
    delete again;
}

TEST_F(GlesBufferPool, WithFencesCompletedFrameFollowsSignalledFences)
{
    Start(true);
    RecordingShim shim(T());
    // EndFrame sets a fence for the frame it closes and then moves on. Nothing is known to be
    // signalled yet, so the completed frame stays 0.
    Pool().EndFrame(); // fence for frame 4, current 5
    EXPECT_EQ(Pool().FenceCount(), 1u);
    EXPECT_EQ(Pool().CompletedFrame(), 0u);
    DataBufferGLES* buffer = Pool().AcquireBuffer(256, 1, false);
    buffer->Update(0, 256, nullptr);
    buffer->MarkUsedThisFrame();
    Pool().ReleaseBuffer(buffer);
    EXPECT_EQ(Pool().PendingCount(), 1u);
    // glFinish returns only when the GPU has done all earlier commands, so the fence of frame 4 is
    // certain to be signalled at the next poll. Without it the result would depend on timing.
    T().glFinish();
    Pool().EndFrame(); // fence 4 signalled; fence for 5
    EXPECT_EQ(Pool().CompletedFrame(), 4u);
    // The buffer was used in frame 5, and only frame 4 is complete.
    EXPECT_EQ(Pool().PendingCount(), 1u);
    T().glFinish();
    Pool().EndFrame(); // fence 5 signalled
    EXPECT_EQ(Pool().CompletedFrame(), 5u);
    EXPECT_EQ(Pool().PendingCount(), 0u);
    EXPECT_EQ(Pool().PooledCount(1), 1u);
    // Fences are polled, never waited on.
    for (const std::string& call : shim.Calls())
        if (call.rfind("glClientWaitSync(", 0) == 0)
        {
            // The recorded text ends with the flags and the timeout. Zero for both asks for the
            // state and returns at once.
            EXPECT_NE(call.find(",0,0)"), std::string::npos) << call;
        }
    EXPECT_GE(shim.Count("glClientWaitSync"), 2u);
    // The fences of frames 4 and 5 are deleted once seen signalled. The one set for frame 6 is
    // still outstanding.
    EXPECT_EQ(shim.Count("glDeleteSync"), 2u);
}

TEST_F(GlesBufferPool, DeleteUnbindsUniformPointFirstAndUsages)
{
    Start(false);
    GLuint name = 0;
    T().glGenBuffers(1, &name);
    // Index 10 is this layer's number for the copy-write target, which the glBufferData call below
    // then fills.
    T().BindBuffer(name, 10);
    T().glBufferData(GL_COPY_WRITE_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
    T().BindUniformBufferBase(5, name);
    RecordingShim shim(T());
    uint32_t slot = name;
    // DeleteBuffer takes the name by reference and overwrites it with the invalid marker, so the
    // copy in slot keeps name intact.
    T().DeleteBuffer(slot);
    EXPECT_EQ(slot, kInvalidNameGLES);
    const std::vector<std::string>& calls = shim.Calls();
    auto unbind = std::find(calls.begin(), calls.end(), Call("glBindBufferBase", GL_UNIFORM_BUFFER, 5u, 0u));
    auto del = std::find_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("glDeleteBuffers(", 0) == 0; });
    ASSERT_NE(unbind, calls.end());
    ASSERT_NE(del, calls.end());
    EXPECT_LT(unbind, del);
    // The cached binding has to be cleared too. GL may hand out the same name again, and a stale
    // entry would make a later bind of it look redundant.
    EXPECT_EQ(T().Cache().uniformBufferBindings[5], 0u);
    shim.Clear();
    uint32_t none = 0, gone = kInvalidNameGLES;
    // Neither 0 nor the invalid marker names a buffer, so a slot that was already deleted can be
    // passed again without a GL call.
    T().DeleteBuffer(none);
    T().DeleteBuffer(gone);
    EXPECT_TRUE(shim.Calls().empty());

    // Usages 11 and -1 are invalid: reported and dynamic.
    std::vector<std::string> console;
    g_PoolConsole = &console;
    {
        objects_test::LogCapture log;
        SetConsoleHook(&CapturePoolConsole);
        for (int32_t usage : {11, -1})
        {
            DataBufferGLES buffer(Pool(), 16, usage, false);
            EXPECT_EQ(buffer.GetHint(), (GLenum)GL_DYNAMIC_DRAW);
        }
    }
    // The vector is local to this test, so the global must not keep pointing at it.
    g_PoolConsole = nullptr;
    EXPECT_EQ(
        std::count(console.begin(), console.end(), std::string("ERROR: Invalid DataBufferGLES usage: 11")),
        1);
    EXPECT_EQ(
        std::count(console.begin(), console.end(), std::string("ERROR: Invalid DataBufferGLES usage: -1")),
        1);
    EXPECT_EQ(BufferUsageHint(3), (GLenum)GL_STATIC_COPY);
    EXPECT_EQ(BufferUsageHint(6), (GLenum)GL_STREAM_DRAW);
}

TEST_F(GlesBufferPool, UniformBlocksUploadOnlyChangedBytes)
{
    Start(false);
    ConstantBufferSetGLES set;
    const float initial[4] = {1, 2, 3, 4};
    set.GetOrCreate(7, 16, initial);
    const int32_t index = set.FindIndex(7, 2, 16);
    ASSERT_EQ(index, 0);
    // The size is part of a block's identity: ID 7 exists with 16 bytes, so asking for 32 finds
    // nothing.
    EXPECT_EQ(set.FindIndex(7, -1, 32), -1);
    RecordingShim shim(T());
    set.UpdateAndBind();
    // The first upload creates the storage with glBufferData. Later ones write into it with
    // glBufferSubData, unless the buffer has to be replaced.
    EXPECT_EQ(shim.Count("glBufferData"), 1u);
    EXPECT_EQ(shim.Count("glBindBufferBase"), 1u);
    EXPECT_EQ(set.EntryAt(0).dirty, 0);

    // The same four bytes: clean, no upload, and the cached binding makes no call.
    shim.Clear();
    const float same = 3;
    // Offset 8 is the third float, which already holds 3. SetData compares the bytes before it
    // marks the block dirty.
    set.SetData(index, 8, &same, 4);
    EXPECT_EQ(set.EntryAt(0).dirty, 0);
    set.UpdateAndBind();
    EXPECT_TRUE(shim.Calls().empty());

    // New bytes upload the whole block.
    const float changed = 9;
    set.SetData(index, 8, &changed, 4);
    EXPECT_EQ(set.EntryAt(0).dirty, 1);
    set.UpdateAndBind();
    EXPECT_EQ(shim.Count("glBufferSubData"), 1u);
    float readBack[4] = {};
    void* mapped = T().MapBufferRange(set.EntryAt(0).buffer->GetName(), 10, 0, 16, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(readBack, mapped, 16);
    T().UnmapBuffer(set.EntryAt(0).buffer->GetName(), 10);
    EXPECT_EQ(readBack[2], 9.0f);
    // The fourth float was not part of the change and must still hold its initial value.
    EXPECT_EQ(readBack[3], 4.0f);

    // A block whose buffer the GPU still reads gets a fresh buffer.
    set.MarkUsedThisFrame();
    // Writing into this buffer could change data that draws of the current frame still read. The
    // set therefore swaps in another one, and the old buffer waits among the pending.
    DataBufferGLES* before = set.EntryAt(0).buffer;
    set.SetData(index, 0, &changed, 4);
    set.UpdateAndBind();
    EXPECT_NE(set.EntryAt(0).buffer, before);
    EXPECT_EQ(Pool().PendingCount(), 1u);
    set.Clear();
    EXPECT_EQ(set.Count(), 0u);
}

// Blocks whose IDs or sizes agree in their low 16 bits are still distinct blocks: each keeps its own
// entry and its own contents.
TEST_F(GlesBufferPool, UniformBlocksOfWideIDsAndSizesKeepTheirOwnEntries)
{
    Start(false);
    struct Case
    {
        const char* what;
        uint32_t idA;
        int32_t sizeA;
        uint32_t idB;
        int32_t sizeB;
    };
    // In each row the two keys differ by exactly 65536 in one part: 70000 - 65536 = 4464, 65539 -
    // 65536 = 3 and 65552 - 65536 = 16. A key cut to 16 bits would merge them, and the count would
    // be 1.
    const Case cases[] = {
        {"size 70,000 beside size 4,464 (equal low 16 bits)", 3, 70000, 3, 70000 - 65536},
        {"ID 65,536 beside ID 0", 65536, 16, 0, 16},
        {"ID 65,539 beside ID 3", 65539, 64, 3, 64},
        {"size 65,552 of ID 1 beside size 16 of ID 1", 1, 65552, 1, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ConstantBufferSetGLES set;
        const uint8_t a = 0xA1, b = 0xB2;
        std::vector<uint8_t> first((size_t)c.sizeA, a), second((size_t)c.sizeB, b);
        set.GetOrCreate(c.idA, c.sizeA, first.data());
        set.GetOrCreate(c.idB, c.sizeB, second.data());
        ASSERT_EQ(set.Count(), 2u);
        const int32_t ia = set.FindIndex(c.idA, -1, c.sizeA), ib = set.FindIndex(c.idB, -1, c.sizeB);
        // Entries are numbered in order of creation, and the set is new for each case, so the
        // first block has index 0.
        ASSERT_EQ(ia, 0);
        ASSERT_EQ(ib, 1);
        EXPECT_EQ(set.EntryAt(0).data.size(), (size_t)c.sizeA);
        EXPECT_EQ(set.EntryAt(0).data.front(), a);
        EXPECT_EQ(set.EntryAt(1).data.back(), b);
        set.Clear();
    }
}

TEST_F(GlesBufferPool, PoolUsedOffTheOwnerThreadIsReportedOnce)
{
    Start(false);
    // The thread that first asks for the pool becomes its owner, so this call must come before the
    // other thread starts.
    Pool(); // created on the owner thread
    objects_test::LogCapture log;
    std::thread other(
        [this]
        {
            // No GL call is made here: a new, unallocated buffer and its destruction.
            for (int i = 0; i < 2; ++i)
            {
                DataBufferGLES* buffer = Pool().AcquireBuffer(16, 1, false);
                delete buffer;
            }
        });
    // Joining first makes sure that the messages of both rounds are in before they are counted.
    other.join();
    // Two rounds use the pool from the wrong thread, yet one message appears: the report is not
    // repeated.
    EXPECT_EQ(log.Count("off the thread that owns the GL context"), 1u);
}
