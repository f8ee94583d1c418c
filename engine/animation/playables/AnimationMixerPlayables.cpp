/*
 * Turns the outputs of animation inputs into one output in three ways: blending them by weight,
 * laying them over each other in port order, or replaying a stored pose. BindMemory comes first
 * and allocates what must outlive a frame, namely the kept layer outputs and the stored pose.
 * Evaluate then has each contributing input write into a scratch or kept output and folds that
 * into the caller's output before the next one runs. The values mask travels with the values and
 * records which of them were written. Working buffers of a single evaluation come from the
 * temporary allocator when there is one.
 */
#include "engine/animation/playables/AnimationMixerPlayables.h"

#include "engine/animation/kinemor/HumanConstant.h"
#include "engine/animation/kinemor/HumanPoseBlend.h"
#include "engine/animation/kinemor/MotionOutputBlend.h"
#include "engine/animation/kinemor/ValueArrayBlend.h"

using namespace kinemor;

namespace
{
const HumanPoseMask& FullMask()
{
    // Built on the first call and kept for the life of the program, so the reference that MaskOf
    // hands out stays valid.
    static const HumanPoseMask full = FullHumanPoseMask();
    return full;
}

// A null mask means the whole body. The result refers to the caller's mask or to the shared full
// one, so code that wants to change bits must copy it first, as the layer mixer does.
const HumanPoseMask& MaskOf(const HumanPoseMask* mask)
{
    return mask != nullptr ? *mask : FullMask();
}

// The allocator returned here must also be the one that frees the buffers, so each Evaluate
// fetches it once and uses it for both creating and destroying.
memory::Allocator& TemporaryOf(const AnimatorEvaluationConstant& constant, memory::Allocator& fallback)
{
    return constant.m_Temporary != nullptr ? *constant.m_Temporary : fallback;
}

// Nothing written: the motion and the poses (when there are any) back at rest.
void ResetMotionAndPoses(EvaluationOutput& r, bool root, bool human)
{
    // Both generic root motion and humanoid evaluation use the motion output, so either one is
    // enough to reset it; the poses matter to humanoids only.
    if ((root || human) && r.m_MotionOutput != nullptr)
        MotionOutputReset(*r.m_MotionOutput);
    if (!human)
        return;
    if (r.m_HumanPose != nullptr)
        ResetHumanPose(r.m_HumanPose);
    if (r.m_HumanPoseBase != nullptr)
        ResetHumanPose(r.m_HumanPoseBase);
}

struct ActiveInput
{
    // Null when the port has a source and a weight but no animation playable was found behind it.
    AnimationPlayable* playable;
    float weight;
};
} // namespace

// --- Mixer ---------------------------------------------------------------------------------------------

