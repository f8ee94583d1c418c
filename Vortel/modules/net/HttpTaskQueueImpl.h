#pragma once
// Private to the net module: the state of one task queue and the delegate that binds its sessions to it.
#include "Vortel/modules/lang/SPSCQueue.h"
#include "Vortel/modules/net/HttpTaskImpl.h"
#include "Vortel/modules/net/platform/UrlSession.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace net
{

class HttpDelegate;

// A finished task and its error (null on success).
using CompletionEntry = std::pair<std::shared_ptr<HttpTaskImpl>, std::shared_ptr<HttpError>>;

class HttpTaskQueueImpl
{
public:
    explicit HttpTaskQueueImpl(size_t completionCapacity);
    ~HttpTaskQueueImpl();

    // Submission on the caller's thread: picks the session for the task's time-out, starts the task on it
    // and records it as running.
    void submit(std::shared_ptr<HttpTaskImpl> task);
    void run();
    void stop();
    // The queue's owner is gone (its last reference went, possibly on the delivery thread itself, from a
    // callback): a delivery loop still running returns after the callback it is in and delivers nothing
    // more.
    void abandon();
    void resignActive();
    size_t sessionCount() const;
    size_t runningCount() const;

    // On the callback thread, under the delegate's mutex.
    std::shared_ptr<HttpTaskImpl> findRunning(const HttpTaskImpl& task) const;
    // Counts the task off its session and removes it from the running list; null when it was not there.
    std::shared_ptr<HttpTaskImpl> finishRunning(const HttpTaskImpl& task);
    // Queues a completion, or holds it back while the completion queue is full so that the one callback
    // thread never waits for a slow consumer. Dropped once the queue is stopped.
    void enqueueCompletion(CompletionEntry&& entry);
    // Moves held-back completions into the completion queue as room allows; true while some remain.
    bool flushHeldBack();

private:
    void deliver(CompletionEntry& entry);

    const size_t m_capacity;
    lang::SPSCQueue<CompletionEntry> m_completions;
    // Entries pushed and not yet popped; a push below the capacity never waits.
    std::atomic<size_t> m_queued{0};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_abandoned{false};
    std::deque<CompletionEntry> m_heldBack; // callback thread only

    mutable std::mutex m_mutex; // guards the sessions, running counts and running list
    std::map<double, std::shared_ptr<platform::Session>> m_sessions;
    std::map<const platform::Session*, uint64_t> m_runningCounts;
    std::unordered_map<const HttpTaskImpl*, std::shared_ptr<HttpTaskImpl>> m_running;

    std::shared_ptr<HttpDelegate> m_delegate;

    // The process's queues, linked through the queues themselves: the list needs no storage of its own,
    // so a queue that ends at any time of the exit (released by another static's destructor) leaves it
    // safely.
    friend void postApplicationWillResignActive();
    HttpTaskQueueImpl* m_previousQueue = nullptr;
    HttpTaskQueueImpl* m_nextQueue = nullptr;
};

} // namespace net
