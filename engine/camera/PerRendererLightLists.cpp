/*
 * Gives every render node a list of the active lights that touch it, strongest first.
 * StartPerRendererLightLists prepares the tests of the local lights, cuts the nodes into ranges
 * and schedules BuildLightListsJob on each range. CombineLightLists then joins the ranges' entries
 * into the output and frees the job data. The jobs keep pointers to the caller's nodes, lights and
 * output, so all three must stay in place and unchanged until output.fence is done.
 */
#include "engine/camera/PerRendererLightLists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/LightFalloff.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/gfx/GfxDeviceTypes.h"

namespace
{
// Indices from here up mean no lightmap, which is why the tests use less-than instead of equality:
// 0xFFFF counts as none too. Real slots end at 65532, since LightmapSettings allows 65533 of them.
constexpr uint16_t kNoLightmap = 0xFFFE;

// A local light's share of its tests against the nodes: its bounds, and for a spot light its projection
// times the flip to a left-handed view times its world-to-local matrix (a node's world matrix completes the
// product, in the same order as one multiplication after another).
struct LocalLightTest
{
    AABB bounds;
    // Written only for spot lights; a point light is tested with its position and range instead.
    Matrix4x4f spotClip;
};

// Everything one build shares. A range's job writes only its own entry list and the offsets of its
// own nodes, so the jobs need no lock among themselves.
struct LightListJobs
{
    const RenderNode* nodes = nullptr;
    const ActiveLights* lights = nullptr;
    int32_t renderingPath = 0;
    // A copy, unlike the pointers above, so the caller's flags may go away once the jobs are
    // scheduled.
    LightListFlags flags;
    int32_t nodeCount = 0;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount = 0;
    // Each range's entries on a cache line of their own: every push writes the array's size, and two
    // ranges' arrays on one line would have their threads take the line from each other at every entry.
    struct alignas(64) RangeEntries
    {
        dynamic_array<LightListEntry> list;
    };
    RangeEntries entries[kMaxJobRanges];
    // One per node: where its list starts within its own range's entries, with the off-screen bit
    // on top. CombineLightLists turns these into positions in the joined array.
    dynamic_array<uint32_t> offsets = dynamic_array<uint32_t>(kMemTempJobAlloc);
    // What the tests of every node against a local light share, made once per light.
    dynamic_array<LocalLightTest> tests = dynamic_array<LocalLightTest>(kMemTempJobAlloc);
    PerRendererLightLists* output = nullptr;
};

bool NeedsLightList(const RenderNode& node, int32_t renderingPath)
{
    if (renderingPath <= 1)
        return true;
    // Deferred paths light opaque objects themselves; transparent slots still need forward lights.
    for (int32_t m = 0; m < node.materialCount; ++m)
    {
        // A node without a material array counts as -1. That value names no queue to judge by, so
        // such a node gets its list as well.
        const int32_t queue = node.materials != nullptr ? node.materials[m].customRenderQueue : -1;
        if (queue > 2500 || queue == -1)
            return true;
    }
    return false;
}

// Tells whether Mixed lights are left out of the node's list. A baked lightmap decides at once;
// otherwise probes count only on paths other than 0 and only for nodes without a realtime
// lightmap.
bool IsBakedNode(const RenderNode& node, int32_t renderingPath, const LightListFlags& flags)
{
    const BaseRendererData& data = node.rendererData;
    if (data.m_LightmapIndex < kNoLightmap)
        return true;
    if (renderingPath == 0 || data.m_LightmapIndexDynamic < kNoLightmap)
        return false;
    const bool probeUsage = ((data.m_RendererFlags >> kRendererLightProbeUsageShift) & 3u) != 0;
    const bool explicitProbe = (data.m_RendererFlags & kRendererExplicitLightProbeBit) != 0;
    return (probeUsage && flags.hasLightProbeTetrahedra) || (explicitProbe && flags.hasLightProbes);
}

AABB LightBounds(const ActiveLight& light)
{
    return AABB(Vector3f(light.m_Bounds[0], light.m_Bounds[1], light.m_Bounds[2]),
                Vector3f(light.m_Bounds[3], light.m_Bounds[4], light.m_Bounds[5]));
}

LocalLightTest MakeLocalLightTest(const ActiveLight& light)
{
    LocalLightTest test;
    test.bounds = LightBounds(light);
    if (light.m_Type == kLightSpot)
    {
        // A spot light must have its shared data here, since the cotangent and the matrix come
        // from it without a null test.
        const SharedLightData& shared = *light.m_Light;
        const float range = light.m_Range;
        Matrix4x4f projection;
        // The near plane grows with the range but never falls below 1e-4, as a perspective
        // projection needs one above zero: range 50 gives 0.0005, range 1 gives 0.0001.
        projection.SetPerspectiveCotan(shared.m_SpotCotangent, std::max(range * 1e-5f, 1e-4f), range);
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        test.spotClip = projection;
        test.spotClip.Multiply(flip);
        test.spotClip.Multiply(shared.m_WorldToLocal);
    }
    return test;
}

// The first tests of a node against a light, inline: the list loop makes them for every node and local
// light. The arithmetic of IntersectAABBAABB and of IntersectSphereAABB's squared distance (a box of
// negative extent, which that distance treats apart, goes to it).
inline bool BoxesOverlap(const AABB& a, const AABB& b)
{
    // Boxes that only touch do not overlap: centres 3 apart with extents 1 and 2 compare 3 < 3.
    // The single & evaluates all three axes without branching.
    const Vector3f d = Abs(a.m_Center - b.m_Center);
    const Vector3f e = a.m_Extent + b.m_Extent;
    return static_cast<bool>(static_cast<int>(d.x < e.x) & static_cast<int>(d.y < e.y) &
                             static_cast<int>(d.z < e.z));
}

inline bool SphereReachesBox(const Vector3f& centre, float radius, const AABB& box)
{
    const Vector3f& e = box.m_Extent;
    // Written as a negated test so that a NaN extent takes this way too.
    if (!(e.x >= 0.0f && e.y >= 0.0f && e.z >= 0.0f)) [[unlikely]]
        return IntersectSphereAABB(Sphere(centre, radius), box);
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        // How far the centre lies outside the box on this axis, 0 when within it. A centre at 5
        // against extent 3 around 0 is 2 outside and adds 4 to the sum, so radius 2 does not reach
        // the box (4 < 4) and radius 2.1 does.
        const float outside = std::fabs(centre[i] - box.m_Center[i]) - e[i];
        const float t = outside > 0.0f ? outside : 0.0f;
        sum += t * t;
    }
    return sum < radius * radius;
}

