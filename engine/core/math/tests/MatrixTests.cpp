/*
 * Checks the 3x3 and 4x4 matrix types: storage layout, construction, projections, products,
 * inversion, scale classification, determinants, point transforms and rotation building. Expected
 * elements are listed in storage order, column by column, while FromRows takes matrices as they
 * are read on paper. Outputs are often pre-filled with an odd value, so an element that a setter
 * forgets is noticed. Product tests compare exact bits, since the order and fusing of the
 * operations are part of the result; tolerances appear where rounding is expected.
 */
#include "engine/core/math/Matrix3x3.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/internal/MatrixProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>

namespace
{
// Goes through Get(r, c), so the literal can be written row by row although the storage is by
// column.
Matrix4x4f FromRows(const float (&rows)[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

// Used to give outputs a known wrong content before a call, and with 0 to build the zero matrix.
Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = value;
    return m;
}

// Accepts minus zero as zero; a NaN element makes it return false.
bool IsAllZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0f)
            return false;
    return true;
}

// The 16 values are in memory order, so each group of four in a list is a column and not a row.
// The comparison is exact, apart from treating the two zeros as equal.
void ExpectElements(const float (&expected)[16], const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m[i]) << "element " << i;
}

// Rotation, translation and unequal scale together, so a mix-up of axes or of rows and columns
// changes the result. The scale product 2 * 0.5 * 3 is not zero, which keeps the matrix
// invertible.
Matrix4x4f SampleTRS()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, -2, 3), Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f)), Vector3f(2, 0.5f, 3));
    return m;
}
} // namespace

TEST(Matrix4x4Layout, ColumnMajorWithTranslationIn12To14)
{
    // Other tests compare whole matrices with memcmp over 64 bytes, which relies on this size and
    // on there being no extra members.
    static_assert(sizeof(Matrix4x4f) == 64 && sizeof(Matrix3x3f) == 36);
    static_assert(std::is_trivially_copyable_v<Matrix4x4f>);

    Matrix4x4f m = Filled(9);
    m.SetTranslate(Vector3f(1, 2, 3));
    ExpectElements({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}, m);
    EXPECT_EQ(1.0f, m.Get(0, 3));
    // Row 1 of column 2 lies at index 2 * 4 + 1 = 9.
    EXPECT_EQ(&m.Get(1, 2), &m.m_Data[9]);
    EXPECT_TRUE(Matrix4x4f::identity.IsIdentity(0.0f));
}

TEST(Matrix4x4Construction, Table)
{
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9), p(10, 11, 12);
    // The matrix is refilled with 9 before each setter, so nothing left by the previous one can
    // satisfy the next check.
    Matrix4x4f m = Filled(9);
    m.SetScale(Vector3f(2, 3, 4));
    ExpectElements({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}, m);

    m = Filled(9);
    m.SetBasis(x, y, z);
    ExpectElements({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}, m);

    m = Filled(9);
    // Here the vectors become rows: x = (1, 2, 3) lands in elements 0, 4 and 8.
    m.SetBasisTransposed(x, y, z);
    ExpectElements({1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 1}, m);

    m = Filled(9);
    m.SetPositionAndOrthoNormalBasis(p, x, y, z);
    ExpectElements({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}, m);

    Matrix3x3f m3;
    m3.SetAxes(x, y, z);
    m = Filled(9);
    m.SetFromMatrix3x3(m3);
    ExpectElements({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1}, m);
    // Going back from 4x4 to 3x3 has to skip the fourth element of each column, not copy nine
    // floats in a row.
    Matrix3x3f back(m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], back[i]);
}

TEST(Matrix4x4Construction, TRSAndInverse)
{
    const Vector3f p(1, -2, 3), s(2, 0.5f, 3);
    const Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.9f));
    Matrix4x4f tr, trs, rotation;
    tr.SetTR(p, q);
    trs.SetTRS(p, q, s);
    QuaternionToMatrix(q, rotation);
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(rotation.Get(r, c), tr.Get(r, c));
            // Each column is multiplied by its own scale component, which means that the scale
            // applies before the rotation. The comparison is exact, so the scaled elements must
            // come from the same rotation elements as those of QuaternionToMatrix.
            EXPECT_EQ(rotation.Get(r, c) * s[c], trs.Get(r, c));
        }
        EXPECT_EQ(p[r], tr.Get(r, 3));
        EXPECT_EQ(p[r], trs.Get(r, 3));
    }
    EXPECT_EQ(Vector4f(0, 0, 0, 1), trs.GetRow(3));

    Matrix4x4f inverse, product;
    // Takes only position and rotation, so it is the inverse of tr and not of trs.
    inverse.SetTRInverse(p, q);
    MultiplyMatrices4x4(&tr, &inverse, &product);
    EXPECT_TRUE(product.IsIdentity(1e-6f));
}

