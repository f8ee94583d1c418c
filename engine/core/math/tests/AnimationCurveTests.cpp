/*
 * Pins down how animation curves evaluate, wrap, cache, edit, cut and serialise their keys. Most
 * tests build a curve with MakeCurve or by pushing keys directly, run one operation and compare
 * the keys or values with numbers worked out by hand. Evaluate and EvaluateClamp keep separate
 * caches, while EvaluateWithoutCache serves as the reference for both. Tests that edit keys in
 * place depend on the order of calls, because an evaluation fills a cache that later evaluations
 * may reuse.
 */
#include "engine/core/math/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SerializeRoundTrip.h"

namespace
{
// Used as a slope it marks a stepped segment, and as a cache time it marks an invalidated cache.
const float kInf = std::numeric_limits<float>::infinity();

// Pushes the keys straight into the array instead of calling AddKey, so they stay in the given
// order and may share a time. The wrap arguments are the stored modes, not the script API's
// numbers, which is why the Internal setters are used.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int pre = kCurveWrapClamp,
                         int post = kCurveWrapClamp)
{
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        curve.GetKeys().push_back(k);
    curve.SetPreInfinityInternal(pre);
    curve.SetPostInfinityInternal(post);
    return curve;
}

// (0, 0) and (1, 1) with zero slopes: the value at u is 3u^2 - 2u^3.
float Ramp(float u)
{
    // The wrap tests use Ramp(0.25) = 0.1875 - 0.03125 = 0.15625 and Ramp(0.75) = 1.6875 - 0.84375
    // = 0.84375. The two differ clearly, so a mirrored time cannot pass for a repeated one.
    return 3.0f * u * u - 2.0f * u * u * u;
}
} // namespace

TEST(AnimationCurve, OneKeyAnswersItsValueEverywhere)
{
    // With a single key the wrapped range has zero length, so a wrap mode must not get as far as
    // dividing by it. Exact equality is right here, since the key's value is returned without
    // interpolation.
    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp, kCurveWrapDefault})
    {
        AnimationCurve curve = MakeCurve({Keyframe(2.0f, 7.0f)}, mode, mode);
        for (float t : {-100.0f, 0.0f, 2.0f, 3.5f, 1e6f})
        {
            EXPECT_EQ(7.0f, curve.Evaluate(t));
            EXPECT_EQ(7.0f, curve.EvaluateWithoutCache(t));
            EXPECT_EQ(7.0f, curve.EvaluateClamp(t));
        }
    }
}

TEST(AnimationCurve, EmptyAndNonFiniteCurvesEvaluateToZero)
{
    AnimationCurve empty;
    EXPECT_EQ(0.0f, empty.Evaluate(0.5f));
    EXPECT_EQ(0.0f, empty.EvaluateWithoutCache(0.5f));
    EXPECT_FALSE(empty.IsValid());
    float first, last;
    // Without keys the range is inverted, first above last, so a caller can tell it from a real
    // range.
    empty.GetRange(first, last);
    EXPECT_EQ(kInf, first);
    EXPECT_EQ(-kInf, last);

    // A key at infinite time makes the whole curve invalid, and evaluation answers 0 rather than a
    // NaN, even at a time next to the finite key.
    AnimationCurve infinite = MakeCurve({Keyframe(0.0f, 1.0f), Keyframe(kInf, 2.0f)});
    EXPECT_EQ(0.0f, infinite.Evaluate(0.5f));
    EXPECT_FALSE(infinite.IsValid());
}

