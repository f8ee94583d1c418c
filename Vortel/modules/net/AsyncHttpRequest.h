#pragma once
// An asynchronous HTTP request: built on any thread, then spent by execute on a net::HttpTaskQueue, whose
// owner thread receives the completion or the failure. Data and progress callbacks run earlier, on the one
// process-wide HTTP callback thread, while the body arrives.
#include "Vortel/modules/net/HttpTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace net
{

class HttpTaskImpl;
class HttpTaskQueue;
struct AsyncHttpRequestData;

// Returns false to stop the transfer: the task is cancelled and neither completion nor failure is called.
using HttpProgressCallback = std::function<bool(Progress)>;
// Receives the body as it arrives, instead of the response collecting it.
using HttpReceiveCallback = std::function<void(const char* data, size_t size)>;
using HttpCompleteCallback = std::function<void(HttpResponse&&)>;
using HttpFailCallback = std::function<void(HttpError&&)>;

// The handle execute returns. Dropping it does not stop the task.
struct HttpTask
{
    std::shared_ptr<HttpTaskImpl> impl;
    uint64_t id = 0; // from a process-wide counter, the first task being 1; 0 for a request already spent

    uint64_t getId() const noexcept { return id; }
};

class AsyncHttpRequest
{
public:
    enum Method : int
    {
        GET = 0,
        HEAD = 1,
        POST = 2,
        PUT = 3,
        DELETE = 4
    };

    // A request of the method for the URL with the time-out in milliseconds (0: the platform's own); the
    // process-wide cookie handling is on.
    static AsyncHttpRequest get(const std::string& url, int timeoutMs);
    static AsyncHttpRequest head(const std::string& url, int timeoutMs);
    static AsyncHttpRequest post(const std::string& url, int timeoutMs);
    static AsyncHttpRequest put(const std::string& url, int timeoutMs);
    static AsyncHttpRequest del(const std::string& url, int timeoutMs);

    AsyncHttpRequest(AsyncHttpRequest&&) noexcept;
    AsyncHttpRequest& operator=(AsyncHttpRequest&&) noexcept;
    AsyncHttpRequest(const AsyncHttpRequest&) = delete;
    AsyncHttpRequest& operator=(const AsyncHttpRequest&) = delete;
    ~AsyncHttpRequest();

    int getMethod() const noexcept;
    // Sets a header, replacing one of the same name (names compared case-insensitively).
    void setHeader(const std::string& name, const std::string& value);
    // Splits "Name: value" at its first colon; the value keeps everything after the colon. A line
    // without a colon is ignored (and logged).
    void addHeader(const std::string& line);
    // Stores a cookie for the "Cookie" header, replacing one whose name matches case-insensitively.
    void setCookie(const std::string& name, const std::string& value);
    void appendBody(const void* data, size_t size);
    void appendBody(const std::string& bytes) { appendBody(bytes.data(), bytes.size()); }

    void onProgress(HttpProgressCallback callback);
    void onReceive(HttpReceiveCallback callback);
    void onComplete(HttpCompleteCallback callback);
    void onFail(HttpFailCallback callback);

    // Spends the request and submits its task to the queue. A spent request gives an empty handle.
    HttpTask execute(HttpTaskQueue& queue);

    // The request as it stands, for inspection: whether it is spent, its time-out in seconds, a
    // header's value (empty when absent) and the "Cookie" header that execute would send.
    bool isSpent() const noexcept;
    double getTimeoutInterval() const noexcept;
    std::string getHeader(const std::string& name) const;
    std::string getCookieHeader() const;

private:
    explicit AsyncHttpRequest(std::unique_ptr<AsyncHttpRequestData> data);
    std::unique_ptr<AsyncHttpRequestData> m_data;
};

} // namespace net
