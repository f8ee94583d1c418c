#include "engine/core/memory/MultiArrayAllocation.h"

#include "engine/core/memory/MemoryManager.h"

MultiArrayAllocation::MultiArrayAllocation()
    : m_TotalSize(0), m_EntryCount(0), m_LargestAlignment(4), m_Entries()
{
}

int32_t MultiArrayAllocation::AddArray(uintptr_t destination, int32_t parentIndex, uint64_t count,
                                       uint64_t elementSize, uint64_t alignment)
{
    if (m_EntryCount >= kMaxEntries || alignment == 0)
        return -1;
    Entry& entry = m_Entries[m_EntryCount];
    entry.parentIndex = parentIndex;
    entry.size = count * elementSize;
    entry.offset = (m_TotalSize + alignment - 1) & ~(alignment - 1);
    entry.destination = destination;
    m_TotalSize = entry.offset + entry.size;
    m_LargestAlignment = ((alignment - 1) | (m_LargestAlignment - 1)) + 1;
    return (int32_t)m_EntryCount++;
}

void* MultiArrayAllocation::Commit(MemoryLabel label)
{
    char* block = (char*)LabeledAllocate(m_TotalSize, (int32_t)m_LargestAlignment, label, 0, "", 44);
    if (!block)
        return nullptr;
    for (uint64_t i = 0; i < m_EntryCount; ++i)
    {
        const Entry& entry = m_Entries[i];
        void** destination;
        if (entry.parentIndex < 0)
            destination = (void**)entry.destination;
        else
            destination = (void**)(block + m_Entries[entry.parentIndex].offset + entry.destination);
        *destination = block + entry.offset;
    }
    return block;
}
