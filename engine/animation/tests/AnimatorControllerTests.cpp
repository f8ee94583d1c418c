// The controller asset's stored form: what every reader takes from it, what the writer gives back, and
// how it treats a stored form that lies about its sizes.
#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/tests/AnimationTestStartup.h"
#include "engine/animation/tests/ReaderCorpus.h"
#include "engine/objects/DependentList.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "tools/controllerbuilder/ControllerBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace animator_controller_test
{
using namespace kinemor;

template <class T> T* NewRecord(memory::Allocator& arena)
{
    return AllocateBlobElements<T>(&arena, 1, 8);
}

template <class T> void PlaceRecord(OffsetArray<OffsetPtr<T>>& array, memory::Allocator& arena, T* record)
{
    OffsetPtr<T>* pointers = AllocateBlobElements<OffsetPtr<T>>(&arena, 1, 8);
    pointers[0].Set(record);
    array.count = 1;
    array.data.Set(pointers);
}

// The asset's stored fields as a file holds them; the string table is a list, so that it can repeat a hash.
struct StoredController
{
    std::string m_Name = "Locomotion";
    uint32_t m_ControllerSize = 512;
    ControllerConstant* m_Controller = nullptr;
    std::vector<std::pair<uint32_t, std::string>> m_TOS;
    std::vector<PPtr<AnimationClip>> m_AnimationClips;
    StateMachineBehaviourVectorDescription m_Description;
    std::vector<PPtr<MonoBehaviour>> m_StateMachineBehaviours;
    bool m_MultiThreadedStateMachine = false;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        TRANSFER(m_ControllerSize);
        transfer.Transfer(*m_Controller, "m_Controller");
        TRANSFER(m_TOS);
        TRANSFER(m_AnimationClips);
        transfer.Transfer(m_Description, "m_StateMachineBehaviourVectorDescription");
        TRANSFER(m_StateMachineBehaviours);
        TRANSFER(m_MultiThreadedStateMachine);
        transfer.Align();
    }
};

// One layer over one machine of one state, Idle (no motion), going to itself on a condition.
ControllerConstant* BuildConstant(memory::Allocator& arena)
{
    ControllerConstant* controller = NewRecord<ControllerConstant>(arena);
    LayerConstant* layer = NewRecord<LayerConstant>(arena);
    layer->m_DefaultWeight = 1;
    PlaceRecord(controller->m_LayerArray, arena, layer);
    ConditionConstant* condition = AllocateBlobElements<ConditionConstant>(&arena, 1, 4);
    condition->m_EventID = 7;
    TransitionConstant* transition = NewRecord<TransitionConstant>(arena);
    PlaceRecord(transition->m_ConditionConstantArray, arena, condition);
    transition->m_DestinationState = 0;
    StateConstant* idle = NewRecord<StateConstant>(arena);
    idle->m_NameID = 3;
    idle->m_FullPathID = 30;
    PlaceRecord(idle->m_TransitionConstantArray, arena, transition);
    int32_t* noMotion = AllocateBlobElements<int32_t>(&arena, 1, 4);
    *noMotion = -1;
    idle->m_BlendTreeConstantIndexArray.count = 1;
    idle->m_BlendTreeConstantIndexArray.data.Set(noMotion);
    StateMachineConstant* machine = NewRecord<StateMachineConstant>(arena);
    PlaceRecord(machine->m_StateConstantArray, arena, idle);
    machine->m_MotionSetCount = 1;
    PlaceRecord(controller->m_StateMachineArray, arena, machine);
    return controller;
}

dynamic_array<uint8_t> WriteStored(StoredController& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<StoredController*>(o)->Transfer(w); }, &stored));
    return bytes;
}

struct ControllerHolder
{
    AnimatorController* controller = CreateObjectOfClass<AnimatorController>();
    ~ControllerHolder() { DestroyObject(controller); }
    AnimatorController* operator->() { return controller; }
};

