// The fake flow router: its TCP side (frames with a codec of its own, scripted faults) and the state
// its HTTP routes (FlowRoutes.cpp) share with it.
#include "tools/testserver/FlowRouter.h"
#include "tools/testserver/FlowRouterState.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace testserver
{

namespace
{

// Repeats send because it may take only part of the data. MSG_NOSIGNAL turns a write to a closed
// connection into an error return instead of a signal that would end the process. On an error the
// rest is dropped without a report.
void writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// The port is left at zero, so the system picks a free one, and getsockname reads back which.
// Tests can therefore run side by side without agreeing on ports.
int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)
    {
        ::close(fd);
        throw std::runtime_error("fake flow router: cannot listen");
    }
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

// ---- codec ----

void FlowRouter::putVarint(Bytes& out, uint64_t value)
{
    // Seven bits go out at a time, lowest first, with the top bit marking that more follow: 300
    // becomes 0xAC 0x02.
    while (value >= 0x80)
    {
        out.push_back(uint8_t(value | 0x80));
        value >>= 7;
    }
    out.push_back(uint8_t(value));
}

// Moves "at" past the bytes it reads. Returns false when the input ends in the middle of a number
// or when ten bytes pass without a final one; "at" has then still moved, so callers stop parsing.
bool FlowRouter::getVarint(const Bytes& in, size_t& at, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < in.size(); shift += 7)
    {
        const uint8_t b = in[at++];
        value |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The header is eight bytes: a leading 1, the type, two zeros and the payload length with its
// highest byte first. A payload of 300 bytes has the length bytes 0, 0, 1, 0x2C.
FlowRouter::Bytes FlowRouter::frame(uint8_t type, const Bytes& payload)
{
    const uint32_t n = uint32_t(payload.size());
    Bytes out{1, type, 0, 0, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Fields use the protobuf wire format: code and requestType are varint fields 1 and 2, written
// even when zero, and the message is string field 3, left out when empty.
FlowRouter::Bytes FlowRouter::responsePayload(int code, uint32_t requestType, const std::string& message)
{
    Bytes out{0x08};
    putVarint(out, uint64_t(int64_t(code)));
    out.push_back(0x10);
    putVarint(out, requestType);
    if (!message.empty())
    {
        out.push_back(0x1A);
        putVarint(out, message.size());
        out.insert(out.end(), message.begin(), message.end());
    }
    return out;
}

FlowRouter::Bytes FlowRouter::notificationPayload(int32_t index)
{
    Bytes out{0x08};
    // Widening through int64_t keeps the sign, so a negative index takes ten bytes, as protobuf
    // encodes a negative int32.
    putVarint(out, uint64_t(int64_t(index)));
    return out;
}

FlowRouter::Bytes FlowRouter::switchoverPayload(const std::string& address)
{
    Bytes out{0x0A};
    putVarint(out, address.size());
    out.insert(out.end(), address.begin(), address.end());
    return out;
}

// Returns the first length-delimited field with number 1 and steps over varints and other strings.
// An absent field, a cut-off payload or another wire type gives an empty string.
std::string FlowRouter::stringField1(const Bytes& payload)
{
    size_t at = 0;
    while (at < payload.size())
    {
        uint64_t tag = 0, value = 0;
        if (!getVarint(payload, at, tag))
            break;
        if ((tag & 7) == 2)
        {
            // Comparing with the bytes that remain avoids adding a huge length to "at", which
            // could overflow.
            if (!getVarint(payload, at, value) || value > payload.size() - at)
                break;
            if (tag >> 3 == 1)
                return std::string(payload.begin() + std::ptrdiff_t(at),
                                   payload.begin() + std::ptrdiff_t(at + value));
            at += value;
        }
        else if ((tag & 7) != 0 || !getVarint(payload, at, value))
            break;
    }
    return std::string();
}

// Reads repeated integers in both protobuf forms: 08 02 08 05 (one tag per number) and 0A 02 02 05
// (packed) each give 2 and 5. Parsing stops at the first other field and keeps the numbers found
// so far.
std::vector<int32_t> FlowRouter::varintField1(const Bytes& payload)
{
    std::vector<int32_t> values;
    size_t at = 0;
    while (at < payload.size())
    {
        uint64_t tag = 0, value = 0;
        if (!getVarint(payload, at, tag))
            break;
        if (tag == 0x08 && getVarint(payload, at, value))
            values.push_back(int32_t(value));
        else if (tag == 0x0A && getVarint(payload, at, value) && value <= payload.size() - at)
        {
            // The end is fixed before the loop, because "value" is reused there for the numbers
            // themselves.
            const size_t end = at + value;
            while (at < end && getVarint(payload, at, value))
                values.push_back(int32_t(value));
        }
        else
            break;
    }
    return values;
}

// ---- connections ----

void FlowRouter::Impl::write(const std::shared_ptr<Connection>& c, const Bytes& bytes)
{
    // Held for the whole write so that frames sent by different threads do not mix on one
    // connection. The router's mutex is taken inside it, so a caller must not hold that mutex when
    // calling write().
    std::lock_guard<std::mutex> lock(c->writeMutex);
    Fault f;
    {
        std::lock_guard<std::mutex> g(mutex);
        f = fault;
        // The one-shot faults strike the next relayed data frame (pongs and notifications pass).
        const bool oneShot = f == Fault::CloseMidFrame || f == Fault::HugeLength;
        // Byte 1 of a frame is its type, and 1 is relayed data. Other frames go out normally and
        // leave the fault armed; a data frame uses it up, so the one after it is sent intact.
        if (oneShot && (bytes.size() < 2 || bytes[1] != 1))
            f = Fault::None;
        else if (oneShot)
            fault = Fault::None;
    }
    switch (f)
    {
    case Fault::CloseMidFrame:
        // Sends half the frame, for example 14 bytes of 28. The shutdown also ends the
        // connection's serve() loop, while the descriptor stays reserved until stop() closes it.
        writeAll(c->fd, bytes.data(), bytes.size() / 2);
        ::shutdown(c->fd, SHUT_RDWR);
        return;
    case Fault::HugeLength:
    {
        // The header announces 0xFFFFFFFF bytes but only three follow. The real frame is not sent.
        const Bytes huge{1, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
        writeAll(c->fd, huge.data(), huge.size());
        return;
    }
    case Fault::SplitFrames:
        // One send per byte. TCP_NODELAY, set in acceptLoop(), keeps the system from gathering the
        // bytes again.
        for (uint8_t b : bytes)
            writeAll(c->fd, &b, 1);
        return;
    case Fault::MergedFrames:
        // The first frame of a pair waits in "held" until the second arrives, and both leave in
        // one send. The write mutex guards the two held fields.
        c->held.insert(c->held.end(), bytes.begin(), bytes.end());
        if (++c->heldFrames >= 2)
        {
            writeAll(c->fd, c->held.data(), c->held.size());
            c->held.clear();
            c->heldFrames = 0;
        }
        return;
    case Fault::TypesTwoAndNine:
    {
        // Puts a frame of type 2 and one of type 9 in front of the real frame, all in one send.
        Bytes noise = FlowRouter::frame(2, {0x08, 0x01});
        const Bytes nine = FlowRouter::frame(9, {1, 2, 3});
        noise.insert(noise.end(), nine.begin(), nine.end());
        noise.insert(noise.end(), bytes.begin(), bytes.end());
        writeAll(c->fd, noise.data(), noise.size());
        return;
    }
    default:
        writeAll(c->fd, bytes.data(), bytes.size());
    }
}

// The caller must hold the router's mutex. The result can include the connection the caller is
// working for, so callers leave it out where that matters.
std::vector<std::shared_ptr<FlowRouter::Impl::Connection>>
FlowRouter::Impl::members(const std::string& flowId)
{
    std::vector<std::shared_ptr<Connection>> out;
    for (const auto& c : connections)
        if (c->accepted && c->open && c->flowId == flowId)
            out.push_back(c);
    return out;
}

// Acts on one complete frame. Answers are gathered in "out" under the router's mutex and sent
// after it is released, because write() locks that mutex itself and would deadlock.
void FlowRouter::Impl::handle(const std::shared_ptr<Connection>& c, uint8_t type, const Bytes& payload)
{
    std::vector<std::pair<std::shared_ptr<Connection>, Bytes>> out;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before it is acted on, so a connection's first handshake is listed without the
        // account that it is about to set.
        received.push_back({c->account, c->listener, type, payload});
        switch (type)
        {
        case 0:
        {
            // Counts every attempt, including those that are refused or left unanswered below.
            ++handshakes;
            const std::string sid = FlowRouter::stringField1(payload);
            if (fault == Fault::SilentHandshake)
                break;
            if (fault == Fault::EmptyHandshakeAnswer)
            {
                out.push_back({c, FlowRouter::frame(4, {})});
                break;
            }
            if (fault == Fault::RefuseHandshake3 || fault == Fault::RefuseHandshake1)
            {
                out.push_back(
                    {c, FlowRouter::frame(4, FlowRouter::responsePayload(
                                                 fault == Fault::RefuseHandshake3 ? 3 : 1, 0, "refused"))});
                break;
            }
            // The session id alone decides flow and position; createFlowLocked() filled this
            // table. An unknown id is answered with code 2 and the connection stays unaccepted.
            const auto s = sessions.find(sid);
            if (s == sessions.end())
            {
                out.push_back(
                    {c, FlowRouter::frame(4, FlowRouter::responsePayload(2, 0, "unknown session"))});
                break;
            }
            c->flowId = s->second.first;
            c->position = s->second.second;
            c->account = flows[c->flowId].accounts[size_t(c->position)];
            out.push_back({c, FlowRouter::frame(4, FlowRouter::responsePayload(0, 0, ""))});
            // The newcomer is marked accepted only after this loop, so members() leaves it out and
            // it gets no notice of its own arrival.
            for (const auto& m : members(c->flowId))
                out.push_back({m, FlowRouter::frame(7, FlowRouter::notificationPayload(c->position))});
            c->accepted = true;
            break;
        }
        case 1:
            if (!c->accepted)
                break;
            for (const auto& m : members(c->flowId))
            {
                // With positions 0, 1 and 2 and no recipient list, data from 0 reaches 1 and 2.
                // With the list {0, 2} it reaches 0 and 2: a sender that names itself gets its own
                // data back.
                const bool wanted = c->hasRecipients ? std::find(c->recipients.begin(), c->recipients.end(),
                                                                 m->position) != c->recipients.end()
                                                     : m != c;
                if (wanted)
                    out.push_back({m, FlowRouter::frame(1, payload)});
            }
            break;
        case 2:
            c->recipients = FlowRouter::varintField1(payload);
            // An empty list returns the connection to sending to everyone else.
            c->hasRecipients = !c->recipients.empty();
            break;
        case 4:
            // The acknowledgement of a switchover: this host lets the client go.
            if (c->switching)
                ::shutdown(c->fd, SHUT_RDWR);
            break;
        case 5:
            // Type 5 is the ping; its answer is a response with code 0 that names request type 5.
            if (fault != Fault::NoPongs)
                out.push_back({c, FlowRouter::frame(4, FlowRouter::responsePayload(0, 5, ""))});
            break;
        default:
            break;
        }
    }
    for (const auto& [target, bytes] : out)
        write(target, bytes);
}

// Runs on a thread of its own for each connection: collects bytes, cuts them into frames for
// handle(), and tells the others when the client leaves.
void FlowRouter::Impl::serve(std::shared_ptr<Connection> c)
{
    Bytes buffer;
    uint8_t chunk[4096];
    while (running)
    {
        pollfd p{c->fd, POLLIN, 0};
        // The 50 ms limit lets the loop notice that "running" was cleared even when the client is
        // silent.
        const int ready = ::poll(&p, 1, 50);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        const ssize_t n = ::recv(c->fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        buffer.insert(buffer.end(), chunk, chunk + n);
        size_t at = 0;
        while (buffer.size() - at >= 8)
        {
            const uint32_t length = uint32_t(buffer[at + 4]) << 24 | uint32_t(buffer[at + 5]) << 16 |
                                    uint32_t(buffer[at + 6]) << 8 | uint32_t(buffer[at + 7]);
            // An incomplete payload stays in the buffer until more bytes arrive. TCP keeps no
            // frame borders, so one read may hold several frames or part of one.
            if (buffer.size() - at - 8 < length)
                break;
            const uint8_t type = buffer[at + 1];
            const Bytes payload(buffer.begin() + std::ptrdiff_t(at + 8),
                                buffer.begin() + std::ptrdiff_t(at + 8 + length));
            at += 8 + length;
            handle(c, type, payload);
        }
        // Drops only the frames already handled; the start of the next one stays for the next
        // read.
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(at));
    }
    std::vector<std::shared_ptr<Connection>> others;
    bool announceLeave = false;
    int position = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Marked closed before members() is asked, so the leaver is not among those notified.
        c->open = false;
        // No leave notice goes out for a client that never completed a handshake, for one that was
        // told to switch over, or while the router is stopping.
        announceLeave = c->accepted && !c->switching && running;
        position = c->position;
        if (announceLeave)
            others = members(c->flowId);
    }
    for (const auto& m : others)
        write(m, FlowRouter::frame(6, FlowRouter::notificationPayload(position)));
}

// One such loop runs for each of the two listeners. The listener number is kept on the connection
// because switchover() applies to the first listener only.
void FlowRouter::Impl::acceptLoop(int listener)
{
    while (running)
    {
        pollfd p{listenFd[listener], POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd[listener], nullptr, nullptr);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_shared<Connection>();
        c->fd = fd;
        c->listener = listener;
        // Connection and thread are added under one lock, as other threads walk the connection
        // list and stop() takes over the thread list.
        std::lock_guard<std::mutex> lock(mutex);
        connections.push_back(c);
        threads.emplace_back([this, c] { serve(c); });
    }
}

FlowRouter::FlowRouter() : m_impl(std::make_unique<Impl>()) {}

FlowRouter::~FlowRouter()
{
    stop();
}

// Calling it again while running does nothing. The ports are known once it returns.
void FlowRouter::start()
{
    Impl& d = *m_impl;
    if (d.running)
        return;
    d.listenFd[0] = listenOnLoopback(d.port[0]);
    d.listenFd[1] = listenOnLoopback(d.port[1]);
    // Set before the threads start, since their loops would otherwise end at once.
    d.running = true;
    d.acceptThreads[0] = std::thread([&d] { d.acceptLoop(0); });
    d.acceptThreads[1] = std::thread([&d] { d.acceptLoop(1); });
}

// The order matters: the accept threads end first so that no new connection thread can appear,
// then the connection threads are joined, and only then are the descriptors closed.
void FlowRouter::stop()
{
    Impl& d = *m_impl;
    if (!d.running)
        return;
    {
        // Changing the flag under the mutex means that a waiter which tests it under the same
        // mutex cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(d.mutex);
        d.running = false;
        d.lobbyWake.notify_all();
    }
    for (std::thread& t : d.acceptThreads)
        t.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // The threads are moved out and joined without the lock, because each serve() needs the
        // mutex once more before it can finish.
        threads.swap(d.threads);
    }
    for (std::thread& t : threads)
        t.join();
    // Closing earlier could let the system reuse a descriptor number that a thread was still
    // polling.
    for (const auto& c : d.connections)
        ::close(c->fd);
    d.connections.clear();
    ::close(d.listenFd[0]);
    ::close(d.listenFd[1]);
}

int FlowRouter::portA() const
{
    return m_impl->port[0];
}

int FlowRouter::portB() const
{
    return m_impl->port[1];
}

void FlowRouter::addAccount(const std::string& accessToken, const std::string& accountId)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->tokens[accessToken] = accountId;
}

std::string FlowRouter::accountForToken(const std::string& accessToken) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto found = m_impl->tokens.find(accessToken);
    return found == m_impl->tokens.end() ? std::string() : found->second;
}

