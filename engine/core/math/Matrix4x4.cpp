/*
 * Builds, multiplies, inverts and classifies 4x4 matrices stored column by column, with the
 * translation in elements 12 to 14. Scale, Translate and Multiply compose on the right, so what
 * they add acts on a point first. Multiply and the array product reach MultiplyMatricesDispatch,
 * which picks a fused multiply-add or a scalar kernel at run time. The two inversions share one
 * contract: on failure the output becomes zero and the result is false. InvertFull handles a
 * general bottom row, whereas InvertGeneral3D ignores it and suits affine matrices only.
 */
#include "engine/core/math/Matrix4x4.h"

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/internal/MatrixProduct.h"

#include <cmath>
#include <cstring>
#include <utility>

// constinit forces initialisation at compile time, so static constructors in other source files
// can read this matrix whatever order they run in.
constinit const Matrix4x4f Matrix4x4f::identity(Matrix4x4f::kIdentity);

Matrix4x4f::Matrix4x4f(const float* values)
{
    std::memcpy(m_Data, values, sizeof(m_Data));
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    // A w within 1e-7 of 0 has no usable image, so out becomes the origin. A negative w, which the
    // perspective matrices built here give for points behind the eye, is still divided and
    // reported as true.
    Vector4f r = MultiplyVector4(Vector4f(v, 1.0f));
    if (std::fabs(r.w) <= 1e-7f)
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = Vector3f(r.x / r.w, r.y / r.w, r.z / r.w);
    return true;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    // The diagonal sits at r + 4r, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        m_Data[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetZero();
    m_Data[0] = s.x;
    m_Data[5] = s.y;
    m_Data[10] = s.z;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetPositionAndOrthoNormalBasis(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // The vectors become rows, so for orthonormal axes this is the inverse of what SetBasis
    // builds.
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) = rows[r]->x;
        Get(r, 1) = rows[r]->y;
        Get(r, 2) = rows[r]->z;
        Get(r, 3) = 0.0f;
    }
    Get(3, 0) = 0.0f;
    Get(3, 1) = 0.0f;
    Get(3, 2) = 0.0f;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& p, const Vector3f& x,
                                                       const Vector3f& y, const Vector3f& z)
{
    // The vectors are stored as given; keeping them orthonormal is up to the caller.
    const Vector3f* columns[4] = {&x, &y, &z, &p};
    for (int c = 0; c < 4; ++c)
    {
        m_Data[c * 4 + 0] = columns[c]->x;
        m_Data[c * 4 + 1] = columns[c]->y;
        m_Data[c * 4 + 2] = columns[c]->z;
        m_Data[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromMatrix3x3(const Matrix3x3f& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
        Get(3, c) = 0.0f;
        Get(c, 3) = 0.0f;
    }
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& p, const Quaternionf& q)
{
    QuaternionToMatrix(q, *this);
    SetPosition(p);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& p, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    // Scaling the columns of the rotation gives R x S, so a point is scaled along its own axes
    // before it is rotated and then moved.
    for (int r = 0; r < 3; ++r)
    {
        m_Data[r] *= s.x;
        m_Data[r + 4] *= s.y;
        m_Data[r + 8] *= s.z;
    }
    SetPosition(p);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& p, const Quaternionf& q)
{
    // The conjugate is the inverse rotation only for a unit quaternion. Translate composes on the
    // right, so a point is first moved by -p and then rotated back, undoing SetTR in reverse
    // order. Translate also adds to the existing last column, so this relies on that column being
    // clear after the conversion.
    QuaternionToMatrix(Quaternionf(-q.x, -q.y, -q.z, q.w), *this);
    Translate(Vector3f(-p.x, -p.y, -p.z));
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // Depths z = -zNear and z = -zFar map to -1 and 1. Equal bounds on an axis divide by zero.
    // Example: left 0 and right 10 give a scale of 0.2 and an offset of -1, so x = 5 lands on 0.
    SetZero();
    Get(0, 0) = 2.0f / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    // top comes before bottom here, the reverse of SetOrtho, and swapping them flips y without any
    // error. The edges are measured on the near plane.
    SetZero();
    Get(0, 0) = 2.0f * zNear / (right - left);
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -(2.0f * zFar * zNear) / (zFar - zNear);
    Get(3, 2) = -1.0f;
    Get(3, 3) = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar)
{
    // Example: 90 degrees gives a half angle of pi / 4 and a cotangent of 1; with aspect 2 the x
    // scale is then 0.5 and the y scale 1. An angle of 0 makes the sine zero.
    float halfAngle = fovYDegrees * 0.5f / 360.0f * 2.0f * 3.1415927f;
    float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    SetZero();
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    // Example: zNear 1 and zFar 3 give -2 here and -3 below. At z = -1 that is -1 over w = 1, at z
    // = -3 it is 3 over w = 3, so depth runs from -1 to 1.
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    Get(3, 3) = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    // One cotangent for both axes amounts to SetPerspective with an aspect of 1.
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0f;
    Get(3, 3) = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::Multiply(const Matrix4x4f& rhs)
{
    // The product is written into this matrix while the operands are still being read, so the left
    // one is copied. When rhs is this matrix too, the same copy stands in for it.
    Matrix4x4f lhs = *this;
    MultiplyMatrices4x4(&lhs, &rhs == this ? &lhs : &rhs, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    // All four rows take part, so this is a true product with a diagonal matrix even if the bottom
    // row belongs to a projection.
    for (int r = 0; r < 4; ++r)
    {
        m_Data[r] *= s.x;
        m_Data[r + 4] *= s.y;
        m_Data[r + 8] *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Only the last column of a product with a translation differs from the original, so it is
    // updated in place from the three unchanged columns.
    for (int r = 0; r < 4; ++r)
        m_Data[r + 12] += m_Data[r] * t.x + m_Data[r + 4] * t.y + m_Data[r + 8] * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(Get(r, c), Get(c, r));
    return *this;
}

bool Matrix4x4f::InvertFull(Matrix4x4f& output) const
{
    // Gauss-Jordan elimination with partial pivoting on the matrix augmented by the identity.
    float rows[4][8];
    // Elimination runs on this copy, so output may be the matrix being inverted, as
    // Matrix3x3f::Invert does.
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            rows[i][j] = Get(i, j);
            rows[i][4 + j] = i == j ? 1.0f : 0.0f;
        }
    }
    // Row swaps exchange these pointers, not the floats, so from here on r0 to r3 name rows by
    // pivot order.
    float* r0 = rows[0];
    float* r1 = rows[1];
    float* r2 = rows[2];
    float* r3 = rows[3];

    auto fail = [&output]
    {
        output.SetZero();
        return false;
    };

    // Column 0: pivot bottom-up, ties keep the upper row.
    if (std::fabs(r3[0]) > std::fabs(r2[0]))
        std::swap(r3, r2);
    // One pass from the bottom carries the largest entry to the top. Example: 1, 4, 2, 3 becomes
    // 1, 4, 3, 2 after the first comparison, stays so here, and ends as 4, 1, 3, 2.
    if (std::fabs(r2[0]) > std::fabs(r1[0]))
        std::swap(r2, r1);
    if (std::fabs(r1[0]) > std::fabs(r0[0]))
        std::swap(r1, r0);
    // The largest entry being zero means the whole column is, so the matrix is singular. The test
    // is exact: a nearly singular matrix passes and yields very large values.
    if (r0[0] == 0.0f)
        return fail();

    // Has to be filled after the swaps, or the pivot row itself could be among the rows reduced.
    float* below0[3] = {r1, r2, r3};
    for (float* row : below0)
    {
        float f = row[0] / r0[0];
        // Column 0 is not cleared, because nothing reads it in these rows again.
        for (int c = 1; c < 4; ++c)
            row[c] -= f * r0[c];
        for (int c = 4; c < 8; ++c)
            if (r0[c] != 0.0f)
                row[c] -= f * r0[c];
    }

    // Column 1.
    if (std::fabs(r3[1]) > std::fabs(r2[1]))
        std::swap(r3, r2);
    if (std::fabs(r2[1]) > std::fabs(r1[1]))
        std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();

    float* below1[2] = {r2, r3};
    for (float* row : below1)
    {
        float f = row[1] / r1[1];
        for (int c = 2; c < 4; ++c)
            row[c] -= f * r1[c];
        for (int c = 4; c < 8; ++c)
            if (r1[c] != 0.0f)
                row[c] -= f * r1[c];
    }

    // Column 2.
    if (std::fabs(r3[2]) > std::fabs(r2[2]))
        std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();
    {
        float f = r3[2] / r2[2];
        for (int c = 3; c < 8; ++c)
            r3[c] -= f * r2[c];
    }
    if (r3[3] == 0.0f)
        return fail();

    // Back substitution on the right half.
    float s = 1.0f / r3[3];
    for (int c = 4; c < 8; ++c)
        r3[c] *= s;

    // Rows are solved from the last upwards, since each one needs the finished rows below it. Only
    // the right half is updated; the left half just supplies the factors.
    float m2 = r2[3];
    s = 1.0f / r2[2];
    for (int c = 4; c < 8; ++c)
        r2[c] = s * (r2[c] - r3[c] * m2);
    // r1 and r0 lose their r3 share first and are divided by their own pivots only once the
    // remaining rows below are subtracted.
    float m1 = r1[3];
    for (int c = 4; c < 8; ++c)
        r1[c] -= r3[c] * m1;
    float m0 = r0[3];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r3[c] * m0;

    m1 = r1[2];
    s = 1.0f / r1[1];
    for (int c = 4; c < 8; ++c)
        r1[c] = s * (r1[c] - r2[c] * m1);
    m0 = r0[2];
    for (int c = 4; c < 8; ++c)
        r0[c] -= r2[c] * m0;

    m0 = r0[1];
    s = 1.0f / r0[0];
    for (int c = 4; c < 8; ++c)
        r0[c] = s * (r0[c] - r1[c] * m0);

    // Reading through the pointers puts the results in pivot order; rows[0] to rows[3] may be in
    // another order after the swaps.
    const float* ordered[4] = {r0, r1, r2, r3};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            output.Get(i, j) = ordered[i][4 + j];
    return true;
}

bool Matrix4x4f::InvertGeneral3D(Matrix4x4f& output) const
{
    // The copy lets output be this same matrix, since the cofactors below keep reading elements
    // after the first ones are written.
    const Matrix4x4f in = *this;
    auto m = [&in](int r, int c) { return in.Get(r, c); };

    // The determinant of the upper 3x3, its positive and negative terms summed apart.
    float positives = 0.0f;
    float negatives = 0.0f;
    const float terms[6] = {
        m(0, 0) * m(1, 1) * m(2, 2),  m(0, 2) * m(1, 0) * m(2, 1),  m(0, 1) * m(1, 2) * m(2, 0),
        -m(0, 2) * m(1, 1) * m(2, 0), -m(0, 1) * m(1, 0) * m(2, 2), -m(0, 0) * m(1, 2) * m(2, 1),
    };
    for (float term : terms)
    {
        if (term >= 0.0f)
            positives += term;
        else
            negatives += term;
    }
    float det = positives + negatives;

    // The threshold is on the squared determinant.
    float detSquared = det * det;
    // Squaring drops the sign, so mirrored matrices pass. The limit is a determinant of about
    // 3.2e-13 in size: a uniform scale of 1e-4 has 1e-12 and is inverted, while 1e-5 has 1e-15 and
    // is refused as singular.
    if ((double)detSquared < 1e-25)
    {
        output.SetZero();
        return false;
    }

    float invDet = 1.0f / det;
    output.Get(0, 0) = (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) * invDet;
    output.Get(0, 1) = -(m(0, 1) * m(2, 2) - m(2, 1) * m(0, 2)) * invDet;
    output.Get(0, 2) = (m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2)) * invDet;
    output.Get(1, 0) = -(m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2)) * invDet;
    output.Get(1, 1) = (m(0, 0) * m(2, 2) - m(2, 0) * m(0, 2)) * invDet;
    output.Get(1, 2) = -(m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2)) * invDet;
    output.Get(2, 0) = (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1)) * invDet;
    output.Get(2, 1) = -(m(0, 0) * m(2, 1) - m(2, 0) * m(0, 1)) * invDet;
    output.Get(2, 2) = (m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1)) * invDet;

    // The inverse translation is the old one negated and taken through the inverted 3x3 block, so
    // that block must be complete by now.
    for (int r = 0; r < 3; ++r)
        output.Get(r, 3) =
            -(m(0, 3) * output.Get(r, 0) + m(1, 3) * output.Get(r, 1) + m(2, 3) * output.Get(r, 2));
    output.Get(3, 0) = 0.0f;
    output.Get(3, 1) = 0.0f;
    output.Get(3, 2) = 0.0f;
    output.Get(3, 3) = 1.0f;
    return true;
}

void Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    // The compare is exact, so a bottom row that is off by a rounding error takes the perspective
    // path.
    if (Get(3, 0) == 0.0f && Get(3, 1) == 0.0f && Get(3, 2) == 0.0f && Get(3, 3) == 1.0f)
    {
        // Orthographic: only the depth row changes.
        Get(2, 2) = -2.0f / (newFar - newNear);
        Get(2, 3) = -(newNear + newFar) / (newFar - newNear);
        return;
    }

    // The frustum edges at the old near plane, scaled to the new one.
    float width = 2.0f * oldNear / Get(0, 0);
    float height = 2.0f * oldNear / Get(1, 1);
    float right = width * (Get(0, 2) + 1.0f) * 0.5f;
    float top = height * (Get(1, 2) + 1.0f) * 0.5f;
    // Equals right - width. Example: a symmetric frustum has 0 in (0, 2), so a width of 2 gives
    // right 1 and left -1.
    float left = (float)((double)width * (((double)Get(0, 2) + 1.0) * 0.5 - 1.0));
    float bottom = (float)((double)height * (((double)Get(1, 2) + 1.0) * 0.5 - 1.0));
    // Edges grow in proportion to the distance from the eye, which keeps the field of view.
    // Example: moving near from 0.5 to 1 gives k = 2 and turns a width of 0.5 into 1, so element
    // (0, 0) stays 2.
    float k = newNear / oldNear;
    SetFrustum(left * k, right * k, top * k, bottom * k, newNear, newFar);
}