// The keys span 0 to 1, so the period is 1. Repeat keeps the fraction: 3.75 maps to 0.75, and
// -2.25 maps to -2.25 + 3 = 0.75. Ping-pong mirrors odd periods: 1.25 maps to 2 - 1.25 = 0.75,
// 2.25 maps to 0.25, and -0.25 maps to 0.25. The last field of a row chooses the evaluator, so
// both are held to the same expectations.
TEST(AnimationCurve, WrapModesTable)
{
    struct Case
    {
        int pre, post;
        float t;
        float expected;
        bool withoutCache;
    };
    const Case cases[] = {
        {kCurveWrapClamp, kCurveWrapClamp, 0.5f, 0.5f, false},
        {kCurveWrapClamp, kCurveWrapClamp, 5.0f, 1.0f, false},
        {kCurveWrapClamp, kCurveWrapClamp, -5.0f, 0.0f, false},
        {kCurveWrapClamp, kCurveWrapClamp, 1.0f, 1.0f, false},  // at the last key: after-the-end path
        {kCurveWrapClamp, kCurveWrapRepeat, 1.0f, 0.0f, false}, // repeat at the last key: first key's value
        {kCurveWrapClamp, kCurveWrapRepeat, 1.25f, Ramp(0.25f), false},
        {kCurveWrapClamp, kCurveWrapRepeat, 3.75f, Ramp(0.75f), false},
        {kCurveWrapRepeat, kCurveWrapClamp, -0.75f, Ramp(0.25f), false},
        {kCurveWrapRepeat, kCurveWrapClamp, -2.25f, Ramp(0.75f), false},
        {kCurveWrapClamp, kCurveWrapPingPong, 1.25f, Ramp(0.75f), true},
        {kCurveWrapClamp, kCurveWrapPingPong, 1.25f, Ramp(0.75f), false}, // Evaluate falls back
        {kCurveWrapClamp, kCurveWrapPingPong, 2.25f, Ramp(0.25f), true},
        {kCurveWrapPingPong, kCurveWrapClamp, -0.25f, Ramp(0.25f), true},
        {kCurveWrapClamp, kCurveWrapDefault, 1.25f, Ramp(0.25f), false}, // default wraps like repeat
        {kCurveWrapDefault, kCurveWrapClamp, -0.75f, Ramp(0.25f), true},
        {kCurveWrapClamp, kCurveWrapRepeat, 1.25f, Ramp(0.25f), true},
        {kCurveWrapClamp, kCurveWrapClamp, -5.0f, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}, c.pre, c.post);
        const float value = c.withoutCache ? curve.EvaluateWithoutCache(c.t) : curve.Evaluate(c.t);
        // The message names the row, since a failure inside the loop would otherwise not show
        // which case broke.
        EXPECT_NEAR(c.expected, value, 1e-5f) << "pre " << c.pre << " post " << c.post << " t " << c.t
                                              << (c.withoutCache ? " without cache" : "");
    }
}

// The keys span 1 to 3, so times wrap relative to the first key with period 2. Repeat maps 0.5 to
// 2.5, one period later, where a plain remainder from zero would leave 0.5. Ping-pong has a full
// cycle of 4: 5.5 lies 4.5 after the first key, which is 0.5 into the next cycle, giving 1.5.
TEST(AnimationCurve, WrapTimeTable)
{
    struct Case
    {
        int pre, post;
        float t, expected;
    };
    const Case cases[] = {
        {kCurveWrapClamp, kCurveWrapClamp, 7.0f, 3.0f},
        {kCurveWrapClamp, kCurveWrapClamp, -7.0f, 1.0f},
        {kCurveWrapRepeat, kCurveWrapRepeat, 3.5f, 1.5f},
        {kCurveWrapRepeat, kCurveWrapRepeat, 0.5f, 2.5f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 3.5f, 2.5f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 5.5f, 1.5f},
        {kCurveWrapPingPong, kCurveWrapPingPong, 0.5f, 1.5f},
        {kCurveWrapDefault, kCurveWrapDefault, 3.5f, 1.5f},
        {kCurveWrapClamp, kCurveWrapClamp, 2.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Keyframe(1.0f, 0.0f), Keyframe(3.0f, 1.0f)}, c.pre, c.post);
        EXPECT_FLOAT_EQ(c.expected, curve.WrapTime(c.t)) << c.t;
    }
}

// Outside the keys a clamped curve is constant, so one evaluation can serve a wide window of later
// times. Before the first key the window starts 1000 before the requested time, here -5 - 1000 =
// -1005, and ends at the first key. After the last key it runs from that key to infinity.
TEST(AnimationCurve, ClampCacheWindowsServeLaterTimes)
{
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)});
    EXPECT_EQ(0.0f, curve.Evaluate(-5.0f));
    EXPECT_EQ(-1005.0f, curve.GetCache().time);
    EXPECT_EQ(0.0f, curve.GetCache().timeEnd);
    // Changing the keys behind the curve's back shows which evaluations hit the cache.
    curve.GetKeys()[0].value = 9.0f;
    EXPECT_EQ(0.0f, curve.Evaluate(-1000.0f)); // inside [-1005, 0): cached
    EXPECT_EQ(9.0f, curve.Evaluate(-1006.0f)); // outside: recomputed

    AnimationCurve after = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)});
    EXPECT_EQ(1.0f, after.Evaluate(2.0f));
    EXPECT_EQ(1.0f, after.GetCache().time);
    EXPECT_EQ(kInf, after.GetCache().timeEnd);
    // Editing through GetKeys leaves the cache as it was, so the old value 1 is still served until
    // InvalidateCache is called. Code that changes keys this way must invalidate the cache itself.
    after.GetKeys()[1].value = 4.0f;
    EXPECT_EQ(1.0f, after.Evaluate(1e9f));
    after.InvalidateCache();
    EXPECT_EQ(4.0f, after.Evaluate(1e9f));

    // The clamp cache is separate from the wrapped one.
    AnimationCurve both =
        MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)}, kCurveWrapClamp, kCurveWrapRepeat);
    // EvaluateClamp ignores the curve's repeat mode and holds the last value, while Evaluate at
    // the same time wraps to 0.25. If they shared one cache, whichever ran first would spoil the
    // other's answer.
    EXPECT_EQ(1.0f, both.EvaluateClamp(1.25f));
    EXPECT_NEAR(Ramp(0.25f), both.Evaluate(1.25f), 1e-6f);
    EXPECT_EQ(1.0f, both.EvaluateClamp(1.5f));
    EXPECT_EQ(1.0f, both.GetCache().time); // repeat window shifted by one period
    EXPECT_EQ(2.0f, both.GetCache().timeEnd);
    EXPECT_EQ(0.0f, both.EvaluateClamp(-1.0f));
    EXPECT_EQ(-1001.0f, both.GetClampCache().time);
    EXPECT_EQ(0.0f, both.GetClampCache().timeEnd);
}