TEST(Matrix4x4InPlace, ScaleTranslateTranspose)
{
    // The bottom row is deliberately not (0, 0, 0, 1), so an operation that handles only the upper
    // three rows fails.
    Matrix4x4f m = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    Matrix4x4f scaled = m;
    scaled.Scale(Vector3f(2, 3, 4));
    // All four rows of columns 0 to 2 are scaled; column 3 is kept.
    EXPECT_EQ(Vector4f(2, 10, 18, 26), scaled.GetColumn(0));
    EXPECT_EQ(Vector4f(6, 18, 30, 42), scaled.GetColumn(1));
    EXPECT_EQ(Vector4f(12, 28, 44, 60), scaled.GetColumn(2));
    EXPECT_EQ(m.GetColumn(3), scaled.GetColumn(3));

    Matrix4x4f translated = m;
    translated.Translate(Vector3f(1, -1, 2));
    // Column 3 += column 0 - column 1 + 2 * column 2, in all four rows.
    EXPECT_EQ(Vector4f(4 + 1 - 2 + 6, 8 + 5 - 6 + 14, 12 + 9 - 10 + 22, 16 + 13 - 14 + 30),
              translated.GetColumn(3));

    Matrix4x4f transposed = m;
    transposed.Transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(r, c), transposed.Get(c, r));

    float copy[16], copyTransposed[16];
    m.CopyTo(copy);
    // Yields row-major data, the same 16 floats as the storage of the transposed matrix.
    m.CopyTransposedTo(copyTransposed);
    EXPECT_EQ(0, std::memcmp(copy, m.m_Data, sizeof(copy)));
    EXPECT_EQ(0, std::memcmp(copyTransposed, transposed.m_Data, sizeof(copy)));
}

TEST(Matrix4x4Projection, Ortho)
{
    Matrix4x4f m = Filled(9);
    // The arguments are left, right, bottom, top, near, far. The scales are 2 / 8, 2 / 4 and -2 /
    // 8; the offsets are -(6 - 2) / 8, -(3 - 1) / 4 and -(9 + 1) / 8.
    m.SetOrtho(-2, 6, -1, 3, 1, 9);
    ExpectElements({0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.25f, 0, -0.5f, -0.5f, -1.25f, 1}, m);
}

TEST(Matrix4x4Projection, FrustumTakesTopBeforeBottom)
{
    Matrix4x4f m = Filled(9);
    // Top is the third argument and bottom the fourth, unlike in SetOrtho. With the two exchanged,
    // (1,1) would be -1.
    m.SetFrustum(-1, 1, 1, -1, 1, 10);
    EXPECT_EQ(1.0f, m.Get(1, 1));
    EXPECT_EQ(1.0f, m.Get(0, 0));
    EXPECT_EQ(0.0f, m.Get(0, 2));
    EXPECT_EQ(0.0f, m.Get(1, 2));
    EXPECT_EQ(-11.0f / 9.0f, m.Get(2, 2));
    EXPECT_EQ(-20.0f / 9.0f, m.Get(2, 3));
    EXPECT_EQ(-1.0f, m.Get(3, 2));
    EXPECT_EQ(0.0f, m.Get(3, 3));

    // Asymmetric: (0,2) and (1,2) carry the offsets.
    m.SetFrustum(0, 2, 3, 1, 2, 4);
    EXPECT_EQ(2.0f, m.Get(0, 0));
    EXPECT_EQ(1.0f, m.Get(0, 2));
    EXPECT_EQ(2.0f, m.Get(1, 1));
    EXPECT_EQ(2.0f, m.Get(1, 2));
    EXPECT_EQ(-3.0f, m.Get(2, 2));
    EXPECT_EQ(-8.0f, m.Get(2, 3));
}

