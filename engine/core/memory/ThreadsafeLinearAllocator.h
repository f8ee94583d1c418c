#pragma once
// Label 2: lock-free linear allocation from a set of blocks, for memory handed between jobs on
// different threads. A block is reused once all its allocations are released.
// Header, the 16 bytes before each address: the requested size at - 16; at - 8 a word with the
// block index (bits 0-7), the overflow bit (8), the distance from the raw space (9-31), the tag
// (32-59: 0xD06F00D live, 0xDCDCDCD released) and the frame slot (60-63).
#include <atomic>
#include <new>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/threads/Mutex.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(uint64_t size, int32_t align) override;
    void* Reallocate(void* block, uint64_t size, int32_t align) override;
    void Deallocate(void* block) override;
    bool DeallocateIfOwned(void* block) override;
    bool Contains(const void* block) override;
    uint64_t GetAllocationSize(const void* block) override;
    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override;
    void EndFrame(bool shuttingDown) override;

    // Held across fork() so that the child never inherits a lock taken by another thread.
    void ForkLock() { m_Mutex.Lock(); }
    void ForkUnlock() { m_Mutex.Unlock(); }
    // In a child after fork() the lock names the parent's thread as owner: make it anew.
    void ForkReinitialize() { new (&m_Mutex) Mutex(); }

    int32_t GetBlockCount() const { return m_NumBlocks.load(std::memory_order_acquire); }
    int32_t GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int32_t GetLiveOverflowCount() const { return m_LiveOverflowAllocations.load(std::memory_order_acquire); }
    int32_t GetFrameSlot() const { return m_FrameSlot.load(std::memory_order_relaxed); }
    int32_t GetFrameAllocationCount(int32_t slot) const { return m_FrameAllocations[slot].load(); }

private:
    struct BlockRecord
    {
        char* memory;
        std::atomic<int32_t> usedBytes;
        std::atomic<int32_t> liveAllocations;
    };

    bool TakeNewBlock();
    bool IsInBlocks(const void* p) const;

    BlockRecord* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock;
    std::atomic<int32_t> m_NumBlocks;
    std::atomic<int32_t> m_LiveOverflowAllocations;
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    Mutex m_Mutex;
    std::atomic<int32_t> m_FrameSlot;
    std::atomic<int32_t> m_FrameAllocations[3];
};
