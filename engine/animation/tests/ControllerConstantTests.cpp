/*
 * Builds animator controller records in an arena, turns them into bytes and checks what comes back
 * from the readers and the validator. BuildController is the common starting point: the round
 * trip, the lying count, the validation cases and the neighbour lists each work on a fresh
 * controller from it. The conversion tests take another path, where SafeRead writes a struct in an
 * older layout and reads it into the current record by way of a type tree. Records live in an
 * arena that has to outlast their use, and readers get theirs through SetUserData before the
 * transfer starts.
 */
#include "engine/animation/animator/AvatarStoredForm.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/tests/StateMachineTestGraph.h"

#include "engine/core/memory/MemoryLabels.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace kinemor;

// The arena owns the record, so nothing here frees it. Callers rely on the record holding its
// defaults: BuildController never sets m_ExitTime, yet the round trip expects 0.9 back.
template <class T, size_t kAlignment = 8> T* NewRecord(memory::Allocator& arena)
{
    return AllocateBlobElements<T>(&arena, 1, kAlignment);
}

// Places a table of offset pointers in the arena and points the array at it. The records
// themselves are not copied, so they must already be at their final place, and one record may be
// put into several arrays. An earlier table of the same array is replaced, not extended.
template <class T>
void PlaceRecords(OffsetArray<OffsetPtr<T>>& array, memory::Allocator& arena, std::vector<T*> records)
{
    OffsetPtr<T>* pointers = AllocateBlobElements<OffsetPtr<T>>(&arena, records.size(), 8);
    // Each pointer is set in its final slot, because an offset counts from where it is stored.
    // Filling a temporary table and copying its bytes would make the offsets point elsewhere.
    for (size_t i = 0; i < records.size(); ++i)
        pointers[i].Set(records[i]);
    array.count = static_cast<uint32_t>(records.size());
    array.data.Set(pointers);
}

// Copies the values themselves into the arena, unlike PlaceRecords, which stores pointers. An
// empty list gives a count of 0. Elements are copied by assignment, which suits plain numbers but
// not types that hold offsets of their own.
template <class T> void PlaceValues(OffsetArray<T>& array, memory::Allocator& arena, std::vector<T> values)
{
    T* elements = AllocateBlobElements<T>(&arena, values.size(), 4);
    for (size_t i = 0; i < values.size(); ++i)
        elements[i] = values[i];
    array.count = static_cast<uint32_t>(values.size());
    array.data.Set(elements);
}

