#pragma once
// The pool heap: pools of a fixed size managed by Two-Level Segregated Fit, with requests of a
// pool size or more served as large C-library blocks. The manager's fallback allocator.
//
// A locking heap also keeps, per thread, released small blocks of one pool (the thread's pinned
// pool) and hands them out again to that thread without taking the heap's lock: under churn most
// requests and releases never touch the shared lock. Such kept blocks still count as live for
// their pool (so it stays while a thread holds some) but not in the counters: the used bytes and the
// block count subtract every thread's kept blocks when read. A release that would leave the pinned
// pool with kept blocks only returns them first, so a pool goes when its last block does, as
// without the caches; a thread's kept blocks go back when it exits.
#include <time.h>

#include <cstring>
#include <new>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/LowLevelAllocator.h"
#include "engine/core/memory/TorvoDefaultAllocator.h"
#include "engine/core/memory/internal/HeapThreadSlots.h"
#include "engine/core/memory/internal/MemoryInternal.h"
#include "engine/core/memory/internal/SmallBlockHeap.h"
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
        // Changed under the lock; read without it by the thread caches of threads that pin the pool.
        std::atomic<int32_t> liveBlocks;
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
          m_UseLocking(useLocking), m_PoolSize(poolSize), m_LargeBlocks(nullptr), m_Slot(-1), m_Generation(0),
          m_Caches(nullptr), m_CacheCount(0)
    {
        if (useLocking)
            m_Slot = HeapThreadSlots::Acquire(this, &ThreadExit, m_Generation);
    }

    ~DynamicHeapAllocator() override
    {
        // No thread uses or returns its cache after this; the kept blocks go with the pools.
        HeapThreadSlots::Release(m_Slot);
        MemorySpinLockScope lock(m_Lock);
        ReleasePools(m_SmallPools);
        ReleasePools(m_LargePools);
        for (ThreadBlockCache* cache = m_Caches.load(std::memory_order_relaxed); cache;)
        {
            ThreadBlockCache* next = cache->nextCache;
            LLAlloc::Free(cache);
            cache = next;
        }
    }

    void* Allocate(uint64_t size, int32_t align) override
    {
        // A kept block of the calling thread, without the lock (and without claiming a cache, which
        // the first release does).
        if (size <= kCacheClasses * kCacheGranule && align <= (int32_t)kCacheGranule && m_Slot >= 0)
        {
            if (void* record = HeapThreadSlots::Get(m_Slot, m_Generation))
            {
                ThreadBlockCache* cache = static_cast<ThreadBlockCache*>(record);
                const uint64_t rounded = RoundRequest(size, (uint64_t)align);
                if (cache->small == (rounded < m_SplitLimit))
                {
                    if (void* p = TakeFromThread(cache, (rounded + kCacheGranule - 1) / kCacheGranule))
                        return p;
                }
            }
        }
        return AllocateInPools(size, align);
    }

private:
    // The request's size as the pools round it: to the alignment, then above 32 bytes to a
    // thirty-second of its power of two.
    static uint64_t RoundRequest(uint64_t size, uint64_t align)
    {
        uint64_t rounded = (size + align - 1) & ~(align - 1);
        if (rounded > 32)
        {
            const uint64_t g = 1ull << ((63 - __builtin_clzll(rounded)) - 5);
            rounded = (rounded + g - 1) & ~(g - 1);
        }
        return rounded;
    }

    __attribute__((noinline)) void* AllocateInPools(uint64_t size, int32_t align)
    {
        const uint64_t a = (uint64_t)align;
        if (size > UINT64_MAX - (a - 1))
        {
            ReportSizeOverflow();
            return nullptr;
        }
        uint64_t rounded = (size + a - 1) & ~(a - 1);
        if (rounded > 32)
        {
            uint64_t g = 1ull << ((63 - __builtin_clzll(rounded)) - 5);
            if (rounded > UINT64_MAX - (g - 1))
            {
                ReportSizeOverflow();
                return nullptr;
            }
            rounded = (rounded + g - 1) & ~(g - 1);
        }
        const uint64_t cacheClass = (rounded + kCacheGranule - 1) / kCacheGranule;
        const bool cacheable = align <= (int32_t)kCacheGranule && cacheClass <= (uint64_t)kCacheClasses;
        const bool small = rounded < m_SplitLimit;
        ThreadBlockCache* cache = m_UseLocking ? CurrentCache() : nullptr;
        if (cacheable && cache && cache->small == small)
        {
            if (void* p = TakeFromThread(cache, cacheClass))
                return p;
        }

        OptionalLock lock(*this);
        PoolRecord*& list = small ? m_SmallPools : m_LargePools;
        void* p = nullptr;
        if (cacheable && list)
            p = TakeCached(list, cacheClass);
        if (!p && size < m_PoolSize && list)
            p = tlsf::Memalign(list->tlsf, align, rounded);
        if (!p && size < m_PoolSize / 4)
        {
            p = SearchPools(list, align, rounded, cacheable ? cacheClass : 0);
            // Kept blocks may be what stands between this request and a new pool.
            if (!p)
            {
                const bool poolsKept = FlushCaches(list);
                const bool threadKept = ReturnThreadBlocks(cache, &list);
                if (poolsKept || threadKept)
                    p = SearchPools(list, align, rounded, 0);
            }
            if (!p && 2 * size < m_PoolSize)
            {
                PoolRecord* pool = CreatePool(list, size);
                if (pool)
                    p = tlsf::Memalign(pool->tlsf, align, rounded);
            }
        }
        if (p)
        {
            list->liveBlocks.store(list->liveBlocks.load(std::memory_order_relaxed) + 1,
                                   std::memory_order_relaxed);
            StatAdd(m_UsedBytes, tlsf::BlockSize(p));
            RaisePeakWithCaches(cache);
            CountAllocation(1);
            return p;
        }
        // The large block's probes may log, and logging may allocate from this heap.
        lock.Release();
        return AllocateLargeBlock(size, align);
    }

