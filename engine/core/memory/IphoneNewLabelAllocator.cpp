/*
 * Puts a 16-byte header in front of each C-library block, so that ownership and size can be read
 * back from the address alone. AllocateTagged writes the header, and release and resize check its
 * tag before they touch the block. The tag is cleared before the block returns to the C library,
 * so a stale address stops matching. No state is kept outside the blocks.
 */
#include "engine/core/memory/IphoneNewLabelAllocator.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/memory/internal/MemoryInternal.h"

namespace
{
constexpr uint64_t kTagMagic = 0x6E65774C6142454Cull;
constexpr uint64_t kHeaderSize = 16;

inline uint64_t TagFor(const void* address)
{
    return (kTagMagic ^ (uint64_t)(uintptr_t)address) & ~0xFull;
}

inline bool HasTag(const void* address)
{
    uint64_t tag;
    std::memcpy(&tag, (const char*)address - 16, sizeof(tag));
    return (tag & ~0xFull) == TagFor(address);
}

// Distance from the C-library block's start to the address: 16 << (tag & 15).
inline uint64_t GetDistance(const void* address)
{
    uint64_t tag;
    std::memcpy(&tag, (const char*)address - 16, sizeof(tag));
    return kHeaderSize << (tag & 0xF);
}

inline void WriteHeader(void* address, uint64_t size, uint64_t distance)
{
    uint64_t shift = 0;
    // A distance of 64 gives shift 2, since 16 << 2 is 64; GetDistance reverses this.
    while ((kHeaderSize << shift) < distance)
        ++shift;
    uint64_t tag = TagFor(address) | shift;
    uint64_t word = size << 1;
    std::memcpy((char*)address - 16, &tag, sizeof(tag));
    std::memcpy((char*)address - 8, &word, sizeof(word));
}

inline void ClearTag(void* address)
{
    uint64_t zero = 0;
    std::memcpy((char*)address - 16, &zero, sizeof(zero));
}

void* AllocateTagged(uint64_t size, int32_t align)
{
    uint64_t distance = align > (int32_t)kHeaderSize ? (uint64_t)align : kHeaderSize;
    // The first test keeps size + distance from wrapping; the second keeps size << 1 within the
    // header word.
    if (size > UINT64_MAX - distance || size >= (1ull << 62))
        return nullptr;
    char* start;
    // Size 100 at alignment 64 requests 192 bytes, and the address lies 64 past the start with its
    // header in the last 16 bytes of that gap.
    if (align > 8 && distance > kHeaderSize)
        start = (char*)std::aligned_alloc(distance, AlignUp(size + distance, distance));
    else
        start = (char*)std::malloc(size + distance);
    if (!start)
        return nullptr;
    char* address = start + distance;
    WriteHeader(address, size, distance);
    return address;
}
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

void* IphoneNewLabelAllocator::Allocate(uint64_t size, int32_t align)
{
    return AllocateTagged(size, align);
}

void* IphoneNewLabelAllocator::Reallocate(void* block, uint64_t size, int32_t align)
{
    if (block && !HasTag(block))
        return nullptr;
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }
    if (block && align <= (int32_t)kHeaderSize && GetDistance(block) == kHeaderSize)
    {
        // The C library keeps 16-byte alignment, so the block can grow in place.
        if (size > UINT64_MAX - kHeaderSize)
            return nullptr;
        // Must precede realloc, which may free the old block and leave a matching tag behind.
        ClearTag(block);
        char* start = (char*)std::realloc((char*)block - kHeaderSize, size + kHeaderSize);
        if (!start)
        {
            // A failed realloc leaves the old block alive, and ClearTag spared its size word, so
            // the header can be rebuilt from it.
            WriteHeader(block, GetAllocationSize(block), kHeaderSize);
            return nullptr;
        }
        WriteHeader(start + kHeaderSize, size, kHeaderSize);
        return start + kHeaderSize;
    }
    // A new aligned block; when it cannot be had the old block stays valid and null is answered.
    void* p = AllocateTagged(size, align);
    if (!p)
        return nullptr;
    if (block)
    {
        uint64_t oldSize = GetAllocationSize(block);
        // Going from 100 to 40 bytes copies 40, from 40 to 100 also 40.
        std::memcpy(p, block, oldSize < size ? oldSize : size);
        Deallocate(block);
    }
    return p;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    // The answer is dropped, so a block without a matching tag is left untouched.
    DeallocateIfOwned(block);
}

bool IphoneNewLabelAllocator::DeallocateIfOwned(void* block)
{
    if (!block)
        return true;
    if (!HasTag(block))
        return false;
    // Read before ClearTag, which also wipes the shift bits.
    uint64_t distance = GetDistance(block);
    ClearTag(block);
    std::free((char*)block - distance);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* block)
{
    return block && HasTag(block);
}

// Does not check the tag; the caller must pass a block this allocator owns.
uint64_t IphoneNewLabelAllocator::GetAllocationSize(const void* block)
{
    uint64_t word;
    std::memcpy(&word, (const char*)block - 8, sizeof(word));
    return word >> 1;
}
