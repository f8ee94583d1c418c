// The URL-session layer over libcurl.
//
// One process-wide callback thread drives every session: each session is a curl multi handle (its own
// connection pool), all of them watched through curl's socket interface in one poll loop, so every
// delegate call of the process happens on this thread, one at a time. Callers hand work to the thread
// through an inbox and an eventfd. Cookies live in one curl share, the process-wide cookie storage.
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/net/HttpTaskImpl.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/net/platform/CurlSupport.h"
#include "Vortel/modules/net/platform/UrlSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace net::platform
{

SessionDelegate::~SessionDelegate() = default;

namespace
{

// The platform's per-request time-out when neither the request nor the session sets one.
constexpr int64_t kDefaultTimeoutMs = 60000;
// The most bytes of response heads one transfer reads (every status and header line, redirects and
// interim answers included). Below curl's own limit, so a head that long fails as a bad server response,
// whether it is one line or many.
constexpr uint64_t kMaxHeadBytes = 256 * 1024;

// Read by Session's constructor: a session keeps the limit it was built with, and a change reaches
// only sessions made later.
std::atomic<size_t> g_maxTransfersPerHost{16};

// Steady time, so that setting the wall clock neither expires a transfer nor prolongs it.
// Deadlines, activity stamps and curl's timers share this scale.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Guards g_caFile, which callers set on their own threads while setUp reads it on the callback
// thread.
std::mutex g_caMutex;
std::string g_caFile;

// Stands outside Engine because it is read after the engine is destroyed; an atomic bool has no
// destructor work, so it stays readable to the end of the exit.
std::atomic<bool> g_engineGone{false};

struct UrlParts
{
    std::string scheme;
    std::string host;
    std::string port; // the scheme's default port when the URL names none
    std::string path;
};

bool parseUrl(const std::string& url, UrlParts& parts)
{
    CURLU* handle = curl_url();
    if (!handle)
        return false;
    bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    auto take = [&](CURLUPart part, std::string& out)
    {
        char* text = nullptr;
        if (curl_url_get(handle, part, &text, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK &&
            text)
            out = text;
        curl_free(text);
    };
    if (ok)
    {
        take(CURLUPART_SCHEME, parts.scheme);
        take(CURLUPART_HOST, parts.host);
        take(CURLUPART_PORT, parts.port);
        take(CURLUPART_PATH, parts.path);
    }
    curl_url_cleanup(handle);
    return ok;
}

} // namespace

// The curl side of one task. Touched only by the callback thread while the task runs.
struct DataTask
{
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // The header block of the latest response; a new status line (a redirect, an interim 1xx) restarts it.
    std::vector<std::pair<std::string, std::string>> headerBlock;
    bool responseDelivered = false;
    // A delegate call returned false; finish turns this into the cancelled error.
    bool cancelled = false;
    // Set once the request went out again on a new connection after the pooled ones proved dead.
    bool resentOnFreshConnection = false;
    // The response broke the protocol (a status line or a Content-Length that cannot be read).
    bool malformed = false;
    // The decoded body went past maxBodyBytes.
    bool tooLarge = false;
    // Scheme, host and port: transfers to one such host share the session's limit.
    std::string hostKey;
    // The last moment with traffic, set by start, the header and body callbacks and
    // onTransferInfo; expireIdle measures the idle time from it.
    int64_t lastActivityMs = 0;
    int64_t idleTimeoutMs = kDefaultTimeoutMs;
    // The end of the whole transfer, set when it starts.
    int64_t deadlineMs = 0;
    uint64_t headBytes = 0;
    uint64_t bodyBytes = 0;
    uint64_t maxBodyBytes = kDefaultMaxResponseBodyBytes;
    // The counters of the previous progress call, by which onTransferInfo tells movement from a
    // repeated report.
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;

    void release()
    {
        // The easy handle goes first, because it refers to the header list until it is cleaned up.
        // Both pointers are nulled, so that finish can release early and the destructor can call
        // this again.
        if (easy)
            curl_easy_cleanup(easy);
        easy = nullptr;
        if (headers)
            curl_slist_free_all(headers);
        headers = nullptr;
    }
    ~DataTask() { release(); }
};

// Defined here because DataTask is complete here; deleting through a merely declared type would
// not run its destructor.
void DataTaskDeleter::operator()(DataTask* task) const noexcept
{
    delete task;
}

// One curl multi handle with its running transfers and its queue per host. Building a session
// opens nothing: ensureMulti makes the handle when the first task is added, and invalidate or the
// end of the loop frees it, since there is no destructor that does. The const members can be read
// from any thread.
class Session
{
public:
    Session(double timeoutSeconds, std::shared_ptr<SessionDelegate> sessionDelegate)
        : timeout(timeoutSeconds), delegate(std::move(sessionDelegate)),
          maxTransfersPerHost(std::max<size_t>(1, g_maxTransfersPerHost.load()))
    {
    }

    const double timeout;
    const std::shared_ptr<SessionDelegate> delegate;
    const size_t maxTransfersPerHost;

    // The transfers of one host: those running and those waiting for room, in order.
    struct Host
    {
        // Goes up in start once curl has taken the handle and down in finish; it never passes
        // maxTransfersPerHost, and a resend leaves it unchanged.
        size_t running = 0;
        std::deque<std::shared_ptr<HttpTaskImpl>> waiting;
    };

    // Callback thread only.
    CURLM* multi = nullptr;
    // The nowMs time at which curl wants to be called again, or -1 while it has no timer set.
    int64_t timerDeadline = -1;
    // The running transfers (those added to the multi handle).
    std::map<HttpTaskImpl*, std::shared_ptr<HttpTaskImpl>> transfers;
    std::map<std::string, Host> hosts;
    // Never goes back to false: from then on add ignores tasks for the session and startWaiting
    // starts none.
    bool invalidated = false;
};

namespace
{

// Owns the callback thread and the share. Callers' threads leave work in the inbox or the flush
// set and wake the thread; sessions, transfers and sockets are touched by that thread alone. A
// task travels from postAdd through processInbox, add and start into curl, whose callbacks report
// to the delegate, and leaves through readFinished or expireIdle, both of which end in finish.
class Engine
{
public:
    // The process-wide engine, started on first use; null once it has been shut down at exit.
    static Engine* get()
    {
        // A function-local static is built once even when several threads call first. The flag is
        // read after it, so a caller during exit gets null and not an engine that is being
        // destroyed.
        static Engine engine;
        return g_engineGone.load(std::memory_order_acquire) ? nullptr : &engine;
    }

    ~Engine()
    {
        // The order counts: the flag turns new callers away, m_quit is set before the wake so that
        // the woken loop sees it, and the descriptor is closed only after the join, when nothing
        // polls it any more.
        g_engineGone.store(true, std::memory_order_release);
        m_quit.store(true, std::memory_order_release);
        wake();
        if (m_thread)
            m_thread->join();
        m_thread = nullptr;
        ::close(m_wakeFd);
        // The share stays: easy handles that die later still detach from it.
    }

    // The lock covers only the push, and the wake follows it, so the woken thread does not run
    // straight into a held mutex.
    void postAdd(const std::shared_ptr<Session>& session, std::shared_ptr<HttpTaskImpl> task)
    {
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            m_inbox.push_back(Command{Command::Add, session, std::move(task)});
        }
        wake();
    }

    // Shares the inbox with postAdd, which keeps the order of the calls: a task posted before this
    // one is added and then dropped, a task posted after it is ignored by add.
    void postInvalidate(const std::shared_ptr<Session>& session)
    {
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            m_inbox.push_back(Command{Command::Invalidate, session, nullptr});
        }
        wake();
    }

    // Being a set, m_flushes merges repeated requests of one delegate into a single flushPending
    // call, and its reference keeps the delegate alive until then.
    void postFlush(std::shared_ptr<SessionDelegate> delegate)
    {
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            m_flushes.insert(std::move(delegate));
        }
        wake();
    }

    void wake()
    {
        // An eventfd adds up what is written, so several wakes before the next read count as one.
        // A wake that comes before the poll is not lost either, as the descriptor stays readable
        // until it is read.
        const uint64_t one = 1;
        ssize_t written = ::write(m_wakeFd, &one, sizeof one);
        (void)written;
    }

    // Every cookie of the storage that would be sent to the URL.
    std::vector<Cookie> cookiesFor(CURL* easy, const std::string& url)
    {
        std::vector<Cookie> out;
        UrlParts parts;
        if (!parseUrl(url, parts))
            return out;
        curl_slist* list = nullptr;
        {
            // curl reads the shared list without taking the share's lock itself.
            std::lock_guard<std::recursive_mutex> lock(m_shareLocks[CURL_LOCK_DATA_COOKIE]);
            curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list);
        }
        // Wall-clock time here, unlike nowMs, since a cookie's expiry is given in seconds since
        // 1970.
        const double now = static_cast<double>(std::time(nullptr));
        for (curl_slist* item = list; item; item = item->next)
        {
            Cookie cookie;
            bool tailMatch = false;
            if (parseCurlCookieLine(item->data, cookie, tailMatch) &&
                cookieMatchesUrl(cookie, tailMatch, parts.scheme, parts.host, parts.path, now))
                out.push_back(std::move(cookie));
        }
        curl_slist_free_all(list);
        return out;
    }

    // For callers that have no transfer: a temporary handle joined to the share gives access to
    // the storage, on the caller's own thread.
    std::vector<Cookie> cookiesFor(const std::string& url)
    {
        CURL* easy = curl_easy_init();
        if (!easy)
            return {};
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
        std::vector<Cookie> out = cookiesFor(easy, url);
        curl_easy_cleanup(easy);
        return out;
    }

    void removeAllCookies()
    {
        CURL* easy = curl_easy_init();
        if (!easy)
            return;
        curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
        // curl reaches its cookies only through an easy handle; the word "ALL" makes it erase
        // those of the share the handle has joined.
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
        curl_easy_cleanup(easy);
    }

    CURLSH* share() const noexcept { return m_share; }

