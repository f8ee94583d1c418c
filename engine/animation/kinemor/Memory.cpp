#include "engine/animation/kinemor/Memory.h"

#include "engine/core/memory/MemoryManager.h"

namespace kinemor::memory
{
void* KinemorAllocator::Allocate(size_t size, size_t alignment)
{
    return LabeledAllocate(size, static_cast<int32_t>(alignment), m_Label, kAllocateOptionNone, "", __LINE__);
}

void KinemorAllocator::Deallocate(void* block)
{
    if (block != nullptr)
        LabeledFree(block, m_Label);
}
} // namespace kinemor::memory