bool SpotTouchesNode(const LocalLightTest& test, const RenderNode& node)
{
    const BaseRendererData& data = node.rendererData;
    if (!BoxesOverlap(data.m_WorldAABB, test.bounds))
        return false;
    // The light's test is shared by all jobs, so the node's matrix goes into a copy. With that
    // matrix included the planes come out in the node's local space, where its local box can be
    // tested directly.
    Matrix4x4f m = test.spotClip;
    m.Multiply(data.m_WorldMatrix);
    Plane planes[6];
    ExtractProjectionPlanes(m, planes);
    return IntersectAABBFrustum(data.m_LocalAABB, planes, 6);
}

bool PointTouchesNode(const ActiveLight& light, const RenderNode& node)
{
    const BaseRendererData& data = node.rendererData;
    if (!SphereReachesBox(light.m_Position, light.m_Range, data.m_WorldAABB))
        return false;
    // Non-uniform scale wins when both bits are set, as it is asked first.
    const int scaleFlags = (data.m_TransformType & kTransformNonUniformScale) != 0 ? 2
                           : (data.m_TransformType & kTransformUniformScale) != 0  ? 1
                                                                                   : 0;
    return IntersectTransformedAABBSphere(data.m_LocalAABB, data.m_WorldMatrix, scaleFlags,
                                          Sphere(light.m_Position, light.m_Range));
}

// Most important first, equal importances in light order. A node's list holds a few lights, so an
// insertion sort in place: a library stable sort takes a buffer from the heap at every call, and the heap's
// bookkeeping is shared by every thread that builds lists.
void SortByImportance(LightListEntry* begin, LightListEntry* end)
{
    for (LightListEntry* i = begin + 1; i < end; ++i)
    {
        const LightListEntry entry = *i;
        LightListEntry* j = i;
        // The strict comparison stops at an equal importance, which keeps light order among
        // equals: importances 1, 3, 3 of lights 0, 1, 2 end as lights 1, 2, 0.
        for (; j > begin && (j - 1)->importance < entry.importance; --j)
            *j = *(j - 1);
        *j = entry;
    }
}

