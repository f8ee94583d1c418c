#pragma once
// State machines built in code for the evaluation tests: records in a chained arena, and per motion set a
// transition mixer whose current and next state mixers hold clip playables that carry their state
// parameters, a pose input last, and a spare pose playable at input 2.
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"

#include <string>
#include <vector>

namespace kinemor::testing
{
class TestClipPlayable final : public StateMachinePlayable
{
public:
    TestClipPlayable() { SetCallbackIndex(-1); }
    ClipStateParameters* GetClipStateParameters() override { return &parameters; }
    AnimationClip* GetClip() const override { return clip; }
    void SetClip(AnimationClip* c) override
    {
        clip = c;
        ++setClipCount;
    }

    ClipStateParameters parameters;
    AnimationClip* clip = nullptr;
    int setClipCount = 0;
};

class TestPosePlayable final : public StateMachinePlayable
{
public:
    TestPosePlayable() { SetCallbackIndex(-1); }
    void CapturePose() override { ++captures; }

    int captures = 0;
};

// Reads a controller's bytes with the streamed reader, as a load does, its records into `arena`.
inline void ReadControllerBytes(dynamic_array<uint8_t>& bytes, ControllerConstant& controller,
                                memory::Allocator& arena)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.SetUserData(&arena);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    controller.Transfer(reader);
    reader.GetCachedReader().EndReading();
}

// Records of one state machine, laid out as the controller's blob would hold them.
class MachineBuilder
{
public:
    MachineBuilder() : m_Arena(64 * 1024) {}

    template <class T> T* New() { return AllocateBlobElements<T>(&m_Arena, 1, 8); }
    template <class T> void Place(OffsetArray<OffsetPtr<T>>& array, std::vector<T*> records)
    {
        OffsetPtr<T>* pointers = AllocateBlobElements<OffsetPtr<T>>(&m_Arena, records.size(), 8);
        for (size_t i = 0; i < records.size(); ++i)
            pointers[i].Set(records[i]);
        array.count = static_cast<uint32_t>(records.size());
        array.data.Set(pointers);
    }
    template <class T> void PlaceValues(OffsetArray<T>& array, std::vector<T> values)
    {
        T* elements = AllocateBlobElements<T>(&m_Arena, values.size(), 8);
        for (size_t i = 0; i < values.size(); ++i)
            elements[i] = values[i];
        array.count = static_cast<uint32_t>(values.size());
        array.data.Set(elements);
    }

    ConditionConstant* Condition(uint32_t mode, uint32_t parameter, float threshold = 0.0f)
    {
        ConditionConstant* c = New<ConditionConstant>();
        c->m_ConditionMode = mode;
        c->m_EventID = parameter;
        c->m_EventThreshold = threshold;
        return c;
    }
    TransitionConstant* Transition(uint32_t destination, std::vector<ConditionConstant*> conditions = {})
    {
        TransitionConstant* t = New<TransitionConstant>();
        t->m_DestinationState = destination;
        Place(t->m_ConditionConstantArray, conditions);
        return t;
    }
    // A state that plays one leaf of clip `clip` in motion set 0 (no motion when clip is -1).
    StateConstant* State(uint32_t nameID, int32_t clip, std::vector<TransitionConstant*> transitions = {})
    {
        StateConstant* s = New<StateConstant>();
        s->m_NameID = nameID;
        s->m_PathID = nameID + 1000;
        s->m_FullPathID = nameID + 2000;
        Place(s->m_TransitionConstantArray, transitions);
        if (clip < 0)
            PlaceValues<int32_t>(s->m_BlendTreeConstantIndexArray, {-1});
        else
        {
            BlendTreeNodeConstant* leaf = New<BlendTreeNodeConstant>();
            leaf->m_ClipID = static_cast<uint32_t>(clip);
            leaf->m_Duration = 1.0f;
            BlendTreeConstant* tree = New<BlendTreeConstant>();
            Place(tree->m_NodeArray, {leaf});
            PlaceValues<int32_t>(s->m_BlendTreeConstantIndexArray, {0});
            Place(s->m_BlendTreeConstantArray, {tree});
        }
        return s;
    }
    SelectorStateConstant* Selector(bool entry, uint32_t fullPathID,
                                    std::vector<SelectorTransitionConstant*> routes)
    {
        SelectorStateConstant* s = New<SelectorStateConstant>();
        s->m_IsEntry = entry;
        s->m_FullPathID = fullPathID;
        Place(s->m_TransitionConstantArray, routes);
        return s;
    }
    SelectorTransitionConstant* Route(uint32_t destination, std::vector<ConditionConstant*> conditions = {})
    {
        SelectorTransitionConstant* r = New<SelectorTransitionConstant>();
        r->m_Destination = destination;
        Place(r->m_ConditionConstantArray, conditions);
        return r;
    }
    StateMachineConstant* Machine(std::vector<StateConstant*> states,
                                  std::vector<TransitionConstant*> any = {},
                                  std::vector<SelectorStateConstant*> selectors = {})
    {
        StateMachineConstant* m = New<StateMachineConstant>();
        Place(m->m_StateConstantArray, states);
        Place(m->m_AnyStateTransitionConstantArray, any);
        Place(m->m_SelectorStateConstantArray, selectors);
        m->m_MotionSetCount = 1;
        return m;
    }
    memory::Allocator& arena() { return m_Arena; }

private:
    memory::ChainedAllocator m_Arena;
};

