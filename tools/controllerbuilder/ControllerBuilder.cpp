/*
 * Turns a plain description of parameters, layers, states, transitions and selectors into a tree
 * of controller records taken from one allocator. BuildInto drives the work: it runs Build once
 * against a counting allocator to learn the size, reserves that much in the controller's arena,
 * then runs Build again for real. Both passes must make the same allocations, which holds because
 * Build is const and works from the description alone. Names are stored in the records as CRC32
 * hashes, and Names supplies the map from hash back to text. A failed allocation makes Build
 * return null.
 */
#include "tools/controllerbuilder/ControllerBuilder.h"

#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/core/utilities/Hash.h"
#include "tools/muscleclip/BlobBuilding.h"

namespace
{
using namespace kinemor;
using blob_building::CountingAllocator;
using blob_building::PlaceArray;

// Allocates records and fails the whole build once one allocation fails.
struct Records
{
    memory::Allocator& allocator;
    // Sticky: once set it is never cleared, so callers may carry on after a failed Place or Values
    // and test it once at the end.
    bool failed = false;

    template <class T> T* New()
    {
        T* record = AllocateBlobElements<T>(&allocator, 1, 8);
        failed = failed || record == nullptr;
        return record;
    }
    // Writes a table of offset pointers to records that already exist. The array stays at count 0
    // when the list is empty or an earlier allocation failed, and the failure check also keeps
    // null entries in the list from being stored, since a null record always comes with the flag
    // set.
    template <class T> void Place(OffsetArray<OffsetPtr<T>>& array, const std::vector<T*>& records)
    {
        array.count = 0;
        if (failed || records.empty())
            return;
        OffsetPtr<T>* pointers = AllocateBlobElements<OffsetPtr<T>>(&allocator, records.size(), 8);
        failed = failed || pointers == nullptr;
        if (failed)
            return;
        for (size_t i = 0; i < records.size(); ++i)
            pointers[i].Set(records[i]);
        array.count = uint32_t(records.size());
        array.data.Set(pointers);
    }
    template <class T> void Values(OffsetArray<T>& array, const std::vector<T>& values)
    {
        // The short circuit skips PlaceArray once anything has failed, leaving the array as it
        // was.
        failed = failed || !PlaceArray(array, allocator, values);
    }
};

// A clip outside the table has length 0: with two lengths, clip 1 gives the second one, while clip
// -1 and clip 2 both give 0.
float ClipLength(const std::vector<float>& lengths, int32_t clip)
{
    return clip >= 0 && size_t(clip) < lengths.size() ? lengths[size_t(clip)] : 0.0f;
}

// Builds the tree for one state. A blend parameter takes precedence over the state's own clip and
// gives a root with one leaf per child; otherwise the tree is a single leaf. Build calls this only
// when at least one of the two is set, so the single leaf always has a clip number that is not
// negative.
BlendTreeConstant* BuildMotion(Records& r, const ControllerBuilder& b, const ControllerStateDesc& state)
{
    std::vector<BlendTreeNodeConstant*> nodes;
    if (state.blendParameter >= 0)
    {
        BlendTreeNodeConstant* root = r.New<BlendTreeNodeConstant>();
        if (root == nullptr)
            return nullptr;
        root->m_BlendType = 0;
        // The parameter is referred to by the hash of its name, matching the ID that Build stores
        // in the value table. blendParameter must be a valid index into the parameters.
        root->m_BlendEventID = ControllerBuilder::Hash(b.parameters[size_t(state.blendParameter)].name);
        std::vector<uint32_t> children;
        std::vector<float> thresholds;
        for (size_t c = 0; c < state.children.size(); ++c)
        {
            // Node 0 is the root, so child c sits at c + 1: three children get indices 1, 2 and 3.
            // The leaves must therefore be appended after the root and in the same order as the
            // children.
            children.push_back(uint32_t(c + 1));
            thresholds.push_back(state.children[c].threshold);
        }
        r.Values(root->m_ChildIndices, children);
        Blend1dDataConstant* data = r.New<Blend1dDataConstant>();
        if (data == nullptr)
            return nullptr;
        // Threshold i belongs to child index i, so both arrays have to keep the same order and
        // length.
        r.Values(data->m_ChildThresholdArray, thresholds);
        root->m_Blend1dData.Set(data);
        nodes.push_back(root);
        for (const ControllerStateDesc::Child& child : state.children)
        {
            BlendTreeNodeConstant* leaf = r.New<BlendTreeNodeConstant>();
            if (leaf == nullptr)
                return nullptr;
            leaf->m_ClipID = uint32_t(child.clip);
            leaf->m_Duration = ClipLength(b.clipLengths, child.clip);
            nodes.push_back(leaf);
        }
    }
    else
    {
        BlendTreeNodeConstant* leaf = r.New<BlendTreeNodeConstant>();
        if (leaf == nullptr)
            return nullptr;
        leaf->m_ClipID = uint32_t(state.clip);
        leaf->m_Duration = ClipLength(b.clipLengths, state.clip);
        nodes.push_back(leaf);
    }
    BlendTreeConstant* tree = r.New<BlendTreeConstant>();
    if (tree != nullptr)
        r.Place(tree->m_NodeArray, nodes);
    return tree;
}

// Returns false only when a condition record can't be allocated. If the pointer table fails
// instead, the result is still true and the failure shows up through r.failed.
bool BuildConditions(Records& r, const std::vector<ControllerConditionDesc>& descs,
                     OffsetArray<OffsetPtr<ConditionConstant>>& array)
{
    std::vector<ConditionConstant*> conditions;
    for (const ControllerConditionDesc& c : descs)
    {
        // Conditions are packed at 4 bytes, as a reader places them.
        ConditionConstant* condition = AllocateBlobElements<ConditionConstant>(&r.allocator, 1, 4);
        r.failed = r.failed || condition == nullptr;
        if (condition == nullptr)
            return false;
        condition->m_ConditionMode = c.mode;
        // The parameter is stored as given; unlike the blend parameter, it isn't looked up or
        // hashed here.
        condition->m_EventID = c.parameter;
        condition->m_EventThreshold = c.threshold;
        conditions.push_back(condition);
    }
    r.Place(array, conditions);
    return true;
}

// Handles both state and any-state transitions: a negative source means any state. A null result
// always leaves r.failed set, so callers can push it into a list without checking.
TransitionConstant* BuildTransition(Records& r, const ControllerLayerDesc& layer, const ControllerTransitionDesc& t)
{
    TransitionConstant* transition = r.New<TransitionConstant>();
    if (transition == nullptr || !BuildConditions(r, t.conditions, transition->m_ConditionConstantArray))
        return nullptr;
    const std::string from = t.from >= 0 ? ControllerBuilder::FullPath(layer, layer.states[size_t(t.from)])
                                         : std::string("AnyState");
    const bool selector = t.toSelector >= 0;
    const std::string to = selector ? layer.name + "." + layer.selectors[size_t(t.toSelector)].name
                                    : ControllerBuilder::FullPath(layer, layer.states[size_t(t.to)]);
    // States and selectors share one destination field. Selector n is stored as
    // kSelectorStateEncoding + n, a state as its bare index, and toSelector wins if both are
    // given.
    transition->m_DestinationState = selector ? kSelectorStateEncoding + uint32_t(t.toSelector) : uint32_t(t.to);
    transition->m_InterruptionSource = t.interruptionSource;
    // The ID is hashed from text such as "Base.Idle -> Base.Run", so two transitions with the same
    // endpoints in a layer get the same ID.
    transition->m_FullPathID = ControllerBuilder::Hash(from + " -> " + to);
    transition->m_ID = transition->m_FullPathID;
    transition->m_TransitionDuration = t.duration;
    transition->m_TransitionOffset = t.offset;
    transition->m_ExitTime = t.exitTime;
    transition->m_HasExitTime = t.hasExitTime;
    transition->m_HasFixedDuration = t.fixedDuration;
    return transition;
}
} // namespace

