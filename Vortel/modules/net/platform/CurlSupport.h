#pragma once
// Private to the net module: the pure parts of the libcurl layer, kept apart so tests can check them:
// the mapping of curl results to URL-loading errors, and the reading of curl's cookie list.
#include "Vortel/modules/net/platform/UrlSession.h"

#include <cstdint>
#include <string>

namespace net::platform
{

// URL-loading error codes.
enum UrlError : int
{
    UrlErrorUnknown = -1,
    UrlErrorCancelled = -999,
    UrlErrorBadURL = -1000,
    UrlErrorTimedOut = -1001,
    UrlErrorUnsupportedURL = -1002,
    UrlErrorCannotFindHost = -1003,
    UrlErrorCannotConnectToHost = -1004,
    UrlErrorNetworkConnectionLost = -1005,
    UrlErrorHTTPTooManyRedirects = -1007,
    UrlErrorNotConnectedToInternet = -1009,
    UrlErrorBadServerResponse = -1011,
    UrlErrorCannotDecodeRawData = -1015,
    UrlErrorDataLengthExceedsMaximum = -1103,
    UrlErrorSecureConnectionFailed = -1200,
    UrlErrorServerCertificateHasBadDate = -1201,
    UrlErrorServerCertificateUntrusted = -1202,
    UrlErrorServerCertificateHasUnknownRoot = -1203,
    UrlErrorServerCertificateNotYetValid = -1204,
};

// The error's description, as the platform words it.
std::string urlErrorDescription(int code);
Error urlError(int code);
// The error for a failed transfer: curl's result code, the system error of the last socket call, the
// certificate check's result (OpenSSL's verify code), whether the request went out and whether a status
// was read from the answer. A response curl refuses to read after the request went out (an unknown
// protocol version or a status that is not three digits, before any status; a header past curl's limit)
// is a bad server response, not a fault of the URL or of the client.
Error errorForCurlResult(int curlCode, long osErrno, long verifyResult, bool requestSent = false,
                         bool statusRead = false);

// An HTTP status line: "HTTP/", a version, one space and a status of exactly three digits, then the end or
// a space and a reason.
bool isStatusLine(const std::string& line);
// A Content-Length value: decimal digits within the range of a signed 64-bit size, blanks around, or a
// list of equal such values (an intermediary may repeat the field). False for anything else.
bool parseContentLength(const std::string& text, uint64_t& out);

// One line of curl's cookie list: "[#HttpOnly_]domain, tailmatch, path, secure, expires, name, value",
// separated by tabs. A domain cookie's domain starts with ".". False for a malformed line.
bool parseCurlCookieLine(const std::string& line, Cookie& cookie, bool& tailMatch);
// Whether the storage sends the cookie to the URL with these parts at the time now (seconds since 1970).
bool cookieMatchesUrl(const Cookie& cookie, bool tailMatch, const std::string& scheme,
                      const std::string& host, const std::string& path, double now);

} // namespace net::platform
