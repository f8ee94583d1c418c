#pragma once
// Column-major 3x3 matrix: element (row r, column c) is stored at index r + 3c, and column c
// is the image of the c-th basis axis.
#include "engine/core/math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    explicit Matrix3x3f(const Matrix4x4f& m) { SetFromMatrix4x4(m); }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int column) const
    {
        return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]);
    }

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    // The transpose times v (the inverse rotation for an orthonormal matrix).
    Vector3f InverseMultiplyVector3Affine(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[1] * v.y + m_Data[2] * v.z,
                        m_Data[3] * v.x + m_Data[4] * v.y + m_Data[5] * v.z,
                        m_Data[6] * v.x + m_Data[7] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetFromMatrix4x4(const Matrix4x4f& m);
    // Columns = x, y, z.
    Matrix3x3f& SetAxes(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Column 0 times s.x, column 1 times s.y, column 2 times s.z.
    Matrix3x3f& Scale(const Vector3f& s);
    Matrix3x3f& Transpose();
    // this = this x rhs.
    Matrix3x3f& operator*=(const Matrix3x3f& rhs);

    // False for a singular matrix, which then becomes all zeros.
    bool Invert();
    // Invert, then transpose (the transpose happens after a failed inversion too).
    bool InvertTranspose();

    // Rotation by angle (radians) about a unit axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    // Rotation Ry(y) * Rx(x) * Rz(z): Z applied first, then X, then Y.
    Matrix3x3f& EulerToMatrix(const Vector3f& angles);
    // The rotation taking the unit vector from onto the unit vector to.
    Matrix3x3f& FromToRotationMatrix(const Vector3f& from, const Vector3f& to);
    // Columns x, y, z with z along view and y towards up. When view or the cross product of up and
    // view is shorter than 1e-5 the matrix becomes the identity and the result is false; when the
    // axes fail the orthogonality check the result is false and the matrix is left as it was.
    bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up);
};

inline Matrix3x3f operator*(const Matrix3x3f& lhs, const Matrix3x3f& rhs)
{
    Matrix3x3f result = lhs;
    result *= rhs;
    return result;
}
