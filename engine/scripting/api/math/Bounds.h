// TorvoEngine.Bounds (axis-aligned box: centre and half sizes), TorvoEngine.Ray (origin and a
// direction normalised on construction) and TorvoEngine.Plane (unit normal and distance), shared
// field by field with native code.
#pragma once

#include "engine/scripting/api/math/Vector3.h"

namespace TorvoEngine
{
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;

    static Bounds Make(Vector3 center, Vector3 size) { return Bounds{center, size * 0.5f}; }
    Vector3 get_center() const { return m_Center; }
    void set_center(Vector3 v) { m_Center = v; }
    Vector3 get_extents() const { return m_Extents; }
    void set_extents(Vector3 v) { m_Extents = v; }
    Vector3 get_size() const { return m_Extents * 2.0f; }
    void set_size(Vector3 v) { m_Extents = v * 0.5f; }
    Vector3 get_min() const { return m_Center - m_Extents; }
    Vector3 get_max() const { return m_Center + m_Extents; }
    void SetMinMax(Vector3 min, Vector3 max)
    {
        m_Extents = (max - min) * 0.5f;
        m_Center = min + m_Extents;
    }
    void Encapsulate(Vector3 point)
    {
        SetMinMax(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
    }

    int32_t GetHashCode() const { return m_Center.GetHashCode() ^ detail::Shl(m_Extents.GetHashCode(), 2); }
    bool Equals(rt::Object* other) const;
    bool EqualsValue(const Bounds& o) const
    {
        return m_Center.EqualsValue(o.m_Center) && m_Extents.EqualsValue(o.m_Extents);
    }
    rt::String* ToString() const;
    static bool op_Equality(Bounds lhs, Bounds rhs)
    {
        return Vector3::op_Equality(lhs.m_Center, rhs.m_Center) &&
               Vector3::op_Equality(lhs.m_Extents, rhs.m_Extents);
    }
    static bool op_Inequality(Bounds lhs, Bounds rhs) { return !op_Equality(lhs, rhs); }
};
static_assert(sizeof(Bounds) == 24);

struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    // A direction of length 0.00001 or less becomes (0, 0, 0).
    static Ray Make(Vector3 origin, Vector3 direction) { return Ray{origin, direction.get_normalized()}; }
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    rt::String* ToString() const;
};
static_assert(sizeof(Ray) == 24);

struct Plane
{
    Vector3 normal;
    float distance;

    // The distance comes from the normalised normal, so the point lies on the plane whatever the
    // length of the normal passed in.
    static Plane Make(Vector3 inNormal, Vector3 inPoint)
    {
        const Vector3 n = Vector3::Normalize(inNormal);
        return Plane{n, -Vector3::Dot(n, inPoint)};
    }
    Vector3 get_normal() const { return normal; }
    float get_distance() const { return distance; }
    // The ray's stored direction as it is; `enter` is written on every path.
    bool Raycast(Ray ray, float* enter) const
    {
        const float a = Vector3::Dot(ray.m_Direction, normal);
        const float b = -Vector3::Dot(ray.m_Origin, normal) - distance;
        if (Mathf::Approximately(a, 0.0f))
        {
            *enter = 0.0f;
            return false;
        }
        *enter = b / a;
        return *enter > 0.0f;
    }
};
static_assert(sizeof(Plane) == 16);
} // namespace TorvoEngine