ScaleKind Matrix4x4f::ClassifyScale(float tolerance) const
{
    // Holds squared lengths, which lose the sign: a mirrored but unscaled matrix counts as
    // kNoScale.
    float lengths[3];
    for (int c = 0; c < 3; ++c)
    {
        const float* column = m_Data + c * 4;
        lengths[c] = column[0] * column[0] + column[1] * column[1] + column[2] * column[2];
    }
    float lo = lengths[0], hi = lengths[0];
    for (int c = 1; c < 3; ++c)
    {
        lo = lengths[c] < lo ? lengths[c] : lo;
        hi = lengths[c] > hi ? lengths[c] : hi;
    }
    // The tolerance applies to squares here, so the lengths may drift by about half of it: 0.01
    // accepts roughly 0.995 to 1.005.
    if (lo >= 1.0f - tolerance && hi <= 1.0f + tolerance)
        return kNoScale;
    // Here the true lengths are compared. Example: scale (2, 2, 2) has a ratio of 1 and is uniform
    // for any positive tolerance, while (1, 1, 2) has a ratio of 2. A zero-length axis skips the
    // division and ends up non-uniform.
    if (lo != 0.0f && std::sqrt(hi) / std::sqrt(lo) < 1.0f + tolerance)
        return kUniformScale;
    return kNonUniformScale;
}

