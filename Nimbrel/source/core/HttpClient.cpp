/*
 * Carries a service call from the session down to net::HttpRequest and its answer back up.
 * HttpCloudClient checks the token, builds the request and adds the session's header lines;
 * HttpClient picks the proxy method by code; the proxy fills a new net::HttpRequest for that one
 * call. Errors change form on the way up: send turns transport exceptions into hxn::Exception but
 * does not look at the status, which sendWithRetry judges afterwards. A caller that uses
 * HttpClient directly therefore has to check statusCode itself.
 */
#include "Nimbrel/source/core/HttpClient.h"

#include "Nimbrel/source/core/AsyncHttpClient.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/RequestParameters.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Vortel/modules/lang/Log.h"

namespace hxn
{

NetworkAccessProxy::~NetworkAccessProxy() = default;
CloudNetworkAccessProxy::~CloudNetworkAccessProxy() = default;

// Forwards to the virtual overload with two empty handlers, so a derived proxy implements one get
// for both forms.
net::HttpResponse NetworkAccessProxy::get(const std::string& url, const HeaderLines& headers, int timeoutMs)
{
    return get(url, headers, timeoutMs, net::HttpProgressHandler(), net::HttpDataHandler());
}

net::HttpResponse CloudNetworkAccessProxy::get(const std::string& url, const HeaderLines& headers,
                                               int timeoutMs, const net::HttpProgressHandler& progress,
                                               const net::HttpDataHandler& data)
{
    net::HttpRequest request;
    applyHeaderLines(timeoutMs, headers, request);
    // An empty handler is not installed, so a plain get leaves the request's callbacks as they
    // were.
    if (!progress.empty())
        request.setProgressCallback(progress);
    if (!data.empty())
        request.setDataCallback(data);
    return request.get(url);
}

net::HttpResponse CloudNetworkAccessProxy::post(const std::string& url, const std::string& body,
                                                const HeaderLines& headers, int timeoutMs)
{
    net::HttpRequest request;
    applyHeaderLines(timeoutMs, headers, request);
    return request.post(url, body);
}

net::HttpResponse CloudNetworkAccessProxy::put(const std::string& url, const std::string& body,
                                               const HeaderLines& headers, int timeoutMs)
{
    net::HttpRequest request;
    applyHeaderLines(timeoutMs, headers, request);
    return request.put(url, body);
}

net::HttpResponse CloudNetworkAccessProxy::del(const std::string& url, const HeaderLines& headers,
                                               int timeoutMs)
{
    net::HttpRequest request;
    applyHeaderLines(timeoutMs, headers, request);
    return request.del(url);
}

net::HttpResponse CloudNetworkAccessProxy::head(const std::string& url, const HeaderLines& /*headers*/,
                                                int timeoutMs)
{
    net::HttpRequest request;
    applyHeaderLines(timeoutMs, HeaderLines(), request);
    return request.head(url);
}

// m_proxy is a plain pointer to the object m_defaultProxy owns. Members are built in the order of
// declaration, so m_defaultProxy has to stay declared before m_proxy.
HttpClient::HttpClient()
    : m_defaultProxy(std::make_unique<CloudNetworkAccessProxy>()), m_proxy(m_defaultProxy.get())
{
}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::instance()
{
    static HttpClient client;
    return client;
}

net::HttpResponse HttpClient::send(const Request& request, int methodCode,
                                   const net::HttpProgressHandler& progress, const net::HttpDataHandler& data)
{
    const int timeout = core::AsyncHttpClient::effectiveTimeout(request.getTimeout());
    // Read outside the try block, so an exception from getUrl leaves with its own type and text.
    const std::string url = request.getUrl();
    try
    {
        switch (methodCode)
        {
        case GET:
        case GET_QUIET:
            if (!progress.empty() || !data.empty())
                return m_proxy->get(url, request.getHeaders(), timeout, progress, data);
            return m_proxy->get(url, request.getHeaders(), timeout);
        case POST:
        case POST_QUIET:
            return m_proxy->post(url, request.getBody(), request.getHeaders(), timeout);
        case PUT:
            return m_proxy->put(url, request.getBody(), request.getHeaders(), timeout);
        case DELETE:
            return m_proxy->del(url, request.getHeaders(), timeout);
        case HEAD:
            return m_proxy->head(url, request.getHeaders(), timeout);
        default:
            // Nothing is sent; under sendWithRetry the status 0 then raises an exception with code
            // 0.
            return net::HttpResponse();
        }
    }
    catch (const net::HttpRequestException& e)
    {
        throw Exception(std::string("HTTP Exception: ") + e.what());
    }
    catch (const Exception&)
    {
        // An hxn::Exception is also a std::exception: without this clause the next one would wrap
        // it and replace its code with -1.
        throw;
    }
    catch (const std::exception& e)
    {
        throw Exception(std::string("Standard exception: ") + e.what());
    }
}

net::HttpResponse HttpClient::post(const Request& request, bool quiet)
{
    return send(request, quiet ? POST_QUIET : POST);
}

} // namespace hxn

