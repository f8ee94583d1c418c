// The controller playable on controllers built in code: the inner tree it builds per layer, the status of
// every parameter access, the layer, state and clip queries with their warnings, the frame that consumes a
// trigger, the first-evaluation mark, and a controller that holds no usable constant.
#include "engine/animation/animator/RuntimeAnimatorController.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/playables/AnimationMixerPlayables.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/animation/tests/StateMachineTestGraph.h"
#include "engine/objects/tests/support/LogCapture.h"
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace controller_playable_test
{
using namespace kinemor;
using namespace kinemor::testing;

// A controller asset of a constant made in code, with an optional animation set for curve-driven values.
class TestController final : public RuntimeAnimatorController
{
public:
    // The constant may be null: the test for an unusable controller passes null and expects the
    // playable to reject it with a warning.
    explicit TestController(const ControllerConstant* constant)
        : RuntimeAnimatorController(kMemBaseObject, kRegisterLater), m_Constant(constant)
    {
        SetName("Walker");
    }

    const ControllerConstant* GetControllerConstant() override { return m_Constant; }
    AnimationSetBindings* GetAnimationSetBindings() override { return m_Bindings; }
    const dynamic_array<PPtr<AnimationClip>>& GetClipList() const override { return m_Clips; }
    const dynamic_array<PPtr<MonoBehaviour>>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const override
    {
        return m_Description;
    }
    bool IsMultiThreaded() const override { return m_MultiThreaded; }

    // Borrowed, never freed here, so whatever built the constant must outlive both this controller
    // and a playable that uses it.
    const ControllerConstant* m_Constant;
    // Also borrowed. A test that wants curve-driven parameters must point this at its bindings
    // before calling SetController.
    AnimationSetBindings* m_Bindings = nullptr;
    // A clip's position here is the clip index that states refer to. While the list stays empty
    // the controller still builds its tree, but clip queries have nothing to append.
    dynamic_array<PPtr<AnimationClip>> m_Clips = dynamic_array<PPtr<AnimationClip>>(kMemDynamicArray);
    dynamic_array<PPtr<MonoBehaviour>> m_Behaviours = dynamic_array<PPtr<MonoBehaviour>>(kMemDynamicArray);
    StateMachineBehaviourVectorDescription m_Description;
    bool m_MultiThreaded = true;
};

FrameData Frame(double time, double previous)
{
    // Only the two times are set and the rest of the frame keeps its defaults. Frame(0.2, 0.1) is
    // the step from 0.1 to 0.2, so consecutive frames must pass the last time as the new previous
    // time.
    FrameData frame;
    frame.time = time;
    frame.previousTime = previous;
    return frame;
}

// The three-state controller; `synced` adds a second layer that plays motion set 1 of the same machine.
struct Fixture
{
    // The constant is made through this builder, and the fixture holds both so that they live
    // equally long.
    MachineBuilder build;
    ControllerConstant* constant = nullptr;

    explicit Fixture(bool synced = false)
    {
        constant = BuildThreeStateController(build);
        if (synced)
        {
            StateMachineConstant* machine = constant->m_StateMachineArray[0].Get();
            // Raised together with the layer index below: motion set 1 is valid only when the
            // machine has at least two sets, numbered 0 and 1.
            machine->m_MotionSetCount = 2;
            // Fetched before the layer array is placed again, because the old base layer has to be
            // listed in the new array.
            LayerConstant* base = constant->m_LayerArray[0].Get();
            // No state machine is chosen for the new layer. The tree test finds it under machine
            // 0, slot 1, next to the base layer in slot 0.
            LayerConstant* layer = build.New<LayerConstant>();
            layer->m_StateMachineMotionSetIndex = 1;
            // Mode 1 is what the tree test later reads back as an additive layer; the base layer
            // keeps its mode and reads as not additive.
            layer->m_LayerBlendingMode = 1;
            build.Place(constant->m_LayerArray, {base, layer});
        }
    }
};

// The fixture's controller given to a playable.
struct Played
{
    // Members are initialised in the order they are declared, not the order written here. The
    // fixture must stay declared before the controller, which reads its constant.
    explicit Played(bool synced = false) : fixture(synced), controller(fixture.constant)
    {
        playable.SetController(&controller);
    }

    // The order of these three also fixes teardown: the playable is destroyed first, while the
    // controller and the constant it points to still exist.
    Fixture fixture;
    TestController controller;
    AnimatorControllerPlayable playable;
};

TEST(AnimatorControllerPlayableTest, TheInnerTreeHasOneMixerPerLayerInItsMotionSetSlot)
{
    Played run(true);
    AnimatorControllerPlayable& playable = run.playable;
    ASSERT_TRUE(playable.IsValid());
    EXPECT_EQ(playable.GetLockFlags(), 3u);

    AnimationLayerMixerPlayable* layers = playable.GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetInputCount(), 2);
    // Layer i plays motion set i of the same machine here, so the slot number doubles as the input
    // index in the layer mixer.
    for (uint32_t slot = 0; slot < 2; ++slot)
    {
        Playable* layer = playable.GetMotionSetMixer(0, slot);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer, layers->GetInput(int32_t(slot)));
        EXPECT_EQ(layer->GetLockFlags(), 7u);
        ASSERT_EQ(layer->GetInputCount(), 3);
        // Inputs 0 and 1 are the two state mixers and input 2 is a pose. Before the first update
        // the whole weight sits on the first side, so the weights already sum to 1.
        EXPECT_EQ(GetInputWeight(layer, 0), 1.0f);
        EXPECT_EQ(GetInputWeight(layer, 1), 0.0f);
        EXPECT_EQ(GetInputWeight(layer, 2), 0.0f);
        EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(layer->GetInput(2)), nullptr);
        for (int32_t side = 0; side < 2; ++side)
        {
            // One clip per leaf of the largest tree (one here), then the pose.
            Playable* state = layer->GetInput(side);
            ASSERT_EQ(state->GetInputCount(), 2);
            auto* clip = dynamic_cast<AnimationClipPlayable*>(state->GetInput(0));
            ASSERT_NE(clip, nullptr);
            // The leaf clips are created paused, and playing the outer playable does not start
            // them, as the test of a paused playable checks.
            EXPECT_EQ(clip->GetPlayState(), 0);
            EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(state->GetInput(1)), nullptr);
        }
    }
    // With two motion sets the valid slots are 0 and 1. One past the end gives null instead of
    // reading outside the array.
    EXPECT_EQ(playable.GetMotionSetMixer(0, 2), nullptr);

    // The additive second layer is marked so once the controller has run.
    playable.UpdateController(0.1f);
    EXPECT_EQ(layers->GetLayerInfo(0)->m_Additive, 0);
    EXPECT_EQ(layers->GetLayerInfo(1)->m_Additive, 1);
    EXPECT_EQ(GetInputWeight(layers, 0), 1.0f);

    // Taking the controller away frees the tree and the memory.
    playable.SetController(nullptr);
    EXPECT_FALSE(playable.IsValid());
    // Two outcomes are accepted: no inputs at all, or a first input that is null. The count is
    // checked first so that GetInput is not called on an empty list.
    EXPECT_EQ(playable.GetInputCount() > 0 ? playable.GetInput(0) : nullptr, nullptr);
}

