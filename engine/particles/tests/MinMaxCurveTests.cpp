/*
 * Evaluates curves and gradients by two routes, straight from their keys and through prebuilt fast
 * forms, and expects the same values where a fast form exists. SetKeys and OneCurve prepare the
 * inputs: keys go in first, then a build turns them into segments and sets fastValid, the flag
 * that picks the route. The remaining tests check integrals, value ranges, the cubic solver and
 * serialization, including gradients stored in an older version. Expected numbers are mostly
 * simple enough to work out by hand.
 */
#include "engine/particles/MinMaxCurve.h"

#include "engine/particles/tests/ParticleTransferTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace particle_tests;

using Key = ParticleCurve::Keyframe;

void SetKeys(ParticleCurve& curve, std::vector<Key> keys)
{
    curve.GetKeys().clear();
    for (const Key& key : keys)
        curve.GetKeys().push_back(key);
    // The keys were changed through the reference, so what the curve cached for the old ones has
    // to be dropped here.
    curve.InvalidateCache();
}

// Only maxCurve gets the keys, since the one-curve state reads that one; minCurve keeps its
// default. Rebuild comes last because the fast forms depend on the state, scalar and keys, and
// fastValid then tells whether the keys fitted.
MinMaxCurve OneCurve(std::vector<Key> keys, float scalar = 1.0f)
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxOneCurve;
    curve.scalar = scalar;
    SetKeys(curve.maxCurve, std::move(keys));
    curve.Rebuild();
    return curve;
}

TEST(MinMaxCurveTests, DefaultIsTheScalarOneAndFastFormsWaitForABuild)
{
    MinMaxCurve curve;
    EXPECT_FALSE(curve.fastValid);
    // In the default state neither the time nor the random value matters, so each combination
    // gives the scalar 1.
    for (float t : {0.0f, 0.5f, 1.0f})
        for (float r : {0.0f, 0.99f})
            EXPECT_EQ(EvaluateMinMaxCurve(curve, t, r), 1.0f);
    EXPECT_EQ(curve.minCurve.GetKey(0).value, 0.0f);
    EXPECT_EQ(curve.maxCurve.GetKey(1).value, 1.0f);
}

TEST(MinMaxCurveTests, FastFormsFollowTheCurveWhenTheyCanHoldIt)
{
    MinMaxCurve three = OneCurve(
        {Key(0.0f, 0.0f, 0.0f, 2.0f), Key(0.3f, 1.0f, 0.0f, 0.0f), Key(1.0f, 0.2f, -1.0f, 0.0f)}, 2.0f);
    ASSERT_TRUE(three.fastValid);
    // The middle key becomes the split between the two cubic segments, so three keys are the most
    // a fast form can hold.
    EXPECT_FLOAT_EQ(three.maxFast.splitTime, 0.3f);
    // Clearing the flag on a copy sends the same keys down the slow route. The sampled times
    // include the split itself and a point just after it, where choosing the wrong segment would
    // show.
    MinMaxCurve slow = three;
    slow.fastValid = false;
    for (float t : {0.0f, 0.1f, 0.3f, 0.31f, 0.7f, 1.0f})
        EXPECT_NEAR(EvaluateMinMaxCurve(three, t, 0.5f), EvaluateMinMaxCurve(slow, t, 0.5f), 1e-5f) << t;

    // Four keys make three spans, one more than the form holds, so evaluation falls back to the
    // keys: at 0.6 it gives the key value 0.5 times the scalar 1.
    MinMaxCurve four = OneCurve({Key(0.0f, 0.0f), Key(0.2f, 1.0f), Key(0.6f, 0.5f), Key(1.0f, 2.0f)});
    EXPECT_FALSE(four.fastValid);
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(four, 0.6f, 0.3f), 0.5f);

    // Two keys would fit, but the first one sits at 0.1 and the form has no segment for the
    // stretch before it.
    MinMaxCurve offRange = OneCurve({Key(0.1f, 0.0f), Key(1.0f, 1.0f)});
    EXPECT_FALSE(offRange.fastValid);

    MinMaxCurve two = OneCurve({Key(0.0f, 0.0f, 0.0f, 1.0f), Key(1.0f, 1.0f, 1.0f, 0.0f)});
    ASSERT_TRUE(two.fastValid);
    // Without a middle key the split moves to the end and the second segment repeats the first, so
    // a time of exactly 1 gives the same result on either side.
    EXPECT_EQ(two.maxFast.splitTime, 1.0f);
    EXPECT_TRUE(std::equal(two.maxFast.segments[0], two.maxFast.segments[0] + 4, two.maxFast.segments[1]));
}

