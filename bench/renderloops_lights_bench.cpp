// A forward-lit frame's light work over 2,000 renderers with 1 directional, 8 point and 8 spot lights:
// light setup for the camera, the per-renderer light lists and the objects' light blocks, at 0 and 7
// workers, each phase's time per frame reported beside the total. References: a hand-written brute force
// of the same light and box tests (goal: at most 0.5x of it with 7 workers, at most 1.2x with 0), and the
// same frame without lights (reported, no goal).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/LightFalloff.h"
#include "engine/camera/LightSetup.h"
#include "engine/camera/PerRendererLightLists.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/renderloops/ForwardLights.h"

namespace
{
// Times the light work of one camera's frame on a fixed random scene and compares it with a plain
// nested loop. LitFrame gathers the lights, culls the local ones in jobs, builds a light list per
// node and turns each list into a light block; each step reads what the one before it wrote, so
// the fences are waited on in between. The scene is built once and shared by the benchmarks, while
// the job queue is recreated for each lit or unlit run and removed at its end.
constexpr int32_t kNodes = 2000;

// Owns the lights and the node arrays. Nodes point into slots and lights holds raw references, so
// a Scene is handed out by reference and its vectors keep their size after construction.
struct Scene
{
    std::vector<SharedLightData*> lights;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterial> slots;
    ShadowCullData view;
    Plane planes[6];

    Scene() : nodes(kNodes), slots(kNodes)
    {
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 200.0f);
        // The camera sits at the origin looking down -z, so its view transform is the identity and
        // the projection alone takes world to clip space.
        view.worldToClip[0] = view.worldToClip[1] = projection;
        view.viewDir = Vector3f(0, 0, -1);
        view.projectionNear = view.nearClip = 0.3f;
        view.farClip = 200.0f;
        ExtractProjectionPlanes(projection, planes);
        // A fixed seed gives the benchmarks of a run the same layout. Positions fall between 5 and
        // 120 units in front of the camera, but x and y reach 40 either way, so close to the
        // camera many fall outside its view.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> xy(-40.0f, 40.0f), z(-120.0f, -5.0f);
        auto add = [&](LightType type, const Vector3f& p, float range)
        {
            SharedLightData* light = SharedLightData::Create();
            light->m_Type = type;
            light->m_Range = range;
            light->m_LocalToWorld.SetIdentity();
            // Negating the x and z axes is a half turn about y: the light's z axis then points
            // along world -z, as the camera looks, and the matrix remains a rotation instead of a
            // mirror.
            light->m_LocalToWorld.m_Data[0] = light->m_LocalToWorld.m_Data[10] = -1.0f;
            light->m_LocalToWorld.m_Data[12] = p.x;
            light->m_LocalToWorld.m_Data[13] = p.y;
            light->m_LocalToWorld.m_Data[14] = p.z;
            // Inverted after the position is written, or the inverse would lack the translation.
            light->m_LocalToWorld.InvertFull(light->m_WorldToLocal);
            light->m_SpotCotangent = 1.0f / std::tan(0.3f);
            // Derived from the cotangent set just above, so the order matters. The cotangent of
            // 0.3 radians is about 3.23.
            light->m_SpotSphereScale = SpotSphereScaleForCotangent(light->m_SpotCotangent);
            lights.push_back(light);
        };
        add(kLightDirectional, Vector3f(0, 0, 0), 1.0f);
        for (int32_t i = 0; i < 8; ++i)
            add(kLightPoint, Vector3f(xy(random), xy(random), z(random)), 15.0f);
        for (int32_t i = 0; i < 8; ++i)
            add(kLightSpot, Vector3f(xy(random), xy(random), z(random)), 25.0f);
        for (int32_t i = 0; i < kNodes; ++i)
        {
            const Vector3f p(xy(random), xy(random), z(random));
            BaseRendererData& data = nodes[(size_t)i].rendererData;
            data.m_WorldMatrix.SetIdentity();
            data.m_WorldMatrix.m_Data[12] = p.x;
            data.m_WorldMatrix.m_Data[13] = p.y;
            data.m_WorldMatrix.m_Data[14] = p.z;
            // Half extents of 0.5 make unit cubes. The world matrix only translates, so the world
            // box has the same extents around p.
            data.m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            data.m_WorldAABB = AABB(p, Vector3f(0.5f, 0.5f, 0.5f));
            data.m_TransformType = 0;
            data.m_LightmapIndex = data.m_LightmapIndexDynamic = 0xFFFF;
            data.m_RendererFlags = 0;
            slots[(size_t)i].customRenderQueue = 2000;
            nodes[(size_t)i].materials = &slots[(size_t)i];
            nodes[(size_t)i].materialCount = 1;
        }
    }
    ~Scene()
    {
        // One Release for each Create in the constructor.
        for (SharedLightData* light : lights)
            light->Release();
    }
};

