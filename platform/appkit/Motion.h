#pragma once
// Motion sensors: a motion manager whose accelerometer samples arrive on the manager's own queue thread,
// one every update interval of the back end's clock. The device's acceleration is what the back end (or a
// test) last set; gyroscope and device motion are absent unless a test installs them.
#include <cstdint>
#include <functional>
#include <memory>

namespace ak
{
struct Acceleration
{
    double x = 0, y = 0, z = 0;
};
struct AccelerometerData
{
    Acceleration acceleration;
    double timestamp = 0; // seconds of the back end's clock
};

class MotionManager
{
public:
    MotionManager();
    ~MotionManager(); // stops the updates and joins the queue thread
    MotionManager(const MotionManager&) = delete;
    MotionManager& operator=(const MotionManager&) = delete;

    bool isAccelerometerAvailable() const { return true; }
    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;
    // The handler runs on the manager's queue thread.
    void startAccelerometerUpdates(std::function<void(const AccelerometerData&)> handler);
    void setAccelerometerUpdateInterval(double seconds);
    double accelerometerUpdateInterval() const;
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

// Back ends and tests: the device's acceleration in g. Every running manager delivers it at its next
// interval; with waitForDelivery the call returns once each running manager's handler has seen it (at
// most 10 seconds).
void SetDeviceAcceleration(const Acceleration& a, bool waitForDelivery);
Acceleration DeviceAcceleration();
// Tests: whether gyroscope and device motion are offered.
void SetGyroAvailableForTests(bool available);
} // namespace ak
