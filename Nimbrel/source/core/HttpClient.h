#pragma once
// The blocking side of the client stack: a proxy over net::HttpRequest, the process-wide client that
// sends an hxn::Request by method code, and the cloud client that adds the session (token check, URL,
// header lines, one refresh and resend on 401) and raises for any status outside 200 to 299.
#include "Nimbrel/source/core/Types.h"
#include "Vortel/modules/net/HttpRequest.h"
#include "Vortel/modules/net/HttpTypes.h"

#include <memory>
#include <string>

namespace hxn
{

class IdentitySessionBase;
class Request;
class ServiceRequest;

class NetworkAccessProxy
{
public:
    net::HttpResponse get(const std::string& url, const HeaderLines& headers, int timeoutMs);
    virtual net::HttpResponse get(const std::string& url, const HeaderLines& headers, int timeoutMs,
                                  const net::HttpProgressHandler& progress,
                                  const net::HttpDataHandler& data) = 0;
    virtual net::HttpResponse post(const std::string& url, const std::string& body,
                                   const HeaderLines& headers, int timeoutMs) = 0;
    virtual net::HttpResponse put(const std::string& url, const std::string& body, const HeaderLines& headers,
                                  int timeoutMs) = 0;
    virtual net::HttpResponse del(const std::string& url, const HeaderLines& headers, int timeoutMs) = 0;
    virtual net::HttpResponse head(const std::string& url, const HeaderLines& headers, int timeoutMs) = 0;
    virtual ~NetworkAccessProxy();
};

class CloudNetworkAccessProxy : public NetworkAccessProxy
{
public:
    using NetworkAccessProxy::get;
    net::HttpResponse get(const std::string& url, const HeaderLines& headers, int timeoutMs,
                          const net::HttpProgressHandler& progress,
                          const net::HttpDataHandler& data) override;
    net::HttpResponse post(const std::string& url, const std::string& body, const HeaderLines& headers,
                           int timeoutMs) override;
    net::HttpResponse put(const std::string& url, const std::string& body, const HeaderLines& headers,
                          int timeoutMs) override;
    net::HttpResponse del(const std::string& url, const HeaderLines& headers, int timeoutMs) override;
    // Sends no header lines.
    net::HttpResponse head(const std::string& url, const HeaderLines& headers, int timeoutMs) override;
    ~CloudNetworkAccessProxy() override;
};

class HttpClient
{
public:
    enum MethodCode : int
    {
        GET = 0,
        GET_QUIET = 1,
        POST = 2,
        POST_QUIET = 3,
        PUT = 4,
        DELETE = 5,
        HEAD = 6
    };

    static HttpClient& instance();
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A method code outside 0 to 6 gives an empty response (status 0). Transport failures raise
    // hxn::Exception "HTTP Exception: ..." or "Standard exception: ...".
    net::HttpResponse send(const Request& request, int methodCode,
                           const net::HttpProgressHandler& progress = net::HttpProgressHandler(),
                           const net::HttpDataHandler& data = net::HttpDataHandler());
    net::HttpResponse post(const Request& request, bool quiet);

private:
    HttpClient();
    std::unique_ptr<NetworkAccessProxy> m_defaultProxy;
    NetworkAccessProxy* m_proxy;
};

} // namespace hxn

class HttpCloudClient
{
public:
    explicit HttpCloudClient(hxn::HttpClient* client = &hxn::HttpClient::instance());

    // Blocks until the answer; a final status outside 200 to 299 raises hxn::Exception with the body as
    // message and the status as code.
    net::HttpResponse request(hxn::IdentitySessionBase* session, const hxn::ServiceRequest& request,
                              int methodCode);
    net::HttpResponse post(hxn::IdentitySessionBase* session, const hxn::ServiceRequest& request, bool quiet);
    // Logs (WARNING) and throws hxn::Exception "HttpCloudClient: access token is empty".
    void checkAccessTokenNotEmpty(hxn::IdentitySessionBase* session);

private:
    net::HttpResponse sendWithRetry(hxn::IdentitySessionBase* session, const hxn::ServiceRequest& request,
                                    int methodCode);
    hxn::HttpClient* m_client;
};
