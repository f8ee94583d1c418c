/*
 * Plays an animator controller by stepping its state machines and letting them steer a private
 * tree of playables: a layer mixer, one transition mixer per layer, and below it two state mixers
 * full of clip playables. PrepareFrame leads to UpdateController, which sets the clips and
 * weights; SetEvaluationContext and Evaluate then run the tree and feed curve values back into
 * parameters. The memory, the motion-set table and the tree all fit one controller constant, so
 * ApplyControllerChange replaces them together. Parameter access, state queries and behaviour
 * messages work on the same memory, and a message may take it away in mid-call.
 */
#include "engine/animation/playables/AnimatorControllerPlayable.h"

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/RuntimeAnimatorController.h"
#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/playables/AnimationClipPlayable.h"
#include "engine/animation/playables/AnimationMixerPlayables.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/CloneObject.h"
#include "engine/objects/DestroyObject.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/ScriptingInvocation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace
{
// Inner playables: script code may neither change their inputs nor set their weights nor play them.
constexpr uint32_t kInnerLockFlags = 7;
// The controller playable itself: no input changes and no weights from script code.
constexpr uint32_t kControllerLockFlags = 3;
// Hide flags of a behaviour copied for one animator.
constexpr uint32_t kBehaviourCopyHideFlags = 61;

// Connects inside the tree without marking either end as changed.
void InnerConnect(AnimationPlayable* source, AnimationPlayable* target, int32_t port = -1)
{
    // Port -1 appends a new port, which is why callers address the one just made as
    // GetInputCount() - 1. The changed flags are lowered afterwards because HasChangedInputs would
    // otherwise report the controller's own wiring as a change to the tree.
    Connect(source, target, 0, port);
    source->ClearInputsChanged();
    target->ClearInputsChanged();
}

bool IsSharedBehaviour(const MonoBehaviour& behaviour)
{
    // A behaviour without a script cache reads as not shared, so the callers that copy or destroy
    // on this answer test the cache themselves.
    const MonoScriptCache* cache = behaviour.GetScriptCache();
    return cache != nullptr && cache->IsSharedBetweenAnimators();
}

// The clip playables of the state mixers below one transition mixer.
template <class F> void ForEachStateClip(Playable* transitionMixer, F f)
{
    if (transitionMixer == nullptr)
        return;
    for (int32_t s = 0; s < transitionMixer->GetInputCount(); ++s)
    {
        // The inputs are fixed in place but not all are clips: the pose playable at the end of a
        // state mixer fails the AsClipPlayable test and is passed over.
        Playable* stateMixer = transitionMixer->GetInput(s);
        for (int32_t c = 0; stateMixer != nullptr && c < stateMixer->GetInputCount(); ++c)
        {
            Playable* input = stateMixer->GetInput(c);
            AnimationPlayable* animation = input != nullptr ? input->AsAnimationPlayable() : nullptr;
            if (AnimationClipPlayable* clip = animation != nullptr ? animation->AsClipPlayable() : nullptr)
                f(*clip);
        }
    }
}
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    SetLockFlags(kControllerLockFlags);
    // Its answer follows the controller, not a callback index.
    DecideNativeItself();
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    // The inner tree and the memory belong to this playable alone.
    m_Controller = nullptr;
    // With the controller already null, RebuildInnerTree only takes the old tree down and returns
    // before it builds a new one.
    FreeMemory();
    RebuildInnerTree();
}

template <class T> T* AnimatorControllerPlayable::NewInner()
{
    // The block comes from m_Allocator, so the playable must be given back through DeleteSelf with
    // that same allocator, as RebuildInnerTree does by way of DeleteTree. The result is null when
    // the allocation fails, and callers have to test it.
    void* block = m_Allocator.Allocate(sizeof(T), alignof(T));
    if (block == nullptr)
        return nullptr;
    T* playable = new (block) T();
    playable->SetLockFlags(kInnerLockFlags);
    return playable;
}

bool AnimatorControllerPlayable::HasNoScriptCallbacks() const
{
    // A controller with behaviours sends their messages from inside the evaluation: main thread only.
    return m_Controller != nullptr && m_Controller->IsMultiThreaded() &&
           m_Controller->GetBehaviours().empty();
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    // Setting the same controller again keeps the running states and parameter values; a different
    // one starts with new memory.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    ApplyControllerChange();
}

void AnimatorControllerPlayable::CheckControllerChange()
{
    // The controller can get a new constant while staying the same object. The pointer kept in
    // m_Memory then differs, and everything laid out for the old constant must be made again.
    // Because FreeMemory also clears that pointer, a set-up that failed for lack of memory is
    // tried again here.
    if (m_Controller != nullptr && m_Controller->GetControllerConstant() != m_Memory.m_Constant)
        ApplyControllerChange();
}

void AnimatorControllerPlayable::FreeMemory()
{
    kinemor::DestroyControllerInput(m_Memory.m_ControllerInput, m_Allocator);
    kinemor::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
    kinemor::DestroyControllerWorkspace(m_Memory.m_ControllerWorkspace, m_Allocator);
    // Clearing the record also drops m_Constant, which RebuildInnerTree and UpdateController read
    // as nothing to run. The constant itself belongs to the controller and is not freed.
    m_Memory = Memory{};
}

void AnimatorControllerPlayable::FreeMotionSetTable()
{
    // Only the slot lists are freed. The mixers they point at belong to the inner tree and are
    // deleted with it.
    for (uint32_t m = 0; m_MotionSets != nullptr && m < m_MotionSetCount; ++m)
        m_Allocator.Deallocate(m_MotionSets[m].m_Slots);
    m_Allocator.Deallocate(m_MotionSets);
    m_MotionSets = nullptr;
    m_MotionSetCount = 0;
}

