// The "Tracer" controller of samples/controllers.txt as the player loaded it with the animator bundle:
// its three states, trigger, exit time, any-state transition, interruption sources 0 to 4 and entry
// selector evaluated for 100 steps of scripted parameter changes and a go-to request; each step's states,
// normalised times, transition time and masks, with the state-machine messages a test sender logs, match
// the committed table (TORVO_STATE_MACHINE_TRACE naming a folder writes it there); 50 copies evaluated as
// jobs on 0, 1 and 7 workers give equal traces.
#include <cstring>
#include <string>

#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/tests/StateMachineTraceRun.h"
#include "engine/core/utilities/Hash.h"
#include "tools/databuilder/tests/AnimatorBundle.h"

namespace
{
using namespace kinemor;
using namespace kinemor::testing::trace;

const ControllerConstant* LoadedTracer()
{
    dynamic_array<Object*, alignof(Object*)> found;
    Object::FindObjectsOfType(AnimatorController::kClassID, found, false);
    for (Object* object : found)
        if (std::string(object->GetName()) == "Tracer")
        {
            auto* asset = static_cast<AnimatorController*>(object);
            const ControllerConstant* constant = asset->GetControllerConstant();
            EXPECT_TRUE(constant != nullptr &&
                        IsControllerConstantValid(*constant, uint32_t(asset->GetClipList().size())));
            return constant;
        }
    return nullptr;
}

uint32_t WalkFullPathID()
{
    const char* path = "Base Layer.Walk";
    return CRC32(path, std::strlen(path));
}

TEST(StateMachineTrace, TheBuildersControllerStepsAsTheTableSays)
{
    const ControllerConstant* controller = LoadedTracer();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->m_StateMachineArray.count, 1u);
    const StateMachineConstant& machine = *controller->m_StateMachineArray[0].Get();
    EXPECT_EQ(machine.m_StateConstantArray.count, 3u);
    EXPECT_EQ(machine.m_SelectorStateConstantArray.count, 1u);
    EXPECT_EQ(machine.m_AnyStateTransitionConstantArray.count, 1u);
    ExpectTraceMatchesTable(TraceOf(controller, WalkFullPathID()),
                            std::string(TORVO_DATABUILDER_TEST_DATA) + "/stepper_trace.txt");
}

TEST(StateMachineTrace, CopiesAsJobsAgreeOnEveryWorkerCount)
{
    const ControllerConstant* controller = LoadedTracer();
    ASSERT_NE(controller, nullptr);
    ExpectCopiesAgreeOnEveryWorkerCount(controller, WalkFullPathID());
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<animator_bundle::Environment, &animator_bundle::s_Scratch,
                                   animator_bundle::kScratchTemplate>();
}
