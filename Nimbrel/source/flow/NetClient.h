#pragma once
// The TCP transport of a flow: one connection at a time, buffers handed in from any thread written whole
// and in order by a send thread, received bytes handed on as they arrive by a receive thread. An end that
// the connection reaches by itself is reported on the default event processor; the same instance can
// connect again afterwards.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hxn::flow
{

class NetClient
{
public:
    enum ConnectionState : int
    {
        NotConnected = 0,
        Connected = 1,
        Disconnecting = 2,
        Disconnected = 3
    };

    struct ConnectResult
    {
        std::string message; // always empty
        int result = 2;      // 1 connected, 2 failed
    };

    using StateHandler = std::function<void(ConnectionState)>;
    using DataHandler = std::function<void(const std::vector<uint8_t>&)>;

    // The size of one read, and how long the receive thread waits for data before it looks at the stop
    // flag again.
    static constexpr size_t kReceiveBufferBytes = 1024;
    static constexpr int kReceiveWaitMs = 100;

    class Impl;

    NetClient();
    // Disconnects without a report and joins both threads.
    virtual ~NetClient();
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Blocking. Fails (2) when connected already, without a data handler, or when the host cannot be
    // reached; on success the state handler hears 1 (twice) on this thread.
    virtual ConnectResult connect(const std::string& host, uint16_t port, int timeoutMs,
                                  const StateHandler& stateHandler, const DataHandler& dataHandler);
    // Queues a copy; written by the send thread of the current or the next connection.
    virtual void send(const std::vector<uint8_t>& data);
    virtual ConnectionState getConnectionState() const;
    // Ends the connection without reports; returns after both threads have finished.
    virtual void disconnect();
    // Stops listening on the default event processor, so an end the connection reaches afterwards is no
    // longer reported; on the thread that pumps it (its listeners are only changed there).
    void detachFromEvents();

private:
    Impl* m_impl;
};

} // namespace hxn::flow
