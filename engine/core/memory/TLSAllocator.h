#pragma once
// Label 1: every engine thread's own stack behind one allocator. Each thread finds its stack
// through a thread-local slot; a table of the attached stacks serves the statistics.
#include <new>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/threads/Mutex.h"

template <class T> class TLSAllocator : public BaseAllocator
{
public:
    enum
    {
        kMaxThreads = 128,
    };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(uint64_t size, int32_t align) override;
    void* Reallocate(void* block, uint64_t size, int32_t align) override;
    void Deallocate(void* block) override;
    bool DeallocateIfOwned(void* block) override;
    bool Contains(const void* block) override;
    uint64_t GetAllocationSize(const void* block) override;
    bool IsUsableOnThisThread() override;
    bool VerifyIntegrity() override;

    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override;
    uint64_t GetOverheadBytes() const override;

    // Binds the stack (a T) to the calling thread.
    void AttachThread(BaseAllocator* allocator) override;
    // Destroys the calling thread's stack and releases its object with label 12.
    void DetachThread() override;
    void EndFrame(bool shuttingDown) override;

    // Held across fork() so that the child never inherits a lock taken by another thread.
    void ForkLock() { m_TableMutex.Lock(); }
    void ForkUnlock() { m_TableMutex.Unlock(); }
    // In a child after fork() the lock names the parent's thread as owner: make it anew.
    void ForkReinitialize() { new (&m_TableMutex) Mutex(); }

    // The calling thread's stack, or null.
    static T* GetCurrentThreadAllocator();
    static int32_t GetInstanceCount();

private:
    T* m_ThreadTable[kMaxThreads];
    mutable Mutex m_TableMutex;
};

class StackAllocator;
extern template class TLSAllocator<StackAllocator>;