void AnimationMixerPlayable::Evaluate(const AnimatorEvaluationConstant& constant,
                                      const PlayableEvaluationInput& input, PlayableEvaluationOutput& output)
{
    EvaluationOutput& r = *output.m_Output;
    const bool root = constant.m_GenericRootMotion;
    const bool human = constant.m_Humanoid;

    // The ports that take part: a source and a weight above 0, whether or not an animation input lies behind.
    uint32_t activeCount = 0;
    ActiveInput single = {nullptr, 0.0f};
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        // Written as !(w > 0) so that a NaN weight is skipped along with zero and negative ones.
        const float w = GetInputWeight(this, i);
        if (GetInput(i) == nullptr || !(w > 0.0f))
            continue;
        // Only the first active port is remembered, which is enough because the shortcut below
        // needs exactly one. With weights 1 and 0 the count is 1 and the shortcut applies; with 1
        // and 0.2 it is 2 and the inputs are blended.
        if (activeCount++ == 0)
            single = {FindAnimationInput(this, i), w};
    }

    // One full-weight input passes straight through, without temporaries.
    if (activeCount == 1 && single.weight == 1.0f && single.playable != nullptr)
    {
        single.playable->Evaluate(constant, input, output);
        return;
    }

    // Starts with nothing marked as written. With no active port the values themselves are left as
    // they were, and the cleared mask tells the caller not to use them.
    SetValueArrayMask(r.m_ValuesMask, false);
    if (activeCount == 0)
    {
        ResetMotionAndPoses(r, root, human);
        return;
    }

    const bool motion = (root || human) && r.m_MotionOutput != nullptr;
    // Accumulation adds onto what is there, so motion and poses are cleared before the first
    // input; MotionOutputFinishBlend and NormalizeAccumulatedHumanPose close it after the last.
    if (motion)
        MotionOutputClearBlend(*r.m_MotionOutput);
    if (human)
    {
        if (r.m_HumanPose != nullptr)
            ZeroHumanPoseForAccumulate(r.m_HumanPose);
        if (r.m_HumanPoseBase != nullptr)
            ZeroHumanPoseForAccumulate(r.m_HumanPoseBase);
    }

    memory::Allocator& temporary = TemporaryOf(constant, m_Allocator);
    // Keeps the weight gathered for the values during accumulation, since inputs may write
    // different sets of values and their totals can then differ from weightSum.
    ValueArrayWeight* weights = CreateValueArrayWeight(constant.m_ValueArrayConstant, temporary);
    // One scratch output serves all inputs in turn: each evaluation is accumulated before the next
    // one reuses the buffer.
    EvaluationOutput* scratch = CreateEvaluationOutput(constant.m_ValueArrayConstant, root, human,
                                                       constant.m_SkipSecondPose, temporary);
    if (weights == nullptr || scratch == nullptr)
    {
        DestroyEvaluationOutput(scratch, temporary);
        DestroyValueArrayWeight(weights, temporary);
        return;
    }

    const HumanPoseMask& mask = MaskOf(input.m_HumanPoseMask);
    float weightSum = 0.0f;
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(this, i);
        if (GetInput(i) == nullptr || !(w > 0.0f))
            continue;
        AnimationPlayable* playable = FindAnimationInput(this, i);
        if (playable == nullptr)
            continue;
        // Counts only inputs that are really evaluated. With ports at 0.5 and 0.3 where the second
        // has no animation playable behind it, two ports are active but the sum handed to the
        // finishing steps is 0.5.
        weightSum += w;
        PlayableEvaluationOutput layer{scratch, false};
        playable->Evaluate(constant, input, layer);
        // One input asking for foot IK is enough. Each input gets its own flag, starting at false,
        // so it cannot clear what an earlier one asked for.
        output.m_FootIK = output.m_FootIK || layer.m_FootIK;
        ValueArrayAccumulate(r.m_Values, weights, r.m_ValuesMask, scratch->m_Values, scratch->m_ValuesMask,
                             w);
        if (motion && scratch->m_MotionOutput != nullptr)
            MotionOutputAccumulate(*r.m_MotionOutput, *scratch->m_MotionOutput, root, human, mask, w);
        if (human)
        {
            if (r.m_HumanPose != nullptr && scratch->m_HumanPose != nullptr)
                AccumulateHumanPose(r.m_HumanPose, scratch->m_HumanPose, w);
            if (r.m_HumanPoseBase != nullptr && scratch->m_HumanPoseBase != nullptr)
                AccumulateHumanPose(r.m_HumanPoseBase, scratch->m_HumanPoseBase, w);
        }
    }

    // An additive result is a sum of differences: the defaults must not fill its missing weight.
    ValueArrayCompleteWithDefaults(r.m_Values, r.m_ValuesMask, weights,
                                   input.m_Additive ? nullptr : constant.m_DefaultValues);
    if (motion)
        MotionOutputFinishBlend(*r.m_MotionOutput, root, human, mask, weightSum);
    if (human)
    {
        if (r.m_HumanPose != nullptr)
            NormalizeAccumulatedHumanPose(r.m_HumanPose, weightSum);
        if (r.m_HumanPoseBase != nullptr)
            NormalizeAccumulatedHumanPose(r.m_HumanPoseBase, weightSum);
    }
    DestroyEvaluationOutput(scratch, temporary);
    DestroyValueArrayWeight(weights, temporary);
}

// --- Layer mixer ---------------------------------------------------------------------------------------

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    DestroyLayerOutputs();
}

