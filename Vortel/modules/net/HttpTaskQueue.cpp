/*
 * Runs HTTP transfers on platform sessions and hands their results to the thread that calls run.
 * submit records a task and starts it; the HTTP callback thread then reports through HttpDelegate,
 * which fills the task's response and finally queues a completion entry. run pops the entries and
 * deliver calls the completion or failure callback. The completion queue is bounded, and entries
 * that do not fit wait in m_heldBack until run makes room. Queues are also linked in a global
 * list, so that one notification can close their idle sessions.
 */
#include "Vortel/modules/net/HttpTaskQueue.h"

#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/net/HttpTaskQueueImpl.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/net/platform/CurlSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

namespace net
{

// The delegate of a queue's sessions. Its mutex is held for the whole of every response, data and
// completion call, and by detach, so detaching waits for a call in progress; once detached, nothing of
// the queue is touched again.
class HttpDelegate : public platform::SessionDelegate
{
public:
    explicit HttpDelegate(HttpTaskQueueImpl* queue) : m_queue(queue) {}

    void detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue = nullptr;
    }

    bool didReceiveResponse(HttpTaskImpl& task, platform::ResponseInfo&& info) override;
    bool didReceiveData(HttpTaskImpl& task, const char* data, size_t size) override;
    void didComplete(HttpTaskImpl& task, const platform::Error* error) override;
    void didFinishCollectingMetrics(HttpTaskImpl&, const platform::TaskMetrics& metrics) override
    {
        platform::logHttpMetrics(metrics);
    }
    void didBecomeInvalid(const platform::Error* error) override
    {
        if (error)
            LANG_LOG("HttpTaskQueue", lang::log::ERROR, "NSURLSession closed with error: %s",
                     error->description.c_str());
    }
    bool flushPending() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue ? m_queue->flushHeldBack() : false;
    }

private:
    // Taken before the queue's m_mutex and before a task's mutex, so code holding either of those
    // must not call detach. It is not recursive and stays locked during data and progress
    // callbacks, so these must not destroy the queue. It also guards the queue's m_heldBack.
    std::mutex m_mutex;
    HttpTaskQueueImpl* m_queue;
};

namespace
{

// The first of the queues that receive the will-resign-active notification (linked through the queues).
// Both are trivially destructible: a queue released by another static's destructor at exit (a session held
// by a callable still posted on the event queue) still leaves the list safely.
std::mutex g_listenersMutex;
HttpTaskQueueImpl* g_firstQueue = nullptr;

// Builds seven tab-separated fields. A secure cookie k=v of a.example with path / and expires 0
// gives a.example, TRUE, /, TRUE, an empty field, k, v: the expiry is left out but its tabs stay,
// so name and value keep their positions.
std::string cookieFileLine(const platform::Cookie& c)
{
    std::string line = c.domain;
    line += "\tTRUE\t";
    line += c.path;
    line += c.secure ? "\tTRUE\t" : "\tFALSE\t";
    if (c.expires > 0)
    {
        char number[64];
        std::snprintf(number, sizeof number, "%.0f", c.expires);
        line += number;
    }
    line += '\t';
    line += c.name;
    line += '\t';
    line += c.value;
    return line;
}

} // namespace

bool HttpDelegate::didReceiveResponse(HttpTaskImpl& task, platform::ResponseInfo&& info)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queue)
        return false;
    std::shared_ptr<HttpTaskImpl> ref = m_queue->findRunning(task);
    if (!ref)
        return true;
    HttpResponse& response = ref->response;
    response.statusCode = info.statusCode;
    response.url = std::move(info.url);
    // Stays 0 when there is no Content-Length header, and the expected total is then set to 0.
    uint64_t contentLength = 0;
    bool lengthValid = true;
    for (const auto& [name, value] : info.headerFields)
    {
        response.headers.push_back(name + ": " + value);
        if (equalsIgnoreCase(name, "Content-Length"))
            lengthValid = platform::parseContentLength(value, contentLength);
    }
    for (const platform::Cookie& cookie : info.cookies)
        response.cookies.push_back(cookieFileLine(cookie));
    // A length that is not a number leaves the expected total as it was.
    if (lengthValid)
        ref->progress.setExpectedTotal(contentLength);
    return true;
}

