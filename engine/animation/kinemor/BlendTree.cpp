/*
 * Turns a blend tree and its parameters into a flat list of weighted clips plus one duration.
 * ComputeBlendTreeWeights makes a single forward pass over the node array, handing each node's
 * weight down to its children, so a parent must stand before its children. ComputeBlendNodeWeights
 * picks the weighting function for a node and writes into a scratch array that the nodes reuse one
 * after another. The workspace and output come from the Create functions, whose counts also limit
 * how much of the tree is evaluated.
 */
#include "engine/animation/kinemor/BlendTree.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/kinemor/BlendTreeWeights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kinemor
{
namespace
{
// The float parameter `id`; false when the controller has no such value.
bool ReadFloatParameter(const BlendTreeContext& context, uint32_t id, float& value)
{
    // The lookup has two steps: the ID finds an entry in the constant, and that entry's m_Index
    // finds the float. On failure `value` is left untouched, which the direct blend relies on for
    // its default of 0.
    const int32_t i = FindValueIndex(context.constant, id);
    if (i < 0 || context.values == nullptr)
        return false;
    const uint32_t index = context.constant->m_ValueArray[static_cast<uint32_t>(i)].m_Index;
    if (index >= context.values->m_FloatValues.count)
        return false;
    value = context.values->m_FloatValues[index];
    return true;
}

float ClipLength(const AnimationClip* clip)
{
    const ClipMuscleConstant* muscle = clip == nullptr ? nullptr : clip->GetMuscleClip();
    return muscle == nullptr ? 0.0f : muscle->m_StopTime - muscle->m_StartTime;
}

// The view points into `lists` and `counts`, so both must hold `n` entries and outlive it.
Blend2dView View(const Blend2dDataConstant& data, const uint32_t** lists, uint32_t* counts, uint32_t n)
{
    Blend2dView view;
    view.positions = data.m_ChildPositionArray.begin();
    view.positionCount = data.m_ChildPositionArray.count;
    view.magnitudes = data.m_ChildMagnitudeArray.begin();
    view.magnitudeCount = data.m_ChildMagnitudeArray.count;
    view.pairVectors = data.m_ChildPairVectorArray.begin();
    view.pairVectorCount = data.m_ChildPairVectorArray.count;
    view.pairAvgMagInv = data.m_ChildPairAvgMagInvArray.begin();
    view.pairAvgMagInvCount = data.m_ChildPairAvgMagInvArray.count;
    // Fewer lists than children leaves neighbourListCount below `n`, which makes the freeform
    // functions answer with zero weights.
    const uint32_t lists_n = std::min(n, data.m_ChildNeighborListArray.count);
    for (uint32_t i = 0; i < lists_n; ++i)
    {
        lists[i] = data.m_ChildNeighborListArray[i].m_NeighborArray.begin();
        counts[i] = data.m_ChildNeighborListArray[i].m_NeighborArray.count;
    }
    view.neighbours = lists;
    view.neighbourCounts = counts;
    view.neighbourListCount = lists_n;
    view.neighboursChecked = data.m_NeighboursChecked;
    return view;
}

template <class T> T* AllocateZeroed(uint32_t count, memory::Allocator& allocator)
{
    // Null here means an empty array, not a failure; CreateBlendTreeWorkspace tells the two apart
    // by the count.
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}
} // namespace

// Writes one weight for each of the node's children, so `childWeights` needs room for the whole
// child count. Missing or mismatched data gives zeros instead of a read past an array.
void ComputeBlendNodeWeights(const BlendTreeNodeConstant* node, float* childWeights, float x, float y)
{
    const uint32_t n = node->m_ChildIndices.count;
    switch (node->m_BlendType)
    {
    case 0:
    {
        const Blend1dDataConstant* data = node->m_Blend1dData.Get();
        // Thresholds pair with children by index, so the counts must match. Thresholds 0, 1 and 3
        // with x at 2 give weights 0, 0.5 and 0.5.
        if (data != nullptr && data->m_ChildThresholdArray.count == n)
            Blend1dWeights(data->m_ChildThresholdArray.begin(), n, x, childWeights);
        else
            std::fill(childWeights, childWeights + n, 0.0f);
        break;
    }
    case 1:
    case 2:
    case 3:
    {
        const Blend2dDataConstant* data = node->m_Blend2dData.Get();
        if (data == nullptr)
        {
            std::fill(childWeights, childWeights + n, 0.0f);
            break;
        }
        // Type 1 needs nothing but positions, so it is handled before the neighbour lists are set
        // up.
        if (node->m_BlendType == 1)
        {
            if (data->m_ChildPositionArray.count == n)
                BlendSimpleDirectional2dWeights(data->m_ChildPositionArray.begin(), n, Vector2f(x, y),
                                                childWeights);
            else
                std::fill(childWeights, childWeights + n, 0.0f);
            break;
        }
        // Neighbour lists of up to a few hundred children fit on the stack.
        constexpr uint32_t kMaxChildren = 256;
        const uint32_t* lists[kMaxChildren];
        uint32_t counts[kMaxChildren];
        // A node with more children than the stack arrays hold gets zero weights and so
        // contributes nothing.
        if (n > kMaxChildren)
        {
            std::fill(childWeights, childWeights + n, 0.0f);
            break;
        }
        const Blend2dView view = View(*data, lists, counts, n);
        if (node->m_BlendType == 2)
            BlendFreeformDirectional2dWeights(view, n, Vector2f(x, y), childWeights);
        else
            BlendFreeformCartesian2dWeights(view, n, Vector2f(x, y), childWeights);
        break;
    }
    case 4:
        // Direct blending reads one parameter per child, which a point (x, y) cannot carry;
        // ComputeBlendTreeWeights works it out itself.
        std::fill(childWeights, childWeights + n, 0.0f);
        break;
    default:
        break;
    }
}

void ComputeBlendTreeWeights(const BlendTreeConstant* tree, const BlendTreeContext& values,
                             BlendTreeOutput* output, BlendTreeWorkspace* workspace, const ClipTable& clips)
{
    // Marking the whole list first means it ends wherever the pass stops adding leaves. A
    // completely filled list has no -1, so readers must also stop at leafCount.
    for (uint32_t i = 0; i < output->leafCount; ++i)
        output->leaves[i].clipID = -1;
    output->duration = 0.0f;
    const uint32_t nodeCount = std::min(tree->m_NodeArray.count, workspace->count);
    if (nodeCount != 0)
    {
        // Nodes that no visited parent names keep weight 0; the root starts with all of it.
        std::fill(workspace->nodeWeights, workspace->nodeWeights + nodeCount, 0.0f);
        workspace->nodeWeights[0] = 1.0f;
    }
    float weightSum = 0.0f;
    uint32_t leafRecord = 0;
    int32_t leavesSeen = 0;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant* node = tree->m_NodeArray[i].Get();
        if (node == nullptr)
            continue;
        const float w = workspace->nodeWeights[i];
        if (node->m_ClipID != kNoClip)
        {
            // Leaves without weight are left out of the list but still counted below, so leafIndex
            // stays the same whichever leaves are active.
            if (w > 0.0f && leafRecord < output->leafCount)
            {
                BlendTreeLeaf& leaf = output->leaves[leafRecord++];
                leaf.weight = w;
                leaf.clipID = static_cast<int32_t>(node->m_ClipID);
                // m_Duration stretches the clip's time: 2 gives a speed factor of 0.5, and 0
                // counts as unstretched.
                leaf.speedFactor = node->m_Duration == 0.0f ? 1.0f : 1.0f / node->m_Duration;
                leaf.mirror = node->m_Mirror;
                leaf.cycleOffset = node->m_CycleOffset;
                leaf.leafIndex = leavesSeen;
                // A clip of 2 seconds with m_Duration 0.5 and weight 0.25 adds 0.25. The absolute
                // value keeps a negative m_Duration from shortening the total.
                output->duration += std::fabs(ClipLength(clips.Get(node->m_ClipID)) * node->m_Duration) * w;
                weightSum += w;
            }
            ++leavesSeen;
            continue;
        }
        const uint32_t n = std::min(node->m_ChildIndices.count, workspace->count);
        if (n == 0)
            continue;
        float* child = workspace->childWeights;
        bool computed = true;
        if (node->m_BlendType == 0)
        {
            float x = 0.0f;
            computed = ReadFloatParameter(values, node->m_BlendEventID, x);
            if (computed)
                ComputeBlendNodeWeights(node, child, x, 0.0f);
        }
        else if (node->m_BlendType >= 1 && node->m_BlendType <= 3)
        {
            float x = 0.0f, y = 0.0f;
            // Both parameters must be readable; one alone gives no point to blend at.
            computed = ReadFloatParameter(values, node->m_BlendEventID, x) &&
                       ReadFloatParameter(values, node->m_BlendEventYID, y);
            if (computed)
                ComputeBlendNodeWeights(node, child, x, y);
        }
        else if (node->m_BlendType == 4)
        {
            const BlendDirectDataConstant* direct = node->m_BlendDirectData.Get();
            float total = 0.0f;
            for (uint32_t j = 0; j < n; ++j)
            {
                float v = 0.0f;
                // A child without a parameter, or with one that cannot be read, keeps the 0 set
                // above.
                if (direct != nullptr && j < direct->m_ChildBlendEventIDArray.count &&
                    direct->m_ChildBlendEventIDArray[j] != kNoBlendEvent)
                    ReadFloatParameter(values, direct->m_ChildBlendEventIDArray[j], v);
                child[j] = v < 0.0f ? 0.0f : v;
                total += v;
            }
            // Normalising only scales down: values 0.5 and 1.5 become 0.25 and 0.75, while 0.2 and
            // 0.3 stay as they are.
            if (direct != nullptr && total > 1.0f && direct->m_NormalizedBlendValues)
                for (uint32_t j = 0; j < n; ++j)
                    child[j] /= total;
        }
        else
            computed = false;
        // The scratch still holds an earlier node's weights, which would otherwise pass to these
        // children. Zeros silence the whole branch.
        if (!computed)
            std::fill(child, child + n, 0.0f);
        for (uint32_t j = 0; j < n; ++j)
        {
            const uint32_t target = node->m_ChildIndices[j];
            // The share is multiplied down the tree: 0.5 of a node that has 0.5 itself gives 0.25.
            // It is assigned, not added, so for a node named by several parents the last one
            // visited decides.
            if (target < nodeCount)
                workspace->nodeWeights[target] = child[j] * w;
        }
    }
    // No active leaf gives a duration of 1 rather than 0. A sum below 1 is averaged out: 0.6
    // gathered over a weight of 0.5 becomes 1.2.
    if (nodeCount == 0 || weightSum == 0.0f)
        output->duration = 1.0f;
    else if (weightSum < 1.0f)
        output->duration /= weightSum;
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t count, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(BlendTreeWorkspace), 8);
    if (block == nullptr)
        return nullptr;
    BlendTreeWorkspace* workspace = new (block) BlendTreeWorkspace();
    workspace->nodeWeights = AllocateZeroed<float>(count, allocator);
    workspace->childWeights = AllocateZeroed<float>(count, allocator);
    workspace->limitingNeighbours = AllocateZeroed<int32_t>(count, allocator);
    workspace->childPolar = AllocateZeroed<Vector2f>(count, allocator);
    // All four arrays or none count as usable. After a partial failure the count is 0, so no node
    // is evaluated, while the arrays that were allocated stay in the struct for
    // DestroyBlendTreeWorkspace to free.
    const bool complete =
        count == 0 || (workspace->nodeWeights != nullptr && workspace->childWeights != nullptr &&
                       workspace->limitingNeighbours != nullptr && workspace->childPolar != nullptr);
    workspace->count = complete ? count : 0;
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    // The arrays go before the struct that holds their pointers. The allocator must be the one
    // that created them.
    allocator.Deallocate(workspace->childPolar);
    allocator.Deallocate(workspace->limitingNeighbours);
    allocator.Deallocate(workspace->childWeights);
    allocator.Deallocate(workspace->nodeWeights);
    allocator.Deallocate(workspace);
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& allocator)
{
    void* block = allocator.Allocate(sizeof(BlendTreeOutput), 8);
    if (block == nullptr)
        return nullptr;
    BlendTreeOutput* output = new (block) BlendTreeOutput();
    if (leafCount != 0)
    {
        void* leaves = allocator.Allocate(sizeof(BlendTreeLeaf) * leafCount, alignof(BlendTreeLeaf));
        // If the leaves cannot be allocated the output is still returned, with leafCount 0;
        // evaluating into it reports no leaves and a duration of 1.
        if (leaves != nullptr)
        {
            output->leaves = static_cast<BlendTreeLeaf*>(leaves);
            // The block is raw memory, so each leaf is constructed in place to get its default
            // values.
            for (uint32_t i = 0; i < leafCount; ++i)
                new (output->leaves + i) BlendTreeLeaf();
            output->leafCount = leafCount;
        }
    }
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // Leaves have no destructor work to do, so releasing their block is enough; it goes first
    // because its pointer lives in `output`.
    allocator.Deallocate(output->leaves);
    allocator.Deallocate(output);
}
} // namespace kinemor
