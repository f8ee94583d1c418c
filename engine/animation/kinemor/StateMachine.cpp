/*
 * Runs one layer's state machine per evaluation: it advances the current state, starts or
 * interrupts transitions, and writes the resulting weights and clip times into a graph of mixers.
 * EvaluateStateMachine drives the rest and keeps all progress in StateMachineMemory, so the same
 * constants can serve many evaluations. For each state, UpdateState turns blend tree leaves into
 * input weights and a duration, then into clip times. Transitions are tested against the time
 * window the source state has just covered, and their destinations may lead through selectors to a
 * real state. When a transition ends, its mixers are rewired only at the start of the following
 * evaluation.
 */
#include "engine/animation/kinemor/StateMachine.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/objects/Object.h"
#include "engine/serialize/SafeBinaryReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinemor
{
namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// Inputs of a transition mixer: the current state's mixer is at 0 and the next state's at 1. A
// spare mixer at input 2 comes into use only when a transition is interrupted.
enum StateSlot : int32_t
{
    kCurrentState = 0,
    kNextState = 1,
};

const StateConstant* State(const StateMachineConstant* constant, uint32_t index)
{
    // An index stored as -1 becomes 0xFFFFFFFF in the unsigned parameter and gives null like other
    // out-of-range values.
    return index < constant->m_StateConstantArray.count ? constant->m_StateConstantArray[index].Get()
                                                        : nullptr;
}

// The parameter entry `id` of the controller's values, or null.
const ValueConstant* Parameter(const ValueArrayConstant* constant, uint32_t id)
{
    const int32_t i = FindValueIndex(constant, id);
    return i < 0 ? nullptr : &constant->m_ValueArray[static_cast<uint32_t>(i)];
}

// Leaves `value` untouched unless it returns true, so callers load the constant default first and
// can ignore the result. An id of 0 means that no parameter is attached.
bool ReadFloat(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value)
{
    if (id == 0 || values == nullptr)
        return false;
    const ValueConstant* p = Parameter(constant, id);
    if (p == nullptr || p->m_Type != kFloatValue || p->m_Index >= values->m_FloatValues.count)
        return false;
    value = values->m_FloatValues[p->m_Index];
    return true;
}

bool ReadBool(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, bool& value)
{
    if (id == 0 || values == nullptr)
        return false;
    const ValueConstant* p = Parameter(constant, id);
    // Triggers share the bool array, so both types are read through the same index.
    if (p == nullptr || (p->m_Type != kBoolValue && p->m_Type != kTriggerValue) ||
        p->m_Index >= values->m_BoolValues.count)
        return false;
    value = values->m_BoolValues[p->m_Index];
    return true;
}

Playable* TransitionMixer(const StateMachineOutput& output, uint32_t motionSet)
{
    return output.m_TransitionMixers == nullptr ? nullptr : output.m_TransitionMixers[motionSet];
}

// motionSet is not checked against a count here, so callers must stay below m_MotionSetCount.
Playable* StateMixer(const StateMachineOutput& output, uint32_t motionSet, int32_t slot)
{
    Playable* mixer = TransitionMixer(output, motionSet);
    return mixer == nullptr || slot >= mixer->GetInputCount() ? nullptr : mixer->GetInput(slot);
}

StateMachinePlayable* AsStatePlayable(Playable* playable)
{
    return playable == nullptr ? nullptr : playable->AsStateMachinePlayable();
}

ClipStateParameters* ClipParameters(Playable* playable)
{
    StateMachinePlayable* p = AsStatePlayable(playable);
    return p == nullptr ? nullptr : p->GetClipStateParameters();
}

void CapturePose(Playable* playable)
{
    if (StateMachinePlayable* p = AsStatePlayable(playable))
        p->CapturePose();
}

uint32_t MotionSets(const StateMachineMemory& memory)
{
    return memory.m_MotionSetCount;
}

float& PreviousTime(StateMachineMemory& memory, int32_t slot)
{
    return slot == kCurrentState ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
}
float& Duration(StateMachineMemory& memory, int32_t slot)
{
    return slot == kCurrentState ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
}
float& SpeedModifier(StateMachineMemory& memory, int32_t slot)
{
    return slot == kCurrentState ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
}
uint32_t& OutputMask(StateMachineOutput& output, int32_t slot)
{
    return slot == kCurrentState ? output.m_CurrentStateMask : output.m_NextStateMask;
}

int CountActiveStateInputs(const StateMachineOutput& output, const StateMachineMemory& memory,
                           uint32_t motionSet, int32_t slot)
{
    // During an interruption input 0 holds a captured pose instead of weighted clips. It must
    // still count as motion, or the final blend would treat the source side as empty.
    if (slot == kCurrentState && memory.m_InInterruptedTransition)
        return 1;
    Playable* mixer = StateMixer(output, motionSet, slot);
    if (mixer == nullptr)
        return 0;
    int count = 0;
    // The pose input at the end counts too, so a state that only holds a captured pose has motion.
    for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
        if (GetInputWeight(mixer, i) != 0.0f)
            ++count;
    return count;
}

void SetStateMessageMask(uint32_t mask, const StateMachineMemory& memory, const StateMachineOutput& output,
                         int32_t slot)
{
    for (uint32_t set = 0; set < MotionSets(memory); ++set)
    {
        Playable* transition = TransitionMixer(output, set);
        if (transition == nullptr || slot >= transition->GetInputCount())
            return;
        Playable* mixer = transition->GetInput(slot);
        if (mixer == nullptr)
            continue;
        // A clip at weight 0 loses its mask even when a real one is passed, so the weights must be
        // up to date before this runs.
        for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
            if (ClipStateParameters* clip = ClipParameters(mixer->GetInput(i)))
                clip->messageMask = GetInputWeight(mixer, i) > 0.0f ? mask : kNoStateMessage;
    }
}

// Gives every clip input of a state mixer, up to the pose input, its clip from the state's blend tree.
void BindStateClips(const StateMachineConstant* constant, const StateMachineInput& input,
                    const StateMachineOutput& output, const StateMachineMemory& memory, int32_t slot)
{
    const StateConstant* state =
        State(constant, slot == kCurrentState ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    if (state == nullptr)
        return;
    for (uint32_t set = 0; set < MotionSets(memory); ++set)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(*state, set);
        Playable* mixer = StateMixer(output, set, slot);
        if (tree == nullptr || mixer == nullptr)
            continue;
        // The last input is reserved for the held pose. The others follow the tree's clip-bearing
        // nodes in array order, so `next` advances even when a clip is not found, which keeps
        // later inputs in step.
        const int32_t clipInputs = mixer->GetInputCount() - 1;
        int32_t next = 0;
        for (const OffsetPtr<BlendTreeNodeConstant>& nodePtr : tree->m_NodeArray)
        {
            const BlendTreeNodeConstant* node = nodePtr.Get();
            if (node == nullptr || node->m_ClipID == kNoClip)
                continue;
            if (next >= clipInputs)
                break;
            StateMachinePlayable* playable = AsStatePlayable(mixer->GetInput(next++));
            AnimationClip* clip = input.clips.Get(node->m_ClipID);
            if (playable == nullptr || clip == nullptr)
                continue;
            // The first entry that matches the clip's instance id decides. If its replacement does
            // not resolve to an AnimationClip, the original clip stays.
            for (uint32_t r = 0; r < input.replacementCount; ++r)
                if (input.replacements[r].originalInstanceID == clip->GetInstanceID())
                {
                    if (auto* replacement = dynamic_cast<AnimationClip*>(
                            Object::IDToPointer(input.replacements[r].replacementInstanceID)))
                        clip = replacement;
                    break;
                }
            playable->SetClip(clip);
        }
        // A mixer can have more clip inputs than this tree uses. Clearing the rest keeps clips of
        // an earlier state from lingering there.
        for (; next < clipInputs; ++next)
            if (StateMachinePlayable* playable = AsStatePlayable(mixer->GetInput(next)))
                playable->SetClip(nullptr);
    }
}

// Makes the state just entered, at input 1, the current one at input 0. Because this waits for the
// next evaluation, the final blend and the exit messages of the finished transition stay in place
// until then.
void CleanAfterTransition(StateMachineMemory& memory, const StateMachineOutput& output)
{
    for (uint32_t set = 0; set < MotionSets(memory); ++set)
    {
        Playable* mixer = TransitionMixer(output, set);
        if (mixer == nullptr || mixer->GetInputCount() < 3)
            continue;
        Playable* in0 = mixer->GetInput(0);
        Playable* in1 = mixer->GetInput(1);
        Playable* in2 = mixer->GetInput(2);
        if (memory.m_InInterruptedTransition)
        {
            // The interruption had put the spare mixer at 0 and the former current state's mixer
            // at 2. Moving 1 to 0, 2 to 1 and 0 to 2 restores the usual layout. All three inputs
            // are detached first so that no mixer sits at two inputs at once.
            for (int32_t i = 0; i < 3; ++i)
                Disconnect(mixer, i);
            Connect(in1, mixer, 0, 0);
            Connect(in2, mixer, 0, 1);
            Connect(in0, mixer, 0, 2);
        }
        else
        {
            Disconnect(mixer, 0);
            Disconnect(mixer, 1);
            Connect(in1, mixer, 0, 0);
            Connect(in0, mixer, 0, 1);
            // The state left behind keeps its inputs but plays nothing.
            if (in0 != nullptr && in0->GetInputCount() > 1)
                for (int32_t i = 0; i + 1 < in0->GetInputCount(); ++i)
                {
                    SetInputWeight(in0, i, 0.0f);
                    if (StateMachinePlayable* clip = AsStatePlayable(in0->GetInput(i)))
                        clip->SetClip(nullptr);
                }
        }
        SetInputWeight(mixer, 1, 0.0f);
        SetInputWeight(mixer, 2, 0.0f);
    }
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

float EvaluateStateMotions(const StateConstant& state, const StateMachineOutput& output,
                           StateMachineWorkspace& workspace, const ValueArrayConstant* valueConstant,
                           const StateMachineInput& input, const StateMachineMemory& memory, int32_t slot)
{
    bool mirror = state.m_Mirror;
    ReadBool(valueConstant, input.values, state.m_MirrorParamID, mirror);
    float cycle = state.m_CycleOffset;
    ReadFloat(valueConstant, input.values, state.m_CycleOffsetParamID, cycle);
    cycle = std::clamp(cycle, 0.0f, 1.0f);
    const float mirrorOffset = mirror ? 0.5f : 0.0f;

    const BlendTreeWorkspaceSet* trees = workspace.m_BlendTrees;
    const uint32_t sets = std::min(MotionSets(memory), trees == nullptr ? 0u : trees->m_MotionSetCount);
    for (uint32_t set = 0; set < sets; ++set)
    {
        Playable* mixer = StateMixer(output, set, slot);
        // The leaf loop below sets only the inputs named in the leaf list, so every other weight,
        // the pose input's included, has to be cleared here.
        if (mixer != nullptr)
            for (int32_t i = 0; i < mixer->GetInputCount(); ++i)
                SetInputWeight(mixer, i, 0.0f);
        const BlendTreeConstant* tree = GetStateBlendTree(state, set);
        if (tree == nullptr)
            continue;
        BlendTreeContext* context = trees->m_Contexts[set];
        context->constant = valueConstant;
        context->values = input.values;
        BlendTreeOutput* leaves = trees->m_LeafLists[set];
        ComputeBlendTreeWeights(tree, *context, leaves, trees->m_NodeWeights[set], input.clips);
        if (mixer == nullptr)
            continue;
        // A clip id of -1 ends the list before leafCount.
        for (uint32_t l = 0; l < leaves->leafCount && leaves->leaves[l].clipID != -1; ++l)
        {
            const BlendTreeLeaf& leaf = leaves->leaves[l];
            SetInputWeight(mixer, leaf.leafIndex, leaf.weight);
            if (leaf.leafIndex >= mixer->GetInputCount())
                continue;
            if (ClipStateParameters* clip = ClipParameters(mixer->GetInput(leaf.leafIndex)))
            {
                clip->speed = state.m_Speed * leaf.speedFactor;
                // Mirroring on both the state and the leaf cancels out. A mirrored state also
                // shifts by half a cycle: state offset 0.2 and leaf offset 0.1 give 0.5 + 0.2 +
                // 0.1 = 0.8.
                clip->mirror = mirror != leaf.mirror;
                clip->cycleOffset = mirrorOffset + cycle + leaf.cycleOffset;
                clip->nameID = state.m_NameID;
                clip->pathID = state.m_PathID;
                clip->fullPathID = state.m_FullPathID;
                clip->tagID = state.m_TagID;
                clip->loop = state.m_Loop;
            }
        }
    }
    // Later motion sets cover earlier ones by their weights.
    float duration = 0.0f;
    auto weight = [&](uint32_t set)
    { return input.motionSetWeights == nullptr ? 1.0f : input.motionSetWeights[set]; };
    for (uint32_t set = 0; set < sets; ++set)
    {
        if (GetStateBlendTree(state, set) == nullptr)
            continue;
        // `u` is the share that later sets leave to this one. With durations 2 and 4 and weights 1
        // and 0.25, set 0 keeps 0.75 and adds 1.5, set 1 adds 4 * 0.25 = 1, and the state lasts
        // 2.5. Sets without a tree cover nothing.
        float u = 1.0f;
        for (uint32_t k = sets - 1; k > set; --k)
            if (GetStateBlendTree(state, k) != nullptr)
                u = u - u * weight(k);
        duration += u * trees->m_LeafLists[set]->duration * weight(set);
    }
    return duration;
}

void UpdateState(const ValueArrayConstant* valueConstant, const StateConstant& state,
                 const StateMachineInput& input, StateMachineMemory& memory, StateMachineOutput& output,
                 StateMachineWorkspace& workspace, int32_t slot, bool startOffset)
{
    float d = EvaluateStateMotions(state, output, workspace, valueConstant, input, memory, slot);
    if (d == 0.0f)
        d = 1.0f;
    float modifier = 1.0f;
    ReadFloat(valueConstant, input.values, state.m_SpeedParamID, modifier);
    SpeedModifier(memory, slot) = modifier;
    // Only the modifier and the input speed can make time run backwards here, as the state's own
    // speed enters by magnitude and its sign reaches the clips separately. With d = 2, state speed
    // 1, modifier 1.5, input speed 1 and a delta time of 0.1, h is 1.5, the duration 1.33 and the
    // step 0.075 cycles. A speed of 0 gives an infinite duration and a step of 0.
    const float h = modifier * std::fabs(state.m_Speed) * input.speed;
    const float duration = h == 0.0f ? kInfinity : d / std::fabs(h);
    Duration(memory, slot) = duration;
    const float delta = h * input.deltaTime / d;

    GotoStateRequest* request = input.gotoRequest;
    float& previous = PreviousTime(memory, slot);
    float t;
    // State id 0 marks the start position left by EvaluateTransitions. The time offset is in
    // seconds and is divided by the duration to become cycles: start 0.25 with 0.2 seconds in a
    // state of duration 2 gives t = 0.35. `previous` is set one step back so that clips still see
    // a normal interval, and clearing the flag makes this happen once.
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
    {
        t = request->m_NormalizedTime + request->m_TimeOffset / duration;
        previous = t - delta;
        memory.m_ActiveGotoState = false;
        request->m_TimeOffset = 0.0f;
    }
    else if (startOffset)
    {
        // For a go-to-state request the caller has already stored the start time in
        // m_NextStatePreviousTime, so only the time offset is added.
        t = memory.m_NextStatePreviousTime + (request == nullptr ? 0.0f : request->m_TimeOffset / duration);
        previous = t - delta;
        if (request != nullptr)
            request->m_TimeOffset = 0.0f;
    }
    else
        t = previous + delta;

    const uint32_t firstMask = input.firstEvaluation == 1 ? kStateEnterMask : kStateUpdateMask;
    for (uint32_t set = 0; set < MotionSets(memory); ++set)
    {
        Playable* mixer = StateMixer(output, set, slot);
        if (mixer == nullptr || mixer->GetInputCount() == 0)
            continue;
        const int32_t pose = mixer->GetInputCount() - 1;
        bool weighted = false;
        if (GetStateBlendTree(state, set) != nullptr && mixer->GetInputCount() > 1)
            for (int32_t i = 0; i < pose; ++i)
            {
                StateMachinePlayable* playable = AsStatePlayable(mixer->GetInput(i));
                ClipStateParameters* clip =
                    playable == nullptr ? nullptr : playable->GetClipStateParameters();
                if (clip == nullptr || playable->GetClip() == nullptr)
                    continue;
                const float w = GetInputWeight(mixer, i);
                // Fills in only clips that have no mask yet, so an exit or enter mask set
                // elsewhere is not replaced.
                if (clip->messageMask == kNoStateMessage && w > 0.0f)
                    clip->messageMask = firstMask;
                const double length = StateClipLength(playable->GetClip());
                clip->ikOnFeet = state.m_IKOnFeet;
                clip->localTime = static_cast<double>(t) * length;
                // `previous` is a reference into memory and still holds the old time here. It must
                // not move to `t` before every clip has received both ends of the interval.
                clip->previousLocalTime = static_cast<double>(previous) * length;
                // The clip keeps a raw pointer, so this memory must stay in place as long as the
                // clip uses it.
                clip->memory = &memory;
                clip->firstEvaluation = input.firstEvaluation;
                clip->writeDefaults = state.m_WriteDefaultValues;
                clip->normalizedTime = t;
                clip->stateDuration = duration;
                clip->stateSpeed = state.m_Speed;
                clip->speedModifier = modifier;
                weighted = weighted || w > 0.0f;
            }
        // With a playing clip, or when the state writes defaults, the held pose is silent.
        // Otherwise the state has nothing to play, so it captures the pose and holds it at full
        // weight.
        if (weighted)
            SetInputWeight(mixer, pose, 0.0f);
        else if (state.m_WriteDefaultValues)
            SetInputWeight(mixer, pose, 0.0f);
        else
        {
            SetInputWeight(mixer, pose, 1.0f);
            CapturePose(mixer->GetInput(pose));
        }
    }
    // An enter mask set when a transition started must survive this update, hence the test.
    if (OutputMask(output, slot) == kNoStateMessage)
        OutputMask(output, slot) = firstMask;
    previous = t;
}

// Kind 1 selects the current state's transitions, kind 2 the next state's, and other values the
// any-state list. The result is null when the state index has no state.
const OffsetArray<OffsetPtr<TransitionConstant>>*
TransitionArray(int kind, const StateMachineConstant* constant, const StateMachineMemory& memory)
{
    if (kind == 1 || kind == 2)
    {
        const StateConstant* state =
            State(constant, kind == 1 ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
        return state == nullptr ? nullptr : &state->m_TransitionConstantArray;
    }
    return &constant->m_AnyStateTransitionConstantArray;
}

// Tests the transitions of one array in order; true when one started.
bool EvaluateTransitions(const StateMachineConstant* constant,
                         const OffsetArray<OffsetPtr<TransitionConstant>>& array, uint32_t count,
                         const TransitionWindow& window, TransitionTestResult& result,
                         const StateMachineInput& input, StateMachineOutput& output,
                         StateMachineMemory& memory, StateMachineWorkspace& workspace, int32_t sourceIndex)
{
    const ValueArrayConstant* valueConstant = workspace.m_ValueConstant;
    count = std::min(count, array.count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant* transition = array[i].Get();
        if (transition == nullptr)
            continue;
        TestTransition(*transition, window, result, valueConstant);
        if (!result.pass)
            continue;
        // The self test applies only outside a transition. `pass` is cleared as well, so the
        // caller never sees a pass for a transition that was turned down.
        if (!transition->m_CanTransitionToSelf && !memory.m_InTransition &&
            transition->m_DestinationState == memory.m_CurrentStateIndex)
        {
            result.pass = false;
            continue;
        }
        // This only flags the triggers and leaves their values set, so selectors visited by
        // ResolveDestination can still test the same trigger.
        ConsumeTriggers(transition->m_ConditionConstantArray, valueConstant, workspace);
        memory.m_InTransition = true;
        // Must come before ResolveDestination, which adds the entry and exit flags to this value.
        memory.m_TransitionType = kTransitionFromConstants;
        memory.m_NextStateIndex = ResolveDestination(
            constant, valueConstant, input.values, transition->m_DestinationState, input, memory, workspace);
        // Messages sent while resolving can end the controller. In that case the rest of the
        // transition is not set up.
        if (IsSenderLost(input))
            return false;
        memory.m_TransitionIndex = static_cast<int32_t>(i);
        memory.m_TransitionSourceStateIndex = sourceIndex;
        memory.m_TransitionDuration = transition->m_TransitionDuration;
        memory.m_TransitionOffset = transition->m_TransitionOffset;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionStartTime = transition->m_HasExitTime ? transition->m_ExitTime : window.time;
        // Together with state id 0 this tells UpdateState where the next state begins. The
        // overshoot, in cycles, becomes seconds: 0.1 past the exit time of a state of duration 2
        // gives 0.2 seconds. An infinite duration counts as 0, which keeps infinity and NaN out of
        // the start time.
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition->m_HasFixedDuration;
        if (GotoStateRequest* request = input.gotoRequest)
        {
            request->m_StateID = 0;
            request->m_NormalizedTime = memory.m_TransitionOffset;
            const float duration =
                std::isinf(memory.m_CurrentStateDuration) ? 0.0f : memory.m_CurrentStateDuration;
            request->m_TimeOffset = result.overshoot * duration;
        }
        output.m_NextStateMask = kStateEnterMask;
        return true;
    }
    return false;
}

bool HasMotion(const StateMachineOutput& output, const StateMachineMemory& memory, uint32_t set, int32_t slot)
{
    return CountActiveStateInputs(output, memory, set, slot) > 0;
}

// The comparisons are strict, so a value equal to the threshold passes neither mode 3 nor mode 4.
// Floats have no equality modes, and a mode that does not fit the type fails.
bool TestCondition(const ConditionConstant& condition, float value, uint32_t type)
{
    switch (type)
    {
    case kBoolValue:
    case kTriggerValue:
        return (condition.m_ConditionMode == 1 && value != 0.0f) ||
               (condition.m_ConditionMode == 2 && value == 0.0f);
    case kIntValue:
        switch (condition.m_ConditionMode)
        {
        case 3:
            return value > condition.m_EventThreshold;
        case 4:
            return value < condition.m_EventThreshold;
        case 6:
            return value == condition.m_EventThreshold;
        case 7:
            return value != condition.m_EventThreshold;
        default:
            return false;
        }
    case kFloatValue:
        return (condition.m_ConditionMode == 3 && value > condition.m_EventThreshold) ||
               (condition.m_ConditionMode == 4 && value < condition.m_EventThreshold);
    default:
        return false;
    }
}

bool ConditionsPass(const OffsetArray<OffsetPtr<ConditionConstant>>& conditions,
                    const ValueArrayConstant* constant, const ValueArray* values)
{
    // All conditions must hold and a null one counts as failed. An empty list passes, which is why
    // TestTransition checks for that case itself.
    for (const OffsetPtr<ConditionConstant>& c : conditions)
        if (c.Get() == nullptr || !EvaluateCondition(*c.Get(), constant, values))
            return false;
    return true;
}
} // namespace

// Each entry gives the type, the stored name and then the current member name. When one of these
// members is renamed again, the entries naming it have to follow.
void RegisterAnimationConstantRenamedFields()
{
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
    // Controllers written when every layer was a human layer, and avatars from before the avatar
    // skeleton had its own name.
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

float StateClipLength(AnimationClip* clip)
{
    return clip == nullptr ? 0.0f : clip->GetLength();
}

bool IsSenderLost(const StateMachineInput& input)
{
    // Having no sender at all does not count as lost; only a sender whose controller has ended
    // does.
    return input.sender != nullptr && !input.sender->IsControllerAlive();
}

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* constant,
                       const ValueArray* values)
{
    const uint32_t mode = condition.m_ConditionMode;
    if (mode == 0 || mode == 5 || mode >= 8 || values == nullptr)
        return false;
    const ValueConstant* p = Parameter(constant, condition.m_EventID);
    if (p == nullptr)
        return false;
    switch (p->m_Type)
    {
    case kBoolValue:
    case kTriggerValue:
        return p->m_Index < values->m_BoolValues.count &&
               TestCondition(condition, values->m_BoolValues[p->m_Index] ? 1.0f : 0.0f, p->m_Type);
    case kIntValue:
        // Ints are compared as floats, which represent whole numbers exactly up to 16,777,216 in
        // magnitude.
        return p->m_Index < values->m_IntValues.count &&
               TestCondition(condition, static_cast<float>(values->m_IntValues[p->m_Index]), p->m_Type);
    case kFloatValue:
        return p->m_Index < values->m_FloatValues.count &&
               TestCondition(condition, values->m_FloatValues[p->m_Index], p->m_Type);
    default:
        return false;
    }
}

bool AllConditionsPass(const SelectorTransitionConstant& transition, const ValueArrayConstant* constant,
                       const ValueArray* values)
{
    return ConditionsPass(transition.m_ConditionConstantArray, constant, values);
}

// Only conditions of mode 1, those that need the trigger set, use it up. Nothing but the flag in
// the workspace changes, and without a flag array the call does nothing.
void ConsumeTriggers(const OffsetArray<OffsetPtr<ConditionConstant>>& conditions,
                     const ValueArrayConstant* constant, StateMachineWorkspace& workspace)
{
    if (workspace.m_TriggerConsumed == nullptr)
        return;
    for (const OffsetPtr<ConditionConstant>& c : conditions)
    {
        if (c.Get() == nullptr || c.Get()->m_ConditionMode != 1)
            continue;
        const ValueConstant* p = Parameter(constant, c.Get()->m_EventID);
        if (p != nullptr && p->m_Type == kTriggerValue && p->m_Index < workspace.m_TriggerConsumedCount)
            workspace.m_TriggerConsumed[p->m_Index] = 1;
    }
}

void TestTransition(const TransitionConstant& transition, const TransitionWindow& window,
                    TransitionTestResult& result, const ValueArrayConstant* constant)
{
    const float t = window.time, t0 = window.previousTime;
    // Without an exit time a transition needs at least one condition, or it would fire at once.
    // With an exit time the conditions may be empty.
    result.pass = transition.m_ConditionConstantArray.count != 0;
    result.overshoot = 0.0f;
    if (transition.m_HasExitTime)
    {
        result.pass = false;
        const float e = transition.m_ExitTime;
        if (e > 1.0f)
        {
            // An exit time above 1 is compared with the total time, so it is crossed once. The
            // window excludes its start and includes its end, so an exit time exactly at `t` is
            // not met again by the next window.
            if (t0 < e && e <= t)
            {
                result.pass = true;
                result.overshoot = t - e;
            }
        }
        else
        {
            // Exit times up to 1 recur in each cycle, so the window is shifted into the cycle it
            // starts in, then into the one it ends in. From 0.9 to 1.1 with exit 0.95 the first
            // test passes with an overshoot of 0.15. From 1.9 to 2.3 with exit 0.2 the first
            // fails, and the second sees -0.1 to 0.3 and passes with 0.1.
            const float k0 = std::trunc(t0), k = std::trunc(t);
            if (t0 - k0 < e && e <= t - k0)
            {
                result.pass = true;
                result.overshoot = t - k0 - e;
            }
            else if (k != k0 && t0 - k < e && e <= t - k)
            {
                result.pass = true;
                result.overshoot = t - k - e;
            }
        }
    }
    if (result.pass && !ConditionsPass(transition.m_ConditionConstantArray, constant, window.values))
        result.pass = false;
}

uint32_t ResolveDestination(const StateMachineConstant* constant, const ValueArrayConstant* valueConstant,
                            const ValueArray* values, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const uint32_t states = constant->m_StateConstantArray.count;
    // With 2 selectors the loop allows 3 steps: two to pass through them and one to return the
    // state.
    const uint32_t selectors = constant->m_SelectorStateConstantArray.count;
    // Each step passes one selector: more steps than selectors means a loop of selectors.
    for (uint32_t step = 0; step <= selectors; ++step)
    {
        if (IsSenderLost(input) || destination == kNoDestination)
            return 0;
        // Values below kSelectorStateEncoding are state indices, and the rest are selector indices
        // shifted up by it. Whatever cannot be resolved falls back to state 0.
        if (destination < kSelectorStateEncoding)
            return destination < states ? destination : 0;
        const uint32_t s = destination - kSelectorStateEncoding;
        const SelectorStateConstant* selector =
            s < selectors ? constant->m_SelectorStateConstantArray[s].Get() : nullptr;
        if (selector == nullptr)
            return 0;
        memory.m_TransitionType |= selector->m_IsEntry ? kTransitionPassedEntry : kTransitionPassedExit;
        if (input.sender != nullptr && input.sender->HasStateMachineBehaviours())
        {
            input.sender->SendStateMachineMessage(selector->m_FullPathID, input.layerIndex,
                                                  selector->m_IsEntry ? kOnStateMachineEnter
                                                                      : kOnStateMachineExit);
            if (IsSenderLost(input))
                return 0;
        }
        const SelectorTransitionConstant* taken = nullptr;
        // The first transition that passes wins, so order is priority. One without conditions
        // always passes and works as a default if it stands last.
        for (const OffsetPtr<SelectorTransitionConstant>& t : selector->m_TransitionConstantArray)
            if (t.Get() != nullptr && AllConditionsPass(*t.Get(), valueConstant, values))
            {
                taken = t.Get();
                break;
            }
        if (taken == nullptr)
            return 0;
        ConsumeTriggers(taken->m_ConditionConstantArray, valueConstant, workspace);
        destination = taken->m_Destination;
    }
    return 0;
}

int32_t FindStateByID(const StateMachineConstant* constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant->m_StateConstantArray.count; ++i)
    {
        const StateConstant* state = constant->m_StateConstantArray[i].Get();
        // The three ids are tried state by state, so an earlier state matching by name comes
        // before a later one matching by full path.
        if (state != nullptr && (state->m_FullPathID == id || state->m_PathID == id || state->m_NameID == id))
            return static_cast<int32_t>(i);
    }
    return -1;
}

const TransitionConstant* GetCurrentTransition(const StateMachineConstant* constant,
                                               const StateMachineMemory& memory)
{
    // Go-to-state transitions keep an index of -1 and therefore have no constant to return. A
    // source of -1 means that the index refers to the any-state list.
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const OffsetArray<OffsetPtr<TransitionConstant>>* array = nullptr;
    if (memory.m_TransitionSourceStateIndex == -1)
        array = &constant->m_AnyStateTransitionConstantArray;
    else if (const StateConstant* state =
                 State(constant, static_cast<uint32_t>(memory.m_TransitionSourceStateIndex)))
        array = &state->m_TransitionConstantArray;
    const uint32_t i = static_cast<uint32_t>(memory.m_TransitionIndex);
    return array == nullptr || i >= array->count ? nullptr : (*array)[i].Get();
}

uint32_t GetTransitionCount(int kind, const StateMachineConstant* constant, const StateMachineMemory& memory)
{
    const OffsetArray<OffsetPtr<TransitionConstant>>* array = TransitionArray(kind, constant, memory);
    return array == nullptr ? 0 : array->count;
}

// Each pass tests one transition list, the any-state list first. With nothing running, the second
// pass is the current state's list. Source 0 and unknown sources give no passes, so such a
// transition runs undisturbed.
int InterruptionPassCount(const TransitionConstant* running)
{
    if (running == nullptr)
        return 2;
    static constexpr int kPasses[] = {0, 2, 2, 3, 3};
    const int32_t source = running->m_InterruptionSource;
    return source >= 0 && source < 5 ? kPasses[source] : 0;
}

// Tells in which pass the running transition's own list is tested, or -1 if it is not. It must
// agree with the order in EvaluateStateMachine: source 3 tests the current state's list in pass 1
// and the next state's in pass 2, and source 4 swaps them.
int GetInterruptionPass(int32_t source, int kind)
{
    if (kind == 0)
        return 0;
    switch (source)
    {
    case 1:
        return kind == 1 ? 1 : -1;
    case 2:
        return kind == 2 ? 1 : -1;
    case 3:
        return kind == 1 ? 1 : 2;
    case 4:
        return kind == 2 ? 1 : 2;
    default:
        return -1;
    }
}

// The order of steps matters. Pending rewiring comes first, so that input 0 is the current state;
// then the current state advances, because transitions are tested on the interval it has just
// covered. Only after a transition has started or been interrupted is the next state updated, and
// blend weights follow last because they depend on which inputs ended up with weight.
void EvaluateStateMachine(const StateMachineConstant* constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace)
{
    output.m_Interrupted = false;
    float* autoWeights = memory.AutoWeights();
    const uint32_t sets = MotionSets(memory);
    if (constant->m_StateConstantArray.count == 0)
    {
        for (uint32_t set = 0; set < std::min(constant->m_MotionSetCount, sets); ++set)
            autoWeights[set] = 0.0f;
        return;
    }
    const ValueArrayConstant* valueConstant = workspace.m_ValueConstant;
    output.m_CurrentStateMask = kNoStateMessage;
    output.m_NextStateMask = kNoStateMessage;
    SetStateMessageMask(kNoStateMessage, memory, output, kCurrentState);
    SetStateMessageMask(kNoStateMessage, memory, output, kNextState);
    if (memory.m_CleanAfterTransition)
        CleanAfterTransition(memory, output);
    // The first motion set stands for all of them here: without a weighted input the current state
    // has not been bound yet. A graph reset forces binding as well.
    if ((sets != 0 && !HasMotion(output, memory, 0, kCurrentState)) || memory.m_ResetPlayableGraph)
        BindStateClips(constant, input, output, memory, kCurrentState);
    for (uint32_t set = 0; set < sets; ++set)
    {
        // Starts from the current state alone. An evaluation that returns before the blend below
        // leaves it at full weight.
        SetInputWeight(TransitionMixer(output, set), 0, 1.0f);
        SetInputWeight(TransitionMixer(output, set), 1, 0.0f);
    }

    // Saved because UpdateState moves this time forward, and the transition window needs both
    // ends.
    const float t0 = memory.m_CurrentStatePreviousTime;
    const StateConstant* current = State(constant, memory.m_CurrentStateIndex);
    // After an interruption input 0 holds a captured pose, so the current state's time stands
    // still.
    if (!memory.m_InInterruptedTransition && current != nullptr)
        UpdateState(valueConstant, *current, input, memory, output, workspace, kCurrentState, false);
    const bool wasInTransition = memory.m_InTransition;
    for (uint32_t set = 0; set < sets; ++set)
        autoWeights[set] = HasMotion(output, memory, set, kCurrentState) ? 1.0f : 0.0f;

    // A pending go-to-state request starts a dynamic transition once its target exists.
    bool gotoStarted = false;
    if (memory.m_ActiveGotoState && input.gotoRequest != nullptr)
    {
        const GotoStateRequest& request = *input.gotoRequest;
        const int32_t target = FindStateByID(constant, request.m_StateID);
        // If no state has the requested id, the flag stays set and the request is tried again in
        // the next evaluation.
        if (target != -1)
        {
            memory.m_ActiveGotoState = false;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_NextStateIndex = static_cast<uint32_t>(target);
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_TransitionIndex = -1;
            memory.m_TransitionDuration = request.m_TransitionDuration;
            memory.m_TransitionOffset = request.m_NormalizedTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_TransitionTime = request.m_TransitionTime;
            memory.m_FixedTransition = request.m_FixedDuration;
            // UpdateState reads this as the starting time when startOffset is true.
            memory.m_NextStatePreviousTime = request.m_NormalizedTime + request.m_TransitionTime;
            output.m_Interrupted = wasInTransition;
            output.m_NextStateMask = kStateEnterMask;
            gotoStarted = true;
        }
    }
    // Without a sender only the current state is updated: no transition is tested, advanced or
    // blended.
    if (input.sender == nullptr)
        return;

    const TransitionConstant* running = GetCurrentTransition(constant, memory);
    const int passes = InterruptionPassCount(running);
    int kind = 0;
    // Records which list the running transition came from: 0 for any state, 1 for the current
    // state, 2 for another state.
    if (memory.m_TransitionSourceStateIndex != -1)
        kind =
            static_cast<uint32_t>(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1 : 2;
    const int ownPass = running == nullptr ? 0 : GetInterruptionPass(running->m_InterruptionSource, kind);
    const int32_t runningIndex = memory.m_TransitionIndex;
    bool started = false;
    TransitionTestResult result;
    if (passes != 0 && !memory.m_InDynamicTransition && !gotoStarted)
        for (int p = 0; p < passes && !started && !memory.m_InDynamicTransition; ++p)
        {
            int arrayKind = 0; // 0 any state, 1 current, 2 next
            if (p > 0)
            {
                if (running == nullptr)
                    arrayKind = 1;
                else
                    switch (running->m_InterruptionSource)
                    {
                    case 1:
                        arrayKind = 1;
                        break;
                    case 2:
                        arrayKind = 2;
                        break;
                    case 3:
                        arrayKind = p == 1 ? 1 : 2;
                        break;
                    case 4:
                        arrayKind = p == 1 ? 2 : 1;
                        break;
                    default:
                        arrayKind = 1;
                        break;
                    }
            }
            uint32_t count = GetTransitionCount(arrayKind, constant, memory);
            if (running != nullptr && wasInTransition && running->m_OrderedInterruption)
            {
                // Ordered interruption admits only transitions of higher priority than the running
                // one. If that is number 2 in the current state's list with source 3, its own pass
                // is 1: pass 0 tests all any-state transitions, pass 1 only numbers 0 and 1, and
                // pass 2 none. An own pass of -1 becomes a huge unsigned value and limits nothing.
                if (static_cast<uint32_t>(p) > static_cast<uint32_t>(ownPass))
                    count = 0;
                else if (p == ownPass && kind != 2)
                    count = std::min(count, static_cast<uint32_t>(std::max(runningIndex, 0)));
            }
            TransitionWindow window;
            window.values = input.values;
            int32_t source = -1;
            if (arrayKind == 2)
            {
                // The next state is not advanced until further down, so its window ends at the
                // time it reached in an earlier evaluation.
                window.time = memory.m_NextStatePreviousTime;
                window.previousTime =
                    window.time - input.deltaTime * input.speed / memory.m_NextStateDuration;
                source = static_cast<int32_t>(memory.m_NextStateIndex);
            }
            else
            {
                window.time = memory.m_CurrentStatePreviousTime;
                window.previousTime = t0;
                source = arrayKind == 1 ? static_cast<int32_t>(memory.m_CurrentStateIndex) : -1;
            }
            const OffsetArray<OffsetPtr<TransitionConstant>>* array =
                TransitionArray(arrayKind, constant, memory);
            if (array != nullptr)
                started = EvaluateTransitions(constant, *array, count, window, result, input, output, memory,
                                              workspace, source);
            if (IsSenderLost(input))
                return;
            output.m_Interrupted = wasInTransition && started;
        }

    if (output.m_Interrupted)
    {
        // The first interruption exchanges the spare mixer with the current state's, which parks
        // that state at input 2 with its clips intact. Further interruptions of the same blend
        // find the spare already at 0 and only capture the pose again.
        if (!memory.m_InInterruptedTransition)
        {
            for (uint32_t set = 0; set < sets; ++set)
            {
                Playable* mixer = TransitionMixer(output, set);
                if (mixer == nullptr || mixer->GetInputCount() < 3)
                    continue;
                Playable* formerCurrent = mixer->GetInput(0);
                Playable* spare = mixer->GetInput(2);
                Disconnect(mixer, 0);
                Disconnect(mixer, 2);
                Connect(spare, mixer, 0, 0);
                Connect(formerCurrent, mixer, 0, 2);
            }
            memory.m_InInterruptedTransition = true;
        }
        for (uint32_t set = 0; set < sets; ++set)
            if (Playable* mixer = TransitionMixer(output, set))
                CapturePose(mixer->GetInputCount() > 0 ? mixer->GetInput(0) : nullptr);
    }
    if (!memory.m_InTransition)
        return;

    if (started || gotoStarted || memory.m_ResetPlayableGraph)
        BindStateClips(constant, input, output, memory, kNextState);

    // Transition progress, in source-state cycles or in seconds.
    const bool fixed = memory.m_FixedTransition || (running != nullptr && running->m_HasFixedDuration);
    float base = 0.0f;
    // A transition that has just started advances only by its overshoot, the part of the interval
    // after the exit time. At input speed 1, a fixed duration of 0.25 seconds and a delta time of
    // 0.05 give a step of 0.2. Measured in cycles, a source state of duration 2, a transition
    // duration of 0.25 and a delta time of 0.1 also give 0.05 / 0.25 = 0.2. A transition duration
    // of 0 finishes at once.
    if (!started)
    {
        float divisor = fixed ? 1.0f : memory.m_CurrentStateDuration;
        if (divisor == 0.0f)
            divisor = 1.0f;
        base = input.deltaTime * input.speed / divisor;
    }
    float scale = 1.0f;
    // The overshoot is in cycles, so for a fixed transition it has to be turned into seconds.
    if (fixed)
        scale = std::isinf(memory.m_CurrentStateDuration) ? 1.0f : memory.m_CurrentStateDuration;
    const float overshoot = started ? result.overshoot : 0.0f;
    const float step =
        memory.m_TransitionDuration == 0.0f ? 1.0f : (base + overshoot * scale) / memory.m_TransitionDuration;
    memory.m_TransitionTime += step;
    const float blend = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);

    const StateConstant* next = State(constant, memory.m_NextStateIndex);
    if (next != nullptr)
    {
        UpdateState(valueConstant, *next, input, memory, output, workspace, kNextState, gotoStarted);
        output.m_IKOnFeet = output.m_IKOnFeet || next->m_IKOnFeet;
    }
    // Has to follow UpdateState, whose leaf weights decide which clips receive the enter mask.
    if (started || gotoStarted)
        SetStateMessageMask(kStateEnterMask, memory, output, kNextState);

    for (uint32_t set = 0; set < sets; ++set)
    {
        Playable* mixer = TransitionMixer(output, set);
        const bool currentMotion =
            memory.m_InInterruptedTransition || HasMotion(output, memory, set, kCurrentState);
        const bool nextMotion = HasMotion(output, memory, set, kNextState);
        // When only one side has motion, that side keeps full weight in the mixer and the motion
        // set as a whole fades through autoWeights. At a blend of 0.3 a lone next state gets
        // weights 0 and 1 with an auto weight of 0.3, while two moving states get 0.7 and 0.3.
        if (!currentMotion && nextMotion)
        {
            SetInputWeight(mixer, 0, 0.0f);
            SetInputWeight(mixer, 1, 1.0f);
            autoWeights[set] = blend;
        }
        else if (currentMotion && !nextMotion)
        {
            SetInputWeight(mixer, 0, 1.0f);
            SetInputWeight(mixer, 1, 0.0f);
            autoWeights[set] = 1.0f - blend;
        }
        else
        {
            SetInputWeight(mixer, 0, 1.0f - blend);
            SetInputWeight(mixer, 1, blend);
        }
    }

    if (memory.m_TransitionTime >= 1.0f)
    {
        // The exit fields must be copied before the current ones are overwritten below. The exit
        // mask goes to input 0, where the state being left still sits.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        output.m_CurrentStateMask = kStateExitMask;
        SetStateMessageMask(kStateExitMask, memory, output, kCurrentState);
        memory.m_InTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        // Carrying over the time lets the entered state go on from where the transition brought it
        // instead of restarting.
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        // m_InInterruptedTransition is left as it is, because CleanAfterTransition needs it to
        // choose how to rewire the mixers and clears it afterwards.
        memory.m_CleanAfterTransition = true;
    }
}
} // namespace kinemor
