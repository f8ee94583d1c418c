// One camera frame of 500 lit cubes under 64 point lights into a 256 x 256 target on the software
// rasteriser (two rasteriser threads), drawn deferred (the G-buffer, each light's volume into the light
// buffer, the final pass) and forward with every light per pixel (each cube's base pass and one additive
// pass per light that reaches it), with the sample bundle's lit and deferred shading shaders. The frame
// ends with a read-back, so the rasteriser's work is in the time. Goal: the deferred frame at most 0.7x
// the forward one. Each frame also runs into a 64 x 64 target (a sixteenth of the pixels, the same draws),
// which shows how much of each frame is the rasteriser's pixel work and how much the draws' own cost; the
// process CPU time counts the rasteriser's threads too, which wall time on a loaded machine hides. The
// counters estimate the pixels each frame's light work covers at 256 x 256: "lightPixels" the 64 light
// spheres' screen discs (each drawn twice deferred, its stencil mark and its light), "addPixels" the
// screen discs of the cubes each light reaches (one additive pass each, forward).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/math/Quaternion.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceInternal.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/renderloops/tests/SampleShaderSupport.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"

namespace
{
constexpr int32_t kPixels = 256;
constexpr int32_t kSmallPixels = 64;
constexpr int32_t kColumns = 25;
constexpr int32_t kRows = 20; // 500 cubes
constexpr int32_t kLights = 64;

struct World
{
    std::vector<Object*> objects; // destroyed in reverse order
    Shader* lit = nullptr;
    Shader* deferred = nullptr;
    Shader* stencil = nullptr;
    Shader* blit = nullptr;
    RenderTexture* target = nullptr;
    RenderTexture* smallTarget = nullptr;
    Camera* camera = nullptr;
    std::vector<Vector3f> cubeCentres;
    std::vector<Vector3f> lightCentres;
    float lightRange = 2.5f;
    bool ready = false;

    GameObject* Make(const char* name, std::initializer_list<const char*> components)
    {
        std::vector<const char*> names(components);
        names.push_back(nullptr);
        GameObject* object = CreateGameObject(name, names.data());
        objects.push_back(object);
        return object;
    }

    void Build()
    {
        lit = sample_shaders::Bake(sample_shaders::SampleShader::LitDiffuse);
        deferred = sample_shaders::Bake(sample_shaders::SampleShader::DeferredShading);
        stencil = sample_shaders::Bake(sample_shaders::SampleShader::StencilWrite);
        blit = sample_shaders::Bake(sample_shaders::SampleShader::BlitCopy);
        if (lit == nullptr || deferred == nullptr || stencil == nullptr || blit == nullptr ||
            !sample_shaders::InstallLightShapeMeshes())
            return;
        if (!GetGraphicsCaps().hasDeferredShading)
            return;
        // The lights' volume marks and the copies are found by name, as the bundle names them.
        GetScriptMapperPtr()->AddShader(PPtr<Shader>(stencil), "Hidden/Internal-StencilWrite");
        GetScriptMapperPtr()->AddShader(PPtr<Shader>(blit), "Hidden/BlitCopy");
        GraphicsSettings& graphics = *GetGraphicsSettingsPtr();
        graphics.GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader.ref = PPtr<Object>(deferred);
        // Every light per pixel and no shadows, so the forward frame lights what the deferred one lights.
        QualitySettings& quality = *GetQualitySettingsPtr();
        QualitySetting& level = quality.GetLevels()[(size_t)quality.GetCurrentIndex()];
        level.pixelLightCount = kLights;
        level.shadows = 0;

        target = CreateObjectOfClass<RenderTexture>();
        target->SetWidth(kPixels);
        target->SetHeight(kPixels);
        smallTarget = CreateObjectOfClass<RenderTexture>();
        smallTarget->SetWidth(kSmallPixels);
        smallTarget->SetHeight(kSmallPixels);
        if (!target->Create() || !smallTarget->Create())
            return;
        GameObject* host = Make("Bench Camera", {"Transform", "Camera"});
        host->GetTransform()->SetPosition(Vector3f(0, 11, -13));
        host->GetTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 42.0f * kDeg2Rad));
        camera = host->QueryComponent<Camera>();
        camera->SetFieldOfView(60.0f);
        camera->SetAspect(1.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.02f, 0.02f, 0.05f, 1.0f));
        camera->SetTargetTextureID(target->GetInstanceID());

        Mesh* cube = CreateObjectOfClass<Mesh>();
        objects.push_back(cube);
        if (!BuildBuiltinMesh("Cube.fbx", *cube))
            return;
        std::mt19937 random(85);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        Material* materials[4];
        for (Material*& material : materials)
        {
            material = Material::CreateMaterial(lit, 0);
            objects.push_back(material);
            const float color[4] = {0.4f + 0.6f * unit(random), 0.4f + 0.6f * unit(random),
                                    0.4f + 0.6f * unit(random), 1.0f};
            material->SetColor(FastPropertyName("_Color"), color);
        }
        for (int32_t row = 0; row < kRows; ++row)
            for (int32_t column = 0; column < kColumns; ++column)
            {
                GameObject* object = Make("Cube", {"Transform", "MeshFilter", "MeshRenderer"});
                const Vector3f centre((column - (kColumns - 1) * 0.5f) * 0.9f, 0.35f,
                                      (row - (kRows - 1) * 0.5f) * 0.9f);
                cubeCentres.push_back(centre);
                object->GetTransform()->SetPosition(centre);
                object->GetTransform()->SetLocalScale(Vector3f(0.7f, 0.7f, 0.7f));
                object->GetTransform()->SetLocalRotation(
                    AxisAngleToQuaternion(Vector3f(0, 1, 0), 90.0f * unit(random) * kDeg2Rad));
                object->QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
                MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(materials[(row * kColumns + column) % 4]->GetInstanceID(), 0);
            }
        for (int32_t i = 0; i < kLights; ++i)
        {
            GameObject* object = Make("Point Light", {"Transform", "Light"});
            const Vector3f centre((unit(random) - 0.5f) * kColumns * 0.9f, 1.0f,
                                  (unit(random) - 0.5f) * kRows * 0.9f);
            lightCentres.push_back(centre);
            object->GetTransform()->SetPosition(centre);
            Light* light = object->QueryComponent<Light>();
            light->SetType(kLightPoint);
            light->SetColor(ColorRGBAf(0.3f + 0.7f * unit(random), 0.3f + 0.7f * unit(random),
                                       0.3f + 0.7f * unit(random), 1.0f));
            light->SetIntensity(1.5f);
            light->SetRange(lightRange);
            light->SetRenderMode(1); // important: per pixel in the forward frame
        }
        ready = true;
    }

    // The screen disc of a sphere at 256 x 256, in pixels: its radius over its depth from the camera,
    // scaled by the focal length in pixels, clipped to nothing more than the target.
    double DiscPixels(const Vector3f& centre, float radius)
    {
        const Vector3f eye = camera->GetWorldToCameraMatrix().MultiplyPoint3(centre);
        const float depth = std::max(std::fabs(eye.z), 0.3f);
        const float focal = kPixels * 0.5f / std::tan(30.0f * kDeg2Rad);
        const double r = radius * focal / depth;
        return std::min(3.14159265 * r * r, double(kPixels) * kPixels);
    }

    // The estimates the counters report (see the top of the file).
    void CoverageEstimates(double& lightPixels, double& addPixels)
    {
        lightPixels = addPixels = 0;
        const float cubeRadius = 0.35f * std::sqrt(3.0f);
        for (const Vector3f& light : lightCentres)
        {
            lightPixels += DiscPixels(light, lightRange);
            for (const Vector3f& cube : cubeCentres)
                if (Magnitude(cube - light) < lightRange + cubeRadius)
                    addPixels += DiscPixels(cube, cubeRadius);
        }
    }

    // One frame, then a one-pixel read-back, which waits for the rasteriser.
    void Frame(RenderTexture* into)
    {
        PlayerLoop();
        RenderTexture::SetActive(into);
        uint8_t pixel[4];
        GetGfxDevice().ReadbackImage(0, 0, 1, 1, pixel);
        RenderTexture::SetActive(nullptr);
    }

    void Destroy()
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            DestroyObject(*it);
        objects.clear();
        if (GetGraphicsSettingsPtr() != nullptr)
            GetGraphicsSettingsPtr()->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader.ref =
                PPtr<Object>();
        for (Object* object :
             {static_cast<Object*>(target), static_cast<Object*>(smallTarget), static_cast<Object*>(lit),
              static_cast<Object*>(deferred), static_cast<Object*>(stencil), static_cast<Object*>(blit)})
            if (object != nullptr)
                DestroyObject(object);
    }
};