// One layer running one machine of two states; the first state has a transition with a condition and a 1D
// tree of a root and two leaves, the machine has an entry selector. Values and masks are left null.
ControllerConstant* BuildController(memory::Allocator& arena)
{
    ControllerConstant* controller = NewRecord<ControllerConstant>(arena);
    LayerConstant* layer = NewRecord<LayerConstant>(arena);
    layer->m_DefaultWeight = 1;
    layer->m_BodyMask.word1 = 0xF0;
    layer->m_LayerBlendingMode = 1;
    PlaceRecords(controller->m_LayerArray, arena, {layer});

    // Conditions are placed at 4 bytes where the other records here use 8. The round trip checks
    // the address of the condition it reads for the same alignment.
    ConditionConstant* condition = NewRecord<ConditionConstant, 4>(arena);
    condition->m_ConditionMode = 3;
    condition->m_EventID = 77;
    condition->m_EventThreshold = 0.5f;
    TransitionConstant* transition = NewRecord<TransitionConstant>(arena);
    PlaceRecords(transition->m_ConditionConstantArray, arena, {condition});
    // An index into the machine's state array, where 0 is walk and 1 is idle. It depends on the
    // order in which the states are placed below.
    transition->m_DestinationState = 1;
    transition->m_HasExitTime = true;
    transition->m_InterruptionSource = 3;

    BlendTreeNodeConstant* root = NewRecord<BlendTreeNodeConstant>(arena);
    // Children are indices into the tree's node array, so 1 and 2 mean left and right. Both come
    // after the root's own index 0, which the validator requires of a child.
    PlaceValues<uint32_t>(root->m_ChildIndices, arena, {1, 2});
    Blend1dDataConstant* thresholds = NewRecord<Blend1dDataConstant>(arena);
    // One threshold for each child, in child order: left sits at 0 and right at 1.
    PlaceValues<float>(thresholds->m_ChildThresholdArray, arena, {0, 1});
    root->m_Blend1dData.Set(thresholds);
    root->m_BlendEventID = 77;
    BlendTreeNodeConstant* left = NewRecord<BlendTreeNodeConstant>(arena);
    // The leaves use clips 0 and 1. They are valid only for a clip count of at least 2, which is
    // the number the validation test passes.
    left->m_ClipID = 0;
    BlendTreeNodeConstant* right = NewRecord<BlendTreeNodeConstant>(arena);
    right->m_ClipID = 1;
    right->m_Mirror = true;
    BlendTreeConstant* tree = NewRecord<BlendTreeConstant>(arena);
    // The order must match the child indices of the root: root at 0, left at 1, right at 2.
    PlaceRecords(tree->m_NodeArray, arena, {root, left, right});

    StateConstant* walk = NewRecord<StateConstant>(arena);
    walk->m_NameID = 11;
    walk->m_Speed = 2;
    walk->m_Loop = true;
    PlaceRecords(walk->m_TransitionConstantArray, arena, {transition});
    // Holds one entry for each motion set of the machine, each an index into the state's own tree
    // array. Walk has one set and one tree, so its entry is 0, and 1 would already be out of
    // range.
    PlaceValues<int32_t>(walk->m_BlendTreeConstantIndexArray, arena, {0});
    PlaceRecords(walk->m_BlendTreeConstantArray, arena, {tree});
    StateConstant* idle = NewRecord<StateConstant>(arena);
    idle->m_NameID = 12;
    // Idle has no tree, and -1 says so for its one motion set. The validator accepts this although
    // the state's tree array is empty.
    PlaceValues<int32_t>(idle->m_BlendTreeConstantIndexArray, arena, {-1});

    SelectorTransitionConstant* route = NewRecord<SelectorTransitionConstant>(arena);
    // Sends the entry selector to state 1, idle, counted in the same state array as a transition's
    // destination.
    route->m_Destination = 1;
    SelectorStateConstant* entry = NewRecord<SelectorStateConstant>(arena);
    entry->m_IsEntry = true;
    entry->m_FullPathID = 99;
    PlaceRecords(entry->m_TransitionConstantArray, arena, {route});

    StateMachineConstant* machine = NewRecord<StateMachineConstant>(arena);
    PlaceRecords(machine->m_StateConstantArray, arena, {walk, idle});
    PlaceRecords(machine->m_SelectorStateConstantArray, arena, {entry});
    // Must agree with the index arrays of the states, which hold one entry each. The layer's
    // motion set index then has 0 as its only valid value.
    machine->m_MotionSetCount = 1;
    machine->m_DefaultState = 1;
    PlaceRecords(controller->m_StateMachineArray, arena, {machine});
    return controller;
}

dynamic_array<uint8_t> WriteController(ControllerConstant& controller)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The check has to be an EXPECT: gtest's ASSERT macros return without a value, which does not
    // compile in a function that returns bytes. After a failed write the caller therefore still
    // gets whatever was produced.
    EXPECT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<ControllerConstant*>(o)->Transfer(w); },
        &controller));
    return bytes;
}

TEST(ControllerConstantTest, NewRecordsHoldTheirDefaults)
{
    EXPECT_FLOAT_EQ(TransitionConstant{}.m_ExitTime, 0.9f);
    EXPECT_TRUE(TransitionConstant{}.m_OrderedInterruption);
    EXPECT_FALSE(TransitionConstant{}.m_HasExitTime);
    EXPECT_EQ(StateConstant{}.m_Speed, 1.0f);
    EXPECT_TRUE(StateConstant{}.m_IKOnFeet);
    EXPECT_TRUE(StateConstant{}.m_WriteDefaultValues);
    EXPECT_TRUE(LayerConstant{}.m_IKPass);
    EXPECT_EQ(ConditionConstant{}.m_ConditionMode, 1u);
    // A node starts without a clip. The root of the built tree stays that way and has children
    // instead, while the leaves are given clip IDs.
    EXPECT_EQ(BlendTreeNodeConstant{}.m_ClipID, kNoClip);
    EXPECT_EQ(BlendTreeNodeConstant{}.m_BlendEventYID, kNoBlendEvent);
}

