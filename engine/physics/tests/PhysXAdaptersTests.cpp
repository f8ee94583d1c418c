/*
 * Checks the adapters through which PhysX uses the engine's log, memory and job queue. The log
 * tests register a global callback that collects lines in a shared list, so their fixture must
 * clear that list and unregister again. The stream and allocator tests call the adapters directly.
 * The dispatcher test follows a task from its submission to the release of its continuation, first
 * with a job queue and then without one.
 */
#include "engine/physics/PhysXAdapters.h"

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct LogLine
{
    std::string message;
    LogType type;
};
// Global because the log callback is a plain function with no object to hold the lines.
std::vector<LogLine> g_Lines;
void Collect(const std::string& message, const std::string&, LogType type, bool)
{
    g_Lines.push_back({message, type});
}

class CapturedLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Lines.clear();
        GetGlobalCallbacks().logMessage.Register(&Collect);
        SetConsoleHook([](LogType, const char*, va_list) { return false; });
    }
    void TearDown() override
    {
        // Undoes SetUp, so messages of later tests do not land in g_Lines.
        SetConsoleHook(nullptr);
        GetGlobalCallbacks().logMessage.Unregister(&Collect);
    }
};

TEST_F(CapturedLog, KitErrorsReachTheLogByCode)
{
    struct Case
    {
        physx::PxErrorCode::Enum code;
        std::vector<LogType> lines;
    };
    // Lists the log lines expected for each code, in order. The two warnings give none, and
    // eDEBUG_INFO gives the same text twice, as a log and then as an error.
    const Case cases[] = {
        {physx::PxErrorCode::ePERF_WARNING, {}},
        {physx::PxErrorCode::eDEBUG_WARNING, {}},
        {physx::PxErrorCode::eDEBUG_INFO, {kLogTypeLog, kLogTypeError}},
        {physx::PxErrorCode::eINVALID_PARAMETER, {kLogTypeError}},
        {physx::PxErrorCode::eINVALID_OPERATION, {kLogTypeError}},
        {physx::PxErrorCode::eOUT_OF_MEMORY, {kLogTypeError}},
        {physx::PxErrorCode::eABORT, {kLogTypeError}},
    };
    ErrorStream stream;
    for (const Case& c : cases)
    {
        g_Lines.clear();
        stream.reportError(c.code, "kit says", "PxScene.cpp", 77);
        ASSERT_EQ(g_Lines.size(), c.lines.size()) << c.code;
        for (size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(g_Lines[i].type, c.lines[i]) << c.code;
            EXPECT_EQ(g_Lines[i].message, "kit says");
        }
    }
}

TEST(MemoryStream, OwnedStreamGrowsByTheRule)
{
    struct Case
    {
        uint32_t capacity;
        uint32_t write;
        uint32_t capacityAfter;
    };
    // Growth is added to the old capacity once length + n reaches it: 100 written into 100 gives
    // 100 + 4096 = 4196.
    const Case cases[] = {
        {0, 5000, 10000}, // n >= 4097: grows by 2n
        {0, 100, 4096},   // small writes grow by 4096
        {200, 100, 200},  // fits
        {100, 100, 4196}, // length + n == capacity grows too
    };
    for (const Case& c : cases)
    {
        MemoryStream stream(nullptr, c.capacity);
        std::vector<uint8_t> bytes(c.write);
        // The factor 7 is odd, so the byte values repeat only after 256 entries and a shifted copy
        // would fail the comparison.
        for (uint32_t i = 0; i < c.write; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7);
        EXPECT_EQ(stream.write(bytes.data(), c.write), c.write);
        EXPECT_EQ(stream.GetCapacity(), c.capacityAfter) << c.capacity << " " << c.write;
        EXPECT_EQ(stream.GetLength(), c.write);
        EXPECT_EQ(std::memcmp(stream.GetBuffer(), bytes.data(), c.write), 0);
    }
}