void AnimatorControllerPlayable::ApplyControllerChange()
{
    // Everything tied to the old constant goes before the new one is looked at, so a null
    // controller or a controller without a constant leaves this playable empty.
    FreeMemory();
    FreeMotionSetTable();
    m_Clips.clear();
    if (m_Controller != nullptr)
    {
        const kinemor::ControllerConstant* constant = m_Controller->GetControllerConstant();
        if (constant != nullptr)
        {
            m_Memory.m_Constant = constant;
            m_Memory.m_ControllerInput = kinemor::CreateControllerInput(constant, m_Allocator);
            m_Memory.m_ControllerMemory = kinemor::CreateControllerMemory(constant, m_Allocator);
            m_Memory.m_ControllerWorkspace = kinemor::CreateControllerWorkspace(constant, m_Allocator);
            // All three or none: if one could not be made, FreeMemory drops the others together
            // with m_Constant, and the rebuild at the end then builds nothing.
            if (m_Memory.m_ControllerInput == nullptr || m_Memory.m_ControllerMemory == nullptr ||
                m_Memory.m_ControllerWorkspace == nullptr)
                FreeMemory();
            // The list is copied entry by entry, empty references included, because
            // UpdateController hands it to the state machines as their clip table and the
            // positions must match the controller's.
            for (const PPtr<AnimationClip>& clip : m_Controller->GetClipList())
                m_Clips.push_back(clip);
        }
        else
            TORVO_WARNING_OBJ(Format(kInvalidControllerWarning, m_Controller->GetName()).c_str(),
                              m_Controller->GetInstanceID());
    }
    RebuildInnerTree();
}

void AnimatorControllerPlayable::RebuildInnerTree()
{
    // The slots point at mixers of the tree that is deleted below, so the table must not outlive
    // them.
    FreeMotionSetTable();
    for (int32_t i = GetInputCount() - 1; i >= 0; --i)
    {
        Playable* source = GetInput(i);
        if (source == nullptr)
            continue;
        // The input is cut off before it is deleted, so that no port of this playable leads to
        // freed memory.
        Disconnect(this, i);
        ClearInputsChanged();
        if (auto* animation = source->AsAnimationPlayable())
        {
            // The whole subtree is destroyed while all its playables still exist; only then are
            // the blocks returned to the allocator that NewInner took them from.
            DestroyTree(animation);
            animation->DeleteTree(m_Allocator);
        }
    }
    const kinemor::ControllerConstant* constant = m_Memory.m_Constant;
    // Returning here makes the call a pure tear-down, which is how the destructor and Destroy use
    // it.
    if (m_Controller == nullptr || constant == nullptr || !IsValid())
        return;

    auto* layerMixer = NewInner<AnimationLayerMixerPlayable>();
    if (layerMixer == nullptr)
        return;
    // The first build appends a port; later builds use port 0 again. GetLayerMixer looks for the
    // mixer there and nowhere else.
    InnerConnect(layerMixer, this, GetInputCount() == 0 ? -1 : 0);

    const uint32_t machines = constant->m_StateMachineArray.count;
    // At least one entry is asked for, so a null result means a failed allocation even for a
    // controller without state machines.
    m_MotionSets = static_cast<MotionSetEntry*>(
        m_Allocator.Allocate(sizeof(MotionSetEntry) * std::max(machines, 1u), alignof(MotionSetEntry)));
    if (m_MotionSets == nullptr)
        return;
    m_MotionSetCount = machines;
    for (uint32_t m = 0; m < machines; ++m)
    {
        // The allocator returns raw memory, so each entry is reset first. The slot count is set
        // only once the slot list exists; a machine without motion sets, or one whose list could
        // not be allocated, therefore keeps a count of 0 and the loops over slots pass it by.
        m_MotionSets[m] = MotionSetEntry{};
        const kinemor::StateMachineConstant* machine = constant->m_StateMachineArray[m].Get();
        const uint32_t slots = machine != nullptr ? machine->m_MotionSetCount : 0;
        if (slots == 0)
            continue;
        m_MotionSets[m].m_Slots = static_cast<Playable**>(m_Allocator.Allocate(sizeof(Playable*) * slots, 8));
        if (m_MotionSets[m].m_Slots == nullptr)
            continue;
        std::fill_n(m_MotionSets[m].m_Slots, slots, nullptr);
        m_MotionSets[m].m_SlotCount = slots;
    }

    kinemor::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    for (uint32_t l = 0; l < constant->m_LayerArray.count; ++l)
    {
        const kinemor::LayerConstant* layer = constant->m_LayerArray[l].Get();
        const uint32_t m = layer->m_StateMachineIndex;
        const kinemor::StateMachineConstant* machine = constant->m_StateMachineArray[m].Get();
        // The pose playable built below has no captured pose yet, so the machine must not go on as
        // if an interrupted transition had left one.
        if (kinemor::StateMachineMemory* machineMemory = memory.m_StateMachineMemory[m])
            machineMemory->m_InInterruptedTransition = false;

        // Port number and layer index are the same thing: UpdateController and
        // SetEvaluationContext address layer l as port l of the layer mixer. A failed allocation
        // therefore ends the build, since skipping one layer would shift all the later ones.
        auto* layerPlayable = NewInner<AnimationMixerPlayable>();
        if (layerPlayable == nullptr)
            return;
        InnerConnect(layerPlayable, layerMixer);
        AnimationMixerPlayable* stateMixers[2] = {NewInner<AnimationMixerPlayable>(),
                                                  NewInner<AnimationMixerPlayable>()};
        auto* interruption = NewInner<AnimationPosePlayable>();
        // The order is relied on elsewhere: ports 0 and 1 are the two sides of a transition, which
        // GetClipInfos reads by number, and port 2 holds the pose for an interrupted one. At the
        // start port 0 has the full weight.
        for (AnimationPlayable* input :
             {static_cast<AnimationPlayable*>(stateMixers[0]),
              static_cast<AnimationPlayable*>(stateMixers[1]), static_cast<AnimationPlayable*>(interruption)})
            if (input != nullptr)
                InnerConnect(input, layerPlayable);
        SetInputWeight(layerPlayable, 0, 1.0f);
        SetInputWeight(layerPlayable, 1, 0.0f);
        SetInputWeight(layerPlayable, 2, 0.0f);

        // As many clip inputs as the machine's output record has leaves.
        const uint32_t clips = std::max(kinemor::StateMachineNodeCapacity(machine), 1u);
        for (AnimationMixerPlayable* stateMixer : stateMixers)
        {
            if (stateMixer == nullptr)
                continue;
            // With a node capacity of 3, ports 0 to 2 become clips and port 3 the pose. The pose
            // has to stay last because GetClipInfos leaves out the last port when it lists clips.
            for (uint32_t c = 0; c < clips; ++c)
                if (auto* clip = NewInner<AnimationClipPlayable>())
                {
                    // The clip is not set playing by itself; UpdateController drives it through
                    // the state parameters.
                    clip->SetPlayState(0);
                    InnerConnect(clip, stateMixer);
                    // A new input stays silent until the state machine gives it a weight.
                    SetInputWeight(stateMixer, stateMixer->GetInputCount() - 1, 0.0f);
                }
            if (auto* pose = NewInner<AnimationPosePlayable>())
            {
                InnerConnect(pose, stateMixer);
                SetInputWeight(stateMixer, stateMixer->GetInputCount() - 1, 0.0f);
            }
        }
        layerPlayable->ClearInputsChanged();
        // Several layers can share one state machine, each with its own motion set. If layers 0
        // and 2 both use machine 0 with motion sets 0 and 1, their mixers fill slots 0 and 1 of
        // entry 0, and one evaluation of the machine drives both layers.
        MotionSetEntry& entry = m_MotionSets[m];
        if (layer->m_StateMachineMotionSetIndex < entry.m_SlotCount)
            entry.m_Slots[layer->m_StateMachineMotionSetIndex] = layerPlayable;
    }
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame)
{
    if (GetPlayState() != 1 || !IsValid() || GetInputCount() == 0 || GetInput(0) == nullptr)
        return;
    CheckControllerChange();
    // Asked a second time because the change just picked up may have left this playable without
    // memory, which the next lines read.
    if (!IsValid())
        return;
    const float dt = static_cast<float>(frame.time - frame.previousTime);
    // m_FirstEval goes from 0 to 1 to 2. It stays 0 while frames bring no time, becomes 1 on the
    // first step that is not zero, and MarkUpdated turns it to 2. While it is 0,
    // SendDueStateMessages sends nothing.
    if (m_Memory.m_ControllerMemory->m_FirstEval == 0 && dt != 0.0f)
        m_Memory.m_ControllerMemory->m_FirstEval = 1;
    UpdateController(dt);
}

