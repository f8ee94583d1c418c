// Reads arbitrary bytes as an animator controller and runs its state machines. The first four bytes give
// the size of the controller's bytes that follow; what is left sets the parameters before each of 20
// evaluations. A controller that its load check refuses is not evaluated; one that passes must merge the
// animation set of its clips and evaluate without reading outside its records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/animation/bindings/AnimationSetBindings.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"

namespace
{
// Turns each input into a controller held in an arena, checks it, builds and frees its animation
// set, then steps each of its state machines against a hand-built graph of playables. The machines
// share one value array, one set of consumed flags and one cursor into the parameter bytes, so
// what an earlier machine leaves there is what the next one starts with. Memory, output, workspace
// and graph are made anew for each machine and kept through all its steps.
constexpr size_t kMaxInput = 256 * 1024;
constexpr uint32_t kClipCount = 8;
constexpr uint32_t kMaxMotionSets = 8;
constexpr uint32_t kMaxLeaves = 64;
constexpr int kEvaluations = 20;

class Sender final : public kinemor::IStateMachineBehaviourSender
{
public:
    bool IsControllerAlive() override { return true; }
    bool HasStateMachineBehaviours() override { return true; }
    void SendStateMachineMessage(uint32_t, int32_t, uint32_t) override {}
};

class ClipInput final : public kinemor::StateMachinePlayable
{
public:
    ClipInput() { SetCallbackIndex(-1); }
    // The parameters live inside the node, so the pointer is good for as long as the Graph that
    // owns the node.
    kinemor::ClipStateParameters* GetClipStateParameters() override { return &m_Parameters; }

private:
    kinemor::ClipStateParameters m_Parameters;
};

// Per motion set a transition mixer with two state mixers of `leaves` clip inputs and a pose each.
struct Graph
{
    // Sole owner of the nodes. The raw pointers in mixers and those passed to Connect survive
    // growth of this vector, because each node is its own heap allocation.
    std::vector<std::unique_ptr<Playable>> owned;
    std::vector<Playable*> mixers;

