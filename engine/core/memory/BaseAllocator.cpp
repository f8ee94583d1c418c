/*
 * Supplies the defaults a derived allocator inherits: counters start at zero, the two yes/no
 * checks answer true, and the thread and frame notifications do nothing. The getters are separate
 * relaxed loads, so values read one after another while another thread allocates need not belong
 * to the same moment.
 */
#include "engine/core/memory/BaseAllocator.h"

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name), m_AllocationCount(0), m_UsedBytes(0), m_ReservedBytes(0), m_PeakUsedBytes(0),
      m_OverheadBytes(0)
{
}

BaseAllocator::~BaseAllocator() = default;

bool BaseAllocator::DeallocateIfOwned(void* block)
{
    // A false answer leaves the block untouched, so a caller can still offer it elsewhere.
    if (!Contains(block))
        return false;
    Deallocate(block);
    return true;
}

bool BaseAllocator::IsUsableOnThisThread()
{
    return true;
}
bool BaseAllocator::VerifyIntegrity()
{
    return true;
}
uint64_t BaseAllocator::GetUsedBytes() const
{
    return m_UsedBytes.load(std::memory_order_relaxed);
}
uint64_t BaseAllocator::GetReservedBytes() const
{
    return m_ReservedBytes.load(std::memory_order_relaxed);
}
uint64_t BaseAllocator::GetPeakUsedBytes() const
{
    return m_PeakUsedBytes.load(std::memory_order_relaxed);
}
uint64_t BaseAllocator::GetOverheadBytes() const
{
    return m_OverheadBytes.load(std::memory_order_relaxed);
}
int32_t BaseAllocator::GetAllocationCount() const
{
    return m_AllocationCount.load(std::memory_order_relaxed);
}
void BaseAllocator::AttachThread(BaseAllocator*) {}
void BaseAllocator::DetachThread() {}
void BaseAllocator::EndFrame(bool) {}
