#pragma once
// Animator state machines at run time: each evaluation advances the current (and next) state, evaluates the
// states' blend trees into the weights of their clip inputs, tests any-state and state transitions under the
// interruption rules, honours a go-to-state request, follows entry and exit selectors to a state, blends the
// current and next state per motion set and rewires the playables when a transition is interrupted or ends.
// It reads the controller's constants and parameters and writes only the machine's memory, its output and
// the playables it is handed: per motion set a transition mixer of three inputs (0 the current state's
// mixer, 1 the next state's, 2 a spare pose playable); a state mixer has one input per clip slot and, last,
// a pose playable.
#include "engine/animation/director/Playable.h"
#include "engine/animation/kinemor/BlendTree.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/OffsetPtr.h"

#include <cstdint>

class AnimationClip;

namespace kinemor
{
// Bits of the behaviour messages a state is due.
enum StateMessage : uint32_t
{
    kOnStateEnter = 1,
    kOnStateExit = 2,
    kOnStateUpdate = 4,
    kOnStateMove = 8,
    kOnStateIK = 16,
    kOnStateMachineEnter = 32,
    kOnStateMachineExit = 64,
    kNoStateMessage = 128,
};
constexpr uint32_t kStateEnterMask = kOnStateEnter | kOnStateMove | kOnStateIK;   // 25
constexpr uint32_t kStateExitMask = kOnStateExit | kOnStateMove | kOnStateIK;     // 26
constexpr uint32_t kStateUpdateMask = kOnStateUpdate | kOnStateMove | kOnStateIK; // 28

// Bits of `m_TransitionType`.
enum TransitionTypeBits : uint32_t
{
    kTransitionFromConstants = 1,
    kTransitionPassedEntry = 2,
    kTransitionPassedExit = 4,
};

// The run-time record of one state machine, in the field order of its stored form.
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = kTransitionFromConstants;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    float* AutoWeights() const { return m_MotionSetAutoWeightArray.Get(); }
};

// A layer's request to jump to a state (target 0: none, or already taken).
struct GotoStateRequest
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TimeOffset = 0.0f; // seconds; cleared once applied
    bool m_FixedDuration = false;
};

// The controller playable's side of the behaviour messages.
class IStateMachineBehaviourSender
{
public:
    // Whether the controller's memory still exists; false stops the evaluation at once.
    virtual bool IsControllerAlive() = 0;
    virtual bool HasStateMachineBehaviours() = 0;
    // Calls the behaviours registered for the path with "OnStateMachineEnter" (32) or "OnStateMachineExit"
    // (64). The behaviours are script code: a controller that has behaviours must evaluate its state
    // machines on the main thread, never in a worker job.
    virtual void SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t message) = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

// A clip to play in place of another, by instance ID.
struct ClipReplacement
{
    int32_t originalInstanceID = 0;
    int32_t replacementInstanceID = 0;
};

struct StateMachineInput
{
    float deltaTime = 0.0f;
    float speed = 1.0f;
    const ClipReplacement* replacements = nullptr;
    uint32_t replacementCount = 0;
    ClipTable clips;
    ValueArray* values = nullptr;
    const float* motionSetWeights = nullptr; // the timing weight of each motion set's layer
    GotoStateRequest* gotoRequest = nullptr; // of the layer that plays motion set 0
    int32_t layerIndex = 0;
    int32_t firstEvaluation = 0;
    IStateMachineBehaviourSender* sender = nullptr;
};

struct StateMachineOutput
{
    bool m_IKOnFeet = false;
    uint32_t m_CurrentStateMask = kNoStateMessage;
    uint32_t m_NextStateMask = kNoStateMessage;
    Playable* const* m_TransitionMixers = nullptr; // one per motion set, set by the controller
    bool m_Interrupted = false;
};

// Per motion set the blend-tree context, leaf list and node weights of one evaluation.
struct BlendTreeWorkspaceSet
{
    uint32_t m_MotionSetCount = 0;
    BlendTreeContext** m_Contexts = nullptr;
    BlendTreeOutput** m_LeafLists = nullptr;
    BlendTreeWorkspace** m_NodeWeights = nullptr;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* m_BlendTrees = nullptr;
    const ValueArrayConstant* m_ValueConstant = nullptr;
    uint8_t* m_TriggerConsumed = nullptr; // one byte per boolean slot of the controller's values
    uint32_t m_TriggerConsumedCount = 0;
    uint32_t m_LeafCapacity = 0;
};