// Compares the cached evaluators with the uncached one over unevenly spaced keys with different
// slopes on each side. The tolerance of 2e-4 leaves room for the two ways of computing the cubic
// to round differently.
TEST(AnimationCurve, CachedEvaluationMatchesHermiteAcrossSegments)
{
    AnimationCurve curve;
    const float times[] = {0.0f, 0.5f, 1.5f, 1.75f, 3.0f, 4.0f, 6.0f};
    const float values[] = {0.0f, 2.0f, -1.0f, 0.5f, 3.0f, 3.0f, -2.0f};
    for (int i = 0; i < 7; ++i)
        curve.AddKey(Keyframe(times[i], values[i], 0.3f * (float)i - 1.0f, 0.7f - 0.2f * (float)i));
    // Forward in small steps (hint path), then jumps back and forth (binary search).
    std::vector<float> samples;
    // The step 0.0625 is a power of two, so t is exact and the sample times include the key times.
    // Time 6 itself is left out, because the last key is handled by the after-the-end path.
    for (float t = 0.0f; t < 6.0f; t += 0.0625f)
        samples.push_back(t);
    for (float t : {5.9f, 0.1f, 3.3f, 1.6f, 1.5f, 0.5f, 0.0f, 4.0f, 2.9f})
        samples.push_back(t);
    for (float t : samples)
    {
        const float expected = curve.EvaluateWithoutCache(t);
        EXPECT_NEAR(expected, curve.Evaluate(t), 2e-4f) << t;
        EXPECT_NEAR(expected, curve.EvaluateClamp(t), 2e-4f) << t;
    }
    // Keys are hit exactly.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(values[i], curve.Evaluate(times[i]), 1e-5f);
}

// An infinite slope on either side of a segment, the left key's outSlope or the right key's
// inSlope, holds the left key's value until the next key. The sign matters: only plus infinity has
// this meaning.
TEST(AnimationCurve, StepsOnlyAtPlusInfinity)
{
    AnimationCurve stepped = MakeCurve({Keyframe(0.0f, 0.0f, 0.0f, kInf), Keyframe(1.0f, 1.0f)});
    EXPECT_EQ(0.0f, stepped.Evaluate(0.5f));
    EXPECT_EQ(0.0f, stepped.Evaluate(0.99f));
    EXPECT_EQ(0.0f, stepped.EvaluateWithoutCache(0.5f));
    EXPECT_EQ(0.0f, stepped.EvaluateClamp(0.5f));
    AnimationCurve steppedIn = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f, kInf, 0.0f)});
    EXPECT_EQ(0.0f, steppedIn.Evaluate(0.5f));
    AnimationCurve minus = MakeCurve({Keyframe(0.0f, 0.0f, 0.0f, -kInf), Keyframe(1.0f, 1.0f)});
    // This also passes for NaN, because NaN compares unequal to 0.
    EXPECT_NE(0.0f, minus.Evaluate(0.5f)); // not a step (the slope makes the value non-finite)
}

TEST(AnimationCurve, VectorStepsPerComponentQuaternionAsAWhole)
{
    AnimationCurveVec3 v;
    v.GetKeys().push_back(
        KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(kInf, 0, 0)));
    v.GetKeys().push_back(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 1, 1)));
    // The infinite slope is in x alone, so x holds 0 while y and z reach the midpoint 0.5 of a
    // zero-slope ramp.
    const Vector3f r = v.EvaluateClamp(0.5f);
    EXPECT_EQ(0.0f, r.x);
    EXPECT_NEAR(0.5f, r.y, 1e-6f);
    EXPECT_NEAR(0.5f, r.z, 1e-6f);
    EXPECT_NEAR(1.0f, v.EvaluateClamp(3.0f).z, 1e-6f);

    AnimationCurveQuat q;
    const Quaternionf zero(0, 0, 0, 0);
    q.GetKeys().push_back(
        KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1), zero, Quaternionf(0, kInf, 0, 0)));
    q.GetKeys().push_back(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(1, 1, 1, 0)));
    // Here the infinite slope is in y alone, yet x, z and w hold the left key's values too.
    // Stepping a single component would mix two rotations into one that belongs to neither key.
    const Quaternionf qr = q.EvaluateClamp(0.5f);
    EXPECT_EQ(0.0f, qr.x);
    EXPECT_EQ(0.0f, qr.z);
    EXPECT_EQ(1.0f, qr.w);
    // Not normalised: a plain blend halfway.
    AnimationCurveQuat smooth;
    smooth.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    smooth.GetKeys().push_back(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(1, 0, 0, 0)));
    const Quaternionf half = smooth.EvaluateClamp(0.5f);
    EXPECT_NEAR(0.5f, half.x, 1e-6f);
    EXPECT_NEAR(0.5f, half.w, 1e-6f);
}

