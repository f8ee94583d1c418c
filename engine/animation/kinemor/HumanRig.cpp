/*
 * Converts muscle values into local bone rotations and measures the body's frame back from a
 * global pose. A table maps each bone to the muscles that drive its x, y and z, and the vectors of
 * bones and fingers are gathered and handed over in one batch. Folding has to run before that
 * batch, since absent bones are skipped there. The body frame combines a mass-weighted centre with
 * an orientation taken from the upper legs and upper arms, so those four bones must be present.
 */
#include "engine/animation/kinemor/HumanRig.h"

#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <cmath>

namespace kinemor
{
namespace
{
// The muscles feeding x, y and z of each bone's muscle vector; -1 for a component that stays 0.
constexpr int8_t kBoneMuscles[kHumanBoneCount][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23},
    {-1, 32, 31}, {2, 1, 0},    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34},
    {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39}, {49, -1, 48}, {-1, 42, 41},
    {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16},
};

// The finger value that bends each phalanx: "1 Stretched", "2 Stretched", "3 Stretched".
constexpr int kPhalanxStretch[kPhalanxCount] = {0, 2, 3};
constexpr int kFingerSpread = 1;

// Goal frames; 0.707107 is that decimal as a float, not the float nearest the square root of one half.
constexpr float4 kGoalAxes[4] = {{0.5f, -0.5f, 0.5f, 0.5f},
                                 {0.5f, -0.5f, 0.5f, 0.5f},
                                 {0.707107f, 0.0f, 0.707107f, 0.0f},
                                 {0.0f, 0.707107f, 0.0f, 0.707107f}};

constexpr float kThird = 0.33333334f;

bool Missing(const HumanConstant* human, HumanBone bone)
{
    return human->Node(bone) == -1;
}

// The bone must exist: a missing one has node -1, which would index before the array. Callers test
// the optional bones first.
float4 Pos(const HumanConstant* human, const SkeletonPose* globalPose, HumanBone bone)
{
    return math::Held(globalPose->m_X[human->Node(bone)].t);
}

// Moves a share of muscle `from` onto muscle `to` and clears `from`; the rest is dropped.
void Fold(float* dof, int from, int to, float share = 1.0f)
{
    // Adding keeps the motion the target already has: with a share of 1, 0.3 folded onto 0.2 gives
    // 0.5. Clearing the source makes a second fold harmless.
    dof[to] += share * dof[from];
    dof[from] = 0.0f;
}

float4 Normalize3(const float4& v)
{
    // A zero vector is returned as it is, which avoids the reciprocal root of 0.
    const float d = math::Dot3(v, v);
    return d == 0.0f ? v : math::Mul(v, math::ReciprocalSqrt(d));
}

// The rotation whose matrix has the columns x, y and z.
float4 MatrixToQuaternion(const float4& x, const float4& y, const float4& z)
{
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    float4 q;
    // The signs of the diagonal pick the form whose diagonal sum is at least 1, so the
    // normalization never works on a vector near zero. A half turn about x has the diagonal 1, -1,
    // -1 and takes the second form, giving (4, 0, 0, 0) and then (1, 0, 0, 0); the first form
    // would give all zeros.
    if (m00 >= 0.0f)
        q = m11 + m22 >= 0.0f ? float4{m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22}
                              : float4{1.0f + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12};
    else
        q = m11 - m22 >= 0.0f ? float4{m01 + m10, 1.0f - m00 + m11 - m22, m12 + m21, m02 - m20}
                              : float4{m02 + m20, m12 + m21, 1.0f - m00 - m11 + m22, m10 - m01};
    return math::Normalize(q);
}
} // namespace

void FoldMissingBoneMuscles(const HumanConstant* human, HumanPose* pose)
{
    float* dof = pose->m_DoFArray;
    // Neck motion goes to the head, chest motion to the spine.
    if (Missing(human, kNeck))
        for (int i = 0; i < 3; ++i)
            Fold(dof, 6 + i, 9 + i);
    if (Missing(human, kChest))
        for (int i = 0; i < 3; ++i)
            Fold(dof, 3 + i, 0 + i);
    if (Missing(human, kLeftShoulder))
    {
        // Down-up goes to the arm's down-up and front-back to its front-back. A shoulder down-up
        // of 0.8 adds 0.12 to the arm, and the other 0.68 is dropped.
        Fold(dof, 34, 36, 0.15f);
        Fold(dof, 35, 37, 0.28125f);
    }
    if (Missing(human, kRightShoulder))
    {
        Fold(dof, 43, 45, 0.15f);
        Fold(dof, 44, 46, 0.28125f);
    }
}

