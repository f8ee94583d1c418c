#pragma once
// The records of one camera's culling: the parameters the culling jobs read, the five renderer lists
// and their visible-index lists, the level-of-detail results, and the culling data that lives from the
// culling to the end of the camera's render.
#include <cstdint>

#include "engine/camera/ActiveLights.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Plane.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"

class BaseRenderer;
class Camera;
class Shader;
class SharedRendererScene;
struct SceneNode;
struct SceneCullingJobs;
struct PostCullJobs;

enum CullListIndex : int32_t
{
    kCullListStatic = 0,
    kCullListDynamic = 1,
    kCullListGlobalIntermediate = 2,
    kCullListCameraIntermediate = 3,
    kCullListModule = 4,
    kCullListCount = 5,
};

struct RendererCullList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
};

struct VisibleIndexList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// One level-of-detail data set's result for a camera: the current mask and fade of each group.
struct LODResult
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    int32_t count = 0;
};

enum CullingRequestFlags : uint32_t
{
    kCullEvenWhenDisabled = 1,
    kCullUseOcclusion = 2,
    kCullLightsAndShadows = 4,
    kCullStereo = 8,
};

struct CullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    uint32_t flags = 0;
    uint32_t passThrough[2] = {0, 0};
};

enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

// The camera's six frustum planes, or up to ten shadow caster culling planes of a light.
constexpr int32_t kMaxCullingPlanes = 10;

struct CullingParameters
{
    bool orthographic = false;
    Vector3f lodPosition = Vector3f(0, 0, 0);
    float lodFieldOfView = 60.0f;
    float lodOrthoSize = 5.0f;
    int32_t lodPixelHeight = 0;
    Plane planes[kMaxCullingPlanes];
    int32_t planeCount = 6;
    uint32_t cullingMask = 0xFFFFFFFFu;
    float layerFarDistances[32] = {};
    int32_t layerCullMode = kLayerCullPlanar;
    Vector3f farPlaneNormal = Vector3f(0, 0, 1);
    // A directional light's caster culling looks along the negated light direction.
    Vector3f cullingViewDirection = Vector3f(0, 0, 1);
    Matrix4x4f cullingMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    RendererCullList lists[kCullListCount];
    const LODResult* lodResults = nullptr;
    int32_t lodResultCount = 0;
    bool valid = true;
    bool cullLights = false;
    bool stereo = false;
    int32_t renderingPath = 1;
    int32_t cameraType = 1;
    uint32_t passThrough[2] = {0, 0};
    // Optional: may shorten a range's index list (nodes, bounds, indices, count in/out, user data).
    void (*customCull)(const SceneNode* nodes, const AABB* bounds, int32_t* indices, int32_t& count,
                       void* userData) = nullptr;
    void* customCullUserData = nullptr;
};

constexpr int32_t kRendererTypesWithCallbacks = 10;

struct ShadowCasterJobs;

// A light that renders a shadow map in this cull: its casters per renderer list, complete once the
// fence is waited on.
struct ShadowedLight
{
    int32_t activeLightIndex = -1;
    VisibleIndexList casters[kCullListCount];
    JobFence fence;
    CullingParameters parameters;
    ShadowCasterJobs* jobs = nullptr;
};

class CameraCullingData
{
public:
    CameraCullingData();
    // Waits for every fence, releases the shared renderer scene, unlocks the renderer scene when the
    // culling result dies unrendered, and frees the index arrays.
    ~CameraCullingData();
    CameraCullingData(const CameraCullingData&) = delete;
    CameraCullingData& operator=(const CameraCullingData&) = delete;

    // Built on the first request; the renderer scene stays locked from culling until then.
    SharedRendererScene* GetSharedRendererScene();
    void ReleaseSceneLock();

    JobFence sceneCullingFence;
    VisibleIndexList visible[kCullListCount];
    JobFence postCullFence;
    dynamic_array<BaseRenderer*> willRenderRenderers{kMemTempJobAlloc};
    dynamic_array<int32_t> willRenderIDs = dynamic_array<int32_t>(kMemTempJobAlloc);
    dynamic_array<BaseRenderer*> perTypeVisible[kRendererTypesWithCallbacks];
    ActiveLights activeLights;
    ShadowCullData shadowCullData;
    // One per shadowed light (an active light's shadowed-light index), capacity the active light count.
    ShadowedLight* shadowedLights = nullptr;
    int32_t shadowedLightCount = 0;
    // The reflection probes as culling found them: the render loops blend each node's probes from this
    // copy, so the manager's later rebuilds (a probe update finishing) do not change a frame being drawn.
    ReflectionProbeCullingData reflectionProbes;
    // True while this culling result keeps the light list's changes waiting (from culling until the
    // result dies after the render).
    bool holdsLightLock = false;
    CullingParameters parameters;
    dynamic_array<LODResult> lodResults{kMemTempJobAlloc};
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    Camera* camera = nullptr;
    bool culled = false;
    // True while this culling result holds a lock on the renderer scene.
    bool holdsSceneLock = false;
    SharedRendererScene* sharedScene = nullptr;
    // Job records, freed once their fences are done.
    SceneCullingJobs* sceneCullingJobs = nullptr;
    PostCullJobs* postCullJobs = nullptr;
};
