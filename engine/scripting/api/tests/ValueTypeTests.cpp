// The value types and scalar math, case tables compared bit for bit (float bit patterns), and the
// script-side members that reach internal calls (addresses of stack copies, zero-filled results).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Physics2D.h"
#include "engine/scripting/api/platform/Networking.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Reinterprets the float's 32 bits as an integer, so +0 and -0 count as different and a NaN equals
// a NaN with the same bits. A plain float comparison gets both of these the other way round.
uint32_t Bits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// The operands are evaluated once for the comparison and, if it fails, once more for the message.
// A SmoothDamp call passed here would then advance its velocity twice, so the printed number can
// differ from the one that was compared.
#define EXPECT_BITS(actual, expected)                                                                        \
    EXPECT_EQ(Bits(actual), Bits(expected)) << (actual) << " vs " << (expected)

// Compares per component by bits, which lets a test expect a NaN component or tell -0 from 0. The
// second argument is the expected vector.
void ExpectVec(Vector3 a, Vector3 e)
{
    EXPECT_BITS(a.x, e.x);
    EXPECT_BITS(a.y, e.y);
    EXPECT_BITS(a.z, e.z);
}

std::string Text(rt::String* s)
{
    return rt::StringToUtf8(s);
}

// --- Mathf ---------------------------------------------------------------------------------------------

