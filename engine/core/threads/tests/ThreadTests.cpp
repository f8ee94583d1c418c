// Threads, semaphores, atomics and the system queries.
#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/tests/MemoryTestSupport.h"
#include "engine/core/threads/AtomicOps.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/threads/internal/ThreadPriority.h"
#include "platform/appkit/MainThread.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Checks the threading primitives by making other threads reach a known state and then looking at
// what they left behind. Helper threads report through atomics or through probe structs on the
// test's stack, so a test joins them, or waits for their flag, before it reads the result or
// leaves the scope. Several tests change state of the whole process, such as the signal handler,
// the main thread record, the affinity mask and the injected system queries, and put it back at
// the end for tests that follow in the same process. The memory manager test goes further and runs
// in a child process.
void WaitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        Thread::Sleep(0.0001);
}

// ---- Mutex --------------------------------------------------------------------------------------

TEST(MutexTest, OwnerMayLockAgainOthersWaitUntilEveryUnlock)
{
    Mutex mutex;
    // Starts as true so that the expectation below fails if the other thread never stores its
    // answer.
    bool otherGotIt = true;
    {
        ScopedMutexLock outer(mutex);
        ScopedMutexLock inner(mutex); // recursive
        EXPECT_TRUE(mutex.TryLock());
        // Three locks less one leaves two, so the mutex is still held when the other thread tries
        // it. The two scopes release the rest.
        mutex.Unlock();
        std::thread([&] { otherGotIt = mutex.TryLock(); }).join();
        EXPECT_FALSE(otherGotIt);
    }
    std::thread(
        [&]
        {
            otherGotIt = mutex.TryLock();
            // The lock belongs to the thread that took it, so this thread has to release it before
            // it ends.
            if (otherGotIt)
                mutex.Unlock();
        })
        .join();
    EXPECT_TRUE(otherGotIt);
}

// ---- Semaphore ----------------------------------------------------------------------------------

TEST(SemaphoreTest, SignalsAreCountedAndResetDropsThem)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Signal();
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    // Returns at once, because one of the two signals is still counted; the try after it finds
    // none.
    semaphore.WaitForSignal();
    EXPECT_FALSE(semaphore.TryWaitForSignal());

    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
}

std::atomic<int> g_SignalsDelivered{0};
// Runs as a signal handler, so it does nothing but an atomic add.
void CountSignal(int)
{
    g_SignalsDelivered.fetch_add(1);
}

TEST(SemaphoreTest, WaitResumesAfterSignalInterruptions)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = &CountSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART the kernel could resume the wait by itself, and the semaphore's own retry
    // would go untested.
    action.sa_flags = 0; // no SA_RESTART: the wait itself sees EINTR
    struct sigaction previous;
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, &previous));

    Semaphore semaphore;
    std::atomic<bool> waiting{false};
    std::atomic<bool> returned{false};
    g_SignalsDelivered = 0;
    std::thread waiter(
        [&]
        {
            waiting = true;
            semaphore.WaitForSignal();
            returned = true;
        });
    WaitUntil(waiting);
    // Counts deliveries, not sends, since equal pending signals merge into one. Several rounds are
    // needed because the waiter sets its flag just before it waits, so an early signal may arrive
    // before it blocks.
    while (g_SignalsDelivered.load() < 5)
    {
        pthread_kill(waiter.native_handle(), SIGUSR1);
        Thread::Sleep(0.002);
    }
    EXPECT_FALSE(returned.load());
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(returned.load());
    // Restored only after the join: under the default action a late SIGUSR1 would end the process.
    sigaction(SIGUSR1, &previous, nullptr);
}