// Every reader gives the records that were written; the null masks, values and blend data come back as
// default records, and a second write of what was read gives the same bytes.
TEST(ControllerConstantTest, ReadersGiveTheWrittenRecordsAndNullsBecomeDefaults)
{
    memory::ChainedAllocator arena(4096);
    ControllerConstant* built = BuildController(arena);
    dynamic_array<uint8_t> bytes = WriteController(*built);
    TypeTree typeTree;
    // The tree describes the layout of the written bytes and serves two passes: the swapped one
    // uses it to find the scalars to reverse, the safe one to find fields.
    GenerateTypeTree(*built, "ControllerConstant", typeTree);

    // Pass 0 reads the bytes as written, pass 1 reads them with their scalars byte-swapped, and
    // pass 2 reads them through the type tree. The same expectations then apply to all three.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        // A fresh arena for each pass. The records read are placed in it, so it has to live until
        // the second write at the end of the pass.
        memory::ChainedAllocator readArena(4096);
        ControllerConstant* read = NewRecord<ControllerConstant>(readArena);
        // The swapped pass changes its input in place, so each pass works on a copy. The original
        // bytes are needed again for the comparison at the end.
        dynamic_array<uint8_t> input = bytes;
        MemoryCacheReader cache(input);
        if (kind == 0)
        {
            StreamedBinaryReader reader(0, kMemDefault);
            reader.SetUserData(static_cast<memory::Allocator*>(&readArena));
            reader.GetCachedReader().BeginReading(&cache, 0, input.size());
            read->Transfer(reader);
            // EndReading gives the position reached. Equality with the size shows that the read
            // consumed the whole input, with nothing left over and nothing read past the end.
            EXPECT_EQ(reader.GetCachedReader().EndReading(), input.size());
        }
        else if (kind == 1)
        {
            // Reverses each scalar where it lies, guided by the type tree, so that the swapping
            // reader has to undo it to arrive at the same values.
            objects_test::SwapScalars(typeTree.Root(), input.data(), 0);
            StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
            reader.SetUserData(static_cast<memory::Allocator*>(&readArena));
            reader.GetCachedReader().BeginReading(&cache, 0, input.size());
            read->Transfer(reader);
            EXPECT_EQ(reader.GetCachedReader().EndReading(), input.size());
        }
        else
        {
            SafeBinaryReader reader(kNoTransferFlags, kMemDefault, typeTree.Root(), 0,
                                    static_cast<int32_t>(input.size()), &cache);
            reader.SetUserData(static_cast<memory::Allocator*>(&readArena));
            TransferRootSafeRead(*read, "ControllerConstant", reader);
            reader.EndReading();
        }
        // The counts are checked with ASSERT because the lines after them index into the arrays.
        // With EXPECT, a failed read would go on to follow elements that do not exist.
        ASSERT_EQ(read->m_LayerArray.count, 1u);
        const LayerConstant& layer = *read->m_LayerArray[0].Get();
        EXPECT_EQ(layer.m_DefaultWeight, 1.0f);
        EXPECT_EQ(layer.m_BodyMask.word1, 0xF0u);
        EXPECT_EQ(layer.m_LayerBlendingMode, 1);
        ASSERT_NE(layer.m_SkeletonMask.Get(), nullptr);
        EXPECT_EQ(layer.m_SkeletonMask.Get()->m_Data.count, 0u);
        ASSERT_NE(read->m_Values.Get(), nullptr);
        ASSERT_NE(read->m_DefaultValues.Get(), nullptr);

        ASSERT_EQ(read->m_StateMachineArray.count, 1u);
        const StateMachineConstant& machine = *read->m_StateMachineArray[0].Get();
        EXPECT_EQ(machine.m_DefaultState, 1u);
        ASSERT_EQ(machine.m_StateConstantArray.count, 2u);
        const StateConstant& walk = *machine.m_StateConstantArray[0].Get();
        EXPECT_EQ(walk.m_NameID, 11u);
        EXPECT_EQ(walk.m_Speed, 2.0f);
        EXPECT_TRUE(walk.m_Loop);
        EXPECT_EQ(machine.m_StateConstantArray[1].Get()->m_NameID, 12u);
        ASSERT_EQ(walk.m_TransitionConstantArray.count, 1u);
        const TransitionConstant& transition = *walk.m_TransitionConstantArray[0].Get();
        EXPECT_EQ(transition.m_DestinationState, 1u);
        EXPECT_TRUE(transition.m_HasExitTime);
        // The builder left this field alone, so the value shows that a default survives being
        // written and read.
        EXPECT_FLOAT_EQ(transition.m_ExitTime, 0.9f);
        EXPECT_EQ(transition.m_InterruptionSource, 3);
        ASSERT_EQ(transition.m_ConditionConstantArray.count, 1u);
        const ConditionConstant& condition = *transition.m_ConditionConstantArray[0].Get();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&condition) % 4, 0u);
        EXPECT_EQ(condition.m_ConditionMode, 3u);
        EXPECT_EQ(condition.m_EventID, 77u);
        EXPECT_EQ(condition.m_EventThreshold, 0.5f);

        ASSERT_EQ(walk.m_BlendTreeConstantIndexArray.count, 1u);
        EXPECT_EQ(walk.m_BlendTreeConstantIndexArray[0], 0);
        ASSERT_EQ(walk.m_BlendTreeConstantArray.count, 1u);
        const BlendTreeConstant& tree = *walk.m_BlendTreeConstantArray[0].Get();
        ASSERT_EQ(tree.m_NodeArray.count, 3u);
        const BlendTreeNodeConstant& root = *tree.m_NodeArray[0].Get();
        EXPECT_EQ(root.m_BlendEventID, 77u);
        ASSERT_EQ(root.m_ChildIndices.count, 2u);
        EXPECT_EQ(root.m_ChildIndices[1], 2u);
        ASSERT_EQ(root.m_Blend1dData.Get()->m_ChildThresholdArray.count, 2u);
        EXPECT_EQ(root.m_Blend1dData.Get()->m_ChildThresholdArray[1], 1.0f);
        ASSERT_NE(root.m_Blend2dData.Get(), nullptr);
        ASSERT_NE(root.m_BlendDirectData.Get(), nullptr);
        EXPECT_EQ(tree.m_NodeArray[1].Get()->m_ClipID, 0u);
        EXPECT_TRUE(tree.m_NodeArray[2].Get()->m_Mirror);

        ASSERT_EQ(machine.m_SelectorStateConstantArray.count, 1u);
        const SelectorStateConstant& entry = *machine.m_SelectorStateConstantArray[0].Get();
        EXPECT_TRUE(entry.m_IsEntry);
        EXPECT_EQ(entry.m_FullPathID, 99u);
        ASSERT_EQ(entry.m_TransitionConstantArray.count, 1u);
        EXPECT_EQ(entry.m_TransitionConstantArray[0].Get()->m_Destination, 1u);

        // The records hold no addresses: the read constant writes the same bytes.
        dynamic_array<uint8_t> again = WriteController(*read);
        // The sizes are compared first so that memcmp stays inside both buffers. Equal bytes also
        // mean that a null record is written just like the default record it comes back as: the
        // first write had nulls where the second has defaults.
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
}