bool AnimationLayerMixerPlayable::SetInput(Playable* source, int32_t index)
{
    if (!AnimationPlayable::SetInput(source, index))
        return false;
    // Keeps one LayerInfo per port. It runs after the base call because that call may change the
    // input count, and is skipped when the base refuses the source.
    m_LayerInfos.resize_initialized(size_t(GetInputCount()), LayerInfo());
    return true;
}

// Gives null for an index outside the array, so callers must check; Evaluate substitutes a default
// LayerInfo instead.
const LayerInfo* AnimationLayerMixerPlayable::GetLayerInfo(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerInfos.size() ? &m_LayerInfos[size_t(index)] : nullptr;
}

LayerInfo* AnimationLayerMixerPlayable::GetLayerInfo(int32_t index)
{
    return index >= 0 && size_t(index) < m_LayerInfos.size() ? &m_LayerInfos[size_t(index)] : nullptr;
}

EvaluationOutput* AnimationLayerMixerPlayable::GetLayerOutput(int32_t index) const
{
    return index >= 0 && size_t(index) < m_LayerOutputs.size() ? m_LayerOutputs[size_t(index)] : nullptr;
}

void AnimationLayerMixerPlayable::DestroyLayerOutputs()
{
    for (size_t i = 0; i < m_LayerOutputs.size(); ++i)
        DestroyEvaluationOutput(m_LayerOutputs[i], m_Allocator);
    // Emptying the array makes a repeated call harmless, which matters because Destroy and the
    // destructor both come here.
    m_LayerOutputs.clear();
}

void AnimationLayerMixerPlayable::BindMemory(const AnimatorEvaluationConstant& constant)
{
    // Kept outputs are set up once per binding: while m_MemoryBound is set, further calls change
    // nothing here.
    if (m_KeepLayerOutputs && !m_MemoryBound)
    {
        const size_t count = size_t(GetInputCount());
        if (m_LayerOutputs.size() != count)
        {
            DestroyLayerOutputs();
            for (size_t i = 0; i < count; ++i)
                m_LayerOutputs.push_back(
                    CreateEvaluationOutput(constant.m_ValueArrayConstant, constant.m_GenericRootMotion,
                                           constant.m_Humanoid, constant.m_SkipSecondPose, m_Allocator));
        }
        // Runs for reused outputs as well as new ones, so the first evaluation after binding sees
        // the default values as its previous values.
        for (size_t i = 0; i < m_LayerOutputs.size(); ++i)
            if (m_LayerOutputs[i] != nullptr && constant.m_DefaultValues != nullptr)
                ValueArrayCopy(constant.m_DefaultValues, m_LayerOutputs[i]->m_Values);
    }
    m_MemoryBound = true;
}

void AnimationLayerMixerPlayable::Destroy()
{
    if (m_MemoryBound)
        DestroyLayerOutputs();
    AnimationPlayable::Destroy();
}

void AnimationLayerMixerPlayable::CollectEventRequests(std::vector<ClipEventRequest>& requests, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        // Weights multiply down the tree: a layer at 0.5 under an incoming weight of 0.4 asks for
        // its events at 0.2. A product that is not above 0 drops the whole branch.
        const float w = weight * GetInputWeight(this, i);
        if (!(w > 0.0f))
            continue;
        if (AnimationPlayable* input = FindAnimationInput(this, i))
            input->CollectEventRequests(requests, w);
    }
}

