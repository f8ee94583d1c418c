// The parts of the HTTP layer that need no server: texts, records, request building, error mapping,
// cookie selection and the metrics line.
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/net/platform/CurlSupport.h"
#include "Vortel/modules/net/platform/UrlSession.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace
{

using net::platform::Cookie;
using net::platform::TaskMetrics;
using net::platform::TransactionMetrics;

// A known code gives its number and reason phrase in one string. Codes without an entry share one
// fixed text, which does not contain the number.
TEST(HttpStatusText, KnownAndUnknownCodes)
{
    // The last four rows have no phrase: 306 and 418 lie between known codes, while 0 and -1 are
    // not HTTP statuses at all.
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {100, "100 Continue"},
        {200, "200 OK"},
        {203, "203 Non-Authoritative Information"},
        {307, "307 Temporary Redirect"},
        {404, "404 Not Found"},
        {414, "414 Request-URI Too Long"},
        {416, "416 Requested Range Not Satisfiable"},
        {505, "505 HTTP Version Not Supported"},
        {306, "Unidentified HttpStatusCode"},
        {418, "Unidentified HttpStatusCode"},
        {0, "Unidentified HttpStatusCode"},
        {-1, "Unidentified HttpStatusCode"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, net::toString(c.code)) << c.code;
}

TEST(HttpProgress, CountsAndExpectedTotal)
{
    net::Progress p;
    EXPECT_EQ(p.start, p.lastUpdate);
    EXPECT_EQ(0u, p.received);
    EXPECT_EQ(0u, p.total);

    p.setExpectedTotal(100);
    EXPECT_EQ(100u, p.total);
    const auto before = p.lastUpdate;
    // The check below asks for a strictly later time, so the clock must have moved on before more
    // data is added.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    p.addReceived(0);
    EXPECT_EQ(before, p.lastUpdate); // nothing arrived
    p.addReceived(60);
    EXPECT_GT(p.lastUpdate, before);
    EXPECT_EQ(60u, p.received);
    EXPECT_EQ(100u, p.total);
    p.addReceived(60); // more than announced
    EXPECT_EQ(120u, p.total);
    p.setExpectedTotal(50); // never below what arrived
    EXPECT_EQ(120u, p.total);
}

TEST(AsyncHttpRequestBuilding, TimeoutsHeadersAndCookies)
{
    EXPECT_DOUBLE_EQ(0.0, net::AsyncHttpRequest::get("http://h/", 0).getTimeoutInterval());
    // The timeout goes in as whole milliseconds and comes out as seconds, so 5000 becomes 5.0.
    EXPECT_DOUBLE_EQ(5.0, net::AsyncHttpRequest::post("http://h/", 5000).getTimeoutInterval());
    EXPECT_EQ(net::AsyncHttpRequest::DELETE, net::AsyncHttpRequest::del("http://h/", 1).getMethod());

    auto request = net::AsyncHttpRequest::get("http://h/", 1000);
    request.addHeader("X-Value: a:b");
    EXPECT_EQ(" a:b", request.getHeader("x-value")); // everything after the first colon
    // Header names are compared without regard to case, so this replaces the value set through
    // X-Value instead of adding a second header.
    request.setHeader("x-VALUE", "c");
    EXPECT_EQ("c", request.getHeader("X-Value"));
    request.addHeader("no colon here"); // ignored
    EXPECT_EQ("", request.getHeader("no colon here"));

    // A Cookie header set by hand comes first, and the cookies set one by one follow in the order
    // they were first set, joined by a semicolon and a space.
    request.setHeader("Cookie", "x=9");
    request.setCookie("a", "1");
    request.setCookie("B", "2");
    EXPECT_EQ("x=9; a=1; B=2", request.getCookieHeader());
    // A differs from a only in case, so it replaces that cookie in its place, before B, and the
    // new spelling is kept.
    request.setCookie("A", "3");
    EXPECT_EQ("x=9; A=3; B=2", request.getCookieHeader());

    auto plain = net::AsyncHttpRequest::get("http://h/", 0);
    plain.setCookie("only", "one");
    EXPECT_EQ("only=one", plain.getCookieHeader());
}

TEST(ReservedHosts, TheirRequestsFailBeforeExecuteReturnsAndNothingIsSent)
{
    struct Case
    {
        const char* url;
        const char* host;
        bool reserved;
    };
    // The host comes out in lower case, without user info, port, path, fragment or the brackets of
    // an IPv6 address. A trailing dot stays: API.Tazel.EXAMPLE. becomes api.tazel.example. and
    // still counts as reserved.
    const Case cases[] = {
        {"https://api.tazel.example", "api.tazel.example", true},
        {"https://API.Tazel.EXAMPLE./session/1", "api.tazel.example.", true},
        {"http://user:pw@svc.invalid:8080/x?y=1", "svc.invalid", true},
        {"http://a.test#frag", "a.test", true},
        {"https://example/", "example", true},
        {"http://127.0.0.1:9/session", "127.0.0.1", false},
        {"http://[::1]:80/", "::1", false},
        {"https://example.com/path", "example.com", false},
        {"https://tests.example.org", "tests.example.org", false},
        {"http://localhost", "localhost", false},
        {"no-scheme-host.test/a", "no-scheme-host.test", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const std::string host = net::urlHost(c.url);
        EXPECT_EQ(host, c.host);
        // The last label decides. test, example and invalid are reserved there, but example.com
        // and tests.example.org are ordinary names, and localhost is not refused either.
        EXPECT_EQ(net::isReservedHostName(host), c.reserved);
    }

    // A request to a reserved host ends in its failure inside execute, on this thread; the queue's
    // transfer machinery never sees it.
    net::HttpTaskQueue queue;
    // The counters cover the whole process and other tests raise them too, so the checks below
    // compare against these starting values.
    const uint64_t submitted = net::getSubmittedRequestCount();
    const uint64_t refused = net::getRefusedRequestCount();
    for (const char* url :
         {"https://api.tazel.example/session/1/apps/app1/sessions/register", "http://x.invalid/"})
    {
        SCOPED_TRACE(url);
        auto request = net::AsyncHttpRequest::post(url, 20000);
        request.appendBody(std::string("{}"));
        int failures = 0, completions = 0;
        net::HttpError seen;
        std::thread::id thread;
        request.onComplete([&](net::HttpResponse&&) { ++completions; });
        request.onFail(
            [&](net::HttpError&& error)
            {
                ++failures;
                seen = error;
                thread = std::this_thread::get_id();
            });
        // No thread runs this queue. A failure that is visible right after the call can only have
        // been reported from inside execute.
        request.execute(queue);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(completions, 0);
        EXPECT_EQ(seen.code, net::platform::UrlErrorCannotFindHost);
        EXPECT_EQ(seen.message, "A server with the specified hostname could not be found.");
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
    // Both URLs were refused, one count each. The submitted count stays as it was, and the queue
    // did not even open a session.
    EXPECT_EQ(net::getRefusedRequestCount(), refused + 2);
    EXPECT_EQ(net::getSubmittedRequestCount(), submitted);
    EXPECT_EQ(queue.getSessionCount(), 0u);

    // The blocking form raises the same failure.
    net::HttpRequest blocking;
    blocking.setTimeout(1000);
    try
    {
        // get must throw here; reaching the next statement is itself the failure. The exception
        // text has to contain the error code -1003.
        blocking.get("https://cdn.tazel.example/a.bundle");
        ADD_FAILURE() << "no failure";
    }
    catch (const net::HttpRequestException& e)
    {
        EXPECT_NE(std::string(e.what()).find("-1003"), std::string::npos) << e.what();
    }
    EXPECT_EQ(net::getSubmittedRequestCount(), submitted);
}

TEST(HttpRequestHeaders, LowerCasedNamesAndMalformedLines)
{
    net::HttpRequest request;
    request.addHeader("Content-Type: text/plain");
    ASSERT_EQ(1u, request.getHeaders().count("content-type"));
    EXPECT_EQ(" text/plain", request.getHeaders().at("content-type"));
    // Names are stored in lower case, so this line hits the same entry: the map keeps one header
    // and the later value wins.
    request.addHeader("content-type:x");
    EXPECT_EQ(1u, request.getHeaders().size());
    EXPECT_EQ("x", request.getHeaders().at("content-type"));

    try
    {
        // A line without a colon raises an exception that quotes it, whereas AsyncHttpRequest
        // ignores such a line.
        request.addHeader("Broken header");
        FAIL() << "no exception";
    }
    catch (const net::HttpRequestException& e)
    {
        EXPECT_STREQ("Malformed header Broken header", e.what());
    }
}

TEST(HttpRequestCallbacks, MemberCallbacksAndEmptiness)
{
    struct Sink
    {
        size_t consumed = 0;
        size_t take(const char*, size_t n)
        {
            consumed += n;
            return n;
        }
    } sink;
    net::HttpDataHandler data(&sink, &Sink::take);
    ASSERT_TRUE(data);
    EXPECT_EQ(3u, data("abc", 3));
    EXPECT_EQ(3u, sink.consumed);
    EXPECT_FALSE(net::HttpDataHandler());
    // A null object gives an empty handler that tests as false, like one built without arguments,
    // so callers can check it before the call.
    EXPECT_FALSE(net::HttpDataHandler(static_cast<Sink*>(nullptr), &Sink::take));
}

TEST(UrlErrors, CurlResultsMapToUrlErrorCodes)
{
    const struct
    {
        CURLcode curl;
        // Separates failures that share a curl code: for CURLE_COULDNT_CONNECT a refused
        // connection gives -1004 and an unreachable network -1009.
        long osErrno;
        // Picks the code when the peer's certificate is not accepted: expired gives -1201, an
        // unknown issuer or a self-signed certificate -1203, not yet valid -1204. When the chain
        // itself is fine, X509_V_OK, the result is -1202.
        long verify;
        int code;
        // Rows that leave out the last two fields describe a failure before the request was sent.
        // CURLE_UNSUPPORTED_PROTOCOL shows what they change: -1002 at first, -1011 once the
        // request is out, and -1002 again when a status had been read.
        bool requestSent = false;
        bool statusRead = false;
    } cases[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, 0, -1001},
        {CURLE_COULDNT_RESOLVE_HOST, 0, 0, -1003},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, 0, -1004},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, 0, -1009},
        {CURLE_PARTIAL_FILE, 0, 0, -1005},
        {CURLE_RECV_ERROR, 0, 0, -1005},
        {CURLE_GOT_NOTHING, 0, 0, -1005},
        {CURLE_ABORTED_BY_CALLBACK, 0, 0, -999},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, 0, -1002},
        {CURLE_URL_MALFORMAT, 0, 0, -1000},
        {CURLE_TOO_MANY_REDIRECTS, 0, 0, -1007},
        {CURLE_SSL_CONNECT_ERROR, 0, 0, -1200},
        {CURLE_PEER_FAILED_VERIFICATION, X509_V_ERR_CERT_HAS_EXPIRED, X509_V_ERR_CERT_HAS_EXPIRED, -1201},
        {CURLE_PEER_FAILED_VERIFICATION, 0, X509_V_ERR_CERT_HAS_EXPIRED, -1201},
        {CURLE_PEER_FAILED_VERIFICATION, 0, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, -1203},
        {CURLE_PEER_FAILED_VERIFICATION, 0, X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, -1203},
        {CURLE_PEER_FAILED_VERIFICATION, 0, X509_V_ERR_CERT_NOT_YET_VALID, -1204},
        {CURLE_PEER_FAILED_VERIFICATION, 0, X509_V_OK, -1202}, // a host name mismatch
        {CURLE_OUT_OF_MEMORY, 0, 0, -1},
        // After the request went out, an answer curl refuses is the server's fault.
        {CURLE_UNSUPPORTED_PROTOCOL, 0, 0, -1011, true},
        {CURLE_OUT_OF_MEMORY, 0, 0, -1011, true, true},
        {CURLE_RECV_ERROR, 0, 0, -1005, true},
        // A redirect to a refused scheme.
        {CURLE_UNSUPPORTED_PROTOCOL, 0, 0, -1002, true, true},
    };
    for (const auto& c : cases)
    {
        const net::platform::Error error =
            net::platform::errorForCurlResult(c.curl, c.osErrno, c.verify, c.requestSent, c.statusRead);
        EXPECT_EQ(c.code, error.code) << "curl code " << c.curl;
        // The description follows from the mapped code alone, so different curl results with the
        // same code read the same.
        EXPECT_EQ(net::platform::urlErrorDescription(c.code), error.description);
    }
    EXPECT_EQ("The request timed out.", net::platform::urlErrorDescription(-1001));
    EXPECT_EQ("cancelled", net::platform::urlErrorDescription(-999));
}

