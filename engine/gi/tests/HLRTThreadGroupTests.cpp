// The GI thread group: the set-up line, every task of a phase run on the group's threads (a one-thread
// group runs everything on its one thread), the stop query ending a share early, a stop before any start,
// and a second start replacing the first threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/gi/HLRTThreadGroup.h"

namespace
{
// Taken by KeepLine and by the tests' reads, so a line logged from another thread can't change
// g_Lines under a reader.
std::mutex g_LinesMutex;
std::vector<std::string> g_Lines;

bool KeepLine(LogType, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(g_LinesMutex);
    g_Lines.push_back(text);
    return false;
}

// Hands out `pieces` pieces in total; records which threads ran them.
struct CountingContext final : Enlighten::IWorkerTaskContext
{
    explicit CountingContext(int pieces) : left(pieces) {}
    bool RunTask(int32_t threadIndex) override
    {
        // fetch_sub gives the count before the subtraction: with 5 pieces the calls see 5, 4, 3,
        // 2, 1 and run, and the sixth sees 0 and is refused. Further refused calls take the count
        // below zero, hence <= and not ==.
        if (left.fetch_sub(1) <= 0)
            return false;
        ran.fetch_add(1);
        // The sets need the lock because several threads may insert at once; the two counters are
        // atomic and stay outside it.
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(Thread::GetCurrentThreadId());
        indices.insert(threadIndex);
        return true;
    }
    std::atomic<int> left;
    std::atomic<int> ran{0};
    std::mutex mutex;
    std::set<ThreadId> threads;
    std::set<int32_t> indices;
};

struct StopAfterOne final : Enlighten::ITaskStopQuery
{
    bool ShouldStop() override { return true; }
};

struct ConsoleCapture
{
    ConsoleCapture()
    {
        // Cleared before the hook goes in, so each test starts from lines of its own.
        g_Lines.clear();
        SetConsoleHook(&KeepLine);
    }
    ~ConsoleCapture() { SetConsoleHook(nullptr); }
};
} // namespace

TEST(HLRTThreadGroup, OneThreadRunsEveryTaskOfEachPhase)
{
    ConsoleCapture capture;
    gi::HLRTThreadGroup* group = gi::CreateHLRTThreadGroup(1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetThreadCount(), 1);
    group->Stop(); // never started: nothing happens
    EXPECT_EQ(group->GetStartedThreadCount(), 0);
    group->Start();
    EXPECT_EQ(group->GetStartedThreadCount(), 1);

    const char* phases[] = {Enlighten::kPhaseInputLighting, Enlighten::kPhaseSolvers,
                            Enlighten::kPhaseDynamicObjects};
    for (const char* phase : phases)
    {
        // A new context for each phase, so a phase that ran nothing can't pass on the pieces of
        // the one before.
        CountingContext context(5);
        Enlighten::ThreadGroupTask task{&context, nullptr, 0};
        group->Execute(&task, phase);
        EXPECT_EQ(context.ran.load(), 5) << phase;
        EXPECT_EQ(context.threads.size(), 1u);
        EXPECT_EQ(context.threads.count(Thread::GetCurrentThreadId()), 0u) << "not on the calling thread";
    }
    group->Release();
    std::lock_guard<std::mutex> lock(g_LinesMutex);
    ASSERT_GE(g_Lines.size(), 2u);
    EXPECT_EQ(g_Lines[0], "Setting up 1 worker threads for Enlighten.\n");
    // rfind from position 0 can match only at the start, so 0 means the line has this prefix.
    EXPECT_EQ(g_Lines[1].rfind("  Thread -> id: ", 0), 0u) << g_Lines[1];
    EXPECT_NE(g_Lines[1].find(" -> priority: 1 \n"), std::string::npos) << g_Lines[1];
}

TEST(HLRTThreadGroup, EachThreadRunsItsRecordAndAStopQueryEndsItsShare)
{
    ConsoleCapture capture;
    gi::HLRTThreadGroup* group = gi::CreateHLRTThreadGroup(3);
    group->Start();
    group->Start(); // the first threads are stopped and replaced
    EXPECT_EQ(group->GetStartedThreadCount(), 3);
    {
        std::lock_guard<std::mutex> lock(g_LinesMutex);
        int setups = 0;
        for (const std::string& line : g_Lines)
            setups += line == "Setting up 3 worker threads for Enlighten.\n";
        EXPECT_EQ(setups, 2);
    }

    for (int round = 0; round < 20; ++round)
    {
        // The context lives on this loop's stack, so Execute must not return while a thread may
        // still use it; twenty rounds give an early return more chances to show.
        CountingContext context(300);
        Enlighten::ThreadGroupTask tasks[3] = {{&context, nullptr, 0}, {&context, nullptr, 1}, {&context, nullptr, 2}};
        group->Execute(tasks, Enlighten::kPhaseSolvers);
        ASSERT_EQ(context.ran.load(), 300) << "Execute returns only after every piece ran";
        // An upper bound only: one quick thread may take all 300 pieces before another asks for
        // its first.
        EXPECT_LE(context.threads.size(), 3u);
    }

    CountingContext context(100);
    StopAfterOne stop;
    Enlighten::ThreadGroupTask tasks[3] = {{&context, &stop, 0}, {&context, &stop, 1}, {&context, &stop, 2}};
    // The query says stop from the first time it is asked, so three runs out of 100 pieces need it
    // to be asked after a piece, not before the first.
    group->Execute(tasks, Enlighten::kPhaseSolvers);
    EXPECT_EQ(context.ran.load(), 3) << "each thread runs one piece, then its stop query ends its share";
    // Three runs and three different indices together mean one run per index.
    EXPECT_EQ(context.indices, (std::set<int32_t>{0, 1, 2}));

    group->Stop();
    group->Stop();
    EXPECT_EQ(group->GetStartedThreadCount(), 0);
    CountingContext idle(1);
    Enlighten::ThreadGroupTask none{&idle, nullptr, 0};
    group->Execute(&none, Enlighten::kPhaseSolvers); // no threads: returns at once
    EXPECT_EQ(idle.ran.load(), 0);
    group->Release();
}
