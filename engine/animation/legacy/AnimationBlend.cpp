// The per-update work of the legacy animation component: advancing its states and blending their
// curves by layer into the bound properties.
#include "engine/animation/legacy/Animation.h"

#include "engine/core/math/Quaternion.h"
#include "engine/meshes/CompressedAnimationCurve.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace
{
// Serves as three limits: a state at or below it does not play, a layer total at or below it
// yields zero weights, and BlendAll drops normalised weights at or below it.
constexpr float kActiveWeight = 0.0001f;
// Pi / 180; Euler curves hold degrees and are scaled by this before EulerToQuaternion.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMinQuaternionLength = 0.00001f;
constexpr uint32_t kAnimatePhysicsNotice = 0x20;
constexpr int32_t kValuesChangedMode = 0x10;
// Bound to the width of the state mask: a cached state owns one bit of a 32-bit word. A larger
// cache needs a wider mask, because shifting 1u by 32 is undefined.
constexpr size_t kCacheSize = 32;

bool Plays(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kActiveWeight;
}

// Mode 0 takes part in the normalised layer blend. Mode 1 is left out here and picked up by
// ApplyAdditive.
bool Blends(const AnimationState& state)
{
    return Plays(state) && state.GetBlendMode() == 0;
}

// Higher layers first; within a layer names in descending byte order.
bool StateOrderLess(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    // The operands are swapped to get the descending order: "Walk" comes before "Run". When one
    // name begins with the other, the longer one comes first, so "RunFast" precedes "Run".
    const EngineString& an = a->GetName();
    const EngineString& bn = b->GetName();
    const int c = std::memcmp(bn.c_str(), an.c_str(), std::min(an.size(), bn.size()));
    return c != 0 ? c < 0 : bn.size() < an.size();
}

// Normalised layer weights of the states that take part; the others get 0. The caller gives room for
// count entries in each of weights, sums and groups, so that a tick need not allocate.
template <class TakesPart>
void ComputeLayerWeights(AnimationState* const* states, size_t count, TakesPart&& takesPart, float* weights,
                         float* sums, uint32_t* groups)
{
    // The first state's layer is read below, so an empty list has to leave here.
    if (count == 0)
        return;
    sums[0] = 0.0f;
    size_t group = 0;
    int32_t previousLayer = states[0]->GetLayer();
    for (size_t i = 0; i < count; ++i)
    {
        const bool part = takesPart(i);
        if (part && states[i]->GetLayer() != previousLayer)
            sums[++group] = 0.0f;
        weights[i] = 0.0f;
        if (part)
        {
            sums[group] += states[i]->GetWeight();
            weights[i] = states[i]->GetWeight();
        }
        groups[i] = static_cast<uint32_t>(group);
        previousLayer = states[i]->GetLayer();
    }
    // Each layer's sum becomes its scale.
    float remaining = 1.0f;
    for (size_t g = 0; g <= group; ++g)
    {
        const float sum = sums[g];
        // A layer whose weights sum to less than 1 keeps them and hands the rest down; a sum above
        // 1 is scaled to fit. With 0.25 on the upper layer and 1 on the lower, the scales are 1
        // and 0.75, giving 0.25 and 0.75. This depends on the list running from higher to lower
        // layers.
        sums[g] = remaining / std::max(sum, 1.0f);
        remaining = remaining - sum * remaining;
        // An overfull layer makes the rest negative: a sum of 2 gives 1 - 2 = -1, which becomes 0,
        // so lower layers get nothing. The negated comparison catches NaN too.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
    }
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        // The scaled weights are divided by their total afterwards, so they sum to 1 even when the
        // layers do not fill up. A lone state of weight 0.25 ends with weight 1 and sets the full
        // pose.
        weights[i] *= sums[groups[i]];
        total += weights[i];
    }
    for (size_t i = 0; i < count; ++i)
        weights[i] = total > kActiveWeight ? weights[i] / total : 0.0f;
}

