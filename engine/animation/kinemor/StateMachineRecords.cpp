/*
 * Allocates, sizes and frees the records a state machine runs with: its memory, its output and a
 * workspace that holds blend tree scratch records for each motion set. All blocks come from the
 * caller's allocator, so a record must be destroyed through the allocator that created it. For the
 * workspace, the largest node count among the constant's blend trees is found first, and every
 * motion set then gets that capacity. When the block for a record itself cannot be allocated, its
 * Create function returns null.
 */
#include "engine/animation/kinemor/StateMachine.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kinemor
{
namespace
{
// The allocator hands out raw memory, so T() is constructed in place to give the fields their
// initial values. The alignment is fixed at 8, so T must not need more. The Destroy functions
// release the block without running a destructor.
template <class T> T* CreateRecord(memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(T), 8);
    return block == nullptr ? nullptr : new (block) T();
}

template <class T> T** CreateReferenceArray(uint32_t count, memory::Allocator& allocator)
{
    // Null therefore has two meanings, nothing requested or allocation failed, and the caller has
    // to tell them apart by the count.
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T*) * count, 8);
    if (block != nullptr)
        std::memset(block, 0, sizeof(T*) * count);
    return static_cast<T**>(block);
}

} // namespace

// Looks up in two steps: the motion set picks an entry of the index array, and that entry picks
// the tree. With indices {0, -1}, set 0 gives tree 0 and set 1 gives null. Callers must expect
// null for a set out of range too.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexArray.count)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeConstantArray.count)
        return nullptr;
    return state.m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get();
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant,
                                             memory::Allocator& allocator)
{
    StateMachineMemory* memory = CreateRecord<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    memory->m_MotionSetCount = constant->m_MotionSetCount;
    memory->m_CurrentStateIndex = constant->m_DefaultState;
    if (constant->m_MotionSetCount != 0)
    {
        void* weights = allocator.Allocate(sizeof(float) * constant->m_MotionSetCount, 4);
        // Keeps count and array in step: without a weight block the memory reports zero motion
        // sets. The record is still returned, so a non-null result does not prove that weights
        // exist.
        if (weights == nullptr)
            memory->m_MotionSetCount = 0;
        else
        {
            std::memset(weights, 0, sizeof(float) * constant->m_MotionSetCount);
            memory->m_MotionSetAutoWeightArray.Set(static_cast<float*>(weights));
        }
    }
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The weights go first because their address is read from the record freed below.
    if (!memory->m_MotionSetAutoWeightArray.IsNull())
        allocator.Deallocate(memory->AutoWeights());
    allocator.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant*, uint32_t,
                                             memory::Allocator& allocator)
{
    return CreateRecord<StateMachineOutput>(allocator);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (output != nullptr)
        allocator.Deallocate(output);
}

// Takes the maximum, not the sum, over all states and motion sets, so one buffer of this size fits
// whichever tree is evaluated. Trees of 3, 7 and 5 nodes give 7; a constant without trees gives 0.
uint32_t StateMachineNodeCapacity(const StateMachineConstant* constant)
{
    uint32_t capacity = 0;
    for (const OffsetPtr<StateConstant>& statePtr : constant->m_StateConstantArray)
    {
        const StateConstant* state = statePtr.Get();
        if (state == nullptr)
            continue;
        for (uint32_t set = 0; set < state->m_BlendTreeConstantIndexArray.count; ++set)
            if (const BlendTreeConstant* tree = GetStateBlendTree(*state, set))
                capacity = std::max(capacity, tree->m_NodeArray.count);
    }
    return capacity;
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant* constant,
                                                   uint32_t leafCapacity, memory::Allocator& allocator)
{
    StateMachineWorkspace* workspace = CreateRecord<StateMachineWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    workspace->m_BlendTrees = CreateBlendTreeWorkspaceSet(
        constant->m_MotionSetCount, StateMachineNodeCapacity(constant), leafCapacity, allocator);
    workspace->m_LeafCapacity = leafCapacity;
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyBlendTreeWorkspaceSet(workspace->m_BlendTrees, allocator);
    allocator.Deallocate(workspace);
}

BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(uint32_t motionSetCount, uint32_t nodeCapacity,
                                                   uint32_t leafCapacity, memory::Allocator& allocator)
{
    BlendTreeWorkspaceSet* set = CreateRecord<BlendTreeWorkspaceSet>(allocator);
    if (set == nullptr)
        return nullptr;
    set->m_Contexts = CreateReferenceArray<BlendTreeContext>(motionSetCount, allocator);
    set->m_LeafLists = CreateReferenceArray<BlendTreeOutput>(motionSetCount, allocator);
    set->m_NodeWeights = CreateReferenceArray<BlendTreeWorkspace>(motionSetCount, allocator);
    if (motionSetCount == 0 || set->m_Contexts == nullptr || set->m_LeafLists == nullptr ||
        set->m_NodeWeights == nullptr)
        return set;
    // Stored only once all three arrays exist, so the count never covers a missing array.
    set->m_MotionSetCount = motionSetCount;
    for (uint32_t i = 0; i < motionSetCount; ++i)
    {
        set->m_Contexts[i] = CreateRecord<BlendTreeContext>(allocator);
        set->m_LeafLists[i] = CreateBlendTreeOutput(leafCapacity, allocator);
        set->m_NodeWeights[i] = CreateBlendTreeWorkspace(nodeCapacity, allocator);
    }
    return set;
}

void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_MotionSetCount; ++i)
    {
        allocator.Deallocate(set->m_Contexts[i]);
        DestroyBlendTreeOutput(set->m_LeafLists[i], allocator);
        DestroyBlendTreeWorkspace(set->m_NodeWeights[i], allocator);
    }
    allocator.Deallocate(set->m_Contexts);
    allocator.Deallocate(set->m_LeafLists);
    allocator.Deallocate(set->m_NodeWeights);
    allocator.Deallocate(set);
}

// Frees a record of any type that begins with three consecutive offset arrays. The element type
// does not matter, since only the data pointers are used. A record with another layout must not be
// passed here.
void DestroyTripleArrayRecord(void* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    auto* arrays = static_cast<OffsetArray<uint8_t>*>(record);
    for (int i = 2; i >= 0; --i)
        if (!arrays[i].data.IsNull())
            allocator.Deallocate(arrays[i].data.Get());
    allocator.Deallocate(record);
}
} // namespace kinemor
