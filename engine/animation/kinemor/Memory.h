#pragma once
// The allocators that every Kinemor record is created and freed through. The caller hands one in; the
// records never allocate on their own.
#include "engine/core/memory/MemoryLabels.h"

#include <cstddef>

namespace kinemor::memory
{
class Allocator
{
public:
    // A block of `size` bytes aligned to `alignment`.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Frees a block of Allocate; null is allowed.
    virtual void Deallocate(void* block) = 0;

protected:
    ~Allocator() = default;
};

// Allocates on the engine heap under the memory label it carries.
class KinemorAllocator final : public Allocator
{
public:
    explicit KinemorAllocator(MemoryLabel label) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;

    MemoryLabel Label() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// A bump allocator over a chain of engine-heap blocks under the animation label. Deallocate does nothing;
// the blocks are given back all together by ReleaseAll or the destructor.
class ChainedAllocator final : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { ReleaseAll(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    // The next `alignment`-aligned bytes of the current block, chaining a block of the larger of the block
    // size and the request when they do not fit; null when the engine heap fails. `alignment` is a power of 2.
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    // Appends a block of exactly `size` bytes for the following allocations to fill first; 0 does nothing.
    void Reserve(size_t size);
    void ReleaseAll();

    size_t BlockSize() const { return m_BlockSize; }
    // Blocks in the chain, for callers that check that a blob landed in one block.
    int BlockCount() const;
    // The bytes of all blocks together, for callers that check what a reservation took.
    size_t Capacity() const;

private:
    struct Block
    {
        Block* next;
        char* data;
        size_t capacity;
    };

    // Appends a block with room for `capacity` bytes and makes it current; false when the heap fails.
    bool AppendBlock(size_t capacity);

    Block* m_First = nullptr;
    Block* m_Current = nullptr;
    char* m_Next = nullptr;
    size_t m_BlockSize;
};
} // namespace kinemor::memory
