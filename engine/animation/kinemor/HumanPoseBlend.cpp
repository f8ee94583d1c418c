/*
 * Averages, layers, combines and mirrors human poses. An average takes three steps in order: zero
 * the accumulator, accumulate each input with its weight, then normalise with the sum of those
 * weights; until the last step the rotations are not unit length. Most operations go through two
 * visitors that fix one order for transforms and one for values, and the pairing helpers match a
 * source to a destination purely by position in that order. They copy the inputs to the stack
 * before the first write, which is what lets a result alias an input.
 */
#include "engine/animation/kinemor/HumanPoseBlend.h"

#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>
#include <utility>

namespace kinemor
{
namespace
{

// The five transforms of a pose: the root, then the goals.
template <class Pose, class F> void ForEachTransform(Pose* pose, F&& f)
{
    f(pose->m_RootX, kMaskRootBit);
    for (int i = 0; i < kHumanGoalCount; ++i)
        f(pose->m_GoalArray[i].m_X, kMaskFirstGoalBit + i);
}

// Every value of a pose with the mask bit that selects it, in a fixed order.
template <class Pose, class F> void ForEachValue(Pose* pose, F&& f)
{
    // The order is free but must be the same on every call, since the helpers below store values
    // by position and read them back by position.
    for (int j = 0; j < kMuscleCount; ++j)
        f(pose->m_DoFArray[j], kMaskFirstMuscleBit + j);
    for (auto& v : pose->m_LeftHandPose.m_DoFArray)
        f(v, kMaskLeftHandBit);
    for (auto& v : pose->m_RightHandPose.m_DoFArray)
        f(v, kMaskRightHandBit);
    for (int j = 0; j < kTDoFCount; ++j)
    {
        f(pose->m_TDoFArray[j].x, kMaskFirstTDoFBit + j);
        f(pose->m_TDoFArray[j].y, kMaskFirstTDoFBit + j);
        f(pose->m_TDoFArray[j].z, kMaskFirstTDoFBit + j);
    }
}

// With 52 muscles, 20 values per hand and 7 translation values of three floats this is 52 + 40 +
// 21 = 113. It sizes the stack buffers below and must equal the number of calls ForEachValue
// makes, or they overflow.
constexpr int kPoseValueCount = kMuscleCount + 2 * kHandDoFCount + 3 * kTDoFCount;

// A copy of the transforms of a pose in the order of ForEachTransform, taken before a result that may alias
// the pose is written.
struct Transforms
{
    xform x[1 + kHumanGoalCount];