void AnimatorControllerPlayable::UpdateController(float dt)
{
    if (!IsValid() || m_Controller == nullptr || m_Memory.m_Constant == nullptr)
        return;
    const kinemor::ControllerConstant& constant = *m_Memory.m_Constant;
    kinemor::ControllerWorkspace& workspace = *m_Memory.m_ControllerWorkspace;
    kinemor::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    kinemor::ControllerInput& controllerInput = *m_Memory.m_ControllerInput;
    // The bytes mark the triggers used up in this update. They are cleared once, before the loop,
    // because the state machines all write to the same bytes.
    if (workspace.m_ValueBytes != nullptr)
        std::memset(workspace.m_ValueBytes, 0, workspace.m_ValueByteCount);

    for (uint32_t m = 0; m < constant.m_StateMachineArray.count && m < m_MotionSetCount; ++m)
    {
        const kinemor::StateMachineConstant* machine = constant.m_StateMachineArray[m].Get();
        kinemor::StateMachineMemory* machineMemory = memory.m_StateMachineMemory[m];
        kinemor::StateMachineOutput* output = workspace.m_StateMachineOutput[m];
        kinemor::StateMachineWorkspace* machineWorkspace = workspace.m_StateMachineWorkspace[m];
        if (machine == nullptr || machineMemory == nullptr || output == nullptr ||
            machineWorkspace == nullptr)
            continue;

        m_MotionSetWeights.resize_initialized(std::max(machine->m_MotionSetCount, 1u), 0.0f);
        // The buffer is shared by all machines, so the fill removes the weights that the machine
        // before left in the elements the resize kept.
        std::fill(m_MotionSetWeights.begin(), m_MotionSetWeights.end(), 0.0f);
        int32_t driving = -1;
        // The first layer with motion set 0 drives the machine: its goto request and its index are
        // the ones passed on. The other layers only weigh in on timing, and only when marked for
        // it. With motion set 1 marked at layer weight 0.4 and motion set 2 not marked, the
        // weights become 1, 0.4 and 0.
        for (uint32_t l = 0; l < constant.m_LayerArray.count; ++l)
        {
            const kinemor::LayerConstant* layer = constant.m_LayerArray[l].Get();
            if (layer->m_StateMachineIndex != m ||
                layer->m_StateMachineMotionSetIndex >= m_MotionSetWeights.size())
                continue;
            if (layer->m_StateMachineMotionSetIndex == 0)
            {
                m_MotionSetWeights[0] = 1.0f;
                if (driving < 0)
                    driving = int32_t(l);
            }
            else
                m_MotionSetWeights[layer->m_StateMachineMotionSetIndex] =
                    layer->m_SyncedLayerAffectsTiming ? memory.m_LayerWeights[l] : 0.0f;
        }

        kinemor::StateMachineInput input;
        input.deltaTime = dt;
        input.speed = controllerInput.m_Scale;
        input.clips = kinemor::ClipTable{m_Clips.data(), uint32_t(m_Clips.size())};
        input.values = memory.m_Values;
        input.motionSetWeights = m_MotionSetWeights.data();
        // A machine without a driving layer gets no goto request and reports as layer 0.
        input.gotoRequest = driving >= 0 && uint32_t(driving) < controllerInput.m_LayerCount
                                ? &controllerInput.m_LayerInputs[driving].m_GotoState
                                : nullptr;
        input.layerIndex = std::max(driving, 0);
        input.firstEvaluation = memory.m_FirstEval;
        input.sender = this;
        // The evaluation works on the slot list itself, not on a copy, and so reaches the
        // transition mixers of the inner tree directly.
        output->m_TransitionMixers = m_MotionSets[m].m_Slots;
        machineWorkspace->m_ValueConstant = constant.m_Values.Get();
        machineWorkspace->m_TriggerConsumed = workspace.m_ValueBytes;
        machineWorkspace->m_TriggerConsumedCount = workspace.m_ValueByteCount;

        kinemor::EvaluateStateMachine(machine, input, *output, *machineMemory, *machineWorkspace);
        machineMemory->m_ResetPlayableGraph = false;
        // A behaviour message may have taken the controller away.
        if (!IsValid())
            return;
        // The clip playables take what the evaluation wrote into their state parameters.
        for (uint32_t s = 0; s < m_MotionSets[m].m_SlotCount; ++s)
            ForEachStateClip(m_MotionSets[m].m_Slots[s],
                             [](AnimationClipPlayable& clip) { clip.ApplyStateParameters(); });
    }

    kinemor::ValueArray* values = memory.m_Values;
    // Byte b belongs to bool value b. The used triggers are reset only after the loop over the
    // machines, so that this reset cannot hide a trigger from a machine evaluated later in the
    // same update.
    for (uint32_t b = 0;
         values != nullptr && b < workspace.m_ValueByteCount && b < values->m_BoolValues.count; ++b)
        if (workspace.m_ValueBytes[b] != 0)
            values->m_BoolValues[b] = false;

    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    for (uint32_t l = 0; layerMixer != nullptr && l < constant.m_LayerArray.count; ++l)
    {
        const kinemor::LayerConstant* layer = constant.m_LayerArray[l].Get();
        // Layer 0 always plays at full weight, whatever its stored weight. Any other layer
        // multiplies the weight its state machine computed for the motion set with the layer
        // weight, so 0.5 and 0.5 give 0.25. Without machine memory, or with a motion set out of
        // range, the layer is silent.
        float weight = 1.0f;
        if (l != 0)
        {
            const kinemor::StateMachineMemory* machineMemory =
                memory.m_StateMachineMemory[layer->m_StateMachineIndex];
            const float* autoWeights = machineMemory != nullptr ? machineMemory->AutoWeights() : nullptr;
            const float autoWeight = autoWeights != nullptr && layer->m_StateMachineMotionSetIndex <
                                                                   machineMemory->m_MotionSetCount
                                         ? autoWeights[layer->m_StateMachineMotionSetIndex]
                                         : 0.0f;
            weight = autoWeight * memory.m_LayerWeights[l];
        }
        SetInputWeight(layerMixer, int32_t(l), weight);
        // There is no info past the mixer's input count, which is the case for layers that a build
        // cut short did not reach.
        if (LayerInfo* info = layerMixer->GetLayerInfo(int32_t(l)))
            info->m_Additive = layer->m_LayerBlendingMode == 1 ? 1 : 0;
    }
}

