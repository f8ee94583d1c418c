/*
 * Combines motion outputs either as a weighted sum of several inputs or as one layer laid over an
 * existing result. The sum takes a sequence of calls: MotionOutputClearBlend prepares it,
 * MotionOutputAccumulate adds each input, and MotionOutputFinishBlend needs the total of the
 * weights added. No state is kept between calls and each one selects its groups anew, so the same
 * flags and mask have to be passed throughout. m_DeltaTime takes no part in copies or blends; only
 * MotionOutputInit and MotionOutputReset write it.
 */
#include "engine/animation/kinemor/MotionOutputBlend.h"

#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>

namespace kinemor
{
namespace
{
// Which groups of fields an operation touches.
struct MotionGroups
{
    bool rootGroup;
    bool rootTransforms;
    bool body;
    bool leftFoot;
    bool rightFoot;
    bool humanScalars;
};

// The velocities and the gravity weight (rootGroup) follow either the root flag or a masked-in
// body. With human alone and the body bit set, they are blended while the motion transforms stay
// untouched. The human scalars depend on the human flag only, so masking out both feet still lets
// the foot speeds through.
MotionGroups SelectGroups(bool root, bool human, const HumanPoseMask& mask)
{
    const bool body = human && mask.Test(kBodyRootMaskBit);
    return {root || body, root, body, human && mask.Test(kLeftFootMaskBit), human && mask.Test(kRightFootMaskBit),
            human};
}

// Calls `f` on the transforms the groups select, as (result field, other field) pairs.
template <class F> void ForSelectedTransforms(const MotionGroups& g, MotionOutput& a, const MotionOutput& b, F f)
{
    if (g.rootTransforms)
    {
        f(a.m_MotionX, b.m_MotionX);
        f(a.m_MotionStartX, b.m_MotionStartX);
        f(a.m_MotionStopX, b.m_MotionStopX);
    }
    // The previous root and the target belong to the body bit; the root flag alone leaves them as
    // they are.
    if (g.body)
    {
        f(a.m_PrevRootX, b.m_PrevRootX);
        f(a.m_TargetX, b.m_TargetX);
    }
    if (g.leftFoot)
        f(a.m_PrevLeftFootX, b.m_PrevLeftFootX);
    if (g.rightFoot)
        f(a.m_PrevRightFootX, b.m_PrevRightFootX);
}

// Every transform from the motion transform (field 5) to the target (field 11).
template <class F> void ForTransformsFiveToEleven(MotionOutput& output, F f)
{
    for (xform* x : {&output.m_MotionX, &output.m_MotionStartX, &output.m_MotionStopX, &output.m_PrevRootX,
                     &output.m_PrevLeftFootX, &output.m_PrevRightFootX, &output.m_TargetX})
        f(*x);
}

float3 Lerp(const float3& a, const float3& b, float w)
{
    return {a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z)};
}

float3 AddScaled(const float3& a, const float3& b, float w)
{
    return {a.x + w * b.x, a.y + w * b.y, a.z + w * b.z};
}

// Speeds are compared unweighted, so an input of tiny weight can still set the result. Starting
// from the cleared 0, a negative speed would be dropped.
void MaxFootSpeeds(MotionOutput& a, const MotionOutput& b)
{
    a.m_LeftFootLinearSpeed = std::max(a.m_LeftFootLinearSpeed, b.m_LeftFootLinearSpeed);
    a.m_LeftFootAngularSpeed = std::max(a.m_LeftFootAngularSpeed, b.m_LeftFootAngularSpeed);
    a.m_RightFootLinearSpeed = std::max(a.m_RightFootLinearSpeed, b.m_RightFootLinearSpeed);
    a.m_RightFootAngularSpeed = std::max(a.m_RightFootAngularSpeed, b.m_RightFootAngularSpeed);
}
} // namespace

void MotionOutputInit(MotionOutput& output)
{
    output = MotionOutput();
}

// Unlike MotionOutputInit, which replaces the whole record, this keeps the fields it does not
// name.
void MotionOutputReset(MotionOutput& output)
{
    output.m_DeltaTime = 0.0f;
    output.m_Velocity = {};
    output.m_AngularVelocity = {};
    ForTransformsFiveToEleven(output, [](xform& x) { x = xform(); });
    output.m_GravityWeight = 0.0f;
    output.m_HorizontalMotionFactor = 0.0f;
}

void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool root, bool human,
                      const HumanPoseMask& mask)
{
    const MotionGroups groups = SelectGroups(root, human, mask);
    if (groups.rootGroup)
    {
        destination.m_Velocity = source.m_Velocity;
        destination.m_AngularVelocity = source.m_AngularVelocity;
        destination.m_GravityWeight = source.m_GravityWeight;
    }
    ForSelectedTransforms(groups, destination, source, [](xform& a, const xform& b) { a = b; });
    if (groups.humanScalars)
    {
        destination.m_HorizontalMotionFactor = source.m_HorizontalMotionFactor;
        destination.m_LeftFootLinearSpeed = source.m_LeftFootLinearSpeed;
        destination.m_LeftFootAngularSpeed = source.m_LeftFootAngularSpeed;
        destination.m_RightFootLinearSpeed = source.m_RightFootLinearSpeed;
        destination.m_RightFootAngularSpeed = source.m_RightFootAngularSpeed;
    }
}

