// The clip playable on clips made in code: time keeping across frames, its duration, binding to the
// animator's clip set and evaluating into values, the state machine's parameters, and event requests,
// whose clip is looked up again before dispatch.
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/tests/MuscleBindingSupport.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "tools/muscleclip/MuscleClipBuilder.h"
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace clip_playable_test
{
using kinemor::HumanPose;

// A clip of one script float that rises from 0 at time 0 to 1 at time 1.
AnimationClip* MakeRampClip(bool loop, bool withEvent)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    GenericBinding binding;
    binding.attribute = 0x77;
    binding.classID = uint16_t(kScriptComponentClassID);
    MuscleClipBuilder builder;
    // Each key is time, value and the two slopes. With a slope of 1 throughout, the curve is a
    // straight line, so the sampled value equals the clip time, 0.25 at 0.25 for example.
    builder.AddStreamedCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}}, binding);
    builder.SetTiming(0.0f, 1.0f, loop);
    EXPECT_TRUE(builder.BuildInto(*clip));
    clip->GetBindingConstant().genericBindings.clear();
    clip->GetBindingConstant().genericBindings.push_back(binding);
    if (withEvent)
    {
        AnimationEvent event;
        event.time = 0.5f;
        event.functionName = "Step";
        clip->AddEvent(event);
    }
    return clip;
}

// The evaluation constant and output of an animator whose clip set is the given clips.
struct TestAnimator
{
    // Everything the playable needs is built from one clip set: the defaults and the output take
    // their layout from the set's dynamic values constant, and the evaluation constant points at
    // the same constant and clip entries. An index found at bind time therefore fits all of them.
    explicit TestAnimator(std::vector<AnimationClip*> clips)
    {
        bindings = CreateAnimationSetBindings(clips.data(), uint32_t(clips.size()), 1, nullptr, heap);
        const AnimationSet& set = *bindings->animationSet;
        defaults = kinemor::CreateValueArray(set.m_DynamicFullValuesConstant, heap);
        // Differs from both the samples and the -1 that the tests put in the output, so the origin
        // of a value can be told from the value.
        defaults->m_FloatValues[0] = 9.0f;
        output = kinemor::CreateEvaluationOutput(set.m_DynamicFullValuesConstant, false, false, true, heap);
        constant.m_ValueArrayConstant = set.m_DynamicFullValuesConstant;
        constant.m_DefaultValues = defaults;
        constant.m_ClipEntries = set.m_ClipConstant;
        constant.m_ClipEntryCount = set.m_ClipCount;
        // Points into this object, so a TestAnimator must not be copied or moved.
        constant.m_Temporary = &heap;
        result.m_Output = output;
    }
    // The output and the defaults were laid out by the set's constant, so the set is released
    // last.
    ~TestAnimator()
    {
        kinemor::DestroyEvaluationOutput(output, heap);
        kinemor::DestroyValueArray(defaults, heap);
        DestroyAnimationSetBindings(bindings, heap);
    }

    float Value() const { return output->m_Values->m_FloatValues[0]; }
    bool Written() const { return output->m_ValuesMask->m_FloatValues[0] != 0; }

    // Constructed before the constructor body allocates from it, and still alive in the destructor
    // body, which frees through it.
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    AnimationSetBindings* bindings = nullptr;
    kinemor::ValueArray* defaults = nullptr;
    kinemor::EvaluationOutput* output = nullptr;
    AnimatorEvaluationConstant constant;
    PlayableEvaluationOutput result;
};

FrameData Frame(uint32_t counter, double time, double previous)
{
    FrameData frame;
    frame.frameCounter = counter;
    frame.time = time;
    frame.previousTime = previous;
    return frame;
}

