#pragma once
// Straight C-library heap calls used by the heap allocators.
#include <cstdint>

struct LowLevelAllocator
{
    static void* Malloc(uint64_t size);
    static void* Realloc(void* block, uint64_t size);
    static void Free(void* block);
    // count x size zero bytes; a product that does not fit in 64 bits is reported and answers null.
    static void* CallocChecked(uint64_t count, uint64_t size);
};
