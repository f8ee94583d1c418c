// Several threads hammering the lock-free containers, the stream buffer and the job queue at
// once. Sized to finish in a few seconds, also under ThreadSanitizer.
#include "engine/core/threads/GracePeriod.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/LockFreeStack.h"
#include "engine/core/threads/StreamBuffer.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/threads/VersionedList.h"
#include "engine/core/threads/tests/OutsideLatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace
{
#if defined(__SANITIZE_THREAD__)
// Most tests multiply their round counts by this, so 20000 rounds stay 20000 under the thread
// checker and become 80000 otherwise. StreamBufferCarriesVariedChunksIntact only compares it with
// 1 to choose its payload size, so another value here changes that test differently from the rest.
const int kScale = 1;
#else
const int kScale = 4;
#endif

// Deriving from LockFreeNode lets the containers link the node directly, and the static_cast on a
// popped node gets the whole object back. In the stack test, owners is 0 while a node lies in the
// stack and 1 while a thread holds it.
struct StressNode : LockFreeNode
{
    std::atomic<int> owners{0};
    int id = 0;
};

TEST(ThreadsStressTest, StackPushPopFromManyThreadsLosesNothing)
{
    const int kNodes = 256;
    const int kThreads = 4;
    const int kRounds = 20000 * kScale;
    std::vector<StressNode> nodes(kNodes);
    LockFreeStack* stack = CreateLockFreeStack();
    for (int i = 0; i < kNodes; ++i)
    {
        nodes[i].id = i;
        stack->Push(&nodes[i]);
    }
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                std::vector<StressNode*> held;
                for (int round = 0; round < kRounds; ++round)
                {
                    // An empty result is allowed: the round goes on with whatever the thread
                    // already holds, and nodes are counted only after all threads have ended.
                    if (StressNode* node = static_cast<StressNode*>(stack->Pop()))
                    {
                        // A node is never handed to two threads at once.
                        if (node->owners.fetch_add(1) != 0)
                            failed = true;
                        held.push_back(node);
                    }
                    // The thread number staggers the releases: thread 0 empties its hand in rounds
                    // 0, 3 and 6, thread 1 in rounds 2, 5 and 8. A thread therefore holds at most
                    // three nodes, which keeps nearly all of the 256 in circulation.
                    if (held.size() > 3 || (round + t) % 3 == 0)
                    {
                        while (!held.empty())
                        {
                            StressNode* node = held.back();
                            held.pop_back();
                            // The count must drop before the push. Once the node is in the stack
                            // another thread may pop it at once, and it would find owners still at
                            // 1 and report a double hand-out that never happened.
                            node->owners.fetch_sub(1);
                            // Even rounds return nodes in pairs and odd rounds singly. With three
                            // nodes in hand, an even round makes one PushRange of two and then one
                            // Push, because the last node has no partner left.
                            if (!held.empty() && round % 2 == 0)
                            {
                                // Push two at once as a range.
                                StressNode* other = held.back();
                                held.pop_back();
                                other->owners.fetch_sub(1);
                                // The chain is linked by the caller before PushRange gets its
                                // first and last node. Both nodes still belong to this thread
                                // here, so no other thread can see the half-made link.
                                node->SetNext(other);
                                stack->PushRange(node, other);
                            }
                            else
                            {
                                stack->Push(node);
                            }
                        }
                    }
                }
                // What is left in hand after the last round goes back too, otherwise the final
                // count would come up short without any fault in the stack.
                for (StressNode* node : held)
                {
                    node->owners.fetch_sub(1);
                    stack->Push(node);
                }
            });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(failed.load());
    // The total alone is not enough: one node lost and another linked twice would still give 256.
    // Counting per id tells the two apart.
    std::vector<int> seen(kNodes, 0);
    int count = 0;
    for (LockFreeNode* node = stack->PopAll(); node != nullptr; node = node->GetNext(), ++count)
        ++seen[static_cast<StressNode*>(node)->id];
    EXPECT_EQ(kNodes, count);
    for (int i = 0; i < kNodes; ++i)
        EXPECT_EQ(1, seen[i]) << i;
    DestroyLockFreeStack(stack);
}