float Matrix4x4f::GetAxisXLength() const
{
    // Measures column 0 alone, so it stands for the whole matrix's scale only when that scale is
    // uniform.
    return std::sqrt(m_Data[0] * m_Data[0] + m_Data[1] * m_Data[1] + m_Data[2] * m_Data[2]);
}

void Matrix4x4f::CopyTo(float* destination) const
{
    std::memcpy(destination, m_Data, sizeof(m_Data));
}

void Matrix4x4f::CopyTransposedTo(float* destination) const
{
    // Writes row after row, sixteen floats in all; destination must not be this matrix's own
    // storage.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            destination[c + r * 4] = Get(r, c);
}

bool Matrix4x4f::IsIdentity(float epsilon) const
{
    return CompareApproximately(*this, identity, epsilon);
}

// Each element of the 4x4 product is the chain t = a0*b0; t = fma(a1, b1, t); t = fma(a2, b2, t);
// t = fma(a3, b3, t). std::fma is exact, so the vector path (four rows at once, used where the
// processor has fused multiply-adds) and the scalar path give the same bits.
static inline __attribute__((always_inline)) void MultiplyMatricesScalar(const float* a, const float* b,
                                                                         float* out)
{
    // Elements of out are written while a and b are still being read, so out must overlap neither.
    for (int c = 0; c < 4; ++c)
    {
        const float* bc = b + c * 4;
        for (int r = 0; r < 4; ++r)
        {
            float t = a[r] * bc[0];
            t = std::fma(a[r + 4], bc[1], t);
            t = std::fma(a[r + 8], bc[2], t);
            t = std::fma(a[r + 12], bc[3], t);
            out[r + c * 4] = t;
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

// The target attribute enables the instructions for this function alone, so it may run only after
// ProcessorHasFma has answered true.
__attribute__((target("fma"))) static void MultiplyMatricesFma(const float* a, const float* b, float* out)
{
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    for (int c = 0; c < 4; ++c)
    {
        const float* bc = b + c * 4;
        // Each right-hand element is spread over all four lanes and weights one whole left column,
        // giving a full result column per pass. Unaligned loads and stores accept any float
        // pointer.
        __m128 t = _mm_mul_ps(a0, _mm_set1_ps(bc[0]));
        t = _mm_fmadd_ps(a1, _mm_set1_ps(bc[1]), t);
        t = _mm_fmadd_ps(a2, _mm_set1_ps(bc[2]), t);
        t = _mm_fmadd_ps(a3, _mm_set1_ps(bc[3]), t);
        _mm_storeu_ps(out + c * 4, t);
    }
}

static bool ProcessorHasFma()
{
    // The static local is initialised once, even with several threads calling, so later products
    // only read a stored flag.
    static const bool hasFma = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return hasFma;
}

static inline void MultiplyMatricesDispatch(const float* a, const float* b, float* out)
{
    if (ProcessorHasFma())
        MultiplyMatricesFma(a, b, out);
    else
        MultiplyMatricesScalar(a, b, out);
}
#else
static inline void MultiplyMatricesDispatch(const float* a, const float* b, float* out)
{
    MultiplyMatricesScalar(a, b, out);
}
#endif

void MultiplyMatrices4x4(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result)
{
    MultiplyMatricesDispatch(lhs->m_Data, rhs->m_Data, result->m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* result, int count)
{
    // Computes base x a[i] x b[i]. The first product is complete in temp before result[i] is
    // written, so result may be the same array as a.
    for (int i = 0; i < count; ++i)
    {
        float temp[16];
        MultiplyMatricesDispatch(base->m_Data, a[i].m_Data, temp);
        MultiplyMatricesDispatch(temp, b[i].m_Data, result[i].m_Data);
    }
}

// Exposed to the tests so both paths are checked on a processor that has fused multiply-adds.
void MultiplyMatrices4x4Scalar(const Matrix4x4f* lhs, const Matrix4x4f* rhs, Matrix4x4f* result)
{
    MultiplyMatricesScalar(lhs->m_Data, rhs->m_Data, result->m_Data);
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& result)
{
    // Both bottom rows are taken as (0, 0, 0, 1) without being read. Building in a local lets
    // result be either operand.
    Matrix4x4f out;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out.Get(r, c) =
                lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
    // The final term is the left translation, unscaled because the right matrix is taken to have 1
    // in its corner.
    for (int r = 0; r < 3; ++r)
        out.Get(r, 3) = lhs.Get(r, 0) * rhs.Get(0, 3) + lhs.Get(r, 1) * rhs.Get(1, 3) +
                        lhs.Get(r, 2) * rhs.Get(2, 3) + lhs.Get(r, 3);
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    result = out;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // Written as a negated <= so that a NaN difference counts as unequal; a plain > would let
        // it through.
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

float Determinant4x4(const Matrix4x4f& matrix)
{
    // The 24 signed products m(0,p0) m(1,p1) m(2,p2) m(3,p3) over the permutations p, summed in
    // double precision; even permutations are listed with sign +1.
    static const signed char kPermutations[24][5] = {
        {0, 1, 2, 3, 1},  {0, 1, 3, 2, -1}, {0, 2, 1, 3, -1}, {0, 2, 3, 1, 1},  {0, 3, 1, 2, 1},
        {0, 3, 2, 1, -1}, {1, 0, 2, 3, -1}, {1, 0, 3, 2, 1},  {1, 2, 0, 3, 1},  {1, 2, 3, 0, -1},
        {1, 3, 0, 2, -1}, {1, 3, 2, 0, 1},  {2, 0, 1, 3, 1},  {2, 0, 3, 1, -1}, {2, 1, 0, 3, -1},
        {2, 1, 3, 0, 1},  {2, 3, 0, 1, 1},  {2, 3, 1, 0, -1}, {3, 0, 1, 2, -1}, {3, 0, 2, 1, 1},
        {3, 1, 0, 2, 1},  {3, 1, 2, 0, -1}, {3, 2, 0, 1, -1}, {3, 2, 1, 0, 1},
    };
    // Products of large opposite sign can cancel, so the sum is rounded to float only at the end.
    double sum = 0.0;
    for (const signed char* p : kPermutations)
    {
        double product = (double)matrix.Get(0, p[0]) * (double)matrix.Get(1, p[1]) *
                         (double)matrix.Get(2, p[2]) * (double)matrix.Get(3, p[3]);
        sum += p[4] > 0 ? product : -product;
    }
    return (float)sum;
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count)
{
    // Strides are in bytes, which lets points sit inside larger vertex records. Copying through
    // memcpy puts no alignment demand on them, and a count of 0 or less does nothing.
    const char* source = reinterpret_cast<const char*>(in);
    char* destination = reinterpret_cast<char*>(out);
    for (int i = 0; i < count; ++i, source += inStride, destination += outStride)
    {
        Vector3f v;
        std::memcpy(&v, source, sizeof(v));
        Vector3f r = m.MultiplyVector3(v);
        std::memcpy(destination, &r, sizeof(r));
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, size_t inStride, Vector3f* out,
                        size_t outStride, int count)
{
    const char* source = reinterpret_cast<const char*>(in);
    char* destination = reinterpret_cast<char*>(out);
    for (int i = 0; i < count; ++i, source += inStride, destination += outStride)
    {
        // Each point is read in full before its result is stored, so in and out may be the same
        // array with equal strides.
        Vector3f v;
        std::memcpy(&v, source, sizeof(v));
        Vector3f r = m.MultiplyPoint3(v);
        std::memcpy(destination, &r, sizeof(r));
    }
}
