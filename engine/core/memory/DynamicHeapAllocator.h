#pragma once
// The pool heap: pools of a fixed size managed by Two-Level Segregated Fit, with requests of a
// pool size or more served as large C-library blocks. The manager's fallback allocator.
#include <time.h>

#include <cstring>
#include <new>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/LowLevelAllocator.h"
#include "engine/core/memory/TorvoDefaultAllocator.h"
#include "engine/core/memory/internal/MemoryInternal.h"
#include "engine/core/memory/internal/SpinLock.h"
#include "engine/core/memory/internal/Tlsf.h"
#include "engine/core/utilities/Logging.h"

template <class LLAlloc> class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Released blocks of up to kCacheClasses * 16 bytes are kept per pool and handed out again for
    // requests of their size class, which spares the TLSF search, split and merge under churn.
    static constexpr int kCacheClasses = 64;
    static constexpr uint64_t kCacheGranule = 16;
    struct PoolRecord
    {
        PoolRecord* prev;
        PoolRecord* next;
        tlsf::Control* tlsf;
        char* memory;
        uint32_t size;
        int32_t liveBlocks;
        // Released small blocks kept for reuse, still in use as far as the pool's TLSF structure
        // goes: list k holds blocks of at least 16 * k bytes (16-byte aligned), linked through their
        // first word. A pool whose last live block goes takes its kept blocks with it.
        uint64_t cachedBytes;
        void* cached[kCacheClasses + 1];
    };
    struct LargeBlockRecord
    {
        LargeBlockRecord* next;
        void* block;
        void* address;
        uint64_t blockSize;
        uint64_t size;
    };

    DynamicHeapAllocator(uint64_t poolSize, uint64_t splitLimit, bool useLocking, const char* name)
        : BaseAllocator(name), m_SplitLimit(splitLimit), m_SmallPools(nullptr), m_LargePools(nullptr),
          m_UseLocking(useLocking), m_PoolSize(poolSize), m_LargeBlocks(nullptr)
    {
    }

    ~DynamicHeapAllocator() override
    {
        MemorySpinLockScope lock(m_Lock);
        ReleasePools(m_SmallPools);
        ReleasePools(m_LargePools);
    }

    void* Allocate(uint64_t size, int32_t align) override
    {
        OptionalLock lock(*this);
        const uint64_t a = (uint64_t)align;
        if (size > UINT64_MAX - (a - 1))
        {
            lock.Release();
            ReportSizeOverflow();
            return nullptr;
        }
        uint64_t rounded = (size + a - 1) & ~(a - 1);
        if (rounded > 32)
        {
            uint64_t g = 1ull << ((63 - __builtin_clzll(rounded)) - 5);
            if (rounded > UINT64_MAX - (g - 1))
            {
                lock.Release();
                ReportSizeOverflow();
                return nullptr;
            }
            rounded = (rounded + g - 1) & ~(g - 1);
        }

        PoolRecord*& list = rounded < m_SplitLimit ? m_SmallPools : m_LargePools;
        void* p = nullptr;
        const uint64_t cacheClass = (rounded + kCacheGranule - 1) / kCacheGranule;
        const bool cacheable = align <= (int32_t)kCacheGranule && cacheClass <= (uint64_t)kCacheClasses;
        if (cacheable && list)
            p = TakeCached(list, cacheClass);
        if (!p && size < m_PoolSize && list)
            p = tlsf::Memalign(list->tlsf, align, rounded);
        if (!p && size < m_PoolSize / 4)
        {
            p = SearchPools(list, align, rounded, cacheable ? cacheClass : 0);
            // Kept blocks may be what stands between this request and a new pool.
            if (!p && FlushCaches(list))
                p = SearchPools(list, align, rounded, 0);
            if (!p && 2 * size < m_PoolSize)
            {
                PoolRecord* pool = CreatePool(list, size);
                if (pool)
                    p = tlsf::Memalign(pool->tlsf, align, rounded);
            }
        }
        if (p)
        {
            list->liveBlocks++;
            StatAdd(m_UsedBytes, tlsf::BlockSize(p));
            UpdatePeak();
            CountAllocation(1);
            return p;
        }
        // The large block's probes may log, and logging may allocate from this heap.
        lock.Release();
        return AllocateLargeBlock(size, align);
    }

    void* Reallocate(void* block, uint64_t size, int32_t align) override
    {
        if (!block)
            return Allocate(size, align);
        if (size == 0)
        {
            Deallocate(block);
            return nullptr;
        }
        OptionalLock lock(*this);
        PoolRecord* pool = FindPool(block);
        uint64_t oldSize;
        if (pool)
        {
            oldSize = tlsf::BlockSize(block);
            if (size <= UINT64_MAX - (uint64_t)align)
            {
                void* p = tlsf::Realloc(pool->tlsf, block, align, AlignUp(size, (uint64_t)align));
                if (p)
                {
                    StatAdd(m_UsedBytes, tlsf::BlockSize(p) - oldSize);
                    UpdatePeak();
                    return p;
                }
            }
        }
        else
        {
            oldSize = AllocationHeader::GetSize(block);
        }
        lock.Release();
        void* p = Allocate(size, align);
        if (!p)
            return nullptr;
        std::memcpy(p, block, size < oldSize ? size : oldSize);
        DeallocateIfOwned(block);
        return p;
    }

    void Deallocate(void* block) override { DeallocateIfOwned(block); }

    bool DeallocateIfOwned(void* block) override
    {
        if (!block)
            return true;
        OptionalLock lock(*this);
        PoolRecord** list = nullptr;
        if (PoolRecord* pool = FindPool(block, &list))
        {
            const uint64_t blockSize = tlsf::BlockSize(block);
            StatSub(m_UsedBytes, blockSize);
            CountAllocation(-1);
            pool->liveBlocks--;
            if (pool->liveBlocks != 0)
                KeepOrFree(pool, block, blockSize);
            else
            {
                {
                    ListLock listLock(*this);
                    Unlink(*list, pool);
                }
                LLAlloc::Free(pool->memory);
                StatSub(m_ReservedBytes, pool->size);
                LLAlloc::Free(pool);
            }
            return true;
        }
        LargeBlockRecord** link = &m_LargeBlocks;
        while (*link && (*link)->address != block)
            link = &(*link)->next;
        if (!*link)
            return false;
        LargeBlockRecord* record = *link;
        StatSub(m_UsedBytes, record->size);
        StatSub(m_OverheadBytes, record->blockSize - record->size);
        CountAllocation(-1);
        {
            ListLock listLock(*this);
            *link = record->next;
        }
        StatSub(m_ReservedBytes, record->size);
        LLAlloc::Free(record->block);
        LLAlloc::Free(record);
        return true;
    }

    bool Contains(const void* block) override
    {
        ContainsLock lock(*this);
        if (FindPool(block))
            return true;
        for (LargeBlockRecord* record = m_LargeBlocks; record; record = record->next)
            if (record->address == block)
                return true;
        return false;
    }

    uint64_t GetAllocationSize(const void* block) override
    {
        ContainsLock lock(*this);
        if (FindPool(block))
            return tlsf::BlockSize(block);
        return AllocationHeader::GetSize(block);
    }

    bool VerifyIntegrity() override
    {
        MemorySpinLockScope lock(m_Lock);
        VerifyPools(m_SmallPools);
        VerifyPools(m_LargePools);
        return true;
    }

    // Held across fork() so that the child never inherits a lock taken by another thread.
    void ForkLock() { m_Lock.Lock(); }
    void ForkUnlock() { m_Lock.Unlock(); }
    // In a child after fork() only the forking thread exists, so the lock it holds is made anew.
    void ForkReinitialize() { new (&m_Lock) MemorySpinLock(); }

    // Inspection for tests and statistics.
    int32_t GetPoolCount(bool small)
    {
        MemorySpinLockScope lock(m_Lock);
        PoolRecord* first = small ? m_SmallPools : m_LargePools;
        int32_t count = 0;
        if (PoolRecord* pool = first)
        {
            do
            {
                ++count;
                pool = pool->next;
            } while (pool != first);
        }
        return count;
    }
    int32_t GetLargeBlockCount()
    {
        MemorySpinLockScope lock(m_Lock);
        int32_t count = 0;
        for (LargeBlockRecord* record = m_LargeBlocks; record; record = record->next)
            ++count;
        return count;
    }
    int CheckPools()
    {
        MemorySpinLockScope lock(m_Lock);
        return CheckList(m_SmallPools) + CheckList(m_LargePools);
    }