TEST(CookieStorage, CurlLinesParse)
{
    Cookie c;
    bool tail = false;
    // The fields are domain, subdomain flag, path, secure flag, expiry, name and value. The flag
    // comes back in tail and not in the Cookie, and the leading dot of the domain is kept.
    ASSERT_TRUE(
        net::platform::parseCurlCookieLine(".example.com\tTRUE\t/a\tTRUE\t1700000000\tn\tv", c, tail));
    EXPECT_EQ(".example.com", c.domain);
    EXPECT_TRUE(tail);
    EXPECT_EQ("/a", c.path);
    EXPECT_TRUE(c.secure);
    EXPECT_DOUBLE_EQ(1700000000.0, c.expires);
    EXPECT_EQ("n", c.name);
    EXPECT_EQ("v", c.value);

    // The #HttpOnly_ prefix is removed and the rest is read like any other line. The tab at the
    // end leaves an empty value, which is valid, and an expiry of 0 is kept as 0.
    ASSERT_TRUE(net::platform::parseCurlCookieLine("#HttpOnly_host\tFALSE\t/\tFALSE\t0\tid\t", c, tail));
    EXPECT_EQ("host", c.domain);
    EXPECT_FALSE(tail);
    EXPECT_DOUBLE_EQ(0.0, c.expires);
    EXPECT_EQ("", c.value);

    // A line that starts with # but lacks that prefix is a comment. It is refused, as is a line
    // with fewer than seven fields.
    EXPECT_FALSE(net::platform::parseCurlCookieLine("# a comment", c, tail));
    EXPECT_FALSE(net::platform::parseCurlCookieLine("too\tfew\tfields", c, tail));
}