// Built on the first call, which the benchmarks make before their timed loops.
Scene& GetScene()
{
    static Scene s_Scene;
    return s_Scene;
}

// The old queue goes first, so the count asked for is the count in use; with 0 no queue is created
// again. Jobs must have been waited for before this call.
void UseWorkers(int32_t workers)
{
    DestroyJobQueue();
    if (workers > 0)
        CreateJobQueueWithWorkerCount(static_cast<uint32_t>(workers));
}

// Light setup, light lists and light blocks, as one camera's frame runs them.
void LitFrame(benchmark::State& state, bool withLights)
{
    UseWorkers(static_cast<int32_t>(state.range(0)));
    Scene& scene = GetScene();
    // With a count of 0 the same phases run over the same nodes, so the gap between the two frames
    // is the cost of the lights.
    const int32_t lightCount = withLights ? static_cast<int32_t>(scene.lights.size()) : 0;
    float ambient[27] = {};
    // Each phase's share of the frame, in microseconds per frame: what the workers shorten (the lists) and
    // what stays on the calling thread (the setup and the blocks).
    using Clock = std::chrono::steady_clock;
    double setupUs = 0, listsUs = 0, blocksUs = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        ActiveLights active;
        LightCullLists lists;
        GatherLights(scene.lights.data(), lightCount, 0xFFFFFFFFu, lists, active);
        SetupDirectionalActiveLights(lists, active);
        LocalLightCullResult result;
        JobFence fence;
        ScheduleLocalLightCulling(fence, JobFence(), scene.planes, 6, lists, active, scene.view, result);
        // The culling job writes result, which SetupLocalActiveLights reads next, so the wait
        // cannot move below that call.
        WaitForFence(fence);
        fence.Clear();
        SetupLocalActiveLights(lists, result, scene.view, active);
        const Clock::time_point t1 = Clock::now();
        PerRendererLightLists lightLists;
        StartPerRendererLightLists(1, scene.nodes.data(), kNodes, active, LightListFlags(), lightLists);
        // Offsets and entries are read on this thread from here on, so the list jobs must be done.
        // The wait falls before t2 and counts as list time.
        WaitForFence(lightLists.fence);
        lightLists.fence.Clear();
        const Clock::time_point t2 = Clock::now();
        dynamic_array<ObjectLightBlock> blocks(kMemTempJobAlloc);
        dynamic_array<const ActiveLight*> refs(kMemTempJobAlloc);
        // Room for one block per node, so the loop below is not timed growing the array that far.
        blocks.reserve(kNodes);
        ForwardObjectFlags flags;
        flags.ambientSH = ambient;
        for (int32_t n = 0; n < kNodes; ++n)
        {
            // An offset carries the offscreen flag in one of its bits, so both ends are masked
            // before use. If the masked offsets start 0, 3, 5, node 0 owns entries 0 to 2 and node
            // 1 entries 3 and 4; equal ends mean no lights. Node n reads offset n + 1, so there
            // must be kNodes + 1 of them.
            const uint32_t begin = lightLists.m_LightOffsets[(size_t)n] & ~kLightListOffscreenBit;
            const uint32_t end = lightLists.m_LightOffsets[(size_t)n + 1] & ~kLightListOffscreenBit;
            BuildObjectLightBlock(blocks, refs, lightLists.m_LightEntries.data() + begin,
                                  static_cast<int32_t>(end - begin), active, scene.nodes[(size_t)n],
                                  (lightLists.m_LightOffsets[(size_t)n] & kLightListOffscreenBit) != 0,
                                  flags);
        }
        benchmark::DoNotOptimize(blocks.data());
        // The frame's temporaries are destroyed after this point, so that cost is in the total but
        // in none of the three phases.
        const Clock::time_point t3 = Clock::now();
        setupUs += std::chrono::duration<double, std::micro>(t1 - t0).count();
        listsUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        blocksUs += std::chrono::duration<double, std::micro>(t3 - t2).count();
    }
    const double frames = static_cast<double>(state.iterations());
    // Sums over the run become a mean per frame: 60,000 us over 500 frames reports 120.
    state.counters["setup_us"] = setupUs / frames;
    state.counters["lists_us"] = listsUs / frames;
    state.counters["blocks_us"] = blocksUs / frames;
    UseWorkers(0);
}

