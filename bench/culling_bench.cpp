// One camera's scene culling over 10,000 renderers with node extraction. The frame budget is 16.67 ms;
// the goal is at most 1 ms with one worker.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/SceneCulling.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/SystemInfo.h"

namespace
{
// A renderer whose world bounds are a fixed box. UpdateTransformInfo copies m_Box to m_WorldAABB,
// so the bounds come from the constructor argument and not from a transform.
class BoxRenderer : public BaseRenderer
{
public:
    explicit BoxRenderer(const AABB& box, int32_t layer)
        : BaseRenderer(kRendererDefault), m_Box(box), m_Layer(layer)
    {
    }
    int32_t GetLayer() const override { return m_Layer; }

protected:
    void UpdateTransformInfo() override { m_WorldAABB = m_Box; }

private:
    AABB m_Box;
    int32_t m_Layer;
};

// Owns the renderers through raw pointers, while the scene is only given references to them. The
// destructor body deletes them before the members, scene included, are destroyed.
struct World
{
    RendererScene scene;
    std::vector<BoxRenderer*> renderers;
    std::vector<uint8_t> lodMasks{1, 0, 2, 1};
    LODResult lod;

    World()
    {
        // The fixed seed repeats the same scene in each run, so runs with different worker counts
        // cull the same boxes.
        std::mt19937 random(99);
        std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f), depth(-20.0f, 160.0f),
            size(0.05f, 3.0f);
        std::uniform_int_distribution<int32_t> layer(0, 31), group(0, 4);
        for (int32_t i = 0; i < 10000; ++i)
        {
            const AABB box(Vector3f(coordinate(random), coordinate(random), depth(random)),
                           Vector3f(size(random), size(random), size(random)));
            BoxRenderer* renderer = new BoxRenderer(box, layer(random));
            renderers.push_back(renderer);
            const int32_t handle = scene.AddRenderer(*renderer);
            const int32_t g = group(random);
            // Groups 0 to 3 index the four entries of lodMasks. A draw of 4, about one renderer in
            // five, leaves the node's LOD fields as AddRenderer set them. Within a group, even i
            // gets mask 1 and odd i gets mask 2.
            if (g < 4)
            {
                scene.GetNode(handle).lodGroup = (int16_t)g;
                scene.GetNode(handle).lodMask = 1u << (i % 2);
            }
        }
        // This points into the vector's storage, so lodMasks must not grow afterwards and the
        // World must not be copied.
        lod.masks = lodMasks.data();
        lod.count = (int32_t)lodMasks.size();
    }
    ~World()
    {
        for (BoxRenderer* renderer : renderers)
            delete renderer;
    }

    // The parameters of a perspective camera at (0, 0, -5) looking along +z, with layer distances.
    void Fill(CameraCullingData& data)
    {
        CullingParameters& p = data.parameters;
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
        // Negating z turns +z into the view's forward direction, -z. A point at world z = 15 is 20
        // units ahead of the camera and lands at view z = -20.
        view.SetScale(Vector3f(1, 1, -1));
        view.Translate(Vector3f(0, 0, 5));
        p.cullingMatrix = projection * view;
        ExtractProjectionPlanes(p.cullingMatrix, p.planes);
        p.cameraPosition = Vector3f(0, 0, -5);
        // Must follow ExtractProjectionPlanes, which fills the planes read here.
        p.farPlaneNormal = p.planes[5].normal;
        // The -5 is the camera's z. Layer 6 gets -5 + 20 + 18 = 33, while layer 7 gets 995, beyond
        // the deepest box.
        for (int32_t l = 0; l < 32; ++l)
            p.layerFarDistances[l] = -5.0f + (l % 3 == 0 ? 20.0f + (float)l * 3.0f : 1000.0f);
        p.layerCullMode = kLayerCullPlanar;
        p.lodResults = &lod;
        p.lodResultCount = 1;
        p.lists[kCullListDynamic] = {scene.GetBounds(), scene.GetNodes(), scene.GetNodeCount()};
        VisibleIndexList& list = data.visible[kCullListDynamic];
        // Room for every node, so the list cannot overflow even when nothing is culled.
        list.capacity = scene.GetNodeCount();
        list.indices =
            static_cast<int32_t*>(TORVO_MALLOC(kMemTempJobAlloc, sizeof(int32_t) * (size_t)list.capacity));
        data.culled = true;
    }
};

void CullTenThousand(benchmark::State& state)
{
    DestroyJobQueue();
    CreateJobQueueWithWorkerCount((uint32_t)state.range(0));
    World world;
    int64_t visible = 0;
    for (auto _ : state)
    {
        // Fresh data for each iteration, so filling the parameters and allocating the index list
        // are part of the measured time.
        CameraCullingData data;
        world.Fill(data);
        ScheduleSceneCullingJobs(data.sceneCullingFence, data, data.parameters);
        // The jobs write the visible list that BuildRenderNodeQueue and the count below read, so
        // the wait has to come first.
        WaitForFence(data.sceneCullingFence);
        data.sceneCullingFence.Clear();
        RenderNodeQueue queue;
        BuildRenderNodeQueue(data, kBuildAddProjectors | 2u, queue);
        visible = data.visible[kCullListDynamic].count;
        benchmark::DoNotOptimize(queue.size());
    }
    state.counters["visible"] = (double)visible;
    DestroyJobQueue();
}
} // namespace

BENCHMARK(CullTenThousand)
    ->Arg(1)
    ->Arg(GetProcessorCount() > 1 ? GetProcessorCount() - 1 : 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
