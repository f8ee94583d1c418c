#pragma once
// The weight functions of blend-tree nodes: how one inner node splits its weight among its children for
// a parameter point, by blend type. Every array comes with its count, and a node whose arrays do not fit
// its child count gets weight 0 for every child instead of reading past them.
#include "engine/core/math/Vector2.h"

#include <cstdint>

namespace kinemor
{
// The 2D data of one node as read from the controller: positions and magnitudes per child, pair terms
// of n × n entries (pair (i, j) at n * j + i), and one neighbour list per child.
struct Blend2dView
{
    const Vector2f* positions = nullptr;
    uint32_t positionCount = 0;
    const float* magnitudes = nullptr;
    uint32_t magnitudeCount = 0;
    const Vector2f* pairVectors = nullptr;
    uint32_t pairVectorCount = 0;
    const float* pairAvgMagInv = nullptr;
    uint32_t pairAvgMagInvCount = 0;
    // neighbours[i] holds neighbourCounts[i] child indices.
    const uint32_t* const* neighbours = nullptr;
    const uint32_t* neighbourCounts = nullptr;
    uint32_t neighbourListCount = 0;
    // The lists were checked when the controller was read: every entry of list i names a child below n
    // other than i (the cartesian weights then read them without checks).
    bool neighboursChecked = false;
};

// Tents from each threshold down to its neighbours' (not normalised); x is clamped to the thresholds.
void Blend1dWeights(const float* thresholds, uint32_t n, float x, float* weights);
void BlendSimpleDirectional2dWeights(const Vector2f* positions, uint32_t n, Vector2f point, float* weights);
// n is the child count; the view's arrays must hold n (and n × n pair) entries, else every weight is 0.
void BlendFreeformDirectional2dWeights(const Blend2dView& data, uint32_t n, Vector2f point, float* weights);
void BlendFreeformCartesian2dWeights(const Blend2dView& data, uint32_t n, Vector2f point, float* weights);
// Direct blend: each child's parameter value, negatives as 0, divided by the total when normalising and the
// total of the raw values exceeds 1.
void BlendDirectWeights(const float* values, uint32_t n, bool normalize, float* weights);
} // namespace kinemor