TEST(AnimationClipPlayableTest, FramesAdvanceTheTimeOnceAndMarkTheFirstMovingFrame)
{
    AnimationClipPlayable playable;
    EXPECT_EQ(playable.GetEventFlags(), kClipEventNewFrame);
    // A frame that does not move leaves the event state alone.
    playable.PrepareFrame(Frame(1, 0.0, 0.0));
    EXPECT_EQ(playable.GetEventState(), 0);
    // At speed 2 a frame of 0.1 moves the clip by 0.2, and the next one takes it to 0.4. The exact
    // comparison shows that the time goes through float: it is 0.2 rounded to float and widened
    // again, not the double 0.2.
    playable.SetTimeSpeed(2.0f);
    playable.PrepareFrame(Frame(2, 0.1, 0.0));
    EXPECT_FLOAT_EQ(float(playable.GetTime()), 0.2f);
    EXPECT_EQ(playable.GetTime(), double(float(0.2)));
    EXPECT_EQ(playable.GetEventFlags(), kClipEventIncludeStart);
    EXPECT_EQ(playable.GetEventState(), 1);
    // The same frame counter again advances nothing.
    playable.PrepareFrame(Frame(2, 0.1, 0.0));
    // This matters when a playable is prepared twice in one frame: if the counter were ignored,
    // the time would be 0.4 here.
    EXPECT_FLOAT_EQ(float(playable.GetTime()), 0.2f);
    playable.PrepareFrame(Frame(3, 0.2, 0.1));
    EXPECT_FLOAT_EQ(float(playable.GetTime()), 0.4f);
    EXPECT_FLOAT_EQ(float(playable.GetPreviousTime()), 0.2f);
    EXPECT_EQ(playable.GetEventFlags(), kClipEventNewFrame);
    EXPECT_EQ(playable.GetEventState(), 2);
    // Paused keeps its time.
    playable.SetPlayState(0);
    playable.PrepareFrame(Frame(4, 0.3, 0.2));
    EXPECT_FLOAT_EQ(float(playable.GetTime()), 0.4f);
}

TEST(AnimationClipPlayableTest, TheDurationIsTheClipsAndCannotBeSet)
{
    AnimationClip* clip = MakeRampClip(false, false);
    AnimationClipPlayable playable;
    playable.SetClip(clip);
    EXPECT_EQ(playable.GetClip(), clip);
    EXPECT_DOUBLE_EQ(playable.GetDuration(), 1.0);
    {
        objects_test::LogCapture log;
        playable.SetDuration(5.0);
        EXPECT_EQ(log.CountExact(kClipPlayableDurationWarning), 1u);
        ASSERT_NE(log.Find(kClipPlayableDurationWarning), nullptr);
        EXPECT_EQ(log.Find(kClipPlayableDurationWarning)->mode & 512u, 512u);
    }
    EXPECT_DOUBLE_EQ(playable.GetDuration(), 1.0);
    playable.SetClip(nullptr);
    EXPECT_DOUBLE_EQ(playable.GetDuration(), 0.0);
    EXPECT_EQ(playable.GetTypeName(), std::string("AnimationPlayable"));
    EXPECT_TRUE(playable.IsScriptClassNameCompatible("AnimationClipPlayable"));
    EXPECT_TRUE(playable.IsScriptClassNameCompatible("AnimationPlayable"));
    EXPECT_FALSE(playable.IsScriptClassNameCompatible("AnimationMixerPlayable"));
    DestroyObject(clip);
}

