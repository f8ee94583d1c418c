#pragma once
// The playable that plays one animator controller: it owns the controller's run-time memory, builds an
// inner tree of animation playables mirroring the controller's layers (a layer mixer over one mixer per
// layer, each over two state mixers and an interruption pose), advances the state machines each frame,
// writes curve-driven parameters back after evaluation, and answers the parameter, layer, state and clip
// queries of the animator's scripts. It keeps the per-animator copies of the controller's state machine
// behaviours.
#include "engine/animation/playables/AnimationPlayable.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/DependentList.h"
#include "engine/objects/PPtr.h"
#include "engine/scripting/api/animation/Animator.h"

#include <cstdint>
#include <vector>

class RuntimeAnimatorController;
class AnimationLayerMixerPlayable;
struct StateMachineBehaviourVectorDescription;

// Bits of the status a parameter access returns.
enum AnimatorParameterStatus : uint32_t
{
    kParameterDone = 1,
    kParameterTypeMismatch = 2,
    kParameterMissing = 4,
    kParameterInvalidPlayable = 8,
    kParameterCurveDriven = 16,
    kParameterNoControllerPlayable = 64,
};

using TorvoEngine::AnimatorClipInfo;
using TorvoEngine::AnimatorStateInfo;

// Which state of a layer a state query asks about.
enum AnimatorStateWhich : int32_t
{
    kCurrentState = 0,
    kNextState = 1,
    kExitState = 2,
};

constexpr const char* kInvalidLayerIndexWarning = "Invalid Layer Index '%d'";
constexpr const char* kInvalidControllerWarning =
    "The Animator Controller (%s) you have used is not valid. Animations will not play";

// The frame around an animator's evaluation of its root playable. Before: nothing is written yet, and with
// root motion or a humanoid avatar the motion and the poses start from rest. After: the values no playable
// wrote take the defaults, and the motion takes the avatar input's delta time, its velocities divided by
// it unless the animator blends linear velocity (both 0 when the time is 0).
void BeginAnimatorEvaluation(kinemor::EvaluationOutput& output, bool motionOrHuman);
void EndAnimatorEvaluation(const AnimatorEvaluationConstant& constant, const kinemor::AvatarInput& input,
                           kinemor::EvaluationOutput& output, bool motionOrHuman);