void BM_ForwardLitFrame(benchmark::State& state)
{
    LitFrame(state, true);
}

void BM_ForwardUnlitFrame(benchmark::State& state)
{
    LitFrame(state, false);
}

// Every node against every light with the same sphere and box tests, on one thread, with a plain sort.
void BM_BruteForceLightTests(benchmark::State& state)
{
    Scene& scene = GetScene();
    std::vector<LightListEntry> entries;
    // 17 is 1 directional, 8 point and 8 spot lights, the most entries a node can get. It has to
    // follow the counts in Scene, or the timed loop may reallocate.
    entries.reserve(kNodes * 17);
    for (auto _ : state)
    {
        entries.clear();
        for (const RenderNode& node : scene.nodes)
        {
            // Kept as an index because entries is one array for the whole pass; only this node's
            // tail is sorted further down.
            const size_t start = entries.size();
            const AABB& box = node.rendererData.m_WorldAABB;
            for (size_t i = 0; i < scene.lights.size(); ++i)
            {
                const SharedLightData& light = *scene.lights[i];
                const Vector3f p = light.m_LocalToWorld.GetPosition();
                // A spot is tested by a sphere around its position, its range scaled to cover the
                // cone; a point light uses its range as it is.
                const float radius =
                    light.m_Type == kLightSpot ? light.m_Range * light.m_SpotSphereScale : light.m_Range;
                if (light.m_Type != kLightDirectional)
                {
                    // Drops a light whose centre lies a full radius or more outside one of the
                    // planes. It is repeated for each node, with nothing kept from the node
                    // before.
                    if (GetMaxNegativePlaneDistance(p, scene.planes, 6) >= radius)
                        continue;
                    if (!IntersectSphereAABB(Sphere(p, radius), box))
                        continue;
                }
                const Vector3f d = box.GetCenter() - p;
                // Falls from 1 at the light to 0.5 at a fifth of the radius and 1/26 at the full
                // radius. A directional light gets 1, so no local light ranks above it.
                const float importance = light.m_Type == kLightDirectional
                                             ? 1.0f
                                             : 1.0f / (1.0f + 25.0f * Dot(d, d) / (radius * radius));
                entries.push_back(LightListEntry{static_cast<int32_t>(i), importance});
            }
            std::sort(entries.begin() + (std::ptrdiff_t)start, entries.end(),
                      [](const LightListEntry& a, const LightListEntry& b)
                      { return a.importance > b.importance; });
        }
        benchmark::DoNotOptimize(entries.data());
    }
}
} // namespace

// Wall time is measured because the calling thread's CPU time would leave out what the workers do.
BENCHMARK(BM_ForwardLitFrame)->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ForwardUnlitFrame)->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BruteForceLightTests)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