// A stored count of records that the bytes left cannot hold fails the read without allocating for it.
TEST(ControllerConstantTest, LyingRecordCountsAllocateNothing)
{
    memory::ChainedAllocator arena(4096);
    ControllerConstant* built = BuildController(arena);
    dynamic_array<uint8_t> bytes = WriteController(*built);
    const uint32_t lie = 0x7FFFFFF0;
    // The count lies in the first four bytes of the stream. As a number the lie is 2,147,483,632
    // records, far more than the few bytes that follow could hold.
    std::memcpy(bytes.data(), &lie, 4); // the layer count
    memory::ChainedAllocator readArena(64);
    ControllerConstant read{};
    kinemor::testing::ReadControllerBytes(bytes, read, readArena);
    // The array must end up empty, not with the stored count, since code that loops up to the
    // count would otherwise follow records that were never read.
    EXPECT_EQ(read.m_LayerArray.count, 0u);
}

// A node as stored in version 1: the thresholds on the node.
struct OldNode
{
    uint32_t m_ClipID = 3;
    std::vector<float> m_ChildThresholdArray{0.f, 0.5f, 1.f};
    DECLARE_SERIALIZE_NO_PPTR(OldNode)
};
template <class TransferFunction> void OldNode::Transfer(TransferFunction& transfer)
{
    // The version goes into the type tree, and from there the safe read can tell that the stored
    // node needs converting.
    transfer.SetVersion(1);
    // TRANSFER stores a field under its member name, and the safe read finds fields by name.
    // Renaming a member of this struct would thus change what the test stores.
    TRANSFER(m_ClipID);
    TRANSFER(m_ChildThresholdArray);
}

