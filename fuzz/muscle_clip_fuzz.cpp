// Reads arbitrary bytes as a muscle-clip blob, then samples its curves. The first byte picks the reader
// (streamed, byte-swapped streamed, or by the blob's type tree, plain or swapped); the rest is the blob.
// Sampling runs at five times, forward, the same time again and back, and single curves by index, all of
// which must stay inside the blob's arrays. The clip then gets bindings made from the input's bytes (of
// every kind, their float counts not necessarily matching the curves), an animation set is built over it,
// and it is evaluated at three times: values through the set's index tables, start, stop and reference
// values, generic root motion and the humanoid evaluation with a target and mirroring; then a clip playable
// of it is bound to the set and evaluated at three times, and clip playables of it under a mixer, a layer
// mixer and a pose playable too.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/ClipMotion.h"
#include "engine/animation/kinemor/ClipSampling.h"
#include "engine/animation/kinemor/ClipValues.h"
#include "engine/animation/kinemor/HumanClip.h"
#include "engine/animation/kinemor/Workspace.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/playables/AnimationMixerPlayables.h"
#include "engine/objects/DestroyObject.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;
// The curve counts are the file's own and bound no array of it: sampling memory is made only for clips
// whose counts a playable could reasonably hold.
constexpr uint64_t kMaxSampledCurves = 1u << 16;
TypeTree* g_tree = nullptr;

// Binding i of the clip, of a kind picked by an input byte.
GenericBinding FuzzedBinding(uint8_t byte, uint32_t i)
{
    GenericBinding binding;
    binding.path = byte % 5;
    binding.attribute = i;
    switch (byte % 7)
    {
    case 0: binding.classID = kTransformClassID; binding.attribute = 1; break;
    case 1: binding.classID = kTransformClassID; binding.attribute = 2; break;
    case 2: binding.classID = kTransformClassID; binding.attribute = 4; binding.customType = uint8_t(10 + byte % 8); break;
    case 3: binding.classID = kTransformClassID; binding.attribute = 3; break;
    case 4: binding.classID = kAnimatorClassID; binding.customType = kMuscleBindingType; break;
    case 5: binding.classID = kScriptComponentClassID; binding.isPPtrCurve = 1; break;
    default: binding.classID = kScriptComponentClassID; break;
    }
    return binding;
}

