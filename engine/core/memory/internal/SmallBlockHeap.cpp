#include "engine/core/memory/internal/SmallBlockHeap.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "engine/core/memory/internal/HeapThreadSlots.h"
#include "engine/core/memory/internal/SmallBlockHeapPages.h"

using namespace small_block_pages;

namespace
{
// Emptied pages a thread cache keeps before it returns them to the heap's pool.
constexpr uint32_t kKeptFreePages = 4;

inline uint32_t ClassBytes(uint32_t sizeClass)
{
    if (sizeClass < 16)
        return (sizeClass + 1) * 16;
    const uint32_t bits = 8 + (sizeClass - 16) / 4;
    const uint32_t sub = (sizeClass - 16) % 4;
    return (1u << bits) + (sub + 1) * (1u << (bits - 2));
}

MemorySpinLock g_ChunkMapLock;

bool SetChunkOwner(const void* chunk, SmallBlockHeap* heap)
{
    const uint64_t index = (uint64_t)(uintptr_t)chunk / kChunkBytes;
    const uint64_t top = index >> kMapLeafBits;
    if (top >= kMapTopEntries)
        return false;
    MemorySpinLockScope lock(g_ChunkMapLock);
    std::atomic<SmallBlockHeap*>* leaf = g_ChunkMap[top].load(std::memory_order_relaxed);
    if (leaf == nullptr)
    {
        void* memory = mmap(nullptr, sizeof(std::atomic<SmallBlockHeap*>) * kMapLeafEntries,
                            PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        leaf = (std::atomic<SmallBlockHeap*>*)memory; // zero-filled: no owners
        g_ChunkMap[top].store(leaf, std::memory_order_release);
    }
    leaf[index & (kMapLeafEntries - 1)].store(heap, std::memory_order_release);
    return true;
}
} // namespace

std::atomic<std::atomic<SmallBlockHeap*>*> small_block_pages::g_ChunkMap[kMapTopEntries];

namespace
{
// Page records live in their chunk's first page, so the chunk follows from the record's address.
char* PageStart(const SmallBlockHeap::Page* page)
{
    const uintptr_t chunk = (uintptr_t)page & ~(uintptr_t)(kChunkBytes - 1);
    const uintptr_t records = ((const SmallBlockHeap::Chunk*)chunk)->records;
    const uintptr_t index = ((uintptr_t)page - records) / sizeof(SmallBlockHeap::Page);
    return (char*)(chunk + index * kPageBytes);
}

void ListPush(SmallBlockHeap::Page*& head, SmallBlockHeap::Page* page)
{
    page->prev = nullptr;
    page->next = head;
    if (head != nullptr)
        head->prev = page;
    head = page;
}

void ListRemove(SmallBlockHeap::Page*& head, SmallBlockHeap::Page* page)
{
    if (page->prev != nullptr)
        page->prev->next = page->next;
    else
        head = page->next;
    if (page->next != nullptr)
        page->next->prev = page->prev;
    page->prev = page->next = nullptr;
}

// Puts page where listed was, in one step instead of a removal and a push.
void ListReplace(SmallBlockHeap::Page*& head, SmallBlockHeap::Page* listed, SmallBlockHeap::Page* page)
{
    page->prev = listed->prev;
    page->next = listed->next;
    if (page->prev != nullptr)
        page->prev->next = page;
    else
        head = page;
    if (page->next != nullptr)
        page->next->prev = page;
    listed->prev = listed->next = nullptr;
}
} // namespace

// At thread exit the thread's caches go back to their heaps (with their pages and counters) for
// the next thread to adopt; from then on the thread allocates without a cache.
void SmallBlockHeap::ReleaseCacheAtExit(void*, void* record)
{
    static_cast<ThreadCache*>(record)->inUse.store(false, std::memory_order_release);
}

SmallBlockHeap::SmallBlockHeap()
    : m_Slot(-1), m_Generation(0), m_CacheCount(0), m_Caches(nullptr), m_FreePages(nullptr),
      m_Chunks(nullptr), m_BumpChunk(nullptr), m_BumpPage(kPagesPerChunk), m_OrphanBytes(0), m_OrphanCount(0)
{
    m_Slot = HeapThreadSlots::Acquire(this, &ReleaseCacheAtExit, m_Generation);
}

SmallBlockHeap::~SmallBlockHeap()
{
    HeapThreadSlots::Release(m_Slot);
    for (Chunk* chunk = m_Chunks; chunk != nullptr;)
    {
        Chunk* next = chunk->nextChunk;
        SetChunkOwner(chunk, nullptr);
        munmap(chunk, kChunkBytes);
        chunk = next;
    }
    for (ThreadCache* cache = m_Caches.load(std::memory_order_acquire); cache != nullptr;)
    {
        ThreadCache* next = cache->nextCache;
        std::free(cache);
        cache = next;
    }
}

SmallBlockHeap::ThreadCache* SmallBlockHeap::GetCache()
{
    if (__builtin_expect(m_Slot >= 0, 1))
    {
        if (void* record = HeapThreadSlots::Get(m_Slot, m_Generation)) [[likely]]
            return static_cast<ThreadCache*>(record);
    }
    return ClaimCache();
}

SmallBlockHeap::ThreadCache* SmallBlockHeap::ClaimCache()
{
    if (m_Slot < 0)
        return nullptr;
    ThreadCache* cache = nullptr;
    {
        MemorySpinLockScope lock(m_CacheLock);
        for (ThreadCache* c = m_Caches.load(std::memory_order_relaxed); c != nullptr; c = c->nextCache)
        {
            if (!c->inUse.load(std::memory_order_acquire))
            {
                c->inUse.store(true, std::memory_order_relaxed);
                cache = c;
                break;
            }
        }
        if (cache == nullptr)
        {
            cache = static_cast<ThreadCache*>(std::aligned_alloc(64, sizeof(ThreadCache)));
            if (cache == nullptr)
                return nullptr;
            std::memset((void*)cache, 0, sizeof(ThreadCache));
            m_CacheCount.store(m_CacheCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            cache->inUse.store(true, std::memory_order_relaxed);
            cache->nextCache = m_Caches.load(std::memory_order_relaxed);
            m_Caches.store(cache, std::memory_order_release);
        }
    }
    if (!HeapThreadSlots::Set(m_Slot, m_Generation, cache))
    {
        // The thread is exiting: it allocates without a cache from now on.
        cache->inUse.store(false, std::memory_order_release);
        return nullptr;
    }
    return cache;
}

void SmallBlockHeap::SetPeakSources(std::atomic<uint64_t>* peak, const std::atomic<uint64_t>* otherUsed)
{
    m_PeakTarget = peak;
    m_OtherUsed = otherUsed;
}

void SmallBlockHeap::NoteHighWater(ThreadCache* cache)
{
    const int64_t used = cache->usedBytes.load(std::memory_order_relaxed);
    cache->highWater = used;
    if (m_PeakTarget == nullptr)
        return;
    uint64_t total = (uint64_t)GetUsedBytes();
    if (m_OtherUsed != nullptr)
        total += m_OtherUsed->load(std::memory_order_relaxed);
    RaisePeak(*m_PeakTarget, total);
}

void SmallBlockHeap::RaisePeak(std::atomic<uint64_t>& peak, uint64_t value)
{
    uint64_t seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

inline void SmallBlockHeap::Account(ThreadCache* cache, int64_t bytes, int64_t count)
{
    if (cache == nullptr)
    {
        m_OrphanBytes.fetch_add(bytes, std::memory_order_relaxed);
        m_OrphanCount.fetch_add(count, std::memory_order_relaxed);
        return;
    }
    const int64_t used = cache->usedBytes.load(std::memory_order_relaxed) + bytes;
    cache->usedBytes.store(used, std::memory_order_relaxed);
    cache->count.store(cache->count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
    // High-water marks raise the heap's peak: every new one while a single cache exists (exact),
    // otherwise in steps of 64 KiB per thread so that growth does not sum the caches each time.
    if (used > cache->highWater &&
        (used >= cache->highWater + 65536 || m_CacheCount.load(std::memory_order_relaxed) == 1))
        NoteHighWater(cache);
}

void* SmallBlockHeap::Allocate(uint64_t size)
{
    ThreadCache* cache = GetCache();
    if (cache == nullptr)
        return nullptr;
    const uint32_t sizeClass = ClassOf(size + kHeaderBytes);
    Page* page = cache->current[sizeClass];
    void* block;
    if (page == nullptr || (block = page->localFree) == nullptr)
        return AllocateAfterFreeList(cache, sizeClass, size);
    page->localFree = NextFree(block);
    ++page->used;
    StoreHeader(block, size << 1);
    Account(cache, (int64_t)size, 1);
    return block;
}

void* SmallBlockHeap::AllocateAfterFreeList(ThreadCache* cache, uint32_t sizeClass, uint64_t size)
{
    Page* page = cache->current[sizeClass];
    void* block;
    if (page != nullptr && page->remoteFree.load(std::memory_order_relaxed) == nullptr &&
        page->bumped.load(std::memory_order_relaxed) < page->capacity)
    {
        // A page still being filled hands out its next untouched slot, as the slow path would with
        // nothing released to collect.
        const uint32_t bumped = page->bumped.load(std::memory_order_relaxed);
        page->bumped.store(bumped + 1, std::memory_order_release);
        ++page->used;
        block = PageStart(page) + kFirstAddressOffset +
                (uint64_t)bumped * page->blockBytes.load(std::memory_order_relaxed);
    }
    else
    {
        block = AllocateSlow(cache, sizeClass);
        if (block == nullptr)
            return nullptr;
    }
    StoreHeader(block, size << 1);
    Account(cache, (int64_t)size, 1);
    return block;
}

void* SmallBlockHeap::AllocateSlow(ThreadCache* cache, uint32_t sizeClass)
{
    for (;;)
    {
        Page* page = cache->current[sizeClass];
        if (page != nullptr)
        {
            // Remote releases are rare next to the owner's own: the exchange (a locked instruction)
            // only runs when the list is seen to hold blocks.
            if (page->localFree == nullptr && page->remoteFree.load(std::memory_order_relaxed) != nullptr)
            {
                void* remote = page->remoteFree.exchange(nullptr, std::memory_order_acquire);
                uint32_t n = 0;
                for (void* b = remote; b != nullptr; b = NextFree(b))
                    ++n;
                page->used -= n;
                page->localFree = remote;
            }
            if (void* block = page->localFree)
            {
                page->localFree = NextFree(block);
                ++page->used;
                return block;
            }
            const uint32_t bumped = page->bumped.load(std::memory_order_relaxed);
            if (bumped < page->capacity)
            {
                page->bumped.store(bumped + 1, std::memory_order_release);
                ++page->used;
                return PageStart(page) + kFirstAddressOffset +
                       (uint64_t)bumped * page->blockBytes.load(std::memory_order_relaxed);
            }
            // Full: park it on the full list, without a locked instruction (which would wait for
            // every pending store of the thread). A remote release that comes later raises the
            // owner's pending flag, which sends the owner through its full pages.
            if (page->remoteFree.load(std::memory_order_relaxed) != nullptr)
                continue;
            page->full.store(1, std::memory_order_relaxed);
            ListPush(cache->fullPages[sizeClass], page);
            cache->current[sizeClass] = nullptr;
        }
        if (Page* next = cache->partial[sizeClass])
        {
            ListRemove(cache->partial[sizeClass], next);
            cache->current[sizeClass] = next;
            continue;
        }
        if (cache->pendingRemote.load(std::memory_order_relaxed) != 0 &&
            cache->pendingRemote.exchange(0, std::memory_order_seq_cst) != 0)
        {
            bool found = false;
            for (uint32_t c = 0; c < kClassCount; ++c)
            {
                for (Page* p = cache->fullPages[c]; p != nullptr;)
                {
                    Page* next = p->next;
                    if (p->remoteFree.load(std::memory_order_seq_cst) != nullptr)
                    {
                        ListRemove(cache->fullPages[c], p);
                        p->full.store(0, std::memory_order_relaxed);
                        ListPush(cache->partial[c], p);
                        found = found || c == sizeClass;
                    }
                    p = next;
                }
            }
            if (found)
                continue;
        }
        Page* fresh = TakePage(cache, sizeClass);
        if (fresh == nullptr)
            return nullptr;
        cache->current[sizeClass] = fresh;
    }
}

SmallBlockHeap::Page* SmallBlockHeap::TakePage(ThreadCache* cache, uint32_t sizeClass)
{
    Page* page = cache->freePages;
    if (page != nullptr)
    {
        cache->freePages = page->next;
        --cache->freePageCount;
    }
    else
    {
        MemorySpinLockScope lock(m_PoolLock);
        if (m_FreePages != nullptr)
        {
            page = m_FreePages;
            m_FreePages = page->next;
        }
        else
        {
            if (m_BumpPage >= kPagesPerChunk)
            {
                void* mapped = mmap(nullptr, kChunkBytes * 2, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (mapped == MAP_FAILED)
                    return nullptr;
                const uintptr_t start = ((uintptr_t)mapped + kChunkBytes - 1) & ~(uintptr_t)(kChunkBytes - 1);
                if (start > (uintptr_t)mapped)
                    munmap(mapped, start - (uintptr_t)mapped);
                const uintptr_t end = (uintptr_t)mapped + kChunkBytes * 2;
                if (end > start + kChunkBytes)
                    munmap((void*)(start + kChunkBytes), end - (start + kChunkBytes));
                Chunk* chunk = (Chunk*)start;
                if (!SetChunkOwner(chunk, this))
                {
                    munmap(chunk, kChunkBytes);
                    return nullptr;
                }
                chunk->heap = this;
                chunk->nextChunk = m_Chunks;
                chunk->records = RecordsStart(start);
                m_Chunks = chunk;
                m_BumpChunk = chunk;
                m_BumpPage = 1;
            }
            page = PageRecord((uintptr_t)m_BumpChunk, m_BumpPage++);
        }
    }
    const uint32_t bytes = ClassBytes(sizeClass);
    // The slots start 8 bytes into the page (each block 8 bytes into its slot, after its header).
    page->capacity = (uint32_t)((kPageBytes - 8) / bytes);
    page->reciprocal = (uint32_t)((1ull << 32) / bytes) + 1;
    page->bumped.store(0, std::memory_order_relaxed);
    page->used = 0;
    page->sizeClass = sizeClass;
    page->full.store(0, std::memory_order_relaxed);
    page->localFree = nullptr;
    page->remoteFree.store(nullptr, std::memory_order_relaxed);
    page->owner.store(cache, std::memory_order_relaxed);
    page->prev = page->next = nullptr;
    page->blockBytes.store(bytes, std::memory_order_release);
    return page;
}

void SmallBlockHeap::ReleasePage(ThreadCache* cache, Page* page)
{
    ListRemove(cache->partial[page->sizeClass], page);
    page->blockBytes.store(0, std::memory_order_relaxed);
    page->owner.store(nullptr, std::memory_order_relaxed);
    page->localFree = nullptr;
    if (cache->freePageCount < kKeptFreePages)
    {
        page->next = cache->freePages;
        cache->freePages = page;
        ++cache->freePageCount;
        return;
    }
    MemorySpinLockScope lock(m_PoolLock);
    page->next = m_FreePages;
    m_FreePages = page;
}

bool SmallBlockHeap::OwnsChunk(const void* block) const
{
    return ChunkOwner(block) == this;
}

bool SmallBlockHeap::InAnyChunk(const void* block)
{
    return ChunkOwner(block) != nullptr;
}

inline __attribute__((always_inline)) SmallBlockHeap::Page* SmallBlockHeap::FindPage(const void* block) const
{
    return ChunkOwner(block) == this ? PageInChunk(block) : nullptr;
}

bool SmallBlockHeap::Contains(const void* block) const
{
    const Page* page = FindPage(block);
    if (page == nullptr)
        return false;
    const int64_t slot = SlotIndex(page, block);
    return slot >= 0 && LoadHeader(block) != kReleasedHeader;
}

// A release by the owner into a page on its full list, or one that emptied the page: the page changes
// lists (or goes back) as the next allocation would otherwise have it do.
void SmallBlockHeap::SettleAfterOwnRelease(ThreadCache* cache, Page* page)
{
    if (page->full.load(std::memory_order_relaxed) != 0)
    {
        const uint32_t sizeClass = page->sizeClass;
        Page* current = cache->current[sizeClass];
        page->full.store(0, std::memory_order_relaxed);
        if (current == nullptr)
        {
            ListRemove(cache->fullPages[sizeClass], page);
            cache->current[sizeClass] = page;
        }
        else if (current->localFree == nullptr &&
                 current->remoteFree.load(std::memory_order_relaxed) == nullptr &&
                 current->bumped.load(std::memory_order_relaxed) >= current->capacity)
        {
            // The class's current page has nothing left: the next allocation would park it on the
            // full list and take this page from the partial list's head, where it would go now.
            // Both moves happen here at once, the current page taking this one's place in the list.
            current->full.store(1, std::memory_order_relaxed);
            ListReplace(cache->fullPages[sizeClass], page, current);
            cache->current[sizeClass] = page;
        }
        else
        {
            ListRemove(cache->fullPages[sizeClass], page);
            ListPush(cache->partial[sizeClass], page);
        }
    }
    if (page->used == 0 && cache->current[page->sizeClass] != page)
        ReleasePage(cache, page);
}

inline __attribute__((always_inline)) bool SmallBlockHeap::ReleaseInPage(Page* page, void* block)
{
    if (page == nullptr)
        return false;
    const int64_t slot = SlotIndex(page, block);
    if (slot < 0)
        return false;
    // The header shares the block's line (or the line before), which the free list's link below
    // writes anyway: one line is touched, not a table's line as well.
    const uint64_t header = LoadHeader(block);
    if (header == kReleasedHeader)
        return false; // released already
    StoreHeader(block, kReleasedHeader);
    ThreadCache* cache = GetCache();
    Account(cache, -(int64_t)(header >> 1), -1);
    if (cache != nullptr && page->owner.load(std::memory_order_relaxed) == cache)
    {
        PushOnOwnPage(cache, page, block);
        return true;
    }
    // Another thread's page: onto its remote list; the owner collects it when it needs blocks.
    ThreadCache* owner = page->owner.load(std::memory_order_relaxed);
    void* head = page->remoteFree.load(std::memory_order_relaxed);
    do
        NextFree(block) = head;
    while (!page->remoteFree.compare_exchange_weak(head, block, std::memory_order_seq_cst,
                                                   std::memory_order_relaxed));
    // Every remote release raises the flag (the owner may be parking the page right now); a flag
    // already raised and not yet taken covers this release too, as the owner takes it after it.
    if (owner->pendingRemote.load(std::memory_order_seq_cst) == 0)
        owner->pendingRemote.store(1, std::memory_order_release);
    return true;
}

bool SmallBlockHeap::Deallocate(void* block)
{
    return ReleaseInPage(FindPage(block), block);
}

SmallBlockHeap::ReleaseResult SmallBlockHeap::DeallocateIfInChunks(void* block)
{
    if (ChunkOwner(block) != this)
        return kNotInChunks;
    return ReleaseInPage(PageInChunk(block), block) ? kReleased : kNotReleased;
}

bool SmallBlockHeap::ResizeInPlace(void* block, uint64_t size)
{
    if (size > kMaxRequestBytes)
        return false;
    Page* page = FindPage(block);
    if (page == nullptr || ClassOf(size + kHeaderBytes) != page->sizeClass)
        return false;
    const int64_t slot = SlotIndex(page, block);
    if (slot < 0)
        return false;
    const uint64_t old = LoadHeader(block) >> 1;
    StoreHeader(block, size << 1);
    Account(GetCache(), (int64_t)size - (int64_t)old, 0);
    return true;
}

int64_t SmallBlockHeap::GetUsedBytes() const
{
    int64_t total = m_OrphanBytes.load(std::memory_order_relaxed);
    for (ThreadCache* c = m_Caches.load(std::memory_order_acquire); c != nullptr; c = c->nextCache)
        total += c->usedBytes.load(std::memory_order_relaxed);
    return total;
}

int64_t SmallBlockHeap::GetAllocationCount() const
{
    int64_t total = m_OrphanCount.load(std::memory_order_relaxed);
    for (ThreadCache* c = m_Caches.load(std::memory_order_acquire); c != nullptr; c = c->nextCache)
        total += c->count.load(std::memory_order_relaxed);
    return total;
}
