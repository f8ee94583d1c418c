#pragma once
// The allocator of global new and delete: plain C-library blocks. Ownership is tracked by a tag
// in a 16-byte header before each address (the C library's size query is undefined for foreign
// and interior pointers): at address - 16 the tag (bound to the address, its low 4 bits holding
// log2(distance / 16)), at address - 8 the word (size << 1), as in the default heap's header.
#include "engine/core/memory/BaseAllocator.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);

    void* Allocate(uint64_t size, int32_t align) override;
    void* Reallocate(void* block, uint64_t size, int32_t align) override;
    void Deallocate(void* block) override;
    bool DeallocateIfOwned(void* block) override;
    bool Contains(const void* block) override;
    uint64_t GetAllocationSize(const void* block) override;
};