TEST(Matrix4x4Projection, PerspectiveTakesDegrees)
{
    Matrix4x4f m = Filled(9);
    m.SetPerspective(90.0f, 2.0f, 1.0f, 3.0f);
    // tan(45 degrees) is 1 up to rounding of the single-precision pi.
    EXPECT_NEAR(1.0f, m.Get(1, 1), 1e-6f);
    // The aspect ratio divides only the horizontal scale. The depth terms for near 1 and far 3 are
    // -(3 + 1) / 2 = -2 and -2 * 3 * 1 / 2 = -3.
    EXPECT_EQ(m.Get(1, 1) / 2.0f, m.Get(0, 0));
    EXPECT_EQ(-2.0f, m.Get(2, 2));
    EXPECT_EQ(-3.0f, m.Get(2, 3));
    EXPECT_EQ(-1.0f, m.Get(3, 2));
    EXPECT_EQ(0.0f, m.Get(3, 3));
    EXPECT_EQ(0.0f, m.Get(0, 2));

    Matrix4x4f cotan = Filled(9);
    cotan.SetPerspectiveCotan(m.Get(1, 1), 1.0f, 3.0f);
    // SetPerspectiveCotan takes no aspect ratio and uses the cotangent for both axes, so the
    // aspect is removed from m before the comparison.
    m.Get(0, 0) = m.Get(1, 1);
    ExpectElements({m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13],
                    m[14], m[15]},
                   cotan);
}

TEST(Matrix4x4Projection, AdjustDepthRange)
{
    // A perspective projection is rebuilt as the frustum scaled to the new near plane.
    Matrix4x4f m;
    m.SetFrustum(-1, 3, 2, -1, 1, 10);
    // The arguments are the old near plane, the new near plane and the new far plane. Moving near
    // from 1 to 2 doubles the four side planes, which keeps the view angles.
    m.AdjustDepthRange(1, 2, 20);
    Matrix4x4f expected;
    expected.SetFrustum(-2, 6, 4, -2, 2, 20);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected[i], m[i]) << i;

    // An orthographic projection changes only (2,2) and (2,3).
    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 1, 9);
    Matrix4x4f adjusted = ortho;
    adjusted.AdjustDepthRange(1, 2, 6);
    for (int i = 0; i < 16; ++i)
    {
        if (i == 10 || i == 14)
            continue;
        EXPECT_EQ(ortho[i], adjusted[i]) << i;
    }
    // For near 2 and far 6 the terms are -2 / (6 - 2) = -0.5 and -(6 + 2) / (6 - 2) = -2.
    EXPECT_EQ(-0.5f, adjusted.Get(2, 2));
    EXPECT_EQ(-2.0f, adjusted.Get(2, 3));
}