class AnimatorControllerPlayable final : public AnimationPlayable,
                                         public kinemor::IStateMachineBehaviourSender
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    AnimatorControllerPlayable* AsControllerPlayable() override { return this; }

    const char* GetScriptClassName() const override { return "AnimatorControllerPlayable"; }
    bool HasNoScriptCallbacks() const override;
    void PrepareFrame(const FrameData& frame) override;
    void SetPlayState(int32_t state) override { StorePlayState(state); }
    void Destroy() override;
    void Evaluate(const AnimatorEvaluationConstant& constant, const PlayableEvaluationInput& input,
                  PlayableEvaluationOutput& output) override;
    void CollectClips(std::vector<AnimationClip*>& clips) override;
    void SetEvaluationContext(const AnimatorEvaluationConstant& constant, void* extra) override;
    void CollectControllerPlayables(std::vector<AnimationPlayable*>& playables) override;
    void InitStateMachineBehaviours(Animator* animator) override;
    void ReleaseStateMachineBehaviours() override;
    void ReleaseMemory() override;
    void AddControllerDependencies(DependentList& dependencies) override;
    // The controller is not a clip: its controller is what it plays.
    AnimationClip* GetClip() const override { return nullptr; }
    void DeleteSelf(kinemor::memory::Allocator& allocator) override;

    // The state machine evaluation's sender.
    bool IsControllerAlive() override { return IsValid(); }
    bool HasStateMachineBehaviours() override { return !m_Behaviours.empty(); }
    void SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t message) override;

    // The behaviour dispatch. Calls the method of the message bit on every live, enabled behaviour
    // instance listed for the state (by the record's full path hash) and layer, in the order of the
    // controller's behaviour indices; true when one ran without a script exception. Main thread only.
    bool SendStateMessage(const AnimatorStateInfo& info, int32_t layer, uint32_t message);
    bool IsSenderValid() const { return IsValid() && m_Controller != nullptr; }
    // The due messages of `mask` for every state machine: each layer of a machine gets the messages of
    // both of its message words, sent to the states they name.
    bool SendDueStateMessages(uint32_t mask);

    void SetController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetController() const { return m_Controller; }
    // Applies the change when the controller's constant is no longer the one the memory was made from.
    void CheckControllerChange();
    // Advances the state machines by dt; the animator calls it directly for its manual updates.
    void UpdateController(float dt);
    // Sets the first-evaluation mark from 1 to 2 once an update has run.
    void MarkUpdated();
    bool IsValid() const { return m_Memory.m_ControllerMemory != nullptr; }

    uint32_t GetFloat(uint32_t id, float& value) const;
    uint32_t SetFloat(uint32_t id, float value);
    uint32_t GetInteger(uint32_t id, int32_t& value) const;
    uint32_t SetInteger(uint32_t id, int32_t value);
    uint32_t GetBool(uint32_t id, bool& value) const;
    uint32_t SetBool(uint32_t id, bool value);
    uint32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    uint32_t SetTrigger(uint32_t id) { return SetBool(id, true); }

    bool CheckLayerIndex(int32_t layer) const;
    int32_t GetLayerCount() const;
    // Whether the layer asks for an inverse-kinematics pass of its own (false outside the layers).
    bool LayerHasIKPass(int32_t layer) const;
    float GetLayerWeight(int32_t layer) const;
    bool GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;
    bool GetClipInfos(int32_t layer, bool current, std::vector<AnimatorClipInfo>& infos) const;

    bool HasBehaviours() const { return !m_Behaviours.empty(); }
    const dynamic_array<int32_t>& BehaviourList() const { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription* BehaviourDescription() const;

    const kinemor::ControllerMemory* GetControllerMemory() const { return m_Memory.m_ControllerMemory; }
    kinemor::ControllerInput* GetControllerInput() { return m_Memory.m_ControllerInput; }
    AnimationLayerMixerPlayable* GetLayerMixer() const;
    // The per-layer mixer in slot `slot` of state machine `machine`; null when none.
    Playable* GetMotionSetMixer(uint32_t machine, uint32_t slot) const;

    struct Memory
    {
        const kinemor::ControllerConstant* m_Constant = nullptr;
        kinemor::ControllerInput* m_ControllerInput = nullptr;
        kinemor::ControllerMemory* m_ControllerMemory = nullptr;
        kinemor::ControllerWorkspace* m_ControllerWorkspace = nullptr;
    };

    // Who the state machine evaluation reports behaviour messages for.
    struct MessageContext
    {
        Animator* m_Animator = nullptr;
        AnimatorControllerPlayable* m_Playable = nullptr;
        kinemor::IStateMachineBehaviourSender* m_Sender = nullptr;
    };
    const MessageContext& GetMessageContext() const { return m_MessageContext; }

private:
    // The dispatch of both forms: the state form passes (animator, state info, layer), the state machine
    // form (animator, path hash); the controller playable's script object is added for the longer forms.
    bool DispatchBehaviourMessage(uint32_t key, int32_t layer, uint32_t message,
                                  const AnimatorStateInfo* info);

    struct MotionSetEntry
    {
        Playable** m_Slots = nullptr;
        uint32_t m_SlotCount = 0;
    };

    void ApplyControllerChange();
    void FreeMemory();
    void FreeMotionSetTable();
    void RebuildInnerTree();
    template <class T> T* NewInner();
    // The parameter slot of `id` with the status of the look-up: 0 when found.
    uint32_t FindParameter(uint32_t id, bool setter, const kinemor::ValueConstant*& entry) const;
    template <class T, class Accepts, class Slots>
    uint32_t ReadParameter(uint32_t id, T& value, Accepts accepts,
                           Slots slots) const;
    template <class T, class Accepts, class Slots>
    uint32_t WriteParameter(uint32_t id, T value, Accepts accepts, Slots slots);
    const kinemor::StateMachineMemory* LayerMachineMemory(int32_t layer, uint32_t* machine) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_Memory;
    // Parenthesised: a braced label would be taken as a first element.
    dynamic_array<int32_t> m_Behaviours = dynamic_array<int32_t>(kMemDynamicArray);
    MessageContext m_MessageContext;
    MotionSetEntry* m_MotionSets = nullptr;
    uint32_t m_MotionSetCount = 0;
    // The controller's clips resolved on the main thread, for the evaluation's clip table.
    dynamic_array<AnimationClip*> m_Clips = dynamic_array<AnimationClip*>(kMemDynamicArray);
    // The timing weight of each motion set of the machine being evaluated.
    dynamic_array<float> m_MotionSetWeights = dynamic_array<float>(kMemDynamicArray);
};
