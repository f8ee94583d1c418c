#pragma once
// One animator's run of a three-state controller (Idle, Walk, Run with a trigger, an int count, a flag and
// a speed, as samples/controllers.txt's "Tracer" and the tests' BuildThreeStateController hold them):
// 100 steps of scripted parameter changes and a go-to request, each step's states, times and masks as a
// trace line; a sender that logs the state-machine messages; the table check against a committed file;
// 50 copies evaluated as jobs on 0, 1 and 7 workers.
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/tests/StateMachineTestGraph.h"
#include "engine/core/threads/JobQueue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kinemor::testing::trace
{
constexpr int kSteps = 100;
constexpr float kDeltaTime = 1.0f / 30.0f;
constexpr int kCopies = 50;

// One animator's evaluation of the machine: its records, parameters, playables and trace.
struct TraceAnimator
{
    // The full path ID of Walk, where the go-to request of step 90 leads.
    uint32_t walkFullPathID = 2011;
    memory::ChainedAllocator arena{32 * 1024};
    const ControllerConstant* controller;
    const StateMachineConstant* machine;
    ValueArray* values = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineOutput* output = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    MotionSetGraph graph;
    GotoStateRequest request;
    uint8_t consumed[2] = {};
    float motionSetWeights[1] = {1.0f};
    IStateMachineBehaviourSender* sender;
    std::vector<std::string> states;

    TraceAnimator(const ControllerConstant* c, IStateMachineBehaviourSender* s, uint32_t walk = 2011)
        : walkFullPathID(walk), controller(c), sender(s)
    {
        machine = c->m_StateMachineArray[0].Get();
        values = CreateValueArray(c->m_Values.Get(), arena);
        ValueArrayCopy(c->m_DefaultValues.Get(), values);
        values->m_FloatValues[0] = 1.0f; // speed
        memory = CreateStateMachineMemory(machine, arena);
        output = CreateStateMachineOutput(machine, 2, arena);
        workspace = CreateStateMachineWorkspace(machine, 2, arena);
        workspace->m_ValueConstant = c->m_Values.Get();
        workspace->m_TriggerConsumed = consumed;
        workspace->m_TriggerConsumedCount = 2;
        output->m_TransitionMixers = graph.mixers;
    }

    // The scripted changes before step `step`.
    void Script(int step)
    {
        bool& flag = values->m_BoolValues[0];
        bool& trigger = values->m_BoolValues[1];
        int32_t& count = values->m_IntValues[0];
        float& speed = values->m_FloatValues[0];
        switch (step)
        {
        case 5:
            trigger = true;
            break;
        case 30:
            flag = true;
            break; // interrupts the exit-time transition from Walk to Run
        case 31:
            flag = false;
            break;
        case 38:
            trigger = true;
            break;
        case 45:
            speed = 0.1f;
            break;
        case 47:
            speed = 1.0f;
            break;
        case 58:
            flag = true;
            break;
        case 60:
            flag = false;
            break;
        case 68:
            count = 9;
            break;
        case 71:
            count = 0;
            break;
        case 78:
            trigger = true;
            break;
        case 80:
            trigger = true;
            break;
        case 90:
            request.m_StateID = walkFullPathID;
            request.m_TransitionDuration = 0.2f;
            request.m_NormalizedTime = 0.1f;
            memory->m_ActiveGotoState = true;
            break;
        default:
            break;
        }
    }

    void Step(int step)
    {
        Script(step);
        StateMachineInput input;
        input.deltaTime = kDeltaTime;
        input.values = values;
        input.motionSetWeights = motionSetWeights;
        input.gotoRequest = &request;
        input.firstEvaluation = step == 0 ? 1 : 0;
        input.sender = sender;
        EvaluateStateMachine(machine, input, *output, *memory, *workspace);
        for (uint32_t i = 0; i < 2; ++i)
            if (consumed[i] != 0)
                values->m_BoolValues[i] = false;
        consumed[0] = consumed[1] = 0;
        char line[160];
        std::snprintf(
            line, sizeof(line), "%d %u %u %.5f %.5f %.5f %u %u%s", step, memory->m_CurrentStateIndex,
            memory->m_InTransition ? memory->m_NextStateIndex : 0u, memory->m_CurrentStatePreviousTime,
            memory->m_InTransition ? memory->m_NextStatePreviousTime : 0.0f, memory->m_TransitionTime,
            output->m_CurrentStateMask, output->m_NextStateMask, output->m_Interrupted ? " interrupted" : "");
        states.push_back(line);
    }
};

// Logs the state-machine messages of the main-thread run.
class LoggingSender final : public IStateMachineBehaviourSender
{
public:
    bool IsControllerAlive() override { return true; }
    bool HasStateMachineBehaviours() override { return true; }
    void SendStateMachineMessage(uint32_t fullPathID, int32_t layer, uint32_t message) override
    {
        messages.push_back(std::to_string(fullPathID) + " " + std::to_string(layer) + " " +
                           (message == kOnStateMachineEnter ? "OnStateMachineEnter" : "OnStateMachineExit"));
    }
    std::vector<std::string> messages;
};

// A controller without behaviours: its machines may be evaluated in worker jobs.
class QuietSender final : public IStateMachineBehaviourSender
{
public:
    bool IsControllerAlive() override { return true; }
    bool HasStateMachineBehaviours() override { return false; }
    void SendStateMachineMessage(uint32_t, int32_t, uint32_t) override {}
};


// The trace of the main-thread run with its messages, one line a step and the messages indented below.
inline std::string TraceOf(const ControllerConstant* controller, uint32_t walkFullPathID)
{
    LoggingSender sender;
    TraceAnimator animator(controller, &sender, walkFullPathID);
    std::string trace;
    for (int step = 0; step < kSteps; ++step)
    {
        const size_t before = sender.messages.size();
        animator.Step(step);
        trace += animator.states.back() + "\n";
        for (size_t m = before; m < sender.messages.size(); ++m)
            trace += "  " + sender.messages[m] + "\n";
    }
    return trace;
}

// Compares `trace` line by line with the file `table` (TORVO_STATE_MACHINE_TRACE naming a folder writes the
// table there under the file's name instead).
inline void ExpectTraceMatchesTable(const std::string& trace, const std::string& table)
{
    // The script reaches every kind of step at least once.
    EXPECT_NE(trace.find("OnStateMachineEnter"), std::string::npos);
    EXPECT_NE(trace.find("interrupted"), std::string::npos);
    if (const char* folder = std::getenv("TORVO_STATE_MACHINE_TRACE"))
    {
        std::ofstream(std::string(folder) + "/" + table.substr(table.find_last_of('/') + 1)) << trace;
        return;
    }
    std::ifstream in(table);
    ASSERT_TRUE(in.good()) << table << " is missing: set TORVO_STATE_MACHINE_TRACE to its folder";
    std::stringstream stored;
    stored << in.rdbuf();
    std::istringstream expected(stored.str()), actual(trace);
    std::string e, a;
    int line = 0;
    while (std::getline(expected, e))
    {
        ++line;
        ASSERT_TRUE(std::getline(actual, a)) << "the trace ends before line " << line;
        EXPECT_EQ(a, e) << "line " << line;
    }
    EXPECT_FALSE(std::getline(actual, a)) << "the trace runs past the table";
}

struct Copies
{
    std::vector<std::unique_ptr<TraceAnimator>> animators;
    int step = 0;

    static void Evaluate(void* data, unsigned index)
    {
        Copies* copies = static_cast<Copies*>(data);
        copies->animators[index]->Step(copies->step);
    }
};

// 50 copies stepped as jobs on 0, 1 and 7 workers give the states of one main-thread run step by step.
inline void ExpectCopiesAgreeOnEveryWorkerCount(const ControllerConstant* controller, uint32_t walkFullPathID)
{
    QuietSender sender;
    TraceAnimator reference(controller, &sender, walkFullPathID);
    for (int step = 0; step < kSteps; ++step)
        reference.Step(step);
    for (uint32_t workers : {0u, 1u, 7u})
    {
        JobQueue queue(workers, 0x10000, -1, 0, "State Machine Jobs", "State Machine Worker");
        Copies copies;
        for (int c = 0; c < kCopies; ++c)
            copies.animators.push_back(std::make_unique<TraceAnimator>(controller, &sender, walkFullPathID));
        for (copies.step = 0; copies.step < kSteps; ++copies.step)
        {
            JobFence fence;
            queue.ScheduleJobForEach(fence, &Copies::Evaluate, &copies, kCopies);
            queue.SyncFence(fence);
        }
        for (int c = 0; c < kCopies; ++c)
            ASSERT_EQ(copies.animators[c]->states, reference.states) << workers << " workers, copy " << c;
    }
}
} // namespace kinemor::testing::trace
