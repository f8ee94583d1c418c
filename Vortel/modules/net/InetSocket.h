#pragma once
// A TCP client socket: resolves a host, connects with or without a time-out, sends buffers and runs a
// receive loop that hands each arrival to a handler until a stop flag is raised. Every failure raises
// lang::Exception.
#include "Vortel/modules/lang/Object.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace net
{

class InetSocket : public lang::Object
{
public:
    using DataHandler = std::function<void(const char* data, size_t size)>;

    // The time-out a connection made without one gets, in milliseconds.
    static constexpr int kDefaultConnectedTimeoutMs = 10000;

    InetSocket();
    ~InetSocket() override;
    InetSocket(const InetSocket&) = delete;
    InetSocket& operator=(const InetSocket&) = delete;

    // Milliseconds, 0 or less for none; applied at once to an open descriptor (receive and send).
    void setTimeout(int timeoutMs);
    int getTimeout() const noexcept { return m_timeout; }
    int getDescriptor() const noexcept { return m_descriptor; }
    bool isConnected() const noexcept { return m_connected; }

    // Tries each resolved address in turn. With a time-out, each attempt waits at most that long; a
    // refused or failed attempt moves on to the next address. Raises "Failed to resolve address for {0}"
    // or "Could not connect to host {0}".
    void connect(const std::string& host, int port);
    // Sends every byte, continuing after partial writes. Writing to a closed connection fails with an
    // error, never a signal.
    void send(const void* data, size_t size);
    // Waits up to waitMs at a time for data and hands each arrival to the handler until *stop is true,
    // the peer closes the connection or a receive fails.
    void receive(size_t bufferSize, int waitMs, const std::atomic<bool>* stop, const DataHandler& handler);

    // Used by connect: a fresh stream socket of the family (closing the old one), with the time-out
    // applied; and the descriptor's blocking mode.
    void createSocket(int family);
    void setNonBlocking(bool on);

private:
    void applyTimeout(int timeoutMs);
    void closeDescriptor() noexcept;

    int m_descriptor;
    bool m_connected;
    int m_timeout;
};

} // namespace net
