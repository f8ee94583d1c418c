/*
 * Plays one animation clip as a node of a playable graph. Time enters through SetTime,
 * PrepareFrame or ApplyStateParameters, all of which keep the previous time as well, since root
 * motion and events work on the step between the two. BindMemory has to find the clip in the
 * evaluation's clip table before Evaluate can sample it; until then Evaluate yields defaults or
 * previous values. Evaluate writes values, mask, motion and human pose, while CollectEventRequests
 * turns the same time step into event spans that DispatchClipEventRequests fires later.
 */
#include "engine/animation/playables/AnimationClipPlayable.h"

#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationEventDispatch.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/ClipSampling.h"
#include "engine/animation/kinemor/HumanClip.h"
#include "engine/animation/kinemor/HumanPoseBlend.h"
#include "engine/animation/kinemor/MotionOutputBlend.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/Skeleton.h"
#include "engine/animation/kinemor/ValueArrayBlend.h"
#include "engine/core/utilities/Logging.h"

#include <algorithm>

using namespace kinemor;

namespace
{
// The time moved back (or forward against the speed) so that an event exactly at the start fires.
constexpr float kStartEventEpsilon = 0.000001f;

// values += n * (start - stop) under the mask, so the end of a cycle meets its start; rotations turn by
// the same part of the rotation from stop to start.
void AddLoopDelta(ValueArray& values, const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask,
                  float n)
{
    // For a value running from 0 to 10, the middle sample 5 becomes 5 + 0.5 * (0 - 10) = 0, and
    // the last sample 10 also becomes 0, the start value.
    for (uint32_t i = 0; i < values.m_FloatValues.count; ++i)
        if (mask.m_FloatValues[i])
            values.m_FloatValues[i] += n * (start.m_FloatValues[i] - stop.m_FloatValues[i]);
    for (uint32_t i = 0; i < values.m_PositionValues.count; ++i)
        if (mask.m_PositionValues[i])
            values.m_PositionValues[i] = math::Add(
                values.m_PositionValues[i], math::Mul(math::Sub(start.m_PositionValues[i], stop.m_PositionValues[i]), n));
    for (uint32_t i = 0; i < values.m_ScaleValues.count; ++i)
        if (mask.m_ScaleValues[i])
            values.m_ScaleValues[i] = math::Add(
                values.m_ScaleValues[i], math::Mul(math::Sub(start.m_ScaleValues[i], stop.m_ScaleValues[i]), n));
    for (uint32_t i = 0; i < values.m_QuaternionValues.count; ++i)
        if (mask.m_QuaternionValues[i])
        {
            // The turn from stop to start is scaled by n and applied from the left; normalising
            // keeps the product at unit length.
            const float4 delta = math::QuatMul(start.m_QuaternionValues[i], math::QuatConj(stop.m_QuaternionValues[i]));
            values.m_QuaternionValues[i] =
                math::Normalize(math::QuatMul(math::QuatScale(delta, n), values.m_QuaternionValues[i]));
        }
}

float3 Scaled(const float3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

// The pose relative to the clip's reference pose placed by the motion; the goals carry nothing and the
// motion is cleared, so an additive layer moves neither the body nor the root.
void MakeAdditiveHumanPose(const ClipMuscleConstant& muscle, HumanPose& pose, MotionOutput& motion,
                           memory::Allocator& temporary)
{
    // The pose is built in raw memory, so it is destroyed by hand before the memory goes back. If
    // the allocation fails, pose and motion stay as they were.
    void* storage = temporary.Allocate(sizeof(HumanPose), 16);
    if (storage == nullptr)
        return;
    HumanPose* reference = InitHumanPose(storage);
    ResetHumanPose(reference);
    HumanClipReferencePose(muscle, *reference);
    if (muscle.m_Mirror)
        MirrorHumanPose(reference);
    // Must come before MotionOutputReset below, which clears the transform that places the
    // reference.
    reference->m_RootX = TransformMul(motion.m_MotionX, reference->m_RootX);
    HumanPoseSub(&pose, &pose, reference);
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = xform();
    MotionOutputReset(motion);
    reference->~HumanPose();
    temporary.Deallocate(storage);
}

// One set of values with the motion transform `x` taken out of the chain above the root-motion node.
void RootNodeTransform(const AvatarConstant& avatar, const SkeletonNodeValues* table, const xform& x,
                       ValueArray& values, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    // The avatar's default pose is preferred, with the skeleton's own pose as the fallback.
    const SkeletonPose* defaults =
        avatar.m_DefaultPose != nullptr ? avatar.m_DefaultPose : avatar.m_AvatarSkeletonPose;
    const int32_t node = avatar.m_RootMotionBoneIndex;
    // A missing pose or a node outside the skeleton or either scratch pose leaves the values
    // untouched. The casts are reached only once a negative index has been ruled out.
    if (defaults == nullptr || node < 0 || uint32_t(node) >= skeleton.m_NodeCount ||
        uint32_t(node) >= local.m_X.count || uint32_t(node) >= global.m_X.count)
        return;
    ValuesToSkeletonPose(skeleton, *defaults, values, table, nullptr, local, node, -1);
    ComputeGlobalChain(&skeleton, &local, &global, node, -1);
    // The chain keeps its placement while the root moves to the motion transform: the root's global (its
    // own local) becomes x before the locals are taken again from the globals. Recomputing them against
    // the root's old global would only give the old locals back.
    global.m_X[0] = x;
    ComputeLocalChain(&skeleton, &global, &local, node, -1);
    // The animator's root carries the motion itself.
    local.m_X[0] = xform();
    SkeletonPoseToValues(skeleton, local, table, nullptr, values, node, -1);
}

ClipPlaybackInput PlaybackInput(const AnimationClip& clip, float time, float previousTime, float speed, bool mirror,
                                float cycleOffset, const AvatarInput* avatar)
{
    ClipPlaybackInput input;
    const float length = const_cast<AnimationClip&>(clip).GetDuration();
    // A clip of length 0 gets time 0 instead of a division by zero. For a 2 second clip, time 3
    // becomes 1.5, which still carries the finished cycle.
    input.m_NormalizedTime = length != 0.0f ? time / length : 0.0f;
    input.m_PreviousNormalizedTime = length != 0.0f ? previousTime / length : 0.0f;
    // Without avatar input the target fields keep the defaults of ClipPlaybackInput.
    if (avatar != nullptr)
    {
        input.m_TargetIndex = std::clamp<int32_t>(avatar->m_TargetIndex, 0, 5);
        input.m_TargetNormalizedTime = avatar->m_TargetNormalizedTime;
    }
    input.m_Speed = speed;
    input.m_Mirror = mirror;
    input.m_CycleOffset = cycleOffset;
    return input;
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable()
{
    SetLockFlags(kPlayableLockInputs);
    m_MemoryBound = false;
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    ReleaseMemory();
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip = clip;
    // Calls the base class by name, because this class's own SetDuration only warns. Clip memory
    // is left alone here; BindMemory notices the changed muscle clip and releases it.
    Playable::SetDuration(clip != nullptr ? double(clip->GetDuration()) : 0.0);
}

// The duration follows from the clip, so the caller's value is dropped with a warning.
void AnimationClipPlayable::SetDuration(double)
{
    TORVO_WARNING(kClipPlayableDurationWarning);
}

void AnimationClipPlayable::SetTime(double time)
{
    // The old time becomes the start of the step. Setting the time twice before an evaluation
    // therefore keeps only the second step.
    m_PreviousTime = m_Time;
    m_Time = float(time);
}

void AnimationClipPlayable::ApplyStateParameters()
{
    const ClipStateParameters& p = m_StateParameters;
    m_EvaluationSpeed = p.speed;
    m_Mirror = p.mirror;
    m_CycleOffset = p.cycleOffset;
    m_WriteDefaultValues = p.writeDefaults;
    m_FootIK = p.ikOnFeet;
    // Both ends of the step come from the state machine, so the times held here before are
    // replaced and not advanced.
    m_PreviousTime = float(p.previousLocalTime);
    m_Time = float(p.localTime);
    m_StateInfo.m_NameHash = int32_t(p.nameID);
    m_StateInfo.m_PathHash = int32_t(p.pathID);
    m_StateInfo.m_FullPathHash = int32_t(p.fullPathID);
    m_StateInfo.m_TagHash = int32_t(p.tagID);
    m_StateInfo.m_NormalizedTime = p.normalizedTime;
    m_StateInfo.m_Length = p.stateDuration;
    m_StateInfo.m_Speed = p.stateSpeed;
    m_StateInfo.m_SpeedMultiplier = p.speedModifier;
    m_StateInfo.m_Loop = p.loop ? 1 : 0;
    // The state machine moves this clip's time (its playable is paused, so no prepare step marks the
    // frame): the events of the step between the two times fire, the first step of the state including
    // the clip's start.
    m_EventFlags = p.previousLocalTime == 0.0 && p.localTime != 0.0 ? kClipEventIncludeStart : kClipEventNewFrame;
    // Any state but 0 lets CollectEventRequests produce a span.
    m_EventState = 2;
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frame)
{
    // The frame counter keeps the time from advancing twice when the node is prepared more than
    // once in a frame.
    if (GetPlayState() == 0 || frame.frameCounter == m_LastFrame)
        return;
    m_PreviousTime = m_Time;
    // Computed in double and then narrowed. With a time speed of 2, a frame step of 0.1 moves the
    // clip by 0.2.
    m_Time = float(double(m_Time) + double(m_TimeSpeed) * (frame.time - frame.previousTime));
    m_LastFrame = frame.frameCounter;
    m_EventFlags = kClipEventNewFrame;
    // Event state 0 means not yet started, 1 the first moving frame, 2 running. This test stands
    // before the one that sets 1, so state 1 lasts until the next prepared frame. A frame step of
    // zero leaves state 0, and the clip's start is still included once time moves.
    if (m_EventState == 1)
        m_EventState = 2;
    if (m_EventState == 0 && float(frame.time - frame.previousTime) != 0.0f)
    {
        m_EventFlags = kClipEventIncludeStart;
        m_EventState = 1;
    }
}

void AnimationClipPlayable::ReleaseMemory()
{
    if (m_MemoryBound)
    {
        if (m_ClipMemory != nullptr)
            DestroyClipMemory(m_ClipMemory, m_Allocator);
        // Clearing these pointers sends Evaluate to its branch without a clip and stops
        // CollectEventRequests from producing a span.
        m_ClipMemory = nullptr;
        m_ClipConstant = nullptr;
        m_ClipBinding = nullptr;
    }
    AnimationPlayable::Destroy();
}

void AnimationClipPlayable::Destroy()
{
    ReleaseMemory();
}

void AnimationClipPlayable::BindMemory(const AnimatorEvaluationConstant& constant)
{
    const ClipMuscleConstant* current = m_Clip != nullptr ? m_Clip->GetMuscleClip() : nullptr;
    // Memory belongs to one muscle clip, so it is released once the clip's present one differs or
    // the clip has been taken away.
    if (current != m_ClipConstant || (m_Clip == nullptr && m_ClipMemory != nullptr))
        ReleaseMemory();
    if (!m_MemoryBound && m_Clip != nullptr && current != nullptr)
    {
        for (uint32_t i = 0; i < constant.m_ClipEntryCount; ++i)
        {
            const AnimationSetClip& entry = constant.m_ClipEntries[i];
            if (entry.m_Clip != m_Clip)
                continue;
            const uint32_t count = constant.m_UseUsedCurveCounts ? entry.m_UsedCurveCount : ClipCurveCount(*current);
            // Points into the constant's clip table, so that table must stay in place for as long
            // as this binding is used. If no entry matches, constant and memory stay null.
            m_ClipBinding = &entry;
            m_ClipConstant = current;
            m_ClipMemory = CreateClipMemory(*current->m_Clip.Get(), count, m_Allocator);
            break;
        }
    }
    m_MemoryBound = true;
}

void AnimationClipPlayable::AddControllerDependencies(DependentList& dependencies)
{
    if (m_Clip != nullptr)
        m_Clip->AddDependent(dependencies);
    AnimationPlayable::AddControllerDependencies(dependencies);
}

void AnimationClipPlayable::CollectClips(std::vector<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::Evaluate(const AnimatorEvaluationConstant& constant, const PlayableEvaluationInput& input,
                                     PlayableEvaluationOutput& output)
{
    EvaluationOutput& r = *output.m_Output;
    const bool root = constant.m_GenericRootMotion;
    const bool human = constant.m_Humanoid;
    // Joined with "or", so one clip asking for foot IK is enough and a later clip does not switch
    // it off.
    output.m_FootIK = output.m_FootIK || m_FootIK;

    if (m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_Clip == nullptr)
    {
        // With default writing on, the cleared mask says that this node wrote nothing. Otherwise
        // the whole mask is set and the values come from the previous frame, or from the defaults
        // if there is none.
        if (m_WriteDefaultValues)
            SetValueArrayMask(r.m_ValuesMask, false);
        else
        {
            SetValueArrayMask(r.m_ValuesMask, true);
            const ValueArray* source = input.m_PreviousValues != nullptr ? input.m_PreviousValues : constant.m_DefaultValues;
            if (source != nullptr)
                ValueArrayCopyMasked(source, r.m_Values, r.m_ValuesMask);
        }
        // Motion and poses are reset as well, so that a blend does not read what an earlier
        // evaluation left in them.
        if ((root || human) && r.m_MotionOutput != nullptr)
            MotionOutputReset(*r.m_MotionOutput);
        if (human)
        {
            if (r.m_HumanPose != nullptr)
                ResetHumanPose(r.m_HumanPose);
            if (r.m_HumanPoseBase != nullptr)
                ResetHumanPose(r.m_HumanPoseBase);
        }
        return;
    }

    // Scratch memory comes from the evaluation's temporary allocator where there is one, otherwise
    // from the node's own.
    memory::Allocator& temporary = constant.m_Temporary != nullptr ? *constant.m_Temporary : m_Allocator;
    const ClipMuscleConstant& muscle = *m_ClipConstant;
    const Clip& clip = *muscle.m_Clip.Get();
    const ClipPlaybackInput playback =
        PlaybackInput(*m_Clip, m_Time, m_PreviousTime, m_EvaluationSpeed, m_Mirror, m_CycleOffset, input.m_AvatarInput);
    const ClipTime clipTime = ComputeClipTime(muscle, playback, playback.m_NormalizedTime);

    if (r.m_MotionOutput != nullptr)
    {
        // For a humanoid this is only the first half; EvaluateHumanClip completes the motion
        // below, once the curves are sampled. Generic root motion does not need the sampled curves
        // and is computed here in one go.
        if (human)
            SamplePreviousHumanTransforms(muscle, playback, *r.m_MotionOutput, *m_ClipMemory);
        else if (root)
            ComputeGenericRootMotion(muscle, playback, *r.m_MotionOutput, *m_ClipMemory);
    }

    const ScopedClipOutput sampledOutput(clip, temporary);
    ClipOutput* sampled = sampledOutput.Get();
    // Leaves before the value arrays are created, so there is nothing to free by hand.
    if (sampled == nullptr)
        return;
    SampleClipCurves(clip, clipTime.m_Time, *m_ClipMemory, *sampled);

    // Chooses what lies beneath the clip's curves: the previous frame's values when defaults are
    // not to be written, otherwise the defaults. The default values must exist whenever the
    // previous ones are not used.
    const bool usePrevious = !m_WriteDefaultValues && input.m_PreviousValues != nullptr;
    const ValueArray* base = usePrevious ? input.m_PreviousValues : constant.m_DefaultValues;
    WriteClipValues(*base, *m_ClipBinding, sampled->m_Values, constant.m_ObjectReferenceStride, *r.m_Values,
                    *r.m_ValuesMask, !m_WriteDefaultValues);

    const bool loopBlend = muscle.m_LoopTime && muscle.m_LoopBlend;
    ValueArray* start = nullptr;
    ValueArray* stop = nullptr;
    ValueArray* reference = nullptr;
    // Additive clips need the reference values and loop blending needs start and stop, so a plain
    // clip skips the three allocations.
    if (input.m_Additive || loopBlend)
    {
        start = CreateValueArray(constant.m_ValueArrayConstant, temporary);
        stop = CreateValueArray(constant.m_ValueArrayConstant, temporary);
        reference = CreateValueArray(constant.m_ValueArrayConstant, temporary);
        if (start != nullptr && stop != nullptr && reference != nullptr)
            ClipStartStopReferenceValues(muscle, *m_ClipBinding, *r.m_ValuesMask, *start, *stop, *reference);
    }
    // If one array could not be created, both the reference subtraction and the loop correction
    // are left out.
    const bool haveStartStop = start != nullptr && stop != nullptr && reference != nullptr;

    if ((root || human) && r.m_MotionOutput != nullptr)
    {
        MotionOutput& motion = *r.m_MotionOutput;
        const uint32_t count = ClipCurveCount(muscle);
        if (human && r.m_HumanPose != nullptr)
        {
            EvaluateHumanClip(muscle, playback, sampled->m_Values, count, motion, *r.m_HumanPose, *m_ClipMemory);
            // Done before the copy below, so the base pose receives the additive pose as well.
            if (input.m_Additive)
                MakeAdditiveHumanPose(muscle, *r.m_HumanPose, motion, temporary);
            if (r.m_HumanPoseBase != nullptr)
                CopyHumanPose(r.m_HumanPoseBase, r.m_HumanPose, 0);
        }
        const bool rootNode = constant.m_Avatar != nullptr && constant.m_Avatar->m_RootMotionBoneIndex >= 0;
        // An additive clip on a rig with a root motion bone adds no motion. Otherwise the motion
        // is taken out of the bone chain, for start and stop as well, so that the loop correction
        // at the end compares values in the same space.
        if (!human && rootNode && input.m_Additive)
            MotionOutputReset(motion);
        else if (!human && rootNode && constant.m_SkeletonNodeValues != nullptr &&
                 constant.m_Avatar->m_AvatarSkeleton != nullptr)
        {
            const Skeleton* skeleton = constant.m_Avatar->m_AvatarSkeleton;
            SkeletonPose* local = CreateSkeletonPose(skeleton, temporary);
            SkeletonPose* global = CreateSkeletonPose(skeleton, temporary);
            if (local != nullptr && global != nullptr)
                ComputeRootNodeTransforms(*constant.m_Avatar, constant.m_SkeletonNodeValues, motion,
                                          *r.m_Values, haveStartStop ? start : nullptr,
                                          haveStartStop ? stop : nullptr, loopBlend, *local, *global);
            DestroySkeletonPose(global, temporary);
            DestroySkeletonPose(local, temporary);
        }
        // A gravity curve that the clip really wrote wins. Without one, humanoids and rigs with a
        // root motion bone take 1 or 0 from the clip's vertical loop setting, and the rest take 1.
        const int32_t gravity = constant.m_GravityWeightIndex;
        if (gravity != -1 && r.m_Values != nullptr && uint32_t(gravity) < r.m_ValuesMask->m_FloatValues.count &&
            r.m_ValuesMask->m_FloatValues[uint32_t(gravity)])
            motion.m_GravityWeight = r.m_Values->m_FloatValues[uint32_t(gravity)];
        else if (human || rootNode)
            motion.m_GravityWeight = muscle.m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            motion.m_GravityWeight = 1.0f;
        // Turns velocities into the movement of this step unless linear velocity blending is asked
        // for: 2 units per second over 0.02 seconds become 0.04.
        if (input.m_AvatarInput == nullptr || input.m_AvatarInput->m_LinearVelocityBlending == 0)
        {
            motion.m_Velocity = Scaled(motion.m_Velocity, motion.m_DeltaTime);
            motion.m_AngularVelocity = Scaled(motion.m_AngularVelocity, motion.m_DeltaTime);
        }
    }

    if (input.m_Additive && haveStartStop)
        ValueArraySubtractReference(reference, r.m_Values, r.m_ValuesMask);
    // The share is the normalised clip time: no correction at the start of the cycle, the whole
    // gap at its end.
    if (loopBlend && haveStartStop)
        AddLoopDelta(*r.m_Values, *start, *stop, *r.m_ValuesMask, clipTime.m_NormalizedClipTime);

    // Freed in the reverse order of their creation, as are the two skeleton poses above.
    DestroyValueArray(reference, temporary);
    DestroyValueArray(stop, temporary);
    DestroyValueArray(start, temporary);
}

void AnimationClipPlayable::CollectEventRequests(std::vector<ClipEventRequest>& requests, float weight)
{
    // A weight of 0 normally silences events. The first step and the clamped last step pass all
    // the same, so an event at the clip's start is not lost when a state begins to fade in from
    // zero.
    if (m_EventState != 0 && m_Clip != nullptr && m_ClipConstant != nullptr && !m_Clip->GetEvents().empty() &&
        (weight > 0.0f || (m_EventFlags & (kClipEventIncludeStart | kClipEventClampToTransitionEnd)) != 0))
    {
        const ClipMuscleConstant& muscle = *m_ClipConstant;
        ClipEventRequest request;
        request.m_Clip = m_Clip;
        request.m_StateInfo = m_StateInfo;
        request.m_ClipInfo.m_ClipInstanceID = m_Clip->GetInstanceID();
        request.m_ClipInfo.m_Weight = weight;
        const float speed = m_EvaluationSpeed * m_StateInfo.m_SpeedMultiplier;
        request.m_Speed = speed;

        const float clipLength = m_Clip->GetDuration();
        // A clip of length 0 counts as 1 second, so the divisions below are defined.
        const float len = clipLength == 0.0f ? 1.0f : clipLength;
        const float offset = muscle.m_CycleOffset + m_CycleOffset;
        const bool reverse = m_Time < 0.0f;
        const ClipTime from = ComputeClipTime(muscle.m_LoopTime, reverse, m_PreviousTime / len, muscle.m_StartTime,
                                              muscle.m_StopTime, offset, m_EvaluationSpeed);
        const ClipTime to = ComputeClipTime(muscle.m_LoopTime, reverse, m_Time / len, muscle.m_StartTime,
                                            muscle.m_StopTime, offset, m_EvaluationSpeed);
        float fromTime = from.m_Time;
        float toTime = to.m_Time;
        // Unrolls a wrapped step so the span runs on past the end. With a length of 2, going from
        // 1.9 in cycle 0 to 0.1 in cycle 1 gives an end of 0.1 + 2 = 2.1; playing backwards
        // subtracts the cycles instead.
        if (to.m_Cycle > from.m_Cycle && speed > 0.0f)
            toTime += len * (to.m_Cycle - from.m_Cycle);
        else if (to.m_Cycle < from.m_Cycle && speed < 0.0f)
            toTime -= len * (from.m_Cycle - to.m_Cycle);

        if ((m_EventFlags & kClipEventIncludeStart) != 0)
            fromTime += speed >= 0.0f ? -kStartEventEpsilon : kStartEventEpsilon;
        else if ((m_EventFlags & kClipEventClampToTransitionEnd) != 0 && muscle.m_LoopTime && m_Transition != nullptr)
        {
            const float transitionStart = m_Transition->m_Start;
            const ClipTime e = ComputeClipTime(true, transitionStart < 0.0f, transitionStart, muscle.m_StartTime,
                                               muscle.m_StopTime, offset, m_EvaluationSpeed);
            // A transition that starts exactly on a cycle border has time 0 in a later cycle. It
            // is read as the end of the cycle before, so one clip length is added.
            const float f = (e.m_Cycle != 0.0f && e.m_Time == 0.0f) ? 1.0f : 0.0f;
            const float duration =
                m_Transition->m_DurationInSeconds ? m_Transition->m_Duration : len * m_Transition->m_Duration;
            // With a length of 2, a relative duration of 0.25 and a transition starting at 1, the
            // end is 1.5; a step reaching 1.8 is cut back to it.
            const float end = duration + e.m_Time + len * f;
            if (toTime >= end)
            {
                toTime = end;
                // A step lying wholly behind the end shrinks to an empty span.
                if (fromTime > end)
                    fromTime = end;
            }
        }
        request.m_FromTime = fromTime;
        request.m_ToTime = toTime;
        requests.push_back(request);
    }
    // Runs even when this clip gave no request, so the base class still does its part.
    AnimationPlayable::CollectEventRequests(requests, weight);
}

void ComputeRootNodeTransforms(const AvatarConstant& avatar, const SkeletonNodeValues* table,
                               const MotionOutput& motion, ValueArray& values, ValueArray* start,
                               ValueArray* stop, bool loopBlend, SkeletonPose& local, SkeletonPose& global)
{
    if (avatar.m_AvatarSkeleton == nullptr || table == nullptr)
        return;
    // Start and stop are converted with their own motion transforms, and only when loop blending
    // will use them. Local and global are scratch poses reused by the calls, so their contents
    // afterwards belong to the last one.
    if (loopBlend && start != nullptr && stop != nullptr)
    {
        RootNodeTransform(avatar, table, motion.m_MotionStartX, *start, local, global);
        RootNodeTransform(avatar, table, motion.m_MotionStopX, *stop, local, global);
    }
    RootNodeTransform(avatar, table, motion.m_MotionX, values, local, global);
}

bool ResolveClipEventRequest(ClipEventRequest& request)
{
    const int32_t id = request.m_ClipInfo.m_ClipInstanceID;
    // Looks the clip up again by instance ID. An ID of 0, an object that is gone or one of another
    // class leaves the pointer null, and the request is then refused.
    request.m_Clip = id != 0 ? dynamic_cast<AnimationClip*>(Object::IDToPointer(id)) : nullptr;
    return request.m_Clip != nullptr;
}

uint32_t DispatchClipEventRequests(std::vector<ClipEventRequest>& requests, Torvo::Component* component)
{
    uint32_t fired = 0;
    // Event handlers run inside this loop, so the vector must not be added to until it ends.
    for (ClipEventRequest& request : requests)
    {
        // The pointer taken while collecting may name an unloaded clip by now.
        if (!ResolveClipEventRequest(request))
            continue;
        // The script event carries the state and clip records the request was collected with.
        FireEventsInSpan(*request.m_Clip, component, &request.m_StateInfo, &request.m_ClipInfo,
                         request.m_Speed < 0.0f, request.m_FromTime, request.m_ToTime);
        // Counts dispatched spans, whether or not an event lay inside them.
        ++fired;
    }
    // Dropped requests are cleared together with the fired ones, so none is tried again in a later
    // call.
    requests.clear();
    return fired;
}