// A state as stored before version 3: a cycle offset, leaves naming clips by ID, one leaf info per set.
struct OldState
{
    // Lets one struct stand for versions 1 and 2. It is passed to SetVersion and is not itself
    // stored as a field.
    int version = 1;
    OffsetArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    float m_CycleOffset = 0.5f;
    std::vector<LeafInfoConstant> m_LeafInfoArray;
    DECLARE_SERIALIZE_NO_PPTR(OldState)
};
template <class TransferFunction> void OldState::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(version);
    TransferRecordArray<8>(transfer, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    TRANSFER(m_CycleOffset);
    TRANSFER(m_LeafInfoArray);
}

// Writes the object in the layout of Stored and reads it into Held under the given type name. The
// type tree comes from the stored object, so differences between the two layouts are settled by
// the safe read. Records the read creates go into the caller's arena, and held must not be used
// once that arena is gone.
template <class Stored, class Held>
void SafeRead(Stored& stored, Held& held, const char* type, memory::Allocator& arena)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // A failed ASSERT leaves only this function. The caller goes on with held unchanged, so its
    // own checks have to cope with that.
    ASSERT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<Stored*>(o)->Transfer(w); }, &stored));
    TypeTree typeTree;
    GenerateTypeTree(stored, type, typeTree);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(kNoTransferFlags, kMemDefault, typeTree.Root(), 0,
                            static_cast<int32_t>(bytes.size()), &cache);
    reader.SetUserData(&arena);
    TransferRootSafeRead(held, type, reader);
    reader.EndReading();
}

