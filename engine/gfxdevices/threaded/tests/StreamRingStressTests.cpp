// The command ring between two real threads: blocks wrapping exactly at the capacity and one byte past,
// data larger than half the ring chunked through it while the render thread reads, CPU fences across the
// 32-bit wrap, nested ownership hand-overs, unknown IDs through the ring and clients destroyed while their
// render thread idles. Run under AddressSanitizer and ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/gfxdevices/threaded/tests/ThreadedTestSupport.h"

using namespace gfxthreaded;
using namespace threaded_test;

namespace
{
// Block sizes that walk a 256-byte ring so that blocks end exactly at the capacity and one byte past it.
// No block is larger than half the ring: a larger one could need room the reader frees only by reading it
// (the writer keeps larger data to chunks).
int32_t BlockSize(int32_t i)
{
    // 128, 124 and 4 add up to 256, while 128, 124 and 5 make 257. Writer and reader both derive a
    // block's size from its index, so the result must depend on nothing else. The table's 15
    // entries are a multiple of 3, so a given entry has the same 8-byte alignment in every round.
    static const int32_t sizes[] = {128, 124, 4, 128, 124, 5, 60, 57, 8, 12, 1, 64, 100, 28, 127};
    return sizes[i % (int32_t)(sizeof(sizes) / sizeof(sizes[0]))];
}

TEST(StreamRingStress, A256ByteRingWrapsAtTheCapacityAndOnePastBetweenTwoThreads)
{
    StreamBuffer ring(StreamBuffer::kModeThreaded, 256);
    const uint8_t* base = ring.GetBuffer();
    const int32_t blocks = 20000;
    int32_t exactEnds = 0;
    int32_t wraps = 0;
    std::thread reader(
        [&]
        {
            for (int32_t i = 0; i < blocks; ++i)
            {
                const int32_t size = BlockSize(i);
                // The ring carries no sizes or alignments, so the reader has to repeat the
                // writer's reservations exactly; one difference would shift every later block.
                const uint8_t* p = static_cast<const uint8_t*>(ReserveStreamRead(ring, size, (i % 3) == 0));
                ASSERT_NE(p, nullptr);
                // The pattern depends on the block and on the place within it, so old bytes and
                // shifted bytes both show. Byte 5 of block 300 is 305, stored as 49.
                for (int32_t b = 0; b < size; ++b)
                    ASSERT_EQ(p[b], (uint8_t)(i + b)) << "block " << i;
                // Publishing gives the space back to the writer, so it has to come after the last
                // look at the bytes.
                ring.PublishRead();
            }
        });
    for (int32_t i = 0; i < blocks; ++i)
    {
        const int32_t size = BlockSize(i);
        const bool align8 = (i % 3) == 0;
        // This is where the block would start if it did not wrap, rounded up to 8 when asked: 252
        // becomes 256. It has to be read before the reservation moves the position.
        int32_t position = ring.GetWritePosition();
        if (align8)
            position = (position + 7) & ~7;
        uint8_t* p = static_cast<uint8_t*>(ReserveStreamWrite(ring, size, align8));
        ASSERT_NE(p, nullptr);
        const int32_t at = (int32_t)(p - base);
        if (at == position && at + AlignStreamSize(size) == 256)
            exactEnds++;
        // A block that starts at 0 although another place was predicted has wrapped.
        if (at == 0 && position != 0)
            wraps++;
        for (int32_t b = 0; b < size; ++b)
            p[b] = (uint8_t)(i + b);
        // The bytes are complete before they are published; published earlier, the reader could
        // see half a block.
        ring.PublishWrite();
    }
    // The join also keeps the ring and the captured locals alive until the reader has finished
    // with them.
    reader.join();
    // These two counts show that the sizes really produced both boundary cases, which the byte
    // checks alone would not reveal.
    EXPECT_GT(exactEnds, 0);
    EXPECT_GT(wraps, 0);
}

// Needs a living RecordingDeviceEnvironment in the caller, which also has to delete the client.
GfxDeviceClient* ThreadedClient()
{
    return static_cast<GfxDeviceClient*>(CreateClientDevice(kGfxRendererOpenGLES3x, kGfxCreateThreaded));
}

TEST(StreamRingStress, LargeUpdatesPassThroughThe8MiBRingWhileTheRenderThreadReads)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = ThreadedClient();
    RecordingDevice* real = RecordingDeviceEnvironment::Last();
    VertexBuffer* vb = client->CreateVertexBuffer();
    // Half of 8 MiB is 4194304, so the sizes lie one byte above that limit, on it, and beyond the
    // whole ring, where the data can pass only while the other thread reads.
    for (int32_t size : {4194305, 4194304, 4194305, 9000000})
    {
        std::vector<uint8_t> data((size_t)size);
        // Adding the size gives updates of different sizes different contents, so a checksum left
        // from the previous update does not match.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = (uint8_t)((i >> 3) + (size_t)size);
        client->UpdateBuffer(vb, 0, 0, data.size(), data.data(), 0);
        client->FinishRendering();
        EXPECT_EQ(real->LastUpdateChecksum(), Checksum(data.data(), data.size())) << size;
    }
    client->DeleteBuffer(vb);
    delete client;
}

