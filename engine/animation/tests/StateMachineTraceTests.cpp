// The three-state controller, written and read back as a load reads it, evaluated for 100 steps with
// scripted parameter changes and a go-to request. Each step's current and next state, both normalised
// times, the transition time and the message masks, and the state-machine messages, must match the
// committed table (TORVO_STATE_MACHINE_TRACE naming a folder writes the table there). 50 copies evaluated
// as jobs on 0, 1 and 7 workers give the same states step by step.
#include "engine/animation/tests/StateMachineTraceRun.h"
#include "engine/core/memory/MemoryLabels.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
using namespace kinemor;
using namespace kinemor::testing;
using namespace kinemor::testing::trace;

// The controller as a load gives it: written by the controller's writer, then read into `arena`.
ControllerConstant* LoadedController(memory::Allocator& arena)
{
    MachineBuilder build;
    ControllerConstant* built = BuildThreeStateController(build);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(WriteSerializedBytes(
        bytes, kNoTransferFlags,
        [](StreamedBinaryWriter& w, void* o) { static_cast<ControllerConstant*>(o)->Transfer(w); }, built));
    ControllerConstant* read = AllocateBlobElements<ControllerConstant>(&arena, 1, 8);
    ReadControllerBytes(bytes, *read, arena);
    EXPECT_TRUE(IsControllerConstantValid(*read, 3));
    return read;
}

TEST(StateMachineTraceTest, ScriptedStepsMatchTheTable)
{
    memory::ChainedAllocator arena(32 * 1024);
    const ControllerConstant* controller = LoadedController(arena);
    ExpectTraceMatchesTable(TraceOf(controller, 2011),
                            std::string(TORVO_ANIMATION_TEST_DATA) + "/state_machine_trace.txt");
}

TEST(StateMachineTraceTest, CopiesAsJobsAgreeOnEveryWorkerCount)
{
    memory::ChainedAllocator arena(32 * 1024);
    ExpectCopiesAgreeOnEveryWorkerCount(LoadedController(arena), 2011);
}
} // namespace
