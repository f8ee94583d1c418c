#pragma once
// The default heap. Over the C library's heap, small blocks (up to 16 KiB, alignment up to 16) come
// from per-thread size-class pages whose owner follows from the address; everything else is a
// C-library block with a small header before the address, entered in a pointer table of the live
// blocks (ownership test without touching the block). Both kinds carry the same header word.
#include <cstring>
#include <type_traits>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/LowLevelAllocator.h"
#include "engine/core/memory/internal/PointerTable.h"
#include "engine/core/memory/internal/SmallBlockHeap.h"
#include "engine/core/memory/internal/SpinLock.h"
#include "engine/core/utilities/Logging.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVO_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TORVO_HAS_ADDRESS_SANITIZER
#define TORVO_HAS_ADDRESS_SANITIZER 0
#endif

// Header before an address: the 64-bit word (size << 1) | padded at address - 8; when padded, the
// 32-bit padding length at address - 12 and the padding bytes filled with 0xAA.
struct AllocationHeader
{
    static uint64_t ComputePadding(const void* start, int32_t align)
    {
        return (uint64_t)(-(int64_t)((uintptr_t)start + 8)) & (uint64_t)(align - 1);
    }
    static void Write(void* address, uint64_t size, uint64_t padding)
    {
        char* a = (char*)address;
        if (padding)
        {
            std::memset(a - 8 - padding, 0xAA, padding);
            uint32_t length = (uint32_t)padding;
            std::memcpy(a - 12, &length, sizeof(length));
        }
        uint64_t word = (size << 1) | (padding ? 1u : 0u);
        std::memcpy(a - 8, &word, sizeof(word));
    }
    static uint64_t GetSize(const void* address)
    {
        uint64_t word;
        std::memcpy(&word, (const char*)address - 8, sizeof(word));
        return word >> 1;
    }
    static uint64_t GetPadding(const void* address)
    {
        uint64_t word;
        std::memcpy(&word, (const char*)address - 8, sizeof(word));
        if (!(word & 1))
            return 0;
        uint32_t length;
        std::memcpy(&length, (const char*)address - 12, sizeof(length));
        return length;
    }
    static void* GetStart(const void* address) { return (char*)address - 8 - GetPadding(address); }
};