TEST(ControllerConstantTest, OldStatesAndNodesConvertOnSafeRead)
{
    memory::ChainedAllocator arena(4096);
    std::vector<BlendTreeNodeConstant*> leaves;
    // Three leaves that name their clips by ID. The leaf infos below list 7 and 9 but not 5.
    for (uint32_t id : {7u, 9u, 5u})
    {
        leaves.push_back(NewRecord<BlendTreeNodeConstant>(arena));
        leaves.back()->m_ClipID = id;
    }
    BlendTreeConstant* tree = NewRecord<BlendTreeConstant>(arena);
    PlaceRecords(tree->m_NodeArray, arena, leaves);

    for (int version : {1, 2})
    {
        SCOPED_TRACE(version);
        OldState stored;
        stored.version = version;
        // The same tree serves both versions. Conversion changes the copy in readArena, so the
        // leaves here still hold 7, 9 and 5 in the second pass.
        PlaceRecords(stored.m_BlendTreeConstantArray, arena, {tree});
        // Each entry pairs a list of clip IDs with the clip index it starts from. 7 comes first in
        // the entry that starts at 0 and becomes 0. 9 is in both entries, and the expected 2 is
        // the start of the second, where it comes first. 5 is in neither and stays 5.
        stored.m_LeafInfoArray = {{{7, 9}, 0}, {{9}, 2}};
        memory::ChainedAllocator readArena(4096);
        StateConstant read{};
        SafeRead(stored, read, "StateConstant", readArena);
        // Version 1 had no cycle offset; version 2 keeps the one stored.
        EXPECT_EQ(read.m_CycleOffset, version == 1 ? 0.0f : 0.5f);
        // The stored state has no index array at all. The two entries correspond to its two leaf
        // infos, one for each motion set.
        EXPECT_EQ(read.m_BlendTreeConstantIndexArray.count, 2u);
        ASSERT_EQ(read.m_BlendTreeConstantArray.count, 1u);
        const BlendTreeConstant& readTree = *read.m_BlendTreeConstantArray[0].Get();
        ASSERT_EQ(readTree.m_NodeArray.count, 3u);
        EXPECT_EQ(readTree.m_NodeArray[0].Get()->m_ClipID, 0u);
        EXPECT_EQ(readTree.m_NodeArray[1].Get()->m_ClipID, 2u);
        EXPECT_EQ(readTree.m_NodeArray[2].Get()->m_ClipID, 5u);
    }

    OldNode oldNode;
    BlendTreeNodeConstant node{};
    // The thresholds 0, 0.5 and 1 were stored on the node itself, and conversion has to move them
    // into a 1D blend record, which the current layout points to.
    SafeRead(oldNode, node, "BlendTreeNodeConstant", arena);
    EXPECT_EQ(node.m_ClipID, 3u);
    ASSERT_NE(node.m_Blend1dData.Get(), nullptr);
    ASSERT_EQ(node.m_Blend1dData.Get()->m_ChildThresholdArray.count, 3u);
    EXPECT_EQ(node.m_Blend1dData.Get()->m_ChildThresholdArray[1], 0.5f);
}

// A state stored when its path ID was named "m_ID".
struct RenamedState
{
    uint32_t m_NameID = 5;
    uint32_t m_ID = 77;
    DECLARE_SERIALIZE_NO_PPTR(RenamedState)
};
template <class TransferFunction> void RenamedState::Transfer(TransferFunction& transfer)
{
    // Version 3 keeps the conversions for older states out of the way, leaving the field name as
    // the difference under test.
    transfer.SetVersion(3);
    TRANSFER(m_NameID);
    TRANSFER(m_ID);
}

TEST(ControllerConstantTest, AStatePathIDIsReadFromItsFormerName)
{
    // The former names have to be registered before the read that looks them up. Each test that
    // needs them makes the call itself, so it also passes when run alone.
    RegisterAnimationConstantRenamedFields();
    memory::ChainedAllocator arena(4096);
    RenamedState stored;
    StateConstant read{};
    SafeRead(stored, read, "StateConstant", arena);
    EXPECT_EQ(read.m_NameID, 5u);
    // The stored data has no m_PathID. The 77 can arrive here only if m_ID is accepted as its
    // former name.
    EXPECT_EQ(read.m_PathID, 77u);
}

// An avatar stored before its skeleton and skeleton pose were named "m_AvatarSkeleton" and
// "m_AvatarSkeletonPose".
struct OldAvatar
{
    StoredSkeleton m_Skeleton;
    StoredSkeletonPose m_SkeletonPose;
    bool m_IsHuman = false;
    // Declared under the held type's name, not its own, and SafeRead is given the same name.
    // Former names are registered per type, as the Human check in the test shows.
    DECLARE_SERIALIZE_NO_PPTR(AvatarConstant)
};
template <class TransferFunction> void OldAvatar::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Skeleton);
    TRANSFER(m_SkeletonPose);
    TRANSFER(m_IsHuman);
    // Pads the stream after the single byte of the bool.
    transfer.Align();
}

