// A part kind that is validly placed only next to a part offering support: the base of the parts that
// hang on or push against their neighbours (the propeller among them).
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct NeighbourSupportedPart : BasePart
{
    void Ctor() { BasePart::Ctor(); }

    // With the level's neighbour-support rule off every placement is valid; with it on, the support
    // that the live occupants of the four neighbouring cells offer must add up to more than 0. The
    // level controller and the owning vehicle must exist (a missing one is a null reference).
    bool IsPlacementValidBody();

    static void RegisterClass(rt::Image* image);
};