TEST(CookieStorage, SelectionForUrl)
{
    // The time is passed in, so the result does not depend on the clock: an expiry of 999 is over
    // at 1000, while 0 means no expiry.
    const double now = 1000.0;
    Cookie host{"api.example.com", "/", "h", "1", false, 0};
    // As a domain cookie it fits example.com and its subdomains, but not badexample.com, which
    // merely ends in the same letters. Its path covers /docs and /docs/page, but not /docsx, since
    // a match has to end at a slash.
    Cookie domain{".example.com", "/docs", "d", "2", false, 0};
    Cookie secure{"api.example.com", "/", "s", "3", true, 0};
    Cookie expired{"api.example.com", "/", "e", "4", false, 999.0};
    const struct
    {
        const Cookie* cookie;
        bool tail;
        const char* scheme;
        const char* host;
        const char* path;
        bool sent;
    } cases[] = {
        {&host, false, "http", "api.example.com", "/x", true},
        {&host, false, "http", "API.Example.com", "/", true},
        {&host, false, "http", "www.api.example.com", "/", false}, // host-only
        {&domain, true, "https", "www.example.com", "/docs", true},
        {&domain, true, "https", "example.com", "/docs/page", true},
        {&domain, true, "https", "badexample.com", "/docs", false},
        {&domain, true, "https", "www.example.com", "/docsx", false},
        {&domain, true, "https", "www.example.com", "/", false},
        {&secure, false, "https", "api.example.com", "/", true},
        {&secure, false, "http", "api.example.com", "/", false},
        {&expired, false, "http", "api.example.com", "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sent, net::platform::cookieMatchesUrl(*c.cookie, c.tail, c.scheme, c.host, c.path, now))
            << c.cookie->name << " " << c.host << c.path;
}

TEST(HttpMetrics, LineFormat)
{
    TaskMetrics secure;
    secure.totalMs = 120;
    TransactionMetrics t;
    t.url = "https://api.example.com/v1/x";
    t.dnsMs = 4;
    t.connectMs = 30;
    t.sendMs = 1;
    t.waitMs = 80;
    t.receiveMs = 5;
    secure.transactions.push_back(t);
    // An HTTPS transaction has neither the leading mark nor the word unsecure, and the phases are
    // written in the order they happen.
    EXPECT_EQ("https://api.example.com/v1/x [total 120 ms, DNS 4 ms, connecting 30 ms, sending 1 ms, waiting "
              "80 ms, "
              "receiving 5 ms]",
              net::platform::formatHttpMetrics(secure));

    // Zero durations are left out; a reused connection sits between connecting and sending.
    TaskMetrics reused;
    reused.totalMs = 7;
    TransactionMetrics r;
    r.url = "http://127.0.0.1/status";
    r.waitMs = 6;
    r.reusedConnection = true;
    reused.transactions.push_back(r);
    reused.transactions.push_back(t); // only the first is written
    // An http URL adds the mark in front and unsecure inside the brackets. The DNS, connecting,
    // sending and receiving times are zero here and do not appear.
    EXPECT_EQ("(!) http://127.0.0.1/status [unsecure, total 7 ms, connection reused, waiting 6 ms]",
              net::platform::formatHttpMetrics(reused));

    // Without a transaction there is no URL to write, and the result is a single space, not an
    // empty string.
    EXPECT_EQ(" ", net::platform::formatHttpMetrics(TaskMetrics()));
}

} // namespace
