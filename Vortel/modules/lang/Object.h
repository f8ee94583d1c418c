#pragma once
// Reference-counted base object and its intrusive owning pointer.
//
// An object carries only a pointer to its count block; the block is made on the first reference, so an
// object that is never held through a Ptr never allocates one. Counts are atomic: references may be taken
// and released on any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace lang
{

class Object
{
public:
    Object() noexcept : m_counts(nullptr) {}
    // A copy is a new object: it never shares the original's counts.
    Object(const Object&) noexcept : m_counts(nullptr) {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object();

    // Adds a strong reference, making the count block on the first one.
    void addRef() noexcept;
    // Adds a further strong reference when the count block is known to exist.
    void addRefExisting() noexcept;
    // Drops a strong reference; the last one deletes the object.
    void release() noexcept;

    // Inspection, for diagnostics and tests.
    bool hasCountBlock() const noexcept { return m_counts.load(std::memory_order_acquire) != nullptr; }
    uint32_t getStrongCount() const noexcept;

private:
    struct CountBlock
    {
        std::atomic<uint32_t> strong;
        std::atomic<uint32_t> weak;
    };
    std::atomic<CountBlock*> m_counts;
};

// Intrusive owning pointer to an Object (or a class derived from it).
template <class T> class Ptr
{
    template <class U> friend class Ptr;

public:
    Ptr() noexcept : m_object(nullptr) {}
    Ptr(std::nullptr_t) noexcept : m_object(nullptr) {}
    Ptr(T* object) noexcept : m_object(object)
    {
        if (m_object)
            m_object->addRef();
    }
    Ptr(const Ptr& other) noexcept : m_object(other.m_object)
    {
        if (m_object)
            m_object->addRefExisting();
    }
    Ptr(Ptr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const Ptr<U>& other) noexcept : m_object(other.m_object)
    {
        if (m_object)
            m_object->addRefExisting();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(Ptr<U>&& other) noexcept : m_object(other.m_object)
    {
        other.m_object = nullptr;
    }
    ~Ptr()
    {
        if (m_object)
            m_object->release();
    }

    Ptr& operator=(const Ptr& other) noexcept
    {
        Ptr(other).swap(*this);
        return *this;
    }
    Ptr& operator=(Ptr&& other) noexcept
    {
        Ptr(std::move(other)).swap(*this);
        return *this;
    }
    Ptr& operator=(T* object) noexcept
    {
        Ptr(object).swap(*this);
        return *this;
    }
    Ptr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    void reset(T* object = nullptr) noexcept { Ptr(object).swap(*this); }
    void swap(Ptr& other) noexcept { std::swap(m_object, other.m_object); }

    T* get() const noexcept { return m_object; }
    T* operator->() const noexcept { return m_object; }
    T& operator*() const noexcept { return *m_object; }
    explicit operator bool() const noexcept { return m_object != nullptr; }

    template <class U> bool operator==(const Ptr<U>& other) const noexcept { return m_object == other.get(); }
    bool operator==(std::nullptr_t) const noexcept { return m_object == nullptr; }
    template <class U> bool operator<(const Ptr<U>& other) const noexcept { return m_object < other.get(); }

private:
    T* m_object;
};

// Makes a heap object and takes the first reference to it.
template <class T, class... Args> Ptr<T> makePtr(Args&&... args)
{
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

template <class T, class U> Ptr<T> staticPtrCast(const Ptr<U>& p) noexcept
{
    return Ptr<T>(static_cast<T*>(p.get()));
}

template <class T, class U> Ptr<T> dynamicPtrCast(const Ptr<U>& p) noexcept
{
    return Ptr<T>(dynamic_cast<T*>(p.get()));
}

} // namespace lang