// What the state machine writes into each clip playable it drives.
struct ClipStateParameters
{
    float speed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    uint32_t nameID = 0;
    uint32_t pathID = 0;
    uint32_t fullPathID = 0;
    uint32_t tagID = 0;
    bool loop = false;
    bool ikOnFeet = false;
    bool writeDefaults = false;
    int32_t firstEvaluation = 0;
    uint32_t messageMask = kNoStateMessage;
    double localTime = 0.0;
    double previousLocalTime = 0.0;
    float normalizedTime = 0.0f;
    float stateDuration = 0.0f;
    float stateSpeed = 0.0f;
    float speedModifier = 1.0f;
    StateMachineMemory* memory = nullptr;
};

// The animation playables a state machine drives: clip playables answer their clip and carry their state
// parameters, pose playables capture the current pose; mixers are plain playables.
class StateMachinePlayable : public Playable
{
public:
    using Playable::Playable;

    StateMachinePlayable* AsStateMachinePlayable() override { return this; }

    virtual ClipStateParameters* GetClipStateParameters() { return nullptr; }
    virtual AnimationClip* GetClip() const { return nullptr; }
    // Stores the clip (or none) and sets the playable's duration to its length.
    virtual void SetClip(AnimationClip*) {}
    virtual void CapturePose() {}
};

// The length of an animation clip in seconds (0 for none).
float StateClipLength(AnimationClip* clip);

// Lets the safe reader take fields of the animation constants from their former names (a state's path ID
// from "m_ID", a controller's layers and an avatar's skeleton from their older names); the animation
// module's start-up calls it once.
void RegisterAnimationConstantRenamedFields();

// Run-time records, created from a state machine's constant through the caller's allocator.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant,
                                             memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant* constant, uint32_t leafCapacity,
                                             memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
// The largest node count of any blend tree of any state of the machine (0 when none).
uint32_t StateMachineNodeCapacity(const StateMachineConstant* constant);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant* constant,
                                                   uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(uint32_t motionSetCount, uint32_t nodeCapacity,
                                                   uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, memory::Allocator& allocator);
// Frees a record made of three consecutive {count, offset} arrays: the third, second and first array,
// then the record.
void DestroyTripleArrayRecord(void* record, memory::Allocator& allocator);

// The evaluation of one state machine for one frame.
void EvaluateStateMachine(const StateMachineConstant* constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace);

// Whether the parameter condition holds for the values.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* constant,
                       const ValueArray* values);
// Every condition of the selector transition holds (an empty list holds).
bool AllConditionsPass(const SelectorTransitionConstant& transition, const ValueArrayConstant* constant,
                       const ValueArray* values);
// Marks the trigger of every "parameter is true" condition as consumed.
void ConsumeTriggers(const OffsetArray<OffsetPtr<ConditionConstant>>& conditions,
                     const ValueArrayConstant* constant, StateMachineWorkspace& workspace);

// The window of normalised time a transition list is tested against.
struct TransitionWindow
{
    const ValueArray* values = nullptr;
    float time = 0.0f;
    float previousTime = 0.0f;
};
struct TransitionTestResult
{
    bool pass = false;
    float overshoot = 0.0f; // how far past the exit time the window reached
};
void TestTransition(const TransitionConstant& transition, const TransitionWindow& window,
                    TransitionTestResult& result, const ValueArrayConstant* constant);

// The state a destination index leads to: a state index directly, or through selectors (30000 + s),
// following at most as many selectors as the machine has. Anything out of range, a destination of -1, a
// selector without a passing transition or a lost controller gives state 0.
uint32_t ResolveDestination(const StateMachineConstant* constant, const ValueArrayConstant* valueConstant,
                            const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace);

// The blend tree a state plays in a motion set, or null.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);
// The first state whose full path, path or name ID (in that order) is `id`; -1 when none.
int32_t FindStateByID(const StateMachineConstant* constant, uint32_t id);
const TransitionConstant* GetCurrentTransition(const StateMachineConstant* constant,
                                               const StateMachineMemory& memory);
// Kind 1: the current state's transitions, 2: the next state's, else the any-state transitions.
uint32_t GetTransitionCount(int kind, const StateMachineConstant* constant, const StateMachineMemory& memory);
// Transition passes while a transition of this interruption source runs (2 with none).
int InterruptionPassCount(const TransitionConstant* running);
int GetInterruptionPass(int32_t source, int kind);
// Whether the controller answered that it is gone.
bool IsSenderLost(const StateMachineInput& input);
} // namespace kinemor