void BuildLightListsJob(void* userData, unsigned rangeIndex)
{
    LightListJobs& jobs = *static_cast<LightListJobs*>(userData);
    const ActiveLights& lights = *jobs.lights;
    const JobRange& range = jobs.ranges[rangeIndex];
    dynamic_array<LightListEntry>& out = jobs.entries[rangeIndex].list;
    // The groups lie one after the other: directional lights before this index, then on-screen
    // local lights, then off-screen ones from onscreenPointEnd on.
    const int32_t directionalEnd = lights.GetGroupStart(kGroupOnscreenSpot);
    const int32_t onscreenPointEnd = lights.GetGroupStart(kGroupOffscreenSpot);
    const int32_t total = lights.GetTotalCount();
    for (int32_t n = range.start; n < range.start + range.count; ++n)
    {
        const uint32_t start = static_cast<uint32_t>(out.size());
        // Stored before any skip, so a node that needs no list still has a valid offset and reads
        // as empty.
        jobs.offsets[(size_t)n] = start;
        const RenderNode& node = jobs.nodes[n];
        if (!NeedsLightList(node, jobs.renderingPath))
            continue;
        const bool baked = IsBakedNode(node, jobs.renderingPath, jobs.flags);
        const uint32_t layerBit = 1u << (node.layer & 31);
        const Vector3f centre = node.rendererData.m_WorldAABB.GetCenter();
        bool offscreen = false;
        for (int32_t i = 0; i < total; ++i)
        {
            const ActiveLight& light = lights.lights[(size_t)i];
            if ((light.m_CullingMask & layerBit) == 0)
                continue;
            // The node already has this light's contribution from its lightmap or probes; listing
            // it would light the node twice.
            if (baked && light.m_EffectiveBakeMode == kLightBakeMixed)
                continue;
            // Directional lights have no bounds to test and reach every node their culling mask
            // admits.
            if (i >= directionalEnd)
            {
                const bool touches = light.m_Type == kLightSpot ? SpotTouchesNode(jobs.tests[(size_t)i], node)
                                                                : PointTouchesNode(light, node);
                if (!touches)
                    continue;
            }
            out.push_back(LightListEntry{i, GetLightImportance(light, centre)});
            if (i >= onscreenPointEnd)
                offscreen = true;
        }
        if (out.size() > start + 1)
            SortByImportance(out.begin() + start, out.end());
        // Set after the sort, because start itself must stay a plain index while the list is
        // built.
        if (offscreen)
            jobs.offsets[(size_t)n] |= kLightListOffscreenBit;
    }
}

// Runs after all range jobs. Ranges are joined in order, so a node's list ends where the next
// node's begins.
void CombineLightLists(void* userData)
{
    LightListJobs* jobs = static_cast<LightListJobs*>(userData);
    PerRendererLightLists& output = *jobs->output;
    size_t total = 0;
    for (int32_t r = 0; r < jobs->rangeCount; ++r)
        total += jobs->entries[r].list.size();
    output.m_LightEntries.clear();
    // Room for all entries at once, so the resizes below need not move what was already copied.
    output.m_LightEntries.reserve(total);
    output.m_LightOffsets.resize_initialized((size_t)jobs->nodeCount + 1);
    for (int32_t r = 0; r < jobs->rangeCount; ++r)
    {
        const JobRange& range = jobs->ranges[r];
        const uint32_t base = static_cast<uint32_t>(output.m_LightEntries.size());
        for (int32_t n = range.start; n < range.start + range.count; ++n)
        {
            // The off-screen bit is taken off before adding the base and put back after. With 7
            // entries from earlier ranges, a local offset of 3 becomes 10 with its bit kept.
            const uint32_t offset = jobs->offsets[(size_t)n];
            output.m_LightOffsets[(size_t)n] =
                (((offset & ~kLightListOffscreenBit) + base) & ~kLightListOffscreenBit) |
                (offset & kLightListOffscreenBit);
        }
        const dynamic_array<LightListEntry>& entries = jobs->entries[r].list;
        output.m_LightEntries.resize_uninitialized(base + entries.size());
        // An empty list may have no storage, and memcpy must not be given a null pointer.
        if (!entries.empty())
            std::memcpy(output.m_LightEntries.data() + base, entries.data(),
                        entries.size() * sizeof(LightListEntry));
    }
    // The closing entry gives the last node's list its end.
    output.m_LightOffsets[(size_t)jobs->nodeCount] = static_cast<uint32_t>(output.m_LightEntries.size());
    // The struct was built by placement new, so its destructor must run by hand to release the
    // arrays before the memory goes back.
    jobs->~LightListJobs();
    TORVO_FREE(kMemTempJobAlloc, jobs);
}
} // namespace

