#pragma once
// Counting semaphores over POSIX semaphores.
#include <semaphore.h>

#include <cstdint>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Blocks without time-out; waits interrupted by signals are resumed.
    void WaitForSignal();
    // Takes a pending signal if there is one, without blocking.
    bool TryWaitForSignal();
    void Signal();
    // Drops pending signals: the platform semaphore is replaced by a new one with count 0.
    void Reset();

private:
    sem_t m_Semaphore;
};

// A counting semaphore whose count never rises above a cap, with a fast path that does not enter
// the platform semaphore while wake-ups are available.
class CappedSemaphore
{
public:
    explicit CappedSemaphore(int64_t cap) : m_Count(0), m_Cap(cap) {}
    CappedSemaphore(const CappedSemaphore&) = delete;
    CappedSemaphore& operator=(const CappedSemaphore&) = delete;

    void Signal(int32_t n = 1);
    void Wait();

    // Positive: wake-ups available; negative: minus the number of sleeping waiters.
    int32_t GetCount() const { return __atomic_load_n(&m_Count, __ATOMIC_ACQUIRE); }
    int64_t GetCap() const { return m_Cap; }

private:
    int32_t m_Count;
    int64_t m_Cap;
    Semaphore m_Semaphore;
};
