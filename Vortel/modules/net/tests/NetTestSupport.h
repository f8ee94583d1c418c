#pragma once
// Shared by the tests that run against the local service test server: one server for the whole binary,
// trusted through the net module's CA setting, a consumer thread around a task queue, and waiting helpers.
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"
#include "tools/testserver/TestServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace nettest
{

testserver::TestServer& server();

// Log lines of the tag "HTTP METRICS" recorded since the last clear.
std::vector<std::string> metricsLines();
void clearMetricsLines();

// Polls the condition every 2 ms; false when it still fails after the limit (a hang guard, not a timing
// check: the limits are far above what the operations need).
template <class Condition> bool waitUntil(Condition condition, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A port of 127.0.0.1 on which nothing listens (bound once to find it, then closed).
inline int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A socket listening on an ephemeral port of 127.0.0.1, and that port.
inline int listenOnLoopback(int backlog, int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, backlog);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A bare HTTP server on 127.0.0.1 for answers the test server never gives. One thread accepts, each
// connection is served (serve, which closes it) on a thread of its own. A subclass calls start() at the
// end of its constructor and stop() at the start of its destructor, so no thread outlives its members.
class BareServer
{
public:
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

protected:
    BareServer() : m_listen(listenOnLoopback(64, m_port)) {}
    virtual ~BareServer() { ::close(m_listen); }

    void start()
    {
        m_acceptor = std::thread([this] { acceptAll(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& t : m_connectionThreads)
            t.join();
        m_connectionThreads.clear();
    }
    bool stopping() const { return m_stop.load(); }

    // On the acceptor thread, before the connection's thread starts.
    virtual void accepted(int fd) { (void)fd; }
    virtual void serve(int fd) = 0;

    // Reads up to the end of a request head (at most 64 KiB); empty when the peer closed first or the
    // server stops.
    std::string readHead(int fd) const
    {
        std::string head;
        char buffer[1024];
        while (head.find("\r\n\r\n") == std::string::npos)
        {
            pollfd p{fd, POLLIN, 0};
            if (m_stop || head.size() > 65536 || ::poll(&p, 1, 20) < 0)
                return {};
            if (!(p.revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return {};
            head.append(buffer, size_t(got));
        }
        return head;
    }

private:
    void acceptAll()
    {
        while (!m_stop)
        {
            pollfd fd{m_listen, POLLIN, 0};
            if (::poll(&fd, 1, 20) != 1)
                continue;
            const int connection = ::accept(m_listen, nullptr, nullptr);
            if (connection < 0)
                continue;
            accepted(connection);
            m_connectionThreads.emplace_back([this, connection] { serve(connection); });
        }
    }

    int m_port = 0;
    const int m_listen;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connectionThreads; // acceptor thread only, until it is joined
};

// A task queue whose delivery loop runs on a thread of its own, as a service runs it.
class Consumer
{
public:
    explicit Consumer(size_t capacity = net::HttpTaskQueue::kCompletionCapacity)
        : m_queue(std::make_unique<net::HttpTaskQueue>(capacity))
    {
        m_thread = std::thread(
            [this]
            {
                m_threadId = std::this_thread::get_id();
                m_queue->run();
            });
        waitUntil([this] { return m_threadId != std::thread::id(); });
    }
    ~Consumer() { shutdown(); }

    net::HttpTaskQueue& queue() { return *m_queue; }
    std::thread::id threadId() const { return m_threadId; }

    // Stops the queue, joins the thread and destroys the queue, as an owner does.
    void shutdown()
    {
        if (!m_queue)
            return;
        m_queue->stop();
        if (m_thread.joinable())
            m_thread.join();
        m_queue.reset();
    }

private:
    std::unique_ptr<net::HttpTaskQueue> m_queue;
    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
};

// The outcome of one asynchronous request, filled on the consumer thread.
struct Outcome
{
    std::atomic<bool> done{false};
    bool completed = false;
    bool failed = false;
    net::HttpResponse response;
    net::HttpError error;
    std::thread::id thread;

    bool wait(int limitMs = 20000)
    {
        return waitUntil([this] { return done.load(); }, limitMs);
    }
};

// Installs onComplete and onFail that fill the outcome.
inline void capture(net::AsyncHttpRequest& request, const std::shared_ptr<Outcome>& outcome)
{
    request.onComplete(
        [outcome](net::HttpResponse&& response)
        {
            outcome->response = std::move(response);
            outcome->completed = true;
            outcome->thread = std::this_thread::get_id();
            outcome->done = true;
        });
    request.onFail(
        [outcome](net::HttpError&& error)
        {
            outcome->error = std::move(error);
            outcome->failed = true;
            outcome->thread = std::this_thread::get_id();
            outcome->done = true;
        });
}

inline std::shared_ptr<Outcome> send(net::AsyncHttpRequest request, net::HttpTaskQueue& queue)
{
    auto outcome = std::make_shared<Outcome>();
    capture(request, outcome);
    request.execute(queue);
    return outcome;
}

} // namespace nettest
