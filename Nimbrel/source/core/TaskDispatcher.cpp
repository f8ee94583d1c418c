#include "Nimbrel/source/core/TaskDispatcher.h"

#include "Vortel/modules/lang/Log.h"

#include <exception>

namespace hxn
{

TaskDispatcher::TaskDispatcher(bool blocking, bool /*detached*/, int /*minWorkers*/, int /*maxWorkers*/)
    : m_blocking(blocking)
{
}

TaskDispatcher::~TaskDispatcher()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        if (!m_blocking)
            m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void TaskDispatcher::dispatch(Job job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closing || !job)
        return;
    m_jobs.push_back(std::move(job));
    if (!m_worker.joinable())
        m_worker = std::thread([this] { workerLoop(); });
    m_wake.notify_one();
}

void TaskDispatcher::workerLoop()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try
        {
            job();
        }
        catch (const std::exception& e)
        {
            LANG_LOG("TaskDispatcher", lang::log::WARNING, "Got exception: %s", e.what());
        }
    }
}

} // namespace hxn