TEST(ControllerConstantTest, AnAvatarsSkeletonIsReadFromItsFormerNames)
{
    RegisterAnimationConstantRenamedFields();
    memory::ChainedAllocator arena(4096);
    OldAvatar stored;
    stored.m_Skeleton.m_Node.resize(2);
    // Parents are node indices, so the second node hangs from the first.
    stored.m_Skeleton.m_Node[1].m_ParentId = 0;
    stored.m_Skeleton.m_ID = {11, 22};
    stored.m_SkeletonPose.m_X.resize(2);
    stored.m_SkeletonPose.m_X[1].t = float3{1.0f, 2.0f, 3.0f};
    StoredAvatar read;
    SafeRead(stored, read, "AvatarConstant", arena);
    ASSERT_EQ(read.m_AvatarSkeleton.m_Node.size(), 2u);
    EXPECT_EQ(read.m_AvatarSkeleton.m_Node[1].m_ParentId, 0);
    EXPECT_EQ(read.m_AvatarSkeleton.m_ID, (std::vector<uint32_t>{11, 22}));
    ASSERT_EQ(read.m_AvatarSkeletonPose.m_X.size(), 2u);
    EXPECT_EQ(read.m_AvatarSkeletonPose.m_X[1].t.y, 2.0f);
    // The human's own skeleton keeps its name: the old names are the avatar's only.
    EXPECT_FALSE(IsFormerFieldName("Human", "m_AvatarSkeleton", "m_Skeleton"));
    // The arguments are the type, the current field name and the former one. The layer array and
    // its count are separate fields, so each needs its own former name.
    EXPECT_TRUE(IsFormerFieldName("ControllerConstant", "m_LayerArray", "m_HumanLayerArray"));
    EXPECT_TRUE(IsFormerFieldName("ControllerConstant", "m_LayerCount", "m_HumanLayerCount"));
}

// The records of the built controller that the validation cases spoil.
StateMachineConstant& Machine(ControllerConstant& c)
{
    // These accessors return the record inside the arena, so a change through them changes the
    // controller. They check neither counts nor nulls and fit only a controller from
    // BuildController.
    return *c.m_StateMachineArray[0].Get();
}
StateConstant& Walk(ControllerConstant& c)
{
    return *Machine(c).m_StateConstantArray[0].Get();
}
TransitionConstant& Transition(ControllerConstant& c)
{
    return *Walk(c).m_TransitionConstantArray[0].Get();
}
// Index 0 is the root, 1 the left leaf and 2 the right leaf, all in walk's only tree.
BlendTreeNodeConstant& Node(ControllerConstant& c, uint32_t i)
{
    return *Walk(c).m_BlendTreeConstantArray[0].Get()->m_NodeArray[i].Get();
}