void AnimationLayerMixerPlayable::Evaluate(const AnimatorEvaluationConstant& constant,
                                           const PlayableEvaluationInput& input,
                                           PlayableEvaluationOutput& output)
{
    EvaluationOutput& r = *output.m_Output;
    const bool root = constant.m_GenericRootMotion;
    const bool human = constant.m_Humanoid;
    // Kept outputs are indexed by port, so they are used only while their number matches the input
    // count; if ports were added since binding, evaluation falls back to the scratch output.
    const bool keep = m_KeepLayerOutputs && m_LayerOutputs.size() == size_t(GetInputCount());
    // Points at layer 0's kept values and is not a snapshot. Layer 0 starts from what the last
    // evaluation left there, while later layers see what layer 0 has written in this one.
    const ValueArray* previous = keep && !m_LayerOutputs.empty() && m_LayerOutputs[0] != nullptr
                                     ? m_LayerOutputs[0]->m_Values
                                     : nullptr;
    auto infoAt = [this](int32_t i) -> const LayerInfo&
    {
        // Static because the lambda returns a reference, which has to outlive the call.
        static const LayerInfo none;
        const LayerInfo* info = GetLayerInfo(i);
        return info != nullptr ? *info : none;
    };
    auto layerInput = [&](const LayerInfo& info)
    {
        PlayableEvaluationInput li;
        li.m_AvatarInput = input.m_AvatarInput;
        li.m_Additive = info.m_Additive != 0;
        // A layer's own human mask replaces the incoming one; the two are not combined.
        li.m_HumanPoseMask = info.m_HumanMask != nullptr ? info.m_HumanMask : input.m_HumanPoseMask;
        li.m_PreviousValues = previous;
        return li;
    };

    // One layer is the result as it stands: its weight is not used.
    if (GetInputCount() == 1)
    {
        const LayerInfo& info = infoAt(0);
        const PlayableEvaluationInput li = layerInput(info);
        if (AnimationPlayable* playable = FindAnimationInput(this, 0))
            playable->Evaluate(constant, li, output);
        if (info.m_ValueMask != nullptr)
            AndValueArrayMask(r.m_ValuesMask, info.m_ValueMask);
        if (human && r.m_HumanPose != nullptr)
            ApplyHumanPoseMask(r.m_HumanPose, MaskOf(li.m_HumanPoseMask));
        // The lone layer wrote directly into the caller's output, so its result is copied back to
        // serve as the previous values next time.
        if (keep && m_LayerOutputs[0] != nullptr)
            CopyEvaluationOutput(r, *m_LayerOutputs[0], root, human, MaskOf(li.m_HumanPoseMask));
        return;
    }

    // Here a set mask entry means "not yet written"; it is turned round at the end.
    SetValueArrayMask(r.m_ValuesMask, true);
    ResetMotionAndPoses(r, root, human);
    memory::Allocator& temporary = TemporaryOf(constant, m_Allocator);
    EvaluationOutput* scratch = nullptr;
    if (!keep)
    {
        scratch = CreateEvaluationOutput(constant.m_ValueArrayConstant, root, human,
                                         constant.m_SkipSecondPose, temporary);
        if (scratch == nullptr)
        {
            // The mask is still all set, meaning nothing written; inverting it gives the caller an
            // all-clear mask in the usual sense.
            InvertValueArrayMask(r.m_ValuesMask);
            return;
        }
    }

    const HumanConstant* description = constant.m_Avatar != nullptr ? constant.m_Avatar->m_Human : nullptr;
    // Ports are applied in ascending order, each onto the result of those before it, so changing
    // the port order changes the outcome.
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float w = GetInputWeight(this, i);
        if (!(w > 0.0f))
            continue;
        AnimationPlayable* playable = FindAnimationInput(this, i);
        EvaluationOutput* layerOutput = keep ? m_LayerOutputs[size_t(i)] : scratch;
        if (playable == nullptr || layerOutput == nullptr)
            continue;
        const LayerInfo& info = infoAt(i);
        const PlayableEvaluationInput li = layerInput(info);
        PlayableEvaluationOutput layer{layerOutput, false};
        playable->Evaluate(constant, li, layer);
        output.m_FootIK = output.m_FootIK || layer.m_FootIK;
        // Has to come before the blend, so that values outside the layer's mask count as not
        // written by this layer.
        if (info.m_ValueMask != nullptr)
            AndValueArrayMask(layerOutput->m_ValuesMask, info.m_ValueMask);
        ValueArrayLayerBlend(constant.m_DefaultValues, layerOutput->m_Values, layerOutput->m_ValuesMask,
                             li.m_Additive, r.m_Values, r.m_ValuesMask, w);
        const HumanPoseMask& layerMask = MaskOf(li.m_HumanPoseMask);
        // Additive layers leave the motion output alone. For the others, root motion is blended
        // only if the layer's m_RootMotion is set too.
        if ((root || human) && !li.m_Additive && r.m_MotionOutput != nullptr &&
            layerOutput->m_MotionOutput != nullptr)
            MotionOutputBlendLayer(*r.m_MotionOutput, *layerOutput->m_MotionOutput,
                                   root && info.m_RootMotion != 0, human, layerMask, w);
        if (human)
        {
            // A hand's finger values are blended only for an avatar that has that hand.
            HumanPoseMask mask = layerMask;
            // Bit numbers run across the whole mask and word1 starts at 32, hence the subtraction.
            // Only the local copy changes; without a human description both hands are dropped.
            if (description == nullptr || !description->m_HasLeftHand)
                mask.word1 &= ~(1u << (kMaskLeftHandBit - 32));
            if (description == nullptr || !description->m_HasRightHand)
                mask.word1 &= ~(1u << (kMaskRightHandBit - 32));
            auto blend = li.m_Additive ? AddHumanPoseWeighted : BlendHumanPose;
            if (r.m_HumanPose != nullptr && layerOutput->m_HumanPose != nullptr)
                blend(r.m_HumanPose, layerOutput->m_HumanPose, mask, w);
            // The base pose is blended only when the layer's mask includes the root, unlike the
            // main pose, which is blended under whatever the mask holds.
            if (r.m_HumanPoseBase != nullptr && layerOutput->m_HumanPoseBase != nullptr &&
                mask.Test(kMaskRootBit))
                blend(r.m_HumanPoseBase, layerOutput->m_HumanPoseBase, mask, w);
        }
    }

    DestroyEvaluationOutput(scratch, temporary);
    // Now set where some layer wrote.
    InvertValueArrayMask(r.m_ValuesMask);
}

