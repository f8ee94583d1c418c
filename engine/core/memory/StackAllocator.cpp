/*
 * Serves requests by moving a top pointer through one block and passes what does not fit to the
 * allocator of the overflow label. The in-block halves live in the header; the code here adds the
 * fallback, resizing and growth. Overflow bytes are tallied on allocation, reallocation and
 * release, and EndFrame uses their peak to size a larger block. That swap needs an empty stack and
 * a tally of zero, so each path has to keep the tally balanced.
 */
#include "engine/core/memory/StackAllocator.h"

#include <cstring>

#include "engine/core/memory/LowLevelAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/memory/internal/MemoryInternal.h"

namespace
{
constexpr uint64_t kMaxStackBlockSize = 0x7FFFFFFF;
constexpr uint64_t kGrowthStep = 1024 * 1024;
} // namespace

// If Malloc fails, the size becomes 0, so IsInBlock rejects every address and all requests go to
// the overflow label. m_BlockSize reads m_Block and therefore has to stay declared after it.
StackAllocator::StackAllocator(uint64_t blockSize, MemoryLabel overflowLabel, const char* name)
    : BaseAllocator(name), m_Block((char*)LowLevelAllocator::Malloc(blockSize)),
      m_BlockSize(m_Block ? blockSize : 0), m_OverflowLabel(overflowLabel), m_Top(nullptr),
      m_OverflowBytes(0), m_PeakOverflowBytes(0)
{
    m_ReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return MemoryManager::GetAllocator(m_OverflowLabel);
}

void* StackAllocator::Allocate(uint64_t size, int32_t align)
{
    if (m_Block)
    {
        if (void* p = AllocateInBlock(size, align))
            return p;
    }
    BaseAllocator* overflow = OverflowAllocator();
    if (!overflow)
        return nullptr;
    void* p = overflow->Allocate(size, (int32_t)AlignUp((uint64_t)align, 16));
    if (p)
    {
        // The tally uses the size the overflow allocator reports, not the requested one, so that
        // the same query at release takes off the same amount.
        m_OverflowBytes += (int64_t)overflow->GetAllocationSize(p);
        if (m_OverflowBytes > m_PeakOverflowBytes)
            m_PeakOverflowBytes = m_OverflowBytes;
    }
    return p;
}

void StackAllocator::Deallocate(void* block)
{
    DeallocateIfOwned(block);
}

bool StackAllocator::DeallocateIfOwned(void* block)
{
    if (!block || ReleaseInBlock(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    if (overflow)
    {
        // The size has to be read while the block still exists, so this comes before the release.
        m_OverflowBytes -= (int64_t)overflow->GetAllocationSize(block);
        overflow->Deallocate(block);
    }
    return true;
}

void* StackAllocator::Reallocate(void* block, uint64_t size, int32_t align)
{
    if (!block)
        return Allocate(size, align);
    char* address = (char*)block;
    const uint64_t a = (uint64_t)align;
    if (!IsInBlock(address))
    {
        BaseAllocator* overflow = OverflowAllocator();
        if (!overflow)
            return nullptr;
        int64_t oldSize = (int64_t)overflow->GetAllocationSize(block);
        void* p = overflow->Reallocate(block, size, (int32_t)AlignUp(a, 16));
        if (p)
        {
            // Only the difference counts: growing from 100 to 160 bytes adds 60.
            m_OverflowBytes += (int64_t)overflow->GetAllocationSize(p) - oldSize;
            if (m_OverflowBytes > m_PeakOverflowBytes)
                m_PeakOverflowBytes = m_OverflowBytes;
        }
        return p;
    }

    const uint32_t word = SizeWord(address);
    const uint64_t oldSize = word >> 1;
    const uintptr_t blockEnd = (uintptr_t)m_Block + m_BlockSize;
    const uintptr_t topEnd = (uintptr_t)AlignUp((uintptr_t)EndOfTop(), a);
    // Rounding up can carry topEnd past the block's end; the test keeps the unsigned subtraction
    // from wrapping.
    const uint64_t freeBytes = topEnd < blockEnd ? blockEnd - topEnd : 0;
    const bool isTop = address == m_Top;
    // In place, any block may shrink but only the top one may grow, since others have a neighbour
    // above. For example, a top block of 100 bytes at offset 16 of a 1024-byte block ends at 116,
    // rounded to 128, which leaves 896 free: it can take sizes below 996.
    if ((oldSize >= size || isTop) && ((uintptr_t)address & (a - 1)) == 0 && freeBytes + oldSize > size)
    {
        SetSizeWord(address, (uint32_t)(size << 1) | (word & 1));
        StatAdd(m_UsedBytes, size - oldSize);
        UpdatePeak();
        return address;
    }
    void* p = Allocate(size, align);
    if (!p)
        return nullptr;
    std::memcpy(p, address, oldSize < size ? oldSize : size);
    // Released only after the copy. If the new block lies on top of the old one, the old one is
    // just marked and gets popped together with it later.
    DeallocateIfOwned(address);
    return p;
}

bool StackAllocator::Contains(const void* block)
{
    if (block == m_Top && block)
        return true;
    if (m_Top && IsInBlock(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow && overflow->Contains(block);
}

uint64_t StackAllocator::GetAllocationSize(const void* block)
{
    if (IsInBlock(block))
        return SizeWord((const char*)block) >> 1;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->GetAllocationSize(block) : 0;
}

void StackAllocator::EndFrame(bool)
{
    // An address in the block would dangle after the swap, so nothing may be live; a zero peak
    // means that the block was large enough.
    if (m_Top || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    // Grow to fit the overflow: powers of two up to 1 MiB, then steps of 1 MiB.
    const uint64_t target = m_BlockSize + (uint64_t)m_PeakOverflowBytes;
    uint64_t newSize = 1;
    // With a block of 1 MiB and a peak of 300000 bytes, doubling reaches 1 MiB, which is too
    // small, and one step gives 2 MiB.
    while (newSize < target)
        newSize = newSize < kGrowthStep ? newSize * 2 : newSize + kGrowthStep;
    if (newSize > kMaxStackBlockSize)
        return;
    // The new block is obtained before the old one is freed, so a failure leaves the stack usable
    // as it was.
    char* block = (char*)LowLevelAllocator::Malloc(newSize);
    if (!block)
        return;
    LowLevelAllocator::Free(m_Block);
    m_Block = block;
    m_BlockSize = newSize;
    m_ReservedBytes.store(newSize, std::memory_order_relaxed);
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
}
