// A plain vehicle part: no state of its own; unlike the part base it accepts a part stacked onto it.
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct PlainPart : BasePart
{
    void Ctor() { BasePart::Ctor(); }
    bool AcceptsStackedPartBody() { return true; }

    static void RegisterClass(rt::Image* image);
};