TEST(CappedSemaphoreTest, CountNeverRisesAboveCapAndFifthWaitSleeps)
{
    CappedSemaphore semaphore(4);
    for (int i = 0; i < 10; ++i)
        semaphore.Signal(1);
    // Ten signals leave a count of 4; those above the cap are dropped and not saved for later
    // waits.
    EXPECT_EQ(4, semaphore.GetCount());
    for (int i = 0; i < 4; ++i)
        semaphore.Wait();
    EXPECT_EQ(0, semaphore.GetCount());

    std::atomic<bool> returned{false};
    std::thread waiter(
        [&]
        {
            semaphore.Wait();
            returned = true;
        });
    // The waiter has announced itself (count -1) and sleeps until a signal comes.
    while (semaphore.GetCount() != -1)
        Thread::Sleep(0.0001);
    EXPECT_FALSE(returned.load());
    // Raises the count from -1 to 2: one of the three pays for the sleeper and two remain, still
    // under the cap of 4.
    semaphore.Signal(3);
    waiter.join();
    EXPECT_TRUE(returned.load());
    // One wake-up went to the sleeper, the rest stays available.
    EXPECT_EQ(2, semaphore.GetCount());
}

TEST(CappedSemaphoreTest, SignalWakesOnlyAsManySleepersAsItReleases)
{
    CappedSemaphore semaphore(8);
    std::atomic<int> woken{0};
    std::thread a(
        [&]
        {
            semaphore.Wait();
            woken.fetch_add(1);
        });
    std::thread b(
        [&]
        {
            semaphore.Wait();
            woken.fetch_add(1);
        });
    // Both threads must be counted as waiting before the first signal; otherwise a late one could
    // take the signal without ever sleeping.
    while (semaphore.GetCount() != -2)
        Thread::Sleep(0.0001);
    semaphore.Signal(1);
    while (woken.load() != 1)
        Thread::Sleep(0.0001);
    // A count of -1 says that one sleeper is still owed a signal: -2 + 1 = -1, and the next signal
    // brings it to 0.
    EXPECT_EQ(-1, semaphore.GetCount());
    semaphore.Signal(1);
    a.join();
    b.join();
    EXPECT_EQ(2, woken.load());
    EXPECT_EQ(0, semaphore.GetCount());
}

// ---- Thread -------------------------------------------------------------------------------------

void* ReturnUserData(void* data)
{
    return data;
}

TEST(ThreadTest, ImmediatelyReturningThreadIsJoinedOnceAndIdleAfterwards)
{
    Thread thread;
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    EXPECT_EQ(0x10000u, thread.GetTempAllocatorSize());
    EXPECT_EQ(nullptr, thread.GetName());
    int value = 7;
    // The function may return before WaitForExit is called; the join still has to succeed and
    // leave the object idle, with thread id 0.
    thread.Run(&ReturnUserData, &value);
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ((ThreadId)0, thread.GetThreadId());
    thread.WaitForExit(); // nothing left to join
    EXPECT_FALSE(thread.IsRunning());
}

// Expects its own Thread object as data and ends only when a quit is requested, so whoever starts
// it must stop it with WaitForExit(true).
void* SpinUntilQuit(void* data)
{
    Thread* self = static_cast<Thread*>(data);
    while (!self->IsQuitRequested())
        Thread::Sleep(0.0001);
    return nullptr;
}

TEST(ThreadTest, WaitForExitWithQuitRequestStopsThreadLoop)
{
    Thread thread;
    thread.Run(&SpinUntilQuit, &thread, 256 * 1024, 3);
    EXPECT_TRUE(thread.IsRunning());
    // The last argument of Run comes back as the processor mask; 3 has bits 0 and 1 set.
    EXPECT_EQ(3, thread.GetProcessorMask());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    // The flag outlives the join and is cleared by the next Run, so a reused object does not quit
    // at once.
    EXPECT_TRUE(thread.IsQuitRequested());
    // A new run clears the quit flag.
    thread.Run(&ReturnUserData, nullptr);
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsQuitRequested());
}

struct NameProbe
{
    // Larger than the 16 bytes Linux allows for a thread name, so a cut name comes from the naming
    // and not from this buffer.
    char osName[32];
    bool isMain;
};

void* ReadOwnName(void* data)
{
    NameProbe* probe = static_cast<NameProbe*>(data);
    pthread_getname_np(pthread_self(), probe->osName, sizeof(probe->osName));
    probe->isMain = CurrentThread::IsMainThread();
    return nullptr;
}

