/*
 * Reduces each renderer list of a camera to the indices of the nodes that pass its tests. A list
 * is split into ranges, and each range job filters by layer, detail level, frustum and layer
 * distance, writing its survivors into its own slice of the list's index array. When the ranges of
 * a list are done, a combine step closes the gaps between the slices and sets the final count, so
 * the result can be read only once the fence is done.
 */
#include "engine/camera/SceneCulling.h"

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/RendererScene.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/threads/JobRanges.h"

struct SceneCullingListJob
{
    const CullingParameters* parameters = nullptr;
    const RendererCullList* list = nullptr;
    VisibleIndexList* visible = nullptr;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCounts[kMaxJobRanges] = {};
    int32_t rangeCount = 0;
};

struct SceneCullingJobs
{
    SceneCullingListJob lists[kCullListCount];
};

bool IsNodeVisible(const SceneNode& node, const CullingParameters& parameters)
{
    // The range check has to come before the shift, which is undefined for a negative layer or one
    // above 31.
    if (node.layer < 0 || node.layer > 31 || (parameters.cullingMask & (1u << node.layer)) == 0)
        return false;
    if (node.renderer == nullptr || node.pendingRemoval != 0)
        return false;
    if (node.lodMask == 0)
        return true;
    if (node.lodDataSet < 0 || node.lodDataSet >= parameters.lodResultCount ||
        parameters.lodResults == nullptr)
        return false;
    const LODResult& result = parameters.lodResults[node.lodDataSet];
    if (node.lodGroup < 0 || node.lodGroup >= result.count || result.masks == nullptr)
        return false;
    return (result.masks[node.lodGroup] & node.lodMask) != 0;
}

bool PassesLayerCullDistance(const AABB& bounds, const SceneNode& node, const CullingParameters& parameters)
{
    const float d = parameters.layerFarDistances[node.layer & 31];
    if (parameters.layerCullMode == kLayerCullSpherical)
    {
        // A distance of 0 means no limit in this mode. Otherwise just the centre of the box
        // counts, compared in squares: a limit of 30 tests against 900.
        if (d == 0.0f)
            return true;
        return SqrMagnitude(parameters.cameraPosition - bounds.GetCenter()) <= d * d;
    }
    if (parameters.layerCullMode == kLayerCullPlanar)
    {
        // Here d is the offset of a plane and not a radius, so 0 gets no exemption as it does in
        // the spherical mode.
        const Plane plane(parameters.farPlaneNormal, d);
        return IntersectAABBFrustum(bounds, &plane, 1);
    }
    return true;
}

bool IsNodeVisibleWithinDistance(const AABB& bounds, const SceneNode& node,
                                 const CullingParameters& parameters)
{
    return IsNodeVisible(node, parameters) && PassesLayerCullDistance(bounds, node, parameters);
}

int32_t CullNodeRangeByPlanes(const AABB* bounds, int32_t* indices, int32_t count,
                              const CullingParameters& parameters)
{
    int32_t kept = 0;
    // kept never runs ahead of i, so writing in place cannot overwrite an index that is still to
    // be read.
    for (int32_t i = 0; i < count; ++i)
        if (IntersectAABBFrustum(bounds[indices[i]], parameters.planes, parameters.planeCount))
            indices[kept++] = indices[i];
    return kept;
}

namespace
{
void SceneCullJob(void* userData, unsigned rangeIndex)
{
    SceneCullingListJob& job = *static_cast<SceneCullingListJob*>(userData);
    const JobRange& range = job.ranges[rangeIndex];
    const CullingParameters& parameters = *job.parameters;
    const RendererCullList& list = *job.list;
    // Starting at the range's own offset keeps parallel jobs out of each other's slices without a
    // lock; the index array therefore needs room for the whole list, not just for the visible
    // part.
    int32_t* out = job.visible->indices + range.start;
    int32_t count = 0;
    for (int32_t i = range.start; i < range.start + range.count; ++i)
    {
        const SceneNode& node = list.nodes[i];
        if (!IsNodeVisible(node, parameters))
            continue;
        const AABB& bounds = list.bounds[i];
        if (!IntersectAABBFrustum(bounds, parameters.planes, parameters.planeCount))
            continue;
        if (!PassesLayerCullDistance(bounds, node, parameters))
            continue;
        out[count++] = i;
    }
    if (parameters.customCull != nullptr)
        parameters.customCull(list.nodes, list.bounds, out, count, parameters.customCullUserData);
    job.rangeCounts[rangeIndex] = count;
}

void CombineVisibleIndices(void* userData)
{
    SceneCullingListJob& job = *static_cast<SceneCullingListJob*>(userData);
    job.visible->count =
        CompactRangeIndices(job.visible->indices, job.ranges, job.rangeCounts, job.rangeCount);
}
} // namespace

int32_t CompactRangeIndices(int32_t* indices, const JobRange* ranges, const int32_t* rangeCounts,
                            int32_t rangeCount)
{
    if (rangeCount <= 0)
        return 0;
    // The first range is already in place. With starts 0 and 256 and counts 3 and 2, the entries
    // at 256 and 257 move to 3 and 4 and the total is 5. The target never lies beyond the source,
    // so copying upwards is correct even when they overlap.
    int32_t total = rangeCounts[0];
    for (int32_t r = 1; r < rangeCount; ++r)
    {
        const int32_t* from = indices + ranges[r].start;
        for (int32_t i = 0; i < rangeCounts[r]; ++i)
            indices[total + i] = from[i];
        total += rangeCounts[r];
    }
    return total;
}

void ScheduleSceneCullingJobs(JobFence& fence, CameraCullingData& data, const CullingParameters& parameters)
{
    int32_t nonEmpty = 0;
    for (int32_t n = 0; n < kCullListCount; ++n)
        if (parameters.lists[n].count > 0)
            ++nonEmpty;
    if (nonEmpty == 0)
        return;
    data.sceneCullingJobs = new SceneCullingJobs();
    FenceCollector::Begin(fence, nonEmpty);
    for (int32_t n = 0; n < kCullListCount; ++n)
    {
        const RendererCullList& list = parameters.lists[n];
        if (list.count <= 0)
            continue;
        SceneCullingListJob& job = data.sceneCullingJobs->lists[n];
        // The record holds pointers to the parameters, the list and the visible list, so all three
        // must stay in place until the fence is done.
        job.parameters = &parameters;
        job.list = &list;
        job.visible = &data.visible[n];
        job.rangeCount = CalculateJobChunks(job.ranges, list.count, kMinimumNodesPerCullJob);
        FenceCollector::AddForEach(fence, &SceneCullJob, &job, job.rangeCount, JobFence(),
                                   &CombineVisibleIndices);
    }
    FenceCollector::Finish(fence);
}

void FreeSceneCullingJobs(CameraCullingData& data)
{
    delete data.sceneCullingJobs;
    data.sceneCullingJobs = nullptr;
}
