#include "engine/core/memory/PageAllocator.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

namespace
{
// 8192 pages of 32 KiB (268435456 bytes) as the engine's memory-size text gives it.
const char* const kMaximumPageMemoryText = "256.0 MB";
} // namespace

PageAllocator::PageAllocator(MemoryLabel label, const char* name)
    : m_Label(label), m_Name(name), m_Pages(), m_PageCount(0)
{
}

void* PageAllocator::AllocatePage(int32_t size)
{
    int32_t index = m_PageCount.fetch_add(1);
    if (index < kMaxPages)
    {
        void* page = LabeledAllocate((uint64_t)size, 128, m_Label, 0, "", 40);
        m_Pages[index] = page;
        return page;
    }
    std::string message =
        Format("%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name, kMaximumPageMemoryText);
    ReportLogEntry(message, 31, kLogModeFatalError);
    return nullptr;
}

void PageAllocator::ReleaseAllPages()
{
    int32_t count = m_PageCount.load();
    if (count > kMaxPages)
        count = kMaxPages;
    for (int32_t i = 0; i < count; ++i)
    {
        LabeledFree(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0);
}

PageBlock::PageBlock(PageAllocator& pageAllocator)
    : m_Buffer(nullptr), m_Used(0), m_Capacity(0), m_PageAllocator(&pageAllocator)
{
    Reset(kDefaultPageSize);
}

void PageBlock::Reset(int32_t size)
{
    m_Used = 0;
    m_Buffer = (char*)m_PageAllocator->AllocatePage(size);
    // Without a page there is nothing to write into.
    m_Capacity = m_Buffer ? size : 0;
}
