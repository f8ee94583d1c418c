/*
 * Hands out space by an atomic add to the current block's fill count, and takes the mutex only to
 * change which block is current. Each block counts its live allocations and can be refilled from
 * the start once that count is zero. Requests too large for a block, or made while no block can be
 * had, go to kMemTempOverflow. The header before each address records where the space came from,
 * so any thread can release it. The frame slots only count allocations and do not decide when
 * memory is reused.
 */
#include "engine/core/memory/ThreadsafeLinearAllocator.h"

#include <cstring>
#include <new>

#include "engine/core/memory/LowLevelAllocator.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"

namespace
{
constexpr uint64_t kLiveTag = 0xD06F00D;
constexpr uint64_t kReleasedTag = 0xDCDCDCD;
constexpr uint64_t kTagMask = 0xFFFFFFF;
constexpr uint64_t kOverflowBit = 1ull << 8;

// Accessed through memcpy, because with an alignment below 8 the header itself may be unaligned.
struct LinearHeader
{
    uint64_t size;
    uint64_t word;
};

inline LinearHeader ReadHeader(const void* address)
{
    LinearHeader h;
    std::memcpy(&h, (const char*)address - 16, sizeof(h));
    return h;
}

inline void WriteWord(void* address, uint64_t word)
{
    std::memcpy((char*)address - 8, &word, sizeof(word));
}

inline uint64_t TagOf(uint64_t word)
{
    return (word >> 32) & kTagMask;
}
inline uint64_t DistanceOf(uint64_t word)
{
    return (word >> 9) & 0x7FFFFF;
}
inline int32_t SlotOf(uint64_t word)
{
    return (int32_t)(word >> 60);
}
inline int32_t BlockIndexOf(uint64_t word)
{
    return (int32_t)(word & 0xFF);
}
} // namespace

