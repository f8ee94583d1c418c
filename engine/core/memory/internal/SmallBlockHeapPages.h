#pragma once
// The layout of a default heap's small-block pages (chunks, page records, thread caches) and the
// owner's allocation and release when nothing but the page's free list changes. The labelled entry
// points inline these, so that the common block takes no call; anything else (a page to change
// lists, a new high-water mark, a bad address, a second release, another thread's page) is left
// untouched for SmallBlockHeap's own Allocate and DeallocateIfInChunks. The out-of-line work they
// call is called last, so that the inlining function keeps no register across a call.
#include <atomic>
#include <cstdint>

#include "engine/core/memory/internal/HeapThreadSlots.h"
#include "engine/core/memory/internal/SmallBlockHeap.h"

namespace small_block_pages
{
constexpr uint64_t kChunkBytes = 4ull << 20;
constexpr uint64_t kPageBytes = 64ull << 10;
constexpr uint32_t kPagesPerChunk = (uint32_t)(kChunkBytes / kPageBytes);
// The first slot starts 8 bytes into its page, so that addresses (slot + 8) are 16-aligned.
constexpr uint64_t kFirstAddressOffset = 16;
// 16 classes of 16-byte steps up to 256, then four per doubling up to 16 KiB.
constexpr uint32_t kClassCount = 40;
// The header word of a released slot: odd, which no live small block's word (size << 1) is.
constexpr uint64_t kReleasedHeader = 1;

// Global chunk map: address bits 22 to 46 name a chunk; two levels of 4096 x 8192 entries.
constexpr uint32_t kMapLeafBits = 13;
constexpr uint32_t kMapTopEntries = 4096;
constexpr uint32_t kMapLeafEntries = 1u << kMapLeafBits;

extern std::atomic<std::atomic<SmallBlockHeap*>*> g_ChunkMap[kMapTopEntries];

inline uint32_t ClassOf(uint64_t blockBytes)
{
    if (blockBytes <= 256)
        return (uint32_t)((blockBytes + 15) >> 4) - 1;
    const uint32_t bits = 63 - (uint32_t)__builtin_clzll(blockBytes - 1);
    const uint32_t sub = (uint32_t)((blockBytes - 1) >> (bits - 2)) & 3;
    return 16 + (bits - 8) * 4 + sub;
}

inline void StoreHeader(void* address, uint64_t word)
{
    __atomic_store_n((uint64_t*)((char*)address - 8), word, __ATOMIC_RELAXED);
}

inline uint64_t LoadHeader(const void* address)
{
    return __atomic_load_n((const uint64_t*)((const char*)address - 8), __ATOMIC_RELAXED);
}

inline void*& NextFree(void* address)
{
    return *(void**)address;
}

// Inlined into the release and look-up paths, which run for every block.
inline __attribute__((always_inline)) SmallBlockHeap* ChunkOwner(const void* address)
{
    const uint64_t index = (uint64_t)(uintptr_t)address / kChunkBytes;
    const uint64_t top = index >> kMapLeafBits;
    if (top >= kMapTopEntries)
        return nullptr;
    std::atomic<SmallBlockHeap*>* leaf = g_ChunkMap[top].load(std::memory_order_acquire);
    if (leaf == nullptr)
        return nullptr;
    return leaf[index & (kMapLeafEntries - 1)].load(std::memory_order_acquire);
}
} // namespace small_block_pages

// Records of neighbouring pages usually belong to different threads, and each owner writes its
// record on every allocation and release: one cache line per record, so that no two owners share one.
struct alignas(64) SmallBlockHeap::Page
{
    // 0 while the page belongs to no size class.
    std::atomic<uint32_t> blockBytes;
    uint32_t capacity;
    // floor(2^32 / blockBytes) + 1: slot index = (offset * reciprocal) >> 32 for offsets below 64 KiB.
    uint32_t reciprocal;
    // Slots handed out at least once (the rest has never held a block).
    std::atomic<uint32_t> bumped;
    // Owner only: live blocks, counting remote releases not yet collected.
    uint32_t used;
    uint32_t sizeClass;
    // Owner only: set while the page is on its owner's full list.
    std::atomic<uint32_t> full;
    void* localFree;
    std::atomic<void*> remoteFree;
    std::atomic<ThreadCache*> owner;
    Page* prev;
    Page* next;
};

// A chunk's first page holds this header and its page records (page 0 serves no blocks).
struct SmallBlockHeap::Chunk
{
    SmallBlockHeap* heap;
    Chunk* nextChunk;
    // Where this chunk's page records start (see RecordsStart), kept so that a release finds its page's
    // record with one load from a line every release of the chunk reads.
    uintptr_t records;
};

namespace small_block_pages
{
// Chunks are 4 MiB apart, so records at one offset in every chunk would all compete for the same
// cache sets; the records start at one of seven offsets in the first page, chosen by the chunk's
// address.
constexpr uint64_t kRecordColours = 7;
constexpr uint64_t kRecordColourBytes = 9216;
constexpr uint64_t kFirstRecordOffset = 64;
static_assert(sizeof(SmallBlockHeap::Chunk) <= kFirstRecordOffset, "the chunk header precedes the records");
static_assert(sizeof(SmallBlockHeap::Page) % 64 == 0 && kFirstRecordOffset % 64 == 0 &&
                  kRecordColourBytes % 64 == 0,
              "every page record has cache lines of its own");
static_assert(kFirstRecordOffset + (kRecordColours - 1) * kRecordColourBytes +
                      kPagesPerChunk * sizeof(SmallBlockHeap::Page) <=
                  kPageBytes,
              "the records fit the chunk's first page");

// Computed once per chunk (its header keeps the answer).
inline uintptr_t RecordsStart(uintptr_t chunk)
{
    return chunk + kFirstRecordOffset + ((chunk / kChunkBytes) % kRecordColours) * kRecordColourBytes;
}

inline __attribute__((always_inline)) SmallBlockHeap::Page* PageRecord(uintptr_t chunk, uint32_t index)
{
    return (SmallBlockHeap::Page*)((const SmallBlockHeap::Chunk*)chunk)->records + index;
}
} // namespace small_block_pages

