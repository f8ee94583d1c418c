#pragma once
// platform/net: URL loading for the engine's web requests over libcurl. One easy handle per request, run
// on one of two process-wide pools (web: 5 x the processor count, file: the processor count); certificate
// verification stays on, and only http, https and file URLs are loaded (a redirect leads only to http or
// https). Redirects and authentication challenges are decided by the delegate, so a caller can report a
// redirect instead of following it. The limits of HttpLimits.h hold for every request: a whole-run
// deadline, a body cap, a Content-Length read without overflow, at most kMaxRedirects redirects, and no
// look-up of a reserved host name.
//
// Every delegate call of one connection is made on the pool thread that runs it, under the connection's
// callback lock; cancel() takes the same lock, so once it returns no delegate call runs or will run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace net
{

// Error codes of failed connections (the URL-loading numbering the engine maps to its error kinds).
enum UrlErrorCode : int
{
    kUrlErrorUnknown = -1,
    kUrlErrorCancelled = -999,
    kUrlErrorBadURL = -1000,
    kUrlErrorTimedOut = -1001,
    kUrlErrorUnsupportedURL = -1002,
    kUrlErrorCannotFindHost = -1003,
    kUrlErrorCannotConnectToHost = -1004,
    kUrlErrorNetworkConnectionLost = -1005,
    kUrlErrorHTTPTooManyRedirects = -1007,
    kUrlErrorBadServerResponse = -1011,
    kUrlErrorUserCancelledAuthentication = -1012,
    kUrlErrorUserAuthenticationRequired = -1013,
    kUrlErrorCannotDecodeRawData = -1015,
    kUrlErrorFileDoesNotExist = -1100,
    kUrlErrorDataLengthExceedsMaximum = -1103,
    kUrlErrorSecureConnectionFailed = -1200,
    kUrlErrorServerCertificateUntrusted = -1202,
};

// The response head and body together may not exceed this in header bytes.
constexpr size_t kMaxResponseHeaderBytes = 64 * 1024;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct UrlRequest
{
    std::string method = "GET"; // "GET", "POST", "PUT", "HEAD" or any other token
    std::string url;
    HeaderList headers;
    std::string body;
    bool hasBody = false;
    // Without traffic for this long the request fails with kUrlErrorTimedOut; its whole run, redirects
    // included, may last GetRequestDeadlineFactor() times as long.
    int64_t idleTimeoutMs = 60000;
    // The most body bytes the response may bring (kUrlErrorDataLengthExceedsMaximum past them); 0: the
    // process's GetMaxResponseBodyBytes().
    uint64_t maxBodyBytes = 0;
};

struct UrlResponse
{
    bool isHttp = false; // false for file URLs
    int status = 0;      // 0 without an HTTP response
    std::string url;
    HeaderList headers;          // in arrival order; repeated names joined with ", "
    HeaderList headerLines;      // every field line as it arrived, a repeated name on a line of its own
    int64_t expectedLength = -1; // Content-Length (a file's size), -1 when unknown
};

struct AuthChallenge
{
    std::string scheme; // "http" or "https", lower case
    std::string host;
    int port = 0;
    std::string method;           // "Basic", "Digest", ...
    int previousFailureCount = 0; // challenges answered before this one
};

class UrlConnectionDelegate
{
public:
    virtual ~UrlConnectionDelegate();
    // A redirect response arrived with the absolute target; true follows it (the delegate then sees only
    // the responses that follow), false ends the connection without a further call.
    virtual bool willRedirect(const UrlResponse& redirect, const std::string& target) = 0;
    virtual void didReceiveResponse(const UrlResponse& response) = 0;
    virtual void didReceiveData(const char* bytes, size_t size) = 0;
    virtual void didSendBodyData(int64_t totalWritten, int64_t totalExpected) = 0;
    // True with a user and password answers the challenge; false cancels it (the connection fails with
    // kUrlErrorUserCancelledAuthentication).
    virtual bool didReceiveChallenge(const AuthChallenge& challenge, std::string& user,
                                     std::string& password) = 0;
    virtual void didFail(int code, const std::string& description) = 0;
    virtual void didFinish() = 0;
};

// A hook of the process's URL loading, registered by name and consulted (in name order) on the loading
// thread before a connection's transfer. answer may serve the load itself: the delegate then gets that
// response, the body as one chunk and the end, and nothing goes to the network. Otherwise wrap may put a
// delegate of its own in front of the connection's, to see the network's answer.
class UrlInterceptor
{
public:
    virtual ~UrlInterceptor();
    virtual bool answer(const UrlRequest& request, UrlResponse& response, std::string& body) = 0;
    virtual std::shared_ptr<UrlConnectionDelegate> wrap(const UrlRequest& request,
                                                        std::shared_ptr<UrlConnectionDelegate> delegate) = 0;
};
// Replaces an interceptor of the same name; a null one removes it.
void RegisterUrlInterceptor(const std::string& name, std::shared_ptr<UrlInterceptor> interceptor);
void UnregisterUrlInterceptor(const std::string& name);

class UrlConnection
{
public:
    // The delegate is shared: the pool keeps it while the connection runs.
    UrlConnection(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate);
    ~UrlConnection(); // cancels
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    // Queues the request on the file pool for file URLs, else on the web pool. Once only.
    void start();
    // Stops the transfer; no delegate call runs after this returns. Safe from inside a delegate call.
    void cancel();
    bool isCancelled() const;

    struct State;

private:
    std::shared_ptr<State> m_State;
};

// The PEM file of extra certificate authorities to trust (besides the system's); empty for none.
void SetTrustedCertificateFile(const std::string& path);
std::string GetTrustedCertificateFile();
// Localized lower-case text of an HTTP status ("not found"); "server error" / "client error" /
// "redirected" / "informational" / "success" for codes without their own.
const char* HttpStatusText(int status);
// The concurrency of the two pools.
int WebPoolConcurrency();
int FilePoolConcurrency();

} // namespace net
