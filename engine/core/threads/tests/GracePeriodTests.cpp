// Read sections and the grace period: a section on a thread that has begun to exit is refused; the wait
// returns at once with no reader. The readers racing a writer that frees tables are in
// ThreadsStressTests.cpp (run under the address and the thread checkers).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/threads/GracePeriod.h"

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
