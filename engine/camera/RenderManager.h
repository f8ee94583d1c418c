#pragma once
// The one object that knows every enabled camera: on-screen and off-screen lists ordered by depth
// (equal depths keep their order of addition), held as instance IDs and resolved on use, with
// additions and removals made during a render pass deferred to its end (removals first).
#include <cstdint>
#include <list>
#include <vector>

#include "engine/objects/BehaviourManager.h"

class Camera;
struct RenderSurface;
class CameraCullingData;

class RenderManager
{
public:
    static void Create();
    static void Destroy();

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    bool ContainsCamera(const Camera& camera) const;

    void RenderOffscreenCameras();
    void RenderCameras(int32_t display);
    // Completes the particle jobs (through the particle module, when there is one), then flushes the
    // renderers' pending scene registrations (deferred ones included).
    void PrepareForRender();
    void UpdateForBatchMode();
    bool AnyCameraNeedsMotionVectors();
    void UpdatePreviousFrameMatrices();
    void ClearAllIntermediateRenderers();
    void OnScreenSizeChanged();
    // A render texture is destroyed: every off-screen camera drawing into it moves back to the screen.
    void OnRenderTextureReleased(int32_t renderTextureID);
    // A surface of a render texture is destroyed: every off-screen, then on-screen camera forgets it as a
    // target buffer.
    void OnRenderSurfaceReleased(const RenderSurface* surface, int32_t renderTextureID);

    Camera* GetCurrentCamera() const;
    int32_t GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCameraID(int32_t id) { m_CurrentCamera = id; }
    bool IsInsideRenderPass() const { return m_InsideRenderPass; }

    int32_t GetCameraCount() const
    {
        return static_cast<int32_t>(m_OnScreenCameras.size() + m_OffScreenCameras.size());
    }
    // On-screen cameras in list order, then off-screen ones; null in the remaining slots. An array
    // smaller than the camera count is refused with the script-facing error.
    bool GetAllCameras(Camera** out, int32_t capacity) const;
    const std::list<int32_t>& GetOnScreenCameraIDs() const { return m_OnScreenCameras; }
    const std::list<int32_t>& GetOffScreenCameraIDs() const { return m_OffScreenCameras; }

    // The per-camera steps of a pass; also the standalone render path.
    static void CullAndRender(Camera& camera);

    // Scripts whose class has "OnRenderObject" link themselves into this list when they join the update
    // managers; a camera calls each once after its scene was drawn. A script that leaves the list during
    // the walk, itself or another, is not called.
    BehaviourListNode& GetRenderObjectBehaviours() { return m_RenderObjectBehaviours; }
    void InvokeRenderObjectBehaviours();

private:
    void ApplyPendingChanges();
    void RemoveCameraID(int32_t id);

    int32_t m_CurrentCamera = 0;
    std::list<int32_t> m_OnScreenCameras;
    std::list<int32_t> m_OffScreenCameras;
    std::vector<int32_t> m_CamerasToAdd;
    std::vector<int32_t> m_CamerasToRemove;
    bool m_InsideRenderPass = false;
    BehaviourListNode m_RenderObjectBehaviours;
};

// Null before Create and after Destroy.
RenderManager* GetRenderManager();
