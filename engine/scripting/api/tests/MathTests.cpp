// The value-type subset: exact formulas, thresholds and hashes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
using namespace TorvoEngine;

// Checks the math value types against fixed numbers, mostly with exact float comparison, so a
// changed threshold or a reordered formula shows up. The cases centre on the borders: almost equal
// values, NaN, negative zero, very short vectors and indices just outside the range. Each test
// builds its own values and shares no state with the others.
TEST(Vector3Type, EqualityThresholdAndNaN)
{
    EXPECT_TRUE(Vector3::op_Equality(Vector3{0, 0, 0}, Vector3{0.000009f, 0, 0}));
    // The limit is strict: a distance of 0.000009 still counts as equal, 0.00001 no longer does.
    EXPECT_FALSE(Vector3::op_Equality(Vector3{0, 0, 0}, Vector3{0.00001f, 0, 0}));
    EXPECT_TRUE(Vector3::op_Inequality(Vector3{0, 0, 0}, Vector3{0.00001f, 0, 0}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 n{nan, 0, 0};
    EXPECT_FALSE(Vector3::op_Equality(n, n));
    // With NaN both operators give false, so inequality must not be written as the negation of
    // equality.
    EXPECT_FALSE(Vector3::op_Inequality(n, n));
    // Equals differs from the operator: NaN matches NaN, but the boxed type has to match too, and
    // null is never equal.
    EXPECT_TRUE(n.Equals(rt::BoxValue(n)));
    EXPECT_FALSE(n.Equals(rt::BoxValue(Quaternion{nan, 0, 0, 0})));
    EXPECT_FALSE(n.Equals(nullptr));
}

TEST(Vector3Type, HashNormalizeAndIndex)
{
    EXPECT_EQ((Vector3{0, 0, 0}).GetHashCode(), 0);
    // The hash uses the raw bits, so negative zero, with only its sign bit set, gives the smallest
    // int although it compares equal to zero.
    EXPECT_EQ((Vector3{-0.0f, 0, 0}).GetHashCode(), std::numeric_limits<int32_t>::min());
    // A length of 0.00001 is too short to normalize and yields the zero vector; (3, 0, 4) has
    // length 5 and gives 0.6 and 0.8.
    const Vector3 z1 = Vector3::Normalize(Vector3{0.00001f, 0, 0});
    EXPECT_EQ(z1.x, 0.0f);
    const Vector3 n = Vector3::Normalize(Vector3{3, 0, 4});
    EXPECT_EQ(n.x, 0.6f);
    EXPECT_EQ(n.z, 0.8f);
    // A NaN length also leads to the zero vector, so y is 0 and not NaN.
    EXPECT_EQ((Vector3{std::nanf(""), 1, 1}).get_normalized().y, 0.0f);
    EXPECT_THAT(apitest::Raised([] { Vector3{}.get_Item(3); }),
                testing::StartsWith("IndexOutOfRangeException"));
    EXPECT_THAT(apitest::Raised([] { Vector3{}.get_Item(-1); }),
                testing::StartsWith("IndexOutOfRangeException"));
    EXPECT_EQ(rt::StringToUtf8(Vector3{1, 2.5f, -3}.ToString()), "(1.0, 2.5, -3.0)");
}

TEST(QuaternionType, ProductOrderRotationAndMakePositive)
{
    const Quaternion a{0.1f, 0.2f, 0.3f, 0.9f};
    const Quaternion b{-0.4f, 0.1f, 0.2f, 0.8f};
    const Quaternion p = a * b;
    // Written term by term in a fixed order because float sums depend on it; swapping a and b
    // would flip the sign of the last two terms.
    EXPECT_EQ(p.x, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y);
    EXPECT_EQ(p.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    const Vector3 v{1.25f, -2.0f, 3.5f};
    const Vector3 same = Quaternion::get_identity() * v;
    EXPECT_EQ(same.x, v.x);
    EXPECT_EQ(same.y, v.y);
    EXPECT_EQ(same.z, v.z);
    // Adds 360 to clearly negative angles, so -90 becomes 270, but leaves -0.001 alone as close
    // enough to zero.
    const Vector3 mp = Quaternion::Internal_MakePositive(Vector3{-90.0f, -0.01f, -0.001f});
    EXPECT_EQ(mp.x, 270.0f);
    EXPECT_FLOAT_EQ(mp.y, 359.99f);
    EXPECT_EQ(mp.z, -0.001f);
    // The upper limit sits just below 360: 359.999 wraps to about -0.001 and 400 to 40.
    const Vector3 mp2 = Quaternion::Internal_MakePositive(Vector3{359.999f, 400.0f, 0.0f});
    EXPECT_NEAR(mp2.x, -0.001f, 1e-5f);
    EXPECT_EQ(mp2.y, 40.0f);
    const Quaternion neg{-a.x, -a.y, -a.z, -a.w};
    EXPECT_FALSE(Quaternion::op_Inequality(Quaternion::get_identity(), Quaternion::get_identity()));
    // Negating all four components gives the same rotation, yet the operator reports a difference
    // because the dot product is negative.
    EXPECT_TRUE(Quaternion::op_Inequality(a, neg));
    // Angle ignores that sign, so the identity and its negation are 0 apart.
    EXPECT_EQ(Quaternion::Angle(Quaternion::get_identity(), Quaternion{0, 0, 0, -1}), 0.0f);
    EXPECT_EQ(Quaternion::Angle(Quaternion{std::nanf(""), 0, 0, 1}, Quaternion::get_identity()), 0.0f);
}

TEST(MatrixColorRect, IndexEqualityAndHashes)
{
    const Matrix4x4 id = Matrix4x4::get_identity();
    // Row 3, column 3 and flat index 15 name the same element, the last valid one.
    EXPECT_EQ(id.get_Item(3, 3), 1.0f);
    EXPECT_EQ(id.get_Item(15), 1.0f);
    EXPECT_THAT(apitest::Raised([&] { id.get_Item(16); }), testing::StartsWith("IndexOutOfRangeException"));
    EXPECT_THAT(apitest::Raised([&] { id.get_Item(-1); }), testing::StartsWith("IndexOutOfRangeException"));
    Matrix4x4 t = id;
    // Acts as an x translation of 5: the point's 1 becomes 6, and applying the matrix twice adds
    // up to 10.
    t.e03 = 5.0f;
    const Vector3 moved = t.MultiplyPoint3x4(Vector3{1, 1, 1});
    EXPECT_EQ(moved.x, 6.0f);
    const Matrix4x4 tt = t * t;
    EXPECT_EQ(tt.e03, 10.0f);

    // Colours compare with a tolerance, here a difference of about 0.000004, while rectangles
    // compare exactly and differ at 0.000001.
    EXPECT_TRUE(Color::op_Equality(Color{1, 0, 0, 1}, Color{1, 0, 0, 0.999996f}));
    EXPECT_FALSE(Rect::op_Equality(Rect{0, 0, 1, 1}, Rect{0.000001f, 0, 1, 1}));
    // Swapping y and width must change the hash, so fields count by position.
    EXPECT_NE((Rect{1, 2, 3, 4}).GetHashCode(), (Rect{1, 3, 2, 4}).GetHashCode());
    // The third field is a width, so the right edge is 1 + 3 = 4.
    EXPECT_EQ((Rect{1, 2, 3, 4}).get_xMax(), 4.0f);
}
} // namespace
