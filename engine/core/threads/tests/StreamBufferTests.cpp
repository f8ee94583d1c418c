// The stream buffer in its three modes.
#include "engine/core/threads/StreamBuffer.h"
#include "engine/core/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Moves known byte patterns through the buffer and checks sizes, positions and contents on the way
// out. Payloads come from a small generator with a fixed seed, so each run sends the same bytes
// and a shifted or stale block shows up in the comparison. The ring tests put a writer and a
// reader on separate threads, and the reader is joined before the received bytes are compared. The
// growable, read-only and refusal tests stay on one thread, so there a block has to be published
// before the other side asks for it.
std::vector<uint8_t> MakePayload(size_t size, uint32_t state)
{
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
    {
        state = state * 1664525u + 1013904223u;
        b = (uint8_t)(state >> 24);
    }
    return bytes;
}

TEST(StreamBufferTest, DefaultCreateAndDestroyStates)
{
    StreamBuffer buffer;
    EXPECT_EQ(StreamBuffer::kModeReadOnly, buffer.GetMode());
    EXPECT_EQ(nullptr, buffer.GetBuffer());
    EXPECT_EQ(0, buffer.GetDataSize());

    buffer.Create(StreamBuffer::kModeThreaded, 4096);
    EXPECT_EQ(StreamBuffer::kModeThreaded, buffer.GetMode());
    ASSERT_NE(nullptr, buffer.GetBuffer());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.GetBuffer()) % 64);
    // A ring reports its whole size as data size, unlike the growable buffer below, which reports
    // 0 until something is written. The largest chunk is half the ring: 4096 / 2 = 2048.
    EXPECT_EQ(4096, buffer.GetDataSize());
    EXPECT_EQ(2048, buffer.GetMaxChunkSize());
    buffer.Destroy();
    EXPECT_EQ(StreamBuffer::kModeReadOnly, buffer.GetMode());
    EXPECT_EQ(nullptr, buffer.GetBuffer());

    StreamBuffer created(StreamBuffer::kModeGrowable, 64);
    EXPECT_EQ(0, created.GetDataSize());
}

struct RingCase
{
    int32_t bufferSize;
    int32_t payloadSize;
    int32_t alignment;
    int32_t chunkSize;
};

// Empty on purpose: it only ties the RingCase parameter to the test.
class StreamBufferRingTest : public testing::TestWithParam<RingCase>
{
};

// A writer thread and a reader thread move one payload through a smaller ring, so the ring wraps
// several times while both sides wait for each other.
TEST_P(StreamBufferRingTest, ChunkedPayloadArrivesIntactThroughSmallerRing)
{
    const RingCase c = GetParam();
    const std::vector<uint8_t> payload = MakePayload((size_t)c.payloadSize, 99);
    std::vector<uint8_t> received((size_t)c.payloadSize, 0);
    StreamBuffer ring(StreamBuffer::kModeThreaded, c.bufferSize);

    std::thread reader(
        [&]
        {
            ring.ReadChunked(received.data(), c.payloadSize, c.alignment, c.chunkSize);
            // The marker comes straight after the payload, so it reads correctly only if both
            // sides have advanced by the same amounts, alignment included.
            EXPECT_EQ(0xC0FFEEu, ring.ReadValue<uint32_t>());
            ring.PublishRead();
        });
    ring.WriteChunked(payload.data(), c.payloadSize, c.alignment, c.chunkSize);
    ring.WriteValue<uint32_t>(0xC0FFEEu);
    ring.PublishWrite();
    reader.join();
    EXPECT_TRUE(payload == received);
    EXPECT_GE(ring.GetReaderSleepTime(), 0.0);
    EXPECT_GE(ring.GetWriterSleepTime(), 0.0);
}

// The cases cover a chunk size that is no multiple of the alignment (4093 with 16), a chunk of
// exactly half the ring (2048 of 4096), an empty payload where only the marker travels, and 5000
// bytes in chunks of 100 through 256 bytes.
INSTANTIATE_TEST_SUITE_P(Cases, StreamBufferRingTest,
                         testing::Values(RingCase{1 << 20, 3 << 20, 4, 4096}, // 3 MiB through 1 MiB
                                         RingCase{1 << 20, 3 << 20, 16, 4093},
                                         RingCase{4096, 100000, 64, 2048}, RingCase{4096, 0, 4, 1024},
                                         RingCase{256, 5000, 1, 100}),
                         [](const testing::TestParamInfo<RingCase>& info)
                         {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so the fields are joined without other signs, as in
                             // Ring256Payload5000Align1Chunk100.
                             const RingCase& c = info.param;
                             return "Ring" + std::to_string(c.bufferSize) + "Payload" + std::to_string(c.payloadSize) +
                                    "Align" + std::to_string(c.alignment) + "Chunk" + std::to_string(c.chunkSize);
                         });

// The callback is a plain function without a user pointer, so its results go through globals. They
// outlive a test and have to be reset before use.
std::atomic<bool> g_WriterSlept{false};
std::atomic<int> g_WriterSleepCalls{0};
std::atomic<int> g_WriterWakeCalls{0};
void OnWriterSleep(bool sleeping, double total)
{
    EXPECT_GE(total, 0.0);
    if (sleeping)
    {
        g_WriterSleepCalls.fetch_add(1);
        g_WriterSlept = true;
    }
    else
    {
        g_WriterWakeCalls.fetch_add(1);
    }
}