// Gives both kinds of rotation curve as a quaternion, so the blending code need not tell them
// apart. The type must match the real type behind the pointer, since the cast is unchecked.
Quaternionf SampleRotation(const void* curve, int32_t type, float t)
{
    if (type == kBindTransformEuler)
    {
        const Vector3f degrees =
            const_cast<Vector3Curve*>(static_cast<const Vector3Curve*>(curve))->curve.EvaluateClamp(t);
        return EulerToQuaternion(degrees * kDegreesToRadians, kRotationOrderZXY);
    }
    return const_cast<QuaternionCurve*>(static_cast<const QuaternionCurve*>(curve))->curve.EvaluateClamp(t);
}

// The first key is the zero point of an additive rotation: ApplyAdditive applies the difference
// from it. The curve must hold at least one key.
Quaternionf ReferenceRotation(const void* curve, int32_t type)
{
    if (type == kBindTransformEuler)
    {
        const Vector3f degrees = static_cast<const Vector3Curve*>(curve)->curve.GetKey(0).value;
        return EulerToQuaternion(degrees * kDegreesToRadians, kRotationOrderZXY);
    }
    return static_cast<const QuaternionCurve*>(curve)->curve.GetKey(0).value;
}

Vector3f SampleVector(const void* curve, float t)
{
    return const_cast<Vector3Curve*>(static_cast<const Vector3Curve*>(curve))->curve.EvaluateClamp(t);
}

float SampleFloat(const void* curve, float t)
{
    return const_cast<FloatCurve*>(static_cast<const FloatCurve*>(curve))->curve.Evaluate(t);
}

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Blended rotations can cancel to almost nothing, and dividing by that length would give huge
    // or NaN components; identity stands in instead.
    if (length < kMinQuaternionLength)
        return Quaternionf(0, 0, 0, 1);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

// The change dispatch of an animated transform. Most animated bones have no listener in their subtree:
// nobody is told, and the run's pending flags are cleared just as the full dispatch clears them.
void DispatchToListeners(Transform& transform, uint32_t flags)
{
    // A transform without a tree cannot be asked about listeners, so it goes through the full
    // dispatch.
    if (TransformTree* tree = transform.GetTree();
        tree != nullptr && tree->ClearPendingIfUnheard(static_cast<int32_t>(transform.GetTreeIndex())))
        return;
    transform.DispatchChanges(flags);
}

// The states that contribute to one binding, each with its normalised weight.
struct Contribution
{
    const AnimationState* state;
    // Untyped because the real curve class follows from the binding's targetType; WriteBinding
    // picks the matching cast.
    const void* curve;
    float weight;
};
} // namespace

// Merges neighbouring writes to one object into a single AfterLoad, sent when the target changes.
// Writes to A, A, B and a closing null call AfterLoad once on A, when B arrives, and once on B, at
// the null. The order A, B, A would tell A twice. The closing null is needed, or the last object
// would not be told.
void Animation::MarkValuesChanged(Object* target)
{
    if (target == m_ChangedTarget)
        return;
    if (m_ChangedTarget != nullptr)
        m_ChangedTarget->AfterLoad(kValuesChangedMode);
    m_ChangedTarget = target;
}