World* g_World = nullptr;

// The benchmark's argument is the target's width and height.
void RunFrames(benchmark::State& state, int32_t path)
{
    if (g_World == nullptr || !g_World->ready)
    {
        state.SkipWithError(
            "the lit scene could not be built (deferred shading or the sample shaders missing)");
        return;
    }
    RenderTexture* into = state.range(0) == kSmallPixels ? g_World->smallTarget : g_World->target;
    g_World->camera->SetRenderingPath(path);
    g_World->camera->SetTargetTextureID(into->GetInstanceID());
    g_World->Frame(into); // the rasteriser compiles this path's programs on their first draws
    const GfxDrawCounters before = GetGfxDevice().GetFrameStats().GetDrawCounters();
    int64_t frames = 0;
    for (auto _ : state)
    {
        g_World->Frame(into);
        ++frames;
    }
    const GfxDrawCounters after = GetGfxDevice().GetFrameStats().GetDrawCounters();
    if (frames > 0)
        state.counters["draws"] = (double)(after.calls - before.calls) / (double)frames;
    double lightPixels = 0, addPixels = 0;
    g_World->CoverageEstimates(lightPixels, addPixels);
    state.counters["lightPixels"] = lightPixels;
    state.counters["addPixels"] = addPixels;
}

void BM_DeferredFrame(benchmark::State& state) { RunFrames(state, 3); }
void BM_ForwardPixelLitFrame(benchmark::State& state) { RunFrames(state, 1); }
BENCHMARK(BM_DeferredFrame)->Arg(kPixels)->Arg(kSmallPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ForwardPixelLitFrame)
    ->Arg(kPixels)
    ->Arg(kSmallPixels)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeferredFrame)
    ->Name("BM_DeferredFrameProcessCPU")
    ->Arg(kPixels)
    ->Arg(kSmallPixels)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_ForwardPixelLitFrame)
    ->Name("BM_ForwardPixelLitFrameProcessCPU")
    ->Arg(kPixels)
    ->Arg(kSmallPixels)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string scratch;
    std::string data;
    if (!forward_frame::MakeGlesPlayerScratch("torvo-deferred-bench", &scratch, &data))
        return 1;
    PreInitializeEngine();
    World world;
    if (forward_frame::StartPlayerOnGLES(data))
    {
        ResolveStaticVertexFormats();
        world.Build();
        g_World = &world;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_World = nullptr;
    world.Destroy();
    ReleaseSkyboxBuffers();
    PlayerStop(true);
    DestroyGfxDevice();
    forward_frame::RemoveGlesPlayerScratch(scratch);
    benchmark::Shutdown();
    return 0;
}