void AnimatorControllerPlayable::MarkUpdated()
{
    // Only 1 moves on. A 0 stays as it is, so an update without time does not use up the first
    // evaluation.
    if (IsValid() && m_Memory.m_ControllerMemory->m_FirstEval == 1)
        m_Memory.m_ControllerMemory->m_FirstEval = 2;
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    // Null while no tree is built.
    Playable* input = GetInputCount() > 0 ? GetInput(0) : nullptr;
    AnimationPlayable* animation = input != nullptr ? input->AsAnimationPlayable() : nullptr;
    return animation != nullptr ? animation->AsLayerMixerPlayable() : nullptr;
}

Playable* AnimatorControllerPlayable::GetMotionSetMixer(uint32_t machine, uint32_t slot) const
{
    if (m_MotionSets == nullptr || machine >= m_MotionSetCount || slot >= m_MotionSets[machine].m_SlotCount)
        return nullptr;
    return m_MotionSets[machine].m_Slots[slot];
}

void AnimatorControllerPlayable::SetEvaluationContext(const AnimatorEvaluationConstant& constant, void*)
{
    // The base walk is replaced, not extended: each layer receives its own last result instead of
    // the caller's `extra`, so that a pose playable below it with a capture requested takes the
    // pose of its own layer. Since the base method does not run, the changed flags of this
    // playable and the layer mixer are lowered by hand.
    AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
    if (!IsValid() || layerMixer == nullptr)
        return;
    ClearInputsChanged();
    layerMixer->ClearInputsChanged();
    const kinemor::ControllerConstant& controller = *m_Memory.m_Constant;
    for (int32_t i = 0; i < layerMixer->GetInputCount(); ++i)
    {
        AnimationPlayable* input = FindAnimationInput(layerMixer, i);
        if (input == nullptr)
            continue;
        input->SetEvaluationContext(constant, layerMixer->GetLayerOutput(i));
        LayerInfo* info = layerMixer->GetLayerInfo(i);
        // The mask is borrowed from the controller constant, not copied. A rebuild for another
        // constant also makes a new layer mixer, whose infos start with a null mask.
        if (info != nullptr && uint32_t(i) < controller.m_LayerArray.count)
            info->m_HumanMask = &controller.m_LayerArray[uint32_t(i)].Get()->m_BodyMask;
    }
}

void AnimatorControllerPlayable::Evaluate(const AnimatorEvaluationConstant& constant,
                                          const PlayableEvaluationInput& input,
                                          PlayableEvaluationOutput& output)
{
    // The state machines may have given clip playables other clips since they were bound.
    for (uint32_t m = 0; m_MotionSets != nullptr && m < m_MotionSetCount; ++m)
        for (uint32_t s = 0; s < m_MotionSets[m].m_SlotCount; ++s)
            ForEachStateClip(m_MotionSets[m].m_Slots[s],
                             [&](AnimationClipPlayable& clip) { clip.BindMemory(constant); });
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* source = FindAnimationInput(this, i))
            source->Evaluate(constant, input, output);
    // The parameters are written after the tree was evaluated, so a curve changes its parameter
    // for the next UpdateController, not for the one that chose the clips just played.
    if (!IsValid() || m_Controller == nullptr || output.m_Output == nullptr ||
        output.m_Output->m_Values == nullptr)
        return;
    const AnimationSetBindings* bindings = m_Controller->GetAnimationSetBindings();
    const AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    const kinemor::ValueArrayConstant* parameters = m_Memory.m_Constant->m_Values.Get();
    kinemor::ValueArray* values = m_Memory.m_ControllerMemory->m_Values;
    if (set == nullptr || parameters == nullptr || values == nullptr)
        return;
    const kinemor::ValueArray& evaluated = *output.m_Output->m_Values;
    // Entry v gives the float value that drives parameter v, and a negative entry means none. If
    // entry 2 is 7 and parameter 2 is a float with m_Index 1, evaluated float 7 goes to float slot
    // 1. Both ends are checked against their arrays, so an entry that does not fit is skipped.
    for (uint32_t v = 0; v < set->m_AdditionalCount && v < parameters->m_ValueArray.count; ++v)
    {
        const int32_t binding = set->m_AdditionalIndexArray[v];
        const kinemor::ValueConstant& parameter = parameters->m_ValueArray[v];
        // The driving curves are float curves: only float parameters take their value.
        if (binding < 0 || parameter.m_Type != kinemor::kFloatValue ||
            uint32_t(binding) >= evaluated.m_FloatValues.count ||
            parameter.m_Index >= values->m_FloatValues.count)
            continue;
        values->m_FloatValues[parameter.m_Index] = evaluated.m_FloatValues[uint32_t(binding)];
    }
}