TEST(AnimationClipPlayableTest, BoundClipsWriteTheirSamplesAndUnboundOnesTheirDefaults)
{
    AnimationClip* clip = MakeRampClip(false, false);
    // Same content as clip but left out of the animator's set, so a different result can only come
    // from the binding.
    AnimationClip* other = MakeRampClip(false, false);
    TestAnimator animator({clip});

    struct Case
    {
        const char* name;
        AnimationClip* clip;
        bool writeDefaults;
        bool bound;
        bool written;
        float value;
    };
    const Case cases[] = {
        {"bound", clip, true, true, true, 0.25f},
        {"bound, previous values kept", clip, false, true, true, 0.25f},
        // A clip outside the animator's set stays unbound: nothing with write defaults, else the defaults.
        {"not in the set", other, true, false, false, -1.0f},
        {"not in the set, previous values kept", other, false, false, true, 9.0f},
        {"no clip", nullptr, true, false, false, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClipPlayable playable;
        playable.SetClip(c.clip);
        playable.SetWriteDefaultValues(c.writeDefaults);
        BindTree(&playable, animator.constant);
        // Binding the memory succeeds even if the clip is not found; whether there is something to
        // sample is told by GetClipConstant.
        EXPECT_TRUE(playable.IsMemoryBound());
        EXPECT_EQ(playable.GetClipConstant() != nullptr, c.bound);
        playable.SetTime(0.25);
        // A mark that survives if Evaluate does not write. For an unbound clip with write defaults
        // the mask stays clear and -1 remains; with previous values kept, the default 9 is written
        // and the mask is set.
        animator.output->m_Values->m_FloatValues[0] = -1.0f;
        // Cleared before each evaluation so that true afterwards must have come from this
        // playable.
        animator.result.m_FootIK = false;
        playable.Evaluate(animator.constant, PlayableEvaluationInput(), animator.result);
        EXPECT_EQ(animator.Written(), c.written);
        EXPECT_NEAR(animator.Value(), c.value, 1e-5f);
        // Foot IK is on by default and reaches the output.
        EXPECT_TRUE(animator.result.m_FootIK);
        // Releases what BindTree set up and clears the clip constant; the playable itself lives on
        // the stack and can still be queried afterwards.
        DestroyTree(&playable);
        EXPECT_FALSE(playable.IsMemoryBound());
        EXPECT_EQ(playable.GetClipConstant(), nullptr);
    }
    DestroyObject(other);
    DestroyObject(clip);
}

TEST(AnimationClipPlayableTest, StateParametersDriveTheTimesAndTheStateInformation)
{
    AnimationClip* clip = MakeRampClip(false, false);
    TestAnimator animator({clip});
    AnimationClipPlayable playable;
    playable.SetClip(clip);
    BindTree(&playable, animator.constant);
    // The pointer is dereferenced unchecked, so it is fetched only after BindTree. Fields are
    // filled through the reference, and ApplyStateParameters then carries them over to the
    // playable's time, previous time and speed.
    kinemor::ClipStateParameters& p = *playable.GetClipStateParameters();
    p.localTime = 0.75;
    p.previousLocalTime = 0.5;
    p.speed = -1.0f;
    p.ikOnFeet = false;
    p.writeDefaults = true;
    p.fullPathID = 42;
    p.speedModifier = 2.0f;
    playable.ApplyStateParameters();
    EXPECT_FLOAT_EQ(float(playable.GetTime()), 0.75f);
    EXPECT_FLOAT_EQ(float(playable.GetPreviousTime()), 0.5f);
    EXPECT_FLOAT_EQ(playable.GetEvaluationSpeed(), -1.0f);
    playable.Evaluate(animator.constant, PlayableEvaluationInput(), animator.result);
    // The negative speed plays the clip backwards: 0.75 of the way reads the clip at 0.25.
    EXPECT_NEAR(animator.Value(), 0.25f, 1e-5f);
    EXPECT_FALSE(animator.result.m_FootIK);
    DestroyTree(&playable);
    DestroyObject(clip);
}

// A clip playable of a looping clip with an event, bound and moved from `from` to `to`.
struct EventRun
{
    // clip is declared before animator, which matters because the animator is built from it;
    // members are initialised in declaration order, not in the order written here.
    explicit EventRun(bool loop) : clip(MakeRampClip(loop, true)), animator({clip})
    {
        playable.SetClip(clip);
        BindTree(&playable, animator.constant);
        TorvoEngine::AnimatorStateInfo info = {};
        info.m_SpeedMultiplier = 1.0f;
        playable.SetStateInfo(info);
    }
    ~EventRun()
    {
        // The tree is released while the animator and its heap, against which it was bound, still
        // exist; members are destroyed after this body. The null check is for tests that have
        // already destroyed the clip.
        DestroyTree(&playable);
        if (clip != nullptr)
            DestroyObject(clip);
    }

    AnimationClip* clip;
    TestAnimator animator;
    AnimationClipPlayable playable;
};

TEST(AnimationClipPlayableTest, EventRequestsCoverTheStepAcrossLoops)
{
    EventRun run(true);
    std::vector<ClipEventRequest> requests;
    // Not started: no request.
    run.playable.CollectEventRequests(requests, 1.0f);
    EXPECT_TRUE(requests.empty());

    run.playable.PrepareFrame(Frame(1, 0.25, 0.0));
    run.playable.CollectEventRequests(requests, 1.0f);
    ASSERT_EQ(requests.size(), 1u);
    // The first moving frame reaches back past the start, so an event at 0 would fire.
    EXPECT_LT(requests[0].m_FromTime, 0.0f);
    EXPECT_NEAR(requests[0].m_ToTime, 0.25f, 1e-6f);
    EXPECT_EQ(requests[0].m_ClipInfo.m_ClipInstanceID, run.clip->GetInstanceID());
    EXPECT_EQ(requests[0].m_Clip, run.clip);
    EXPECT_FLOAT_EQ(requests[0].m_Speed, 1.0f);

    // From 0.9 to 2.2 crosses the end twice: the to time lies two lengths past the looped 0.2.
    requests.clear();
    // Two calls give the step its ends: the second moves 0.9 into the previous time and makes 2.2
    // the current one.
    run.playable.SetTime(0.9);
    run.playable.SetTime(2.2);
    // Without the start flag the from time stays at the previous time instead of being pushed back
    // before it.
    run.playable.SetEventFlags(kClipEventNewFrame);
    run.playable.CollectEventRequests(requests, 0.5f);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NEAR(requests[0].m_FromTime, 0.9f, 1e-5f);
    EXPECT_NEAR(requests[0].m_ToTime, 2.2f, 1e-5f);
    EXPECT_FLOAT_EQ(requests[0].m_ClipInfo.m_Weight, 0.5f);

    // Weight 0 without the start or clamp flags asks for nothing.
    requests.clear();
    run.playable.CollectEventRequests(requests, 0.0f);
    EXPECT_TRUE(requests.empty());
}

TEST(AnimationClipPlayableTest, RequestsWhoseClipWasUnloadedAreDroppedAtDispatch)
{
    EventRun run(false);
    run.playable.PrepareFrame(Frame(1, 0.75, 0.0));
    std::vector<ClipEventRequest> requests;
    run.playable.CollectEventRequests(requests, 1.0f);
    ASSERT_EQ(requests.size(), 1u);
    // A copy, so that it can be resolved twice while the original list goes to dispatch unchanged.
    ClipEventRequest kept = requests[0];
    EXPECT_TRUE(ResolveClipEventRequest(kept));
    EXPECT_EQ(kept.m_Clip, run.clip);

    // The clip goes away between collecting and dispatching.
    run.playable.SetClip(nullptr);
    DestroyTree(&run.playable);
    DestroyObject(run.clip);
    // Keeps the EventRun destructor from destroying the clip a second time. That destructor also
    // calls DestroyTree again, which has to cope with a tree already released.
    run.clip = nullptr;
    EXPECT_FALSE(ResolveClipEventRequest(kept));
    EXPECT_EQ(kept.m_Clip, nullptr);
    EXPECT_EQ(DispatchClipEventRequests(requests, nullptr), 0u);
    EXPECT_TRUE(requests.empty());
}

TEST(AnimationClipPlayableTest, HumanoidClipsGivePosesAndAdditiveOnesTheirDifferenceFromTheReference)
{
    // Body DoF 0 from 0.5 to 1.5 over one second; the left foot goal at x 2 throughout.
    MuscleClipBuilder builder;
    animation_test::AddSlotLines(builder, {{42, 0.5f, 1.5f}, {14, 2.0f, 2.0f}});
    builder.SetTiming(0.0f, 1.0f, false);
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    ASSERT_TRUE(builder.BuildInto(*clip));
    kinemor::memory::KinemorAllocator heap(kMemAnimation);
    AnimationClip* clips[] = {clip};
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, 1, 1, nullptr, heap);
    ASSERT_NE(set, nullptr);
    const kinemor::ValueArrayConstant* values = set->animationSet->m_DynamicFullValuesConstant;
    kinemor::ValueArray* defaults = kinemor::CreateValueArray(values, heap);
    kinemor::EvaluationOutput* output = kinemor::CreateEvaluationOutput(values, false, true, false, heap);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->m_HumanPoseBase, nullptr);
    AnimatorEvaluationConstant constant;
    constant.m_ValueArrayConstant = values;
    constant.m_DefaultValues = defaults;
    constant.m_ClipEntries = set->animationSet->m_ClipConstant;
    constant.m_ClipEntryCount = set->animationSet->m_ClipCount;
    constant.m_Humanoid = true;
    constant.m_Temporary = &heap;

    for (bool additive : {false, true})
    {
        SCOPED_TRACE(additive);
        AnimationClipPlayable playable;
        playable.SetClip(clip);
        BindTree(&playable, constant);
        ASSERT_NE(playable.GetClipConstant(), nullptr);
        // Two calls set a previous time of 0.25 and a current time of 0.5, a real step of 0.25.
        // That makes the zero motion delta time expected in the additive case meaningful.
        playable.SetTime(0.25);
        playable.SetTime(0.5);
        PlayableEvaluationInput input;
        input.m_Additive = additive;
        PlayableEvaluationOutput result;
        result.m_Output = output;
        playable.Evaluate(constant, input, result);
        const HumanPose& pose = *output->m_HumanPose;
        // At time 0.5 the DoF is 0.5 + 0.5 * 1 = 1. The additive pose subtracts the reference, the
        // 0.5 at the clip's start, and leaves 0.5.
        EXPECT_NEAR(pose.m_DoFArray[0], additive ? 0.5f : 1.0f, 1e-4f);
        if (additive)
        {
            // The foot goal stays at 2 in both clip and reference, so its difference is no offset
            // and the identity rotation, whose w is 1 and not 0.
            for (const kinemor::HumanGoal& goal : pose.m_GoalArray)
            {
                EXPECT_EQ(goal.m_X.t.x, 0.0f);
                EXPECT_EQ(goal.m_X.q.w, 1.0f);
            }
            EXPECT_EQ(output->m_MotionOutput->m_DeltaTime, 0.0f);
        }
        // The second pose is a copy of the first.
        EXPECT_EQ(output->m_HumanPoseBase->m_DoFArray[0], pose.m_DoFArray[0]);
        EXPECT_EQ(output->m_HumanPoseBase->m_GoalArray[0].m_X.t.x, pose.m_GoalArray[0].m_X.t.x);
        DestroyTree(&playable);
    }
    kinemor::DestroyEvaluationOutput(output, heap);
    kinemor::DestroyValueArray(defaults, heap);
    DestroyAnimationSetBindings(set, heap);
    DestroyObject(clip);
}