// The cap of 256 follows from the header, which has eight bits for the block index.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlocks, const char* name)
    : BaseAllocator(name), m_Blocks(nullptr), m_CurrentBlock(-1), m_NumBlocks(0),
      m_LiveOverflowAllocations(0), m_BlockSize(blockSize), m_MaxBlocks(maxBlocks > 256 ? 256 : maxBlocks),
      m_FrameSlot(0)
{
    for (auto& counter : m_FrameAllocations)
        counter.store(0);
    m_Blocks = (BlockRecord*)LowLevelAllocator::CallocChecked((uint64_t)m_MaxBlocks, sizeof(BlockRecord));
    if (!m_Blocks)
    {
        // Without a record table there is no current block, and all requests take the overflow
        // path.
        m_MaxBlocks = 0;
        return;
    }
    for (int32_t i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) BlockRecord{nullptr, {0}, {0}};
    TakeNewBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    ScopedMutexLock lock(m_Mutex);
    int32_t count = m_NumBlocks.load();
    for (int32_t i = 0; i < count; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    // The records were built with placement new in raw memory, so they are destroyed by hand
    // before it is freed.
    for (int32_t i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~BlockRecord();
    LowLevelAllocator::Free(m_Blocks);
    m_Blocks = nullptr;
    m_NumBlocks.store(0);
}

// Makes a drained block current, or else a newly allocated one. Callers hold m_Mutex, except the
// constructor, which runs before the object is shared.
bool ThreadsafeLinearAllocator::TakeNewBlock()
{
    const int32_t current = m_CurrentBlock.load();
    const int32_t count = m_NumBlocks.load();
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != current && m_Blocks[i].liveAllocations.load() == 0)
        {
            // Reset before the index is published, because other threads add to the count as soon
            // as they see the block.
            m_Blocks[i].usedBytes.store(0);
            m_CurrentBlock.exchange(i);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = (char*)LowLevelAllocator::Malloc((uint64_t)m_BlockSize);
    if (!memory)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].usedBytes.store(0);
    m_Blocks[count].liveAllocations.store(0);
    // The release store comes after the record is filled, so a reader that loads the count with
    // acquire also sees the block's memory pointer.
    m_NumBlocks.store(count + 1, std::memory_order_release);
    m_CurrentBlock.exchange(count);
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(uint64_t size, int32_t align)
{
    // Leaves room for the 16-byte header and the worst rounding. With size 100 and alignment 16
    // the total is 131: space starting at address 131 gives address 160, which ends at 260, within
    // the limit of 262.
    const uint64_t total = size + (uint64_t)align + 15;
    char* raw = nullptr;
    int32_t blockIndex = -1;
    if (total < (uint64_t)m_BlockSize)
    {
        for (;;)
        {
            int32_t index = m_CurrentBlock.load(std::memory_order_acquire);
            if (index < 0)
                break;
            BlockRecord& block = m_Blocks[index];
            // Counted before the space is claimed, so that a block with a claim under way does not
            // look drained to TakeNewBlock.
            block.liveAllocations.fetch_add(1);
            // The sum is the end of this thread's range, which makes ranges disjoint. In a block
            // of 1024 bytes with 900 used, a total of 131 gives 1031, so the block counts as full.
            int32_t used = block.usedBytes.fetch_add((int32_t)total) + (int32_t)total;
            if (used <= m_BlockSize)
            {
                raw = block.memory + used - total;
                blockIndex = index;
                break;
            }
            // The block is full: switch to another one (or give up on blocks) and retry.
            block.liveAllocations.fetch_sub(1);
            ScopedMutexLock lock(m_Mutex);
            // Another thread may have switched blocks while this one waited for the lock; then the
            // loop simply retries with the new one.
            if (m_CurrentBlock.load() == index && !TakeNewBlock())
            {
                int32_t expected = index;
                // With -1 stored, requests go straight to overflow until Deallocate drains a block
                // and makes it current.
                if (m_CurrentBlock.compare_exchange_strong(expected, -1))
                    break;
            }
        }
    }

    const int32_t slot = m_FrameSlot.load(std::memory_order_relaxed);
    uint64_t word;
    if (raw)
    {
        word = (uint64_t)blockIndex;
    }
    else
    {
        // Raised before the allocation, so that Contains never finds zero while an overflow block
        // is in use; a failure takes it back.
        m_LiveOverflowAllocations.fetch_add(1);
        raw = (char*)LabeledAllocate(total, 16, kMemTempOverflow, 0, "", 177);
        if (!raw)
        {
            m_LiveOverflowAllocations.fetch_sub(1);
            return nullptr;
        }
        word = kOverflowBit;
    }
    // Adding align + 15 and rounding down leaves at least 16 bytes after raw for the header.
    char* address = (char*)(((uintptr_t)raw + (uintptr_t)align + 15) & ~(uintptr_t)(align - 1));
    const uint64_t distance = (uint64_t)(address - raw);
    word |= (distance & 0x7FFFFF) << 9;
    word |= kLiveTag << 32;
    word |= (uint64_t)slot << 60;
    std::memcpy(address - 16, &size, sizeof(size));
    WriteWord(address, word);
    m_FrameAllocations[slot].fetch_add(1);
    return address;
}

void ThreadsafeLinearAllocator::Deallocate(void* block)
{
    if (!block)
        return;
    LinearHeader h = ReadHeader(block);
    // A second release finds the released tag, as long as the header has not been overwritten, and
    // stops here before any counter changes.
    if (TagOf(h.word) != kLiveTag)
    {
        ReportLogEntry("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 223,
                       kLogModeError);
        return;
    }
    // The tag has to change before the live count drops, since after that another thread may
    // already be refilling the block.
    WriteWord(block, (h.word & ~(kTagMask << 32)) | (kReleasedTag << 32));
    // The slot field has four bits but there are three counters; the remainder keeps the index in
    // range.
    m_FrameAllocations[SlotOf(h.word) % 3].fetch_sub(1);
    if (h.word & kOverflowBit)
    {
        // The overflow label knows the block by its raw start, so the recorded distance is taken
        // off first.
        LabeledFree((char*)block - DistanceOf(h.word), kMemTempOverflow);
        m_LiveOverflowAllocations.fetch_sub(1);
        return;
    }
    const int32_t index = BlockIndexOf(h.word);
    // The last release matters only when no block is current; otherwise TakeNewBlock finds the
    // drained block when it needs one.
    if (m_Blocks[index].liveAllocations.fetch_sub(1) - 1 == 0 && m_CurrentBlock.load() == -1)
    {
        // No block was current: this one is empty again and becomes current.
        ScopedMutexLock lock(m_Mutex);
        // Checked again under the lock, because another thread may have installed a block in the
        // meantime.
        if (m_CurrentBlock.load() == -1)
        {
            m_Blocks[index].usedBytes.store(0);
            m_CurrentBlock.store(index);
        }
    }
}

// No ownership test is made: the header is read at once, so a non-null block has to come from this
// allocator.
bool ThreadsafeLinearAllocator::DeallocateIfOwned(void* block)
{
    Deallocate(block);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* block, uint64_t size, int32_t align)
{
    if (!block)
        return Allocate(size, align);
    LinearHeader h = ReadHeader(block);
    // The header keeps the old size: a block of 100 bytes cut to 40 still reports 100 and can
    // later go back to 80 in place. Growing beyond the recorded size always moves the data.
    if (h.size >= size && ((uintptr_t)block & (uintptr_t)(align - 1)) == 0)
        return block;
    void* p = Allocate(size, align);
    if (!p)
        return nullptr;
    // The copy has to finish before the release, which may open the old block for refilling.
    std::memcpy(p, block, h.size < size ? h.size : size);
    Deallocate(block);
    return p;
}

bool ThreadsafeLinearAllocator::IsInBlocks(const void* p) const
{
    const int32_t count = m_NumBlocks.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory;
        if ((const char*)p >= memory && (const char*)p < memory + m_BlockSize)
            return true;
    }
    return false;
}

bool ThreadsafeLinearAllocator::Contains(const void* block)
{
    if (!block)
        return false;
    if (IsInBlocks(block))
        return true;
    // With no overflow block alive the answer is known without reading memory before an address of
    // unknown origin.
    if (m_LiveOverflowAllocations.load() <= 0)
        return false;
    // An overflow block starts before the address by its recorded distance; label 3 knows the
    // block by that start.
    LinearHeader h = ReadHeader(block);
    if (TagOf(h.word) != kLiveTag || !(h.word & kOverflowBit))
        return false;
    BaseAllocator* overflow = MemoryManager::GetAllocator(kMemTempOverflow);
    return overflow && overflow->Contains((const char*)block - DistanceOf(h.word));
}

uint64_t ThreadsafeLinearAllocator::GetAllocationSize(const void* block)
{
    return ReadHeader(block).size;
}

// A block with any live allocation counts with its whole fill, including headers, padding and
// space already released; a drained one counts as zero.
uint64_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    uint64_t total = 0;
    const int32_t count = m_NumBlocks.load(std::memory_order_acquire);
    for (int32_t i = 0; i < count; ++i)
        if (m_Blocks[i].liveAllocations.load(std::memory_order_relaxed) > 0)
            total += (uint64_t)m_Blocks[i].usedBytes.load(std::memory_order_relaxed);
    return total;
}

uint64_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return (uint64_t)m_NumBlocks.load(std::memory_order_acquire) * (uint64_t)m_BlockSize;
}

void ThreadsafeLinearAllocator::EndFrame(bool shuttingDown)
{
    const int32_t slot = m_FrameSlot.load(std::memory_order_relaxed);
    // Three slots rotate: ending a frame in slot 0 clears slot 2 and moves on to slot 1.
    // Allocations stay valid across frames, since reuse depends on liveAllocations alone.
    m_FrameAllocations[(slot + 2) % 3].store(0);
    m_FrameSlot.store((slot + 1) % 3, std::memory_order_relaxed);
    if (!shuttingDown)
        return;
    const int32_t count = m_NumBlocks.load();
    for (int32_t i = 0; i < count; ++i)
    {
        // Looks at the blocks only, and one report covers however many are still in use.
        if (m_Blocks[i].liveAllocations.load() > 0)
        {
            ReportLogEntry(
                "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
                "performance",
                380, kLogModeError);
            return;
        }
    }
}