std::string FlowRouter::createFlow(const std::vector<std::string>& accounts, int64_t ttlMs)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->createFlowLocked(accounts, ttlMs);
}

// The caller must hold the mutex. Every account gets a session id made of the serial and its
// position: with serial 1 and two accounts, the flow is "flow-1" and the sessions are "s-1-0" and
// "s-1-1".
std::string FlowRouter::Impl::createFlowLocked(const std::vector<std::string>& accounts, int64_t ttlMs)
{
    const std::string id = "flow-" + std::to_string(++serial);
    FlowRecord& flow = flows[id];
    flow.accounts = accounts;
    flow.ttlMs = ttlMs;
    for (size_t i = 0; i < accounts.size(); ++i)
        sessions["s-" + std::to_string(serial) + "-" + std::to_string(i)] = {id, int(i)};
    return id;
}

bool FlowRouter::hasFlow(const std::string& flowId) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->flows.count(flowId) > 0;
}

std::string FlowRouter::flowInfoJson(const std::string& flowId) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto found = m_impl->flows.find(flowId);
    if (found == m_impl->flows.end())
        return std::string();
    nlohmann::json participants = nlohmann::json::array();
    // The state is "invited" for every account, whether or not it is connected.
    for (const std::string& a : found->second.accounts)
        participants.push_back({{"accountId", a}, {"state", "invited"}});
    // Clients are sent to the first listener unless a test has set another address.
    const std::string address =
        m_impl->announced.empty() ? "127.0.0.1:" + std::to_string(m_impl->port[0]) : m_impl->announced;
    return nlohmann::json{{"hostname", address}, {"ttl", found->second.ttlMs}, {"participants", participants}}
        .dump();
}