TEST(AnimatorControllerPlayableTest, ParameterAccessAnswersItsStatus)
{
    Fixture fixture;
    TestController controller(fixture.constant);
    // The second float (kBlendParam, value 4) is driven by float binding 0 of the clip set.
    AnimationSet set;
    // One entry per parameter value, in value order: -1 means not driven, another number is the
    // float binding that drives it. Here value 4 takes binding 0, and the setters for the other
    // four values must go through.
    int32_t driven[5] = {-1, -1, -1, -1, 0};
    // Must equal the length of the array above, which is borrowed from this stack frame. The
    // playable is declared after all of this and so is destroyed before it.
    set.m_AdditionalCount = 5;
    set.m_AdditionalIndexArray = driven;
    AnimationSetBindings bindings;
    bindings.animationSet = &set;
    controller.m_Bindings = &bindings;
    AnimatorControllerPlayable playable;
    playable.SetController(&controller);

    float f = 7.0f;
    int32_t i = 7;
    bool b = true;
    struct Case
    {
        const char* what;
        uint32_t status;
        uint32_t expected;
    };
    // The calls run while this table is initialised, from top to bottom, and the loop below only
    // compares the results. Row order therefore matters: the first getter puts 0.5 in f and the
    // curve-driven one later overwrites it with 0, while ResetTrigger undoes the SetBool just
    // before it.
    const Case cases[] = {
        {"set float", playable.SetFloat(kSpeedParam, 0.5f), kParameterDone},
        {"get float", playable.GetFloat(kSpeedParam, f), kParameterDone},
        {"set int", playable.SetInteger(kCountParam, 3), kParameterDone},
        {"get int of a float", playable.GetInteger(kSpeedParam, i), kParameterTypeMismatch},
        {"set bool", playable.SetBool(kFlagParam, true), kParameterDone},
        {"bool access to a trigger", playable.SetBool(kTriggerParam, true), kParameterDone},
        {"reset trigger", playable.ResetTrigger(kTriggerParam), kParameterDone},
        {"trigger on a float", playable.SetTrigger(kSpeedParam), kParameterTypeMismatch},
        {"missing", playable.GetBool(0xBAD, b), kParameterMissing},
        {"curve-driven setter", playable.SetFloat(kBlendParam, 3.0f), kParameterCurveDriven},
        {"curve-driven getter", playable.GetFloat(kBlendParam, f), kParameterDone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.what;
    EXPECT_EQ(i, 0); // a failing getter clears its value
    EXPECT_FALSE(b);
    EXPECT_EQ(f, 0.0f); // the driven value was not changed
    const ValueArray& values = *playable.GetControllerMemory()->m_Values;
    // Values are stored per type, so indices restart for each: speed is float 0, count is int 0,
    // the flag is bool 0 and the trigger is bool 1. The trigger is false because it was reset
    // after being set.
    EXPECT_EQ(values.m_FloatValues[0], 0.5f);
    EXPECT_EQ(values.m_IntValues[0], 3);
    EXPECT_TRUE(values.m_BoolValues[0]);
    EXPECT_FALSE(values.m_BoolValues[1]);

    // Never given a controller. Both a setter and a getter must report the invalid playable,
    // although the parameter IDs themselves are good ones.
    AnimatorControllerPlayable invalid;
    EXPECT_EQ(invalid.SetFloat(kSpeedParam, 1.0f), kParameterInvalidPlayable);
    EXPECT_EQ(invalid.GetInteger(kCountParam, i), kParameterInvalidPlayable);
}

TEST(AnimatorControllerPlayableTest, LayerQueriesWarnOutsideTheLayersAndAnswerAsInvalidWithoutMemory)
{
    Played run(true);
    AnimatorControllerPlayable& playable = run.playable;
    EXPECT_EQ(playable.GetLayerCount(), 2);
    {
        // The braces end this capture before the second one starts, so the warnings provoked here
        // do not count against the empty-log check at the end.
        objects_test::LogCapture log;
        // Two layers make 0 and 1 the valid range. An index past the end and a negative one are
        // both tried, and the warning prints the index as it was passed.
        EXPECT_EQ(playable.GetLayerWeight(5), 0.0f);
        EXPECT_EQ(log.CountExact("Invalid Layer Index '5'"), 1u);
        AnimatorStateInfo info;
        EXPECT_FALSE(playable.GetStateInfo(-1, kCurrentState, info));
        EXPECT_EQ(log.CountExact("Invalid Layer Index '-1'"), 1u);
    }

    AnimatorControllerPlayable invalid;
    objects_test::LogCapture log;
    EXPECT_EQ(invalid.GetLayerCount(), 0);
    // Without memory, layer 0 still reads as full weight and a higher layer as zero, so callers
    // get a usable answer for the base layer.
    EXPECT_EQ(invalid.GetLayerWeight(0), 1.0f);
    EXPECT_EQ(invalid.GetLayerWeight(1), 0.0f);
    std::vector<AnimatorClipInfo> clips;
    EXPECT_FALSE(invalid.GetClipInfos(0, true, clips));
    EXPECT_TRUE(log.Entries().empty()); // an invalid playable does not warn about layers
}

TEST(AnimatorControllerPlayableTest, AControllerWithoutAConstantWarnsOnceAndStaysInvalid)
{
    TestController controller(nullptr);
    controller.SetName("Broken");
    AnimatorControllerPlayable playable;
    objects_test::LogCapture log;
    playable.SetController(&controller);
    // Setting the same rejected controller again must not repeat the warning; the count below
    // stays at 1 after two calls.
    playable.SetController(&controller);
    EXPECT_EQ(log.CountExact(
                  "The Animator Controller (Broken) you have used is not valid. Animations will not play"),
              1u);
    EXPECT_FALSE(playable.IsValid());
    EXPECT_EQ(playable.GetInputCount(), 0);
    float f = 1.0f;
    EXPECT_EQ(playable.GetFloat(kSpeedParam, f), kParameterInvalidPlayable);
    // Nothing is checked afterwards: the point is that preparing a frame without controller memory
    // returns without touching it.
    playable.PrepareFrame(Frame(0.1, 0.0));
}

TEST(AnimatorControllerPlayableTest, StateInfosFollowTheMachineAndAConsumedTriggerReadsFalse)
{
    Played run;
    AnimatorControllerPlayable& playable = run.playable;
    ASSERT_TRUE(playable.IsValid());
    // The mark moves in two steps: 0 after building, 1 once the first frame has been prepared, and
    // 2 when MarkUpdated is called.
    EXPECT_EQ(playable.GetControllerMemory()->m_FirstEval, 0);

    playable.PrepareFrame(Frame(0.1, 0.0));
    EXPECT_EQ(playable.GetControllerMemory()->m_FirstEval, 1);
    playable.MarkUpdated();
    EXPECT_EQ(playable.GetControllerMemory()->m_FirstEval, 2);

    AnimatorStateInfo info;
    // Filling the struct with junk first shows up a field that the query forgets to write. Without
    // it, a check such as the loop flag being 0 could pass by luck.
    std::memset(&info, 0xCD, sizeof(info));
    ASSERT_TRUE(playable.GetStateInfo(0, kCurrentState, info));
    // The fixture's states have name hashes 10, 11 and 12 for indices 0, 1 and 2, so the hash
    // tells which state was read throughout this test.
    EXPECT_EQ(info.m_NameHash, 10);
    EXPECT_EQ(info.m_PathHash, 1010);
    EXPECT_EQ(info.m_FullPathHash, 2010);
    EXPECT_EQ(info.m_Speed, 1.0f);
    EXPECT_EQ(info.m_Loop, 0);
    EXPECT_FALSE(playable.GetStateInfo(0, kNextState, info)); // not in a transition
    // An unknown kind of state answers false rather than falling back to the current state.
    EXPECT_FALSE(playable.GetStateInfo(0, 3, info));

    // The trigger takes Idle to Walk and is consumed by the update that takes the transition.
    ASSERT_EQ(playable.SetTrigger(kTriggerParam), kParameterDone);
    playable.PrepareFrame(Frame(0.2, 0.1));
    bool trigger = true;
    // The access itself succeeds. Consumption shows in the value, which is false although the
    // trigger was set just before the frame.
    EXPECT_EQ(playable.GetBool(kTriggerParam, trigger), kParameterDone);
    EXPECT_FALSE(trigger);
    ASSERT_TRUE(playable.GetStateInfo(0, kNextState, info));
    EXPECT_EQ(info.m_NameHash, 11);
    // Compared with the machine's own memory rather than a fixed number, so the check does not
    // depend on how far the update moved the next state.
    EXPECT_EQ(info.m_NormalizedTime,
              playable.GetControllerMemory()->m_StateMachineMemory[0]->m_NextStatePreviousTime);

    // The exit state (neither current nor next) reads as finished.
    StateMachineMemory& memory = *playable.GetControllerMemory()->m_StateMachineMemory[0];
    memory.m_ExitStateIndex = 2;
    memory.m_ExitStateDuration = 0.75f;
    ASSERT_TRUE(playable.GetStateInfo(0, kExitState, info));
    EXPECT_EQ(info.m_NameHash, 12);
    EXPECT_EQ(info.m_NormalizedTime, 1.0f);
    // The reported length is the duration stored for the exit state, not one worked out from its
    // motion.
    EXPECT_EQ(info.m_Length, 0.75f);
    // A transition to itself reads the current state's times.
    memory.m_NextStateIndex = memory.m_CurrentStateIndex;
    // The two times differ on purpose: a result of 0.25 proves the current state's time was read,
    // where 0.5 would mean the next state's.
    memory.m_CurrentStatePreviousTime = 0.25f;
    memory.m_NextStatePreviousTime = 0.5f;
    ASSERT_TRUE(playable.GetStateInfo(0, kNextState, info));
    EXPECT_EQ(info.m_NormalizedTime, 0.25f);
    // An index past the states answers false.
    memory.m_ExitStateIndex = 9;
    EXPECT_FALSE(playable.GetStateInfo(0, kExitState, info));

    // The current state's clips are not given during an interrupted transition.
    memory.m_InInterruptedTransition = true;
    std::vector<AnimatorClipInfo> clips;
    EXPECT_FALSE(playable.GetClipInfos(0, true, clips));
    EXPECT_TRUE(clips.empty());
    EXPECT_TRUE(playable.GetClipInfos(0, false, clips)); // no clips: nothing appended
    EXPECT_TRUE(clips.empty());
}

TEST(AnimatorControllerPlayableTest, APausedPlayableDoesNotAdvance)
{
    Played run;
    AnimatorControllerPlayable& playable = run.playable;
    playable.SetPlayState(0);
    // Only the playable's own state changes: the inner clips stay paused either way.
    EXPECT_EQ(playable.GetPlayState(), 0);
    playable.PrepareFrame(Frame(0.1, 0.0));
    // The mark still being 0 shows that PrepareFrame left before the controller was updated; a
    // frame that ran would have made it 1.
    EXPECT_EQ(playable.GetControllerMemory()->m_FirstEval, 0);
    playable.SetPlayState(1);
    // The path down the tree is the layer mixer of machine 0, slot 0, then its first state mixer,
    // then that mixer's first leaf clip.
    auto* clip =
        dynamic_cast<AnimationClipPlayable*>(playable.GetMotionSetMixer(0, 0)->GetInput(0)->GetInput(0));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetPlayState(), 0);
}

TEST(AnimatorControllerPlayableTest, AControllerWithBehavioursRunsOnTheMainThread)
{
    Fixture fixture;
    TestController controller(fixture.constant);
    AnimatorControllerPlayable playable;
    // The answer is true only with a controller that has no behaviours and allows multithreading.
    // The test breaks these conditions one at a time, and because the controller is changed after
    // SetController, the answer must be read from it afresh on each call.
    EXPECT_FALSE(playable.HasNoScriptCallbacks());
    playable.SetController(&controller);
    EXPECT_TRUE(playable.HasNoScriptCallbacks());
    controller.m_Behaviours.push_back(PPtr<MonoBehaviour>::FromInstanceID(12345));
    EXPECT_FALSE(playable.HasNoScriptCallbacks());
    // Emptied again before the flag is changed, so that the last check can fail for one reason
    // only.
    controller.m_Behaviours.clear();
    controller.m_MultiThreaded = false;
    EXPECT_FALSE(playable.HasNoScriptCallbacks());
}
// Stored ranges are cut at the end of the index list; a state without an entry has no behaviours.
TEST(AnimatorControllerPlayableTest, BehaviourRangesStayInsideTheIndexList)
{
    StateMachineBehaviourVectorDescription description;
    // Four indices, so 4 is the end at which the ranges below are cut.
    for (uint32_t index : {0u, 1u, 2u, 3u})
        description.m_StateMachineBehaviourIndices.push_back(index);
    // The key is state and layer, the range is start and count. Start 1 with count 2 becomes the
    // half-open span 1 to 3.
    description.m_StateMachineBehaviourRanges[StateKey{10, 0}] = StateRange{1, 2};
    // Start plus count would wrap round to 2 in 32 bits, which lies before the start. The count
    // has to be limited against the remaining length instead, giving 3 to 4.
    description.m_StateMachineBehaviourRanges[StateKey{10, 1}] = StateRange{3, 0xFFFFFFFFu};
    // The start itself is past the list, so both ends become 4 and the span is empty.
    description.m_StateMachineBehaviourRanges[StateKey{11, 0}] = StateRange{9, 1};
    struct Case
    {
        uint32_t state;
        int32_t layer;
        uint32_t begin, end;
    };
    // The last two rows have no entry: state 12 is unknown, and state 10 is known but not on layer
    // 2. Both parts of the key must match, otherwise the span is 0 to 0.
    const Case cases[] = {{10, 0, 1, 3}, {10, 1, 3, 4}, {11, 0, 4, 4}, {12, 0, 0, 0}, {10, 2, 0, 0}};
    for (const Case& c : cases)
    {
        const BehaviourIndexSpan span = FindStateBehaviours(description, c.state, c.layer);
        EXPECT_EQ(span.m_Begin, c.begin) << c.state << "/" << c.layer;
        EXPECT_EQ(span.m_End, c.end) << c.state << "/" << c.layer;
    }
}

// References that do not lead to a live script are listed as they are, and released without destroying.
TEST(AnimatorControllerPlayableTest, BehaviourReferencesWithoutALiveScriptAreListedAsTheyAre)
{
    Fixture fixture;
    TestController controller(fixture.constant);
    controller.m_Behaviours.push_back(PPtr<MonoBehaviour>::FromInstanceID(12345));
    // A null reference, listed as ID 0. It keeps its place, so positions in the playable's list
    // still match those in the controller's.
    controller.m_Behaviours.push_back(PPtr<MonoBehaviour>());
    AnimatorControllerPlayable playable;
    EXPECT_FALSE(playable.HasBehaviours());
    playable.InitStateMachineBehaviours(nullptr); // not valid yet: nothing
    EXPECT_FALSE(playable.HasBehaviours());
    playable.SetController(&controller);
    // The same call that did nothing before now fills the list, so SetController has to come
    // first.
    playable.InitStateMachineBehaviours(nullptr);
    ASSERT_EQ(playable.BehaviourList().size(), 2u);
    EXPECT_EQ(playable.BehaviourList()[0], 12345);
    EXPECT_EQ(playable.BehaviourList()[1], 0);
    EXPECT_EQ(playable.GetMessageContext().m_Playable, &playable);
    playable.ReleaseStateMachineBehaviours();
    EXPECT_FALSE(playable.HasBehaviours());
}

TEST(AnimatorControllerPlayableTest, TheControllerAndItsUsersAreLinkedBothWays)
{
    Played run;
    AnimatorControllerPlayable& playable = run.playable;
    TestController& controller = run.controller;
    DependentList users(nullptr);
    // One call records the link on both sides, which is why both counts become 1. Clearing the
    // list must also remove the entry on the controller's side, or the controller would keep a
    // user that is gone.
    playable.AddControllerDependencies(users);
    EXPECT_EQ(controller.GetUsers().GetCount(), 1);
    EXPECT_EQ(users.GetCount(), 1);
    users.Clear();
    EXPECT_EQ(controller.GetUsers().GetCount(), 0);
}

// The evaluation frame: values no playable wrote take the defaults; the motion takes the delta time.
TEST(AnimatorControllerPlayableTest, TheEvaluationFrameFillsUnwrittenValuesAndScalesTheMotion)
{
    // The same allocator is passed to the create calls and to the matching destroy calls at the
    // end.
    memory::KinemorAllocator heap{kMemAnimation};
    ValueArrayConstant* constant = CreateValueArrayConstant(kNoValueType, 2, heap);
    // The entries are filled in before the default values and the output are created, because both
    // take their layout from this constant. The last number is the slot among the floats, 0 and 1.
    constant->m_ValueArray[0] = {1, 0, kFloatValue, 0};
    constant->m_ValueArray[1] = {2, 0, kFloatValue, 1};
    ValueArray* defaults = CreateValueArray(constant, heap);
    defaults->m_FloatValues[0] = 5.0f;
    defaults->m_FloatValues[1] = 6.0f;
    EvaluationOutput* output = CreateEvaluationOutput(constant, true, false, true, heap);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->m_MotionOutput, nullptr);
    AnimatorEvaluationConstant evaluation;
    evaluation.m_DefaultValues = defaults;

    struct Case
    {
        const char* what;
        float deltaTime;
        uint8_t linearBlending;
        float velocity;
    };
    // The motion of 2 becomes a velocity: 2 / 0.5 = 4. With no time the result is 0 rather than a
    // division by zero, and with linear velocity blending the 2 is passed on undivided.
    const Case cases[] = {
        {"divided by the time", 0.5f, 0, 4.0f},
        {"no time", 0.0f, 0, 0.0f},
        {"linear velocity blending keeps it", 0.5f, 1, 2.0f},
    };
    for (const Case& c : cases)
    {
        // Stale motion that Begin must clear. The mask needs clearing too, since the previous
        // round left value 0 marked as written.
        output->m_MotionOutput->m_Velocity = {9.0f, 9.0f, 9.0f};
        BeginAnimatorEvaluation(*output, true);
        EXPECT_EQ(output->m_MotionOutput->m_Velocity.x, 0.0f) << c.what;
        EXPECT_EQ(output->m_ValuesMask->m_FloatValues[0], 0) << c.what;
        // One playable writes value 0 and moves by 2 along x.
        output->m_Values->m_FloatValues[0] = 1.0f;
        // Stored without setting its mask, so it still counts as unwritten: End must replace the 7
        // with the default 6, while the marked value 0 keeps its 1.
        output->m_Values->m_FloatValues[1] = 7.0f;
        output->m_ValuesMask->m_FloatValues[0] = 1;
        output->m_MotionOutput->m_Velocity = {2.0f, 0.0f, 0.0f};
        AvatarInput input;
        input.m_DeltaTime = c.deltaTime;
        input.m_LinearVelocityBlending = c.linearBlending;
        EndAnimatorEvaluation(evaluation, input, *output, true);
        EXPECT_EQ(output->m_Values->m_FloatValues[0], 1.0f) << c.what;
        EXPECT_EQ(output->m_Values->m_FloatValues[1], 6.0f) << c.what;
        EXPECT_EQ(output->m_MotionOutput->m_DeltaTime, c.deltaTime) << c.what;
        EXPECT_EQ(output->m_MotionOutput->m_Velocity.x, c.velocity) << c.what;
    }
    // The constant goes last, because the output and the default values were both created from it.
    DestroyEvaluationOutput(output, heap);
    DestroyValueArray(defaults, heap);
    DestroyValueArrayConstant(constant, heap);
}
} // namespace controller_playable_test

