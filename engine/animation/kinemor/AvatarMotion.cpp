/*
 * Carries an avatar's root and human pose from one evaluation to the next and turns the result
 * into a skeleton pose. ComputeRootWithPivot corrects the root delta and puts the moved root into
 * the workspace, leaving the root in memory as it was. StabilizeFoot takes the difference between
 * those two roots as the root's own movement, so ApplyRootDelta must not move the memory root in
 * between. PrepareInverseKinematics fills the local skeleton pose that SolveInverseKinematics and
 * then RetargetToAvatarSkeleton work on. The avatar memory holds the pivot and the feet that the
 * next evaluation compares against.
 */
#include "engine/animation/kinemor/AvatarMotion.h"

#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/HumanIK.h"
#include "engine/animation/kinemor/HumanRetarget.h"
#include "engine/animation/kinemor/HumanRig.h"
#include "engine/animation/kinemor/QuaternionMath.h"
#include "engine/animation/kinemor/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace kinemor
{
namespace
{
using math::Held;
using math::Stored;

float Length(const float4& v)
{
    return std::sqrt(math::Dot3(v, v));
}

float4 Lerp(const float4& a, const float4& b, float w)
{
    return math::Add(a, math::Mul(math::Sub(b, a), w));
}

// A scale component too small to divide by counts as 1.
float4 SafeScale(const float3& s)
{
    // The test is on the magnitude, so a mirrored component such as -1 still divides as it is.
    auto safe = [](float v) { return std::fabs(v) < 1e-9f ? 1.0f : v; };
    return {safe(s.x), safe(s.y), safe(s.z), 1.0f};
}

float4 Divide(const float4& a, const float4& b)
{
    return {a.x / b.x, a.y / b.y, a.z / b.z, 0.0f};
}

// The vector expressed in the frame of `frame`: inverse rotation, divided by its scale.
float4 InFrame(const xform& frame, const float4& v)
{
    return Divide(math::Rotate(math::QuatConj(frame.q), v), SafeScale(frame.s));
}

// A rotation as axis times angle (twice the quaternion's logarithm), for the shorter way round.
float4 RotationAngles(float4 q)
{
    q = math::Normalize(q);
    // q and -q are the same rotation; with w at or above 0 the angle below stays within half a
    // turn. A turn of 270 degrees about +y, (0, 0.707, 0, -0.707), becomes 90 degrees about -y.
    if (q.w < 0.0f)
        q = math::Neg(q);
    const float4 v = {q.x, q.y, q.z, 0.0f};
    const float sine = Length(v);
    // No rotation has no axis, and the division by `sine` below would fail.
    if (sine == 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    // atan2 stays accurate for small angles, where an arc cosine of w near 1 loses its digits.
    const float angle = 2.0f * std::atan2(sine, q.w);
    return math::Mul(v, angle / sine);
}

// The inverse of RotationAngles: the vector's length is the angle and its direction the axis. A
// zero vector gives the identity, as it has no axis to divide out.
float4 AnglesRotation(const float4& angles)
{
    const float angle = Length(angles);
    if (angle == 0.0f)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const float k = std::sin(angle * 0.5f) / angle;
    return {angles.x * k, angles.y * k, angles.z * k, std::cos(angle * 0.5f)};
}

// The step shortened to what the allowed speed covers over d: nothing at or below `hold`, twice the speed
// above `free`.
float4 LimitStep(const float4& step, float allowed, float hold, float free, float d)
{
    const float length = Length(step);
    if (length == 0.0f)
        return step;
    // `hold` and `free` bound the allowed speed, not the speed of the step itself. Between them
    // the allowed speed is used unchanged.
    if (allowed <= hold)
        allowed = 0.0f;
    else if (allowed > free)
        allowed *= 2.0f;
    // The caller must pass a positive `d`. With `d` 0.02 a step of 0.05 has speed 2.5; an allowed
    // speed of 0.5 scales it by 0.2 to 0.01. A step slower than allowed is scaled by 1.
    const float speed = length / d;
    return math::Mul(step, std::min(allowed, speed) / speed);
}

// Avatars without a human get 1, so MoveRoot can serve both kinds.
float HumanScale(const AvatarConstant* constant)
{
    return IsHumanAvatar(constant) ? constant->m_Human->m_Scale : 1.0f;
}

// The root pose moved by `delta`, its translation scaled by `scale` first.
xform MoveRoot(const xform& root, const xform& delta, float scale)
{
    xform moved;
    // The delta is given in the root's own frame: its translation is scaled by the human scale and
    // the root's scale, then turned by the root's rotation. With scale 0.5 and a root scale of 2,
    // a delta of 1 along z moves the root by 1 along its own z axis.
    const float4 step = math::Mul(math::Mul(Held(delta.t), scale), Held(root.s));
    moved.t = Stored(math::Add(Held(root.t), math::Rotate(root.q, step)));
    // Multiplying on the right turns the root about its own axes; the other order would turn it
    // about the axes of the space it stands in.
    moved.q = math::QuatMul(root.q, delta.q);
    moved.s = Stored(math::Mul(Held(root.s), Held(delta.s)));
    return moved;
}

// How fast the foot goal moves against the foot's previous transform once the root moved by `delta`.
float FootSpeed(const HumanGoal& goal, const xform& previous, const xform& delta, float dt)
{
    // Takes the goal through scale, rotation and translation in that order. A foot that the root
    // motion carries back exactly onto its previous place gets speed 0, which marks it as planted.
    // `dt` must not be 0.
    const float4 moved =
        math::Add(Held(delta.t), math::Rotate(delta.q, math::Mul(Held(goal.m_X.t), Held(delta.s))));
    return Length(InFrame(previous, math::Sub(moved, Held(previous.t)))) / dt;
}
} // namespace

bool IsHumanAvatar(const AvatarConstant* constant)
{
    // The checks run left to right, each guarding the dereference after it. Callers rely on this
    // result before they read m_Human.
    return constant != nullptr && constant->m_Human != nullptr &&
           constant->m_Human->GetSkeleton() != nullptr && constant->m_Human->GetSkeleton()->m_NodeCount > 0;
}

xform RootDelta(const MotionOutput& motion)
{
    return DeltaFromVelocity(motion.m_DeltaTime, motion.m_Velocity, motion.m_AngularVelocity);
}

void ApplyRootDelta(const AvatarConstant* constant, const AvatarInput&, const AvatarOutput& output,
                    AvatarMemory& memory)
{
    if (output.m_MotionOutput == nullptr)
        return;
    // Builds on the root from the previous evaluation, so a second call with the same output moves
    // the avatar twice.
    memory.m_AvatarX = MoveRoot(memory.m_AvatarX, RootDelta(*output.m_MotionOutput), HumanScale(constant));
}

void ComputeRootWithPivot(const AvatarConstant* constant, const AvatarInput& input, AvatarMemory& memory,
                          AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!IsHumanAvatar(constant) || output.m_MotionOutput == nullptr ||
        output.m_HumanPoseBaseOutput == nullptr)
        return;
    MotionOutput& motion = *output.m_MotionOutput;
    const HumanPose& pose = *output.m_HumanPoseBaseOutput;
    xform delta = RootDelta(motion);
    const float dt = motion.m_DeltaTime;
    float left = 0.0f;
    float right = 0.0f;
    // Without elapsed time both speeds stay 0, and the pivot weight below falls back to the middle
    // between the feet.
    if (dt != 0.0f)
    {
        left = FootSpeed(pose.m_GoalArray[kLeftFootGoal], motion.m_PrevLeftFootX, delta, dt);
        right = FootSpeed(pose.m_GoalArray[kRightFootGoal], motion.m_PrevRightFootX, delta, dt);
    }
    const float k = motion.m_HorizontalMotionFactor;
    // On the first evaluation memory holds no pivot from an earlier one, so the delta stays
    // uncorrected.
    if (!memory.m_FirstEval)
    {
        // The pivot the previous evaluation chose, against where the previous feet put it.
        float4 error = math::Sub(memory.m_Pivot, Lerp(Held(motion.m_PrevLeftFootX.t),
                                                      Held(motion.m_PrevRightFootX.t), memory.m_PivotWeight));
        // Only x and z are weighted by the pivot setting and the horizontal motion factor; the
        // height error is corrected in full.
        const float horizontal = input.m_FeetPivotActive * k;
        error.x *= horizontal;
        error.z *= horizontal;
        // The error is measured before the root moves. Scaling and turning it by the delta gives
        // the same result as shifting the pivot point by it first and then applying the delta.
        error = math::Rotate(delta.q, math::Mul(error, Held(delta.s)));
        delta.t = Stored(math::Add(Held(delta.t), error));
        // The motion output describes its movement as velocities, the form RootDelta reads, so the
        // corrected delta is converted back.
        VelocityFromDelta(motion, delta);
    }
    float w = 0.5f;
    if (left + right > 0.0f)
    {
        // The weight counts toward the right foot, so the pivot leans to the slower one. Speeds 3
        // left and 1 right give 0.75, three quarters of the way to the right foot; a factor `k` of
        // 0.5 pulls that back to 0.625, and 0 keeps the middle.
        w = std::max(left / (left + right), 0.0f);
        w = w <= 1.0f ? 0.5f + k * (w - 0.5f) : 0.5f + k * 0.5f;
    }
    memory.m_PivotWeight = w;
    // Pivot and weight are stored together because the next evaluation rebuilds the same point
    // from the previous feet with this weight.
    memory.m_Pivot =
        Lerp(Held(pose.m_GoalArray[kLeftFootGoal].m_X.t), Held(pose.m_GoalArray[kRightFootGoal].m_X.t), w);
    // The result goes to the workspace, and m_AvatarX keeps the old root for the comparison in
    // StabilizeFoot.
    workspace.m_RootX = MoveRoot(memory.m_AvatarX, delta, constant->m_Human->m_Scale);
}

void PrepareInverseKinematics(const AvatarConstant* constant, const AvatarInput& input, AvatarOutput& output,
                              AvatarMemory& memory, AvatarWorkspace& workspace, bool copyPose)
{
    if (!IsHumanAvatar(constant) || output.m_HumanPoseBaseOutput == nullptr ||
        workspace.m_BodySkeletonPoseWs == nullptr || workspace.m_BodySkeletonPoseWsA == nullptr)
        return;
    // The second pose starts from the evaluated one, or from what the layers blended into it themselves;
    // only without either a fresh pose at the root stands in. (Starting from a fresh pose whenever layers
    // blend would drop every layered humanoid's animation.)
    HumanPose source;
    if (copyPose && output.m_HumanPoseOutput != nullptr)
        source = *output.m_HumanPoseOutput;
    else if (!copyPose)
        source = *output.m_HumanPoseBaseOutput;
    else
    {
        ResetHumanPose(&source);
        source.m_RootX = memory.m_AvatarX;
    }
    // `source` is a copy because the base output is itself passed to this call.
    HumanPoseToSkeletonPose(constant->m_Human, &source, nullptr, xform{}, output.m_HumanPoseBaseOutput,
                            workspace.m_BodySkeletonPoseWs, workspace.m_BodySkeletonPoseWsA);
    HumanPose& pose = *output.m_HumanPoseBaseOutput;
    // Clearing has to come before the feet are stabilised: StabilizeFoot sets its goal's weights
    // to 1, and clearing afterwards would switch the feet off again.
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = {0.0f, 0.0f, 0.0f, 0.0f};
    if (input.m_Reserved != 0)
    {
        StabilizeFoot(kLeftFootGoal, constant, input, memory, workspace, output);
        StabilizeFoot(kRightFootGoal, constant, input, memory, workspace, output);
    }
}

void SolveInverseKinematics(const AvatarConstant* constant, AvatarOutput& output, AvatarMemory& memory,
                            AvatarWorkspace& workspace, bool fullPass)
{
    if (!IsHumanAvatar(constant) || output.m_HumanPoseBaseOutput == nullptr ||
        workspace.m_BodySkeletonPoseWs == nullptr || workspace.m_BodySkeletonPoseWsA == nullptr ||
        workspace.m_BodySkeletonPoseWsB == nullptr || workspace.m_BodySkeletonPoseWs->m_X.count == 0)
        return;
    HumanPose& pose = *output.m_HumanPoseBaseOutput;
    // One positive weight is enough to require a solve.
    bool needed = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f ||
                  pose.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;

    const HumanConstant* human = constant->m_Human;
    SkeletonPose* local = workspace.m_BodySkeletonPoseWs;
    SkeletonPose* global = workspace.m_BodySkeletonPoseWsA;
    // Node 0 takes the pose's root before the global pose is computed, since the nodes below
    // inherit it. It is set even when nothing needs solving.
    local->m_X[0] = pose.m_RootX;
    if (needed || fullPass)
    {
        ComputeGlobalPose(human->GetSkeleton(), local, global);
        // Hints are read from the global pose, so they follow ComputeGlobalPose, and they precede
        // the solve so that they describe the limbs before it. In a full pass they replace hints
        // already in the goals.
        if (fullPass)
            for (int32_t g = 0; g < kHumanGoalCount; ++g)
                pose.m_GoalArray[g].m_HintT = Stored(ComputeGoalHint(human, global, g));
        if (needed)
            SolveHumanIK(human, &pose, local, global, workspace.m_BodySkeletonPoseWsB);
    }
    // The feet are remembered even when the solve was skipped, so the next stabilisation does not
    // start from an older pose.
    memory.m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
    // Weights last for one solve; a later pass has to set them again.
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = {0.0f, 0.0f, 0.0f, 0.0f};
}

void StabilizeFoot(AvatarFoot foot, const AvatarConstant* constant, const AvatarInput& input,
                   AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!IsHumanAvatar(constant) || output.m_HumanPoseBaseOutput == nullptr)
        return;
    // The enum values double as indices into the goal array.
    HumanGoal& goal = output.m_HumanPoseBaseOutput->m_GoalArray[foot];
    xform& remembered = foot == kLeftFootGoal ? memory.m_LeftFootX : memory.m_RightFootX;
    // Set ahead of the test below, so the foot is solved toward its goal even when it is not being
    // stabilised.
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    const float d = input.m_DeltaTime;
    // The first evaluation has no remembered foot to compare with, and `d` is a divisor below.
    if (input.m_StabilizeFeet != 0 && !memory.m_FirstEval && d > 0.0f)
    {
        const MotionOutput* motion = output.m_MotionOutput;
        // Without a motion output only the root's own movement lets the foot move.
        const float linearSpeed = motion == nullptr       ? 0.0f
                                  : foot == kLeftFootGoal ? motion->m_LeftFootLinearSpeed
                                                          : motion->m_RightFootLinearSpeed;
        const float angularSpeed = motion == nullptr       ? 0.0f
                                   : foot == kLeftFootGoal ? motion->m_LeftFootAngularSpeed
                                                           : motion->m_RightFootAngularSpeed;
        // How far the root moved and turned this step, in the avatar's frame.
        const xform& avatar = memory.m_AvatarX;
        const float rootMove = Length(
            math::Rotate(math::QuatConj(avatar.q), math::Sub(Held(workspace.m_RootX.t), Held(avatar.t))));
        const float rootTurn =
            Length(RotationAngles(math::QuatMul(math::QuatConj(avatar.q), workspace.m_RootX.q)));

        // The foot may cover what the root and the clip's own foot motion cover together. With `d`
        // 0.02, a root move of 0.01 gives 0.5; a foot speed of 0.2 makes 0.7, between the hold and
        // free limits, so the foot advances at most 0.014.
        const float4 move = LimitStep(InFrame(remembered, math::Sub(Held(goal.m_X.t), Held(remembered.t))),
                                      rootMove / d + linearSpeed, kFootHoldSpeed, kFootFreeSpeed, d);
        const float4 turn =
            LimitStep(RotationAngles(math::QuatMul(math::QuatConj(remembered.q), goal.m_X.q)),
                      rootTurn / d + angularSpeed, kFootHoldAngularSpeed, kFootFreeAngularSpeed, d);
        // Undoes InFrame, so it needs the rotation the step was measured in: the translation has
        // to be updated before the rotation on the next statement.
        remembered.t = Stored(
            math::Add(Held(remembered.t), math::Rotate(remembered.q, math::Mul(move, Held(remembered.s)))));
        // Normalising keeps rounding errors from building up, as this rotation is carried from one
        // evaluation to the next.
        remembered.q = math::Normalize(math::QuatMul(remembered.q, AnglesRotation(turn)));
        goal.m_X = remembered;
    }

    // The foot stands its share of the feet spacing out to the side.
    const float side = constant->m_Human->m_Scale * constant->m_Human->m_FeetSpacing *
                       (foot == kLeftFootGoal ? -1.0f : 1.0f);
    float4 offset = math::Rotate(goal.m_X.q, {side, 0.0f, 0.0f, 0.0f});
    // A tilted foot would turn part of the sideways offset into height, so only the horizontal
    // part is kept.
    offset.y = 0.0f;
    goal.m_X.t = Stored(math::Add(Held(goal.m_X.t), math::Mul(offset, Held(memory.m_AvatarX.s))));
}

