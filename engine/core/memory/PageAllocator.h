#pragma once
// Pages of labelled memory for per-frame queues, released all together.
#include <atomic>
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"

class PageAllocator
{
public:
    enum
    {
        kMaxPages = 8192,
    };

    PageAllocator(MemoryLabel label, const char* name);
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // A page of size bytes (alignment 128), or null once 8192 pages are taken.
    void* AllocatePage(int32_t size);
    void ReleaseAllPages();

    int32_t GetPageCount() const { return m_PageCount.load(); }
    MemoryLabel GetLabel() const { return m_Label; }
    const char* GetName() const { return m_Name; }

private:
    MemoryLabel m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int32_t> m_PageCount;
};

// A write cursor over one page of a page allocator.
class PageBlock
{
public:
    enum
    {
        kDefaultPageSize = 0x8000,
    };

    explicit PageBlock(PageAllocator& pageAllocator);

    // Starts a new page of size bytes.
    void Reset(int32_t size);

    char* GetBuffer() const { return m_Buffer; }
    int32_t GetUsed() const { return m_Used; }
    int32_t GetCapacity() const { return m_Capacity; }
    void SetUsed(int32_t used) { m_Used = used; }

private:
    char* m_Buffer;
    int32_t m_Used;
    int32_t m_Capacity;
    PageAllocator* m_PageAllocator;
};