TEST(ThreadsStressTest, QueueKeepsEachProducersOrderAcrossConsumers)
{
    const int kProducers = 2;
    const int kConsumers = 2;
    const int kItems = 20000 * kScale;
    LockFreeQueue* queue = CreateLockFreeQueue();
    // Answered nodes go back to the producers through a free stack, so nodes keep moving.
    LockFreeStack* spare = CreateLockFreeStack();
    std::vector<LockFreeQueueNode*> allocated;
    // These 512 nodes carry all the items, 160000 of them at scale 4, so each node is reused about
    // 300 times on average. That reuse is what puts the queue under stress, and it also limits how
    // far the producers can run ahead.
    for (int i = 0; i < 512; ++i)
    {
        allocated.push_back(AllocateLockFreeQueueNode());
        spare->Push(allocated.back());
    }
    std::atomic<int> consumed{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
    {
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kItems; ++i)
                {
                    LockFreeQueueNode* node;
                    // An empty spare stack means that the consumers are behind, so the producer
                    // yields until one of them returns a node.
                    while ((node = static_cast<LockFreeQueueNode*>(spare->Pop())) == nullptr)
                        std::this_thread::yield();
                    node->SetPayload(0, reinterpret_cast<void*>((intptr_t)p));
                    node->SetPayload(1, reinterpret_cast<void*>((intptr_t)i));
                    // The third payload ties the first two together, so a mix of two items is
                    // noticed. Producer 1 with item 5 gives 1000008. Item numbers stay below
                    // 1000003, so the two producers' check values cannot overlap.
                    node->SetPayload(2, reinterpret_cast<void*>((intptr_t)(p * 1000003 + i)));
                    queue->Enqueue(node);
                }
            });
    }
    for (int c = 0; c < kConsumers; ++c)
    {
        threads.emplace_back(
            [&]
            {
                // Each consumer keeps its own last item per producer, starting at -1 so that item
                // 0 passes. Gaps are normal because the other consumer takes items too: 0, 3, 4 is
                // accepted, while 4 followed by 3 is a failure.
                int last[kProducers];
                for (int& l : last)
                    l = -1;
                // The shared count ends the loop, not an empty queue, since a producer may merely
                // be waiting for a spare node when Dequeue finds nothing.
                while (consumed.load() < kProducers * kItems)
                {
                    LockFreeQueueNode* node = queue->Dequeue();
                    if (node == nullptr)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    const int p = (int)reinterpret_cast<intptr_t>(node->GetPayload(0));
                    const int i = (int)reinterpret_cast<intptr_t>(node->GetPayload(1));
                    const intptr_t check = reinterpret_cast<intptr_t>(node->GetPayload(2));
                    if (p < 0 || p >= kProducers || check != p * 1000003 + i || i <= last[p])
                        failed = true;
                    else
                        last[p] = i;
                    consumed.fetch_add(1);
                    // The payloads are read before this push, because from here on a producer may
                    // take the node and overwrite them.
                    spare->Push(node);
                }
            });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(kProducers * kItems, consumed.load());
    EXPECT_TRUE(queue->IsEmpty());
    // Every node is either spare or the queue's spent node.
    int spareCount = 0;
    for (LockFreeNode* node = spare->PopAll(); node != nullptr;)
    {
        // The link is read before the node is freed, since it lives inside that node.
        LockFreeNode* next = node->GetNext();
        FreeLockFreeQueueNode(static_cast<LockFreeQueueNode*>(node));
        node = next;
        ++spareCount;
    }
    EXPECT_EQ(512, spareCount);
    DestroyLockFreeQueue(queue);
    DestroyLockFreeStack(spare);
}