// The transition mixer of motion set 0 and its playables, with two clip inputs per state mixer.
struct MotionSetGraph
{
    Playable transition;
    Playable currentMixer, nextMixer;
    TestClipPlayable currentClips[2], nextClips[2];
    TestPosePlayable currentPose, nextPose, spare;
    Playable* mixers[1] = {&transition};

    MotionSetGraph()
    {
        transition.SetCallbackIndex(-1);
        currentMixer.SetCallbackIndex(-1);
        nextMixer.SetCallbackIndex(-1);
        Connect(&currentMixer, &transition, 0, -1);
        Connect(&nextMixer, &transition, 0, -1);
        Connect(&spare, &transition, 0, -1);
        for (int i = 0; i < 2; ++i)
        {
            Connect(&currentClips[i], &currentMixer, 0, -1);
            Connect(&nextClips[i], &nextMixer, 0, -1);
        }
        Connect(&currentPose, &currentMixer, 0, -1);
        Connect(&nextPose, &nextMixer, 0, -1);
    }
};
enum Parameter : uint32_t
{
    kSpeedParam = 1,
    kCountParam = 2,
    kFlagParam = 3,
    kTriggerParam = 4,
    kBlendParam = 5,
};

// The controller's parameters: a float, an int, a bool, a trigger and a second float.
struct Parameters
{
    memory::ChainedAllocator allocator{4096};
    ValueArrayConstant* constant = nullptr;
    ValueArray* values = nullptr;

    Parameters()
    {
        constant = CreateValueArrayConstant(kNoValueType, 5, allocator);
        const ValueConstant entries[] = {{kSpeedParam, 0, kFloatValue, 0},
                                         {kCountParam, 0, kIntValue, 0},
                                         {kFlagParam, 0, kBoolValue, 0},
                                         {kTriggerParam, 0, kTriggerValue, 1},
                                         {kBlendParam, 0, kFloatValue, 1}};
        for (uint32_t i = 0; i < 5; ++i)
            constant->m_ValueArray[i] = entries[i];
        values = CreateValueArray(constant, allocator);
    }
};

class RecordingSender final : public IStateMachineBehaviourSender
{
public:
    bool IsControllerAlive() override { return alive; }
    bool HasStateMachineBehaviours() override { return behaviours; }
    void SendStateMachineMessage(uint32_t fullPathID, int32_t layer, uint32_t message) override
    {
        log.push_back(std::to_string(fullPathID) + "/" + std::to_string(layer) + "/" +
                      std::to_string(message));
        if (dieOnMessage)
            alive = false;
    }

    bool alive = true;
    bool behaviours = true;
    bool dieOnMessage = false;
    std::vector<std::string> log;
};

// One state machine with its records, parameters and the playables of motion set 0.
struct MachineRun
{
    MachineBuilder build;
    Parameters parameters;
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput* output = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    MotionSetGraph graph;
    RecordingSender sender;
    GotoStateRequest request;
    uint8_t consumed[2] = {};
    float motionSetWeights[1] = {1.0f};
    int evaluations = 0;

