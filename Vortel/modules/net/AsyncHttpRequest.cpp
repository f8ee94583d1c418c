/*
 * Collects an HTTP request step by step and turns it into a task that a queue carries out. The
 * factory functions fill a private data object, the setters add headers, cookies, body and
 * callbacks, and execute moves all of it into a shared task and returns a handle with a fresh id.
 * A request can be executed once; after that, or after being moved from, it counts as spent. Hosts
 * with a reserved name never reach the queue: their fail callback runs inside execute.
 */
#include "Vortel/modules/net/AsyncHttpRequest.h"

#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTaskImpl.h"
#include "Vortel/modules/net/HttpTaskQueue.h"
#include "Vortel/modules/net/HttpTaskQueueImpl.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/net/platform/CurlSupport.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace net
{

// Named (not file-local) because AsyncHttpRequestData, which the request's header declares, holds them.
namespace request_detail
{

// Folds A to Z only and ignores the locale; other bytes, including those of UTF-8 sequences, stay
// as they are.
char foldCase(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte-wise comparison with ASCII case folding.
struct LessIgnoreCase
{
    bool operator()(const std::string& a, const std::string& b) const noexcept
    {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i)
        {
            const char x = foldCase(a[i]), y = foldCase(b[i]);
            // Compared as unsigned bytes, so that values above 127 sort after ASCII whether or not
            // char is signed.
            if (x != y)
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        // A prefix sorts first. Names that differ only in case are less in neither direction, so
        // the map treats them as one key.
        return a.size() < b.size();
    }
};

std::atomic<uint64_t> g_nextTaskId{1};
std::atomic<uint64_t> g_refusedRequests{0};

} // namespace request_detail
using namespace request_detail;

bool equalsIgnoreCase(const std::string& a, const std::string& b) noexcept
{
    // The length test also keeps the index below within both strings.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

// Replaces the value of the first header whose name matches regardless of case, keeping its
// position and old spelling; a new name goes to the end.
void PlatformRequest::setValue(const std::string& name, const std::string& value)
{
    for (auto& header : headers)
    {
        if (equalsIgnoreCase(header.first, name))
        {
            header.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

// Returns null if no header matches. The pointer refers into the header list and must not be kept
// across a change to it.
const std::string* PlatformRequest::value(const std::string& name) const
{
    for (const auto& header : headers)
        if (equalsIgnoreCase(header.first, name))
            return &header.second;
    return nullptr;
}

struct AsyncHttpRequestData
{
    PlatformRequest request;
    bool spent = false;
    std::map<std::string, std::string, LessIgnoreCase> cookies;
    HttpProgressCallback onProgress;
    HttpReceiveCallback onReceive;
    HttpCompleteCallback onComplete;
    HttpFailCallback onFail;

    // Appends the cookies to a Cookie header that was set directly. With the header "a=1" and
    // cookies b=2 and c=3 the result is "a=1; b=2; c=3". The cookies come in the map's name order,
    // not in the order they were set.
    std::string cookieHeader() const
    {
        const std::string* existing = request.value("Cookie");
        std::string header = existing ? *existing : std::string();
        bool first = existing == nullptr;
        for (const auto& [name, value] : cookies)
        {
            if (!first)
                header += "; ";
            header += name;
            header += '=';
            header += value;
            first = false;
        }
        return header;
    }
};

AsyncHttpRequest::AsyncHttpRequest(std::unique_ptr<AsyncHttpRequestData> data) : m_data(std::move(data)) {}
// The move operations and the destructor are defined here because unique_ptr needs the complete
// data type to delete it. A moved-from request has null data, which is why the methods test
// m_data.
AsyncHttpRequest::AsyncHttpRequest(AsyncHttpRequest&&) noexcept = default;
AsyncHttpRequest& AsyncHttpRequest::operator=(AsyncHttpRequest&&) noexcept = default;
AsyncHttpRequest::~AsyncHttpRequest() = default;

namespace
{

std::unique_ptr<AsyncHttpRequestData> newRequest(int method, const std::string& url, int timeoutMs)
{
    auto data = std::make_unique<AsyncHttpRequestData>();
    data->request.method = method;
    data->request.url = url;
    data->request.handleCookies = true;
    // Milliseconds become seconds: 1500 gives 1.5.
    data->request.timeoutInterval = timeoutMs * 0.001;
    return data;
}

} // namespace

AsyncHttpRequest AsyncHttpRequest::get(const std::string& url, int timeoutMs)
{
    return AsyncHttpRequest(newRequest(GET, url, timeoutMs));
}

AsyncHttpRequest AsyncHttpRequest::head(const std::string& url, int timeoutMs)
{
    return AsyncHttpRequest(newRequest(HEAD, url, timeoutMs));
}

AsyncHttpRequest AsyncHttpRequest::post(const std::string& url, int timeoutMs)
{
    return AsyncHttpRequest(newRequest(POST, url, timeoutMs));
}

AsyncHttpRequest AsyncHttpRequest::put(const std::string& url, int timeoutMs)
{
    return AsyncHttpRequest(newRequest(PUT, url, timeoutMs));
}

AsyncHttpRequest AsyncHttpRequest::del(const std::string& url, int timeoutMs)
{
    return AsyncHttpRequest(newRequest(DELETE, url, timeoutMs));
}

int AsyncHttpRequest::getMethod() const noexcept
{
    return m_data ? m_data->request.method : GET;
}

void AsyncHttpRequest::setHeader(const std::string& name, const std::string& value)
{
    if (m_data && !m_data->spent)
        m_data->request.setValue(name, value);
}

// Splits at the first colon, so later colons stay in the value: "Host:a:80" gives "Host" and
// "a:80". Blanks after the colon are kept.
void AsyncHttpRequest::addHeader(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
    {
        LANG_LOG("AsyncHttpRequest", lang::log::WARNING, "Ignoring header line without a colon: %s",
                 line.c_str());
        return;
    }
    setHeader(line.substr(0, colon), line.substr(colon + 1));
}

// The map considers "SID" and "sid" the same key, and plain assignment would keep the old key
// text. Hence the old entry is erased before the new one is added.
void AsyncHttpRequest::setCookie(const std::string& name, const std::string& value)
{
    if (!m_data || m_data->spent)
        return;
    // The new spelling of the name replaces the old one.
    m_data->cookies.erase(name);
    m_data->cookies.emplace(name, value);
}

void AsyncHttpRequest::appendBody(const void* data, size_t size)
{
    if (!m_data || m_data->spent)
        return;
    PlatformRequest& request = m_data->request;
    // The flag is set by the first call even if the size is 0, so an empty body differs from no
    // body. Later calls append to the same bytes.
    if (!request.hasBody)
    {
        request.hasBody = true;
        request.body.reserve(size);
    }
    request.body.append(static_cast<const char*>(data), size);
}

void AsyncHttpRequest::onProgress(HttpProgressCallback callback)
{
    if (m_data)
        m_data->onProgress = std::move(callback);
}

void AsyncHttpRequest::onReceive(HttpReceiveCallback callback)
{
    if (m_data)
        m_data->onReceive = std::move(callback);
}

void AsyncHttpRequest::onComplete(HttpCompleteCallback callback)
{
    if (m_data)
        m_data->onComplete = std::move(callback);
}

void AsyncHttpRequest::onFail(HttpFailCallback callback)
{
    if (m_data)
        m_data->onFail = std::move(callback);
}

bool AsyncHttpRequest::isSpent() const noexcept
{
    return !m_data || m_data->spent;
}

double AsyncHttpRequest::getTimeoutInterval() const noexcept
{
    return m_data ? m_data->request.timeoutInterval : 0.0;
}

// An absent header and an empty one both give an empty string. Cookies from setCookie do not show
// up here before execution; getCookieHeader includes them.
std::string AsyncHttpRequest::getHeader(const std::string& name) const
{
    if (!m_data)
        return std::string();
    const std::string* value = m_data->request.value(name);
    return value ? *value : std::string();
}

std::string AsyncHttpRequest::getCookieHeader() const
{
    return m_data ? m_data->cookieHeader() : std::string();
}

std::string urlHost(const std::string& url)
{
    return UrlHost(url);
}

bool isReservedHostName(const std::string& host)
{
    return IsReservedHostName(host);
}

uint64_t getRefusedRequestCount()
{
    return g_refusedRequests.load();
}

HttpTask AsyncHttpRequest::execute(HttpTaskQueue& queue)
{
    if (!m_data || m_data->spent)
    {
        LANG_LOG("AsyncHttpRequest", lang::log::WARNING, "The request was already executed");
        return HttpTask();
    }
    AsyncHttpRequestData& data = *m_data;
    auto task = std::make_shared<HttpTaskImpl>();
    // The cookies must be merged before the request is moved out. Without cookies, a Cookie header
    // set by hand goes out unchanged.
    if (!data.cookies.empty())
        data.request.setValue("Cookie", data.cookieHeader());
    task->request = std::move(data.request);
    task->onProgress = std::move(data.onProgress);
    task->onReceive = std::move(data.onReceive);
    task->onComplete = std::move(data.onComplete);
    task->onFail = std::move(data.onFail);
    task->progress = Progress();
    // A moved-from request has unspecified contents, so a fresh one takes its place for getters
    // called later.
    data.request = PlatformRequest();
    data.cookies.clear();
    data.spent = true;

    HttpTask handle;
    handle.impl = task;
    // Relaxed order is enough, as the counter only has to give different numbers and orders no
    // other data. Refused requests use up an id as well.
    handle.id = g_nextTaskId.fetch_add(1, std::memory_order_relaxed);
    // The URL is read from the task because the request's own copy has just been reset.
    if (isReservedHostName(urlHost(task->request.url)))
    {
        // No server can have this name: the request ends here, as a look-up that found nothing would.
        g_refusedRequests.fetch_add(1);
        const platform::Error error = platform::urlError(platform::UrlErrorCannotFindHost);
        try
        {
            // The callback runs on the calling thread before execute returns, so the caller does
            // not have the handle yet. The mutex is recursive, so code called from here may lock
            // it again on this thread.
            std::lock_guard<std::recursive_mutex> lock(task->mutex);
            if (task->onFail)
                task->onFail(HttpError{error.code, error.description});
        }
        catch (const std::exception& e)
        {
            // A standard exception from the callback is logged and goes no further, so the caller
            // still gets its handle.
            LANG_LOG("AsyncHttpRequest", lang::log::ERROR, "An HTTP callback raised: %s", e.what());
        }
        return handle;
    }
    // The handle already holds its own reference, so the task pointer can be given away here. It
    // must not be used after this line.
    queue.getImpl()->submit(std::move(task));
    return handle;
}

} // namespace net
