/*
 * Runs URL requests on worker threads and reports their course to a delegate. start() queues a
 * task that shares the connection's State; State::Run first offers the request to the
 * interceptors, then performs one curl transfer per hop. The curl callbacks of Attempt parse the
 * head, ask the delegate about redirects and challenges, and leave their verdict in the attempt's
 * fields, which Run reads once curl returns to choose between another hop, a failure and the end.
 * Delegate calls go through State::Deliver, whose lock and cancelled flag are shared with
 * cancel().
 */
#include "platform/net/UrlConnection.h"
#include "platform/net/HttpLimits.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>
#include <vector>

namespace net
{
namespace
{
// Set when the process-wide pools are destroyed at exit: running transfers stop at their next progress
// call and report nothing, so the exit does not wait for a stalled server.
std::atomic<bool> g_Stopping{false};

// A lazily grown pool of at most `limit` threads, kept for the process.
class WorkPool
{
public:
    // A limit below one would leave queued tasks with no thread to run them.
    explicit WorkPool(int limit) : m_Limit(std::max(1, limit)) {}
    ~WorkPool()
    {
        // Raised before the joins, because a worker inside a transfer learns of the shutdown from
        // this flag and not from m_Stop.
        g_Stopping.store(true);
        {
            // m_Stop changes under the mutex so that a worker which has just found nothing to do
            // cannot miss the wake-up and sleep through the join.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        for (std::thread& t : m_Threads)
            t.join();
    }
    void Add(std::function<void()> task)
    {
        // A thread is added when none is waiting and the limit allows it. The new thread needs
        // this same mutex, so it first looks at the queue after the task is in it. At the limit
        // the notification may find nobody waiting; a busy worker checks the queue again before it
        // sleeps.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Tasks.push_back(std::move(task));
        if (m_Idle == 0 && int(m_Threads.size()) < m_Limit)
            m_Threads.emplace_back([this] { Run(); });
        else
            m_Wake.notify_one();
    }
    int Limit() const { return m_Limit; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            ++m_Idle;
            m_Wake.wait(lock, [this] { return m_Stop || !m_Tasks.empty(); });
            --m_Idle;
            // The wait ends with an empty queue just when the pool is stopping. Tasks still queued
            // at that time are taken and run first, with their deliveries refused by g_Stopping.
            if (m_Tasks.empty())
                return; // stopping
            std::function<void()> task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
            // The task runs without the mutex; otherwise one transfer would hold up the other
            // workers and each Add.
            lock.unlock();
            task();
            // Drops the task's captured State before the mutex is taken again. That may destroy a
            // delegate, whose destructor could start another connection and so call Add on this
            // pool.
            task = nullptr;
            lock.lock();
        }
    }