void AnimatorControllerPlayable::CollectClips(std::vector<AnimationClip*>& clips)
{
    // The clips come from the controller's list, not from the clip playables, so clips of states
    // that were not entered yet are included.
    if (IsValid() && m_Controller != nullptr)
        for (const PPtr<AnimationClip>& clip : m_Controller->GetClipList())
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CollectControllerPlayables(std::vector<AnimationPlayable*>& playables)
{
    // This playable is listed ahead of any controller playables among its inputs.
    playables.push_back(this);
    AnimationPlayable::CollectControllerPlayables(playables);
}

void AnimatorControllerPlayable::Destroy()
{
    // The bound flag has to be read before the base method lowers it. With the controller set to
    // null, ApplyControllerChange frees the memory, the table and the tree without making new
    // ones. A playable that is not bound leaves that work to its destructor.
    if (IsMemoryBound() && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        ApplyControllerChange();
    }
    AnimationPlayable::Destroy();
}

void AnimatorControllerPlayable::ReleaseMemory()
{
    // A changed constant is picked up first, so that the walk goes over the rebuilt tree.
    CheckControllerChange();
    AnimationPlayable::ReleaseMemory();
}

void AnimatorControllerPlayable::AddControllerDependencies(DependentList& dependencies)
{
    if (m_Controller != nullptr)
        DependentList::LinkBothWays(m_Controller->GetUsers(), dependencies);
    AnimationPlayable::AddControllerDependencies(dependencies);
}

void BeginAnimatorEvaluation(kinemor::EvaluationOutput& output, bool motionOrHuman)
{
    // To be called before the tree is evaluated, with EndAnimatorEvaluation after it. The mask
    // starts empty and collects which values were written; what is still unmarked at the end gets
    // its default.
    if (output.m_ValuesMask != nullptr)
        kinemor::ClearValueArrayMask(output.m_ValuesMask);
    if (!motionOrHuman)
        return;
    if (output.m_MotionOutput != nullptr)
        *output.m_MotionOutput = kinemor::MotionOutput{};
    for (kinemor::HumanPose* pose : {output.m_HumanPose, output.m_HumanPoseBase})
        if (pose != nullptr)
            kinemor::ResetHumanPose(pose);
}

void EndAnimatorEvaluation(const AnimatorEvaluationConstant& constant, const kinemor::AvatarInput& input,
                           kinemor::EvaluationOutput& output, bool motionOrHuman)
{
    if (output.m_ValuesMask != nullptr)
    {
        // After an evaluation that wrote the first two of four values, the mask 1, 1, 0, 0 becomes
        // 0, 0, 1, 1, and the copy fills just the last two with defaults. The output keeps the
        // inverted mask until the next BeginAnimatorEvaluation.
        kinemor::InvertValueArrayMask(output.m_ValuesMask);
        if (constant.m_DefaultValues != nullptr && output.m_Values != nullptr)
            kinemor::ValueArrayCopyMasked(constant.m_DefaultValues, output.m_Values, output.m_ValuesMask);
    }
    if (!motionOrHuman || output.m_MotionOutput == nullptr)
        return;
    kinemor::MotionOutput& motion = *output.m_MotionOutput;
    const float dt = input.m_DeltaTime;
    motion.m_DeltaTime = dt;
    // A non-zero setting leaves both velocities as they were evaluated. Otherwise they are divided
    // by the step: a movement of 0.1 in a step of 0.02 becomes 5. A step of 0 gives zero velocity
    // instead of a division by zero.
    if (input.m_LinearVelocityBlending != 0)
        return;
    auto divide = [dt](kinemor::float3& v) {
        v = dt == 0.0f ? kinemor::float3{} : kinemor::float3{v.x / dt, v.y / dt, v.z / dt};
    };
    divide(motion.m_Velocity);
    divide(motion.m_AngularVelocity);
}

void AnimatorControllerPlayable::DeleteSelf(kinemor::memory::Allocator& allocator)
{
    // The base method destroys the object, so the table has to be freed before it.
    FreeMotionSetTable();
    AnimationPlayable::DeleteSelf(allocator);
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::BehaviourDescription() const
{
    // The address lies inside the controller. DispatchBehaviourMessage compares it between calls
    // to notice that a behaviour has exchanged or removed the controller.
    return m_Controller != nullptr ? &m_Controller->GetBehaviourDescription() : nullptr;
}

void AnimatorControllerPlayable::SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex,
                                                         uint32_t message)
{
    // The null info marks this as a message about a state machine: the script method then receives
    // the path id where a state message has the state info and layer.
    DispatchBehaviourMessage(fullPathID, layerIndex, message, nullptr);
}

bool AnimatorControllerPlayable::SendStateMessage(const AnimatorStateInfo& info, int32_t layer,
                                                  uint32_t message)
{
    return DispatchBehaviourMessage(uint32_t(info.m_FullPathHash), layer, message, &info);
}

bool AnimatorControllerPlayable::DispatchBehaviourMessage(uint32_t key, int32_t layer, uint32_t message,
                                                          const AnimatorStateInfo* info)
{
    const StateMachineBehaviourVectorDescription* description = BehaviourDescription();
    if (description == nullptr || m_Behaviours.empty())
        return false;
    // The span selects entries of the index list, and these select behaviours. A span from 4 to 6
    // whose entries 4 and 5 hold 0 and 3 calls behaviours 0 and 3, in that order.
    const BehaviourIndexSpan span = FindStateBehaviours(*description, key, layer);
    Object* owner = m_MessageContext.m_Animator;
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    bool ran = false;
    for (uint32_t i = span.m_Begin; i < span.m_End; ++i)
    {
        // A behaviour may have destroyed the controller or its memory.
        if (!IsSenderValid() || BehaviourDescription() != description ||
            i >= description->m_StateMachineBehaviourIndices.size())
            break;
        const uint32_t b = description->m_StateMachineBehaviourIndices[i];
        if (b >= m_Behaviours.size())
            continue;
        // The behaviour is looked up by its id on every turn, since one called earlier in this
        // loop may have destroyed it. Disabled behaviours get no messages.
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>::FromInstanceID(m_Behaviours[b]);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr ||
            behaviour->GetScriptCache() == nullptr || !behaviour->GetEnabled())
            continue;
        // Exactly one message bit is accepted. The term message & (message - 1) removes the lowest
        // set bit: 4 & 3 is 0 and passes, while 6 & 5 is 4 and is refused.
        if (message == 0 || message > kinemor::kOnStateMachineExit || (message & (message - 1)) != 0)
        {
            TORVO_WARNING_OBJ(Format("Unknow Message ID: %x", message).c_str(), ownerID);
            continue;
        }
        // The position of the bit is the offset into the script cache, so message 4 gives offset
        // 2. The cached methods must therefore stand in the same order as the message bits.
        const int32_t cacheIndex = kScriptMessageAnimatorStateEnter + std::countr_zero(message);
        const ScriptingMethodPair method = behaviour->GetScriptCache()->GetMethod(cacheIndex);
        if (!method)
            continue;
        ScriptingInvocation call(method);
        call.target = behaviour->GetInstance();
        call.contextInstanceID = behaviour->GetInstanceID();
        call.AddObject(owner != nullptr ? GetScriptingBridgeImpl().GetOrCreateScriptingObject(owner)
                                        : nullptr);
        if (info != nullptr)
            call.AddPointer(info);
        call.AddInt(info != nullptr ? layer : int32_t(key));
        // The arguments so far are three for a state message and two for a state machine message.
        // A method that declares one more, so 4 or 3, receives a controller playable object as its
        // last argument.
        if (Scripting::MethodGetParameterCount(method.method) == (info != nullptr ? 4 : 3))
        {
            ScriptingClassPtr controllerClass =
                Scripting::ClassFromName("TorvoEngine.Experimental.Director", "AnimatorControllerPlayable");
            call.AddObject(controllerClass != nullptr ? CreateScriptObject(controllerClass) : nullptr);
        }
        call.AdjustArgumentsToMethod();
        if (!call.CheckArguments())
            continue;
        ScriptingObjectPtr exception = nullptr;
        call.Invoke(&exception);
        // One success is enough for true. An exception in one behaviour does not keep the
        // following ones from being called.
        ran = ran || exception == nullptr;
    }
    return ran;
}