TEST(ThreadsStressTest, VersionedListAcceptsPushesOnlyUntilClosed)
{
    const int kThreads = 3;
    const int kPerThread = 2000 * kScale;
    for (int trial = 0; trial < 10; ++trial)
    {
        VersionedList list;
        // Version 1 stands for open here: the pushers name it in each TryPushRange, and
        // CloseWithVersion(2) makes later attempts with 1 fail.
        list.Store(nullptr, 1);
        std::vector<StressNode> nodes(kThreads * kPerThread);
        std::atomic<int> accepted{0};
        std::atomic<bool> closed{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < kPerThread; ++i)
                    {
                        // Each thread pushes from its own slice, and each node once. At scale 4 a
                        // slice is 8000 nodes, so item 5 of thread 2 is node 16005. A refused node
                        // is not tried again, which keeps accepted equal to the number of nodes
                        // linked.
                        StressNode* node = &nodes[t * kPerThread + i];
                        if (list.TryPushRange(node, node, 1))
                            accepted.fetch_add(1);
                        else if (!closed.load())
                            ADD_FAILURE() << "refused while open";
                    }
                });
        }
        // This moves the close to a later point in each trial: trial 0 closes straight away, trial
        // 9 after at least 7200 accepted pushes at scale 4. The threshold stays below what the
        // threads push in total, so the wait can end.
        while (accepted.load() < trial * kPerThread / 10)
            std::this_thread::yield();
        closed = true; // before the close: a refusal seen while this is false came too early
        LockFreeNode* taken = list.CloseWithVersion(2);
        for (auto& t : threads)
            t.join();
        int count = 0;
        for (LockFreeNode* node = taken; node != nullptr; node = node->GetNext())
            ++count;
        // The counts are compared only after the joins, because a thread raises accepted after its
        // push has already succeeded. A push accepted after the list was taken would make accepted
        // larger than count.
        EXPECT_EQ(accepted.load(), count);
        EXPECT_EQ(nullptr, list.GetList());
    }
}

