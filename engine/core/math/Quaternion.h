#pragma once
// Rotation quaternion (x, y, z, w), identity (0, 0, 0, 1). Operations do not normalise their
// inputs unless they say so.
#include "engine/core/math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

// Axis order of an Euler rotation; the first letter is the axis applied first.
enum RotationOrder
{
    kRotationOrderXYZ = 0,
    kRotationOrderXZY = 1,
    kRotationOrderYZX = 2,
    kRotationOrderYXZ = 3,
    kRotationOrderZXY = 4,
    kRotationOrderZYX = 5,
    kRotationOrderCount = 6,
    // The order of the script API's Euler calls and of animation curves.
    kRotationOrderDefault = kRotationOrderZXY,
};

struct Quaternionf
{
    float x, y, z, w;

    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    explicit Quaternionf(const float* values) : x(values[0]), y(values[1]), z(values[2]), w(values[3]) {}

    void Set(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    Quaternionf& operator*=(const Quaternionf& rhs);

    static const Quaternionf identity;
};

inline const Quaternionf Quaternionf::identity(0.0f, 0.0f, 0.0f, 1.0f);

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Quaternionf operator*(const Quaternionf& q, float s)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator*(float s, const Quaternionf& q)
{
    return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s);
}
inline Quaternionf operator/(const Quaternionf& q, float s)
{
    return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s);
}
inline bool operator==(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const Quaternionf& a, const Quaternionf& b)
{
    return !(a == b);
}

// Hamilton product: (a * b) rotates by b first, then by a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
inline Quaternionf& Quaternionf::operator*=(const Quaternionf& rhs)
{
    *this = *this * rhs;
    return *this;
}

inline float Dot(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float SqrMagnitude(const Quaternionf& q)
{
    return Dot(q, q);
}
inline float Magnitude(const Quaternionf& q)
{
    return std::sqrt(SqrMagnitude(q));
}
inline Quaternionf Normalize(const Quaternionf& q)
{
    return q / Magnitude(q);
}
// Quaternions shorter than 1e-5 become the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float length = Magnitude(q);
    return length < 1e-5f ? Quaternionf::identity : q / length;
}
inline Quaternionf Conjugate(const Quaternionf& q)
{
    return Quaternionf(-q.x, -q.y, -q.z, q.w);
}
inline Quaternionf Inverse(const Quaternionf& q)
{
    return Conjugate(q) / SqrMagnitude(q);
}
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-5f)
{
    return SqrMagnitude(b - a) <= epsilon * epsilon;
}
// True when both describe the same rotation (q and -q included).
inline bool CompareRotationApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-5f)
{
    return CompareApproximately(a, b, epsilon) || CompareApproximately(a, -b, epsilon);
}

// Rotates v by the unit quaternion q.
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // v' = v + 2w (u x v) + 2 u x (u x v) with u = (x, y, z)
    Vector3f u(q.x, q.y, q.z);
    Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// Rotation by angle (radians) about a unit axis.
inline Quaternionf AxisAngleToQuaternion(const Vector3f& axis, float angle)
{
    float s = std::sin(angle * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

// The rotation matrix of q, without normalising q.
void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& out);
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& out);

// The normalised quaternion of a rotation matrix (the upper 3x3 of a 4x4).
Quaternionf MatrixToQuaternion(const Matrix3x3f& m);
Quaternionf MatrixToQuaternion(const Matrix4x4f& m);

// Spherical interpolation along the shorter arc; t is not clamped.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);

Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order = kRotationOrderDefault);
// q must be unit length. Returns (X, Y, Z) in radians.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kRotationOrderDefault);

// The rotation whose z axis looks along view with y towards up. On false, out is not written.
bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out);

// The rotation taking the unit vector from onto the unit vector to.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
// As FromToQuaternion for vectors of any length; a vector shorter than 1e-5 gives the identity.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