// AddKey inserts in time order and returns the new key's index, or -1 when a key with that time
// exists. Each key's value equals its time, so the loop after the inserts proves both the sorting
// and that the rejected value 9 overwrote nothing.
TEST(AnimationCurve, AddKeyRemoveKeysAndSegments)
{
    AnimationCurve curve;
    EXPECT_EQ(-1, curve.FindSegment(0.0f));
    EXPECT_EQ(0, curve.AddKey(Keyframe(1.0f, 1.0f)));
    EXPECT_EQ(0, curve.AddKey(Keyframe(0.0f, 0.0f)));
    EXPECT_EQ(2, curve.AddKey(Keyframe(3.0f, 3.0f)));
    EXPECT_EQ(2, curve.AddKey(Keyframe(2.0f, 2.0f)));
    EXPECT_EQ(-1, curve.AddKey(Keyframe(2.0f, 9.0f)));
    ASSERT_EQ(4, curve.GetKeyCount());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((float)i, curve.GetKey(i).value);

    struct SegmentCase
    {
        float t;
        int segment, closest;
    };
    // With keys at 0, 1, 2 and 3, an inner key's time belongs to the segment that ends there, so
    // 1.0 gives segment 0. The first and last key times, like times beyond them, give -1. The
    // closest key on a tie is the earlier one: 0.5 gives 0 and 1.5 gives 1.
    const SegmentCase cases[] = {{-1.0f, -1, 0}, {0.0f, -1, 0}, {0.4f, 0, 0}, {0.5f, 0, 0},  {0.6f, 0, 1},
                                 {1.0f, 0, 1},   {1.5f, 1, 1},  {2.9f, 2, 3}, {3.0f, -1, 3}, {9.0f, -1, 3}};
    for (const SegmentCase& c : cases)
    {
        EXPECT_EQ(c.segment, curve.FindSegment(c.t)) << c.t;
        EXPECT_EQ(c.closest, curve.FindClosestKeyIndex(c.t)) << c.t;
    }

    // Fills the cache first, so that the reset checked below is a real change and not just the
    // initial state.
    curve.Evaluate(1.5f);
    // The end index is exclusive: keys 1 and 2 go, and the keys at times 0 and 3 stay.
    curve.RemoveKeys(1, 3);
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(3.0f, curve.GetKey(1).time);
    EXPECT_EQ(kInf, curve.GetCache().time); // invalidated

    curve.GetKeys().push_back(Keyframe(std::nanf(""), 1.0f));
    curve.GetKeys().push_back(Keyframe(4.0f, kInf, kInf, kInf));
    curve.GetKeys().push_back(Keyframe(5.0f, 1.0f, kInf, std::nanf(""))); // slopes are not checked
    // A non-finite time or value removes a key, so the first two of the added keys go. The third
    // stays, since an infinite slope is a legal step marker.
    curve.RemoveNonFiniteKeys();
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(5.0f, curve.GetKey(2).time);
}

// Two keys at the same time make both the segment and the wrap period zero long, which would turn
// a division by either into infinity or NaN. The test sweeps times before, at and after the shared
// time in every wrap mode.
TEST(AnimationCurve, EqualTimesAndTwoKeyEdgeCases)
{
    // Keys read from a file may share a time: evaluation stays finite.
    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp, kCurveWrapDefault})
    {
        AnimationCurve curve = MakeCurve({Keyframe(1.0f, 2.0f), Keyframe(1.0f, 5.0f)}, mode, mode);
        for (float t : {-3.0f, 0.5f, 1.0f, 1.5f, 4.0f})
        {
            EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << mode << " " << t;
            EXPECT_TRUE(std::isfinite(curve.EvaluateWithoutCache(t))) << mode << " " << t;
            EXPECT_TRUE(std::isfinite(curve.EvaluateClamp(t))) << mode << " " << t;
        }
    }
    AnimationCurve equal = MakeCurve({Keyframe(1.0f, 2.0f), Keyframe(1.0f, 5.0f)});
    // At the shared time the after-the-end rule wins, giving the last key's value; earlier times
    // clamp to the first key's.
    EXPECT_EQ(5.0f, equal.Evaluate(1.0f));
    EXPECT_EQ(2.0f, equal.Evaluate(0.0f));
}

