#pragma once
// Runs tasks on a small pool of worker threads of its own, in the order handed in. The first workers are
// permanent (they wait for work), any further ones end when they find the queue empty. Destruction
// either waits for the queued tasks and the workers, or leaves that to a detached thread and returns.
#include "Vortel/modules/lang/Object.h"

#include <cstddef>
#include <functional>

namespace hxn
{

class TaskDispatcher : public lang::Object
{
public:
    using Task = std::function<void()>;
    class Impl;

    // One worker, permanent.
    TaskDispatcher(bool blockingShutdown, bool discardOnShutdown);
    TaskDispatcher(bool blockingShutdown, bool discardOnShutdown, unsigned maxThreads, unsigned permanentThreads);
    ~TaskDispatcher() override;
    TaskDispatcher(const TaskDispatcher&) = delete;
    TaskDispatcher& operator=(const TaskDispatcher&) = delete;

    // Queues the task; dropped without a sign once the dispatcher is stopping. A std::exception escaping a
    // task is logged ("Got exception: %s", WARNING) and the worker goes on.
    void dispatch(Task task);
    // Destroys every queued task without running it; tasks already taken go on.
    void clearPendingTasks();
    // Works off the queue, ends the workers and waits for them; afterwards every task is dropped. Called
    // from a task of this dispatcher it would wait for its own thread: it logs an ERROR and returns.
    void waitForCompletion();
    size_t getThreadCount() const;
    size_t getPendingTaskCount() const;

    // Non-blocking shutdowns finish on detached threads; this waits until none is left (also done once
    // at process exit).
    static void waitForDeferredDeletions();
    // Runs the callable on a detached thread counted with the deferred deletions.
    static void runDetached(std::function<void()> callable);
    static size_t getDeferredDeletionCount();

private:
    Impl* m_impl;
};

} // namespace hxn
