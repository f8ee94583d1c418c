/*
 * Tests a queue that many threads may post messages to and one thread runs, along with a small
 * owning buffer. Messages are built with NewQueuedMessage, handed to Post, and then executed and
 * destroyed by RunAll. The two message classes report back through objects owned by the test, so
 * those objects must live until their messages are gone. Nodes that carry the messages can also be
 * taken and posted by hand, which is how their recycling is tested.
 */
#include "engine/core/utilities/MessageQueue.h"

#include "engine/core/utilities/OwnedBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Lists the values of executed messages in order and counts destroyed ones apart, so a test can
// tell a message that ran from one that was merely dropped.
struct Record
{
    std::vector<int> ran;
    int destroyed = 0;
};

class RecordingMessage : public QueuedMessage
{
public:
    RecordingMessage(Record& record, int value) : m_Record(record), m_Value(value) {}
    ~RecordingMessage() override { ++m_Record.destroyed; }
    void Execute() override { m_Record.ran.push_back(m_Value); }

private:
    Record& m_Record;
    int m_Value;
};

// Checks order per producer, since messages of different producers may interleave freely. The
// plain vector needs no lock because a single thread executes the messages in the test that uses
// it.
class CountingMessage : public QueuedMessage
{
public:
    CountingMessage(std::atomic<int>* counts, int producer, int sequence, std::atomic<bool>* outOfOrder,
                    std::vector<int>* lastSeen)
        : m_Counts(counts), m_Producer(producer), m_Sequence(sequence), m_OutOfOrder(outOfOrder),
          m_LastSeen(lastSeen)
    {
    }
    void Execute() override
    {
        // Each producer's messages run in the order it posted them.
        if ((*m_LastSeen)[m_Producer] + 1 != m_Sequence)
            m_OutOfOrder->store(true);
        (*m_LastSeen)[m_Producer] = m_Sequence;
        m_Counts[m_Producer].fetch_add(1);
    }

private:
    std::atomic<int>* m_Counts;
    int m_Producer;
    int m_Sequence;
    std::atomic<bool>* m_OutOfOrder;
    std::vector<int>* m_LastSeen;
};
} // namespace

TEST(MessageQueue, RunsInPostingOrderThenDestroys)
{
    MessageQueue queue;
    Record record;
    EXPECT_TRUE(queue.IsEmpty());
    for (int i = 0; i < 20; ++i) // more than the initial nodes
        queue.Post(NewQueuedMessage<RecordingMessage>(record, i));
    EXPECT_FALSE(queue.IsEmpty());
    queue.RunAll();
    EXPECT_TRUE(queue.IsEmpty());
    ASSERT_EQ(record.ran.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(record.ran[i], i);
    EXPECT_EQ(record.destroyed, 20);

    queue.RunAll(); // nothing left
    EXPECT_EQ(record.ran.size(), 20u);
}

TEST(MessageQueue, NodesAreRecycled)
{
    MessageQueue queue;
    Record record;
    // A taken node belongs to the caller until it is posted.
    LockFreeQueueNode* first = queue.TakeNode();
    queue.Post(first, NewQueuedMessage<RecordingMessage>(record, 1));
    queue.RunAll();
    // Run-all returns one node to the free stack; the next take reuses a recycled node.
    std::vector<LockFreeQueueNode*> taken;
    // Asks for one node more than the queue starts with, so the supply has to hold up even after a
    // node has been used. Posting them all afterwards hands each one back to the queue.
    for (int i = 0; i < MessageQueue::kInitialNodeCount + 1; ++i)
        taken.push_back(queue.TakeNode());
    for (LockFreeQueueNode* node : taken)
        queue.Post(node, NewQueuedMessage<RecordingMessage>(record, 2));
    queue.RunAll();
    EXPECT_EQ(record.ran.size(), 1u + MessageQueue::kInitialNodeCount + 1);
}

TEST(MessageQueue, PendingMessagesAreDestroyedWithTheQueue)
{
    // Declared outside the inner scope because the messages' destructors still write to it while
    // the queue is being destroyed.
    Record record;
    {
        MessageQueue queue;
        queue.Post(NewQueuedMessage<RecordingMessage>(record, 1));
        queue.Post(NewQueuedMessage<RecordingMessage>(record, 2));
    }
    EXPECT_TRUE(record.ran.empty());
    EXPECT_EQ(record.destroyed, 2);
}

TEST(MessageQueue, PostsFromSeveralThreads)
{
    MessageQueue queue;
    const int producers = 4, perProducer = 2000;
    std::atomic<int> counts[producers] = {};
    std::atomic<bool> outOfOrder{false};
    // Starting at -1 makes sequence 0 the expected first message, as -1 + 1 = 0.
    std::vector<int> lastSeen(producers, -1);
    std::atomic<bool> done{false};

    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
    {
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < perProducer; ++i)
                    queue.Post(NewQueuedMessage<CountingMessage>(counts, p, i, &outOfOrder, &lastSeen));
            });
    }
    // This thread stands for the main thread, running the queue while the producers post.
    std::thread main(
        [&]
        {
            while (!done.load())
                queue.RunAll();
            // A message may arrive after the last pass of the loop but before done is seen. The
            // flag is set only after every producer has been joined, so this final pass finds
            // whatever is left.
            queue.RunAll();
        });
    for (std::thread& t : threads)
        t.join();
    done.store(true);
    // The counters and the order flag are complete only once this thread has finished.
    main.join();

    for (int p = 0; p < producers; ++p)
        EXPECT_EQ(counts[p].load(), perProducer);
    EXPECT_FALSE(outOfOrder.load());
}

TEST(MessageQueue, ProcessWideQueue)
{
    Record record;
    MessageQueue& queue = MessageQueue::Get();
    EXPECT_EQ(&queue, &MessageQueue::Get());
    queue.Post(NewQueuedMessage<RecordingMessage>(record, 5));
    // The queue outlives the test while the message refers to a local record, so it must be run
    // before the record goes away.
    queue.RunAll();
    EXPECT_EQ(record.ran, std::vector<int>{5});
}

TEST(OwnedBuffer, ReleasesOnceAndOnDestruction)
{
    OwnedBuffer buffer(256);
    ASSERT_NE(buffer.m_Data, nullptr);
    // Writes the last of the 256 bytes, to show that the full size was allocated.
    static_cast<char*>(buffer.m_Data)[255] = 1;
    buffer.Release();
    EXPECT_EQ(buffer.m_Data, nullptr);
    // Releasing again, or releasing a buffer that never held memory, does nothing.
    buffer.Release();
    OwnedBuffer empty;
    empty.Release();
    OwnedBuffer source(64);
    // Both objects are destructed at the end of the test, so the memory must have a single owner
    // after the move.
    OwnedBuffer moved(std::move(source));
    EXPECT_NE(moved.m_Data, nullptr);
}