// Searches every session for one of this flow whose position holds the account. An account listed
// twice gets whichever session the search meets first; no match gives an empty string.
std::string FlowRouter::sessionFor(const std::string& flowId, const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    for (const auto& [sid, where] : m_impl->sessions)
        if (where.first == flowId && m_impl->flows[flowId].accounts[size_t(where.second)] == account)
            return sid;
    return std::string();
}

void FlowRouter::setAnnouncedAddress(std::string address)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->announced = std::move(address);
}

void FlowRouter::setFault(Fault fault)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->fault = fault;
}

// Tells clients on the first listener to move to another address; an empty account selects all of
// them.
void FlowRouter::switchover(const std::string& address, const std::string& account)
{
    std::vector<std::shared_ptr<Impl::Connection>> targets;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        for (const auto& c : m_impl->connections)
            if (c->open && c->accepted && c->listener == 0 && (account.empty() || c->account == account))
            {
                // Set before the frame is sent, so that handle() recognises the client's
                // acknowledgement and serve() announces no leave when the connection ends.
                c->switching = true;
                targets.push_back(c);
            }
    }
    for (const auto& c : targets)
        m_impl->write(c, frame(3, switchoverPayload(address)));
}

// Goes to every accepted connection in all flows, with whatever type and index the test chooses,
// and changes no router state.
void FlowRouter::sendNotification(uint8_t type, int32_t index)
{
    std::vector<std::shared_ptr<Impl::Connection>> targets;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        for (const auto& c : m_impl->connections)
            if (c->open && c->accepted)
                targets.push_back(c);
    }
    for (const auto& c : targets)
        m_impl->write(c, frame(type, notificationPayload(index)));
}

// Only shuts the connections down. Each serve() thread then sees the end of its stream and does
// the usual leaving work, notices included.
void FlowRouter::closeAll()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    for (const auto& c : m_impl->connections)
        if (c->open)
            ::shutdown(c->fd, SHUT_RDWR);
}

std::vector<FlowRouter::Received> FlowRouter::received() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->received;
}

size_t FlowRouter::acceptedCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    size_t n = 0;
    // The condition adds 1 when true, so connections still waiting for a handshake or already
    // closed do not count.
    for (const auto& c : m_impl->connections)
        n += c->open && c->accepted;
    return n;
}

size_t FlowRouter::handshakeCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->handshakes;
}

} // namespace testserver