// The three readers give the stored fields; a repeated hash keeps the first name; what the asset writes
// back, read again, writes the same bytes.
TEST(AnimatorControllerTest, ReadersGiveTheStoredFieldsAndWritingRoundTrips)
{
    memory::ChainedAllocator arena(4096);
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    StoredController stored;
    stored.m_Controller = BuildConstant(arena);
    stored.m_TOS = {{5, "Walk"}, {3, "Idle"}, {5, "Run"}};
    stored.m_AnimationClips = {PPtr<AnimationClip>(clip)};
    stored.m_Description.m_StateMachineBehaviourRanges[StateKey{30, 0}] = StateRange{1, 2};
    stored.m_Description.m_StateMachineBehaviourIndices = {4, 5, 6};
    dynamic_array<uint8_t> bytes = WriteStored(stored);
    TypeTree typeTree;
    {
        ControllerHolder prototype;
        TypeTreeWriter writer(typeTree, kNoTransferFlags);
        prototype->TransferTypeTree(writer);
    }

    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ControllerHolder read;
        EXPECT_TRUE(read->IsMultiThreaded());
        dynamic_array<uint8_t> input = bytes;
        MemoryCacheReader cache(input);
        if (kind == 0)
            ASSERT_TRUE(DeserializeObjectFromBytes(*read.controller, input, kNoTransferFlags));
        else if (kind == 1)
        {
            objects_test::SwapScalars(typeTree.Root(), input.data(), 0);
            StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
            reader.GetCachedReader().BeginReading(&cache, 0, input.size());
            read->TransferStreamReadSwapped(reader);
            EXPECT_EQ(reader.GetCachedReader().EndReading(), input.size());
        }
        else
        {
            SafeBinaryReader reader(kNoTransferFlags, kMemDefault, typeTree.Root(), 0,
                                    static_cast<int32_t>(input.size()), &cache);
            read->TransferSafeRead(reader);
            reader.EndReading();
        }
        EXPECT_STREQ(read->GetName(), "Locomotion");
        EXPECT_EQ(read->GetControllerSize(), 512u);
        const ControllerConstant* constant = read->GetControllerConstant();
        ASSERT_NE(constant, nullptr);
        ASSERT_EQ(constant->m_LayerArray.count, 1u);
        EXPECT_EQ(constant->m_LayerArray[0].Get()->m_DefaultWeight, 1.0f);
        ASSERT_EQ(constant->m_StateMachineArray.count, 1u);
        const StateConstant& idle = *constant->m_StateMachineArray[0].Get()->m_StateConstantArray[0].Get();
        EXPECT_EQ(idle.m_NameID, 3u);
        ASSERT_EQ(idle.m_TransitionConstantArray.count, 1u);
        EXPECT_EQ(idle.m_TransitionConstantArray[0].Get()->m_ConditionConstantArray[0].Get()->m_EventID, 7u);
        EXPECT_NE(constant->m_Values.Get(), nullptr);
        EXPECT_EQ(read->GetStringTable(), (std::map<uint32_t, std::string>{{3, "Idle"}, {5, "Walk"}}));
        ASSERT_EQ(read->GetClipList().size(), 1u);
        EXPECT_EQ(static_cast<AnimationClip*>(read->GetClipList()[0]), clip);
        const BehaviourIndexSpan span = FindStateBehaviours(read->GetBehaviourDescription(), 30, 0);
        EXPECT_EQ(span.m_Begin, 1u);
        EXPECT_EQ(span.m_End, 3u);
        EXPECT_EQ(read->GetBehaviourDescription().m_StateMachineBehaviourIndices.size(), 3u);
        EXPECT_TRUE(read->GetBehaviours().empty());
        EXPECT_FALSE(read->IsMultiThreaded());

        dynamic_array<uint8_t> written(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*read.controller, written, kNoTransferFlags));
        ControllerHolder again;
        ASSERT_TRUE(DeserializeObjectFromBytes(*again.controller, written, kNoTransferFlags));
        EXPECT_EQ(again->GetStringTable().size(), 2u);
        dynamic_array<uint8_t> rewritten(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*again.controller, rewritten, kNoTransferFlags));
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()),
                  std::vector<uint8_t>(rewritten.begin(), rewritten.end()));
    }

    // An asset that never read a constant writes an empty one.
    ControllerHolder fresh;
    dynamic_array<uint8_t> empty(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*fresh.controller, empty, kNoTransferFlags));
    ControllerHolder readEmpty;
    ASSERT_TRUE(DeserializeObjectFromBytes(*readEmpty.controller, empty, kNoTransferFlags));
    ASSERT_NE(readEmpty->GetControllerConstant(), nullptr);
    EXPECT_EQ(readEmpty->GetControllerConstant()->m_LayerArray.count, 0u);
    EXPECT_NE(readEmpty->GetControllerConstant()->m_DefaultValues.Get(), nullptr);
    EXPECT_TRUE(readEmpty->IsMultiThreaded());
    DestroyObject(clip);
}