bool HttpDelegate::didReceiveData(HttpTaskImpl& task, const char* data, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queue)
        return true;
    // The shared reference keeps the task alive after findRunning has released the queue's mutex.
    std::shared_ptr<HttpTaskImpl> ref = m_queue->findRunning(task);
    if (!ref)
        return true;
    {
        std::lock_guard<std::recursive_mutex> taskLock(ref->mutex);
        if (ref->onReceive)
            ref->onReceive(data, size);
        else
            ref->response.body.append(data, size);
    }
    // Counted before the progress callback, so that the callback sees the current chunk included.
    ref->progress.addReceived(size);
    bool keepGoing = true;
    {
        std::lock_guard<std::recursive_mutex> taskLock(ref->mutex);
        if (ref->onProgress)
            keepGoing = ref->onProgress(ref->progress);
    }
    if (!keepGoing)
    {
        // The transfer may still report its end through didComplete. With the callbacks gone,
        // deliver finds nothing to call, which is how a stopped task ends without completion or
        // failure.
        ref->clearCallbacks();
        return false;
    }
    return true;
}

void HttpDelegate::didComplete(HttpTaskImpl& task, const platform::Error* error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_queue)
        return;
    // Removing the task here means a repeated completion call finds no entry and queues nothing.
    std::shared_ptr<HttpTaskImpl> ref = m_queue->finishRunning(task);
    if (!ref)
        return;
    std::shared_ptr<HttpError> failure;
    if (error)
        failure = std::make_shared<HttpError>(HttpError{error->code, error->description});
    m_queue->enqueueCompletion(CompletionEntry(std::move(ref), std::move(failure)));
}

HttpTaskImpl::HttpTaskImpl() = default;
HttpTaskImpl::~HttpTaskImpl() = default;

void HttpTaskImpl::clearCallbacks()
{
    std::lock_guard<std::recursive_mutex> lock(mutex);
    onProgress = nullptr;
    onReceive = nullptr;
    onComplete = nullptr;
    onFail = nullptr;
}

// A capacity of 0 becomes 1, since with 0 the test in enqueueCompletion would hold back every
// entry for good. m_completions is built from m_capacity, so m_capacity must be declared first in
// the class.
HttpTaskQueueImpl::HttpTaskQueueImpl(size_t completionCapacity)
    : m_capacity(completionCapacity > 0 ? completionCapacity : 1), m_completions(m_capacity),
      m_delegate(std::make_shared<HttpDelegate>(this))
{
    platform::startCallbackThread();
    std::lock_guard<std::mutex> lock(g_listenersMutex);
    m_nextQueue = g_firstQueue;
    if (g_firstQueue)
        g_firstQueue->m_previousQueue = this;
    g_firstQueue = this;
}

// The order matters: leaving the list first keeps resignActive from reaching a dying queue, and
// detach then waits for a delegate call in progress. The sessions are swapped out so that they are
// cancelled without m_mutex held.
HttpTaskQueueImpl::~HttpTaskQueueImpl()
{
    {
        std::lock_guard<std::mutex> lock(g_listenersMutex);
        (m_previousQueue ? m_previousQueue->m_nextQueue : g_firstQueue) = m_nextQueue;
        if (m_nextQueue)
            m_nextQueue->m_previousQueue = m_previousQueue;
    }
    m_delegate->detach();
    std::map<double, std::shared_ptr<platform::Session>> sessions;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sessions.swap(m_sessions);
    }
    for (auto& [timeout, session] : sessions)
        platform::invalidateAndCancel(session);
}

namespace
{
std::atomic<uint64_t> g_submittedRequests{0};
}

uint64_t getSubmittedRequestCount()
{
    return g_submittedRequests.load();
}

