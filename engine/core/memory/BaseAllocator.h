#pragma once
// The interface every allocator behind a memory label implements.
#include <atomic>
#include <cstdint>

class SmallBlockHeap;

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(uint64_t size, int32_t align) = 0;
    virtual void* Reallocate(void* block, uint64_t size, int32_t align) = 0;
    virtual void Deallocate(void* block) = 0;
    // Releases the block when this allocator owns it; answers whether it did.
    virtual bool DeallocateIfOwned(void* block);
    virtual bool Contains(const void* block) = 0;
    virtual uint64_t GetAllocationSize(const void* block) = 0;
    virtual bool IsUsableOnThisThread();
    virtual bool VerifyIntegrity();

    virtual uint64_t GetUsedBytes() const;
    virtual uint64_t GetReservedBytes() const;
    virtual uint64_t GetPeakUsedBytes() const;
    virtual uint64_t GetOverheadBytes() const;
    virtual int32_t GetAllocationCount() const;

    // Per-thread and per-frame notifications; the temporary allocators override them.
    virtual void AttachThread(BaseAllocator* allocator);
    virtual void DetachThread();
    virtual void EndFrame(bool shuttingDown);

    const char* GetName() const { return m_Name; }
    // The size-class pages behind this allocator's small blocks (alignment up to 16), or null: the
    // manager takes and releases such blocks there directly, without the calls through the interface.
    SmallBlockHeap* GetSmallBlockHeap() const { return m_SmallBlocks; }

protected:
    // The counters are changed by one writer at a time (under the allocator's lock, or by the
    // owning thread) and may be read from any thread, hence relaxed atomics without read-modify-write.
    static void StatAdd(std::atomic<uint64_t>& counter, uint64_t delta)
    {
        counter.store(counter.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }
    static void StatSub(std::atomic<uint64_t>& counter, uint64_t delta)
    {
        counter.store(counter.load(std::memory_order_relaxed) - delta, std::memory_order_relaxed);
    }
    void CountAllocation(int32_t delta)
    {
        m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + delta,
                                std::memory_order_relaxed);
    }
    void UpdatePeak()
    {
        uint64_t used = m_UsedBytes.load(std::memory_order_relaxed);
        if (used > m_PeakUsedBytes.load(std::memory_order_relaxed))
            m_PeakUsedBytes.store(used, std::memory_order_relaxed);
    }

    const char* m_Name;
    std::atomic<int32_t> m_AllocationCount;
    std::atomic<uint64_t> m_UsedBytes;
    std::atomic<uint64_t> m_ReservedBytes;
    std::atomic<uint64_t> m_PeakUsedBytes;
    std::atomic<uint64_t> m_OverheadBytes;
    SmallBlockHeap* m_SmallBlocks = nullptr;
};
