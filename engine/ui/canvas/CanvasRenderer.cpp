/*
 * Holds what one UI element draws (mesh, materials, textures, color, clipping) and copies it into
 * its nodes in the canvas's render list. Setters store the value, set bits in m_DirtyMask and
 * queue the renderer with the canvas manager; at the flush, SyncToCanvas writes only the marked
 * parts into the main node and, if linked, the pop node. Structural changes such as a new parent
 * or sibling order instead flag the render list for gathering again. AttachToCanvas then links a
 * fresh node and marks the renderer for a rewrite.
 */
#include "engine/ui/canvas/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Texture2D.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasManager.h"

namespace UI
{
TORVO_IMPLEMENT_CLASS(CanvasRenderer, "CanvasRenderer")

namespace
{
constexpr int32_t kAlphaOnlyFormat = 1;
// Measured in the space of the root canvas, since it is applied to the transformed bounds.
constexpr float kFlatTolerance = 0.001f;

// The nearest canvas on the game object or its ancestors.
Canvas* NearestCanvas(GameObject* gameObject)
{
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // The walk starts at the object itself, so a canvas beside the renderer wins over one further
    // up.
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if (Object* canvas = go->QueryComponentExactClass(Canvas::kClassID))
                return static_cast<Canvas*>(canvas);
    return nullptr;
}

bool SetListMaterial(dynamic_array<int32_t>& list, Material* material, int32_t index)
{
    // The list has to be sized with the matching count setter first; while it is empty, every
    // index is refused.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
    {
        ReportLogEntry("Failed setting material. Index is out of bounds.", __LINE__, kLogModeError);
        return false;
    }
    const int32_t id = material != nullptr ? material->GetInstanceID() : 0;
    // An unchanged ID also returns false, so the callers mark nothing dirty; false therefore does
    // not always mean an error.
    if (list[static_cast<size_t>(index)] == id)
        return false;
    list[static_cast<size_t>(index)] = id;
    return true;
}

bool ResizeList(dynamic_array<int32_t>& list, int32_t count)
{
    // A negative count is treated as 0. Entries added by growing hold 0, the ID that also stands
    // for no material.
    const size_t wanted = static_cast<size_t>(std::max(count, 0));
    if (wanted == list.size())
        return false;
    list.resize_initialized(wanted, 0);
    return true;
}
} // namespace

CanvasRenderer::~CanvasRenderer()
{
    ReleaseMeshData();
}

template <class TransferFunction> void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    // Only the base class's data is serialized; mesh, materials, textures and color have to be set
    // again after loading.
    Super::Transfer(transfer);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(CanvasRenderer)

void CanvasRenderer::ReleaseMeshData()
{
    if (m_MeshData != nullptr)
    {
        m_MeshData->Release(kMemVertexData);
        m_MeshData = nullptr;
    }
}

void CanvasRenderer::MarkDirty(uint16_t bits)
{
    // The bits are recorded even when there is no canvas or manager to queue with, and stay until
    // SyncToCanvas clears them.
    m_DirtyMask = static_cast<uint16_t>(m_DirtyMask | bits);
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkRendererChanged(m_Canvas, this);
}

// ---- the element's own data ----

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The old reference is dropped and the ranges and bounds reset first, so a null mesh leaves
    // the renderer without geometry and with an empty box.
    ReleaseMeshData();
    m_Ranges.clear();
    m_LocalBounds = CanvasBounds();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetBounds();
        // The mesh stores center and extent, the node wants corners: center 5 and extent 2 give 3
        // to 7.
        m_LocalBounds.min = bounds.GetCenter() - bounds.GetExtent();
        m_LocalBounds.max = bounds.GetCenter() + bounds.GetExtent();
        const dynamic_array<SubMesh>& subMeshes = m_MeshData->m_SubMeshes;
        if (subMeshes.size() > static_cast<size_t>(kMaxNodeRanges))
            ReportLogEntry(Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                  mesh->GetName(), kMaxNodeRanges)
                               .c_str(),
                           __LINE__, kLogModeWarning, mesh->GetInstanceID());
        // Every submesh is kept here; Recount and WriteNode cap the number used at kMaxNodeRanges.
        for (const SubMesh& subMesh : subMeshes)
            m_Ranges.push_back(subMesh);
    }
    MarkDirty(0x825);
}