TEST(MathfScalar, CasesBitForBit)
{
    // The `actual` values are computed while the table is being built, so all the calls have run
    // before the first comparison. `what` is then the only link from a failure back to its call.
    struct Case
    {
        const char* what;
        float actual;
        float expected;
    };
    // Halves round to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2. With reversed
    // limits Clamp tests the lower one first, so 0 becomes 3 while 5 passes that test and is cut
    // to 1. LerpAngle takes the short way and does not wrap its result: from 350 to 10 is +20,
    // half of it gives 360. PingPong(4, 3) has passed the top by 1 and is back at 2. A negative
    // MoveTowards step moves away from the target.
    const Case cases[] = {
        {"Round(0.5)", Mathf::Round(0.5f), 0.0f},
        {"Round(1.5)", Mathf::Round(1.5f), 2.0f},
        {"Round(2.5)", Mathf::Round(2.5f), 2.0f},
        {"Round(-1.5)", Mathf::Round(-1.5f), -2.0f},
        {"Round(-2.6)", Mathf::Round(-2.6f), -3.0f},
        {"Sign(0)", Mathf::Sign(0.0f), 1.0f},
        {"Sign(-0)", Mathf::Sign(-0.0f), 1.0f},
        {"Sign(NaN)", Mathf::Sign(kNaN), 1.0f},
        {"Sign(-3)", Mathf::Sign(-3.0f), -1.0f},
        {"Clamp01(-0)", Mathf::Clamp01(-0.0f), -0.0f},
        {"Clamp01(2)", Mathf::Clamp01(2.0f), 1.0f},
        {"Clamp(5, 3, 1)", Mathf::Clamp(5.0f, 3.0f, 1.0f), 1.0f},
        {"Clamp(0, 3, 1)", Mathf::Clamp(0.0f, 3.0f, 1.0f), 3.0f},
        {"Min(NaN, 1)", Mathf::Min(kNaN, 1.0f), 1.0f},
        {"Max(1, 2)", Mathf::Max(1.0f, 2.0f), 2.0f},
        {"LerpAngle(350, 10, 0.5)", Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f},
        {"LerpAngle(10, 350, 0.5)", Mathf::LerpAngle(10.0f, 350.0f, 0.5f), 0.0f},
        {"Repeat(-1, 3)", Mathf::Repeat(-1.0f, 3.0f), 2.0f},
        {"PingPong(4, 3)", Mathf::PingPong(4.0f, 3.0f), 2.0f},
        {"InverseLerp(5, 5, 7)", Mathf::InverseLerp(5.0f, 5.0f, 7.0f), 0.0f},
        {"InverseLerp(0, 10, 15)", Mathf::InverseLerp(0.0f, 10.0f, 15.0f), 1.0f},
        {"MoveTowards(0, 10, 20)", Mathf::MoveTowards(0.0f, 10.0f, 20.0f), 10.0f},
        {"MoveTowards(0, 10, -1)", Mathf::MoveTowards(0.0f, 10.0f, -1.0f), -1.0f},
        {"Lerp(0, 10, 2)", Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f},
        {"SmoothStep(0, 1, 0.5)", Mathf::SmoothStep(0.0f, 1.0f, 0.5f), 0.5f},
        {"Log(8, 2)", Mathf::Log(8.0f, 2.0f), 3.0f},
        {"Log(1, 2) is +0", Mathf::Log(1.0f, 2.0f), 0.0f},
        {"Abs(-0)", Mathf::Abs(-0.0f), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(c.actual), Bits(c.expected)) << c.what << ": " << c.actual;
}

TEST(MathfScalar, IntegerRoundingSaturatesAndNaNIsZero)
{
    struct Case
    {
        const char* what;
        int32_t actual;
        int32_t expected;
    };
    // Converting a float outside the int range is undefined in C++, so these rows fix what the API
    // returns instead: the nearest int limit, and 0 for NaN. 2.5 and 3.5 go to 2 and 4, the even
    // neighbours. Abs of the smallest int returns it unchanged, because 2147483648 does not fit in
    // 32 bits.
    const Case cases[] = {
        {"RoundToInt(2.5)", Mathf::RoundToInt(2.5f), 2},
        {"RoundToInt(-2.5)", Mathf::RoundToInt(-2.5f), -2},
        {"RoundToInt(3.5)", Mathf::RoundToInt(3.5f), 4},
        {"RoundToInt(1e10)", Mathf::RoundToInt(1e10f), 2147483647},
        {"RoundToInt(-1e10)", Mathf::RoundToInt(-1e10f), std::numeric_limits<int32_t>::min()},
        {"FloorToInt(NaN)", Mathf::FloorToInt(kNaN), 0},
        {"FloorToInt(-0.5)", Mathf::FloorToInt(-0.5f), -1},
        {"CeilToInt(0.1)", Mathf::CeilToInt(0.1f), 1},
        {"CeilToInt(inf)", Mathf::CeilToInt(kInf), 2147483647},
        {"Abs(int min)", Mathf::Abs(std::numeric_limits<int32_t>::min()),
         std::numeric_limits<int32_t>::min()},
        {"Abs(-7)", Mathf::Abs(-7), 7},
        {"Clamp(int)", Mathf::Clamp(9, 0, 5), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(MathfScalar, ApproximatelyFloorsItsToleranceAtEightEpsilon)
{
    // This pattern is the smallest normal float, about 1.18e-38, not the smallest denormal. Eight
    // times it is about 9.4e-38, which decides the first two rows below.
    EXPECT_EQ(Bits(Mathf::Epsilon), 0x00800000u);
    struct Case
    {
        float a;
        float b;
        bool expected;
    };
    // Near zero the fixed floor applies: 1e-45 is under 9.4e-38 and 1e-37 is just over it. For
    // larger values the tolerance grows with them, at about a millionth: around 100 it is 0.0001,
    // so 100.0001 (stored slightly lower) passes and 100.0002 fails. NaN fails because comparisons
    // with it are false.
    const Case cases[] = {
        {0.0f, 1e-45f, true},     {0.0f, 1e-37f, false},     {1.0f, 1.000001f, true},
        {1.0f, 1.000002f, false}, {100.0f, 100.0001f, true}, {100.0f, 100.0002f, false},
        {kNaN, kNaN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
}

TEST(MathfScalar, SmoothDampClampsTimeAndStopsAtTheGoal)
{
    // smoothTime 0 behaves as 0.0001.
    float v0 = 0.0f;
    float v1 = 0.0f;
    EXPECT_BITS(Mathf::SmoothDamp(0.0f, 10.0f, &v0, 0.0f, kInf, 0.02f),
                Mathf::SmoothDamp(0.0f, 10.0f, &v1, 0.0001f, kInf, 0.02f));
    // The velocity is an in-out argument, so the two calls must agree on it as well as on the
    // returned position.
    EXPECT_BITS(v0, v1);
    // A step that would pass the goal lands on it with velocity 0.
    float v = 1000.0f;
    // Worked through: omega is 20 and x is 2, so the decay factor is 1 / 6.8, about 0.147. The
    // velocity term is (1000 - 200) * 0.1 = 80, and the raw result 10 + (-10 + 80) * 0.147 is
    // about 20.3. That is past 10, so the goal itself is returned.
    EXPECT_BITS(Mathf::SmoothDamp(0.0f, 10.0f, &v, 0.1f, kInf, 0.1f), 10.0f);
    EXPECT_BITS(v, 0.0f);
    // Moving down, or starting at the goal, an output at or below it also stops there.
    float down = -1000.0f;
    // The mirror image of the case above: the raw result is about -10.3, below the goal of 0, so
    // the overshoot test has to take the direction of travel into account.
    EXPECT_BITS(Mathf::SmoothDamp(10.0f, 0.0f, &down, 0.1f, kInf, 0.1f), 0.0f);
    EXPECT_BITS(down, 0.0f);
    float still = 0.0f;
    EXPECT_BITS(Mathf::SmoothDamp(5.0f, 5.0f, &still, 0.1f, kInf, 0.1f), 5.0f);
    // One ordinary step, against the polynomial written out.
    float vel = 1.0f;
    // With these inputs omega is 4, x is 0.4 and the decay factor is about 0.67. The position
    // comes to about 0.68 and the velocity to about 11.1, short of the goal, so the stop rule does
    // not interfere.
    const float out = Mathf::SmoothDamp(0.0f, 10.0f, &vel, 0.5f, kInf, 0.1f);
    const float omega = 2.0f / 0.5f;
    const float x = omega * 0.1f;
    // The grouping is part of the expectation. Float addition and multiplication are not
    // associative, so a rearranged polynomial can differ in the last bit and fail the bitwise
    // checks below.
    const float e = 1.0f / (((1.0f + x) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
    // Current minus goal, so it is negative when moving up.
    const float change = -10.0f;
    const float temp = (1.0f + omega * change) * 0.1f;
    EXPECT_BITS(out, 10.0f + (change + temp) * e);
    EXPECT_BITS(vel, (1.0f - omega * temp) * e);
    // Speed limit: the change is clamped to smoothTime * maxSpeed.
    float limited = 0.0f;
    // The limit is 1 * 1 = 1, so the distance of 100 counts as 1 and the step comes to about
    // 0.017. Without the limit the same step would be about 1.7, well above the bound checked
    // here.
    const float slow = Mathf::SmoothDamp(0.0f, 100.0f, &limited, 1.0f, 1.0f, 0.1f);
    EXPECT_LT(slow, 0.2f);
}

// --- vectors -------------------------------------------------------------------------------------------

TEST(VectorTypes, EqualityThresholdNaNAndHashes)
{
    // Equality and inequality have separate expectations because one is not the negation of the
    // other: with NaN both are false.
    struct Case
    {
        Vector2 a;
        Vector2 b;
        bool eq;
        bool ne;
    };
    // The operators compare by distance, with the limit at 0.00001: a gap of 0.000009 is equal,
    // and a gap of 0.00001 itself is already unequal.
    const Case cases[] = {
        {{0, 0}, {0.000009f, 0}, true, false},
        {{0, 0}, {0.00001f, 0}, false, true},
        {{kNaN, 0}, {kNaN, 0}, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Vector2::op_Equality(c.a, c.b), c.eq) << c.b.x;
        EXPECT_EQ(Vector2::op_Inequality(c.a, c.b), c.ne) << c.b.x;
        // The same rows are lifted to three and four components with zeros, so the distance stays
        // the same and the threshold must not depend on the dimension.
        EXPECT_EQ(Vector3::op_Equality(Vector2::ToVector3(c.a), Vector2::ToVector3(c.b)), c.eq);
        EXPECT_EQ(Vector3::op_Inequality(Vector2::ToVector3(c.a), Vector2::ToVector3(c.b)), c.ne);
        EXPECT_EQ(Vector4::op_Equality(Vector4{c.a.x, c.a.y, 0, 0}, Vector4{c.b.x, c.b.y, 0, 0}), c.eq);
    }
    const Vector4 n{kNaN, 1, 2, 3};
    // Equals follows other rules than the operators: it goes component by component, NaN matches
    // NaN, 0 matches -0, and there is no tolerance row. The boxed type must match too, so a
    // Quaternion with the same four floats is refused.
    EXPECT_TRUE(n.Equals(rt::BoxValue(n)));
    EXPECT_FALSE(n.Equals(rt::BoxValue(Quaternion{kNaN, 1, 2, 3})));
    EXPECT_FALSE((Vector2{1, 2}).Equals(rt::BoxValue(Vector3{1, 2, 0})));
    EXPECT_TRUE((Vector2{0.0f, 1}).Equals(rt::BoxValue(Vector2{-0.0f, 1})));

    // Returns the bits as a signed int so that the right shifts in the expected hashes copy the
    // sign bit. Left shifts go through unsigned, where the high bits simply drop off.
    auto b = [](float f) { return std::bit_cast<int32_t>(f); };
    EXPECT_EQ((Vector2{1.5f, -2.0f}).GetHashCode(),
              b(1.5f) ^ static_cast<int32_t>(static_cast<uint32_t>(b(-2.0f)) << 2));
    // The components are combined as x ^ y << 2 ^ z >> 2 ^ w >> 1. The different shifts make the
    // order of the components count.
    EXPECT_EQ((Vector4{1, 2, 3, 4}).GetHashCode(),
              b(1) ^ static_cast<int32_t>(static_cast<uint32_t>(b(2)) << 2) ^ (b(3) >> 2) ^ (b(4) >> 1));
    EXPECT_EQ((Quaternion{1, 2, 3, 4}).GetHashCode(), (Vector4{1, 2, 3, 4}).GetHashCode());
    // The hash reads raw bits: -0 has only its sign bit set, which as a signed int is the smallest
    // value.
    EXPECT_EQ((Vector2{-0.0f, 0}).GetHashCode(), std::numeric_limits<int32_t>::min());
}

TEST(VectorTypes, IndexErrorsAndTextForms)
{
    // Raised runs the lambda and returns the exception as text that begins with its type name,
    // hence the prefix matches. Both ends of the range are tried, the first index past the last
    // component and -1.
    EXPECT_THAT(apitest::Raised([] { Vector2{}.get_Item(2); }),
                testing::StartsWith("IndexOutOfRangeException"));
    EXPECT_THAT(apitest::Raised([] { Vector2{}.get_Item(-1); }),
                testing::StartsWith("IndexOutOfRangeException"));
    EXPECT_THAT(apitest::Raised([] { Vector4{}.get_Item(4); }),
                testing::StartsWith("IndexOutOfRangeException"));
    EXPECT_THAT(apitest::Raised(
                    []
                    {
                        Vector4 v{};
                        v.set_Item(-1, 1.0f);
                    }),
                testing::StartsWith("IndexOutOfRangeException"));
    Vector4 v{};
    v.set_Item(3, 7.0f);
    EXPECT_EQ(v.get_Item(3), 7.0f);
    // Whole numbers keep one decimal, so 1 prints as 1.0.
    EXPECT_EQ(Text(Vector2{1, -2.5f}.ToString()), "(1.0, -2.5)");
    EXPECT_EQ(Text(Vector4{1, 2, 3, 4}.ToString()), Text(Quaternion{1, 2, 3, 4}.ToString()));
}

TEST(VectorTypes, NormalizeAngleProjectLerpAndConversions)
{
    Vector2 tiny{0.00001f, 0};
    // A length of 0.00001 is too short to normalise and the vector becomes zero rather than being
    // scaled up to length 1.
    tiny.Normalize();
    EXPECT_BITS(tiny.x, 0.0f);
    Vector2 v2{3, 4};
    EXPECT_BITS(v2.get_normalized().x, 3.0f / 5.0f);
    // One NaN component makes the length NaN, and the result is the zero vector: even the valid y
    // comes back as 0.
    EXPECT_BITS((Vector2{kNaN, 1}).get_normalized().y, 0.0f);
    Vector2 s{2, 3};
    s.Scale(Vector2{4, 5});
    EXPECT_EQ(s.x, 8.0f);
    EXPECT_EQ(s.y, 15.0f);

    // An angle to the zero vector has no direction to measure; the result is 90 degrees, as for
    // perpendicular vectors.
    EXPECT_BITS(Vector3::Angle(Vector3{1, 2, 3}, Vector3{0, 0, 0}), 90.0f);
    EXPECT_BITS(Vector3::Angle(Vector3{1, 0, 0}, Vector3{0, 0, 1}), std::acos(0.0f) * 57.29578f);
    // Projecting on a zero vector yields zero instead of the NaN that dividing by its squared
    // length would give. In the next case the dot product is 4 and the squared length 4, so the
    // axis (0, 2, 0) comes back unchanged.
    ExpectVec(Vector3::Project(Vector3{1, 2, 3}, Vector3{0, 0, 0}), Vector3{0, 0, 0});
    ExpectVec(Vector3::Project(Vector3{1, 2, 3}, Vector3{0, 2, 0}), Vector3{0, 2, 0});
    const Vector3 a{1, 2, 3};
    const Vector3 b{-4, 5, 6.5f};
    // The factor is clamped to 0..1, so 2 and -1 give the end points exactly. NaN slips through
    // the clamp and reaches the result.
    ExpectVec(Vector3::Lerp(a, b, 2.0f), b);
    ExpectVec(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_TRUE(std::isnan(Vector3::Lerp(a, b, kNaN).x));
    ExpectVec(Vector3::MoveTowards(a, b, 100.0f), b);
    ExpectVec(Vector3::MoveTowards(a, a, 1.0f), a);
    // A NaN in the first argument loses to the number in the second, for Min and Max alike. The
    // operand order matters here.
    ExpectVec(Vector3::Min(Vector3{kNaN, 1, 5}, Vector3{2, 3, 4}), Vector3{2, 1, 4});
    ExpectVec(Vector3::Max(Vector3{kNaN, 1, 5}, Vector3{2, 3, 4}), Vector3{2, 3, 5});
    // The length is 5, so scaling to 1 gives 0.6 and 0.8. With a NaN component the length test
    // cannot succeed and the vector is returned untouched.
    ExpectVec(Vector3::ClampMagnitude(Vector3{3, 0, 4}, 1.0f), Vector3{0.6f, 0, 0.8f});
    ExpectVec(Vector3::ClampMagnitude(Vector3{kNaN, 0, 4}, 1.0f), Vector3{kNaN, 0, 4});
    ExpectVec(Vector3::Make(1, 2), Vector3{1, 2, 0});
    const Vector4 w{1, 2, 3, 4};
    // Going through Vector3 drops w, so it returns as 0 and not 4.
    const Vector4 back = Vector4::FromVector3(Vector4::ToVector3(w));
    EXPECT_BITS(back.w, 0.0f);
    EXPECT_BITS(back.z, 3.0f);
    EXPECT_BITS(Vector4::SqrMagnitude(w), ((1.0f + 4.0f) + 9.0f) + 16.0f);
}

TEST(VectorTypes, SmoothDampOfVectorsLandsOnTheGoalAndKeepsVelocityAtZeroDelta)
{
    Vector3 vel{1, 2, 3};
    const Vector3 cur{1, 1, 1};
    // With no time passed the decay factor is 1 and the velocity term 0, so position and velocity
    // must come back bit for bit. Nothing may divide by the delta on this path.
    const Vector3 out = Vector3::SmoothDamp(cur, Vector3{5, 5, 5}, &vel, 0.3f, kInf, 0.0f);
    ExpectVec(out, cur);
    ExpectVec(vel, Vector3{1, 2, 3});
    Vector3 v{1000, 0, 0};
    // The same numbers as the scalar overshoot case, along x only.
    ExpectVec(Vector3::SmoothDamp(Vector3{0, 0, 0}, Vector3{10, 0, 0}, &v, 0.1f, kInf, 0.1f),
              Vector3{10, 0, 0});
    ExpectVec(v, Vector3{0, 0, 0});
    // One ordinary step equals the scalar form per component.
    Vector3 vv{0.5f, 0, 0};
    float sv = 0.5f;
    const Vector3 step = Vector3::SmoothDamp(Vector3{0, 0, 0}, Vector3{10, 0, 0}, &vv, 0.5f, kInf, 0.1f);
    // Both velocities start at 0.5 and the other axes are zero, so the vector form must do the
    // same arithmetic in the same order as the scalar one to match in every bit.
    EXPECT_BITS(step.x, Mathf::SmoothDamp(0.0f, 10.0f, &sv, 0.5f, kInf, 0.1f));
    EXPECT_BITS(vv.x, sv);
}

// --- rotations and matrices ----------------------------------------------------------------------------

TEST(RotationTypes, MakePositiveCases)
{
    struct Case
    {
        float in;
        float out;
    };
    // Only one turn is added or removed, so -400 ends at -40, still negative. Values a hair below
    // zero are left alone: the limit lies between -0.01, which is moved up, and -0.001, which is
    // not. Likewise 359.999 is close enough to a full turn to become about -0.001.
    const Case cases[] = {
        {-90.0f, 270.0f}, {-0.01f, -0.01f + 360.0f}, {-0.001f, -0.001f}, {359.999f, 359.999f - 360.0f},
        {400.0f, 40.0f},  {-400.0f, -40.0f},         {0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const Vector3 r = Quaternion::Internal_MakePositive(Vector3{c.in, 0.0f, c.in});
        EXPECT_BITS(r.x, c.out);
        EXPECT_BITS(r.z, c.out);
        EXPECT_BITS(r.y, 0.0f);
    }
}

TEST(RotationTypes, MatrixColumnsHashEqualsAndProducts)
{
    Matrix4x4 m{};
    // Fills the sixteen floats in memory order, so the element at index i holds i + 1. The checks
    // below use this to show where each row and column lives.
    float* e = &m.e00;
    for (int i = 0; i < 16; ++i)
        e[i] = static_cast<float>(i + 1);
    EXPECT_EQ(m.get_Item(3, 3), e[15]);
    // Storage is by column: row 1, column 2 is index 1 + 2 * 4 = 9. Column 2 therefore holds
    // indices 8 to 11, the values 9 to 12.
    EXPECT_EQ(m.get_Item(1, 2), e[9]);
    const Vector4 c2 = m.GetColumn(2);
    EXPECT_EQ(c2.x, 9.0f);
    EXPECT_EQ(c2.w, 12.0f);
    EXPECT_THAT(apitest::Raised([&] { m.GetColumn(4); }), testing::StartsWith("IndexOutOfRangeException"));
    // The column hashes are combined with the same shifts that Vector4 uses for its components.
    EXPECT_EQ(m.GetHashCode(),
              m.GetColumn(0).GetHashCode() ^
                  static_cast<int32_t>(static_cast<uint32_t>(m.GetColumn(1).GetHashCode()) << 2) ^
                  (m.GetColumn(2).GetHashCode() >> 2) ^ (m.GetColumn(3).GetHashCode() >> 1));

    Matrix4x4 zero{};
    Matrix4x4 negZero{};
    negZero.e21 = -0.0f;
    // Equality compares numbers while the hash reads bits, so a single -0 leaves the matrices
    // equal but changes the hash.
    EXPECT_TRUE(zero.Equals(rt::BoxValue(negZero)));
    EXPECT_NE(zero.GetHashCode(), negZero.GetHashCode());
    EXPECT_FALSE(zero.Equals(rt::BoxValue(Vector4{})));

    // The vector is a column on the right: x is 1 * 1 + 13 * 2 = 27 and w is 4 * 1 + 16 * 2 = 36.
    // The zero terms stay in the expected sums to keep the order of the additions.
    const Vector4 p = m * Vector4{1, 0, 0, 2};
    EXPECT_BITS(p.x, m.e00 * 1.0f + m.e01 * 0.0f + m.e02 * 0.0f + m.e03 * 2.0f);
    EXPECT_BITS(p.w, m.e30 * 1.0f + m.e31 * 0.0f + m.e32 * 0.0f + m.e33 * 2.0f);
    const Matrix4x4 id = Matrix4x4::get_identity();
    EXPECT_TRUE((id * m).EqualsValue(m));
    EXPECT_THAT(Text(id.ToString()), testing::StartsWith("1.00000\t0.00000\t0.00000\t0.00000\n"));
}

// The native sides of the rotation and matrix calls are test doubles here: they record what the
// script side passed (stack copies by address, zero-filled results).
struct Captured
{
    float t = 0.0f;
    Quaternion from{};
    // Starts at -1 so that a later 0 proves the double ran and saw a zero-filled result.
    float resultSeen = -1.0f;
};
// The registered lambda captures nothing, so what it sees is handed to the test through this
// global.
Captured g_captured;

TEST(RotationTypes, RotateTowardsClampsTheStepAndCallsSlerpUnclamped)
{
    icall::Register<Id::Quaternion_INTERNAL_CALL_SlerpUnclamped>(
        [](Quaternion* a, Quaternion*, float t, Quaternion* out)
        {
            g_captured.t = t;
            g_captured.from = *a;
            // Must be read before the result is written below, since afterwards it would show the
            // double's own value.
            g_captured.resultSeen = out->x + out->y + out->z + out->w;
            *out = Quaternion{0, 0, 0, t};
        });
    const Quaternion a = Quaternion::get_identity();
    // A quarter turn about y, so the angle to the identity is about 90 degrees.
    const Quaternion b{0, 0.70710677f, 0, 0.70710677f};
    const float angle = Quaternion::Angle(a, b);
    // 1000 degrees over an angle of about 90 would be a factor near 11; it is cut to 1, which
    // stops the rotation at the goal. There is no matching lower limit: -10 passes as about -0.11
    // and turns away from the goal.
    Quaternion r = Quaternion::RotateTowards(a, b, 1000.0f);
    EXPECT_EQ(g_captured.t, 1.0f);
    EXPECT_EQ(g_captured.resultSeen, 0.0f);
    r = Quaternion::RotateTowards(a, b, -10.0f);
    EXPECT_BITS(g_captured.t, -10.0f / angle);
    EXPECT_BITS(r.w, -10.0f / angle);
    // A marker no call would leave behind: if it survives, the double did not run.
    g_captured.t = 99.0f;
    const Quaternion c{0, 0, 0.6f, 0.8f};
    r = Quaternion::RotateTowards(c, c, 5.0f);
    EXPECT_EQ(g_captured.t, 99.0f); // same rotation: `to` unchanged, no call
    EXPECT_TRUE(r.EqualsValue(c));
}

// --- colours, rectangles, boxes, rays, planes ----------------------------------------------------------

TEST(ColorTypes, ConversionsLerpAndEquality)
{
    struct Case
    {
        Color in;
        Color32 out;
    };
    // Channels are clamped to 0..1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and
    // then 127, 0.999 gives 254.7 and then 254.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1.0f}, {127, 127, 127, 255}},
        {{1.5f, -0.2f, 0.999f, kNaN}, {255, 0, 254, 0}},
    };
    for (const Case& c : cases)
    {
        const Color32 o = Color::ToColor32(c.in);
        EXPECT_EQ(o.r, c.out.r);
        EXPECT_EQ(o.g, c.out.g);
        EXPECT_EQ(o.b, c.out.b);
        // The byte made from a NaN alpha is not compared; the row still checks the other three
        // channels.
        if (!std::isnan(c.in.a))
        {
            EXPECT_EQ(o.a, c.out.a);
        }
    }
    const Color back = Color32::ToColor(Color32{255, 0, 0, 128});
    EXPECT_BITS(back.r, 1.0f);
    EXPECT_BITS(back.a, 128.0f / 255.0f);
    // Byte results are cut as well, so halfway from 0 to 255 is 127. A factor above 1 stops at the
    // end colour, and a NaN factor returns the start colour.
    const Color32 half = Color32::Lerp(Color32{0, 0, 0, 0}, Color32{255, 255, 255, 255}, 0.5f);
    EXPECT_EQ(half.r, 127);
    EXPECT_EQ(half.a, 127);
    const Color32 over = Color32::Lerp(Color32{0, 0, 0, 0}, Color32{255, 255, 255, 255}, 2.0f);
    EXPECT_EQ(over.g, 255);
    const Color32 notANumber = Color32::Lerp(Color32{10, 20, 30, 40}, Color32{255, 255, 255, 255},
                                             std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(notANumber.r, 10);
    EXPECT_EQ(notANumber.a, 40);
    // A falling channel needs a signed difference: 200 + (100 - 200) * 0.5 = 150. Subtracting as
    // unsigned bytes would wrap.
    const Color32 down = Color32::Lerp(Color32{200, 0, 0, 0}, Color32{100, 0, 0, 0}, 0.5f);
    EXPECT_EQ(down.r, 150);
    EXPECT_BITS(Color::get_yellow().g, 235.0f / 255.0f);
    EXPECT_BITS(Color::get_yellow().b, 4.0f / 255.0f);
    EXPECT_BITS((Color{1, 1, 1, 1} * 0.5f).a, 0.5f);
    // Colour equality has a tolerance: the alphas differ by about 0.000004 and still count as
    // equal.
    EXPECT_TRUE(Color::op_Equality(Color{1, 0, 0, 1}, Color{1, 0, 0, 0.999996f}));
    EXPECT_EQ(Text(Color32{1, 2, 3, 255}.ToString()), "RGBA(1, 2, 3, 255)");
    static_assert(offsetof(Color32, r) == 0 && offsetof(Color32, a) == 3);
}

TEST(RectType, EdgesContainsOverlapsAndExactEquality)
{
    Rect r{0, 0, 10, 10};
    // The lower edges belong to the rectangle and the upper ones do not, so adjacent rectangles
    // share no point. The Vector3 form ignores z.
    EXPECT_TRUE(r.Contains(Vector2{0, 0}));
    EXPECT_FALSE(r.Contains(Vector2{10, 5}));
    EXPECT_TRUE(r.Contains(Vector3{9.999f, 9.999f, -100.0f}));
    EXPECT_FALSE((Rect{10, 0, -10, 10}).Contains(Vector2{5, 5}));
    EXPECT_FALSE(r.Overlaps(Rect{10, 0, 5, 5}));
    // A width of -5 puts the left edge at 10 and the right at 5, so the plain test fails. With the
    // flag set the edges are ordered first, giving 5 to 10, which overlaps.
    EXPECT_FALSE(r.Overlaps(Rect{10, 0, -5, 5}));
    EXPECT_TRUE(r.Overlaps(Rect{10, 0, -5, 5}, true));
    // Moving one edge keeps the opposite one in place: the right edge stays at 10, so the width
    // becomes 8. Later the lower y edge goes to -5 with the upper still at 10, giving a height of
    // 15.
    r.set_xMin(2);
    EXPECT_TRUE(Rect::op_Equality(r, Rect{2, 0, 8, 10}));
    r.set_xMax(4);
    EXPECT_TRUE(Rect::op_Equality(r, Rect{2, 0, 2, 10}));
    r.set_yMin(-5);
    EXPECT_TRUE(Rect::op_Equality(r, Rect{2, -5, 2, 15}));
    const Rect ordered = Rect::OrderMinMax(Rect{10, 4, -5, -2});
    EXPECT_TRUE(Rect::op_Equality(ordered, Rect{5, 2, 5, 2}));
    // Unlike the vector operators this comparison has no tolerance, and here inequality is the
    // exact negation, so a NaN rectangle is unequal to itself. Equals still matches NaN with NaN.
    EXPECT_FALSE(Rect::op_Equality(Rect{0, 0, 1, 1}, Rect{0.000001f, 0, 1, 1}));
    const Rect nan{kNaN, 0, 1, 1};
    EXPECT_FALSE(Rect::op_Equality(nan, nan));
    EXPECT_TRUE(Rect::op_Inequality(nan, nan));
    EXPECT_TRUE(nan.Equals(rt::BoxValue(nan)));
    auto b = [](float f) { return std::bit_cast<int32_t>(f); };
    // The width, not y, takes the second place in the hash, so the order is x, width, y, height.
    // Swapping y and width must give a different hash.
    EXPECT_EQ((Rect{1, 2, 3, 4}).GetHashCode(),
              b(1) ^ static_cast<int32_t>(static_cast<uint32_t>(b(3)) << 2) ^ (b(2) >> 2) ^ (b(4) >> 1));
    EXPECT_NE((Rect{1, 2, 3, 4}).GetHashCode(), (Rect{1, 3, 2, 4}).GetHashCode());
    const Vector2 c = Rect::MinMaxRect(1, 2, 5, 10).get_center();
    EXPECT_EQ(c.x, 3.0f);
    EXPECT_EQ(c.y, 6.0f);
}

TEST(BoundsRayPlane, BoxGrowthRayPointsAndPlaneCasts)
{
    // The second argument is the full size and half of it is stored, so this box runs from 0 to 2
    // on each axis.
    Bounds box = Bounds::Make(Vector3{1, 1, 1}, Vector3{2, 2, 2});
    ExpectVec(box.get_extents(), Vector3{1, 1, 1});
    const Bounds before = box;
    box.Encapsulate(Vector3{1.5f, 0.5f, 1});
    EXPECT_TRUE(box.EqualsValue(before));
    // Only the upper x edge has to move, to 4. The centre and extents are recomputed from the new
    // corners, and the other axes keep theirs.
    box.Encapsulate(Vector3{4, 1, 1});
    ExpectVec(box.get_min(), Vector3{0, 0, 0});
    ExpectVec(box.get_max(), Vector3{4, 2, 2});
    EXPECT_TRUE(Bounds::op_Inequality(box, before));
    EXPECT_EQ(box.GetHashCode(),
              box.m_Center.GetHashCode() ^
                  static_cast<int32_t>(static_cast<uint32_t>(box.m_Extents.GetHashCode()) << 2));
    EXPECT_EQ(Text(before.ToString()), "Center: (1.0, 1.0, 1.0), Extents: (1.0, 1.0, 1.0)");

    // A zero direction stays zero instead of turning into NaN, so any distance along this ray
    // gives the origin.
    const Ray still = Ray::Make(Vector3{1, 2, 3}, Vector3{0, 0, 0});
    ExpectVec(still.get_direction(), Vector3{0, 0, 0});
    ExpectVec(still.GetPoint(5.0f), Vector3{1, 2, 3});

    // The distance is minus the dot product of normal and point, here -3 for a plane at y = 3.
    const Plane ground = Plane::Make(Vector3{0, 1, 0}, Vector3{0, 3, 0});
    EXPECT_BITS(ground.get_distance(), -3.0f);
    // A normal that is not unit: the distance comes from the normalised normal, so the point lies on
    // the plane.
    const Plane scaled = Plane::Make(Vector3{0, 4, 0}, Vector3{7, 3, -2});
    EXPECT_BITS(scaled.get_distance(), -3.0f);
    EXPECT_EQ(Vector3::Dot(scaled.get_normal(), Vector3{7, 3, -2}) + scaled.get_distance(), 0.0f);
    struct Case
    {
        Ray ray;
        bool hit;
        float enter;
    };
    // The distance along the ray is -(normal . origin + distance) / (normal . direction): from y =
    // 10 downwards it is -7 / -1 = 7. Pointing up gives -7, reported but not a hit. A hit needs a
    // distance above 0, so starting on the plane does not count.
    const Case cases[] = {
        {Ray::Make(Vector3{0, 10, 0}, Vector3{0, -1, 0}), true, 7.0f},
        {Ray::Make(Vector3{0, 10, 0}, Vector3{1, 0, 0}), false, 0.0f},  // parallel
        {Ray::Make(Vector3{0, 10, 0}, Vector3{0, 1, 0}), false, -7.0f}, // pointing away
        {Ray::Make(Vector3{5, 3, 0}, Vector3{0, -1, 0}), false, 0.0f},  // starting on it
    };
    for (const Case& c : cases)
    {
        // Starts at a value no row expects, which shows that a miss writes the distance too. The
        // check below is a plain comparison because -0 is as good as 0 here.
        float enter = 123.0f;
        EXPECT_EQ(ground.Raycast(c.ray, &enter), c.hit);
        EXPECT_EQ(enter, c.enter);
    }
}

// --- random numbers and powers of two through their calls ----------------------------------------------

TEST(RandomCalls, EachMemberReachesItsCallWithAZeroFilledLocal)
{
    // Static, so that lambdas without captures can still reach them.
    static RandomState s_installed{};
    static int32_t s_seed = 0;
    icall::Register<Id::Random_InitState>([](int32_t seed) { s_seed = seed; });
    icall::Register<Id::Random_INTERNAL_get_state>(
        [](RandomState* out)
        {
            // The OR of the four words is 0 only if each is 0, so one check covers the whole
            // state. It has to come before the write.
            EXPECT_EQ(out->x | out->y | out->z | out->w, 0u);
            *out = RandomState{1, 2, 3, 4};
        });
    icall::Register<Id::Random_INTERNAL_set_state>([](RandomState* in) { s_installed = *in; });
    // Packs both arguments into one number, so 304 shows that 3 and 4 arrived in that order.
    icall::Register<Id::Random_RandomRangeInt>([](int32_t a, int32_t b) { return a * 100 + b; });
    icall::Register<Id::Random_GetRandomUnitCircle>(
        [](Vector2* out)
        {
            EXPECT_EQ(out->x, 0.0f);
            *out = Vector2{0.25f, -0.5f};
        });
    Random::InitState(7);
    EXPECT_EQ(s_seed, 7);
    const Random::State st = Random::get_state();
    EXPECT_EQ(st.w, 4u);
    Random::set_state(RandomState{9, 8, 7, 6});
    EXPECT_EQ(s_installed.x, 9u);
    EXPECT_EQ(Random::Range(3, 4), 304);
    EXPECT_EQ(Random::get_pointInUnitCircle().y, -0.5f);
    // This test registers no body for PerlinNoise; the error must name the call with its full
    // signature.
    EXPECT_THAT(apitest::Raised([] { Mathf::PerlinNoise(1, 2); }),
                testing::HasSubstr("TorvoEngine.Mathf::PerlinNoise(System.Single,System.Single)"));
}

TEST(ValueTypeRegistration, TheImageKnowsTheTypesWithTheirLayouts)
{
    struct Case
    {
        const char* name;
        int32_t size;
    };
    // Sizes in bytes with no padding: Bounds and Ray are two Vector3 of 12 each, and Color32 is
    // four single bytes against four floats in Color.
    const Case cases[] = {{"Vector2", 8},    {"Vector3", 12}, {"Vector4", 16}, {"Quaternion", 16},
                          {"Matrix4x4", 64}, {"Color", 16},   {"Color32", 4},  {"Rect", 16},
                          {"Bounds", 24},    {"Ray", 24},     {"Plane", 16}};
    for (const Case& c : cases)
    {
        rt::Class* k = rt::ClassFromName("TorvoEngine", c.name);
        // Ends the test here, because the size query below needs a class.
        ASSERT_NE(k, nullptr) << c.name;
        EXPECT_EQ(rt::ClassGetValueSize(k), c.size) << c.name;
    }
}
// A record that holds a reference cannot be copied into native memory: its registered marshaling entries,
// called as the runtime calls them, raise the marshal-directive exception naming the field, both ways.
TEST(ValueTypeRegistration, RecordsHoldingAReferenceRefuseMarshaling)
{
    struct Case
    {
        rt::Class* klass;
        const char* type;
        const char* field;
    };
    const Case cases[] = {{rt::ClassOf<RaycastHit>(), "RaycastHit", "m_Collider"},
                          {rt::ClassOf<RaycastHit2D>(), "RaycastHit2D", "m_Collider"},
                          {rt::ClassOf<ParticleSystemMinMaxCurve>(), "MinMaxCurve", "m_CurveMin"},
                          {rt::ClassOf<ParticleSystemEmissionModule>(), "EmissionModule", "m_ParticleSystem"},
                          {rt::ClassOf<RectOffset>(), "RectOffset", "m_SourceStyle"},
                          {rt::ClassOf<Collision>(), "Collision", "m_Rigidbody"},
                          {rt::ClassOf<Collision2D>(), "Collision2D", "m_Rigidbody"},
                          {rt::ClassOf<ContactPoint2D>(), "ContactPoint2D", "m_Collider"},
                          {rt::ClassOf<ControllerColliderHit>(), "ControllerColliderHit", "m_Controller"},
                          {rt::ClassOf<HostData>(), "HostData", "m_IP"}};
    // One zeroed buffer serves for all the value types in the table. Its content does not matter,
    // since each call is expected to raise.
    alignas(16) unsigned char record[64] = {};
    for (const Case& c : cases)
        for (const char* direction : {"MarshalToNative", "MarshalFromNative"})
        {
            // The last argument is the parameter count. Looking the entries up by name checks that
            // they are registered on the class.
            rt::Method* method = rt::ClassGetMethodFromName(c.klass, direction, 1);
            ASSERT_NE(method, nullptr) << c.type << "." << direction;
            // A record travels by its address; an object (RectOffset) as its reference, null here.
            void* params[] = {rt::ClassIsValueType(c.klass) ? static_cast<void*>(record) : nullptr};
            // Receives what the method throws, so a raised exception comes back as an object to
            // inspect instead of leaving the call.
            rt::Object* exc = nullptr;
            rt::RuntimeInvoke(method, nullptr, params, &exc);
            ASSERT_NE(exc, nullptr) << c.type << "." << direction;
            EXPECT_EQ(rt::ObjectGetClass(exc), rt::ClassOf<rt::MarshalDirectiveException>());
            // The host record's message names its address array alone.
            const std::string expected =
                std::string("Cannot marshal field '") + c.field + "' of type '" + c.type +
                (std::string(c.type) == "HostData" ? "'."
                                                   : "': Reference type field marshaling is not supported.");
            EXPECT_EQ(rt::ExceptionGetMessageUtf8(exc), expected);
        }
}
} // namespace
