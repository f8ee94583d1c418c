/*
 * Implements bounds, containment, transforms, distances and overlap tests for two box forms:
 * centre with half-size extent, and minimum with maximum corner. Growing and merging go through
 * the corner form, while transforms and most overlap tests work on centre and extent directly.
 * Whether touching faces count differs between the overlap tests, so they are not interchangeable.
 */
#include "engine/core/math/AABB.h"

#include <cmath>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"

void AABB::Encapsulate(const Vector3f& point)
{
    // Growing one side moves both centre and extent, so the work is done on corners: on x, centre
    // 0 and extent 1 with a point at 3 give -1 to 3, thus centre 1 and extent 2.
    MinMaxAABB box(*this);
    box.Encapsulate(point);
    *this = AABB(box);
}

void AABB::Encapsulate(const AABB& other)
{
    MinMaxAABB box(*this);
    box.Encapsulate(MinMaxAABB(other));
    *this = AABB(box);
}

// Points on a face count as inside. A negative extent on any axis contains no point.
bool AABB::IsInside(const Vector3f& p) const
{
    const Vector3f d = Abs(p - m_Center);
    return d.x <= m_Extent.x && d.y <= m_Extent.y && d.z <= m_Extent.z;
}

void AABB::GetCorners(Vector3f out[8]) const
{
    // Bits 0, 1 and 2 of the index choose the upper side on x, y and z: corner 5 is upper x, lower
    // y, upper z.
    for (int i = 0; i < 8; ++i)
    {
        out[i] = Vector3f((i & 1) ? m_Center.x + m_Extent.x : m_Center.x - m_Extent.x,
                          (i & 2) ? m_Center.y + m_Extent.y : m_Center.y - m_Extent.y,
                          (i & 4) ? m_Center.z + m_Extent.z : m_Center.z - m_Extent.z);
    }
}

bool MinMaxAABB::IsInside(const Vector3f& p) const
{
    return p.x >= m_Min.x && p.x <= m_Max.x && p.y >= m_Min.y && p.y <= m_Max.y && p.z >= m_Min.z &&
           p.z <= m_Max.z;
}

// Walks around each z face, so the numbering differs from AABB::GetCorners: corners 2 and 3, and 6
// and 7, are swapped.
void MinMaxAABB::GetCorners(Vector3f out[8]) const
{
    out[0] = Vector3f(m_Min.x, m_Min.y, m_Min.z);
    out[1] = Vector3f(m_Max.x, m_Min.y, m_Min.z);
    out[2] = Vector3f(m_Max.x, m_Max.y, m_Min.z);
    out[3] = Vector3f(m_Min.x, m_Max.y, m_Min.z);
    out[4] = Vector3f(m_Min.x, m_Min.y, m_Max.z);
    out[5] = Vector3f(m_Max.x, m_Min.y, m_Max.z);
    out[6] = Vector3f(m_Max.x, m_Max.y, m_Max.z);
    out[7] = Vector3f(m_Min.x, m_Max.y, m_Max.z);
}

namespace
{
// Sums the absolute contribution of each source axis, which is the farthest any corner can reach
// on each result axis. A quarter turn about z takes (1, 2, 3) to (2, 1, 3). Only the 3x3 part is
// read, so translation does not change the size.
template <class M> Vector3f AbsExtent(const M& m, const Vector3f& e)
{
    Vector3f out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::fabs(m.Get(i, 0) * e.x) + std::fabs(m.Get(i, 1) * e.y) + std::fabs(m.Get(i, 2) * e.z);
    return out;
}
} // namespace

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    const Vector3f extent = AbsExtent(matrix, box.m_Extent);
    out.m_Center = matrix.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(rotation, m);
    const Vector3f extent = AbsExtent(m, box.m_Extent);
    out.m_Center = m.MultiplyVector3(box.m_Center) + position;
    out.m_Extent = extent;
}

// Undoes the move first and the rotation second, the reverse of TransformAABB. The conjugate is
// the inverse only for a unit quaternion.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f m;
    QuaternionToMatrix(Conjugate(rotation), m);
    const Vector3f extent = AbsExtent(m, box.m_Extent);
    out.m_Center = m.MultiplyVector3(box.m_Center - position);
    out.m_Extent = extent;
}

void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    // Relies on a default-constructed MinMaxAABB being empty, so that the first corner alone sets
    // both limits.
    MinMaxAABB bounds;
    for (const Vector3f& c : corners)
        bounds.Encapsulate(matrix.MultiplyPoint3(c));
    out.m_Center = (bounds.m_Max + bounds.m_Min) * 0.5f;
    out.m_Extent = (bounds.m_Max - bounds.m_Min) * 0.5f;
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    MinMaxAABB bounds;
    for (const Vector3f& c : corners)
        bounds.Encapsulate(matrix.MultiplyPoint3(c));
    out = bounds;
}

// The result is a squared distance, so compare it with a squared radius; it is 0 inside or on a
// box with non-negative extents.
float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    // Each axis adds the square of how far the point lies beyond the box's face on it ((d + e) below,
    // (d - e) above: both are |d| - e in size), without branches: the tests of light lists and culling meet
    // points on either side at random, and mispredicted branches cost more than the arithmetic.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = point[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        if (e >= 0.0f) [[likely]]
        {
            const float outside = std::fabs(d) - e;
            // With extent 1, an offset of 3 or -3 gives 2 and adds 4, while an offset of 0.5 gives
            // -0.5 and adds nothing.
            const float t = outside > 0.0f ? outside : 0.0f;
            sum += t * t;
        }
        else if (d < -e) // a negative extent: the faces as they stand, below first
            sum += (d + e) * (d + e);
        else if (d > e)
            sum += (d - e) * (d - e);
    }
    return sum;
}

// Shared faces are allowed, so a box is contained in itself.
bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
    {
        if (innerMin[i] < outerMin[i] || innerMax[i] > outerMax[i])
            return false;
    }
    return true;
}

// Strict: boxes that only touch do not intersect. Centres 2 apart with extents of 1 each compare 2
// < 2, which is false.
bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f e = a.m_Extent + b.m_Extent;
    // All three comparisons, without short-circuit branches (the outcomes are random in bulk tests).
    return static_cast<bool>(static_cast<int>(d.x < e.x) & static_cast<int>(d.y < e.y) &
                             static_cast<int>(d.z < e.z));
}

// Here touching counts, so the same pair compares 2 <= 2 and intersects on that axis.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f e = a.m_Extent + b.m_Extent;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
    {
        // One axis with a gap is enough to separate the boxes; equal limits are no gap, so
        // touching boxes intersect.
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    }
    return true;
}

// On false, out is left as it was. Ranges 0 to 2 and 1 to 3 give 1 to 2, and boxes that only touch
// give a box of zero thickness.
bool GetIntersectionBox(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    out.m_Min = Max(a.m_Min, b.m_Min);
    out.m_Max = Min(a.m_Max, b.m_Max);
    return true;
}