void CanvasRenderer::Clear()
{
    // Goes through the setters so that references are released and changes marked. Pop materials,
    // culling and rectangle clipping are left as they are.
    SetMesh(nullptr);
    std::fill(m_Color, m_Color + 4, 1.0f);
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    MarkDirty(0xC6D);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    if (ResizeList(m_Materials, count))
        MarkDirty(kDirtyRebatch | kDirtyMaterials);
}

bool CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    if (!SetListMaterial(m_Materials, material, index))
        return false;
    MarkDirty(kDirtyRebatch | kDirtyMaterials);
    return true;
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    if (ResizeList(m_PopMaterials, count))
        MarkDirty(kDirtyRebatch | kDirtyMaterials);
}

bool CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    if (!SetListMaterial(m_PopMaterials, material, index))
        return false;
    MarkDirty(kDirtyRebatch | kDirtyMaterials);
    return true;
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    // These defaults are what a null texture stores: ID 0, a zero size and not alpha-only.
    int32_t id = 0;
    bool alphaOnly = false;
    float size[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (texture != nullptr)
    {
        id = static_cast<int32_t>(texture->GetTextureID().m_ID);
        size[0] = texture->GetTexelSizeX();
        size[1] = texture->GetTexelSizeY();
        size[2] = static_cast<float>(texture->GetDataWidth());
        size[3] = static_cast<float>(texture->GetDataHeight());
        // The exact class ID is compared first, which is what makes the static cast to Texture2D
        // valid.
        if (texture->GetClassID() == Texture2D::kClassID)
            alphaOnly = static_cast<Texture2D*>(texture)->GetTextureFormat() == kAlphaOnlyFormat;
    }
    const bool changed = id != m_MainTextureID || alphaOnly != m_AlphaOnly;
    m_MainTextureID = id;
    m_AlphaOnly = alphaOnly;
    std::copy(size, size + 4, m_TextureSize);
    if (changed)
        MarkDirty(kDirtyRebatch | kDirtyMaterials);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID().m_ID) : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    MarkDirty(kDirtyRebatch | kDirtyMaterials);
}

void CanvasRenderer::SetColor(const float color[4])
{
    // The color is not compared with the old one, so every call marks the renderer dirty.
    std::copy(color, color + 4, m_Color);
    MarkDirty(kDirtyRebatch | kDirtyColor);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    MarkDirty(kDirtyRebatch | kDirtyCull);
}

void CanvasRenderer::EnableRectClipping(const float rect[4])
{
    // The rectangle matters only while clipping is on: enabling with the same values after
    // DisableRectClipping still marks a change.
    if (m_RectClipping && std::equal(rect, rect + 4, m_ClipRect))
        return;
    std::copy(rect, rect + 4, m_ClipRect);
    m_RectClipping = true;
    MarkDirty(kDirtyRebatch | kDirtyClipRect);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    MarkDirty(kDirtyRebatch | kDirtyClipRect);
}

void CanvasRenderer::SetHasPopInstruction(bool pop)
{
    if (pop == m_HasPopInstruction)
        return;
    m_HasPopInstruction = pop;
    // The pop instruction decides whether the renderer has one node or two, so the list has to be
    // gathered again; a rewrite of the existing node would not be enough.
    if (m_Canvas != nullptr)
        m_Canvas->GetRenderList().flags |= kRenderListDirty;
}

// ---- canvas and nodes ----

void CanvasRenderer::SetCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // The renderer has to leave the old canvas's set while m_Canvas still names that canvas. The
    // dirty mask is kept, but queuing with the new canvas waits for the next MarkDirty.
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetRenderer(m_Canvas, this);
    m_Canvas = canvas;
}

