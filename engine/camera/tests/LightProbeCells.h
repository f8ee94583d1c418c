#pragma once
// A small light-probe tessellation for tests: one inner cell (the corner of the unit cube at the origin
// and the three unit points) and the outer cell over its slanted hull face, whose hull probes move along
// (1, 1, 1) / sqrt(3) by the linear root t = (x + y + z - 1) / sqrt(3).
#include <cmath>

#include "engine/camera/LightProbes.h"

namespace light_probe_cells
{
inline const float kRootThird = 1.0f / std::sqrt(3.0f);

inline Tetrahedron Inner()
{
    Tetrahedron tet;
    const int32_t indices[4] = {0, 1, 2, 3};
    // Face 1 (x = 0) has no cell; faces 2 and 3 lead to the outer cell.
    const int32_t neighbors[4] = {-1, -1, 1, 1};
    for (int32_t i = 0; i < 4; ++i)
        tet.indices[i] = indices[i], tet.neighbors[i] = neighbors[i];
    // The offset from corner 3 (the origin) is the weights of corners 0..2.
    tet.matrix[0] = tet.matrix[4] = tet.matrix[8] = 1.0f;
    return tet;
}

// The outer cell over the face x + y + z = 1 (wound so that its normal points out); quadratic solve
// with a = 0, b = 1 and c = -(x + y + z - 1) / sqrt(3).
inline Tetrahedron Outer()
{
    Tetrahedron tet;
    const int32_t indices[4] = {0, 2, 1, -2};
    const int32_t neighbors[4] = {-1, -1, -1, 0};
    for (int32_t i = 0; i < 4; ++i)
        tet.indices[i] = indices[i], tet.neighbors[i] = neighbors[i];
    tet.matrix[9 + 1] = 1.0f;                                   // e13
    tet.matrix[2] = tet.matrix[5] = tet.matrix[8] = -kRootThird; // e20 e21 e22
    tet.matrix[9 + 2] = kRootThird;                             // e23
    return tet;
}

// `spare` more cells that nothing leads to make the walk's step limit long enough to see it oscillate.
inline LightProbeData MakeData(int32_t spare)
{
    LightProbeData data;
    data.positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    const Vector3f out(kRootThird, kRootThird, kRootThird);
    data.hullRays = {out, out, out, out};
    data.tetrahedra = {Inner(), Outer()};
    for (int32_t i = 0; i < spare; ++i)
        data.tetrahedra.push_back(Inner());
    return data;
}
} // namespace light_probe_cells
