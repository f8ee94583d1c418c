// The motion manager's queue thread under ThreadSanitizer: samples delivered while the main thread moves
// the clock, sets the acceleration and starts and stops the updates.
#include "platform/appkit/Backend.h"
#include "platform/appkit/Motion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace ak;

namespace
{
TEST(MotionStress, SamplesArriveWhileTheMainThreadMovesTheClockAndRestartsUpdates)
{
    HeadlessOptions options;
    options.screens.clear();
    auto* backend = new HeadlessBackend(options);
    InstallBackend(std::unique_ptr<Backend>(backend));
    std::mutex mutex;
    double lastX = 0;
    std::atomic<int> samples{0};
    for (int round = 0; round < 20; ++round)
    {
        MotionManager motion;
        motion.setAccelerometerUpdateInterval(1.0 / 60.0);
        motion.startAccelerometerUpdates(
            [&](const AccelerometerData& d)
            {
                std::lock_guard<std::mutex> lock(mutex);
                lastX = d.acceleration.x;
                ++samples;
            });
        for (int i = 0; i < 10; ++i)
        {
            backend->AdvanceTime(1.0 / 60.0);
            const double x = round * 10 + i;
            SetDeviceAcceleration(Acceleration{x, 0, 0}, true);
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_EQ(lastX, x);
        }
        motion.stopAccelerometerUpdates();
    }
    EXPECT_GE(samples.load(), 200);
    SetDeviceAcceleration(Acceleration{}, false);
    RemoveBackend();
}
} // namespace