void CanvasRenderer::AttachToCanvas(Canvas& canvas, bool pop)
{
    SetCanvas(&canvas);
    canvas.GetRenderList().AddNode(pop ? m_PopHandle : m_MainHandle);
    // The contributions restart at zero because emptying a render list also zeroes its totals; old
    // values would make Recount subtract counts that are no longer in them.
    m_VertexContribution = 0;
    m_IndexContribution = 0;
    // Has to follow SetCanvas, since MarkDirty queues the renderer under m_Canvas.
    MarkDirty(0xBFF);
}

void CanvasRenderer::Recount()
{
    if (m_Canvas == nullptr)
        return;
    int32_t vertices = 0;
    int32_t indices = 0;
    // A culled renderer counts as zero, so the difference below takes its whole earlier share out
    // of the totals.
    if (!m_Cull)
    {
        const size_t ranges = std::min(m_Ranges.size(), static_cast<size_t>(kMaxNodeRanges));
        for (size_t i = 0; i < ranges; ++i)
        {
            vertices += static_cast<int32_t>(m_Ranges[i].vertexCount);
            indices += static_cast<int32_t>(m_Ranges[i].indexCount);
        }
        if (m_HasPopInstruction)
        {
            // The pop node draws the same geometry a second time, so a quad of 4 vertices and 6
            // indices counts as 8 and 12.
            vertices *= 2;
            indices *= 2;
        }
    }
    CanvasRenderList& list = m_Canvas->GetRenderList();
    // Only the difference is added: going from 4 vertices to 10 adds 6, and culling afterwards
    // takes 10 away.
    list.vertexTotal += vertices - m_VertexContribution;
    list.indexTotal += indices - m_IndexContribution;
    m_VertexContribution = vertices;
    m_IndexContribution = indices;
}