TEST(MinMaxCurveTests, TheRandomValueWeightsTheUpperCurveOrScalar)
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxRandomBetweenCurves;
    curve.scalar = 3.0f;
    SetKeys(curve.minCurve, {Key(0.0f, 1.0f), Key(1.0f, 1.0f)});
    SetKeys(curve.maxCurve, {Key(0.0f, 2.0f), Key(1.0f, 2.0f)});
    for (bool fast : {false, true})
    {
        // The first pass skips the build through the short circuit and runs on the keys; the
        // second builds and uses the forms. With curves at 1 and 2 and a scalar of 3, random 0
        // gives 3 and 0.999 gives 3 * 1.999 = 5.997.
        curve.fastValid = fast && curve.BuildFastForms();
        EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(curve, 0.5f, 0.0f), 3.0f) << fast;
        EXPECT_NEAR(EvaluateMinMaxCurve(curve, 0.5f, 0.999f), 6.0f, 0.01f) << fast;
    }
    curve.minMaxState = kMinMaxRandomBetweenScalars;
    // The bounds are the curves' values times the scalar, 3 and 6, blended to 3.75.
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(curve, 0.9f, 0.25f), 0.75f * 3.0f + 0.25f * 6.0f);
    // A stored curve without keys reads as 0.
    curve.minCurve.GetKeys().clear();
    // The lower bound is now 0, so halfway to the upper 6 is 3.
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(curve, 0.0f, 0.5f), 3.0f);
}

TEST(MinMaxCurveTests, PiecewiseFormsTakeAtMostEightSegments)
{
    ParticleCurve nineKeys;
    std::vector<Key> keys;
    for (int i = 0; i < 9; ++i)
        keys.push_back(Key(i / 8.0f, float(i)));
    // Nine keys from 0 to 1 make exactly eight spans, the largest count accepted.
    SetKeys(nineKeys, keys);
    EXPECT_TRUE(PiecewiseCubic::IsCurveSupported(nineKeys));

    ParticleCurve eightInside;
    keys.clear();
    for (int i = 0; i < 8; ++i)
        keys.push_back(Key(0.1f + i * (0.8f / 7.0f), float(i)));
    // One key fewer, yet too many segments: seven spans between 0.1 and 0.9, plus a constant piece
    // before the first key and another after the last, make nine.
    SetKeys(eightInside, keys);
    EXPECT_FALSE(PiecewiseCubic::IsCurveSupported(eightInside));
    PiecewiseCubic form;
    EXPECT_FALSE(form.Build(eightInside, 1.0f));

    // Constant ends around the keys: the integral of 2 over 0..0.5 then the ramp.
    ParticleCurve inside;
    SetKeys(inside, {Key(0.5f, 2.0f), Key(0.9f, 2.0f)});
    ASSERT_TRUE(form.Build(inside, 1.0f));
    EXPECT_EQ(form.segmentCount, 3);
    // The last segment ends beyond 1, so a lookup at exactly 1.0 still falls inside it.
    EXPECT_EQ(form.endTime[2], 1.01f);
    // Integrate works in place on the built form, so it has to follow Build and precede
    // EvaluateIntegrated.
    form.Integrate();
    EXPECT_NEAR(form.EvaluateIntegrated(1.0f), 2.0f, 1e-5f);
}

TEST(MinMaxCurveTests, RangesOfValuesAndIntegrals)
{
    // An overshooting tangent peaks inside the segment.
    MinMaxCurve overshoot = OneCurve({Key(0.0f, 0.0f, 0.0f, 4.0f), Key(1.0f, 0.0f, 0.0f, 0.0f)});
    const CurveRange values = overshoot.GetValueRange();
    EXPECT_EQ(values.min, 0.0f);
    // With a start slope of 4 and zero values at both ends the segment is 4(t^3 - 2t^2 + t), which
    // peaks at t = 1/3 with 16/27, about 0.59. Looking at the keys alone would give 0.
    EXPECT_GT(values.max, 0.5f);
    overshoot.scalar = -1.0f;
    const CurveRange negative = overshoot.GetValueRange();
    EXPECT_EQ(negative.min, -0.0f);
    EXPECT_FLOAT_EQ(negative.max, -values.max);

    for (bool fast : {false, true})
    {
        MinMaxCurve constant = OneCurve({Key(0.0f, 2.0f), Key(1.0f, 2.0f)});
        // OneCurve has already built the forms, so setting the flag to true is valid and false
        // merely forces the slow route.
        constant.fastValid = fast;
        const CurveRange once = constant.GetIntegratedRange();
        EXPECT_EQ(once.min, 0.0f) << fast;
        EXPECT_NEAR(once.max, 2.0f, 0.03f) << fast;
        // Integrating a constant 2 once gives 2t, and twice gives t^2, hence 2 and 1 at the end.
        // Both start at 0, which is therefore the minimum.
        const CurveRange twice = constant.GetDoubleIntegratedRange();
        EXPECT_EQ(twice.min, 0.0f) << fast;
        EXPECT_NEAR(twice.max, 1.0f, 0.03f) << fast;

        MinMaxCurve falling = OneCurve({Key(0.0f, -1.0f), Key(1.0f, -1.0f)});
        falling.fastValid = fast;
        // The integral of -1 starts at 0 and only falls, so its maximum is the starting point.
        EXPECT_EQ(falling.GetIntegratedRange().max, 0.0f) << fast;
        EXPECT_LT(falling.GetIntegratedRange().min, -0.9f) << fast;
    }
}