public:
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
                    RaisePeakWithCaches(m_UseLocking ? CurrentCache() : nullptr);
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
        if (m_Slot >= 0)
        {
            if (void* record = HeapThreadSlots::Get(m_Slot, m_Generation))
            {
                if (KeepInThread(static_cast<ThreadBlockCache*>(record), block))
                    return true;
            }
        }
        return DeallocateInPools(block);
    }

private:
    __attribute__((noinline)) bool DeallocateInPools(void* block)
    {
        ThreadBlockCache* cache = m_UseLocking ? CurrentCache() : nullptr;
        OptionalLock lock(*this);
        PoolRecord** list = nullptr;
        if (PoolRecord* pool = FindPool(block, &list))
        {
            if (cache && cache->pool == pool &&
                (uint64_t)LiveBlocks(pool) == cache->held.load(std::memory_order_relaxed) + 1)
            {
                // The pool's last block but for this thread's kept ones: they go back first, so that
                // the pool goes with this block.
                ReturnThreadBlocks(cache, nullptr);
            }
            else if (cache && cache->pool == nullptr && LiveBlocks(pool) > 1 &&
                     PinAndKeep(cache, pool, list, block))
            {
                return true;
            }
            ReleaseInPool(pool, list, block, tlsf::BlockSize(block), true);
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

public:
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

    // The kept blocks of the thread caches are released as far as the counters go.
    uint64_t GetUsedBytes() const override
    {
        return m_UsedBytes.load(std::memory_order_relaxed) - SumKept(&ThreadBlockCache::heldBytes);
    }
    int32_t GetAllocationCount() const override
    {
        return m_AllocationCount.load(std::memory_order_relaxed) - (int32_t)SumKept(&ThreadBlockCache::held);
    }

    bool VerifyIntegrity() override
    {
        MemorySpinLockScope lock(m_Lock);
        VerifyPools(m_SmallPools);
        VerifyPools(m_LargePools);
        return true;
    }

    // Held across fork() so that the child never inherits a lock taken by another thread.
    void ForkLock()
    {
        m_CacheLock.Lock();
        m_Lock.Lock();
    }
    void ForkUnlock()
    {
        m_Lock.Unlock();
        m_CacheLock.Unlock();
    }
    // In a child after fork() only the forking thread exists, so the locks it holds are made anew.
    void ForkReinitialize()
    {
        new (&m_Lock) MemorySpinLock();
        new (&m_CacheLock) MemorySpinLock();
    }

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
    // One thread's kept blocks, all of the pinned pool (set while it keeps any). Written by the
    // thread only; the counters are read by anyone, and the whole record under the heap's lock by the
    // thread's exit. Records are never freed while the heap lives: exited threads' ones are reused.
    struct ThreadBlockCache
    {
        ThreadBlockCache* nextCache;
        std::atomic<bool> inUse;
        std::atomic<uint64_t> heldBytes;
        std::atomic<uint64_t> held;
        PoolRecord* pool;
        PoolRecord** list;
        const char* begin;
        const char* end;
        bool small;
        // List k: blocks of at least 16 * k bytes, linked through their first word.
        void* kept[kCacheClasses + 1];
    };

    static int32_t LiveBlocks(const PoolRecord* pool)
    {
        return pool->liveBlocks.load(std::memory_order_relaxed);
    }

    ThreadBlockCache* CurrentCache()
    {
        if (m_Slot < 0)
            return nullptr;
        if (void* record = HeapThreadSlots::Get(m_Slot, m_Generation)) [[likely]]
            return static_cast<ThreadBlockCache*>(record);
        return ClaimCache();
    }

    __attribute__((noinline)) ThreadBlockCache* ClaimCache()
    {
        ThreadBlockCache* cache = nullptr;
        {
            MemorySpinLockScope lock(m_CacheLock);
            for (ThreadBlockCache* c = m_Caches.load(std::memory_order_relaxed); c; c = c->nextCache)
            {
                if (!c->inUse.load(std::memory_order_acquire))
                {
                    cache = c;
                    break;
                }
            }
            if (!cache)
            {
                cache = static_cast<ThreadBlockCache*>(LLAlloc::Malloc(sizeof(ThreadBlockCache)));
                if (!cache)
                    return nullptr;
                std::memset((void*)cache, 0, sizeof(ThreadBlockCache));
                cache->nextCache = m_Caches.load(std::memory_order_relaxed);
                m_Caches.store(cache, std::memory_order_release);
                m_CacheCount.store(m_CacheCount.load(std::memory_order_relaxed) + 1,
                                   std::memory_order_relaxed);
            }
            cache->inUse.store(true, std::memory_order_relaxed);
        }
        if (!HeapThreadSlots::Set(m_Slot, m_Generation, cache))
        {
            // The thread is exiting: it allocates without a cache from now on.
            cache->inUse.store(false, std::memory_order_relaxed);
            return nullptr;
        }
        return cache;
    }

    static void ThreadExit(void* heap, void* record)
    {
        DynamicHeapAllocator* self = static_cast<DynamicHeapAllocator*>(heap);
        ThreadBlockCache* cache = static_cast<ThreadBlockCache*>(record);
        {
            MemorySpinLockScope lock(self->m_Lock);
            self->ReturnThreadBlocks(cache, nullptr);
        }
        cache->inUse.store(false, std::memory_order_release);
    }

    template <class Counter> uint64_t SumKept(Counter ThreadBlockCache::*counter) const
    {
        uint64_t total = 0;
        for (ThreadBlockCache* c = m_Caches.load(std::memory_order_acquire); c; c = c->nextCache)
            total += (c->*counter).load(std::memory_order_relaxed);
        return total;
    }

    // Raises the peak to the used bytes (kept blocks not counted). The caller's own kept bytes bound
    // the sum from below, which spares the walk over the caches when the peak cannot move.
    void RaisePeakWithCaches(const ThreadBlockCache* mine)
    {
        const uint64_t counted = m_UsedBytes.load(std::memory_order_relaxed);
        const uint64_t own = mine ? mine->heldBytes.load(std::memory_order_relaxed) : 0;
        if (counted - own <= m_PeakUsedBytes.load(std::memory_order_relaxed))
            return;
        const uint64_t kept = m_CacheCount.load(std::memory_order_relaxed) > 1 || !mine
                                  ? SumKept(&ThreadBlockCache::heldBytes)
                                  : own;
        SmallBlockHeap::RaisePeak(m_PeakUsedBytes, counted - kept);
    }

    // A kept block of the thread for a request of size class cacheClass, or null.
    void* TakeFromThread(ThreadBlockCache* cache, uint64_t cacheClass)
    {
        void* p = cache->kept[cacheClass];
        if (!p)
            return nullptr;
        cache->kept[cacheClass] = *(void**)p;
        const uint64_t held = cache->held.load(std::memory_order_relaxed) - 1;
        cache->heldBytes.store(cache->heldBytes.load(std::memory_order_relaxed) - tlsf::BlockSize(p),
                               std::memory_order_relaxed);
        cache->held.store(held, std::memory_order_relaxed);
        if (held == 0)
            cache->pool = nullptr; // unpinned: the pool may go from now on
        RaisePeakWithCaches(cache);
        return p;
    }

    // Whether a released block can wait in a thread cache: a 16-aligned block of a cached size class
    // within the cache's budget (a sixteenth of a pool).
    bool Keepable(const ThreadBlockCache* cache, const void* block, uint64_t blockSize) const
    {
        const uint64_t cacheClass = blockSize / kCacheGranule;
        return cacheClass != 0 && cacheClass <= (uint64_t)kCacheClasses &&
               ((uintptr_t)block & (kCacheGranule - 1)) == 0 &&
               cache->heldBytes.load(std::memory_order_relaxed) + blockSize <= m_PoolSize / 16;
    }

    void Keep(ThreadBlockCache* cache, void* block, uint64_t blockSize)
    {
        const uint64_t cacheClass = blockSize / kCacheGranule;
        *(void**)block = cache->kept[cacheClass];
        cache->kept[cacheClass] = block;
        cache->heldBytes.store(cache->heldBytes.load(std::memory_order_relaxed) + blockSize,
                               std::memory_order_relaxed);
        cache->held.store(cache->held.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // The release without the lock: a block of the pinned pool that leaves other live blocks in it.
    // The pinned pool cannot go while the thread keeps blocks of it, so its range and record hold.
    bool KeepInThread(ThreadBlockCache* cache, void* block)
    {
        if (!cache->pool || (const char*)block < cache->begin || (const char*)block >= cache->end)
            return false;
        const uint64_t blockSize = tlsf::BlockSize(block);
        if (!Keepable(cache, block, blockSize) ||
            (uint64_t)LiveBlocks(cache->pool) <= cache->held.load(std::memory_order_relaxed) + 1)
            return false;
        Keep(cache, block, blockSize);
        return true;
    }

    // Under the lock: the first kept block of an empty cache pins its pool.
    bool PinAndKeep(ThreadBlockCache* cache, PoolRecord* pool, PoolRecord** list, void* block)
    {
        const uint64_t blockSize = tlsf::BlockSize(block);
        if (!Keepable(cache, block, blockSize))
            return false;
        cache->pool = pool;
        cache->list = list;
        cache->begin = pool->memory;
        cache->end = pool->memory + pool->size;
        cache->small = list == &m_SmallPools;
        Keep(cache, block, blockSize);
        return true;
    }

    // Under the lock: a live block of pool leaves it (the pool goes with its last one); kept for reuse
    // by the pool when keep is set, else merged at once.
    void ReleaseInPool(PoolRecord* pool, PoolRecord** list, void* block, uint64_t blockSize, bool keep)
    {
        StatSub(m_UsedBytes, blockSize);
        CountAllocation(-1);
        const int32_t live = LiveBlocks(pool) - 1;
        pool->liveBlocks.store(live, std::memory_order_relaxed);
        if (live != 0)
        {
            if (keep)
                KeepOrFree(pool, block, blockSize);
            else
                tlsf::Free(pool->tlsf, block);
            return;
        }
        {
            ListLock listLock(*this);
            Unlink(*list, pool);
        }
        LLAlloc::Free(pool->memory);
        StatSub(m_ReservedBytes, pool->size);
        LLAlloc::Free(pool);
    }

    // Under the lock: the thread's kept blocks go back to their pool's free space (all of them, or none
    // when the pool is not in onlyList); answers whether any did.
    bool ReturnThreadBlocks(ThreadBlockCache* cache, PoolRecord** onlyList)
    {
        if (!cache || !cache->pool || (onlyList && cache->list != onlyList))
            return false;
        PoolRecord* pool = cache->pool;
        PoolRecord** list = cache->list;
        uint64_t count = cache->held.load(std::memory_order_relaxed);
        for (void*& head : cache->kept)
        {
            while (void* p = head)
            {
                head = *(void**)p;
                const uint64_t blockSize = tlsf::BlockSize(p);
                cache->heldBytes.store(cache->heldBytes.load(std::memory_order_relaxed) - blockSize,
                                       std::memory_order_relaxed);
                cache->held.store(--count, std::memory_order_relaxed);
                ReleaseInPool(pool, list, p, blockSize, false);
            }
        }
        cache->pool = nullptr;
        return true;
    }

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
        pool->liveBlocks.store(0, std::memory_order_relaxed);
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
        RaisePeakWithCaches(m_UseLocking ? CurrentCache() : nullptr);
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
    // The thread caches (locking heaps only): the heap's slot (-1: none) and the registry.
    int32_t m_Slot;
    uint64_t m_Generation;
    std::atomic<ThreadBlockCache*> m_Caches;
    std::atomic<uint32_t> m_CacheCount;
    MemorySpinLock m_CacheLock;
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
