#pragma once
// State machines built in code for the evaluation tests: records in a chained arena, and per motion set a
// transition mixer whose current and next state mixers hold clip playables that carry their state
// parameters, a pose input last, and a spare pose playable at input 2.
#include "engine/animation/kinemor/BlobTransfer.h"
#include "engine/animation/kinemor/StateMachine.h"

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
} // namespace kinemor::testing