// A stored constant size far past the data reserves no more than the bytes left; a cut-off stored form
// fails the read without reading past it.
TEST(AnimatorControllerTest, LyingSizesReserveOnlyWhatTheDataCanHold)
{
    memory::ChainedAllocator arena(4096);
    StoredController stored;
    stored.m_Controller = BuildConstant(arena);
    stored.m_ControllerSize = 0x7FFFFFF0u;
    dynamic_array<uint8_t> bytes = WriteStored(stored);

    ControllerHolder read;
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.controller, bytes, kNoTransferFlags));
    EXPECT_EQ(read->GetControllerSize(), 0x7FFFFFF0u);
    EXPECT_LE(read->GetArena().Capacity(), bytes.size() + AnimatorController::kArenaBlockSize);
    ASSERT_NE(read->GetControllerConstant(), nullptr);
    EXPECT_EQ(read->GetControllerConstant()->m_LayerArray.count, 1u);

    dynamic_array<uint8_t> cut(kMemTempAlloc);
    cut.assign(bytes.begin(), bytes.begin() + bytes.size() / 2);
    ControllerHolder truncated;
    EXPECT_FALSE(DeserializeObjectFromBytes(*truncated.controller, cut, kNoTransferFlags));
}

// The Idle and Walk controller of the samples: a bool, a trigger and a float with a default.
ControllerBuilder WalkerDescription(int32_t walkClip)
{
    ControllerBuilder build;
    build.parameters = {{"Walk", kBoolValue, 0}, {"Jump", kTriggerValue, 0}, {"Speed", kFloatValue, 1}};
    ControllerLayerDesc layer{"Base Layer", false, 1.0f, {}, {}, {}};
    layer.states.push_back(ControllerStateDesc{"Idle", 0, -1, {}, 1.0f, false});
    layer.states.push_back(ControllerStateDesc{"Walk", walkClip, -1, {}, 1.0f, true});
    layer.transitions.push_back(ControllerTransitionDesc{0, 1, {{ControllerBuilder::Hash("Walk"), 1, 0}}});
    layer.transitions.push_back(ControllerTransitionDesc{-1, 0, {{ControllerBuilder::Hash("Jump"), 1, 0}}});
    build.layers.push_back(layer);
    build.clipLengths = {1.0f, 2.0f};
    return build;
}

// The walker with a Run state reached from Idle through an entry selector "Pick" (Run while Speed is above 2,
// else Walk); the transition to it has interruption source 3.
ControllerBuilder SelectorWalkerDescription()
{
    ControllerBuilder build = WalkerDescription(1);
    ControllerLayerDesc& base = build.layers[0];
    base.states.push_back(ControllerStateDesc{"Run", 1, -1, {}, 2.0f, true});
    base.selectors.push_back(
        ControllerSelectorDesc{"Pick", {{2, {{ControllerBuilder::Hash("Speed"), 3, 2.0f}}}, {1, {}}}});
    ControllerTransitionDesc toPick{0, 0, {{ControllerBuilder::Hash("Walk"), 1, 0}}};
    toPick.toSelector = 0;
    toPick.interruptionSource = 3;
    base.transitions.push_back(toPick);
    return build;
}