// Linux takes 15 characters and a terminator, and pthread_setname_np refuses a longer name instead
// of cutting it. BackgroundWorker has 16 characters and loses its last one; Worker Thread has 13
// and stays whole.
TEST(ThreadTest, PlatformNameIsCutTo15CharactersEngineNameKept)
{
    const struct
    {
        const char* name;
        const char* osName;
    } cases[] = {
        {"BatchDeleteObjects", "BatchDeleteObje"},
        {"AsyncReadManager", "AsyncReadManage"},
        {"BackgroundWorker", "BackgroundWorke"},
        {"Worker Thread", "Worker Thread"},
    };
    for (const auto& c : cases)
    {
        Thread thread;
        // Set before Run, so that the name is in place by the time the thread function reads it.
        thread.SetName(c.name);
        NameProbe probe{};
        thread.Run(&ReadOwnName, &probe);
        thread.WaitForExit();
        EXPECT_STREQ(c.osName, probe.osName);
        EXPECT_STREQ(c.name, thread.GetName());
        EXPECT_FALSE(probe.isMain);
    }
}

// Holds the flag beside the thread so that the thread function can wait until Run has returned in
// the starting thread before it tries to join itself.
struct SelfJoin
{
    Thread thread;
    std::atomic<bool> go{false};
};

// Keeps the objects that are left allocated reachable through a global. The index wraps after 64
// runs and then overwrites the oldest entry.
SelfJoin* g_SelfJoinKeptAlive[64];
int g_SelfJoinCount = 0;

void* JoinSelf(void* data)
{
    SelfJoin* self = static_cast<SelfJoin*>(data);
    WaitUntil(self->go);
    self->thread.WaitForExit();
    return nullptr;
}

TEST(ThreadTest, JoiningItselfReportsNameAndJoinError)
{
    // Never freed: the thread still touches its object after the failed join, and nobody can
    // join it to know when it is done.
    SelfJoin* state = new SelfJoin();
    g_SelfJoinKeptAlive[g_SelfJoinCount++ % 64] = state;
    Thread& thread = state->thread;
    thread.SetName("SelfJoiner");
    // Capture starts before the thread does, so both messages land in the captured text.
    testing::internal::CaptureStdout();
    thread.Run(&JoinSelf, state);
    state->go = true;
    // The thread cannot be joined, so IsRunning turning false is the sign that the failed join has
    // been handled and the output can be read.
    while (thread.IsRunning())
        Thread::Sleep(0.0001);
    const std::string output = testing::internal::GetCapturedStdout();
    const size_t joinItself = output.find("***Thread 'SelfJoiner' tried to join itself!***");
    // pthread_join answers EDEADLK when a thread names itself; the number is built from the
    // constant, not written out.
    const size_t joinError = output.find("Error joining threads: " + std::to_string(EDEADLK));
    EXPECT_NE(std::string::npos, joinItself) << output;
    EXPECT_NE(std::string::npos, joinError) << output;
    EXPECT_LT(joinItself, joinError);
    // The id is cleared even though the join failed, which makes the WaitForExit below a no-op.
    EXPECT_EQ((ThreadId)0, thread.GetThreadId());
    thread.WaitForExit(); // nothing left to join
}

// With default 50 and range 1 to 99, priority 4 gives the maximum, 2 the default and 1 the
// midpoint of default and minimum, (50 + 1) / 2 = 25. Other values, 0, 3 and 7 here, fall to the
// minimum.
TEST(ThreadTest, PriorityMapsOntoPolicyRange)
{
    const struct
    {
        int32_t priority, expected;
    } cases[] = {{4, 99}, {2, 50}, {1, 25}, {0, 1}, {3, 1}, {7, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ComputePlatformPriority(c.priority, 50, 1, 99)) << c.priority;
    // Halving rounds toward zero.
    EXPECT_EQ(2, ComputePlatformPriority(1, 4, 1, 10));
    // (-4 + -1) / 2 is -2.5 and becomes -2; rounding down would give -3.
    EXPECT_EQ(-2, ComputePlatformPriority(1, -4, -1, 10));
}

TEST(ThreadTest, SetPriority3OnRunningThreadGivesPolicyMinimum)
{
    Thread thread;
    // The thread has to be alive while its scheduling parameters are read, hence the loop that
    // runs until quit.
    thread.Run(&SpinUntilQuit, &thread);
    // 3 lies between valid priorities but is not mapped, so it gives the policy's minimum and not
    // something above normal.
    thread.SetPriority((ThreadPriority)3);
    int policy = 0;
    sched_param param{};
    ASSERT_EQ(0, pthread_getschedparam(thread.GetThreadId(), &policy, &param));
    EXPECT_EQ(sched_get_priority_min(policy), param.sched_priority);
    thread.SetPriority(kNormalPriority);
    thread.WaitForExit(true);
}

TEST(ThreadTest, MainThreadIdentity)
{
    // The test body runs on the process's main thread, recorded by a static initialiser.
    EXPECT_TRUE(CurrentThread::IsMainThread());
    EXPECT_TRUE(Thread::IsMainThread());
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(Thread::GetCurrentThreadId()));
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = CurrentThread::IsMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);

    // Engine start-up may record another thread.
    std::thread([] { CurrentThread::SetAsMainThread(); }).join();
    EXPECT_FALSE(CurrentThread::IsMainThread());
    // Takes the record back for this thread; without it later tests in the same process would not
    // be on the main thread.
    CurrentThread::SetAsMainThread();
    EXPECT_TRUE(CurrentThread::IsMainThread());
}

