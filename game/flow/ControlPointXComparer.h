// Orders 2D points by x (the terrain generator sorts its control points with it).
#pragma once

#include <cstdint>

#include "engine/scripting/api/math/Vector2.h"

struct ControlPointXComparer
{
    static int32_t Compare(TorvoEngine::Vector2 a, TorvoEngine::Vector2 b)
    {
        if (a.x < b.x)
            return -1;
        return a.x > b.x ? 1 : 0;
    }
};