namespace
{
// Writes one binding from its contributions; answers the object whose serialized field was written.
Object* WriteBinding(const LegacyBoundCurve& entry, std::span<const Contribution> parts)
{
    const int32_t type = entry.bound.targetType;
    switch (type)
    {
    case kUnboundCurve:
        return nullptr;
    case kBindTransformPosition:
    case kBindTransformScale:
    {
        Vector3f sum(0, 0, 0);
        // The weights arrive normalised, so the weighted sum is an average. The setters below send
        // no notice; NotifyTransforms does that once after the whole pose is written, which is why
        // transform cases answer null.
        for (const Contribution& part : parts)
            sum += SampleVector(part.curve, part.state->GetWrappedTime()) * part.weight;
        Transform* transform = static_cast<Transform*>(entry.bound.targetObject);
        if (type == kBindTransformPosition)
            transform->SetLocalPositionWithoutNotification(sum);
        else
            transform->SetLocalScaleWithoutNotification(sum);
        return nullptr;
    }
    case kBindTransformRotation:
    case kBindTransformEuler:
    {
        Quaternionf sum(0, 0, 0, 0);
        for (const Contribution& part : parts)
        {
            const Quaternionf q = SampleRotation(part.curve, type, part.state->GetWrappedTime());
            // q and -q are the same rotation, but adding them cancels. A sample facing away from
            // the running sum is therefore subtracted. The first sample meets a zero sum, so its
            // dot is 0 and it keeps its sign.
            const float dot = sum.x * q.x + sum.y * q.y + sum.z * q.z + sum.w * q.w;
            const float s = dot < 0.0f ? -part.weight : part.weight;
            sum = Quaternionf(sum.x + s * q.x, sum.y + s * q.y, sum.z + s * q.z, sum.w + s * q.w);
        }
        // A weighted sum of unit quaternions is in general shorter than 1, so it is normalised
        // before it is stored.
        static_cast<Transform*>(entry.bound.targetObject)->SetLocalRotationWithoutNotification(NormalizedOrIdentity(sum));
        return nullptr;
    }
    default:
    {
        float sum = 0.0f;
        for (const Contribution& part : parts)
            sum += SampleFloat(part.curve, part.state->GetWrappedTime()) * part.weight;
        ApplyBoundFloat(entry, sum);
        // Only plain float and bool fields without a custom binding answer their object, which
        // then gets AfterLoad through MarkValuesChanged.
        const bool field = (type == kBindFloat || type == kBindBool) && entry.bound.customBinding == nullptr;
        return field ? entry.bound.targetObject : nullptr;
    }
    }
}
} // namespace

void Animation::Tick(double time)
{
    m_Ticking = true;
    bool writePose = false;
    std::vector<AnimationState*> stoppedNow;
    // Walks by index and reads the size again each round, because a state can be erased in the
    // body; the index then stays put, as the next state has moved into its place.
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        // Disabled states are not updated. A state whose Update answers true, and which is not
        // about to be deleted, is kept for one last sample after the loop.
        if (state->GetEnabled() && state->Update(time, this) && !state->HasFlag(AnimationState::kDeleteAfterStop))
            stoppedNow.push_back(state);
        if (Plays(*state))
            writePose = true;
        // The state's change bits go straight into the component's dirty flags, so both must use
        // the same bit layout.
        m_DirtyFlags |= static_cast<uint32_t>(state->GetChangeMask());
        state->ClearChangeMask();
        if (state->HasFlag(AnimationState::kDeleteAfterStop))
        {
            // The pointer has to leave this list before the delete, since the list is walked again
            // after the loop.
            stoppedNow.erase(std::remove(stoppedNow.begin(), stoppedNow.end(), state), stoppedNow.end());
            m_States.erase(m_States.begin() + static_cast<std::ptrdiff_t>(i));
            delete state;
            m_DirtyFlags |= kDirtySort;
            // The active cache may still hold the deleted pointer. A count of 0 makes
            // RefreshActiveCache rebuild its masks as soon as a state blends, even if a new state
            // lands at the same address.
            m_ActiveCount = 0;
            continue;
        }
        ++i;
    }
    bool started = false;
    AdvanceQueue(started);
    // Handlers ran above; the pose writing below may re-sort the list.
    m_Ticking = false;
    writePose = writePose || started;
    if (!stoppedNow.empty())
    {
        // This loop and the one at the end bracket ApplyPose. Setting writePose makes sure the
        // pose is written even when no other state plays.
        for (AnimationState* state : stoppedNow)
            state->BeginFinalSample();
        writePose = true;
    }
    if (writePose)
        ApplyPose();
    for (AnimationState* state : stoppedNow)
        state->EndFinalSample();
}

// Writes the pose at the states' present times without advancing them. Change bits are gathered
// from the whole list first, so bindings or order changed since the last tick are up to date for
// this sample.
void Animation::Sample()
{
    bool any = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyFlags |= static_cast<uint32_t>(state->GetChangeMask());
        state->ClearChangeMask();
        any = any || Plays(*state);
    }
    if (any)
        ApplyPose();
}

