/*
 * Connects the engine's web requests to the platform's URL loading. Create strips credentials from
 * the URL and stores the request, send starts a connection, and the connection's callbacks pass
 * status, headers and data on to the engine request. The flag _hasRequest, guarded by
 * m_RequestMutex, is the one sign of a request in progress: setRequest raises it, and finish,
 * failure, abort, a reported redirect or cleanup lowers it and wakes the waiters. Calls into the
 * connection are made outside that mutex, because the callbacks take it themselves.
 */
#include "Classes/Torvo/WWWConnection.h"

#include <cstdio>
#include <strings.h>

#include "Classes/DeviceSettings.h"
#include "Classes/DeviceState.h"
#include "Classes/Sensors.h"
#include "Classes/ShellSystemBindings.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/WWW.h"
#include "engine/player/web/HardwareStatistics.h"
#include "engine/scripting/YieldedOperation.h"

namespace
{
// The parts of a URL the delegate needs: scheme, user info, host, port and the rest.
struct UrlParts
{
    bool valid = false;
    std::string scheme;
    std::string userInfo;
    bool hasUserInfo = false;
    std::string host;
    std::string port; // decimal text, empty without one
    std::string rest; // path, query and fragment as given
};

UrlParts SplitUrl(const std::string& url)
{
    UrlParts p;
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return p;
    p.scheme = url.substr(0, schemeEnd);
    const size_t authorityBegin = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityBegin);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    std::string authority = url.substr(authorityBegin, authorityEnd - authorityBegin);
    p.rest = url.substr(authorityEnd);
    // The last '@' ends the user info, so an unescaped '@' inside a password stays part of the
    // password.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        p.hasUserInfo = true;
        p.userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
    }
    // A bracketed IPv6 host contains colons of its own, so there only a colon right after ']'
    // starts the port: "[::1]:8080" gives host "[::1]" and port "8080".
    size_t portColon = std::string::npos;
    if (!authority.empty() && authority[0] == '[')
    {
        const size_t close = authority.find(']');
        if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
            portColon = close + 1;
    }
    else
        portColon = authority.rfind(':');
    if (portColon != std::string::npos)
    {
        p.port = authority.substr(portColon + 1);
        authority = authority.substr(0, portColon);
    }
    p.host = authority;
    p.valid = true;
    return p;
}

// Replaces each '%' followed by two hex digits with that byte, so "%41b" becomes "Ab". A '%'
// without two hex digits after it, as in "5%" or "%4", is copied unchanged.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() + 0 && isxdigit((unsigned char)text[i + 1]) &&
            isxdigit((unsigned char)text[i + 2]))
        {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// Gives 0 for a scheme other than http and https, in whatever letter case the scheme comes.
int DefaultPort(const std::string& scheme)
{
    if (strcasecmp(scheme.c_str(), "https") == 0)
        return 443;
    if (strcasecmp(scheme.c_str(), "http") == 0)
        return 80;
    return 0;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(tolower((unsigned char)c));
    return s;
}

// The handle the engine holds: one reference to the delegate.
struct ConnectionHandle
{
    std::shared_ptr<TorvoWWWConnectionDelegate> delegate;
};

TorvoWWWConnectionDelegate* DelegateOf(void* connection)
{
    return static_cast<ConnectionHandle*>(connection)->delegate.get();
}
} // namespace

TorvoWWWConnectionDelegate::TorvoWWWConnectionDelegate(const std::string& url, WWWRequest* udata)
    : _udata(udata), _hasRequest(false), _credentialPort(0), _status(200), _estimatedLength(0),
      _dataRecievd(0), _retryCount(0), _shouldAbort(false), _manuallyHandleRedirect(false)
{
    const UrlParts parts = SplitUrl(url);
    _url = parts.valid && parts.hasUserInfo ? extractUserPassFromUrl(url) : url;
    if (parts.valid && strcasecmp(parts.scheme.c_str(), "http") == 0)
        LogConsolePrintf("You are using download over http. Currently torvo adds NSAllowsArbitraryLoads to "
                         "Info.plist to simplify transition, but it will be removed soon. Please consider "
                         "updating to https.\n");
}

TorvoWWWConnectionDelegate::~TorvoWWWConnectionDelegate() = default;

// The user info is split at its first colon before decoding, so an escaped colon does not split
// it: "a%3Ab:c" gives user "a:b" and password "c". Without a colon the whole text is the user and
// the password is empty.
std::string TorvoWWWConnectionDelegate::extractUserPassFromUrl(const std::string& url)
{
    const UrlParts parts = SplitUrl(url);
    if (!parts.valid || !parts.hasUserInfo)
        return url;
    const size_t colon = parts.userInfo.find(':');
    _user = PercentDecode(parts.userInfo.substr(0, colon));
    _password = colon == std::string::npos ? std::string() : PercentDecode(parts.userInfo.substr(colon + 1));
    _credentialScheme = Lower(parts.scheme);
    _credentialHost = Lower(parts.host);
    // The default port is filled in so that a URL without a port can be compared with a
    // challenge's numeric port: https gives 443.
    _credentialPort = parts.port.empty() ? DefaultPort(parts.scheme) : atoi(parts.port.c_str());
    // Only the user info goes: port, path, query and fragment stay.
    return parts.scheme + "://" + parts.host + (parts.port.empty() ? "" : ":" + parts.port) + parts.rest;
}

