/*
 * Bends a skeleton pose toward the look-at target and the limb goals of a human pose. The look-at
 * runs first because it turns the spine that carries the arms, then each limb is stretched, solved
 * and hinted, and the end rotations come last because moving a limb also turns its end. All steps
 * share one local and one global pose. A change to local values leaves the globals below it stale
 * until the chain is refreshed, and a change to a global rotation is converted back to local at
 * once. The global pose must match the local one on entry, since the look-at reads it before any
 * refresh.
 */
#include "engine/animation/kinemor/HumanIK.h"

#include "engine/animation/kinemor/LimbTwist.h"
#include "engine/animation/kinemor/MuscleSpace.h"
#include "engine/animation/kinemor/QuaternionMath.h"

#include <algorithm>
#include <cmath>

namespace kinemor
{
namespace
{
// The gaze runs against these axes: LookAtRotation steps along minus the axis, so the head looks
// along -y of its frame and an eye along +x.
constexpr float4 kLookAxis = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float4 kEyeAxis = {-1.0f, 0.0f, 0.0f, 0.0f};
constexpr float kHintMinFactor = 0.05f;
constexpr float kTwistMinDegrees = 0.05f;
constexpr float kHalfPi = 1.5707964f;

float Length(const float4& v)
{
    const float d = math::Dot3(v, v);
    return d == 0.0f ? 0.0f : std::sqrt(d);
}

// The shortest rotation taking u to v; the identity when either is zero.
float4 Arc(const float4& u, const float4& v)
{
    // The cross product with w = u.v + |u||v| is the rotation up to a factor, so the inputs need
    // not be unit vectors. From x to y it is (0, 0, 1, 1), normalised to a quarter turn about z.
    // Exactly opposite vectors cancel to zero and give the identity.
    const float4 c = math::Cross(u, v);
    return math::Normalize(
        {c.x, c.y, c.z, math::Dot3(u, v) + std::sqrt(math::Dot3(u, u) * math::Dot3(v, v))});
}

float4 Nlerp(const float4& a, const float4& b, float t)
{
    // q and -q are the same rotation; flipping b makes the blend take the shorter way.
    const float4 b2 = math::Dot(a, b) < 0.0f ? math::Neg(b) : b;
    return math::Normalize(math::Add(a, math::Mul(math::Sub(b2, a), t)));
}

// A polynomial approximation in radians. x must lie in [-1, 1], or the square root gets a negative
// number; the callers clamp. Acos(0) is half pi, but Acos(1) is about 0.0003 rather than 0.
float Acos(float x)
{
    const float ax = std::fabs(x);
    return kHalfPi - std::copysign(1.5704600f + std::sqrt(1.0f - ax) *
                                                    (-1.5704600f + 0.20275500f * ax - 0.047015458f * x * x),
                                   x);
}

// x must be above zero. For 8, frexp gives m = 0.5 and e = 4, so f is 0 and the result is exactly
// 3; between powers of two the polynomial approximates.
float Log2(float x)
{
    int e = 0;
    const float m = std::frexp(x, &e); // x = m 2^e, m in [0.5, 1)
    const float f = 2.0f * m - 1.0f;
    return static_cast<float>(e - 1) + 1.4379071f * f + f * f * (-0.62838197f + 0.19438113f * f);
}

float Exp2(float y)
{
    // Rounding down keeps r in [0, 1) for negative y too: -1.5 splits into -2 and 0.5, giving
    // about 1.4206 / 4 = 0.355.
    const float whole = std::floor(y);
    const float r = y - whole;
    return std::ldexp(1.0f + 0.68227011f * r + 0.31772992f * r * r, static_cast<int>(whole));
}

// x^4 as 2^(4 log2 x), the exponent clamped below at -127.
float Pow4(float x)
{
    // Zero and below bypass Log2 and end as 2^-127, which is tiny but not zero.
    const float y = x <= 0.0f ? -127.0f : std::max(4.0f * Log2(x), -127.0f);
    return Exp2(y);
}

float4 T(const SkeletonPose* pose, int32_t node)
{
    return math::Held(pose->m_X[node].t);
}

// Runs the IK of one human: the skeleton, the poses and the bones it keeps using.
struct Solver
{
    const HumanConstant* human;
    const Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;

