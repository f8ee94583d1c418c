#pragma once
// A reader-writer lock in one atomic 64-bit word with a semaphore for waiting readers and one for waiting
// writers. Waiting writers go first: they block new readers, and a finishing writer lets every waiting
// reader in before the next writer. Not recursive; readers do not nest with writers.
#include "engine/core/threads/Semaphore.h"

#include <atomic>
#include <cstdint>

class ReadWriteLock
{
public:
    ReadWriteLock() : m_State(0) {}
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // The state word: bits 0-20 active readers, 21-41 waiting readers, 42-63 writers (active and waiting).
    uint64_t GetState() const { return m_State.load(std::memory_order_acquire); }
    static uint32_t ActiveReaders(uint64_t state) { return (uint32_t)(state & kCountMask); }
    static uint32_t WaitingReaders(uint64_t state)
    {
        return (uint32_t)((state >> kWaitingShift) & kCountMask);
    }
    static uint32_t Writers(uint64_t state) { return (uint32_t)(state >> kWriterShift); }

private:
    static constexpr uint64_t kCountMask = (1ull << 21) - 1;
    static constexpr int kWaitingShift = 21;
    static constexpr int kWriterShift = 42;

    std::atomic<uint64_t> m_State;
    Semaphore m_ReaderSemaphore;
    Semaphore m_WriterSemaphore;
};

class ReadLockScope
{
public:
    explicit ReadLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadLockScope() { m_Lock.ReadUnlock(); }
    ReadLockScope(const ReadLockScope&) = delete;
    ReadLockScope& operator=(const ReadLockScope&) = delete;

private:
    ReadWriteLock& m_Lock;
};

class WriteLockScope
{
public:
    explicit WriteLockScope(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteLockScope() { m_Lock.WriteUnlock(); }
    WriteLockScope(const WriteLockScope&) = delete;
    WriteLockScope& operator=(const WriteLockScope&) = delete;

private:
    ReadWriteLock& m_Lock;
};
