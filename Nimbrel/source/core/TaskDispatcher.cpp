#include "Nimbrel/source/core/TaskDispatcher.h"

#include "Vortel/modules/lang/AutoreleasePool.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Signal.h"
#include "Vortel/modules/lang/Thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace hxn
{

namespace
{

const char* const kDispatcherFile = "core/TaskDispatcher";

// Detached shutdowns still running; the process waits for them at exit.
struct DeferredDeletions
{
    std::mutex mutex;
    std::condition_variable done;
    size_t count = 0;

    ~DeferredDeletions() { waitForNone(); }
    void waitForNone()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return count == 0; });
    }
};

DeferredDeletions& deferredDeletions()
{
    static DeferredDeletions instance;
    return instance;
}

} // namespace

class TaskDispatcher::Impl
{
public:
    class WorkingThread : public lang::Object
    {
    public:
        WorkingThread(Impl* owner, bool exitWhenIdle)
            : owner(owner), mutex(&owner->mutex), exitWhenIdle(exitWhenIdle), signal(&owner->signal)
        {
            // The worker's own reference, given up as the last thing doJob does.
            addRef();
            onFinished = [owner](WorkingThread* worker) { owner->onWorkingThreadFinished(worker); };
            thread = lang::makePtr<lang::Thread>([this] { doJob(); }, false);
        }
        ~WorkingThread() override = default;

        void doJob();

        Impl* owner;
        std::recursive_mutex* mutex;
        std::atomic<bool> exitWhenIdle;
        std::function<void(WorkingThread*)> onFinished;
        lang::Signal* signal;
        lang::Ptr<lang::Thread> thread;
        bool running = true;
    };

    Impl(bool blocking, bool discard, unsigned maxThreads, unsigned permanentThreads)
        : maxThreads(maxThreads == 0 ? 1 : maxThreads), permanentThreads(permanentThreads),
          blockingShutdown(blocking), discardOnShutdown(discard)
    {
    }

    void dispatch(Task task);
    void clearPendingTasks();
    void waitForCompletion();
    void onWorkingThreadFinished(WorkingThread* worker);
    bool insideOwnTask() const noexcept { return s_current == this; }

    std::deque<Task> queue;
    std::vector<lang::Ptr<WorkingThread>> workingThreads;
    mutable std::recursive_mutex mutex;
    lang::Signal signal{false};
    unsigned maxThreads;
    unsigned permanentThreads;
    bool blockingShutdown;
    bool discardOnShutdown;
    bool stopping = false;

    static thread_local const Impl* s_current;
};

thread_local const TaskDispatcher::Impl* TaskDispatcher::Impl::s_current = nullptr;

void TaskDispatcher::Impl::WorkingThread::doJob()
{
    Impl::s_current = owner;
    bool wait = false;
    while (running)
    {
        if (wait)
            signal->wait();
        Task task;
        {
            std::unique_lock<std::recursive_mutex> lock(*mutex);
            if (!owner->queue.empty())
            {
                task = std::move(owner->queue.front());
                owner->queue.pop_front();
                wait = owner->queue.empty() && !exitWhenIdle.load();
            }
            else
            {
                if (exitWhenIdle.load())
                    running = false;
                else
                {
                    signal->reset();
                    wait = true;
                }
            }
        }
        if (task)
        {
            lang::AutoreleasePool pool;
            try
            {
                task();
            }
            catch (const std::exception& e)
            {
                lang::log::print("TaskDispatcher", kDispatcherFile, "doJob", __LINE__, lang::log::WARNING,
                                 "Got exception: %s", e.what());
            }
        }
    }
    Impl::s_current = nullptr;
    onFinished(this);
    release();
}

void TaskDispatcher::Impl::dispatch(Task task)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    if (stopping || !task)
        return;
    queue.push_back(std::move(task));
    if (workingThreads.size() >= maxThreads)
    {
        bool anyRunning = false;
        for (const auto& worker : workingThreads)
            anyRunning = anyRunning || worker->running;
        if (anyRunning)
        {
            // Reset happens only under the mutex with the queue empty, so a set signal still wakes.
            if (!signal.isSet())
                signal.set();
            return;
        }
    }
    unsigned permanent = 0;
    for (const auto& worker : workingThreads)
        permanent += worker->exitWhenIdle.load() ? 0 : 1;
    auto* worker = new WorkingThread(this, permanent >= permanentThreads);
    workingThreads.emplace_back(worker); // held by the list and by the worker itself
    signal.set();
}

