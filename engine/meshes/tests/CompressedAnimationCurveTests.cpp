// Rotation curves through their packed form: a table of curves round-trips within the packing's steps,
// the slope layout follows the equal/unequal slopes rule, and damaged records are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/meshes/CompressedAnimationCurve.h"

namespace
{
// Plain key values in the order of the Keyframe constructor's arguments, kept by the tests to
// compare with the decoded curve.
struct Key
{
    float time;
    Quaternionf value;
    Quaternionf in;
    Quaternionf out;
};

QuaternionCurve MakeCurve(const std::vector<Key>& keys, int pre, int post, const char* path)
{
    QuaternionCurve rotation;
    rotation.path = path;
    for (const Key& k : keys)
        rotation.curve.GetKeys().push_back(AnimationCurveQuat::Keyframe(k.time, k.value, k.in, k.out));
    rotation.curve.SetPreInfinityInternal(pre);
    rotation.curve.SetPostInfinityInternal(post);
    // The round trip doesn't carry this value over: after Decompress the test expects the rotation
    // order of a freshly constructed curve.
    rotation.curve.SetRotationOrder(1);
    return rotation;
}

const Quaternionf kIdentity(0, 0, 0, 1);
// The same rotation as the identity with every sign reversed. The packing must keep the two apart.
const Quaternionf kFlipped(0, 0, 0, -1);
// 90 degrees about y, and a rotation without a dominant component.
const Quaternionf kQuarterY(0, 0.70710678f, 0, 0.70710678f);
const Quaternionf kOblique(0.5f, -0.5f, 0.5f, 0.5f);
// Slopes are free numbers per component, not unit quaternions. These two together span -3 to 2.
const Quaternionf kSlopeA(0.25f, -1.5f, 0, 2);
const Quaternionf kSlopeB(-3, 0.5f, 1, 0);

// Reads a component by index, 0 for x to 3 for w, which needs the four floats to lie next to each
// other in that order.
float Component(const Quaternionf& q, int k) { return (&q.x)[k]; }

struct CurveCase
{
    const char* name;
    std::vector<Key> keys;
    // Kept apart from the key times because packing shifts and truncates them.
    std::vector<float> expectedTimes;
    // 4 when every key has equal in and out slopes, so one set serves both; 8 as soon as one key
    // differs. In the unequal case the middle key's slopes match, yet it still takes 8.
    uint32_t slopeItemsPerKey;
};

const CurveCase kCurves[] = {
    {"no keys", {}, {}, 4},
    {"one identity key", {{0, kIdentity, kSlopeA, kSlopeA}}, {0}, 4},
    {"equal slopes", {{0, kIdentity, kSlopeA, kSlopeA}, {0.5f, kQuarterY, kSlopeB, kSlopeB}, {1.25f, kOblique, kSlopeA, kSlopeA}},
     {0, 0.5f, 1.25f}, 4},
    {"unequal slopes", {{0, kFlipped, kSlopeA, kSlopeB}, {2, kQuarterY, kSlopeB, kSlopeB}, {3.5f, kIdentity, kSlopeB, kSlopeA}},
     {0, 2, 3.5f}, 8},
    // Times before 0 come back shifted so that the first key is at 0.
    {"negative times", {{-0.5f, kQuarterY, kSlopeA, kSlopeA}, {0, kIdentity, kSlopeB, kSlopeB}, {1, kOblique, kSlopeA, kSlopeA}},
     {0, 0.5f, 1.5f}, 4},
    // Hundredths are truncated: 0.337 s is 33 hundredths.
    {"sub-hundredth times", {{0.337f, kIdentity, kSlopeA, kSlopeA}, {10.999f, kOblique, kSlopeA, kSlopeA}}, {0.33f, 10.99f}, 4},
};

TEST(CompressedAnimationCurve, CurvesRoundTripWithinThePackingSteps)
{
    for (const CurveCase& c : kCurves)
    {
        SCOPED_TRACE(c.name);
        const QuaternionCurve source = MakeCurve(c.keys, kCurveWrapPingPong, kCurveWrapRepeat, "Hips/Spine");
        CompressedAnimationCurve packed;
        packed.Compress(source);
        const uint32_t n = static_cast<uint32_t>(c.keys.size());
        EXPECT_EQ(packed.m_Times.m_NumItems, n);
        EXPECT_EQ(packed.m_Values.m_NumItems, n);
        // Each rotation takes 32 bits, whichever component is dropped.
        EXPECT_EQ(packed.m_Values.m_Data.size(), size_t{n} * 4);
        EXPECT_EQ(packed.m_Slopes.m_NumItems, n * c.slopeItemsPerKey);
        EXPECT_EQ(packed.m_Slopes.m_BitSize, n == 0 ? 0 : 6);
        EXPECT_EQ(packed.m_PreInfinity, kCurveWrapPingPong);
        EXPECT_EQ(packed.m_PostInfinity, kCurveWrapRepeat);
        EXPECT_EQ(packed.m_Path, "Hips/Spine");

        // The destination starts with a different path, wrap modes and key, so anything Decompress
        // fails to replace shows up below.
        QuaternionCurve decoded = MakeCurve({{7, kOblique, kSlopeB, kSlopeB}}, kCurveWrapClamp, kCurveWrapClamp, "old");
        ASSERT_TRUE(packed.Decompress(decoded));
        EXPECT_EQ(decoded.path, "Hips/Spine");
        EXPECT_EQ(decoded.curve.GetPreInfinityInternal(), kCurveWrapPingPong);
        EXPECT_EQ(decoded.curve.GetPostInfinityInternal(), kCurveWrapRepeat);
        EXPECT_EQ(decoded.curve.GetRotationOrder(), AnimationCurveQuat().GetRotationOrder());
        ASSERT_EQ(decoded.curve.GetKeyCount(), static_cast<int>(n));
        // The slopes of every key fall in one range quantised to 6 bits.
        const float slopeStep = packed.m_Slopes.m_Range / 63.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            const AnimationCurveQuat::Keyframe& key = decoded.curve.GetKey(static_cast<int>(i));
            // Times are whole hundredths: 10.999 is stored as 1099 of them and returns as 10.99.
            EXPECT_FLOAT_EQ(key.time, c.expectedTimes[i]) << i;
            for (int k = 0; k < 4; ++k)
            {
                // Signs are compared too, so the flipped identity must return with w near -1,
                // although +1 would be the same rotation.
                EXPECT_NEAR(Component(key.value, k), Component(c.keys[i].value, k), 0.012f) << i << "/" << k;
                // Rounding to the nearest step errs by at most half a step. For slopes from -3 to
                // 2 the range is 5, a step is about 0.079 and the allowed error about 0.04.
                EXPECT_NEAR(Component(key.inSlope, k), Component(c.keys[i].in, k), slopeStep * 0.5f + 1e-5f);
                EXPECT_NEAR(Component(key.outSlope, k), Component(c.keys[i].out, k), slopeStep * 0.5f + 1e-5f);
                if (c.slopeItemsPerKey == 4)
                {
                    // Exact equality holds because a single stored value supplies both slopes.
                    EXPECT_EQ(Component(key.inSlope, k), Component(key.outSlope, k));
                }
            }
        }
    }
}