TEST(ThreadsStressTest, StreamBufferCarriesVariedChunksIntact)
{
    // The shifts apply from left to right: 16 MiB normally, and 4 MiB when kScale is 1.
    const int32_t kSize = 16 << 20 >> (kScale == 1 ? 2 : 0);
    StreamBuffer ring(StreamBuffer::kModeThreaded, 64 * 1024);
    ring.SetSpinCount(50);
    std::vector<uint8_t> payload((size_t)kSize);
    uint32_t state = 7;
    // A fixed start value makes the bytes the same in each run. The top eight bits of the state
    // are used because the low bits of such a generator repeat after short periods.
    for (auto& b : payload)
        b = (uint8_t)((state = state * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> received(payload.size());
    const int32_t chunks[] = {1, 7, 4096, 32768, 333};
    const int32_t alignments[] = {4, 8, 16, 64, 1};
    std::thread reader(
        [&]
        {
            int32_t offset = 0;
            for (int i = 0; offset < kSize; ++i)
            {
                // The reader has to make the same sequence of calls as the writer, with equal
                // length, alignment and chunk size at each step, so both loops compute them from i
                // and offset alone. Step 1 is 21 bytes in chunks of 7 at alignment 8. Step 3 asks
                // for 98304 bytes, more than the ring of 65536 holds, so the writer depends on the
                // reader draining it midway.
                const int32_t n = std::min(kSize - offset, chunks[i % 5] * 3);
                ring.ReadChunked(received.data() + offset, n, alignments[i % 5], chunks[i % 5]);
                offset += n;
            }
        });
    int32_t offset = 0;
    for (int i = 0; offset < kSize; ++i)
    {
        const int32_t n = std::min(kSize - offset, chunks[i % 5] * 3);
        ring.WriteChunked(payload.data() + offset, n, alignments[i % 5], chunks[i % 5]);
        offset += n;
    }
    reader.join();
    EXPECT_TRUE(payload == received);
}

// The writer publishes one value, then waits for the reader's answer outside the ring (as the render
// thread's client waits for a present), so only the publish itself can wake a reader that went to sleep.
// The writer's pause before each publish sweeps it across the reader's last look at the ring and its
// going to sleep; a publish that falls between the two must still wake it.
TEST(ThreadsStressTest, StreamBufferReaderWakesForAPublishJustBeforeItSleeps)
{
    const uint32_t kValues = 20000 * kScale;
    for (const int32_t spins : {0, 1, 20})
    {
        StreamBuffer ring(StreamBuffer::kModeThreaded, 64);
        ring.SetSpinCount(spins);
        // The values sent end at kValues, at most 80000, so this marker cannot be mistaken for an
        // answer.
        constexpr uint32_t kWrong = ~0u;
        std::atomic<uint32_t> answered{0};
        std::thread reader(
            [&]
            {
                for (uint32_t expected = 1;; ++expected)
                {
                    const uint32_t value = ring.ReadValue<uint32_t>();
                    ring.PublishRead();
                    answered.store(value == expected ? value : kWrong);
                    if (value != expected || value >= kValues)
                        return;
                }
            });
        uint32_t lost = 0;
        bool wrong = false;
        for (uint32_t value = 1; value <= kValues && lost == 0 && !wrong; ++value)
        {
            // The length of the pause runs through 0 to 63, since 7 and 64 share no factor: value
            // 1 pauses 7 steps, value 9 pauses 63 and value 10 pauses 6. The counter is volatile
            // so that the empty loop is really executed.
            for (volatile uint32_t pause = 0; pause < (value * 7) % 64;)
                pause = pause + 1;
            ring.WriteValue(value);
            ring.PublishWrite();
            // The deadline turns a reader that never wakes into a reported failure instead of a
            // test that hangs.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (answered.load() != value && lost == 0 && !wrong)
            {
                wrong = answered.load() == kWrong;
                if (std::chrono::steady_clock::now() > deadline)
                    lost = value;
                std::this_thread::yield();
            }
        }
        if (lost != 0)
        {
            // A second publish wakes the sleeper, which reads both values and stops.
            ring.WriteValue(kValues);
            ring.PublishWrite();
            ADD_FAILURE() << "spin count " << spins << ": the reader slept through the publish of value "
                          << lost;
        }
        reader.join();
        EXPECT_FALSE(wrong) << "spin count " << spins << ": a value came out of order";
    }
}

// The other way round: a ring of one value, so the writer waits for room before every value; the reader
// frees it, then waits outside the ring until the writer says the next value is in. A read published
// between the writer's last look and its going to sleep must still wake it.
TEST(ThreadsStressTest, StreamBufferWriterWakesForAReadJustBeforeItSleeps)
{
    const uint32_t kValues = 20000 * kScale;
    for (const int32_t spins : {0, 1, 20})
    {
        // Four bytes hold exactly one uint32_t, so value 2 cannot be written before the read of
        // value 1 is published. This is also why written can never run past the value awaited
        // below.
        StreamBuffer ring(StreamBuffer::kModeThreaded, 4);
        ring.SetSpinCount(spins);
        std::atomic<uint32_t> written{0};
        std::thread writer(
            [&]
            {
                for (uint32_t value = 1; value <= kValues; ++value)
                {
                    ring.WriteValue(value);
                    ring.PublishWrite();
                    written.store(value);
                }
            });
        uint32_t lost = 0;
        bool wrong = false;
        for (uint32_t value = 1; value <= kValues && lost == 0; ++value)
        {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (written.load() != value && lost == 0)
            {
                if (std::chrono::steady_clock::now() > deadline)
                    lost = value;
                std::this_thread::yield();
            }
            if (lost != 0)
                break;
            wrong = wrong || ring.ReadValue<uint32_t>() != value;
            // The pause lies between taking the value and publishing the read, so the moment at
            // which room appears shifts against the writer's attempt to go to sleep.
            for (volatile uint32_t pause = 0; pause < (value * 7) % 64;)
                pause = pause + 1;
            ring.PublishRead();
        }
        if (lost != 0)
        {
            // The writer sleeps with its flag up: a second publish of the same read wakes it; the rest is
            // read.
            ring.PublishRead();
            ADD_FAILURE() << "spin count " << spins << ": the writer slept through the read before value "
                          << lost;
            // The lost value itself was not yet read, so draining starts with it. Without this
            // loop the writer would wait for room again at the next value and the join would not
            // return.
            for (uint32_t value = lost; value <= kValues; ++value)
            {
                ring.ReadValue<uint32_t>();
                ring.PublishRead();
            }
        }
        writer.join();
        EXPECT_FALSE(wrong) << "spin count " << spins << ": a value came out of order";
    }
}

// The two snapshots record how many items had run when the combine and the dependent job started;
// they equal the item count only if the order was kept. The -1 in afterSeen shows a dependent job
// that did not run at all.
struct Work
{
    std::atomic<int> items{0};
    std::atomic<int> combines{0};
    std::atomic<int> seenAtCombine{0};
    std::atomic<int> afterSeen{-1};
};

void WorkItem(void* data, unsigned)
{
    static_cast<Work*>(data)->items.fetch_add(1);
}
void WorkCombine(void* data)
{
    Work* work = static_cast<Work*>(data);
    work->seenAtCombine = work->items.load();
    work->combines.fetch_add(1);
}
void WorkAfter(void* data)
{
    Work* work = static_cast<Work*>(data);
    work->afterSeen = work->items.load();
}
void WorkSingle(void* data)
{
    static_cast<Work*>(data)->items.fetch_add(1);
}

// Jobs that schedule and wait for jobs themselves.
struct Nested
{
    JobQueue* queue;
    std::atomic<int> inner{0};
};
// The inner jobs write to work, which is on this job's own stack, so the job must wait for the
// fence before it returns. A wrong result adds 1000 instead of 1, so the caller's test for exactly
// 1 fails.
void NestedOuter(void* data)
{
    Nested* nested = static_cast<Nested*>(data);
    Work work;
    JobFence fence;
    nested->queue->ScheduleJobForEach(fence, &WorkItem, &work, 8, &WorkCombine, kJobScheduleQueued);
    nested->queue->SyncFence(fence);
    nested->inner.fetch_add(work.items.load() == 8 && work.combines.load() == 1 ? 1 : 1000);
}

void HammerQueue(JobQueue* queue, int rounds, int threadOffset, std::atomic<int>& errors)
{
    for (int round = 0; round < rounds; ++round)
    {
        // Round and thread offset together vary the mode and the size: round 5 with offset 3 gives
        // mode 0 and 1 + 38 % 40 = 39 items. The dependent job gets the opposite mode, so both
        // kinds meet in one chain.
        const int32_t mode = (round + threadOffset) % 2;
        const int count = 1 + (round * 7 + threadOffset) % 40;
        Work work;
        JobFence forEach;
        queue->ScheduleJobForEach(forEach, &WorkItem, &work, count, &WorkCombine, mode);
        JobFence after;
        queue->ScheduleJobDepends(after, &WorkAfter, &work, forEach, 1 - mode);

        Work batched;
        JobFence batchFences[6];
        {
            JobBatcher batcher(0, 4, queue);
            for (auto& f : batchFences)
                batcher.Add(f, &WorkSingle, &batched, round % 3 == 0 ? after : JobFence());
        }
        Nested nested;
        nested.queue = queue;
        JobFence nestedFence;
        queue->ScheduleJob(nestedFence, &NestedOuter, &nested, mode);

        // Each fourth round polls the fence and runs other jobs meanwhile, instead of going
        // straight into SyncFence.
        if (round % 4 == 0)
        {
            while (!JobQueue::IsFenceDone(after))
                queue->HelpWithOneJob();
        }
        // All fences are waited for before the round ends, because the jobs hold pointers to work,
        // batched and nested, which are destroyed with it.
        queue->SyncFence(after);
        queue->SyncFence(forEach);
        for (auto& f : batchFences)
            queue->SyncFence(f);
        queue->SyncFence(nestedFence);
        if (work.items.load() != count || work.combines.load() != 1 || work.seenAtCombine.load() != count ||
            work.afterSeen.load() != count || batched.items.load() != 6 || nested.inner.load() != 1)
            errors.fetch_add(1);
    }
}

TEST(ThreadsStressTest, JobQueueWithWorkersAndHelpingThreads)
{
    // The second pass asks for no workers, so progress rests on the four hammering threads running
    // jobs while they wait.
    for (uint32_t workers : {3u, 0u})
    {
        JobQueue* queue = new JobQueue(workers, 0x10000, -1, 0, "Stress Jobs", "Stress Worker");
        std::atomic<int> errors{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&, t] { HammerQueue(queue, 300 * kScale, t, errors); });
        HammerQueue(queue, 300 * kScale, 3, errors);
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(0, errors.load()) << workers;
        delete queue;
    }
}

struct QuitBlocker
{
    JobQueue* queue;
};
void BlockUntilQuit(void* data)
{
    QuitBlocker* blocker = static_cast<QuitBlocker*>(data);
    while (blocker->queue->GetQuitMode() == 0)
        Thread::Sleep(0.0001);
}

TEST(ThreadsStressTest, ShutdownWhileOtherThreadsStillWait)
{
    for (int trial = 0; trial < 10 * kScale; ++trial)
    {
        const int32_t quitMode = trial % 2 == 0 ? 1 : 2;
        JobQueue* queue = new JobQueue(2, 0x10000, -1, 0, "Stress Stop", "Stress Stop");
        // Nothing can complete before the shut-down starts.
        QuitBlocker blocker{queue};
        JobFence blockerFence;
        // The four parallel-fors below depend on this job, and it ends only once a quit mode is
        // set, so they are all still pending when the waiters arrive.
        queue->ScheduleJob(blockerFence, &BlockUntilQuit, &blocker, kJobScheduleImmediate);
        Work work[4];
        JobFence fences[4];
        for (int i = 0; i < 4; ++i)
            queue->ScheduleJobForEachDepends(fences[i], &WorkItem, &work[i], 200, blockerFence, &WorkCombine,
                                             i % 2);
        std::atomic<int> returned{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i)
            waiters.emplace_back(
                [&, i]
                {
                    queue->WaitForFence(fences[i]);
                    returned.fetch_add(1);
                });
        // Shutdown must find all four threads already waiting; without this loop some of them
        // could reach WaitForFence only afterwards.
        while (queue->GetWaitingThreadCount() < 4)
            Thread::Sleep(0.0001);
        queue->Shutdown(quitMode);
        for (auto& w : waiters)
            w.join();
        EXPECT_EQ(4, returned.load());
        for (int i = 0; i < 4; ++i)
        {
            // In both modes an item may run at most once and each waiter must return. Mode 1 may
            // leave items undone, so only upper limits hold there, while mode 2 has to finish all
            // 200.
            EXPECT_LE(work[i].items.load(), 200);
            EXPECT_LE(work[i].combines.load(), 1);
            if (quitMode == 2)
            {
                EXPECT_EQ(200, work[i].items.load());
            }
        }
        delete queue;
    }
}
// Threads that schedule work and then do anything but help: block on a latch only their job
// opens, run a job that blocks the same way on a worker, or watch a chain of continuations from
// outside the queue; mixed with plain parallel-fors. Every job must run exactly once and every
// latch open, however the schedulers' kept wake-ups and the workers' sleeps interleave.
struct OutsideChain
{
    OutsideChain(JobQueue* q, std::atomic<int>* r, int n) : queue(q), runs(r), length(n) {}
    JobQueue* queue;
    std::atomic<int>* runs;
    std::atomic<int> links{0};
    int length;
    std::atomic<bool> done{false};
};
// Each link schedules the next until links reaches length. With length 3, the first two runs
// schedule a successor and the third sets done.
void OutsideChainLink(void* data)
{
    OutsideChain* chain = static_cast<OutsideChain*>(data);
    chain->runs->fetch_add(1);
    if (chain->links.fetch_add(1) + 1 >= chain->length)
    {
        // The waiting thread owns the chain on its stack and may leave once it sees done, so this
        // is the last access to it.
        chain->done = true;
        return;
    }
    // The fence is dropped without a wait, so a link's end says nothing about its successors. The
    // chain is not touched after ScheduleJob either, because the next link may already be
    // finishing it on another thread.
    JobFence next;
    chain->queue->ScheduleJob(next, &OutsideChainLink, chain, kJobScheduleImmediate);
}

struct OutsideRound
{
    OutsideRound(JobQueue* q, std::atomic<int>* r, std::atomic<int>* b) : queue(q), runs(r), blockingJobs(b) {}
    JobQueue* queue;
    std::atomic<int>* runs;
    // At most one job blocks a worker at a time, so the others can still run what it waits for.
    std::atomic<int>* blockingJobs;
    threads_test::OutsideLatch latch;
    std::atomic<bool> opened{false};
};
void CountAndOpen(void* data)
{
    OutsideRound* round = static_cast<OutsideRound*>(data);
    // The run is counted before the latch opens, so it is in the total by the time the waiter goes
    // on.
    round->runs->fetch_add(1);
    round->latch.Open();
}
void ScheduleOpenAndMaybeBlock(void* data)
{
    OutsideRound* round = static_cast<OutsideRound*>(data);
    round->runs->fetch_add(1);
    JobFence fence;
    round->queue->ScheduleJob(fence, &CountAndOpen, round, kJobScheduleImmediate);
    // The job that raises the count from 0 may block; one that finds it higher skips the wait and
    // counts as opened. Both lower it again below. With two workers, one can thus be stuck here
    // while the other runs CountAndOpen.
    if (round->blockingJobs->fetch_add(1) == 0)
        round->opened = round->latch.WaitOpen();
    else
        round->opened = true;
    round->blockingJobs->fetch_sub(1);
}

void ScheduleAndLookAway(JobQueue* queue, int rounds, int seed, std::atomic<int>& runs, std::atomic<int>& expected,
                         std::atomic<int>& blockingJobs, std::atomic<int>& errors)
{
    for (int r = 0; r < rounds; ++r)
    {
        // The seed shifts the starting case, so the threads are in different cases at the same
        // time. The first three cases add to expected what their jobs add to runs; the
        // parallel-for is checked through its own Work and adds to neither.
        switch ((r + seed) % 4)
        {
        case 0:
        {
            OutsideRound round(queue, &runs, &blockingJobs);
            JobFence fence;
            queue->ScheduleJob(fence, &CountAndOpen, &round, kJobScheduleImmediate);
            expected.fetch_add(1);
            if (!round.latch.WaitOpen())
                errors.fetch_add(1);
            // The latch opens from inside the job, which may still be returning, so the fence is
            // waited for before round leaves the stack.
            queue->SyncFence(fence);
            break;
        }
        case 1:
        {
            OutsideRound round(queue, &runs, &blockingJobs);
            JobFence fence;
            queue->ScheduleJob(fence, &ScheduleOpenAndMaybeBlock, &round, kJobScheduleImmediate);
            expected.fetch_add(2);
            queue->SyncFence(fence);
            // The second wait matters when the job did not block: its fence can be done while
            // CountAndOpen has yet to run, and that job still needs round.
            if (!round.opened.load() || !round.latch.WaitOpen())
                errors.fetch_add(1);
            break;
        }
        case 2:
        {
            // This case is reached only when r + seed leaves 2 after division by 4, so the chains
            // are 3, 7 or 11 links long.
            OutsideChain chain(queue, &runs, 1 + (r + seed) % 12);
            JobFence fence;
            queue->ScheduleJob(fence, &OutsideChainLink, &chain, kJobScheduleImmediate);
            expected.fetch_add(chain.length);
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // The thread yields without helping, so the links have to be run by others. It watches
            // done because the fence covers the first link only.
            while (!chain.done.load() && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            if (!chain.done.load())
                errors.fetch_add(1);
            queue->SyncFence(fence);
            break;
        }
        default:
        {
            Work work;
            JobFence fence;
            const int count = 1 + (r * 5 + seed) % 24;
            queue->ScheduleJobForEach(fence, &WorkItem, &work, count, &WorkCombine, kJobScheduleImmediate);
            queue->SyncFence(fence);
            if (work.items.load() != count || work.combines.load() != 1)
                errors.fetch_add(1);
            break;
        }
        }
    }
}

struct OwnPriority
{
    Thread* thread;
    ThreadPriority wanted;
};

// This runs on the new thread, possibly while Run on the starting thread is still applying the
// stored priority. The thread's own choice has to win in either order.
void* SetOwnPriorityAtStart(void* data)
{
    OwnPriority& own = *static_cast<OwnPriority*>(data);
    own.thread->SetPriority(own.wanted);
    return nullptr;
}

TEST(ThreadsStressTest, ThreadSettingItsOwnPriorityWhileRunAppliesTheStoredOneKeepsItsOwn)
{
    struct Case
    {
        ThreadPriority stored; // set before Run, applied by Run
        ThreadPriority own;    // set by the thread at its start
    };
    const Case cases[] = {
        {kNormalPriority, kBelowNormalPriority},
        {kHighestPriority, kLowestPriority},
        {kBelowNormalPriority, kNormalPriority},
        {kLowestPriority, kLowestPriority},
    };
    for (const Case& c : cases)
    {
        for (int round = 0; round < 50 * kScale; ++round)
        {
            Thread thread;
            thread.SetPriority(c.stored);
            // The new thread reads this through a pointer, so it must stay alive until WaitForExit
            // returns. Waiting also makes sure that the thread has set its priority before it is
            // compared.
            OwnPriority own{&thread, c.own};
            thread.Run(&SetOwnPriorityAtStart, &own);
            thread.WaitForExit();
            ASSERT_EQ(c.own, thread.GetPriority()) << "stored " << c.stored << ", round " << round;
        }
    }
}

TEST(ThreadsStressTest, JobsOfSchedulersThatLookAwayAllRunOnce)
{
    // Two workers is the tight case: one may be blocked on a latch, which leaves a single worker
    // for the job that opens it.
    for (uint32_t workers : {2u, 7u})
    {
        JobQueue* queue = new JobQueue(workers, 0x10000, -1, 0, "Stress Away", "Stress Away");
        std::atomic<int> runs{0}, expected{0}, blockingJobs{0}, errors{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&, t]
                                 { ScheduleAndLookAway(queue, 100 * kScale, t, runs, expected, blockingJobs, errors); });
        ScheduleAndLookAway(queue, 100 * kScale, 6, runs, expected, blockingJobs, errors);
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(0, errors.load()) << workers << " workers";
        // A job that was lost makes runs too small and one that ran twice makes it too large. The
        // comparison is valid only after the joins, when no scheduler is still adding to expected.
        EXPECT_EQ(expected.load(), runs.load()) << workers << " workers";
        delete queue;
    }
}
} // namespace

