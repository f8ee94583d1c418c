// A name with a value; lists of entries sort by name with the culture-aware comparison.
#pragma once

#include "platform/runtime/Runtime.h"

struct NamedEntry : rt::Object
{
    rt::String* m_name;
    rt::Object* m_value;

    void Ctor() {}
    void Ctor(rt::String* name, rt::Object* value)
    {
        m_name = name;
        m_value = value;
    }
    // The culture-aware order of the two names; every entry sorted must have one.
    int32_t CompareTo(NamedEntry* other);

    static void RegisterClass(rt::Image* image);
};