TEST(StreamRingStress, FencesPresetNearTheTopWrapToOne)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = ThreadedClient();
    // The worker has to be idle before its passed fence is preset, or a command still running
    // could change it.
    client->FinishRendering();
    client->SetLastCPUFenceForTests(0xFFFFFFF0u);
    // Both sides start from the same value; otherwise the first wait would compare a new fence
    // with an unrelated one.
    client->GetWorker()->SetPassedFenceForTests(0xFFFFFFF0u);
    std::vector<uint32_t> fences;
    for (int32_t i = 0; i < 40; ++i)
    {
        fences.push_back(client->InsertCPUFence());
        // The wait at i = 16 is for fence 2 when the previous wait was for 0xFFFFFFFD. A plain
        // comparison of the two numbers would take fence 2 for long passed.
        if (i % 4 == 0)
            client->WaitOnCPUFence(fences.back());
    }
    EXPECT_EQ(fences[14], 0xFFFFFFFFu);
    // Fence i = 0 is 0xFFFFFFF1 and i = 14 is the largest 32-bit value; the next one skips 0 and
    // is 1. The last, i = 39, is therefore 25.
    EXPECT_EQ(fences[15], 1u);
    for (uint32_t fence : fences)
        EXPECT_NE(fence, 0u);
    client->WaitOnCPUFence(fences.back());
    EXPECT_EQ(client->GetWorker()->GetPassedFence(), fences.back());
    delete client;
}

TEST(StreamRingStress, NestedOwnershipWritesEachHandOverOnce)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = ThreadedClient();
    RecordingDevice* real = RecordingDeviceEnvironment::Last();
    for (int32_t round = 0; round < 50; ++round)
    {
        client->SetViewport(RectInt{round, 0, 1, 1});
        real->ClearCalls();
        client->AcquireThreadOwnership();
        client->AcquireThreadOwnership();
        client->ReleaseThreadOwnership();
        client->ReleaseThreadOwnership();
        // Two nested acquires and releases give two Release and Acquire pairs on the device, one
        // for taking ownership and one for giving it back. The inner calls add nothing.
        const std::vector<std::string> expected = {"SetViewport(" + std::to_string(round) + ",0,1,1)",
                                                   "ReleaseThreadOwnership", "AcquireThreadOwnership",
                                                   "ReleaseThreadOwnership", "AcquireThreadOwnership"};
        // The viewport may have run before the calls were cleared.
        std::vector<std::string> calls = real->Calls();
        // The viewport is put back only when other calls were recorded without it, so an empty
        // record still fails the comparison.
        if (!calls.empty() && calls.front().rfind("SetViewport", 0) != 0)
            calls.insert(calls.begin(), expected.front());
        ASSERT_EQ(calls, expected) << "round " << round;
    }
    delete client;
}

TEST(StreamRingStress, UnknownIdsInTheRingAreReportedWithThePreviousId)
{
    RecordingDeviceEnvironment environment;
    CapturedConsole console;
    GfxDeviceClient* client = ThreadedClient();
    client->SetViewport(RectInt{0, 0, 1, 1});
    StreamBuffer& main = *client->GetMainStream();
    // The IDs are written without data, so the worker can go straight on to the next one. An
    // unknown ID also becomes the last command: 10027 is the viewport's, then 10000 precedes
    // 10002, and 10002 precedes 10177.
    for (uint32_t id : {10000u, 10002u, 10177u})
        WriteStreamCommand(main, id);
    client->FinishRendering();
    EXPECT_TRUE(console.Contains("Gfx command not handled: 10000 (Last command: 10027)")) << console.Text();
    EXPECT_TRUE(console.Contains("Gfx command not handled: 10002 (Last command: 10000)"));
    EXPECT_TRUE(console.Contains("Gfx command not handled: 10177 (Last command: 10002)"));
    delete client;
}

TEST(StreamRingStress, DestroyingAnIdleClientReturnsAfterTheStopCommand)
{
    RecordingDeviceEnvironment environment;
    for (int32_t round = 0; round < 20; ++round)
    {
        GfxDeviceClient* client = ThreadedClient();
        // Even rounds destroy a client that was given one command, odd rounds one that was given
        // none.
        if (round % 2 == 0)
            client->SetViewport(RectInt{0, 0, 1, 1});
        delete client;
        // The worker is gone by now, so the last command is read through a static function.
        EXPECT_EQ(GfxDeviceWorker::GetLastCommand(), (uint32_t)kGfxCmd_Quit);
    }
}

TEST(StreamRingStress, ProgramRequestsFromJobThreadsInterleaveWithTheRing)
{
    RecordingDeviceEnvironment environment;
    GfxDeviceClient* client = ThreadedClient();
    std::vector<std::thread> jobs;
    // The vector has its full size before the threads start, and job t writes only slots t * 16 to
    // t * 16 + 15, so the jobs need no lock between them.
    std::vector<GpuProgram*> results(64, nullptr);
    for (int32_t t = 0; t < 4; ++t)
        jobs.emplace_back(
            [&, t]
            {
                alignas(64) unsigned char storage[256] = {};
                for (int32_t i = 0; i < 16; ++i)
                    results[(size_t)(t * 16 + i)] = client->CreateGpuProgram(
                        t * 16 + i, "job", *reinterpret_cast<GpuProgramParameters*>(storage));
            });
    for (int32_t i = 0; i < 2000; ++i)
        client->SetViewport(RectInt{i, 0, 1, 1});
    // The joins must come before the results are read and before the client the jobs use is
    // deleted.
    for (std::thread& job : jobs)
        job.join();
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(results[(size_t)i], reinterpret_cast<GpuProgram*>(static_cast<uintptr_t>(0x1000 + i)));
    delete client;
}
} // namespace
