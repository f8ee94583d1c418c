#include "tools/testserver/TestServer.h"

#include "tools/testserver/ServiceState.h"

#include "tools/testserver/Certificates.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testserver
{
// Named (not file-local) because TestServer::Impl, a member of the public class, holds them.
namespace server_detail
{

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decodeComponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '+')
            out += ' ';
        else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0)
        {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        }
        else
            out += c;
    }
    return out;
}

// Calls visit(name, value) for each "name=value" of a query, decoded; false from visit stops.
template <class Visit> void forEachParam(std::string_view query, Visit visit)
{
    size_t start = 0;
    while (start <= query.size())
    {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty())
        {
            const size_t eq = pair.find('=');
            const std::string name = decodeComponent(pair.substr(0, eq));
            const std::string value =
                eq == std::string_view::npos ? std::string() : decodeComponent(pair.substr(eq + 1));
            if (!visit(name, value))
                return;
        }
        start = end + 1;
    }
}

size_t sizeParam(const Request& req, std::string_view name, size_t fallback)
{
    if (!req.hasParam(name))
        return fallback;
    return static_cast<size_t>(std::strtoull(req.param(name).c_str(), nullptr, 10));
}

int intParam(const Request& req, std::string_view name, int fallback)
{
    if (!req.hasParam(name))
        return fallback;
    return std::atoi(req.param(name).c_str());
}

// The scratch folder: the three certificate files and the "cdn" folder of assets.
void removeTree(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// httplib listens with a backlog of 5: a burst of connects beyond it waits for a SYN retransmit (a second).
template <class Base> class WideListener : public Base
{
public:
    using Base::Base;
    void widenBacklog() { ::listen(this->svr_sock_, SOMAXCONN); }
};
using HttpListener = WideListener<httplib::Server>;
using HttpsListener = WideListener<httplib::SSLServer>;

} // namespace server_detail
using namespace server_detail;

std::string Request::header(std::string_view name) const
{
    for (const Header& h : headers)
        if (equalsNoCase(h.name, name))
            return h.value;
    return std::string();
}

bool Request::hasHeader(std::string_view name) const
{
    for (const Header& h : headers)
        if (equalsNoCase(h.name, name))
            return true;
    return false;
}

std::string Request::param(std::string_view name) const
{
    std::string result;
    forEachParam(query,
                 [&](const std::string& n, const std::string& v)
                 {
                     if (n != name)
                         return true;
                     result = v;
                     return false;
                 });
    return result;
}

bool Request::hasParam(std::string_view name) const
{
    bool found = false;
    forEachParam(query,
                 [&](const std::string& n, const std::string&)
                 {
                     found = n == name;
                     return !found;
                 });
    return found;
}

Response& Response::addHeader(std::string name, std::string value)
{
    headers.push_back({std::move(name), std::move(value)});
    return *this;
}

Response& Response::setCookie(std::string cookie)
{
    return addHeader("Set-Cookie", std::move(cookie));
}

struct TestServer::Impl
{
    mutable std::mutex routeMutex;
    std::map<std::pair<std::string, std::string>, Handler> routes; // (method, path)

    mutable std::mutex logMutex;
    std::vector<Request> log;
    std::vector<TestServer::Answer> answerLog;

    std::mutex stallMutex;
    std::condition_variable stallWake;
    uint64_t stallGeneration = 0;
    bool stopping = false;

    mutable std::mutex tokenMutex;
    std::string accessToken;

    std::unique_ptr<HttpListener> http;
    std::unique_ptr<HttpsListener> https;
    std::thread httpThread;
    std::thread httpsThread;
    int httpPort = 0;
    int httpsPort = 0;
    int wantedHttpPort = 0; // 0: a free one
    // After each answer: the state file's write (when a data folder is set) and the answer listener.
    std::function<void()> afterAnswer;
    std::function<void(const std::string&, const std::string&, int)> answerListener;
    CertificateFiles certificates;
    std::atomic<bool> running{false};

    // The release count a request sees when it arrives: a release after that ends the request's stalls,
    // also those it has not begun yet (a test that saw the request arrive may release before the stall).
    uint64_t currentStallGeneration()
    {
        std::lock_guard<std::mutex> lock(stallMutex);
        return stallGeneration;
    }

