/*
 * Checks the value array blending functions: accumulation and completion, layer blending,
 * subtraction of a reference and loop correction. The fixture builds one constant, and the arrays,
 * masks and weights of a test are made from it, so their slots line up. Accumulation starts from a
 * cleared output mask and zero weights, and completion then works on that same output, mask and
 * weights. Layer tests start from the opposite state, an "untouched" mask set to ones, which a
 * blend clears for the elements it writes so that the next layer builds on the output instead of
 * the defaults.
 */
#include "engine/animation/kinemor/ValueArrayBlend.h"

#include "engine/animation/kinemor/QuaternionMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace kinemor;

// An absolute tolerance per lane, for results that pass through square roots, normalising or
// rotation scaling and so cannot be compared exactly.
constexpr float kBlendTolerance = 1e-4f;

// One value of each blendable type plus a bool, each at index 0 of its slot.
struct ValueArrayBlendTest : ::testing::Test
{
    // Arrays, masks and weights come from this arena and are not destroyed one by one. GoogleTest
    // makes a new fixture for each test, so no pointer taken from it may outlive the test.
    memory::ChainedAllocator allocator{16 * 1024};
    ValueArrayConstant* constant = nullptr;

    void SetUp() override
    {
        constant = CreateValueArrayConstant(kNoValueType, 6, allocator);
        const uint32_t types[] = {kPositionValue, kQuaternionValue, kScaleValue,
                                  kFloatValue,    kIntValue,        kBoolValue};
        // Entries are replaced whole, index included: creation numbers them by position, but here
        // each type has a single element, which must sit at index 0 of its own slot.
        for (uint32_t i = 0; i < 6; ++i)
            constant->m_ValueArray[i] = {i + 1, 0, types[i], 0};
    }
    // Fresh arrays hold 0 for floats, ints and positions, the identity for quaternions and 1 for
    // scales. Several tests set just the slots they look at and rely on these values in the rest.
    ValueArray* Values() { return CreateValueArray(constant, allocator); }
    // The mask has entries for the float, int, position, quaternion and scale slots but none for
    // bools, so setting it to true does not select the bool value.
    ValueArrayMask* Mask(bool set)
    {
        ValueArrayMask* mask = CreateValueArrayMask(constant, allocator);
        SetValueArrayMask(mask, set);
        return mask;
    }
    ValueArrayWeight* Weights() { return CreateValueArrayWeight(constant, allocator); }
};

// Lanes are compared with their signs, so q and -q count as different here although they are the
// same rotation. Callers must expect the sign the blend really produces.
void ExpectNear(const float4& actual, const float4& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kBlendTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kBlendTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kBlendTolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, kBlendTolerance) << what;
}

TEST_F(ValueArrayBlendTest, AMaskedOutInputAddsNeitherValueNorWeight)
{
    ValueArray* out = Values();
    ValueArray* in = Values();
    ValueArrayMask* outMask = Mask(false);
    ValueArrayWeight* weights = Weights();
    in->m_FloatValues[0] = 3.0f;
    // Were the input let through, the output would hold 3 * 0.5 = 1.5 and the weight would be 0.5.
    ValueArrayAccumulate(out, weights, outMask, in, Mask(false), 0.5f);
    EXPECT_EQ(outMask->m_FloatValues[0], 0);
    EXPECT_EQ(weights->m_FloatValues[0], 0.0f);
    EXPECT_EQ(out->m_FloatValues[0], 0.0f);
    EXPECT_TRUE(out->m_BoolValues[0] == false);
}

TEST_F(ValueArrayBlendTest, OppositeQuaternionsAccumulateToOneRotation)
{
    // sin and cos of 45 degrees, which makes q a turn of 90 degrees about x.
    const float s = std::sqrt(0.5f);
    const float4 q = {s, 0.0f, 0.0f, s};
    ValueArray* out = Values();
    ValueArray* a = Values();
    ValueArray* b = Values();
    a->m_QuaternionValues[0] = q;
    b->m_QuaternionValues[0] = math::Neg(q);
    ValueArrayMask* outMask = Mask(false);
    ValueArrayWeight* weights = Weights();
    ValueArrayAccumulate(out, weights, outMask, a, Mask(true), 0.5f);
    // A plain sum would be 0.5 * q - 0.5 * q = 0 and would lose the rotation. The second input has
    // to be negated to the side of the sum before it is added, while its weight still counts as
    // +0.5, which gives the total of 1 checked below.
    ValueArrayAccumulate(out, weights, outMask, b, Mask(true), 0.5f);
    // Null defaults are accepted here. Completion still normalises the summed quaternion.
    ValueArrayCompleteWithDefaults(out, outMask, weights, nullptr);
    ExpectNear(out->m_QuaternionValues[0], q, "q and -q");
    EXPECT_FLOAT_EQ(weights->m_QuaternionValues[0], 1.0f);

    // A first contribution with every lane negative is flipped, which is the same rotation.
    ValueArray* c = Values();
    c->m_QuaternionValues[0] = {-0.5f, -0.5f, -0.5f, -0.5f};
    ValueArray* out2 = Values();
    ValueArrayMask* mask2 = Mask(false);
    // The lanes come out as exactly the flipped input, so the identity that a fresh output holds
    // is not part of the sum. Had it been added, w would be 1.5 instead of 0.5.
    ValueArrayAccumulate(out2, Weights(), mask2, c, Mask(true), 1.0f);
    ExpectNear(out2->m_QuaternionValues[0], {0.5f, 0.5f, 0.5f, 0.5f}, "all lanes negative");
}

