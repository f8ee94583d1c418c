/*
 * Turns a clip's playback interval into root motion: normalised times become clip seconds plus a
 * cycle number, the motion or root slots are sampled at both ends of the interval, and the two
 * transforms become a delta and then velocities. A looping clip may cross its boundary between the
 * two samples, so the delta is chained through the clip's start and stop transforms. The velocity
 * step reads the delta time from the output record, which therefore has to be set first. Separate
 * helpers turn velocities back into a transform and sample the previous human pose.
 */
#include "engine/animation/kinemor/ClipMotion.h"

#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace kinemor
{
namespace
{
constexpr float kPi = 3.14159265f;
// Just below pi / 2, so that at a half turn the cosine in OrientationOffsetRotation stays above 0
// and sine / cosine stays finite.
constexpr float kMaxHalfOffset = 1.5707954f;
constexpr float kRadiansToTurns = 0.15915494f;

// A transform with its rotation normalised and unit scale.
xform Unit(xform x)
{
    // Products are renormalised at each composition, so rounding does not build up along the
    // chains in ComputeCycleDelta and TransformPower.
    x.q = math::Normalize(x.q);
    x.s = {1.0f, 1.0f, 1.0f};
    return x;
}

xform Mul(const xform& a, const xform& b)
{
    return UnitMul(a, b);
}

xform InvMul(const xform& a, const xform& b)
{
    return UnitInvMul(a, b);
}

// sin(2 pi u) for u in [-0.25, 0.25] turns.
float SinTurnsReduced(float u)
{
    // Odd polynomial in u; at the end of the range, u = 0.25, it gives 1 to within float rounding.
    const float u2 = u * u;
    return u * (6.2831855f - 41.283184f * u2 + 76.03546f * u2 * u2);
}

// x reduced to [-0.25, 0.25] turns: 0.25 - |x - nearest integer|.
float ReduceTurns(float x)
{
    // The sine of the result is the cosine of x: x = 0.4 gives 0.25 - 0.4 = -0.15, and sin(-0.15
    // turns) = cos(0.4 turns) = -0.809.
    return 0.25f - std::fabs(x - std::nearbyint(x));
}

// asin(k) by the polynomial, k clamped to [0, 1].
float ApproxAsin(float k)
{
    // A normalised vector's length can round to slightly above 1, which would put a negative
    // number under the root.
    k = std::clamp(k, 0.0f, 1.0f);
    return 1.57046f - std::sqrt(1.0f - k) * (1.57046f - 0.202755f * k + 0.0472596f * k * k);
}

float4 Vector(const float3& v)
{
    return math::Held(v);
}
} // namespace

xform UnitMul(const xform& a, const xform& b)
{
    return Unit(TransformMul(a, b));
}

xform UnitInvMul(const xform& a, const xform& b)
{
    return Unit(TransformInvMul(a, b));
}

// The cycle number comes from u plus the offset, whether or not the clip loops. Looping with u =
// 2.25, an offset of 0.5 and a clip from 1 s to 3 s, the sum 2.75 gives cycle 2 and fraction 0.75,
// so time 2.5 s; a negative speed mirrors the fraction to 0.25 and gives 1.5 s.
ClipTime ComputeClipTime(bool loop, bool negativeTime, float u, float startTime, float stopTime,
                         float cycleOffset, float speed)
{
    ClipTime result;
    float sum = u + cycleOffset;
    if (!std::isfinite(sum))
        sum = 0.0f;
    // Truncation goes towards zero, so a negative sum leaves a negative fraction; -0.3 becomes 0.7
    // by the 1 added below for negative time.
    result.m_Cycle = std::trunc(sum);
    const float fraction = sum - result.m_Cycle;
    float n;
    if (loop)
        n = fraction + (negativeTime ? 1.0f : 0.0f);
    else
        n = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 0.0f;
    if (speed < 0.0f)
        n = 1.0f - n;
    result.m_NormalizedClipTime = n;
    result.m_Duration = stopTime - startTime;
    result.m_Time = startTime + result.m_Duration * n;
    return result;
}

ClipTime ComputeClipTime(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, float u)
{
    return ComputeClipTime(clip.m_LoopTime, input.m_NormalizedTime < 0.0f, u, clip.m_StartTime, clip.m_StopTime,
                           clip.m_CycleOffset + input.m_CycleOffset, input.m_Speed);
}

namespace
{
// One curve among the transform's slots is enough; a negative index means that the slot has none.
bool HasSlotCurves(const ClipMuscleConstant& clip, int firstSlot)
{
    for (int i = 0; i < kTransformSlotCount; ++i)
        if (clip.CurveIndexOfValue(firstSlot + i) >= 0)
            return true;
    return false;
}
} // namespace

bool HasMotionCurves(const ClipMuscleConstant& clip)
{
    return HasSlotCurves(clip, kMotionSlot);
}

bool HasRootCurves(const ClipMuscleConstant& clip)
{
    return HasSlotCurves(clip, kRootSlot);
}

// A slot without a curve leaves its value untouched, so it keeps what TransformFromSlots put
// there.
xform SampleClipTransform(const ClipMuscleConstant& clip, ClipMemory& memory, float time, int firstSlot)
{
    const Clip* curves = clip.m_Clip.Get();
    return TransformFromSlots(firstSlot, [&](int slot, float& value) {
        const int32_t index = clip.CurveIndexOfValue(slot);
        if (index >= 0 && curves != nullptr)
            value = SampleClipCurve(*curves, time, memory, uint32_t(index));
    });
}

// Reads the stored start or stop value of each curve instead of sampling, so no clip memory is
// needed. The index is the one SampleClipTransform uses, but it is checked against the delta
// array, whose count is stored separately.
xform ClipTransformAtEdge(const ClipMuscleConstant& clip, int firstSlot, bool stop)
{
    return TransformFromSlots(firstSlot, [&](int slot, float& value) {
        const int32_t index = clip.CurveIndexOfValue(slot);
        if (index >= 0 && uint32_t(index) < clip.m_ValueArrayDelta.count)
            value = stop ? clip.m_ValueArrayDelta[uint32_t(index)].m_Stop : clip.m_ValueArrayDelta[uint32_t(index)].m_Start;
    });
}

// Splits q into a swing that carries the up axis to its rotated direction and a twist about up,
// and returns the twist. For a pure yaw the rotated axis is still up, the swing is the identity
// and q comes back unchanged.
float4 ExtractYaw(const float4& q)
{
    const float4 up = {0.0f, 1.0f, 0.0f, 0.0f};
    const float4 y = math::Rotate(q, up);
    const float4 axis = math::Cross(up, y);
    const float length = std::sqrt(math::Dot3(y, y));
    // Adding the length to the dot product gives the half-angle rotation directly, without
    // trigonometry.
    const float4 swing = math::Normalize({axis.x, axis.y, axis.z, math::Dot3(up, y) + length});
    const float4 twist = math::QuatMul(math::QuatConj(swing), q);
    return math::Normalize({0.0f, twist.y, 0.0f, twist.w});
}

// Both results come from one cosine-shaped reduction; the sine is the cosine a quarter turn
// earlier.
void SinCos(float angle, float& sine, float& cosine)
{
    const float h = angle * kRadiansToTurns;
    cosine = SinTurnsReduced(ReduceTurns(h));
    sine = SinTurnsReduced(ReduceTurns(h - 0.25f));
}

float4 OrientationOffsetRotation(float degrees)
{
    float a = degrees * kDegreesToRadians;
    if (!std::isfinite(a))
        a = 0.0f;
    // Wraps the angle into half a turn either side of zero, on its magnitude, with the sign put
    // back after. For 270 degrees, 4.712 + 3.142 = 7.854; less one full turn and pi this leaves
    // -1.571, that is -90 degrees.
    const float magnitude = std::fabs(a) + kPi;
    float wrapped = magnitude - 2.0f * kPi * std::trunc(magnitude / (2.0f * kPi)) - kPi;
    if (a < 0.0f)
        wrapped = -wrapped;
    const float h = std::clamp(wrapped * 0.5f, -kMaxHalfOffset, kMaxHalfOffset);
    float sine = 0.0f;
    float cosine = 1.0f;
    SinCos(h, sine, cosine);
    // The tangent of the half angle over a w of 1 normalises to the usual half-angle quaternion,
    // with w positive.
    return math::Normalize({0.0f, sine / cosine, 0.0f, 1.0f});
}

// The cap is tested before the cast, because converting a float beyond the integer's range is
// undefined. NaN counts as no cycle.
uint32_t CycleCount(float d)
{
    if (std::isnan(d))
        return 0;
    const float magnitude = std::fabs(d);
    if (magnitude >= float(kMaxCycleCount))
        return kMaxCycleCount;
    return uint32_t(magnitude);
}

// Chains previous to stop, the full cycles in between, and start to current. Along one axis with
// start 0, stop 10, previous 8 and current 3, two cycles give 2 + 10 + 3 = 15. With no boundary
// crossed, start and stop play no part.
xform ComputeCycleDelta(const xform& current, const xform& previous, const xform& start, const xform& stop,
                        uint32_t cycles)
{
    if (cycles == 0)
        return InvMul(previous, current);
    return Mul(Mul(InvMul(previous, stop), TransformPower(InvMul(start, stop), cycles - 1)),
               InvMul(start, current));
}

xform TransformPower(const xform& x, uint32_t n)
{
    // By squaring, so that a jump over many cycles costs a few dozen compositions.
    xform power;
    xform base = x;
    // For n = 5 (binary 101) the result takes x, skips x^2 and takes x^4. For n = 0 it stays the
    // default transform.
    for (uint32_t k = n; k != 0; k >>= 1)
    {
        if ((k & 1u) != 0)
            power = Mul(power, base);
        base = Mul(base, base);
    }
    return power;
}

// Motion curves win over root curves, and only the root path is reduced to yaw and given the body
// offsets. A clip with neither leaves with zero velocities and a default motion transform.
void ComputeGenericRootMotion(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, MotionOutput& output,
                              ClipMemory& memory)
{
    output.m_Velocity = {};
    output.m_AngularVelocity = {};
    output.m_MotionX = xform();
    const bool motion = HasMotionCurves(clip);
    const bool root = !motion && HasRootCurves(clip);
    if (!motion && !root)
        return;
    const ClipTime prevTime = ComputeClipTime(clip, input, input.m_PreviousNormalizedTime);
    const ClipTime curTime = ComputeClipTime(clip, input, input.m_NormalizedTime);
    const int slot = motion ? kMotionSlot : kRootSlot;
    xform start = ClipTransformAtEdge(clip, slot, false);
    xform stop = ClipTransformAtEdge(clip, slot, true);
    xform prev = SampleClipTransform(clip, memory, prevTime.m_Time, slot);
    xform cur = SampleClipTransform(clip, memory, curTime.m_Time, slot);
    if (root)
    {
        // Yaw is extracted before the offsets are applied, since those derive their rotation from
        // the start's orientation.
        for (xform* x : {&start, &stop, &prev, &cur})
            x->q = ExtractYaw(x->q);
        xform* others[] = {&stop, &prev, &cur};
        ApplyBodyRootOffsets(clip, start, others, 3);
    }
    output.m_MotionX = cur;
    output.m_MotionStartX = start;
    output.m_MotionStopX = stop;
    const xform delta = ComputeMotionDelta(clip, input, curTime.m_Cycle, prevTime.m_Cycle, start, stop, prev, cur, root);
    output.m_DeltaTime = MotionDeltaTime(clip, input);
    VelocityFromDelta(output, delta);
}

// Moves all the transforms by one common offset derived from the unmodified start, then pins the
// components with loop blending to the start's. The rotation turns only the orientations, not the
// translations.
void ApplyBodyRootOffsets(const ClipMuscleConstant& clip, xform& start, xform* const* others, int count)
{
    float3 offset = {0.0f, clip.m_Level, 0.0f};
    // This puts the start exactly at m_Level: with start 1.2 and level 0.1 the offset is -1.1, and
    // a sample at 1.5 moves to 0.4.
    if (clip.m_KeepOriginalPositionY)
        offset.y = clip.m_Level - start.t.y;
    if (clip.m_KeepOriginalPositionXZ)
    {
        offset.x = -start.t.x;
        offset.z = -start.t.z;
    }
    float4 rotation = OrientationOffsetRotation(clip.m_OrientationOffsetY);
    // Cancels the start's own orientation, so that the start ends up with just the offset
    // rotation.
    if (clip.m_KeepOriginalOrientation)
        rotation = math::Normalize(math::QuatMul(rotation, math::QuatConj(start.q)));
    auto place = [&](xform& x) {
        x.t = {x.t.x + offset.x, x.t.y + offset.y, x.t.z + offset.z};
        x.q = math::Normalize(math::QuatMul(rotation, x.q));
    };
    place(start);
    for (int i = 0; i < count; ++i)
        place(*others[i]);
    // Must follow the placing of the start, because the pinned values are copied from its final
    // position and orientation.
    for (int i = 0; i < count; ++i)
    {
        xform& x = *others[i];
        if (clip.m_LoopBlendOrientation)
            x.q = start.q;
        if (clip.m_LoopBlendPositionY)
            x.t.y = start.t.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            x.t.x = start.t.x;
            x.t.z = start.t.z;
        }
    }
}