    // Waits the given time or until the stalls of requests that arrived at `generation` are released or
    // the server stops.
    void stall(int ms, uint64_t generation)
    {
        if (ms <= 0)
            return;
        std::unique_lock<std::mutex> lock(stallMutex);
        stallWake.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return stopping || stallGeneration != generation; });
    }

    Handler find(const std::string& method, const std::string& path) const
    {
        std::vector<std::string> methods{method};
        if (method == "HEAD")
            methods.push_back("GET");
        methods.push_back("*");
        std::lock_guard<std::mutex> lock(routeMutex);
        for (const std::string& m : methods)
        {
            auto it = routes.find({m, path});
            if (it != routes.end())
                return it->second;
        }
        // Longest prefix first, then named methods before "*".
        const std::pair<std::string, std::string>* best = nullptr;
        const Handler* bestHandler = nullptr;
        size_t bestLength = 0;
        size_t bestRank = 0;
        for (const auto& [key, handler] : routes)
        {
            const std::string& pattern = key.second;
            if (pattern.empty() || pattern.back() != '*')
                continue;
            const std::string_view prefix(pattern.data(), pattern.size() - 1);
            if (path.compare(0, prefix.size(), prefix) != 0)
                continue;
            auto m = std::find(methods.begin(), methods.end(), key.first);
            if (m == methods.end())
                continue;
            const size_t rank = methods.size() - static_cast<size_t>(m - methods.begin());
            if (!best || prefix.size() > bestLength || (prefix.size() == bestLength && rank > bestRank))
            {
                best = &key;
                bestHandler = &handler;
                bestLength = prefix.size();
                bestRank = rank;
            }
        }
        return bestHandler ? *bestHandler : Handler();
    }

    void dispatch(const httplib::Request& in, httplib::Response& out, bool secure)
    {
        // Byte ranges are the routes' own business: the listener would otherwise slice a 206 answer that a
        // route has already cut to its range. The request object is the listener's own, not a constant.
        const_cast<httplib::Request&>(in).ranges.clear();
        Request req;
        req.method = in.method;
        req.path = in.path;
        const size_t q = in.target.find('?');
        if (q != std::string::npos)
            req.query = in.target.substr(q + 1);
        req.target = in.target.substr(0, q);
        req.version = in.version;
        for (const auto& [name, value] : in.headers)
            req.headers.push_back({name, value});
        req.body = in.body;
        for (const auto& [name, part] : in.files)
            req.formParts.push_back({part.name, part.filename, part.content_type, part.content});
        if (in.has_header("Tazel-App-Env") &&
            !TestServer::decodeBase64Url(in.get_header_value("Tazel-App-Env"), req.appEnv))
            req.appEnv.clear();
        req.secure = secure;
        req.remotePort = in.remote_port;
        const uint64_t generation = currentStallGeneration();
        {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(req);
        }

        Response res;
        Handler handler = find(req.method, req.path);
        if (!handler)
        {
            res.status = 404;
            res.body = "no route for " + req.method + " " + req.path;
        }
        else
        {
            try
            {
                handler(req, res);
            }
            catch (const std::exception& e)
            {
                res = Response();
                res.status = 500;
                res.body = e.what();
            }
        }
        {
            std::lock_guard<std::mutex> lock(logMutex);
            answerLog.push_back({req.method, req.path, res.status, res.body});
        }
        if (afterAnswer)
            afterAnswer();
        if (answerListener)
            answerListener(req.method, req.path, res.status);
        send(res, out, generation);
    }

    void send(const Response& res, httplib::Response& out, uint64_t generation)
    {
        stall(res.stallBeforeHeadersMs, generation);
        out.status = res.status;
        for (const Header& h : res.headers)
            out.set_header(h.name, h.value);

        // These statuses never carry a body; one sent anyway would be read as the next response.
        if ((res.status >= 100 && res.status < 200) || res.status == 204 || res.status == 205 ||
            res.status == 304)
        {
            out.set_content("", res.contentType);
            return;
        }
        const bool plain =
            !res.chunked && res.stallAfterBytes == Response::npos && res.closeAfterBytes == Response::npos;
        if (plain)
        {
            out.set_content(res.body, res.contentType);
            return;
        }

        struct Delivery
        {
            std::string body;
            size_t chunkSize;
            size_t stallAfter;
            int stallMs;
            size_t closeAfter;
            uint64_t generation;
            bool stalled = false;
        };
        auto delivery =
            std::make_shared<Delivery>(Delivery{res.body, std::max<size_t>(res.chunkSize, 1), res.stallAfterBytes,
                                                res.stallMs, res.closeAfterBytes, generation});
        // Writes the body from offset up to the next stall or close point, pausing or dropping there.
        auto writeFrom = [this, delivery](size_t offset, size_t limit, httplib::DataSink& sink)
        {
            Delivery& d = *delivery;
            if (offset >= d.closeAfter)
                return false;
            if (!d.stalled && offset >= d.stallAfter)
            {
                d.stalled = true;
                stall(d.stallMs, d.generation);
            }
            size_t end = std::min(limit, d.body.size());
            if (d.closeAfter > offset)
                end = std::min(end, d.closeAfter);
            if (!d.stalled && d.stallAfter > offset)
                end = std::min(end, d.stallAfter);
            if (end > offset && !sink.write(d.body.data() + offset, end - offset))
                return false;
            return true;
        };
        if (res.chunked)
        {
            out.set_chunked_content_provider(res.contentType,
                                             [delivery, writeFrom](size_t offset, httplib::DataSink& sink)
                                             {
                                                 if (offset >= delivery->body.size() &&
                                                     offset < delivery->closeAfter)
                                                 {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return writeFrom(offset, offset + delivery->chunkSize, sink);
                                             });
        }
        else
        {
            out.set_content_provider(res.body.size(), res.contentType,
                                     [writeFrom](size_t offset, size_t length, httplib::DataSink& sink)
                                     { return writeFrom(offset, offset + length, sink); });
        }
    }

    void configure(httplib::Server& server, bool secure)
    {
        server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        // A short keep-alive keeps stop quick: an idle connection holds a worker until it ends.
        server.set_keep_alive_timeout(2);
        server.set_keep_alive_max_count(1000);
        server.set_read_timeout(5, 0);
        server.set_write_timeout(5, 0);
        server.set_payload_max_length(64u << 20);
        // Headers and body go out in separate writes; without this each answer waits for a delayed ACK.
        server.set_tcp_nodelay(true);
        auto handler = [this, secure](const httplib::Request& in, httplib::Response& out)
        { dispatch(in, out, secure); };
        server.Get(".*", handler);
        server.Post(".*", handler);
        server.Put(".*", handler);
        server.Delete(".*", handler);
        server.Patch(".*", handler);
        server.Options(".*", handler);
        server.set_exception_handler(
            [](const httplib::Request&, httplib::Response& out, std::exception_ptr)
            {
                out.status = 500;
                out.set_content("handler failed", "text/plain");
            });
    }
};

