// What the camera-frame tests share: the player environment's shaders, the frame's objects, targets and
// stored-image comparison, the filter scene of the image-filter and GUI tests, the lit scene of the lit,
// shadow and deferred tests with the scopes that set its shadows, and the deferred paths' shader setting.
// The player starts once per process (CameraFrameSupport.cpp) on the OpenGL ES device (software
// rasteriser) into render-texture targets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/math/MathUtility.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "tools/imagediff/ImageDiff.h"

namespace camera_frames
{
using namespace forward_frame;

// The shaders the player environment bakes from the sample sources (null outside a test run).
extern Shader* s_InvertShader;
extern Shader* s_LitShader;
extern Shader* s_CollectorShader;
extern Shader* s_PrepassLightingShader;
extern Shader* s_DeferredShadingShader;

constexpr int32_t kSize = 256;

// Objects destroyed in reverse order of making.
struct FrameObjects
{
    std::vector<Object*> objects;
    std::vector<Object*> targets; // destroyed last
    ~FrameObjects()
    {
        for (Object* object : objects)
            DestroyObject(object);
        for (Object* object : targets)
            DestroyObject(object);
    }
};

RenderTexture* MakeTarget(FrameObjects& scene, int32_t size = kSize);

// The pixels of a target, top row first.
imagediff::Image Read(RenderTexture& target, int32_t size = kSize);

// The red channel at a world point of the orthographic camera of size 5 (it sees -5..5 on both axes).
int32_t Probe(const imagediff::Image& image, float x, float y);

void Compare(const imagediff::Image& image, const char* name, int32_t maxTolerance, double meanTolerance);

// The frame of most tests here: an orthographic camera of size 5 drawing into `target` over `background`
// (transparent black unless given).
Camera* MakeCameraOnTarget(FrameObjects& scene, RenderTexture& target, float depth = 0.0f,
                           const ColorRGBAf& background = ColorRGBAf(0, 0, 0, 0));

// An opaque vertex-colour shader whose second pass is its shadow caster.
extern const char* const kCasterText;

// Shows the camera depth texture as grey: each pixel reads its own texel.
extern const char* const kDepthViewText;

extern const char* const kDepthViewGlsl;

// Takes a camera's buffers off it when a test ends, also on a failed assertion, before the buffers die.
struct CameraBuffersGuard
{
    Camera* camera;
    ~CameraBuffersGuard() { camera->RemoveAllCommandBuffers(); }
};

extern std::vector<int32_t> s_Events;

void RecordEvent(int32_t eventID);

// What the filters of a test saw: one entry per call.
struct FilterCall
{
    Object* component = nullptr;
    RenderTexture* source = nullptr;
    Object* destination = nullptr;
    int32_t sourceFormat = -1;
    int32_t targetFormat = -1; // -1 for the screen or a target that is not a render texture
    bool sourceTaken = false;  // the source was a pool temporary at the call
    bool previousSourceTaken = false; // the previous call's source still was
};

extern std::vector<FilterCall> s_FilterCalls;

extern Material* s_InvertMaterial;

void Record(Object* component, Object* source, Object* destination);

void CopyFilter(Object* component, Object* source, Object* destination);

// A camera on a game object with extra components (MeshFilter, MeshRenderer) to carry filters, looking
// at an opaque red quad on the left and a half-transparent green one on the right, into a 64 x 64 target.
struct FilterScene
{
    FrameObjects objects;
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    GameObject* host = nullptr;

    FilterScene()
    {
        s_FilterCalls.clear();
        target = MakeTarget(objects, 64);
        const char* const names[] = {"Transform", "Camera", "MeshFilter", "MeshRenderer", nullptr};
        host = CreateGameObject("Filtered Camera", names);
        objects.objects.push_back(host);
        host->GetTransform()->SetPosition(Vector3f(0, 0, -10));
        camera = host->QueryComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        camera->SetAspect(1.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f));
        camera->SetTargetTextureID(target->GetInstanceID());
        s_InvertMaterial = Material::CreateMaterial(s_InvertShader, 0);
        objects.objects.push_back(s_InvertMaterial);
        const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 128};
        AddQuadRenderer(*MakeQuadMesh(2.0f, 2.0f, red, objects.objects), *MakeVertexColorMaterial(false, objects.objects),
                        Vector3f(-2.5f, 0.0f, 0.0f), false, 0, objects.objects);
        AddQuadRenderer(*MakeQuadMesh(2.0f, 2.0f, green, objects.objects), *MakeVertexColorMaterial(true, objects.objects),
                        Vector3f(2.5f, 0.0f, 0.0f), false, 0, objects.objects);
    }
    ~FilterScene()
    {
        camera->RemoveImageFilter(Component(2), &CopyFilter);
        s_InvertMaterial = nullptr;
    }
    Object* Component(int32_t index) const { return &host->GetComponentAtIndex(index); }
    ImageFilters& Filters() const { return *camera->GetRenderLoop()->m_ImageFilters; }
    imagediff::Image Frame()
    {
        PlayerLoop();
        return Read(*target, 64);
    }
};