namespace
{
// All 64 values are equal, so a reader can tell from the table alone whether it was changed during
// the read.
struct GraceTable
{
    explicit GraceTable(int32_t v) : values(64, v) {}
    std::vector<int32_t> values; // every value is the table's number
};
} // namespace

// Readers that load a published table inside a read section never read it after the writer freed it (the
// address checker reports such a read, the thread checker an unordered one), however often it is
// replaced.
TEST(ThreadsStressTest, GraceReadersNeverReadATableAfterItIsFreed)
{
    // This first call doubles as a probe: if it returns false, the test is skipped, since no table
    // could be retired without a grace period.
    if (!WaitForGracePeriod())
        GTEST_SKIP() << "not on this machine: a process-wide memory barrier (membarrier)";
    std::atomic<GraceTable*> published{new GraceTable(0)};
    std::atomic<bool> done{false};
    std::atomic<int32_t> wrong{0}, refused{0};
    std::vector<std::thread> readers;
    for (int32_t r = 0; r < 3; ++r)
        readers.emplace_back(
            [&]
            {
                while (!done.load(std::memory_order_relaxed))
                {
                    // The section opens before the pointer is loaded and closes at the end of the
                    // loop body, after the last value is read. Loading the pointer earlier would
                    // leave a gap in which the writer could free the table.
                    GraceReadSection section;
                    if (!section.Entered())
                    {
                        refused.fetch_add(1);
                        continue;
                    }
                    const GraceTable* table = published.load(std::memory_order_acquire);
                    const int32_t first = table->values[0];
                    for (int32_t v : table->values)
                        if (v != first)
                            wrong.fetch_add(1);
                }
            });
    int32_t replaced = 0;
    for (int32_t round = 1; round <= 500 * kScale; ++round)
    {
        // The new table is swapped in first, so sections opened later find that one, and the wait
        // then covers readers that may still hold the old one. In round 5 a reader left behind
        // would see 4 change to -5.
        GraceTable* old = published.exchange(new GraceTable(round), std::memory_order_acq_rel);
        EXPECT_TRUE(WaitForGracePeriod());
        // Scribble over the old table before it goes: a reader still in it sees mixed values.
        for (int32_t& v : old->values)
            v = -round;
        delete old;
        ++replaced;
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    // The last table needs no grace period, because all readers have been joined.
    delete published.load();
    EXPECT_EQ(replaced, 500 * kScale);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(refused.load(), 0);
}
