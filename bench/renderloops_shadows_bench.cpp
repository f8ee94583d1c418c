// Shadow caster culling of 10,000 renderers for one directional light: the caster jobs at 0 and 7
// workers, and a single-threaded brute force that tests every box against the shadow range sphere,
// the light's caster culling planes and the caster filter (goal: at most 0.5x of it with 7 workers).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/ShadowCulling.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/threads/JobQueue.h"

namespace
{
// Times the caster culling jobs for one directional light against a loop that applies three tests
// to each box. One shared Scene holds the boxes, the camera's shadow view and the light.
// StartLight must run before each culling pass, because it replaces the shadowed-light record the
// pass fills, and the pass must be synced before its count is read or the record is replaced. Both
// benchmarks report their caster count, so the two results can be compared.
constexpr int32_t kRenderers = 10000;

// A bare renderer for the nodes to point at. Its boxes live in Scene::bounds, so the transform
// update has nothing to do.
class PlainRenderer : public BaseRenderer
{
public:
    PlainRenderer() : BaseRenderer(0) {}

protected:
    void UpdateTransformInfo() override {}
};

struct Scene
{
    std::vector<PlainRenderer> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    CameraCullingData data;

    Scene() : renderers(kRenderers), nodes(kRenderers), bounds(kRenderers)
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> xz(-150.0f, 150.0f), y(0.0f, 20.0f), size(0.2f, 3.0f);
        for (int32_t i = 0; i < kRenderers; ++i)
        {
            // Nodes keep pointers into renderers, so that vector must not grow afterwards. Entry i
            // of nodes and of bounds describes the same renderer, and layers 0 to 7 get 1250
            // renderers each.
            nodes[(size_t)i].renderer = &renderers[(size_t)i];
            nodes[(size_t)i].layer = i % 8;
            bounds[(size_t)i] = AABB(Vector3f(xz(random), y(random), xz(random)),
                                     Vector3f(size(random), size(random), size(random)));
        }
        // A camera at (0, 10, -60) looking along +z, 60 degrees, near 0.3, far 1000, shadows to 80.
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
        // Moves the camera to the origin and flips z, since the projection looks down -z: world
        // point (0, 10, 0) becomes (0, 0, -60), 60 units ahead.
        Matrix4x4f worldToCamera(Matrix4x4f::kIdentity);
        worldToCamera.Get(2, 2) = -1.0f;
        worldToCamera.Get(1, 3) = -10.0f;
        worldToCamera.Get(2, 3) = -60.0f;
        ShadowCullData& view = data.shadowCullData;
        view.cameraPosition = Vector3f(0, 10, -60);
        view.viewDir = Vector3f(0, 0, 1);
        // The camera position projected on the view direction: -60 * 1.
        view.m_CameraPlaneDistance = -60.0f;
        view.shadowDistance = 80.0f;
        view.projectionFar = 1000.0f;
        // Applied right to left, world to camera and then to clip. The inverse and the planes
        // below are taken from this matrix, so it has to be complete first.
        view.shadowWorldToClip = projection * worldToCamera;
        view.shadowWorldToClip.InvertFull(view.shadowClipToWorld);
        ExtractProjectionPlanes(view.shadowWorldToClip, view.m_FullPlanes);
        view.hasShadowCullingSphere = true;
        // The centre is at z = -38.4 and the radius is 58.4, so the sphere ends at z = 20, exactly
        // 80 in front of the camera. The factors 0.27 and 0.73 must add up to 1 for that to hold.
        view.shadowCullingSphere = Vector4f(0, 10, -60 + 0.27f * 80.0f, 0.73f * 80.0f);
        view.shadowCullingRadiusSqr = view.shadowCullingSphere.w * view.shadowCullingSphere.w;
        data.parameters.layerCullMode = kLayerCullSpherical;
        data.parameters.lists[kCullListStatic] = {bounds.data(), nodes.data(), kRenderers};

