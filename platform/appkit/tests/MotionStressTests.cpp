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

// The queue thread reads the clock of whatever back end is installed; replacing and removing back ends
// while it runs must never leave it reading one that is being destroyed.
TEST(MotionStress, BackEndsComeAndGoWhileUpdatesRun)
{
    MotionManager motion;
    motion.setAccelerometerUpdateInterval(0.001);
    std::atomic<int> samples{0};
    motion.startAccelerometerUpdates([&](const AccelerometerData&) { ++samples; });
    HeadlessOptions options;
    options.screens.clear();
    for (int round = 0; round < 200; ++round)
    {
        auto* backend = new HeadlessBackend(options);
        InstallBackend(std::unique_ptr<Backend>(backend));
        backend->AdvanceTime(1.0 / 60.0);
        SetDeviceAcceleration(Acceleration{(double)round, 0, 0}, true);
        if (round % 2 == 0)
            RemoveBackend();
    }
    motion.stopAccelerometerUpdates();
    RemoveBackend();
    SetDeviceAcceleration(Acceleration{}, false);
    EXPECT_GT(samples.load(), 0);
}
} // namespace