struct SmallBlockHeap::ThreadCache
{
    // Registry of the heap's caches (set before the cache is published, never changed).
    ThreadCache* nextCache;
    std::atomic<bool> inUse;
    // Written only by the thread holding the cache; read by anyone. A line of its own, so that
    // walking the registry does not take the line from its writer.
    alignas(64) std::atomic<int64_t> usedBytes;
    std::atomic<int64_t> count;
    int64_t highWater;
    // Set by remote releases into this cache's pages; taken before the full pages are searched.
    std::atomic<uint32_t> pendingRemote;
    Page* current[small_block_pages::kClassCount];
    Page* partial[small_block_pages::kClassCount];
    Page* fullPages[small_block_pages::kClassCount];
    // Emptied pages the thread keeps for its next new page (at most kKeptFreePages), so that pages
    // which empty and refill under churn do not take the heap's pool lock each time.
    Page* freePages;
    uint32_t freePageCount;
};

inline __attribute__((always_inline)) SmallBlockHeap::Page* SmallBlockHeap::PageInChunk(const void* block)
{
    using namespace small_block_pages;
    const uintptr_t address = (uintptr_t)block;
    const uint32_t index = (uint32_t)((address & (kChunkBytes - 1)) / kPageBytes);
    if (index == 0)
        return nullptr;
    return PageRecord(address & ~(uintptr_t)(kChunkBytes - 1), index);
}

// The slot of a live-looking address in its page, or -1 when the address is not a slot start.
inline __attribute__((always_inline)) int64_t SmallBlockHeap::SlotIndex(const Page* page, const void* block)
{
    using namespace small_block_pages;
    const uint32_t bytes = page->blockBytes.load(std::memory_order_acquire);
    if (bytes == 0)
        return -1;
    const uint64_t offset = (uint64_t)((uintptr_t)block & (kPageBytes - 1));
    if (offset < kFirstAddressOffset)
        return -1;
    const uint64_t relative = offset - kFirstAddressOffset;
    const uint64_t index = (relative * page->reciprocal) >> 32;
    if (index * bytes != relative || index >= page->bumped.load(std::memory_order_acquire))
        return -1;
    return (int64_t)index;
}

inline __attribute__((always_inline)) SmallBlockHeap::ThreadCache* SmallBlockHeap::PeekCache() const
{
    if (m_Slot < 0) [[unlikely]]
        return nullptr;
    return static_cast<ThreadCache*>(HeapThreadSlots::Get(m_Slot, m_Generation));
}

inline __attribute__((always_inline)) void* SmallBlockHeap::TryAllocateFromFreeList(uint64_t size)
{
    using namespace small_block_pages;
    ThreadCache* cache = PeekCache();
    if (cache == nullptr) [[unlikely]]
        return nullptr;
    const uint32_t sizeClass = ClassOf(size + kHeaderBytes);
    Page* page = cache->current[sizeClass];
    void* block;
    if (page == nullptr || (block = page->localFree) == nullptr)
        return nullptr;
    // A new high-water mark is Allocate's to note (as Account does: every new one while one cache exists,
    // else in steps of 64 KiB).
    const int64_t used = cache->usedBytes.load(std::memory_order_relaxed) + (int64_t)size;
    const int64_t highWater = cache->highWater;
    if (used > highWater && (used >= highWater + 65536 || m_CacheCount.load(std::memory_order_relaxed) == 1))
        [[unlikely]]
        return nullptr;
    page->localFree = NextFree(block);
    ++page->used;
    StoreHeader(block, size << 1);
    cache->usedBytes.store(used, std::memory_order_relaxed);
    cache->count.store(cache->count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return block;
}

inline __attribute__((always_inline)) bool SmallBlockHeap::TryReleaseToFreeList(void* block)
{
    using namespace small_block_pages;
    if (ChunkOwner(block) != this)
        return false;
    Page* page = PageInChunk(block);
    if (page == nullptr || SlotIndex(page, block) < 0)
        return false;
    const uint64_t header = LoadHeader(block);
    if (header == kReleasedHeader)
        return false;
    ThreadCache* cache = PeekCache();
    if (cache == nullptr || page->owner.load(std::memory_order_relaxed) != cache)
        return false;
    StoreHeader(block, kReleasedHeader);
    cache->usedBytes.store(cache->usedBytes.load(std::memory_order_relaxed) - (int64_t)(header >> 1),
                           std::memory_order_relaxed);
    cache->count.store(cache->count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    PushOnOwnPage(cache, page, block);
    return true;
}

inline __attribute__((always_inline)) void SmallBlockHeap::PushOnOwnPage(ThreadCache* cache, Page* page, void* block)
{
    using namespace small_block_pages;
    NextFree(block) = page->localFree;
    page->localFree = block;
    --page->used;
    if (page->full.load(std::memory_order_relaxed) != 0 || page->used == 0)
        SettleAfterOwnRelease(cache, page);
}
