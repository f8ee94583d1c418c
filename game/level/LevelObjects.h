// Level objects that the level controller keeps and asks: the marker of objects re-created at every
// retry, and the level's objectives.
#pragma once

#include "game/core/GameBehaviour.h"

// Marks a level object that the level keeps as a template and re-creates at every retry.
struct ResettableObject : GameBehaviour
{
    static void RegisterClass(rt::Image* image);
};

// Marks where the level's vehicle is built (the build grid's origin).
struct ConstructionSpot : GameBehaviour
{
    static void RegisterClass(rt::Image* image);
};

struct LevelObjective : GameBehaviour
{
    int32_t m_index;
    float m_time;

    // 1 = timed.
    int32_t GetKind() { return rt::Virtual<&LevelObjective::GetKindBody>(this); }
    int32_t GetKindBody() { return 0; }
    bool IsDone() { return rt::Virtual<&LevelObjective::IsDoneBody>(this); }
    bool IsDoneBody() { return false; }
    static void RegisterClass(rt::Image* image);
};