    explicit Transforms(const HumanPose* pose)
    {
        x[0] = pose->m_RootX;
        for (int i = 0; i < kHumanGoalCount; ++i)
            x[1 + i] = pose->m_GoalArray[i].m_X;
    }
};

// f(destination transform, input transform, mask bit) for each transform; the input's are copied first, so
// the destination may be the input.
template <class F> void PairTransforms(HumanPose* destination, const HumanPose* input, F&& f)
{
    const Transforms in(input);
    int k = 0;
    // The counter k relies on ForEachTransform visiting the root first and then the goals, as the
    // constructor of Transforms stored them.
    ForEachTransform(destination, [&](xform& x, int bit) { f(x, in.x[k++], bit); });
}

// f(destination transform, input transform) for each transform the mask selects.
template <class F>
void MaskedTransforms(HumanPose* destination, const HumanPose* input, const HumanPoseMask& mask, F&& f)
{
    PairTransforms(destination, input,
                   [&](xform& x, const xform& source, int bit)
                   {
                       if (mask.Test(bit))
                           f(x, source);
                   });
}

// dest := f(dest, input) for each value the mask selects.
template <class F>
void MaskedValues(HumanPose* destination, const HumanPose* input, const HumanPoseMask& mask, F&& f)
{
    float in[kPoseValueCount];
    int n = 0;
    ForEachValue(input, [&](const float& v, int) { in[n++] = v; });
    n = 0;
    ForEachValue(destination,
                 [&](float& d, int bit)
                 {
                     // The index advances before the mask is tested; skipping it for an excluded
                     // value would shift every later value onto the wrong input.
                     const float v = in[n++];
                     if (mask.Test(bit))
                         d = f(d, v);
                 });
}

// Walks the values of `result` and the matching values of `a` and `b` together (any may alias).
template <class F> void CombineValues(HumanPose* result, const HumanPose* a, const HumanPose* b, F&& f)
{
    float av[kPoseValueCount];
    float bv[kPoseValueCount];
    int n = 0;
    ForEachValue(a, [&](const float& v, int) { av[n++] = v; });
    n = 0;
    ForEachValue(b, [&](const float& v, int) { bv[n++] = v; });
    n = 0;
    ForEachValue(result,
                 [&](float& v, int)
                 {
                     v = f(av[n], bv[n]);
                     ++n;
                 });
}

// Applies b inside a's frame: b's translation is scaled by a, rotated by a, then offset by a. With
// a at x = 1, scale 2 and no rotation, b at x = 3 lands at 1 + 2 * 3 = 7.
xform Compose(const xform& a, const xform& b)
{
    const float4 at = math::Held(a.t), as = math::Held(a.s);
    xform r;
    r.t = math::Stored(math::Add(at, math::Rotate(a.q, math::Mul(math::Held(b.t), as))));
    r.q = math::QuatMul(a.q, b.q);
    r.s = math::Stored(math::Mul(as, math::Held(b.s)));
    return r;
}

// Undoes Compose for unit scales: composing b with this result gives back a's translation and
// rotation. The conjugate stands in for the inverse, which holds only when b's rotation has unit
// length. Neither input's scale takes part.
xform Relative(const xform& a, const xform& b)
{
    const float4 inverse = math::QuatConj(b.q);
    xform r;
    r.t = math::Stored(math::Rotate(inverse, math::Sub(math::Held(a.t), math::Held(b.t))));
    r.q = math::QuatMul(inverse, a.q);
    r.s = {1.0f, 1.0f, 1.0f};
    return r;
}

// Reflects across the plane x = 0. A rotation about x survives the reflection, while rotations
// about y and z reverse, hence the two negated components.
void MirrorTransform(xform& x)
{
    x.t = {-x.t.x, x.t.y, x.t.z};
    x.q = {x.q.x, -x.q.y, -x.q.z, x.q.w};
}
} // namespace

// The zero quaternion is a starting sum, not a rotation, so the pose must not be used for
// transforms before NormalizeAccumulatedHumanPose has run.
void ZeroHumanPoseForAccumulate(HumanPose* pose)
{
    ForEachTransform(pose,
                     [](xform& x, int)
                     {
                         x.t = float3();
                         x.q = {0.0f, 0.0f, 0.0f, 0.0f};
                         x.s = {1.0f, 1.0f, 1.0f};
                     });
    ForEachValue(pose, [](float& v, int) { v = 0.0f; });
}

void AccumulateHumanPose(HumanPose* accumulator, const HumanPose* input, float w)
{
    CombineValues(accumulator, accumulator, input, [w](float sum, float v) { return sum + w * v; });
    PairTransforms(accumulator, input,
                   [w](xform& x, const xform& source, int)
                   {
                       x.t = math::Stored(math::Add(math::Held(x.t), math::Mul(math::Held(source.t), w)));
                       // q and -q are the same rotation, so a term on the opposite side is flipped
                       // first; otherwise two nearly equal rotations could cancel in the sum.
                       // Scales are not accumulated and stay at 1.
                       x.q = math::Add(x.q, math::SignFix(math::Mul(source.q, w), x.q));
                   });
}

void NormalizeAccumulatedHumanPose(HumanPose* pose, float totalWeight)
{
    // Weights of 0.25 and 0.5 leave k = 0.25 for the identity. With no input at all k is 1 and the
    // zero sum becomes the identity; at a total of 1 or more nothing is added. Translations and
    // values are left as plain sums, so a missing weight counts as zero for them.
    const float k = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    ForEachTransform(pose,
                     [k](xform& x, int) {
                         x.q = math::Normalize(math::Add(x.q, {0.0f, 0.0f, 0.0f, k}));
                     });
}

void BlendHumanPose(HumanPose* destination, const HumanPose* input, const HumanPoseMask& mask, float w)
{
    if (w <= 0.0f)
        return;
    // From 1 upwards the input is taken exactly, which avoids overshooting past it. Below that, d
    // = 2, v = 6 and w = 0.25 give 0.75 * 2 + 0.25 * 6 = 3.
    const bool copy = w >= 1.0f;
    MaskedValues(destination, input, mask,
                 [&](float d, float v) { return copy ? v : (1.0f - w) * d + w * v; });
    MaskedTransforms(destination, input, mask,
                     [&](xform& x, const xform& source)
                     {
                         if (copy)
                         {
                             x = source;
                             return;
                         }
                         const float4 t = math::Held(x.t), s = math::Held(x.s);
                         x.t = math::Stored(math::Add(t, math::Mul(math::Sub(math::Held(source.t), t), w)));
                         // A straight-line blend towards the input's nearer sign, so the turn
                         // takes the shorter way; the blend shortens the quaternion, hence the
                         // normalise.
                         x.q = math::Normalize(
                             math::Add(x.q, math::Mul(math::Sub(math::SignFix(source.q, x.q), x.q), w)));
                         x.s = math::Stored(math::Add(s, math::Mul(math::Sub(math::Held(source.s), s), w)));
                     });
}

void AddHumanPoseWeighted(HumanPose* destination, const HumanPose* input, const HumanPoseMask& mask, float w)
{
    // Written as a negated test so that a NaN weight is rejected too.
    if (!(w > 0.0f))
        return;
    MaskedValues(destination, input, mask, [w](float d, float v) { return d + w * v; });
    MaskedTransforms(destination, input, mask,
                     [&](xform& x, const xform& source)
                     {
                         const float4 offset = math::Mul(math::Mul(math::Held(source.t), w), math::Held(x.s));
                         // The translation must be updated before the rotation, because the offset
                         // is expressed in the frame of the destination's rotation as it was
                         // before this layer. The destination's scale is applied to the offset and
                         // itself stays unchanged.
                         x.t = math::Stored(math::Add(math::Held(x.t), math::Rotate(x.q, offset)));
                         x.q = math::QuatMul(x.q, math::QuatScale(source.q, w));
                     });
}

void HumanPoseAdd(HumanPose* result, const HumanPose* a, const HumanPose* b)
{
    CombineValues(result, a, b, [](float x, float y) { return x + y; });
    // No copy of the inputs is needed here: Compose returns a fresh transform, and each one
    // depends only on the same slot of a and b.
    result->m_RootX = Compose(a->m_RootX, b->m_RootX);
    for (int i = 0; i < kHumanGoalCount; ++i)
        result->m_GoalArray[i].m_X = Compose(a->m_GoalArray[i].m_X, b->m_GoalArray[i].m_X);
}

void HumanPoseSub(HumanPose* result, const HumanPose* a, const HumanPose* b)
{
    CombineValues(result, a, b, [](float x, float y) { return x - y; });
    result->m_RootX = Relative(a->m_RootX, b->m_RootX);
    for (int i = 0; i < kHumanGoalCount; ++i)
        result->m_GoalArray[i].m_X = Relative(a->m_GoalArray[i].m_X, b->m_GoalArray[i].m_X);
}

void HumanPoseWeight(HumanPose* result, const HumanPose* pose, float w)
{
    // The pose fills both input slots and the second value is ignored.
    CombineValues(result, pose, pose, [w](float x, float) { return w * x; });
    PairTransforms(result, pose,
                   [w](xform& x, const xform& source, int)
                   {
                       x.t = math::Stored(math::Mul(math::Held(source.t), w));
                       x.q = math::QuatScale(source.q, w);
                       x.s = {1.0f, 1.0f, 1.0f};
                   });
}

void MirrorHumanPose(HumanPose* pose)
{
    // Front-back, nod, down-up and close values keep their sign; left-right, twist, tilt, turn and in-out
    // flip.
    static constexpr float kBodySigns[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    // Only the 18 body muscles change sign. The remaining muscles are stored per side, so
    // exchanging the sides is enough for them.
    for (int j = 0; j < 18; ++j)
        pose->m_DoFArray[j] *= kBodySigns[j];
    std::swap_ranges(pose->m_DoFArray + 34, pose->m_DoFArray + 43, pose->m_DoFArray + 43);
    std::swap_ranges(pose->m_DoFArray + 18, pose->m_DoFArray + 26, pose->m_DoFArray + 26);

    HumanGoal* goals = pose->m_GoalArray;
    std::swap(goals[0].m_X, goals[1].m_X);
    std::swap(goals[2].m_X, goals[3].m_X);
    for (int i = 0; i < kHumanGoalCount; ++i)
    {
        xform& x = goals[i].m_X;
        MirrorTransform(x);
        // Feet turn half a revolution about y, hands about z, to keep their axes on the mirrored side.
        const float4 turn = i < 2 ? float4{0.0f, 1.0f, 0.0f, 0.0f} : float4{0.0f, 0.0f, 1.0f, 0.0f};
        // Multiplying on the right applies the half turn in the goal's own frame. A second mirror
        // negates the first turn, and minus the turn times the turn is the identity, so mirroring
        // twice gives back the original rotation.
        x.q = math::Normalize(math::QuatMul(x.q, turn));
    }
    MirrorTransform(pose->m_RootX);

    std::swap(pose->m_LeftHandPose.m_DoFArray, pose->m_RightHandPose.m_DoFArray);
    // Every translation value is reflected in x, then the two left-right pairs change places;
    // entries 0 to 2 have no counterpart and stay where they are.
    for (float3& t : pose->m_TDoFArray)
        t.x = -t.x;
    std::swap(pose->m_TDoFArray[3], pose->m_TDoFArray[4]);
    std::swap(pose->m_TDoFArray[5], pose->m_TDoFArray[6]);
}
} // namespace kinemor