void HttpTaskQueueImpl::submit(std::shared_ptr<HttpTaskImpl> task)
{
    g_submittedRequests.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    const double timeout = task->request.timeoutInterval;
    // Sessions are shared by time-out: two requests of 30 seconds use one session, and a request
    // of 10 seconds gets a second one.
    std::shared_ptr<platform::Session>& session = m_sessions[timeout];
    if (!session)
        session = platform::createSession(timeout, m_delegate);
    // The session is looked up, counted and used under one lock, so resignActive cannot take it
    // for idle in between. The task is in m_running before it starts, because the delegate ignores
    // tasks it cannot find there.
    task->session = session.get();
    ++m_runningCounts[session.get()];
    m_running.emplace(task.get(), task);
    platform::resumeTask(session, std::move(task));
}

void HttpTaskQueueImpl::run()
{
    for (;;)
    {
        CompletionEntry entry;
        // The abandoned flag is tested before each pop, so once a callback has destroyed the
        // queue, the entries still waiting are not delivered.
        if (m_abandoned.load(std::memory_order_acquire) || !m_completions.pop(entry))
            return;
        m_queued.fetch_sub(1, std::memory_order_acq_rel);
        // A slot has just become free, so the callback thread is woken to move held-back entries
        // into it.
        if (m_holding.load(std::memory_order_acquire))
            platform::wake();
        deliver(entry);
    }
}

void HttpTaskQueueImpl::deliver(CompletionEntry& entry)
{
    HttpTaskImpl& task = *entry.first;
    try
    {
        // Makes clearCallbacks on another thread wait for the callback to finish. The mutex is
        // recursive, so a callback can clear its own task's callbacks.
        std::lock_guard<std::recursive_mutex> lock(task.mutex);
        if (!entry.second)
        {
            if (task.onComplete)
                task.onComplete(std::move(task.response));
        }
        else if (task.onFail)
        {
            HttpError error = *entry.second;
            task.onFail(std::move(error));
        }
    }
    catch (const std::exception& e)
    {
        LANG_LOG("HttpTaskQueue", lang::log::ERROR, "An HTTP callback raised: %s", e.what());
    }
    // This may free the task and its mutex, so it must come after the lock above is released.
    entry.second.reset();
    entry.first.reset();
}

void HttpTaskQueueImpl::abandon()
{
    // Set before stop, so that a run woken by the stop already sees it.
    m_abandoned.store(true, std::memory_order_release);
    stop();
}

void HttpTaskQueueImpl::stop()
{
    m_completions.stop();
    // Held-back completions are dropped by the callback thread.
    platform::wake();
}

// Closes the sessions without running tasks; the others stay until a later call finds them idle.
// The count goes with its session because its key is the session's address, which a new session
// could be given.
void HttpTaskQueueImpl::resignActive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
    {
        auto count = m_runningCounts.find(it->second.get());
        if (count == m_runningCounts.end() || count->second == 0)
        {
            platform::invalidateAndCancel(it->second);
            if (count != m_runningCounts.end())
                m_runningCounts.erase(count);
            it = m_sessions.erase(it);
        }
        else
            ++it;
    }
}

size_t HttpTaskQueueImpl::sessionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sessions.size();
}

size_t HttpTaskQueueImpl::runningCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running.size();
}

std::shared_ptr<HttpTaskImpl> HttpTaskQueueImpl::findRunning(const HttpTaskImpl& task) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_running.find(&task);
    return it == m_running.end() ? nullptr : it->second;
}

std::shared_ptr<HttpTaskImpl> HttpTaskQueueImpl::finishRunning(const HttpTaskImpl& task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto count = m_runningCounts.find(task.session);
    if (count != m_runningCounts.end() && count->second > 0)
        --count->second;
    auto it = m_running.find(&task);
    if (it == m_running.end())
        return nullptr;
    std::shared_ptr<HttpTaskImpl> ref = std::move(it->second);
    m_running.erase(it);
    return ref;
}