void CanvasRenderer::WriteNode(CanvasRenderNode& node, const dynamic_array<int32_t>& materials, uint16_t mask,
                               bool& batchesDirty)
{
    // Transform, world bounds and clip rectangle changes request a batch rebuild only when this
    // bit accompanies them; the other parts request one regardless.
    const bool rebatch = (mask & kDirtyRebatch) != 0;
    const size_t heldRanges = std::min(m_Ranges.size(), static_cast<size_t>(kMaxNodeRanges));
    if (mask & kDirtyTransform)
    {
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        const Matrix4x4f localToWorld = transform != nullptr ? transform->GetLocalToWorldMatrix()
                                                             : Matrix4x4f(Matrix4x4f::kIdentity);
        // The main handle's list supplies the root matrix for the pop node as well, so both nodes
        // get the same placement.
        CanvasRenderList* list = m_MainHandle.renderList;
        const Matrix4x4f worldToRoot = list != nullptr ? list->worldToRoot : Matrix4x4f(Matrix4x4f::kIdentity);
        MultiplyMatrices3x4(worldToRoot, localToWorld, node.transform);
        // The last row is written by hand to 0, 0, 0, 1, which keeps the matrix affine whatever
        // the 3x4 product leaves there.
        node.transform.Get(3, 0) = 0.0f;
        node.transform.Get(3, 1) = 0.0f;
        node.transform.Get(3, 2) = 0.0f;
        node.transform.Get(3, 3) = 1.0f;
        node.changeState = kNodeChanged;
        batchesDirty |= rebatch;
    }
    if (mask & kDirtyCull)
    {
        node.cull = m_Cull ? 1 : 0;
        batchesDirty = true;
    }
    if (mask & kDirtyMesh)
    {
        // Releasing before AddRef is fine even when the data is the same, because the renderer's
        // own reference keeps it alive in between.
        node.ReleaseMeshData();
        if (m_MeshData != nullptr)
        {
            m_MeshData->AddRef();
            node.meshData = m_MeshData;
        }
        for (size_t i = 0; i < heldRanges; ++i)
            node.ranges[i] = m_Ranges[i];
        // A range needs both a submesh and a material: 3 submeshes with 1 material draw 1 range.
        // The materials step computes this again, since either side can change alone.
        node.rangeCount = static_cast<int32_t>(std::min(heldRanges, materials.size()));
        node.changeState = kNodeChanged;
        batchesDirty = true;
    }
    if (mask & kDirtyLocalBounds)
    {
        node.localBounds = m_LocalBounds;
        node.changeState = kNodeChanged;
        batchesDirty = true;
    }
    // Reads the node's transform and local bounds, so it has to come after the steps that write
    // them.
    if (mask & kDirtyWorldBounds)
    {
        CanvasBounds bounds;
        for (int corner = 0; corner < 8; ++corner)
        {
            // The three bits of the corner number choose the side on each axis: corner 5 (binary
            // 101) takes maximum x, minimum y and maximum z.
            const Vector3f local((corner & 1) ? node.localBounds.max.x : node.localBounds.min.x,
                                 (corner & 2) ? node.localBounds.max.y : node.localBounds.min.y,
                                 (corner & 4) ? node.localBounds.max.z : node.localBounds.min.z);
            bounds.Encapsulate(node.transform.MultiplyPoint3(local));
        }
        node.canvasBounds = bounds;
        // With the maxima negated, two rectangles overlap when each lane of one's overlapMin is at
        // most the same lane of the other's overlapMax. For x ranges 0..2 and 1..3 the lanes are 0
        // <= 3 and -2 <= -1, so they overlap; for 0..2 and 3..5 the second lane, -2 <= -3, fails.
        const float overlapMin[4] = {bounds.min.x, bounds.min.y, -bounds.max.x, -bounds.max.y};
        const float overlapMax[4] = {bounds.max.x, bounds.max.y, -bounds.min.x, -bounds.min.y};
        std::copy(overlapMin, overlapMin + 4, node.overlapMin);
        std::copy(overlapMax, overlapMax + 4, node.overlapMax);
        // Flat means lying in the root canvas's plane, not just thin: bounds with both z values at
        // 0.5 are not flat.
        node.flat = std::fabs(bounds.min.z) <= kFlatTolerance && std::fabs(bounds.max.z) <= kFlatTolerance;
        node.changeState = kNodeChanged;
        batchesDirty |= rebatch;
    }
    if (mask & kDirtyClipRect)
    {
        node.rectClipping = m_RectClipping ? 1 : 0;
        std::copy(m_ClipRect, m_ClipRect + 4, node.clipRect);
        node.changeState = kNodeChanged;
        batchesDirty |= rebatch;
    }
    if (mask & kDirtyColor)
    {
        std::copy(m_Color, m_Color + 4, node.color);
        node.changeState = kNodeColorChanged;
        batchesDirty = true;
    }
    if (mask & kDirtyGroupAlpha)
    {
        GameObject* gameObject = GetGameObjectPtr();
        // The walk ends below the canvas's own object and inherits 1, so the node holds only the
        // groups between the renderer and its canvas. Canvas::GetInheritedGroupAlpha covers those
        // from the canvas upward.
        Transform* stop = m_Canvas != nullptr && m_Canvas->GetGameObjectPtr() != nullptr
                              ? m_Canvas->GetGameObject().GetTransform()
                              : nullptr;
        node.groupAlpha =
            AccumulateGroupAlpha(gameObject != nullptr ? gameObject->GetTransform() : nullptr, stop, 1.0f);
        node.changeState = kNodeColorChanged;
        batchesDirty = true;
    }
    if (mask & kDirtyMaterials)
    {
        const size_t count = std::min(materials.size(), static_cast<size_t>(kMaxNodeRanges));
        for (size_t i = 0; i < count; ++i)
            node.materials[i] = materials[i];
        node.rangeCount = static_cast<int32_t>(std::min(materials.size(), heldRanges));
        node.mainTextureID = m_MainTextureID;
        node.alphaTextureID = m_AlphaTextureID;
        std::copy(m_TextureSize, m_TextureSize + 4, node.textureSize);
        node.alphaOnly = m_AlphaOnly ? 1 : 0;
        node.changeState = kNodeChanged;
        batchesDirty = true;
    }
}