int32_t Channel(const imagediff::Image& image, float x, float y, int32_t channel);

// A lit scene: a grey floor and two cubes under a dim directional light, an important warm point light
// near the floor (the additive pass) and four unimportant coloured point lights (vertex lights), seen by
// a perspective camera from above and in front, into a 128 x 128 target.
struct LitScene
{
    FrameObjects objects;
    RenderTexture* target = nullptr;
    Camera* camera = nullptr;
    Light* lamp = nullptr;
    static constexpr int32_t kPixels = 128;

    Material* MakeLit(float r, float g, float b)
    {
        Material* material = Material::CreateMaterial(s_LitShader, 0);
        objects.objects.push_back(material);
        const float color[4] = {r, g, b, 1};
        material->SetColor(FastPropertyName("_Color"), color);
        return material;
    }
    void AddMesh(const char* meshName, Material& material, const Vector3f& position, const Vector3f& scale,
                 float yaw)
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        objects.objects.push_back(mesh);
        ASSERT_TRUE(BuildBuiltinMesh(meshName, *mesh));
        const char* const names[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        GameObject* object = CreateGameObject(meshName, names);
        objects.objects.push_back(object);
        object->GetTransform()->SetPosition(position);
        object->GetTransform()->SetLocalScale(scale);
        object->GetTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), yaw * kDeg2Rad));
        object->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material.GetInstanceID(), 0);
    }
    Light* AddLight(LightType type, const Vector3f& position, const ColorRGBAf& color, float intensity,
                    float range, int32_t renderMode)
    {
        const char* const names[] = {"Transform", "Light", nullptr};
        GameObject* object = CreateGameObject("Light", names);
        objects.objects.push_back(object);
        object->GetTransform()->SetPosition(position);
        // Directional lights shine down and forward.
        object->GetTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 50.0f * kDeg2Rad));
        Light* light = object->QueryComponent<Light>();
        light->SetType(type);
        light->SetColor(color);
        light->SetIntensity(intensity);
        light->SetRange(range);
        light->SetRenderMode(renderMode);
        return light;
    }

    // The camera and target, and with `full` the floor, cubes and lights.
    explicit LitScene(bool full = true)
    {
        target = MakeTarget(objects, kPixels);
        const char* const names[] = {"Transform", "Camera", nullptr};
        GameObject* host = CreateGameObject("Lit Camera", names);
        objects.objects.push_back(host);
        host->GetTransform()->SetPosition(Vector3f(0, 3.5f, -7));
        host->GetTransform()->SetLocalRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 25.0f * kDeg2Rad));
        camera = host->QueryComponent<Camera>();
        camera->SetFieldOfView(50.0f);
        camera->SetAspect(1.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBAf(0.05f, 0.05f, 0.1f, 1.0f));
        camera->SetTargetTextureID(target->GetInstanceID());
        if (!full)
            return;

        AddMesh("Plane.fbx", *MakeLit(0.8f, 0.8f, 0.8f), Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0.0f);
        AddMesh("Cube.fbx", *MakeLit(0.9f, 0.3f, 0.2f), Vector3f(-1.5f, 0.5f, 0.5f), Vector3f(1, 1, 1), 30.0f);
        AddMesh("Cube.fbx", *MakeLit(0.2f, 0.4f, 0.9f), Vector3f(1.8f, 0.75f, 1.5f), Vector3f(1.5f, 1.5f, 1.5f),
                -20.0f);
        AddLight(kLightDirectional, Vector3f(0, 5, 0), ColorRGBAf(1, 1, 0.9f, 1), 0.5f, 10.0f, 0);
        lamp = AddLight(kLightPoint, Vector3f(0.5f, 0.6f, -1.5f), ColorRGBAf(1, 0.6f, 0.2f, 1), 2.0f, 3.0f, 1);
        const ColorRGBAf colors[4] = {{0.2f, 1, 0.2f, 1}, {0.2f, 0.3f, 1, 1}, {1, 0.2f, 0.8f, 1}, {1, 1, 0.2f, 1}};
        const Vector3f places[4] = {{-3.5f, 1, -1}, {3.5f, 1, -1}, {-2.5f, 1.5f, 3}, {2.5f, 1.5f, 3}};
        for (int32_t i = 0; i < 4; ++i)
            AddLight(kLightPoint, places[i], colors[i], 1.0f, 4.0f, 2);
    }
    struct Frame
    {
        imagediff::Image image;
        int32_t draws = 0;
        int32_t setPassCalls = 0;
    };
    Frame Render()
    {
        Frame frame;
        const GfxDrawCounters before = GetGfxDevice().GetFrameStats().GetDrawCounters();
        PlayerLoop();
        const GfxDrawCounters after = GetGfxDevice().GetFrameStats().GetDrawCounters();
        frame.draws = after.calls - before.calls;
        frame.setPassCalls = after.setPassCalls - before.setPassCalls;
        frame.image = Read(*target, kPixels);
        return frame;
    }
    // The pixel where a world point lands in the frame.
    const uint8_t* PixelAt(const imagediff::Image& image, const Vector3f& world)
    {
        const Vector3f p = camera->WorldToScreenPoint(world);
        const int32_t x = std::clamp((int32_t)p.x, 0, kPixels - 1);
        const int32_t y = std::clamp(kPixels - 1 - (int32_t)p.y, 0, kPixels - 1);
        return &image.rgba[((size_t)y * kPixels + (size_t)x) * 4];
    }
    // The red channel there.
    int32_t RedAt(const imagediff::Image& image, const Vector3f& world) { return *PixelAt(image, world); }
    // The average of the colour channels there.
    float LuminanceAt(const imagediff::Image& image, const Vector3f& world)
    {
        const uint8_t* p = PixelAt(image, world);
        return (p[0] + p[1] + p[2]) / 3.0f;
    }
};