// The client is borrowed, not owned, and must outlive this object.
HttpCloudClient::HttpCloudClient(hxn::HttpClient* client) : m_client(client) {}

void HttpCloudClient::checkAccessTokenNotEmpty(hxn::IdentitySessionBase* session)
{
    if (!session->getAccessTokenString().empty())
        return;
    lang::log::print("HttpCloudClient", "core/HttpCloudClient", "checkAccessTokenNotEmpty", 29,
                     lang::log::WARNING, "Failed to send http request: access token is empty.");
    throw hxn::Exception("HttpCloudClient: access token is empty");
}

// Sends once and, after a 401, at most once more. Example: token A is sent and refused; if the
// session still holds A, it is renewed to B and the request goes out again; if another call has
// already put an unexpired B there, the resend follows without a renewal. A second 401 is raised
// like any other failure.
net::HttpResponse HttpCloudClient::sendWithRetry(hxn::IdentitySessionBase* session,
                                                 const hxn::ServiceRequest& request, int methodCode)
{
    checkAccessTokenNotEmpty(session);
    const hxn::Request built = request.buildUrl(*session);
    auto withHeaders = [&]()
    {
        // Each send starts from the same built request and asks the session for its lines again,
        // so a resend takes the lines as they are after the renewal and does not pile them on the
        // first set.
        hxn::Request copy = built;
        for (const std::string& line : session->getHttpHeaders())
            copy.addHeader(line);
        return copy;
    };
    // Kept from before the send, so that a renewal by another thread in the meantime shows as a
    // different token.
    const std::string sentToken = session->getAccessTokenString();
    net::HttpResponse response = m_client->send(withHeaders(), methodCode);
    if (response.statusCode == 401)
    {
        // A session without the RefreshableSession interface gives null here, and its 401 goes
        // straight to the status check.
        if (auto* refreshable = dynamic_cast<hxn::RefreshableSession*>(session))
        {
            // Renewed only when no other call has renewed the token since this one was sent.
            hxn::AccessToken renewed = refreshable->getAccessToken();
            if (renewed.getToken() == sentToken || renewed.isExpired())
            {
                refreshable->updateAccessToken();
                renewed = refreshable->getAccessToken();
            }
            // Without a new, unexpired token a resend would only repeat the refusal, so the first
            // 401 response stands.
            if (!renewed.isExpired() && renewed.getToken() != sentToken)
                response = m_client->send(withHeaders(), methodCode);
        }
    }
    if (response.statusCode < 200 || response.statusCode > 299)
        throw hxn::Exception(response.body, response.statusCode);
    return response;
}

net::HttpResponse HttpCloudClient::request(hxn::IdentitySessionBase* session,
                                           const hxn::ServiceRequest& request, int methodCode)
{
    return sendWithRetry(session, request, methodCode);
}

net::HttpResponse HttpCloudClient::post(hxn::IdentitySessionBase* session, const hxn::ServiceRequest& request,
                                        bool quiet)
{
    return sendWithRetry(session, request, quiet ? hxn::HttpClient::POST_QUIET : hxn::HttpClient::POST);
}
