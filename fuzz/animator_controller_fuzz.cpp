// Reads arbitrary bytes as an animator controller asset. The first byte picks the reader: streamed,
// byte-swapped streamed, or by the asset's type tree (plain or swapped); the rest is the asset. A
// constant that the check after the read refuses is never handed out; a valid one must weigh every blend
// tree of every state at three values of its parameters without reading outside its records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/kinemor/BlendTree.h"
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/ValueArray.h"
#include "engine/objects/DestroyObject.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "fuzz/EngineObjects.h"
#include "fuzz/QuietLog.h"
#include "fuzz/ReadByMode.h"

namespace
{
// Counts the mode byte too, so the longest asset is one byte shorter.
constexpr size_t kMaxInput = 512 * 1024;
// Bounds the workspace and output allocated per tree, since the node count comes from the input.
constexpr uint32_t kMaxNodes = 4096;
// Built once by LLVMFuzzerInitialize and kept for the whole process; inputs only read it.
TypeTree* g_tree = nullptr;

// Follows the offset pointers of machines, states and trees without null tests, so it may be given
// only a constant that GetControllerConstant handed out.
void WeighTrees(const kinemor::ControllerConstant& controller, uint32_t clipCount)
{
    kinemor::memory::KinemorAllocator heap{kMemAnimation};
    const kinemor::ValueArrayConstant* constant = controller.m_Values.Get();
    kinemor::ValueArray* values = constant != nullptr ? kinemor::CreateValueArray(constant, heap) : nullptr;
    // The table has as many entries as the controller's clip list, but all are null: the weights
    // are computed with no clip loaded.
    std::vector<AnimationClip*> clips(clipCount, nullptr);
    const kinemor::ClipTable table{clips.data(), clipCount};
    for (float value : {-1.0f, 0.25f, 3.0f})
    {
        // Each pass gives every float parameter the same value. With no value array the loop is
        // skipped and the trees are weighed with a null one.
        for (uint32_t i = 0; values != nullptr && i < values->m_FloatValues.count; ++i)
            values->m_FloatValues[i] = value;
        const kinemor::BlendTreeContext context{constant, values};
        for (const kinemor::OffsetPtr<kinemor::StateMachineConstant>& machine : controller.m_StateMachineArray)
            for (const kinemor::OffsetPtr<kinemor::StateConstant>& state : machine.Get()->m_StateConstantArray)
                for (const kinemor::OffsetPtr<kinemor::BlendTreeConstant>& tree : state.Get()->m_BlendTreeConstantArray)
                {
                    const uint32_t nodes = tree.Get()->m_NodeArray.count;
                    if (nodes == 0 || nodes > kMaxNodes)
                        continue;
                    kinemor::BlendTreeWorkspace* workspace = kinemor::CreateBlendTreeWorkspace(nodes, heap);
                    kinemor::BlendTreeOutput* output = kinemor::CreateBlendTreeOutput(nodes, heap);
                    // Either creation can give null; the weighing is then skipped, but both still
                    // go through their destroy calls.
                    if (workspace != nullptr && output != nullptr)
                        kinemor::ComputeBlendTreeWeights(tree.Get(), context, output, workspace, table);
                    kinemor::DestroyBlendTreeOutput(output, heap);
                    kinemor::DestroyBlendTreeWorkspace(workspace, heap);
                }
    }
    kinemor::DestroyValueArray(values, heap);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterAnimationClassCallbacks});
    RegisterDefaultSafeBinaryConversions();
    fuzz::QuietEngineLog();
    // Needed only to write the type tree, so it is destroyed once the tree is filled.
    AnimatorController* prototype = CreateObjectOfClass<AnimatorController>();
    g_tree = new TypeTree();
    TypeTreeWriter writer(*g_tree, kNoTransferInstructionFlags);
    prototype->TransferTypeTree(writer);
    DestroyObject(prototype);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no mode byte to read. An input of one byte passes and gives an empty
    // asset.
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes;
    bytes.assign(data + 1, data + size);
    AnimatorController* controller = CreateObjectOfClass<AnimatorController>();
    // The lambda is generic because the reader's type depends on the mode; ReadObject then picks
    // the matching transfer call. A first byte of 5 gives 5 & 3 = 1, the byte-swapped streamed
    // reader.
    fuzz::ReadByMode(mode, bytes, *g_tree, nullptr, [&](auto& reader) { fuzz::ReadObject(*controller, reader); });
    controller->AfterLoad(0);
    if (const kinemor::ControllerConstant* constant = controller->GetControllerConstant())
        WeighTrees(*constant, uint32_t(controller->GetClipList().size()));
    // Runs even when there was no constant to weigh, so the name lookup also meets refused assets.
    controller->StringFromID(0x7C161A2Bu);
    DestroyObject(controller);
    return 0;
}
