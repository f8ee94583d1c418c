#include "Nimbrel/source/core/AsyncHttpClient.h"

#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"

#include <atomic>
#include <exception>

namespace hxn::core
{

namespace
{

std::atomic<int> g_defaultTimeout{0};

void submitTask(net::AsyncHttpRequest request, net::HttpTaskQueue& queue, const HeaderLines& headers,
                const std::string* body, SuccessCallback success, ErrorCallback error)
{
    for (const std::string& line : headers)
        request.addHeader(line);
    if (body)
        request.appendBody(*body);
    request.onComplete(
        [success = std::move(success)](net::HttpResponse&& response)
        {
            if (success)
                success(std::move(response));
        });
    request.onFail(
        [error = std::move(error)](net::HttpError&& failure)
        {
            if (error)
                error(std::move(failure));
        });
    request.execute(queue);
}

} // namespace

NetworkAccessProxyAsync::~NetworkAccessProxyAsync() = default;
CloudNetworkAccessProxyAsync::~CloudNetworkAccessProxyAsync() = default;

void CloudNetworkAccessProxyAsync::del(net::HttpTaskQueue& queue, const std::string& url,
                                       const HeaderLines& headers, int timeoutMs, SuccessCallback success,
                                       ErrorCallback error)
{
    submitTask(net::AsyncHttpRequest::del(url, timeoutMs), queue, headers, nullptr, std::move(success),
               std::move(error));
}

void CloudNetworkAccessProxyAsync::get(net::HttpTaskQueue& queue, const std::string& url,
                                       const HeaderLines& headers, int timeoutMs, SuccessCallback success,
                                       ErrorCallback error)
{
    submitTask(net::AsyncHttpRequest::get(url, timeoutMs), queue, headers, nullptr, std::move(success),
               std::move(error));
}

void CloudNetworkAccessProxyAsync::post(net::HttpTaskQueue& queue, const std::string& url,
                                        const HeaderLines& headers, const std::string& body, int timeoutMs,
                                        SuccessCallback success, ErrorCallback error)
{
    submitTask(net::AsyncHttpRequest::post(url, timeoutMs), queue, headers, &body, std::move(success),
               std::move(error));
}

void CloudNetworkAccessProxyAsync::put(net::HttpTaskQueue& queue, const std::string& url,
                                       const HeaderLines& headers, const std::string& body, int timeoutMs,
                                       SuccessCallback success, ErrorCallback error)
{
    submitTask(net::AsyncHttpRequest::put(url, timeoutMs), queue, headers, &body, std::move(success),
               std::move(error));
}

void CloudNetworkAccessProxyAsync::head(net::HttpTaskQueue& queue, const std::string& url,
                                        const HeaderLines& headers, int timeoutMs, SuccessCallback success,
                                        ErrorCallback error)
{
    submitTask(net::AsyncHttpRequest::head(url, timeoutMs), queue, headers, nullptr, std::move(success),
               std::move(error));
}

AsyncHttpClient::AsyncHttpClient()
    : m_defaultProxy(std::make_unique<CloudNetworkAccessProxyAsync>()), m_proxy(m_defaultProxy.get())
{
}

AsyncHttpClient::~AsyncHttpClient() = default;

AsyncHttpClient& AsyncHttpClient::instance()
{
    static AsyncHttpClient client;
    return client;
}

void AsyncHttpClient::setDefaultTimeout(int timeoutMs)
{
    g_defaultTimeout.store(timeoutMs > 0 ? timeoutMs : 30000);
}

int AsyncHttpClient::getDefaultTimeout()
{
    return g_defaultTimeout.load();
}

int AsyncHttpClient::effectiveTimeout(int requestTimeoutMs)
{
    if (requestTimeoutMs != 0)
        return requestTimeoutMs;
    const int fallback = g_defaultTimeout.load();
    return fallback > 0 ? fallback : 0;
}

void AsyncHttpClient::setProxy(NetworkAccessProxyAsync* proxy)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxy = proxy ? proxy : m_defaultProxy.get();
}

void AsyncHttpClient::checkAccessTokenNotEmpty(IdentitySessionBase& session)
{
    if (!session.getAccessTokenString().empty())
        return;
    lang::log::print("AsyncHttpClient", "core/AsyncHttpClient", "checkAccessTokenNotEmpty", 111,
                     lang::log::WARNING, "Failed to send http request: access token is empty.");
    throw Exception("AsyncHttpClient: access token is empty", -1);
}

