#pragma once
// Arrays of the binding records, made from a kinemor allocator.
#include "engine/animation/kinemor/Memory.h"

#include <cstddef>
#include <new>

// `count` value-initialised elements from `allocator`; null for 0. A failed block sets `failed`.
template <class T> T* AllocateArray(kinemor::memory::Allocator& allocator, size_t count, bool& failed)
{
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T));
    if (block == nullptr)
    {
        failed = true;
        return nullptr;
    }
    T* elements = static_cast<T*>(block);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}
