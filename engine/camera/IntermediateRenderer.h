#pragma once
// Renderers that live for one frame: no component, no game object, no transform. Code that wants
// something drawn this frame through the normal culling and render loops makes one and registers it in
// the engine-wide list or in one camera's list; culling tests both lists like scene renderers, a visible
// one becomes a render node, and the render manager deletes them all at the end of the frame.
#include <cstdint>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/CullingTypes.h"
#include "engine/camera/RendererScene.h"
#include "engine/core/utilities/DynamicArray.h"

class IntermediateRenderer : public BaseRenderer
{
public:
    explicit IntermediateRenderer(uint32_t rendererType) : BaseRenderer(rendererType) {}
    ~IntermediateRenderer() override;

    // Fixes the renderer for its one frame: material, layer (0 above 31), shadow casting (2 bits) and
    // receiving, world matrix with its scale classification, local and world bounds; it starts visible.
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, int32_t materialID, int32_t layer,
                    uint32_t castShadows, bool receiveShadows);

    int32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    // Every slot answers the one material.
    int32_t GetMaterialID(int32_t) const override { return m_MaterialID; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }

    // What an owner's list walk calls: the owner's data changed (event 1), or the owner goes and its
    // resources are released at once (event 0).
    virtual void OwnerChanged() {}
    virtual void ReleaseOwnerResources() = 0;

protected:
    // Fixed at creation.
    void UpdateTransformInfo() override {}

private:
    int32_t m_MaterialID = 0;
    int32_t m_Layer = 0;
};

// One list of intermediate renderers in the form culling reads: a scene node and a bounds entry each.
// The list owns its renderers.
class IntermediateRendererList
{
public:
    IntermediateRendererList() = default;
    ~IntermediateRendererList();
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(m_Bounds.size()); }
    IntermediateRenderer* Get(int32_t index) const;
    RendererCullList GetCullList() const;

private:
    friend void AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer);
    friend void ClearIntermediateRenderers(IntermediateRendererList& list);
    dynamic_array<SceneNode> m_Nodes{kMemRenderer};
    dynamic_array<AABB> m_Bounds{kMemRenderer};
};

// Appends a node (the renderer, its layer, static index -1) and the renderer's world bounds; the list
// owns the renderer from here.
void AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer);
// Deletes every renderer of the list and empties it.
void ClearIntermediateRenderers(IntermediateRendererList& list);

// The engine-wide list (renderers not tied to a camera).
IntermediateRendererList& GetGlobalIntermediateRenderers();

// An owner's intrusive list of its intermediate renderers (a canvas keeps its batches in one).
struct IntermediateRendererOwnerNode
{
    IntermediateRendererOwnerNode* prev = nullptr;
    IntermediateRendererOwnerNode* next = nullptr;
    IntermediateRenderer* owner = nullptr;
    struct OwnerList* list = nullptr;
};
struct OwnerList
{
    IntermediateRendererOwnerNode* first = nullptr;
    IntermediateRendererOwnerNode* last = nullptr;
    void Append(IntermediateRendererOwnerNode& node);
    static void Unlink(IntermediateRendererOwnerNode& node);
    // Unlinks every node.
    void UnlinkAll();
};

enum IntermediateRendererEvent : int32_t
{
    kIntermediateOwnerReleased = 0,
    kIntermediateOwnerChanged = 1,
};
// Walks the owner's list from its first node: event 1 calls each renderer's OwnerChanged, event 0 its
// ReleaseOwnerResources; other values do nothing.
void NotifyIntermediateRenderers(OwnerList& list, int32_t event);
