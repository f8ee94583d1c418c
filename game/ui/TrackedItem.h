// A level item the player is meant to reach, as the off-screen markers follow it: its kind (0 to 6,
// which selects its icon) and whether it has been collected.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct TrackedItem : TorvoEngine::MonoBehaviour
{
    int32_t m_kind;
    bool m_collected;

    int32_t get_Kind() { return m_kind; }
    bool get_IsCollected() { return m_collected; }
    void Collect() { m_collected = true; }

    static void RegisterClass(rt::Image* image);
};
