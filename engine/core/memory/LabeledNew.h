#pragma once
// Construction and destruction of objects in labelled memory.
#include "engine/core/memory/MemoryManager.h"

#include <new>
#include <utility>

template <typename T, typename... Args> T* LabeledNew(MemoryLabel label, Args&&... args)
{
    void* block =
        LabeledAllocate(sizeof(T), alignof(T) > 16 ? (int32_t)alignof(T) : 16, label, 0, "", __LINE__);
    return new (block) T(std::forward<Args>(args)...);
}

// Destroys through the (virtual) destructor and frees with the label; the object must start its block.
template <typename T> void LabeledDelete(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    LabeledFree(object, label);
}
