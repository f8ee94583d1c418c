// Coroutines: C++20 coroutines whose frames live on the managed heap, exposed to the engine
// and to script code as iterator objects (IEnumerator: MoveNext, Current; Reset raises
// NotSupportedException; IDisposable: Dispose ends the coroutine and destroys its frame).
//
//   rt::Iterator Door::Open()
//   {
//       co_yield rt::New<WaitForSeconds>(...);   // any managed object, or nullptr
//       co_yield 0;                              // numbers and structs are boxed
//       co_return;
//   }
//
// Locals of a coroutine are kept alive by the frame across suspension; like fields, they should
// be managed values (a frame that is never finished is reclaimed without running destructors).
#pragma once

#include "platform/runtime/Corlib.h"

#include <coroutine>
#include <exception>
#include <type_traits>

namespace rt
{

// The iterator object behind every coroutine ("System.Runtime.CompilerServices.CoroutineIterator").
struct CoroutineIterator : Object
{
    Object* m_current; // "current"
    void* m_frame;     // "frame": the coroutine frame (on the managed heap), null once finished
    int32_t m_state;   // "state": 0 not started, 1 suspended, 2 running, -1 finished

    bool MoveNext();
    Object* get_Current() { return m_current; }
    void Reset();
    void Dispose();
};

namespace detail
{
void* AllocCoroutineFrame(size_t size);
void FreeCoroutineFrame(void* frame) noexcept;
CoroutineIterator* NewCoroutineIterator(void* frame);
template <class V> Object* ToCurrent(const V& v)
{
    if constexpr (std::is_same_v<V, std::nullptr_t>)
        return nullptr;
    else if constexpr (RefTraits<V>::value)
    {
        if constexpr (std::is_pointer_v<V>)
            return const_cast<Object*>(static_cast<const Object*>(v));
        else
            return static_cast<Object*>(v.Get());
    }
    else
        return BoxValue<V>(v);
}
} // namespace detail

// The return type of a coroutine; it refers to the coroutine's iterator object.
class Iterator
{
public:
    using RtReferenceTo = IEnumerator;

    struct promise_type
    {
        CoroutineIterator* iterator = nullptr;
        std::exception_ptr exception;

        static void* operator new(size_t size) { return detail::AllocCoroutineFrame(size); }
        static void operator delete(void* frame) noexcept { detail::FreeCoroutineFrame(frame); }

        Iterator get_return_object()
        {
            iterator = detail::NewCoroutineIterator(
                std::coroutine_handle<promise_type>::from_promise(*this).address());
            return Iterator(iterator);
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        template <class V> std::suspend_always yield_value(const V& value)
        {
            iterator->m_current = detail::ToCurrent<V>(value);
            return {};
        }
        std::suspend_always yield_value(std::nullptr_t)
        {
            iterator->m_current = nullptr;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    Iterator() = default;
    explicit Iterator(CoroutineIterator* it) : m_iterator(it) {}
    IEnumerator* Get() const { return reinterpret_cast<IEnumerator*>(m_iterator); }
    operator IEnumerator*() const { return Get(); }
    CoroutineIterator* GetIterator() const { return m_iterator; }

private:
    CoroutineIterator* m_iterator = nullptr;
};
static_assert(sizeof(Iterator) == sizeof(void*));

} // namespace rt