void CanvasRenderer::SyncToCanvas()
{
    CanvasRenderNode* main = m_MainHandle.GetNode();
    // Without a main node there is nowhere to write, so the mask is kept for a later sync.
    if (main == nullptr || m_DirtyMask == 0)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    // An inactive renderer keeps its bits as well, unless kDirtyCleared is among them, which lets
    // the write through.
    if ((gameObject == nullptr || !gameObject->IsActiveInHierarchy()) && (m_DirtyMask & kDirtyCleared) == 0)
        return;
    const uint16_t mask = m_DirtyMask;
    // Of the dirty bits, only culling and the mesh affect the vertex and index counts.
    if (mask & (kDirtyCull | kDirtyMesh))
        Recount();

    struct Target
    {
        CanvasNodeHandle* handle;
        const dynamic_array<int32_t>* materials;
    };
    // Both nodes get the same geometry, transform and color and differ in their material list; an
    // unlinked pop handle has no node and is skipped.
    const Target targets[2] = {{&m_MainHandle, &m_Materials}, {&m_PopHandle, &m_PopMaterials}};
    for (const Target& target : targets)
    {
        CanvasRenderNode* node = target.handle->GetNode();
        if (node == nullptr)
            continue;
        bool batchesDirty = false;
        if (mask & kDirtyNodeIndex)
        {
            node->ownIndex = target.handle->nodeIndex;
            node->changeState = kNodeChanged;
            batchesDirty = true;
        }
        WriteNode(*node, *target.materials, mask, batchesDirty);
        if (batchesDirty)
            target.handle->renderList->flags |= kBatchesDirty;
    }
    // Cleared only after both nodes have been written, as they share the same set of bits.
    m_DirtyMask = 0;
}

// ---- messages ----

void CanvasRenderer::MarkParentRenderListsDirty(Canvas* from)
{
    for (Canvas* canvas = from; canvas != nullptr; canvas = canvas->GetParentCanvas())
    {
        canvas->GetRenderList().flags |= kRenderListDirty;
        // The walk ends at the first canvas whose list holds nodes. Canvases with an empty list
        // are flagged and passed, so that the one above them gathers again too.
        if (!canvas->GetRenderList().GetNodes().empty())
            return;
    }
}

// Returns true when the caller should still mark the renderer dirty itself, and false when a
// render list was flagged and will be gathered again.
bool CanvasRenderer::FindCanvas()
{
    Canvas* canvas = NearestCanvas(GetGameObjectPtr());
    SetCanvas(canvas);
    if (canvas == nullptr)
    {
        if (m_MainHandle.IsLinked())
        {
            // No canvas is above any more, but the old list still holds the node; gathering that
            // list again is what drops it.
            m_MainHandle.renderList->flags |= kRenderListDirty;
            return false;
        }
        return true;
    }
    canvas->GetRenderList().flags |= kRenderListDirty;
    // On a move between canvases both lists are flagged: the new one to take the renderer in, the
    // old one to let it go.
    if (m_MainHandle.IsLinked() && m_MainHandle.renderList != &canvas->GetRenderList())
        m_MainHandle.renderList->flags |= kRenderListDirty;
    MarkParentRenderListsDirty(canvas->GetParentCanvas());
    return false;
}

