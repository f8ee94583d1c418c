#pragma once
// Clip time and root motion: a playable's normalised time mapped into the played part of a muscle clip
// (loops, clamping, cycle offset, reverse playback), the motion, body-root and goal transforms read from
// the clip's curves or from their stored start and stop values, the yaw of a rotation, motion composed
// across loop boundaries, and a motion delta turned into velocities and back. Nothing here allocates.
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ClipSampling.h"
#include "engine/animation/kinemor/HumanPose.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <cstdint>

namespace kinemor
{
// Slots of the clip's value index: motion, body root, then the four goals, 7 each.
constexpr int kMotionSlot = 0;
constexpr int kRootSlot = 7;
constexpr int kGoalSlot = 14;
constexpr int kTransformSlotCount = 7;
// More whole cycles than this in one step are counted as this many.
constexpr uint32_t kMaxCycleCount = 1u << 24;
constexpr float kDegreesToRadians = 0.017453292f;
// A rotation w below this in size divides as this instead.
constexpr float kSmallW = 0.000001f;

struct ClipPlaybackInput
{
    float m_NormalizedTime = 0.0f;
    float m_PreviousNormalizedTime = 0.0f;
    // The body part (0 to 5) whose transform is wanted at the target time.
    int32_t m_TargetIndex = 0;
    float m_TargetNormalizedTime = 0.0f;
    // Its sign selects reverse playback; its size turns clip time into elapsed time.
    float m_Speed = 1.0f;
    bool m_Mirror = false;
    // Added to the clip's own cycle offset.
    float m_CycleOffset = 0.0f;
};

struct MotionOutput
{
    // The elapsed time the motion covers.
    float m_DeltaTime = 0.0f;
    float3 m_Velocity;
    // Axis times angle per second.
    float3 m_AngularVelocity;
    xform m_PrevMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight = 0.0f;
    float m_HorizontalMotionFactor = 0.0f;
    float m_LeftFootLinearSpeed = 0.0f;
    float m_LeftFootAngularSpeed = 0.0f;
    float m_RightFootLinearSpeed = 0.0f;
    float m_RightFootAngularSpeed = 0.0f;
};

struct ClipTime
{
    // Seconds inside the clip.
    float m_Time = 0.0f;
    // The played span, stop - start.
    float m_Duration = 0.0f;
    // The position inside the played span, 0 to 1.
    float m_NormalizedClipTime = 0.0f;
    // The whole cycles of the looped time, truncated towards zero with its sign.
    float m_Cycle = 0.0f;
};

// Maps normalised time `u` into the clip. `negativeTime` tells whether the input's current normalised time
// is below 0 (a looping clip then adds one); a sum that is not finite counts as 0.
ClipTime ComputeClipTime(bool loop, bool negativeTime, float u, float startTime, float stopTime,
                         float cycleOffset, float speed);
// The clip time of `u` under the clip's and the input's settings.
ClipTime ComputeClipTime(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, float u);

bool HasMotionCurves(const ClipMuscleConstant& clip);
bool HasRootCurves(const ClipMuscleConstant& clip);

// The transform of the seven values from `firstSlot` on (translation x, y, z, rotation x, y, z, w):
// `read(slot, value)` sets the value of a slot that has one; the others give 0, a rotation's w 1. The
// rotation is normalised (four zeros have no direction and read as the identity); the scale is 1.
template <class Read> xform TransformFromSlots(int firstSlot, Read read)
{
    float values[kTransformSlotCount] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < kTransformSlotCount; ++i)
        read(firstSlot + i, values[i]);
    xform x;
    x.t = {values[0], values[1], values[2]};
    x.q = math::Normalize({values[3], values[4], values[5], values[6]});
    return x;
}

// A transform from the seven slots from `firstSlot` on: an absent slot gives 0, an absent w 1; the rotation
// is normalised (all four 0 read as the identity) and the scale is 1.
xform SampleClipTransform(const ClipMuscleConstant& clip, ClipMemory& memory, float time, int firstSlot);
// The same from the stored start (or stop) values of the slots' curves.
xform ClipTransformAtEdge(const ClipMuscleConstant& clip, int firstSlot, bool stop);

inline xform SampleMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return SampleClipTransform(clip, memory, time, kMotionSlot);
}
inline xform SampleRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return SampleClipTransform(clip, memory, time, kRootSlot);
}
inline xform SampleGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, float time, int goal)
{
    return SampleClipTransform(clip, memory, time, kGoalSlot + kTransformSlotCount * goal);
}
inline xform MotionXStart(const ClipMuscleConstant& clip)
{
    return ClipTransformAtEdge(clip, kMotionSlot, false);
}
inline xform MotionXStop(const ClipMuscleConstant& clip)
{
    return ClipTransformAtEdge(clip, kMotionSlot, true);
}
inline xform RootXStart(const ClipMuscleConstant& clip)
{
    return ClipTransformAtEdge(clip, kRootSlot, false);
}
inline xform RootXStop(const ClipMuscleConstant& clip)
{
    return ClipTransformAtEdge(clip, kRootSlot, true);
}

// The rotation about the vertical axis that q holds.
float4 ExtractYaw(const float4& q);
// The rotation by `degrees` about the vertical axis (wrapped into [-180, 180)).
float4 OrientationOffsetRotation(float degrees);
// sin and cos of `angle` radians by the four-lane polynomial.
void SinCos(float angle, float& sine, float& cosine);

// a * b and inverse(a) * b with the rotation normalised and unit scale.
xform UnitMul(const xform& a, const xform& b);
xform UnitInvMul(const xform& a, const xform& b);
// x composed with itself n times (the identity for 0).
xform TransformPower(const xform& x, uint32_t n);

// The motion from `previous` to `current` across `cycles` whole loops of the clip (start to stop).
xform ComputeCycleDelta(const xform& current, const xform& previous, const xform& start, const xform& stop,
                        uint32_t cycles);
// The whole cycles between two cycle counts: |d| truncated, 0 for a count that is not a number, at most
// kMaxCycleCount.
uint32_t CycleCount(float d);

// Fills the delta time, velocities and the current, start and stop motion transforms of a clip without a
// humanoid body.
void ComputeGenericRootMotion(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, MotionOutput& output,
                              ClipMemory& memory);
// The level, position and orientation offsets of body-root motion applied to `start` and `others`, then the
// loop-blend flags that pin the others to the start.
void ApplyBodyRootOffsets(const ClipMuscleConstant& clip, xform& start, xform* const* others, int count);
// The motion delta of one evaluation: across whole cycles for a looping clip (start and stop exchanged when
// playing back over a boundary), as a rotation vector with the yaw-only and loop-blend restrictions.
xform ComputeMotionDelta(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, float curCycle,
                         float prevCycle, xform start, xform stop, const xform& prev, const xform& cur, bool yawOnly);
// The elapsed time the evaluation covers; 0 at speed 0.
float MotionDeltaTime(const ClipMuscleConstant& clip, const ClipPlaybackInput& input);
// The motion, body-root and foot transforms at the previous time.
void SamplePreviousHumanTransforms(const ClipMuscleConstant& clip, const ClipPlaybackInput& input,
                                   MotionOutput& output, ClipMemory& memory);

xform DeltaFromVelocity(float deltaTime, const float3& velocity, const float3& angularVelocity);
// Sets the output's velocity and angular velocity from `delta` over its delta time.
void VelocityFromDelta(MotionOutput& output, const xform& delta);
} // namespace kinemor
