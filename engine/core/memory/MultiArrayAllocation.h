#pragma once
// Several arrays in one labelled block: arrays are added with their sizes and alignments, then
// one allocation serves them all and one release frees them.
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"

class MultiArrayAllocation
{
public:
    enum
    {
        kMaxEntries = 32,
    };

    MultiArrayAllocation();

    // destination is where the array's address is written: the address of a pointer when
    // parentIndex is -1, else a byte offset inside the parent entry's array. Answers the entry's
    // index, or -1 when the layout is full.
    int32_t AddArray(uintptr_t destination, int32_t parentIndex, uint64_t count, uint64_t elementSize,
                     uint64_t alignment);
    int32_t AddArray(void** destination, uint64_t count, uint64_t elementSize, uint64_t alignment)
    {
        return AddArray((uintptr_t)destination, -1, count, elementSize, alignment);
    }

    // Allocates the block with the label and writes every array's address; answers the block.
    void* Commit(MemoryLabel label);

    uint64_t GetTotalSize() const { return m_TotalSize; }
    uint64_t GetEntryCount() const { return m_EntryCount; }
    uint64_t GetLargestAlignment() const { return m_LargestAlignment; }
    uint64_t GetEntryOffset(int32_t index) const { return m_Entries[index].offset; }

private:
    struct Entry
    {
        int32_t parentIndex;
        uint64_t offset;
        uint64_t size;
        uintptr_t destination;
    };

    uint64_t m_TotalSize;
    uint64_t m_EntryCount;
    uint64_t m_LargestAlignment;
    Entry m_Entries[kMaxEntries];
};
