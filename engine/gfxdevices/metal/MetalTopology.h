#pragma once
// The Metal primitive of a draw range's topology and the primitives it counts in the frame statistics.
#include <cstdint>

struct MetalPrimitive
{
    uint32_t type;  // the Metal primitive type
    uint32_t count; // primitives drawn from n indices (or vertices)
};

// Topologies 0 triangles, 1 triangle strip, 2 quads (already split into triangles by the indices), 3 lines,
// 4 line strip, 5 points; any other draws triangles. Strips of too few elements count 0, never a negative
// number.
inline MetalPrimitive MetalPrimitiveForTopology(uint32_t topology, uint32_t n)
{
    switch (topology)
    {
    case 1:
        return {4, n >= 2 ? n - 2 : 0};
    case 2:
        return {3, (n / 4) * 2};
    case 3:
        return {1, n / 2};
    case 4:
        return {2, n >= 1 ? n - 1 : 0};
    case 5:
        return {0, n};
    default:
        return {3, n / 3};
    }
}