template <class LLAlloc> class TorvoDefaultAllocator : public BaseAllocator
{
public:
    explicit TorvoDefaultAllocator(const char* name) : BaseAllocator(name)
    {
        if constexpr (kUsePages)
        {
            m_Small.SetPeakSources(&m_PeakUsedBytes, &m_UsedBytes);
            m_SmallBlocks = &m_Small;
        }
    }
    ~TorvoDefaultAllocator() override = default;

    // Bookkeeping bytes counted per block.
    static constexpr uint64_t kBlockOverhead = 23;
    // Size-class pages serve the real C library only; test stand-ins for it see every block. Under
    // AddressSanitizer every block stays a C-library block, so that overruns are still caught.
#if defined(__SANITIZE_ADDRESS__) || TORVO_HAS_ADDRESS_SANITIZER
    static constexpr bool kUsePages = false;
#else
    static constexpr bool kUsePages = std::is_same_v<LLAlloc, LowLevelAllocator>;
#endif

    void* Allocate(uint64_t size, int32_t align) override
    {
        if constexpr (kUsePages)
        {
            if (align <= 16 && size <= SmallBlockHeap::kMaxRequestBytes)
            {
                if (void* block = m_Small.Allocate(size))
                    return block;
            }
        }
        return AllocateFromLowLevel(size, align);
    }

    // A block of the low-level allocator with its header, registered. Out of line, so that the small
    // blocks' path above saves few registers.
    __attribute__((noinline)) void* AllocateFromLowLevel(uint64_t size, int32_t align)
    {
        if (size > UINT64_MAX - (uint64_t)align - 8)
            return nullptr;
        char* start = (char*)LLAlloc::Malloc(size + align - 1 + 8);
        if (!start)
            return nullptr;
        uint64_t padding = AllocationHeader::ComputePadding(start, align);
        char* address = start + 8 + padding;
        AllocationHeader::Write(address, size, padding);
        if (!RegisterBlock(address, size))
        {
            LLAlloc::Free(start);
            return nullptr;
        }
        return address;
    }

    void* Reallocate(void* block, uint64_t size, int32_t align) override
    {
        if (!block)
            return Allocate(size, align);
        if constexpr (kUsePages)
        {
            if (m_Small.OwnsChunk(block))
            {
                if (!m_Small.Contains(block))
                    return nullptr;
                if (align <= 16 && m_Small.ResizeInPlace(block, size))
                    return block;
                void* moved = Allocate(size, align);
                if (!moved)
                    return nullptr;
                const uint64_t oldSize = AllocationHeader::GetSize(block);
                std::memcpy(moved, block, size < oldSize ? size : oldSize);
                m_Small.Deallocate(block);
                return moved;
            }
        }
        if (size > UINT64_MAX - (uint64_t)align - 8)
            return nullptr;
        const uint64_t oldSize = AllocationHeader::GetSize(block);
        const uint64_t oldPadding = AllocationHeader::GetPadding(block);
        char* oldStart = (char*)block - 8 - oldPadding;
        if (!UnregisterBlock(block))
            return nullptr;

        // The data sits at oldPadding + 8 in the resized block until it is moved, so the new
        // block is never shorter than that (the old alignment may be larger than the new one).
        uint64_t total = size + align - 1 + 8;
        if (total < oldPadding + 8 + size)
            total = oldPadding + 8 + size;
        char* start = (char*)LLAlloc::Realloc(oldStart, total);
        if (!start)
        {
            RegisterBlock(block, oldSize);
            return nullptr;
        }
        uint64_t padding = AllocationHeader::ComputePadding(start, align);
        if (padding != oldPadding)
            std::memmove(start + 8 + padding, start + 8 + oldPadding, size < oldSize ? size : oldSize);
        char* address = start + 8 + padding;
        AllocationHeader::Write(address, size, padding);
        if (!RegisterBlock(address, size))
        {
            LLAlloc::Free(start);
            return nullptr;
        }
        return address;
    }

    void Deallocate(void* block) override
    {
        DeallocateIfOwned(block);
    }

    // One locked step: a block is freed only when the table says this allocator made it.
    bool DeallocateIfOwned(void* block) override
    {
        if (!block)
            return true;
        if constexpr (kUsePages)
        {
            const SmallBlockHeap::ReleaseResult released = m_Small.DeallocateIfInChunks(block);
            if (released != SmallBlockHeap::kNotInChunks)
                return released == SmallBlockHeap::kReleased;
        }
        uint64_t size;
        {
            MemorySpinLockScope lock(m_Lock);
            int64_t nodeDelta = 0;
            if (!m_PointerTable.Remove(block, nodeDelta))
                return false;
            size = AllocationHeader::GetSize(block);
            SubtractBlock(size, nodeDelta);
        }
        LLAlloc::Free(AllocationHeader::GetStart(block));
        return true;
    }

    bool Contains(const void* block) override
    {
        if constexpr (kUsePages)
        {
            if (m_Small.OwnsChunk(block))
                return m_Small.Contains(block);
        }
        MemorySpinLockScope lock(m_Lock);
        return m_PointerTable.Contains(block);
    }

    uint64_t GetAllocationSize(const void* block) override
    {
        return AllocationHeader::GetSize(block);
    }

    // Page blocks are counted per thread cache and added here; each counts like a table block
    // (its size used, 23 bytes of overhead).
    uint64_t GetUsedBytes() const override
    {
        return m_UsedBytes.load(std::memory_order_relaxed) + SmallUsed();
    }
    int32_t GetAllocationCount() const override
    {
        return m_AllocationCount.load(std::memory_order_relaxed) + (int32_t)SmallCount();
    }
    uint64_t GetReservedBytes() const override
    {
        return m_ReservedBytes.load(std::memory_order_relaxed) + SmallUsed() + kBlockOverhead * SmallCount();
    }
    uint64_t GetOverheadBytes() const override
    {
        return m_OverheadBytes.load(std::memory_order_relaxed) + kBlockOverhead * SmallCount();
    }
    uint64_t GetPeakUsedBytes() const override
    {
        const uint64_t peak = m_PeakUsedBytes.load(std::memory_order_relaxed);
        const uint64_t used = GetUsedBytes();
        return used > peak ? used : peak;
    }

    // Held across fork() so that the child never inherits a lock taken by another thread.
    void ForkLock()
    {
        m_Lock.Lock();
        m_Small.ForkLock();
    }
    void ForkUnlock()
    {
        m_Small.ForkUnlock();
        m_Lock.Unlock();
    }

    uint32_t GetOverflowSetCount()
    {
        MemorySpinLockScope lock(m_Lock);
        return m_PointerTable.GetOverflowCount();
    }

private:
    bool RegisterBlock(void* address, uint64_t size)
    {
        AllocationPointerTable::InsertResult result;
        {
            MemorySpinLockScope lock(m_Lock);
            int64_t nodeDelta = 0;
            result = m_PointerTable.Insert(address, nodeDelta);
            if (result == AllocationPointerTable::kInsertFailed)
            {
                StatAdd(m_OverheadBytes, (uint64_t)nodeDelta);
                return false;
            }
            StatAdd(m_UsedBytes, size);
            StatAdd(m_OverheadBytes, kBlockOverhead + (uint64_t)nodeDelta);
            StatAdd(m_ReservedBytes, size + kBlockOverhead);
            CountAllocation(1);
            SmallBlockHeap::RaisePeak(m_PeakUsedBytes,
                                      m_UsedBytes.load(std::memory_order_relaxed) + SmallUsed());
        }
        // Reported when addresses start to need the overflow set, not for every such block.
        if (result == AllocationPointerTable::kInsertedInOverflowSet)
            ReportLogEntry("Using memoryadresses from more that 16GB of memory", 121, kLogModeError);
        return true;
    }

    bool UnregisterBlock(void* address)
    {
        MemorySpinLockScope lock(m_Lock);
        int64_t nodeDelta = 0;
        if (!m_PointerTable.Remove(address, nodeDelta))
            return false;
        SubtractBlock(AllocationHeader::GetSize(address), nodeDelta);
        return true;
    }

    void SubtractBlock(uint64_t size, int64_t nodeDelta)
    {
        StatSub(m_UsedBytes, size);
        StatAdd(m_OverheadBytes, (uint64_t)nodeDelta - kBlockOverhead);
        StatSub(m_ReservedBytes, size + kBlockOverhead);
        CountAllocation(-1);
    }

    uint64_t SmallUsed() const
    {
        if constexpr (kUsePages)
            return (uint64_t)m_Small.GetUsedBytes();
        return 0;
    }
    uint64_t SmallCount() const
    {
        if constexpr (kUsePages)
            return (uint64_t)m_Small.GetAllocationCount();
        return 0;
    }

    SmallBlockHeap m_Small;
    AllocationPointerTable m_PointerTable;
    // Guards the table and the counters only; the C-library calls run outside it.
    MemorySpinLock m_Lock;
};

extern template class TorvoDefaultAllocator<LowLevelAllocator>;