// Both records of the main thread: a worker that asks before the main thread has asked anything must not
// become the main thread (the test main marks its thread at start-up; asking never records).
TEST(ThreadTest, WorkerAskingFirstIsNotTheMainThread)
{
    struct Case
    {
        const char* name;
        bool (*isMain)();
    };
    const Case cases[] = {
        {"platform", &ak::IsMainThread},
        {"engine", &CurrentThread::IsMainThread},
    };
    for (const Case& c : cases)
    {
        bool workerIsMain = true;
        // The worker asks and is joined before this thread asks, because a query that recorded its
        // first caller would pick the worker.
        std::thread([&] { workerIsMain = c.isMain(); }).join();
        EXPECT_FALSE(workerIsMain) << c.name;
        EXPECT_TRUE(c.isMain()) << c.name;
    }
}

TEST(ThreadTest, SleepAcceptsZeroAndFractions)
{
    Thread::Sleep(0);
    // A negative time must return like zero and not turn into a very long wait.
    Thread::Sleep(-1);
    const uint64_t before = GetMonotonicTicks();
    Thread::Sleep(0.002);
    // 0.002 seconds is 2000000 ns. Only the lower bound is checked, since a sleep may last longer
    // on a busy machine.
    EXPECT_GE(MachTicksToNanoseconds(GetMonotonicTicks() - before), 2000000u);
}

// Both answers start as false, so a probe that never ran fails the tests that expect true.
struct TempStackProbe
{
    bool usable = false;
    bool owned = false;
};

// Tests two things on the calling thread: that its temp allocator is usable, and that a 64-byte
// block asked for under the temp label really lies inside it. The block is freed under the same
// label it was allocated with.
void* ProbeTempStack(void* data)
{
    TempStackProbe* probe = static_cast<TempStackProbe*>(data);
    BaseAllocator* temp = MemoryManager::GetThreadTempAllocator();
    probe->usable = temp != nullptr && temp->IsUsableOnThisThread();
    void* block = TORVO_MALLOC(kMemTempAlloc, 64);
    probe->owned = temp != nullptr && temp->Contains(block);
    TORVO_FREE(kMemTempAlloc, block);
    return nullptr;
}

// Adapts the probe to the job signature, which returns nothing, while a thread function returns a
// pointer.
void ProbeTempStackJob(void* data)
{
    ProbeTempStack(data);
}

