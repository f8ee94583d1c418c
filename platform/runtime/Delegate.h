// Delegates: (target, method) pairs with immutable invocation lists, combine and remove, and
// events built on them.
//
//   struct ScoreChanged : rt::TypedDelegate<void(int32_t)> {};          // the delegate type
//   rt::RegisterDelegate<ScoreChanged>(image, "Game", "ScoreChanged");  // once, at start-up
//   auto* d = rt::NewDelegate<ScoreChanged, &Hud::OnScore>(hud);        // bound to an object
//   rt::EventAdd(s_onScore, d); ... s_onScore->Invoke(10); ... rt::EventRemove(s_onScore, d);
#pragma once

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"

namespace rt
{

// Appends b's entries to a's (null gives the other one). Both must be of the same delegate
// class, else ArgumentException.
Delegate* DelegateCombine(Delegate* a, Delegate* b);
// Removes the most recent occurrence of value's entries from source; the result is null when
// nothing is left, source itself when value does not occur.
Delegate* DelegateRemove(Delegate* source, Delegate* value);
// Removes every occurrence.
Delegate* DelegateRemoveAll(Delegate* source, Delegate* value);
// Same class and the same (target, method) entries in the same order.
bool DelegateEquals(Delegate* a, Delegate* b);
int32_t DelegateGetInvocationCount(Delegate* d); // 0 for null
Delegate* DelegateGetInvocationEntry(Delegate* d, int32_t index);
// A delegate of the class for a method (the override the target's class uses for a virtual
// method); an instance method needs a target; parameters must match the class's Invoke.
Delegate* DelegateCreate(Class* delegateClass, Object* target, Method* method);
Method* DelegateGetMethod(Delegate* d); // NullReferenceException for null
// DelegateCreate with the variance of the class library: a reference-typed parameter of the method
// may take a base class (or interface) of the delegate's parameter. With `sharedReferences`, a
// delegate parameter of class Object also accepts any reference-typed method parameter: the shared
// implementation of a generic family over class types passes Object and checks the argument
// against the real type argument before it invokes.
Delegate* DelegateCreateVariant(Class* delegateClass, Object* target, Method* method, bool sharedReferences);

Method* DelegateGetInvokeMethod(Class* delegateClass);

namespace detail
{
void* DelegateEntryFor(Object* target, Method* method, void* fallback);
}

template <class Sig> struct TypedDelegate;

// The base of delegate types with signature R(A...). Invoke runs every entry in order, oldest
// first, and returns the last entry's result; an exception stops the remaining entries.
template <class R, class... A> struct TypedDelegate<R(A...)> : MulticastDelegate
{
    using Signature = R(A...);
    using Entry = R (*)(Object*, A...);

    R Invoke(A... args)
    {
        Array<Delegate*>* list = m_invocationList;
        if (list) [[unlikely]]
            return InvokeList(list, args...);
        return reinterpret_cast<Entry>(m_methodPtr)(m_target, args...);
    }

private:
    // A combined delegate's entries, out of the callers' line: a single delegate's call (the common one)
    // is then a load, a test and a jump.
    [[gnu::noinline]] static R InvokeList(Array<Delegate*>* list, A... args)
    {
        const int32_t n = list->Length();
        Delegate** entries = list->Data();
        for (int32_t i = 0; i + 1 < n; ++i)
            reinterpret_cast<Entry>(entries[i]->m_methodPtr)(entries[i]->m_target, args...);
        return reinterpret_cast<Entry>(entries[n - 1]->m_methodPtr)(entries[n - 1]->m_target, args...);
    }
};

// Registers a delegate type (parent System.MulticastDelegate) with its Invoke method.
template <class D>
Class* RegisterDelegate(Image* image, const char* nameSpace, const char* name,
                        uint32_t flags = TypeAttr::Public | TypeAttr::Sealed)
{
    ClassBuilder<D, MulticastDelegate> b(image, nameSpace, name, flags);
    b.delegateClass().template TORVO_RT_METHOD(D, Invoke, MethodAttr::Public | MethodAttr::Virtual);
    return b.Commit();
}

// A delegate of type D bound to `target` and the member function MP (or to the static
// function MP, target null). A registered virtual MP binds the target's override.
template <class D, auto MP> D* NewDelegate(Object* target = nullptr)
{
    using Tr = detail::FnTraits<decltype(MP)>;
    using Th = detail::Thunks<MP, typename Tr::Ret, typename Tr::Args>;
    static_assert(std::is_same_v<typename detail::FnTraits<typename D::Signature>::Args, typename Tr::Args>,
                  "the method's parameters differ from the delegate's");
    if constexpr (Tr::isMember)
    {
        if (!target)
            RaiseArgumentException("target", "Delegate to an instance method cannot have null 'this'.");
    }
    D* d = New<D>();
    d->m_target = Tr::isMember ? target : nullptr;
    d->m_method = MethodOf<MP>();
    d->m_methodPtr = detail::DelegateEntryFor(target, MethodOf<MP>(), reinterpret_cast<void*>(&Th::Delegate));
    return d;
}

template <class D> D* Combine(D* a, D* b)
{
    return Cast<D>(DelegateCombine(a, b));
}
template <class D> D* Remove(D* source, D* value)
{
    return Cast<D>(DelegateRemove(source, value));
}
// Events: a field holding the current chain, changed by combine and remove.
template <class D> void EventAdd(D*& event, D* handler)
{
    event = Combine(event, handler);
}
template <class D> void EventRemove(D*& event, D* handler)
{
    event = Remove(event, handler);
}

// System.UnhandledExceptionEventHandler.
struct UnhandledExceptionEventHandler : TypedDelegate<void(Object*, UnhandledExceptionEventArgs*)>
{
};

} // namespace rt