void MotionOutputClearBlend(MotionOutput& output)
{
    output.m_Velocity = {};
    output.m_AngularVelocity = {};
    ForTransformsFiveToEleven(output, [](xform& x) {
        x.t = {};
        // Not a valid rotation, but a neutral start for the sum: an identity here would count as
        // an extra input of weight 1. MotionOutputFinishBlend makes it a unit quaternion again.
        x.q = {0.0f, 0.0f, 0.0f, 0.0f};
        // Accumulation does not add scales, so the value set here is the one the finished blend
        // has.
        x.s = {1.0f, 1.0f, 1.0f};
    });
    output.m_GravityWeight = 0.0f;
    output.m_HorizontalMotionFactor = 0.0f;
    output.m_LeftFootLinearSpeed = output.m_LeftFootAngularSpeed = 0.0f;
    output.m_RightFootLinearSpeed = output.m_RightFootAngularSpeed = 0.0f;
}

void MotionOutputAccumulate(MotionOutput& sum, const MotionOutput& input, bool root, bool human,
                            const HumanPoseMask& mask, float weight)
{
    const MotionGroups groups = SelectGroups(root, human, mask);
    if (groups.rootGroup)
    {
        sum.m_Velocity = AddScaled(sum.m_Velocity, input.m_Velocity, weight);
        sum.m_AngularVelocity = AddScaled(sum.m_AngularVelocity, input.m_AngularVelocity, weight);
        sum.m_GravityWeight += weight * input.m_GravityWeight;
    }
    ForSelectedTransforms(groups, sum, input, [weight](xform& a, const xform& b) {
        a.t = AddScaled(a.t, b.t, weight);
        // A sum that is still (0, 0, 0, 0) has dot 0 (a positive zero): the input is taken as it is.
        const float4 q = math::Dot(a.q, b.q) < 0.0f ? math::Neg(b.q) : b.q;
        // q and -q are the same rotation but would cancel in a sum. With 0.5 of (0, 0, 0, 1) held,
        // adding (0, 0, 0, -1) at 0.5 would give zero; negated first, it gives w = 1.
        a.q = math::Add(a.q, math::Mul(q, weight));
    });
    if (groups.humanScalars)
    {
        sum.m_HorizontalMotionFactor += weight * input.m_HorizontalMotionFactor;
        MaxFootSpeeds(sum, input);
    }
}

void MotionOutputFinishBlend(MotionOutput& sum, bool root, bool human, const HumanPoseMask& mask,
                             float totalWeight)
{
    const MotionGroups groups = SelectGroups(root, human, mask);
    // Of the root group only the gravity weight is divided. Velocities and translations stay plain
    // weighted sums, so a total weight of 0.5 leaves them at half strength.
    if (groups.rootGroup && totalWeight > 0.0f)
        sum.m_GravityWeight /= totalWeight;
    // A total of 0.75 leaves 0.25 for the identity, and a total above 1 leaves none. With no input
    // at all the rest is 1, which turns the zero sum into the identity.
    const float rest = std::min(std::max(1.0f - totalWeight, 0.0f), 1.0f);
    // The sum is passed twice only to reuse the group selection; the second argument is ignored.
    ForSelectedTransforms(groups, sum, sum, [rest](xform& a, const xform&) {
        a.q = math::Normalize(math::Add(a.q, {0.0f, 0.0f, 0.0f, rest}));
    });
    if (groups.humanScalars && totalWeight > 0.0f)
        sum.m_HorizontalMotionFactor /= totalWeight;
}

void MotionOutputBlendLayer(MotionOutput& result, const MotionOutput& layer, bool root, bool human,
                            const HumanPoseMask& mask, float weight)
{
    // Copying gives the layer's exact values, without rounding or renormalising, and also replaces
    // the foot speeds, which the path below can only raise.
    if (weight >= 1.0f)
    {
        MotionOutputCopy(result, layer, root, human, mask);
        return;
    }
    const MotionGroups groups = SelectGroups(root, human, mask);
    if (groups.rootGroup)
    {
        result.m_Velocity = Lerp(result.m_Velocity, layer.m_Velocity, weight);
        result.m_AngularVelocity = Lerp(result.m_AngularVelocity, layer.m_AngularVelocity, weight);
        result.m_GravityWeight += weight * (layer.m_GravityWeight - result.m_GravityWeight);
    }
    ForSelectedTransforms(groups, result, layer, [weight](xform& a, const xform& b) {
        a.t = Lerp(a.t, b.t, weight);
        a.s = Lerp(a.s, b.s, weight);
        const float4 q = math::Dot(a.q, b.q) < 0.0f ? math::Neg(b.q) : b.q;
        // Interpolates linearly along the shorter arc. The mix of two unit quaternions is shorter
        // than 1, hence the normalisation.
        a.q = math::Normalize(math::Add(a.q, math::Mul(math::Sub(q, a.q), weight)));
    });
    if (groups.humanScalars)
    {
        result.m_HorizontalMotionFactor += weight * (layer.m_HorizontalMotionFactor - result.m_HorizontalMotionFactor);
        // Independent of the weight: even at 0 a faster layer raises the foot speeds.
        MaxFootSpeeds(result, layer);
    }
}
} // namespace kinemor