// From here isDone answers false, even before send has started a connection.
void TorvoWWWConnectionDelegate::setRequest(net::UrlRequest request)
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    _request = std::move(request);
    _hasRequest = true;
}

// Does nothing unless setRequest came first and the request has not ended since, so a send after
// an abort starts no connection. A blocking send also switches to reporting redirects, and returns
// once the request has ended.
void TorvoWWWConnectionDelegate::send(const void* body, size_t length, bool block)
{
    std::shared_ptr<net::UrlConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        if (!_hasRequest)
            return;
        if (body != nullptr && length > 0)
        {
            _request.body.assign(static_cast<const char*>(body), length);
            _request.hasBody = true;
        }
        if (block)
            _manuallyHandleRedirect = true;
        // self is a weak reference because a strong one would make the delegate own itself and
        // never be freed.
        connection = std::make_shared<net::UrlConnection>(_request, self.lock());
        m_Connection = connection;
    }
    // Started after the lock is released: endRequest locks the same non-recursive mutex, so a
    // callback made on this thread inside start would otherwise deadlock.
    connection->start();
    if (block)
        wait();
}

bool TorvoWWWConnectionDelegate::isDone()
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    return !_hasRequest;
}

// Returns at once when the request has already ended or none was set. The predicate also covers
// spurious wake-ups.
void TorvoWWWConnectionDelegate::wait()
{
    std::unique_lock<std::mutex> lock(m_RequestMutex);
    _condition.wait(lock, [this] { return !_hasRequest; });
}

// The flag changes under the mutex, so a waiter cannot miss the wake-up between testing the flag
// and going to sleep. Calling it again is harmless.
void TorvoWWWConnectionDelegate::endRequest()
{
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        _hasRequest = false;
    }
    _condition.notify_all();
}

// The local reference keeps the connection alive during cancel even if cleanup drops m_Connection
// meanwhile.
void TorvoWWWConnectionDelegate::cancelConnection()
{
    std::shared_ptr<net::UrlConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        connection = m_Connection;
    }
    if (connection != nullptr)
        connection->cancel();
}

// The flag stays set, so a response or data callback that arrives after the cancel is dropped.
// This path itself reports neither an error nor a finish to the engine request.
void TorvoWWWConnectionDelegate::abort()
{
    cancelConnection();
    _shouldAbort.store(true);
    endRequest();
}

// Unlike abort, this also gives up m_Connection, so a later cancelConnection finds nothing to
// cancel.
void TorvoWWWConnectionDelegate::cleanup()
{
    std::shared_ptr<net::UrlConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        connection = std::move(m_Connection);
        _hasRequest = false;
    }
    if (connection != nullptr)
        connection->cancel();
    _condition.notify_all();
}

// A response that is not HTTP is reported with status 200 and a null header. For HTTP the header
// text starts with a status line, followed by the fields in arrival order.
void TorvoWWWConnectionDelegate::handleResponse(const net::UrlResponse* response)
{
    if (_shouldAbort.load())
    {
        endRequest();
        cancelConnection();
        return;
    }
    _status = 200;
    std::string header;
    const bool http = response != nullptr && response->isHttp;
    if (http)
    {
        _status = response->status;
        header.reserve(1024);
        char line[128];
        snprintf(line, sizeof line, "Status: HTTP/1.1 %d %s\n", int(_status),
                 net::HttpStatusText(int(_status)));
        header += line;
        // One line per field as it arrived: the engine's header map joins repeated names itself (with
        // ",", where the connection's joined list has ", ").
        for (const auto& [name, value] : response->headerLines)
            header += name + ": " + value + "\n";
        // The length of a 3xx body is ignored: a 302 with 150 bytes gives 0, while a 200 or a 404
        // with 150 gives 150. An unknown or zero length gives 0 too.
        _estimatedLength = response->expectedLength >= 1 && (_status < 300 || _status > 399)
                               ? uint64_t(response->expectedLength)
                               : 0;
        _dataRecievd = 0;
        // An HTTP error is reported first, but the response is still passed on below.
        if (_status >= 400)
            WWWRequest::OnError(_udata, _status, net::HttpStatusText(int(_status)));
    }
    _responseHeader = header;
    WWWRequest::OnResponse(_udata, _status, _estimatedLength, http ? _responseHeader.c_str() : nullptr);
}