TEST(MinMaxCurveTests, SolveCubicCountsTheRootsItFinds)
{
    struct Case
    {
        const char* name;
        double a, b, c, d;
        std::vector<float> roots;
    };
    // Zero leading coefficients lower the degree, down to a constant, which reports no roots. The
    // first case is (x - 1)(x - 2)(x - 3).
    const Case cases[] = {
        {"three real", 1, -6, 11, -6, {1, 2, 3}},
        {"one real", 1, 0, 1, 0, {0}},
        {"quadratic", 0, 1, 0, -1, {1, -1}},
        {"quadratic without real roots", 0, 1, 0, 1, {}},
        {"linear", 0, 0, 2, -4, {2}},
        {"constant", 0, 0, 0, 3, {}},
    };
    for (const Case& c : cases)
    {
        // NAN fails every comparison, so a root that is counted but not written cannot pass.
        float roots[3] = {NAN, NAN, NAN};
        const int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        ASSERT_EQ(count, int(c.roots.size())) << c.name;
        std::vector<float> found(roots, roots + count);
        std::vector<float> expected = c.roots;
        // Both lists are sorted so that the test does not depend on the order in which the solver
        // writes its roots.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(found[i], expected[i], 1e-3f) << c.name;
    }
}

TEST(MinMaxGradientTests, FixedPointBlending)
{
    const ColorRGBA32 black(0, 0, 0, 0);
    const ColorRGBA32 white(255, 255, 255, 255);
    // The weight is out of 256, so 255 stops just short of the target (255 * 255 / 256 is 254) and
    // only 256 reaches it.
    EXPECT_EQ(LerpColor32(black, white, 255).r, 254);
    EXPECT_EQ(LerpColor32(white, black, 255).r, 0);
    EXPECT_EQ(LerpColor32(black, white, 256).r, 255);
    EXPECT_EQ(ModulateColor32(ColorRGBA32(200, 100, 0, 255), white).r, 200);
    // The result fits 200 * (127 + 1) / 256 = 100; by the same rule a factor of 255 leaves a
    // channel unchanged.
    EXPECT_EQ(ModulateColor32(ColorRGBA32(200, 100, 0, 255), ColorRGBA32(127, 0, 0, 0)).r, 100);
    EXPECT_EQ(GradientTime16(-1.0f), 0u);
    EXPECT_EQ(GradientTime16(2.0f), 65535u);
    // Times are clamped to 0..1 and scaled to 65535; 32767.5 rounds up.
    EXPECT_EQ(GradientTime16(0.5f), 32768u);
}

TEST(MinMaxGradientTests, SlowAndFastGradientsAgreeAndDegenerateKeysHold)
{
    Gradient gradient;
    gradient.keys[0] = ColorRGBA32(255, 0, 0, 0);
    gradient.keys[1] = ColorRGBA32(0, 0, 255, 255);
    gradient.alphaTimes[1] = 32768;
    FastGradient fast;
    fast.Build(gradient);
    // Colour and alpha have their own key times. The fast form merges them into one list, here 0,
    // 32768 and 65535, while alpha holds its last value after 32768.
    EXPECT_EQ(fast.count, 3);
    for (uint32_t t16 : {0u, 1000u, 32768u, 50000u, 65535u})
    {
        const ColorRGBA32 a = EvaluateGradient(gradient, t16);
        const ColorRGBA32 b = EvaluateFastGradient(fast, t16);
        EXPECT_NEAR(a.r, b.r, 2) << t16;
        EXPECT_NEAR(a.b, b.b, 2) << t16;
        EXPECT_NEAR(a.a, b.a, 2) << t16;
    }

    Gradient shared;
    shared.keys[0] = ColorRGBA32(10, 20, 30, 40);
    shared.keys[1] = ColorRGBA32(200, 200, 200, 200);
    // Equal times leave a span of zero length, which must not be divided by; the first key's
    // values hold before, at and after it.
    shared.colorTimes[0] = shared.colorTimes[1] = 1000;
    shared.alphaTimes[0] = shared.alphaTimes[1] = 1000;
    for (uint32_t t16 : {0u, 1000u, 65535u})
    {
        const ColorRGBA32 c = EvaluateGradient(shared, t16);
        EXPECT_EQ(c.r, 10) << t16;
        EXPECT_EQ(c.a, 40) << t16;
    }
    fast.Build(shared);
    // The equal times merge into a single entry, and for that the fast form answers opaque white
    // instead of a key's colour.
    EXPECT_EQ(fast.count, 1);
    EXPECT_EQ(EvaluateFastGradient(fast, 500).AsUInt32(), 0xFFFFFFFFu);
}

