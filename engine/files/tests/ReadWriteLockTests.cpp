/*
 * These tests force specific interleavings on ReadWriteLock by polling its packed state word
 * instead of sleeping. A test takes the lock on the main thread, starts other threads that have to
 * queue behind it, waits until the state shows them queued, then releases and checks who ran
 * first. A final stress test drops the choreography and checks exclusion by volume. The tests end
 * by expecting a state of 0, so a leaked reader or writer count fails too.
 */
#include "engine/files/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Spins (yielding) until the lock's state word satisfies the predicate.
template <typename Predicate> void WaitForState(ReadWriteLock& lock, Predicate predicate)
{
    // There is no timeout: if the expected state is never reached, the test hangs instead of
    // failing.
    while (!predicate(lock.GetState()))
        std::this_thread::yield();
}

TEST(ReadWriteLock, ReadersShareTheLock)
{
    ReadWriteLock lock;
    lock.ReadLock();
    std::thread second(
        [&]
        {
            lock.ReadLock();
            lock.ReadUnlock();
        });
    second.join(); // would block for ever if readers excluded each other
    // The count went from 1 to 2 and back to 1, so the second thread's unlock must not have
    // released the main thread's hold.
    EXPECT_EQ(ReadWriteLock::ActiveReaders(lock.GetState()), 1u);
    lock.ReadUnlock();
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WaitingWriterGoesBeforeNewReadersAndLetsWaitingReadersInTogether)
{
    ReadWriteLock lock;
    std::mutex orderMutex;
    std::vector<std::string> order;
    auto record = [&](const char* what)
    {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(what);
    };

    lock.ReadLock();
    std::thread writer(
        [&]
        {
            lock.WriteLock();
            record("writer");
            lock.WriteUnlock();
        });
    // The main thread still holds a read lock, so this one writer can only be waiting. Starting
    // the readers earlier would let them join the active reader and prove nothing.
    WaitForState(lock, [](uint64_t s) { return ReadWriteLock::Writers(s) == 1; });

    // A waiting writer blocks readers that come after it.
    std::thread readerA(
        [&]
        {
            lock.ReadLock();
            record("reader");
            lock.ReadUnlock();
        });
    std::thread readerB(
        [&]
        {
            lock.ReadLock();
            record("reader");
            lock.ReadUnlock();
        });
    WaitForState(lock, [](uint64_t s) { return ReadWriteLock::WaitingReaders(s) == 2; });
    {
        std::lock_guard<std::mutex> guard(orderMutex);
        EXPECT_TRUE(order.empty());
    }

    lock.ReadUnlock(); // the last active reader hands over to the writer
    writer.join();
    readerA.join();
    readerB.join();
    ASSERT_EQ(order.size(), 3u);
    // Only the first entry is checked, because the two readers may enter in either order and
    // record the same text.
    EXPECT_EQ(order[0], "writer");
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, FinishingWriterReleasesWaitingReadersBeforeTheNextWriter)
{
    ReadWriteLock lock;
    std::vector<std::string> order;
    std::mutex orderMutex;
    auto record = [&](const char* what)
    {
        std::lock_guard<std::mutex> guard(orderMutex);
        order.push_back(what);
    };

    lock.WriteLock();
    std::thread reader(
        [&]
        {
            lock.ReadLock();
            record("reader");
            lock.ReadUnlock();
        });
    // The reader must be queued before the second writer starts, otherwise the expected order
    // would depend on thread scheduling.
    WaitForState(lock, [](uint64_t s) { return ReadWriteLock::WaitingReaders(s) == 1; });
    std::thread secondWriter(
        [&]
        {
            lock.WriteLock();
            record("writer");
            lock.WriteUnlock();
        });
    // Two writers are the main thread, which still holds the lock, and the second writer waiting
    // behind it.
    WaitForState(lock, [](uint64_t s) { return ReadWriteLock::Writers(s) == 2; });
    lock.WriteUnlock();
    reader.join();
    secondWriter.join();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "reader");
    EXPECT_EQ(order[1], "writer");
    EXPECT_EQ(lock.GetState(), 0u);
}

TEST(ReadWriteLock, WritersExcludeEveryoneUnderContention)
{
    ReadWriteLock lock;
    int64_t a = 0;
    int64_t b = 0; // the writers keep a == b; readers must never see them differ
    // Atomic because several readers can hold the lock at once and increment it together.
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    WriteLockScope scope(lock);
                    ++a;
                    ++b;
                }
            });
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    ReadLockScope scope(lock);
                    if (a != b)
                        ++torn;
                }
            });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    // Three writer threads times 5000 rounds gives 15000; a lower total would mean lost
    // increments.
    EXPECT_EQ(a, 15000);
    EXPECT_EQ(lock.GetState(), 0u);
}
} // namespace
