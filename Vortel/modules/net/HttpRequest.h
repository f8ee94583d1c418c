#pragma once
// A blocking HTTP request: runs on the process-wide net::AsyncQueue and waits for its response or its
// failure. HTTP error statuses are responses; transport failures and stopped transfers raise
// net::HttpRequestException.
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/net/HttpTypes.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace net
{

class HttpRequestException : public lang::Exception
{
public:
    using lang::Exception::Exception;
    ~HttpRequestException() override;
};

// An object and one of its member functions, or empty. The progress form takes (download total,
// downloaded, upload total, uploaded) and returns true to go on; the data form takes the bytes and
// returns how many it consumed (fewer stops the transfer).
template <class Signature> class MemberCallback;

template <class R, class... Args> class MemberCallback<R(Args...)>
{
public:
    MemberCallback() = default;
    template <class T> MemberCallback(T* object, R (T::*method)(Args...))
    {
        if (object && method)
            m_call = [object, method](Args... args) { return (object->*method)(args...); };
    }
    // Any callable, for callers without an object.
    explicit MemberCallback(std::function<R(Args...)> call) : m_call(std::move(call)) {}

    bool empty() const noexcept { return !m_call; }
    explicit operator bool() const noexcept { return static_cast<bool>(m_call); }
    R operator()(Args... args) const { return m_call(args...); }

private:
    std::function<R(Args...)> m_call;
};

using HttpProgressHandler = MemberCallback<bool(double, double, double, double)>;
using HttpDataHandler = MemberCallback<size_t(const char*, size_t)>;

class HttpRequest : private lang::Object
{
public:
    HttpRequest();
    ~HttpRequest() override;

    // Splits the line at its first colon; the name is lower-cased, the value keeps everything after the
    // colon. A later line of the same name replaces the value. Raises "Malformed header {0}" without a
    // colon.
    void addHeader(const std::string& line);
    void setTimeout(int timeoutMs);
    void setProgressCallback(const HttpProgressHandler& callback);
    void setDataCallback(const HttpDataHandler& callback);

    HttpResponse get(const std::string& url);
    HttpResponse head(const std::string& url);
    HttpResponse del(const std::string& url);
    HttpResponse post(const std::string& url, const std::string& body);
    HttpResponse put(const std::string& url, const std::string& body);

    // Runs the method (0 GET, 1 HEAD, 2 POST, 3 PUT, 4 DELETE) and waits. Raises "HTTP request failed
    // with code {0,d}: {1}" on a failure; code 0 with "Request cancelled" when a callback stopped it.
    HttpResponse execute(int method, const std::string& url, const std::string& body);

    const std::map<std::string, std::string>& getHeaders() const noexcept { return m_headers; }
    int getTimeout() const noexcept { return m_timeout; }

private:
    std::map<std::string, std::string> m_headers;
    int m_timeout;
    HttpProgressHandler m_progress;
    HttpDataHandler m_data;
};

} // namespace net
