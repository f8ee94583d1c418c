#include "engine/core/utilities/VersionedHandlePool.h"

#include "engine/core/utilities/Logging.h"

VersionedHandlePool::VersionedHandlePool(MemoryLabel label) : m_Slots(label), m_FreeHead(1)
{
    // Slot 0 terminates nothing and is never handed out; its word matches no handle.
    m_Slots.push_back(kIndexMask);
}

uint32_t VersionedHandlePool::Allocate()
{
    // Free head 0 means the free list ran into slot 0: every index is taken. A negative head is a released
    // pool.
    if (m_FreeHead <= 0)
    {
        if (m_FreeHead == 0)
            ReportLogEntry("VersionedHandlePool: all 16777215 handles are in use", __LINE__, kLogModeError);
        return 0;
    }
    const uint32_t i = (uint32_t)m_FreeHead;
    if (i == m_Slots.size())
        m_Slots.push_back((i + 1) & kIndexMask); // the free list continues past the end
    const uint32_t w = m_Slots[i];
    m_FreeHead = (int32_t)(w & kIndexMask);
    const uint32_t generation = ((w >> 24) + 1) & 0xFF;
    const uint32_t handle = (generation << 24) | i;
    m_Slots[i] = handle;
    return handle;
}

bool VersionedHandlePool::IsLiveIndex(uint32_t index) const
{
    return index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index;
}

bool VersionedHandlePool::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Slots.size() && m_Slots[index] == handle;
}

uint32_t VersionedHandlePool::GetHandleAtIndex(uint32_t index) const
{
    return IsLiveIndex(index) ? m_Slots[index] : 0;
}

void VersionedHandlePool::FreeSlot(uint32_t index)
{
    m_Slots[index] = (m_Slots[index] & ~kIndexMask) | (uint32_t)m_FreeHead;
    m_FreeHead = (int32_t)index;
}

void VersionedHandlePool::Free(uint32_t handle)
{
    // Freeing a stale handle would free the slot's new owner and corrupt the free list: ignore it.
    if (m_FreeHead < 0 || !IsValid(handle))
        return;
    FreeSlot(handle & kIndexMask);
}

void VersionedHandlePool::FreeIndex(uint32_t index)
{
    if (m_FreeHead < 0 || !IsLiveIndex(index))
        return;
    FreeSlot(index);
}

void VersionedHandlePool::FreeAll()
{
    if (m_FreeHead < 0)
        return;
    for (uint32_t i = 1; i < m_Slots.size(); ++i)
    {
        if ((m_Slots[i] & kIndexMask) == i)
            FreeSlot(i);
    }
}

void VersionedHandlePool::Release()
{
    m_Slots.destroy();
    m_FreeHead = -1;
}
