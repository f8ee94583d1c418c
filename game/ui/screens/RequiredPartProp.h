// A mesh prop bound to one part type: it tells whether the vehicle being built lacks that part and shows
// the part's visual through the first entry of its list. It never counts as done.
#pragma once

#include "game/level/MeshPropBehaviour.h"

struct RequiredPartProp : MeshPropBehaviour
{
    int32_t m_partType;

    void Ctor()
    {
        MeshPropBehaviour::Ctor();
        m_partType = 0;
    }
    bool IsCompletionMetBody() { return false; }
    // The level's vehicle being built has no part of the type (a level without one raises the
    // null-reference error).
    bool IsPartMissing();
    // The first entry shows the visual of the game data's part of the type (its child "Visual", else the
    // part's own object); nothing without an entry.
    void AssignPartVisual();

    static void RegisterClass(rt::Image* image);
};
