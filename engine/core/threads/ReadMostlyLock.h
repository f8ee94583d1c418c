#pragma once
// A lock for data that is read far more often than it changes (the object registry, the class lookups).
// Changes hold a recursive mutex, as the engine's Mutex does. A read takes no lock: it announces itself in
// a count and reads while no change is under way; a change, once it holds the mutex, waits for the
// announced reads to end before it touches the data. A read that meets a change (or runs on the thread
// that holds the lock) reads under the mutex instead.
#include <atomic>
#include <cstdint>

#include "engine/core/threads/Mutex.h"

class ReadMostlyLock
{
public:
    ReadMostlyLock() = default;
    ReadMostlyLock(const ReadMostlyLock&) = delete;
    ReadMostlyLock& operator=(const ReadMostlyLock&) = delete;

    // For changes; recursive.
    void Lock();
    void Unlock();
    bool TryLock();

    // Calls read() and answers its result, with no lock taken unless a change is under way.
    template <class F> auto Read(F&& read)
    {
        m_Readers.fetch_add(1, std::memory_order_seq_cst);
        if (!m_Changing.load(std::memory_order_seq_cst)) [[likely]]
        {
            struct End
            {
                std::atomic<int32_t>& readers;
                ~End() { readers.fetch_sub(1, std::memory_order_release); }
            } end{m_Readers};
            return read();
        }
        m_Readers.fetch_sub(1, std::memory_order_release);
        struct Hold
        {
            ReadMostlyLock& lock;
            explicit Hold(ReadMostlyLock& l) : lock(l) { lock.Lock(); }
            ~Hold() { lock.Unlock(); }
        } hold(*this);
        return read();
    }

private:
    void BeginChange();

    Mutex m_Mutex;
    std::atomic<int32_t> m_Readers{0};
    std::atomic<bool> m_Changing{false};
    int32_t m_Depth = 0; // recursion of the holder; touched only under m_Mutex
};

class ReadMostlyLockScope
{
public:
    explicit ReadMostlyLockScope(ReadMostlyLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~ReadMostlyLockScope() { m_Lock.Unlock(); }
    ReadMostlyLockScope(const ReadMostlyLockScope&) = delete;
    ReadMostlyLockScope& operator=(const ReadMostlyLockScope&) = delete;

private:
    ReadMostlyLock& m_Lock;
};
