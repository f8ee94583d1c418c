#pragma once
// The animation playables that combine the results of other animation playables: the mixer blends its
// inputs by their port weights, the layer mixer stacks its inputs as override or additive layers under
// per-layer masks, and the pose playable replays a pose captured from a layer's earlier result.
#include "engine/animation/playables/AnimationPlayable.h"
#include "engine/core/utilities/DynamicArray.h"

#include <cstdint>

// How one input of a layer mixer is applied. New entries are all zero.
struct LayerInfo
{
    // When 0 the layer adds no generic root motion.
    uint8_t m_RootMotion = 0;
    // The layer adds to the layers below instead of overriding them.
    uint8_t m_Additive = 0;
    // The values the layer writes; null for all.
    const kinemor::ValueArrayMask* m_ValueMask = nullptr;
    // The parts of the human pose the layer writes; null for the evaluation input's.
    const kinemor::HumanPoseMask* m_HumanMask = nullptr;
};

class AnimationMixerPlayable final : public AnimationPlayable
{
public:
    const char* GetScriptClassName() const override { return "AnimationMixerPlayable"; }
    void Evaluate(const AnimatorEvaluationConstant& constant, const PlayableEvaluationInput& input,
                  PlayableEvaluationOutput& output) override;
};

class AnimationLayerMixerPlayable final : public AnimationPlayable
{
public:
    ~AnimationLayerMixerPlayable() override;

    AnimationLayerMixerPlayable* AsLayerMixerPlayable() override { return this; }

    const char* GetScriptClassName() const override { return "AnimationLayerMixerPlayable"; }
    // Keeps one layer info per input port.
    bool SetInput(Playable* source, int32_t index) override;
    void BindMemory(const AnimatorEvaluationConstant& constant) override;
    void Destroy() override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const PlayableEvaluationInput& input,
                  PlayableEvaluationOutput& output) override;
    void CollectEventRequests(std::vector<ClipEventRequest>& requests, float weight) override;

    // The info of layer `index`; null past the input count.
    const LayerInfo* GetLayerInfo(int32_t index) const;
    LayerInfo* GetLayerInfo(int32_t index);
    uint32_t GetLayerOutputCount() const { return uint32_t(m_LayerOutputs.size()); }
    // The last result of layer `index`, kept between evaluations; null when not bound.
    kinemor::EvaluationOutput* GetLayerOutput(int32_t index) const;
    void SetKeepLayerOutputs(bool keep) { m_KeepLayerOutputs = keep; }

private:
    void DestroyLayerOutputs();

    dynamic_array<kinemor::EvaluationOutput*> m_LayerOutputs{kMemDynamicArray};
    dynamic_array<LayerInfo> m_LayerInfos{kMemDynamicArray};
    bool m_KeepLayerOutputs = true;
};

class AnimationPosePlayable final : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;

    void BindMemory(const AnimatorEvaluationConstant& constant) override;
    void Destroy() override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const PlayableEvaluationInput& input,
                  PlayableEvaluationOutput& output) override;
    // With a capture requested and `extra` an output set, that set becomes the pose.
    void SetEvaluationContext(const AnimatorEvaluationConstant& constant, void* extra) override;

    void RequestCapture() { m_CaptureRequested = true; }
    bool IsCaptureRequested() const { return m_CaptureRequested; }
    const kinemor::EvaluationOutput* GetPose() const { return m_Pose; }

private:
    void DestroyPose();

    kinemor::EvaluationOutput* m_Pose = nullptr;
    bool m_CaptureRequested = false;
    // The root-motion and humanoid flags the pose was made with.
    bool m_Root = false;
    bool m_Human = false;
};
