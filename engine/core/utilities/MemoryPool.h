#pragma once
// MemoryPool: a free list of fixed-size blocks carved from bubbles of 4 KiB multiples, and the process-wide
// registry that owns registered pools until shut-down.
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/DynamicArray.h"

#include <cstddef>

class MemoryPool
{
public:
    // Allocates nothing until the first request. Blocks are at least 8 bytes; bubbles are rounded up to a
    // multiple of 4096 bytes and always hold at least one block.
    MemoryPool(const char* name, int blockSize, int bubbleSize, MemoryLabel label = kMemPoolAlloc,
               int alignment = 16);
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of the block size, or null when no bubble could be added.
    void* Allocate();
    // Null (with an error report) when size exceeds the block size.
    void* Allocate(size_t size);
    // Returns a block to the free list; null is ignored.
    void Deallocate(void* block);
    // Frees every bubble; the pool is empty but stays usable.
    void DeallocateAll();

    // While false, the pool serves only blocks from bubbles it already has.
    void SetMayAllocateBubbles(bool mayAllocate) { m_MayAllocateBubbles = mayAllocate; }

    const char* GetName() const { return m_Name; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    void AddBubble();

    int m_BlockSize;
    int m_BubbleSize;
    int m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_HeadOfFreeList;
    bool m_MayAllocateBubbles;
    int m_Alignment;
    MemoryLabel m_Label;
    const char* m_Name;
};

// Pool registry. RegisterMemoryPool hands ownership of a pool made by CreateMemoryPool (allocated with
// label PoolAlloc) to the registry; DestroyMemoryPoolRegistry destroys and frees every registered pool.
// The registry is created by CreateMemoryPoolRegistry at start-up, or on the first registration.
MemoryPool* CreateMemoryPool(const char* name, int blockSize, int bubbleSize,
                             MemoryLabel label = kMemPoolAlloc, int alignment = 16);
void RegisterMemoryPool(MemoryPool* pool);
void CreateMemoryPoolRegistry();
void DestroyMemoryPoolRegistry();
size_t GetRegisteredMemoryPoolCount();
