/*
 * Runs one TCP connection on two threads: connect opens the socket and starts them, send fills a
 * queue that the send thread takes over and writes, and the receive thread passes incoming bytes
 * to the data handler. When a thread finds the connection lost, it does not tear it down itself
 * but enqueues an event, whose listener runs disconnect outside both threads and can therefore
 * wait for them. The stop flag, the signal and the atomic state coordinate the parties, and the
 * mutex covers the handover of queued buffers.
 */
#include "Nimbrel/source/flow/NetClient.h"

#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Link.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Signal.h"
#include "Vortel/modules/lang/Thread.h"
#include "Vortel/modules/net/InetSocket.h"

#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace hxn::flow
{

namespace
{

// A failed write waits a little before the next try, so a broken connection does not spin the thread.
constexpr uint32_t kRetryMinMs = 10;
constexpr uint32_t kRetryMaxMs = 50;

// The error number of a failed socket write ("Send failed, error: {0} ({1})"); 0 for other failures,
// such as a write on a socket that is not connected.
int sendErrorNumber(const lang::Exception& failure)
{
    const lang::Format& format = failure.getFormat();
    // The count is tested first, so argument 0 is read only when there is one.
    if (format.getArgumentCount() == 0 || format.getArgument(0).kind != lang::Format::Argument::Number)
        return 0;
    return int(format.getArgument(0).number);
}

} // namespace

// The object is itself the event it listens for, with an id from nextId, so one client's lost
// connection does not trigger another client's listener.
class NetClient::Impl : public lang::event::Event<void()>
{
public:
    Impl();

    void disconnect(bool withReports);
    void sendLoop();
    void receiveLoop();
    // The end of a connection seen by the send thread: the peer is gone. Reported like the end of the
    // receive loop.
    void connectionLost();

    std::atomic<bool> stopRequested{false};
    std::atomic<int> state{NotConnected};
    DataHandler dataHandler;
    // Filled by send from any thread and emptied by the send thread, under the mutex on both
    // sides.
    std::deque<std::vector<uint8_t>> outgoing;
    // Touched by the send thread alone, hence without the lock. Buffers left here when a
    // connection ends go out first on the next one.
    std::deque<std::vector<uint8_t>> sending;
    std::recursive_mutex mutex;
    lang::Signal signal{false};
    StateHandler stateHandler;
    lang::Ptr<net::InetSocket> socket;
    lang::Ptr<lang::Thread> sendThread;
    lang::Ptr<lang::Thread> receiveThread;
    lang::Ptr<lang::event::Link> listenerLink;
};

NetClient::Impl::Impl() : lang::event::Event<void()>(lang::event::EventBase::nextId(), "hxn::flow::NetClient")
{
    listenerLink = lang::event::EventProcessor::getDefault().listen(
        static_cast<const lang::event::Event<void()>&>(*this),
        std::function<void()>([this] { disconnect(true); }));
}

void NetClient::Impl::disconnect(bool withReports)
{
    // Only one caller passes from Connected to Disconnecting, whichever thread it runs on.
    int expected = Connected;
    if (!state.compare_exchange_strong(expected, Disconnecting))
    {
        // Another thread is ending the connection: return once it has, as a disconnect promises.
        while (state.load() == Disconnecting)
            std::this_thread::yield();
        return;
    }
    if (withReports && stateHandler)
        stateHandler(Disconnecting);
    // The flag must be set before the signal: a send thread woken by the signal then finds it and
    // leaves. Both threads are released before the socket because their loops still use it.
    stopRequested = true;
    signal.set();
    sendThread = nullptr;
    receiveThread = nullptr;
    socket = nullptr;
    state = Disconnected;
    if (withReports && stateHandler)
        stateHandler(Disconnected);
}

void NetClient::Impl::connectionLost()
{
    // Both loops may end up here, and disconnect sets the same flag. The exchange lets only the
    // first of them through, so a connection is reported lost at most once and never after a
    // requested disconnect.
    bool expected = false;
    if (stopRequested.compare_exchange_strong(expected, true))
        lang::event::EventProcessor::getDefault().enqueue(
            0, 0.0f, static_cast<const lang::event::Event<void()>&>(*this));
}

void NetClient::Impl::sendLoop()
{
    std::minstd_rand pace(std::random_device{}());
    while (!stopRequested)
    {
        if (sending.empty())
        {
            // Waiting happens outside the lock so that send can get in. Swap and reset share one
            // lock with the push and set in send, so no buffer can be queued without a signal left
            // for it.
            signal.wait();
            std::lock_guard<std::recursive_mutex> lock(mutex);
            outgoing.swap(sending);
            signal.reset();
        }
        while (!stopRequested && !sending.empty())
        {
            try
            {
                const std::vector<uint8_t>& buffer = sending.front();
                socket->send(buffer.data(), buffer.size());
                // Removed only after the write returned, so a buffer whose write threw stays at
                // the front and order is kept.
                sending.pop_front();
            }
            catch (const lang::Exception& failure)
            {
                const int error = sendErrorNumber(failure);
                if (error == EPIPE || error == ECONNRESET)
                {
                    // The buffer stays queued for the next connection.
                    connectionLost();
                    return;
                }
                // The remainder is taken modulo 41, giving 10 to 50 ms: a draw of 100 leaves 18
                // and sleeps 28 ms.
                lang::Thread::sleep(kRetryMinMs + uint32_t(pace() % (kRetryMaxMs - kRetryMinMs + 1)));
            }
        }
    }
}

void NetClient::Impl::receiveLoop()
{
    try
    {
        socket->receive(kReceiveBufferBytes, kReceiveWaitMs, &stopRequested,
                        [this](const char* data, size_t size)
                        {
                            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
                            dataHandler(std::vector<uint8_t>(bytes, bytes + size));
                        });
    }
    catch (...)
    {
        // Every way out of the loop ends the connection alike.
    }
    // Does nothing if the stop was already requested, as after a disconnect.
    connectionLost();
}

NetClient::NetClient() : m_impl(new Impl()) {}

NetClient::~NetClient()
{
    m_impl->disconnect(false);
    delete m_impl;
}

NetClient::ConnectResult NetClient::connect(const std::string& host, uint16_t port, int timeoutMs,
                                            const StateHandler& stateHandler, const DataHandler& dataHandler)
{
    Impl& impl = *m_impl;
    ConnectResult result;
    // A client that is NotConnected or Disconnected passes; the returned default result is 2.
    if (impl.state == Connected || !dataHandler)
        return result;
    impl.dataHandler = dataHandler;
    impl.stateHandler = stateHandler;
    impl.stopRequested = false;
    try
    {
        impl.socket = lang::Ptr<net::InetSocket>(new net::InetSocket());
        impl.socket->setTimeout(timeoutMs);
        impl.socket->connect(host, port);
        impl.receiveThread = lang::Ptr<lang::Thread>(new lang::Thread([&impl] { impl.receiveLoop(); }, true));
        impl.sendThread = lang::Ptr<lang::Thread>(new lang::Thread([&impl] { impl.sendLoop(); }, true));
    }
    catch (const std::exception&)
    {
        // Same order as in disconnect, since the receive thread may already run when creating the
        // send thread throws.
        impl.stopRequested = true;
        impl.signal.set();
        impl.receiveThread = nullptr;
        impl.sendThread = nullptr;
        impl.socket = nullptr;
        return result;
    }
    result.result = 1;
    impl.state = Connected;
    if (impl.stateHandler)
        impl.stateHandler(Connected);
    if (impl.stateHandler)
        impl.stateHandler(Connected);
    return result;
}

void NetClient::send(const std::vector<uint8_t>& data)
{
    std::lock_guard<std::recursive_mutex> lock(m_impl->mutex);
    m_impl->outgoing.push_back(data);
    m_impl->signal.set();
}

NetClient::ConnectionState NetClient::getConnectionState() const
{
    return ConnectionState(m_impl->state.load());
}

void NetClient::disconnect()
{
    m_impl->disconnect(false);
}

void NetClient::detachFromEvents()
{
    // Without the listener nothing calls disconnect after a loss, so the state stays Connected
    // until the owner does.
    m_impl->listenerLink = nullptr;
}

} // namespace hxn::flow