// Asked once up front, so the jobs read two plain flags and not the settings manager. Null
// settings leave both false.
LightListFlags GetLightListFlags(const LightmapSettings* settings)
{
    LightListFlags flags;
    if (settings != nullptr)
    {
        flags.hasLightProbes = settings->HasLightProbes();
        flags.hasLightProbeTetrahedra = settings->HasLightProbeTetrahedra();
    }
    return flags;
}

float GetLightImportance(const ActiveLight& light, const Vector3f& centre)
{
    float importance = light.m_Luminance;
    if (light.m_Type == kLightDirectional)
    {
        // A directional light with shadows weighs 16 times its luminance, which moves it ahead of
        // unshadowed ones of like brightness.
        if (light.m_Light != nullptr && light.m_Light->m_ShadowType != 0)
            importance *= 16.0f;
    }
    else
    {
        const Vector3f d = centre - light.m_Position;
        // The falloff takes four lights at once, by squared distance and squared range. Only the
        // first lane is used; the others hold fillers.
        const float distances[4] = {Dot(d, d), 0, 0, 0};
        const float ranges[4] = {light.m_Range * light.m_Range, 1, 1, 1};
        float attenuation[4];
        FourLightAttenuation(distances, ranges, attenuation);
        importance *= attenuation[0];
    }
    // The bias is added after the attenuation, so distance does not weaken it.
    return importance + GetLightRenderModeBias(light.m_RenderMode);
}

void StartPerRendererLightLists(int32_t renderingPath, const RenderNode* nodes, int32_t nodeCount,
                                const ActiveLights& lights, const LightListFlags& flags,
                                PerRendererLightLists& output)
{
    output.m_LightEntries.clear();
    output.m_LightOffsets.clear();
    const int32_t lightCount = lights.GetTotalCount();
    if (nodeCount <= 0 || lightCount <= 0)
    {
        // Every node reads an empty list.
        output.m_LightOffsets.resize_initialized((size_t)std::max(nodeCount, 0) + 1);
        // Nothing was scheduled, so the fence is left as the caller passed it.
        return;
    }
    // The entry lists are aligned to 64 bytes, so the allocation must honour the struct's
    // alignment.
    void* memory = TORVO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(LightListJobs), alignof(LightListJobs));
    LightListJobs* jobs = new (memory) LightListJobs();
    jobs->nodes = nodes;
    jobs->lights = &lights;
    jobs->renderingPath = renderingPath;
    jobs->flags = flags;
    jobs->nodeCount = nodeCount;
    jobs->output = &output;
    // Every node's offset is written by its range's job.
    jobs->offsets.resize_uninitialized((size_t)nodeCount);
    const int32_t localStart = lights.GetGroupStart(kGroupOnscreenSpot);
    // Indexed by light, like the light array; the entries of directional lights stay unused.
    jobs->tests.resize_initialized((size_t)lightCount);
    for (int32_t i = localStart; i < lightCount; ++i)
        jobs->tests[(size_t)i] = MakeLocalLightTest(lights.lights[(size_t)i]);
    // About 500 node-light pairs per job.
    const int64_t c = ((int64_t)nodeCount * lightCount + 499) / 500;
    const int32_t minimum = std::max(static_cast<int32_t>(nodeCount / std::max<int64_t>(c, 1)), 1);
    jobs->rangeCount = CalculateJobChunks(jobs->ranges, nodeCount, minimum);
    for (int32_t r = 0; r < jobs->rangeCount; ++r)
    {
        // Five lights per node is a starting size; a longer list grows by push_back.
        jobs->entries[r].list.reserve((size_t)jobs->ranges[r].count * 5);
    }
    // From here CombineLightLists owns jobs and may free it at any moment, so it must not be
    // touched after this call.
    ScheduleJobForEach(output.fence, &BuildLightListsJob, jobs, jobs->rangeCount, &CombineLightLists);
}
