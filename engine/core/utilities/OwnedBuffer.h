#pragma once
// OwnedBuffer: the scoped owner of a temporary (TempAlloc) block that lives for the length of one call.
#include "engine/core/memory/MemoryManager.h"

#include <cstddef>

struct OwnedBuffer
{
    void* m_Data = nullptr;

    OwnedBuffer() = default;
    explicit OwnedBuffer(size_t size, int32_t align = 16)
        : m_Data(LabeledAllocate(size, align, kMemTempAlloc, kAllocateOptionNone, "", __LINE__))
    {
    }
    ~OwnedBuffer() { Release(); }
    OwnedBuffer(const OwnedBuffer&) = delete;
    OwnedBuffer& operator=(const OwnedBuffer&) = delete;
    OwnedBuffer(OwnedBuffer&& other) noexcept : m_Data(other.m_Data) { other.m_Data = nullptr; }

    // Frees the block with TempAlloc when there is one.
    void Release()
    {
        if (m_Data != nullptr)
            LabeledFree(m_Data, kMemTempAlloc);
        m_Data = nullptr;
    }
};