// Does not wait for room, as that would stall the callback thread shared by the whole process.
// With capacity 2, a third completion goes to m_heldBack; a fourth follows it there even if a slot
// has opened meanwhile, which keeps the order of arrival. The requested flush covers the case
// where run freed a slot before m_holding was set.
void HttpTaskQueueImpl::enqueueCompletion(CompletionEntry&& entry)
{
    if (m_completions.isStopped())
        return;
    if (!m_heldBack.empty() || m_queued.load(std::memory_order_acquire) >= m_capacity)
    {
        m_heldBack.push_back(std::move(entry));
        m_holding.store(true, std::memory_order_release);
        platform::requestFlush(m_delegate);
        return;
    }
    // Counted before the push, so that run cannot subtract the entry before it was added.
    m_queued.fetch_add(1, std::memory_order_acq_rel);
    m_completions.push(std::move(entry));
}

// Moves entries from the front while there is room and returns whether some remain. After a stop
// the rest are dropped, which releases their tasks and callbacks.
bool HttpTaskQueueImpl::flushHeldBack()
{
    if (m_completions.isStopped())
    {
        m_heldBack.clear();
        m_holding.store(false, std::memory_order_release);
        return false;
    }
    while (!m_heldBack.empty() && m_queued.load(std::memory_order_acquire) < m_capacity)
    {
        m_queued.fetch_add(1, std::memory_order_acq_rel);
        m_completions.push(std::move(m_heldBack.front()));
        m_heldBack.pop_front();
    }
    const bool holding = !m_heldBack.empty();
    m_holding.store(holding, std::memory_order_release);
    return holding;
}

HttpTaskQueue::HttpTaskQueue() : HttpTaskQueue(kCompletionCapacity) {}

HttpTaskQueue::HttpTaskQueue(size_t completionCapacity)
    : m_impl(std::make_shared<HttpTaskQueueImpl>(completionCapacity))
{
}

// If run is still active further up this thread's stack, its own reference keeps the
// implementation alive until the loop returns.
HttpTaskQueue::~HttpTaskQueue()
{
    m_impl->abandon();
}

void HttpTaskQueue::run()
{
    // Held for the whole loop: a callback may destroy this queue's owner, and the queue with it, on this
    // very thread.
    const std::shared_ptr<HttpTaskQueueImpl> impl = m_impl;
    impl->run();
}

void HttpTaskQueue::stop()
{
    m_impl->stop();
}

void HttpTaskQueue::applicationWillResignActive()
{
    m_impl->resignActive();
}

size_t HttpTaskQueue::getSessionCount() const
{
    return m_impl->sessionCount();
}

size_t HttpTaskQueue::getRunningCount() const
{
    return m_impl->runningCount();
}

AsyncQueue::AsyncQueue()
{
    m_thread = lang::makePtr<lang::Thread>(
        [this]
        {
            // Stored before run, so isDeliveryThread is already right for the first callback.
            m_threadId.store(std::this_thread::get_id());
            lang::Thread::setCurrentThreadName("AsyncHttpQueue");
            run();
        },
        true);
}

// The stop must precede the join, or the thread would stay in run and the join would not return.
// Joining here also ensures that the thread is done with this object before its base is destroyed.
AsyncQueue::~AsyncQueue()
{
    stop();
    m_thread->join();
    m_thread = nullptr;
}

AsyncQueue& AsyncQueue::instance()
{
    static AsyncQueue queue;
    return queue;
}

bool AsyncQueue::isDeliveryThread() const noexcept
{
    return m_threadId.load() == std::this_thread::get_id();
}

void postApplicationWillResignActive()
{
    // Held for the whole walk, so a queue being destroyed waits at its unlinking step and the
    // links stay valid. Each queue's m_mutex is taken inside this lock, so code holding m_mutex
    // must not take this one.
    std::lock_guard<std::mutex> lock(g_listenersMutex);
    for (HttpTaskQueueImpl* queue = g_firstQueue; queue; queue = queue->m_nextQueue)
        queue->resignActive();
}

std::vector<std::string> getCookies(const std::string& url)
{
    std::vector<std::string> lines;
    for (const platform::Cookie& cookie : platform::cookiesForUrl(url))
        lines.push_back(cookieFileLine(cookie));
    return lines;
}

void clearCookies()
{
    platform::removeAllCookies();
}

} // namespace net