private:
    // One entry of the inbox; task is null for Invalidate. The references keep session and task
    // alive between the post and its handling on the callback thread.
    struct Command
    {
        enum Kind
        {
            Add,
            Invalidate
        } kind;
        std::shared_ptr<Session> session;
        std::shared_ptr<HttpTaskImpl> task;
    };

    // What curl last asked for on one descriptor; what holds CURL_POLL_IN, CURL_POLL_OUT or both.
    // The bare session pointer stays valid because invalidate removes the session's entries before
    // it lets go of the session.
    struct SocketEntry
    {
        Session* session;
        int what;
    };

    Engine()
    {
        // Runs while the static is being built, hence once, and before the callback thread makes
        // its first curl call.
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_share = curl_share_init();
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &Engine::lockShare);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &Engine::unlockShare);
        // Comes back as the user pointer of lockShare and unlockShare, which pick the mutex for
        // the kind of data, so a DNS access does not wait for a cookie access.
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        // Started last, when the share and the wake descriptor that the loop uses are in place.
        m_thread = lang::makePtr<lang::Thread>([this] { loop(); }, true);
    }

    // The kind of access is ignored: readers and writers take the same exclusive mutex.
    static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<Engine*>(user)->m_shareLocks[data].lock();
    }

    static void unlockShare(CURL*, curl_lock_data data, void* user)
    {
        static_cast<Engine*>(user)->m_shareLocks[data].unlock();
    }

    // curl calls this from within its multi functions whenever its interest in a descriptor
    // changes. The entries kept here are what loop turns into its poll set.
    static int onSocket(CURL*, curl_socket_t fd, int what, void* user, void*)
    {
        Session* session = static_cast<Session*>(user);
        Engine* engine = s_running;
        if (!engine)
            return 0;
        if (what == CURL_POLL_REMOVE)
        {
            auto it = engine->m_sockets.find(fd);
            // Only the session that owns the entry may drop it: descriptor numbers are reused, so
            // the number may meanwhile have been registered for another session.
            if (it != engine->m_sockets.end() && it->second.session == session)
                engine->m_sockets.erase(it);
        }
        else
            engine->m_sockets[fd] = SocketEntry{session, what};
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* user)
    {
        Session* session = static_cast<Session*>(user);
        // curl gives a delay, and a negative one cancels the timer. At 5000, a delay of 200 stores
        // 5200; a delay of 0 is due at once, and loop shortens its poll to match.
        session->timerDeadline = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
        return 0;
    }

    static size_t onHeader(char* buffer, size_t size, size_t count, void* user)
    {
        // curl passes one complete header line per call. Any return value other than this length
        // aborts the transfer, and finish then goes by the flag set here and not by curl's code.
        const size_t length = size * count;
        HttpTaskImpl& task = *static_cast<HttpTaskImpl*>(user);
        DataTask& data = *task.task;
        data.lastActivityMs = nowMs();
        data.headBytes += length;
        // A head of exactly 262144 bytes still passes; one byte more fails.
        if (data.headBytes > kMaxHeadBytes)
        {
            data.malformed = true;
            return 0;
        }
        std::string line(buffer, length);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        // Each response of a transfer opens with such a line, so after a 301 followed by a 200
        // only the headers of the 200 are left.
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            data.headerBlock.clear();
            if (!isStatusLine(line))
            {
                data.malformed = true;
                return 0;
            }
            return length;
        }
        if (line.empty())
            return length;
        if ((line[0] == ' ' || line[0] == '\t') && !data.headerBlock.empty())
        {
            // An obsolete continuation line belongs to the previous header.
            const size_t start = line.find_first_not_of(" \t");
            if (start != std::string::npos)
                data.headerBlock.back().second += " " + line.substr(start);
            return length;
        }
        // A line without a colon is skipped and does not fail the response. "X-A:  b " yields the
        // name X-A and the value b; with nothing after the colon the value is empty.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return length;
        std::string name = line.substr(0, colon);
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        std::string value = start == std::string::npos ? std::string() : line.substr(start);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        uint64_t contentLength = 0;
        if (equalsIgnoreCase(name, "Content-Length") && !parseContentLength(value, contentLength))
        {
            // curl would read such a body to the connection's end and call it complete.
            data.malformed = true;
            return 0;
        }
        data.headerBlock.emplace_back(std::move(name), std::move(value));
        return length;
    }

    static size_t onWrite(char* buffer, size_t size, size_t count, void* user)
    {
        const size_t length = size * count;
        HttpTaskImpl& task = *static_cast<HttpTaskImpl*>(user);
        DataTask& data = *task.task;
        data.lastActivityMs = nowMs();
        // The delegate learns status and headers before any byte of the body. Its refusal is noted
        // as cancelled, because curl itself would report no more than a write error.
        if (!data.responseDelivered && !deliverResponse(task))
        {
            data.cancelled = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // For an empty piece 0 equals the length, so this is no error to curl; the response has
        // been delivered all the same.
        if (length == 0)
            return 0;
        // Subtracting avoids the overflow an addition could have, and it cannot wrap because
        // bodyBytes never passes maxBodyBytes. With a limit of 100 and 90 bytes counted, 10 more
        // pass and 11 fail.
        if (length > data.maxBodyBytes - data.bodyBytes)
        {
            data.tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        data.bodyBytes += length;
        if (!task.session->delegate->didReceiveData(task, buffer, length))
        {
            data.cancelled = true;
            return CURL_WRITEFUNC_ERROR;
        }
        return length;
    }

    static int onTransferInfo(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
    {
        DataTask& data = *static_cast<HttpTaskImpl*>(user)->task;
        // curl makes this call even when nothing moves, so only changed counters count as
        // activity; otherwise a silent transfer would never become idle. This is also where the
        // progress of an upload shows, which neither onHeader nor onWrite sees.
        if (downloaded != data.lastDown || uploaded != data.lastUp)
        {
            data.lastDown = downloaded;
            data.lastUp = uploaded;
            data.lastActivityMs = nowMs();
        }
        return 0;
    }

    // The response head, given to the delegate once, before the first body bytes or at the end.
    static bool deliverResponse(HttpTaskImpl& task)
    {
        DataTask& data = *task.task;
        // Set whatever the delegate answers, so the same response is never handed over twice.
        data.responseDelivered = true;
        ResponseInfo info;
        long status = 0;
        curl_easy_getinfo(data.easy, CURLINFO_RESPONSE_CODE, &status);
        info.statusCode = static_cast<int>(status);
        char* url = nullptr;
        curl_easy_getinfo(data.easy, CURLINFO_EFFECTIVE_URL, &url);
        // The effective URL is the one reached after redirects; the requested URL stands in when
        // curl gives none.
        info.url = url ? url : task.request.url;
        for (auto& header : data.headerBlock)
        {
            const auto& name = header.first;
            const auto& value = header.second;
            // Repeated headers are merged under the first spelling: "Vary: a" and "vary: b" become
            // one Vary field with the value "a, b".
            auto same = std::find_if(info.headerFields.begin(), info.headerFields.end(),
                                     [&name](const auto& field) { return equalsIgnoreCase(field.first, name); });
            if (same == info.headerFields.end())
                info.headerFields.emplace_back(name, value);
            else
                same->second += ", " + value;
        }
        // Looked up for the final URL, after curl has taken in the cookies that this response set.
        if (task.request.handleCookies && s_running)
            info.cookies = s_running->cookiesFor(data.easy, info.url);
        return task.session->delegate->didReceiveResponse(task, std::move(info));
    }

    static uint64_t millisBetween(curl_off_t fromMicros, curl_off_t toMicros)
    {
        // curl leaves the time of a phase at 0 when the phase did not take place, so an end can
        // lie before its start; that counts as 0 and does not wrap round as an unsigned value.
        // From 1500 to 4700 microseconds is 3 ms.
        if (fromMicros < 0 || toMicros <= 0 || toMicros <= fromMicros)
            return 0;
        return static_cast<uint64_t>((toMicros - fromMicros) / 1000);
    }

    static TaskMetrics collectMetrics(HttpTaskImpl& task)
    {
        CURL* easy = task.task->easy;
        TaskMetrics metrics;
        // Counted from the progress record's start, so the wait for room at a host is part of
        // totalMs but not of the phases below, which come from curl.
        const auto elapsed = std::chrono::steady_clock::now() - task.progress.start;
        metrics.totalMs =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        curl_off_t lookup = 0, connect = 0, secure = 0, pretransfer = 0, firstByte = 0, total = 0;
        curl_easy_getinfo(easy, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect);
        curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME_T, &secure);
        curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
        curl_easy_getinfo(easy, CURLINFO_STARTTRANSFER_TIME_T, &firstByte);
        curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &total);
        long newConnections = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &newConnections);

        TransactionMetrics t;
        UrlParts parts;
        // Only scheme, host and path go into the metrics; the port, the query and any user part of
        // the URL stay out.
        if (parseUrl(task.request.url, parts))
        {
            if (!parts.scheme.empty())
                t.url = parts.scheme + "://";
            t.url += parts.host + parts.path;
        }
        // With TLS the connection counts as made when the handshake ends, otherwise when TCP
        // connects. Look-up done at 10 ms, connect at 30, handshake at 80 and pretransfer at 81
        // give 10 ms for dnsMs, 70 for connectMs and 1 for sendMs.
        const curl_off_t connected = secure > 0 ? secure : connect;
        t.dnsMs = millisBetween(0, lookup);
        t.connectMs = connect > 0 ? millisBetween(lookup, connected) : 0;
        t.sendMs = millisBetween(connected, pretransfer);
        t.waitMs = firstByte > 0 ? millisBetween(pretransfer, firstByte) : 0;
        t.receiveMs = firstByte > 0 ? millisBetween(firstByte, total) : 0;
        // The second condition matters for a request that failed before it could connect: it
        // opened no connection either and would otherwise pass for a reuse.
        t.reusedConnection = newConnections == 0 && task.task->responseDelivered;
        metrics.transactions.push_back(std::move(t));
        return metrics;
    }

    static std::string noProxyList()
    {
        // Setting CURLOPT_NOPROXY replaces curl's own reading of the environment, so the
        // variable's value has to be appended to the loopback names. The lower-case variable wins,
        // and only the first one that is not empty is used.
        std::string list = "127.0.0.1,localhost,::1";
        for (const char* name : {"no_proxy", "NO_PROXY"})
        {
            const char* value = std::getenv(name);
            if (value && *value)
            {
                list += ',';
                list += value;
                break;
            }
        }
        return list;
    }

    // Makes the curl handle of the task's DataTask.
    bool setUp(Session& session, HttpTaskImpl& task)
    {
        DataTask& data = *task.task;
        CURL* easy = curl_easy_init();
        if (!easy)
            return false;
        // Stored at once, so that release frees the handle whichever later step fails.
        data.easy = easy;
        const PlatformRequest& request = task.request;

        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        {
            // A body handed to a receive callback goes where the caller puts it (a file of the content
            // cache, say); only a body gathered in memory is bounded.
            std::lock_guard<std::recursive_mutex> lock(task.mutex);
            data.maxBodyBytes = task.onReceive ? UINT64_MAX : getMaxResponseBodyBytes();
        }
        // Only HTTP and HTTPS, also for redirects: servers hand out URLs that are fetched later.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(kMaxRedirects));
        // Keeps curl from using signals for its time-outs, which does not suit a process with
        // several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Certificates and host names are always checked.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::string caFile = getCaFile();
        if (!caFile.empty())
        {
            curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
            // Without this the system's certificate directory could still vouch for a server
            // alongside the given file.
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        }
        const std::string noProxy = noProxyList();
        curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");

        // POST and PUT send a body even when it is empty, with a Content-Length of 0; DELETE sends
        // one only when the request has it.
        const bool sendBody = request.method == AsyncHttpRequest::POST ||
                              request.method == AsyncHttpRequest::PUT ||
                              (request.method == AsyncHttpRequest::DELETE && request.hasBody);
        switch (request.method)
        {
        case AsyncHttpRequest::HEAD:
            // curl must know that no body follows, or it would wait for the bytes that the answer
            // to a HEAD announces in Content-Length.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            break;
        case AsyncHttpRequest::PUT:
            // Replaces only the method's name; the body comes from the POST options set below.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
            break;
        case AsyncHttpRequest::DELETE:
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
        case AsyncHttpRequest::POST:
            break;
        default:
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            break;
        }
        if (sendBody)
        {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // The explicit size lets a body contain zero bytes. curl keeps the pointer set next
            // and makes no copy, so request.body must stay unchanged while the transfer runs;
            // session.transfers keeps its task alive that long.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }

        std::string cookieHeader;
        bool hasExpect = false;
        for (const auto& [name, value] : request.headers)
        {
            if (request.handleCookies && equalsIgnoreCase(name, "Cookie"))
            {
                // Sent together with the storage's cookies, in one "Cookie" header.
                cookieHeader = value;
                continue;
            }
            hasExpect = hasExpect || equalsIgnoreCase(name, "Expect");
            const size_t start = value.find_first_not_of(" \t");
            const std::string trimmed = start == std::string::npos ? std::string() : value.substr(start);
            // "Name;" is curl's way to send a header with an empty value.
            const std::string line = trimmed.empty() ? name + ";" : name + ": " + trimmed;
            data.headers = curl_slist_append(data.headers, line.c_str());
        }
        // For larger bodies curl may add "Expect: 100-continue" by itself and hold the body back
        // for an answer. An entry with nothing after the colon removes that header, unless the
        // request brings its own.
        if (!hasExpect)
            data.headers = curl_slist_append(data.headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, data.headers);

        if (request.handleCookies)
        {
            curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
            curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
            if (!cookieHeader.empty())
                curl_easy_setopt(easy, CURLOPT_COOKIE, cookieHeader.c_str());
        }

        // The request's time-out wins over the session's, and the default of 60000 ms stays when
        // neither is positive. The result is at least 1 ms: 0.0004 s rounds to 0 and is raised to
        // 1.
        if (request.timeoutInterval > 0)
            data.idleTimeoutMs = std::max<int64_t>(1, std::llround(request.timeoutInterval * 1000.0));
        else if (session.timeout > 0)
            data.idleTimeoutMs = std::max<int64_t>(1, std::llround(session.timeout * 1000.0));
        // curl itself limits only the connecting; silence after that and the deadline of the whole
        // transfer are watched by expireIdle.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(data.idleTimeoutMs));

        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Engine::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &task);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::onWrite);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &task);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Engine::onTransferInfo);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &task);
        // curl makes no progress calls unless this is turned off, and without them onTransferInfo
        // would never run.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        // The way back from a finished easy handle to its task, used by readFinished.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &task);
        return true;
    }

    bool ensureMulti(Session& session)
    {
        // Made on the callback thread with the session's first task, because createSession runs on
        // the caller's. curl keeps the session's address for onSocket and onTimer, so the session
        // must outlive its multi handle.
        if (session.multi)
            return true;
        CURLM* multi = curl_multi_init();
        if (!multi)
            return false;
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, &session);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, &session);
        // Every running transfer to a host can have a connection of its own; the session's own limit keeps
        // the rest waiting outside curl, where their time-outs have not started.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(session.maxTransfersPerHost));
        session.multi = multi;
        return true;
    }

    void add(const std::shared_ptr<Session>& session, const std::shared_ptr<HttpTaskImpl>& task)
    {
        // A task whose session was already closed (its queue is gone) never starts.
        if (session->invalidated)
            return;
        // Entered once, with its first task; from then on this list keeps the session alive until
        // invalidate or the end of the loop.
        if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end())
            m_sessions.push_back(session);
        task->task.reset(new DataTask);
        UrlParts parts;
        // A URL that cannot be parsed leaves hostKey empty and goes on; curl then fails the
        // transfer, and the error takes the usual way through finish.
        if (parseUrl(task->request.url, parts))
            task->task->hostKey = parts.scheme + "://" + parts.host + ":" + parts.port;
        if (!ensureMulti(*session))
        {
            failToStart(*session, *task);
            return;
        }
        // A waiting task has no curl handle yet: thousands of them cost little.
        Session::Host& host = session->hosts[task->task->hostKey];
        // With a limit of 16, the 17th transfer to a host waits until finish has given a place
        // back.
        if (host.running < session->maxTransfersPerHost)
            start(*session, task);
        else
            host.waiting.push_back(task);
    }

    void failToStart(Session& session, HttpTaskImpl& task)
    {
        // The task is not in session.transfers and holds no place at its host, so there is nothing
        // to undo but its handle. The delegate gets didComplete without a metrics call before it.
        const Error error = urlError(UrlErrorUnknown);
        if (task.task)
            task.task->release();
        session.delegate->didComplete(task, &error);
    }

    // Hands the transfer to curl; its time-out and its deadline count from here.
    void start(Session& session, const std::shared_ptr<HttpTaskImpl>& task)
    {
        if (!setUp(session, *task))
        {
            failToStart(session, *task);
            return;
        }
        DataTask& data = *task->task;
        const int64_t now = nowMs();
        data.lastActivityMs = now;
        // With the default factor of 4, an idle time-out of 10000 ms puts the deadline 40000 ms
        // after the start. Traffic does not move it.
        data.deadlineMs = now + RequestDeadlineMs(data.idleTimeoutMs);
        if (curl_multi_add_handle(session.multi, data.easy) != CURLM_OK)
        {
            failToStart(session, *task);
            return;
        }
        // Entered only after curl has accepted the handle, so each entry has an easy handle that
        // finish and dropTransfers can remove.
        session.transfers[task.get()] = task;
        ++session.hosts[data.hostKey].running;
    }

    // Starts waiting transfers of the host while it has room.
    void startWaiting(Session& session, const std::string& hostKey)
    {
        // A loop and not a single start, because a task that fails in start takes no place, and
        // the next one must then get its turn.
        for (;;)
        {
            auto it = session.hosts.find(hostKey);
            if (it == session.hosts.end())
                return;
            Session::Host& host = it->second;
            if (host.waiting.empty() || host.running >= session.maxTransfersPerHost || session.invalidated)
            {
                // Dropping the entry of a host with nothing left keeps the map from growing with
                // each host ever used.
                if (host.waiting.empty() && host.running == 0)
                    session.hosts.erase(it);
                return;
            }
            std::shared_ptr<HttpTaskImpl> task = std::move(host.waiting.front());
            host.waiting.pop_front();
            start(session, task);
        }
    }

    // curl takes a pooled TLS connection for alive when a byte waits on it, and the close alert of a
    // server that ended the idle connection is such a byte. A request sent there finds the connection
    // closed before any answer; curl then tries the next pooled connection, five times at most, and a
    // pool of dead connections (one for each parallel request of a while ago) ends the request with
    // "connection lost" although the server never saw it. Such a request, which got nothing back and
    // opened no connection of its own, goes out once more on a new connection, as curl itself resends
    // it (any method) after a dead pooled connection.
    bool resendOnFreshConnection(Session& session, DataTask& data, CURLcode code)
    {
        if (code != CURLE_SEND_ERROR && code != CURLE_RECV_ERROR && code != CURLE_GOT_NOTHING)
            return false;
        // One resend at most, and none once part of an answer has been seen, since the server has
        // then received the request.
        if (data.resentOnFreshConnection || data.cancelled || data.responseDelivered || !data.headerBlock.empty())
            return false;
        long newConnections = 0;
        long headerBytes = 0;
        curl_off_t downloaded = 0;
        curl_easy_getinfo(data.easy, CURLINFO_NUM_CONNECTS, &newConnections);
        curl_easy_getinfo(data.easy, CURLINFO_HEADER_SIZE, &headerBytes);
        curl_easy_getinfo(data.easy, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
        if (newConnections != 0 || headerBytes != 0 || downloaded != 0)
            return false;
        // A handle must leave the multi handle before it can be added again. The idle time starts
        // afresh below, but deadlineMs stays as it is, so a resend does not lengthen the whole
        // run.
        curl_multi_remove_handle(session.multi, data.easy);
        data.resentOnFreshConnection = true;
        data.lastActivityMs = nowMs();
        data.lastDown = 0;
        data.lastUp = 0;
        curl_easy_setopt(data.easy, CURLOPT_FRESH_CONNECT, 1L);
        // When curl refuses the handle, finish carries on and reports the error of the first
        // attempt.
        return curl_multi_add_handle(session.multi, data.easy) == CURLM_OK;
    }

    // Ends one transfer, whether curl reported it done or its time ran out. It gives back the
    // place at the host, settles the error, reports metrics and completion, and only then lets a
    // waiting transfer start.
    void finish(Session& session, HttpTaskImpl* raw, CURLcode code, bool timedOut)
    {
        // A task that has already ended is no longer in the map, so a second end is ignored.
        auto it = session.transfers.find(raw);
        if (it == session.transfers.end())
            return;
        if (!timedOut && resendOnFreshConnection(session, *it->second->task, code))
            return;
        // Taking the reference out keeps the task, and with it data, alive to the end of this
        // method, even if the delegate lets go of its own reference.
        std::shared_ptr<HttpTaskImpl> task = std::move(it->second);
        session.transfers.erase(it);
        DataTask& data = *task->task;
        curl_multi_remove_handle(session.multi, data.easy);
        const std::string hostKey = data.hostKey;
        auto host = session.hosts.find(hostKey);
        if (host != session.hosts.end() && host->second.running > 0)
            --host->second.running;

        Error error;
        bool failed = true;
        // The flags are asked before curl's code because a transfer stopped in onHeader or onWrite
        // ends with a general write error: a body past its limit would otherwise not be told from
        // a cancelled one.
        if (timedOut)
            error = urlError(UrlErrorTimedOut);
        else if (data.tooLarge)
            error = urlError(UrlErrorDataLengthExceedsMaximum);
        else if (data.malformed)
            error = urlError(UrlErrorBadServerResponse);
        else if (data.cancelled)
            error = urlError(UrlErrorCancelled);
        else if (code != CURLE_OK)
        {
            long osErrno = 0;
            long verifyResult = 0;
            long requestBytes = 0;
            long status = 0;
            curl_easy_getinfo(data.easy, CURLINFO_OS_ERRNO, &osErrno);
            curl_easy_getinfo(data.easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
            curl_easy_getinfo(data.easy, CURLINFO_REQUEST_SIZE, &requestBytes);
            curl_easy_getinfo(data.easy, CURLINFO_RESPONSE_CODE, &status);
            error = errorForCurlResult(code, osErrno, verifyResult, requestBytes > 0, status != 0);
        }
        else if (data.responseDelivered || deliverResponse(*task))
            failed = false;
        else
            error = urlError(UrlErrorCancelled);

        // Must come before release, since the times are read from the easy handle.
        session.delegate->didFinishCollectingMetrics(*task, collectMetrics(*task));
        data.release();
        session.delegate->didComplete(*task, failed ? &error : nullptr);
        startWaiting(session, hostKey);
    }

    // Ends every transfer of the session, running or waiting, without any delegate call.
    void dropTransfers(Session& session)
    {
        std::map<HttpTaskImpl*, std::shared_ptr<HttpTaskImpl>> transfers;
        transfers.swap(session.transfers);
        std::map<std::string, Session::Host> hosts;
        hosts.swap(session.hosts);
        for (auto& [raw, task] : transfers)
        {
            // An easy handle has to leave the multi handle before it is cleaned up.
            curl_multi_remove_handle(session.multi, task->task->easy);
            task->task->release();
        }
        // Waiting tasks have no easy handle yet; what ends them is the loss of this reference when
        // hosts goes out of scope.
        for (auto& [key, host] : hosts)
            for (const auto& task : host.waiting)
                task->task->release();
    }

    void invalidate(const std::shared_ptr<Session>& session)
    {
        // A repeated request stops here, so the delegate hears didBecomeInvalid at most once.
        if (session->invalidated)
            return;
        session->invalidated = true;
        // Tasks still running or waiting end here without any delegate call.
        dropTransfers(*session);
        if (session->multi)
        {
            // Comes after the easy handles were removed, and closes the session's pooled
            // connections.
            curl_multi_cleanup(session->multi);
            session->multi = nullptr;
        }
        // Entries still left for the session hold its bare address and must not outlast it.
        for (auto it = m_sockets.begin(); it != m_sockets.end();)
            it = it->second.session == session.get() ? m_sockets.erase(it) : std::next(it);
        m_sessions.erase(std::remove(m_sessions.begin(), m_sessions.end(), session), m_sessions.end());
        session->delegate->didBecomeInvalid(nullptr);
    }

    void processInbox()
    {
        // Swapped out under the lock and worked through without it, so that callers, and delegates
        // called from here, can post meanwhile. What they post is handled in the next pass, which
        // their wake brings on.
        std::vector<Command> commands;
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            commands.swap(m_inbox);
        }
        for (Command& command : commands)
        {
            if (command.kind == Command::Add)
                add(command.session, command.task);
            else
                invalidate(command.session);
        }
    }

    // Returns whether some delegate still holds completions back.
    bool flushDelegates()
    {
        std::set<std::shared_ptr<SessionDelegate>> flushes;
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            flushes.swap(m_flushes);
        }
        bool pending = false;
        for (const auto& delegate : flushes)
        {
            // The delegate still has completions it could not pass on. It goes back into the set,
            // and loop then sleeps at most 20 ms before it tries again.
            if (delegate->flushPending())
            {
                std::lock_guard<std::mutex> lock(m_inboxMutex);
                m_flushes.insert(delegate);
                pending = true;
            }
        }
        return pending;
    }

    void readFinished(Session& session)
    {
        // A session for which curl_multi_init failed is in m_sessions without a handle.
        if (!session.multi)
            return;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(session.multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            void* raw = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
            // Copied before finish, because the message is no longer valid once its easy handle
            // has been removed.
            const CURLcode code = message->data.result;
            finish(session, static_cast<HttpTaskImpl*>(raw), code, false);
        }
    }

    void expireIdle(int64_t now)
    {
        const std::vector<std::shared_ptr<Session>> sessions = m_sessions;
        for (const auto& session : sessions)
        {
            // Collected first, since finish erases from the map that is being walked.
            std::vector<HttpTaskImpl*> expired;
            for (const auto& [raw, task] : session->transfers)
            {
                const DataTask& data = *task->task;
                // With the last traffic at 5000 and an idle time-out of 10000 ms, a transfer
                // expires at 15000. One that keeps trickling renews its activity each time and is
                // ended by deadlineMs instead.
                if (now - data.lastActivityMs >= data.idleTimeoutMs || now >= data.deadlineMs)
                    expired.push_back(raw);
            }
            for (HttpTaskImpl* raw : expired)
                finish(*session, raw, CURLE_OPERATION_TIMEDOUT, true);
        }
    }

    // Each pass takes in posted work, works out how long it may sleep, polls, lets curl act on
    // ready sockets and due timers, and then ends the finished and the expired transfers. Delegate
    // calls are made along the way on this thread, so a slow delegate holds up every session.
    void loop()
    {
        lang::Thread::setCurrentThreadName("HttpSessionQueue");
        // onSocket and deliverResponse are static and get no engine from curl; they find it here.
        // Only this thread uses the pointer.
        s_running = this;
        std::vector<pollfd> fds;
        int running = 0;
        while (!m_quit.load(std::memory_order_acquire))
        {
            processInbox();
            const bool flushing = flushDelegates();

            int64_t now = nowMs();
            // With nothing due sooner the loop wakes once a second; each timer, idle limit and
            // deadline below can only shorten that.
            int64_t deadline = now + 1000;
            if (flushing)
                deadline = std::min(deadline, now + 20);
            for (const auto& session : m_sessions)
            {
                if (session->timerDeadline >= 0)
                    deadline = std::min(deadline, session->timerDeadline);
                for (const auto& [raw, task] : session->transfers)
                    deadline = std::min({deadline, task->task->lastActivityMs + task->task->idleTimeoutMs,
                                         task->task->deadlineMs});
            }

            fds.clear();
            // The wake descriptor always has index 0, and curl's sockets follow from 1.
            fds.push_back(pollfd{m_wakeFd, POLLIN, 0});
            for (const auto& [fd, entry] : m_sockets)
            {
                short events = 0;
                if (entry.what & CURL_POLL_IN)
                    events |= POLLIN;
                if (entry.what & CURL_POLL_OUT)
                    events |= POLLOUT;
                fds.push_back(pollfd{fd, events, 0});
            }
            // A deadline that has already passed gives 0, so poll only looks and does not sleep.
            const int timeout = static_cast<int>(std::max<int64_t>(0, deadline - now));
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                LANG_LOG("HttpTaskQueue", lang::log::ERROR, "poll failed: %d", errno);

            if (fds[0].revents & POLLIN)
            {
                uint64_t count = 0;
                // Sets the counter back to 0; otherwise each following poll would return at once.
                ssize_t got = ::read(m_wakeFd, &count, sizeof count);
                (void)got;
            }
            for (size_t i = 1; i < fds.size(); ++i)
            {
                if (fds[i].revents == 0)
                    continue;
                // Looked up again, because curl may have dropped this descriptor while it handled
                // an earlier one.
                auto it = m_sockets.find(fds[i].fd);
                if (it == m_sockets.end())
                    continue;
                int flags = 0;
                // A hang-up is passed on as readable, so that curl reads what is left and finds
                // the end itself.
                if (fds[i].revents & (POLLIN | POLLHUP))
                    flags |= CURL_CSELECT_IN;
                if (fds[i].revents & POLLOUT)
                    flags |= CURL_CSELECT_OUT;
                if (fds[i].revents & (POLLERR | POLLNVAL))
                    flags |= CURL_CSELECT_ERR;
                Session* session = it->second.session;
                if (session->multi)
                    curl_multi_socket_action(session->multi, fds[i].fd, flags, &running);
            }

            now = nowMs();
            const std::vector<std::shared_ptr<Session>> sessions = m_sessions;
            for (const auto& session : sessions)
            {
                if (session->multi && session->timerDeadline >= 0 && session->timerDeadline <= now)
                {
                    // Cleared before the call, because curl may set its next timer through onTimer
                    // during it, and clearing afterwards would lose that.
                    session->timerDeadline = -1;
                    curl_multi_socket_action(session->multi, CURL_SOCKET_TIMEOUT, 0, &running);
                }
            }
            // Finished transfers are collected before idle ones are expired, so one that completed
            // in this pass is not reported as timed out.
            for (const auto& session : sessions)
                readFinished(*session);
            expireIdle(nowMs());
        }

        // Shut down at exit: every session ends without delegate calls.
        std::vector<Command> commands;
        {
            std::lock_guard<std::mutex> lock(m_inboxMutex);
            commands.swap(m_inbox);
            m_flushes.clear();
        }
        // Emptied outside the lock, so whatever the release of the last task and session
        // references sets off does not run under m_inboxMutex.
        commands.clear();
        const std::vector<std::shared_ptr<Session>> sessions = m_sessions;
        for (const auto& session : sessions)
        {
            session->invalidated = true;
            dropTransfers(*session);
            if (session->multi)
                curl_multi_cleanup(session->multi);
            session->multi = nullptr;
        }
        m_sessions.clear();
        m_sockets.clear();
        s_running = nullptr;
    }

    static inline Engine* s_running = nullptr;

    int m_wakeFd = -1;
    CURLSH* m_share = nullptr;
    // Recursive, so that a thread already holding one of them, as cookiesFor does around its call
    // into curl, can pass through lockShare again.
    std::recursive_mutex m_shareLocks[CURL_LOCK_DATA_LAST];
    std::atomic<bool> m_quit{false};

    // Guards m_inbox and m_flushes, and is not held while a delegate is called.
    std::mutex m_inboxMutex;
    std::vector<Command> m_inbox;
    std::set<std::shared_ptr<SessionDelegate>> m_flushes;

    // Callback thread only.
    std::vector<std::shared_ptr<Session>> m_sessions;
    std::map<curl_socket_t, SocketEntry> m_sockets;

    lang::Ptr<lang::Thread> m_thread;
};

} // namespace