// Returning true lets the connection follow the redirect. In manual mode the redirect itself
// becomes the response, with Location set to target in both header lists, and the request ends
// there.
bool TorvoWWWConnectionDelegate::willRedirect(const net::UrlResponse& redirect, const std::string& target)
{
    if (!_manuallyHandleRedirect)
        return true;
    net::UrlResponse copy = redirect;
    if (copy.isHttp)
        for (net::HeaderList* list : {&copy.headers, &copy.headerLines})
        {
            bool replaced = false;
            for (auto& [name, value] : *list)
                if (strcasecmp(name.c_str(), "Location") == 0)
                {
                    value = target;
                    replaced = true;
                }
            if (!replaced)
                list->emplace_back("Location", target);
        }
    handleResponse(&copy);
    endRequest();
    cancelConnection();
    return false;
}

void TorvoWWWConnectionDelegate::didReceiveResponse(const net::UrlResponse& response)
{
    handleResponse(&response);
}

void TorvoWWWConnectionDelegate::didReceiveData(const char* bytes, size_t size)
{
    if (_shouldAbort.load())
    {
        endRequest();
        cancelConnection();
        return;
    }
    _dataRecievd += size;
    WWWRequest::OnReceivedData(_udata, bytes, size, _estimatedLength);
}

void TorvoWWWConnectionDelegate::didSendBodyData(int64_t totalWritten, int64_t totalExpected)
{
    WWWRequest::OnSentBodyData(_udata, uint64_t(totalWritten), uint64_t(totalExpected));
}

bool TorvoWWWConnectionDelegate::didReceiveChallenge(const net::AuthChallenge& challenge, std::string& user,
                                                     std::string& password)
{
    const int32_t attempts = _retryCount++;
    // The URL's credentials answer the first challenge only, only from the server they were given for,
    // and never in clear over plain http.
    if (attempts != 0 || _user.empty() || _password.empty())
        return false;
    if (challenge.scheme != "https" || _credentialScheme != "https" ||
        Lower(challenge.host) != _credentialHost || challenge.port != _credentialPort)
        return false;
    user = _user;
    password = _password;
    return true;
}

// The engine callbacks run before endRequest, so a thread blocked in wait continues only after the
// request has been told of the error and the finish.
void TorvoWWWConnectionDelegate::didFail(int code, const std::string& description)
{
    WWWRequest::OnError(_udata, code, description.c_str());
    WWWRequest::OnFinished(_udata);
    endRequest();
}

void TorvoWWWConnectionDelegate::didFinish()
{
    WWWRequest::OnFinished(_udata);
    endRequest();
}

void* WebConnectionCreate(WWWRequest* request, const char* method, const WWWHeaderMap& headers,
                          const char* url)
{
    auto* handle = new ConnectionHandle;
    handle->delegate = std::make_shared<TorvoWWWConnectionDelegate>(url != nullptr ? url : "", request);
    // Needed before send, which hands the connection a shared reference obtained from self.
    handle->delegate->self = handle->delegate;
    net::UrlRequest r;
    r.method = method != nullptr ? method : "GET";
    r.url = handle->delegate->url();
    for (const auto& [name, value] : headers)
        r.headers.emplace_back(name, value);
    handle->delegate->setRequest(std::move(r));
    return handle;
}

void WebConnectionSend(void* connection, const void* body, size_t length, bool block)
{
    DelegateOf(connection)->send(body, length, block);
}

bool WebConnectionIsDone(void* connection)
{
    return DelegateOf(connection)->isDone();
}

void WebConnectionWait(void* connection)
{
    DelegateOf(connection)->wait();
}

void WebConnectionAbort(void* connection)
{
    DelegateOf(connection)->abort();
}

// Cleanup comes first because deleting the handle drops just its own reference: the delegate lives
// on while something else shares it.
void WebConnectionDestroy(void* connection)
{
    auto* handle = static_cast<ConnectionHandle*>(connection);
    handle->delegate->cleanup();
    delete handle;
}

void InstallShellWebServices()
{
    // Static because the engine is given the table's address, not a local that would be gone after
    // this call.
    static const WebTransportFunctions s_Transport = {
        &WebConnectionCreate, &WebConnectionSend,  &WebConnectionIsDone,
        &WebConnectionWait,   &WebConnectionAbort, &WebConnectionDestroy,
    };
    SetWebTransport(&s_Transport);
    InstallWebRequestPlayerLoopStep();
    // A coroutine that yields a script-side WWW waits until its download is done, holding a reference.
    SetYieldedDownloadFunctions(&GetDownloadYieldFunctions());
    // The once-per-installation hardware report posts after graphics initialisation, with the device's
    // answers of the shell.
    HardwareStatistics::DeviceFacts facts;
    facts.vendorIdentifier = &DeviceVendorIdentifier;
    facts.systemName = &DeviceSystemName;
    facts.systemVersion = &DeviceSystemVersion;
    facts.machine = &DeviceMachine;
    facts.gyroscopeAvailable = &IsGyroAvailable;
    facts.headingAvailable = &HeadingAvailable;
    facts.multipleTouchEnabled = &IsMultipleTouchEnabled;
    facts.pressureTouchAvailable = &IsForceTouchAvailable;
    HardwareStatistics::SetDeviceFacts(facts);
    HardwareStatistics::RegisterReport();
}
