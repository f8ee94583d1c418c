// The kit's allocation entry: every block the kit takes goes through the memory callbacks, tagged with
// its kind of memory.
#pragma once

#include "platform/audiokit/AudioKit.h"

#include <cstddef>
#include <new>
#include <utility>

namespace audiokit
{

void* kitAlloc(std::size_t size, FMOD_MEMORY_TYPE type, const char* source);
void kitFree(void* ptr, FMOD_MEMORY_TYPE type, const char* source);

template <class T, class... A> T* kitNew(FMOD_MEMORY_TYPE type, const char* source, A&&... args)
{
    void* p = kitAlloc(sizeof(T), type, source);
    if (!p)
        return nullptr;
    return new (p) T(std::forward<A>(args)...);
}

template <class T> void kitDelete(T* object, FMOD_MEMORY_TYPE type, const char* source)
{
    if (!object)
        return;
    object->~T();
    kitFree(object, type, source);
}

// An array of trivially constructible values, zeroed.
template <class T> T* kitArray(std::size_t count, FMOD_MEMORY_TYPE type, const char* source)
{
    void* p = kitAlloc(sizeof(T) * (count ? count : 1), type, source);
    if (!p)
        return nullptr;
    T* a = static_cast<T*>(p);
    for (std::size_t i = 0; i < count; ++i)
        new (a + i) T();
    return a;
}

template <class T> void kitArrayFree(T* a, std::size_t count, FMOD_MEMORY_TYPE type, const char* source)
{
    if (!a)
        return;
    for (std::size_t i = 0; i < count; ++i)
        a[i].~T();
    kitFree(a, type, source);
}

} // namespace audiokit