TEST(ThreadTest, EngineThreadsAttachToMemoryManagerForTheirRun)
{
    // The manager can be activated once per process; ctest gives every test a process of its own.
    ASSERT_FALSE(MemoryManager::IsInitialized())
        << "the memory manager was already activated in this process: run this test in a process of its own";
    // The activation and the teardown happen in a child process: the manager is process-wide and
    // cannot be activated again after its teardown, and other tests of the program need it.
    RunInChild(
        []
        {
            MemoryManager::AttachThread(0x100000); // as the player's start-up does; activates the manager
            ASSERT_TRUE(MemoryManager::IsActive());

            Thread thread;
            // Set before Run, since the allocator has to exist when the thread function starts;
            // 0x8000 is 32 KiB, ample for the 64-byte probe.
            thread.SetTempAllocatorSize(0x8000);
            TempStackProbe engineThread;
            thread.Run(&ProbeTempStack, &engineThread);
            thread.WaitForExit();
            EXPECT_TRUE(engineThread.usable);
            EXPECT_TRUE(engineThread.owned);

            TempStackProbe plainThread;
            // A std::thread does not pass through the engine's Thread, so nothing attaches it and
            // its temp allocator is not usable.
            std::thread([&] { ProbeTempStack(&plainThread); }).join();
            EXPECT_FALSE(plainThread.usable);

            // Job workers are engine threads too.
            {
                // Lives in a block of its own so that the queue is destroyed before the main
                // thread detaches and the manager goes down.
                JobQueue queue(1, 0x40000, -1, 0, "Probe Jobs", "Probe Worker");
                TempStackProbe worker;
                JobFence fence;
                queue.ScheduleJob(fence, &ProbeTempStackJob, &worker, kJobScheduleImmediate);
                while (!JobQueue::IsFenceDone(fence)) // not Sync: that could run it on this thread
                    Thread::Sleep(0.0001);
                // The job is already done at this point, so syncing cannot run it on this thread
                // and spoil the probe.
                queue.SyncFence(fence);
                EXPECT_TRUE(worker.usable);
                EXPECT_TRUE(worker.owned);
            }
            MemoryManager::DetachThread(); // the main thread's detach tears the manager down
            EXPECT_FALSE(MemoryManager::IsActive());
        });
}

// ---- Atomics ------------------------------------------------------------------------------------

TEST(AtomicOpsTest, WordOperationsAnswerNewValues)
{
    int32_t i32 = 5;
    EXPECT_EQ(8, AtomicAdd(&i32, 3));
    EXPECT_EQ(9, AtomicIncrement(&i32));
    EXPECT_EQ(8, AtomicDecrement(&i32));
    // Exchange differs from the calls above: it answers the old value, 8, and leaves 1, which is
    // why the compare with 2 fails and the one with 1 passes.
    EXPECT_EQ(8, AtomicExchange(&i32, 1));
    EXPECT_FALSE(AtomicCompareExchange(&i32, 2, 3));
    EXPECT_TRUE(AtomicCompareExchange(&i32, 1, 3));
    EXPECT_EQ(3, AtomicLoad(&i32));
    uint64_t u64 = 0xffffffffull;
    // The carry crosses bit 32, so an increment that worked on 32 bits would answer 0.
    EXPECT_EQ(0x100000000ull, AtomicIncrement(&u64));
    uint32_t bits = 0x80000003u;
    EXPECT_EQ(3u, AtomicAnd(&bits, 0x7fffffffu));
    EXPECT_EQ(0x80000003u, AtomicOr(&bits, 0x80000000u));
    // Neither call has a result to check; they only have to compile and return.
    AtomicFullBarrier();
    AtomicProcessorYield();
}

TEST(AtomicOpsTest, CompareExchange128ChangesBothWordsOrReportsCurrent)
{
    AtomicWord2 word = {1, 2};
    // The low word matches and the high one does not, so the exchange must fail. It writes the
    // current {1, 2} into expected, and the second attempt succeeds with it unchanged.
    AtomicWord2 expected = {1, 3};
    EXPECT_FALSE(AtomicCompareExchange128(&word, &expected, AtomicWord2{7, 8}));
    EXPECT_EQ(1u, expected.lo);
    EXPECT_EQ(2u, expected.hi);
    // All bits of one word and the top bit of the other are set, so a truncated half would show.
    EXPECT_TRUE(AtomicCompareExchange128(&word, &expected, AtomicWord2{~0ull, 0x8000000000000000ull}));
    const AtomicWord2 now = AtomicLoad128(&word);
    EXPECT_EQ(~0ull, now.lo);
    EXPECT_EQ(0x8000000000000000ull, now.hi);
    const AtomicWord2 old = AtomicExchange128(&word, AtomicWord2{0, 0});
    EXPECT_TRUE(old == now);
    EXPECT_TRUE(AtomicLoad128(&word) == (AtomicWord2{0, 0}));
}

