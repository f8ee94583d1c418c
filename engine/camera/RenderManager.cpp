#include "engine/camera/RenderManager.h"

#include "engine/camera/HaloManager.h"

#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/IntermediateRenderer.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/RendererScene.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/Object.h"
#include "engine/interfaces/IParticleSystem.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoBehaviour.h"

namespace
{
RenderManager* g_RenderManager = nullptr;

Camera* Resolve(int32_t id)
{
    return id != 0 ? dynamic_instanceID_cast<Camera>(Object::IDToPointer(id)) : nullptr;
}

void EraseAll(std::vector<int32_t>& list, int32_t id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// The scripts' side of cameras: the list of behaviours with "OnRenderObject".
class ScriptCameraModule : public IScriptCameraModule
{
public:
    void AddImageFilter(Object* camera, MonoBehaviour& behaviour, RenderImageFilterFunction filter,
                        bool transformsToLDR, bool opaque) override
    {
        if (auto* target = dynamic_cast<Camera*>(camera))
            target->AddImageFilter(&behaviour, filter, transformsToLDR, opaque);
    }
    void RemoveImageFilter(Object* camera, MonoBehaviour& behaviour, RenderImageFilterFunction filter) override
    {
        if (auto* target = dynamic_cast<Camera*>(camera))
            target->RemoveImageFilter(&behaviour, filter);
    }
    BehaviourListNode& GetRenderObjectList() override { return g_RenderManager->GetRenderObjectBehaviours(); }
};
ScriptCameraModule g_ScriptCameraModule;

// Applies removals a pass deferred; the scene keeps them only while it is locked.
void ApplySceneRemovals()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ApplyPendingRemovals();
}
} // namespace

RenderManager* GetRenderManager()
{
    return g_RenderManager;
}

void RenderManager::Create()
{
    if (g_RenderManager != nullptr)
        return;
    g_RenderManager = new RenderManager();
    g_RenderManager->m_RenderObjectBehaviours.MakeSentinel();
    CreateRendererScene();
    CreateHaloManager();
    SetScriptCameraModule(&g_ScriptCameraModule);
}

void RenderManager::Destroy()
{
    if (GetScriptCameraModule() == &g_ScriptCameraModule)
        SetScriptCameraModule(nullptr);
    if (g_RenderManager != nullptr)
    {
        // The behaviours still linked keep their nodes; they only leave the list.
        BehaviourListNode& list = g_RenderManager->m_RenderObjectBehaviours;
        list.UnlinkAll();
        list.prev = list.next = nullptr;
    }
    delete g_RenderManager;
    g_RenderManager = nullptr;
    DestroyHaloManager();
    DestroyRendererScene();
}

void RenderManager::InvokeRenderObjectBehaviours()
{
    // The list moves onto a local head; each behaviour goes back into the manager's list before it is
    // called, so one that unlinks itself or another never breaks the walk and none is called twice.
    BehaviourListNode pending;
    pending.MakeSentinel();
    m_RenderObjectBehaviours.SpliceToEnd(pending);
    while (!pending.IsEmptySentinel())
    {
        BehaviourListNode* node = pending.next;
        node->Unlink();
        node->InsertBefore(m_RenderObjectBehaviours);
        if (auto* behaviour = dynamic_instanceID_cast<MonoBehaviour>(node->owner))
            behaviour->CallOnRenderObject();
    }
    pending.prev = pending.next = nullptr;
}

bool RenderManager::ContainsCamera(const Camera& camera) const
{
    const int32_t id = camera.GetInstanceID();
    return std::find(m_OnScreenCameras.begin(), m_OnScreenCameras.end(), id) != m_OnScreenCameras.end() ||
           std::find(m_OffScreenCameras.begin(), m_OffScreenCameras.end(), id) != m_OffScreenCameras.end();
}

void RenderManager::AddCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    if (m_InsideRenderPass)
    {
        EraseAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    m_OnScreenCameras.remove(id);
    m_OffScreenCameras.remove(id);
    std::list<int32_t>& list = camera.HasResolvableTargetTexture() ? m_OffScreenCameras : m_OnScreenCameras;
    const float depth = camera.GetDepth();
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        Camera* other = Resolve(*it);
        if (other != nullptr && other->GetDepth() > depth)
        {
            list.insert(it, id);
            return;
        }
    }
    list.push_back(id);
}

void RenderManager::RemoveCameraID(int32_t id)
{
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    if (m_InsideRenderPass)
        m_CamerasToRemove.push_back(id);
    else
    {
        m_OnScreenCameras.remove(id);
        m_OffScreenCameras.remove(id);
    }
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnScreenCameras.empty() ? 0 : m_OnScreenCameras.front();
}

void RenderManager::RemoveCamera(Camera& camera)
{
    RemoveCameraID(camera.GetInstanceID());
}

void RenderManager::ApplyPendingChanges()
{
    std::vector<int32_t> removals;
    removals.swap(m_CamerasToRemove);
    for (int32_t id : removals)
        RemoveCameraID(id);
    std::vector<int32_t> additions;
    additions.swap(m_CamerasToAdd);
    for (int32_t id : additions)
        if (Camera* camera = Resolve(id))
            AddCamera(*camera);
}