    Playable* Make(bool clip)
    {
        owned.push_back(clip ? std::unique_ptr<Playable>(new ClipInput()) : std::make_unique<Playable>());
        owned.back()->SetCallbackIndex(-1);
        return owned.back().get();
    }
    // Each motion set takes 2 * leaves + 6 nodes: with 3 leaves, two state mixers of 1 + 3 + 1
    // nodes, the transition mixer and its own pose make 12. In a state mixer the clip inputs are
    // connected first and the pose last.
    Graph(uint32_t motionSets, uint32_t leaves)
    {
        for (uint32_t set = 0; set < motionSets; ++set)
        {
            Playable* transition = Make(false);
            for (int s = 0; s < 2; ++s)
            {
                Playable* state = Make(false);
                for (uint32_t l = 0; l < leaves; ++l)
                    Connect(Make(true), state, 0, -1);
                Connect(Make(false), state, 0, -1);
                Connect(state, transition, 0, -1);
            }
            Connect(Make(false), transition, 0, -1);
            mixers.push_back(transition);
        }
    }
};

// Sets every parameter from the bytes at `cursor`, cycling through them.
void SetParameters(kinemor::ValueArray* values, const uint8_t* bytes, size_t size, size_t& cursor)
{
    // An empty byte range must stop here, since next() takes the cursor modulo size; the values
    // then stay as they are.
    if (values == nullptr || size == 0)
        return;
    // The cursor belongs to the caller and is not reset between calls: with 3 bytes and 5
    // parameters the first call uses bytes 0, 1, 2, 0, 1 and the second starts at byte 2.
    auto next = [&]() { return bytes[cursor++ % size]; };
    for (bool& b : values->m_BoolValues)
        b = (next() & 1) != 0;
    // The signed cast gives -128 to 127, so byte 0xFF sets -1.
    for (int32_t& i : values->m_IntValues)
        i = static_cast<int8_t>(next());
    // Gives finite steps of 1/32 from -4 to 3.96875; byte 0x10 sets 0.5.
    for (float& f : values->m_FloatValues)
        f = static_cast<float>(static_cast<int8_t>(next())) / 32.0f;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({});
    fuzz::QuietEngineLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > kMaxInput)
        return 0;
    uint32_t controllerSize = 0;
    std::memcpy(&controllerSize, data, 4);
    // An oversized length is cut to what is there: a stated 1000 in a 104-byte input takes 100
    // bytes and leaves none for parameters.
    controllerSize = static_cast<uint32_t>(std::min<size_t>(controllerSize, size - 4));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 4, data + 4 + controllerSize);
    const uint8_t* parameterBytes = data + 4 + controllerSize;
    const size_t parameterSize = size - 4 - controllerSize;

    kinemor::memory::ChainedAllocator arena(16 * 1024);
    kinemor::ControllerConstant controller{};
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.SetUserData(static_cast<kinemor::memory::Allocator*>(&arena));
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    controller.Transfer(reader);
    reader.GetCachedReader().EndReading();
    // Everything below relies on this check. It is given the same clip count that sizes the
    // references and clips arrays.
    if (!kinemor::IsControllerConstantValid(controller, kClipCount))
        return 0;

    // The animation set of the controller's clips (none loaded): its layers' value masks from their
    // skeleton masks and the map of its values.
    {
        kinemor::memory::KinemorAllocator heap(kMemAnimation);
        PPtr<AnimationClip> references[kClipCount];
        DestroyAnimationSetBindings(
            CreateControllerAnimationSetBindings(&controller, references, kClipCount, heap), heap);
    }

    const kinemor::ValueArrayConstant* valueConstant = controller.m_Values.Get();
    kinemor::ValueArray* values =
        valueConstant == nullptr ? nullptr : kinemor::CreateValueArray(valueConstant, arena);
    // The defaults go in before the first step, so an input without parameter bytes starts its
    // evaluations from them.
    if (values != nullptr && controller.m_DefaultValues.Get() != nullptr)
        kinemor::ValueArrayCopy(controller.m_DefaultValues.Get(), values);
    // One flag per bool value, all starting at zero.
    std::vector<uint8_t> consumed(values == nullptr ? 0 : values->m_BoolValues.count);
    AnimationClip* clips[kClipCount] = {};
    Sender sender;
    size_t cursor = 0;
    for (const kinemor::OffsetPtr<kinemor::StateMachineConstant>& machinePtr : controller.m_StateMachineArray)
    {
        const kinemor::StateMachineConstant* machine = machinePtr.Get();
        // The limit of 8 motion sets bounds the graph built below.
        if (machine == nullptr || machine->m_MotionSetCount > kMaxMotionSets)
            continue;
        // The same capped number sizes the output, the workspace and the graph, so the three
        // agree; a capacity of 200 becomes 64.
        const uint32_t leaves = std::min(kinemor::StateMachineNodeCapacity(machine), kMaxLeaves);
        kinemor::StateMachineMemory* memory = kinemor::CreateStateMachineMemory(machine, arena);
        kinemor::StateMachineOutput* output = kinemor::CreateStateMachineOutput(machine, leaves, arena);
        kinemor::StateMachineWorkspace* workspace =
            kinemor::CreateStateMachineWorkspace(machine, leaves, arena);
        Graph graph(machine->m_MotionSetCount, leaves);
        // The output borrows the graph's array, so the graph must outlive the evaluations.
        output->m_TransitionMixers = graph.mixers.data();
        workspace->m_ValueConstant = valueConstant;
        workspace->m_TriggerConsumed = consumed.data();
        workspace->m_TriggerConsumedCount = static_cast<uint32_t>(consumed.size());
        std::vector<float> weights(machine->m_MotionSetCount, 1.0f);
        // Declared outside the loop, so the same request object is passed to all steps.
        kinemor::GotoStateRequest request;
        for (int step = 0; step < kEvaluations; ++step)
        {
            SetParameters(values, parameterBytes, parameterSize, cursor);
            kinemor::StateMachineInput input;
            input.deltaTime = 1.0f / 30.0f;
            // All eight clip pointers are null.
            input.clips = {clips, kClipCount};
            input.values = values;
            input.motionSetWeights = weights.data();
            input.gotoRequest = &request;
            input.firstEvaluation = step == 0 ? 1 : 0;
            input.sender = &sender;
            kinemor::EvaluateStateMachine(machine, input, *output, *memory, *workspace);
        }
    }
    return 0;
}