TestServer::TestServer() : m_impl(std::make_unique<Impl>())
{
    installServiceRoutes();
    installCatalogRoutes();
    installRewardRoutes();
    installReceiptRoutes();
    route("GET", "/status/*",
          [](const Request& req, Response& res)
          {
              const std::string code = req.path.substr(std::string("/status/").size());
              res.status = std::atoi(code.c_str());
              if (res.status < 100 || res.status > 999)
                  res.status = 400;
              res.body = "status " + std::to_string(res.status);
          });
    route("*", "/echo",
          [](const Request& req, Response& res)
          {
              res.body = req.body;
              if (req.hasHeader("Content-Type"))
                  res.contentType = req.header("Content-Type");
              res.addHeader("X-Echo-Method", req.method);
          });
    route("GET", "/large",
          [](const Request& req, Response& res)
          {
              res.body = patternBody(sizeParam(req, "bytes", 1u << 20));
              res.contentType = "application/octet-stream";
              res.chunked = req.param("chunked") == "1";
          });
    route("GET", "/chunked",
          [](const Request& req, Response& res)
          {
              res.body = patternBody(sizeParam(req, "bytes", 10000));
              res.contentType = "application/octet-stream";
              res.chunked = true;
              res.chunkSize = sizeParam(req, "chunk", 1000);
          });
    route("GET", "/stall",
          [](const Request& req, Response& res)
          {
              res.stallBeforeHeadersMs = intParam(req, "ms", 10000);
              res.body = "stalled";
          });
    route("GET", "/stall-body",
          [](const Request& req, Response& res)
          {
              const size_t bytes = sizeParam(req, "bytes", 65536);
              res.body = patternBody(bytes);
              res.contentType = "application/octet-stream";
              res.stallAfterBytes = sizeParam(req, "after", bytes / 2);
              res.stallMs = intParam(req, "ms", 10000);
              res.chunked = req.param("chunked") == "1";
          });
    route("GET", "/close-body",
          [](const Request& req, Response& res)
          {
              const size_t bytes = sizeParam(req, "bytes", 65536);
              res.body = patternBody(bytes);
              res.contentType = "application/octet-stream";
              res.closeAfterBytes = sizeParam(req, "after", bytes / 2);
              res.chunked = req.param("chunked") == "1";
          });
    route("GET", "/cookies/set",
          [](const Request& req, Response& res)
          {
              forEachParam(req.query,
                           [&](const std::string& name, const std::string& value)
                           {
                               res.setCookie(name + "=" + value + "; Path=/");
                               return true;
                           });
              res.body = "ok";
          });
    route("GET", "/redirect",
          [](const Request& req, Response& res)
          {
              res.status = intParam(req, "status", 302);
              res.addHeader("Location", req.param("to"));
              res.body = "moved";
          });
    route("*", "/auth/check",
          requireAccessToken([](const Request&, Response& res) { res.body = "authorized"; }));
}

