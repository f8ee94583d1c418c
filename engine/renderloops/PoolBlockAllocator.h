#pragma once
// A standard-library allocator over the engine's fixed-block pools: every value type it is rebound to
// (a list node, a map node) gets one process-wide MemoryPool of blocks that size, named "mempoolalloc",
// growing in chunks of 32768 bytes, made on first use, registered with the engine's list of memory
// pools and never destroyed. Single-element requests come from the pool; larger ones (which the node
// containers never make) from the engine heap. Not thread-safe: for main-thread containers.
#include <cstddef>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/MemoryPool.h"

MemoryPool* CreateRegisteredBlockPool(int blockSize);

template <class T> class PoolBlockAllocator
{
public:
    typedef T value_type;

    PoolBlockAllocator() noexcept = default;
    template <class U> PoolBlockAllocator(const PoolBlockAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count == 1)
            return static_cast<T*>(BlockPool()->Allocate());
        return static_cast<T*>(
            LabeledAllocate(count * sizeof(T), alignof(T), kMemPoolAlloc, 0, __FILE__, __LINE__));
    }
    void deallocate(T* block, size_t count) noexcept
    {
        if (count == 1)
            BlockPool()->Deallocate(block);
        else
            LabeledFree(block, kMemPoolAlloc);
    }

    template <class U> bool operator==(const PoolBlockAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const PoolBlockAllocator<U>&) const noexcept { return false; }

    static MemoryPool* BlockPool()
    {
        static MemoryPool* s_Pool = CreateRegisteredBlockPool(static_cast<int>(sizeof(T)));
        return s_Pool;
    }
};