void startCallbackThread()
{
    // Making the engine here fixes its place in the exit order: statics completed later are
    // destroyed before it.
    Engine::get();
}

std::shared_ptr<Session> createSession(double timeoutSeconds, std::shared_ptr<SessionDelegate> delegate)
{
    return std::make_shared<Session>(timeoutSeconds, std::move(delegate));
}

double getSessionTimeout(const Session& session) noexcept
{
    return session.timeout;
}

void resumeTask(const std::shared_ptr<Session>& session, std::shared_ptr<HttpTaskImpl> task)
{
    // Once the engine is gone at exit, the task is let go without any delegate call.
    if (Engine* engine = Engine::get())
        engine->postAdd(session, std::move(task));
}

void invalidateAndCancel(const std::shared_ptr<Session>& session)
{
    // Returns before the session is closed; its delegate's didBecomeInvalid, on the callback
    // thread, marks the end.
    if (Engine* engine = Engine::get())
        engine->postInvalidate(session);
}

void requestFlush(std::shared_ptr<SessionDelegate> delegate)
{
    if (Engine* engine = Engine::get())
        engine->postFlush(std::move(delegate));
}

void wake()
{
    if (Engine* engine = Engine::get())
        engine->wake();
}

std::vector<Cookie> cookiesForUrl(const std::string& url)
{
    Engine* engine = Engine::get();
    return engine ? engine->cookiesFor(url) : std::vector<Cookie>();
}

