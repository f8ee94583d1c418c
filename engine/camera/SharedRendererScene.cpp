/*
 * Turns visible cull entries into a packed run of render nodes appended to a queue.
 * BuildRenderNodeQueue reserves a slot per entry, lets jobs fill separate ranges through a
 * callback table indexed by renderer type, then closes the gaps between ranges. Entries the jobs
 * handed back are added afterwards on the calling thread, projector nodes follow, and the queue is
 * trimmed to what was used. One heap record carries inputs, ranges and counts between these steps.
 */
#include "engine/camera/SharedRendererScene.h"

#include "engine/camera/Projector.h"
#include "engine/objects/GameObject.h"

#include <new>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/RendererScene.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobRanges.h"

namespace
{
// A null mainAdd falls back to AddAsRenderNode; a null jobAdd sends the type's entries to the main
// thread.
struct RenderNodeCallbackRow
{
    RenderNodeMainAddFunc mainAdd = nullptr;
    RenderNodeJobAddFunc jobAdd = nullptr;
    RenderNodeCreateDataFunc createData = nullptr;
    RenderNodeDestroyDataFunc destroyData = nullptr;
};
RenderNodeCallbackRow g_RenderNodeCallbacks[16];
} // namespace

// Names an entry by cull list and position in that list's visible indices, since it has no node
// slot yet.
struct DeferredEntry
{
    int32_t list;
    int32_t index;
};

struct RenderNodeBuildRange
{
    JobRange range;
    int32_t producedCount = 0;
    RenderNodePageBlock* pages = nullptr;
    dynamic_array<DeferredEntry> deferred{kMemTempJobAlloc};
};

namespace
{
struct BuildRecord
{
    CameraCullingData* cullingData = nullptr;
    // The entries: indices into the cull lists' nodes.
    const VisibleIndexList* visible = nullptr;
    const RendererCullList* cullLists = nullptr;
    RenderNode* nodes = nullptr;
    int32_t listStart[kCullListCount + 1] = {};
    void* typeData[16] = {};
    RenderNodeBuildRange ranges[kMaxJobRanges];
    int32_t rangeCount = 0;
    int32_t validCount = 0;
    uint32_t flags = 0;
};

// The fade is 0 for a node without a LOD mask, and also when its set or group has no result.
float GetLODFade(const CameraCullingData& data, const SceneNode& node)
{
    if (node.lodMask == 0)
        return 0.0f;
    const int32_t set = node.lodDataSet;
    if (set < 0 || set >= (int32_t)data.lodResults.size())
        return 0.0f;
    const LODResult& result = data.lodResults[set];
    if (result.fades == nullptr || node.lodGroup < 0 || node.lodGroup >= result.count)
        return 0.0f;
    return result.fades[node.lodGroup];
}

const SceneNode* EntryNode(const BuildRecord& record, int32_t list, int32_t index)
{
    const RendererCullList& cullList = record.cullLists[list];
    if (cullList.nodes == nullptr)
        return nullptr;
    return &cullList.nodes[record.visible[list].indices[index]];
}

void BuildRangeJob(void* userData, unsigned rangeIndex)
{
    BuildRecord& record = *static_cast<BuildRecord*>(userData);
    RenderNodeBuildRange& range = record.ranges[rangeIndex];
    int32_t written = 0;
    const int32_t begin = range.range.start;
    const int32_t end = begin + range.range.count;
    int32_t list = 0;
    for (int32_t global = begin; global < end; ++global)
    {
        // Equal starts mark empty lists, which the loop steps over. With counts 10, 0 and 5 the
        // starts are 0, 10, 10 and 15, so global 10 lands in list 2 at index 0.
        while (global >= record.listStart[list + 1])
            ++list;
        const int32_t index = global - record.listStart[list];
        const SceneNode* node = EntryNode(record, list, index);
        if (node == nullptr || node->renderer == nullptr)
            continue;
        BaseRenderer& renderer = *node->renderer;
        const uint32_t type = renderer.GetRendererType() & 15u;
        const RenderNodeCallbackRow& row = g_RenderNodeCallbacks[type];
        if (row.jobAdd == nullptr)
        {
            range.deferred.push_back({list, index});
            continue;
        }
        RenderNodeJobContext context;
        context.range = &range;
        context.list = list;
        context.index = index;
        // Slots are packed from the range's start, so skipped entries leave their gap at its end.
        // In a range starting at 128 whose third entry is deferred, the fourth gets slot 130.
        const int32_t nodeIndex = begin + written;
        if (row.jobAdd(context, renderer, GetLODFade(*record.cullingData, *node), record.nodes, nodeIndex,
                       *range.pages, record.typeData[type]) >= 0)
            ++written;
    }
    range.producedCount = written;
}

// Fills the holes at the end of each range's slice with nodes from the later slices.
void CompactNodes(void* userData)
{
    BuildRecord& record = *static_cast<BuildRecord*>(userData);
    int32_t valid = 0;
    for (int32_t r = 0; r < record.rangeCount; ++r)
    {
        const RenderNodeBuildRange& range = record.ranges[r];
        const int32_t start = range.range.start;
        // Ranges must be in ascending order: valid then never passes start, and the forward copy
        // overwrites no node still to be moved. If ranges at 0 and 128 produce 100 and 128 nodes,
        // the second moves to 100 and valid ends at 228. The index a job was given is therefore
        // not final.
        if (valid != start)
            for (int32_t i = 0; i < range.producedCount; ++i)
                record.nodes[valid + i] = record.nodes[start + i];
        valid += range.producedCount;
    }
    record.validCount = valid;
}
} // namespace