        SharedLightData* light = SharedLightData::Create();
        light->m_Type = kLightDirectional;
        light->m_ShadowType = 1;
        Matrix4x4f axes(Matrix4x4f::kIdentity); // z axis (0.5, -0.8, 0.3) roughly
        // Normalized to about (0.505, -0.808, 0.303). It must not be parallel to (0, 1, 0), or the
        // cross product below would be zero and give no x axis.
        const Vector3f z = Normalize(Vector3f(0.5f, -0.8f, 0.3f));
        const Vector3f x = Normalize(Cross(Vector3f(0, 1, 0), z));
        // z and x are perpendicular unit vectors, so their cross product already has length 1.
        const Vector3f up = Cross(z, x);
        for (int32_t r = 0; r < 3; ++r)
        {
            // Each axis fills one column, so the light's z axis is the third one.
            axes.Get(r, 0) = (&x.x)[r];
            axes.Get(r, 1) = (&up.x)[r];
            axes.Get(r, 2) = (&z.x)[r];
        }
        light->m_LocalToWorld = axes;
        ActiveLight record;
        record.m_Light = light;
        record.m_Type = kLightDirectional;
        record.m_CullingMask = 0xFFFFFFFFu;
        data.activeLights.Append(record);
        // Raised together with the append, so the count matches the one directional record.
        ++data.activeLights.m_DirectionalCount;
    }

    void StartLight()
    {
        // Frees the record of the previous pass before a new one is allocated; the array belongs
        // to data until the next call. The previous pass's jobs must have finished.
        FreeShadowedLights(data);
        data.shadowedLights = new ShadowedLight[1];
        data.shadowedLights[0].activeLightIndex = 0;
        data.shadowedLightCount = 1;
    }
};

// Allocated once and not deleted, so no Scene destructor runs at exit.
Scene& GetScene()
{
    static Scene* s_Scene = new Scene();
    return *s_Scene;
}

void UseWorkers(int32_t workers)
{
    DestroyJobQueue();
    if (workers > 0)
        CreateJobQueueWithWorkerCount(static_cast<uint32_t>(workers));
}

void BM_DirectionalCasterCulling(benchmark::State& state)
{
    UseWorkers(static_cast<int32_t>(state.range(0)));
    Scene& scene = GetScene();
    int32_t casters = 0;
    for (auto _ : state)
    {
        scene.StartLight();
        CullDirectionalShadowCasters(1, scene.data.parameters, scene.data);
        // The count on the next line is final only once the jobs are done.
        scene.data.shadowedLights[0].fence.Sync();
        casters = scene.data.shadowedLights[0].casters[kCullListStatic].count;
        benchmark::DoNotOptimize(casters);
    }
    state.counters["casters"] = casters;
    UseWorkers(0);
}

void BM_BruteForceCasterTests(benchmark::State& state)
{
    UseWorkers(0);
    Scene& scene = GetScene();
    scene.StartLight();
    // Works on a copy, so the planes set up for this light do not end up in the parameters the job
    // benchmark culls with.
    CullingParameters light = scene.data.parameters;
    SetupShadowCasterCulling(scene.data.activeLights.lights[0], scene.data.shadowCullData, light,
                             scene.data.shadowedLights[0]);
    const ShadowCullData& view = scene.data.shadowCullData;
    const Vector3f lightDirection = scene.data.activeLights.lights[0].m_Light->m_LocalToWorld.GetAxisZ();
    ShadowCasterFilter filter;
    filter.view = &view;
    // Sized for one index per renderer, so the writes below cannot run past its end.
    std::vector<int32_t> out((size_t)kRenderers);
    int32_t casters = 0;
    for (auto _ : state)
    {
        casters = 0;
        for (int32_t i = 0; i < kRenderers; ++i)
        {
            const AABB& box = scene.bounds[(size_t)i];
            // The box swept back towards the light, against the shadow range sphere.
            const Vector4f& s = view.shadowCullingSphere;
            // Slides the box along the light direction to where it is nearest the sphere's centre,
            // never backwards. With light straight down, a box 50 above the centre slides 50 and
            // hits; one 90 below stays put and, at most 3 in half size, misses a radius of 58.4.
            // The direction has unit length, so along is a distance.
            const Vector3f toSphere = Vector3f(s.x, s.y, s.z) - box.GetCenter();
            const float along = Dot(toSphere, lightDirection);
            const Vector3f nearest = box.GetCenter() + lightDirection * (along > 0.0f ? along : 0.0f);
            if (!IntersectSphereAABB(Sphere(Vector3f(s.x, s.y, s.z), s.w), AABB(nearest, box.GetExtent())))
                continue;
            // From here on the box is tested where it really is; the shifted one serves the sphere
            // test alone.
            if (!IntersectAABBFrustum(box, light.planes, light.planeCount))
                continue;
            if (!IsShadowCaster(filter, scene.nodes[(size_t)i], box))
                continue;
            out[(size_t)casters++] = i;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["casters"] = casters;
}
} // namespace

BENCHMARK(BM_DirectionalCasterCulling)->Arg(0)->Arg(7)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BruteForceCasterTests)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
