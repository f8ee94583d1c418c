#pragma once
// Position-independent references of the Kinemor records: a signed byte offset counted from the field's own
// address, 0 meaning null. A record holding them can be moved as a whole blob of bytes.
#include <cstdint>

namespace kinemor
{
template <class T> class OffsetPtr
{
public:
    OffsetPtr() = default;
    // Copying the field alone would keep the offset but move its origin.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0
                                     : static_cast<int64_t>(reinterpret_cast<intptr_t>(target) -
                                                            reinterpret_cast<intptr_t>(this));
    }
    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + static_cast<intptr_t>(m_Offset));
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t Offset() const { return m_Offset; }

private:
    int64_t m_Offset = 0;
};

// Every array of a record: the count first, then the offset of its elements.
template <class T> struct OffsetArray
{
    uint32_t count = 0;
    OffsetPtr<T> data;

    T* begin() const { return data.Get(); }
    T* end() const { return data.Get() + count; }
    T& operator[](uint32_t i) const { return data.Get()[i]; }
};
} // namespace kinemor