TEST(MemoryStream, ReadsStopAtTheWrittenBytes)
{
    MemoryStream stream(nullptr, 256); // capacity beyond what is written
    const char text[] = "cooked";
    stream.write(text, 6);
    char out[64];
    // The filler shows how far the read wrote: byte 6 must still be '#'.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(stream.read(out, 64), 6u); // never the uninitialised rest of the buffer
    EXPECT_EQ(std::memcmp(out, "cooked", 6), 0);
    EXPECT_EQ(out[6], '#');
    EXPECT_EQ(stream.read(out, 64), 0u);
}

TEST(MemoryStream, GivenBufferIsReadToItsSizeAndNeverWritten)
{
    uint8_t data[100];
    for (int i = 0; i < 100; ++i)
        data[i] = static_cast<uint8_t>(i);
    MemoryStream stream(data, 100);
    uint8_t out[100];
    EXPECT_EQ(stream.read(out, 60), 60u);
    // Reading goes on from byte 60 and 40 bytes are left, so the 50 asked for are cut to 40 and
    // out starts again with the value 60.
    EXPECT_EQ(stream.read(out, 50), 40u);
    EXPECT_EQ(out[0], 60);
    EXPECT_EQ(out[39], 99);
    const uint8_t junk[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(stream.write(junk, 8), 0u);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(stream.GetBuffer(), data);
}

TEST(NovodexAllocator, BlocksAreSixteenByteAlignedAndUsableFromWorkers)
{
    NovodexAllocator allocator;
    std::atomic<int> misaligned{0};
    // Runs on three threads at once with sizes from 3 to 597 bytes. Misaligned blocks are counted
    // in an atomic and checked after the joins.
    auto work = [&]
    {
        for (int i = 1; i < 200; ++i)
        {
            void* p = allocator.allocate(i * 3, "T", "f", 1);
            if (reinterpret_cast<uintptr_t>(p) % 16 != 0)
                misaligned++;
            std::memset(p, 1, i * 3);
            allocator.deallocate(p);
        }
    };
    std::thread a(work), b(work);
    work();
    a.join();
    b.join();
    EXPECT_EQ(misaligned.load(), 0);
}

// Counts where a kit task ran, and marks a completion task when it is released.
struct WorkerTask : physx::PxLightCpuTask
{
    // Atomic because a worker thread may write it while the test thread reads it.
    std::atomic<bool> ran{false};
    void run() override { ran = true; }
    const char* getName() const override { return "worker"; }
};

TEST(PhysxJobDispatcher, TasksRunAsJobsAndReleaseTheirContinuation)
{
    CreateJobQueue();
    PhysxJobDispatcher dispatcher;
    EXPECT_EQ(dispatcher.getWorkerCount(), GetJobQueueThreadCount());
    physx::PxTaskManager manager(&dispatcher);
    CompletionTask completion;
    EXPECT_STREQ(completion.getName(), "Completion Task");
    completion.Reset(manager, nullptr);
    WorkerTask task;
    task.setContinuation(manager, &completion); // completion now holds two references
    // Gives up the test's own reference. The task still holds the other, so the completion cannot
    // be done yet.
    completion.removeReference();
    EXPECT_FALSE(completion.IsDone());
    task.removeReference(); // submits the task; its release hands on to the completion task
    // The waiting thread runs queued jobs itself and yields only when it finds none, so the wait
    // does not depend on a free worker.
    while (!completion.IsDone())
        if (!HelpWithOneJob())
            std::this_thread::yield();
    EXPECT_TRUE(task.ran.load());
    DestroyJobQueue();

    // Without a queue, jobs run at once on the calling thread.
    CompletionTask inlineCompletion;
    inlineCompletion.Reset(manager, nullptr);
    // This drops the last reference and submits the task. It runs inside the call, so no waiting
    // loop is needed before the check.
    inlineCompletion.removeReference();
    EXPECT_TRUE(inlineCompletion.IsDone());
}
} // namespace