// Each pair holds an input and its expected conversion. Script numbers without a stored
// counterpart, such as 1, 3, -1 and 99, are stored as 2, and unknown stored numbers convert to 8.
// The conversion therefore does not always round-trip: script 1 is stored as 2 and reads back as
// 8, while 8 and 0 survive.
TEST(AnimationCurve, ScriptWrapModeConversions)
{
    const int toStored[][2] = {{0, 3}, {1, 2}, {2, 1}, {3, 2}, {4, 0}, {8, 2}, {-1, 2}, {99, 2}};
    for (const auto& c : toStored)
    {
        AnimationCurve curve;
        curve.Evaluate(0.0f);
        curve.SetPreInfinity(c[0]);
        curve.SetPostInfinity(c[0]);
        EXPECT_EQ(c[1], curve.GetPreInfinityInternal()) << c[0];
        EXPECT_EQ(c[1], curve.GetPostInfinityInternal()) << c[0];
    }
    const int toScript[][2] = {{0, 4}, {1, 2}, {2, 8}, {3, 0}, {7, 8}, {-5, 8}};
    for (const auto& c : toScript)
        EXPECT_EQ(c[1], CurveWrapModeToScript(c[0])) << c[0];
    AnimationCurve curve;
    curve.SetPostInfinity(8);
    EXPECT_EQ(8, curve.GetPostInfinity());
    curve.SetPreInfinity(0);
    EXPECT_EQ(0, curve.GetPreInfinity());
}

// The slopes around the middle key are 1 on the left and -1 on the right. Weight 0 averages them
// to 0, and weight 1 takes the left one. An end key has one neighbour, so it gets the slope of its
// single segment.
TEST(AnimationCurve, SmoothingScalingAndAutoTangents)
{
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), Keyframe(2.0f, 0.0f)});
    EXPECT_EQ(0.0f, curve.SmoothTangents(1, 0.0f));
    EXPECT_EQ(1.0f, curve.SmoothTangents(0, 0.0f));
    EXPECT_EQ(-1.0f, curve.SmoothTangents(2, 0.0f));
    EXPECT_EQ(1.0f, curve.SmoothTangents(1, 1.0f)); // all weight on the left side
    EXPECT_EQ(1.0f, curve.GetKey(1).inSlope);
    EXPECT_EQ(1.0f, curve.GetKey(1).outSlope);

    // Stretching time by 2 must halve the slopes, since they are value per unit of time; otherwise
    // the curve would change shape.
    curve.ScaleTime(2.0f);
    EXPECT_EQ(4.0f, curve.GetKey(2).time);
    EXPECT_EQ(0.5f, curve.GetKey(1).outSlope);

    AnimationCurve autoCurve;
    EXPECT_EQ(0, autoCurve.AddKey(0.0f, 0.0f));
    EXPECT_EQ(1, autoCurve.AddKey(2.0f, 2.0f));
    // Inserting between two keys must also refresh the neighbours' slopes. The new key at (1, 2)
    // makes the left segment's slope 2 and the right one's (2 - 2) / 1 = 0.
    EXPECT_EQ(1, autoCurve.AddKey(1.0f, 2.0f));
    EXPECT_EQ(-1, autoCurve.AddKey(1.0f, 5.0f));
    EXPECT_EQ(2.0f, autoCurve.GetKey(0).outSlope); // (2 - 0) / 1
    EXPECT_EQ(1.0f, autoCurve.GetKey(1).outSlope); // 0.5 * 2 + 0.5 * 0
    EXPECT_EQ(0.0f, autoCurve.GetKey(2).inSlope);
}

TEST(AnimationCurve, MoveKeyKeepsOldTimeNearNeighbours)
{
    AnimationCurve curve =
        MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), Keyframe(2.0f, 2.0f), Keyframe(3.0f, 3.0f)});
    // MoveKey returns the key's index after the move. Taking key 1 from time 1 to 2.5 puts it
    // behind the key at 2, so it becomes index 2. The later calls work on the result of the
    // earlier ones, so their order matters.
    EXPECT_EQ(2, curve.MoveKey(1, Keyframe(2.5f, 7.0f)));
    EXPECT_EQ(2.5f, curve.GetKey(2).time);
    EXPECT_EQ(7.0f, curve.GetKey(2).value);
    // Within 1e-5 of a neighbour: back to its old time.
    EXPECT_EQ(2, curve.MoveKey(2, Keyframe(2.000004f, 8.0f)));
    EXPECT_EQ(2.5f, curve.GetKey(2).time);
    EXPECT_EQ(8.0f, curve.GetKey(2).value);
    // Outside the inner range: added at the requested time.
    EXPECT_EQ(3, curve.MoveKey(0, Keyframe(5.0f, 1.0f)));
    EXPECT_EQ(5.0f, curve.GetKey(3).time);
    EXPECT_EQ(2.0f, curve.GetKey(0).time);
    // Onto the last key's time: kept at its old time instead of being lost.
    const int before = curve.GetKeyCount();
    EXPECT_EQ(0, curve.MoveKey(0, Keyframe(5.0f, 6.0f)));
    EXPECT_EQ(before, curve.GetKeyCount());
    EXPECT_EQ(2.0f, curve.GetKey(0).time);
    EXPECT_EQ(6.0f, curve.GetKey(0).value);
    // Before the first key but within 1e-5 of it: kept at its old time too.
    EXPECT_EQ(3, curve.MoveKey(3, Keyframe(1.999995f, 9.0f)));
    EXPECT_EQ(5.0f, curve.GetKey(3).time);
    EXPECT_EQ(2.0f, curve.GetKey(0).time);
}