#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/tests/MuscleBindingSupport.h"
#include "engine/objects/DestroyObject.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

namespace controller_playable_test
{
// A clip of one script float: constant 0 (Idle), or 2t over one second (Walk).
AnimationClip* MakeClip(float end)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    GenericBinding binding;
    // Both clips get the same attribute and class, so their curves drive one shared value: the
    // single float that the test reads back.
    binding.attribute = 0x77;
    binding.classID = uint16_t(kScriptComponentClassID);
    MuscleClipBuilder builder;
    // A key is time, value and the two slopes. With both slopes equal to the end value the curve
    // is a straight line: for an end of 2, the value at 0.25 seconds is 0.5.
    builder.AddStreamedCurve({{0.0f, 0.0f, end, end}, {1.0f, end, end, end}}, binding);
    builder.SetTiming(0.0f, 1.0f, true);
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(builder.BuildInto(*clip));
    clip->GetBindingConstant().genericBindings.clear();
    clip->GetBindingConstant().genericBindings.push_back(binding);
    // The caller owns the clip and must release it with DestroyObject.
    return clip;
}

// Idle (clip 0) and Walk (clip 1); the bool takes Idle to Walk at once.
TEST(AnimatorControllerPlayableTest, TheStateMachineDrivesTheClipsItEvaluates)
{
    MachineBuilder b;
    ControllerConstant* constant = NewControllerWithParameters(b);
    TransitionConstant* walk = b.Transition(1, {b.Condition(1, kFlagParam)});
    // With no duration the transition starts and finishes within one update, so Walk is already
    // the current state after that frame and there is no next one.
    walk->m_TransitionDuration = 0.0f;
    // The second argument is the state's clip index, 0 for Idle and 1 for Walk. Walk has no
    // transitions, so the machine stays there once it arrives.
    StateMachineConstant* machine = b.Machine({b.State(10, 0, {walk}), b.State(11, 1)});
    b.Place(constant->m_StateMachineArray, {machine});
    b.Place(constant->m_LayerArray, {b.New<LayerConstant>()});

    AnimationClip* clips[] = {MakeClip(0.0f), MakeClip(2.0f)};
    TestController controller(constant);
    // Pushed in the same order as the array given to the binding set, since a state's clip index
    // has to mean the same clip in both.
    controller.m_Clips.push_back(PPtr<AnimationClip>(clips[0]));
    controller.m_Clips.push_back(PPtr<AnimationClip>(clips[1]));
    memory::KinemorAllocator heap{kMemAnimation};
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, 2, 1, nullptr, heap);
    ASSERT_NE(set, nullptr);
    const AnimationSet& animationSet = *set->animationSet;
    ValueArray* defaults = CreateValueArray(animationSet.m_DynamicFullValuesConstant, heap);
    // A value neither clip produces. Reading 0 in the first two frames therefore proves that Idle
    // wrote the value, as an unwritten one would come back as 9.
    defaults->m_FloatValues[0] = 9.0f;
    EvaluationOutput* output =
        CreateEvaluationOutput(animationSet.m_DynamicFullValuesConstant, false, false, true, heap);
    AnimatorEvaluationConstant evaluation;
    // These pointers are borrowed from the set, the defaults and the allocator, which must all
    // last until the tree has been destroyed.
    evaluation.m_ValueArrayConstant = animationSet.m_DynamicFullValuesConstant;
    evaluation.m_DefaultValues = defaults;
    evaluation.m_ClipEntries = animationSet.m_ClipConstant;
    evaluation.m_ClipEntryCount = animationSet.m_ClipCount;
    evaluation.m_Temporary = &heap;

    {
        // Scoped so that the playable is gone before the output, the bindings and the clips it
        // used are destroyed below.
        AnimatorControllerPlayable playable;
        playable.SetController(&controller);
        // Binding walks the tree that SetController built, so it has to come after it and before
        // the first evaluation.
        BindTree(&playable, evaluation);
        playable.SetEvaluationContext(evaluation, nullptr);
        const float dt = 0.1f;
        auto frame = [&](int n)
        {
            // The order within a frame matters: prepare advances the machine and its weights,
            // Begin clears the written marks, Evaluate lets the clips write, and End puts defaults
            // into what is still unmarked.
            playable.PrepareFrame(Frame(n * dt, (n - 1) * dt));
            BeginAnimatorEvaluation(*output, false);
            PlayableEvaluationOutput result;
            result.m_Output = output;
            playable.Evaluate(evaluation, PlayableEvaluationInput(), result);
            EndAnimatorEvaluation(evaluation, AvatarInput(), *output, false);
            return output->m_Values->m_FloatValues[0];
        };
        EXPECT_NEAR(frame(1), 0.0f, 1e-5f);
        AnimatorStateInfo info;
        ASSERT_TRUE(playable.GetStateInfo(0, kCurrentState, info));
        EXPECT_EQ(info.m_NameHash, 10);
        EXPECT_NEAR(frame(2), 0.0f, 1e-5f);
        ASSERT_EQ(playable.SetBool(kFlagParam, true), kParameterDone);
        // The value is ignored here, as this is the frame that takes the transition; the state and
        // its clips are checked instead.
        frame(3);
        ASSERT_TRUE(playable.GetStateInfo(0, kCurrentState, info));
        EXPECT_EQ(info.m_NameHash, 11);
        {
            // Right after the transition of no duration: the reached state's clip, whole, and no next.
            std::vector<AnimatorClipInfo> reached, next;
            ASSERT_TRUE(playable.GetClipInfos(0, true, reached));
            ASSERT_EQ(reached.size(), 1u);
            EXPECT_EQ(reached[0].m_ClipInstanceID, clips[1]->GetInstanceID());
            EXPECT_FLOAT_EQ(reached[0].m_Weight, 1.0f);
            // Unlike GetStateInfo, this query succeeds when there is no next state, so the empty
            // list is what tells the caller so.
            ASSERT_TRUE(playable.GetClipInfos(0, false, next));
            EXPECT_TRUE(next.empty());
        }
        const float x = frame(4);
        ASSERT_TRUE(playable.GetStateInfo(0, kCurrentState, info));
        EXPECT_GT(x, 0.0f);
        // Normalized time multiplied by length gives seconds, and Walk's curve is 2t, so 0.1
        // seconds into the clip the value would be 0.2. At most two steps of 0.1 have passed in
        // Walk, well inside its one second, so wrapping plays no part.
        EXPECT_NEAR(x, 2.0f * info.m_NormalizedTime * info.m_Length, 1e-4f);
        std::vector<AnimatorClipInfo> infos;
        ASSERT_TRUE(playable.GetClipInfos(0, true, infos));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].m_ClipInstanceID, clips[1]->GetInstanceID());
        EXPECT_FLOAT_EQ(infos[0].m_Weight, 1.0f);
        // Called while the allocator and the bindings still exist, before anything the tree was
        // bound to is freed.
        DestroyTree(&playable);
    }
    DestroyEvaluationOutput(output, heap);
    DestroyValueArray(defaults, heap);
    DestroyAnimationSetBindings(set, heap);
    // The clips go last, after the binding set that was created from them.
    DestroyObject(clips[0]);
    DestroyObject(clips[1]);
}
} // namespace controller_playable_test