Camera* RenderManager::GetCurrentCamera() const
{
    return Resolve(m_CurrentCamera);
}

void RenderManager::CullAndRender(Camera& camera)
{
    CameraCullingData data;
    if (camera.GetEnabled())
        camera.Cull(data);
    if (camera.GetEnabled())
    {
        camera.UpdateVelocity();
        camera.Render(data, 4);
        camera.ClearIntermediateRenderers();
    }
    // Shaders whose programs failed during the draws fall back once, near the end of the player loop's
    // frame: every camera of the frame still draws them as they were.
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderPass = true;
    // The list is frozen during the pass: additions and removals wait in the pending lists.
    for (int32_t id : m_OffScreenCameras)
    {
        Camera* camera = Resolve(id);
        if (camera == nullptr)
        {
            m_CurrentCamera = 0;
            continue;
        }
        m_CurrentCamera = id;
        CullAndRender(*camera);
    }
    m_InsideRenderPass = false;
    ApplyPendingChanges();
    // Renderers removed during the pass leave the scene now, also when no on-screen camera follows.
    ApplySceneRemovals();
    // The reflection probes' culling data and due updates, after the off-screen cameras.
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->Update();
}

void RenderManager::RenderCameras(int32_t display)
{
    m_InsideRenderPass = true;
    for (int32_t id : m_OnScreenCameras)
    {
        Camera* camera = Resolve(id);
        // Only display 0 is active on this platform.
        if (camera == nullptr || camera->GetTargetDisplay() != display || display != 0)
            continue;
        GetRendererScene().RebuildStaticOrderIfNeeded();
        m_CurrentCamera = id;
        CullAndRender(*camera);
        ApplySceneRemovals();
    }
    m_InsideRenderPass = false;
    ApplyPendingChanges();
}

void RenderManager::PrepareForRender()
{
    // No particle job may still write what the renderers are about to read.
    if (IParticleSystem* particles = GetParticlesModule())
        particles->SyncJobs();
    FlushPendingRendererSceneUpdates(true);
    // The proxy volumes resample before the renderers' nodes read them.
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr())
        volumes->Update();
}

void RenderManager::UpdateForBatchMode()
{
    GetRendererScene().UpdateDirtyBounds();
    ClearAllIntermediateRenderers();
}

bool RenderManager::AnyCameraNeedsMotionVectors()
{
    for (const std::list<int32_t>* list : {&m_OffScreenCameras, &m_OnScreenCameras})
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                if (camera->GetEnabled() && (camera->GetDepthTextureMode() & kDepthTextureMotionVectors) != 0)
                    return true;
    return false;
}

void RenderManager::UpdatePreviousFrameMatrices()
{
    for (const std::list<int32_t>* list : {&m_OffScreenCameras, &m_OnScreenCameras})
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                camera->UpdatePreviousViewProjection();
}

void RenderManager::ClearAllIntermediateRenderers()
{
    ClearIntermediateRenderers(GetGlobalIntermediateRenderers());
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
    for (const std::list<int32_t>* list : {&m_OffScreenCameras, &m_OnScreenCameras})
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                camera->ClearIntermediateRenderers();
}

void RenderManager::OnScreenSizeChanged()
{
    for (int32_t id : m_OnScreenCameras)
        if (Camera* camera = Resolve(id))
            if (camera->IsAspectImplicit())
                camera->ResetAspect();
}

void RenderManager::OnRenderTextureReleased(int32_t renderTextureID)
{
    // The check moves a camera to the on-screen list, so it walks a copy of the off-screen one.
    const std::vector<int32_t> offScreen(m_OffScreenCameras.begin(), m_OffScreenCameras.end());
    for (int32_t id : offScreen)
        if (Camera* camera = Resolve(id))
            camera->OnRenderTextureReleased(renderTextureID);
}

void RenderManager::OnRenderSurfaceReleased(const RenderSurface* surface, int32_t renderTextureID)
{
    const std::vector<int32_t> offScreen(m_OffScreenCameras.begin(), m_OffScreenCameras.end());
    const std::vector<int32_t> onScreen(m_OnScreenCameras.begin(), m_OnScreenCameras.end());
    for (const std::vector<int32_t>* list : {&offScreen, &onScreen})
        for (int32_t id : *list)
            if (Camera* camera = Resolve(id))
                camera->OnRenderSurfaceReleased(surface, renderTextureID);
}

bool RenderManager::GetAllCameras(Camera** out, int32_t capacity) const
{
    if (capacity < GetCameraCount())
    {
        ReportLogEntry("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                       "Camera.allCamerasCount to get the needed size.",
                       __LINE__, kLogModeError);
        return false;
    }
    int32_t n = 0;
    for (const std::list<int32_t>* list : {&m_OnScreenCameras, &m_OffScreenCameras})
        for (int32_t id : *list)
            out[n++] = Resolve(id);
    for (; n < capacity; ++n)
        out[n] = nullptr;
    return true;
}
