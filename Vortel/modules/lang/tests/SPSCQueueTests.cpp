// The single-producer single-consumer queue.
#include "Vortel/modules/lang/SPSCQueue.h"
#include "Vortel/modules/lang/Signal.h"
#include "Vortel/modules/lang/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Counts its living objects, so that a test can see whether the queue destroys what it stores.
// Both constructors add one and the destructor takes one away. Declaring the copy operations
// suppresses the implicit moves, so an rvalue is copied and counted too.
struct Counted
{
    static inline std::atomic<int> live{0};
    explicit Counted(int v = 0) : value(v) { ++live; }
    Counted(const Counted& o) : value(o.value) { ++live; }
    // Assignment creates and destroys no object, so it must leave the count alone.
    Counted& operator=(const Counted& o) = default;
    ~Counted() { --live; }
    int value;
};

} // namespace

TEST(SPSCQueue, IndexesSitOnSeparateLines)
{
    struct Probe
    {
        lang::SPSCQueue<int> q{4};
    };
    // The size is a multiple of the alignment, and the second check asks for at least 384 bytes.
    EXPECT_GE(alignof(lang::SPSCQueue<int>), 128u);
    EXPECT_GE(sizeof(lang::SPSCQueue<int>), 3 * 128u);
}

TEST(SPSCQueue, PassesElementsInOrderBetweenTwoThreads)
{
    lang::SPSCQueue<std::string> q(16);
    const int count = 20000;
    std::vector<std::string> received;
    received.reserve(count);
    lang::Thread consumer(
        [&]
        {
            std::string s;
            // The size is tested before pop; the other way round, the consumer would wait for a
            // 20001st element that never comes.
            while ((int)received.size() < count && q.pop(s))
                received.push_back(s);
        },
        true);
    lang::Thread producer(
        [&]
        {
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(q.push("item " + std::to_string(i)));
        },
        true);
    // The vector belongs to the consumer until both joins are done; only then may this thread read
    // it.
    producer.join();
    consumer.join();
    ASSERT_EQ(received.size(), size_t(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(received[i], "item " + std::to_string(i));
}

TEST(SPSCQueue, CapacityOneAlternates)
{
    // With one slot, each push after the first needs the pop before it, so both sides wait on each
    // other throughout.
    lang::SPSCQueue<int> q(1);
    std::atomic<long> sum{0};
    lang::Thread consumer(
        [&]
        {
            int v = 0;
            for (int i = 0; i < 5000; ++i)
            {
                ASSERT_TRUE(q.pop(v));
                sum += v;
            }
        },
        true);
    for (int i = 1; i <= 5000; ++i)
        ASSERT_TRUE(q.push(i));
    consumer.join();
    // 1 to 5000 add up to 12502500; one lost or repeated element would normally change the sum.
    EXPECT_EQ(sum.load(), 5000L * 5001 / 2);
}

TEST(SPSCQueue, FullQueueBlocksTheProducerUntilPopOrStop)
{
    lang::SPSCQueue<int> q(2048);
    for (int i = 0; i < 2048; ++i)
        ASSERT_TRUE(q.push(i));
    // -1 means the push has not returned, 1 that it stored its element, 0 that it was refused.
    std::atomic<int> result{-1};
    lang::Signal pushed(false);
    lang::Thread producer(
        [&]
        {
            result = q.push(2048) ? 1 : 0;
            pushed.set();
        },
        true);
    // The 2049th push waits until an element is taken.
    EXPECT_FALSE(pushed.wait(20u));
    int v = -1;
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(v, 0);
    pushed.wait();
    producer.join();
    EXPECT_EQ(result.load(), 1);

    // Full again: a stop ends the waiting push with false and stores nothing.
    lang::Thread blocked([&] { result = q.push(9999) ? 1 : 0; }, true);
    // Gives the push time to reach its wait before the stop.
    lang::Thread::sleep(5);
    q.stop();
    blocked.join();
    EXPECT_EQ(result.load(), 0);
    // The consumer still takes everything that was queued, in order, then stops at the first empty slot.
    for (int i = 1; i <= 2048; ++i)
    {
        ASSERT_TRUE(q.pop(v));
        ASSERT_EQ(v, i);
    }
    EXPECT_FALSE(q.pop(v));
}

TEST(SPSCQueue, StopReleasesAWaitingConsumer)
{
    lang::SPSCQueue<int> q(8);
    std::atomic<int> result{-1};
    lang::Thread consumer(
        [&]
        {
            int v;
            result = q.pop(v) ? 1 : 0;
        },
        true);
    // Gives the consumer time to start waiting on the empty queue, so that the stop has a waiter
    // to release.
    lang::Thread::sleep(5);
    q.stop();
    consumer.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_TRUE(q.isStopped());
    // The slot given up by the consumer is completed by the next push.
    EXPECT_TRUE(q.push(7));
    int v = 0;
    EXPECT_TRUE(q.pop(v));
    EXPECT_EQ(v, 7);
}

TEST(SPSCQueue, DestroysElementsStillHeld)
{
    Counted::live = 0;
    {
        lang::SPSCQueue<Counted> q(4);
        q.push(Counted(1));
        q.push(Counted(2));
        q.push(Counted(3));
        Counted out;
        ASSERT_TRUE(q.pop(out));
        EXPECT_EQ(out.value, 1);
        // A popped element left alive in its slot would make this 4, and so would slots filled
        // with default objects.
        EXPECT_EQ(Counted::live.load(), 3); // two queued, one taken
    }
    EXPECT_EQ(Counted::live.load(), 0);

    // Shared references travel as the HTTP task queue uses them.
    auto task = std::make_shared<int>(5);
    {
        lang::SPSCQueue<std::pair<std::shared_ptr<int>, void*>> q(4);
        q.push({task, nullptr});
        // One reference is held here and one by the queued pair; the temporary pair has already
        // gone.
        EXPECT_EQ(task.use_count(), 2);
    }
    EXPECT_EQ(task.use_count(), 1);
}
