// The read-mostly lock: reads that meet changes on other threads never see the data mid-change (a map
// rehashed under them would be read after it was freed, which the address checker reports), the holder
// may read and lock again, and another thread neither locks nor reads lock-free while it is held.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/threads/ReadMostlyLock.h"

TEST(ReadMostlyLockTest, ReadsDuringChangesOnOtherThreadsSeeWholeStates)
{
    ReadMostlyLock lock;
    std::unordered_map<int32_t, int32_t> map;
    // Every state the writer leaves holds key k with the value 2k, for k below the count.
    std::atomic<bool> done{false};
    std::atomic<int32_t> wrong{0};
    std::vector<std::thread> readers;
    for (int32_t r = 0; r < 3; ++r)
        readers.emplace_back(
            [&, r]
            {
                for (int32_t i = 0; !done.load(); ++i)
                {
                    const int32_t key = (i * 7 + r) % 512;
                    const int32_t value = lock.Read(
                        [&]
                        {
                            auto it = map.find(key);
                            return it != map.end() ? it->second : 2 * key;
                        });
                    if (value != 2 * key)
                        wrong.fetch_add(1);
                }
            });
    for (int32_t round = 0; round < 200; ++round)
    {
        ReadMostlyLockScope change(lock);
        if (round % 2 == 0)
            for (int32_t k = 0; k < 512; ++k)
                map.emplace(k, 2 * k); // grows and rehashes the map
        else
            map.clear();
    }
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ReadMostlyLockTest, TheHolderReadsAndLocksAgainWhileOtherThreadsWait)
{
    ReadMostlyLock lock;
    int32_t data = 1;
    lock.Lock();
    lock.Lock();
    EXPECT_EQ(lock.Read([&] { return data; }), 1);
    bool otherLocked = true;
    std::atomic<bool> tried{false};
    int32_t otherSaw = 0;
    std::thread other(
        [&]
        {
            otherLocked = lock.TryLock();
            if (otherLocked)
                lock.Unlock();
            tried = true;
            // Waits for the change: it sees the value the holder leaves.
            otherSaw = lock.Read([&] { return data; });
        });
    while (!tried.load())
        std::this_thread::yield();
    data = 2;
    lock.Unlock();
    data = 3; // still held once
    lock.Unlock();
    other.join();
    EXPECT_FALSE(otherLocked);
    EXPECT_EQ(otherSaw, 3);
    EXPECT_EQ(lock.Read([&] { return data; }), 3);
}
