// Read sections and the grace period: readers that load a published table inside a section never read it
// after the writer freed it (the address checker reports such a read), however often the writer replaces
// it; a section on a thread that has begun to exit is refused; the wait returns at once with no reader.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/threads/GracePeriod.h"

namespace
{
struct Table
{
    explicit Table(int32_t v) : values(64, v) {}
    std::vector<int32_t> values; // every value is the table's number
};
} // namespace

TEST(GracePeriodTest, ReadersNeverReadATableAfterItIsFreed)
{
    if (!WaitForGracePeriod())
        GTEST_SKIP() << "not on this machine: a process-wide memory barrier (membarrier)";
    std::atomic<Table*> published{new Table(0)};
    std::atomic<bool> done{false};
    std::atomic<int32_t> wrong{0}, refused{0};
    std::vector<std::thread> readers;
    for (int32_t r = 0; r < 3; ++r)
        readers.emplace_back(
            [&]
            {
                for (int32_t i = 0; !done.load(std::memory_order_relaxed); ++i)
                {
                    GraceReadSection section;
                    if (!section.Entered())
                    {
                        refused.fetch_add(1);
                        continue;
                    }
                    const Table* table = published.load(std::memory_order_acquire);
                    const int32_t first = table->values[0];
                    for (int32_t v : table->values)
                        if (v != first)
                            wrong.fetch_add(1);
                }
            });
    int32_t replaced = 0;
    for (int32_t round = 1; round <= 2000; ++round)
    {
        Table* old = published.exchange(new Table(round), std::memory_order_acq_rel);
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
    delete published.load();
    EXPECT_EQ(replaced, 2000);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(refused.load(), 0);
}

TEST(GracePeriodTest, WaitWithoutReadersAndSectionsOnFreshThreads)
{
    if (!WaitForGracePeriod())
        GTEST_SKIP() << "not on this machine: a process-wide memory barrier (membarrier)";
    // Threads that come and go hand their records on; each gets a section.
    for (int32_t i = 0; i < 20; ++i)
    {
        bool entered = false;
        std::thread(
            [&]
            {
                GraceReadSection section;
                entered = section.Entered();
            })
            .join();
        EXPECT_TRUE(entered);
    }
    EXPECT_TRUE(WaitForGracePeriod());
}

// A thread's record goes back when its exit begins: a section opened later in the exit (by a thread-local
// object destroyed after the record's release) is refused, and its caller reads another way.
TEST(GracePeriodTest, SectionsOpenedDuringAThreadsExitAreRefused)
{
    static std::atomic<int32_t> s_Entered{-1};
    struct OpensASectionWhenDestroyed
    {
        ~OpensASectionWhenDestroyed()
        {
            GraceReadSection section;
            s_Entered = section.Entered() ? 1 : 0;
        }
    };
    std::thread(
        []
        {
            // Made before the thread's first section, so destroyed after the record's release.
            static thread_local OpensASectionWhenDestroyed s_Late;
            (void)s_Late;
            GraceReadSection first;
            EXPECT_TRUE(first.Entered());
        })
        .join();
    EXPECT_EQ(s_Entered.load(), 0);
    EXPECT_TRUE(WaitForGracePeriod());
}
