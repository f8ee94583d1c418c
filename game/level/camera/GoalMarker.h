// The level's goal marker, which the level camera holds (TouchCameraInput::get_GoalMarker): the flags
// the level shows at its goal, each an entry with a reached flag. A race's finish marks every entry
// reached and lowers the marker out of the way.
#pragma once

#include "game/core/GameBehaviour.h"

struct GoalMarkerEntry : rt::Object
{
    bool m_reached;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct GoalMarker : GameBehaviour
{
    rt::List<GoalMarkerEntry*>* m_entries;

    void Ctor();
    rt::List<GoalMarkerEntry*>* get_Entries() { return m_entries; }
    // Sets the reached flag of every entry (null entries are skipped).
    void MarkAllReached();
    int32_t CountReached();

    static void RegisterClass(rt::Image* image);
};