TEST_F(ValueArrayBlendTest, CompletionFillsTheMissingWeightWithDefaults)
{
    // The output counts as already weighted, so completion adds (1 - weight) * default and does
    // not divide by the weight: 0.25 gives 2 + 7.5 = 9.5. A total of 1.2 must not add a negative
    // share, which would give 2 - 2 = 0.
    struct Case
    {
        float weight;
        float expected;
    } cases[] = {{0.25f, 2.0f + 0.75f * 10.0f}, {1.2f, 2.0f}, {1.0f, 2.0f}, {0.0f, 2.0f + 10.0f}};
    for (const Case& c : cases)
    {
        ValueArray* out = Values();
        ValueArray* defaults = Values();
        ValueArrayMask* mask = Mask(true);
        ValueArrayWeight* weights = Weights();
        // Sets the total directly instead of accumulating, so that weight 0 can be paired with a
        // value of 2 and the filled share shows up on its own.
        SetValueArrayWeight(weights, c.weight);
        out->m_FloatValues[0] = 2.0f;
        out->m_IntValues[0] = 4;
        out->m_PositionValues[0] = {1.0f, 0.0f, 0.0f, 0.0f};
        defaults->m_FloatValues[0] = 10.0f;
        defaults->m_IntValues[0] = 9;
        defaults->m_PositionValues[0] = {0.0f, 4.0f, 0.0f, 0.0f};
        ValueArrayCompleteWithDefaults(out, mask, weights, defaults);
        EXPECT_FLOAT_EQ(out->m_FloatValues[0], c.expected) << "weight " << c.weight;
        EXPECT_EQ(out->m_IntValues[0], 4) << "ints are not completed";
        // The value lies on x and the default on y, so y holds nothing but the filled share: at
        // weight 0.25 it is 4 * 0.75 = 3.
        const float fill = c.weight < 1.0f ? 4.0f * (1.0f - c.weight) : 0.0f;
        EXPECT_FLOAT_EQ(out->m_PositionValues[0].y, fill) << "weight " << c.weight;
    }
}

TEST_F(ValueArrayBlendTest, IntsTakeTheStrictlyHeaviestInput)
{
    // On a tie the earlier input stays, so 0.5 and 0.5 give 1. The case of two zero weights shows
    // that the first contribution is taken even though its weight is not above zero; otherwise the
    // output would keep its initial 0.
    struct Case
    {
        float first, second;
        int32_t expected;
    } cases[] = {{0.3f, 0.7f, 2}, {0.7f, 0.3f, 1}, {0.5f, 0.5f, 1}, {0.0f, 0.0f, 1}};
    for (const Case& c : cases)
    {
        ValueArray* out = Values();
        ValueArray* a = Values();
        ValueArray* b = Values();
        a->m_IntValues[0] = 1;
        b->m_IntValues[0] = 2;
        ValueArrayMask* mask = Mask(false);
        ValueArrayWeight* weights = Weights();
        ValueArrayAccumulate(out, weights, mask, a, Mask(true), c.first);
        ValueArrayAccumulate(out, weights, mask, b, Mask(true), c.second);
        EXPECT_EQ(out->m_IntValues[0], c.expected) << c.first << " then " << c.second;
    }
}

