#pragma once
// TempArray: a scratch array for the length of one call. Arrays whose bytes plus 15 stay below 2000 live
// in the object itself (on the caller's stack); larger ones come from the temporary allocator (TempAlloc,
// alignment 16) and are freed when the array goes away. The elements are left uninitialised.
#include "engine/core/utilities/OwnedBuffer.h"

#include <cstddef>
#include <type_traits>

constexpr size_t kTempArrayStackBytes = 2000;

// Whether a temporary array of `bytes` comes from the temporary allocator instead of the stack.
constexpr bool TempArrayNeedsHeap(size_t bytes)
{
    return bytes + 15 >= kTempArrayStackBytes;
}

template <class T> class TempArray
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "a temporary array holds plain records");

public:
    explicit TempArray(size_t count)
        : m_Heap(TempArrayNeedsHeap(count * sizeof(T)) ? OwnedBuffer(count * sizeof(T), 16) : OwnedBuffer()),
          m_Count(count)
    {
        m_Data = TempArrayNeedsHeap(count * sizeof(T)) ? static_cast<T*>(m_Heap.m_Data)
                                                        : reinterpret_cast<T*>(m_Stack);
    }
    TempArray(const TempArray&) = delete;
    TempArray& operator=(const TempArray&) = delete;

    // Null only when the temporary allocator failed.
    T* data() const { return m_Data; }
    size_t size() const { return m_Count; }
    T& operator[](size_t i) const { return m_Data[i]; }
    bool OnHeap() const { return m_Heap.m_Data != nullptr; }

private:
    OwnedBuffer m_Heap;
    size_t m_Count;
    T* m_Data = nullptr;
    alignas(16) unsigned char m_Stack[kTempArrayStackBytes];
};
