#include "platform/gikit/GeoCore.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Geo
{
namespace
{
AnsiAllocator g_DefaultAllocator;
std::atomic<AnsiAllocator*> g_Allocator{&g_DefaultAllocator};
std::atomic<GeoErrorSink> g_ErrorSink{nullptr};
} // namespace

void* AnsiAllocator::Allocate(size_t size, size_t alignment)
{
    if (size == 0)
        return nullptr;
    size_t align = alignof(void*);
    while (align < alignment)
        align <<= 1;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t rounded = (size + align - 1) / align * align;
    if (rounded < size)
        return nullptr;
    void* p = std::aligned_alloc(align, rounded);
    if (p)
        m_Live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void AnsiAllocator::Free(void* p)
{
    if (!p)
        return;
    m_Live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

int64_t AnsiAllocator::GetLiveAllocationCount() const
{
    return m_Live.load(std::memory_order_relaxed);
}

AnsiAllocator& GetAllocator()
{
    return *g_Allocator.load(std::memory_order_acquire);
}

void SetAllocator(AnsiAllocator* allocator)
{
    g_Allocator.store(allocator ? allocator : &g_DefaultAllocator, std::memory_order_release);
}

void* GeoAlignedMalloc(size_t size, size_t alignment)
{
    return GetAllocator().Allocate(size, alignment);
}

void GeoAlignedFree(void* p)
{
    GetAllocator().Free(p);
}

size_t IGeoStream::ReadAllRemaining(void* data, size_t capacity)
{
    size_t total = 0;
    char* out = static_cast<char*>(data);
    while (!IsEof() && IsOk() && total < capacity)
    {
        const size_t want = capacity - total < 1024 ? capacity - total : 1024;
        const size_t got = Read(out + total, 1, want);
        total += got;
        if (got == 0)
            break;
    }
    return total;
}

int64_t GetBytesLeft(IGeoStream& stream)
{
    const int64_t size = stream.GetSize();
    if (size < 0)
        return -1;
    const int64_t position = stream.Tell();
    return size > position ? size - position : 0;
}

void SetErrorSink(GeoErrorSink sink)
{
    g_ErrorSink.store(sink, std::memory_order_release);
}

void GeoError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (GeoErrorSink sink = g_ErrorSink.load(std::memory_order_acquire))
        sink(text);
    else
        std::fprintf(stderr, "%s\n", text);
}
} // namespace Geo