TEST(MinMaxGradientTests, StatesPickTheirColours)
{
    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32(0, 0, 0, 0);
    gradient.maxColor = ColorRGBA32(100, 100, 100, 100);
    EXPECT_EQ(EvaluateMinMaxGradient(gradient, 0.3f, 0).r, 100);
    gradient.minMaxState = kGradientRandomBetweenColors;
    // 128 of 256 is halfway between 0 and 100.
    EXPECT_EQ(EvaluateMinMaxGradient(gradient, 0.3f, 128).r, 50);
    gradient.minMaxState = kGradientOneGradient;
    gradient.maxGradient.keys[1] = ColorRGBA32(0, 0, 0, 0);
    EXPECT_EQ(EvaluateMinMaxGradient(gradient, 1.0f, 0).r, 0);
    EXPECT_EQ(EvaluateMinMaxGradient(gradient, 0.0f, 0).r, 255);
}

TEST(MinMaxCurveTests, StreamedFormsRoundTripAndRebuildTheFastForms)
{
    MinMaxCurve curve = OneCurve({Key(0.0f, 1.0f), Key(0.5f, 3.0f), Key(1.0f, 2.0f)}, 1.5f);
    const dynamic_array<uint8_t> bytes = WriteStream(curve);
    // Scalar, two curves, the state and its padding.
    EXPECT_EQ(bytes.size() % 4, 0u);
    // A new object starts with fastValid false, so finding it true afterwards shows that reading
    // built the forms. The key value 3 times the scalar 1.5 gives the 4.5 below.
    MinMaxCurve read;
    ReadStream(read, bytes);
    EXPECT_TRUE(read.fastValid);
    EXPECT_EQ(read.scalar, 1.5f);
    EXPECT_EQ(read.minMaxState, kMinMaxOneCurve);
    EXPECT_EQ(read.maxCurve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(EvaluateMinMaxCurve(read, 0.5f, 0.5f), 4.5f);
    EXPECT_EQ(WriteStream(read).size(), bytes.size());

    MinMaxGradient gradient;
    gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    gradient.maxColor = ColorRGBA32(250, 128, 0, 255);
    gradient.minMaxState = kGradientRandomBetweenColors;
    MinMaxGradient readGradient;
    ReadStream(readGradient, WriteStream(gradient));
    EXPECT_EQ(readGradient.minColor.AsUInt32(), gradient.minColor.AsUInt32());
    EXPECT_EQ(readGradient.maxColor.AsUInt32(), gradient.maxColor.AsUInt32());
    EXPECT_EQ(readGradient.minMaxState, kGradientRandomBetweenColors);
}

// A gradient as version 1 stored it: 8-bit colours.
struct StoredGradientV1
{
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor{10, 20, 30, 40};
    ColorRGBA32 maxColor{200, 150, 100, 50};
    int16_t minMaxState = kGradientRandomBetweenColors;
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        // The proxies wrap the colours so that they are written in the 8-bit form; the field names
        // and the type string match what the current class is read by.
        gradient_detail::ColorKeyProxy minProxy{minColor};
        gradient_detail::ColorKeyProxy maxProxy{maxColor};
        transfer.Transfer(minProxy, "minColor");
        transfer.Transfer(maxProxy, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};

TEST(MinMaxGradientTests, SafeReadsTakeEightBitColoursFromVersionOneAndFloatsAfter)
{
    StoredGradientV1 old;
    MinMaxGradient fromOld;
    SafeRead(old, fromOld);
    EXPECT_EQ(fromOld.minColor.AsUInt32(), old.minColor.AsUInt32());
    EXPECT_EQ(fromOld.maxColor.AsUInt32(), old.maxColor.AsUInt32());
    EXPECT_EQ(fromOld.minMaxState, kGradientRandomBetweenColors);

    MinMaxGradient current;
    // Values at both ends and around the middle show up a float conversion that truncates, which
    // could come back one too low.
    current.maxColor = ColorRGBA32(1, 127, 128, 254);
    MinMaxGradient fromCurrent;
    SafeRead(current, fromCurrent);
    EXPECT_EQ(fromCurrent.maxColor.AsUInt32(), current.maxColor.AsUInt32());
}
} // namespace