    void Bind(StateMachineConstant* m)
    {
        machine = m;
        memory = CreateStateMachineMemory(m, build.arena());
        output = CreateStateMachineOutput(m, 2, build.arena());
        workspace = CreateStateMachineWorkspace(m, 2, build.arena());
        workspace->m_ValueConstant = parameters.constant;
        workspace->m_TriggerConsumed = consumed;
        workspace->m_TriggerConsumedCount = 2;
        output->m_TransitionMixers = graph.mixers;
    }
    void Step(float deltaTime, float speed = 1.0f)
    {
        StateMachineInput input;
        input.deltaTime = deltaTime;
        input.speed = speed;
        input.values = parameters.values;
        input.motionSetWeights = motionSetWeights;
        input.gotoRequest = &request;
        input.firstEvaluation = evaluations == 0 ? 1 : 0;
        input.sender = &sender;
        EvaluateStateMachine(machine, input, *output, *memory, *workspace);
        // What the controller does after all its machines: consumed triggers are cleared.
        for (uint32_t i = 0; i < 2; ++i)
            if (consumed[i] != 0)
                parameters.values->m_BoolValues[i] = false;
        consumed[0] = consumed[1] = 0;
        ++evaluations;
    }
    bool& Flag() { return parameters.values->m_BoolValues[0]; }
    bool& Trigger() { return parameters.values->m_BoolValues[1]; }
};

// A controller record holding the five parameters of `Parameters` with their defaults.
inline ControllerConstant* NewControllerWithParameters(MachineBuilder& b)
{
    ControllerConstant* controller = b.New<ControllerConstant>();
    Parameters shape;
    ValueArrayConstant* values = CopyValueArrayConstant(shape.constant, 5, b.arena());
    controller->m_Values.Set(values);
    controller->m_DefaultValues.Set(CreateValueArray(values, b.arena()));
    return controller;
}

// A controller of one layer and one machine: Idle, Walk and Run, with clips 0, 1 and 2. The trigger takes
// Idle to Walk (interruption source 1); a count above 5 takes Idle through the entry selector (source 0),
// which picks Run above 7 and Walk otherwise; Walk goes on to Run at exit time 0.75 (source 4); a speed
// below 0.2 takes Run back to Walk over a fixed 0.3 s (source 2); any state returns to Idle while the flag
// is set (source 3).
inline ControllerConstant* BuildThreeStateController(MachineBuilder& b)
{
    ControllerConstant* controller = NewControllerWithParameters(b);

    TransitionConstant* walk = b.Transition(1, {b.Condition(1, kTriggerParam)});
    walk->m_TransitionDuration = 0.2f;
    walk->m_InterruptionSource = 1;
    TransitionConstant* enter = b.Transition(kSelectorStateEncoding, {b.Condition(3, kCountParam, 5.0f)});
    enter->m_TransitionDuration = 0.1f;
    enter->m_InterruptionSource = 0;
    TransitionConstant* run = b.Transition(2);
    run->m_HasExitTime = true;
    run->m_ExitTime = 0.75f;
    run->m_TransitionDuration = 0.25f;
    run->m_InterruptionSource = 4;
    TransitionConstant* slow = b.Transition(1, {b.Condition(4, kSpeedParam, 0.2f)});
    slow->m_TransitionDuration = 0.3f;
    slow->m_HasFixedDuration = true;
    slow->m_InterruptionSource = 2;
    TransitionConstant* idle = b.Transition(0, {b.Condition(1, kFlagParam)});
    idle->m_TransitionDuration = 0.1f;
    idle->m_InterruptionSource = 3;
    SelectorStateConstant* entry =
        b.Selector(true, 700, {b.Route(2, {b.Condition(3, kCountParam, 7.0f)}), b.Route(1)});
    StateMachineConstant* machine = b.Machine(
        {b.State(10, 0, {walk, enter}), b.State(11, 1, {run}), b.State(12, 2, {slow})}, {idle}, {entry});
    b.Place(controller->m_StateMachineArray, {machine});
    LayerConstant* layer = b.New<LayerConstant>();
    b.Place(controller->m_LayerArray, {layer});
    return controller;
}
} // namespace kinemor::testing
