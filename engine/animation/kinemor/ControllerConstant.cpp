/*
 * Walks a controller constant from its state machines down to blend-tree nodes and refuses it at
 * the first null record or index that lands outside its array. The helpers return plain yes or no,
 * each checking one level and calling the next, and the machine is passed down because
 * destinations are indices into its own arrays. Validation writes nothing. The marking pass at the
 * end does write, and it follows the same pointers without null tests, so it may run only on a
 * constant that validation has accepted.
 */
#include "engine/animation/kinemor/ControllerConstant.h"

namespace kinemor
{
namespace
{
// One number covers two index spaces, split at 30000. With three selectors, 30002 means selector 2
// and fits, while 30003 does not. Comparing first keeps the unsigned subtraction from wrapping.
bool DestinationFits(uint32_t destination, const StateMachineConstant& machine)
{
    if (destination >= kSelectorStateEncoding)
        return destination - kSelectorStateEncoding < machine.m_SelectorStateConstantArray.count;
    return destination < machine.m_StateConstantArray.count;
}

bool TransitionsFit(const OffsetArray<OffsetPtr<TransitionConstant>>& transitions,
                    const StateMachineConstant& machine)
{
    for (const OffsetPtr<TransitionConstant>& transition : transitions)
        if (transition.IsNull() || !DestinationFits(transition.Get()->m_DestinationState, machine))
            return false;
    return true;
}

// Because a child index must exceed its parent's, a tree that passes has no cycles and a descent
// through it ends. Node 2 may name 3, but not 2 or 1.
bool TreeFits(const BlendTreeConstant& tree, uint32_t clipCount)
{
    const uint32_t count = tree.m_NodeArray.count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[i].Get();
        if (node == nullptr)
            return false;
        // Children come after their parent, so one pass in array order meets every node after its parent.
        for (uint32_t child : node->m_ChildIndices)
            if (child <= i || child >= count)
                return false;
        // Only leaves have their clip checked. kNoClip is let through by name, since as a number
        // it would fail the range test.
        if (node->m_ChildIndices.count == 0 && node->m_ClipID != kNoClip && node->m_ClipID >= clipCount)
            return false;
    }
    return true;
}

bool StateFits(const StateConstant& state, const StateMachineConstant& machine, uint32_t clipCount)
{
    if (!TransitionsFit(state.m_TransitionConstantArray, machine))
        return false;
    // Every motion set of the machine has its entry, -1 or a tree of the state.
    if (state.m_BlendTreeConstantIndexArray.count < machine.m_MotionSetCount)
        return false;
    // The sign is tested before the cast, as -1 turned unsigned would look like a huge index.
    for (int32_t index : state.m_BlendTreeConstantIndexArray)
        if (index < -1 ||
            (index >= 0 && static_cast<uint32_t>(index) >= state.m_BlendTreeConstantArray.count))
            return false;
    // Trees that no index names are checked too, because MarkCheckedNeighbourLists visits all of
    // them.
    for (const OffsetPtr<BlendTreeConstant>& tree : state.m_BlendTreeConstantArray)
        if (tree.IsNull() || !TreeFits(*tree.Get(), clipCount))
            return false;
    return true;
}

bool MachineFits(const StateMachineConstant& machine, uint32_t clipCount)
{
    // A machine without states passes whatever its default state; otherwise even the default 0
    // would fail against a count of 0.
    if (machine.m_StateConstantArray.count != 0 &&
        machine.m_DefaultState >= machine.m_StateConstantArray.count)
        return false;
    for (const OffsetPtr<StateConstant>& state : machine.m_StateConstantArray)
        if (state.IsNull() || !StateFits(*state.Get(), machine, clipCount))
            return false;
    if (!TransitionsFit(machine.m_AnyStateTransitionConstantArray, machine))
        return false;
    for (const OffsetPtr<SelectorStateConstant>& selector : machine.m_SelectorStateConstantArray)
    {
        if (selector.IsNull())
            return false;
        for (const OffsetPtr<SelectorTransitionConstant>& transition :
             selector.Get()->m_TransitionConstantArray)
            if (transition.IsNull() || !DestinationFits(transition.Get()->m_Destination, machine))
                return false;
    }
    return true;
}

// Triggers share the bool slots. An unknown type has 0 slots, so any index into it is refused.
uint32_t SlotCount(const ValueArray& values, uint32_t type)
{
    switch (type)
    {
    case kFloatValue:
        return values.m_FloatValues.count;
    case kIntValue:
        return values.m_IntValues.count;
    case kBoolValue:
    case kTriggerValue:
        return values.m_BoolValues.count;
    case kPositionValue:
        return values.m_PositionValues.count;
    case kQuaternionValue:
        return values.m_QuaternionValues.count;
    case kScaleValue:
        return values.m_ScaleValues.count;
    default:
        return 0;
    }
}
} // namespace

bool IsControllerConstantValid(const ControllerConstant& controller, uint32_t clipCount)
{
    // Machines go first: the layer loop dereferences them and relies on null ones having been
    // refused here.
    for (const OffsetPtr<StateMachineConstant>& machine : controller.m_StateMachineArray)
        if (machine.IsNull() || !MachineFits(*machine.Get(), clipCount))
            return false;
    for (const OffsetPtr<LayerConstant>& pointer : controller.m_LayerArray)
    {
        const LayerConstant* layer = pointer.Get();
        if (layer == nullptr || layer->m_StateMachineIndex >= controller.m_StateMachineArray.count)
            return false;
        const StateMachineConstant& machine =
            *controller.m_StateMachineArray[layer->m_StateMachineIndex].Get();
        // StateFits made each state's index array at least m_MotionSetCount long, so a set below
        // that count is also a valid position in every state of the machine.
        if (layer->m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
            return false;
    }
    const ValueArrayConstant* values = controller.m_Values.Get();
    const ValueArray* defaults = controller.m_DefaultValues.Get();
    // Without a value list there is nothing to check, but a list with entries needs the default
    // values, as these supply the slot counts.
    if (values != nullptr)
        for (const ValueConstant& value : values->m_ValueArray)
            if (defaults == nullptr || value.m_Index >= SlotCount(*defaults, value.m_Type))
                return false;
    return true;
}

void MarkCheckedNeighbourLists(ControllerConstant& controller)
{
    for (const OffsetPtr<StateMachineConstant>& machine : controller.m_StateMachineArray)
        for (const OffsetPtr<StateConstant>& state : machine.Get()->m_StateConstantArray)
            for (const OffsetPtr<BlendTreeConstant>& tree : state.Get()->m_BlendTreeConstantArray)
                for (const OffsetPtr<BlendTreeNodeConstant>& pointer : tree.Get()->m_NodeArray)
                {
                    BlendTreeNodeConstant* node = pointer.Get();
                    Blend2dDataConstant* data = node->m_Blend2dData.Get();
                    if (data == nullptr)
                        continue;
                    const uint32_t n = node->m_ChildIndices.count;
                    // There must be one list per child before any is read. With three children,
                    // list 0 holding 1 and 2 fits; a 3, or a 0 in that list, clears the flag for
                    // the whole node.
                    bool fits = data->m_ChildNeighborListArray.count >= n;
                    for (uint32_t i = 0; fits && i < n; ++i)
                        for (uint32_t j : data->m_ChildNeighborListArray[i].m_NeighborArray)
                            fits = fits && j < n && j != i;
                    data->m_NeighboursChecked = fits;
                }
}
} // namespace kinemor
