#pragma once
// VersionedHandlePool: 32-bit handles made of an 8-bit generation (top bits) and a 24-bit slot index.
//
// A live slot's word equals the handle naming it; a free slot keeps its generation and links to the next
// free slot through its low 24 bits. Slot 0 is never handed out, so handle 0 is never valid. Every reuse of
// a slot increments its generation, so a stale handle is detected without per-handle allocation.
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/DynamicArray.h"

#include <cstdint>

class VersionedHandlePool
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFF;
    static constexpr uint32_t kMaxIndex = 0x00FFFFFF;

    explicit VersionedHandlePool(MemoryLabel label);

    // A fresh handle, or 0 when all 16777215 indices are live or the pool was released.
    uint32_t Allocate();
    // The index part of a fresh handle (0 on exhaustion).
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Frees a live handle; stale and invalid handles are ignored.
    void Free(uint32_t handle);
    // Frees the live slot at index; an index that is not live is ignored.
    void FreeIndex(uint32_t index);
    bool IsValid(uint32_t handle) const;
    // Frees every live slot (the highest live index ends up first in the free list).
    void FreeAll();
    // Frees the slot storage; the pool is unusable afterwards.
    void Release();

    static uint32_t GetIndex(uint32_t handle) { return handle & kIndexMask; }
    static uint32_t GetGeneration(uint32_t handle) { return handle >> 24; }
    // The handle currently living at index, or 0 when that slot is not live.
    uint32_t GetHandleAtIndex(uint32_t index) const;
    size_t GetSlotCount() const { return m_Slots.size(); }

private:
    void FreeSlot(uint32_t index);
    bool IsLiveIndex(uint32_t index) const;

    dynamic_array<uint32_t> m_Slots;
    int32_t m_FreeHead;
};
