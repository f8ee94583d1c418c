/*
 * Reads a clip's humanoid slots into a pose and evaluates the clip at the times of a playback
 * input. The pose readers share one filler and differ in where a slot's value comes from. The
 * evaluation first finds the motion at the start, stop, previous, current and target times, then
 * expresses the body root, goals, previous feet and target relative to it. The output is input as
 * well: its previous motion, root and feet are read, and the feet are rewritten in place, so they
 * must be filled again before each call. Mirroring follows the unmirrored work, and the feet
 * speeds come last because they use the mirrored pose and delta.
 */
#include "engine/animation/kinemor/HumanClip.h"

#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/HumanPoseBlend.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>
#include <cmath>

namespace kinemor
{
namespace
{
// `read(slot, value)` sets value when the slot has a curve.
template <class Read> void FillHumanPose(HumanPose& pose, Read read)
{
    pose.m_RootX = TransformFromSlots(kRootSlot, read);
    // Goal transforms lie one after another, so goal 2 starts at kGoalSlot + 2 *
    // kTransformSlotCount.
    for (int g = 0; g < kHumanGoalCount; ++g)
        pose.m_GoalArray[g].m_X = TransformFromSlots(kGoalSlot + kTransformSlotCount * g, read);
    auto fill = [&](float* out, int count, int firstSlot) {
        for (int i = 0; i < count; ++i)
        {
            // The zero has to be written first: `read` leaves the value alone for a slot without a
            // curve, and the pose may still hold an earlier evaluation.
            out[i] = 0.0f;
            read(firstSlot + i, out[i]);
        }
    };
    fill(pose.m_DoFArray, kMuscleCount, kBodyDoFSlot);
    fill(pose.m_LeftHandPose.m_DoFArray, kHandDoFCount, kLeftHandDoFSlot);
    fill(pose.m_RightHandPose.m_DoFArray, kHandDoFCount, kRightHandDoFSlot);
    for (int i = 0; i < kTDoFCount; ++i)
    {
        float t[3] = {};
        // Three slots per entry: entry 2, axis 1 reads slot 134 + 6 + 1 = 141.
        for (int axis = 0; axis < 3; ++axis)
            read(kTDoFSlot + 3 * i + axis, t[axis]);
        pose.m_TDoFArray[i] = {t[0], t[1], t[2]};
    }
}
} // namespace

void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, uint32_t count, HumanPose& pose)
{
    FillHumanPose(pose, [&](int slot, float& value) {
        // A curve index at or past `count` is treated like a missing curve, so a short array gives
        // defaults instead of a read past its end.
        const int32_t index = clip.CurveIndexOfValue(slot);
        if (index >= 0 && uint32_t(index) < count)
            value = values[index];
    });
}

void HumanPoseFromStartValues(const ClipMuscleConstant& clip, HumanPose& pose)
{
    FillHumanPose(pose, [&](int slot, float& value) {
        const int32_t index = clip.CurveIndexOfValue(slot);
        if (index >= 0 && uint32_t(index) < clip.m_ValueArrayDelta.count)
            value = clip.m_ValueArrayDelta[uint32_t(index)].m_Start;
    });
}

