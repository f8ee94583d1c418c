/*
 * Gives each block its own anonymous mapping and finds everything about it again from the header
 * in front of the address. Allocation moves a shared address hint upwards, and release unmaps the
 * whole range.
 */
#include "engine/core/memory/DebugAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace
{
constexpr uint32_t kDebugTag = 0xD09F00D;
}

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name), m_PageSize((uint64_t)sysconf(_SC_PAGESIZE)), m_GuardMode(kGuardInaccessible),
      m_NextAddressHint(0)
{
    // Start handing out addresses just past a page the system chose for us.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        munmap(probe, m_PageSize);
        m_NextAddressHint.store((uintptr_t)probe + m_PageSize, std::memory_order_relaxed);
    }
}

void* DebugAllocator::Allocate(uint64_t size, int32_t align)
{
    const uint64_t page = m_PageSize;
    // The header keeps offset and slack in 16 bits each.
    if (size > UINT64_MAX / 2 || (uint64_t)align + 2 * page + 15 > 0xFFFF)
        return nullptr;
    // Rounding down still leaves at least size + align + page + 16 bytes, so the guard page, the
    // alignment loss and the 16-byte header always fit.
    const uint64_t length = (size + (uint64_t)align + 2 * page + 15) & ~(page - 1);

    char* mapping = nullptr;
    for (int attempt = 0; attempt <= 32 && !mapping; ++attempt)
    {
        // The atomic add gives concurrent callers different hints; the extra gap doubles with each
        // attempt, from one page upwards.
        uintptr_t hint = m_NextAddressHint.fetch_add(length + (page << attempt), std::memory_order_relaxed);
        void* m = mmap((void*)hint, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        // The kernel may place the mapping elsewhere; one below the hint is given back and a
        // higher hint tried.
        if ((uintptr_t)m >= hint)
            mapping = (char*)m;
        else
            munmap(m, length);
    }
    if (!mapping)
        return nullptr;

    char* end = mapping + length;
    char* guard = end - page;
    if (m_GuardMode == kGuardInaccessible)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_GuardMode == kGuardReadOnly)
    {
        mprotect(guard, page, PROT_READ);
    }

    uintptr_t pageEnd = (uintptr_t)end & ~(uintptr_t)(page - 1);
    // With 4096-byte pages, size 100 and align 16, length is 8192 and the guard starts at 4096:
    // 3996 rounds down to 3984, so the block ends 12 bytes before the guard. The mask needs a
    // power-of-two alignment.
    uintptr_t address = (pageEnd - page - size) & ~(uintptr_t)(align - 1);
    char* a = (char*)address;
    uint64_t requested = size;
    uint16_t offset = (uint16_t)(address - (uintptr_t)mapping);
    uint16_t slack = (uint16_t)(length - size);
    uint32_t tag = kDebugTag;
    std::memcpy(a - 16, &requested, sizeof(requested));
    std::memcpy(a - 8, &offset, sizeof(offset));
    std::memcpy(a - 6, &slack, sizeof(slack));
    std::memcpy(a - 4, &tag, sizeof(tag));

    // StatAdd loads and then stores, so two unlocked writers could lose an update.
    ScopedMutexLock lock(m_Mutex);
    StatAdd(m_UsedBytes, size);
    StatAdd(m_OverheadBytes, length - size);
    StatAdd(m_ReservedBytes, length);
    CountAllocation(1);
    UpdatePeak();
    return a;
}

void* DebugAllocator::Reallocate(void* block, uint64_t size, int32_t align)
{
    // The new block comes first: if that fails, the old one stays valid and null is returned.
    void* p = Allocate(size, align);
    if (block && p)
    {
        uint64_t oldSize = GetAllocationSize(block);
        std::memcpy(p, block, oldSize < size ? oldSize : size);
        Deallocate(block);
    }
    return p;
}

void DebugAllocator::Deallocate(void* block)
{
    if (!block)
        return;
    char* a = (char*)block;
    uint64_t size;
    uint16_t offset, slack;
    // The header lies inside the mapping, so it must be read before munmap; size + slack restores
    // the mapped length.
    std::memcpy(&size, a - 16, sizeof(size));
    std::memcpy(&offset, a - 8, sizeof(offset));
    std::memcpy(&slack, a - 6, sizeof(slack));
    {
        ScopedMutexLock lock(m_Mutex);
        StatSub(m_UsedBytes, size);
        StatSub(m_OverheadBytes, slack);
        StatSub(m_ReservedBytes, size + slack);
        CountAllocation(-1);
    }
    munmap(a - offset, size + slack);
}

bool DebugAllocator::Contains(const void* block)
{
    if (!block)
        return false;
    uint32_t tag;
    std::memcpy(&tag, (const char*)block - 4, sizeof(tag));
    return tag == kDebugTag;
}

uint64_t DebugAllocator::GetAllocationSize(const void* block)
{
    uint64_t size;
    std::memcpy(&size, (const char*)block - 16, sizeof(size));
    return size;
}
