// The managed enumerator shared by the generic collections.
#include "platform/runtime/List.h"

namespace rt
{

namespace
{
[[noreturn]] void RaiseModified()
{
    RaiseInvalidOperationException("Collection was modified; enumeration operation may not execute.");
}
constexpr uint32_t kOverride = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
} // namespace

// Takes a snapshot of the collection's version; MoveNext and Reset compare against it to detect
// changes made after this point. The ops table supplies the collection-specific version and next
// functions, so one class serves different collections.
IEnumerator* NewCollectionEnumerator(Object* collection, const CollectionEnumeratorOps* ops)
{
    auto* e = New<CollectionEnumerator>();
    e->m_collection = collection;
    e->m_ops = ops;
    e->m_position = -1;
    e->m_version = ops->version(collection);
    return reinterpret_cast<IEnumerator*>(e);
}

bool CollectionEnumerator::MoveNext()
{
    // State 0 is before the first element, 1 is on an element and 2 is ended. An ended enumerator
    // returns false without looking at the version, so a change made after the loop does not
    // raise.
    if (m_state == 2)
        return false;
    if (m_version != Ops()->version(m_collection))
        RaiseModified();
    if (Ops()->next(m_collection, &m_position, &m_current))
    {
        m_state = 1;
        return true;
    }
    m_state = 2;
    m_current = nullptr;
    return false;
}

Object* CollectionEnumerator::get_Current()
{
    // Only the state is checked here, so the element already fetched stays readable even if the
    // collection has since changed.
    if (m_state != 1)
        RaiseInvalidOperationException("Enumeration has either not started or has already finished.");
    return m_current;
}

void CollectionEnumerator::Reset()
{
    // A restart keeps the old version snapshot, so a changed collection needs a new enumerator.
    if (m_version != Ops()->version(m_collection))
        RaiseModified();
    m_position = -1;
    m_state = 0;
    m_current = nullptr;
}

void CollectionEnumerator::Dispose()
{
    // Puts the enumerator in the ended state, so MoveNext returns false and get_Current raises.
    m_state = 2;
    m_current = nullptr;
}

Class* CollectionEnumerator::RtInstantiate()
{
    using E = CollectionEnumerator;
    // The function-local static builds and commits the class once, on the first call; later calls
    // return the same pointer.
    static Class* const s_class =
        ClassBuilder<E>(GetCorlib(), "System.Collections.Generic", "CollectionEnumerator", TypeAttr::Sealed)
            .implements<IEnumerator>()
            .implements<IDisposable>()
            .field("_collection", &E::m_collection, FieldAttr::Private)
            .field("_current", &E::m_current, FieldAttr::Private)
            .field("_position", &E::m_position, FieldAttr::Private)
            .field("_version", &E::m_version, FieldAttr::Private)
            .field("_state", &E::m_state, FieldAttr::Private)
            .field("_ops", &E::m_ops, FieldAttr::Private)
            .TORVO_RT_METHOD(E, MoveNext, kOverride)
            .TORVO_RT_METHOD(E, get_Current, kOverride)
            .TORVO_RT_METHOD(E, Reset, kOverride)
            .TORVO_RT_METHOD(E, Dispose, kOverride)
            .Commit();
    return s_class;
}

} // namespace rt
