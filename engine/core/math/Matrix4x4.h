#pragma once
// Column-major 4x4 matrix: element (row r, column c) is stored at index r + 4c. Columns 0 to 2
// hold the rotation-and-scale axes, column 3 the translation (indices 12, 13, 14); row 3 is
// (0, 0, 0, 1) for an affine matrix.
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include <cstddef>

class Matrix3x3f;
struct Quaternionf;

// Result of Matrix4x4f::ClassifyScale.
enum ScaleKind
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
};

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;
    enum IdentityInit
    {
        kIdentity
    };
    constexpr explicit Matrix4x4f(IdentityInit)
        : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}
    {
    }
    explicit Matrix4x4f(const float* values);
    explicit Matrix4x4f(const Matrix3x3f& m) { SetFromMatrix3x3(m); }

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    float Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }
    Vector4f GetColumn(int column) const
    {
        return Vector4f(m_Data[column * 4], m_Data[column * 4 + 1], m_Data[column * 4 + 2],
                        m_Data[column * 4 + 3]);
    }
    Vector4f GetRow(int row) const
    {
        return Vector4f(m_Data[row], m_Data[row + 4], m_Data[row + 8], m_Data[row + 12]);
    }

    // Affine transform of a point (with translation; row 3 ignored).
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    // Transform of a direction by the upper 3x3.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    Vector4f MultiplyVector4(const Vector4f& v) const
    {
        return Vector4f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12] * v.w,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13] * v.w,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14] * v.w,
                        m_Data[3] * v.x + m_Data[7] * v.y + m_Data[11] * v.z + m_Data[15] * v.w);
    }
    // Full transform of a point with perspective division. When abs(w) <= 1e-7 the output is
    // (0, 0, 0) and the result is false.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    // Construction: each writes all sixteen elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    // Columns 0, 1, 2 = x, y, z.
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    // Rows 0, 1, 2 of the upper 3x3 = x, y, z.
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x, const Vector3f& y,
                                               const Vector3f& z);
    Matrix4x4f& SetFromMatrix3x3(const Matrix3x3f& m);
    Matrix4x4f& SetTR(const Vector3f& p, const Quaternionf& q);
    Matrix4x4f& SetTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s);
    // Inverse of SetTR(p, q) for a unit q.
    Matrix4x4f& SetTRInverse(const Vector3f& p, const Quaternionf& q);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Note the argument order: top comes before bottom.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // The field of view is in degrees.
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);

    // this = this x rhs (rhs may be this matrix).
    Matrix4x4f& Multiply(const Matrix4x4f& rhs);
    Matrix4x4f& operator*=(const Matrix4x4f& rhs) { return Multiply(rhs); }
    // Columns 0, 1, 2 (all four rows) times s.x, s.y, s.z.
    Matrix4x4f& Scale(const Vector3f& s);
    // Column 3 += column 0 * t.x + column 1 * t.y + column 2 * t.z.
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();

    // General inverse; output may be this matrix. False (and an all-zero output) when singular.
    bool InvertFull(Matrix4x4f& output) const;
    // Inverse of an affine matrix; output may be this matrix. False (and an all-zero output) when
    // the squared determinant of the upper 3x3 is below 1e-25.
    bool InvertGeneral3D(Matrix4x4f& output) const;

    // Changes the near and far planes of an existing projection.
    void AdjustDepthRange(float oldNear, float newNear, float newFar);
    ScaleKind ClassifyScale(float tolerance) const;
    // Length of column 0's first three elements (the uniform scale factor).
    float GetAxisXLength() const;

    void CopyTo(float* destination) const;
    void CopyTransposedTo(float* destination) const;

    bool IsIdentity(float epsilon = 1e-5f) const;

    static const Matrix4x4f identity;
};

// result = lhs x rhs; result must not alias lhs or rhs. Each element is the fused multiply-add
// chain ((a0*b0 + a1*b1) + a2*b2) + a3*b3.
void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result);
// result[i] = (base x a[i]) x b[i].
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* result, int count);
// Affine product: the bottom rows of the inputs are ignored, row 3 of result is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result);

inline Matrix4x4f operator*(const Matrix4x4f& lhs, const Matrix4x4f& rhs)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&lhs, &rhs, &result);
    return result;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = 1e-5f);
// Full determinant, evaluated in double precision and rounded to float once.
float Determinant4x4(const Matrix4x4f& m);

// out[i] = m3x3 x in[i].
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
// The same with byte strides for the input and the output.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count);
// out[i] = m3x3 x in[i] + translation.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count);