// Puts the job system's worker count back when a test that changes it ends.
struct WorkerCountScope
{
    int32_t count;
    WorkerCountScope()
    {
        JobQueue* queue = GetJobQueue();
        count = queue != nullptr ? (int32_t)queue->GetWorkerCount() : 0;
    }
    ~WorkerCountScope() { UseWorkers(count); }
};

// The current quality level's shadow values for one test, put back when it ends.
struct QualityShadowScope
{
    QualitySetting saved;
    QualityShadowScope(int32_t shadows, float distance, int32_t cascades, int32_t projection)
    {
        QualitySettings& quality = *GetQualitySettingsPtr();
        QualitySetting& level = quality.GetLevels()[(size_t)quality.GetCurrentIndex()];
        saved = level;
        level.shadows = shadows;
        level.shadowDistance = distance;
        level.shadowCascades = cascades;
        level.shadowProjection = projection;
    }
    ~QualityShadowScope()
    {
        QualitySettings& quality = *GetQualitySettingsPtr();
        quality.GetLevels()[(size_t)quality.GetCurrentIndex()] = saved;
    }
};

// Every tier's cascaded shadow maps switch on, and the graphics settings' screen-space shadow shader
// set to the collector, for one test.
struct CascadedShadowScope
{
    bool savedTiers[3];
    ShaderObjectRef savedShader;
    CascadedShadowScope()
    {
        GraphicsSettings& graphics = *GetGraphicsSettingsPtr();
        for (int32_t tier = 0; tier < 3; ++tier)
        {
            savedTiers[tier] = graphics.GetTierSettings(tier).useCascadedShadowMaps;
            graphics.GetTierSettingsForEdit(tier).useCascadedShadowMaps = true;
        }
        BuiltinShaderSettings& screenSpace = graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        savedShader = screenSpace.m_Shader;
        screenSpace.m_Shader.ref = PPtr<Object>(s_CollectorShader);
    }
    ~CascadedShadowScope()
    {
        GraphicsSettings& graphics = *GetGraphicsSettingsPtr();
        for (int32_t tier = 0; tier < 3; ++tier)
            graphics.GetTierSettingsForEdit(tier).useCascadedShadowMaps = savedTiers[tier];
        graphics.GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = savedShader;
    }
};

// One of the graphics settings' built-in shaders for one test, the previous one back after it.
struct DeferredShaderSetting
{
    BuiltinShaderSettings& entry;
    ShaderObjectRef saved;
    DeferredShaderSetting(GraphicsSettings& graphics, Shader* shader, int32_t type = kBuiltinShaderDeferred)
        : entry(graphics.GetBuiltinShaderSettings(type)), saved(entry.m_Shader)
    {
        entry.m_Shader.ref = PPtr<Object>(shader);
    }
    ~DeferredShaderSetting() { entry.m_Shader = saved; }
};

// Two quads of `half` a side: a white one of `left` at x -2.5 and a green one of `right` at `rightX`.
struct QuadPair
{
    MeshRenderer* left;
    MeshRenderer* right;
};

QuadPair AddQuadPair(FrameObjects& scene, Material& left, Material& right, float half, float rightX);

} // namespace camera_frames
