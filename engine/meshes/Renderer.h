#pragma once
// The component base of every scene renderer: materials and sub-mesh indices, sorting layer and order
// with the sorting key derived from them, and the registration in the renderer scene. A renderer is in
// the scene exactly while it is enabled, has something to draw and its game object is active; changes
// only link it into a pending list, and the flush before culling or rendering carries them out. It
// turns the scene's visibility calls into "OnBecameVisible" and "OnBecameInvisible".
#include <cstdint>

#include "engine/camera/BaseRenderer.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/PPtr.h"

class LODGroup;
class Material;
class ShaderPropertySheet;
class Transform;
struct MessageData;

class Renderer : public Torvo::Component, public BaseRenderer
{
    TORVO_DECLARE_CLASS(Renderer, Torvo::Component, 25)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Renderer(MemoryLabel label, CreationRegistration mode, uint32_t rendererType = kRendererDefault);
    ~Renderer() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Deactivate(int32_t deactivationMode) override;
    // A component added or removed on the game object changes whether the scene node asks for
    // "OnWillRenderObject".
    void WantedMessageFlagsChanged(uint32_t newUnion) override;

    // BaseRenderer.
    void BecameVisible() override;
    void BecameInvisible() override;
    int32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    int32_t GetMaterialID(int32_t index) const override;
    int32_t GetSubsetIndex(int32_t index) const override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    void SetSceneHandle(int32_t handle) override { m_SceneHandle = handle; }

    // Scene membership.
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    void SetRenderable(bool renderable);
    bool ShouldBeInScene() const;
    // The pending-list flush calls this for each renderer it takes off the list.
    virtual void UpdateSceneRegistration();
    void AddToScene();
    void RemoveFromScene();
    void RefreshSceneNode();
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    bool IsVisible() const { return IsVisibleInAnyCamera(); }
    void SetPendingSceneUpdate(bool pending);
    bool IsPendingSceneUpdate() const { return m_PendingList != nullptr; }
    static void FlushPendingSceneUpdates(bool includeDeferred);

    void MarkBoundsDirty();
    void MarkTransformDirty();
    void OnTransformChanged(MessageData&);
    void OnLayersChanged(MessageData&);

    // Materials.
    void SetMaterialCount(int32_t count);
    void SetMaterial(int32_t materialID, int32_t index);
    // The renderer's own copy of the material in slot index (of the default material when index is
    // beyond the list), made by the material instancing service on first use; unless the service
    // answers the slot's own material, the list grows to index + 1 and the slot holds the copy. `flags`
    // bit 0 keeps the service quiet outside play. Null when no material can be made.
    Material* GetMaterialInstance(int32_t index, int32_t flags);
    // The renderer's own property sheet for writing, made empty when it has none.
    ShaderPropertySheet& GetUniqueCustomProperties();
    void SetSubsetIndex(int32_t index, int32_t value);
    void FixSubsetIndices();
    void ClearSubsetIndices();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }

    // Sorting.
    void SetSortingLayerID(int32_t id);
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingOrder(int32_t order);
    int32_t GetSortingOrder() const { return m_SortingOrder; }
    int32_t GetSortingLayerValue() const { return m_SortingLayerValue; }

    // The level-of-detail group membership written into the scene node (no group: 0, 0, 0).
    void SetLODGroupMembership(int16_t dataSet, int16_t group, uint32_t mask);
    // A group listing this renderer sets its membership; letting it go clears it.
    void LODGroupAssigned(LODGroup* group, uint32_t levelMask) override;
    void LODGroupReleased() override;

    // Local bounds; geometry subclasses compute them in UpdateLocalAABB.
    void SetLocalAABB(const AABB& bounds);
    virtual void UpdateLocalAABB() {}

    // The transform the renderer draws with: its game object's, the static-batch root for a batched
    // renderer (the identity when that root does not resolve), or an override set from code.
    Transform* GetTransformForRendering() const;
    void SetStaticBatchRoot(Transform* root);
    void SetTransformOverride(Transform* transform);
    Transform* GetRendererTransform() const { return GetTransformForRendering(); }

protected:
    void UpdateTransformInfo() override;
    // When the transform changed: the world matrix and transform type from the rendering transform (the
    // identity without one).
    void UpdateWorldMatrixIfTransformDirty();

private:
    void RecomputeSortingKey();
    void UnlinkPending();
    void LinkInto(Renderer*& head);

    int32_t m_SceneHandle = -1;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    PPtr<Transform> m_TransformOverride;
    bool m_UseTransformOverride = false;
    bool m_Enabled = true;
    bool m_Renderable = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayerValue = 0;
    int16_t m_LODDataSet = 0;
    int16_t m_LODGroupIndex = 0;
    uint32_t m_LODMask = 0;

    // Membership in the pending or the deferred list (intrusive, no allocation).
    Renderer* m_PendingPrev = nullptr;
    Renderer* m_PendingNext = nullptr;
    Renderer** m_PendingList = nullptr;
    static Renderer* s_PendingHead;
    static Renderer* s_DeferredHead;
};

// The animation module's renderer bindings: the renderer class's initialise step registers them and
// its clean-up frees them. The module installs the pair when it registers its classes; without the
// module nothing is registered.
struct RendererAnimationBindingHooks
{
    void (*registerBindings)() = nullptr;
    void (*freeBindings)() = nullptr;
};
void SetRendererAnimationBindingHooks(const RendererAnimationBindingHooks& hooks);

// Registers the renderer class with its message handlers and the renderer scene's hooks.
void RegisterRendererClass();