TEST(Matrix4x4Product, FusedMultiplyAddChain)
{
    // x * x needs more than 24 bits: with a fused multiply-add the rounding error of the first
    // product survives, without it the element would be exactly 0.
    const float x = 1.0f + 1.0f / 4096.0f;
    // The exact square is 1 + 2^-11 + 2^-24. The last term does not fit in a float, so p is 1 +
    // 2^-11 and the lost part is 2^-24.
    const float p = x * x;
    Matrix4x4f a = FromRows({{1, x, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    Matrix4x4f b = FromRows({{-p, 0, 0, 0}, {x, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    Matrix4x4f r;
    MultiplyMatrices4x4(&a, &b, &r);
    // The first step gives -p; the fused step then adds the exact x * x, which leaves 2^-24.
    EXPECT_EQ(std::ldexp(1.0f, -24), r.Get(0, 0));

    // The chain starts with the rounded product of column 0 and row 0, so the order matters: the
    // reverse chain would give 2^-24 here.
    Matrix4x4f c = FromRows({{x, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    Matrix4x4f d = FromRows({{x, 0, 0, 0}, {-p, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    MultiplyMatrices4x4(&c, &d, &r);
    // Here x * x comes first and is rounded to p, so adding -p gives exactly zero.
    EXPECT_EQ(0.0f, r.Get(0, 0));

    // General values against a column-by-column product with the same chain.
    Matrix4x4f lhs = SampleTRS(), rhs;
    rhs.SetPerspective(60, 1.5f, 0.3f, 100);
    MultiplyMatrices4x4(&lhs, &rhs, &r);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            // Only the first product is rounded by itself; the three fused steps follow in the
            // order of the inner index. Changing this order or using plain additions can change
            // the last bit, which the exact comparison would report.
            float t = lhs.Get(row, 0) * rhs.Get(0, col);
            t = std::fma(lhs.Get(row, 1), rhs.Get(1, col), t);
            t = std::fma(lhs.Get(row, 2), rhs.Get(2, col), t);
            t = std::fma(lhs.Get(row, 3), rhs.Get(3, col), t);
            EXPECT_EQ(t, r.Get(row, col));
        }
}

TEST(Matrix4x4Product, VectorAndScalarPathsGiveTheSameBits)
{
    // The fixed seed repeats the same sequence in each run, so a failing iteration number can be
    // reproduced.
    std::mt19937 rng(12345u);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    for (int iteration = 0; iteration < 2000; ++iteration)
    {
        Matrix4x4f a, b, fast, scalar;
        for (int i = 0; i < 16; ++i)
        {
            a.m_Data[i] = value(rng);
            // Odd iterations shrink b by a thousand, which also covers products of a different
            // magnitude.
            b.m_Data[i] = value(rng) * (iteration % 2 == 0 ? 1.0f : 1e-3f);
        }
        MultiplyMatrices4x4(&a, &b, &fast);
        MultiplyMatrices4x4Scalar(&a, &b, &scalar);
        // Comparing bytes also tells minus zero from zero, which a float comparison would not.
        ASSERT_EQ(0, std::memcmp(fast.m_Data, scalar.m_Data, 64)) << iteration;
    }
}

TEST(Matrix4x4Product, InPlaceArrayAndAffine)
{
    Matrix4x4f a = SampleTRS(), b, expected;
    b.SetPerspective(45, 1, 1, 50);
    MultiplyMatrices4x4(&a, &b, &expected);
    Matrix4x4f inPlace = a;
    // The argument is the right-hand factor: the object becomes object x b.
    inPlace.Multiply(b);
    EXPECT_EQ(0, std::memcmp(expected.m_Data, inPlace.m_Data, 64));

    // Multiplying by itself goes through a temporary.
    MultiplyMatrices4x4(&a, &a, &expected);
    inPlace = a;
    inPlace.Multiply(inPlace);
    EXPECT_EQ(0, std::memcmp(expected.m_Data, inPlace.m_Data, 64));

    // (base x a[i]) x b[i].
    Matrix4x4f base = b, as[2] = {a, b}, bs[2] = {b, a}, results[2];
    MultiplyMatrixArrayWithBase4x4(&base, as, bs, results, 2);
    for (int i = 0; i < 2; ++i)
    {
        Matrix4x4f t, e;
        MultiplyMatrices4x4(&base, &as[i], &t);
        MultiplyMatrices4x4(&t, &bs[i], &e);
        EXPECT_EQ(0, std::memcmp(e.m_Data, results[i].m_Data, 64)) << i;
    }

    // The affine product ignores the bottom rows of its inputs.
    Matrix4x4f l = FromRows({{1, 2, 0, 1}, {0, 1, 0, 2}, {0, 0, 2, 3}, {5, 5, 5, 5}});
    Matrix4x4f r = FromRows({{0, 1, 0, 4}, {1, 0, 0, 5}, {0, 0, 1, 6}, {7, 7, 7, 7}});
    Matrix4x4f affine;
    MultiplyMatrices3x4(l, r, affine);
    ExpectElements({2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 4 + 10 + 1, 5 + 2, 12 + 3, 1}, affine);
}

TEST(Matrix4x4InvertFull, Table)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        bool invertible;
    };
    Matrix4x4f perspective;
    perspective.SetPerspective(70, 1.3f, 0.5f, 200);
    // The regular cases include a zero pivot, where elimination without a row exchange would
    // divide by zero. The singular ones fail for different reasons: an empty column, two equal
    // rows and a matrix of zeros.
    const Case cases[] = {
        {"trs", SampleTRS(), true},
        {"perspective", perspective, true},
        {"zero at (0,0) needs a row swap", FromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}),
         true},
        {"general", FromRows({{2, -1, 0, 3}, {1, 3, -2, 0}, {0, 1, 4, -1}, {1, 0, 1, 2}}), true},
        {"zero column", FromRows({{1, 0, 0, 1}, {2, 0, 1, 0}, {3, 0, 4, 1}, {0, 0, 0, 1}}), false},
        {"equal rows", FromRows({{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 0, 1}}), false},
        {"zero", Filled(0), false},
    };
    for (const Case& c : cases)
    {
        // Starts as fives, so the zeros expected after a failure must have been written by
        // InvertFull itself.
        Matrix4x4f inverse = Filled(5);
        EXPECT_EQ(c.invertible, c.m.InvertFull(inverse)) << c.name;
        if (!c.invertible)
        {
            EXPECT_TRUE(IsAllZero(inverse)) << c.name;
            continue;
        }
        Matrix4x4f product;
        MultiplyMatrices4x4(&c.m, &inverse, &product);
        EXPECT_TRUE(product.IsIdentity(1e-5f)) << c.name;
    }

    // Exact for a diagonal; input and output may be the same matrix.
    Matrix4x4f d;
    d.SetScale(Vector3f(2, 4, 8));
    EXPECT_TRUE(d.InvertFull(d));
    // The powers of two have exact reciprocals, so no tolerance is needed.
    ExpectElements({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1}, d);

    Matrix4x4f singular = FromRows({{1, 0, 0, 1}, {2, 0, 1, 0}, {3, 0, 4, 1}, {0, 0, 0, 1}});
    // A failure in place overwrites the input too, so a caller who still needs the matrix has to
    // invert into another one.
    EXPECT_FALSE(singular.InvertFull(singular));
    EXPECT_TRUE(IsAllZero(singular));

    // 3x3 inversion goes through the 4x4 one; a singular matrix becomes all zeros.
    Matrix3x3f m3;
    // The second axis is twice the first, which makes the determinant zero.
    m3.SetAxes(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 0, 1));
    EXPECT_FALSE(m3.Invert());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.0f, m3[i]);
    // The failed Invert above zeroed the matrix, so the axes are set again to test InvertTranspose
    // on its own.
    m3.SetAxes(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 0, 1));
    EXPECT_FALSE(m3.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(0.0f, m3[i]);

    // The inverse transpose of a rotation is the rotation itself.
    Matrix3x3f rotation, inverseTranspose;
    rotation.SetAxisAngle(Normalize(Vector3f(1, 1, 0)), 0.8f);
    inverseTranspose = rotation;
    EXPECT_TRUE(inverseTranspose.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rotation[i], inverseTranspose[i], 1e-6f);
    // Scaling the columns scales the rows of the inverse.
    Matrix3x3f scaled;
    scaled.SetIdentity();
    scaled.Scale(Vector3f(2, 4, 0.5f));
    EXPECT_TRUE(scaled.Invert());
    EXPECT_EQ(0.5f, scaled.Get(0, 0));
    EXPECT_EQ(0.25f, scaled.Get(1, 1));
    EXPECT_EQ(2.0f, scaled.Get(2, 2));
}

TEST(Matrix4x4InvertGeneral3D, ThresholdIsOnTheSquaredDeterminant)
{
    Matrix4x4f m;
    // The limit applies to the square, so a determinant has to exceed roughly 3.2e-13 in
    // magnitude. These two scales lie just on either side of it.
    m.SetScale(Vector3f(3e-13f, 1, 1)); // det^2 = 9e-26 < 1e-25
    Matrix4x4f out = Filled(5);
    EXPECT_FALSE(m.InvertGeneral3D(out));
    EXPECT_TRUE(IsAllZero(out));

    m.SetScale(Vector3f(1e-12f, 1, 1)); // det^2 = 1e-24
    EXPECT_TRUE(m.InvertGeneral3D(out));
    EXPECT_FLOAT_EQ(1e12f, out.Get(0, 0));

    // Negative determinants count by their square too.
    m.SetScale(Vector3f(-1, 2, 0.5f));
    EXPECT_TRUE(m.InvertGeneral3D(out));
    // The determinant is -1 * 2 * 0.5 = -1, and its sign must survive into the inverse although
    // the test uses the square.
    EXPECT_EQ(-1.0f, out.Get(0, 0));
}

TEST(Matrix4x4InvertGeneral3D, InvertsAffineMatrices)
{
    Matrix4x4f t;
    t.SetTranslate(Vector3f(1, 2, 3));
    Matrix4x4f out;
    EXPECT_TRUE(t.InvertGeneral3D(out));
    ExpectElements({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1}, out);

    Matrix4x4f m = SampleTRS();
    Matrix4x4f full, affine = m;
    EXPECT_TRUE(m.InvertFull(full));
    EXPECT_TRUE(affine.InvertGeneral3D(affine)); // in place
    // For an affine matrix both inversions must agree within the tolerance. The affine one also
    // has to leave the bottom row exactly (0, 0, 0, 1).
    EXPECT_TRUE(CompareApproximately(full, affine, 1e-5f));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), affine.GetRow(3));
}

TEST(Matrix4x4ClassifyScale, Table)
{
    Matrix4x4f rotation;
    // The translation has to be ignored; only the lengths of the three axes count.
    rotation.SetTR(Vector3f(4, 5, 6), Normalize(Quaternionf(0.3f, 0.1f, -0.5f, 0.7f)));
    Matrix4x4f uniform, nonUniform, zeroAxis, slightlyScaled;
    uniform.SetScale(Vector3f(2, 2, 2));
    nonUniform.SetScale(Vector3f(1, 2, 1));
    zeroAxis.SetScale(Vector3f(1, 0, 1));
    // 1.000004 squared is about 1.000008, so the axis still counts as unscaled at a tolerance of
    // 1e-5.
    slightlyScaled.SetScale(Vector3f(1.000004f, 1, 1)); // squared length within 1 + 1e-5
    struct Case
    {
        const Matrix4x4f* m;
        ScaleKind expected;
    };
    const Case cases[] = {{&rotation, kNoScale},           {&Matrix4x4f::identity, kNoScale},
                          {&slightlyScaled, kNoScale},     {&uniform, kUniformScale},
                          {&nonUniform, kNonUniformScale}, {&zeroAxis, kNonUniformScale}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.m->ClassifyScale(1e-5f));

    EXPECT_EQ(2.0f, uniform.GetAxisXLength());
    Matrix4x4f zero = Filled(0);
    // Three axes of length zero are equal, yet they are reported as non-uniform and not as a
    // uniform scale.
    EXPECT_EQ(kNonUniformScale, zero.ClassifyScale(1e-5f));
}

TEST(Matrix4x4Functions, DeterminantCompareAndPointTransforms)
{
    EXPECT_EQ(1.0f, Determinant4x4(Matrix4x4f::identity));
    // Exchanging two rows of the identity flips the sign.
    EXPECT_EQ(-1.0f, Determinant4x4(FromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}})));
    EXPECT_EQ(28.0f, Determinant4x4(FromRows({{2, -1, 0, 3}, {1, 3, -2, 0}, {0, 1, 4, -1}, {1, 0, 1, 2}})));
    EXPECT_EQ(0.0f, Determinant4x4(FromRows({{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 0, 1}})));
    // Products formed in double precision: in floats 1e20 * 1e20 would overflow.
    Matrix4x4f large;
    large.SetScale(Vector3f(1e20f, 1e20f, 1e-20f));
    // The full determinant is 1e20 * 1e20 * 1e-20 * 1e-20 = 1, although partial products lie
    // outside the float range.
    large.Get(3, 3) = 1e-20f;
    EXPECT_FLOAT_EQ(1.0f, Determinant4x4(large));

    Matrix4x4f a = SampleTRS(), b = SampleTRS();
    EXPECT_TRUE(CompareApproximately(a, b, 0.0f));
    b.Get(2, 1) += 1e-4f;
    EXPECT_FALSE(CompareApproximately(a, b, 1e-5f));
    EXPECT_TRUE(CompareApproximately(a, b, 2e-4f));

    // Interleaved vertices: a position followed by one more float.
    struct Vertex
    {
        Vector3f position;
        float extra;
    };
    Vertex in[3] = {{Vector3f(1, 0, 0), 7}, {Vector3f(0, 1, 0), 7}, {Vector3f(1, 2, 3), 7}};
    Vertex out[3] = {{Vector3f(0, 0, 0), 8}, {Vector3f(0, 0, 0), 8}, {Vector3f(0, 0, 0), 8}};
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), Quaternionf(0, 0, 0, 1), Vector3f(2, 3, 4));
    // Strides are given in bytes. The point (1, 2, 3) becomes (2 + 10, 6 + 20, 12 + 30) = (12, 26,
    // 42).
    TransformPoints3x4(m, &in[0].position, sizeof(Vertex), &out[0].position, sizeof(Vertex), 3);
    EXPECT_EQ(Vector3f(12, 20, 30), out[0].position);
    EXPECT_EQ(Vector3f(10, 23, 30), out[1].position);
    EXPECT_EQ(Vector3f(12, 26, 42), out[2].position);
    // The output's own 8 must remain: the call writes only the three position floats and does not
    // copy the input's 7.
    EXPECT_EQ(8.0f, out[2].extra);
    // The 3x3 form leaves out the translation, so the same point gives (2, 6, 12).
    TransformPoints3x3(m, &in[0].position, sizeof(Vertex), &out[0].position, sizeof(Vertex), 3);
    EXPECT_EQ(Vector3f(2, 6, 12), out[2].position);

    Vector3f packed[2] = {Vector3f(1, 1, 1), Vector3f(-1, 0, 2)};
    Vector3f packedOut[2];
    // The overload without strides expects tightly packed vectors.
    TransformPoints3x3(m, packed, packedOut, 2);
    EXPECT_EQ(Vector3f(2, 3, 4), packedOut[0]);
    EXPECT_EQ(Vector3f(-2, 0, 8), packedOut[1]);

    // Perspective division with a near-zero w gives (0, 0, 0).
    Matrix4x4f projection;
    projection.SetPerspective(90, 1, 1, 10);
    Vector3f clip;
    EXPECT_TRUE(projection.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), clip));
    // A point on the near plane has w = 1 and maps to depth -1. The next point has z = 0 and
    // therefore w = 0, so the division is refused and the call returns false.
    EXPECT_FLOAT_EQ(-1.0f, clip.z);
    EXPECT_FALSE(projection.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), clip));
    EXPECT_EQ(Vector3f(0, 0, 0), clip);
}