// A clip playable of the clip bound to the set and evaluated at three times, additive, looping back,
// with root motion or as a humanoid as the input's first byte picks, then asked for its event requests.
void EvaluateClipPlayable(AnimationClip& clip, const AnimationSet& set, uint8_t flags,
                          kinemor::memory::KinemorAllocator& heap)
{
    const bool root = (flags & 16) != 0;
    const bool human = (flags & 32) != 0;
    kinemor::EvaluationOutput* output =
        kinemor::CreateEvaluationOutput(set.m_DynamicFullValuesConstant, root, human, false, heap);
    kinemor::ValueArray* defaults = kinemor::CreateValueArray(set.m_DynamicFullValuesConstant, heap);
    if (output != nullptr && defaults != nullptr)
    {
        AnimatorEvaluationConstant constant;
        constant.m_ValueArrayConstant = set.m_DynamicFullValuesConstant;
        constant.m_DefaultValues = defaults;
        constant.m_ClipEntries = set.m_ClipConstant;
        constant.m_ClipEntryCount = set.m_ClipCount;
        constant.m_GravityWeightIndex = set.m_GravityWeightIndex;
        constant.m_ObjectReferenceStride = set.m_IntegerRemapStride;
        constant.m_UseUsedCurveCounts = true;
        constant.m_GenericRootMotion = root && !human;
        constant.m_Humanoid = human;
        constant.m_Temporary = &heap;
        kinemor::AvatarInput avatar;
        avatar.m_TargetIndex = int32_t(flags % 9) - 2;
        PlayableEvaluationInput input;
        input.m_AvatarInput = &avatar;
        input.m_Additive = (flags & 64) != 0;
        PlayableEvaluationOutput result;
        result.m_Output = output;
        AnimationClipPlayable playable;
        playable.SetClip(&clip);
        playable.SetWriteDefaultValues((flags & 128) == 0);
        playable.SetMirror((flags & 8) != 0);
        BindTree(&playable, constant);
        std::vector<ClipEventRequest> requests;
        for (double time : {0.25, 3.5, -0.75})
        {
            playable.SetTime(time);
            playable.Evaluate(constant, input, result);
            playable.SetEventState(1);
            playable.CollectEventRequests(requests, 1.0f);
        }
        DestroyTree(&playable);

        // Two playables of the clip at other times under a mixer, that mixer and a third playable as the
        // layers of a layer mixer (the upper one additive under a mask), the first layer's result captured
        // by a pose playable.
        AnimationClipPlayable a, b, c;
        AnimationMixerPlayable mixer;
        AnimationLayerMixerPlayable layers;
        AnimationPosePlayable pose;
        for (AnimationClipPlayable* p : {&a, &b, &c})
            p->SetClip(&clip);
        Connect(&a, &mixer, 0, -1);
        Connect(&b, &mixer, 0, -1);
        Connect(&mixer, &layers, 0, -1);
        Connect(&c, &layers, 0, -1);
        SetInputWeight(&mixer, 0, float(flags & 3) * 0.25f);
        SetInputWeight(&mixer, 1, 0.5f);
        SetInputWeight(&layers, 1, float(flags & 7) * 0.2f);
        kinemor::ValueArrayMask* mask = kinemor::CreateValueArrayMask(set.m_DynamicFullValuesConstant, heap);
        if (mask != nullptr)
        {
            kinemor::SetValueArrayMask(mask, (flags & 1) != 0);
            layers.GetLayerInfo(1)->m_ValueMask = mask;
        }
        layers.GetLayerInfo(1)->m_Additive = (flags & 4) != 0;
        layers.GetLayerInfo(0)->m_RootMotion = 1;
        BindTree(&layers, constant);
        BindTree(&pose, constant);
        for (double time : {0.5, -2.25, 7.0})
        {
            a.SetTime(time);
            b.SetTime(time * 0.5);
            c.SetTime(-time);
            layers.Evaluate(constant, input, result);
            mixer.Evaluate(constant, input, result);
            pose.RequestCapture();
            pose.SetEvaluationContext(constant, layers.GetLayerOutput(0));
            pose.Evaluate(constant, input, result);
            layers.CollectEventRequests(requests, 1.0f);
        }
        DestroyTree(&pose);
        DestroyTree(&layers);
        kinemor::DestroyValueArrayMask(mask, heap);
    }
    kinemor::DestroyValueArray(defaults, heap);
    kinemor::DestroyEvaluationOutput(output, heap);
}

