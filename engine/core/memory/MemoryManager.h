#pragma once
// Labelled memory: every engine allocation names a MemoryLabel.
#include <cstddef>
#include <cstdint>

using MemoryLabel = int32_t;

// Built-in labels used across the engine (the full table lives in MemoryLabels.h).
enum : MemoryLabel
{
    kMemTempLabels = 0,
    kMemTempAlloc = 1,
    kMemTempJobAlloc = 2,
    kMemTempOverflow = 3,
    kMemRegularLabels = 4,
    kMemDefault = 5,
    kMemPermanent = 6,
    kMemLog = 7,
    kMemNewDelete = 8,
    kMemMallocFree = 9,
    kMemThread = 10,
    kMemManager = 12,
    kMemSerialization = 37,
    kMemIO = 39,
    kMemBaseObject = 50,
    kMemString = 66,
    kMemStaticString = 67,
    kMemDynamicArray = 68,
    kMemUtility = 70,
    kMemPoolAlloc = 72,
    kMemTypeTree = 75,
};

// Allocation option bit 0: the caller accepts a null result.
enum : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* LabeledAllocate(uint64_t size, int32_t align, MemoryLabel label, uint32_t options, const char* file,
                      int32_t line);
void* LabeledAllocateNoOptions(uint64_t size, MemoryLabel label, int32_t align, const char* file, int32_t line);
void* LabeledAllocateZeroed(uint64_t count, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                            const char* file, int32_t line);
void* LabeledReallocate(void* ptr, uint64_t size, int32_t align, MemoryLabel label, uint32_t options,
                        const char* file, int32_t line);
void LabeledFree(void* ptr, MemoryLabel label);
void LabeledFreeNoThrow(void* ptr, MemoryLabel label) noexcept;

// Engine call sites pass an empty file name; the line identifies the site.
#define TORVO_MALLOC(label, size) LabeledAllocateNoOptions((size), (label), 16, "", __LINE__)
#define TORVO_MALLOC_ALIGNED(label, size, align) LabeledAllocateNoOptions((size), (label), (align), "", __LINE__)
#define TORVO_CALLOC(label, count, size) LabeledAllocateZeroed((count), (size), 16, (label), 0, "", __LINE__)
#define TORVO_REALLOC(label, ptr, size) LabeledReallocate((ptr), (size), 16, (label), 0, "", __LINE__)
#define TORVO_FREE(label, ptr) LabeledFree((ptr), (label))
