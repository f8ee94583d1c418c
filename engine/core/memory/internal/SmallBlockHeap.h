#pragma once
// The small blocks of a default heap (up to 16 KiB with their header, alignment up to 16): size
// classes in 64 KiB pages of 4 MiB aligned chunks, each page owned by one thread cache. A block's
// owner, page and slot follow from its address (a global chunk map answers which heap made a
// chunk), so allocation and release by the owning thread take no lock and no read-modify-write;
// a release by another thread pushes the block onto the page's remote list with one
// compare-and-swap. A block's header word (the 8 bytes before it) holds its size while it lives and
// an odd word once released: a release finds the size and catches a second release there, on the
// line its free-list link is written to anyway. Counters are kept per thread cache and summed when
// read.
#include <atomic>
#include <cstdint>

#include "engine/core/memory/internal/SpinLock.h"

class SmallBlockHeap
{
public:
    // Largest block (header included) served from pages.
    static constexpr uint64_t kMaxBlockBytes = 16384;
    static constexpr uint64_t kHeaderBytes = 8;
    static constexpr uint64_t kMaxRequestBytes = kMaxBlockBytes - kHeaderBytes;

    SmallBlockHeap();
    ~SmallBlockHeap();
    SmallBlockHeap(const SmallBlockHeap&) = delete;
    SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

    // Null when the calling thread has no cache (thread exit) or no page could be mapped; the
    // caller then serves the request elsewhere.
    void* Allocate(uint64_t size);
    // True when the address lies in a chunk of this heap (live or not).
    bool OwnsChunk(const void* block) const;
    // True when the address lies in a chunk of any living heap: such an address never came from the
    // C library, whatever the heaps answer about it.
    static bool InAnyChunk(const void* block);
    // For addresses in this heap's chunks: whether the address is a live block.
    bool Contains(const void* block) const;
    // Releases a live block of this heap; false for anything else.
    bool Deallocate(void* block);
    // The release of a block that may come from anywhere: kNotInChunks for an address outside this
    // heap's chunks (nothing done), else what Deallocate answers, without a second chunk look-up.
    enum ReleaseResult
    {
        kNotInChunks = -1,
        kNotReleased = 0,
        kReleased = 1,
    };
    ReleaseResult DeallocateIfInChunks(void* block);
    // Allocate and DeallocateIfInChunks for a thread that has its cache already, inline
    // (SmallBlockHeapPages.h): a block from the current page's free list, a release into one of the
    // thread's own pages. Null / false with nothing changed for anything else (no cache yet, no released
    // block in the current page, a new high-water mark, an address that is not a live block of this heap,
    // another thread's page), which Allocate / DeallocateIfInChunks then take.
    void* TryAllocateFromFreeList(uint64_t size);
    bool TryReleaseToFreeList(void* block);
    // Resizes in place when the new size fits the block's size class; false otherwise.
    bool ResizeInPlace(void* block, uint64_t size);

    // Sums over every thread cache (and blocks released by threads without one).
    int64_t GetUsedBytes() const;
    int64_t GetAllocationCount() const;
    // Each thread's high-water marks raise *peak to this heap's used bytes plus *otherUsed (the
    // owner's other blocks): exact while one thread allocates, else in steps of 64 KiB per thread.
    void SetPeakSources(std::atomic<uint64_t>* peak, const std::atomic<uint64_t>* otherUsed);
    static void RaisePeak(std::atomic<uint64_t>& peak, uint64_t value);

    void ForkLock() { m_PoolLock.Lock(); }
    void ForkUnlock() { m_PoolLock.Unlock(); }

    struct ThreadCache;
    struct Page;
    struct Chunk;

private:
    ThreadCache* GetCache();
    // The calling thread's cache if it has one already (no claim).
    ThreadCache* PeekCache() const;
    ThreadCache* ClaimCache();
    void* AllocateSlow(ThreadCache* cache, uint32_t sizeClass);
    Page* TakePage(ThreadCache* cache, uint32_t sizeClass);
    void ReleasePage(ThreadCache* cache, Page* page);
    Page* FindPage(const void* block) const;
    // FindPage for an address already known to lie in one of this heap's chunks.
    static Page* PageInChunk(const void* block);
    bool ReleaseInPage(Page* page, void* block);
    void SettleAfterOwnRelease(ThreadCache* cache, Page* page);
    // Puts a released block on its own page's local free list (the page belongs to the thread's cache).
    void PushOnOwnPage(ThreadCache* cache, Page* page, void* block);
    // The rest of an allocation whose class's current page has no released block to hand out.
    void* AllocateAfterFreeList(ThreadCache* cache, uint32_t sizeClass, uint64_t size);
    static int64_t SlotIndex(const Page* page, const void* block);
    void NoteHighWater(ThreadCache* cache);
    void Account(ThreadCache* cache, int64_t bytes, int64_t count);

    static void ReleaseCacheAtExit(void* heap, void* record);

    // Slot in the per-thread cache table and the heap's unique generation (-1 / 0: no caches).
    int32_t m_Slot;
    uint64_t m_Generation;
    std::atomic<uint32_t> m_CacheCount;
    // Caches are never freed while the heap lives; released ones are adopted by new threads.
    std::atomic<ThreadCache*> m_Caches;
    MemorySpinLock m_CacheLock;
    // Free pages and the chunks, guarded by the pool lock (a line apart from the fields above,
    // which every allocation reads).
    alignas(64) MemorySpinLock m_PoolLock;
    Page* m_FreePages;
    Chunk* m_Chunks;
    Chunk* m_BumpChunk;
    uint32_t m_BumpPage;
    // Releases by threads without a cache.
    std::atomic<int64_t> m_OrphanBytes;
    std::atomic<int64_t> m_OrphanCount;
    std::atomic<uint64_t>* m_PeakTarget = nullptr;
    const std::atomic<uint64_t>* m_OtherUsed = nullptr;
};
