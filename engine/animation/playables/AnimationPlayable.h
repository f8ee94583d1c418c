#pragma once
// The playables that produce animation values: the base of the family with the operations the animator
// drives a tree through (bind evaluation memory, evaluate, collect clips and event requests, release), the
// records handed through them, and the rule by which an operation reaches the animation inputs of a
// playable past any plain playables in between.
#include "engine/animation/kinemor/ClipValues.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/kinemor/Workspace.h"

#include <cstdint>
#include <vector>

class Animator;
class AnimatorControllerPlayable;
class AnimationClipPlayable;
class AnimationLayerMixerPlayable;
class DependentList;
struct AnimationSetClip;
struct ClipEventRequest;

namespace kinemor
{
struct AvatarConstant;
}

// What the animation playables of one animator read while binding and evaluating.
struct AnimatorEvaluationConstant
{
    const kinemor::ValueArrayConstant* m_ValueArrayConstant = nullptr;
    const kinemor::ValueArray* m_DefaultValues = nullptr;
    const kinemor::AvatarConstant* m_Avatar = nullptr;
    const kinemor::SkeletonNodeValues* m_SkeletonNodeValues = nullptr;
    const AnimationSetClip* m_ClipEntries = nullptr;
    uint32_t m_ClipEntryCount = 0;
    int32_t m_GravityWeightIndex = -1;
    uint32_t m_ObjectReferenceStride = 4;
    bool m_UseUsedCurveCounts = false;
    bool m_GenericRootMotion = false;
    bool m_Humanoid = false;
    bool m_SkipSecondPose = false;
    // Where evaluation memory of one evaluation comes from; safe from worker jobs.
    kinemor::memory::Allocator* m_Temporary = nullptr;
};

struct PlayableEvaluationInput
{
    const kinemor::AvatarInput* m_AvatarInput = nullptr;
    bool m_Additive = false;
    const kinemor::HumanPoseMask* m_HumanPoseMask = nullptr;
    // What a state that does not write default values leaves in place; null for none.
    const kinemor::ValueArray* m_PreviousValues = nullptr;
};

struct PlayableEvaluationOutput
{
    kinemor::EvaluationOutput* m_Output = nullptr;
    // ORed with the foot IK of every clip evaluated into this output.
    bool m_FootIK = false;
};

constexpr int32_t kAnimationPlayableKind = 0;

class AnimationPlayable : public kinemor::StateMachinePlayable
{
public:
    AnimationPlayable();

    AnimationPlayable* AsAnimationPlayable() override { return this; }
    virtual AnimatorControllerPlayable* AsControllerPlayable() { return nullptr; }
    virtual AnimationClipPlayable* AsClipPlayable() { return nullptr; }
    virtual AnimationLayerMixerPlayable* AsLayerMixerPlayable() { return nullptr; }
    void Destroy() override;
    bool SetInput(Playable* source, int32_t index) override;

    virtual void BindMemory(const AnimatorEvaluationConstant& constant);
    virtual void Evaluate(const AnimatorEvaluationConstant&, const PlayableEvaluationInput&,
                          PlayableEvaluationOutput&)
    {
    }
    virtual const char* GetTypeName() const { return "AnimationPlayable"; }
    // The name of the playable's own managed class (in the director's namespace).
    virtual const char* GetScriptClassName() const { return "AnimationPlayable"; }
    bool IsScriptClassNameCompatible(const char* className) const;
    // The managed class of that name when the script image has it, else the base "Playable".
    ScriptingClassPtr GetScriptClass() const override;
    // GetScriptClass, or a class of the director's namespace whose name is the playable's own or
    // "AnimationPlayable".
    bool IsScriptClassCompatible(ScriptingClassPtr klass) const override;
    virtual void CollectClips(std::vector<AnimationClip*>& clips);
    virtual void SetEvaluationContext(const AnimatorEvaluationConstant& constant, void* extra);
    virtual void CollectEventRequests(std::vector<ClipEventRequest>& requests, float weight);
    virtual void CollectControllerPlayables(std::vector<AnimationPlayable*>& playables);
    virtual void InitStateMachineBehaviours(Animator* animator);
    virtual void ReleaseStateMachineBehaviours();
    virtual void ReleaseMemory();
    // Links the assets the tree plays with the dependency list, both ways.
    virtual void AddControllerDependencies(DependentList& dependencies);
    virtual bool HasChangedInputs() const;
    virtual void SetEventFlags(int32_t) {}
    // Deletes every input reached, then this playable.
    virtual void DeleteTree(kinemor::memory::Allocator& allocator);
    virtual void DeleteSelf(kinemor::memory::Allocator& allocator);

    bool IsMemoryBound() const { return m_MemoryBound; }
    void ClearInputsChanged() { m_InputsChanged = false; }
    kinemor::memory::KinemorAllocator& GetAllocator() { return m_Allocator; }

protected:
    bool m_InputsChanged = false;
    kinemor::memory::KinemorAllocator m_Allocator{kMemAnimation};
    bool m_MemoryBound = false;
};

// The animation input reached through port `index`: past sources of a non-zero kind by their port 0;
// null for an empty port, a dead end or a port that does not exist.
AnimationPlayable* FindAnimationInput(const Playable* playable, int32_t index);
// BindMemory on the playable, then on every input reached, recursively.
void BindTree(AnimationPlayable* playable, const AnimatorEvaluationConstant& constant);
// Destroy on every input reached (recursively), then on the playable.
void DestroyTree(AnimationPlayable* playable);
