#pragma once
// The allocators that every Kinemor record is created and freed through. The caller hands one in; the
// records never allocate on their own.
#include "engine/core/memory/MemoryLabels.h"

#include <cstddef>

namespace kinemor::memory
{
class Allocator
{
public:
    // A block of `size` bytes aligned to `alignment`.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Frees a block of Allocate; null is allowed.
    virtual void Deallocate(void* block) = 0;

protected:
    ~Allocator() = default;
};

// Allocates on the engine heap under the memory label it carries.
class KinemorAllocator final : public Allocator
{
public:
    explicit KinemorAllocator(MemoryLabel label) : m_Label(label) {}

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* block) override;

    MemoryLabel Label() const { return m_Label; }

private:
    MemoryLabel m_Label;
};
} // namespace kinemor::memory
