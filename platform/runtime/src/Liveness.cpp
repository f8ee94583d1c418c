// The reachability walk of the unused-asset collection: a precise walk over reference fields,
// arrays and statics using the class metadata (coroutine frames are scanned word by word).
#include "Internal.h"

#include "platform/runtime/Coroutine.h"

#include <unordered_set>

#include "Gc.h"

namespace rt
{
using namespace detail;

// Walks the managed object graph from static fields or from given roots and reports the reached
// objects in batches. LivenessBegin turns collection off and creates the state,
// LivenessFromStatics and LivenessFromRoot can then be called repeatedly on it, and LivenessEnd
// reports the rest, frees the state and turns collection on again. Visit marks and queues an
// object, while Drain takes queued objects off, reports those that pass the filter and visits what
// they refer to. The visited set is shared by all walks on one state, so an object is reported at
// most once.
struct LivenessState
{
    Class* filter = nullptr;
    size_t capacity = 0;
    LivenessReportFn report = nullptr;
    void* userData = nullptr;
    LivenessWorldFn onWorldStart = nullptr;
    std::unordered_set<const Object*> visited;
    std::vector<Object*> pending;
    std::vector<Object*> batch;
};

namespace
{
bool IsReference(const Class* k)
{
    return k->kind == ClassKind::Reference || k->kind == ClassKind::Interface || k->kind == ClassKind::Array;
}

void Visit(LivenessState* s, Object* obj)
{
    if (!obj)
        return;
    // Marking on entry ends cycles. The explicit pending stack replaces recursion, so a long
    // linked list does not use up the call stack.
    if (!s->visited.insert(obj).second)
        return;
    s->pending.push_back(obj);
}

void Flush(LivenessState* s)
{
    if (!s->batch.empty() && s->report)
        s->report(s->batch.data(), static_cast<int>(s->batch.size()), s->userData);
    // Cleared even without a report callback, otherwise the batch would grow with each object.
    s->batch.clear();
}

// The offsets count from the start of the value, without a header, and are filled only once
// valueClass is set up.
void VisitValueRefs(LivenessState* s, Class* valueClass, const char* value)
{
    for (int32_t off : valueClass->refOffsets)
        Visit(s, *reinterpret_cast<Object* const*>(value + off));
}

// Words of a coroutine frame that point into managed objects keep those objects.
void ScanFrame(LivenessState* s, void* frame)
{
    void* base = GC_base(frame);
    // A frame outside the collector's heap has no base and is skipped.
    if (!base)
        return;
    const size_t size = GC_size(base);
    void** words = static_cast<void**>(base);
    for (size_t i = 0; i < size / sizeof(void*); ++i)
    {
        void* target = words[i];
        if (!target)
            continue;
        void* obj = GC_base(target);
        if (!obj || obj == base)
            continue;
        // Frame words are untyped, so a target counts as an object only if its class word is a
        // registered class address.
        if (IsKnownClass(static_cast<Object*>(obj)->m_class))
            Visit(s, static_cast<Object*>(obj));
    }
}

void Drain(LivenessState* s)
{
    while (!s->pending.empty())
    {
        Object* o = s->pending.back();
        s->pending.pop_back();
        Class* k = o->m_class;
        Ready(k);
        // The filter limits what is reported, not what is followed: references of a filtered-out
        // object are still visited.
        if (!s->filter || ClassIsSubclassOf(k, s->filter))
        {
            s->batch.push_back(o);
            if (s->batch.size() >= s->capacity)
                Flush(s);
        }
        if (k->kind == ClassKind::Array)
        {
            Class* elem = k->elementClass;
            ArrayBase* a = static_cast<ArrayBase*>(o);
            const int32_t n = a->Length();
            if (IsReference(elem))
            {
                for (int32_t i = 0; i < n; ++i)
                    Visit(s, ArrayGetPointer(a, i));
            }
            else if (elem->kind == ClassKind::Value && !elem->refOffsets.empty())
            {
                const char* data = static_cast<const char*>(a->Data());
                // Elements lie valueSize apart: with 24-byte elements, index 2 starts at byte 48.
                for (int32_t i = 0; i < n; ++i)
                    VisitValueRefs(s, elem, data + static_cast<size_t>(i) * elem->valueSize);
            }
            continue;
        }
        const char* base = reinterpret_cast<const char*>(o);
        // A boxed value's offsets start behind its header.
        if (k->kind == ClassKind::Value)
            base += kObjectHeaderSize;
        for (int32_t off : k->refOffsets)
            Visit(s, *reinterpret_cast<Object* const*>(base + off));
        if (k->isCoroutineIterator)
            if (void* frame = static_cast<CoroutineIterator*>(o)->m_frame)
                ScanFrame(s, frame);
    }
}
} // namespace

LivenessState* LivenessBegin(Class* filter, int capacity, LivenessReportFn report, void* userData,
                             LivenessWorldFn onWorldStop, LivenessWorldFn onWorldStart)
{
    GC_disable();
    if (onWorldStop)
        onWorldStop();
    LivenessState* s = new LivenessState;
    s->filter = filter;
    // A capacity of zero or less becomes 1, which reports objects one by one.
    s->capacity = capacity > 0 ? static_cast<size_t>(capacity) : 1;
    s->report = report;
    s->userData = userData;
    s->onWorldStart = onWorldStart;
    s->batch.reserve(s->capacity);
    return s;
}

void LivenessFromStatics(LivenessState* state)
{
    if (!state)
        return;
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    // Iterating a copy keeps the loop valid if a class is registered during the walk.
    for (Class* k : AllClassesCopy())
    {
        if (k->kind == ClassKind::Array || k->genericParamCount > 0)
            continue;
        Ready(k);
        for (Field* f : k->fields)
        {
            if (!(f->flags & FieldAttr::Static) || (f->flags & FieldAttr::Literal) || !f->staticAddress)
                continue;
            Class* fk = f->type->klass;
            if (IsReference(fk))
                Visit(state, *static_cast<Object**>(f->staticAddress));
            else if (fk->kind == ClassKind::Value)
            {
                Ready(fk);
                VisitValueRefs(state, fk, static_cast<const char*>(f->staticAddress));
            }
        }
    }
    Drain(state);
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (!state || !root)
        return;
    // The lock is recursive because Drain takes it again in Ready and IsKnownClass; report
    // callbacks made from here run with it held.
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    Visit(state, root);
    Drain(state);
}

void LivenessEnd(LivenessState* state)
{
    if (!state)
        return;
    // Hands over the last batch, which never reached the capacity, before the world-start callback
    // runs.
    Flush(state);
    if (state->onWorldStart)
        state->onWorldStart();
    delete state;
    GC_enable();
}

} // namespace rt
