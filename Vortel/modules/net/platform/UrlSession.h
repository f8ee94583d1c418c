#pragma once
// Private to the net module: the URL-session layer the task queues run on. All sessions of the process
// share one callback thread, on which every delegate call below is made, one at a time; requests run over
// libcurl, each session with its own connection pool and the process-wide cookie storage.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace net
{
class HttpTaskImpl;
}

namespace net::platform
{

struct Error
{
    int code = 0;
    std::string description;
};

struct Cookie
{
    std::string domain;
    std::string path;
    std::string name;
    std::string value;
    bool secure = false;
    double expires = 0.0; // seconds since 1970; 0 for a session cookie
};

struct ResponseInfo
{
    int statusCode = 0;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headerFields; // repeated names joined with ", "
    std::vector<Cookie> cookies;                                   // the storage's cookies for url
};

struct TransactionMetrics
{
    std::string url; // scheme "://" host path
    uint64_t dnsMs = 0;
    uint64_t connectMs = 0;
    uint64_t sendMs = 0;
    uint64_t waitMs = 0;
    uint64_t receiveMs = 0;
    bool reusedConnection = false;
};

struct TaskMetrics
{
    uint64_t totalMs = 0;
    std::vector<TransactionMetrics> transactions;
};

// The receiver of a session's events, bound to one task queue.
class SessionDelegate
{
public:
    virtual ~SessionDelegate();
    // The response head arrived; false cancels the task.
    virtual bool didReceiveResponse(HttpTaskImpl& task, ResponseInfo&& response) = 0;
    // Body bytes arrived; false cancels the task.
    virtual bool didReceiveData(HttpTaskImpl& task, const char* data, size_t size) = 0;
    // The task ended; error is null on success.
    virtual void didComplete(HttpTaskImpl& task, const Error* error) = 0;
    virtual void didFinishCollectingMetrics(HttpTaskImpl& task, const TaskMetrics& metrics) = 0;
    virtual void didBecomeInvalid(const Error* error) = 0;
    // Completions the delegate holds back while its queue is full; returns true while some remain.
    virtual bool flushPending() = 0;
};

class Session;

// Starts the process-wide callback thread when it does not run yet (the first queue does this, so the
// thread outlives every queue made afterwards).
void startCallbackThread();

// A session whose per-request time-out is timeoutSeconds when above 0 (else the platform's 60 s).
std::shared_ptr<Session> createSession(double timeoutSeconds, std::shared_ptr<SessionDelegate> delegate);
double getSessionTimeout(const Session& session) noexcept;
// Creates the data task for the task's request and starts it.
void resumeTask(const std::shared_ptr<Session>& session, std::shared_ptr<HttpTaskImpl> task);
// Cancels every task of the session without any delegate call and closes its connections.
void invalidateAndCancel(const std::shared_ptr<Session>& session);
// Asks the callback thread to call flushPending of the delegate until it returns false.
void requestFlush(std::shared_ptr<SessionDelegate> delegate);
// Wakes the callback thread (room appeared in a completion queue, a queue stopped).
void wake();

// The process-wide cookie storage.
std::vector<Cookie> cookiesForUrl(const std::string& url);
void removeAllCookies();

// The delegate's log of a task's metrics (tag "HTTP METRICS", level INFO) and its text.
std::string formatHttpMetrics(const TaskMetrics& metrics);
void logHttpMetrics(const TaskMetrics& metrics);

} // namespace net::platform
