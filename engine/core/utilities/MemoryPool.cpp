/*
 * Hands out equal-sized blocks from larger bubbles and keeps the free ones in a singly linked list
 * stored inside the blocks themselves, so a free block costs no extra memory. Allocate pops the
 * head of that list and adds a bubble when it is empty; Deallocate pushes onto it. Bubbles go back
 * to the allocator only all together. A second part keeps a global list of pools, tied to the
 * start-up and shut-down passes. No locks are taken, so callers must serialise use of a pool and
 * of the registry.
 */
#include "engine/core/utilities/MemoryPool.h"

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"

#include <cstring>
#include <new>

namespace
{
// Blocks need not be pointer-aligned (any block size from 8 up is allowed), so the free-list link in a
// block's first word is read and written bytewise.
inline void* ReadLink(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

inline void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

// The sum is done in 64 bits so that sizes near the int limit cannot overflow; the cap is the
// largest multiple of 4096 an int holds. For example, 5000 gives 8192.
int RoundUpToPage(int size)
{
    const long long rounded = ((long long)size + 4095) / 4096 * 4096;
    return rounded > 0x7FFFF000 ? 0x7FFFF000 : (int)rounded;
}
} // namespace

MemoryPool::MemoryPool(const char* name, int blockSize, int bubbleSize, MemoryLabel label, int alignment)
    : m_BlockSize(blockSize < 8 ? 8 : blockSize), m_BubbleSize(0), m_BlocksPerBubble(0), m_Bubbles(label),
      m_HeadOfFreeList(nullptr), m_MayAllocateBubbles(true), m_Alignment(alignment), m_Label(label),
      m_Name(name ? name : "")
{
    // A bubble smaller than one block would never yield a block.
    m_BubbleSize = RoundUpToPage(bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize);
    // A remainder too small for a block stays unused: 4096 bytes with 24-byte blocks give 170
    // blocks and leave 16 bytes over.
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate()
{
    return Allocate((size_t)m_BlockSize);
}

void* MemoryPool::Allocate(size_t size)
{
    // Smaller requests still take a whole block.
    if (size > (size_t)m_BlockSize)
    {
        ReportLogEntry(Format("requested larger amount than block size! requested: %d, blocksize: %d",
                              (int)size, m_BlockSize),
                       142, kLogModeError);
        return nullptr;
    }
    if (m_HeadOfFreeList == nullptr)
    {
        AddBubble();
        // AddBubble returns no result, so a head that is still null is the sign that it failed or
        // was not allowed to grow.
        if (m_HeadOfFreeList == nullptr)
            return nullptr;
    }
    void* block = m_HeadOfFreeList;
    // The link must be read before the block is handed out, because the caller's data will
    // overwrite it.
    m_HeadOfFreeList = ReadLink(block);
    return block;
}

// The block must come from this pool and be returned once, as nothing here checks either. It is
// the next one handed out.
void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = block;
}

void MemoryPool::DeallocateAll()
{
    for (void* bubble : m_Bubbles)
        LabeledFree(bubble, m_Label);
    m_Bubbles.destroy();
    // The old head points into a freed bubble; clearing it makes the next Allocate start a new
    // one. Blocks still held by callers are invalid from here on.
    m_HeadOfFreeList = nullptr;
}

void MemoryPool::AddBubble()
{
    if (!m_MayAllocateBubbles)
        return;
    char* bubble = static_cast<char*>(
        LabeledAllocate((uint64_t)m_BubbleSize, m_Alignment, m_Label, kAllocateOptionNone, "", __LINE__));
    if (bubble == nullptr)
    {
        ReportLogEntry("out of memory!", 123, kLogModeError);
        return;
    }
    m_Bubbles.push_back(bubble);

    // Thread the blocks front to back; the last one continues with the previous free list.
    char* block = bubble;
    // The loop links all but the last block. With four blocks it writes 0 to 1, 1 to 2 and 2 to 3;
    // with one block it does not run.
    for (int i = 0; i < m_BlocksPerBubble - 1; ++i, block += m_BlockSize)
        WriteLink(block, block + m_BlockSize);
    WriteLink(block, m_HeadOfFreeList);
    m_HeadOfFreeList = bubble;
}

// ---- Registry ----

namespace
{
dynamic_array<MemoryPool*>* g_MemoryPoolRegistry = nullptr;

// The start-up pass creates the registry and the shut-down pass destroys it with every registered pool.
void CreateRegistryCallback(void*)
{
    CreateMemoryPoolRegistry();
}
void DestroyRegistryCallback(void*)
{
    DestroyMemoryPoolRegistry();
}
const bool g_RegistryRegistered =
    GetStaticCallbackList().Register(true, &CreateRegistryCallback, &DestroyRegistryCallback, 0, nullptr);
} // namespace

MemoryPool* CreateMemoryPool(const char* name, int blockSize, int bubbleSize, MemoryLabel label,
                             int alignment)
{
    // The pool object itself uses the PoolAlloc label whatever label is passed, since the registry
    // frees it with that one; the argument governs the bubbles.
    void* p = LabeledAllocate(sizeof(MemoryPool), alignof(MemoryPool), kMemPoolAlloc, kAllocateOptionNone, "",
                              __LINE__);
    if (p == nullptr)
        return nullptr;
    return new (p) MemoryPool(name, blockSize, bubbleSize, label, alignment);
}

void CreateMemoryPoolRegistry()
{
    if (g_MemoryPoolRegistry != nullptr)
        return;
    void* p = LabeledAllocate(sizeof(dynamic_array<MemoryPool*>), alignof(dynamic_array<MemoryPool*>),
                              kMemPoolAlloc, kAllocateOptionNone, "", __LINE__);
    if (p != nullptr)
        g_MemoryPoolRegistry = new (p) dynamic_array<MemoryPool*>(kMemPoolAlloc);
}

// Register a pool only once, because every entry is destroyed and freed at shut-down.
void RegisterMemoryPool(MemoryPool* pool)
{
    if (pool == nullptr)
        return;
    CreateMemoryPoolRegistry();
    if (g_MemoryPoolRegistry == nullptr)
        return;
    g_MemoryPoolRegistry->push_back(pool);
}

void DestroyMemoryPoolRegistry()
{
    if (g_MemoryPoolRegistry == nullptr)
        return;
    for (MemoryPool* pool : *g_MemoryPoolRegistry)
    {
        pool->~MemoryPool();
        LabeledFree(pool, kMemPoolAlloc);
    }
    g_MemoryPoolRegistry->~dynamic_array<MemoryPool*>();
    LabeledFree(g_MemoryPoolRegistry, kMemPoolAlloc);
    // Null lets a later registration build a fresh registry.
    g_MemoryPoolRegistry = nullptr;
}

size_t GetRegisteredMemoryPoolCount()
{
    return g_MemoryPoolRegistry ? g_MemoryPoolRegistry->size() : 0;
}