// Builds the animation set of the clip and evaluates it at three times.
void EvaluateThroughAnAnimationSet(AnimationClip& clip, const uint8_t* data, size_t size, uint32_t curveCount)
{
    dynamic_array<GenericBinding>& bindings = clip.GetBindingConstant().genericBindings;
    for (uint32_t i = 0; i < curveCount && i < 256; ++i)
        bindings.push_back(FuzzedBinding(data[i % size], i));
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>::FromInstanceID(7));
    kinemor::memory::KinemorAllocator heap(kMemAnimation);
    AnimationClip* clips[] = {&clip};
    AnimationSetBindings* set = CreateAnimationSetBindings(clips, 1, 1, nullptr, heap);
    if (set == nullptr)
        return;
    const AnimationSetClip& entry = set->animationSet->m_ClipConstant[0];
    const ClipMuscleConstant& muscle = *clip.GetMuscleClip();
    const kinemor::Clip& curves = *muscle.m_Clip.Get();
    const kinemor::ValueArrayConstant* constant = set->animationSet->m_DynamicFullValuesConstant;
    kinemor::ClipMemory* memory = kinemor::CreateClipMemory(curves, entry.m_UsedCurveCount, heap);
    kinemor::ClipOutput* output = kinemor::CreateClipOutput(curves, heap);
    kinemor::ValueArray* defaults = kinemor::CreateValueArray(constant, heap);
    kinemor::ValueArray* values = kinemor::CreateValueArray(constant, heap);
    kinemor::ValueArray* stop = kinemor::CreateValueArray(constant, heap);
    kinemor::ValueArray* reference = kinemor::CreateValueArray(constant, heap);
    kinemor::ValueArrayMask* mask = kinemor::CreateValueArrayMask(constant, heap);
    if (memory != nullptr && output != nullptr && defaults != nullptr && values != nullptr && stop != nullptr &&
        reference != nullptr && mask != nullptr)
    {
        kinemor::ClipPlaybackInput input;
        kinemor::MotionOutput motion;
        alignas(16) unsigned char poseStorage[sizeof(kinemor::HumanPose)];
        kinemor::HumanPose* pose = kinemor::InitHumanPose(poseStorage);
        for (float time : {0.25f, 1.5f, -0.75f})
        {
            input.m_PreviousNormalizedTime = input.m_NormalizedTime;
            input.m_NormalizedTime = time;
            const float clipTime = kinemor::ComputeClipTime(muscle, input, time).m_Time;
            kinemor::SampleClipCurves(curves, clipTime, *memory, *output);
            kinemor::WriteClipValues(*defaults, entry, output->m_Values, set->animationSet->m_IntegerRemapStride,
                                     *values, *mask, true);
            kinemor::ComputeGenericRootMotion(muscle, input, motion, *memory);
            kinemor::SamplePreviousHumanTransforms(muscle, input, motion, *memory);
            input.m_TargetIndex = int32_t(data[0] % 7) - 1;
            input.m_TargetNormalizedTime = time + 0.5f;
            input.m_Mirror = (data[0] & 8) != 0;
            // The output holds a value for every curve of the clip.
            kinemor::EvaluateHumanClip(muscle, input, output->m_Values, ClipCurveCount(muscle), motion, *pose,
                                       *memory);
        }
        kinemor::ClipStartStopReferenceValues(muscle, entry, *mask, *values, *stop, *reference);
        EvaluateClipPlayable(clip, *set->animationSet, data[0], heap);
    }
    kinemor::DestroyValueArrayMask(mask, heap);
    kinemor::DestroyValueArray(reference, heap);
    kinemor::DestroyValueArray(stop, heap);
    kinemor::DestroyValueArray(values, heap);
    kinemor::DestroyValueArray(defaults, heap);
    kinemor::DestroyClipOutput(output, heap);
    kinemor::DestroyClipMemory(memory, heap);
    DestroyAnimationSetBindings(set, heap);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterAnimationClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    ClipMuscleConstant muscle;
    g_tree = new TypeTree();
    GenerateTypeTree(muscle, "ClipMuscleConstant", *g_tree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    AnimationClip* owner = CreateObjectOfClass<AnimationClip>();
    kinemor::memory::ChainedAllocator& blob = owner->GetClipAllocator();
    ClipMuscleConstant* muscle = new (blob.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant();
    owner->SetMuscleClip(muscle, sizeof(ClipMuscleConstant));
    fuzz::ReadByMode(mode, bytes, *g_tree, static_cast<kinemor::memory::Allocator*>(&blob),
                     [&](auto& reader)
                     {
                         if constexpr (std::is_same_v<std::decay_t<decltype(reader)>, SafeBinaryReader>)
                             TransferRootSafeRead(*muscle, "ClipMuscleConstant", reader);
                         else
                             muscle->Transfer(reader);
                     });
    const kinemor::Clip* clip = muscle->m_Clip.Get();
    if (clip == nullptr || kinemor::ClipTotalCurveCount(*clip) > kMaxSampledCurves)
    {
        DestroyObject(owner);
        return 0;
    }
    kinemor::memory::KinemorAllocator heap(kMemAnimation);
    const uint32_t count = ClipCurveCount(*muscle);
    kinemor::ClipMemory* memory = kinemor::CreateClipMemory(*clip, count, heap);
    kinemor::ClipOutput* output = kinemor::CreateClipOutput(*clip, heap);
    if (memory != nullptr && output != nullptr)
    {
        const float start = muscle->m_StartTime;
        const float stop = muscle->m_StopTime;
        for (float time : {start, start + (stop - start) * 0.5f, stop, stop, start - 1.0f})
            kinemor::SampleClipCurves(*clip, time, *memory, *output);
        for (uint32_t i = 0; i < count && i < 64; ++i)
            kinemor::SampleClipCurve(*clip, stop - static_cast<float>(i), *memory, i);
        for (int slot = 0; slot < kMuscleValueCount; ++slot)
            muscle->CurveIndexOfValue(slot);
    }
    kinemor::DestroyClipMemory(memory, heap);
    kinemor::DestroyClipOutput(output, heap);
    EvaluateThroughAnAnimationSet(*owner, data, size, count);
    DestroyObject(owner);
    return 0;
}