TEST(AnimationClipPlayableTest, TreeOperationsReachAnimationInputsPastPlainPlayables)
{
    AnimationClip* clip = MakeRampClip(false, false);
    AnimationPlayable root;
    Playable plain(3);
    AnimationClipPlayable leaf;
    leaf.SetClip(clip);
    // Both links land on input 0, as the lookups and the Disconnect calls below rely on. The plain
    // playable sits between root and leaf, and the lookup has to pass through it.
    ASSERT_TRUE(Connect(&plain, &root, 0, -1));
    ASSERT_TRUE(Connect(&leaf, &plain, 0, -1));
    EXPECT_EQ(FindAnimationInput(&root, 0), &leaf);
    EXPECT_EQ(FindAnimationInput(&root, 1), nullptr);
    EXPECT_EQ(FindAnimationInput(&root, -1), nullptr);
    std::vector<AnimationClip*> clips;
    root.CollectClips(clips);
    EXPECT_EQ(clips, std::vector<AnimationClip*>{clip});
    // Connecting marks the root as changed, and setting an evaluation context clears the mark,
    // even with a default constant.
    EXPECT_TRUE(root.HasChangedInputs());
    root.SetEvaluationContext(AnimatorEvaluationConstant(), nullptr);
    EXPECT_FALSE(root.HasChangedInputs());
    // Links are undone before the playables go out of scope: leaf and plain are destroyed before
    // root, which would otherwise still refer to them.
    Disconnect(&plain, 0);
    Disconnect(&root, 0);
    DestroyObject(clip);
}
} // namespace clip_playable_test

