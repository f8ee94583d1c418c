/*
 * Forwards to the C library's heap, so blocks from here must be resized and freed here or by that
 * library.
 */
#include "engine/core/memory/LowLevelAllocator.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/utilities/Logging.h"

void* LowLevelAllocator::Malloc(uint64_t size)
{
    return std::malloc(size);
}
void* LowLevelAllocator::Realloc(void* block, uint64_t size)
{
    return std::realloc(block, size);
}
void LowLevelAllocator::Free(void* block)
{
    std::free(block);
}

void* LowLevelAllocator::CallocChecked(uint64_t count, uint64_t size)
{
    uint64_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        ReportLogEntry("Overflow in memory allocator.", 840, kLogModeFatalError);
        return nullptr;
    }
    // The product is already checked, so calloc gets it as one element of total bytes.
    return std::calloc(1, total);
}