// At most 1024 of the 8192 bytes fit while the reader holds back, so the writer must sleep. The
// reader starts only once the callback has reported that sleep.
TEST(StreamBufferTest, WriterSleepsWhenRingIsFullAndCallbackBracketsTheSleep)
{
    g_WriterSlept = false;
    g_WriterSleepCalls = g_WriterWakeCalls = 0;
    StreamBuffer ring(StreamBuffer::kModeThreaded, 1024);
    ring.SetSpinCount(10);
    ring.SetWriterSleepCallback(&OnWriterSleep);
    const std::vector<uint8_t> payload = MakePayload(8192, 5);
    std::vector<uint8_t> received(payload.size());
    std::thread reader(
        [&]
        {
            // Nothing is read before the writer had to sleep.
            while (!g_WriterSlept.load())
                Thread::Sleep(0.0001);
            ring.ReadChunked(received.data(), (int32_t)received.size(), 4, 256);
        });
    ring.WriteChunked(payload.data(), (int32_t)payload.size(), 4, 256);
    reader.join();
    EXPECT_TRUE(payload == received);
    EXPECT_GE(g_WriterSleepCalls.load(), 1);
    // Compared after the write has returned and the reader is joined, when each reported sleep has
    // had its matching wake.
    EXPECT_EQ(g_WriterSleepCalls.load(), g_WriterWakeCalls.load());
    ring.SetWriterSleepTime(0);
    EXPECT_EQ(0.0, ring.GetWriterSleepTime());
}

TEST(StreamBufferTest, GrowableBufferGrowsByAtLeastGrowthStep)
{
    StreamBuffer buffer(StreamBuffer::kModeGrowable, 100);
    ASSERT_NE(nullptr, buffer.ReserveWrite(60));
    EXPECT_EQ(100, buffer.GetBufferSize());
    // 60 + 60 = 120 passes 100, so the buffer grows by the 8192 step to 8292. The next request
    // grows it by its own 20000, although only 11828 bytes are lacking, because the request is
    // larger than the step.
    ASSERT_NE(nullptr, buffer.ReserveWrite(60)); // passes the end
    EXPECT_EQ(100 + 8192, buffer.GetBufferSize());
    ASSERT_NE(nullptr, buffer.ReserveWrite(20000)); // more than one step at once
    EXPECT_EQ(100 + 8192 + 20000, buffer.GetBufferSize());
    EXPECT_EQ(20120, buffer.GetDataSize());

    // Values written survive the growth; a read-only view reads them back.
    StreamBuffer values(StreamBuffer::kModeGrowable, 0);
    for (uint32_t i = 0; i < 5000; ++i)
        values.WriteValue(i * 3u);
    values.PublishWrite();
    EXPECT_EQ(20000, values.GetDataSize());
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(i * 3u, values.ReadValue<uint32_t>());

    StreamBuffer view;
    // The view borrows the memory of values, so the pointer is taken after the last write, when no
    // growth can follow, and values must outlive the view.
    view.CreateReadOnly(values.GetBuffer(), values.GetDataSize());
    EXPECT_EQ(StreamBuffer::kModeReadOnly, view.GetMode());
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(i * 3u, view.ReadValue<uint32_t>());
}

TEST(StreamBufferTest, ReadOnlyViewRefusesWritesAndReadsPastItsEnd)
{
    const uint32_t data[2] = {11, 22};
    StreamBuffer view;
    view.CreateReadOnly(data, sizeof(data));
    EXPECT_EQ((int32_t)sizeof(data), view.GetDataSize());
    // Capturing keeps anything the refused calls print out of the test output; the text itself is
    // not checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, view.ReserveWrite(4));
    EXPECT_EQ(11u, view.ReadValue<uint32_t>());
    EXPECT_EQ(22u, view.ReadValue<uint32_t>());
    EXPECT_EQ(nullptr, view.ReserveRead(4));
    testing::internal::GetCapturedStdout();
    view.Destroy(); // the memory is not the view's: nothing is freed
    EXPECT_EQ(11u, data[0]);
}

TEST(StreamBufferTest, RingRefusesReservationLargerThanItself)
{
    StreamBuffer ring(StreamBuffer::kModeThreaded, 256);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, ring.ReserveWrite(257));
    testing::internal::GetCapturedStdout();
    // The whole ring may be reserved at once, 256 of 256; one byte more is refused even though the
    // ring is empty.
    EXPECT_NE(nullptr, ring.ReserveWrite(256));
    ring.PublishWrite();
    EXPECT_NE(nullptr, ring.ReserveRead(256));
    ring.PublishRead();
    // Both sides wrap to the start of the ring for the next block.
    EXPECT_NE(nullptr, ring.ReserveWrite(16));
    // The position is 16 and not 256 + 16 = 272: it is an offset within the ring, not a running
    // total.
    EXPECT_EQ(16, ring.GetWritePosition());
    ring.ResetPositions();
    EXPECT_EQ(0, ring.GetWritePosition());
    EXPECT_EQ(0, ring.GetReadPosition());
}
} // namespace