private:
    class OptionalLock
    {
    public:
        explicit OptionalLock(DynamicHeapAllocator& owner) : m_Owner(&owner)
        {
            if (m_Owner->m_UseLocking)
                m_Owner->m_Lock.Lock();
            else
                m_Owner = nullptr;
        }
        ~OptionalLock() { Release(); }
        void Release()
        {
            if (m_Owner)
                m_Owner->m_Lock.Unlock();
            m_Owner = nullptr;
        }

    private:
        DynamicHeapAllocator* m_Owner;
    };

    // Guards a change of the lists on a heap that takes no lock per call (the ownership query of
    // another thread reads them); a locking heap holds its lock already.
    class ListLock
    {
    public:
        explicit ListLock(DynamicHeapAllocator& owner) : m_Owner(owner.m_UseLocking ? nullptr : &owner)
        {
            if (m_Owner)
                m_Owner->m_Lock.Lock();
        }
        ~ListLock()
        {
            if (m_Owner)
                m_Owner->m_Lock.Unlock();
        }

    private:
        DynamicHeapAllocator* m_Owner;
    };

    // The ownership query also locks when it runs on another thread than the main thread.
    class ContainsLock
    {
    public:
        explicit ContainsLock(DynamicHeapAllocator& owner) : m_Owner(&owner)
        {
            if (m_Owner->m_UseLocking || !MemoryIsMainThread())
                m_Owner->m_Lock.Lock();
            else
                m_Owner = nullptr;
        }
        ~ContainsLock()
        {
            if (m_Owner)
                m_Owner->m_Lock.Unlock();
        }

    private:
        DynamicHeapAllocator* m_Owner;
    };

    static void ReportSizeOverflow()
    {
        ReportLogEntry("Size overflow in allocator.", 107, kLogModeFatalError);
    }

    // The kept block of the list's first pool for a request of size class cacheClass, or null.
    static void* TakeCached(PoolRecord* pool, uint64_t cacheClass)
    {
        void* p = pool->cached[cacheClass];
        if (!p)
            return nullptr;
        pool->cached[cacheClass] = *(void**)p;
        pool->cachedBytes -= tlsf::BlockSize(p);
        return p;
    }

    // Keeps a released block of a small size class (within a sixteenth of the pool), else frees it.
    void KeepOrFree(PoolRecord* pool, void* block, uint64_t blockSize)
    {
        const uint64_t cacheClass = blockSize / kCacheGranule;
        if (cacheClass != 0 && cacheClass <= (uint64_t)kCacheClasses &&
            ((uintptr_t)block & (kCacheGranule - 1)) == 0 && pool->cachedBytes + blockSize <= pool->size / 16)
        {
            *(void**)block = pool->cached[cacheClass];
            pool->cached[cacheClass] = block;
            pool->cachedBytes += blockSize;
            return;
        }
        tlsf::Free(pool->tlsf, block);
    }

    // Returns every kept block of the list's pools to their TLSF structures; answers whether any was kept.
    static bool FlushCaches(PoolRecord* first)
    {
        bool any = false;
        if (PoolRecord* pool = first)
        {
            do
            {
                if (pool->cachedBytes)
                {
                    any = true;
                    for (void*& head : pool->cached)
                    {
                        while (void* p = head)
                        {
                            head = *(void**)p;
                            tlsf::Free(pool->tlsf, p);
                        }
                    }
                    pool->cachedBytes = 0;
                }
                pool = pool->next;
            } while (pool != first);
        }
        return any;
    }

    // Every pool of the list in turn (kept blocks of the class first when cacheClass is not 0); the
    // pool that serves the request becomes the first.
    void* SearchPools(PoolRecord*& list, int32_t align, uint64_t rounded, uint64_t cacheClass)
    {
        PoolRecord* first = list;
        if (!first)
            return nullptr;
        PoolRecord* pool = first;
        do
        {
            void* p = cacheClass ? TakeCached(pool, cacheClass) : nullptr;
            if (!p)
                p = tlsf::Memalign(pool->tlsf, align, rounded);
            if (p)
            {
                MoveToFront(list, pool);
                return p;
            }
            pool = pool->next;
        } while (pool != first);
        return nullptr;
    }

    PoolRecord* FindPool(const void* block, PoolRecord*** listOut = nullptr)
    {
        PoolRecord** lists[2] = {&m_SmallPools, &m_LargePools};
        for (PoolRecord** list : lists)
        {
            PoolRecord* first = *list;
            if (!first)
                continue;
            PoolRecord* pool = first;
            do
            {
                if ((const char*)block >= pool->memory && (const char*)block < pool->memory + pool->size)
                {
                    if (listOut)
                        *listOut = list;
                    return pool;
                }
                pool = pool->next;
            } while (pool != first);
        }
        return nullptr;
    }

    static void InsertFront(PoolRecord*& head, PoolRecord* pool)
    {
        if (!head)
        {
            pool->prev = pool->next = pool;
        }
        else
        {
            pool->next = head;
            pool->prev = head->prev;
            head->prev->next = pool;
            head->prev = pool;
        }
        head = pool;
    }

    static void Unlink(PoolRecord*& head, PoolRecord* pool)
    {
        if (pool->next == pool)
        {
            head = nullptr;
        }
        else
        {
            pool->prev->next = pool->next;
            pool->next->prev = pool->prev;
            if (head == pool)
                head = pool->next;
        }
        pool->prev = pool->next = nullptr;
    }

    void MoveToFront(PoolRecord*& head, PoolRecord* pool)
    {
        if (head == pool)
            return;
        ListLock listLock(*this);
        Unlink(head, pool);
        InsertFront(head, pool);
    }

    PoolRecord* CreatePool(PoolRecord*& list, uint64_t size)
    {
        uint64_t bytes = m_PoolSize;
        char* memory = (char*)LLAlloc::Malloc(bytes);
        while (!memory && 2 * size < bytes / 2)
        {
            bytes /= 2;
            memory = (char*)LLAlloc::Malloc(bytes);
        }
        if (!memory)
            return nullptr;
        tlsf::Control* control = tlsf::Create(memory, bytes);
        PoolRecord* pool = control ? (PoolRecord*)LLAlloc::Malloc(sizeof(PoolRecord)) : nullptr;
        if (!pool)
        {
            LLAlloc::Free(memory);
            return nullptr;
        }
        StatAdd(m_ReservedBytes, bytes);
        pool->tlsf = control;
        pool->memory = memory;
        pool->size = (uint32_t)bytes;
        pool->liveBlocks = 0;
        pool->cachedBytes = 0;
        for (void*& head : pool->cached)
            head = nullptr;
        ListLock listLock(*this);
        InsertFront(list, pool);
        return pool;
    }

    void* AllocateLargeBlock(uint64_t size, int32_t align)
    {
        if (size > UINT64_MAX - (uint64_t)align - 8)
            return nullptr;
        const uint64_t total = size + align - 1 + 8;
        void* start = nullptr;
        for (int attempt = 1; attempt <= 5; ++attempt)
        {
            start = LLAlloc::Malloc(total);
            if (start)
                break;
            if (attempt < 5)
            {
                MemoryConsolePrintf(
                    "DynamicHeapAllocator allocation probe %d failed - Could not get memory for "
                    "large allocation %llu.\n",
                    attempt, (unsigned long long)size);
                struct timespec delay;
                long long nanoseconds = 50000000ll * attempt;
                delay.tv_sec = (time_t)(nanoseconds / 1000000000ll);
                delay.tv_nsec = (long)(nanoseconds % 1000000000ll);
                nanosleep(&delay, nullptr);
            }
            else
            {
                MemoryConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large "
                                    "allocation %llu!\n",
                                    (unsigned long long)size);
            }
        }
        if (!start)
            return nullptr;
        LargeBlockRecord* record = (LargeBlockRecord*)LLAlloc::Malloc(sizeof(LargeBlockRecord));
        if (!record)
        {
            LLAlloc::Free(start);
            return nullptr;
        }
        uint64_t padding = AllocationHeader::ComputePadding(start, align);
        char* address = (char*)start + 8 + padding;
        AllocationHeader::Write(address, size, padding);
        record->block = start;
        record->address = address;
        record->blockSize = total;
        record->size = size;
        // Called without the heap's lock (see Allocate): the list and the counters take it here.
        MemorySpinLockScope lock(m_Lock);
        record->next = m_LargeBlocks;
        m_LargeBlocks = record;
        StatAdd(m_ReservedBytes, size);
        StatAdd(m_UsedBytes, size);
        StatAdd(m_OverheadBytes, total - size);
        UpdatePeak();
        CountAllocation(1);
        return address;
    }

    static void ReleasePools(PoolRecord*& head)
    {
        while (PoolRecord* pool = head)
        {
            Unlink(head, pool);
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
    }

    static void IgnoreBlock(void*, size_t, int, void*) {}

    static void VerifyPools(PoolRecord* first)
    {
        if (PoolRecord* pool = first)
        {
            do
            {
                tlsf::Check(pool->tlsf);
                tlsf::WalkPool(pool->tlsf, IgnoreBlock, nullptr);
                pool = pool->next;
            } while (pool != first);
        }
    }

    static int CheckList(PoolRecord* first)
    {
        int errors = 0;
        if (PoolRecord* pool = first)
        {
            do
            {
                errors += tlsf::Check(pool->tlsf);
                pool = pool->next;
            } while (pool != first);
        }
        return errors;
    }

    uint64_t m_SplitLimit;
    PoolRecord* m_SmallPools;
    PoolRecord* m_LargePools;
    // Not re-entrant: nothing called while it is held logs or comes back into this heap.
    MemorySpinLock m_Lock;
    bool m_UseLocking;
    uint64_t m_PoolSize;
    LargeBlockRecord* m_LargeBlocks;
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
