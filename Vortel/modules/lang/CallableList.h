#pragma once
// A growable list of InlineCallables, in order, for the event queue's lists: what std::vector gives it,
// with an append whose room has been checked reduced to a move into place (the usual post, once per
// callable, under the queue's lock), and growth kept out of line.
#include "Vortel/modules/lang/InlineCallable.h"

#include <cstddef>
#include <new>
#include <utility>

namespace lang
{

class CallableList
{
public:
    CallableList() noexcept = default;
    CallableList(const CallableList&) = delete;
    CallableList& operator=(const CallableList&) = delete;
    ~CallableList()
    {
        clear();
        ::operator delete(m_data);
    }

    size_t size() const noexcept { return m_size; }
    size_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    InlineCallable& operator[](size_t i) noexcept { return m_data[i]; }
    InlineCallable* begin() noexcept { return m_data; }
    InlineCallable* end() noexcept { return m_data + m_size; }

    // Appends where size() < capacity().
    void pushWithinCapacity(InlineCallable&& callable) noexcept
    {
        ::new (static_cast<void*>(m_data + m_size)) InlineCallable(std::move(callable));
        ++m_size;
    }
    // Makes the callable in place where size() < capacity().
    template <class F> void emplaceWithinCapacity(F&& f)
    {
        ::new (static_cast<void*>(m_data + m_size)) InlineCallable(std::forward<F>(f));
        ++m_size;
    }
    void push_back(InlineCallable&& callable)
    {
        if (m_size == m_capacity)
            grow();
        pushWithinCapacity(std::move(callable));
    }
    // Destroys the callables; the storage stays for the next ones.
    void clear() noexcept
    {
        for (size_t i = 0; i < m_size; ++i)
            m_data[i].~InlineCallable();
        m_size = 0;
    }
    void swap(CallableList& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    void grow()
    {
        const size_t capacity = m_capacity < 16 ? 16 : 2 * m_capacity;
        auto* data = static_cast<InlineCallable*>(::operator new(capacity * sizeof(InlineCallable)));
        for (size_t i = 0; i < m_size; ++i)
        {
            ::new (static_cast<void*>(data + i)) InlineCallable(std::move(m_data[i]));
            m_data[i].~InlineCallable();
        }
        ::operator delete(m_data);
        m_data = data;
        m_capacity = capacity;
    }

    InlineCallable* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

} // namespace lang