// Each index that points outside what it indexes makes the controller not valid; the built one is valid.
TEST(ControllerConstantTest, IndicesOutsideTheirTablesFailValidation)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing and receive the
        // controller as an argument.
        void (*spoil)(ControllerConstant&);
    };
    // Each case spoils a single value in an otherwise valid controller, so a rejection can be put
    // down to that value. Most use the first index past the end: with one machine 1 is out of
    // range, with two states 2 is, and with one selector state kSelectorStateEncoding + 1 is.
    const Case cases[] = {
        {"layer machine", [](ControllerConstant& c) { c.m_LayerArray[0].Get()->m_StateMachineIndex = 1; }},
        {"motion set",
         [](ControllerConstant& c) { c.m_LayerArray[0].Get()->m_StateMachineMotionSetIndex = 1; }},
        {"default state", [](ControllerConstant& c) { Machine(c).m_DefaultState = 2; }},
        {"destination", [](ControllerConstant& c) { Transition(c).m_DestinationState = 2; }},
        {"selector destination",
         [](ControllerConstant& c) { Transition(c).m_DestinationState = kSelectorStateEncoding + 1; }},
        {"selector transition",
         [](ControllerConstant& c) {
             Machine(c)
                 .m_SelectorStateConstantArray[0]
                 .Get()
                 ->m_TransitionConstantArray[0]
                 .Get()
                 ->m_Destination = 5;
         }},
        {"blend tree index", [](ControllerConstant& c) { Walk(c).m_BlendTreeConstantIndexArray[0] = 1; }},
        {"leaf clip", [](ControllerConstant& c) { Node(c, 2).m_ClipID = 2; }},
        {"child before its parent", [](ControllerConstant& c) { Node(c, 0).m_ChildIndices[0] = 0; }},
        {"null state", [](ControllerConstant& c) { Machine(c).m_StateConstantArray[1].Set(nullptr); }},
    };
    {
        memory::ChainedAllocator arena(4096);
        // The untouched controller has to pass first, or the rejections below would prove nothing.
        // The 2 is the number of clips, which makes clip ID 2 the first invalid one.
        EXPECT_TRUE(IsControllerConstantValid(*BuildController(arena), 2));
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator arena(4096);
        // Built anew for each case, so that one spoiled value does not carry over into the next.
        ControllerConstant* controller = BuildController(arena);
        c.spoil(*controller);
        EXPECT_FALSE(IsControllerConstantValid(*controller, 2));
    }

    // A parameter's slot must exist in the default values.
    memory::ChainedAllocator arena(4096);
    ControllerConstant* controller = BuildController(arena);
    ValueArrayConstant* values = NewRecord<ValueArrayConstant>(arena);
    // One float parameter that uses slot 0 of the default floats. Its 77 is the number that the
    // condition and the root's blend event refer to.
    PlaceValues<ValueConstant>(values->m_ValueArray, arena, {ValueConstant{77, 0, kFloatValue, 0}});
    controller->m_Values.Set(values);
    ValueArray* defaults = NewRecord<ValueArray>(arena);
    controller->m_DefaultValues.Set(defaults);
    // The defaults hold no floats yet, so slot 0 does not exist and the controller is rejected.
    // Placing the single value 0.25 makes the count 1, slot 0 exists, and the same controller
    // passes.
    EXPECT_FALSE(IsControllerConstantValid(*controller, 2));
    PlaceValues<float>(defaults->m_FloatValues, arena, {0.25f});
    EXPECT_TRUE(IsControllerConstantValid(*controller, 2));
}

// A freeform node's lists are marked checked only when every entry names another child of the node.
TEST(ControllerConstantTest, NeighbourListsAreMarkedCheckedOnlyWhenEachNamesAnotherChild)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<uint32_t>> lists;
        bool checked;
    };
    // Entries are positions among the node's children, not node indices, so with two children only
    // 0 and 1 can be named. In {{1}, {2}} the 2 is past the end, and in {{1}, {1, 1}} child 1
    // names itself. Empty lists pass because they hold no entry that could be wrong, but a missing
    // list does not.
    const Case cases[] = {
        {"each the other's", {{1}, {0}}, true},
        {"empty lists", {{}, {}}, true},
        {"a child past the node's two", {{1}, {2}}, false},
        {"a child's own index", {{1}, {1, 1}}, false},
        {"fewer lists than children", {{1}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator arena(4096);
        ControllerConstant* controller = BuildController(arena);
        Blend2dDataConstant* data = NewRecord<Blend2dDataConstant>(arena);
        // Offsets are relative to where they are stored: each list is placed where it stays.
        MotionNeighborList* lists = AllocateBlobElements<MotionNeighborList>(&arena, c.lists.size(), 8);
        for (size_t i = 0; i < c.lists.size(); ++i)
            PlaceValues<uint32_t>(lists[i].m_NeighborArray, arena, c.lists[i]);
        // The outer array is filled by hand because PlaceValues would copy the lists, and with
        // them offsets that count from the old place.
        data->m_ChildNeighborListArray.count = static_cast<uint32_t>(c.lists.size());
        data->m_ChildNeighborListArray.data.Set(lists);
        Node(*controller, 0).m_Blend2dData.Set(data);
        MarkCheckedNeighbourLists(*controller);
        EXPECT_EQ(data->m_NeighboursChecked, c.checked);
    }
}
} // namespace
