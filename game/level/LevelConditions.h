// Two level conditions over the mesh-prop base: one that holds while the running vehicle has a part of
// the scene's part type (kind 3), and one that always holds (kind 0).
#pragma once

#include "game/level/MeshPropBehaviour.h"

struct PartCondition : MeshPropBehaviour
{
    int32_t m_partType;

    void Ctor() { MeshPropBehaviour::Ctor(); }
    int32_t KindBody() { return 3; }
    // The level's running vehicle has a part of the type; false outside a level or before the run.
    bool FlagBody();

    static void RegisterClass(rt::Image* image);
};

struct AlwaysTrueCondition : MeshPropBehaviour
{
    void Ctor() { MeshPropBehaviour::Ctor(); }
    int32_t KindBody() { return 0; }
    bool FlagBody() { return true; }

    static void RegisterClass(rt::Image* image);
};

void RegisterLevelConditionClasses(rt::Image* image);