void CanvasRenderer::HandleTransformChanged(int32_t mask)
{
    if (m_CanvasMoved)
    {
        // The flag holds for one message only, so the next transform change is handled in full
        // again.
        m_CanvasMoved = false;
        const bool snapping = m_Canvas != nullptr && m_Canvas->GetEffectiveRenderMode() != kWorld &&
                              m_Canvas->GetPixelPerfect();
        // When only the canvas carried the renderer along, a lighter set of bits is enough. A
        // pixel-perfect screen canvas is excluded and takes the full path below.
        if ((mask & kChangedByAncestor) != 0 && !snapping)
        {
            MarkDirty(0x13);
            return;
        }
    }
    bool rebatch = true;
    if (mask & kChangedParent)
        rebatch = FindCanvas();
    if ((mask & kChangedSiblingOrder) != 0 && m_MainHandle.IsLinked())
    {
        // Node order follows the hierarchy, so a new sibling position needs a new gathering, and
        // marking the present node would be wasted work.
        m_MainHandle.renderList->flags |= kRenderListDirty;
        rebatch = false;
    }
    // Only renderers on a pixel-perfect canvas that is not in world mode send this message; it
    // comes after FindCanvas, so m_Canvas is already the new canvas.
    if ((mask & 0x0B) != 0 && m_Canvas != nullptr && m_Canvas->GetEffectiveRenderMode() != kWorld &&
        m_Canvas->GetPixelPerfect())
    {
        MessageData data;
        SendMessage(kOnRectTransformDimensionsChange, data);
    }
    if (rebatch)
        MarkDirty(0x813);
}

void CanvasRenderer::HandleCanvasHierarchyChanged()
{
    // The parent is read from m_Canvas before the next line clears it.
    MarkParentRenderListsDirty(m_Canvas != nullptr ? m_Canvas->GetParentCanvas() : nullptr);
    SetCanvas(nullptr);
}

// ---- lifecycle ----

void CanvasRenderer::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    // A renderer that is already linked has its node, so loading again does not look for a canvas.
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || (awakeMode & 1) != 0 ||
        m_MainHandle.IsLinked())
        return;
    Canvas* canvas = NearestCanvas(gameObject);
    SetCanvas(canvas);
    // Starts at the found canvas itself, whose list has to take the renderer in; with no canvas
    // this does nothing.
    MarkParentRenderListsDirty(canvas);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainHandle.IsLinked())
        m_MainHandle.renderList->flags |= kRenderListDirty;
}

void CanvasRenderer::CleanupBeforeDestroy()
{
    // The lists hold pointers to these two handles, which are members of this object, so both have
    // to be unlinked before it goes away.
    if (m_MainHandle.IsLinked())
        m_MainHandle.renderList->RemoveNode(m_MainHandle);
    if (m_PopHandle.IsLinked())
        m_PopHandle.renderList->RemoveNode(m_PopHandle);
    Clear();
    // Has to come after Clear, which marks the renderer dirty and may queue it again; in the other
    // order the manager's set would keep a pointer to a destroyed renderer.
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetRenderer(m_Canvas, this);
    Super::CleanupBeforeDestroy();
}

namespace
{
void OnRendererTransformChanged(Object* receiver, int32_t, MessageData& data)
{
    static_cast<CanvasRenderer*>(receiver)->HandleTransformChanged(static_cast<int32_t>(data.data));
}
void OnRendererGroupChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->HandleCanvasGroupChanged();
}
void OnRendererHierarchyChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->HandleCanvasHierarchyChanged();
}
} // namespace

void RegisterCanvasRendererClass()
{
    RegisterClassCallbacks(
        CanvasRenderer::kClassID, &CanvasRenderer::RegisterClassInfoStatic,
        []
        {
            // The transform message carries an integer, the mask of what changed, which its
            // handler passes on; the other two messages are registered without a parameter.
            RegisterMessageCallback(CanvasRenderer::kClassID, kOnTransformChanged, &OnRendererTransformChanged,
                                    kMessageParamInt);
            RegisterMessageCallback(CanvasRenderer::kClassID, kOnCanvasGroupChanged,
                                    &OnRendererGroupChanged, 0);
            RegisterMessageCallback(CanvasRenderer::kClassID, kOnCanvasHierarchyChanged,
                                    &OnRendererHierarchyChanged, 0);
        },
        nullptr, nullptr);
}
} // namespace UI