bool AnimatorControllerPlayable::SendDueStateMessages(uint32_t mask)
{
    // Only one message should be asked for at a time: with several bits in `mask`, a state's word
    // could keep more than one, and DispatchBehaviourMessage refuses such a word.
    if (!IsSenderValid() || m_Memory.m_ControllerWorkspace == nullptr ||
        m_Memory.m_ControllerMemory->m_FirstEval == 0)
        return false;
    // In the lines that update this, the send stands left of the || so that it runs even when an
    // earlier message already succeeded.
    bool ran = false;
    const kinemor::ControllerConstant& constant = *m_Memory.m_Constant;
    const uint32_t machines = std::min(m_Memory.m_ControllerWorkspace->m_StateMachineCount,
                                       m_Memory.m_ControllerMemory->m_StateMachineCount);
    for (uint32_t s = 0; s < machines; ++s)
    {
        const kinemor::StateMachineOutput* output = m_Memory.m_ControllerWorkspace->m_StateMachineOutput[s];
        if (output == nullptr)
            continue;
        // When a transition from A to B has just ended, the word of the current state carries the
        // exit bit. By then A is stored as the exit state and B as the current one, so the two
        // words are matched with those. Without the exit bit, A is still the current state and B
        // the next.
        const bool exiting = (output->m_CurrentStateMask & kinemor::kOnStateExit) != 0;
        const int32_t firstState = exiting ? kExitState : kCurrentState;
        const int32_t secondState = exiting ? kCurrentState : kNextState;
        // Each layer that uses this machine gets the messages under its own layer index.
        for (uint32_t l = 0; l < constant.m_LayerArray.count; ++l)
        {
            if (!IsSenderValid())
                return ran;
            const kinemor::LayerConstant* layer = constant.m_LayerArray[l].Get();
            if (layer == nullptr || layer->m_StateMachineIndex != s)
                continue;
            AnimatorStateInfo info;
            // The words are read again each time: a behaviour may have changed the controller's state.
            if (const uint32_t first = output->m_CurrentStateMask & mask;
                first != 0 && GetStateInfo(int32_t(l), firstState, info))
                ran = SendStateMessage(info, int32_t(l), first) || ran;
            if (!IsSenderValid())
                return ran;
            if (const uint32_t second = output->m_NextStateMask & mask;
                second != 0 && GetStateInfo(int32_t(l), secondState, info))
                ran = SendStateMessage(info, int32_t(l), second) || ran;
        }
    }
    return ran;
}