void removeAllCookies()
{
    // Works on the calling thread; the share's lock functions keep it apart from transfers that
    // use the cookies.
    if (Engine* engine = Engine::get())
        engine->removeAllCookies();
}

} // namespace net::platform

namespace net
{

void setMaxTransfersPerHost(size_t count)
{
    // With 0 no transfer could ever start; Session's constructor applies the same lower bound.
    platform::g_maxTransfersPerHost.store(std::max<size_t>(1, count));
}

size_t getMaxTransfersPerHost()
{
    return platform::g_maxTransfersPerHost.load();
}

void setRequestDeadlineFactor(double factor)
{
    SetRequestDeadlineFactor(factor);
}

double getRequestDeadlineFactor()
{
    return GetRequestDeadlineFactor();
}

void setMaxResponseBodyBytes(uint64_t bytes)
{
    SetMaxResponseBodyBytes(bytes);
}

uint64_t getMaxResponseBodyBytes()
{
    return GetMaxResponseBodyBytes();
}

void setCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(platform::g_caMutex);
    platform::g_caFile = path;
}

std::string getCaFile()
{
    std::lock_guard<std::mutex> lock(platform::g_caMutex);
    // The copy is made while the lock is held, so a later setCaFile does not change the string the
    // caller got.
    return platform::g_caFile;
}

} // namespace net