TEST_F(ValueArrayBlendTest, OverrideLayersNormaliseOnlyBelowFullWeight)
{
    // Of length 2, so that a skipped normalisation is visible: at weight 1 z stays 2, and just
    // below 1 it drops to about 1.
    const float4 unnormalised = {0.0f, 0.0f, 2.0f, 0.0f};
    struct Case
    {
        float weight;
        float4 expected;
    } cases[] = {{1.0f, unnormalised}, {0.99f, {0.0f, 0.0f, 1.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        ValueArray* defaults = Values();
        ValueArray* layer = Values();
        ValueArray* out = Values();
        ValueArrayMask* untouched = Mask(true);
        layer->m_QuaternionValues[0] = unnormalised;
        ValueArrayLayerBlend(defaults, layer, Mask(true), false, out, untouched, c.weight);
        const float4 q = out->m_QuaternionValues[0];
        // The wide tolerance leaves room for the small share of the default identity that is mixed
        // in at 0.99. The exact length is checked separately below.
        EXPECT_NEAR(q.z, c.expected.z, 2e-2f) << c.weight;
        // The entry is cleared at full weight too, so a later layer sees this element as written.
        EXPECT_EQ(untouched->m_QuaternionValues[0], 0) << c.weight;
        if (c.weight < 1.0f)
        {
            EXPECT_NEAR(math::Dot(q, q), 1.0f, kBlendTolerance);
        }
    }
}

TEST_F(ValueArrayBlendTest, IntLayersOverrideOnlyAboveOneHalf)
{
    // At exactly one half the layer does not win. The result is then the earlier layer's 5 if
    // there was one, and otherwise the default 9, not the 0 of the fresh output.
    struct Case
    {
        bool earlierLayer;
        float weight;
        int32_t expected;
    } cases[] = {{true, 0.5f, 5}, {false, 0.5f, 9}, {true, 0.51f, 7}, {false, 1.0f, 7}};
    for (const Case& c : cases)
    {
        ValueArray* defaults = Values();
        ValueArray* layer = Values();
        ValueArray* out = Values();
        ValueArrayMask* untouched = Mask(true);
        defaults->m_IntValues[0] = 9;
        if (c.earlierLayer)
        {
            ValueArray* first = Values();
            first->m_IntValues[0] = 5;
            // A full-weight first layer writes 5 and clears the untouched entry, which makes 5
            // rather than the default 9 the value that the second layer competes with.
            ValueArrayLayerBlend(defaults, first, Mask(true), false, out, untouched, 1.0f);
        }
        layer->m_IntValues[0] = 7;
        // The layer is additive, yet an int is replaced, not summed: after 5, a layer value of 7
        // at 0.51 gives 7 and not 12.
        ValueArrayLayerBlend(defaults, layer, Mask(true), true, out, untouched, c.weight);
        EXPECT_EQ(out->m_IntValues[0], c.expected) << c.earlierLayer << " " << c.weight;
    }
}

TEST_F(ValueArrayBlendTest, LayersBlendAgainstDefaultsUntilWritten)
{
    ValueArray* defaults = Values();
    ValueArray* layer = Values();
    ValueArray* out = Values();
    ValueArrayMask* untouched = Mask(true);
    defaults->m_FloatValues[0] = 10.0f;
    defaults->m_PositionValues[0] = {1.0f, 1.0f, 1.0f, 0.0f};
    out->m_FloatValues[0] = 100.0f; // stale, must not be the base of the first layer
    layer->m_FloatValues[0] = 2.0f;
    layer->m_PositionValues[0] = {3.0f, 0.0f, 0.0f, 0.0f};
    const float s = std::sqrt(0.5f);
    layer->m_QuaternionValues[0] = {0.0f, s, 0.0f, s};

    ValueArrayLayerBlend(defaults, layer, Mask(true), false, out, untouched, 0.25f);
    // This is 0.5 + 7.5 = 8. Blending against the stale 100 would give 75.5.
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 2.0f * 0.25f + 0.75f * 10.0f);
    ExpectNear(out->m_PositionValues[0], {1.5f, 0.75f, 0.75f, 0.0f}, "override position");

    // An additive layer on top: w·v + base for vectors, base * scale(v, w) for rotations.
    const float4 before = out->m_QuaternionValues[0];
    // The first blend cleared the untouched entries, so the base is now the output's 8 and the
    // result is 1 + 8 = 9. If the entries were still set, the default 10 would be the base and the
    // result 11.
    ValueArrayLayerBlend(defaults, layer, Mask(true), true, out, untouched, 0.5f);
    EXPECT_FLOAT_EQ(out->m_FloatValues[0], 2.0f * 0.5f + 2.0f * 0.25f + 0.75f * 10.0f);
    ExpectNear(out->m_QuaternionValues[0],
               math::QuatMul(before, math::QuatScale(layer->m_QuaternionValues[0], 0.5f)),
               "additive rotation");

    // A layer mask that excludes an element leaves it and its untouched entry.
    ValueArrayMask* none = Mask(false);
    ValueArrayMask* fresh = Mask(true);
    ValueArray* kept = Values();
    kept->m_FloatValues[0] = 42.0f;
    // The weight is 1, so the mask alone keeps the 42 in place. The untouched entry stays 1 so
    // that the next layer to write this element still starts from the defaults.
    ValueArrayLayerBlend(defaults, layer, none, false, kept, fresh, 1.0f);
    EXPECT_EQ(kept->m_FloatValues[0], 42.0f);
    EXPECT_EQ(fresh->m_FloatValues[0], 1);
}

TEST_F(ValueArrayBlendTest, SubtractingTheReferenceGivesZeroAndIdentity)
{
    ValueArray* reference = Values();
    ValueArray* values = Values();
    const float4 q = math::Normalize({0.1f, 0.2f, 0.3f, 0.9f});
    for (ValueArray* v : {reference, values})
    {
        v->m_PositionValues[0] = {1.0f, 2.0f, 3.0f, 0.0f};
        v->m_QuaternionValues[0] = q;
        v->m_ScaleValues[0] = {2.0f, 2.0f, 2.0f, 1.0f};
        v->m_FloatValues[0] = 5.0f;
        v->m_IntValues[0] = 3;
    }
    // The second array is changed in place. Equal rotations leave the identity, but scale is a
    // difference and not a ratio, so equal scales leave 0 rather than 1. Ints are not subtracted
    // and keep their 3.
    ValueArraySubtractReference(reference, values, Mask(true));
    ExpectNear(values->m_PositionValues[0], {0, 0, 0, 0}, "position");
    ExpectNear(values->m_QuaternionValues[0], {0, 0, 0, 1}, "quaternion");
    ExpectNear(values->m_ScaleValues[0], {0, 0, 0, 0}, "scale is subtracted");
    EXPECT_EQ(values->m_FloatValues[0], 0.0f);
    EXPECT_EQ(values->m_IntValues[0], 3);
}

TEST_F(ValueArrayBlendTest, LoopCorrectionGrowsWithTheCycle)
{
    ValueArray* start = Values();
    ValueArray* stop = Values();
    start->m_FloatValues[0] = 1.0f;
    stop->m_FloatValues[0] = 3.0f;
    start->m_PositionValues[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    stop->m_PositionValues[0] = {2.0f, 0.0f, 0.0f, 0.0f};
    const float s = std::sqrt(0.5f);
    // The stop rotation keeps the identity from creation, so the whole difference between the two
    // ends is this turn of 90 degrees about z.
    start->m_QuaternionValues[0] = {0.0f, 0.0f, s, s};
    // The output moves by t * (start - stop): the float goes 10, 9, 8. At t = 1 the full
    // difference is applied, which brings a value that has reached stop back to start (3 - 2 = 1).
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        ValueArray* out = Values();
        out->m_FloatValues[0] = 10.0f;
        ValueArrayAddScaledDifference(start, stop, out, Mask(true), t);
        EXPECT_FLOAT_EQ(out->m_FloatValues[0], 10.0f - 2.0f * t) << t;
        EXPECT_FLOAT_EQ(out->m_PositionValues[0].x, -2.0f * t) << t;
        ExpectNear(out->m_QuaternionValues[0], math::QuatScale(start->m_QuaternionValues[0], t), "rotation");
    }
}

// A zero quaternion (every contribution of weight 0) normalises to the identity, not NaN.
TEST_F(ValueArrayBlendTest, AZeroWeightRotationCompletesToTheIdentity)
{
    ValueArray* out = Values();
    ValueArray* in = Values();
    in->m_QuaternionValues[0] = {0.0f, 0.6f, 0.0f, 0.8f};
    ValueArrayMask* mask = Mask(false);
    ValueArrayWeight* weights = Weights();
    // The contribution is marked in the mask but scaled by 0, so completion gets a quaternion of
    // length 0 and must not divide by that length.
    ValueArrayAccumulate(out, weights, mask, in, Mask(true), 0.0f);
    ValueArrayCompleteWithDefaults(out, mask, weights, nullptr);
    ExpectNear(out->m_QuaternionValues[0], {0, 0, 0, 1}, "zero sum");
    ValueArray* layer = Values();
    layer->m_QuaternionValues[0] = {0.0f, 0.0f, 0.0f, 0.0f};
    ValueArray* result = Values();
    // The completed output serves as the defaults here. Scaling a zero rotation for an additive
    // layer is another place where a division by zero length could give NaN.
    ValueArrayLayerBlend(out, layer, Mask(true), true, result, Mask(true), 0.5f);
    EXPECT_FALSE(std::isnan(result->m_QuaternionValues[0].x));
}
} // namespace