void RetargetToAvatarSkeleton(const AvatarConstant* constant, AvatarOutput& output, AvatarMemory& memory,
                              AvatarWorkspace& workspace)
{
    if (!IsHumanAvatar(constant) || output.m_SkeletonPoseOutput == nullptr ||
        constant->m_AvatarSkeleton == nullptr || workspace.m_BodySkeletonPoseWs == nullptr ||
        workspace.m_BodySkeletonPoseWsA == nullptr)
        return;
    const Skeleton* skeleton = constant->m_AvatarSkeleton;
    const SkeletonPose* rest =
        constant->m_AvatarSkeletonPose != nullptr ? constant->m_AvatarSkeletonPose : constant->m_DefaultPose;
    SkeletonPose& pose = *output.m_SkeletonPoseOutput;
    // The skeleton and the output pose may differ in size; only nodes present in both are written.
    const uint32_t nodes = std::min(skeleton->m_NodeCount, pose.m_X.count);
    if (nodes == 0)
        return;
    const HumanConstant* human = constant->m_Human;
    const Skeleton* humanSkeleton = human->GetSkeleton();
    SkeletonPose* humanGlobal = workspace.m_BodySkeletonPoseWsA;
    ComputeGlobalPose(humanSkeleton, workspace.m_BodySkeletonPoseWs, humanGlobal);

    // Globals in the avatar's space, parents first: a human node where the human pose puts it, any other
    // node its rest offset from its (possibly moved) parent.
    const int32_t* reverse = constant->m_HumanSkeletonReverseIndexArray;
    const uint32_t reverseCount = constant->m_HumanSkeletonReverseIndexCount;
    // Node 0 stays the identity during both loops, which keeps the avatar's root out of the other
    // nodes' transforms.
    pose.m_X[0] = xform();
    for (uint32_t i = 1; i < nodes; ++i)
    {
        const int32_t h = reverse != nullptr && i < reverseCount ? reverse[i] : -1;
        const int32_t parent = skeleton->Node(int32_t(i)).m_ParentIndex;
        // Index 0, the human skeleton's root, counts as no match, as does -1, so such a node keeps
        // its rest offset.
        if (h > 0 && uint32_t(h) < humanGlobal->m_X.count)
            pose.m_X[i] = humanGlobal->m_X[uint32_t(h)];
        else
        {
            const xform local = rest != nullptr && i < rest->m_X.count ? rest->m_X[i] : xform();
            // The parent must have a lower index, since only then is its global already in the
            // array; otherwise the rest transform stands alone.
            pose.m_X[i] = parent >= 0 && uint32_t(parent) < i ? TransformMul(pose.m_X[uint32_t(parent)], local) : local;
        }
    }
    // Back to locals, children first so that each parent's global is still there.
    for (uint32_t i = nodes - 1; i >= 1; --i)
    {
        const int32_t parent = skeleton->Node(int32_t(i)).m_ParentIndex;
        if (parent >= 0 && uint32_t(parent) < i)
            pose.m_X[i] = TransformInvMul(pose.m_X[uint32_t(parent)], pose.m_X[i]);
    }
    // Set last, because the loop above still needs the identity as the parent of the first nodes.
    pose.m_X[0] = memory.m_AvatarX;
}
} // namespace kinemor