TestServer::~TestServer()
{
    stop();
}

void TestServer::start()
{
    Impl& d = *m_impl;
    if (d.running)
        return;
    lockDataFolder();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/torvo-testserver-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
    {
        unlockDataFolder();
        throw std::runtime_error("test server: cannot make a temporary folder");
    }
    try
    {
        d.certificates = generateCertificates(buffer.data());
        std::lock_guard<std::mutex> lock(m_services->mutex);
        m_services->assetFolder = m_services->givenAssetFolder;
        if (m_services->assetFolder.empty())
        {
            m_services->assetFolder = std::string(buffer.data()) + "/cdn";
            std::filesystem::create_directory(m_services->assetFolder);
        }
    }
    catch (...)
    {
        removeTree(buffer.data());
        unlockDataFolder();
        throw;
    }

    {
        std::lock_guard<std::mutex> lock(d.stallMutex);
        d.stopping = false;
    }
    d.http = std::make_unique<HttpListener>();
    d.https =
        std::make_unique<HttpsListener>(d.certificates.certFile.c_str(), d.certificates.keyFile.c_str());
    if (!d.https->is_valid())
    {
        removeTree(d.certificates.folder);
        unlockDataFolder();
        throw std::runtime_error("test server: the TLS context could not be made");
    }
    d.configure(*d.http, false);
    d.configure(*d.https, true);
    if (d.wantedHttpPort > 0)
        d.httpPort = d.http->bind_to_port("127.0.0.1", d.wantedHttpPort) ? d.wantedHttpPort : -1;
    else
        d.httpPort = d.http->bind_to_any_port("127.0.0.1");
    d.httpsPort = d.https->bind_to_any_port("127.0.0.1");
    if (d.httpPort <= 0 || d.httpsPort <= 0)
    {
        d.http.reset();
        d.https.reset();
        removeTree(d.certificates.folder);
        unlockDataFolder();
        throw std::runtime_error(d.wantedHttpPort > 0
                                     ? "test server: cannot bind 127.0.0.1:" + std::to_string(d.wantedHttpPort)
                                     : std::string("test server: cannot bind 127.0.0.1"));
    }
    loadState();
    if (!stateFile().empty())
        d.afterAnswer = [this] { saveState(); };
    d.http->widenBacklog();
    d.https->widenBacklog();
    d.httpThread = std::thread([&d] { d.http->listen_after_bind(); });
    d.httpsThread = std::thread([&d] { d.https->listen_after_bind(); });
    // A stop before the listen loops run would be lost, so wait until both accept.
    while (!d.http->is_running() || !d.https->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d.running = true;
}

void TestServer::stop()
{
    Impl& d = *m_impl;
    if (!d.running)
        return;
    {
        std::lock_guard<std::mutex> lock(d.stallMutex);
        d.stopping = true;
    }
    d.stallWake.notify_all();
    d.http->stop();
    d.https->stop();
    if (d.httpThread.joinable())
        d.httpThread.join();
    if (d.httpsThread.joinable())
        d.httpsThread.join();
    d.http.reset();
    d.https.reset();
    removeTree(d.certificates.folder);
    unlockDataFolder();
    d.running = false;
}

void TestServer::setHttpPort(int port)
{
    m_impl->wantedHttpPort = port;
}

void TestServer::setAnswerListener(
    std::function<void(const std::string& method, const std::string& path, int status)> listener)
{
    m_impl->answerListener = std::move(listener);
}

bool TestServer::isRunning() const
{
    return m_impl->running;
}

int TestServer::httpPort() const
{
    return m_impl->httpPort;
}

int TestServer::httpsPort() const
{
    return m_impl->httpsPort;
}

std::string TestServer::url(bool secure, std::string_view pathAndQuery) const
{
    std::string out = secure ? "https://127.0.0.1:" : "http://127.0.0.1:";
    out += std::to_string(secure ? m_impl->httpsPort : m_impl->httpPort);
    out += pathAndQuery;
    return out;
}

std::string TestServer::httpUrl(std::string_view pathAndQuery) const
{
    return url(false, pathAndQuery);
}

std::string TestServer::httpsUrl(std::string_view pathAndQuery) const
{
    return url(true, pathAndQuery);
}

std::string TestServer::caFile() const
{
    return m_impl->certificates.caFile;
}

void TestServer::route(std::string method, std::string path, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_impl->routeMutex);
    m_impl->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

void TestServer::script(std::string method, std::string path, Response response)
{
    route(std::move(method), std::move(path), [response](const Request&, Response& res) { res = response; });
}

void TestServer::removeRoute(const std::string& method, const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_impl->routeMutex);
    m_impl->routes.erase({method, path});
}

