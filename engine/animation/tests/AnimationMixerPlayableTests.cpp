// The mixer, layer mixer and pose playables over inputs that write fixed values: the mixer's weight rules
// (defaults fill the missing weight, additive inputs skip them, an int takes the larger weight's value),
// the layer mixer's override and additive layers under masks, its single-layer pass, the hand bits of
// the human mask, the layer outputs it keeps, and the pose playable's capture.
#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/HumanPoseBlend.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/ValueArray.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/playables/AnimationMixerPlayables.h"
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mixer_playable_test
{
using namespace kinemor;

// Writes one position (x), one rotation, one float and one int, each only when asked; records how it was
// evaluated and the weights it was asked for events with.
class ValuePlayable final : public AnimationPlayable
{
public:
    ValuePlayable(float value, int32_t integer) : m_Value(value), m_Integer(integer) {}

    // Clears the whole mask first, then sets slot 0 of each type from the m_Write flags. The reset
    // matters because a layer mixer without kept outputs hands the same set to one layer after
    // another, and a byte left by the layer before would count as this one's.
    void Evaluate(const AnimatorEvaluationConstant&, const PlayableEvaluationInput& input,
                  PlayableEvaluationOutput& output) override
    {
        EvaluationOutput& r = *output.m_Output;
        SetValueArrayMask(r.m_ValuesMask, false);
        r.m_ValuesMask->m_PositionValues[0] = m_WritePosition;
        r.m_ValuesMask->m_FloatValues[0] = m_WriteFloat;
        r.m_ValuesMask->m_IntValues[0] = m_WriteInt;
        r.m_ValuesMask->m_QuaternionValues[0] = m_WriteRotation;
        // The values are stored whatever the mask says. A mixer that reads a value without looking
        // at its mask byte therefore picks up a number the test did not expect.
        r.m_Values->m_PositionValues[0] = {m_Value, 0.0f, 0.0f, 0.0f};
        r.m_Values->m_FloatValues[0] = m_Value;
        r.m_Values->m_IntValues[0] = m_Integer;
        r.m_Values->m_QuaternionValues[0] = m_Rotation;
        // The pose is there only in a set made for a humanoid. Body and both hands get the same
        // number, so a difference between them after mixing comes from the mixer alone.
        if (r.m_HumanPose != nullptr)
        {
            r.m_HumanPose->m_LeftHandPose.m_DoFArray[0] = m_Value;
            r.m_HumanPose->m_RightHandPose.m_DoFArray[0] = m_Value;
            r.m_HumanPose->m_DoFArray[0] = m_Value;
        }
        // Joined with what is already there, so an input without foot IK does not erase the flag
        // of one evaluated before it. The caller has to clear the flag before a new evaluation.
        output.m_FootIK = output.m_FootIK || m_FootIK;
        m_LastOutput = output.m_Output;
        m_LastAdditive = input.m_Additive;
        m_LastPrevious = input.m_PreviousValues;
        ++m_Evaluations;
    }
    // Records the weight and appends no request, so a test reads m_EventWeights: an empty list
    // means the call never arrived, which differs from an arrival with weight 0.
    void CollectEventRequests(std::vector<ClipEventRequest>&, float weight) override
    {
        m_EventWeights.push_back(weight);
    }

    float m_Value;
    int32_t m_Integer;
    float4 m_Rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_WritePosition = 1;
    uint8_t m_WriteFloat = 1;
    uint8_t m_WriteInt = 1;
    // Off by default, so the rotation stays out of the mask except in the test that sets it.
    uint8_t m_WriteRotation = 0;
    bool m_FootIK = false;
    // This and m_LastPrevious are kept to compare addresses. They are not owned and must not be
    // read through once the tree is destroyed.
    EvaluationOutput* m_LastOutput = nullptr;
    bool m_LastAdditive = false;
    const ValueArray* m_LastPrevious = nullptr;
    int m_Evaluations = 0;
    std::vector<float> m_EventWeights;
};

// A plain playable (not an animation one) with no input: a port through it reaches nothing.
class PlainPlayable final : public Playable
{
public:
    PlainPlayable() : Playable(1) {}
};

// The evaluation constant of one position, one rotation, one float and one int, with defaults 2, and an
// output set for it.
struct MixerFixture : ::testing::Test
{
    // The order counts: the defaults are laid out from the value constant, and MakeOutput reads
    // the value constant and the flags out of constant, so both must be filled in before it runs.
    void SetUp() override
    {
        values = CreateValueArrayConstant(kNoValueType, 4, heap);
        const uint32_t types[] = {kPositionValue, kQuaternionValue, kFloatValue, kIntValue};
        // There is one value of each type, which is why the tests address index 0 in each typed
        // array.
        for (uint32_t i = 0; i < 4; ++i)
            values->m_ValueArray[i] = {i + 1, 0, types[i], 0};
        // The 2 differs from the 4 and 8 of the mixer's inputs, so a share of the default shows up
        // in a blended result.
        defaults = CreateValueArray(values, heap);
        defaults->m_PositionValues[0] = {2.0f, 0.0f, 0.0f, 0.0f};
        defaults->m_FloatValues[0] = 2.0f;
        defaults->m_IntValues[0] = 2;
        constant.m_ValueArrayConstant = values;
        constant.m_DefaultValues = defaults;
        constant.m_Temporary = &heap;
        MakeOutput();
    }
    // Replaces the output set by one that fits the flags now in constant. A test that changes
    // m_Humanoid has to call it again, because SetUp has already made a set without a human pose.
    // result is pointed at the new set too, as it would otherwise keep the address of the
    // destroyed one.
    void MakeOutput()
    {
        DestroyEvaluationOutput(output, heap);
        output = CreateEvaluationOutput(values, constant.m_GenericRootMotion, constant.m_Humanoid,
                                        constant.m_SkipSecondPose, heap);
        result.m_Output = output;
    }
    // Runs after the test body, when its local playables are gone. All three objects come from
    // heap, a member of the fixture, so they are given back here while it still exists.
    void TearDown() override
    {
        DestroyEvaluationOutput(output, heap);
        DestroyValueArray(defaults, heap);
        DestroyValueArrayConstant(values, heap);
    }
    // Binds the tree on each call, so a test can connect inputs and then evaluate, or evaluate the
    // same mixer twice. Foot IK is cleared first because the inputs only ever add to it.
    void Evaluate(AnimationPlayable& playable, bool additive = false)
    {
        PlayableEvaluationInput input;
        input.m_Additive = additive;
        result.m_FootIK = false;
        BindTree(&playable, constant);
        playable.Evaluate(constant, input, result);
    }
    // The three readers ignore the mask. Where a value may be unwritten, check PositionWritten or
    // IntWritten before trusting the number.
    float X() const { return output->m_Values->m_PositionValues[0].x; }
    float F() const { return output->m_Values->m_FloatValues[0]; }
    int32_t I() const { return output->m_Values->m_IntValues[0]; }
    bool PositionWritten() const { return output->m_ValuesMask->m_PositionValues[0] != 0; }
    bool IntWritten() const { return output->m_ValuesMask->m_IntValues[0] != 0; }

    memory::KinemorAllocator heap{kMemAnimation};
    ValueArrayConstant* values = nullptr;
    ValueArray* defaults = nullptr;
    EvaluationOutput* output = nullptr;
    AnimatorEvaluationConstant constant;
    PlayableEvaluationOutput result;
};

using AnimationMixerPlayableTest = MixerFixture;

TEST_F(AnimationMixerPlayableTest, WeightsBlendWithTheDefaultsUnlessAdditive)
{
    struct Case
    {
        const char* name;
        std::vector<float> weights;
        bool additive;
        bool written;
        // Serves for both the position and the float, as each input writes the same number to the
        // two. Neither x nor integer is looked at when written is false.
        float x;
        int32_t integer;
    };
    // Inputs write 4, 8 (ints 40, 80); the defaults are 2.
    const Case cases[] = {
        {"0.25 and 0.25 fill up with half the default", {0.25f, 0.25f}, false, true, 4.0f, 40},
        {"1 and 1 additive sum without defaults", {1.0f, 1.0f}, true, true, 12.0f, 40},
        {"one input at 0.5 meets the default halfway", {0.5f}, false, true, 3.0f, 40},
        {"one input at 1 passes through", {1.0f}, false, true, 4.0f, 40},
        {"an int takes the larger weight", {0.3f, 0.7f}, false, true, 0.3f * 4.0f + 0.7f * 8.0f, 80},
        {"equal int weights keep the first", {0.5f, 0.5f}, false, true, 6.0f, 40},
        {"weights above 1 scale up", {1.0f, 1.0f}, false, true, 12.0f, 40},
        {"no weight writes nothing", {0.0f, 0.0f}, false, false, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationMixerPlayable mixer;
        std::vector<ValuePlayable*> inputs;
        for (size_t i = 0; i < c.weights.size(); ++i)
        {
            inputs.push_back(new ValuePlayable(4.0f * float(i + 1), 40 * int32_t(i + 1)));
            // The port -1 appends, so the i-th connection becomes input i, the index the weight is
            // set by.
            ASSERT_TRUE(Connect(inputs.back(), &mixer, 0, -1));
            SetInputWeight(&mixer, int32_t(i), c.weights[i]);
        }
        Evaluate(mixer, c.additive);
        EXPECT_EQ(PositionWritten(), c.written);
        if (c.written)
        {
            EXPECT_NEAR(X(), c.x, 1e-5f);
            EXPECT_NEAR(F(), c.x, 1e-5f);
            EXPECT_EQ(I(), c.integer);
        }
        // The tree is taken down while its inputs are still alive. It does not free them, so the
        // test deletes what it allocated.
        DestroyTree(&mixer);
        for (ValuePlayable* input : inputs)
            delete input;
    }
}

// Comparing addresses is what proves the shortcut: the values alone would be the same after a
// blend at weight 1. No weight is set before the first evaluation, so the test also relies on a
// new connection having weight 1.
TEST_F(AnimationMixerPlayableTest, OneFullInputEvaluatesStraightIntoTheOutput)
{
    AnimationMixerPlayable mixer;
    ValuePlayable a(4.0f, 1);
    a.m_FootIK = true;
    ASSERT_TRUE(Connect(&a, &mixer, 0, -1));
    Evaluate(mixer);
    EXPECT_EQ(a.m_LastOutput, output);
    EXPECT_TRUE(result.m_FootIK);

    // At any other weight it evaluates into a temporary set, and its foot IK still reaches the output.
    SetInputWeight(&mixer, 0, 0.5f);
    // The fixture cleared the flag again, so the foot IK seen below comes from this evaluation and
    // not from the first.
    Evaluate(mixer);
    EXPECT_NE(a.m_LastOutput, output);
    EXPECT_TRUE(result.m_FootIK);
    DestroyTree(&mixer);
}

TEST_F(AnimationMixerPlayableTest, PortsThatReachNoAnimationInputLeaveAnEmptyMask)
{
    AnimationMixerPlayable mixer;
    PlainPlayable plain;
    ASSERT_TRUE(Connect(&plain, &mixer, 0, -1));
    // Marks the value as written beforehand. A mixer that returned early without touching the mask
    // would leave this 1 and fail the check.
    output->m_ValuesMask->m_PositionValues[0] = 1;
    Evaluate(mixer);
    EXPECT_FALSE(PositionWritten());
    EXPECT_FALSE(IntWritten());
    DestroyTree(&mixer);
}

// A quaternion and its negation are the same rotation. Added component by component at 0.5 each,
// these two would cancel: 0.5 * h - 0.5 * h = 0. The blend has to bring the second onto the first
// one's side before adding, which gives h again, with the sign of the first input.
TEST_F(AnimationMixerPlayableTest, OppositeRotationsOfEqualWeightBlendToOne)
{
    AnimationMixerPlayable mixer;
    ValuePlayable a(1.0f, 0);
    ValuePlayable b(1.0f, 0);
    const float h = std::sqrt(0.5f);
    a.m_Rotation = {h, 0.0f, 0.0f, h};
    b.m_Rotation = {-h, 0.0f, 0.0f, -h};
    a.m_WriteRotation = b.m_WriteRotation = 1;
    ASSERT_TRUE(Connect(&a, &mixer, 0, -1));
    ASSERT_TRUE(Connect(&b, &mixer, 0, -1));
    SetInputWeight(&mixer, 0, 0.5f);
    SetInputWeight(&mixer, 1, 0.5f);
    Evaluate(mixer);
    const float4 q = output->m_Values->m_QuaternionValues[0];
    EXPECT_NEAR(q.x, h, 1e-5f);
    EXPECT_NEAR(q.w, h, 1e-5f);
    DestroyTree(&mixer);
}

using AnimationLayerMixerPlayableTest = MixerFixture;

// An override layer moves the result towards its value by its weight: 1 + 0.25 * (2 - 1) = 1.25.
// An additive one adds its weighted value: 1 + 0.5 * 2 = 2, and 1 + 0.6 * 2 = 2.2. An int cannot
// be split, so it is taken at 0.6 and 1 but not at 0.25 or 0.5, where the default 2 remains
// because the base did not write one.
TEST_F(AnimationLayerMixerPlayableTest, LayersOverrideOrAddUnderTheirMasks)
{
    struct Case
    {
        const char* name;
        bool additive;
        float upperWeight;
        uint8_t upperWritesPosition;
        uint8_t upperWritesInt;
        float x;
        int32_t integer;
        // Follows whether some layer wrote the int, not whether its value won: at weight 0.25 the
        // int is in the mask and still holds the default.
        bool intWritten;
    };
    // The base layer (weight 1) writes 1 (int 10) to the position and not the int unless noted; the upper
    // layer writes 2 (int 20).
    const Case cases[] = {
        {"override at 1 takes the upper layer", false, 1.0f, 1, 1, 2.0f, 20, true},
        {"override at 0.25 moves a quarter of the way", false, 0.25f, 1, 1, 1.25f, 2, true},
        {"additive at 0.5 adds half", true, 0.5f, 1, 1, 2.0f, 2, true},
        {"a value of one layer keeps that layer's", false, 1.0f, 0, 1, 1.0f, 20, true},
        {"an int at 0.6 takes the layer", true, 0.6f, 1, 1, 2.2f, 20, true},
        {"a value no layer writes is not in the mask", false, 1.0f, 1, 0, 2.0f, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationLayerMixerPlayable layers;
        ValuePlayable base(1.0f, 10);
        base.m_WriteInt = 0;
        ValuePlayable upper(2.0f, 20);
        upper.m_WritePosition = c.upperWritesPosition;
        upper.m_WriteFloat = c.upperWritesPosition;
        upper.m_WriteInt = c.upperWritesInt;
        ASSERT_TRUE(Connect(&base, &layers, 0, -1));
        ASSERT_TRUE(Connect(&upper, &layers, 0, -1));
        // Connecting an input also makes its layer info, so the info can be changed only after
        // Connect. An index past the last layer gives null.
        ASSERT_NE(layers.GetLayerInfo(1), nullptr);
        EXPECT_EQ(layers.GetLayerInfo(2), nullptr);
        layers.GetLayerInfo(1)->m_Additive = c.additive;
        SetInputWeight(&layers, 1, c.upperWeight);
        Evaluate(layers);
        EXPECT_TRUE(PositionWritten());
        EXPECT_NEAR(X(), c.x, 1e-5f);
        EXPECT_NEAR(F(), c.x, 1e-5f);
        EXPECT_EQ(IntWritten(), c.intWritten);
        if (c.intWritten)
        {
            EXPECT_EQ(I(), c.integer);
        }
        EXPECT_EQ(upper.m_LastAdditive, c.additive);
        DestroyTree(&layers);
    }
}

// With the upper layer at full weight, the position stays at the base's 1 because its mask byte is
// 0, while the float and the int, left open, become 2 and 20.
TEST_F(AnimationLayerMixerPlayableTest, AValueMaskKeepsALayerOffTheValuesItExcludes)
{
    AnimationLayerMixerPlayable layers;
    ValuePlayable base(1.0f, 10);
    ValuePlayable upper(2.0f, 20);
    ASSERT_TRUE(Connect(&base, &layers, 0, -1));
    ASSERT_TRUE(Connect(&upper, &layers, 0, -1));
    ValueArrayMask* mask = CreateValueArrayMask(values, heap);
    SetValueArrayMask(mask, true);
    mask->m_PositionValues[0] = 0;
    layers.GetLayerInfo(1)->m_ValueMask = mask;
    Evaluate(layers);
    EXPECT_NEAR(X(), 1.0f, 1e-6f);
    EXPECT_NEAR(F(), 2.0f, 1e-6f);
    EXPECT_EQ(I(), 20);
    DestroyTree(&layers);
    // The layer info held only the pointer, so the mask stays the test's to free, and it goes
    // after the tree that refers to it.
    DestroyValueArrayMask(mask, heap);
}

// Blending at 0.2 against the default would give 2 + 0.2 * (3 - 2) = 2.2, so the 3 shows that the
// weight was not used. The value mask still applies, although the layer writes straight into the
// output: the int is dropped from the result.
TEST_F(AnimationLayerMixerPlayableTest, ASingleLayerIgnoresItsWeightAndKeepsItsResult)
{
    AnimationLayerMixerPlayable layers;
    ValuePlayable only(3.0f, 7);
    ASSERT_TRUE(Connect(&only, &layers, 0, -1));
    SetInputWeight(&layers, 0, 0.2f);
    ValueArrayMask* mask = CreateValueArrayMask(values, heap);
    SetValueArrayMask(mask, true);
    mask->m_IntValues[0] = 0;
    layers.GetLayerInfo(0)->m_ValueMask = mask;
    Evaluate(layers);
    EXPECT_EQ(only.m_LastOutput, output);
    EXPECT_NEAR(X(), 3.0f, 1e-6f);
    EXPECT_FALSE(IntWritten());
    // The layer's result is kept as layer output 0, whose values were the defaults before.
    ASSERT_EQ(layers.GetLayerOutputCount(), 1u);
    EXPECT_EQ(only.m_LastPrevious, layers.GetLayerOutput(0)->m_Values);
    EXPECT_NEAR(layers.GetLayerOutput(0)->m_Values->m_PositionValues[0].x, 3.0f, 1e-6f);
    DestroyTree(&layers);
    // Destroying the tree also releases the kept layer outputs, so a pointer from GetLayerOutput
    // must not be used after it.
    EXPECT_EQ(layers.GetLayerOutputCount(), 0u);
    DestroyValueArrayMask(mask, heap);
}

// Sharing one set works only if each layer is blended into the result before the next one is
// evaluated, since the second evaluation overwrites the first. With no kept outputs there are also
// no previous values to hand to an input.
TEST_F(AnimationLayerMixerPlayableTest, WithoutKeptOutputsLayersShareOneTemporarySet)
{
    AnimationLayerMixerPlayable layers;
    layers.SetKeepLayerOutputs(false);
    ValuePlayable base(1.0f, 10);
    ValuePlayable upper(2.0f, 20);
    ASSERT_TRUE(Connect(&base, &layers, 0, -1));
    ASSERT_TRUE(Connect(&upper, &layers, 0, -1));
    Evaluate(layers);
    EXPECT_EQ(layers.GetLayerOutputCount(), 0u);
    EXPECT_EQ(base.m_LastOutput, upper.m_LastOutput);
    EXPECT_EQ(base.m_LastPrevious, nullptr);
    EXPECT_NEAR(X(), 2.0f, 1e-6f);
    DestroyTree(&layers);
}

// The weight passed in is multiplied by the layer's own, 0.5 * 0.5 = 0.25. The layer of weight 0
// is not called at all. Collecting needs neither binding nor evaluation, so there is no tree to
// destroy here.
TEST_F(AnimationLayerMixerPlayableTest, EventRequestsReachOnlyLayersOfSomeWeight)
{
    AnimationLayerMixerPlayable layers;
    ValuePlayable a(1.0f, 0);
    ValuePlayable b(1.0f, 0);
    ASSERT_TRUE(Connect(&a, &layers, 0, -1));
    ASSERT_TRUE(Connect(&b, &layers, 0, -1));
    SetInputWeight(&layers, 0, 0.5f);
    SetInputWeight(&layers, 1, 0.0f);
    std::vector<ClipEventRequest> requests;
    layers.CollectEventRequests(requests, 0.5f);
    ASSERT_EQ(a.m_EventWeights.size(), 1u);
    EXPECT_FLOAT_EQ(a.m_EventWeights[0], 0.25f);
    EXPECT_TRUE(b.m_EventWeights.empty());
}

// The base writes 0 and the upper layer 1, so a 1 in the output means the upper layer was blended
// in. The body value gets there regardless of the hands, the left hand because the avatar has one,
// and the right hand stays 0.
TEST_F(AnimationLayerMixerPlayableTest, FingerValuesBlendOnlyForTheHandsTheAvatarHas)
{
    constant.m_Humanoid = true;
    // SetUp made the output before m_Humanoid was set, so it has to be made again to hold a human
    // pose.
    MakeOutput();
    HumanConstant description{};
    description.m_HasLeftHand = true;
    description.m_HasRightHand = false;
    AvatarConstant avatar;
    avatar.m_Human = &description;
    constant.m_Avatar = &avatar;

    AnimationLayerMixerPlayable layers;
    ValuePlayable base(0.0f, 0);
    ValuePlayable upper(1.0f, 0);
    ASSERT_TRUE(Connect(&base, &layers, 0, -1));
    ASSERT_TRUE(Connect(&upper, &layers, 0, -1));
    Evaluate(layers);
    EXPECT_NEAR(output->m_HumanPose->m_DoFArray[0], 1.0f, 1e-6f);
    EXPECT_NEAR(output->m_HumanPose->m_LeftHandPose.m_DoFArray[0], 1.0f, 1e-6f);
    EXPECT_NEAR(output->m_HumanPose->m_RightHandPose.m_DoFArray[0], 0.0f, 1e-6f);
    DestroyTree(&layers);
}

using AnimationPosePlayableTest = MixerFixture;

// The source changes from 5 to 6 after the capture and is offered again, yet the replay gives 5: a
// request is used up by the first source that arrives.
TEST_F(AnimationPosePlayableTest, ACaptureTakesTheSourceOnceAndEvaluationReplaysIt)
{
    AnimationPosePlayable pose;
    EXPECT_EQ(pose.GetScriptClassName(), std::string("AnimationPlayable"));
    BindTree(&pose, constant);
    ASSERT_NE(pose.GetPose(), nullptr);

    EvaluationOutput* source = CreateEvaluationOutput(values, false, false, true, heap);
    SetValueArrayMask(source->m_ValuesMask, true);
    source->m_Values->m_FloatValues[0] = 5.0f;
    // No request: nothing is taken.
    pose.SetEvaluationContext(constant, source);
    // Binding creates the pose with a float of 0, not the default 2, so an accidental capture of
    // the 5 would be seen here.
    EXPECT_EQ(pose.GetPose()->m_Values->m_FloatValues[0], 0.0f);
    // A request without a source waits for one.
    pose.RequestCapture();
    pose.SetEvaluationContext(constant, nullptr);
    EXPECT_TRUE(pose.IsCaptureRequested());
    pose.SetEvaluationContext(constant, source);
    EXPECT_FALSE(pose.IsCaptureRequested());
    source->m_Values->m_FloatValues[0] = 6.0f;
    pose.SetEvaluationContext(constant, source);

    // Called directly, because the fixture's Evaluate would bind the tree a second time between
    // capture and replay.
    pose.Evaluate(constant, PlayableEvaluationInput(), result);
    EXPECT_EQ(F(), 5.0f);
    EXPECT_TRUE(output->m_ValuesMask->m_FloatValues[0] != 0);
    DestroyTree(&pose);
    EXPECT_EQ(pose.GetPose(), nullptr);
    DestroyEvaluationOutput(source, heap);
}
} // namespace mixer_playable_test
