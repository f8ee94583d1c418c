/*
 * Feeds accelerometer readings to handlers, with one worker thread for each started manager. The
 * device's acceleration lives in a single shared state; setting it raises a generation number and
 * wakes the workers, which also call their handlers at a regular interval. A setter can wait until
 * the running managers have delivered its value. Start and stop bracket a worker's life, and stop
 * joins the thread before the manager's data goes away.
 */
#include "platform/appkit/Motion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "platform/appkit/Backend.h"

namespace ak
{
namespace
{
// The mutex guards the fields here except the atomic gyro flag, and also the Impl fields that the
// worker shares with its manager.
struct DeviceMotionState
{
    std::mutex mutex;
    std::condition_variable changed;
    Acceleration acceleration;
    uint64_t generation = 0; // raised by every SetDeviceAcceleration
    std::set<MotionManager::Impl*> running;
    std::atomic<bool> gyro{false};
};
DeviceMotionState& MotionDevice()
{
    static DeviceMotionState s;
    return s;
}

double ClockSeconds()
{
    return (double)CurrentBackendNow() / 1e9;
}
} // namespace

struct MotionManager::Impl
{
    std::function<void(const AccelerometerData&)> handler;
    double interval = 0.01;
    std::thread thread;
    bool stop = false;
    bool active = false;
    uint64_t deliveredGeneration = 0;

    void Run()
    {
        DeviceMotionState& d = MotionDevice();
        double last = ClockSeconds();
        std::unique_lock<std::mutex> lock(d.mutex);
        while (!stop)
        {
            const double now = ClockSeconds();
            // Counted from the last delivery, whatever caused it. With an interval of 0.05 and a
            // last delivery at 2.00, a look at 2.03 waits and one at 2.06 delivers.
            const bool due = now - last >= interval;
            const bool fresh = d.generation != deliveredGeneration;
            if (due || fresh)
            {
                AccelerometerData data;
                data.acceleration = d.acceleration;
                data.timestamp = now;
                // Read under the same lock as the acceleration, so a value set while the handler
                // runs still counts as fresh on the next pass.
                const uint64_t generation = d.generation;
                last = now;
                // The copy is called without the lock, so the handler can itself use functions
                // that take this mutex, such as DeviceAcceleration.
                auto h = handler;
                lock.unlock();
                if (h)
                    h(data);
                lock.lock();
                deliveredGeneration = generation;
                d.changed.notify_all();
                continue;
            }
            // The clock is the back end's (virtual when headless): look again shortly.
            d.changed.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
};

MotionManager::MotionManager() : m_Impl(std::make_unique<Impl>()) {}

MotionManager::~MotionManager()
{
    stopAccelerometerUpdates();
}

bool MotionManager::isGyroAvailable() const
{
    return MotionDevice().gyro.load();
}

bool MotionManager::isDeviceMotionAvailable() const
{
    return MotionDevice().gyro.load();
}

void MotionManager::startAccelerometerUpdates(std::function<void(const AccelerometerData&)> handler)
{
    // Assigning to a std::thread that is still joinable ends the process, so an earlier worker is
    // joined first.
    stopAccelerometerUpdates();
    DeviceMotionState& d = MotionDevice();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        m_Impl->handler = std::move(handler);
        m_Impl->stop = false;
        m_Impl->active = true;
        // The present acceleration counts as delivered: the first call comes after the interval or
        // with a newer value.
        m_Impl->deliveredGeneration = d.generation;
        d.running.insert(m_Impl.get());
    }
    m_Impl->thread = std::thread([impl = m_Impl.get()] { impl->Run(); });
}

void MotionManager::setAccelerometerUpdateInterval(double seconds)
{
    std::lock_guard<std::mutex> lock(MotionDevice().mutex);
    // Zero and negative intervals fall back to 0.01 seconds.
    m_Impl->interval = seconds > 0 ? seconds : 0.01;
}

double MotionManager::accelerometerUpdateInterval() const
{
    std::lock_guard<std::mutex> lock(MotionDevice().mutex);
    return m_Impl->interval;
}

void MotionManager::stopAccelerometerUpdates()
{
    DeviceMotionState& d = MotionDevice();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        m_Impl->stop = true;
        m_Impl->active = false;
        // A stopped manager delivers nothing more, so it leaves the set that SetDeviceAcceleration
        // waits on, and the notification makes a waiting setter check again.
        d.running.erase(m_Impl.get());
        d.changed.notify_all();
    }
    // Joined outside the lock, because the worker needs the mutex to see stop and leave its loop.
    if (m_Impl->thread.joinable())
        m_Impl->thread.join();
}

bool MotionManager::isAccelerometerActive() const
{
    std::lock_guard<std::mutex> lock(MotionDevice().mutex);
    return m_Impl->active;
}

void SetDeviceAcceleration(const Acceleration& a, bool waitForDelivery)
{
    DeviceMotionState& d = MotionDevice();
    std::unique_lock<std::mutex> lock(d.mutex);
    d.acceleration = a;
    const uint64_t generation = ++d.generation;
    d.changed.notify_all();
    if (!waitForDelivery)
        return;
    // With no manager running the test holds at once. A later generation also satisfies it, and
    // after 10 seconds the call returns regardless.
    d.changed.wait_for(lock, std::chrono::seconds(10),
                       [&]
                       {
                           return std::all_of(d.running.begin(), d.running.end(),
                                              [&](const MotionManager::Impl* m)
                                              { return m->deliveredGeneration >= generation; });
                       });
}

Acceleration DeviceAcceleration()
{
    std::lock_guard<std::mutex> lock(MotionDevice().mutex);
    return MotionDevice().acceleration;
}

void SetGyroAvailableForTests(bool available)
{
    MotionDevice().gyro.store(available);
}
} // namespace ak