TEST(Matrix3x3Rotations, AxisAngleEulerFromToAndLookRotation)
{
    Matrix3x3f m;
    m.SetAxisAngle(Vector3f::zAxis, 1.5707964f);
    EXPECT_TRUE(CompareApproximately(Vector3f::yAxis, m.MultiplyVector3(Vector3f::xAxis), 1e-6f));

    // Euler order ZXY: with only X set, y goes to (0, cos, sin).
    m.EulerToMatrix(Vector3f(0.5f, 0, 0));
    EXPECT_EQ(Vector3f(0, std::cos(0.5f), std::sin(0.5f)), m.MultiplyVector3(Vector3f::yAxis));
    EXPECT_EQ(-std::sin(0.5f), m.Get(1, 2));

    // Opposite vectors: symmetric half turn; equal vectors: identity.
    m.FromToRotationMatrix(Vector3f(0, 0, 1), Vector3f(0, 0, -1));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.Get(r, c), m.Get(c, r));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, -1), m.MultiplyVector3(Vector3f(0, 0, 1)), 1e-6f));
    m.FromToRotationMatrix(Vector3f(0, 1, 0), Vector3f(0, 1, 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i % 4 == 0 ? 1.0f : 0.0f, m[i]);
    // A dot product within 1 - 1e-6 of 1 still counts as equal.
    m.FromToRotationMatrix(Vector3f(1, 0, 0), Normalize(Vector3f(1, 0.001f, 0)));
    EXPECT_EQ(1.0f, m.Get(0, 0));
    EXPECT_EQ(0.0f, m.Get(1, 0));

    // Look rotation: columns x, y, z.
    EXPECT_TRUE(m.LookRotationToMatrix(Vector3f(0, 0, -2), Vector3f(0, 1, 0)));
    EXPECT_EQ(Vector3f(-1, 0, 0), m.GetColumn(0));
    EXPECT_EQ(Vector3f(0, 1, 0), m.GetColumn(1));
    EXPECT_EQ(Vector3f(0, 0, -1), m.GetColumn(2));
    // Failures write the identity.
    m.SetZero();
    EXPECT_FALSE(m.LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0)));
    EXPECT_EQ(1.0f, m.Get(2, 2));
    m.SetZero();
    // Forward is parallel to up, so their cross product is zero and no x axis can be formed.
    EXPECT_FALSE(m.LookRotationToMatrix(Vector3f(0, 2, 0), Vector3f(0, 1, 0)));
    EXPECT_EQ(1.0f, m.Get(0, 0));
    EXPECT_EQ(0.0f, m.Get(0, 1));
}
