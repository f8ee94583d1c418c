#pragma once
// Planes (normal and distance; normal . p + d >= 0 is the inner, kept side),
// spheres and rays as used by the intersection tests.
#include <cmath>

#include "engine/core/math/Vector3.h"

class Plane
{
public:
    Vector3f normal;
    float d;

    Plane() = default;
    constexpr Plane(const Vector3f& n, float distance) : normal(n), d(distance) {}
    constexpr Plane(float a, float b, float c, float distance) : normal(a, b, c), d(distance) {}

    // Through a point with the given normal.
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& point)
    {
        normal = n;
        d = -Dot(n, point);
    }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + d; }

    // Scales normal and distance to a unit normal; a zero normal is left as it is.
    void Normalize()
    {
        const float length = Magnitude(normal);
        if (length > 0.0f)
        {
            const float inv = 1.0f / length;
            normal *= inv;
            d *= inv;
        }
    }
};

struct Sphere
{
    Vector3f center;
    float radius;
    Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

struct Ray
{
    Vector3f origin;
    Vector3f direction; // not necessarily unit length
    Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& dir) : origin(o), direction(dir) {}
    Vector3f GetPoint(float t) const { return origin + direction * t; }
};
