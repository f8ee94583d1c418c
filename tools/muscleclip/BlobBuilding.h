#pragma once
// Helpers of the tools that build relocatable blobs: an allocator that counts what one chained block must
// hold, and the placing of a list of values as an offset array.
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/Memory.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace blob_building
{
// A bump allocator that only counts what a chained block must hold: a chained block takes an allocation
// only when the size plus the largest alignment padding fits, so that is what each one needs.
class CountingAllocator final : public kinemor::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        m_Needed = std::max(m_Needed, m_Used + size + alignment - 1);
        m_Used = (m_Used + alignment - 1) / alignment * alignment + size;
        // A distinct, suitably aligned address for each block: the builder writes into it.
        m_Blocks.emplace_back(size + alignment);
        char* base = m_Blocks.back().data();
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(base) + alignment - 1) &
                                       ~static_cast<uintptr_t>(alignment - 1));
    }
    void Deallocate(void*) override {}
    size_t Needed() const { return m_Needed; }

private:
    size_t m_Used = 0;
    size_t m_Needed = 0;
    std::vector<std::vector<char>> m_Blocks;
};

template <class T>
bool PlaceArray(kinemor::OffsetArray<T>& array, kinemor::memory::Allocator& allocator,
                const std::vector<T>& values)
{
    array.count = 0;
    array.data.Set(nullptr);
    if (values.empty())
        return true;
    T* elements =
        kinemor::AllocateBlobElements<T>(&allocator, values.size(), alignof(T) < 4 ? 4 : alignof(T));
    if (elements == nullptr)
        return false;
    std::copy(values.begin(), values.end(), elements);
    array.count = static_cast<uint32_t>(values.size());
    array.data.Set(elements);
    return true;
}
} // namespace blob_building