void AnimatorControllerPlayable::InitStateMachineBehaviours(Animator* animator)
{
    // Copies are made only while the list is empty, so ReleaseStateMachineBehaviours has to run
    // before another set can be made.
    if (IsValid() && m_Controller != nullptr && m_Behaviours.empty())
    {
        const dynamic_array<PPtr<MonoBehaviour>>& behaviours = m_Controller->GetBehaviours();
        m_Behaviours.reserve(behaviours.size());
        m_MessageContext = MessageContext{animator, this, this};
        // Each reference adds exactly one id, in the controller's order, because
        // DispatchBehaviourMessage finds behaviours by position. Shared behaviours, and those that
        // are missing or have no script cache, keep the controller's own id; the others are copied
        // so that each animator has its own state. A failed copy is stored as 0 to hold its place.
        for (const PPtr<MonoBehaviour>& reference : behaviours)
        {
            MonoBehaviour* behaviour = reference;
            if (behaviour == nullptr || behaviour->GetScriptCache() == nullptr ||
                IsSharedBehaviour(*behaviour))
            {
                m_Behaviours.push_back(reference.GetInstanceID());
                continue;
            }
            Object* copy = CloneSingleObject(*behaviour);
            m_Behaviours.push_back(dynamic_cast<MonoBehaviour*>(copy) != nullptr ? copy->GetInstanceID() : 0);
            if (copy != nullptr)
                copy->SetHideFlags(kBehaviourCopyHideFlags);
        }
    }
    AnimationPlayable::InitStateMachineBehaviours(animator);
}

void AnimatorControllerPlayable::ReleaseStateMachineBehaviours()
{
    for (int32_t id : m_Behaviours)
    {
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>::FromInstanceID(id);
        // Shared behaviours are left alone, as their ids are those of the controller's own objects
        // and not of copies.
        if (behaviour != nullptr && behaviour->GetScriptCache() != nullptr && !IsSharedBehaviour(*behaviour))
            DestroyObject(behaviour);
    }
    // The swap releases the storage too, and the empty list lets InitStateMachineBehaviours fill
    // it again.
    dynamic_array<int32_t>(kMemDynamicArray).swap(m_Behaviours);
    AnimationPlayable::ReleaseStateMachineBehaviours();
}

uint32_t AnimatorControllerPlayable::FindParameter(uint32_t id, bool setter,
                                                   const kinemor::ValueConstant*& entry) const
{
    if (!IsValid())
        return kParameterInvalidPlayable;
    const kinemor::ValueArrayConstant* parameters = m_Memory.m_Constant->m_Values.Get();
    const int32_t index = kinemor::FindValueIndex(parameters, id);
    if (index < 0)
        return kParameterMissing;
    // A curve-driven parameter can be read but not set, since Evaluate would overwrite it with the
    // value of its curve.
    if (setter && m_Controller != nullptr)
    {
        const AnimationSetBindings* bindings = m_Controller->GetAnimationSetBindings();
        const AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
        if (set != nullptr && uint32_t(index) < set->m_AdditionalCount &&
            set->m_AdditionalIndexArray[index] >= 0)
            return kParameterCurveDriven;
    }
    // `entry` is written only on success, which is reported as 0; the callers return any other
    // status unchanged.
    entry = &parameters->m_ValueArray[uint32_t(index)];
    return 0;
}

namespace
{
// Triggers are stored among the bool values, so GetBool and SetBool work on both kinds.
bool IsBoolType(uint32_t type)
{
    return type == kinemor::kBoolValue || type == kinemor::kTriggerValue;
}
} // namespace

template <class T, class Accepts, class Slots>
uint32_t AnimatorControllerPlayable::ReadParameter(uint32_t id, T& value, Accepts accepts,
                                                   Slots slots) const
{
    // The value is reset first, so on any failure the caller reads 0 or false.
    value = T();
    const kinemor::ValueConstant* entry = nullptr;
    if (const uint32_t status = FindParameter(id, false, entry))
        return status;
    if (!accepts(entry->m_Type))
        return kParameterTypeMismatch;
    // `slots` picks the array of one type, and m_Index counts within that array, not among all
    // parameters. The type must have been accepted before the index is used, since it could lie
    // outside the array of another type.
    value = (m_Memory.m_ControllerMemory->m_Values->*slots)[entry->m_Index];
    return kParameterDone;
}

template <class T, class Accepts, class Slots>
uint32_t AnimatorControllerPlayable::WriteParameter(uint32_t id, T value, Accepts accepts,
                                                    Slots slots)
{
    const kinemor::ValueConstant* entry = nullptr;
    if (const uint32_t status = FindParameter(id, true, entry))
        return status;
    // A refused write leaves the stored value as it was.
    if (!accepts(entry->m_Type))
        return kParameterTypeMismatch;
    (m_Memory.m_ControllerMemory->m_Values->*slots)[entry->m_Index] = value;
    return kParameterDone;
}

namespace
{
bool IsFloatType(uint32_t type)
{
    return type == kinemor::kFloatValue;
}
bool IsIntType(uint32_t type)
{
    return type == kinemor::kIntValue;
}
} // namespace

uint32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    return ReadParameter(id, value, IsFloatType, &kinemor::ValueArray::m_FloatValues);
}

uint32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    return WriteParameter(id, value, IsFloatType, &kinemor::ValueArray::m_FloatValues);
}

uint32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    return ReadParameter(id, value, IsIntType, &kinemor::ValueArray::m_IntValues);
}

uint32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    return WriteParameter(id, value, IsIntType, &kinemor::ValueArray::m_IntValues);
}

uint32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    return ReadParameter(id, value, IsBoolType, &kinemor::ValueArray::m_BoolValues);
}

uint32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    return WriteParameter(id, value, IsBoolType, &kinemor::ValueArray::m_BoolValues);
}

bool AnimatorControllerPlayable::CheckLayerIndex(int32_t layer) const
{
    // An invalid playable answers false without a warning; only an index out of range is logged.
    if (!IsValid())
        return false;
    if (layer < 0 || uint32_t(layer) >= m_Memory.m_Constant->m_LayerArray.count)
    {
        TORVO_WARNING_OBJ(Format(kInvalidLayerIndexWarning, layer).c_str(),
                          m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
        return false;
    }
    return true;
}

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? int32_t(m_Memory.m_Constant->m_LayerArray.count) : 0;
}

bool AnimatorControllerPlayable::LayerHasIKPass(int32_t layer) const
{
    // The range is tested here and not by CheckLayerIndex, so that asking about a layer that does
    // not exist logs nothing.
    if (!IsValid() || layer < 0 || uint32_t(layer) >= m_Memory.m_Constant->m_LayerArray.count)
        return false;
    const kinemor::LayerConstant* record = m_Memory.m_Constant->m_LayerArray[uint32_t(layer)].Get();
    return record != nullptr && record->m_IKPass;
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t layer) const
{
    // The fallback matches how layers are mixed: the base layer counts in full, and a layer that
    // does not exist adds nothing.
    if (!CheckLayerIndex(layer))
        return layer == 0 ? 1.0f : 0.0f;
    return m_Memory.m_ControllerMemory->m_LayerWeights[layer];
}