void ApplyBoneMuscles(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose,
                      int32_t bone)
{
    const int32_t node = human->Node(bone);
    if (node == -1)
        return;
    // In the table x holds the twist of a limb bone: the left upper leg's row {20, 19, 18} puts
    // its twist in x, in-out in y and front-back in z.
    float m[3];
    for (int i = 0; i < 3; ++i)
        m[i] = kBoneMuscles[bone][i] < 0 ? 0.0f : pose->m_DoFArray[kBoneMuscles[bone][i]];
    MuscleToRotation(human->GetSkeleton(), localPose, {m[0], m[1], m[2], 0.0f}, node);
}

// Gathers the muscle vectors of the present bones and fingers and converts them in one call. Nodes
// that have no entry in the batch keep the local rotation they came with, so the caller must fill
// the pose beforehand.
void ApplyHumanMuscles(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose)
{
    // The bones' and then the fingers' muscle vectors, turned into rotations together (in this order).
    constexpr int kMost = kHumanBoneCount + 2 * kFingerCount * kPhalanxCount;
    // Room for 24 + 2 * 5 * 3 = 54 entries; the loops below add at most 23 bones and 30 phalanges.
    float4 muscles[kMost];
    int32_t nodes[kMost];
    uint32_t count = 0;
    // The hips are left out because no muscle drives them; a zero vector here would overwrite the
    // hips rotation that retargeting has already set.
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        const int32_t node = human->Node(bone);
        if (node == -1)
            continue;
        float m[3];
        for (int i = 0; i < 3; ++i)
            m[i] = kBoneMuscles[bone][i] < 0 ? 0.0f : pose->m_DoFArray[kBoneMuscles[bone][i]];
        muscles[count] = {m[0], m[1], m[2], 0.0f};
        nodes[count++] = node;
    }
    auto addFingers = [&](const HandConstant* hand, const float* handDoF)
    {
        for (int f = 0; f < kFingerCount; ++f)
            for (int j = 0; j < kPhalanxCount; ++j)
            {
                // Fingers are stored one after another, three phalanges each: finger 1, phalanx 2
                // is entry 5. The values come four to a finger, so finger 2 starts at value 8.
                const int32_t node = hand->m_HandBoneIndex[f * kPhalanxCount + j];
                if (node == -1)
                    continue;
                const float* v = handDoF + f * kFingerDoFCount;
                // Spread acts on the first phalanx alone, in y, while each phalanx bends in z by
                // its own stretch value.
                muscles[count] = {0.0f, j == 0 ? v[kFingerSpread] : 0.0f, v[kPhalanxStretch[j]], 0.0f};
                nodes[count++] = node;
            }
    };
    if (human->m_HasLeftHand)
        addFingers(human->m_LeftHand.Get(), pose->m_LeftHandPose.m_DoFArray);
    if (human->m_HasRightHand)
        addFingers(human->m_RightHand.Get(), pose->m_RightHandPose.m_DoFArray);
    MusclesToRotations(human->GetSkeleton(), localPose, muscles, nodes, count);
}

// Uses the same mapping as the batch above but converts node by node and for one hand. It tests no
// hand flag, so the caller must pass a hand that exists. A change to the finger layout has to be
// made in both places.
void ApplyFingerMuscles(const HandConstant* hand, const Skeleton* skeleton, const float* handDoF,
                        SkeletonPose* localPose)
{
    for (int f = 0; f < kFingerCount; ++f)
        for (int j = 0; j < kPhalanxCount; ++j)
        {
            const int32_t node = hand->m_HandBoneIndex[f * kPhalanxCount + j];
            if (node == -1)
                continue;
            const float* v = handDoF + f * kFingerDoFCount;
            const float4 m = {0.0f, j == 0 ? v[kFingerSpread] : 0.0f, v[kPhalanxStretch[j]], 0.0f};
            MuscleToRotation(skeleton, localPose, m, node);
        }
}

