// Bootstrap implementation over the C library heap; replaced by the memory manager.
#include "engine/core/memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

void* LabeledAllocate(uint64_t size, int32_t align, MemoryLabel, uint32_t, const char*, int32_t)
{
    if (size == 0)
        size = 1;
    size_t a = align < 16 ? 16 : (size_t)align;
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

void* LabeledAllocateNoOptions(uint64_t size, MemoryLabel label, int32_t align, const char* file, int32_t line)
{
    return LabeledAllocate(size, align, label, 0, file, line);
}

void* LabeledAllocateZeroed(uint64_t count, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                            const char* file, int32_t line)
{
    void* p = LabeledAllocate(count * size, align, label, options, file, line);
    if (p)
        std::memset(p, 0, count * size);
    return p;
}

void* LabeledReallocate(void* ptr, uint64_t size, int32_t, MemoryLabel, uint32_t, const char*, int32_t)
{
    return std::realloc(ptr, size);
}

void LabeledFree(void* ptr, MemoryLabel) { std::free(ptr); }
void LabeledFreeNoThrow(void* ptr, MemoryLabel) noexcept { std::free(ptr); }
