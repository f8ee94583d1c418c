// The flow client's threads together, for ThreadSanitizer (./dev tsan): a thousand data frames each
// way between two connected clients while one of them is torn down, its worker, transport threads and
// the detached teardown all running at once.
#include "Nimbrel/source/flow/tests/FlowSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace flowtest;

using FlowStressTest = FlowTest;

TEST_F(FlowStressTest, AThousandFramesEachWayWhileTeardownRuns)
{
    connectBoth();
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 1000; ++i)
        {
            a.flow->send(Bytes(64, uint8_t(i)));
            b.flow->send(Bytes(64, uint8_t(i)));
        }
        ASSERT_TRUE(pumpVirtual([&] { return a.data.size() >= 500 * size_t(round + 1); }));
        if (round == 2)
            break;
    }
    // Frames are still arriving when b goes.
    for (int i = 0; i < 1000; ++i)
        a.flow->send(Bytes(64, uint8_t(i)));
    b.flow.reset();
    pumpFor(500);
    router.closeAll();
    // Under load the disconnect may take longer than the pumps above: wait for it (bounded).
    pumpVirtual([&] { return a.states.back() == Flow::Disconnected; });
    EXPECT_EQ(a.states.back(), Flow::Disconnected);
    a.flow.reset();
    hxn::TaskDispatcher::waitForDeferredDeletions();
}

} // namespace