// Start and stop are taken by value, since playing backwards swaps them here.
xform ComputeMotionDelta(const ClipMuscleConstant& clip, const ClipPlaybackInput& input, float curCycle,
                         float prevCycle, xform start, xform stop, const xform& prev, const xform& cur, bool yawOnly)
{
    xform delta;
    if (clip.m_LoopTime)
    {
        const float d = curCycle - prevCycle;
        // Going back over a loop boundary runs the cycle from its stop to its start.
        if ((d < 0.0f && !(input.m_Speed < 0.0f)) || (input.m_Speed < 0.0f && !(d < 0.0f)))
            std::swap(start, stop);
        delta = ComputeCycleDelta(cur, prev, start, stop, CycleCount(d));
    }
    else if (input.m_NormalizedTime != input.m_PreviousNormalizedTime)
        delta = InvMul(prev, cur);

    // Dividing by w gives the half-angle tangent form, in which components can be dropped one by
    // one; renormalising with w = 1 restores a rotation. The floor keeps the division from hitting
    // zero near a half turn.
    const float w = std::fabs(delta.q.w) < kSmallW ? kSmallW : delta.q.w;
    float4 r = {delta.q.x / w, delta.q.y / w, delta.q.z / w, 0.0f};
    if (yawOnly)
        r.x = r.z = 0.0f;
    if (clip.m_LoopBlendPositionY)
        delta.t.y = 0.0f;
    if (clip.m_LoopBlendPositionXZ)
        delta.t.x = delta.t.z = 0.0f;
    if (clip.m_LoopBlendOrientation)
        r = {};
    delta.q = math::Normalize({r.x, r.y, r.z, 1.0f});
    return delta;
}