    int32_t Node(HumanBone bone) const { return human->Node(bone); }
    // The deeper node comes first and its ancestor second.
    void Refresh(int32_t from, int32_t upTo) { ComputeGlobalChain(skeleton, local, global, from, upTo); }

    float4 HeadFrame() const
    {
        const int32_t head = Node(kHead);
        return math::Normalize(math::QuatMul(global->m_X[head].q, NodePostRotation(skeleton, head)));
    }
    float4 EyeCentre() const
    {
        // Uses the eyes' rest positions, taken as relative to the head, so that turning the eyes
        // doesn't move the centre. Without both eyes the head's own position serves.
        const int32_t head = Node(kHead), left = Node(kLeftEye), right = Node(kRightEye);
        const xform& h = global->m_X[head];
        if (left == -1 || right == -1)
            return math::Held(h.t);
        const SkeletonPose* rest = human->m_SkeletonPose.Get();
        const float4 middle = math::Mul(math::Add(T(rest, left), T(rest, right)), 0.5f);
        return math::Add(math::Held(h.t), math::Rotate(h.q, math::Mul(math::Held(h.s), middle)));
    }
    void LookAt(int32_t node, const float4& origin, const float4& frame, const float4& axis,
                const float4& target, float weight)
    {
        // Turns one bone in global space and writes its local rotation back. The globals of the
        // bones below stay as they were until a Refresh.
        const float4 q = LookAtRotation(global->m_X[node], origin, frame, axis, target, {weight, 0, 0, 0});
        global->m_X[node].q = math::Normalize(math::QuatMul(q, global->m_X[node].q));
        ComputeLocalRotationChain(skeleton, global, local, node, node);
    }

    // The look-at target pulled into the cone that the clamp weight allows around the head's forward
    // direction.
    float4 ClampedTarget(const float4& target, float clamp) const
    {
        const float4 o = EyeCentre();
        const float d = Length(math::Sub(target, o));
        // The forward vector is as long as the target's distance, so a target inside the cone
        // comes back at its own place.
        const float4 f = math::Rotate(HeadFrame(), {0.0f, -d, 0.0f, 0.0f});
        float4 q = Arc(f, math::Sub(target, o));
        if (q.w < 0.0f)
            q = math::Neg(q);
        // c and q.w are both cosines of half angles. A clamp of 0.5 gives cos 45 degrees = 0.7071,
        // so targets up to 90 degrees off the forward direction pass unchanged.
        const float c = math::Cos((1.0f - clamp) * 180.0f * 0.017453292f * 0.5f);
        if (c > q.w)
        {
            const float r = (c - q.w) / c;
            q = math::Mul(q, 1.0f - r);
            q.w = c + (1.0f - c) * r;
        }
        return math::Add(o, math::Rotate(q, f));
    }