void HumanClipReferencePose(const ClipMuscleConstant& clip, HumanPose& pose)
{
    if (clip.m_ValueArrayReferencePose.count != 0)
        HumanPoseFromValues(clip, clip.m_ValueArrayReferencePose.begin(), clip.m_ValueArrayReferencePose.count,
                            pose);
    else
        HumanPoseFromStartValues(clip, pose);
}
namespace
{

xform Inverse(const xform& x)
{
    // Computed as the inverse of x times a default xform, so it depends on that default being the
    // identity.
    return UnitInvMul(x, xform());
}

// Translation and yaw only.
xform YawTransform(const xform& x)
{
    // The scale of x is not carried over; y keeps the default one.
    xform y;
    y.t = x.t;
    y.q = ExtractYaw(x.q);
    return y;
}

// The rotation's x, y and z times f (w kept), normalised; the translation times f.
xform Fraction(const xform& x, float f)
{
    // This scales the tangent of the half angle, not the angle: a quarter turn at f = 0.5 becomes
    // about 53 degrees, not 45. At f = 1 the rotation is unchanged.
    xform r;
    r.t = {x.t.x * f, x.t.y * f, x.t.z * f};
    r.q = math::QuatScale(x.q, f);
    return r;
}

// The left-right mirror of a transform: x negated, rotation (x, -y, -z, w).
xform Mirror(const xform& x)
{
    xform r = x;
    r.t.x = -x.t.x;
    r.q = {x.q.x, -x.q.y, -x.q.z, x.q.w};
    return r;
}

// A mirrored goal: mirrored and turned by the half turn `flip`.
xform MirrorGoal(const xform& x, const float4& flip)
{
    // The flip is multiplied on the right, so it turns the goal about its own axis after the
    // mirroring and leaves the position alone.
    xform r = Mirror(x);
    r.q = math::Normalize(math::QuatMul(r.q, flip));
    return r;
}

constexpr float4 kHalfTurnY = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float4 kHalfTurnZ = {0.0f, 0.0f, 1.0f, 0.0f};

// The goal swapped by a mirror: 0 and 1, 2 and 3.
int MirroredGoal(int goal)
{
    return goal ^ 1;
}

void LowerToFeet(xform& x, const xform& left, const xform& right)
{
    // Changes the height alone, and can lower it but not raise it: a body at 1.0 with feet at 0.1
    // and 0.2 gives 0.1.
    x.t.y = std::min({x.t.y, left.t.y, right.t.y});
}

// Returns the displacement seen from `previous`, not yet divided by dt, while `angular` is already
// a speed. dt must not be zero; the caller returns before this when it is.
float3 FootSpeed(const xform& previous, const xform& current, float dt, float& angular)
{
    const xform rel = UnitInvMul(previous, current);
    // Near a half turn w approaches zero; the substitute keeps the divisions below finite.
    const float w = std::fabs(rel.q.w) < kSmallW ? kSmallW : rel.q.w;
    const float ax = 2.0f * std::atan(rel.q.x / w);
    const float ay = 2.0f * std::atan(rel.q.y / w);
    const float az = 2.0f * std::atan(rel.q.z / w);
    angular = std::sqrt(ax * ax + ay * ay + az * az) / dt;
    return rel.t;
}
} // namespace

