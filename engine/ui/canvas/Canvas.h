#pragma once
// The canvas component: the top of every tree of canvas UI. It decides where the UI under it is placed
// (over a display, in front of a camera, or in the world), how it is scaled and in which order it is
// drawn among the other canvases. A canvas with no active canvas above it is a root and sits in the
// canvas manager's root list; one below another active canvas is nested and is drawn as part of it,
// unless it overrides sorting, in which case it joins the root list while still following its root's
// placement. Settings are corrected, not refused.
#include <cstdint>
#include <vector>

#include "engine/camera/CanvasBatchData.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PPtr.h"
#include "engine/ui/canvas/CanvasRenderList.h"
#include "engine/ui/canvas/UIBatchFormation.h"

class Camera;
class Material;
class Transform;

namespace UI
{
class RectTransform;

enum CanvasRenderMode : int32_t
{
    kScreenOverlay = 0,
    kCameraScreen = 1,
    kWorld = 2,
};

class Canvas : public Behaviour
{
    TORVO_DECLARE_CLASS(Canvas, Behaviour, 223)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Canvas(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    ~Canvas() override;

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    // Becoming and ceasing to be enabled and active.
    void AddToManager() override;
    void RemoveFromManager() override;

    // Derived values: each walks parentCanvas; none is cached.
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    const Canvas& GetSortingOwner() const;
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    // The root's mode; a camera-screen root whose camera does not resolve counts as an overlay.
    int32_t GetEffectiveRenderMode() const;
    Camera* GetWorldCamera() const;
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    bool GetPixelPerfect() const;
    int32_t GetSortingOrder() const { return GetSortingOwner().m_SortingOrder; }
    int32_t GetSortingLayerID() const { return GetSortingOwner().m_SortingLayerID; }
    int32_t GetSortingLayerValue() const { return GetSortingOwner().m_SortingLayerValue; }
    int32_t GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }

    // Script setters.
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);
    void SetOverrideSorting(bool value);
    void SetSortingOrder(int32_t value);
    void SetSortingLayerID(int32_t id);

    // The per-frame rectangle and scale update of a root, then of the nested canvases.
    void UpdateCanvasRect(bool followCamera);
    // Camera following of a camera-screen root; sends the transform notification when anything moved.
    void FollowCameraAndNotify();

    // Finds the nearest active canvas above and moves this canvas there (or into the root list).
    void UpdateParentCanvas();
    void AddNestedCanvas(Canvas& child);
    void RemoveNestedCanvas(Canvas& child);

    // The product of the group alphas that apply to this canvas (the parent canvas's, then the groups
    // between it and this canvas, this canvas's own object included).
    float GetInheritedGroupAlpha() const;

    Matrix4x4f GetRootWorldToLocal() const;
    Matrix4x4f GetRootLocalToWorld() const;

    // Message handlers.
    void HandleTransformChanged(int32_t mask);
    void HandleCanvasHierarchyChanged();

    // The per-frame update of the render list: gathers it again when RenderListDirty is set, lets the
    // changed renderers write their nodes, builds the batches when BatchesDirty is set (on the calling
    // thread), then does the same for the nested canvases.
    void UpdateBatches(bool updateRect);
    // Gathers the nodes of the renderers below (a depth-first walk; a nested canvas stands as one
    // placeholder node where its first renderer is met), sorts the nested canvases and numbers the
    // renderers in draw order. Does nothing unless RenderListDirty is set.
    void RebuildRenderList();
    // 120 without a rect transform; else the larger side of sizeDelta times the bucket size (0.1 for 0),
    // truncated, below 2 giving 1.
    int32_t GetMinimumCellSize() const;

