// A one-shot latch on a standard mutex and condition variable: a thread that waits on it blocks
// outside the job queue, so it neither runs jobs nor tells the queue that it waits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace threads_test
{
class OutsideLatch
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = true;
        m_Opened.notify_all();
    }
    // False when the latch stayed closed for the whole time (a job that never ran): the cap turns
    // a hang into a failure.
    bool WaitOpen(std::chrono::seconds cap = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Opened.wait_for(lock, cap, [this] { return m_Open; });
    }
    static void OpenJob(void* latch) { static_cast<OutsideLatch*>(latch)->Open(); }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Opened;
    bool m_Open = false;
};
} // namespace threads_test
