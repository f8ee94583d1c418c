// A camera's culling: parameters from its matrices, the five renderer lists culled on the job
// workers, the visibility callbacks, the post-cull filtering into the "OnWillRenderObject" list and
// the per-type visible lists, and the messages and callbacks that follow. The renderer scene stays
// locked from the filling of the lists until the culling result has built its render nodes (or dies
// unrendered), so a renderer disabled by a message or callback is removed after the camera.
#include <algorithm>
#include <cmath>
#include <new>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/Camera.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderTags.h"
#include "engine/camera/IntermediateRenderer.h"
#include "engine/camera/CullingGroup.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/LODGroupManager.h"
#include "engine/camera/LightSetup.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RendererScene.h"
#include "engine/camera/SceneCulling.h"
#include "engine/camera/ShadowCulling.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"

// What one culling list yields after filtering. Each list's job writes only its own instance, so
// the workers append without a lock and MergePostCull joins the results afterwards.
struct PostCullListOutput
{
    dynamic_array<BaseRenderer*> willRender{kMemTempJobAlloc};
    dynamic_array<BaseRenderer*> perType[kRendererTypesWithCallbacks];
};

// Shared state of the post-cull jobs. The CameraCullingData owns it and deletes it only after
// syncing both fences, since the workers hold a raw pointer to it.
struct PostCullJobs
{
    CameraCullingData* data = nullptr;
    // Filled before the jobs are scheduled and only read by them, so the workers never touch the
    // callback arrays themselves.
    bool typeHasCallbacks[kRendererTypesWithCallbacks] = {};
    PostCullListOutput lists[kCullListCount];
};

namespace
{
// One job per list: its visible entries in chunks of at least 500, keeping the renderers that want
// "OnWillRenderObject" and those of a type with visible-renderer callbacks.
void PostCullListJob(void* userData, unsigned listIndex)
{
    PostCullJobs& jobs = *static_cast<PostCullJobs*>(userData);
    const CameraCullingData& data = *jobs.data;
    const RendererCullList& list = data.parameters.lists[listIndex];
    const VisibleIndexList& visible = data.visible[listIndex];
    PostCullListOutput& out = jobs.lists[listIndex];
    if (list.nodes == nullptr || visible.count == 0)
        return;
    // The chunks are walked one after another inside this job, so the output keeps the order of
    // the visible indices.
    JobRange chunks[kMaxJobRanges];
    const int32_t chunkCount = CalculateJobChunks(chunks, visible.count, kMinimumEntriesPerPostCullJob);
    for (int32_t c = 0; c < chunkCount; ++c)
    {
        for (int32_t i = chunks[c].start; i < chunks[c].start + chunks[c].count; ++i)
        {
            // Indices count from the start of this list, not of the scene: with 200 static nodes,
            // index 5 of the dynamic list is scene node 205.
            const SceneNode& node = list.nodes[visible.indices[i]];
            if (node.renderer == nullptr)
                continue;
            if (node.needsWillRenderMessage != 0)
                out.willRender.push_back(node.renderer);
            // The range check must come first, as the type indexes both the flags and the output
            // arrays. A renderer may land in both outputs, since the two tests are independent.
            const uint32_t type = node.renderer->GetRendererType();
            if (type < (uint32_t)kRendererTypesWithCallbacks && jobs.typeHasCallbacks[type])
                out.perType[type].push_back(node.renderer);
        }
    }
}

// Merges the lists' results in list order.
void MergePostCull(void* userData)
{
    // Runs as the final step of the scheduled job set, once the list jobs are through, so it can
    // append to the shared arrays without a lock.
    PostCullJobs& jobs = *static_cast<PostCullJobs*>(userData);
    CameraCullingData& data = *jobs.data;
    for (int32_t n = 0; n < kCullListCount; ++n)
    {
        PostCullListOutput& out = jobs.lists[n];
        for (BaseRenderer* renderer : out.willRender)
        {
            data.willRenderRenderers.push_back(renderer);
            // Messages are sent by instance ID, so only component renderers with a nonzero ID get
            // an entry there; others appear in the renderer list alone.
            if (renderer->GetRendererType() <= kRendererLastComponentType &&
                renderer->GetRendererInstanceID() != 0)
                data.willRenderIDs.push_back(renderer->GetRendererInstanceID());
        }
        for (int32_t t = 0; t < kRendererTypesWithCallbacks; ++t)
            for (BaseRenderer* renderer : out.perType[t])
                data.perTypeVisible[t].push_back(renderer);
    }
}

} // namespace

