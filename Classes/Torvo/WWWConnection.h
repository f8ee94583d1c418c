#pragma once
// The shell's web connections: TorvoWWWConnectionDelegate turns the URL-loading callbacks of
// platform/net into the engine request's callbacks (WWWRequest::On*), answers authentication
// challenges with the credentials taken out of the URL, and can report a redirect instead of following
// it. The WebConnection* functions are the engine's transport, installed by InstallShellWebServices.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/player/web/WWWRequest.h"
#include "platform/net/UrlConnection.h"

class TorvoWWWConnectionDelegate : public net::UrlConnectionDelegate
{
public:
    TorvoWWWConnectionDelegate(const std::string& url, WWWRequest* udata);
    ~TorvoWWWConnectionDelegate() override;

    // Takes user and password out of url; answers the URL without them (query and fragment kept).
    std::string extractUserPassFromUrl(const std::string& url);

    const std::string& url() const { return _url; }
    const std::string& user() const { return _user; }
    const std::string& password() const { return _password; }
    bool manuallyHandleRedirect() const { return _manuallyHandleRedirect; }
    void setManuallyHandleRedirect(bool on) { _manuallyHandleRedirect = on; }
    bool shouldAbort() const { return _shouldAbort.load(); }
    int32_t retryCount() const { return _retryCount; }

    // --- the engine's transport ---
    void setRequest(net::UrlRequest request);
    void send(const void* body, size_t length, bool block);
    bool isDone();
    void wait();
    void abort();
    void cleanup();

    // --- net::UrlConnectionDelegate ---
    bool willRedirect(const net::UrlResponse& redirect, const std::string& target) override;
    void didReceiveResponse(const net::UrlResponse& response) override;
    void didReceiveData(const char* bytes, size_t size) override;
    void didSendBodyData(int64_t totalWritten, int64_t totalExpected) override;
    bool didReceiveChallenge(const net::AuthChallenge& challenge, std::string& user,
                             std::string& password) override;
    void didFail(int code, const std::string& description) override;
    void didFinish() override;

    std::weak_ptr<TorvoWWWConnectionDelegate> self;

private:
    void handleResponse(const net::UrlResponse* response);
    void endRequest();
    void cancelConnection();

    WWWRequest* _udata;
    std::mutex m_RequestMutex; // the condition's lock; guards _request and _hasRequest
    std::condition_variable _condition;
    bool _hasRequest;
    net::UrlRequest _request;
    std::shared_ptr<net::UrlConnection> m_Connection; // the running connection (_connection)
    std::string _url;
    std::string _user, _password;
    // The scheme, host and port the credentials belong to.
    std::string _credentialScheme, _credentialHost;
    int _credentialPort;
    std::string _responseHeader;
    int64_t _status;
    uint64_t _estimatedLength;
    uint64_t _dataRecievd;
    int32_t _retryCount;
    std::atomic<bool> _shouldAbort;
    bool _manuallyHandleRedirect;
};

// The engine's transport entry points.
void* WebConnectionCreate(WWWRequest* request, const char* method, const WWWHeaderMap& headers,
                          const char* url);
void WebConnectionSend(void* connection, const void* body, size_t length, bool block);
bool WebConnectionIsDone(void* connection);
void WebConnectionWait(void* connection);
void WebConnectionAbort(void* connection);
void WebConnectionDestroy(void* connection);

// Installs the transport into the engine, the player loop's web-request step and what a coroutine
// yielding a download needs of it (start-up).
void InstallShellWebServices();
