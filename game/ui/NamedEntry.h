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

namespace TorvoEngine
{
struct Object;
}

// The comparison that list sorts of engine objects take: the culture-aware order of the two names.
struct NameOrder
{
    static int32_t CompareByName(TorvoEngine::Object* a, TorvoEngine::Object* b);
    static void RegisterClass(rt::Image* image);
};

// Two 32-bit integers set together; blittable (two words, unchanged, to and from native memory).
struct IntPairRecord
{
    int32_t m_first;
    int32_t m_second;

    void Ctor(int32_t first, int32_t second)
    {
        m_first = first;
        m_second = second;
    }
    static void RegisterClass(rt::Image* image);
};
static_assert(sizeof(IntPairRecord) == 8);
