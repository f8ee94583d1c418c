// Delegates: combine, remove and equality over immutable invocation lists.
#include "Internal.h"

#include "platform/runtime/Delegate.h"

namespace rt
{
using namespace detail;

namespace
{
// Flattens a delegate into single-target entries. A null delegate adds nothing, one without a list
// adds itself, and one with a list adds its entries in call order. Lists built from this output
// therefore do not nest.
void Entries(Delegate* d, std::vector<Delegate*>& out)
{
    if (!d)
        return;
    Array<Delegate*>* list = static_cast<MulticastDelegate*>(d)->m_invocationList;
    if (!list)
    {
        out.push_back(d);
        return;
    }
    for (int32_t i = 0; i < list->Length(); ++i)
        out.push_back(list->Data()[i]);
}

// Two distinct objects count as the same entry when target and entry pointer agree; m_method is
// not compared.
bool EntryEquals(const Delegate* a, const Delegate* b)
{
    return a == b || (a->m_target == b->m_target && a->m_methodPtr == b->m_methodPtr);
}

// Turns entries back into a delegate in its shortest form: null for none, the entry itself for
// one, and a new object with a list for two or more. Existing delegates are not changed, so
// callers can go on sharing them.
Delegate* FromEntries(Class* klass, const std::vector<Delegate*>& entries)
{
    if (entries.empty())
        return nullptr;
    if (entries.size() == 1)
        return entries[0];
    auto* list =
        static_cast<Array<Delegate*>*>(ArrayNew(g_core.delegate, static_cast<int32_t>(entries.size())));
    for (size_t i = 0; i < entries.size(); ++i)
        list->Data()[i] = entries[i];
    auto* d = static_cast<MulticastDelegate*>(ObjectNew(klass));
    // The combined delegate carries the target and method of its last entry, so DelegateGetMethod
    // on it reports the last method added.
    const Delegate* last = entries.back();
    d->m_target = last->m_target;
    d->m_methodPtr = last->m_methodPtr;
    d->m_method = last->m_method;
    d->m_invocationList = list;
    return d;
}

void CheckSameType(Delegate* a, Delegate* b)
{
    if (a->m_class != b->m_class)
        RaiseArgumentException(nullptr, "Delegates must be of the same type (%s and %s).",
                               ClassGetFullName(a->m_class).c_str(), ClassGetFullName(b->m_class).c_str());
}

// Index of the last occurrence of `value` as a contiguous run inside `source`, or -1.
long LastRun(const std::vector<Delegate*>& source, const std::vector<Delegate*>& value)
{
    // This test also keeps the unsigned subtraction below from wrapping around.
    if (value.empty() || value.size() > source.size())
        return -1;
    // Starts at the last position where the run still fits and moves left. With 4 source entries
    // and 2 in value, start begins at 3 and is decremented before use, so positions 2, 1 and 0 are
    // tried.
    for (size_t start = source.size() - value.size() + 1; start-- > 0;)
    {
        bool match = true;
        for (size_t j = 0; j < value.size() && match; ++j)
            match = EntryEquals(source[start + j], value[j]);
        if (match)
            return static_cast<long>(start);
    }
    return -1;
}
} // namespace

// Declared ahead because DelegateCreateVariant calls this overload before its definition.
Delegate* DelegateCreate(Class* delegateClass, Object* target, Method* method, bool signatureChecked);

namespace detail
{
// Picks the code a delegate will call. For a virtual method on a non-null target, the override of
// the target's own class is looked up now, once, at binding time. Without a target, or when the
// override has no delegateFn, the fallback is used.
void* DelegateEntryFor(Object* target, Method* method, void* fallback)
{
    if (method && target && (method->flags & MethodAttr::Virtual))
        if (Method* impl = ObjectGetVirtualMethod(target, method); impl && impl->delegateFn)
            return impl->delegateFn;
    return fallback;
}

} // namespace detail

Delegate* DelegateCombine(Delegate* a, Delegate* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    // Checked only when both sides are non-null, since it reads the class of each; the early
    // returns above must stay in front.
    CheckSameType(a, b);
    std::vector<Delegate*> entries;
    Entries(a, entries);
    Entries(b, entries);
    return FromEntries(a->m_class, entries);
}

// Removes the last run of entries that matches the whole of value. From [A, B, A, B] minus [A, B],
// LastRun gives 2 and [A, B] remains. Without a match the same source pointer comes back, which
// DelegateRemoveAll uses as its stop signal.
Delegate* DelegateRemove(Delegate* source, Delegate* value)
{
    if (!source)
        return nullptr;
    if (!value)
        return source;
    CheckSameType(source, value);
    std::vector<Delegate*> s, v;
    Entries(source, s);
    Entries(value, v);
    const long at = LastRun(s, v);
    if (at < 0)
        return source;
    s.erase(s.begin() + at, s.begin() + at + static_cast<long>(v.size()));
    return FromEntries(source->m_class, s);
}

// Repeats DelegateRemove until it hands back its own input. [A, B, A, B] minus [A, B] goes to [A,
// B], then to null, and a null source returns null, which ends the loop.
Delegate* DelegateRemoveAll(Delegate* source, Delegate* value)
{
    Delegate* current = source;
    for (;;)
    {
        Delegate* next = DelegateRemove(current, value);
        if (next == current)
            return current;
        current = next;
    }
}

bool DelegateEquals(Delegate* a, Delegate* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->m_class != b->m_class)
        return false;
    std::vector<Delegate*> x, y;
    Entries(a, x);
    Entries(b, y);
    if (x.size() != y.size())
        return false;
    // Order counts: [A, B] and [B, A] are not equal.
    for (size_t i = 0; i < x.size(); ++i)
        if (!EntryEquals(x[i], y[i]))
            return false;
    return true;
}