// Types of 16 and above are ignored. Jobs read the table without a lock, so rows must not change
// during a build.
void RegisterRenderNodeCallbacks(uint32_t rendererType, RenderNodeMainAddFunc mainAdd,
                                 RenderNodeJobAddFunc jobAdd, RenderNodeCreateDataFunc createData,
                                 RenderNodeDestroyDataFunc destroyData)
{
    if (rendererType >= 16)
        return;
    g_RenderNodeCallbacks[rendererType] = {mainAdd, jobAdd, createData, destroyData};
}

// The callback must then answer a negative index, or the entry would count once here and again in
// the main-thread step. The push needs no lock, as each range belongs to one job.
void RenderNodeQueueBuild::DeferToMainThread(RenderNodeJobContext& context)
{
    if (context.range != nullptr)
        context.range->deferred.push_back({context.list, context.index});
}

bool BuildRenderNodeQueue(CameraCullingData& cullingData, uint32_t flags, RenderNodeQueue& queue)
{
    return BuildRenderNodeQueue(cullingData, cullingData.visible, cullingData.parameters.lists, flags, queue);
}

bool BuildRenderNodeQueue(CameraCullingData& cullingData, const VisibleIndexList* visible,
                          const RendererCullList* cullLists, uint32_t flags, RenderNodeQueue& queue)
{
    // The fills read the probes through the frame's context (main thread, before the jobs).
    UpdateFrameLightProbeContext();
    BuildRecord* record = new BuildRecord();
    record->cullingData = &cullingData;
    record->visible = visible;
    record->cullLists = cullLists;
    record->flags = flags;
    int32_t total = 0;
    for (int32_t list = 0; list < kCullListCount; ++list)
    {
        record->listStart[list] = total;
        total += visible[list].count;
    }
    record->listStart[kCullListCount] = total;
    if (total == 0)
    {
        delete record;
        return false;
    }
    // Made once per build and shared by all of a type's jobs and its main-thread adds.
    for (int32_t type = 0; type < 16; ++type)
        if (g_RenderNodeCallbacks[type].createData != nullptr)
            record->typeData[type] = g_RenderNodeCallbacks[type].createData();

    const int32_t firstNode = static_cast<int32_t>(queue.size());
    queue.Resize(static_cast<uint32_t>(firstNode + total));
    // Taken after the resize, which may move the nodes; the queue must not be resized again until
    // the deferred entries are done.
    record->nodes = queue.GetNodes() + firstNode;
    JobRange ranges[kMaxJobRanges];
    record->rangeCount = CalculateJobChunks(ranges, total, kMinimumNodesPerBuildJob);
    for (int32_t r = 0; r < record->rangeCount; ++r)
    {
        record->ranges[r].range = ranges[r];
        // Each range gets its own page block, so jobs never share one. The pointer must outlive
        // the later AddPageBlock calls.
        record->ranges[r].pages = &queue.AddPageBlock();
    }
    JobFence fence;
    // CompactNodes runs once the ranges are done, and validCount is read only after the wait.
    ScheduleJobForEach(fence, &BuildRangeJob, record, record->rangeCount, &CompactNodes);
    WaitForFence(fence);
    fence.Clear();

    // The main-thread step: entries the jobs handed back, in range order.
    int32_t valid = record->validCount;
    RenderNodePageBlock& mainPages = queue.AddPageBlock();
    for (int32_t r = 0; r < record->rangeCount; ++r)
    {
        for (const DeferredEntry& entry : record->ranges[r].deferred)
        {
            const SceneNode* node = EntryNode(*record, entry.list, entry.index);
            if (node == nullptr || node->renderer == nullptr)
                continue;
            BaseRenderer& renderer = *node->renderer;
            const uint32_t type = renderer.GetRendererType() & 15u;
            const RenderNodeCallbackRow& row = g_RenderNodeCallbacks[type];
            const float fade = GetLODFade(cullingData, *node);
            int32_t produced = -1;
            // The shadow-caster test guards just the fallback; a registered mainAdd has to do its
            // own filtering.
            if (row.mainAdd != nullptr)
                produced =
                    row.mainAdd(renderer, fade, record->nodes, valid, mainPages, record->typeData[type]);
            else if ((flags & kBuildShadowCasters) == 0 || renderer.GetCastShadows() != 0)
            {
                RenderNodeArguments arguments;
                arguments.renderer = &renderer;
                arguments.lodFade = fade;
                arguments.nodeIndex = valid;
                arguments.pageBlock = &mainPages;
                produced = renderer.AddAsRenderNode(record->nodes, arguments);
            }
            if (produced >= 0)
                ++valid;
        }
    }
    // Each enabled projector that touches a visible node adds a node of its own after them.
    int32_t extra = 0;
    if ((flags & kBuildAddProjectors) != 0)
        for (const Projector* projector : GetActiveProjectors())
        {
            const int32_t slot = firstNode + valid + extra;
            // Slots left over by entries without a node are used first. With 10 reserved and 8
            // valid, two projectors fit and a third grows the queue to 11. A projector that adds
            // nothing leaves its slot to the next.
            if (static_cast<int32_t>(queue.size()) <= slot)
                queue.Resize(static_cast<uint32_t>(slot + 1));
            GameObject* owner = projector->GetGameObjectPtr();
            if (AddProjectorNode(owner != nullptr ? static_cast<int32_t>(owner->GetLayer()) : 0, slot, *projector,
                                 queue.GetNodes(), firstNode + valid, cullingData.parameters.cullingMask, mainPages))
                ++extra;
        }
    queue.m_ValidNodeCount = firstNode + valid;
    queue.m_ExtraNodeCount = extra;
    queue.Resize(static_cast<uint32_t>(firstNode + valid + extra));
    for (int32_t type = 0; type < 16; ++type)
        if (record->typeData[type] != nullptr && g_RenderNodeCallbacks[type].destroyData != nullptr)
            g_RenderNodeCallbacks[type].destroyData(record->typeData[type]);
    delete record;
    // Projector nodes are not counted: true means that some visible entry gave no node.
    return valid != total;
}