// What the sample builder makes: a block of the stored size holds the constant, the string table names its hashes, the
// slots and conditions are the parameters', and the stored form reads back to the same bytes.
TEST(AnimatorControllerTest, BuiltControllersFillOneBlockNameTheirHashesAndReadBack)
{
    AnimationClip* still = CreateObjectOfClass<AnimationClip>();
    AnimationClip* stride = CreateObjectOfClass<AnimationClip>();
    ControllerHolder built;
    ASSERT_TRUE(WalkerDescription(1).BuildInto(*built.controller, {still, stride}));
    EXPECT_EQ(built->GetControllerSize(), WalkerDescription(1).DryRunSize());
    {
        memory::ChainedAllocator exact(16);
        exact.Reserve(WalkerDescription(1).DryRunSize());
        EXPECT_NE(WalkerDescription(1).Build(exact), nullptr);
        EXPECT_EQ(exact.BlockCount(), 1);
    }
    EXPECT_EQ(built->StringFromID(0x7C161A2Bu), "Idle");
    EXPECT_EQ(built->StringFromID(ControllerBuilder::Hash("Base Layer.Walk")), "Base Layer.Walk");
    EXPECT_EQ(built->StringFromID(0xBADu), "");
    ASSERT_EQ(built->GetClipList().size(), 2u);

    const ControllerConstant* constant = built->GetControllerConstant();
    ASSERT_NE(constant, nullptr);
    const ValueArrayConstant& values = *constant->m_Values.Get();
    ASSERT_EQ(values.m_ValueArray.count, 3u);
    EXPECT_EQ(values.m_ValueArray[0].m_ID, 0x2DA3D56Bu); // "Walk"
    EXPECT_EQ(values.m_ValueArray[1].m_Index, 1u);         // the trigger shares the bool slots
    EXPECT_EQ(values.m_ValueArray[2].m_Index, 0u);
    EXPECT_EQ(constant->m_DefaultValues.Get()->m_FloatValues[0], 1.0f);
    const StateMachineConstant& machine = *constant->m_StateMachineArray[0].Get();
    ASSERT_EQ(machine.m_StateConstantArray.count, 2u);
    const StateConstant& idle = *machine.m_StateConstantArray[0].Get();
    EXPECT_EQ(idle.m_NameID, 0x7C161A2Bu);
    EXPECT_EQ(idle.m_FullPathID, ControllerBuilder::Hash("Base Layer.Idle"));
    ASSERT_EQ(idle.m_TransitionConstantArray.count, 1u);
    const TransitionConstant& walk = *idle.m_TransitionConstantArray[0].Get();
    EXPECT_EQ(walk.m_DestinationState, 1u);
    EXPECT_EQ(walk.m_ConditionConstantArray[0].Get()->m_ConditionMode, 1u);
    EXPECT_EQ(walk.m_ConditionConstantArray[0].Get()->m_EventID, 0x2DA3D56Bu);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray.count, 1u);
    const StateConstant& walking = *machine.m_StateConstantArray[1].Get();
    EXPECT_TRUE(walking.m_Loop);
    EXPECT_EQ(walking.m_BlendTreeConstantArray[0].Get()->m_NodeArray[0].Get()->m_Duration, 2.0f);

    dynamic_array<uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*built.controller, written, kNoTransferFlags));
    ControllerHolder read;
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.controller, written, kNoTransferFlags));
    ASSERT_NE(read->GetControllerConstant(), nullptr);
    EXPECT_EQ(read->StringFromID(0x7C161A2Bu), "Idle");
    dynamic_array<uint8_t> rewritten(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*read.controller, rewritten, kNoTransferFlags));
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()),
              std::vector<uint8_t>(rewritten.begin(), rewritten.end()));
    DestroyObject(still);
    DestroyObject(stride);
}