TEST(CompressedAnimationCurve, TheIdentityAndItsNegationKeepTheirCodes)
{
    CompressedAnimationCurve packed;
    packed.Compress(MakeCurve({{0, kIdentity, kIdentity, kIdentity}, {1, kFlipped, kIdentity, kIdentity}}, 2, 2, ""));
    ASSERT_EQ(packed.m_Values.m_Data.size(), 8u);
    // Code 3 (w dropped), then x as 255 in 9 bits: 0b11111111'011 in the low bits.
    EXPECT_EQ(packed.m_Values.m_Data[0], 0xFB);
    // Byte 4 starts the second key. Its low two bits name the dropped component, 3 for w, and the
    // next bit is its sign: 3 + 4 = 7. The first key's 0xFB ends in 011, the same component with a
    // positive sign.
    EXPECT_EQ(packed.m_Values.m_Data[4] & 7, 7); // w dropped, negative
    QuaternionCurve decoded;
    ASSERT_TRUE(packed.Decompress(decoded));
    // Zero has no exact code, as 255 of 511 is just under half. The small components therefore
    // return slightly off 0, and w, rebuilt for unit length, lands just below 1.
    EXPECT_NEAR(decoded.curve.GetKey(0).value.w, 0.9999971f, 1e-6f);
    EXPECT_NEAR(decoded.curve.GetKey(1).value.w, -0.9999971f, 1e-6f);
}

// Damaged records: each is refused and the curve keeps what it held.
TEST(CompressedAnimationCurve, DamagedRecordsAreRefusedAndLeaveTheCurve)
{
    const QuaternionCurve source = MakeCurve(
        {{0, kIdentity, kSlopeA, kSlopeB}, {0.5f, kQuarterY, kSlopeB, kSlopeA}, {1, kOblique, kSlopeA, kSlopeA}}, 1, 0, "Root");
    struct Damage
    {
        const char* name;
        std::function<void(CompressedAnimationCurve&)> apply;
    };
    // The three keys need 12 rotation bytes and either 12 or 24 slopes, so 11 bytes and 20 slopes
    // fit neither. The huge count is set on both vectors so that they still agree, and at 4 bytes
    // a key its size is 2^32, which wraps to 0 in 32 bits.
    const Damage damages[] = {
        {"more times than rotations", [](CompressedAnimationCurve& c) { c.m_Times.m_NumItems = 4; }},
        {"more rotations than times", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 4; }},
        {"a huge key count", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = c.m_Times.m_NumItems = 0x40000000; }},
        {"rotation bytes cut short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_initialized(11); }},
        {"slopes neither 4 nor 8 a key", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 20; }},
        {"slope bytes cut short", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize_initialized(3); }},
        {"slope bit size 40", [](CompressedAnimationCurve& c) { c.m_Slopes.m_BitSize = 40; }},
        {"time bit size 40", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 40; }},
        {"time bytes missing", [](CompressedAnimationCurve& c) { c.m_Times.m_Data.clear(); }},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        CompressedAnimationCurve packed;
        packed.Compress(source);
        // The damages count on this starting state: 8 slopes for each of 3 keys, and times that
        // really occupy bytes. With a bit size of 0, clearing the time bytes would damage nothing.
        ASSERT_EQ(packed.m_Slopes.m_NumItems, 24u);
        ASSERT_NE(packed.m_Times.m_BitSize, 0);
        damage.apply(packed);
        // One key at time 7 resembles nothing in the source, so even a partial write to the curve
        // would be noticed.
        QuaternionCurve kept = MakeCurve({{7, kOblique, kSlopeB, kSlopeB}}, kCurveWrapClamp, kCurveWrapClamp, "kept");
        EXPECT_FALSE(packed.Decompress(kept));
        EXPECT_EQ(kept.path, "kept");
        ASSERT_EQ(kept.curve.GetKeyCount(), 1);
        EXPECT_EQ(kept.curve.GetKey(0).time, 7.0f);
        EXPECT_EQ(kept.curve.GetPreInfinityInternal(), kCurveWrapClamp);
    }
}
} // namespace