int32_t DelegateGetInvocationCount(Delegate* d)
{
    if (!d)
        return 0;
    Array<Delegate*>* list = static_cast<MulticastDelegate*>(d)->m_invocationList;
    return list ? list->Length() : 1;
}

Delegate* DelegateGetInvocationEntry(Delegate* d, int32_t index)
{
    if (!d)
        return nullptr;
    Array<Delegate*>* list = static_cast<MulticastDelegate*>(d)->m_invocationList;
    // A delegate without a list acts as a list of one, matching the count of 1 given by
    // DelegateGetInvocationCount. An index out of range yields null instead of raising.
    if (!list)
        return index == 0 ? d : nullptr;
    return index >= 0 && index < list->Length() ? list->Data()[index] : nullptr;
}

Method* DelegateGetInvokeMethod(Class* delegateClass)
{
    return ClassGetMethodFromName(delegateClass, "Invoke", -1, MethodLookup::Instance);
}

namespace
{
// Same parameter count and kinds; reference parameters may differ as DelegateCreateVariant allows.
bool SignatureFitsVariant(const Method* invoke, const Method* method, bool sharedReferences)
{
    if (invoke->params.size() != method->params.size())
        return false;
    for (size_t i = 0; i < invoke->params.size(); ++i)
    {
        const Type* d = invoke->params[i];
        const Type* m = method->params[i];
        if (d->byref != m->byref)
            return false;
        if (d->klass == m->klass)
            continue;
        // A by-ref parameter needs the identical class, as the callee may write through it. Value
        // types need it too, because no reference conversion exists for them.
        if (d->byref || ClassIsValueType(d->klass) || ClassIsValueType(m->klass))
            return false;
        // A method may accept a base of what the delegate passes: a delegate that takes String
        // fits a method that takes Object. The reverse passes only under sharedReferences, and
        // only when the delegate's parameter is exactly Object.
        if (ClassIsSubclassOf(d->klass, m->klass, true))
            continue;
        if (!(sharedReferences && d->klass == ClassOf<Object>()))
            return false;
    }
    return true;
}
} // namespace

Delegate* DelegateCreateVariant(Class* delegateClass, Object* target, Method* method, bool sharedReferences)
{
    if (!delegateClass || !ClassIsDelegate(delegateClass) || ClassIsAbstract(delegateClass))
        RaiseArgumentException("type", "Type must derive from Delegate.");
    if (!method)
        RaiseArgumentNullException("method");
    Method* invoke = DelegateGetInvokeMethod(delegateClass);
    Ready(method->klass);
    if (!invoke || !SignatureFitsVariant(invoke, method, sharedReferences))
        RaiseArgumentException("method", "method arguments are incompatible");
    // The looser check has already passed, so the exact SignatureEquals test is turned off; it
    // would reject the variance just allowed.
    return DelegateCreate(delegateClass, target, method, /*checked*/ true);
}

Delegate* DelegateCreate(Class* delegateClass, Object* target, Method* method)
{
    return DelegateCreate(delegateClass, target, method, false);
}

Delegate* DelegateCreate(Class* delegateClass, Object* target, Method* method, bool signatureChecked)
{
    if (!delegateClass || !ClassIsDelegate(delegateClass) || ClassIsAbstract(delegateClass))
        RaiseArgumentException("type", "Type must derive from Delegate.");
    if (!method)
        RaiseArgumentNullException("method");
    Method* invoke = DelegateGetInvokeMethod(delegateClass);
    Ready(method->klass);
    if (!invoke || (!signatureChecked && !SignatureEquals(invoke, method)))
        RaiseArgumentException("method", "method arguments are incompatible");
    const bool isStatic = (method->flags & MethodAttr::Static) != 0;
    if (!isStatic)
    {
        // Instance methods need a receiver. It must be an instance of the declaring class, except
        // that methods declared on value types skip the instance test.
        if (!target)
            RaiseArgumentException("target", "Delegate to an instance method cannot have null 'this'.");
        if (!ObjectIsInstance(target, method->klass) && !ClassIsValueType(method->klass))
            RaiseArgumentException("target",
                                   "Cannot bind to the target method because its signature differs from "
                                   "that of the delegate type.");
    }
    // A static method drops any target passed in, both here and in the stored field, so equality
    // does not depend on it.
    void* entry = DelegateEntryFor(isStatic ? nullptr : target, method, method->delegateFn);
    // A null entry means that neither an override nor the method itself supplied code to call.
    if (!entry)
        RaiseArgumentException("method", "Cannot bind to an abstract method.");
    auto* d = static_cast<MulticastDelegate*>(ObjectNew(delegateClass));
    d->m_target = isStatic ? nullptr : target;
    d->m_methodPtr = entry;
    d->m_method = method;
    return d;
}

Method* DelegateGetMethod(Delegate* d)
{
    NullCheck(d);
    return static_cast<Method*>(d->m_method);
}

} // namespace rt