uint32_t ControllerBuilder::Hash(const std::string& name)
{
    return CRC32(name.data(), name.size());
}

std::string ControllerBuilder::FullPath(const ControllerLayerDesc& layer, const ControllerStateDesc& state)
{
    return layer.name + "." + state.name;
}

// Record allocations that are written to at once return null on failure; array failures only set
// r.failed, which the final return checks.
kinemor::ControllerConstant* ControllerBuilder::Build(kinemor::memory::Allocator& allocator) const
{
    Records r{allocator};
    ControllerConstant* controller = r.New<ControllerConstant>();
    if (controller == nullptr)
        return nullptr;

    // Bools and triggers share the bool slots; every kind counts its own.
    ValueArrayConstant* values = CreateValueArrayConstant(kNoValueType, uint32_t(parameters.size()), allocator);
    // Null is accepted when there are no parameters, because the loops below then never touch
    // values.
    if (values == nullptr && !parameters.empty())
        return nullptr;
    uint32_t floats = 0, ints = 0, bools = 0;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const ControllerParameterDesc& p = parameters[i];
        // Slots count up separately per kind: float, bool, float, int get slots 0, 0, 1, 0. Any
        // type other than float or int takes a bool slot.
        const uint32_t slot = p.type == kFloatValue ? floats++ : p.type == kIntValue ? ints++ : bools++;
        values->m_ValueArray[i] = ValueConstant{Hash(p.name), 0, uint32_t(p.type), slot};
    }
    controller->m_Values.Set(values);
    // Types and slots are filled in before this call, which takes the finished table, and the loop
    // below reads the slots back from it.
    ValueArray* defaults = CreateValueArray(values, allocator);
    if (defaults == nullptr)
        return nullptr;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const ControllerParameterDesc& p = parameters[i];
        const uint32_t slot = values->m_ValueArray[i].m_Index;
        if (p.type == kFloatValue)
            defaults->m_FloatValues[slot] = p.value;
        else if (p.type == kIntValue)
            defaults->m_IntValues[slot] = int32_t(p.value);
        else
            defaults->m_BoolValues[slot] = p.value != 0.0f;
    }
    controller->m_DefaultValues.Set(defaults);

    std::vector<LayerConstant*> layerRecords;
    std::vector<StateMachineConstant*> machines;
    for (size_t l = 0; l < layers.size(); ++l)
    {
        const ControllerLayerDesc& layer = layers[l];
        std::vector<StateConstant*> states;
        for (size_t s = 0; s < layer.states.size(); ++s)
        {
            const ControllerStateDesc& desc = layer.states[s];
            StateConstant* state = r.New<StateConstant>();
            if (state == nullptr)
                return nullptr;
            std::vector<TransitionConstant*> transitions;
            // Each state picks its own transitions out of the layer's list, keeping their relative
            // order.
            for (const ControllerTransitionDesc& t : layer.transitions)
                if (t.from == int32_t(s))
                    transitions.push_back(BuildTransition(r, layer, t));
            r.Place(state->m_TransitionConstantArray, transitions);
            // A state without motion gets index -1 and no tree; any other gets index 0, pointing
            // at its only tree. The single entry matches the motion set count of 1 set on the
            // machine.
            if (desc.clip < 0 && desc.blendParameter < 0)
                r.Values<int32_t>(state->m_BlendTreeConstantIndexArray, {-1});
            else
            {
                r.Values<int32_t>(state->m_BlendTreeConstantIndexArray, {0});
                // BuildMotion runs before the body of Place, so if it returns null the flag is
                // already set and Place stores nothing.
                r.Place(state->m_BlendTreeConstantArray, {BuildMotion(r, *this, desc)});
            }
            state->m_NameID = Hash(desc.name);
            state->m_FullPathID = Hash(FullPath(layer, desc));
            state->m_PathID = state->m_FullPathID;
            state->m_Speed = desc.speed;
            state->m_Loop = desc.loop;
            state->m_IKOnFeet = false;
            states.push_back(state);
        }
        std::vector<TransitionConstant*> any;
        for (const ControllerTransitionDesc& t : layer.transitions)
            if (t.from < 0)
                any.push_back(BuildTransition(r, layer, t));
        StateMachineConstant* machine = r.New<StateMachineConstant>();
        LayerConstant* record = r.New<LayerConstant>();
        if (machine == nullptr || record == nullptr)
            return nullptr;
        std::vector<SelectorStateConstant*> selectors;
        for (const ControllerSelectorDesc& desc : layer.selectors)
        {
            SelectorStateConstant* selector = r.New<SelectorStateConstant>();
            if (selector == nullptr)
                return nullptr;
            std::vector<SelectorTransitionConstant*> routes;
            for (const ControllerSelectorDesc::Route& route : desc.routes)
            {
                // Inside this loop the name record means the route and hides the layer record
                // declared above.
                SelectorTransitionConstant* record = r.New<SelectorTransitionConstant>();
                if (record == nullptr || !BuildConditions(r, route.conditions, record->m_ConditionConstantArray))
                    return nullptr;
                // A route's target is written as a plain index, without the selector encoding that
                // BuildTransition can add.
                record->m_Destination = uint32_t(route.to);
                routes.push_back(record);
            }
            r.Place(selector->m_TransitionConstantArray, routes);
            selector->m_FullPathID = Hash(layer.name + "." + desc.name);
            selector->m_IsEntry = true;
            selectors.push_back(selector);
        }
        r.Place(machine->m_StateConstantArray, states);
        r.Place(machine->m_AnyStateTransitionConstantArray, any);
        r.Place(machine->m_SelectorStateConstantArray, selectors);
        // The first state in the layer's list is the default, so the order of states matters.
        machine->m_DefaultState = 0;
        machine->m_MotionSetCount = 1;
        machines.push_back(machine);
        // Each layer adds exactly one machine in the same pass, so layer l always uses machine l.
        record->m_StateMachineIndex = uint32_t(l);
        record->m_StateMachineMotionSetIndex = 0;
        record->m_BodyMask = FullHumanPoseMask();
        record->m_Binding = Hash(layer.name);
        record->m_LayerBlendingMode = layer.additive ? 1 : 0;
        record->m_DefaultWeight = layer.weight;
        record->m_IKPass = layer.ik;
        layerRecords.push_back(record);
    }
    r.Place(controller->m_LayerArray, layerRecords);
    r.Place(controller->m_StateMachineArray, machines);
    // Catches failures in Place and Values, which don't stop the build where they happen.
    return r.failed ? nullptr : controller;
}