namespace clip_playable_test
{
// Root (0) -> Hips (1, the root-motion node) -> Spine (2): positions of all three and the hips' rotation
// are values.
TEST(AnimationClipPlayableTest, RootNodeTransformsTakeTheMotionOutOfTheChain)
{
    using namespace kinemor;
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    SkeletonNode nodes[3];
    nodes[1].m_ParentIndex = 0;
    nodes[2].m_ParentIndex = 1;
    uint32_t ids[3] = {0, 1, 2};
    Skeleton skeleton;
    skeleton.m_NodeCount = 3;
    skeleton.m_Nodes.Set(nodes);
    skeleton.m_IDs.Set(ids);
    SkeletonPose* defaults = CreateSkeletonPose(&skeleton, heap);
    AvatarConstant avatar;
    avatar.m_AvatarSkeleton = &skeleton;
    avatar.m_DefaultPose = defaults;
    avatar.m_RootMotionBoneIndex = 1;
    // Entries left at their defaults have no animated value: only the hips have a rotation, in
    // quaternion slot 0.
    SkeletonNodeValues table[3];
    table[0].m_PositionIndex = 0;
    table[1].m_PositionIndex = 1;
    table[1].m_RotationIndex = 0;
    table[2].m_PositionIndex = 2;
    ValueArrayConstant* constant = CreateValueArrayConstant(kNoValueType, 4, heap);
    // The last number is the slot within the array for that type, not within the whole list. That
    // is why the quaternion, the fourth value, has slot 0.
    for (uint32_t i = 0; i < 3; ++i)
        constant->m_ValueArray[i] = {i, 0, kPositionValue, i};
    constant->m_ValueArray[3] = {3, 0, kQuaternionValue, 0};
    ValueArray* values = CreateValueArray(constant, heap);
    ValueArray* start = CreateValueArray(constant, heap);
    ValueArray* stop = CreateValueArray(constant, heap);
    // All three sets begin equal, so any difference between them afterwards comes from the motion
    // applied to each.
    for (ValueArray* v : {values, start, stop})
    {
        v->m_PositionValues[0] = {0.0f, 0.0f, 2.0f, 0.0f};
        v->m_PositionValues[1] = {1.0f, 0.0f, 5.0f, 0.0f};
        v->m_PositionValues[2] = {0.0f, 1.0f, 0.0f, 0.0f};
    }
    // The motion: 5 ahead and a quarter turn about y; the start 1 ahead, the stop 3.
    const float h = std::sqrt(0.5f);
    MotionOutput motion;
    motion.m_MotionX.t = {0.0f, 0.0f, 5.0f};
    motion.m_MotionX.q = {0.0f, h, 0.0f, h};
    motion.m_MotionStartX.t = {0.0f, 0.0f, 1.0f};
    motion.m_MotionStopX.t = {0.0f, 0.0f, 3.0f};
    SkeletonPose* local = CreateSkeletonPose(&skeleton, heap);
    SkeletonPose* global = CreateSkeletonPose(&skeleton, heap);
    // Each set is re-expressed relative to its own motion transform. Current: (1, 0, 7) minus (0,
    // 0, 5) is (1, 0, 2), and turning it back by 90 degrees about y gives (-2, 0, 1). The start
    // subtracts 1 and the stop 3 from z, giving 6 and 4 without any turn.
    ComputeRootNodeTransforms(avatar, table, motion, *values, start, stop, true, *local, *global);

    struct Case
    {
        const char* name;
        const ValueArray* values;
        float4 hips;
    };
    // The hips' global was (1, 0, 7) under the root at (0, 0, 2); the root now stands at the motion.
    const Case cases[] = {
        {"current: in the turned, moved frame", values, {-2.0f, 0.0f, 1.0f, 0.0f}},
        {"start", start, {1.0f, 0.0f, 6.0f, 0.0f}},
        {"stop", stop, {1.0f, 0.0f, 4.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float4 hips = c.values->m_PositionValues[1];
        EXPECT_NEAR(hips.x, c.hips.x, 1e-5f);
        EXPECT_NEAR(hips.y, c.hips.y, 1e-5f);
        EXPECT_NEAR(hips.z, c.hips.z, 1e-5f);
        // The root carries nothing; what lies below the root-motion node is untouched.
        EXPECT_EQ(c.values->m_PositionValues[0].z, 0.0f);
        EXPECT_EQ(c.values->m_PositionValues[2].y, 1.0f);
    }
    // The root has taken over the quarter turn, so the hips get its inverse, a turn of -90 degrees
    // about y. Together they leave the hips' global rotation as it was.
    EXPECT_NEAR(values->m_QuaternionValues[0].y, -h, 1e-5f);
    EXPECT_NEAR(values->m_QuaternionValues[0].w, h, 1e-5f);

    DestroySkeletonPose(global, heap);
    DestroySkeletonPose(local, heap);
    for (ValueArray* v : {values, start, stop})
        DestroyValueArray(v, heap);
    DestroyValueArrayConstant(constant, heap);
    DestroySkeletonPose(defaults, heap);
}
} // namespace clip_playable_test