// A loop key repeats the first key's value at the closing time, and smoothing then treats the
// first and last keys as one point of a cycle. The neighbour across the seam is therefore the
// second key from the other end.
TEST(AnimationCurve, LoopKeyAndQuaternionContinuity)
{
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 1.0f, 0.0f, 0.5f), Keyframe(1.0f, 3.0f)});
    curve.AddLoopKey(2.0f);
    ASSERT_EQ(3, curve.GetKeyCount());
    EXPECT_EQ(1.0f, curve.GetKey(2).value);
    // Key 0: previous is n - 2 (time 1, value 3): dxa = -1 -> 0.5 * (1 - 3) / -1 + 0.5 * (3 - 1) / 1 = 2.
    EXPECT_FLOAT_EQ(2.0f, curve.GetKey(0).outSlope);
    // Last key: next is key 1: 0.5 * (1 - 3) / 1 + 0.5 * (3 - 1) / -1 = -2.
    EXPECT_FLOAT_EQ(-2.0f, curve.GetKey(2).inSlope);
    AnimationCurve invalid;
    // An empty curve has no first value to repeat, so nothing is added.
    invalid.AddLoopKey(1.0f);
    EXPECT_EQ(0, invalid.GetKeyCount());

    AnimationCurveQuat q;
    q.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    // This is the negated form of key 0 and describes the same rotation. Blending between the two
    // would pass through zero, so the later key is flipped to the near side.
    q.GetKeys().push_back(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, -1)));
    q.EnsureQuaternionContinuity();
    EXPECT_EQ(1.0f, q.GetKey(1).value.w);
}

// Cutting 0.5 to 1.5 creates interpolated keys at both ends, keeps the key at 1 and shifts the
// times by -0.5, giving 0, 0.5 and 1. Comparing source time 0.75 with destination time 0.25 also
// checks the slopes of the new end key, since a wrong slope would bend the curve between keys.
TEST(AnimationCurve, CopyCurveRangeShiftsAndInterpolates)
{
    AnimationCurve source = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), Keyframe(2.0f, 0.0f)});
    AnimationCurve destination;
    ASSERT_TRUE(CopyCurveRange(source, destination, 0.5f, 1.5f));
    ASSERT_EQ(3, destination.GetKeyCount());
    EXPECT_FLOAT_EQ(0.0f, destination.GetKey(0).time);
    EXPECT_FLOAT_EQ(0.5f, destination.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.0f, destination.GetKey(2).time);
    EXPECT_NEAR(Ramp(0.5f), destination.GetKey(0).value, 1e-6f);
    EXPECT_EQ(1.0f, destination.GetKey(1).value);
    EXPECT_NEAR(source.EvaluateWithoutCache(0.75f), destination.EvaluateWithoutCache(0.25f), 1e-5f);
    // A span of 0.0005 is too short to cut and is refused.
    EXPECT_FALSE(CopyCurveRange(source, destination, 1.0f, 1.0005f));
    AnimationCurve empty;
    EXPECT_FALSE(CopyCurveRange(empty, destination, 0.0f, 1.0f));

    // Interpolated keys: clamped outside, slope of the curve inside, steps keep lhs.
    const Keyframe a(0.0f, 0.0f), b(1.0f, 1.0f);
    EXPECT_EQ(0.0f, InterpolateKey(a, b, -1.0f).value);
    EXPECT_EQ(1.0f, InterpolateKey(a, b, 2.0f).value);
    // The ramp's slope is 6u - 6u^2, which at u = 0.5 is 3 - 1.5 = 1.5.
    EXPECT_FLOAT_EQ(1.5f, InterpolateKey(a, b, 0.5f).inSlope);
    const Keyframe s(0.0f, 4.0f, 0.0f, kInf);
    EXPECT_EQ(4.0f, InterpolateKey(s, b, 0.5f).value);
    EXPECT_EQ(kInf, InterpolateKey(s, b, 0.5f).outSlope);
}

