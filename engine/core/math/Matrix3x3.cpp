/*
 * Builds, combines and inverts 3x3 matrices, mostly rotations, on nine floats held column by
 * column. Most methods work in place and give back *this, so calls can be chained. Inversion has
 * no solver of its own: it widens to a Matrix4x4f, runs InvertFull there and copies the upper-left
 * block back. The rotation builders expect radians and unit vectors; LookRotationToMatrix alone
 * normalises what it is given and reports degenerate input.
 */
#include "engine/core/math/Matrix3x3.h"

#include "engine/core/math/Matrix4x4.h"

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    // The diagonal sits at r + 3r, so its indices 0, 4 and 8 are the multiples of 4.
    for (int i = 0; i < 9; ++i)
        m_Data[i] = (i % 4 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    const Vector3f* axes[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c)
    {
        m_Data[c * 3 + 0] = axes[c]->x;
        m_Data[c * 3 + 1] = axes[c]->y;
        m_Data[c * 3 + 2] = axes[c]->z;
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 3; ++r)
    {
        m_Data[r] *= s.x;
        m_Data[r + 3] *= s.y;
        m_Data[r + 6] *= s.z;
    }
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // Only pairs above the diagonal are visited; a full double loop would swap each pair back
    // again.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    // The writes below overwrite elements of the left operand that later columns still need, hence
    // the copy.
    Matrix3x3f lhs = *this;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) =
                lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f wide;
    // The added row and column are those of the identity, so the 3x3 inverse appears in the
    // upper-left block. InvertFull reads everything before it writes, which lets wide be input and
    // output at once.
    wide.SetFromMatrix3x3(*this);
    bool success = wide.InvertFull(wide);
    SetFromMatrix4x4(wide);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    bool success = Invert();
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Example: axis (0, 0, 1) and a quarter turn give c = 0, s = 1, t = 1, so column 0 becomes (0,
    // 1, 0): x turns onto y.
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = c + t * y * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::EulerToMatrix(const Vector3f& v)
{
    float cx = std::cos(v.x), sx = std::sin(v.x);
    float cy = std::cos(v.y), sy = std::sin(v.y);
    float cz = std::cos(v.z), sz = std::sin(v.z);
    m_Data[0] = cy * cz + sx * sy * sz;
    m_Data[1] = cx * sz;
    m_Data[2] = sx * cy * sz - sy * cz;
    m_Data[3] = sx * sy * cz - cy * sz;
    m_Data[4] = cx * cz;
    m_Data[5] = sx * cy * cz + sy * sz;
    m_Data[6] = cx * sy;
    m_Data[7] = -sx;
    m_Data[8] = cx * cy;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromToRotationMatrix(const Vector3f& from, const Vector3f& to)
{
    float e = Dot(from, to);
    // The bound is 1 minus the single-precision 1e-6, compared in double precision.
    const double bound = 1.0 - (double)1e-6f;
    if ((double)e > bound)
        return SetIdentity();

    if ((double)e < -bound)
    {
        // Opposite vectors: a half turn about an axis perpendicular to from.
        Vector3f left(0.0f, from.z, -from.y);
        // When from lies almost along x, its y and z parts are too short to normalise, so the axis
        // is built from x and z instead.
        if (from.y * from.y + from.z * from.z < 1e-6f)
            left = Vector3f(-from.z, 0.0f, from.x);
        left = Normalize(left);
        Vector3f up = Cross(left, from);
        // Keeps up and negates from and left. Example: from (1, 0, 0) gives left (0, 0, 1), up (0,
        // 1, 0) and the diagonal -1, 1, -1.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                Get(i, j) = up[i] * up[j] - from[i] * from[j] - left[i] * left[j];
        return *this;
    }

    Vector3f v = Cross(from, to);
    // For unit vectors Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e). Both ends of the range had
    // to be taken out above, where v is close to zero.
    float h = (1.0f - e) / Dot(v, v);
    Get(0, 0) = h * v.x * v.x + e;
    Get(1, 1) = h * v.y * v.y + e;
    Get(2, 2) = h * v.z * v.z + e;
    Get(0, 1) = h * v.x * v.y - v.z;
    Get(1, 0) = h * v.x * v.y + v.z;
    Get(0, 2) = h * v.x * v.z + v.y;
    Get(2, 0) = h * v.x * v.z - v.y;
    Get(1, 2) = h * v.y * v.z - v.x;
    Get(2, 1) = h * v.y * v.z + v.x;
    return *this;
}

bool Matrix3x3f::LookRotationToMatrix(const Vector3f& view, const Vector3f& up)
{
    float viewLength = Magnitude(view);
    if (viewLength < 1e-5f)
    {
        SetIdentity();
        return false;
    }
    Vector3f z = view / viewLength;

    // Shrinks to zero when up is zero or parallel to view, since no sideways direction is then
    // defined.
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (xLength < 1e-5f)
    {
        SetIdentity();
        return false;
    }
    x = x / xLength;

    Vector3f y = Cross(z, x);
    if (std::fabs(Dot(y, y) - 1.0f) > 1e-6f)
        return false;

    SetAxes(x, y, z);
    return true;
}
