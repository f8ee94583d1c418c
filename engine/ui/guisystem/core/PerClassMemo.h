// What an object's class answers to one fixed question (which interfaces it implements, which engine
// classes it derives from), worked out once per class. Classes live as long as the process and never
// change what they derive from or implement, and a walk over components meets the same few classes again
// and again: each question keeps a small direct-mapped table per thread, so an answer costs one class
// read and one compare once its class has been seen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/runtime/Runtime.h"

namespace guisystem
{
// The answer `Work` gives for `object`'s class; `Work` runs only for a class the table does not hold
// (the first time, or after another class took its entry). Each `Work` has a table of its own. `object`
// must not be null; `Value` is copied in and out, so keep it small.
template <class Value, Value (*Work)(rt::Object*)> Value PerClassMemo(rt::Object* object)
{
    struct Entry
    {
        rt::Class* klass;
        Value value;
    };
    constexpr size_t kEntries = 64;
    thread_local Entry table[kEntries] = {};
    rt::Class* klass = rt::ObjectGetClass(object);
    Entry& entry = table[(reinterpret_cast<uintptr_t>(klass) >> 4) % kEntries];
    if (entry.klass != klass)
        entry = Entry{klass, Work(object)};
    return entry.value;
}
} // namespace guisystem
