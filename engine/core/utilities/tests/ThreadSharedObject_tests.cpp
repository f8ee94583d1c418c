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
