// The shell's accelerometer handler under ThreadSanitizer: samples compensated on the sensor thread while
// the main thread publishes the content orientation, reads the acceleration and restarts the sensors.
#include "platform/appkit/Backend.h"
#include "platform/appkit/Motion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "Classes/Sensors.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/PlayerSettings.h"

namespace
{
TEST(SensorStress, SamplesAreCompensatedOnTheSensorThreadWhileTheMainThreadTurnsAndReads)
{
    ak::HeadlessOptions options;
    options.screens.clear();
    auto* backend = new ak::HeadlessBackend(options);
    ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
    PlayerSettings* settings = CreateObjectOfClass<PlayerSettings>();
    SetManagerPtrInContext(kPlayerSettings, settings);
    settings->accelerometerFrequency = 60;
    ResetSensorsForTests();

    std::atomic<bool> done{false};
    // A second thread moves the device while the main thread turns the content and reads.
    std::thread device(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
                ak::SetDeviceAcceleration(ak::Acceleration{0.1, -0.9, 0}, (i % 4) == 0);
        });
    int reads = 0;
    for (int round = 0; round < 10; ++round)
    {
        StartMotionSensors();
        for (int i = 0; i < 50; ++i)
        {
            PublishContentOrientation(1 + (i % 4));
            backend->AdvanceTime(1.0 / 60.0);
            if (i % 10 == 0)
                ak::SetDeviceAcceleration(ak::Acceleration{0.1, -0.9, 0}, true); // waits for the handler
            double timestamp = 0;
            const Vector3Shell a = GetAcceleration(&timestamp);
            // Whatever orientation the sample was turned for, it is one of the device's vector's quarter
            // turns.
            if (timestamp > 0)
            {
                EXPECT_FLOAT_EQ(std::fabs(a.x) + std::fabs(a.y), 1.0f);
                ++reads;
            }
        }
        StopMotionSensors();
    }
    done = true;
    device.join();
    EXPECT_GT(reads, 0);

    ResetSensorsForTests();
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    Object::DeleteInstance(settings);
    ak::SetDeviceAcceleration(ak::Acceleration{}, false);
    ak::RemoveBackend();
}
} // namespace