CameraCullingData::CameraCullingData() {}

// The order matters: the jobs write into this object and into postCullJobs, so both fences are
// synced before anything is freed. The scene and light locks that CustomCull took are given back
// here if they are still held.
CameraCullingData::~CameraCullingData()
{
    sceneCullingFence.Sync();
    postCullFence.Sync();
    FreeSceneCullingJobs(*this);
    FreeShadowedLights(*this);
    delete postCullJobs;
    postCullJobs = nullptr;
    if (sharedScene != nullptr)
    {
        // The light list job works on the shared scene's nodes and lights, so it has to finish
        // before this reference is dropped.
        sharedScene->m_LightLists.fence.Sync();
        sharedScene->Release();
        sharedScene = nullptr;
    }
    ReleaseSceneLock();
    if (holdsLightLock)
    {
        holdsLightLock = false;
        if (LightManager* lights = GetLightManagerPtr())
            lights->EndCulling();
    }
    // Frees the index buffers with the same memory label CustomCull allocated them with, then
    // resets each entry so no stale pointer or count remains.
    for (VisibleIndexList& list : visible)
    {
        if (list.indices != nullptr)
            TORVO_FREE(kMemTempJobAlloc, list.indices);
        list = VisibleIndexList();
    }
}

// May be called repeatedly: the flag lets only the first call after a Lock reach Unlock.
// GetSharedRendererScene normally gets here first, and the destructor covers results that were
// never rendered.
void CameraCullingData::ReleaseSceneLock()
{
    if (!holdsSceneLock)
        return;
    holdsSceneLock = false;
    // The caster jobs read the scene's nodes.
    for (int32_t i = 0; i < shadowedLightCount; ++i)
        shadowedLights[i].fence.Sync();
    if (RendererScene* scene = GetRendererScenePtr())
        scene->Unlock();
}

// Builds the shared scene on the first call and returns the same one afterwards. This object keeps
// its reference until its destructor, so the returned pointer is borrowed. When the cull was
// turned away, no node queue is built and the node list stays empty.
SharedRendererScene* CameraCullingData::GetSharedRendererScene()
{
    if (sharedScene == nullptr)
    {
        void* memory = TORVO_MALLOC(kMemTempJobAlloc, sizeof(SharedRendererScene));
        sharedScene = new (memory) SharedRendererScene();
        if (culled)
            BuildRenderNodeQueue(*this, kBuildAddProjectors | 2u, sharedScene->m_Nodes);
        sharedScene->m_Lights = activeLights;
        // Has to follow the queue build, because the job is given the node pointer and count as
        // they stand at this moment.
        StartPerRendererLightLists(parameters.renderingPath, sharedScene->m_Nodes.GetNodes(),
                                   static_cast<int32_t>(sharedScene->m_Nodes.size()), sharedScene->m_Lights,
                                   GetLightListFlags(GetLightmapSettingsPtr()), sharedScene->m_LightLists);
    }
    // The nodes are built: scene changes no longer reach lists in use.
    ReleaseSceneLock();
    return sharedScene;
}

// Rejects cameras whose viewport or projection is degenerate, before CustomCull sends any callback
// or takes any lock.
bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 0.00001f || v.height <= 0.00001f)
        return false;
    // The normalized rectangle must overlap the 0 to 1 square. With x -0.5, a width of 0.5 ends
    // exactly at 0 and is rejected, while 0.6 leaves a strip of 0.1 and passes.
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // A perspective projection needs its near plane in front of the eye; an orthographic one may
    // start at or behind the camera.
    if (!m_Orthographic && m_NearClip <= 0.0f)
        return false;
    // Compares the magnitude, so a negative size or angle passes and only values next to zero,
    // which would collapse the projection, fail.
    if (std::fabs(m_Orthographic ? m_OrthographicSize : m_FieldOfView) < 0.000001f)
        return false;
    return true;
}

