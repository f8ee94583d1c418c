/*
 * Provides two allocators on top of the engine's labeled memory functions. One forwards every
 * request. The other hands out pieces of large blocks by moving a pointer forward, keeps the
 * blocks in a linked list and gives them back all at once.
 */
#include "engine/animation/kinemor/Memory.h"

#include "engine/core/memory/MemoryManager.h"

#include <algorithm>
#include <cstdint>

namespace kinemor::memory
{
void* KinemorAllocator::Allocate(size_t size, size_t alignment)
{
    return LabeledAllocate(size, static_cast<int32_t>(alignment), m_Label, kAllocateOptionNone, "", __LINE__);
}

void KinemorAllocator::Deallocate(void* block)
{
    if (block != nullptr)
        LabeledFree(block, m_Label);
}

namespace
{
constexpr size_t kBlockAlignment = 16;
constexpr size_t kBlockSlack = kBlockAlignment - 1;
} // namespace

bool ChainedAllocator::AppendBlock(size_t capacity)
{
    // The slack leaves room to round the data start up to 16 bytes: a header ending at 0x28 puts
    // the data at 0x30.
    const size_t header = sizeof(Block) + kBlockSlack;
    if (capacity > SIZE_MAX - header)
        return false;
    void* memory = LabeledAllocate(header + capacity, kBlockAlignment, kMemAnimation,
                                   kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    if (memory == nullptr)
        return false;
    Block* block = static_cast<Block*>(memory);
    const uintptr_t end = reinterpret_cast<uintptr_t>(block + 1);
    block->next = nullptr;
    block->data = reinterpret_cast<char*>((end + kBlockSlack) & ~static_cast<uintptr_t>(kBlockSlack));
    block->capacity = capacity;
    if (m_Current != nullptr)
        m_Current->next = block;
    else
        m_First = block;
    // The new block takes over at once, and space left in the previous one is not used again.
    m_Current = block;
    m_Next = block->data;
    return true;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_Current == nullptr && !AppendBlock(m_BlockSize))
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    if (size > SIZE_MAX - (alignment - 1))
        return nullptr;
    // Counts the worst-case padding, so 20 bytes aligned to 8 need 27. A request larger than the
    // normal block size gets a block of its own size.
    const size_t need = size + alignment - 1;
    const size_t left = static_cast<size_t>(m_Current->data + m_Current->capacity - m_Next);
    if (need > left && !AppendBlock(std::max(m_BlockSize, need)))
        return nullptr;
    const uintptr_t next = reinterpret_cast<uintptr_t>(m_Next);
    // The mask works for powers of two: 0x1003 aligned to 8 becomes 0x1008.
    char* result = reinterpret_cast<char*>((next + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
    m_Next = result + size;
    return result;
}

// Single pieces are not reclaimed; their memory lives until ReleaseAll.
void ChainedAllocator::Deallocate(void*)
{
}

// Adds a block even if the current one still has room. On failure the chain is unchanged.
void ChainedAllocator::Reserve(size_t size)
{
    if (size != 0)
        AppendBlock(size);
}

void ChainedAllocator::ReleaseAll()
{
    for (Block* block = m_First; block != nullptr;)
    {
        // The link lives inside the block, so it must be read before the block is freed.
        Block* next = block->next;
        LabeledFree(block, kMemAnimation);
        block = next;
    }
    // With the pointers cleared, the next Allocate starts a new chain; pieces handed out earlier
    // are invalid.
    m_First = nullptr;
    m_Current = nullptr;
    m_Next = nullptr;
}

int ChainedAllocator::BlockCount() const
{
    int count = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::Capacity() const
{
    size_t capacity = 0;
    for (const Block* block = m_First; block != nullptr; block = block->next)
        capacity += block->capacity;
    return capacity;
}
} // namespace kinemor::memory
