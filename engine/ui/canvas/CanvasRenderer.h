#pragma once
// The canvas renderer: what one UI element draws (a mesh's shared data with its sub-mesh ranges, the
// materials of its main and pop nodes, a main and an alpha texture, a colour, an optional clip rectangle,
// a cull flag). It never draws: it records its changes in a dirty mask and, once per frame, the canvas
// manager has it write them into the node(s) that stand for it in its canvas's render list.
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/ui/canvas/CanvasRenderList.h"

class Material;
class Mesh;
class Texture;

namespace UI
{
class Canvas;

enum RendererDirtyFlags : uint16_t
{
    kDirtyWorldBounds = 0x001,
    kDirtyTransform = 0x002,
    kDirtyLocalBounds = 0x004,
    kDirtyMaterials = 0x008,
    kDirtyClipRect = 0x010,
    kDirtyMesh = 0x020,
    kDirtyColor = 0x040,
    kDirtyGroupAlpha = 0x080,
    kDirtyNodeIndex = 0x100,
    kDirtyCull = 0x200,
    kDirtyCleared = 0x400,
    kDirtyRebatch = 0x800,
};

class CanvasRenderer : public Torvo::Component
{
    TORVO_DECLARE_CLASS(CanvasRenderer, Torvo::Component, 222)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    CanvasRenderer(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    ~CanvasRenderer() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;

    void SetMesh(Mesh* mesh);
    void Clear();
    // A negative count is taken as 0.
    void SetMaterialCount(int32_t count);
    // An index outside the list reports "Failed setting material. Index is out of bounds." and changes
    // nothing; answers whether the material was stored.
    bool SetMaterial(Material* material, int32_t index);
    void SetPopMaterialCount(int32_t count);
    bool SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetColor(const float color[4]);
    const float* GetColor() const { return m_Color; }
    void SetCull(bool cull);
    bool GetCull() const { return m_Cull; }
    void EnableRectClipping(const float rect[4]);
    void DisableRectClipping();
    bool HasRectClipping() const { return m_RectClipping; }
    void SetHasPopInstruction(bool pop);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }

    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_Materials.size()); }
    int32_t GetPopMaterialCount() const { return static_cast<int32_t>(m_PopMaterials.size()); }
    int32_t GetMaterialID(int32_t index) const { return m_Materials[static_cast<size_t>(index)]; }
    int32_t GetAbsoluteDepth() const { return m_MainHandle.IsLinked() ? m_MainHandle.absoluteDepth : -1; }
    bool HasMoved() const { return (m_DirtyMask & 0x407) != 0; }
    uint16_t GetDirtyMask() const { return m_DirtyMask; }
    size_t GetSubMeshRangeCount() const { return m_Ranges.size(); }

    // Writes the pending changes into the node(s) and clears the mask.
    void SyncToCanvas();
    // Joins the canvas's render list with the main or the pop handle; every bit but DirtyCleared is set.
    void AttachToCanvas(Canvas& canvas, bool pop);
    void SetCanvas(Canvas* canvas);
    Canvas* GetCanvas() const { return m_Canvas; }
    void MarkCanvasMoved() { m_CanvasMoved = true; }

    CanvasNodeHandle& GetMainHandle() { return m_MainHandle; }
    CanvasNodeHandle& GetPopHandle() { return m_PopHandle; }
    int32_t GetVertexContribution() const { return m_VertexContribution; }
    int32_t GetIndexContribution() const { return m_IndexContribution; }

    // Message handlers.
    void HandleTransformChanged(int32_t mask);
    void HandleCanvasGroupChanged() { MarkDirty(kDirtyRebatch | kDirtyGroupAlpha); }
    void HandleCanvasHierarchyChanged();

private:
    void MarkDirty(uint16_t bits);
    bool FindCanvas();
    void Recount();
    void MarkParentRenderListsDirty(Canvas* from);
    void WriteNode(CanvasRenderNode& node, const dynamic_array<int32_t>& materials, uint16_t mask, bool& batchesDirty);
    void ReleaseMeshData();

    float m_Color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SharedMeshData* m_MeshData = nullptr;
    CanvasBounds m_LocalBounds;
    // Parenthesised: a braced label would pick the list constructor and store the label as an entry.
    dynamic_array<SubMesh> m_Ranges = dynamic_array<SubMesh>(kMemRenderer);
    dynamic_array<int32_t> m_Materials = dynamic_array<int32_t>(kMemRenderer);
    dynamic_array<int32_t> m_PopMaterials = dynamic_array<int32_t>(kMemRenderer);
    int32_t m_MainTextureID = 0;
    int32_t m_AlphaTextureID = 0;
    float m_TextureSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_AlphaOnly = false;
    uint16_t m_DirtyMask = 0;
    bool m_Cull = false;
    bool m_RectClipping = false;
    float m_ClipRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_HasPopInstruction = false;
    Canvas* m_Canvas = nullptr;
    int32_t m_VertexContribution = 0;
    int32_t m_IndexContribution = 0;
    bool m_CanvasMoved = false;
    CanvasNodeHandle m_MainHandle;
    CanvasNodeHandle m_PopHandle;
};

// Registers the canvas renderer class and its message handlers.
void RegisterCanvasRendererClass();
} // namespace UI
