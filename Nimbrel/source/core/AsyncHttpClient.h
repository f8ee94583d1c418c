#pragma once
// The process-wide client of asynchronous HTTP calls. An authenticated call checks the session's access
// token, builds the URL from the session's parameters, adds the session's header lines and submits the
// request to the calling service's task queue; a 401 answer is followed by at most one token refresh and
// one resend. Every status reaches the success callback; transport failures reach the error callback.
#include "Nimbrel/source/core/Types.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace net
{
class HttpTaskQueue;
struct HttpResponse;
struct HttpError;
} // namespace net

namespace hxn
{
class IdentitySessionBase;
class Request;
class ServiceRequest;
} // namespace hxn

namespace hxn::core
{

using SuccessCallback = std::function<void(const net::HttpResponse&&)>;
using ErrorCallback = std::function<void(const net::HttpError&&)>;

class NetworkAccessProxyAsync
{
public:
    virtual void del(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers,
                     int timeoutMs, SuccessCallback success, ErrorCallback error) = 0;
    virtual void get(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers,
                     int timeoutMs, SuccessCallback success, ErrorCallback error) = 0;
    virtual void post(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers,
                      const std::string& body, int timeoutMs, SuccessCallback success,
                      ErrorCallback error) = 0;
    virtual void put(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers,
                     const std::string& body, int timeoutMs, SuccessCallback success,
                     ErrorCallback error) = 0;
    virtual void head(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers,
                      int timeoutMs, SuccessCallback success, ErrorCallback error) = 0;
    virtual ~NetworkAccessProxyAsync();
};

// Turns each call into a net::AsyncHttpRequest submitted to the queue.
class CloudNetworkAccessProxyAsync : public NetworkAccessProxyAsync
{
public:
    void del(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers, int timeoutMs,
             SuccessCallback success, ErrorCallback error) override;
    void get(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers, int timeoutMs,
             SuccessCallback success, ErrorCallback error) override;
    void post(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers,
              const std::string& body, int timeoutMs, SuccessCallback success, ErrorCallback error) override;
    void put(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers,
             const std::string& body, int timeoutMs, SuccessCallback success, ErrorCallback error) override;
    void head(net::HttpTaskQueue& queue, const std::string& url, const HeaderLines& headers, int timeoutMs,
              SuccessCallback success, ErrorCallback error) override;
    ~CloudNetworkAccessProxyAsync() override;
};

class AsyncHttpClient
{
public:
    using SessionRef = std::weak_ptr<IdentitySessionBase>;

    static AsyncHttpClient& instance();

    void put(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
             SuccessCallback success, ErrorCallback error, bool quiet);
    void post(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
              SuccessCallback success, ErrorCallback error, bool quiet);
    void get(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
             SuccessCallback success, ErrorCallback error, bool quiet);
    void del(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
             SuccessCallback success, ErrorCallback error, bool quiet);

    // Plain calls: no session, no header lines added, no status treated specially.
    void post(const Request& request, net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error,
              bool quiet);
    void get(const Request& request, net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error,
             bool quiet);
    void head(const Request& request, net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error,
              bool quiet);

    // Logs (WARNING) and throws hxn::Exception "AsyncHttpClient: access token is empty" (-1).
    void checkAccessTokenNotEmpty(IdentitySessionBase& session);

    // Stores the value when above 0, else 30000.
    static void setDefaultTimeout(int timeoutMs);
    static int getDefaultTimeout();
    // The request's own time-out when non-zero, else the default when above 0, else 0.
    static int effectiveTimeout(int requestTimeoutMs);

    // Replaces the proxy calls use; null restores the default. The proxy is not owned.
    void setProxy(NetworkAccessProxyAsync* proxy);

    AsyncHttpClient(const AsyncHttpClient&) = delete;
    AsyncHttpClient& operator=(const AsyncHttpClient&) = delete;
    ~AsyncHttpClient();

    enum class Method
    {
        Get,
        Post,
        Put,
        Del
    };
    // The shared body of the four authenticated calls.
    void sessionCall(Method method, SessionRef session, const ServiceRequest& request,
                     net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error, bool quiet);

private:
    AsyncHttpClient();
    // Builds the request for the session (URL, time-out, header lines) and hands it to the proxy.
    void submit(Method method, IdentitySessionBase& session, const ServiceRequest& request,
                net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error);

    std::unique_ptr<NetworkAccessProxyAsync> m_defaultProxy;
    NetworkAccessProxyAsync* m_proxy;
    std::recursive_mutex m_mutex;
};

} // namespace hxn::core