void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, const float* values,
                       uint32_t count, MotionOutput& output, HumanPose& pose, ClipMemory& memory)
{
    // 1. Times and flags.
    const ClipTime prevTime = ComputeClipTime(clip, input, input.m_PreviousNormalizedTime);
    const ClipTime curTime = ComputeClipTime(clip, input, input.m_NormalizedTime);
    const float nPrev = prevTime.m_NormalizedClipTime;
    const float nCur = curTime.m_NormalizedClipTime;
    // Two mirrors cancel: a mirrored clip played with a mirrored input is evaluated unmirrored.
    const bool mirror = clip.m_Mirror != input.m_Mirror;
    const bool motion = HasMotionCurves(clip);
    const HumanPose& delta = clip.m_DeltaPose;

    // 2. The pose of the current samples.
    HumanPoseFromValues(clip, values, count, pose);
    // Kept now because the loop blend and step 7 both write to the pose, and the later steps need
    // the sampled root.
    const xform bodyRoot = pose.m_RootX;

    // 3. Start, stop, previous and current motion.
    const xform stopRoot = UnitMul(clip.m_StartX, Inverse(delta.m_RootX));
    // The delta pose holds the start relative to the stop, so start * inverse(delta) gives back
    // the stop transform. The feet here are relative to the body root.
    const xform leftFootAtStop = UnitMul(clip.m_LeftFootStartX, Inverse(delta.m_GoalArray[0].m_X));
    const xform rightFootAtStop = UnitMul(clip.m_RightFootStartX, Inverse(delta.m_GoalArray[1].m_X));
    // The suffixes are 0 for start, e for stop, p for previous and c for current.
    xform x0, xe, xp, xc;
    if (motion)
    {
        x0 = MotionXStart(clip);
        xe = MotionXStop(clip);
        xp = output.m_PrevMotionX;
        xc = SampleMotionX(clip, memory, curTime.m_Time);
    }
    else
    {
        // Without motion curves the body root's position and yaw stand in for the motion, at all
        // four times alike.
        x0 = YawTransform(clip.m_StartX);
        xe = YawTransform(stopRoot);
        xp = YawTransform(output.m_PrevRootX);
        xc = YawTransform(bodyRoot);
        // Goals are relative to the body root, so each is multiplied by the root of the same time
        // before its height can be compared with the motion's.
        if (clip.m_HeightFromFeet)
        {
            LowerToFeet(x0, UnitMul(clip.m_StartX, clip.m_LeftFootStartX), UnitMul(clip.m_StartX, clip.m_RightFootStartX));
            LowerToFeet(xe, UnitMul(stopRoot, leftFootAtStop), UnitMul(stopRoot, rightFootAtStop));
            LowerToFeet(xp, UnitMul(output.m_PrevRootX, output.m_PrevLeftFootX),
                        UnitMul(output.m_PrevRootX, output.m_PrevRightFootX));
            LowerToFeet(xc, UnitMul(bodyRoot, pose.m_GoalArray[0].m_X), UnitMul(bodyRoot, pose.m_GoalArray[1].m_X));
        }
    }

    // 4. The target body part at the target time.
    const float v = input.m_TargetNormalizedTime;
    const int32_t targetIndex = input.m_TargetIndex;
    const ClipTime targetTime = ComputeClipTime(clip, input, v);
    // Target indices 2 to 5 are goals 0 to 3, so index 4 is goal 2. Index 0 targets the motion and
    // 1 the body root; both leave -1 here.
    int targetGoal = targetIndex >= 2 && targetIndex <= 5 ? targetIndex - 2 : -1;
    // A mirrored clip shows the other side's limb in the requested place, so the opposite goal is
    // sampled and mirrored back in step 10.
    if (targetGoal >= 0 && mirror)
        targetGoal = MirroredGoal(targetGoal);
    xform targetMotion, targetRoot, targetLeft, targetRight, targetGoalX;
    if (v == 1.0f)
    {
        // Exactly the stop: the stored stop values, nothing sampled.
        targetMotion = xe;
        targetRoot = stopRoot;
        targetLeft = UnitMul(stopRoot, leftFootAtStop);
        targetRight = UnitMul(stopRoot, rightFootAtStop);
        // Stop transforms were derived above for the feet alone, so a hand goal is read at the
        // stop time.
        if (targetGoal == 0 || targetGoal == 1)
            targetGoalX = targetGoal == 0 ? leftFootAtStop : rightFootAtStop;
        else if (targetGoal >= 2)
            targetGoalX = SampleGoalX(clip, memory, clip.m_StopTime, targetGoal);
    }
    else
    {
        targetRoot = SampleRootX(clip, memory, targetTime.m_Time);
        targetLeft = UnitMul(targetRoot, SampleGoalX(clip, memory, targetTime.m_Time, 0));
        targetRight = UnitMul(targetRoot, SampleGoalX(clip, memory, targetTime.m_Time, 1));
        if (motion)
            targetMotion = SampleMotionX(clip, memory, targetTime.m_Time);
        if (targetGoal >= 0)
            targetGoalX = SampleGoalX(clip, memory, targetTime.m_Time, targetGoal);
    }
    // At v = 1 targetMotion is already xe with its height adjusted; otherwise it is derived from
    // the sampled root, which must be set by now.
    if (!motion && !(v == 1.0f))
    {
        targetMotion = YawTransform(targetRoot);
        if (clip.m_HeightFromFeet)
            targetMotion.t.y = std::min(targetMotion.t.y, std::max(targetLeft.t.y, targetRight.t.y));
    }

    // 5. Body-root offsets.
    if (!motion)
    {
        xform* others[] = {&xe, &xp, &xc, &targetMotion};
        // Has to follow the height changes and precede the relative transforms below, so that the
        // seam, the pose and the motion delta see the same adjusted motion.
        ApplyBodyRootOffsets(clip, x0, others, 4);
    }
    output.m_HorizontalMotionFactor = clip.m_LoopBlendPositionXZ ? 0.0f : 1.0f;

    // 6. Loop blend: the clip's change over a cycle spread over the cycle, so that its end meets its start.
    const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
    xform seam;
    if (loopBlend)
    {
        const xform relStart = UnitInvMul(x0, clip.m_StartX);
        const xform relStop = UnitInvMul(xe, stopRoot);
        // The seam satisfies relStop * seam = relStart. Applied in full at the end of the cycle,
        // it brings the body root back to where it stood relative to the motion at the start.
        seam = UnitInvMul(relStop, relStart);
        alignas(16) unsigned char storage[sizeof(HumanPose)];
        HumanPose* scaled = InitHumanPose(storage);
        // The correction grows with the normalised time: nothing at 0, a quarter of the delta at
        // 0.25, all of it at 1.
        HumanPoseWeight(scaled, &delta, nCur);
        HumanPoseAdd(&pose, &pose, scaled);
        // The previous feet belong to the previous time, so they take the correction at nPrev, not
        // nCur.
        output.m_PrevLeftFootX = UnitMul(output.m_PrevLeftFootX, Fraction(delta.m_GoalArray[0].m_X, nPrev));
        output.m_PrevRightFootX = UnitMul(output.m_PrevRightFootX, Fraction(delta.m_GoalArray[1].m_X, nPrev));
        // A target in a later cycle lies further along the motion by inverse(x0) * xe per cycle.
        // With the target in cycle 3 and the current time in cycle 1, cycles is 2.
        const float cycles = targetTime.m_Cycle - curTime.m_Cycle;
        if (cycles > 0.0f)
            targetMotion = UnitMul(targetMotion, TransformPower(UnitInvMul(x0, xe), CycleCount(cycles)));
        if (targetGoal >= 0)
            targetGoalX = UnitMul(targetGoalX,
                                  Fraction(delta.m_GoalArray[targetGoal].m_X, targetTime.m_NormalizedClipTime));
    }

    // 7. The pose relative to the motion; the previous root and feet relative to the previous motion.
    xform relative = UnitInvMul(xc, bodyRoot);
    if (loopBlend)
        relative = UnitMul(relative, Fraction(seam, nCur));
    pose.m_RootX = relative;
    // Moves the goals from the body root's space to the motion's, using the root with the seam
    // already applied.
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = UnitMul(relative, goal.m_X);
    xform previous = UnitInvMul(xp, output.m_PrevRootX);
    if (loopBlend)
        previous = UnitMul(previous, Fraction(seam, nPrev));
    output.m_PrevLeftFootX = UnitMul(previous, output.m_PrevLeftFootX);
    output.m_PrevRightFootX = UnitMul(previous, output.m_PrevRightFootX);
    xform target = UnitInvMul(targetMotion, targetRoot);
    // The target body root takes the seam at the previous time's fraction, like the previous root it is
    // compared with, not the target time's.
    if (loopBlend)
        target = UnitMul(target, Fraction(seam, nPrev));

    // 8, 9. The motion delta and the target's motion part.
    xform deltaX = ComputeMotionDelta(clip, input, curTime.m_Cycle, prevTime.m_Cycle, x0, xe, xp, xc, !motion);
    xform targetX = UnitInvMul(xc, targetMotion);

    // 10. Mirror.
    if (mirror)
    {
        MirrorHumanPose(&pose);
        deltaX = Mirror(deltaX);
        // Saved because the next line overwrites the left foot, which the right one still needs.
        const xform left = output.m_PrevLeftFootX;
        output.m_PrevLeftFootX = MirrorGoal(output.m_PrevRightFootX, kHalfTurnY);
        output.m_PrevRightFootX = MirrorGoal(left, kHalfTurnY);
        targetX = Mirror(targetX);
        if (targetIndex >= 1)
            target = Mirror(target);
        // Indices 2 and 3 are feet, 4 and 5 hands. The swap of targetGoal stays within a pair, so
        // targetIndex still tells which half turn applies.
        if (targetGoal >= 0)
            targetGoalX = MirrorGoal(targetGoalX, targetIndex <= 3 ? kHalfTurnY : kHalfTurnZ);
    }

    // 11. The target completed.
    if (targetIndex >= 1)
        targetX = UnitMul(targetX, target);
    // The chain runs from the current motion to the target motion, then the body root, then the
    // goal; a goal target needs all three links.
    if (targetGoal >= 0)
        targetX = UnitMul(targetX, targetGoalX);
    output.m_TargetX = targetX;

    // 12. Motion and velocities.
    output.m_MotionX = xc;
    output.m_DeltaTime = MotionDeltaTime(clip, input);
    VelocityFromDelta(output, deltaX);

    // 13. Feet speeds against the previous feet.
    const float dt = output.m_DeltaTime;
    // With no time elapsed the speeds are set to zero instead of dividing by dt.
    if (dt == 0.0f)
    {
        output.m_LeftFootLinearSpeed = output.m_LeftFootAngularSpeed = 0.0f;
        output.m_RightFootLinearSpeed = output.m_RightFootAngularSpeed = 0.0f;
        return;
    }
    // The current foot is relative to the current motion, and deltaX carries it into the previous
    // motion's space, where the previous foot stands. A planted foot thus shows almost no speed
    // while the body moves on.
    const float3 left = FootSpeed(output.m_PrevLeftFootX, UnitMul(deltaX, pose.m_GoalArray[0].m_X), dt,
                                  output.m_LeftFootAngularSpeed);
    const float3 right = FootSpeed(output.m_PrevRightFootX, UnitMul(deltaX, pose.m_GoalArray[1].m_X), dt,
                                   output.m_RightFootAngularSpeed);
    output.m_LeftFootLinearSpeed = std::sqrt(left.x * left.x + left.y * left.y + left.z * left.z) / dt;
    output.m_RightFootLinearSpeed = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z) / dt;
}
} // namespace kinemor
