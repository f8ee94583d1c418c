// The keyed data table: flags by key that the level objects look up (a switch's achievement already
// reported, among others).
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/lib/Collections.h"

struct KeyedDataTable : GameBehaviour
{
    rt::Dictionary<rt::String*, bool>* m_entries;

    void Ctor();
    // The flag under the key; false when the key is absent.
    bool GetOrDefault(rt::String* key);
    void Set(rt::String* key, bool flag);

    static void RegisterClass(rt::Image* image);
};