void TaskDispatcher::Impl::clearPendingTasks()
{
    std::deque<Task> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        dropped.swap(queue);
        signal.set();
    }
}

void TaskDispatcher::Impl::waitForCompletion()
{
    std::vector<lang::Ptr<WorkingThread>> workers;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (stopping && workingThreads.empty() && queue.empty())
            return;
        stopping = true;
        for (const auto& worker : workingThreads)
            worker->exitWhenIdle.store(true);
        workers = workingThreads;
        signal.set();
    }
    for (const auto& worker : workers)
        worker->thread->join();
}

void TaskDispatcher::Impl::onWorkingThreadFinished(WorkingThread* worker)
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    for (auto it = workingThreads.begin(); it != workingThreads.end(); ++it)
    {
        if (it->get() == worker)
        {
            // The worker's own reference keeps it alive past this erase.
            workingThreads.erase(it);
            break;
        }
    }
}

TaskDispatcher::TaskDispatcher(bool blockingShutdown, bool discardOnShutdown)
    : TaskDispatcher(blockingShutdown, discardOnShutdown, 1, 1)
{
}

TaskDispatcher::TaskDispatcher(bool blockingShutdown, bool discardOnShutdown, unsigned maxThreads,
                               unsigned permanentThreads)
    : m_impl(new Impl(blockingShutdown, discardOnShutdown, maxThreads, permanentThreads))
{
    deferredDeletions(); // made before any dispatcher, so destroyed after the last one
}

TaskDispatcher::~TaskDispatcher()
{
    Impl* impl = m_impl;
    bool hasWorkers = false;
    {
        std::lock_guard<std::recursive_mutex> lock(impl->mutex);
        impl->stopping = true;
        if (impl->discardOnShutdown)
            impl->clearPendingTasks();
        hasWorkers = !impl->workingThreads.empty();
    }
    const bool inside = impl->insideOwnTask();
    if (hasWorkers && impl->blockingShutdown && inside)
        lang::log::print("TaskDispatcher", kDispatcherFile, "~TaskDispatcher", __LINE__, lang::log::ERROR,
                         "Blocking shutdown from a task of the same dispatcher; finishing it detached");
    if (hasWorkers && (!impl->blockingShutdown || inside))
    {
        DeferredDeletions& pending = deferredDeletions();
        {
            std::lock_guard<std::mutex> lock(pending.mutex);
            ++pending.count;
        }
        lang::Thread deferredDelete(
            [impl, &pending] {
                impl->waitForCompletion();
                delete impl;
                std::lock_guard<std::mutex> lock(pending.mutex);
                --pending.count;
                pending.done.notify_all();
            },
            false);
        return;
    }
    impl->waitForCompletion();
    delete impl;
}

void TaskDispatcher::dispatch(Task task)
{
    m_impl->dispatch(std::move(task));
}

void TaskDispatcher::clearPendingTasks()
{
    m_impl->clearPendingTasks();
}

void TaskDispatcher::waitForCompletion()
{
    if (m_impl->insideOwnTask())
    {
        lang::log::print("TaskDispatcher", kDispatcherFile, "waitForCompletion", __LINE__, lang::log::ERROR,
                         "waitForCompletion from a task of the same dispatcher would wait for itself; skipped");
        return;
    }
    m_impl->waitForCompletion();
}

size_t TaskDispatcher::getThreadCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->workingThreads.size();
}

size_t TaskDispatcher::getPendingTaskCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    return m_impl->queue.size();
}

void TaskDispatcher::runDetached(std::function<void()> callable)
{
    DeferredDeletions& pending = deferredDeletions();
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        ++pending.count;
    }
    lang::Thread detached(
        [callable = std::move(callable), &pending]
        {
            callable();
            std::lock_guard<std::mutex> lock(pending.mutex);
            --pending.count;
            pending.done.notify_all();
        },
        false);
}

void TaskDispatcher::waitForDeferredDeletions()
{
    deferredDeletions().waitForNone();
}

size_t TaskDispatcher::getDeferredDeletionCount()
{
    DeferredDeletions& pending = deferredDeletions();
    std::lock_guard<std::mutex> lock(pending.mutex);
    return pending.count;
}

} // namespace hxn
