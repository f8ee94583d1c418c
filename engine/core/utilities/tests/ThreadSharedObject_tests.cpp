#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/ThreadSharedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
struct SharedPayload : ThreadSharedObject
{
    explicit SharedPayload(std::atomic<int>* destroyed) : destroyed(destroyed) {}
    ~SharedPayload() override { destroyed->fetch_add(1); }
    std::atomic<int>* destroyed;
    int values[64] = {};
};
} // namespace

TEST(ThreadSharedObject, SoleHolderTestFollowsTheCountAndTheLastReleaseDestroys)
{
    std::atomic<int> destroyed{0};
    SharedPayload* payload = LabeledNew<SharedPayload>(kMemDefault, &destroyed);
    EXPECT_TRUE(payload->IsSoleHolder());
    payload->AddRef();
    EXPECT_FALSE(payload->IsSoleHolder());
    EXPECT_EQ(payload->GetRefCount(), 2);
    payload->Release(kMemDefault);
    EXPECT_TRUE(payload->IsSoleHolder());
    EXPECT_EQ(destroyed.load(), 0);
    payload->Release(kMemDefault);
    EXPECT_EQ(destroyed.load(), 1);
}

// A holder on another thread writes and lets go; once the sole-holder test answers true, the remaining
// holder sees every write (checked here and by ThreadSanitizer when it runs this program).
TEST(ThreadSharedObject, WritesOfAHolderThatLetGoAreVisibleToTheSoleHolder)
{
    std::atomic<int> destroyed{0};
    SharedPayload* payload = LabeledNew<SharedPayload>(kMemDefault, &destroyed);
    payload->AddRef();
    std::thread other(
        [payload]
        {
            for (int i = 0; i < 64; ++i)
                payload->values[i] = i + 1;
            payload->Release(kMemDefault);
        });
    while (!payload->IsSoleHolder())
        std::this_thread::yield();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(payload->values[i], i + 1);
    other.join();
    payload->Release(kMemDefault);
    EXPECT_EQ(destroyed.load(), 1);
}

// Two holders on two threads let go at the same moment: exactly one of them destroys the object, every
// time, and it is the thread whose release took the count to 0.
TEST(ThreadSharedObject, OfTwoRacingLastReleasesExactlyOneDestroys)
{
    for (int round = 0; round < 200; ++round)
    {
        std::atomic<int> destroyed{0};
        SharedPayload* payload = LabeledNew<SharedPayload>(kMemDefault, &destroyed);
        payload->AddRef();
        std::atomic<int> ready{0};
        std::atomic<int> sawDestroyed[2] = {0, 0};
        auto holder = [&](int which)
        {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
            const int before = destroyed.load();
            payload->Release(kMemDefault);
            sawDestroyed[which] = destroyed.load() - before;
        };
        std::thread first(holder, 0);
        std::thread second(holder, 1);
        first.join();
        second.join();
        ASSERT_EQ(destroyed.load(), 1) << "round " << round;
        // The destructor ran inside one of the two releases (the other may or may not see it done).
        ASSERT_GE(sawDestroyed[0].load() + sawDestroyed[1].load(), 1) << "round " << round;
    }
}