std::vector<std::string> TestServer::routeList() const
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_impl->routeMutex);
    for (const auto& [key, handler] : m_impl->routes)
        out.push_back(key.first + " " + key.second);
    return out;
}

void TestServer::setAccessToken(std::string token)
{
    std::lock_guard<std::mutex> lock(m_impl->tokenMutex);
    m_impl->accessToken = std::move(token);
}

std::string TestServer::accessToken() const
{
    std::lock_guard<std::mutex> lock(m_impl->tokenMutex);
    return m_impl->accessToken;
}

Handler TestServer::requireAccessToken(Handler inner)
{
    return [this, inner = std::move(inner)](const Request& req, Response& res)
    {
        if (!req.hasHeader(kAccessTokenHeader) || !tokenAccepted(req.header(kAccessTokenHeader)))
        {
            res.status = 401;
            res.contentType = "application/json";
            res.body = "{\"error\":\"invalid_token\"}";
            return;
        }
        if (req.hasHeader("Tazel-App-Env"))
        {
            const std::string fault = req.appEnv.empty() ? std::string("app env: not base64url")
                                                         : checkAppEnvironment(req.appEnv);
            if (!fault.empty())
            {
                {
                    std::lock_guard<std::mutex> lock(m_services->mutex);
                    m_services->verifierFaults.push_back(fault);
                }
                res.status = 400;
                res.contentType = "application/json";
                res.body = "{\"error\":\"invalid_app_env\"}";
                return;
            }
        }
        inner(req, res);
    };
}

std::vector<Request> TestServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    return m_impl->log;
}

std::vector<Request> TestServer::requests(std::string_view path) const
{
    std::vector<Request> out;
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    for (const Request& r : m_impl->log)
        if (r.path == path)
            out.push_back(r);
    return out;
}

size_t TestServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    return m_impl->log.size();
}

std::vector<TestServer::Answer> TestServer::answers(std::string_view pathPrefix) const
{
    std::vector<Answer> out;
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    for (const Answer& a : m_impl->answerLog)
        if (a.path.rfind(pathPrefix, 0) == 0)
            out.push_back(a);
    return out;
}

void TestServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_impl->logMutex);
    m_impl->log.clear();
    m_impl->answerLog.clear();
}

void TestServer::releaseStalls()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->stallMutex);
        ++m_impl->stallGeneration;
    }
    m_impl->stallWake.notify_all();
}

std::string TestServer::patternBody(size_t bytes)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>((i * 131 + i / 256) & 0xff);
    return out;
}

} // namespace testserver