// A controller links itself with its live clips; a clip that changes or goes away reaches the controller,
// which passes it on to every user as a controller change, and so does the controller's own destruction.
// Running the after-load step again keeps the clip bindings it built.
TEST(AnimatorControllerTest, ClipChangesReachTheControllersUsers)
{
    AnimationClip* still = CreateObjectOfClass<AnimationClip>();
    AnimationClip* stride = CreateObjectOfClass<AnimationClip>();
    auto* controller = CreateObjectOfClass<AnimatorController>();
    ASSERT_TRUE(WalkerDescription(1).BuildInto(*controller, {still, stride}));
    EXPECT_EQ(controller->GetDependencyCount(), 2);
    const AnimationSetBindings* setBindings = controller->GetAnimationSetBindings();
    ASSERT_NE(setBindings, nullptr);
    controller->AfterLoad(0);
    EXPECT_EQ(controller->GetAnimationSetBindings(), setBindings);

    auto* user = CreateObjectOfClass<Animator>();
    DependentList userLinks(user);
    DependentList::LinkBothWays(controller->GetUsers(), userLinks);
    int changes = 0;
    auto onEvent = [](void* counter, Object*, int32_t code)
    {
        if (code == kAnimatorEvent)
            ++*static_cast<int*>(counter);
    };
    Object::AddEventCallback(user, onEvent, &changes);
    still->NotifyChanged();
    EXPECT_EQ(changes, 1) << "a changed clip clears the user's bindings";
    DestroyObject(stride);
    EXPECT_EQ(changes, 2) << "a deleted clip clears them too";
    controller->RebuildDependencies();
    EXPECT_EQ(controller->GetDependencyCount(), 1) << "the missing clip is skipped";
    DestroyObject(controller);
    EXPECT_EQ(changes, 3) << "the controller's destruction reaches its users";
    EXPECT_EQ(userLinks.GetCount(), 0);
    still->NotifyChanged();
    EXPECT_EQ(changes, 3);
    Object::RemoveEventCallback(user, onEvent, &changes);
    DestroyObject(user);
    DestroyObject(still);
}

// A leaf naming a clip past the list fails the check: the asset answers no constant, built or read.
TEST(AnimatorControllerTest, AConstantWhoseIndicesLeaveItsTablesIsNotPlayed)
{
    AnimationClip* still = CreateObjectOfClass<AnimationClip>();
    ControllerHolder built;
    EXPECT_FALSE(WalkerDescription(5).BuildInto(*built.controller, {still}));
    EXPECT_EQ(built->GetControllerConstant(), nullptr);
    EXPECT_EQ(built->GetAnimationSetBindings(), nullptr);
    dynamic_array<uint8_t> written(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*built.controller, written, kNoTransferFlags));
    ControllerHolder read;
    ASSERT_TRUE(DeserializeObjectFromBytes(*read.controller, written, kNoTransferFlags));
    EXPECT_EQ(read->GetControllerConstant(), nullptr);
    read->AfterLoad(0);
    EXPECT_EQ(read->GetAnimationSetBindings(), nullptr);
    DestroyObject(still);
}