// The ordinary cull: the request names no replacement shader, so the camera's own one applies if
// set, and an inactive or disabled camera yields no result.
void Camera::Cull(CameraCullingData& data, bool stereo)
{
    CullingRequest request;
    request.camera = this;
    request.flags =
        kCullLightsAndShadows | (m_OcclusionCulling ? kCullUseOcclusion : 0u) | (stereo ? kCullStereo : 0u);
    CustomCull(request, data);
}

// Stores just the ID and the tag text. CustomCull resolves them at each cull, so an ID that no
// longer leads to a shader simply means no replacement.
void Camera::SetReplacementShader(int32_t shaderInstanceID, const std::string& tag)
{
    m_ReplacementShader = shaderInstanceID;
    m_ReplacementTag = tag;
}

// Culls even if the camera is disabled or its game object inactive, and never in stereo. A null
// replacement falls back on the camera's own replacement shader in CustomCull.
void Camera::CullWithReplacement(CameraCullingData& data, Shader* replacement, int32_t tagID)
{
    CullingRequest request;
    request.camera = this;
    request.replacementShader = replacement;
    request.replacementTag = tagID;
    request.flags =
        kCullEvenWhenDisabled | kCullLightsAndShadows | (m_OcclusionCulling ? kCullUseOcclusion : 0u);
    CustomCull(request, data);
}

// Fills the view-dependent part of the parameters: frustum planes, level of detail inputs and
// per-layer far distances. CustomCull adds the request flags, lists and level of detail results
// afterwards.
void Camera::CalculateCullingParameters(CullingParameters& parameters)
{
    parameters.cullingMatrix = GetCullingMatrix();
    parameters.cameraPosition = GetPosition();
    ExtractProjectionPlanes(parameters.cullingMatrix, parameters.planes);
    parameters.planeCount = 6;
    float base;
    if (m_ImplicitWorldToCamera)
    {
        // The camera looks along -f, and points inside have a positive distance to both planes.
        // With the camera at the origin, f = (0, 0, 1), near 0.3 and far 100, a point at z = -10
        // lies 9.7 inside the near plane and 90 inside the far plane.
        Vector3f f = GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(f);
        // A collapsed axis becomes a zero normal instead of a division by zero.
        f = length > 0.00001f ? f / length : Vector3f(0, 0, 0);
        const Vector3f& p = parameters.cameraPosition;
        parameters.planes[4] = Plane(-f, Dot(p, f) - m_NearClip);
        parameters.planes[5] = Plane(f, -Dot(p, f) + m_FarClip);
        // The far plane's offset without the far clip, so that base plus a distance is the offset
        // of a parallel plane at that distance. The other branch gets the same value by
        // subtracting the far clip from the extracted plane.
        base = -Dot(p, f);
    }
    else
        base = parameters.planes[5].d - m_FarClip;
    parameters.farPlaneNormal = parameters.planes[5].normal;
    parameters.lodPosition = parameters.cameraPosition;
    parameters.lodFieldOfView = m_FieldOfView;
    parameters.lodOrthoSize = m_OrthographicSize;
    parameters.lodPixelHeight = static_cast<int32_t>(GetPixelRect().height);
    parameters.orthographic = m_Orthographic;
    parameters.cullingMask = m_CullingMask;
    if (m_LayerCullSpherical)
    {
        // Spherical mode takes the raw distances, zeros included, because they are radii and not
        // plane offsets.
        std::copy(m_LayerCullDistances, m_LayerCullDistances + 32, parameters.layerFarDistances);
        parameters.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // Here 0 means the layer uses the camera's far clip. With base -5 and far clip 1000, a
        // layer distance of 50 gives an offset of 45 and a distance of 0 gives 995.
        for (int i = 0; i < 32; ++i)
            parameters.layerFarDistances[i] =
                base + (m_LayerCullDistances[i] == 0.0f ? m_FarClip : m_LayerCullDistances[i]);
        parameters.layerCullMode = kLayerCullPlanar;
    }
}