void Animation::ApplyPose()
{
    CheckBindingTargets();
    if ((m_DirtyFlags & kDirtyBindings) != 0)
        RebuildBindings();
    // A sample from an event handler during a tick leaves the order to the tick's end.
    if ((m_DirtyFlags & kDirtySort) != 0 && !m_Ticking)
    {
        // The sort is stable, so states with equal layer and name keep their relative order from
        // one sort to the next.
        std::stable_sort(m_States.begin(), m_States.end(), StateOrderLess);
        m_DirtyFlags &= ~static_cast<uint32_t>(kDirtySort);
        m_ActiveCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    // False means more states blend than the cache holds, so the slower path runs. With an empty
    // cache no base pose is written and the properties keep their values.
    if (!RefreshActiveCache())
        BlendAll();
    else if (m_ActiveCount != 0)
        BlendCached();
    // Has to follow the base blend, because it reads the transforms' current local values and adds
    // to them.
    ApplyAdditive();
    NotifyTransforms();
}

bool Animation::RefreshActiveCache()
{
    size_t count = 0;
    bool changed = false;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        if (!Blends(*state))
            continue;
        // The 33rd blending state does not fit; false sends ApplyPose to BlendAll.
        if (count == kCacheSize)
            return false;
        changed = changed || m_ActiveCache[count] != state;
        m_ActiveCache[count++] = state;
    }
    // The masks record which states have a curve, not how strongly they count, so a change of
    // weight alone keeps them as long as the same states blend.
    if (!changed && count == m_ActiveCount)
        return true;
    m_ActiveCount = static_cast<uint32_t>(count);
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        uint32_t mask = 0;
        // Bit k stands for cache slot k: if slots 0 and 2 have a curve for this property, the mask
        // is 5.
        for (size_t k = 0; k < count; ++k)
            if (j < m_ActiveCache[k]->GetCurveCount() && m_ActiveCache[k]->GetCurves()[j] != nullptr)
                mask |= 1u << k;
        m_BoundCurves[j].stateMask = mask;
    }
    return true;
}

void Animation::BlendCached()
{
    // At most kCacheSize states are cached, so the scratch lives on the stack.
    float weights[kCacheSize];
    float sums[kCacheSize];
    uint32_t groups[kCacheSize];
    Contribution parts[kCacheSize];
    uint32_t weightsMask = 0;
    bool computed = false;
    m_ChangedTarget = nullptr;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const LegacyBoundCurve& entry = m_BoundCurves[j];
        const uint32_t mask = entry.stateMask;
        // Within one pass the weights depend on the mask alone, so neighbouring properties driven
        // by the same states reuse them.
        if (!computed || mask != weightsMask)
        {
            ComputeLayerWeights(m_ActiveCache, m_ActiveCount, [mask](size_t k) { return (mask & (1u << k)) != 0; },
                                weights, sums, groups);
            weightsMask = mask;
            computed = true;
        }
        // No cached state has a curve here, so the property keeps its value instead of being set
        // to zero.
        if (mask == 0)
            continue;
        size_t partCount = 0;
        for (size_t k = 0; k < m_ActiveCount; ++k)
            if ((mask & (1u << k)) != 0)
                parts[partCount++] = {m_ActiveCache[k], m_ActiveCache[k]->GetCurves()[j], weights[k]};
        if (Object* target = WriteBinding(entry, std::span<const Contribution>(parts, partCount)))
            MarkValuesChanged(target);
    }
    MarkValuesChanged(nullptr);
}

