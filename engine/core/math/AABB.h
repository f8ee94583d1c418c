#pragma once
// Axis-aligned boxes in two forms: centre and half size (AABB) and minimum
// and maximum (MinMaxAABB), their corners and transforms.
#include <cmath>
#include <limits>

#include "engine/core/math/Vector3.h"

class Matrix4x4f;
struct Quaternionf;

class MinMaxAABB;

class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent; // half size, components >= 0 for a valid box

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void SetCenterAndExtent(const Vector3f& c, const Vector3f& e)
    {
        m_Center = c;
        m_Extent = e;
    }
    bool IsEmpty() const { return m_Extent == Vector3f::zero; }

    // The union with a point / another box.
    void Encapsulate(const Vector3f& point);
    void Encapsulate(const AABB& box);
    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount); }
    bool IsInside(const Vector3f& point) const;

    // centre +- extent with x varying fastest: (-,-,-), (+,-,-), (-,+,-), (+,+,-), then z = +.
    void GetCorners(Vector3f out[8]) const;

    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Centre and extent 0.
    static const AABB zero;
};
inline const AABB AABB::zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));

inline bool operator==(const AABB& a, const AABB& b)
{
    return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent;
}

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    // Starts inverted (+infinity, -infinity) so that the first point sets it.
    MinMaxAABB() { Init(); }
    MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
    explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

    void Init()
    {
        const float inf = std::numeric_limits<float>::infinity();
        m_Min = Vector3f(inf, inf, inf);
        m_Max = Vector3f(-inf, -inf, -inf);
    }
    bool IsValid() const { return m_Min.x <= m_Max.x && m_Min.y <= m_Max.y && m_Min.z <= m_Max.z; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
    void Encapsulate(const Vector3f& p)
    {
        m_Min = Min(m_Min, p);
        m_Max = Max(m_Max, p);
    }
    void Encapsulate(const MinMaxAABB& box)
    {
        m_Min = Min(m_Min, box.m_Min);
        m_Max = Max(m_Max, box.m_Max);
    }
    bool IsInside(const Vector3f& p) const;

    // (min,min,min), (max,min,min), (max,max,min), (min,max,min), then the same at max z.
    void GetCorners(Vector3f out[8]) const;
};

inline AABB::AABB(const MinMaxAABB& box) : m_Center(box.GetCenter()), m_Extent(box.GetExtent()) {}

namespace aabb_detail
{
// A Vector3f field in its serialized form "Vector3f" with "x", "y", "z".
struct Vector3Field
{
    Vector3f& v;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};
} // namespace aabb_detail

template <class TransferFunction> void AABB::Transfer(TransferFunction& transfer)
{
    aabb_detail::Vector3Field center{m_Center};
    aabb_detail::Vector3Field extent{m_Extent};
    transfer.Transfer(center, "m_Center");
    transfer.Transfer(extent, "m_Extent");
}

// centre = matrix x centre; extent[i] = sum over j of abs(m(i,j) * extent[j]).
void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The bounds of the eight transformed corners.
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& out);

// Squared distance from the point to the box (0 inside).
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
// inner's faces lie inside or on outer's.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);
// Touching boxes do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Touching boxes intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap; false (out unwritten) when the boxes do not intersect.
bool GetIntersectionBox(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