TEST(AnimationCurve, CopyCurveRangeShiftsByTheRequestedStartAndLeavesAnEmptyRangeAlone)
{
    // Rows with two keys leave the third time at zero, and count keeps it from being read.
    const struct
    {
        float begin, end;
        float times[3];
        int count;
    } cases[] = {
        {0.5f, 1.5f, {0.0f, 0.5f, 1.0f}, 3}, // interpolated ends around an inner key
        {-1.0f, 0.5f, {1.0f, 1.5f}, 2},      // clamped to the first key, shifted by -1
        {1.0f, 3.0f, {0.0f, 1.0f}, 2},       // clamped to the last key
    };
    for (const auto& c : cases)
    {
        AnimationCurve source = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), Keyframe(2.0f, 0.0f)});
        if (c.begin < 0.0f)
            source = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)});
        AnimationCurve destination;
        // The shift uses the requested start, not the clamped one. For -1 to 0.5 the first key
        // copied is at 0, which becomes 0 - (-1) = 1, and the end at 0.5 becomes 1.5. The gap
        // before the source's first key is thus preserved.
        ASSERT_TRUE(CopyCurveRange(source, destination, c.begin, c.end)) << c.begin;
        ASSERT_EQ(c.count, destination.GetKeyCount()) << c.begin;
        for (int i = 0; i < c.count; ++i)
            EXPECT_FLOAT_EQ(c.times[i], destination.GetKey(i).time) << c.begin << " key " << i;
    }
    AnimationCurve source = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)});
    AnimationCurve destination = MakeCurve({Keyframe(4.0f, 4.0f)});
    // A refused cut must leave the destination's existing key in place, so it may not be cleared
    // before the range is checked.
    EXPECT_FALSE(CopyCurveRange(source, destination, 0.5f, 0.5f));
    ASSERT_EQ(1, destination.GetKeyCount());
    EXPECT_EQ(4.0f, destination.GetKey(0).time);
    // Vector and rotation curves share the cut.
    AnimationCurveVec3 v;
    v.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    v.GetKeys().push_back(KeyframeTpl<Vector3f>(2.0f, Vector3f(2, 4, 6)));
    AnimationCurveVec3 vOut;
    ASSERT_TRUE(CopyCurveRange(v, vOut, 1.0f, 2.0f));
    ASSERT_EQ(2, vOut.GetKeyCount());
    // Time 1 is halfway between the keys at 0 and 2, so y is half of 4.
    EXPECT_FLOAT_EQ(2.0f, vOut.GetKey(0).value.y);
}

