// A list of entries handed out whole, or one entry of it drawn with a seeded draw of the engine's
// generator, so that the same seed always gives the same entry.
#pragma once

#include "platform/runtime/List.h"

struct SeededPick : rt::Object
{
    bool m_useAll;
    rt::List<rt::Object*>* m_entries;

    void Ctor() {}
    // The whole list, or a new list of the one entry the seed (plus the screens' base value) draws;
    // the engine's generator is seeded either way but the first, so later draws of other code repeat as
    // well. An empty or missing list gives null.
    rt::List<rt::Object*>* GetEntries(int32_t seed);

    static void RegisterClass(rt::Image* image);
};
