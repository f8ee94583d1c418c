/*
 * Turns an asynchronous request into a blocking call: execute builds an AsyncHttpRequest from the
 * stored settings, submits it and sleeps on a future until a result arrives. The request's
 * callbacks share one HttpCompat, where the first outcome (response, failure or stop) wins;
 * execute then returns the response or throws. Headers, time-out and handlers stay in the object,
 * so they must be set before the call and apply to later calls as well. Handlers run on the HTTP
 * callback thread while the caller is blocked, so their target objects must live until execute
 * returns.
 */
#include "Vortel/modules/net/HttpRequest.h"

#include "Vortel/modules/lang/String.h"
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"

#include <future>
#include <memory>
#include <mutex>
#include <variant>

namespace net
{

HttpRequestException::~HttpRequestException() = default;

namespace
{

using HttpResult = std::variant<HttpResponse, HttpError>;

// Turns the asynchronous callbacks into the value of a promise. The callbacks keep it alive; the waiting
// thread keeps only the future, so a task dropped without delivery breaks the promise.
class HttpCompat
{
public:
    HttpCompat(const HttpProgressHandler& progress, const HttpDataHandler& data)
        : m_progress(progress), m_data(data)
    {
    }

    std::future<HttpResult> getFuture() { return m_promise.get_future(); }

    void onComplete(HttpResponse&& response) { fulfil(HttpResult(std::move(response))); }
    void onFail(HttpError&& error) { fulfil(HttpResult(std::move(error))); }

    // Consuming fewer bytes than offered, say 10 of 16, just clears m_keepGoing; the stop itself
    // comes from onProgress, which HttpDelegate::didReceiveData calls next on the same thread.
    // This is why execute installs a progress callback even when there is a data handler alone.
    void onReceive(const char* data, size_t size) { m_keepGoing = m_data(data, size) == size; }

    bool onProgress(const Progress& progress)
    {
        // The progress handler is skipped once the data handler has refused, so it cannot turn the
        // refusal back into true. Upload progress is reported as the fixed pair 1.0 of 1.0.
        if (m_keepGoing && m_progress)
            m_keepGoing = m_progress(static_cast<double>(progress.total),
                                     static_cast<double>(progress.received), 1.0, 1.0);
        if (!m_keepGoing)
        {
            // A stopped task has its callbacks cleared, so no later call can reach the promise.
            // Without a result set here the waiting thread would get the -999 failure instead of
            // code 0.
            fulfil(HttpResult(HttpError{0, "Request cancelled"}));
            return false;
        }
        return true;
    }

private:
    void fulfil(HttpResult&& result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second set_value on a promise throws, so later outcomes are discarded.
        if (m_fulfilled)
            return;
        m_fulfilled = true;
        m_promise.set_value(std::move(result));
    }

    std::promise<HttpResult> m_promise;
    std::mutex m_mutex;
    bool m_fulfilled = false;
    bool m_keepGoing = true;
    HttpProgressHandler m_progress;
    HttpDataHandler m_data;
};

[[noreturn]] void fail(int code, const std::string& message)
{
    throw HttpRequestException(lang::Format("HTTP request failed with code {0,d}: {1}", code, message));
}

} // namespace

HttpRequest::HttpRequest() : m_timeout(0) {}
HttpRequest::~HttpRequest() = default;

void HttpRequest::addHeader(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        throw HttpRequestException(lang::Format("Malformed header {0}", line));
    // "Accept: text/html" is stored as "accept" with the value " text/html", leading space
    // included.
    m_headers[lang::toLower(line.substr(0, colon))] = line.substr(colon + 1);
}

void HttpRequest::setTimeout(int timeoutMs)
{
    m_timeout = timeoutMs;
}

void HttpRequest::setProgressCallback(const HttpProgressHandler& callback)
{
    m_progress = callback;
}

void HttpRequest::setDataCallback(const HttpDataHandler& callback)
{
    m_data = callback;
}

HttpResponse HttpRequest::get(const std::string& url)
{
    return execute(AsyncHttpRequest::GET, url, std::string());
}

HttpResponse HttpRequest::head(const std::string& url)
{
    return execute(AsyncHttpRequest::HEAD, url, std::string());
}

HttpResponse HttpRequest::del(const std::string& url)
{
    return execute(AsyncHttpRequest::DELETE, url, std::string());
}

HttpResponse HttpRequest::post(const std::string& url, const std::string& body)
{
    return execute(AsyncHttpRequest::POST, url, body);
}

HttpResponse HttpRequest::put(const std::string& url, const std::string& body)
{
    return execute(AsyncHttpRequest::PUT, url, body);
}

HttpResponse HttpRequest::execute(int method, const std::string& url, const std::string& body)
{
    AsyncQueue& queue = AsyncQueue::instance();
    // Waiting on the queue's own thread would wait for itself.
    if (queue.isDeliveryThread())
        throw HttpRequestException(
            lang::Format("A blocking HTTP request cannot be made on the AsyncHttpQueue thread: {0}", url));

    // A number outside the enum, such as 7, runs as GET.
    AsyncHttpRequest request = method == AsyncHttpRequest::HEAD     ? AsyncHttpRequest::head(url, m_timeout)
                               : method == AsyncHttpRequest::POST   ? AsyncHttpRequest::post(url, m_timeout)
                               : method == AsyncHttpRequest::PUT    ? AsyncHttpRequest::put(url, m_timeout)
                               : method == AsyncHttpRequest::DELETE ? AsyncHttpRequest::del(url, m_timeout)
                                                                    : AsyncHttpRequest::get(url, m_timeout);
    // An empty POST or PUT body is still appended, with size 0; for the other methods the body
    // argument is ignored.
    if (method == AsyncHttpRequest::POST || method == AsyncHttpRequest::PUT)
        request.appendBody(body.data(), body.size());
    for (const auto& [name, value] : m_headers)
        request.setHeader(name, value);

    auto compat = std::make_shared<HttpCompat>(m_progress, m_data);
    std::future<HttpResult> result = compat->getFuture();
    request.onComplete([compat](HttpResponse&& response) { compat->onComplete(std::move(response)); });
    request.onFail([compat](HttpError&& error) { compat->onFail(std::move(error)); });
    if (m_data)
        request.onReceive([compat](const char* data, size_t size) { compat->onReceive(data, size); });
    if (m_data || m_progress)
        request.onProgress([compat](Progress progress) { return compat->onProgress(progress); });
    // From here the callbacks are the owners of the promise. If this thread kept its reference, a
    // dropped task would not break the promise and result.get() would wait forever.
    compat.reset();
    request.execute(queue);

    HttpResult value;
    try
    {
        value = result.get();
    }
    catch (const std::future_error&)
    {
        // The task was dropped without a result (the queue stopped at exit).
        fail(-999, "cancelled");
    }
    if (const HttpError* error = std::get_if<HttpError>(&value))
        fail(error->code, error->message);
    return std::move(std::get<HttpResponse>(value));
}

} // namespace net