// The weight blends the neighbouring slopes 1 and -1 as (1 + w) / 2 of the left and (1 - w) / 2 of
// the right. For 0.5 that is 0.75 - 0.25 = 0.5, and -1 takes the right slope alone.
TEST(AnimationCurve, CyclicSmoothingWeightsAndLoopClosing)
{
    // Keys (0, 0), (1, 1), (2, 0): the middle key's weighted slope.
    const float weights[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {0.5f, 0.5f}};
    for (const auto& w : weights)
    {
        AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f), Keyframe(2.0f, 0.0f)});
        curve.SmoothTangentsCyclic(1, w[0]);
        EXPECT_FLOAT_EQ(w[1], curve.GetKey(1).outSlope) << w[0];
        EXPECT_FLOAT_EQ(w[1], curve.GetKey(1).inSlope) << w[0];
    }
    // Indices outside the keys and curves too short change nothing.
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 0.0f, 7.0f, 7.0f), Keyframe(1.0f, 1.0f, 7.0f, 7.0f)});
    for (int index : {-1, 2, 1000})
        curve.SmoothTangentsCyclic(index, 0.0f);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(7.0f, curve.GetKey(i).outSlope);
    AnimationCurve one = MakeCurve({Keyframe(0.0f, 0.0f, 7.0f, 7.0f)});
    one.SmoothTangentsCyclic(0, 0.0f);
    EXPECT_EQ(7.0f, one.GetKey(0).outSlope);

    // Closing at the time of an existing key adds nothing but still smooths both ends.
    AnimationCurve closed = MakeCurve({Keyframe(0.0f, 1.0f), Keyframe(1.0f, 3.0f), Keyframe(2.0f, 1.0f)});
    closed.AddLoopKey(2.0f);
    EXPECT_EQ(3, closed.GetKeyCount());
    EXPECT_EQ(3.0f, closed.GetKey(1).value);

    // The rotation flip: a last key already on the near side stays.
    AnimationCurveQuat q;
    q.GetKeys().push_back(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    q.GetKeys().push_back(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
    // The dot product with key 0 is 0.8, so the key is left alone. After negation it is -0.8, and
    // the call flips the key back.
    q.EnsureQuaternionContinuity();
    EXPECT_EQ(0.8f, q.GetKey(1).value.w);
    q.GetKeys()[1].value = Quaternionf(0, -0.6f, 0, -0.8f);
    q.EnsureQuaternionContinuity();
    EXPECT_EQ(0.6f, q.GetKey(1).value.y);
    EXPECT_EQ(0.8f, q.GetKey(1).value.w);
}

// Writes a curve once, then reads the same bytes directly and again through a type tree. The
// infinite slope, the differing wrap modes and the non-zero rotation order make a dropped or
// swapped field visible.
TEST(AnimationCurve, SerializesThroughEveryTransferKind)
{
    AnimationCurve curve = MakeCurve({Keyframe(0.0f, 1.0f, 2.0f, 3.0f), Keyframe(1.5f, -4.0f, 5.0f, kInf)},
                                     kCurveWrapPingPong, kCurveWrapRepeat);
    curve.SetRotationOrder(1);
    const std::vector<uint8_t> bytes = roundtrip::Write(curve);
    // count, two keys of four floats, three ints.
    EXPECT_EQ(4u + 2 * 16 + 12, bytes.size());

    AnimationCurve read;
    // Fills the cache before reading, so that the final cache check proves the read reset it.
    read.Evaluate(0.5f);
    // Read returns the bytes it consumed, so equality shows that reader and writer agree on the
    // layout with nothing left over.
    EXPECT_EQ(bytes.size(), roundtrip::Read<StreamedBinaryReader>(bytes, read));
    ASSERT_EQ(2, read.GetKeyCount());
    EXPECT_EQ(-4.0f, read.GetKey(1).value);
    EXPECT_EQ(kInf, read.GetKey(1).outSlope);
    EXPECT_EQ(kCurveWrapPingPong, read.GetPreInfinityInternal());
    EXPECT_EQ(kCurveWrapRepeat, read.GetPostInfinityInternal());
    EXPECT_EQ(1, read.GetRotationOrder());
    EXPECT_EQ(kInf, read.GetCache().time); // reading invalidates

    TypeTree tree;
    // The tree records field names, types and order beside the data. The checks below fix those
    // names, because a change to one would break reading by name of data already written.
    GenerateTypeTree(curve, "AnimationCurve", tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(2, root->m_Version);
    const TypeTreeIterator keys = roundtrip::Child(root, "m_Curve");
    ASSERT_FALSE(keys.IsNull());
    EXPECT_STREQ("vector", keys.Type());
    const TypeTreeIterator array = roundtrip::Child(keys, "Array");
    ASSERT_FALSE(array.IsNull());
    const TypeTreeIterator data = roundtrip::Child(array, "data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ("Keyframe", data.Type());
    const char* const fields[] = {"time", "value", "inSlope", "outSlope"};
    TypeTreeIterator field = data.FirstChild();
    for (const char* name : fields)
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(name, field.Name());
        EXPECT_STREQ("float", field.Type());
        field = field.Next();
    }
    for (const char* name : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
        EXPECT_STREQ("int", roundtrip::Child(root, name).Type()) << name;

    AnimationCurve safe;
    // Reads by matching the tree's fields instead of relying on the byte layout alone.
    roundtrip::SafeRead(bytes, tree, safe, "AnimationCurve");
    ASSERT_EQ(2, safe.GetKeyCount());
    EXPECT_EQ(1.5f, safe.GetKey(1).time);
    EXPECT_EQ(5.0f, safe.GetKey(1).inSlope);
    EXPECT_EQ(kCurveWrapRepeat, safe.GetPostInfinityInternal());
}

TEST(AnimationCurve, VectorCurveSerializesComponents)
{
    AnimationCurveVec3 curve;
    curve.GetKeys().push_back(
        KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)));
    const std::vector<uint8_t> bytes = roundtrip::Write(curve);
    // One key is a time and three vectors, 1 + 3 * 3 = 10 floats or 40 bytes, between the 4-byte
    // count and three ints.
    EXPECT_EQ(4u + 40 + 12, bytes.size());
    AnimationCurveVec3 read;
    roundtrip::Read<StreamedBinaryReader>(bytes, read);
    ASSERT_EQ(1, read.GetKeyCount());
    EXPECT_EQ(Vector3f(7, 8, 9), read.GetKey(0).outSlope);

    TypeTree tree;
    GenerateTypeTree(curve, "AnimationCurve", tree);
    const TypeTreeIterator data =
        roundtrip::Child(roundtrip::Child(roundtrip::Child(tree.Root(), "m_Curve"), "Array"), "data");
    const TypeTreeIterator value = roundtrip::Child(data, "value");
    ASSERT_FALSE(value.IsNull());
    // Having z but no w shows that the value was described as a three-component vector, not as a
    // quaternion.
    EXPECT_FALSE(roundtrip::Child(value, "z").IsNull());
    EXPECT_TRUE(roundtrip::Child(value, "w").IsNull());
    AnimationCurveVec3 safe;
    roundtrip::SafeRead(bytes, tree, safe, "AnimationCurve");
    ASSERT_EQ(1, safe.GetKeyCount());
    EXPECT_EQ(Vector3f(4, 5, 6), safe.GetKey(0).inSlope);
}