// A limb bone is represented by the midpoint between its joint and the next one, as its mass lies
// along the bone and not at the joint. These cases read the neighbouring bones as well, and except
// for the spine and chest cases they do so without testing that those exist.
float4 BodyPartPosition(const HumanConstant* human, const SkeletonPose* g, int32_t bone)
{
    auto pos = [&](HumanBone b) { return Pos(human, g, b); };
    auto mid = [&](HumanBone a, HumanBone b) { return math::Mul(math::Add(pos(a), pos(b)), 0.5f); };
    switch (bone)
    {
    case kHips:
        return math::Mul(math::Add(math::Add(pos(kLeftUpperLeg), pos(kRightUpperLeg)), pos(kSpine)), kThird);
    case kLeftUpperLeg:
        return mid(kLeftUpperLeg, kLeftLowerLeg);
    case kRightUpperLeg:
        return mid(kRightUpperLeg, kRightLowerLeg);
    case kLeftLowerLeg:
        return mid(kLeftLowerLeg, kLeftFoot);
    case kRightLowerLeg:
        return mid(kRightLowerLeg, kRightFoot);
    case kNeck:
        return mid(kNeck, kHead);
    case kLeftShoulder:
        return mid(kLeftShoulder, kLeftUpperArm);
    case kRightShoulder:
        return mid(kRightShoulder, kRightUpperArm);
    case kLeftUpperArm:
        return mid(kLeftUpperArm, kLeftLowerArm);
    case kRightUpperArm:
        return mid(kRightUpperArm, kRightLowerArm);
    case kLeftLowerArm:
        return mid(kLeftLowerArm, kLeftHand);
    case kRightLowerArm:
        return mid(kRightLowerArm, kRightHand);
    case kSpine:
        // Without a chest the spine stands for the whole trunk, so the point moves most of the way
        // to the upper arms. The weights 0.1 + 0.45 + 0.45 sum to 1: a spine at height 1.0 and
        // arms at 1.4 give 1.36.
        if (Missing(human, kChest))
            return math::Add(math::Mul(pos(kSpine), 0.1f),
                             math::Mul(math::Add(pos(kLeftUpperArm), pos(kRightUpperArm)), 0.45f));
        return mid(kSpine, kChest);
    case kChest:
        // The four-point average needs the neck and both shoulders. If one of them is absent, the
        // upper arms, which are read without a test, take their place.
        if (!Missing(human, kNeck) && !Missing(human, kLeftShoulder) && !Missing(human, kRightShoulder))
            return math::Mul(math::Add(math::Add(pos(kChest), pos(kNeck)),
                                       math::Add(pos(kLeftShoulder), pos(kRightShoulder))),
                             0.25f);
        return math::Mul(math::Add(math::Add(pos(kChest), pos(kLeftUpperArm)), pos(kRightUpperArm)), kThird);
    default:
        // Head, feet, hands, toes, eyes and jaw use their own joint.
        return pos(static_cast<HumanBone>(bone));
    }
}

float4 ComputeBodyRotation(const HumanConstant* human, const SkeletonPose* g)
{
    const float4 lul = Pos(human, g, kLeftUpperLeg), rul = Pos(human, g, kRightUpperLeg);
    const float4 lua = Pos(human, g, kLeftUpperArm), rua = Pos(human, g, kRightUpperArm);
    // Up runs from the middle of the upper legs to the middle of the upper arms.
    const float4 up =
        Normalize3(math::Sub(math::Mul(math::Add(lua, rua), 0.5f), math::Mul(math::Add(lul, rul), 0.5f)));
    // Adding the left-to-right lines of legs and arms before normalizing averages a twist between
    // pelvis and shoulders, with the wider line weighing more.
    const float4 right = Normalize3(math::Add(math::Sub(rul, lul), math::Sub(rua, lua)));
    const float4 z = math::Cross(right, up);
    // The measured right need not be perpendicular to up, so x is rebuilt from up and z and up
    // keeps its direction. For up (0, 1, 0) and right (1, 0, 0), z is (0, 0, 1) and x is (1, 0, 0)
    // again.
    const float4 x = math::Cross(up, z);
    const float4 q = MatrixToQuaternion(x, up, z);
    // Removing the reference rotation makes the result identity when the body stands as it does in
    // the reference.
    return math::Normalize(math::QuatMul(q, math::QuatConj(human->m_RootX.q)));
}

xform ComputeBodyTransform(const HumanConstant* human, const SkeletonPose* g)
{
    float mass = 0.0f;
    float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (Missing(human, static_cast<HumanBone>(bone)))
            continue;
        // A missing bone adds to neither the mass nor the sum, so the average stays correct for
        // the bones that remain. Masses 1 and 3 at heights 1.0 and 2.0 give 7 / 4 = 1.75.
        mass += human->m_HumanBoneMass[bone];
        sum = math::Add(sum, math::Mul(BodyPartPosition(human, g, bone), human->m_HumanBoneMass[bone]));
    }
    xform body;
    body.t = mass == 0.0f ? g->m_X[0].t : float3{sum.x / mass, sum.y / mass, sum.z / mass};
    body.q = ComputeBodyRotation(human, g);
    body.s = {1.0f, 1.0f, 1.0f};
    return body;
}

float4 ComputeGoalHint(const HumanConstant* human, const SkeletonPose* g, int32_t goal)
{
    // For a hand the hint is the elbow joint itself. For a foot it is the knee moved against the y
    // axis of the foot's frame by a quarter of the human scale, which is 0.3 at a scale of 1.2.
    const GoalLimb& limb = kGoalLimbs[goal];
    const float4 middle = Pos(human, g, limb.middle);
    if (goal >= 2)
        return middle;
    const int32_t end = human->Node(limb.end);
    const float4 f =
        math::Normalize(math::QuatMul(g->m_X[end].q, NodePostRotation(human->GetSkeleton(), end)));
    return math::Sub(middle, math::Mul(math::Rotate(f, {0.0f, 1.0f, 0.0f, 0.0f}), 0.25f * human->m_Scale));
}

float4 GoalAxisRotation(int32_t goal)
{
    // The goal is not range checked; the table has four entries.
    return kGoalAxes[goal];
}
} // namespace kinemor
