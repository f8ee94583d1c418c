/*
 * Implements the longer vector operations: building a perpendicular unit pair, turning one vector
 * towards another, and normalising over a wide range of magnitudes. Degenerate input is the shared
 * concern, so short, zero or parallel vectors are caught before they are divided by their length.
 */
#include "engine/core/math/Vector3.h"

#include "engine/core/math/Matrix3x3.h"

void OrthoNormalize(Vector3f* a, Vector3f* b)
{
    float lengthA = Magnitude(*a);
    if (lengthA > 1e-5f)
        *a = *a / lengthA;
    else
        *a = Vector3f(1.0f, 0.0f, 0.0f);

    *b -= *a * Dot(*a, *b);

    // Nearly parallel inputs leave almost nothing once the projection is removed, so a
    // perpendicular is derived from a instead.
    float lengthB = Magnitude(*b);
    if (lengthB < 1e-5f)
        *b = OrthoNormalVectorFast(*a);
    else
        *b = *b / lengthB;
}

Vector3f SlerpVector(const Vector3f& a, const Vector3f& b, float t)
{
    float la = Magnitude(a);
    float lb = Magnitude(b);
    if (la < 1e-5f || lb < 1e-5f)
        return a * (1.0f - t) + b * t;

    float c = Dot(a, b) / (la * lb);
    // Nearly equal directions give a cross product too small to normalise, so blend linearly.
    if (c > 0.99999f)
        return a * (1.0f - t) + b * t;

    Vector3f unitA = a / la;
    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        // Opposite directions: any perpendicular axis serves.
        axis = OrthoNormalVectorFast(unitA);
        angle = t * 3.1415927f;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = std::acos(c) * t;
    }

    Matrix3x3f rotation;
    rotation.SetAxisAngle(axis, angle);
    return rotation.MultiplyVector3(unitA) * ((1.0f - t) * la + t * lb);
}

Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength)
{
    float c[3] = {v.x, v.y, v.z};
    for (float& component : c)
    {
        if (std::fabs(component) <= 1e-5f)
            component = 0.0f;
    }

    float ax = std::fabs(c[0]);
    float ay = std::fabs(c[1]);
    float az = std::fabs(c[2]);
    int dominant;
    if (ax < ay)
        dominant = ay >= az ? 1 : 2;
    else
        dominant = ax >= az ? 0 : 2;

    float m = std::fabs(c[dominant]);
    // An all-zero vector ends up with dominant 0, so the other indices need no test.
    if (dominant == 0 && m == 0.0f)
    {
        outInverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    int p = (dominant + 1) % 3;
    int r = (dominant + 2) % 3;
    float pm = c[p] / m;
    float rm = c[r] / m;
    // Both ratios are at most 1, so sum lies between 1 and 3. For (3, 0, 4): m = 4, sum = 1.5625,
    // k = 0.8, giving (0.6, 0, 0.8) and inverse length 0.2.
    float sum = pm * pm + rm * rm + 1.0f;
    float k = (float)(1.0 / std::sqrt((double)sum));

    float result[3];
    result[dominant] = std::copysign(k, c[dominant]);
    result[p] = pm * k;
    result[r] = rm * k;
    outInverseLength = k / m;
    return Vector3f(result[0], result[1], result[2]);
}