    void SolveLookAt(const HumanPose* pose)
    {
        const float4 lw = pose->m_LookAtWeight;
        const float4 w = {std::clamp(lw.x, 0.0f, 1.0f), std::clamp(lw.y, 0.0f, 1.0f),
                          std::clamp(lw.z, 0.0f, 1.0f), std::clamp(lw.w, 0.0f, 1.0f)};
        float4 target = math::Held(pose->m_LookAtPosition);
        if (w.x > 0.0f)
            target = ClampedTarget(target, w.x);
        const int32_t head = Node(kHead), spine = Node(kSpine), chest = Node(kChest), neck = Node(kNeck);
        if (w.y > 0.0f)
        {
            // With a chest present the spine takes half the weight and leaves the rest to it: a
            // body weight of 0.6 gives 0.3 here and 0.6 on the chest.
            LookAt(spine, T(global, head), HeadFrame(), kLookAxis, target, chest == -1 ? w.y : w.y * 0.5f);
            if (chest != -1)
            {
                // The spine's turn has moved the chest and head, so both are brought up to date
                // before the remaining error is measured.
                Refresh(head, spine);
                LookAt(chest, T(global, head), HeadFrame(), kLookAxis, target, w.y);
            }
        }
        if (w.z > 0.0f)
        {
            Refresh(head, spine);
            if (neck != -1)
                LookAt(neck, EyeCentre(), HeadFrame(), kLookAxis, target, 0.5f * w.z);
            // Each pass measures what the previous one left over, which is why the head is
            // refreshed in between. The weight is squared: 0.5 turns with 0.25 per pass.
            for (int pass = 0; pass < 3; ++pass)
            {
                LookAt(head, EyeCentre(), HeadFrame(), kLookAxis, target, w.z * w.z);
                Refresh(head, head);
            }
        }
        if (w.w > 0.0f)
            for (HumanBone bone : {kLeftEye, kRightEye})
            {
                const int32_t eye = Node(bone);
                if (eye == -1)
                    break;
                // The bones above may have turned since the eye's global transform was last
                // computed.
                Refresh(eye, spine);
                const float4 frame =
                    math::Normalize(math::QuatMul(global->m_X[eye].q, NodePostRotation(skeleton, eye)));
                LookAt(eye, T(global, eye), frame, kEyeAxis, target, w.w);
            }
    }
};
} // namespace

float4 LookAtRotation(const xform& boneX, const float4& origin, const float4& frame, const float4& axis,
                      const float4& target, const float4& weight)
{
    const float d = Length(math::Sub(target, origin));
    const float4 bone = math::Held(boneX.t);
    // The gaze starts at `origin`, but the bone turns about its own position. The point now looked
    // at, at the target's distance, and the target are therefore both taken relative to the bone;
    // when they coincide the result is the identity.
    const float4 current = math::Sub(math::Sub(origin, math::Rotate(frame, math::Mul(axis, d))), bone);
    const float4 q = Arc(current, math::Sub(target, bone));
    // Weight 0 leaves the identity and 1 the full turn. Of the weight only x is read.
    return math::Normalize({q.x * weight.x, q.y * weight.x, q.z * weight.x, q.w});
}

void StretchLimb(const Skeleton*, int32_t top, int32_t mid, int32_t end, const float4& target, float stretch,
                 SkeletonPose* localPose, const SkeletonPose* globalPose)
{
    const float4 a = T(globalPose, top), b = T(globalPose, mid), c = T(globalPose, end);
    const float reach = Length(math::Sub(b, a)) + Length(math::Sub(c, b));
    // A limb of zero length or no stretch allowance has nothing to stretch.
    if (reach <= 0.0f || stretch <= 0.0f)
        return;
    // Compares the distance to the target with the length of the straight limb.
    const float ratio = Length(math::Sub(target, a)) / reach;
    if (!(ratio > 1.0f - stretch))
        return;
    // Stretching sets in smoothly before full reach. With stretch 0.1 and ratio 1.0, x is 0.1 /
    // 0.2 = 0.5 and k is 1 + 0.1 * 0.25 = 1.025; from ratio 1.1 on, k stays at 1.1.
    const float x = std::clamp((ratio - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float k = 1.0f + stretch * x * x;
    // Scaling the local translations of the middle and end nodes lengthens both bones. The global
    // pose isn't touched, so the caller must refresh it.
    for (int32_t node : {mid, end})
    {
        float3& t = localPose->m_X[node].t;
        t = {t.x * k, t.y * k, t.z * k};
    }
}

void SolveTwoBoneLimb(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end,
                      const float4& goalPosition, SkeletonPose* localPose, SkeletonPose* globalPose,
                      float weight)
{
    // Needed for blending by weight at the end, and to undo the reset below when the limb can't be
    // solved.
    const float4 savedTop = localPose->m_X[top].q, savedMid = localPose->m_X[mid].q;
    // Reset the middle joint's sideways freedom: twist kept, the side swing cleared, the bend eased.
    float4 m = RotationToMuscle(skeleton, localPose, mid);
    m = {m.x, 0.0f, m.z * 0.9f, 0.0f};
    MuscleToRotation(skeleton, localPose, m, mid);
    ComputeGlobalChain(skeleton, localPose, globalPose, end, mid);

    const float4 a4 = T(globalPose, top), b4 = T(globalPose, mid), c4 = T(globalPose, end);
    const float a = Length(math::Sub(b4, a4)), b = Length(math::Sub(c4, b4)), c = Length(math::Sub(c4, a4));
    const float e = Length(math::Sub(goalPosition, a4));
    const float4 n = math::Cross(math::Sub(b4, a4), math::Sub(c4, b4));
    // A zero-length bone gives no angle and a straight limb no bend plane: the limb stays as it was.
    if (a * b <= 0.0f || math::Dot3(n, n) <= 0.0f)
    {
        localPose->m_X[mid].q = savedMid;
        ComputeGlobalChain(skeleton, localPose, globalPose, end, mid);
        return;
    }
    // The law of cosines gives the angle at the middle joint, now and as wanted. With both bones 1
    // long, an end distance of 1.414 means 90 degrees and a goal distance of 1 means 60.
    const float current = Acos(std::clamp((a * a + b * b - c * c) / (a * b) / 2.0f, -1.0f, 1.0f));
    // A goal out of reach is clamped to -1, which asks for a nearly straight limb.
    const float wanted = Acos(std::clamp((a * a + b * b - e * e) / (a * b) / 2.0f, -1.0f, 1.0f));
    const float4 axis = math::Mul(n, math::ReciprocalSqrt(math::Dot3(n, n)));
    // Halved because a quaternion holds the half angle: closing the joint from 90 to 60 degrees
    // gives h = 15.
    const float h = (current - wanted) / 2.0f;
    const float s = math::Sin(h);
    const float4 bend = {axis.x * s, axis.y * s, axis.z * s, math::Cos(h)};
    globalPose->m_X[mid].q = math::Normalize(math::QuatMul(bend, globalPose->m_X[mid].q));
    ComputeLocalChain(skeleton, globalPose, localPose, mid, mid);
    localPose->m_X[mid].q = Nlerp(savedMid, localPose->m_X[mid].q, weight);

    // The weighted bend decides where the end lands, so the chain is rebuilt before the top joint
    // is swung to point that end at the goal.
    ComputeGlobalChain(skeleton, localPose, globalPose, end, top);
    const float4 reached = T(globalPose, end);
    globalPose->m_X[top].q = math::Normalize(
        math::QuatMul(Arc(math::Sub(reached, a4), math::Sub(goalPosition, a4)), globalPose->m_X[top].q));
    ComputeLocalChain(skeleton, globalPose, localPose, top, top);
    // The old top rotation keeps a share of (1 - weight)^4: at weight 0.5 that is 0.0625, so the
    // top follows the goal much sooner than the middle joint. The globals are stale after this.
    localPose->m_X[top].q = Nlerp(localPose->m_X[top].q, savedTop, Pow4(1.0f - weight));
}

void ApplyLimbHint(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end,
                   const float4& hintPosition, SkeletonPose* localPose, SkeletonPose* globalPose,
                   float weight, float minFactor)
{
    const float4 a = T(globalPose, top), b = T(globalPose, mid), c = T(globalPose, end);
    const float l = Length(math::Sub(c, a));
    if (l <= 0.0f)
        return;
    const float4 axis = math::Mul(math::Sub(c, a), 1.0f / l);
    float4 v = math::Sub(hintPosition, a);
    const float4 u = math::Sub(b, a);
    // Dropping the parts along the axis from top to end leaves a turn about that axis, which
    // swings the middle joint toward the hint and keeps the end in place.
    v = math::Sub(v, math::Mul(axis, math::Dot3(v, axis)));
    const float4 d = math::Sub(u, math::Mul(axis, math::Dot3(u, axis)));
    const float dl = Length(d), vl = Length(v);
    if (!(dl > 0.0f && vl > 0.0f))
        return;
    // A nearly straight limb has no reliable bend direction, so the hint is ignored until the
    // middle joint stands off the axis by this share of the limb's length.
    const float e = minFactor * (Length(u) + Length(math::Sub(c, b)));
    if (!(dl > e))
        return;
    // Fades the hint in between e and 2e to avoid a jump: with e = 0.05 and dl = 0.075 the factor
    // is 1 - 0.025 / 0.05 = 0.5.
    const float s = (dl > 2.0f * e ? 1.0f : 1.0f - (2.0f * e - dl) / e) * weight;
    const float4 cross = math::Mul(math::Cross(d, v), s);
    const float4 q =
        math::Normalize({cross.x, cross.y, cross.z, math::Dot3(d, v) + std::sqrt(dl * dl * vl * vl)});
    globalPose->m_X[top].q = math::Normalize(math::QuatMul(q, globalPose->m_X[top].q));
    ComputeLocalChain(skeleton, globalPose, localPose, top, top);
}

void ApplyGoalRotation(const HumanConstant* human, const float4& desiredGlobalRotation, int32_t goal,
                       SkeletonPose* localPose, const SkeletonPose* globalPose, SkeletonPose* workPose)
{
    const GoalLimb& limb = kGoalLimbs[goal];
    const int32_t n = human->Node(limb.end);
    const int32_t p = human->GetSkeleton()->Node(n).m_ParentIndex;
    const float4 parent = p == -1 ? math::kIdentityQuaternion : globalPose->m_X[p].q;
    // Takes the parent's global rotation out of the desired one, so the parent's global must be
    // current.
    localPose->m_X[n].q = math::Normalize(math::QuatMul(math::QuatConj(parent), desiredGlobalRotation));
    TransferEndTwist(human, localPose, workPose, limb.middle, limb.end, 1, kTwistMinDegrees);
}

void SolveHumanIK(const HumanConstant* human, const HumanPose* pose, SkeletonPose* localPose,
                  SkeletonPose* globalPose, SkeletonPose* workPose)
{
    Solver solver{human, human->GetSkeleton(), localPose, globalPose};
    solver.SolveLookAt(pose);
    const Skeleton* skeleton = solver.skeleton;
    const int32_t hips = human->Node(kHips);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const GoalLimb& limb = kGoalLimbs[g];
        const int32_t top = human->Node(limb.top), mid = human->Node(limb.middle),
                      end = human->Node(limb.end);
        const float wT = std::clamp(goal.m_WeightT, 0.0f, 1.0f);
        const float wH = std::clamp(goal.m_HintWeightT, 0.0f, 1.0f);
        const float stretch = g < 2 ? human->m_LegStretch : human->m_ArmStretch;
        const float4 goalT = math::Held(goal.m_X.t);
        if (wT > 0.0f)
        {
            // The look-at and the limbs before this one may have changed local rotations between
            // the hips and this end.
            solver.Refresh(end, hips);
            const float4 reached = T(globalPose, end);
            // Stretching aims at the weighted point, while the solver below gets the full goal
            // because it blends by wT itself.
            const float4 target = math::Add(reached, math::Mul(math::Sub(goalT, reached), wT));
            StretchLimb(skeleton, top, mid, end, target, wT * stretch, localPose, globalPose);
            // StretchLimb changed local translations only, and the solver measures bone lengths in
            // the global pose.
            solver.Refresh(end, top);
            SolveTwoBoneLimb(skeleton, top, mid, end, goalT, localPose, globalPose, wT);
        }
        if (wH > 0.0f)
        {
            solver.Refresh(end, top);
            ApplyLimbHint(skeleton, top, mid, end, math::Held(goal.m_HintT), localPose, globalPose, wH,
                          kHintMinFactor);
        }
    }
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        const HumanGoal& goal = pose->m_GoalArray[g];
        const float wR = std::clamp(goal.m_WeightR, 0.0f, 1.0f);
        if (!(wR > 0.0f))
            continue;
        const int32_t end = human->Node(kGoalLimbs[g].end);
        solver.Refresh(end, hips);
        const float4 post = NodePostRotation(skeleton, end);
        const float4 current = math::Normalize(math::QuatMul(globalPose->m_X[end].q, post));
        // Goal rotations are given in the frame after the post rotation, so the blend is done
        // there and the post rotation removed again to get the node's own rotation.
        const float4 q = math::Normalize(math::QuatMul(Nlerp(current, goal.m_X.q, wR), math::QuatConj(post)));
        ApplyGoalRotation(human, q, g, localPose, globalPose, workPose);
    }
}
} // namespace kinemor