// Seconds of playback between the two normalised times: from 0.25 to 0.5 in a 2 s clip at speed 2
// is 0.25 s. Zero speed gives 0, which VelocityFromDelta turns into zero velocities.
float MotionDeltaTime(const ClipMuscleConstant& clip, const ClipPlaybackInput& input)
{
    if (input.m_Speed == 0.0f)
        return 0.0f;
    return (input.m_NormalizedTime - input.m_PreviousNormalizedTime) * (clip.m_StopTime - clip.m_StartTime) /
           std::fabs(input.m_Speed);
}

void SamplePreviousHumanTransforms(const ClipMuscleConstant& clip, const ClipPlaybackInput& input,
                                   MotionOutput& output, ClipMemory& memory)
{
    const float time = ComputeClipTime(clip, input, input.m_PreviousNormalizedTime).m_Time;
    output.m_PrevMotionX = SampleMotionX(clip, memory, time);
    output.m_PrevRootX = SampleRootX(clip, memory, time);
    output.m_PrevLeftFootX = SampleGoalX(clip, memory, time, 0);
    output.m_PrevRightFootX = SampleGoalX(clip, memory, time, 1);
}

// Inverse of VelocityFromDelta: the angular velocity times the time is a rotation vector, its
// length the angle and its direction the axis.
xform DeltaFromVelocity(float deltaTime, const float3& velocity, const float3& angularVelocity)
{
    xform x;
    x.t = math::Stored(math::Mul(Vector(velocity), deltaTime));
    const float4 r = math::Mul(Vector(angularVelocity), deltaTime);
    const float angle = std::sqrt(math::Dot3(r, r));
    // A zero angle has no axis to divide out, so the default rotation stays.
    if (angle > 0.0f)
    {
        float sine = 0.0f;
        float cosine = 1.0f;
        SinCos(angle * 0.5f, sine, cosine);
        const float scale = sine / angle;
        x.q = {r.x * scale, r.y * scale, r.z * scale, cosine};
    }
    return x;
}

// Needs m_DeltaTime already set in the output. The angle comes from the vector part alone, so the
// delta's w must not be negative; ComputeMotionDelta ensures this by normalising with w = 1.
void VelocityFromDelta(MotionOutput& output, const xform& delta)
{
    const float dt = output.m_DeltaTime;
    output.m_Velocity = dt == 0.0f ? float3{} : math::Stored(math::Mul(Vector(delta.t), 1.0f / dt));
    const float4 q = math::Normalize(delta.q);
    const float4 v = {q.x, q.y, q.z, 0.0f};
    const float k = std::sqrt(math::Dot3(v, v));
    if (k == 0.0f || dt == 0.0f)
    {
        output.m_AngularVelocity = {};
        return;
    }
    const float angle = 2.0f * ApproxAsin(k);
    // Dividing by k makes v a unit axis, and dividing by dt makes the angle a rate.
    output.m_AngularVelocity = math::Stored(math::Mul(v, angle / (k * dt)));
}
} // namespace kinemor
