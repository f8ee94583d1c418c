#pragma once
// ICMP echo pings and the machine's local IPv4 address. A ping record is shared by the script's ping object,
// the ping queue and the ping thread, which runs one ping at a time; the record lives until the last of them
// releases it. Pings use a raw ICMP socket (datagram ICMP sockets are refused to unprivileged users on common
// set-ups) and keep only echo replies that carry the routine's own identifier.
#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Thread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class PingTime
{
public:
    // A new record, held once (the script's reference).
    explicit PingTime(std::string ip);
    PingTime(const PingTime&) = delete;
    PingTime& operator=(const PingTime&) = delete;

    void AddRef();
    // Destroys the record with the last reference.
    void Release();

    int32_t GetTime();
    bool GetIsDone();
    std::string GetIP();
    // Guards time, done and the address text.
    Mutex& GetMutex() { return m_Mutex; }

    // The ping routine, the entry of the ping thread: takes a PingTime whose reference it releases at the end.
    static void* Run(void* ping);

private:
    ~PingTime() = default;
    void Measure();
    void Record(int32_t time);

    int32_t m_Time = -1;
    bool m_Done = false;
    std::string m_IP;
    std::atomic<int32_t> m_RefCount{1};
    Mutex m_Mutex;
};

// The RFC 1071 checksum: the 16-bit words summed (an odd last byte alone), folded to 16 bits, inverted.
uint16_t InternetChecksum(const unsigned char* bytes, size_t length);

// The echo request: type, code 0, checksum (IPv4 only), identifier and sequence, 'X' up to byte 62, byte 63 zero.
constexpr size_t kEchoRequestBytes = 64;
void BuildEchoRequest(unsigned char (&request)[kEchoRequestBytes], bool ipv6, uint16_t identifier);

// The machine's local IPv4 address as dotted text: the address a datagram socket connected towards the probe
// address would use (nothing is sent), else the first non-loopback interface address, else "0.0.0.0".
std::string GetLocalIP();
// The public address GetLocalIP connects towards (a setting; an address of the documentation range by default).
void SetLocalIPProbeAddress(const std::string& dottedAddress);
// Up to 10 addresses of interfaces that are up and IPv4, loopback excepted; answers the count.
constexpr int kLocalIPSlots = 10;
constexpr int kLocalIPSlotBytes = 16;
int GetLocalIPList(char (&addresses)[kLocalIPSlots][kLocalIPSlotBytes]);

// The network manager's ping thread and ping queue. Only the main thread calls these; the queue has its own
// mutex and an atomic count, so its state is sound whoever looks at it.
class PingQueue
{
public:
    PingQueue() = default;
    ~PingQueue() { Quit(); }
    PingQueue(const PingQueue&) = delete;
    PingQueue& operator=(const PingQueue&) = delete;

    // Takes a reference for the ping thread, then starts the ping or queues it behind the one running.
    void StartPing(PingTime* ping);
    // The per-frame step: an idle thread starts on the next queued ping.
    void Update();
    // Asks the thread to quit, joins it and releases every queued ping.
    void Quit();
    int32_t QueuedCount() const { return m_Queued.load(std::memory_order_acquire); }
    bool IsThreadRunning() const { return m_Thread.IsRunning(); }

private:
    void StartThread(PingTime* ping);

    Thread m_Thread;
    Mutex m_QueueMutex;
    std::deque<PingTime*> m_Queue;
    std::atomic<int32_t> m_Queued{0};
};