// --- Pose ----------------------------------------------------------------------------------------------

AnimationPosePlayable::~AnimationPosePlayable()
{
    DestroyPose();
}

void AnimationPosePlayable::DestroyPose()
{
    DestroyEvaluationOutput(m_Pose, m_Allocator);
    // Cleared so that a later call, such as the destructor's after Destroy, does not free the pose
    // twice.
    m_Pose = nullptr;
}

void AnimationPosePlayable::BindMemory(const AnimatorEvaluationConstant& constant)
{
    if (!m_MemoryBound)
    {
        // The flags are remembered with the allocation, so a later capture copies exactly the
        // parts the pose was created with.
        m_Root = constant.m_GenericRootMotion;
        m_Human = constant.m_Humanoid;
        m_Pose = CreateEvaluationOutput(constant.m_ValueArrayConstant, m_Root, m_Human,
                                        constant.m_SkipSecondPose, m_Allocator);
    }
    m_MemoryBound = true;
}

void AnimationPosePlayable::Destroy()
{
    if (m_MemoryBound)
        DestroyPose();
    AnimationPlayable::Destroy();
}

void AnimationPosePlayable::Evaluate(const AnimatorEvaluationConstant& constant,
                                     const PlayableEvaluationInput& input, PlayableEvaluationOutput& output)
{
    // Without a stored pose the output is left untouched. The input's human mask is applied here,
    // at playback.
    if (m_Pose != nullptr && output.m_Output != nullptr)
        CopyEvaluationOutput(*m_Pose, *output.m_Output, constant.m_GenericRootMotion, constant.m_Humanoid,
                             MaskOf(input.m_HumanPoseMask));
}

void AnimationPosePlayable::SetEvaluationContext(const AnimatorEvaluationConstant& constant, void* extra)
{
    // The untyped pointer must be null or an EvaluationOutput, as the cast cannot check it.
    const EvaluationOutput* source = static_cast<const EvaluationOutput*>(extra);
    // A request stays pending until both a source and a bound pose exist, and is then served once.
    // The full mask stores the whole pose, leaving any masking to Evaluate.
    if (m_CaptureRequested && source != nullptr && m_Pose != nullptr)
    {
        CopyEvaluationOutput(*source, *m_Pose, m_Root, m_Human, FullMask());
        m_CaptureRequested = false;
    }
    AnimationPlayable::SetEvaluationContext(constant, extra);
}
