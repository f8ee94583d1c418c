// The pending statistic increments of the game's achievements: counts added per statistic id until
// the statistics service takes them.
#pragma once

#include "platform/runtime/lib/Collections.h"

struct StatIncrementQueue : rt::Object
{
    static inline rt::Dictionary<int32_t, int32_t>* s_pending = nullptr;

    // Adds every count above 0 to the pending total of its id.
    static void Enqueue(rt::Dictionary<int32_t, int32_t>* table)
    {
        if (table == nullptr)
            return;
        if (s_pending == nullptr)
            s_pending = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
        for (int32_t i = 0; i < table->m_used; ++i)
        {
            if (table->m_hashes->Data()[i] < 0)
                continue;
            const int32_t id = table->m_keys->Data()[i];
            const int32_t count = table->m_values->Data()[i];
            if (count <= 0)
                continue;
            int32_t pending = 0;
            s_pending->TryGetValue(id, &pending);
            s_pending->set_Item(id, pending + count);
        }
    }
};
