#pragma once
// Runs submitted jobs on worker threads, one at a time in the order submitted. The first job starts the
// worker. Destruction refuses new jobs, lets the worker finish those already queued and joins it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace hxn
{

class TaskDispatcher
{
public:
    using Job = std::function<void()>;

    // blocking: destruction waits for the queued jobs (the only form this SDK uses); the counts are the
    // minimum and maximum of workers, one each here.
    TaskDispatcher(bool blocking, bool detached, int minWorkers = 1, int maxWorkers = 1);
    ~TaskDispatcher();
    TaskDispatcher(const TaskDispatcher&) = delete;
    TaskDispatcher& operator=(const TaskDispatcher&) = delete;

    // Appends the job and wakes or starts the worker. A job given after destruction began is dropped. A
    // std::exception escaping a job is logged ("TaskDispatcher", WARNING) and the worker goes on.
    void dispatch(Job job);

private:
    void workerLoop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_closing = false;
    bool m_blocking;
    std::thread m_worker;
};

} // namespace hxn