// Runs a whole cull on the calling thread, with workers for the lists, and returns with visibility
// final and callbacks delivered. Every early return leaves data untouched. Pass a fresh data each
// time, since index buffers and job state are assigned without releasing earlier ones; it keeps
// the light and scene locks after the return.
void Camera::CustomCull(const CullingRequest& request, CameraCullingData& data)
{
    if (m_IsCulling)
    {
        ReportLogEntry("Recursive culling with the same camera is not possible.", __LINE__, kLogModeError,
                       GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    // From the pre-cull callbacks on the camera is culling: a script that destroys it meanwhile has the
    // destroy wait for the end of the frame.
    m_IsCulling = true;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        MessageData none;
        gameObject->SendMessage(kOnPreCull, none);
    }
    if (auto preCull = GetCameraScriptCallbacks().preCull)
        preCull(*this);
    // Evaluated after the pre-cull message and callback, as either may have switched the camera or
    // its game object on or off.
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
    if (!active && (request.flags & kCullEvenWhenDisabled) == 0)
    {
        // This exit must clear the flag too, or every later cull of the camera would be refused as
        // recursive.
        m_IsCulling = false;
        return;
    }
    data.camera = this;
    // Lights enabled or disabled from here on (by a visibility callback or message) join or leave the
    // light list once this result is done with, after the camera's render.
    if (LightManager* lights = GetLightManagerPtr())
    {
        lights->BeginCulling();
        // Pairs with the EndCulling call in the destructor of data, so the light list stays frozen
        // as long as the result lives.
        data.holdsLightLock = true;
    }

    // Prepare: no occlusion module exists, so occlusion culling never runs.
    data.activeLights.Clear();
    CullingParameters& parameters = data.parameters;
    CalculateCullingParameters(parameters);
    parameters.cullLights = (request.flags & kCullLightsAndShadows) != 0;
    parameters.stereo = (request.flags & kCullStereo) != 0;
    parameters.renderingPath = CalculateRenderingPath();
    parameters.cameraType = m_CameraType;
    parameters.passThrough[0] = request.passThrough[0];
    parameters.passThrough[1] = request.passThrough[1];

    // The culling groups, with their events to scripts, before the renderer scene is locked: a script
    // callback may add or remove renderers.
    CullCullingGroups(GetCullingGroupManagerPtr(), parameters, GetInstanceID(),
                      (request.flags & kCullUseOcclusion) != 0, JobFence());

    // Pending registrations and stale bounds, then the lists, with the scene locked from here until
    // the render nodes are built.
    FlushPendingRendererSceneUpdates(false);
    RendererScene& scene = GetRendererScene();
    scene.UpdateDirtyBounds();
    scene.Lock();
    data.holdsSceneLock = true;
    const int32_t staticCount = scene.GetStaticNodeCount();
    const int32_t nodeCount = scene.GetNodeCount();
    // Static nodes fill the front of the scene arrays and dynamic ones the rest. With 300 nodes of
    // which 200 are static, the dynamic list starts at 200 and holds 100. Bounds and nodes are
    // shifted alike, so one index fits both.
    parameters.lists[kCullListStatic] = {scene.GetBounds(), scene.GetNodes(), staticCount};
    parameters.lists[kCullListDynamic] = {scene.GetBounds() + staticCount, scene.GetNodes() + staticCount,
                                          nodeCount - staticCount};
    parameters.lists[kCullListGlobalIntermediate] = GetGlobalIntermediateRenderers().GetCullList();
    // A camera without intermediate renderers of its own gets an empty list, which the later steps
    // skip by its null nodes or zero count.
    parameters.lists[kCullListCameraIntermediate] =
        m_IntermediateRenderers != nullptr ? m_IntermediateRenderers->GetCullList() : RendererCullList();
    parameters.lists[kCullListModule] = RendererCullList();
    for (int32_t n = 0; n < kCullListCount; ++n)
    {
        VisibleIndexList& list = data.visible[n];
        list.count = 0;
        // Sized for the case that every entry is visible, so the output never has to grow while
        // workers fill it. An empty list keeps a null buffer.
        list.capacity = parameters.lists[n].count;
        list.indices = list.capacity > 0 ? static_cast<int32_t*>(TORVO_MALLOC(
                                               kMemTempJobAlloc, sizeof(int32_t) * (size_t)list.capacity))
                                         : nullptr;
    }

    // Level of detail.
    LODGroupManager& lods = GetLODGroupManager();
    // Read once, so all data sets are evaluated for the same moment.
    const double now = GetLODRealTime();
    data.lodResults.resize_initialized(lods.GetDataSetCount());
    for (int32_t set = 0; set < lods.GetDataSetCount(); ++set)
        data.lodResults[set] = lods.GetDataSet(set)->GetCameraResult(GetInstanceID(), parameters, now);
    // Points into the array held by data, which therefore must not be resized while culling jobs
    // use the parameters.
    parameters.lodResults = data.lodResults.data();
    parameters.lodResultCount = static_cast<int32_t>(data.lodResults.size());

    data.replacementShader = request.replacementShader;
    data.replacementTag = request.replacementTag;
    // A shader given by the request wins together with its tag; the camera's own is considered
    // only without one. An empty tag name is passed on as -1 instead of being looked up.
    if (data.replacementShader == nullptr)
        if (Shader* own = dynamic_instanceID_cast<Shader>(DereferencePPtr(m_ReplacementShader)))
        {
            data.replacementShader = own;
            data.replacementTag = m_ReplacementTag.empty() ? -1 : Tintwork::GetShaderTagID(m_ReplacementTag);
        }

    // The culling run.
    ScheduleSceneCullingJobs(data.sceneCullingFence, data, parameters);
    data.postCullJobs = new PostCullJobs();
    data.postCullJobs->data = &data;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (int32_t t = 0; t < kRendererTypesWithCallbacks; ++t)
        data.postCullJobs->typeHasCallbacks[t] = !callbacks.rendererVisible[t].IsEmpty();
    // One job index per culling list. It depends on the scene culling fence because the jobs read
    // the visible indices and counts which that run produces.
    ScheduleJobForEachDepends(data.postCullFence, &PostCullListJob, data.postCullJobs, kCullListCount,
                              data.sceneCullingFence, &MergePostCull);
    // Lights, after the renderer culling jobs.
    if (parameters.cullLights)
    {
        ShadowCullData& view = data.shadowCullData;
        PrepareShadowCullData(*this, parameters, data.replacementShader, data.replacementTag, view);
        // The active lights are set up before the shadow casters are culled, because
        // CullShadowCasters gets them through data.
        SetupActiveLights(parameters.planes, parameters.planeCount, view, data.sceneCullingFence,
                          data.activeLights);
        CullShadowCasters(data, parameters);
    }
    // The visible lists are complete only after this wait. The post-cull jobs may still be reading
    // them while the afterCulling callbacks run, so those callbacks must not change them.
    WaitForFence(data.sceneCullingFence);
    data.sceneCullingFence.Clear();
    callbacks.afterCulling.Invoke(data.visible, parameters.lists);
    // The merge has to be finished before the ID and per-type lists are read below.
    WaitForFence(data.postCullFence);
    data.postCullFence.Clear();

    // By instance ID: a receiver may destroy another renderer of the list.
    for (int32_t id : data.willRenderIDs)
    {
        if (Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(Object::IDToPointer(id)))
        {
            MessageData none;
            component->SendMessage(kOnWillRenderObject, none);
        }
    }
    for (int32_t t = 0; t < kRendererTypesWithCallbacks; ++t)
    {
        // Each type with visible renderers gets a single call with its whole list. The lists were
        // filtered by the callbacks present at scheduling, so one registered for a previously
        // empty type by a message above is not called for this cull.
        const dynamic_array<BaseRenderer*>& list = data.perTypeVisible[t];
        if (!list.empty())
            callbacks.rendererVisible[t].Invoke(list.data(), static_cast<int32_t>(list.size()), this,
                                                GetWorldToCameraMatrix());
    }
    // Copied after the messages and callbacks, so probe changes they make are still part of this
    // result.
    if (const ReflectionProbes* probes = GetReflectionProbesPtr())
        CopyReflectionProbeCullingData(data.reflectionProbes, probes->GetCullingData());
    // Lets GetSharedRendererScene build the node queue; until this is set it would produce a scene
    // without nodes.
    data.culled = true;
    // Cleared only after the last callback, so a script that tries to cull this camera from one of
    // them gets the recursion error.
    m_IsCulling = false;
}

