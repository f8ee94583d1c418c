/*
 * Forwards each call to the stack bound to the calling thread, and returns null, false or 0 where
 * a result is due but no stack is bound. AttachThread fills the thread-local slot and a table
 * entry; DetachThread clears both and destroys the stack. Allocation and release take no lock here
 * because they reach only the caller's own stack, so a block has to be released on the thread that
 * allocated it. The mutex guards the table, which the statistics walk from any thread.
 */
#include "engine/core/memory/TLSAllocator.h"

#include <atomic>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/StackAllocator.h"
#include "engine/core/memory/internal/ThreadTempStack.h"
#include "engine/core/utilities/Logging.h"

// One thread-local slot serves the single allowed instance.
constinit thread_local void* t_MemoryThreadTempStack = nullptr;

namespace
{
std::atomic<int32_t> g_TLSAllocatorInstances{0};
} // namespace

// Value-initialising the table sets its entries to null, which AttachThread relies on to find a
// vacant one.
template <class T> TLSAllocator<T>::TLSAllocator(const char* name) : BaseAllocator(name), m_ThreadTable()
{
    // fetch_add returns the count before the addition, so a second instance sees 1 + 1 = 2 and is
    // reported. It is still constructed and shares the one thread-local slot with the first.
    if (g_TLSAllocatorInstances.fetch_add(1) + 1 > 1)
        ReportLogEntry("Only one instance of the TLS allocator is allowed because of TLS implementation", 20,
                       kLogModeError);
}

template <class T> TLSAllocator<T>::~TLSAllocator()
{
    g_TLSAllocatorInstances.fetch_sub(1);
}

template <class T> T* TLSAllocator<T>::GetCurrentThreadAllocator()
{
    return static_cast<T*>(t_MemoryThreadTempStack);
}

template <class T> int32_t TLSAllocator<T>::GetInstanceCount()
{
    return g_TLSAllocatorInstances.load();
}

template <class T> void* TLSAllocator<T>::Allocate(uint64_t size, int32_t align)
{
    T* stack = GetCurrentThreadAllocator();
    // The qualified call names T's own version and so skips virtual dispatch.
    return stack ? stack->T::Allocate(size, align) : nullptr;
}

template <class T> void* TLSAllocator<T>::Reallocate(void* block, uint64_t size, int32_t align)
{
    T* stack = GetCurrentThreadAllocator();
    return stack ? stack->T::Reallocate(block, size, align) : nullptr;
}

template <class T> void TLSAllocator<T>::Deallocate(void* block)
{
    if (T* stack = GetCurrentThreadAllocator())
        stack->T::DeallocateIfOwned(block);
}

template <class T> bool TLSAllocator<T>::DeallocateIfOwned(void* block)
{
    // The stack answers true for anything it is handed (it passes foreign blocks to its overflow
    // label), so ask it about ownership first.
    T* stack = GetCurrentThreadAllocator();
    if (!stack)
        return false;
    // IsInBlock comes first because Contains skips the block's range once the stack is empty and
    // asks the overflow label instead.
    if (!stack->IsInBlock(block) && !stack->T::Contains(block))
        return false;
    return stack->T::DeallocateIfOwned(block);
}

template <class T> bool TLSAllocator<T>::Contains(const void* block)
{
    T* stack = GetCurrentThreadAllocator();
    return stack && stack->T::Contains(block);
}

template <class T> uint64_t TLSAllocator<T>::GetAllocationSize(const void* block)
{
    T* stack = GetCurrentThreadAllocator();
    return stack ? stack->T::GetAllocationSize(block) : 0;
}

template <class T> bool TLSAllocator<T>::IsUsableOnThisThread()
{
    return GetCurrentThreadAllocator() != nullptr;
}

template <class T> bool TLSAllocator<T>::VerifyIntegrity()
{
    return true;
}

// The sums take the table lock: a thread that detaches destroys its stack.
template <class T> uint64_t TLSAllocator<T>::GetUsedBytes() const
{
    // Owners keep allocating without this lock, so the total is a sum of readings and not a
    // snapshot of one moment.
    ScopedMutexLock lock(m_TableMutex);
    uint64_t total = 0;
    for (T* stack : m_ThreadTable)
        if (stack)
            total += stack->GetUsedBytes();
    return total;
}

template <class T> uint64_t TLSAllocator<T>::GetReservedBytes() const
{
    ScopedMutexLock lock(m_TableMutex);
    uint64_t total = 0;
    for (T* stack : m_ThreadTable)
        if (stack)
            total += stack->GetReservedBytes();
    return total;
}

template <class T> uint64_t TLSAllocator<T>::GetOverheadBytes() const
{
    ScopedMutexLock lock(m_TableMutex);
    uint64_t total = 0;
    for (T* stack : m_ThreadTable)
        if (stack)
            total += stack->GetOverheadBytes();
    return total;
}

template <class T> void TLSAllocator<T>::AttachThread(BaseAllocator* allocator)
{
    // The slot is a void pointer that is cast back to T*, so the conversion from the base class
    // has to happen before it is stored.
    T* stack = static_cast<T*>(allocator);
    t_MemoryThreadTempStack = stack;
    // A thread beyond the table's capacity keeps its stack; it is only left out of the statistics.
    ScopedMutexLock lock(m_TableMutex);
    for (T*& entry : m_ThreadTable)
    {
        if (!entry)
        {
            entry = stack;
            // One entry per stack; a second would make the sums count it twice.
            break;
        }
    }
}

template <class T> void TLSAllocator<T>::DetachThread()
{
    T* stack = GetCurrentThreadAllocator();
    if (!stack)
        return;
    // Cleared before the stack is destroyed, so that later calls on this thread, including the
    // LabeledFree below, cannot reach it through the slot.
    t_MemoryThreadTempStack = nullptr;
    {
        ScopedMutexLock lock(m_TableMutex);
        for (T*& entry : m_ThreadTable)
        {
            if (entry == stack)
            {
                // The entry has to go under the lock and before the destructor runs: a sum in
                // progress then finishes with a live stack, and a later one no longer sees it.
                entry = nullptr;
                break;
            }
        }
    }
    // Destructor and release are separate steps because the object's memory belongs to
    // kMemManager; whoever creates a stack has to allocate it with that label.
    stack->~T();
    LabeledFree(stack, kMemManager);
}

template <class T> void TLSAllocator<T>::EndFrame(bool shuttingDown)
{
    // Reaches the caller's stack only, so each thread has to end the frame for its own.
    if (T* stack = GetCurrentThreadAllocator())
        stack->T::EndFrame(shuttingDown);
}

// The member bodies are visible only in this source, so a further stack type needs its own
// instantiation here.
template class TLSAllocator<StackAllocator>;