// An entry selector of the builder: a transition to it stores the selector's encoded index, the routes keep
// their order and conditions, the selector its full path ID, and the controller passes the index check.
TEST(AnimatorControllerTest, SelectorsAndInterruptionSourcesBuildIntoTheirRecords)
{
    ControllerBuilder build = SelectorWalkerDescription();
    memory::ChainedAllocator arena(16);
    arena.Reserve(build.DryRunSize());
    const ControllerConstant* controller = build.Build(arena);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(arena.BlockCount(), 1);
    EXPECT_TRUE(IsControllerConstantValid(*controller, 2));
    const StateMachineConstant& machine = *controller->m_StateMachineArray[0].Get();
    ASSERT_EQ(machine.m_SelectorStateConstantArray.count, 1u);
    const SelectorStateConstant& pick = *machine.m_SelectorStateConstantArray[0].Get();
    EXPECT_TRUE(pick.m_IsEntry);
    EXPECT_EQ(pick.m_FullPathID, ControllerBuilder::Hash("Base Layer.Pick"));
    ASSERT_EQ(pick.m_TransitionConstantArray.count, 2u);
    EXPECT_EQ(pick.m_TransitionConstantArray[0].Get()->m_Destination, 2u);
    ASSERT_EQ(pick.m_TransitionConstantArray[0].Get()->m_ConditionConstantArray.count, 1u);
    EXPECT_EQ(pick.m_TransitionConstantArray[0].Get()->m_ConditionConstantArray[0].Get()->m_EventThreshold, 2.0f);
    EXPECT_EQ(pick.m_TransitionConstantArray[1].Get()->m_Destination, 1u);
    EXPECT_EQ(pick.m_TransitionConstantArray[1].Get()->m_ConditionConstantArray.count, 0u);
    const StateConstant& idle = *machine.m_StateConstantArray[0].Get();
    ASSERT_EQ(idle.m_TransitionConstantArray.count, 2u);
    const TransitionConstant& viaPick = *idle.m_TransitionConstantArray[1].Get();
    EXPECT_EQ(viaPick.m_DestinationState, kSelectorStateEncoding);
    EXPECT_EQ(viaPick.m_InterruptionSource, 3);
    EXPECT_EQ(viaPick.m_FullPathID, ControllerBuilder::Hash("Base Layer.Idle -> Base Layer.Pick"));
    EXPECT_EQ(build.Names().at(ControllerBuilder::Hash("Base Layer.Pick")), "Base Layer.Pick");
}

// The starting corpus of fuzz_animator_controller: the builder's Walker, and a controller of two layers
// whose second state blends two clips by a float. With TORVO_ANIMATOR_CONTROLLER_CORPUS naming a folder
// the entries are written there instead of compared with the kept ones.
TEST(AnimatorControllerTest, ControllerCorpus)
{
    TypeTree tree;
    {
        ControllerHolder prototype;
        TypeTreeWriter writer(tree, kNoTransferFlags);
        prototype->TransferTypeTree(writer);
    }
    ControllerBuilder blended = WalkerDescription(1);
    blended.layers[0].states[1].clip = -1;
    blended.layers[0].states[1].blendParameter = 2;
    blended.layers[0].states[1].children = {{0, 0.0f}, {1, 1.0f}};
    ControllerLayerDesc upper{"Upper", true, 0.5f, {}, {}, {}};
    upper.states.push_back(ControllerStateDesc{"Wave", 1, -1, {}, 2.0f, true});
    blended.layers.push_back(upper);
    struct Entry
    {
        const char* name;
        ControllerBuilder build;
    };
    // Walker with a Run state reached from Idle through an entry selector (Run while Speed is above 2, else
    // Walk), with interruption sources on its transitions.
    ControllerBuilder selected = SelectorWalkerDescription();
    ControllerLayerDesc& base = selected.layers[0];
    base.transitions[0].interruptionSource = 4;
    const Entry entries[] = {{"walker", WalkerDescription(1)}, {"blended", blended}, {"selected", selected}};
    for (const Entry& e : entries)
    {
        ControllerHolder built;
        // Empty clip references: the stored bytes do not depend on the instance IDs of this run.
        ASSERT_TRUE(e.build.BuildInto(*built.controller, {nullptr, nullptr})) << e.name;
        built->SetName(e.name);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(SerializeObjectToBytes(*built.controller, bytes, kNoTransferFlags));
        KeepReaderEntries(__FILE__, "TORVO_ANIMATOR_CONTROLLER_CORPUS", "animator_controller", e.name, tree, bytes);
    }
}
} // namespace animator_controller_test

TORVO_ENGINE_TEST_STARTUP()
{
    return animation_test::ClipClassesStartup();
}
