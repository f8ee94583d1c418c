#pragma once
// The clip playable: one animation clip played at its own time. It keeps the time and the previous time
// of the last advancing frame, binds to its clip's entry in the animator's clip set, samples the clip into
// values (with root motion, humanoid poses, additive and loop-blended values) and asks for the clip's
// animation events between its two times. The animator's state machine drives it through the state
// parameters it carries.
#include "engine/animation/playables/AnimationPlayable.h"
#include "engine/scripting/api/animation/Animator.h"

#include <cstdint>
#include <vector>

namespace kinemor
{
struct ClipMemory;
}
namespace Torvo
{
class Component;
}
struct ClipMuscleConstant;

// Event flags of a clip playable.
enum ClipEventFlags : int32_t
{
    kClipEventIncludeStart = 1 << 0,
    kClipEventClampToTransitionEnd = 1 << 1,
    kClipEventNewFrame = 1 << 7,
};

// The transition a clip playable plays under, as the state machine records it.
struct ClipTransitionRecord
{
    float m_Start = 0.0f;
    float m_Duration = 0.0f;
    bool m_DurationInSeconds = false;
};

// A request for the events of one clip between two clip times. The clip is named by its instance ID as
// well: it may be unloaded between collecting and dispatching, so dispatch looks it up again.
struct ClipEventRequest
{
    AnimationClip* m_Clip = nullptr;
    float m_ToTime = 0.0f;
    float m_FromTime = 0.0f;
    TorvoEngine::AnimatorStateInfo m_StateInfo = {};
    TorvoEngine::AnimatorClipInfo m_ClipInfo = {};
    float m_Speed = 0.0f;
};

// Looks the request's clip up again by its instance ID; false (and the clip cleared) when it is gone.
bool ResolveClipEventRequest(ClipEventRequest& request);
// Fires the events of every request whose clip still exists to the component's scripts; the others are
// dropped. Returns how many requests were fired.
uint32_t DispatchClipEventRequests(std::vector<ClipEventRequest>& requests, Torvo::Component* component);

// Takes the motion out of the chain from the avatar's root to its root-motion node: each of the values
// (the current ones, and with `loopBlend` the start and stop ones, with the motion's current, start and
// stop transforms) is rewritten so that the chain keeps its placement under a root standing at the motion
// transform, and the root itself gets the identity. `local` and `global` are poses of the avatar skeleton.
void ComputeRootNodeTransforms(const kinemor::AvatarConstant& avatar,
                               const kinemor::SkeletonNodeValues* table, const kinemor::MotionOutput& motion,
                               kinemor::ValueArray& values, kinemor::ValueArray* start,
                               kinemor::ValueArray* stop, bool loopBlend, kinemor::SkeletonPose& local,
                               kinemor::SkeletonPose& global);

constexpr const char* kClipPlayableDurationWarning =
    "Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip";

class AnimationClipPlayable final : public AnimationPlayable
{
public:
    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    AnimationClipPlayable* AsClipPlayable() override { return this; }

    const char* GetScriptClassName() const override { return "AnimationClipPlayable"; }

    void SetClip(AnimationClip* clip) override;
    AnimationClip* GetClip() const override { return m_Clip; }
    kinemor::ClipStateParameters* GetClipStateParameters() override { return &m_StateParameters; }
    // Takes what the state machine last wrote into the state parameters: times, speed, mirror, cycle
    // offset, write defaults, foot IK and the state information of event requests.
    void ApplyStateParameters();

    void SetDuration(double duration) override;
    void SetTime(double time) override;
    double GetTime() const override { return double(m_Time); }
    double GetPreviousTime() const { return double(m_PreviousTime); }
    void PrepareFrame(const FrameData& frame) override;
    void Destroy() override;
    void ReleaseMemory() override;

    void BindMemory(const AnimatorEvaluationConstant& constant) override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const PlayableEvaluationInput& input,
                  PlayableEvaluationOutput& output) override;
    void CollectClips(std::vector<AnimationClip*>& clips) override;
    // Links the clip's dependents with the list, so the list's owner hears when the clip changes.
    void AddControllerDependencies(DependentList& dependencies) override;
    void CollectEventRequests(std::vector<ClipEventRequest>& requests, float weight) override;
    void SetEventFlags(int32_t flags) override { m_EventFlags = flags; }

    int32_t GetEventFlags() const { return m_EventFlags; }
    int32_t GetEventState() const { return m_EventState; }
    void SetEventState(int32_t state) { m_EventState = state; }
    void SetEvaluationSpeed(float speed) { m_EvaluationSpeed = speed; }
    float GetEvaluationSpeed() const { return m_EvaluationSpeed; }
    void SetTimeSpeed(float speed) { m_TimeSpeed = speed; }
    void SetCycleOffset(float offset) { m_CycleOffset = offset; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetWriteDefaultValues(bool write) { m_WriteDefaultValues = write; }
    void SetFootIK(bool footIK) { m_FootIK = footIK; }
    void SetTransition(const ClipTransitionRecord* transition) { m_Transition = transition; }
    void SetStateInfo(const TorvoEngine::AnimatorStateInfo& info) { m_StateInfo = info; }
    const ClipMuscleConstant* GetClipConstant() const { return m_ClipConstant; }

private:
    const ClipMuscleConstant* m_ClipConstant = nullptr;
    const AnimationSetClip* m_ClipBinding = nullptr;
    kinemor::ClipMemory* m_ClipMemory = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_EvaluationSpeed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;
    bool m_WriteDefaultValues = true;
    int32_t m_EventState = 0;
    int32_t m_EventFlags = kClipEventNewFrame;
    const ClipTransitionRecord* m_Transition = nullptr;
    TorvoEngine::AnimatorStateInfo m_StateInfo = {};
    AnimationClip* m_Clip = nullptr;
    float m_TimeSpeed = 1.0f;
    bool m_FootIK = true;
    uint32_t m_LastFrame = 0;
    kinemor::ClipStateParameters m_StateParameters;
};