const kinemor::StateMachineMemory* AnimatorControllerPlayable::LayerMachineMemory(int32_t layer,
                                                                                  uint32_t* machine) const
{
    // The playable must be valid and the layer already checked, since neither is tested here.
    // Layers that share a state machine get the same memory.
    const uint32_t m = m_Memory.m_Constant->m_LayerArray[uint32_t(layer)].Get()->m_StateMachineIndex;
    if (machine != nullptr)
        *machine = m;
    return m < m_Memory.m_ControllerMemory->m_StateMachineCount
               ? m_Memory.m_ControllerMemory->m_StateMachineMemory[m]
               : nullptr;
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const
{
    if (!CheckLayerIndex(layer))
        return false;
    uint32_t m = 0;
    const kinemor::StateMachineMemory* memory = LayerMachineMemory(layer, &m);
    const kinemor::StateMachineConstant* machine = m_Memory.m_Constant->m_StateMachineArray[m].Get();
    if (memory == nullptr || machine == nullptr)
        return false;
    // The value -1 stands for no such state, which is also the result when the next state is asked
    // for outside a transition. A stored index of uint32_t(-1) is refused below whether it arrives
    // as -1 or as 4294967295.
    int64_t index = -1;
    if (which == kCurrentState)
        index = memory->m_CurrentStateIndex;
    else if (which == kNextState && memory->m_InTransition)
        index = memory->m_NextStateIndex;
    else if (which == kExitState)
        index = memory->m_ExitStateIndex;
    if (index < 0 || uint32_t(index) == uint32_t(-1) ||
        uint64_t(index) >= machine->m_StateConstantArray.count)
        return false;
    const kinemor::StateConstant& state = *machine->m_StateConstantArray[uint32_t(index)].Get();
    // `info` is cleared only once the state is found, so it keeps its old content when false is
    // returned. Fields not set below read 0.
    std::memset(&info, 0, sizeof(AnimatorStateInfo));
    info.m_NameHash = int32_t(state.m_NameID);
    info.m_PathHash = int32_t(state.m_PathID);
    info.m_FullPathHash = int32_t(state.m_FullPathID);
    info.m_TagHash = int32_t(state.m_TagID);
    info.m_Speed = state.m_Speed;
    info.m_Loop = state.m_Loop ? 1 : 0;
    // A state transitioning to itself reads as the current state.
    if (uint32_t(index) == memory->m_CurrentStateIndex)
    {
        info.m_NormalizedTime = memory->m_CurrentStatePreviousTime;
        info.m_Length = memory->m_CurrentStateDuration;
        info.m_SpeedMultiplier = memory->m_CurrentStateSpeedModifier;
    }
    else if (uint32_t(index) == memory->m_NextStateIndex)
    {
        info.m_NormalizedTime = memory->m_NextStatePreviousTime;
        info.m_Length = memory->m_NextStateDuration;
        info.m_SpeedMultiplier = memory->m_NextStateSpeedModifier;
    }
    else
    {
        // A state that has been left reads as played through to its end.
        info.m_NormalizedTime = 1.0f;
        info.m_Length = memory->m_ExitStateDuration;
        info.m_SpeedMultiplier = memory->m_ExitStateSpeedModifier;
    }
    return true;
}

bool AnimatorControllerPlayable::GetClipInfos(int32_t layer, bool current,
                                              std::vector<AnimatorClipInfo>& infos) const
{
    if (!CheckLayerIndex(layer))
        return false;
    uint32_t m = 0;
    const kinemor::StateMachineMemory* memory = LayerMachineMemory(layer, &m);
    // In an interrupted transition the outgoing side is a captured pose, so there are no current
    // clips to list.
    if (memory == nullptr || (current && memory->m_InInterruptedTransition))
        return false;
    const uint32_t slot =
        m_Memory.m_Constant->m_LayerArray[uint32_t(layer)].Get()->m_StateMachineMotionSetIndex;
    Playable* transitionMixer = GetMotionSetMixer(m, slot);
    if (transitionMixer == nullptr)
        return false;
    // The evaluation rewires a finished transition so that input 0 holds the current state, but only at
    // its next step: until then the state the transition reached is on input 1, and there is no next one.
    const bool reached = memory->m_CleanAfterTransition && !memory->m_InInterruptedTransition;
    // Having no next state is a valid answer: true, with nothing added. False is kept for cases
    // where the clips cannot be told.
    if (reached && !current)
        return true;
    // The current state is on side 0, or on side 1 once the transition has reached its target. The
    // next state is on side 1.
    const int32_t side = current && !reached ? 0 : 1;
    if (side >= transitionMixer->GetInputCount() || transitionMixer->GetInput(side) == nullptr)
        return false;
    // The two sides share a weight of 1. With 0.75 on port 0, a clip of weight 0.5 in the state on
    // port 1 is reported as 0.25 * 0.5, which is 0.125.
    const float w0 = GetInputWeight(transitionMixer, 0);
    const float sideWeight = side == 0 ? w0 : 1.0f - w0;
    const Playable* stateMixer = transitionMixer->GetInput(side);
    // The bound leaves out the last port, which holds the pose playable.
    for (int32_t c = 0; c + 1 < stateMixer->GetInputCount(); ++c)
    {
        Playable* input = stateMixer->GetInput(c);
        auto* clipPlayable = input != nullptr ? input->AsStateMachinePlayable() : nullptr;
        AnimationClip* clip = clipPlayable != nullptr ? clipPlayable->GetClip() : nullptr;
        const float weight = GetInputWeight(stateMixer, c);
        // Clips without weight are left out. Results are added to `infos`, and what it held before
        // stays.
        if (clip != nullptr && weight != 0.0f)
            infos.push_back(AnimatorClipInfo{clip->GetInstanceID(), sideWeight * weight});
    }
    return true;
}