// ---- System queries -----------------------------------------------------------------------------

std::atomic<int> g_CountQueries{0};
// Answers 0, -1, 3 and then 5 for each later call. The 5 must never appear: it would mean the
// count was asked for again after a positive answer.
int32_t CountSequence()
{
    static const int32_t answers[] = {0, -1, 3, 5};
    const int n = g_CountQueries.fetch_add(1);
    return answers[n < 3 ? n : 3];
}

TEST(SystemInfoTest, ProcessorCountKeepsFirstPositiveAnswer)
{
    g_CountQueries = 0;
    SetProcessorCountQuery(&CountSequence);
    EXPECT_EQ(1, GetProcessorCount()); // no positive answer yet
    EXPECT_EQ(1, GetProcessorCount());
    EXPECT_EQ(3, GetProcessorCount());
    EXPECT_EQ(3, GetProcessorCount());
    // Four calls but three queries: 0 and -1 each give 1 without being kept, 3 is kept, and the
    // fourth call reuses it.
    EXPECT_EQ(3, g_CountQueries.load());
    SetProcessorCountQuery(nullptr);
    EXPECT_GE(GetProcessorCount(), 1);
}

// A process started on fewer processors than the machine has (taskset, a container's CPU set) counts
// the ones it may run on, so that its worker pools do not outnumber them.
TEST(SystemInfoTest, ProcessorCountIsTheAffinityMasks)
{
    cpu_set_t all;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(all), &all));
    // Looks for the first allowed processor instead of taking 0, which the current mask may
    // exclude.
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
    // Setting the query also drops the kept count; without that the next call would answer the
    // number found under the old mask.
    SetProcessorCountQuery(nullptr);
    const int32_t onOne = GetProcessorCount();
    // The full mask comes back before the results are checked, so a failed expectation does not
    // leave the test on one processor.
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(all), &all));
    SetProcessorCountQuery(nullptr);
    EXPECT_EQ(1, onOne);
    EXPECT_EQ(CPU_COUNT(&all), GetProcessorCount());
}

std::atomic<int> g_TimeBaseQueries{0};
MonotonicTimeBase g_TimeBase = {1, 1};
MonotonicTimeBase InjectedTimeBase()
{
    g_TimeBaseQueries.fetch_add(1);
    return g_TimeBase;
}

// Nanoseconds are ticks x numerator / denominator, rounded down: 1 x 125 / 3 gives 41. A
// denominator of 0 answers 0 instead of dividing. In the last case 3 x 2^62 passes the signed
// 64-bit range, and the result must still be 3 x 2^60.
TEST(SystemInfoTest, TicksToNanosecondsUsesTimeBaseReadOnce)
{
    const struct
    {
        MonotonicTimeBase base;
        uint64_t ticks, nanoseconds;
    } cases[] = {
        {{1, 1}, 123456789, 123456789},
        {{125, 3}, 3000, 125000},
        {{125, 3}, 1, 41},
        {{7, 0}, 1000, 0}, // denominator 0
        {{3, 4}, 1ull << 62, (1ull << 62) / 4 * 3},
    };
    for (const auto& c : cases)
    {
        g_TimeBase = c.base;
        g_TimeBaseQueries = 0;
        // Installing a query discards the base read before, so each case reads its own; the two
        // conversions then share a single query.
        SetMonotonicTimeBaseQuery(&InjectedTimeBase);
        EXPECT_EQ(c.nanoseconds, MachTicksToNanoseconds(c.ticks));
        EXPECT_EQ(c.nanoseconds, MachTicksToNanoseconds(c.ticks));
        EXPECT_EQ(1, g_TimeBaseQueries.load());
    }
    SetMonotonicTimeBaseQuery(nullptr);
    // With the built-in query back, one tick is one nanosecond.
    EXPECT_EQ(1000u, MachTicksToNanoseconds(1000));
    const uint64_t a = GetMonotonicTicks();
    const uint64_t b = GetMonotonicTicks();
    // Two readings in a row may be equal, so the clock is only required not to go back.
    EXPECT_LE(a, b);
}
} // namespace
