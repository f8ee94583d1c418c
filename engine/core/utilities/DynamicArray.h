#pragma once
// dynamic_array: a growable array whose storage is allocated under a memory label.
//
// The storage can also be borrowed (assign_external): the top bit of the capacity then marks memory the
// array never frees or reallocates; the first growth copies the elements into owned storage. Trivially
// copyable elements are moved bytewise (a reallocation of the block); other element types are moved
// element by element so that types holding pointers into themselves stay valid.
#include "engine/core/memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Number of 32-bit words a bit set of bitCount bits occupies.
constexpr size_t BitSetWordCount(size_t bitCount)
{
    return (bitCount + 31) / 32;
}

// Ends the process when an array's storage cannot be obtained: growth has no way to report a failure to
// a caller that needs the new element.
[[noreturn]] void DynamicArrayOutOfMemory(uint64_t bytes, MemoryLabel label);

template <typename T, size_t kAlign = alignof(T)> class dynamic_array
{
    static constexpr uint64_t kBorrowedBit = uint64_t(1) << 63;
    static constexpr bool kBytewise = std::is_trivially_copyable_v<T>;

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    dynamic_array() : m_Data(nullptr), m_Label(kMemDynamicArray), m_Size(0), m_Capacity(0) {}
    explicit dynamic_array(MemoryLabel label) : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}
    dynamic_array(std::initializer_list<T> values, MemoryLabel label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0)
    {
        assign(values.begin(), values.end());
    }

    dynamic_array(const dynamic_array& other)
        : m_Data(nullptr), m_Label(other.m_Label), m_Size(0), m_Capacity(0)
    {
        assign(other.begin(), other.end());
    }

    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    // Assignment keeps this array's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            destroy();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    ~dynamic_array() { destroy(); }

    // Element access.
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    size_t size() const { return (size_t)m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return (size_t)(m_Capacity & ~kBorrowedBit); }
    // False while the storage is borrowed (assign_external) and never freed by the array.
    bool owns_data() const { return (m_Capacity & kBorrowedBit) == 0; }
    MemoryLabel get_label() const { return m_Label; }
    // Changes the label of later allocations; only valid while the array owns no storage.
    void set_label(MemoryLabel label) { m_Label = label; }

    // Makes room for at least n elements; the capacity becomes exactly n when it grows.
    void reserve(size_t n)
    {
        if (capacity() >= n)
            return;
        const uint64_t bytes = ByteCount(n);
        if (kBytewise && owns_data())
        {
            void* p = LabeledReallocate(m_Data, bytes, (int32_t)kAlign, m_Label, 0, "", __LINE__);
            if (p == nullptr)
                DynamicArrayOutOfMemory(bytes, m_Label);
            m_Data = static_cast<T*>(p);
        }
        else
        {
            void* p = LabeledAllocate(bytes, (int32_t)kAlign, m_Label, 0, "", __LINE__);
            if (p == nullptr)
                DynamicArrayOutOfMemory(bytes, m_Label);
            T* fresh = static_cast<T*>(p);
            if constexpr (kBytewise)
            {
                if (m_Size != 0)
                    std::memcpy(fresh, m_Data, m_Size * sizeof(T));
            }
            else
            {
                for (uint64_t i = 0; i < m_Size; ++i)
                {
                    new (fresh + i) T(std::move(m_Data[i]));
                    m_Data[i].~T();
                }
            }
            if (owns_data() && m_Data != nullptr)
                LabeledFree(m_Data, m_Label);
            m_Data = fresh;
        }
        m_Capacity = n;
    }

    // Appends one element and returns it. Its contents are unspecified (trivially copyable types only).
    T& push_back_uninitialized()
    {
        static_assert(kBytewise, "push_back_uninitialized needs a trivially copyable element type");
        GrowForOneMore();
        return m_Data[m_Size++];
    }

    void push_back(const T& value)
    {
        if (m_Size == capacity())
        {
            T copy(value); // value may live inside this array
            GrowForOneMore();
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
            new (m_Data + m_Size) T(value);
        ++m_Size;
    }

    void push_back(T&& value)
    {
        if (m_Size == capacity())
        {
            T moved(std::move(value));
            GrowForOneMore();
            new (m_Data + m_Size) T(std::move(moved));
        }
        else
            new (m_Data + m_Size) T(std::move(value));
        ++m_Size;
    }

    template <typename... Args> T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
        {
            T made(std::forward<Args>(args)...);
            GrowForOneMore();
            new (m_Data + m_Size) T(std::move(made));
        }
        else
            new (m_Data + m_Size) T(std::forward<Args>(args)...);
        return m_Data[m_Size++];
    }

    void pop_back()
    {
        --m_Size;
        if constexpr (!kBytewise)
            m_Data[m_Size].~T();
    }

    void clear()
    {
        DestroyRange(0, m_Size);
        m_Size = 0;
    }

    // Sets the size; new elements have unspecified contents (trivially copyable types only).
    void resize_uninitialized(size_t n)
    {
        static_assert(kBytewise, "resize_uninitialized needs a trivially copyable element type");
        if (n > capacity())
            reserve(n);
        m_Size = n;
    }

    // Sets the size; new elements are copies of value.
    void resize_initialized(size_t n, const T& value = T())
    {
        if (n <= m_Size)
        {
            DestroyRange(n, m_Size);
            m_Size = n;
            return;
        }
        if (n > capacity())
        {
            T copy(value);
            reserve(n);
            for (uint64_t i = m_Size; i < n; ++i)
                new (m_Data + i) T(copy);
        }
        else
        {
            for (uint64_t i = m_Size; i < n; ++i)
                new (m_Data + i) T(value);
        }
        m_Size = n;
    }

    // Replaces the contents with [first, last); reserves exactly the range's length when needed.
    void assign(const T* first, const T* last)
    {
        const size_t n = (size_t)(last - first);
        if (first < m_Data + m_Size && last > m_Data && n != 0)
        {
            // The range lies inside this array.
            if constexpr (kBytewise)
            {
                std::memmove(m_Data, first, n * sizeof(T));
                m_Size = n;
            }
            else
            {
                dynamic_array copy(m_Label);
                copy.assign(first, last);
                swap(copy);
            }
            return;
        }
        clear();
        if (n > capacity())
            reserve(n);
        if constexpr (kBytewise)
        {
            if (n != 0)
                std::memcpy(m_Data, first, n * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < n; ++i)
                new (m_Data + i) T(first[i]);
        }
        m_Size = n;
    }

    // Borrows [first, last) without copying; the memory must outlive the array's use of it.
    void assign_external(T* first, T* last)
    {
        static_assert(kBytewise, "assign_external needs a trivially copyable element type");
        destroy();
        m_Data = first;
        m_Size = (uint64_t)(last - first);
        m_Capacity = m_Size | kBorrowedBit;
    }

    iterator insert(const_iterator position, const T& value) { return insert(position, &value, &value + 1); }

    // Inserts [first, last) before position; the range must not lie inside this array.
    iterator insert(const_iterator position, const T* first, const T* last)
    {
        const size_t index = (size_t)(position - m_Data);
        const size_t count = (size_t)(last - first);
        if (count == 0)
            return m_Data + index;
        const size_t newSize = (size_t)m_Size + count;
        if (newSize > capacity())
        {
            size_t grown = capacity() * 2;
            reserve(grown < newSize ? newSize : grown);
        }
        if constexpr (kBytewise)
        {
            std::memmove(m_Data + index + count, m_Data + index, ((size_t)m_Size - index) * sizeof(T));
            std::memcpy(m_Data + index, first, count * sizeof(T));
        }
        else
        {
            // Shift the tail up one element at a time from the end, then fill the gap.
            for (size_t i = (size_t)m_Size; i-- > index;)
            {
                new (m_Data + i + count) T(std::move(m_Data[i]));
                m_Data[i].~T();
            }
            for (size_t i = 0; i < count; ++i)
                new (m_Data + index + i) T(first[i]);
        }
        m_Size = newSize;
        return m_Data + index;
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }

    // Removes [first, last), keeping the order of the remaining elements.
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t index = (size_t)(first - m_Data);
        const size_t count = (size_t)(last - first);
        if (count == 0)
            return m_Data + index;
        if constexpr (kBytewise)
        {
            std::memmove(m_Data + index, m_Data + index + count,
                         ((size_t)m_Size - index - count) * sizeof(T));
        }
        else
        {
            for (size_t i = index; i + count < (size_t)m_Size; ++i)
                m_Data[i] = std::move(m_Data[i + count]);
            DestroyRange(m_Size - count, m_Size);
        }
        m_Size -= count;
        return m_Data + index;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    // Destroys the elements and frees the storage with the label unless it is borrowed.
    void destroy()
    {
        DestroyRange(0, m_Size);
        if (owns_data() && m_Data != nullptr)
            LabeledFree(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

private:
    static uint64_t ByteCount(size_t n)
    {
        if (n >= (kBorrowedBit / sizeof(T)))
            DynamicArrayOutOfMemory(UINT64_MAX, kMemDynamicArray);
        return (uint64_t)n * sizeof(T);
    }

    void GrowForOneMore()
    {
        const size_t cap = capacity();
        if (m_Size + 1 > cap)
            reserve(cap == 0 ? 1 : cap * 2);
    }

    void DestroyRange(uint64_t from, uint64_t to)
    {
        if constexpr (!kBytewise)
        {
            for (uint64_t i = from; i < to; ++i)
                m_Data[i].~T();
        }
        else
        {
            (void)from;
            (void)to;
        }
    }

    T* m_Data;
    MemoryLabel m_Label;
    uint64_t m_Size;
    uint64_t m_Capacity;
};