void AsyncHttpClient::submit(Method method, IdentitySessionBase& session, const ServiceRequest& request,
                             net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error)
{
    Request built = request.buildUrl(session);
    const int timeout = effectiveTimeout(built.getTimeout());
    for (const std::string& line : session.getHttpHeaders())
        built.addHeader(line);
    const std::string url = built.getUrl();
    switch (method)
    {
    case Method::Get:
        m_proxy->get(queue, url, built.getHeaders(), timeout, std::move(success), std::move(error));
        break;
    case Method::Del:
        m_proxy->del(queue, url, built.getHeaders(), timeout, std::move(success), std::move(error));
        break;
    case Method::Post:
        m_proxy->post(queue, url, built.getHeaders(), built.getBody(), timeout, std::move(success),
                      std::move(error));
        break;
    case Method::Put:
        m_proxy->put(queue, url, built.getHeaders(), built.getBody(), timeout, std::move(success),
                     std::move(error));
        break;
    }
}

void AsyncHttpClient::sessionCall(Method method, SessionRef session, const ServiceRequest& request,
                                  net::HttpTaskQueue& queue, SuccessCallback success, ErrorCallback error,
                                  bool /*quiet*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::shared_ptr<IdentitySessionBase> live = session.lock();
    if (!live)
        return;
    checkAccessTokenNotEmpty(*live);

    // The retry wrapper: one refresh and one resend on 401, then the caller's own callbacks.
    // The token the request carries: a 401 answered after another call already renewed it is resent
    // with the new one, without a renewal of its own that would invalidate the other call's token.
    const std::string sentToken = live->getAccessTokenString();
    SuccessCallback retry = [this, method, session, request, &queue, success, error,
                             sentToken](const net::HttpResponse&& response)
    {
        if (response.statusCode != 401)
        {
            if (success)
                success(std::move(response));
            return;
        }
        std::shared_ptr<IdentitySessionBase> current = session.lock();
        auto* refreshable = current ? dynamic_cast<RefreshableSession*>(current.get()) : nullptr;
        if (!refreshable)
        {
            if (success)
                success(std::move(response));
            return;
        }
        try
        {
            AccessToken renewed = refreshable->getAccessToken();
            if (renewed.getToken() == sentToken || renewed.isExpired())
            {
                refreshable->updateAccessToken();
                renewed = refreshable->getAccessToken();
            }
            // A renewal that failed or timed out leaves the old token: resending it would only repeat
            // the 401, so the caller gets this one.
            if (renewed.isExpired() || renewed.getToken() == sentToken)
            {
                if (success)
                    success(std::move(response));
                return;
            }
            std::lock_guard<std::recursive_mutex> again(m_mutex);
            submit(method, *current, request, queue, success, error);
        }
        catch (const std::exception&)
        {
            if (success)
                success(std::move(response));
        }
    };
    submit(method, *live, request, queue, std::move(retry), std::move(error));
}

void AsyncHttpClient::put(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
                          SuccessCallback success, ErrorCallback error, bool quiet)
{
    sessionCall(Method::Put, std::move(session), request, queue, std::move(success), std::move(error), quiet);
}

void AsyncHttpClient::post(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
                           SuccessCallback success, ErrorCallback error, bool quiet)
{
    sessionCall(Method::Post, std::move(session), request, queue, std::move(success), std::move(error),
                quiet);
}

void AsyncHttpClient::get(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
                          SuccessCallback success, ErrorCallback error, bool quiet)
{
    sessionCall(Method::Get, std::move(session), request, queue, std::move(success), std::move(error), quiet);
}

void AsyncHttpClient::del(SessionRef session, const ServiceRequest& request, net::HttpTaskQueue& queue,
                          SuccessCallback success, ErrorCallback error, bool quiet)
{
    sessionCall(Method::Del, std::move(session), request, queue, std::move(success), std::move(error), quiet);
}

void AsyncHttpClient::post(const Request& request, net::HttpTaskQueue& queue, SuccessCallback success,
                           ErrorCallback error, bool /*quiet*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxy->post(queue, request.getUrl(), request.getHeaders(), request.getBody(),
                  effectiveTimeout(request.getTimeout()), std::move(success), std::move(error));
}

void AsyncHttpClient::get(const Request& request, net::HttpTaskQueue& queue, SuccessCallback success,
                          ErrorCallback error, bool /*quiet*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxy->get(queue, request.getUrl(), request.getHeaders(), effectiveTimeout(request.getTimeout()),
                 std::move(success), std::move(error));
}

void AsyncHttpClient::head(const Request& request, net::HttpTaskQueue& queue, SuccessCallback success,
                           ErrorCallback error, bool /*quiet*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_proxy->head(queue, request.getUrl(), request.getHeaders(), effectiveTimeout(request.getTimeout()),
                  std::move(success), std::move(error));
}

} // namespace hxn::core
