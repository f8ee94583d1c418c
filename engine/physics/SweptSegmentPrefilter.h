#pragma once
// The cheap rejection test of the batched sphere queries: a query segment, grown by its radius, is
// swept against the exact shapes only when its box touches at least one candidate's box.
#include <cmath>
#include <cstddef>

#include "engine/core/math/Vector3.h"

// A candidate's axis-aligned box: centre and half extent.
struct SweptCandidateBox
{
    Vector3f center;
    Vector3f extents;
};

// Whether the box around the segment from..to, grown by radius on every axis, overlaps any of the
// count boxes. Touching faces overlap; a NaN anywhere never does. False for no boxes.
inline bool SweptSegmentOverlapsAnyBox(const Vector3f& from, const Vector3f& to, float radius,
                                       const SweptCandidateBox* boxes, size_t count)
{
    const Vector3f half = (to - from) * 0.5f;
    const Vector3f center = from + half;
    const Vector3f extents(std::fabs(half.x) + radius, std::fabs(half.y) + radius, std::fabs(half.z) + radius);
    for (size_t i = 0; i < count; ++i)
    {
        const SweptCandidateBox& b = boxes[i];
        if (std::fabs(center.x - b.center.x) <= extents.x + b.extents.x &&
            std::fabs(center.y - b.center.y) <= extents.y + b.extents.y &&
            std::fabs(center.z - b.center.z) <= extents.z + b.extents.z)
            return true;
    }
    return false;
}

// The same for a query record with from, to and radius (the sphere cast and touch queries).
template <class Query>
bool SweptSegmentOverlapsAnyBox(const Query& query, const SweptCandidateBox* boxes, size_t count)
{
    return SweptSegmentOverlapsAnyBox(query.from, query.to, query.radius, boxes, count);
}
