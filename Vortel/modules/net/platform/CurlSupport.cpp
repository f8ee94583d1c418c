/*
 * Turns a failed libcurl transfer into an Error with a URL-loading code and its text, and reads
 * status lines and curl's cookie lines. errorForCurlResult picks the code, asking certificateError
 * when curl rejected the peer, and urlError adds the description. For cookies, parseCurlCookieLine
 * fills a Cookie and its tail-match flag, and cookieMatchesUrl takes both to decide whether a
 * request carries the cookie. The functions share no changing state, so results depend on the
 * arguments alone.
 */
#include "Vortel/modules/net/platform/CurlSupport.h"
#include "platform/net/HttpLimits.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace net::platform
{

std::string urlErrorDescription(int code)
{
    switch (code)
    {
    case UrlErrorCancelled:
        return "cancelled";
    case UrlErrorBadURL:
        return "bad URL";
    case UrlErrorTimedOut:
        return "The request timed out.";
    case UrlErrorUnsupportedURL:
        return "unsupported URL";
    case UrlErrorCannotFindHost:
        return "A server with the specified hostname could not be found.";
    case UrlErrorCannotConnectToHost:
        return "Could not connect to the server.";
    case UrlErrorNetworkConnectionLost:
        return "The network connection was lost.";
    case UrlErrorHTTPTooManyRedirects:
        return "too many HTTP redirects";
    case UrlErrorNotConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case UrlErrorBadServerResponse:
        return "bad server response";
    case UrlErrorCannotDecodeRawData:
        return "cannot decode raw data";
    case UrlErrorDataLengthExceedsMaximum:
        return "resource exceeds maximum size";
    case UrlErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case UrlErrorServerCertificateHasBadDate:
        return "The certificate for this server has expired.";
    case UrlErrorServerCertificateUntrusted:
        return "The certificate for this server is invalid.";
    case UrlErrorServerCertificateHasUnknownRoot:
        return "The certificate for this server was signed by an unknown certifying authority.";
    case UrlErrorServerCertificateNotYetValid:
        return "The certificate for this server is not yet valid.";
    // UrlErrorUnknown has no case of its own and lands here, as does a number outside the enum,
    // such as 0.
    default:
        return "unknown error";
    }
}

Error urlError(int code)
{
    return Error{code, urlErrorDescription(code)};
}

namespace
{

// Splits curl's single "peer failed verification" result by OpenSSL's reason. A host name mismatch
// can leave verifyResult at X509_V_OK, because the chain itself was fine; the default still
// reports it as untrusted.
int certificateError(long verifyResult)
{
    switch (verifyResult)
    {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return UrlErrorServerCertificateHasBadDate;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return UrlErrorServerCertificateNotYetValid;
    // In these five cases the chain does not lead to a root the client knows, self-signed
    // certificates included.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return UrlErrorServerCertificateHasUnknownRoot;
    default:
        return UrlErrorServerCertificateUntrusted; // a bad signature, a name mismatch, ...
    }
}

} // namespace

// Meant for failures only: CURLE_OK has no case and would come out as UrlErrorUnknown.
Error errorForCurlResult(int curlCode, long osErrno, long verifyResult, bool requestSent, bool statusRead)
{
    switch (static_cast<CURLcode>(curlCode))
    {
    // Before the request is sent, the URL's own scheme is at fault (-1002). Once it is sent and no
    // status has come, curl has refused the answer's protocol (-1011).
    case CURLE_UNSUPPORTED_PROTOCOL:
        // After a status was read, this is a redirect to a refused scheme.
        return urlError(requestSent && !statusRead ? UrlErrorBadServerResponse : UrlErrorUnsupportedURL);
    case CURLE_OUT_OF_MEMORY:
        return urlError(requestSent ? UrlErrorBadServerResponse : UrlErrorUnknown);
    case CURLE_NOT_BUILT_IN:
        return urlError(UrlErrorUnsupportedURL);
    case CURLE_URL_MALFORMAT:
        return urlError(UrlErrorBadURL);
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return urlError(UrlErrorCannotFindHost);
    case CURLE_COULDNT_CONNECT:
        // The system error counts only here: ENETUNREACH gives -1009, while ECONNREFUSED gives
        // -1004.
        return urlError(osErrno == ENETUNREACH || osErrno == ENETDOWN ? UrlErrorNotConnectedToInternet
                                                                      : UrlErrorCannotConnectToHost);
    case CURLE_WEIRD_SERVER_REPLY:
        return urlError(UrlErrorBadServerResponse);
    // In these cases the exchange broke off after a connection existed, so they share one code
    // whatever the HTTP version.
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return urlError(UrlErrorNetworkConnectionLost);
    case CURLE_OPERATION_TIMEDOUT:
        return urlError(UrlErrorTimedOut);
    case CURLE_ABORTED_BY_CALLBACK:
        return urlError(UrlErrorCancelled);
    case CURLE_TOO_MANY_REDIRECTS:
        return urlError(UrlErrorHTTPTooManyRedirects);
    case CURLE_PEER_FAILED_VERIFICATION:
        return urlError(certificateError(verifyResult));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return urlError(UrlErrorSecureConnectionFailed);
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return urlError(UrlErrorServerCertificateUntrusted);
    case CURLE_BAD_CONTENT_ENCODING:
        return urlError(UrlErrorCannotDecodeRawData);
    case CURLE_FILESIZE_EXCEEDED:
        return urlError(UrlErrorDataLengthExceedsMaximum);
    default:
        return urlError(UrlErrorUnknown);
    }
}

// In "HTTP/1.1 200 OK" the space is at 8, the digits are at 9 to 11 and the character at 12 must
// be a space. Pass the line without its line ending: "HTTP/1.1 200" followed by a carriage return
// is refused.
bool isStatusLine(const std::string& line)
{
    if (line.compare(0, 5, "HTTP/") != 0)
        return false;
    const size_t space = line.find(' ', 5);
    if (space == std::string::npos || space == 5)
        return false;
    for (size_t i = 5; i < space; ++i)
        if (!((line[i] >= '0' && line[i] <= '9') || line[i] == '.'))
            return false;
    const size_t code = space + 1;
    // This length check keeps the digit loop in range. The last test then rejects a fourth digit,
    // as in "HTTP/1.1 2000".
    if (line.size() < code + 3)
        return false;
    for (size_t i = code; i < code + 3; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return line.size() == code + 3 || line[code + 3] == ' ';
}

bool parseContentLength(const std::string& text, uint64_t& out)
{
    return ParseContentLength(text, out);
}

namespace
{

// Empty fields are kept, also after a trailing tab, so a cookie with an empty value still yields
// seven fields and positions never shift.
std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares the rest of a from aFrom with the whole of b, ignoring case. aFrom must not exceed
// a.size(), or the unsigned subtraction wraps.
bool equalHost(const std::string& a, size_t aFrom, const std::string& b)
{
    if (a.size() - aFrom != b.size())
        return false;
    for (size_t i = 0; i < b.size(); ++i)
        if (lower(a[aFrom + i]) != lower(b[i]))
            return false;
    return true;
}

} // namespace

// The outputs are written only once the line has passed its checks; on false they keep their old
// values.
bool parseCurlCookieLine(const std::string& line, Cookie& cookie, bool& tailMatch)
{
    static const std::string kHttpOnly = "#HttpOnly_";
    std::string text = line;
    // The prefix must be tested before the comment mark, since both begin with "#":
    // "#HttpOnly_example.com" becomes "example.com", while "# note" is refused.
    if (text.compare(0, kHttpOnly.size(), kHttpOnly) == 0)
        text.erase(0, kHttpOnly.size());
    else if (!text.empty() && text[0] == '#')
        return false;
    std::vector<std::string> fields = splitTabs(text);
    if (fields.size() < 7 || fields[0].empty())
        return false;
    cookie.domain = fields[0];
    tailMatch = fields[1] == "TRUE";
    cookie.path = fields[2].empty() ? "/" : fields[2];
    cookie.secure = fields[3] == "TRUE";
    // Text without a number reads as 0 and a negative time is raised to 0; cookieMatchesUrl never
    // expires either.
    cookie.expires = std::strtod(fields[4].c_str(), nullptr);
    if (cookie.expires < 0)
        cookie.expires = 0;
    cookie.name = fields[5];
    cookie.value = fields[6];
    return true;
}

// The scheme must be in lower case, the path must come without a query, and cookie.path must not
// be empty, because back() is called on it. parseCurlCookieLine ensures the last by storing "/"
// for an empty path.
bool cookieMatchesUrl(const Cookie& cookie, bool tailMatch, const std::string& scheme,
                      const std::string& host, const std::string& path, double now)
{
    if (cookie.secure && scheme != "https")
        return false;
    if (cookie.expires > 0 && cookie.expires <= now)
        return false;
    // Without its leading dot, ".example.com" also matches the host "example.com" itself.
    const std::string domain =
        !cookie.domain.empty() && cookie.domain[0] == '.' ? cookie.domain.substr(1) : cookie.domain;
    bool hostMatches = equalHost(host, 0, domain);
    if (!hostMatches && tailMatch && host.size() > domain.size() + 1)
    {
        const size_t from = host.size() - domain.size();
        hostMatches = host[from - 1] == '.' && equalHost(host, from, domain);
    }
    if (!hostMatches)
        return false;
    const std::string requestPath = path.empty() ? "/" : path;
    const std::string& cookiePath = cookie.path;
    if (requestPath == cookiePath)
        return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    // The request path is longer than the cookie path here, so the index is valid. The cookie path
    // "/docs" covers "/docs/a" but not "/docsets".
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

} // namespace net::platform