// The built records are dropped with the counting allocator; only the size is kept. Build stops at
// the first null, so the size is complete only if the dry run gets through.
uint32_t ControllerBuilder::DryRunSize() const
{
    CountingAllocator counting;
    Build(counting);
    return uint32_t(counting.Needed());
}

std::map<uint32_t, std::string> ControllerBuilder::Names() const
{
    std::map<uint32_t, std::string> names;
    // emplace keeps the first name for a hash, so a state name used in several layers is entered
    // once. Transition texts aren't added.
    auto add = [&names](const std::string& name) { names.emplace(Hash(name), name); };
    for (const ControllerParameterDesc& p : parameters)
        add(p.name);
    for (const ControllerLayerDesc& layer : layers)
    {
        add(layer.name);
        for (const ControllerStateDesc& state : layer.states)
        {
            add(state.name);
            add(FullPath(layer, state));
        }
        for (const ControllerSelectorDesc& selector : layer.selectors)
            add(layer.name + "." + selector.name);
    }
    return names;
}

bool ControllerBuilder::BuildInto(AnimatorController& controller, const std::vector<AnimationClip*>& clips) const
{
    const uint32_t size = DryRunSize();
    // The reservation must come before Build, which allocates from this same arena.
    controller.GetArena().Reserve(size);
    ControllerConstant* constant = Build(controller.GetArena());
    // On failure the controller is left without a SetBuiltController call.
    if (constant == nullptr)
        return false;
    dynamic_array<PPtr<AnimationClip>> list(kMemAnimation);
    // Keeps the caller's order, since the clip numbers in the leaves were written without
    // remapping.
    for (AnimationClip* clip : clips)
        list.push_back(PPtr<AnimationClip>(clip));
    controller.SetBuiltController(constant, size, Names(), list);
    // Success is judged by whether the controller holds a constant after the handover, not just by
    // Build having worked.
    return controller.GetControllerConstant() != nullptr;
}