// Same result path as BlendCached but without masks: the test for a curve and the layer weights
// are redone for each property. The scratch vectors are sized once before the loop, as the number
// of states has no fixed limit here.
void Animation::BlendAll()
{
    const size_t count = m_States.size();
    std::vector<float> weights(count), sums(count);
    std::vector<uint32_t> groups(count);
    std::vector<Contribution> parts;
    m_ChangedTarget = nullptr;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        auto hasCurve = [&](size_t i)
        {
            const AnimationState* state = m_States[i];
            return Blends(*state) && j < state->GetCurveCount() && state->GetCurves()[j] != nullptr;
        };
        ComputeLayerWeights(m_States.data(), count, hasCurve, weights.data(), sums.data(), groups.data());
        parts.clear();
        for (size_t i = 0; i < count; ++i)
            if (hasCurve(i) && weights[i] > kActiveWeight)
                parts.push_back({m_States[i], m_States[i]->GetCurves()[j], weights[i]});
        if (parts.empty())
            continue;
        if (Object* target = WriteBinding(m_BoundCurves[j], parts))
            MarkValuesChanged(target);
    }
    MarkValuesChanged(nullptr);
}

void Animation::ApplyAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_States)
        if (Plays(*state) && state->GetBlendMode() == 1)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        const LegacyBoundCurve& entry = m_BoundCurves[j];
        const int32_t type = entry.bound.targetType;
        // Only transform properties take additive states. The range test relies on the transform
        // kinds having neighbouring values from position to Euler.
        if (type < kBindTransformPosition || type > kBindTransformEuler)
            continue;
        Transform* transform = static_cast<Transform*>(entry.bound.targetObject);
        bool contributed = false;
        if (type == kBindTransformPosition || type == kBindTransformScale)
        {
            Vector3f value = type == kBindTransformPosition ? transform->GetLocalPosition() : transform->GetLocalScale();
            for (AnimationState* state : additive)
            {
                const void* curve = j < state->GetCurveCount() ? state->GetCurves()[j] : nullptr;
                if (curve == nullptr)
                    continue;
                // Additive weights are clamped one by one and not normalised together, so two
                // states of weight 1 both count in full.
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                const Vector3f reference = static_cast<const Vector3Curve*>(curve)->curve.GetKey(0).value;
                // Adds the movement away from the first key: with a first key of 1, a sample of 3
                // and weight 0.5, the value grows by 1.
                value += (SampleVector(curve, state->GetWrappedTime()) - reference) * w;
                contributed = true;
            }
            if (contributed && type == kBindTransformPosition)
                transform->SetLocalPositionWithoutNotification(value);
            else if (contributed)
                transform->SetLocalScaleWithoutNotification(value);
            continue;
        }
        Quaternionf c = transform->GetLocalRotation();
        for (AnimationState* state : additive)
        {
            const void* curve = j < state->GetCurveCount() ? state->GetCurves()[j] : nullptr;
            if (curve == nullptr)
                continue;
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const Quaternionf q = SampleRotation(curve, type, state->GetWrappedTime());
            const Quaternionf r = ReferenceRotation(curve, type);
            Quaternionf d = Conjugate(r) * q;
            // Of the two quaternions for this turn, the one with positive w is nearer to identity,
            // so the blend below takes the short way round.
            if (d.w < 0.0f)
                d = Quaternionf(-d.x, -d.y, -d.z, -d.w);
            // Blends from identity towards d: weight 0 gives (0, 0, 0, 1), weight 1 gives d
            // itself. The scaled turn is multiplied on the right, and as quaternion products do
            // not commute, the order of the states matters.
            const Quaternionf scaled = NormalizedOrIdentity(Quaternionf(w * d.x, w * d.y, w * d.z, w * (d.w - 1.0f) + 1.0f));
            c = c * scaled;
            contributed = true;
        }
        if (contributed)
            transform->SetLocalRotationWithoutNotification(NormalizedOrIdentity(c));
    }
}

void Animation::NotifyTransforms()
{
    // One mask serves the whole component, so a transform hears of all changed channels, even
    // those that it has no curve for.
    const uint32_t mask = m_ChangedChannels | (m_AnimatePhysics ? kAnimatePhysicsNotice : 0u);
    for (Transform* transform : m_AnimatedTransforms)
        DispatchToListeners(*transform, mask);
}
