/*
 * Checks the animation state machine from its smallest rules up to whole evaluations, on constants
 * built in memory by MachineBuilder. The first tests call single functions such as
 * EvaluateCondition, TestTransition and ResolveDestination with tables of inputs and expected
 * results. Later ones bind a machine to a MachineRun, set parameters or a go-to request, call Step
 * with a time step and then read the memory, output and playable graph it left behind. State
 * carries over from one Step to the next, so the order of the steps and the numbers expected after
 * them belong together. The last test serializes a controller, reads it back and turns its bytes
 * into a fuzzing corpus entry.
 */
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/tests/StateMachineTestGraph.h"
#include "engine/core/memory/MemoryLabels.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace kinemor;
using namespace kinemor::testing;

// A condition passes only if its mode suits the parameter's type. Modes 1 and 2 test a bool or
// trigger for set and not set, 3 and 4 compare a number as greater and less, 6 and 7 test an int
// for equal and not equal. A mismatch fails rather than converting: 0.5 equals 0.5, yet mode 6 on
// the float speed is false.
TEST(StateMachineTest, ConditionsPassByModeAndType)
{
    // The trigger is left unset here, which is why mode 2 passes for it and mode 1 does not.
    Parameters p;
    p.values->m_FloatValues[0] = 0.5f;
    p.values->m_IntValues[0] = 3;
    p.values->m_BoolValues[0] = true;
    struct Case
    {
        // The threshold stays a float even for an int parameter. Count 3 is less than 3.5 and
        // passes mode 4; cutting the threshold down to 3 would make that row fail.
        uint32_t mode, parameter;
        float threshold;
        bool pass;
    } cases[] = {
        {1, kFlagParam, 0, true},      {2, kFlagParam, 0, false},
        {3, kSpeedParam, 0.4f, true},  {3, kSpeedParam, 0.5f, false},
        {4, kSpeedParam, 0.6f, true},  {6, kSpeedParam, 0.5f, false},
        {7, kSpeedParam, 0.1f, false}, {6, kCountParam, 3.0f, true},
        {7, kCountParam, 3.0f, false}, {3, kCountParam, 2.5f, true},
        {4, kCountParam, 3.5f, true},  {1, kCountParam, 0, false},
        {0, kFlagParam, 0, false},     {5, kFlagParam, 0, false},
        {8, kFlagParam, 0, false},     {1, 99, 0, false},
        {2, kTriggerParam, 0, true},   {1, kTriggerParam, 0, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition;
        condition.m_ConditionMode = c.mode;
        condition.m_EventID = c.parameter;
        condition.m_EventThreshold = c.threshold;
        EXPECT_EQ(EvaluateCondition(condition, p.constant, p.values), c.pass)
            << "mode " << c.mode << " parameter " << c.parameter << " threshold " << c.threshold;
    }
}

// An exit time of up to 1 recurs in every loop, a larger one is met once. From 1.7 to 2.1 the time
// 0.75 is crossed as 1.75, which leaves 0.35 over; 2.5 is not met again between 3.4 and 3.6.
TEST(StateMachineTest, ExitTimesPassOnceInTheirWindow)
{
    struct Case
    {
        // The window excludes its start and includes its end: 0.2 to 0.5 passes an exit time of
        // 0.5 with no overshoot, 0.5 to 0.7 does not. Two consecutive steps that share the time
        // 0.5 therefore cannot both fire. If a window spans two loops, the overshoot counts from
        // the first crossing: 1.8 - 0.75 = 1.05.
        float exitTime, t0, t;
        bool pass;
        float overshoot;
    } cases[] = {
        {0.75f, 1.7f, 2.1f, true, 0.35f}, {0.75f, 0.8f, 1.1f, false, 0.0f}, {0.75f, 0.7f, 1.8f, true, 1.05f},
        {2.5f, 2.4f, 2.6f, true, 0.1f},   {2.5f, 2.6f, 3.6f, false, 0.0f},  {2.5f, 3.4f, 3.6f, false, 0.0f},
        {0.5f, 0.2f, 0.5f, true, 0.0f},   {0.5f, 0.5f, 0.7f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        TransitionConstant transition;
        transition.m_HasExitTime = true;
        transition.m_ExitTime = c.exitTime;
        TransitionWindow window;
        window.previousTime = c.t0;
        window.time = c.t;
        TransitionTestResult result;
        TestTransition(transition, window, result, nullptr);
        EXPECT_EQ(result.pass, c.pass) << c.exitTime << " " << c.t0 << " " << c.t;
        EXPECT_NEAR(result.overshoot, c.overshoot, 1e-5f) << c.exitTime << " " << c.t0 << " " << c.t;
    }
    // Without exit time and conditions a transition never passes.
    TransitionConstant bare;
    TransitionTestResult result;
    TestTransition(bare, {nullptr, 5.0f, 0.0f}, result, nullptr);
    EXPECT_FALSE(result.pass);
}

// The number of passes and the pass given to each kind of transition have to agree: a source with
// 3 passes hands out 0, 1 and 2, one with 2 passes hands out 0 and 1, and -1 means the kind is not
// heard at all.
TEST(StateMachineTest, InterruptionSourcesGiveTheirPasses)
{
    const int passes[] = {0, 2, 2, 3, 3, 0, 0};
    for (int32_t source = 0; source < 7; ++source)
    {
        TransitionConstant t;
        t.m_InterruptionSource = source;
        EXPECT_EQ(InterruptionPassCount(&t), passes[source]) << source;
    }
    // With no transition at hand there are still two passes, as for sources 1 and 2.
    EXPECT_EQ(InterruptionPassCount(nullptr), 2);
    struct Case
    {
        int32_t source;
        // Kind 1 stands for the source state's transitions and kind 2 for the destination's.
        // Sources 3 and 4 hear both and differ only in the order: source 3 gives them passes 1 and
        // 2, source 4 passes 2 and 1.
        int kind, pass;
    } cases[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, -1}, {2, 2, 1},  {2, 1, -1}, {3, 1, 1},
                 {3, 2, 2}, {4, 2, 1}, {4, 1, 2},  {0, 1, -1}, {5, 2, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetInterruptionPass(c.source, c.kind), c.pass) << c.source << " " << c.kind;
}

// Destinations from 30000 up name a selector by its index plus 30000, smaller ones name a state.
// Selectors are followed until a state is reached; a loop or an index that does not exist ends at
// state 0, so the result can be used as a state index.
TEST(StateMachineTest, DestinationsFollowSelectorsAndFallBackToTheFirstState)
{
    MachineRun run;
    MachineBuilder& b = run.build;
    ConditionConstant* flag = b.Condition(1, kFlagParam);
    // Selector 0 (entry) goes to selector 1 when the flag is set, else to state 2; selector 1 (exit) to
    // state 1; selector 2 loops onto itself; selector 3 names a selector that does not exist.
    StateMachineConstant* m = b.Machine(
        {b.State(10, 0), b.State(11, 0), b.State(12, 0)}, {},
        {b.Selector(true, 900, {b.Route(30001, {flag}), b.Route(2)}), b.Selector(false, 901, {b.Route(1)}),
         b.Selector(true, 902, {b.Route(30002)}), b.Selector(true, 903, {b.Route(30099)})});
    run.Bind(m);
    StateMachineInput input;
    input.sender = &run.sender;
    input.layerIndex = 3;
    auto resolve = [&](uint32_t destination)
    {
        // Resolving adds bits to the transition type, so each call starts from the plain value
        // again. Otherwise the 7 of the entry-through-exit case could show up in the cases after
        // it.
        run.memory->m_TransitionType = kTransitionFromConstants;
        return ResolveDestination(m, run.parameters.constant, run.parameters.values, destination, input,
                                  *run.memory, *run.workspace);
    };
    struct Case
    {
        const char* name;
        uint32_t destination;
        bool flag;
        // The type is a set of bits: 1 for a transition from the constants, 2 once an entry
        // selector was passed and 4 once an exit selector was. Going through selector 0 and then 1
        // gives 1 + 2 + 4 = 7.
        uint32_t state, type;
    } cases[] = {
        {"state", 1, false, 1, 1},
        {"state past the end", 7, false, 0, 1},
        {"none", 0xFFFFFFFF, false, 0, 1},
        {"entry to state", 30000, false, 2, 3},
        {"entry through exit", 30000, true, 1, 7},
        {"selector loop", 30002, false, 0, 3},
        {"missing selector", 30003, false, 0, 3},
        {"selector past the end", 30050, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        run.Flag() = c.flag;
        EXPECT_EQ(resolve(c.destination), c.state) << c.name;
        EXPECT_EQ(run.memory->m_TransitionType, c.type) << c.name;
    }
    // The table above has already sent messages, so the log is emptied to hold only those of the
    // next call.
    run.sender.log.clear();
    run.Flag() = true;
    resolve(30000);
    // An entry is the selector's path ID, the layer from the input and the message, here 32 for
    // entering and 64 for leaving, in the order the selectors are passed.
    EXPECT_EQ(run.sender.log, (std::vector<std::string>{"900/3/32", "901/3/64"}));
    // No behaviours, no messages; a controller that goes away during one ends at state 0.
    run.sender.log.clear();
    run.sender.behaviours = false;
    // The flag is still set, so state 1 shows that the route through both selectors is the same
    // when nobody listens.
    EXPECT_EQ(resolve(30000), 1u);
    EXPECT_TRUE(run.sender.log.empty());
    run.sender.behaviours = true;
    run.sender.dieOnMessage = true;
    // State 0 differs from the 1 that the full route gives, so this tells a walk that stopped
    // early from one that went on.
    EXPECT_EQ(resolve(30000), 0u);
}

// Fresh records already describe a machine at rest in its default state, with -1 for no
// transition. Each record goes back to the allocator that made it.
TEST(StateMachineTest, RecordsStartAtTheDefaultState)
{
    MachineBuilder b;
    StateMachineConstant* m = b.Machine({b.State(1, 0), b.State(2, -1)});
    m->m_DefaultState = 1;
    // The count has to be set before the records are created, because their arrays per motion set
    // depend on it: 2 here gives AutoWeights an element 1, and 0 further down leaves the array
    // null.
    m->m_MotionSetCount = 2;
    memory::KinemorAllocator allocator(kMemTempAlloc);
    StateMachineMemory* memory = CreateStateMachineMemory(m, allocator);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(memory->m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(memory->m_TransitionType, 1u);
    EXPECT_EQ(memory->AutoWeights()[1], 0.0f);
    StateMachineOutput* output = CreateStateMachineOutput(m, 1, allocator);
    EXPECT_EQ(output->m_CurrentStateMask, 128u);
    // Only the first state has a blend tree, with a single node; the -1 of the second state means
    // it has none and adds nothing.
    EXPECT_EQ(StateMachineNodeCapacity(m), 1u);
    StateMachineWorkspace* workspace = CreateStateMachineWorkspace(m, 1, allocator);
    EXPECT_EQ(workspace->m_BlendTrees->m_MotionSetCount, 2u);
    EXPECT_EQ(workspace->m_BlendTrees->m_LeafLists[1]->leafCount, 1u);
    DestroyStateMachineWorkspace(workspace, allocator);
    DestroyStateMachineOutput(output, allocator);
    DestroyStateMachineMemory(memory, allocator);

    // Without motion sets or blend trees the records carry no arrays.
    StateMachineConstant* empty = b.Machine({b.State(1, -1)});
    empty->m_MotionSetCount = 0;
    StateMachineMemory* bare = CreateStateMachineMemory(empty, allocator);
    EXPECT_TRUE(bare->m_MotionSetAutoWeightArray.IsNull());
    StateMachineWorkspace* none = CreateStateMachineWorkspace(empty, 0, allocator);
    EXPECT_EQ(none->m_BlendTrees->m_Contexts, nullptr);
    EXPECT_EQ(StateMachineNodeCapacity(empty), 0u);
    DestroyStateMachineWorkspace(none, allocator);
    DestroyStateMachineMemory(bare, allocator);
    // Destroying a null record is allowed for all three kinds, so cleanup code need not test for
    // records that were never created.
    DestroyStateMachineMemory(nullptr, allocator);
    DestroyStateMachineWorkspace(nullptr, allocator);
    DestroyStateMachineOutput(nullptr, allocator);
}

// A record of three {count, offset} arrays is freed array by array, then itself; the leak check of the
// sanitized run fails the test otherwise.
TEST(StateMachineTest, TripleArrayRecordsAreFreedWhole)
{
    // The record and its arrays have to come from the allocator passed to the destroy function,
    // since that one frees them.
    memory::KinemorAllocator allocator(kMemTempAlloc);
    struct Triple
    {
        OffsetArray<uint8_t> arrays[3];
    };
    auto* record = new (allocator.Allocate(sizeof(Triple), 8)) Triple();
    // The middle array stays empty, so freeing has to skip it and still reach the third one.
    for (uint32_t i : {0u, 2u})
    {
        record->arrays[i].count = 4;
        record->arrays[i].data.Set(static_cast<uint8_t*>(allocator.Allocate(4, 4)));
    }
    DestroyTripleArrayRecord(record, allocator);
    DestroyTripleArrayRecord(nullptr, allocator);
}

// A 1D tree of two leaves: the weights split at the parameter and each leaf keeps its index among the
// leaves. Without clips the weighted duration is 0; with no weighted leaf at all it is 1.
TEST(StateMachineTest, BlendTreesReportTheirWeightedLeaves)
{
    MachineBuilder b;
    Parameters p;
    BlendTreeNodeConstant* root = b.New<BlendTreeNodeConstant>();
    // The children are indices into the node array placed below, so the root must come first, then
    // slow as 1 and fast as 2.
    b.PlaceValues<uint32_t>(root->m_ChildIndices, {1, 2});
    Blend1dDataConstant* thresholds = b.New<Blend1dDataConstant>();
    b.PlaceValues<float>(thresholds->m_ChildThresholdArray, {0.0f, 1.0f});
    root->m_Blend1dData.Set(thresholds);
    root->m_BlendEventID = kBlendParam;
    root->m_BlendType = 0;
    BlendTreeNodeConstant* slow = b.New<BlendTreeNodeConstant>();
    slow->m_ClipID = 4;
    // A leaf's speed factor is the inverse of this duration, 1 / 2.0 = 0.5 for the slow leaf.
    slow->m_Duration = 2.0f;
    BlendTreeNodeConstant* fast = b.New<BlendTreeNodeConstant>();
    fast->m_ClipID = 5;
    fast->m_Mirror = true;
    BlendTreeConstant* tree = b.New<BlendTreeConstant>();
    b.Place(tree->m_NodeArray, {root, slow, fast});
    memory::KinemorAllocator allocator(kMemTempAlloc);
    BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(3, allocator);
    BlendTreeOutput* output = CreateBlendTreeOutput(2, allocator);
    struct Case
    {
        // Leaves with weight 0 are dropped and the rest move up. At 0.25 both remain, with 0.75
        // for slow; at 1.0 fast comes first but keeps leaf index 1. A value of 3.0 beyond the last
        // threshold counts as 1.0.
        float x;
        float slowWeight;
        int32_t firstClip;
        int32_t firstLeafIndex;
        int32_t secondClip;
    } cases[] = {
        {0.25f, 0.75f, 4, 0, 5}, {0.0f, 1.0f, 4, 0, -1}, {1.0f, 0.0f, 5, 1, -1}, {3.0f, 0.0f, 5, 1, -1}};
    for (const Case& c : cases)
    {
        p.values->m_FloatValues[1] = c.x;
        // The same output is reused for every case, so a leaf slot filled by an earlier case has
        // to be reset to -1 when fewer leaves have weight.
        ComputeBlendTreeWeights(tree, {p.constant, p.values}, output, workspace, ClipTable());
        EXPECT_EQ(output->leaves[0].clipID, c.firstClip) << c.x;
        EXPECT_EQ(output->leaves[0].leafIndex, c.firstLeafIndex) << c.x;
        EXPECT_EQ(output->leaves[1].clipID, c.secondClip) << c.x;
        if (c.firstClip == 4)
        {
            EXPECT_FLOAT_EQ(output->leaves[0].weight, c.slowWeight) << c.x;
            EXPECT_FLOAT_EQ(output->leaves[0].speedFactor, 0.5f) << c.x;
        }
        else
            EXPECT_TRUE(output->leaves[0].mirror) << c.x;
        EXPECT_EQ(output->duration, 0.0f) << c.x;
    }
    // A missing parameter gives the children no weight.
    root->m_BlendEventID = 77;
    ComputeBlendTreeWeights(tree, {p.constant, p.values}, output, workspace, ClipTable());
    EXPECT_EQ(output->leaves[0].clipID, -1);
    EXPECT_EQ(output->duration, 1.0f);
    DestroyBlendTreeOutput(output, allocator);
    DestroyBlendTreeWorkspace(workspace, allocator);
}

// The states last 1 here, so step times and normalized times are the same numbers and the expected
// values can be added up by hand.
TEST(StateMachineTest, AnExitTimeTransitionRunsAndEnds)
{
    MachineRun run;
    MachineBuilder& b = run.build;
    TransitionConstant* out = b.Transition(1);
    out->m_HasExitTime = true;
    out->m_ExitTime = 0.75f;
    out->m_TransitionDuration = 0.25f;
    run.Bind(b.Machine({b.State(10, 0, {out}), b.State(11, 0)}));

    run.Step(0.5f);
    EXPECT_FALSE(run.memory->m_InTransition);
    EXPECT_FLOAT_EQ(run.memory->m_CurrentStatePreviousTime, 0.5f);
    EXPECT_EQ(run.output->m_CurrentStateMask, kStateEnterMask) << "first evaluation";
    EXPECT_EQ(run.graph.currentClips[0].parameters.nameID, 10u);
    EXPECT_EQ(run.graph.currentClips[0].parameters.fullPathID, 2010u);
    EXPECT_EQ(GetInputWeight(&run.graph.currentMixer, 0), 1.0f);
    EXPECT_EQ(GetInputWeight(&run.graph.currentMixer, 2), 0.0f) << "the pose input rests while a clip plays";

    // 0.5 -> 0.8 crosses 0.75: the transition starts with an overshoot of 0.05 and the next state starts
    // there.
    run.Step(0.3f);
    ASSERT_TRUE(run.memory->m_InTransition);
    EXPECT_EQ(run.memory->m_NextStateIndex, 1u);
    EXPECT_EQ(run.memory->m_TransitionSourceStateIndex, 0);
    // The time left over after the exit time already counts towards the transition: 0.05 of 0.25
    // is 0.2, which is also the weight of the next state.
    EXPECT_NEAR(run.memory->m_TransitionTime, 0.05f / 0.25f, 1e-5f);
    EXPECT_NEAR(run.memory->m_NextStatePreviousTime, 0.05f, 1e-5f);
    EXPECT_EQ(run.output->m_NextStateMask, kStateEnterMask);
    EXPECT_NEAR(GetInputWeight(&run.graph.transition, 1), 0.2f, 1e-5f);
    EXPECT_NEAR(GetInputWeight(&run.graph.transition, 0), 0.8f, 1e-5f);

    run.Step(0.1f);
    EXPECT_NEAR(run.memory->m_TransitionTime, 0.6f, 1e-5f);
    run.Step(0.1f);
    // The transition has now run 0.05 + 0.1 + 0.1 = 0.25, its full duration, so it ends within
    // this step and the next state becomes current with its time of 0.25 kept.
    EXPECT_FALSE(run.memory->m_InTransition);
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(run.memory->m_ExitStateIndex, 0u);
    // The current index already points at state 1 while the mask still reports an exit, and
    // m_ExitStateIndex holds the state that was left.
    EXPECT_EQ(run.output->m_CurrentStateMask, kStateExitMask);
    EXPECT_NEAR(run.memory->m_CurrentStatePreviousTime, 0.25f, 1e-5f);
    EXPECT_TRUE(run.memory->m_CleanAfterTransition);

    // The next evaluation rewires: the state that played next is now the current one at input 0.
    run.Step(0.1f);
    // The mixers trade places instead of being refilled. Until this evaluation the graph still has
    // the old wiring although the memory already names the new state, which is what
    // m_CleanAfterTransition marks.
    EXPECT_EQ(run.graph.transition.GetInput(0), &run.graph.nextMixer);
    EXPECT_EQ(run.graph.transition.GetInput(1), &run.graph.currentMixer);
    EXPECT_FALSE(run.memory->m_CleanAfterTransition);
    EXPECT_NEAR(run.memory->m_CurrentStatePreviousTime, 0.35f, 1e-5f);
}

TEST(StateMachineTest, EdgeRulesOfTransitions)
{
    struct Case
    {
        const char* name;
        float duration;
        bool toSelf, canToSelf, inTransitionAfter;
        uint32_t stateAfter;
    } cases[] = {
        {"zero duration ends at once", 0.0f, false, false, false, 1},
        {"a self transition is refused", 0.5f, true, false, false, 0},
        {"unless allowed", 0.5f, true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own run, since a transition left running would change what the next
        // case sees.
        MachineRun run;
        MachineBuilder& b = run.build;
        TransitionConstant* t = b.Transition(c.toSelf ? 0 : 1, {b.Condition(1, kFlagParam)});
        t->m_TransitionDuration = c.duration;
        t->m_CanTransitionToSelf = c.canToSelf;
        run.Bind(b.Machine({b.State(10, 0, {t}), b.State(11, 0)}));
        run.Flag() = true;
        run.Step(0.1f);
        EXPECT_EQ(run.memory->m_InTransition, c.inTransitionAfter) << c.name;
        EXPECT_EQ(run.memory->m_CurrentStateIndex, c.stateAfter) << c.name;
    }

    // A zero speed gives an infinite duration and no progress.
    MachineRun still;
    MachineBuilder& b = still.build;
    StateConstant* frozen = b.State(10, 0);
    frozen->m_SpeedParamID = kSpeedParam;
    still.Bind(b.Machine({frozen}));
    still.parameters.values->m_FloatValues[0] = 0.0f;
    // The second step starts from the infinite duration stored by the first. The time must remain
    // exactly 0; a NaN from mixing infinity and zero would fail the comparison.
    still.Step(0.5f);
    still.Step(0.5f);
    EXPECT_TRUE(std::isinf(still.memory->m_CurrentStateDuration));
    EXPECT_EQ(still.memory->m_CurrentStatePreviousTime, 0.0f);
    EXPECT_EQ(still.memory->m_CurrentStateSpeedModifier, 0.0f);
}

TEST(StateMachineTest, TriggersAreConsumedOnlyByPassingTransitions)
{
    MachineRun run;
    MachineBuilder& b = run.build;
    // The first transition needs the trigger and the flag; only with both does it pass.
    TransitionConstant* t = b.Transition(1, {b.Condition(1, kTriggerParam), b.Condition(1, kFlagParam)});
    t->m_TransitionDuration = 0.5f;
    run.Bind(b.Machine({b.State(10, 0, {t}), b.State(11, 0)}));
    // The trigger is the first of the two conditions and holds while the flag fails. If it were
    // consumed as soon as it was checked, it would be lost before the flag is set.
    run.Trigger() = true;
    run.Step(0.1f);
    EXPECT_FALSE(run.memory->m_InTransition);
    EXPECT_TRUE(run.Trigger()) << "a failing transition leaves the trigger";
    run.Flag() = true;
    run.Step(0.1f);
    EXPECT_TRUE(run.memory->m_InTransition);
    EXPECT_FALSE(run.Trigger()) << "a passing one consumes it";
}

TEST(StateMachineTest, InterruptionSourcesDecideWhatARunningTransitionHears)
{
    struct Case
    {
        const char* name;
        int32_t source;
        // Only source 1 hears the second transition, because it belongs to state 0. With source 2
        // the destination's transitions count, and state 1 has none.
        bool interrupted;
    } cases[] = {{"source none", 0, false}, {"source state", 1, true}, {"destination", 2, false}};
    for (const Case& c : cases)
    {
        MachineRun run;
        MachineBuilder& b = run.build;
        // 0 -> 1 on the flag; while it runs, 0 -> 2 on the trigger (a transition of the source state).
        TransitionConstant* first = b.Transition(1, {b.Condition(1, kFlagParam)});
        first->m_TransitionDuration = 1.0f;
        first->m_InterruptionSource = c.source;
        first->m_OrderedInterruption = false;
        TransitionConstant* second = b.Transition(2, {b.Condition(1, kTriggerParam)});
        second->m_TransitionDuration = 1.0f;
        run.Bind(b.Machine({b.State(10, 0, {first, second}), b.State(11, 0), b.State(12, 0)}));
        run.Flag() = true;
        run.Step(0.1f);
        ASSERT_TRUE(run.memory->m_InTransition) << c.name;
        // Clearing the flag leaves the trigger as the only thing that can start a transition in
        // the next step.
        run.Flag() = false;
        run.Trigger() = true;
        run.Step(0.1f);
        EXPECT_EQ(run.output->m_Interrupted, c.interrupted) << c.name;
        EXPECT_EQ(run.memory->m_NextStateIndex, c.interrupted ? 2u : 1u) << c.name;
        EXPECT_EQ(run.memory->m_InInterruptedTransition, c.interrupted) << c.name;
        if (c.interrupted)
        {
            // The frozen blend now plays from the spare pose at input 0, the former current state at 2.
            EXPECT_EQ(run.graph.transition.GetInput(0), &run.graph.spare) << c.name;
            EXPECT_EQ(run.graph.transition.GetInput(2), &run.graph.currentMixer) << c.name;
            // The blend is captured once, at the moment of the interruption, and fades out as a
            // fixed pose from there.
            EXPECT_EQ(run.graph.spare.captures, 1) << c.name;
        }
    }
}

TEST(StateMachineTest, GotoRequestsWaitForTheirTarget)
{
    MachineRun run;
    MachineBuilder& b = run.build;
    run.Bind(b.Machine({b.State(10, 0), b.State(11, 0)}));
    run.request.m_StateID = 555; // no such state
    run.request.m_TransitionDuration = 0.0f;
    // The request stays active until its state is found, so an unknown ID neither starts a
    // transition nor drops the request, and a later step can still serve it.
    run.memory->m_ActiveGotoState = true;
    run.Step(0.1f);
    EXPECT_TRUE(run.memory->m_ActiveGotoState);
    EXPECT_FALSE(run.memory->m_InTransition);
    run.request.m_StateID = 11 + 2000; // the second state's full path
    run.request.m_NormalizedTime = 0.4f;
    run.Step(0.1f);
    EXPECT_FALSE(run.memory->m_ActiveGotoState);
    EXPECT_EQ(run.memory->m_CurrentStateIndex, 1u) << "a zero duration ends at once";
    EXPECT_FALSE(run.memory->m_InDynamicTransition);
    EXPECT_NEAR(run.memory->m_CurrentStatePreviousTime, 0.4f, 1e-5f) << "the request's time, not advanced";
}
// The starting corpus of fuzz_state_machine: the controller's bytes after their size, then parameter bytes.
// With TORVO_STATE_MACHINE_CORPUS naming a folder the entry is written there instead of compared.
TEST(StateMachineTest, StateMachineCorpus)
{
    MachineBuilder b;
    ControllerConstant* controller = BuildThreeStateController(b);
    ASSERT_TRUE(IsControllerConstantValid(*controller, 8));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<ControllerConstant*>(o)->Transfer(w); },
        controller));

    // What was written reads back as a controller that passes the load check.
    memory::ChainedAllocator readArena(16 * 1024);
    ControllerConstant read{};
    ReadControllerBytes(bytes, read, readArena);
    EXPECT_TRUE(IsControllerConstantValid(read, 8));
    // This has to stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(read.m_StateMachineArray.count, 1u);
    EXPECT_EQ(read.m_StateMachineArray[0].Get()->m_StateConstantArray.count, 3u);

    // The entry is laid out as 4 bytes of size, the controller's bytes and then 10 parameter
    // bytes. The size in front tells a reader where the controller ends and the parameters begin.
    std::vector<uint8_t> entry(4);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    std::memcpy(entry.data(), &size, 4);
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    for (uint8_t p : {0x01, 0x03, 0x40, 0x00, 0x7f, 0x02, 0x01, 0x00, 0x10, 0x03})
        entry.push_back(p);
    KeepCorpusEntry("TORVO_STATE_MACHINE_CORPUS", KeptCorpusFolder(__FILE__, 3, "state_machine"),
                    "three_states", entry);
}
} // namespace
