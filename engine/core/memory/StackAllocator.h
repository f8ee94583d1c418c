#pragma once
// A bump allocator over one block, used by one thread. Requests that do not fit go to the
// overflow label's allocator; between frames the block grows to fit what overflowed.
// Header, the 16 bytes before each address: the previous top at - 16, (size << 1) | released at - 8.
#include <cstring>

#include "engine/core/memory/BaseAllocator.h"
#include "engine/core/memory/MemoryLabels.h"

class StackAllocator final : public BaseAllocator
{
public:
    StackAllocator(uint64_t blockSize, MemoryLabel overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(uint64_t size, int32_t align) override;
    void* Reallocate(void* block, uint64_t size, int32_t align) override;
    void Deallocate(void* block) override;
    // Always answers true: a block that is not in the stack belongs to the overflow label.
    bool DeallocateIfOwned(void* block) override;
    bool Contains(const void* block) override;
    uint64_t GetAllocationSize(const void* block) override;
    void EndFrame(bool shuttingDown) override;

    // The in-block halves of Allocate and Deallocate: null (or false) when the request does not
    // fit (or the block is not in the stack). Inline for the label-1 fast path.
    void* AllocateInBlock(uint64_t size, int32_t align)
    {
        const uintptr_t a = (uintptr_t)align;
        if (size > kMaxBlockSize)
            return nullptr;
        const uintptr_t aligned = ((uintptr_t)EndOfTop() + a - 1) & ~(a - 1);
        const uintptr_t blockEnd = (uintptr_t)m_Block + m_BlockSize;
        const uintptr_t header = (16 + a - 1) & ~(a - 1);
        if (aligned < (uintptr_t)m_Block || aligned > blockEnd ||
            blockEnd - aligned < ((size + header + a - 1) & ~(a - 1)))
            return nullptr;
        char* address = (char*)(aligned + header);
        std::memcpy(address - 16, &m_Top, sizeof(m_Top));
        SetSizeWord(address, (uint32_t)(size << 1));
        m_Top = address;
        StatAdd(m_UsedBytes, size);
        StatAdd(m_OverheadBytes, 16);
        CountAllocation(1);
        UpdatePeak();
        return address;
    }

    bool ReleaseInBlock(void* block)
    {
        char* address = (char*)block;
        if (!IsInBlock(address))
            return false;
        const uint32_t word = SizeWord(address);
        if (word & 1)
            return true; // already released
        StatSub(m_UsedBytes, word >> 1);
        StatSub(m_OverheadBytes, 16);
        CountAllocation(-1);
        SetSizeWord(address, word | 1);
        if (address == m_Top)
        {
            // Pop this block and every released block right below it.
            do
                m_Top = PreviousTop(m_Top);
            while (m_Top && (SizeWord(m_Top) & 1));
        }
        return true;
    }

    bool IsInBlock(const void* p) const
    {
        return (const char*)p >= m_Block && (const char*)p < m_Block + m_BlockSize;
    }
    bool IsEmpty() const { return m_Top == nullptr; }
    uint64_t GetBlockSize() const { return m_BlockSize; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }
    int64_t GetOverflowBytes() const { return m_OverflowBytes; }
    int64_t GetPeakOverflowBytes() const { return m_PeakOverflowBytes; }

private:
    static constexpr uint64_t kMaxBlockSize = 0x7FFFFFFF;

    static char* PreviousTop(const char* address)
    {
        char* prev;
        std::memcpy(&prev, address - 16, sizeof(prev));
        return prev;
    }
    static uint32_t SizeWord(const char* address)
    {
        uint32_t word;
        std::memcpy(&word, address - 8, sizeof(word));
        return word;
    }
    static void SetSizeWord(char* address, uint32_t word) { std::memcpy(address - 8, &word, sizeof(word)); }
    char* EndOfTop() const { return m_Top ? m_Top + (SizeWord(m_Top) >> 1) : m_Block; }
    BaseAllocator* OverflowAllocator() const;

    char* m_Block;
    uint64_t m_BlockSize;
    MemoryLabel m_OverflowLabel;
    char* m_Top;
    int64_t m_OverflowBytes;
    int64_t m_PeakOverflowBytes;
};