    // Draws the built batches over the display with the overlay matrices, each nested canvas at the place
    // of its placeholder batch (those without one after every batch).
    void DrawOverlay();
    // Hands every built batch to the camera (the scene's renderers without one) as a one-frame canvas
    // batch renderer, nested canvases at their placeholders; each batch adds 1 to the counter. A camera
    // that is not enabled and active gets nothing unless the call is forced.
    void SubmitToCamera(Camera* camera, uint16_t& batchCounter, bool forced);
    // The builds are made on the calling thread, so nothing is pending: this completes the device's
    // geometry job of the last build, when one is registered.
    void WaitForBatches();
    // The bounds of the built batches united with those of the nested canvases; cached until boundsDirty.
    const CanvasBounds& GetBounds();
    // The orthographic projection of the canvas's display times the root's local-to-world matrix.
    Matrix4x4f GetOverlayProjection() const;
    // The canvas's device buffers (one reference each, null before the first build with geometry).
    SharedGfxBuffer* GetVertexBuffer() const { return m_BatchData.m_VertexBuffer; }
    SharedGfxBuffer* GetIndexBuffer() const { return m_BatchData.m_IndexBuffer; }
    OwnerList& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // Releases the built batches and marks the canvas dirty, so the next frame builds them again.
    virtual void ReleaseBatches();
    void MarkDirty() { m_RenderList.flags |= kCanvasDirty; }

    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    CanvasRenderList& GetRenderList() { return m_RenderList; }
    // The built batches; a build still running on the job threads is finished first.
    const UIBatchSet& GetBatches()
    {
        FinishBuild();
        return m_Batches;
    }
    int32_t GetOwnRenderMode() const { return m_RenderMode; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    bool GetBoundsDirty() const { return m_BoundsDirty; }
    void SetBoundsDirty(bool dirty) { m_BoundsDirty = dirty; }
    float GetHierarchyIndex() const { return m_HierarchyIndex; }
    void SetHierarchyIndex(float index) { m_HierarchyIndex = index; }

    // Loader and test support: the serialized settings as data would give them.
    void SetRenderModeInternal(int32_t mode) { m_RenderMode = mode; }
    void SetCameraInternal(Camera* camera);
    void SetPlaneDistanceInternal(float distance) { m_PlaneDistance = distance; }
    void SetOverrideSortingInternal(bool value) { m_OverrideSorting = value; }
    void SetSortingOrderInternal(int16_t value) { m_SortingOrder = value; }
    void SetTargetDisplayInternal(int8_t display) { m_TargetDisplay = display; }
    void SetPixelPerfectInternal(bool value, bool overrideParent)
    {
        m_PixelPerfect = value;
        m_OverridePixelPerfect = overrideParent;
    }
    void SetSortingBucketNormalizedSizeInternal(float size) { m_SortingBucketNormalizedSize = size; }

    static void InitializeClass();
    static void CleanupClass();

private:
    friend class CanvasManager;

    void ApplyOverrideSorting();
    void LeavePlace();
    void GatherRenderers(Transform& transform, int32_t& counter);
    void AssignRendererDepths(int32_t& counter);
    // Starts the build on the job threads: the nodes gathered in ranges, then sorted, then formed into
    // batches and written into the shared CPU buffers. FinishBuild waits for it and uploads the geometry.
    void BuildBatches(float alpha);
    void FinishBuild();
    void MarkBusySheets();
    struct BuildJobData;
    static void GatherJob(void* data, uint32_t index);
    static void CombineGatherJob(void* data);
    static void SortJob(void* data);
    static void BatchJob(void* data);
    void UploadGeometry();
    void ReleaseDeviceBatches();
    void DrawBatch(const UIBatch& batch);
    void SubmitBatchToCamera(const UIBatch& batch, const Matrix4x4f& matrix, int32_t layer, Camera* camera,
                             uint16_t counter);
    void ApplyPlaneDistance();
    void BroadcastToHierarchy(const struct EngineMessage& message);
    void NotifyRenderersTransformChanged();
    void FollowCamera(uint32_t& changed);
    RectTransform* GetRectTransform() const;

    // Serialized, in transfer order after the Behaviour's.
    int32_t m_RenderMode = kWorld;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance = 100.0f;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0.0f;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;

    // Runtime state.
    float m_ScaleFactor = 1.0f;
    float m_ReferencePixelsPerUnit = 100.0f;
    Canvas* m_ParentCanvas = nullptr;
    std::vector<Canvas*> m_NestedCanvases;
    float m_HierarchyIndex = 0.0f;
    int16_t m_SortingLayerValue = 0;
    float m_LastPlaneDistance = 100.0f;
    bool m_LastPixelPerfect = false;
    bool m_LastOverrideSorting = false;
    float m_LastSortingBucketSize = 0.0f;
    bool m_BoundsDirty = true;
    CanvasRenderList m_RenderList;
    UIBatchSet m_Batches;
    CanvasBounds m_Bounds;
    // The device side of the batches: the shared vertex and index buffers the draws read.
    CanvasBatchData m_BatchData;
    // The build in flight (its fence is m_BatchData's), null when none.
    BuildJobData* m_BuildJob = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    // The one-frame batch renderers made for this canvas; they let go of it when it releases its batches.
    OwnerList m_IntermediateRenderers;
};

// The size a display is drawn at: the display's rendering size for an index of a further display that
// exists, else the screen manager's size. This device has one display.
Vector2f GetDisplayRenderingSize(int32_t displayIndex);

// Whether two 2D values are equal within the layout tolerance.
bool ApproximatelyEqual2(const Vector2f& a, const Vector2f& b);

// The materials of the UI shaders "UI/Default" and "UI/DefaultETC1" (the error shader when one is
// missing), made on first use on the main thread and kept for the whole run.
// Every live canvas lets go of its batches (ReleaseBatches); each builds them again on its next frame.
// Canvas set-up runs it when the graphics device shuts down, while the device still owns their buffers.
void ReleaseAllCanvasBatches();

Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();

// Registers the canvas class, its message handlers and its class set-up (the canvas manager).
void RegisterCanvasClass();
} // namespace UI
