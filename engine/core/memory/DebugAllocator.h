#pragma once
// The debug configuration's allocator: every block gets its own mapping, placed so that it ends
// right before a guard page. Header before an address: 64-bit requested size at - 16, 16-bit offset
// from the mapping's start at - 8, 16-bit slack (mapping length minus size) at - 6, tag 0xD09F00D at - 4.
#include <atomic>
#include <new>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/threads/Mutex.h"

class DebugAllocator : public BaseAllocator
{
public:
    enum GuardMode
    {
        kGuardNone = 0,
        kGuardReadOnly = 1,
        kGuardInaccessible = 2,
    };

    explicit DebugAllocator(const char* name);

    // Held across fork() so that the child never inherits a lock taken by another thread.
    void ForkLock() { m_Mutex.Lock(); }
    void ForkUnlock() { m_Mutex.Unlock(); }
    // In a child after fork() the lock names the parent's thread as owner: make it anew.
    void ForkReinitialize() { new (&m_Mutex) Mutex(); }

    void SetGuardMode(int32_t mode) { m_GuardMode = mode; }
    int32_t GetGuardMode() const { return m_GuardMode; }

    void* Allocate(uint64_t size, int32_t align) override;
    void* Reallocate(void* block, uint64_t size, int32_t align) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    uint64_t GetAllocationSize(const void* block) override;

private:
    uint64_t m_PageSize;
    int32_t m_GuardMode;
    Mutex m_Mutex;
    std::atomic<uintptr_t> m_NextAddressHint;
};
