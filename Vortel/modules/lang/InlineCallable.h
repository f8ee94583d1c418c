#pragma once
// A move-only void() callable that keeps callables of up to kInlineSize bytes inside itself, so that a
// queue of them allocates nothing per entry for the usual capture (a few pointers or values, a shared
// owner); larger ones (a std::function among them) go to the heap. Empty when default-made or moved from.
// Moving one that holds a trivially copyable callable (pointers and references, the common capture)
// copies its bytes. An entry is 32 bytes, so a queue of many walks little memory.
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace lang
{

class InlineCallable
{
public:
    static constexpr size_t kInlineSize = 24;
    // Pointer alignment keeps the entry at 32 bytes; a callable that needs more goes to the heap.
    static constexpr size_t kAlign = alignof(void*);

    // Whether a callable of type D is held inside, without a heap allocation.
    template <class D> static constexpr bool fitsInline()
    {
        return sizeof(D) <= kInlineSize && alignof(D) <= kAlign && std::is_nothrow_move_constructible_v<D>;
    }

    InlineCallable() noexcept = default;
    InlineCallable(std::nullptr_t) noexcept {}

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InlineCallable> && std::is_invocable_v<D&>>>
    InlineCallable(F&& f)
    {
        if constexpr (std::is_constructible_v<bool, const D&>)
            if (!static_cast<bool>(f))
                return; // an empty std::function or a null function pointer stays empty
        if constexpr (fitsInline<D>())
        {
            ::new (static_cast<void*>(m_storage)) D(std::forward<F>(f));
            m_ops = &kInlineOps<D>;
        }
        else
        {
            *reinterpret_cast<D**>(m_storage) = new D(std::forward<F>(f));
            m_ops = &kHeapOps<D>;
        }
    }

    InlineCallable(InlineCallable&& other) noexcept { takeFrom(other); }
    InlineCallable& operator=(InlineCallable&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    InlineCallable(const InlineCallable&) = delete;
    InlineCallable& operator=(const InlineCallable&) = delete;
    ~InlineCallable() { reset(); }

    explicit operator bool() const noexcept { return m_ops != nullptr; }
    void operator()() { m_ops->call(m_storage); }

    void reset() noexcept
    {
        if (m_ops != nullptr)
        {
            if (m_ops->destroy != nullptr)
                m_ops->destroy(m_storage);
            m_ops = nullptr;
        }
    }

private:
    // A null move means the stored bytes move as they are (a trivially copyable callable, or the pointer
    // to one on the heap); a null destroy means there is nothing to destroy. Moving such callables is a
    // copy of the storage, without a call through the table.
    struct Ops
    {
        void (*call)(void* storage);
        void (*move)(void* to, void* from) noexcept; // leaves from destroyed
        void (*destroy)(void* storage) noexcept;
    };

    template <class D> static void moveInline(void* to, void* from) noexcept
    {
        ::new (to) D(std::move(*static_cast<D*>(from)));
        static_cast<D*>(from)->~D();
    }

    template <class D> static void destroyInline(void* s) noexcept { static_cast<D*>(s)->~D(); }

    template <class D>
    static constexpr Ops kInlineOps = {
        [](void* s) { (*static_cast<D*>(s))(); },
        std::is_trivially_copyable_v<D> ? nullptr : &moveInline<D>,
        std::is_trivially_destructible_v<D> ? nullptr : &destroyInline<D>,
    };

    template <class D>
    static constexpr Ops kHeapOps = {
        [](void* s) { (**static_cast<D**>(s))(); },
        nullptr,
        [](void* s) noexcept { delete *static_cast<D**>(s); },
    };

    void takeFrom(InlineCallable& other) noexcept
    {
        if (other.m_ops != nullptr)
        {
            if (other.m_ops->move != nullptr)
                other.m_ops->move(m_storage, other.m_storage);
            else
                std::memcpy(m_storage, other.m_storage, kInlineSize);
            m_ops = other.m_ops;
            other.m_ops = nullptr;
        }
    }

    alignas(kAlign) unsigned char m_storage[kInlineSize];
    const Ops* m_ops = nullptr;
};
static_assert(sizeof(InlineCallable) == InlineCallable::kInlineSize + sizeof(void*),
              "an entry is its storage and its table");

} // namespace lang
