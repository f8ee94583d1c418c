#pragma once
// The queue through which a service's HTTP tasks run. Every task submitted to it runs on the process-wide
// HTTP machinery; its completion or failure is handed to the one thread that runs the queue's delivery
// loop (run), in the order the transfers finished.
#include "Vortel/modules/lang/Object.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

namespace lang
{
class Thread;
}

namespace net
{

class HttpTaskQueueImpl;

class HttpTaskQueue
{
public:
    static constexpr size_t kCompletionCapacity = 2048;

    HttpTaskQueue();
    // A queue whose completion queue holds the given number of entries (tests use small ones).
    explicit HttpTaskQueue(size_t completionCapacity);
    // Tears the queue down: unfinished tasks are cancelled without any of their callbacks, completions not
    // yet delivered are dropped. The owner stops the queue and joins its delivery thread first; when it
    // cannot (its last reference went inside a callback, on the delivery thread), the delivery loop keeps
    // the queue's state alive until it returns, right after that callback.
    ~HttpTaskQueue();
    HttpTaskQueue(const HttpTaskQueue&) = delete;
    HttpTaskQueue& operator=(const HttpTaskQueue&) = delete;

    // The delivery loop: calls the completion or failure callback of each finished task, waiting while
    // there is none, and returns once the queue is stopped and nothing more is queued. One thread only.
    void run();
    // Stops the delivery loop. It cancels nothing: completions already queued are still delivered by run,
    // those that finish afterwards are dropped.
    void stop();

    // The will-resign-active handler: closes every session that has no running task.
    void applicationWillResignActive();

    // Inspection: sessions (one per distinct time-out) and tasks still running.
    size_t getSessionCount() const;
    size_t getRunningCount() const;

    HttpTaskQueueImpl* getImpl() const noexcept { return m_impl.get(); }

private:
    std::shared_ptr<HttpTaskQueueImpl> m_impl;
};

// A task queue with a delivery thread of its own, named "AsyncHttpQueue".
class AsyncQueue : public HttpTaskQueue
{
public:
    AsyncQueue();
    // Stops the queue, joins the thread, destroys the queue.
    ~AsyncQueue();

    // The process-wide instance, made on first use and destroyed at exit.
    static AsyncQueue& instance();
    // Whether the calling thread is this queue's delivery thread.
    bool isDeliveryThread() const noexcept;

private:
    std::atomic<std::thread::id> m_threadId;
    lang::Ptr<lang::Thread> m_thread;
};

} // namespace net