    const int m_Limit;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Tasks;
    // Grows in Add and is not reduced before the destructor joins its threads.
    std::vector<std::thread> m_Threads;
    // Threads now inside the wait, guarded by m_Mutex like the queue; Add reads it to decide
    // whether to grow.
    int m_Idle = 0;
    bool m_Stop = false;
};

int Processors()
{
    // The library may answer 0 when the count is unknown.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

WorkPool& WebPool()
{
    // Built on first use, with no threads until the first Add. With 8 processors this pool may
    // grow to 40 threads and the file pool to 8.
    static WorkPool pool(5 * Processors());
    return pool;
}

WorkPool& FilePool()
{
    static WorkPool pool(Processors());
    return pool;
}

// Guards g_TrustedFile, which callers may set while pool threads read it for a new transfer.
std::mutex g_SettingsMutex;
std::string g_TrustedFile;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix does not match, since the comparison meets its closing zero
    // byte first.
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// A file URL names a path as it stands: '#', '?' and '%' in it are parts of file names, not a fragment, a
// query or escapes, and the URL parser refuses a space or a control byte. Each such byte (and every byte
// outside ASCII) is written as %XX, which the file reader decodes exactly once.
std::string EscapeFileUrlPath(const std::string& url)
{
    static const char kHex[] = "0123456789ABCDEF";
    // The caller has already matched "file:", so a colon exists; the scheme and colon are copied
    // unchanged.
    const size_t colon = url.find(':');
    std::string escaped = url.substr(0, colon + 1);
    escaped.reserve(url.size());
    for (size_t i = colon + 1; i < url.size(); ++i)
    {
        // Unsigned, so that bytes outside ASCII compare as 0x80 and above and the shift below
        // gives a valid index. "a b%.txt" becomes "a%20b%25.txt".
        const unsigned char c = (unsigned char)url[i];
        if (c == '%' || c == '#' || c == '?' || c <= ' ' || c >= 0x7F)
        {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
        else
            escaped += (char)c;
    }
    return escaped;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// Compares names without regard to case. The pointer leads into the given list and is valid until
// that list changes; null means the field is absent.
const std::string* FindHeader(const HeaderList& headers, const char* name)
{
    for (const auto& [n, v] : headers)
        if (strcasecmp(n.c_str(), name) == 0)
            return &v;
    return nullptr;
}

// Translates curl's own failures. When OnHeader or OnData stops a transfer, curl reports a write
// error, which is not listed here: Run looks at the attempt's flags and phase before it comes to
// this mapping.
int MapCurlError(CURLcode rc)
{
    switch (rc)
    {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return kUrlErrorUnsupportedURL;
    case CURLE_URL_MALFORMAT:
        return kUrlErrorBadURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kUrlErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return kUrlErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return kUrlErrorTimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return kUrlErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
        return kUrlErrorHTTPTooManyRedirects;
    case CURLE_BAD_CONTENT_ENCODING:
        return kUrlErrorCannotDecodeRawData;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return kUrlErrorBadServerResponse;
    case CURLE_FILE_COULDNT_READ_FILE:
        return kUrlErrorFileDoesNotExist;
    case CURLE_PEER_FAILED_VERIFICATION:
        return kUrlErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return kUrlErrorSecureConnectionFailed;
    case CURLE_ABORTED_BY_CALLBACK:
        return kUrlErrorCancelled;
    default:
        return kUrlErrorUnknown;
    }
}

bool IsRedirectStatus(int status)
{
    // Other 3xx codes, such as 300 and 304, are handed to the delegate as ordinary responses.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool IsHttpUrl(const std::string& url)
{
    return StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:");
}
} // namespace

UrlConnectionDelegate::~UrlConnectionDelegate() = default;
UrlInterceptor::~UrlInterceptor() = default;

namespace
{
std::mutex g_InterceptorMutex;
// Callers hold g_InterceptorMutex while they use the map. The map's sorting yields the name order,
// and building it on first use allows registration during static initialisation.
std::map<std::string, std::shared_ptr<UrlInterceptor>>& Interceptors()
{
    static std::map<std::string, std::shared_ptr<UrlInterceptor>> interceptors;
    return interceptors;
}
} // namespace

void RegisterUrlInterceptor(const std::string& name, std::shared_ptr<UrlInterceptor> interceptor)
{
    // The lock is held while a replaced or removed interceptor is released, so an interceptor's
    // destructor must not register or unregister. A running connection has its own shared copies
    // and is not affected.
    std::lock_guard<std::mutex> lock(g_InterceptorMutex);
    if (interceptor)
        Interceptors()[name] = std::move(interceptor);
    else
        Interceptors().erase(name);
}

void UnregisterUrlInterceptor(const std::string& name)
{
    RegisterUrlInterceptor(name, nullptr);
}

// What a connection and its pool task share. Both hold it by shared pointer, so the task can
// finish after the UrlConnection object is gone.
struct UrlConnection::State
{
    UrlRequest request;
    // Run may put an interceptor's wrapper here; the swap is made under callbackMutex.
    std::shared_ptr<UrlConnectionDelegate> delegate;
    // Recursive because a delegate may call cancel() from inside a delivery, on the thread that
    // already holds it.
    std::recursive_mutex callbackMutex;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> started{false};

    // Runs f under the callback lock unless the connection was cancelled; answers whether it ran.
    template <class F> bool Deliver(F&& f)
    {
        // The flag is tested after the lock is taken, while cancel() sets it before taking the
        // lock. So either this call sees the cancellation, or cancel() waits until the delivery is
        // over.
        std::lock_guard<std::recursive_mutex> lock(callbackMutex);
        if (cancelled.load() || g_Stopping.load())
            return false;
        // The delegate is used without a null test, so a connection needs one by the time anything
        // is delivered.
        f(*delegate);
        return true;
    }
    void Run();
};

namespace
{
// One transfer of a connection: a redirect or an answered challenge starts another.
struct Attempt
{
    // Not owned. Attempts live on the stack of State::Run, so the state outlives them.
    UrlConnection::State* state = nullptr;
    std::string url;
    bool isHttp = true;
    bool hasBody = false;
    int status = 0;
    // Fields of the current head with repeated names merged; headerLines keeps them apart. A new
    // status line empties both.
    HeaderList headers;
    HeaderList headerLines;
    // Counts over the whole attempt and is not reset by a new status line, so interim heads use up
    // the same allowance.
    size_t headerBytes = 0;
    bool headerOverflow = false;
    bool noBody = false; // a HEAD request: its Content-Length announces no bytes
    uint64_t maxBodyBytes = UINT64_MAX;
    // Stays at or below maxBodyBytes for HTTP, which OnData relies on for its subtraction.
    uint64_t bodyBytes = 0;
    int64_t contentLength = -1; // of the final response, as read by ParseContentLength
    bool badLength = false;     // a Content-Length that cannot be read
    bool bodyTooLarge = false;  // announced or delivered past maxBodyBytes
    bool badRedirect = false;   // a redirect to a scheme other than http and https
    // Starts at Head and is moved on by HeadComplete, or by OnData for a file. After the transfer
    // Run uses it to tell a stop made for a redirect or challenge from a real failure.
    enum class Phase
    {
        Head,
        Body,
        Redirect,
        Challenge,
    } phase = Phase::Head;
    // Stays false when the delivery is refused, so a cancelled connection does not follow the
    // redirect; answer works the same way for challenges.
    bool follow = false;
    std::string target;
    bool answer = false;
    std::string user, password;
    bool responseDelivered = false;
    int authFailures = 0;
    // The last upload count reported. Progress calls often repeat the same number, and this keeps
    // the repeats from the delegate.
    curl_off_t lastUploaded = -1;
    CURL* easy = nullptr;

    UrlResponse MakeResponse() const
    {
        UrlResponse r;
        r.isHttp = isHttp;
        r.status = isHttp ? status : 0;
        r.url = url;
        r.headers = headers;
        r.headerLines = headerLines;
        // An HTTP length is the one parsed here, which is bounded and checked. For a file curl is
        // asked, so the easy handle must still be open when this is called.
        if (isHttp)
        {
            r.expectedLength = contentLength;
            return r;
        }
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
            length = -1;
        r.expectedLength = length;
        return r;
    }

    bool ResolveTarget(const std::string& location)
    {
        CURLU* u = curl_url();
        bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                  curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK;
        char* text = nullptr;
        if (ok && curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK)
            target = text;
        else
            ok = false;
        curl_free(text);
        curl_url_cleanup(u);
        return ok;
    }

    AuthChallenge MakeChallenge(const std::string& header) const
    {
        AuthChallenge c;
        CURLU* u = curl_url();
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
        {
            char* part = nullptr;
            if (curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
                c.scheme = part;
            curl_free(part);
            part = nullptr;
            if (curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK)
                c.host = part;
            curl_free(part);
            part = nullptr;
            // The flag makes curl supply the scheme's usual port when the URL names none, for
            // example 443 for https.
            if (curl_url_get(u, CURLUPART_PORT, &part, CURLU_DEFAULT_PORT) == CURLUE_OK)
                c.port = atoi(part);
            curl_free(part);
        }
        curl_url_cleanup(u);
        std::transform(c.scheme.begin(), c.scheme.end(), c.scheme.begin(), ::tolower);
        // Takes the text up to the first space, so 'Basic realm="x"' gives "Basic"; without a
        // space the whole text is the method.
        c.method = header.substr(0, header.find(' '));
        c.previousFailureCount = authFailures;
        return c;
    }

    // The end of one response head: decide between redirect, challenge and body. False stops the transfer.
    bool HeadComplete()
    {
        // The phase stays Head here, and the next status line starts the final head afresh.
        if (status >= 100 && status < 200)
        {
            headers.clear();
            return true; // an interim response; the real one follows
        }
        if (IsRedirectStatus(status))
        {
            // A redirect status without a Location that can be resolved falls through and is
            // delivered as a normal response.
            const std::string* location = FindHeader(headers, "Location");
            if (location != nullptr && ResolveTarget(*location))
            {
                // A server may send its client on only to another server: never to a file of the device.
                if (!IsHttpUrl(target))
                {
                    // The delegate is not asked about such a target; Run turns this flag into the
                    // failure.
                    badRedirect = true;
                    return false;
                }
                phase = Phase::Redirect;
                // False is returned whatever the delegate says: the redirect's own body is not
                // read, and Run starts a new transfer if follow was set.
                const UrlResponse response = MakeResponse();
                state->Deliver([&](UrlConnectionDelegate& d) { follow = d.willRedirect(response, target); });
                return false;
            }
        }
        if (status == 401)
        {
            // A 401 without this field cannot be answered, so it goes to the delegate as a normal
            // response with its body.
            if (const std::string* how = FindHeader(headers, "WWW-Authenticate"); how != nullptr)
            {
                phase = Phase::Challenge;
                const AuthChallenge challenge = MakeChallenge(Trim(*how));
                // The delegate is asked for any method, so that it learns of the challenge even
                // when its answer is dropped below.
                state->Deliver([&](UrlConnectionDelegate& d)
                               { answer = d.didReceiveChallenge(challenge, user, password); });
                // Only Basic is answered here; other methods are cancelled.
                if (strcasecmp(challenge.method.c_str(), "Basic") != 0)
                    answer = false;
                return false;
            }
        }
        // The length is read before anything of the response is handed on: one that cannot be read, or
        // that announces more than may be gathered, ends the transfer here.
        if (const std::string* value = FindHeader(headers, "Content-Length"); value != nullptr)
        {
            uint64_t length = 0;
            if (!ParseContentLength(*value, length))
            {
                badLength = true;
                return false;
            }
            // The cast keeps the value, as ParseContentLength accepts nothing above INT64_MAX.
            contentLength = int64_t(length);
            // A HEAD's answer, a 204 and a 304 announce bytes that do not come.
            if (!noBody && status != 204 && status != 304 && length > maxBodyBytes)
            {
                bodyTooLarge = true;
                return false;
            }
        }
        // Set before the delivery, because OnData refuses bytes in any other phase. A refused
        // delivery returns false and so ends the transfer.
        phase = Phase::Body;
        responseDelivered = true;
        const UrlResponse response = MakeResponse();
        return state->Deliver([&](UrlConnectionDelegate& d) { d.didReceiveResponse(response); });
    }

    // curl calls this once per header line, and a return value other than the line's size aborts
    // the transfer. The static callbacks get their Attempt through the user pointer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        Attempt& a = *static_cast<Attempt*>(user);
        const size_t n = size * count;
        a.headerBytes += n;
        if (a.headerBytes > kMaxResponseHeaderBytes)
        {
            a.headerOverflow = true;
            return 0;
        }
        // A file has no response head, so lines that curl supplies for it count towards the limit
        // and are otherwise ignored.
        if (!a.isHttp)
            return n;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // A status line opens a new head, so fields of an earlier one in the same transfer are
        // dropped. In "HTTP/1.1 404 Not Found" the number is read after the first space and gives
        // 404; a line without a space gives 0.
        if (StartsWithNoCase(line, "HTTP/"))
        {
            const size_t space = line.find(' ');
            a.status = space == std::string::npos ? 0 : atoi(line.c_str() + space + 1);
            a.headers.clear();
            a.headerLines.clear();
            return n;
        }
        // The blank line closes the head. Returning 0 is how HeadComplete's refusal reaches curl.
        if (line.empty())
            return a.HeadComplete() ? n : 0;
        if ((line[0] == ' ' || line[0] == '\t') && !a.headers.empty())
        {
            a.headers.back().second += " " + Trim(line);
            a.headerLines.back().second += " " + Trim(line);
            return n;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return n; // not a header field; ignored
        std::string name = line.substr(0, colon);
        std::string value = Trim(line.substr(colon + 1));
        // Stored before the merge below, which moves or joins the value. "Vary: A" followed by
        // "vary: B" stays two lines here and becomes one "Vary" with "A, B" in headers.
        a.headerLines.emplace_back(name, value);
        for (auto& [existing, v] : a.headers)
            if (strcasecmp(existing.c_str(), name.c_str()) == 0)
            {
                v += ", " + value;
                return n;
            }
        a.headers.emplace_back(std::move(name), std::move(value));
        return n;
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        Attempt& a = *static_cast<Attempt*>(user);
        const size_t n = size * count;
        // With no head to announce a file, its first chunk triggers the response.
        if (!a.isHttp && !a.responseDelivered)
        {
            a.responseDelivered = true;
            a.phase = Phase::Body;
            const UrlResponse response = a.MakeResponse();
            if (!a.state->Deliver([&](UrlConnectionDelegate& d) { d.didReceiveResponse(response); }))
                return 0;
        }
        if (a.phase != Phase::Body)
            return 0;
        if (n == 0)
            return 0;
        // Written as a subtraction so that the sum cannot overflow. With a cap of 100 and 90 bytes
        // received, a chunk of 11 is refused whole, before any of it is delivered. Files are not
        // capped.
        if (a.isHttp && n > a.maxBodyBytes - a.bodyBytes)
        {
            a.bodyTooLarge = true;
            return 0;
        }
        a.bodyBytes += n;
        // A refused delivery returns 0, which makes curl stop at once and not wait for the next
        // progress call.
        return a.state->Deliver([&](UrlConnectionDelegate& d) { d.didReceiveData(data, n); }) ? n : 0;
    }

    // curl calls this regularly, also while no bytes move, which is how a cancellation reaches a
    // stalled transfer. A nonzero answer aborts the transfer.
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
    {
        Attempt& a = *static_cast<Attempt*>(user);
        if (a.state->cancelled.load() || g_Stopping.load())
            return 1;
        if (a.hasBody && ultotal > 0 && ulnow != a.lastUploaded && ulnow > 0)
        {
            a.lastUploaded = ulnow;
            a.state->Deliver([&](UrlConnectionDelegate& d) { d.didSendBodyData(ulnow, ultotal); });
        }
        // Tested again because the delegate may have cancelled from inside the report above.
        return a.state->cancelled.load() ? 1 : 0;
    }
};
} // namespace

// The body of the pool task, run once per connection. It ends with didFinish, with one didFail, or
// silently after a cancellation, a shutdown or a redirect that the delegate declined.
void UrlConnection::State::Run()
{
    // The list is copied under the lock and used without it, so an interceptor may register or
    // unregister others while it is consulted. The shared pointers keep removed ones alive until
    // this run ends.
    std::vector<std::shared_ptr<UrlInterceptor>> interceptors;
    {
        std::lock_guard<std::mutex> lock(g_InterceptorMutex);
        for (const auto& entry : Interceptors())
            interceptors.push_back(entry.second);
    }
    for (const std::shared_ptr<UrlInterceptor>& interceptor : interceptors)
    {
        if (cancelled.load())
            return;
        UrlResponse response;
        std::string body;
        if (interceptor->answer(request, response, body))
        {
            // The chain stops at the first refused delivery, and an empty body is skipped.
            // Wrappers installed by interceptors earlier in name order are already in place, so
            // they see this answer too.
            if (Deliver([&](UrlConnectionDelegate& d) { d.didReceiveResponse(response); }) &&
                (body.empty() || Deliver([&](UrlConnectionDelegate& d) { d.didReceiveData(body.data(), body.size()); })))
                Deliver([](UrlConnectionDelegate& d) { d.didFinish(); });
            return;
        }
        // Taken because Deliver reads the delegate under the same lock. Wrappers nest: with
        // interceptors "a" and "b", a network event reaches b's wrapper first, then a's, then the
        // original delegate. A null result keeps the current one.
        std::lock_guard<std::recursive_mutex> lock(callbackMutex);
        if (std::shared_ptr<UrlConnectionDelegate> wrapped = interceptor->wrap(request, delegate))
            delegate = std::move(wrapped);
    }
    // Working copies that redirects change from hop to hop. The request itself is left alone, and
    // its headers and body are read again on each hop.
    std::string url = request.url;
    std::string method = request.method.empty() ? std::string("GET") : request.method;
    bool hasBody = request.hasBody;
    std::string authUser, authPassword;
    bool sendAuth = false;
    int authFailures = 0;
    const int64_t idleMs = std::max<int64_t>(1, request.idleTimeoutMs);
    const uint64_t maxBodyBytes =
        request.maxBodyBytes != 0 ? request.maxBodyBytes : GetMaxResponseBodyBytes();
    // The whole run's deadline, redirects and answered challenges included.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(RequestDeadlineMs(idleMs));
    for (int hops = 0;; ++hops)
    {
        if (cancelled.load())
            return;
        // The counter starts at 0 and rises for answered challenges as well as redirects, so both
        // draw on one allowance of kMaxRedirects further transfers. This also ends an endless
        // exchange of wrong passwords.
        if (hops > kMaxRedirects)
        {
            Deliver([](UrlConnectionDelegate& d)
                    { d.didFail(kUrlErrorHTTPTooManyRedirects, "too many HTTP redirects"); });
            return;
        }
        // Inside the loop, so a redirect target is tested as well as the first URL, before curl
        // could look the name up.
        if (IsHttpUrl(url) && IsReservedHostName(UrlHost(url)))
        {
            Deliver(
                [](UrlConnectionDelegate& d) {
                    d.didFail(kUrlErrorCannotFindHost,
                              "A server with the specified hostname could not be found.");
                });
            return;
        }
        // Measured anew on each hop, so later transfers get just what earlier ones left of the
        // deadline.
        const int64_t leftMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (leftMs <= 0)
        {
            Deliver([](UrlConnectionDelegate& d) { d.didFail(kUrlErrorTimedOut, "The request timed out."); });
            return;
        }
        Attempt a;
        a.state = this;
        a.url = url;
        a.isHttp = IsHttpUrl(url);
        a.hasBody = hasBody;
        a.noBody = method == "HEAD";
        a.maxBodyBytes = maxBodyBytes;
        a.authFailures = authFailures;
        CURL* easy = curl_easy_init();
        a.easy = easy;
        char errorText[CURL_ERROR_SIZE] = {0};
        // The escaped form is for curl alone; the attempt keeps the URL as given, and that is what
        // responses report.
        const std::string curlUrl = StartsWithNoCase(url, "file:") ? EscapeFileUrlPath(url) : url;
        curl_easy_setopt(easy, CURLOPT_URL, curlUrl.c_str());
        // A URL of any other scheme gets the file list too, so curl refuses it as an unsupported
        // protocol.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, a.isHttp ? "http,https" : "file");
        // curl must not follow by itself, or the delegate would not be asked and the scheme and
        // host tests of this loop would be passed over.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // Signals act on the whole process and cannot serve as time-outs for transfers on several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 makes curl require that the certificate names the host being contacted.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::min<int64_t>(idleMs, leftMs)));
        // An idle transfer fails after the idle time-out (60 s by default, as the platform's), counted in
        // whole seconds; whatever the traffic, the transfer ends at the request's deadline.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Rounded up: 1500 ms becomes 2 s and 1 ms becomes 1 s. Rounding down could give 0, which
        // switches the idle check off.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long((idleMs + 999) / 1000));
        // The test above guarantees at least 1 ms here; 0 would mean no time limit to curl.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::min<int64_t>(leftMs, LONG_MAX)));
        // Read for each transfer, so a changed setting takes effect from the next hop on.
        const std::string trusted = GetTrustedCertificateFile();
        if (!trusted.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());
        if (method == "HEAD")
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        else if (method == "POST")
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        else if (method != "GET")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        // A POST without a body gets an explicit size of 0; otherwise curl would try to fetch the
        // body through its read callback.
        if (hasBody)
        {
            // The size tells curl not to measure the body as a C string, so zero bytes in it are
            // sent. curl keeps just the pointer, which is valid because the request lives in
            // State.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
        else if (method == "POST")
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        curl_slist* headerList = nullptr;
        bool badHeader = false;
        for (const auto& [name, value] : request.headers)
        {
            // A line break would end the field and begin another, and a colon would move the end
            // of the name. One such field fails the whole request before anything is sent.
            if (name.find_first_of("\r\n:") != std::string::npos ||
                value.find_first_of("\r\n") != std::string::npos)
            {
                badHeader = true;
                break;
            }
            headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
        }
        // curl adds "Expect: 100-continue" to larger bodies; the platform does not wait for it.
        headerList = curl_slist_append(headerList, "Expect:");
        // curl does not copy the list, so it is freed after the handle is cleaned up.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
        // Set once the delegate has answered a challenge; the first transfer goes out without
        // these credentials.
        if (sendAuth)
        {
            curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(easy, CURLOPT_USERNAME, authUser.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, authPassword.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Attempt::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &a);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Attempt::OnData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &a);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Attempt::OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &a);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        // A bad header skips the transfer but takes the same path on, so the handle and the list
        // are still released.
        const CURLcode rc = badHeader ? CURLE_BAD_FUNCTION_ARGUMENT : curl_easy_perform(easy);
        // An empty file brings no data call, so its response is delivered here. This must come
        // before the clean-up, since MakeResponse asks the handle for the size.
        if (!a.isHttp && rc == CURLE_OK && !a.responseDelivered)
        {
            a.responseDelivered = true;
            const UrlResponse response = a.MakeResponse();
            Deliver([&](UrlConnectionDelegate& d) { d.didReceiveResponse(response); });
        }
        curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
        // From here the causes are tested in order before rc is used, because a stop made by the
        // callbacks would otherwise be reported as a general curl failure.
        if (cancelled.load())
            return;
        if (badHeader)
        {
            Deliver([](UrlConnectionDelegate& d) { d.didFail(kUrlErrorBadURL, "invalid request header"); });
            return;
        }
        if (a.headerOverflow)
        {
            Deliver([](UrlConnectionDelegate& d)
                    { d.didFail(kUrlErrorBadServerResponse, "the response header is too large"); });
            return;
        }
        if (a.badLength)
        {
            Deliver(
                [](UrlConnectionDelegate& d)
                { d.didFail(kUrlErrorBadServerResponse, "the response's Content-Length cannot be read"); });
            return;
        }
        if (a.bodyTooLarge)
        {
            Deliver([](UrlConnectionDelegate& d)
                    { d.didFail(kUrlErrorDataLengthExceedsMaximum, "resource exceeds maximum size"); });
            return;
        }
        if (a.badRedirect)
        {
            Deliver([](UrlConnectionDelegate& d)
                    { d.didFail(kUrlErrorUnsupportedURL, "a redirect to an unsupported URL"); });
            return;
        }
        if (a.phase == Attempt::Phase::Redirect)
        {
            if (!a.follow)
                return; // reported by the delegate
            url = a.target;
            // A 303 turns any method but HEAD into a GET without a body, while 301 and 302 do so
            // for POST alone: a PUT answered with 301 is sent again as a PUT with its body. 307
            // and 308 keep the method and the body.
            if ((a.status == 303 && method != "HEAD") ||
                ((a.status == 301 || a.status == 302) && method == "POST"))
            {
                method = "GET";
                hasBody = false;
            }
            // Credentials stay with the original server.
            sendAuth = false;
            continue;
        }
        if (a.phase == Attempt::Phase::Challenge)
        {
            if (!a.answer)
            {
                Deliver([](UrlConnectionDelegate& d)
                        { d.didFail(kUrlErrorUserCancelledAuthentication, "cancelled"); });
                return;
            }
            // Reported with the next challenge: the delegate sees 0 the first time and 1 if the
            // server refuses that answer, which lets it give up.
            ++authFailures;
            authUser = a.user;
            authPassword = a.password;
            sendAuth = true;
            continue;
        }
        if (rc == CURLE_OK)
            Deliver([](UrlConnectionDelegate& d) { d.didFinish(); });
        else
        {
            // The buffer belongs to this loop and is still readable after the handle is gone. It
            // is empty when curl had no details, and then the general text of the code is used.
            const std::string text = errorText[0] != 0 ? std::string(errorText) : curl_easy_strerror(rc);
            const int code = MapCurlError(rc);
            Deliver([&](UrlConnectionDelegate& d) { d.didFail(code, text); });
        }
        return;
    }
}

// Stores the arguments and nothing more; no thread or curl call is involved before start().
UrlConnection::UrlConnection(UrlRequest request, std::shared_ptr<UrlConnectionDelegate> delegate)
    : m_State(std::make_shared<State>())
{
    m_State->request = std::move(request);
    m_State->delegate = std::move(delegate);
}

UrlConnection::~UrlConnection()
{
    // After this the delegate hears nothing more, though the pool may hold the State, and with it
    // the delegate, until its task ends.
    cancel();
}

void UrlConnection::start()
{
    // The exchange is atomic, so of several calls, even from different threads, one queues the
    // request and the rest do nothing.
    if (m_State->started.exchange(true))
        return;
    // The library's global set-up runs on the thread that starts a connection (the main thread in the
    // player), as the library asks, and not on a pool worker: the TLS library's set-up keeps state of
    // the calling thread, which a worker would hold unreleased until the process ends.
    GlobalInit();
    // The task captures this copy and not the connection, which may be destroyed while the task
    // waits or runs.
    std::shared_ptr<State> state = m_State;
    const bool file = StartsWithNoCase(state->request.url, "file:");
    (file ? FilePool() : WebPool()).Add([state] { state->Run(); });
}

void UrlConnection::cancel()
{
    // The flag must be set before the lock is taken: in the other order a delivery could start
    // between the two steps. The transfer itself may go on for a moment, until its next callback
    // sees the flag.
    m_State->cancelled.store(true);
    // Waits for a delegate call in progress on a pool thread (or re-enters from inside one).
    std::lock_guard<std::recursive_mutex> lock(m_State->callbackMutex);
}

bool UrlConnection::isCancelled() const
{
    // Reports a call to cancel(), not the end of the load: a connection that finished or failed by
    // itself still answers false.
    return m_State->cancelled.load();
}

void SetTrustedCertificateFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    g_TrustedFile = path;
}

std::string GetTrustedCertificateFile()
{
    // Returns a copy made under the lock, so a later change of the setting does not disturb the
    // caller.
    std::lock_guard<std::mutex> lock(g_SettingsMutex);
    return g_TrustedFile;
}

int WebPoolConcurrency()
{
    // Builds the pool if nothing has used it yet, without starting a thread.
    return WebPool().Limit();
}

int FilePoolConcurrency()
{
    return FilePool().Limit();
}

// Codes with a text of their own are found in the switch; the rest fall to the range tests below
// it. The results are string literals, so they need no release and stay valid.
const char* HttpStatusText(int status)
{
    switch (status)
    {
    case 100:
        return "continue";
    case 101:
        return "switching protocols";
    case 200:
        return "no error";
    case 201:
        return "created";
    case 202:
        return "accepted";
    case 203:
        return "non-authoritative information";
    case 204:
        return "no content";
    case 205:
        return "reset content";
    case 206:
        return "partial content";
    case 300:
        return "multiple choices";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 303:
        return "see other";
    case 304:
        return "not modified";
    case 305:
        return "needs proxy";
    case 307:
        return "temporarily redirected";
    case 308:
        return "permanently redirected";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 402:
        return "payment required";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 406:
        return "unacceptable";
    case 407:
        return "proxy authentication required";
    case 408:
        return "request timed out";
    case 409:
        return "conflict";
    case 410:
        return "no longer exists";
    case 411:
        return "length required";
    case 412:
        return "precondition failed";
    case 413:
        return "request too large";
    case 414:
        return "requested URL too long";
    case 415:
        return "unsupported media type";
    case 416:
        return "requested range not satisfiable";
    case 417:
        return "expectation failed";
    case 500:
        return "internal server error";
    case 501:
        return "unimplemented";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    case 505:
        return "unsupported version";
    default:
        break;
    }
    // The tests run from high to low, so the first match names the class: 418 gives "client error"
    // and 306 gives "redirected". Anything below 200, including 0 and negative numbers, ends as
    // "informational".
    if (status >= 500)
        return "server error";
    if (status >= 400)
        return "client error";
    if (status >= 300)
        return "redirected";
    if (status >= 200)
        return "success";
    return "informational";
}

} // namespace net
