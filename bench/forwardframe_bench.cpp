// The CPU time of one camera frame with 2,000 unlit quads (4 materials, 2 sorting layers): culling, the
// render-node build, the render-loop driver and the forward loop, through the OpenGL ES device on the
// software rasteriser into an 8 x 8 target. The frame budget is 16.67 ms; the goal is at most 2.5 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"

using namespace forward_frame;

namespace
{
// Everything one frame needs. Build may return early, so ready becomes true only at its end, and
// Destroy must cope with a partly filled World.
struct World
{
    std::unique_ptr<GfxDeviceGLES> device;
    OffscreenTarget target;
    std::vector<Object*> objects;
    Camera* camera = nullptr;
    bool ready = false;

    void Build()
    {
        device = std::make_unique<GfxDeviceGLES>();
        if (!device->Init(kContextLevelES30))
            return;
        SetGfxDevice(device.get());
        ResolveStaticVertexFormats();
        target.Create(*device, 8);
        InstallSortingLayers();
        // The helpers also receive objects, the list that Destroy walks to free what was made.
        Material* materials[4] = {
            MakeVertexColorMaterial(false, objects), MakeVertexColorMaterial(false, objects),
            MakeVertexColorMaterial(true, objects), MakeVertexColorMaterial(true, objects)};
        const float tints[4][4] = {{1, 1, 1, 1}, {0.8f, 0.9f, 1, 1}, {1, 0.8f, 0.8f, 1}, {0.7f, 1, 0.7f, 1}};
        for (int32_t m = 0; m < 4; ++m)
        {
            if (materials[m] == nullptr)
                return;
            materials[m]->SetColor(FastPropertyName("_Color"), tints[m]);
        }
        const uint8_t white[4] = {255, 255, 255, 160};
        Mesh* quad = MakeQuadMesh(0.2f, 0.2f, white, objects);
        camera = MakeOrthographicCamera(5.0f, objects);
        std::mt19937 random(2026);
        // Centres stay 0.2 short of the 5.0 given to the camera, matching the 0.2 given for the
        // quad's size.
        std::uniform_real_distribution<float> coordinate(-4.8f, 4.8f);
        std::uniform_int_distribution<int32_t> order(-2, 2);
        // The material changes with each quad and the layer flag after every four. Quads 0 to 3
        // use materials 0 to 3 with false, quads 4 to 7 the same with true. That makes eight
        // combinations of 250 quads each.
        for (int32_t i = 0; i < 2000; ++i)
            AddQuadRenderer(*quad, *materials[i % 4], Vector3f(coordinate(random), coordinate(random), 0.0f),
                            (i / 4) % 2 == 1, order(random), objects);
        ready = camera != nullptr;
    }

    void Destroy()
    {
        // Newest first, so the renderers go before the mesh and materials they use. This happens
        // while the device is still installed; the target follows, and the device is freed last.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObject(*it);
        objects.clear();
        if (device != nullptr)
            target.Destroy(*device);
        SetGfxDevice(nullptr);
        device.reset();
    }
};

// Borrowed from main's local World. It stays null when the player does not start, which the
// benchmark reports as an error.
World* g_World = nullptr;

void BM_ForwardFrame(benchmark::State& state)
{
    if (g_World == nullptr || !g_World->ready)
    {
        state.SkipWithError("the forward-frame world could not be built");
        return;
    }
    UseWorkers(static_cast<int32_t>(state.range(0)));
    GetBuildSettingsPtr()->enableDynamicBatching = state.range(1) != 0;
    // Overwritten by each frame, so the counters describe the last frame and are not sums.
    FrameCounts counts;
    for (auto _ : state)
        counts = RenderCameraFrame(*g_World->camera, *g_World->device, g_World->target);
    state.counters["draws"] = counts.draws;
    state.counters["setPass"] = counts.setPassCalls;
    state.counters["objects"] = counts.opaque + counts.transparent;
    // Puts the worker count back to 0, so this run's setting does not outlast it.
    UseWorkers(0);
}
// Each pair is worker count, then batching on or off. Real time is used because the main thread's
// CPU time would leave out work done on the workers.
BENCHMARK(BM_ForwardFrame)
    ->ArgNames({"workers", "batching"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The final 0 keeps a value already in the environment, so a caller can override these three.
    // They must be set before Build creates the device.
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    // A writable array, because mkdtemp replaces the X characters in place.
    char scratch[] = "/tmp/torvo-forwardframe-bench-XXXXXX";
    if (mkdtemp(scratch) == nullptr)
        return 1;
    setenv("TORVO_APP_ROOT", scratch, 1);
    const std::string data = std::string(scratch) + "/Data";
    std::filesystem::create_directories(data);
    PreInitializeEngine();
    World world;
    // If this fails, the benchmarks still run and report the error, and the teardown below is
    // still reached.
    if (StartPlayer(data))
    {
        world.Build();
        g_World = &world;
        // One frame of each batching setting before the measurement: the software rasteriser compiles
        // its shader variants on their first draws (some hundred milliseconds), which is not frame work.
        if (world.ready)
            for (bool batching : {true, false})
            {
                GetBuildSettingsPtr()->enableDynamicBatching = batching;
                RenderCameraFrame(*world.camera, *world.device, world.target);
            }
    }
    benchmark::RunSpecifiedBenchmarks();
    g_World = nullptr;
    // The objects and the device are released while the engine is still running, so this comes
    // before PlayerStop. The scratch directory goes only after both.
    world.Destroy();
    PlayerStop(true);
    GetStaticCallbackList().RunDestroy();
    std::filesystem::remove_all(scratch);
    benchmark::Shutdown();
    return 0;
}
