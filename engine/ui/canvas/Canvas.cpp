/*
 * Turns the renderers below a canvas into batches and draws them as a screen overlay or through a
 * camera. UpdateBatches drives the work: it sizes the rect, rebuilds a dirty node list and starts
 * a chain of jobs; DrawOverlay, SubmitToCamera and GetBounds later wait for that chain, and
 * FinishBuild uploads its geometry on the calling thread. The dirty flags in m_RenderList decide
 * which steps run. A nested canvas belongs in its parent's list, a root or one with overridden
 * sorting in the manager's, and the hierarchy methods keep these lists in step with
 * m_ParentCanvas.
 */
#include "engine/ui/canvas/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "engine/camera/Camera.h"
#include "engine/camera/CanvasBatchIntermediateRenderer.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/JobRanges.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/math/AABB.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/objects/AddComponent.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/canvas/DrawDepthVersion.h"

namespace UI
{
TORVO_IMPLEMENT_CLASS(Canvas, "Canvas")

namespace
{
// Lowest value the setters accept. UpdateCanvasRect divides by the scale factor, so it must not
// reach zero.
constexpr float kScriptScaleFloor = 0.0001f;
constexpr float kConsistencyScaleFloor = 0.001f;
constexpr float kPi = 3.1415927f;

// Load-mode bits that AfterLoad tests.
constexpr int32_t kLoadBitResize = 0x1 | 0x4;
// Any one of the bits is enough. Bit 0x8 is in this mask only, so a load with just that bit
// refreshes the sorting layer value without resizing the canvas.
constexpr int32_t kLoadBitSortingValue = 0x1 | 0x4 | 0x8;
constexpr int32_t kLoadBitSettingsChanged = 0x10;

// The transform change mask of the notification the canvas sends for its own writes.
constexpr uint32_t kMovedPosition = kChangedPosition;
constexpr uint32_t kMovedRotation = kChangedRotation;
constexpr uint32_t kMovedScale = kChangedScale;

bool SameVector(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameRotation(const Quaternionf& a, const Quaternionf& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The tolerance is a millionth of the larger value, but at least 0.00008, so the relative part
// takes over above 80: at 1000 it is 0.001. A NaN compares as different from everything, itself
// included.
bool ApproximatelyEqual1(float a, float b)
{
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 0.00008f);
    return std::fabs(a - b) < tolerance;
}

// Writes a layout value of the rect transform only when it is not approximately the current one.
template <class Setter> void SetIfApart(RectTransform& rect, const Vector2f& current, const Vector2f& wanted,
                                        Setter setter)
{
    if (!ApproximatelyEqual2(current, wanted))
        (rect.*setter)(wanted);
}

// Turns the stored layer ID into the 16-bit value that sorting compares. Without a tag manager the
// result is 0.
int16_t SortingLayerValueOf(int32_t id)
{
    TagManager* tags = GetTagManagerPtr();
    return tags != nullptr ? static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)))
                           : 0;
}
} // namespace

bool ApproximatelyEqual2(const Vector2f& a, const Vector2f& b)
{
    return ApproximatelyEqual1(a.x, b.x) && ApproximatelyEqual1(a.y, b.y);
}

Vector2f GetDisplayRenderingSize(int32_t /*displayIndex*/)
{
    // One display: every index, the main one included, is drawn at the screen's size.
    ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager the size is zero, and UpdateCanvasRect then gives an overlay canvas
    // a zero size delta.
    if (screen == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
}

Canvas::~Canvas()
{
    // The jobs write into m_Batches, a member, so they must end before the members are destroyed.
    // FinishBuild can also create buffers, which is why the release of m_BatchData comes last.
    FinishBuild();
    m_IntermediateRenderers.UnlinkAll();
    m_BatchData.Release();
}

// The order of these calls is the order of the stored fields, so moving one changes the record.
// The scale factor, the reference pixels per unit and the sorting layer value are not stored;
// AfterLoad derives the last of them from the layer ID.
template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera", kMetaFlagSetting);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kMetaFlagHidden);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kMetaFlagHidden);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kMetaFlagHidden);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Canvas)

// ---- derived values ----

Canvas& Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// Walks up to the first canvas that is a root or overrides sorting. With A above B above C, and
// only B overriding, C is sorted with the layer and order of B.
const Canvas& Canvas::GetSortingOwner() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

// The same walk as GetSortingOwner, but it stops at the pixel-perfect override, so the two
// settings can come from different canvases.
bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

// The root decides for the whole tree. Camera mode whose camera no longer resolves acts as an
// overlay; callers rely on this, since UpdateCanvasRect dereferences the camera without a test
// once this returns kCameraScreen. World mode stays world mode without a camera.
int32_t Canvas::GetEffectiveRenderMode() const
{
    const Canvas& root = GetRootCanvas();
    if (root.m_RenderMode == kCameraScreen && root.m_Camera.Dereference() == nullptr)
        return kScreenOverlay;
    return root.m_RenderMode;
}

Camera* Canvas::GetWorldCamera() const
{
    return GetRootCanvas().m_Camera.Dereference();
}

void Canvas::SetCameraInternal(Camera* camera)
{
    m_Camera = camera;
}

RectTransform* Canvas::GetRectTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<RectTransform>() : nullptr;
}

// Nodes are placed in the root's space, also for nested canvases, and GetRootLocalToWorld takes
// the finished batches back when they are drawn. Both must therefore use the same root, and cached
// copies in worldToRoot are renewed whenever a parent or transform changes.
Matrix4x4f Canvas::GetRootWorldToLocal() const
{
    GameObject* gameObject = GetRootCanvas().GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
}

Matrix4x4f Canvas::GetRootLocalToWorld() const
{
    GameObject* gameObject = GetRootCanvas().GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
}

// ---- setters ----

void Canvas::SetScaleFactor(float value)
{
    // The factor belongs to the root: a call on a nested canvas changes the whole tree.
    Canvas& root = GetRootCanvas();
    if (value < kScriptScaleFloor)
        value = kScriptScaleFloor;
    // A NaN passes the floor test above, because its comparison is false, so it is turned away
    // here.
    if (std::isnan(value) || value == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = value;
    // The rect is resized before the broadcast, so that receivers measure against the new size.
    root.UpdateCanvasRect(true);
    root.BroadcastToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float value)
{
    Canvas& root = GetRootCanvas();
    if (value < kScriptScaleFloor)
        value = kScriptScaleFloor;
    if (value == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = value;
    // UpdateCanvasRect does not use this value, so the rect stays as it is and only the dependants
    // are told.
    root.BroadcastToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool value)
{
    if (m_ParentCanvas == nullptr || value == m_OverrideSorting)
        return;
    m_OverrideSorting = value;
    ApplyOverrideSorting();
}

// Ignored on a nested canvas without its own sorting, because GetSortingOwner would never read the
// value there. The cut to 16 bits wraps: 40000 is stored as -25536.
void Canvas::SetSortingOrder(int32_t value)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    // The script value is cut to 16 bits.
    m_SortingOrder = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
    // Only the overlay order is kept as a sorted list. A canvas drawn through a camera puts its
    // order into the sorting key at each submit.
    if (GetEffectiveRenderMode() == kScreenOverlay)
        if (CanvasManager* manager = GetCanvasManager())
            manager->SortRootCanvases();
}

// Has no effect on overlay canvases or on a nested canvas that follows its parent's sorting. An ID
// the tag manager does not know, or a missing tag manager, falls back to layer 0, and the derived
// value is stored with the ID so that comparisons need no lookup.
void Canvas::SetSortingLayerID(int32_t id)
{
    if (GetEffectiveRenderMode() == kScreenOverlay)
        return;
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManagerPtr();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    m_SortingLayerValue = SortingLayerValueOf(id);
}

void Canvas::ApplyOverrideSorting()
{
    // Recorded before the early return, so that AfterLoad does not see the same change again on a
    // root canvas.
    m_LastOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas == nullptr)
        return;
    CanvasManager* manager = GetCanvasManager();
    if (m_OverrideSorting)
    {
        // RemoveNestedCanvas also makes the manager forget this canvas, so the canvas enters the
        // root list only after it. m_ParentCanvas stays set: an overriding canvas is still a child
        // for the root lookup, bounds and render mode.
        m_ParentCanvas->RemoveNestedCanvas(*this);
        if (manager != nullptr)
            manager->AddRootCanvas(*this);
    }
    else
    {
        m_ParentCanvas->AddNestedCanvas(*this);
        if (manager != nullptr)
            manager->RemoveRootCanvas(*this);
    }
    // Canvases in the subtree answer this in HandleCanvasHierarchyChanged by looking up their
    // parent again.
    BroadcastToHierarchy(kOnCanvasHierarchyChanged);
    m_RenderList.worldToRoot = GetRootWorldToLocal();
    MarkDirty();
}

void Canvas::ApplyPlaneDistance()
{
    m_LastPlaneDistance = m_PlaneDistance;
    // Only a root follows its camera, so on a nested canvas the distance is recorded and otherwise
    // unused.
    if (m_ParentCanvas != nullptr)
        return;
    if (CanvasManager* manager = GetCanvasManager())
        manager->SortRootCanvases();
    MarkDirty();
}

// ---- hierarchy ----

void Canvas::BroadcastToHierarchy(const EngineMessage& message)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    MessageData data;
    transform->SendToSubtree(message, data);
}

// The search keeps the list free of duplicates, so adding twice is harmless to the order. The
// child's m_ParentCanvas is not touched here; the caller sets it.
void Canvas::AddNestedCanvas(Canvas& child)
{
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &child) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(&child);
    m_RenderList.flags |= kRenderListDirty;
}

// Does nothing for a canvas that is not in the list. The child's m_ParentCanvas stays as it was,
// so the caller must clear or replace it.
void Canvas::RemoveNestedCanvas(Canvas& child)
{
    auto it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), &child);
    if (it == m_NestedCanvases.end())
        return;
    m_NestedCanvases.erase(it);
    m_RenderList.flags |= kRenderListDirty;
    if (CanvasManager* manager = GetCanvasManager())
        manager->ForgetCanvas(&child);
}

void Canvas::LeavePlace()
{
    // A root or an overriding canvas sits in the manager's list, any other in its parent's nested list. The
    // flag alone does not say which: loader and test setters change it without moving the canvas, so it
    // leaves both lists, and no parent keeps a pointer to a canvas that is going away.
    if (CanvasManager* manager = GetCanvasManager())
        manager->RemoveRootCanvas(*this);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveNestedCanvas(*this);
}

void Canvas::UpdateParentCanvas()
{
    // The nearest enabled and active canvas above; inactive canvases are skipped.
    Canvas* newParent = nullptr;
    GameObject* from = GetGameObjectPtr();
    while (from != nullptr)
    {
        Transform* transform = from->GetTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        Canvas* found = nullptr;
        // Finds the nearest canvas component above, added or not. If it is not added to the
        // manager, the outer loop starts again from that canvas, so several inactive ones in a row
        // are passed over.
        for (Transform* t = parent; t != nullptr && found == nullptr; t = t->GetParent())
            if (GameObject* above = t->GetGameObjectPtr())
                found = static_cast<Canvas*>(above->QueryComponentExactClass(Canvas::kClassID));
        if (found == nullptr)
            break;
        if (found->IsAddedToManager())
        {
            newParent = found;
            break;
        }
        from = found->GetGameObjectPtr();
    }
    // An unchanged parent means no list has to change. That includes a new root with no canvas
    // above: AddToManager has already entered it in the manager's list.
    if (newParent == m_ParentCanvas)
        return;

    // A canvas's cached bounds include its nested canvases, so both the chain being left and the
    // chain being joined must merge theirs again.
    for (Canvas* c = m_ParentCanvas; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
    for (Canvas* c = newParent; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;

    CanvasManager* manager = GetCanvasManager();
    // Reads the old m_ParentCanvas to leave its list, so it must run before the pointer is
    // replaced.
    LeavePlace();

    if (newParent == nullptr || m_OverrideSorting)
    {
        // The list order reads the parent through the sorting owner: set it before entering.
        m_ParentCanvas = newParent;
        if (manager != nullptr)
            manager->AddRootCanvas(*this);
    }
    else
        newParent->AddNestedCanvas(*this);

    m_ParentCanvas = newParent;
    // Computed after the parent is set, because the new parent can mean a different root.
    m_RenderList.worldToRoot = GetRootWorldToLocal();
    MarkDirty();
}

namespace
{
void MarkRenderersMoved(Transform& transform, const Canvas& owner)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        Object* canvas = gameObject->QueryComponentExactClass(Canvas::kClassID);
        // Another canvas starts here, and the renderers below it belong to that canvas. The
        // starting canvas itself is let through by the owner test.
        if (canvas != nullptr && canvas != &owner)
            return;
        if (Object* renderer = gameObject->QueryComponentExactClass(CanvasRenderer::kClassID))
            static_cast<CanvasRenderer*>(renderer)->MarkCanvasMoved();
    }
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        MarkRenderersMoved(transform.GetChild(i), owner);
}
} // namespace

void Canvas::NotifyRenderersTransformChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        MarkRenderersMoved(*transform, *this);
}

void Canvas::HandleTransformChanged(int32_t mask)
{
    if (!IsAddedToManager())
        return;
    // The parent comes first: it can change the root that worldToRoot is computed from further
    // down.
    if ((mask & kChangedParent) != 0)
        UpdateParentCanvas();
    // The order of siblings decides where this canvas falls among the parent's nodes, so the
    // parent has to gather again.
    if ((mask & kChangedSiblingOrder) != 0 && m_ParentCanvas != nullptr)
        m_ParentCanvas->m_RenderList.flags |= kRenderListDirty;
    NotifyRenderersTransformChanged();
    m_RenderList.worldToRoot = GetRootWorldToLocal();
    MarkDirty();
}

void Canvas::HandleCanvasHierarchyChanged()
{
    // A canvas added, removed or switched to its own sorting can change which canvas owns a
    // renderer, so all lists are gathered again, not just this one.
    if (CanvasManager* manager = GetCanvasManager())
        manager->MarkAllRenderListsDirty();
    if (IsAddedToManager())
        UpdateParentCanvas();
}

// ---- render list ----

namespace
{
// True when a comes before b among the nested canvases of one canvas.
bool CompareNestedCanvases(const Canvas* a, const Canvas* b)
{
    // Overlay canvases ignore sorting layers and go straight on to the order.
    if (a->GetEffectiveRenderMode() != kScreenOverlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
        return a->GetSortingLayerValue() < b->GetSortingLayerValue();
    if (a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    // An index of -1 means that gathering made no placeholder for the canvas. Such canvases go
    // last: with equal layers and orders, indices 2, -1, 0 sort as 0, 2, -1. Returning false when
    // a has -1 also keeps the comparison strict when both do.
    if (a->GetHierarchyIndex() == -1.0f)
        return false;
    return a->GetHierarchyIndex() < b->GetHierarchyIndex() || b->GetHierarchyIndex() == -1.0f;
}

// The placeholder of a nested canvas: its rect in root-canvas space.
CanvasRenderNode PlaceholderOf(Canvas& nested, int32_t index)
{
    CanvasRenderNode node;
    node.ownIndex = index;
    node.nestedCanvas = 1;
    GameObject& gameObject = nested.GetGameObject();
    RectTransform* rect = gameObject.QueryComponent<RectTransform>();
    const Matrix4x4f localToWorld = rect != nullptr ? rect->GetLocalToWorldMatrix() : Matrix4x4f(Matrix4x4f::kIdentity);
    // The rect's corners go from its own space to the world and from there to the root, the space
    // the other nodes use.
    MultiplyMatrices4x4(&nested.GetRenderList().worldToRoot, &localToWorld, &node.transform);
    if (rect != nullptr)
    {
        const Rectf r = rect->GetRect();
        // A rect can have a negative width or height: x = 10 with width -4 spans 6 to 10, so the
        // ends are ordered here.
        node.localBounds.min = Vector3f(std::min(r.x, r.x + r.width), std::min(r.y, r.y + r.height), 0.0f);
        node.localBounds.max = Vector3f(std::max(r.x, r.x + r.width), std::max(r.y, r.y + r.height), 0.0f);
        AABB box;
        TransformAABB(AABB((node.localBounds.min + node.localBounds.max) * 0.5f,
                           (node.localBounds.max - node.localBounds.min) * 0.5f),
                      node.transform, box);
        const Vector3f mn = box.GetCenter() - box.GetExtent();
        const Vector3f mx = box.GetCenter() + box.GetExtent();
        // The last two slots hold the box mirrored, so that min stays at or below max in all four.
        // A box of x 2 to 5 and y 1 to 4 gives {2, 1, -5, -4} and {5, 4, -2, -1}.
        const float overlapMin[4] = {mn.x, mn.y, -mx.x, -mx.y};
        const float overlapMax[4] = {mx.x, mx.y, -mn.x, -mn.y};
        std::copy(overlapMin, overlapMin + 4, node.overlapMin);
        std::copy(overlapMax, overlapMax + 4, node.overlapMax);
    }
    return node;
}
} // namespace

// Walks the transforms depth first, a parent before its children and siblings in order, so the
// nodes come out in drawing order.
void Canvas::GatherRenderers(Transform& transform, int32_t& counter)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    auto* renderer = gameObject != nullptr
                         ? static_cast<CanvasRenderer*>(gameObject->QueryComponentExactClass(CanvasRenderer::kClassID))
                         : nullptr;
    bool own = false;
    if (renderer != nullptr)
    {
        Canvas* owner = nullptr;
        // The nearest canvas component at or above the renderer owns it, which need not be the
        // canvas that started this walk.
        for (Transform* t = &transform; t != nullptr && owner == nullptr; t = t->GetParent())
            if (GameObject* go = t->GetGameObjectPtr())
                owner = static_cast<Canvas*>(go->QueryComponentExactClass(Canvas::kClassID));
        if (owner == this)
        {
            renderer->AttachToCanvas(*this, false);
            own = true;
        }
        else
        {
            // A renderer of a canvas nested below: that canvas stands here as one placeholder node.
            Canvas* nested = owner;
            // Climbs from the owner to the nested canvas directly below this one. For a renderer
            // owned by C in this > B > C, the placeholder stands for B.
            while (nested != nullptr && nested->m_ParentCanvas != nullptr && nested->m_ParentCanvas != this)
                nested = nested->m_ParentCanvas;
            // The index is -1 only until the first placeholder is made, so a nested canvas with
            // many renderers on separate branches still gets one node.
            if (nested != nullptr && nested->m_ParentCanvas == this && nested->m_HierarchyIndex == -1.0f)
            {
                m_RenderList.AddPlaceholderNode(
                    PlaceholderOf(*nested, static_cast<int32_t>(m_RenderList.GetNodes().size())));
                nested->m_HierarchyIndex = static_cast<float>(counter++);
            }
            return;
        }
    }
    for (int32_t i = 0; i < transform.GetChildCount(); ++i)
        GatherRenderers(transform.GetChild(i), counter);
    // A renderer with a pop instruction is attached a second time, after its children, so that its
    // closing node follows everything drawn beneath it.
    if (own && renderer->GetHasPopInstruction())
        renderer->AttachToCanvas(*this, true);
}

// Numbers the renderers in drawing order across nested canvases. A jump in nodeIndex marks a
// placeholder, and the next nested canvas fills it. With handles at nodes 0 and 2 and a nested
// canvas of two renderers, the first handle gets 0, the nested ones 1 and 2, and the second handle
// 3.
void Canvas::AssignRendererDepths(int32_t& counter)
{
    int32_t expected = 0;
    size_t next = 0;
    for (CanvasNodeHandle* handle : m_RenderList.GetHandles())
    {
        while (handle != nullptr && handle->nodeIndex > expected && next < m_NestedCanvases.size())
        {
            m_NestedCanvases[next++]->AssignRendererDepths(counter);
            ++expected;
        }
        if (handle != nullptr)
        {
            // The version moves only when a number really changes, so a rebuild that gives the
            // same order raises no notice.
            if (handle->absoluteDepth != counter)
                DrawDepthVersion::NoteChanged();
            handle->absoluteDepth = counter++;
        }
        ++expected;
    }
    // Nested canvases without a gap after the last handle still need numbers, and they come after
    // the canvas's own renderers.
    while (next < m_NestedCanvases.size())
        m_NestedCanvases[next++]->AssignRendererDepths(counter);
}

void Canvas::RebuildRenderList()
{
    if ((m_RenderList.flags & kRenderListDirty) == 0)
        return;
    m_RenderList.Clear();
    // GatherRenderers takes -1 as "no placeholder yet", so old indices must be cleared before it
    // runs.
    for (Canvas* nested : m_NestedCanvases)
        nested->m_HierarchyIndex = -1.0f;
    int32_t counter = 0;
    if (GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransform())
            GatherRenderers(*transform, counter);
    // Sorted after gathering, because the comparison falls back to the hierarchy index assigned
    // there, and before numbering, which takes the nested canvases in this order.
    if (!m_NestedCanvases.empty())
        BoundedIntroSort(m_NestedCanvases.data(), m_NestedCanvases.data() + m_NestedCanvases.size(),
                         &CompareNestedCanvases);
    int32_t depth = 0;
    // Numbering restarts at 0 from the sorting owner, since a change in this canvas shifts the
    // depths of whatever is drawn after it in the same group.
    const_cast<Canvas&>(GetSortingOwner()).AssignRendererDepths(depth);
    // New nodes make the old batches stale, so clearing one flag raises the other, and
    // UpdateBatches builds in the same pass.
    m_RenderList.flags = static_cast<uint16_t>((m_RenderList.flags & ~kRenderListDirty) | kBatchesDirty);
}

int32_t Canvas::GetMinimumCellSize() const
{
    RectTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return 120;
    const Vector2f& size = rect->GetSizeDelta();
    const float side = size.x >= size.y ? size.x : size.y;
    // The bucket size is a share of the longer side: a 1920 x 1080 rect with 0.1 gives cells of
    // 192. A stored 0 stands for 0.1.
    float bucket = GetRootCanvas().m_SortingBucketNormalizedSize;
    if (bucket == 0.0f)
        bucket = 0.1f;
    const float cell = side * bucket;
    // Saturating: a side that is not a number or beyond the int range gives the floor or the cap.
    if (!(cell >= 2.0f))
        return 1;
    if (cell >= 2147483520.0f)
        return 2147483520;
    return static_cast<int32_t>(cell);
}

namespace
{
// Null when the ID no longer leads to an object, or when the object there is not a material.
Object* ResolveMaterial(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->GetClassID() == Material::kClassID ? object : nullptr;
}
} // namespace

namespace
{
// Node ranges of at least this many nodes make one gathering job.
constexpr int32_t kNodesPerGatherJob = 1024;

// Materials are resolved on the main thread before the jobs start (a node whose material is gone has its
// ID cleared in the build's copy), so the jobs only test for an ID.
Object* AnyMaterial(int32_t instanceID)
{
    // The pointer value 1 only says "not null" and must not be dereferenced.
    return instanceID != 0 ? reinterpret_cast<Object*>(static_cast<uintptr_t>(1)) : nullptr;
}
} // namespace

// What one build's jobs read and write. The nodes are a copy holding its own mesh data references, so a
// renderer that leaves or changes while the jobs run does not touch what they read.
struct Canvas::BuildJobData
{
    std::vector<CanvasRenderNode> nodes;
    bool check2D = false;
    float bucket = 0.1f;
    int32_t minimumCellSize = 1;
    float canvasColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool linear = false;
    // Each job reads one range and writes the part with the same index, so the jobs share no
    // output and need no lock.
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount = 0;
    GatherResult parts[kMaxJobRanges];
    GatherResult gathered;
    std::vector<UIRenderItem> sorted;
    // Points at the canvas's own m_Batches, which must not be read or changed until FinishBuild
    // has waited for the last job.
    UIBatchSet* out = nullptr;
    JobFence gatherFence;
    JobFence sortFence;
};

void Canvas::GatherJob(void* data, uint32_t index)
{
    auto* job = static_cast<BuildJobData*>(data);
    const JobRange& range = job->ranges[index];
    job->parts[index] = GatherItems(job->nodes.data() + range.start, range.count, job->check2D, &AnyMaterial);
}

// The ranges' items in node order, renumbered.
void Canvas::CombineGatherJob(void* data)
{
    auto* job = static_cast<BuildJobData*>(data);
    GatherResult& all = job->gathered;
    for (int32_t r = 0; r < job->rangeCount; ++r)
    {
        GatherResult& part = job->parts[r];
        for (UIRenderItem& item : part.items)
        {
            // A part counts its items from 0: after a first part of three items, items 0 and 1 of
            // the second become 3 and 4.
            item.itemIndex = static_cast<int32_t>(all.items.size());
            all.items.push_back(item);
        }
        all.vertexTotal += part.vertexTotal;
        all.indexTotal += part.indexTotal;
        all.bounds.Encapsulate(part.bounds);
        // The items took their mesh data references with them. Clearing the part leaves one list
        // for ReleaseItems, so nothing is released twice.
        part.items.clear();
    }
}

void Canvas::SortJob(void* data)
{
    auto* job = static_cast<BuildJobData*>(data);
    job->sorted.resize(job->gathered.items.size());
    // The cell size depends on the merged bounds of all ranges, which is why sorting waits for the
    // combining step.
    AssignDepthsAndSort(job->gathered.items.data(), static_cast<int32_t>(job->gathered.items.size()),
                        job->sorted.data(), ComputeCellSize(job->gathered.bounds, job->bucket, job->minimumCellSize));
}

void Canvas::BatchJob(void* data)
{
    auto* job = static_cast<BuildJobData*>(data);
    UIBatchSet& out = *job->out;
    FormBatches(job->sorted.data(), static_cast<int32_t>(job->sorted.size()), job->canvasColor, job->linear, out);
    FillSubBatchSheets(out);
    // The sizes are measured first, so that both arrays have their final length before
    // WriteGeometry fills them through raw pointers.
    const UIGeometrySize size = MeasureGeometry(out.drawItems);
    out.vertices.assign(size.vertexCount, TorvoEngine::UIVertex());
    out.indices.assign(size.indexCount, 0);
    WriteGeometry(out.drawItems, job->linear, out.vertices.data(), out.indices.data());
    // The draw records keep no mesh data past the build: the gathered items hold the references.
    for (UIDrawItem& draw : out.drawItems)
        draw.meshData = nullptr;
}

void Canvas::BuildBatches(float alpha)
{
    // There is one m_BuildJob and one m_Batches, so an earlier build has to be finished before the
    // next can start.
    WaitForBatches();
    ++GetCanvasRunCounts().builds;
    auto* job = new BuildJobData();
    // A fully transparent canvas builds from no nodes. The jobs still run, so the previous batches
    // are replaced by an empty result.
    const int32_t nodeCount = alpha > 0.0f ? static_cast<int32_t>(m_RenderList.GetNodes().size()) : 0;
    job->nodes.assign(m_RenderList.GetNodes().begin(), m_RenderList.GetNodes().begin() + nodeCount);
    for (CanvasRenderNode& node : job->nodes)
    {
        // The copied node gets a reference of its own, which FinishBuild gives back once the jobs
        // are done.
        if (node.meshData != nullptr)
            node.meshData->AddRef();
        for (int32_t& id : node.materials)
            if (id != 0 && ResolveMaterial(id) == nullptr)
                id = 0;
    }
    const Canvas& root = GetRootCanvas();
    job->bucket = root.m_SortingBucketNormalizedSize == 0.0f ? 0.1f : root.m_SortingBucketNormalizedSize;
    job->check2D = GetEffectiveRenderMode() != kWorld;
    job->minimumCellSize = GetMinimumCellSize();
    // Rounds the alpha to the nearest of 255 steps: 0.5 becomes 128 / 255, about 0.502.
    job->canvasColor[3] = std::trunc(alpha * 255.0f + 0.5f) / 255.0f;
    job->linear = GetActiveColorSpace() == 1;
    job->out = &m_Batches;
    // Must run before the jobs are scheduled: it looks through the sheets that they go on to fill.
    MarkBusySheets();
    job->rangeCount = CalculateJobChunks(job->ranges, nodeCount, kNodesPerGatherJob);
    m_BuildJob = job;
    // The steps run as a chain: gathering and combining, then sorting, then batching. Only the
    // fence of the last step is kept in m_BatchData, and waiting for it covers them all.
    ScheduleJobForEach(job->gatherFence, &GatherJob, job, job->rangeCount, &CombineGatherJob);
    ScheduleJobDepends(job->sortFence, &SortJob, job, job->gatherFence);
    ScheduleJobDepends(m_BatchData.m_BuildFence, &BatchJob, job, job->sortFence);
}

void Canvas::MarkBusySheets()
{
    // The sheets the batch renderers still alive point at stay theirs until they go.
    std::vector<uint8_t>& busy = m_Batches.sheetBusy;
    // One entry per sheet, all free until a renderer still alive is found to use it.
    busy.assign(m_Batches.sheets.size(), 0);
    for (IntermediateRendererOwnerNode* node = m_IntermediateRenderers.first; node != nullptr; node = node->next)
    {
        const auto* renderer = static_cast<const CanvasBatchIntermediateRenderer*>(node->owner);
        // Sheets are matched by address, since SubmitBatchToCamera hands out pointers into this
        // same array.
        for (int32_t i = 0; i < renderer->GetSubBatchCount(); ++i)
            for (size_t s = 0; s < m_Batches.sheets.size(); ++s)
                if (&m_Batches.sheets[s] == renderer->GetSubBatchSheet(i))
                    busy[s] = 1;
    }
}

// The one place where a build ends. It returns at once when none is running, so callers can use it
// freely before reading m_Batches. The node references from BuildBatches and those of the gathered
// items are released only after the wait, because the jobs read that mesh data.
void Canvas::FinishBuild()
{
    if (m_BuildJob == nullptr)
        return;
    WaitForFence(m_BatchData.m_BuildFence);
    BuildJobData* job = m_BuildJob;
    m_BuildJob = nullptr;
    ReleaseItems(job->gathered.items);
    for (CanvasRenderNode& node : job->nodes)
        if (node.meshData != nullptr)
            node.meshData->Release(kMemVertexData);
    delete job;
    // The upload needs the device, so it happens here on the caller's thread and not in the last
    // job.
    UploadGeometry();
}

namespace
{
// The buffer the next geometry goes into. A buffer another holder still reads (a camera's batch renderer,
// a draw recorded for the render thread) is left to that holder and a new one is made, so a pending draw
// never sees the next frame's geometry.
GfxBuffer* WritableBuffer(GfxDevice& device, SharedGfxBuffer*& held, GfxBufferTarget target)
{
    if (held != nullptr && !held->IsSoleHolder())
    {
        // Drops only this canvas's hold; the other holder's reference keeps the buffer alive for
        // its draw.
        held->Release();
        held = nullptr;
    }
    if (held == nullptr)
    {
        GfxBuffer* buffer = target == kGfxBufferTargetIndex ? static_cast<GfxBuffer*>(device.CreateIndexBuffer())
                                                            : static_cast<GfxBuffer*>(device.CreateVertexBuffer());
        if (buffer == nullptr)
            return nullptr;
        held = CreateSharedGfxBuffer(buffer);
    }
    return held->GetBuffer();
}

// The layout of the 60-byte canvas vertex: position, normal, colour bytes, two UV sets, tangent.
VertexDeclaration* CanvasVertexDeclaration(GfxDevice& device)
{
    using TorvoEngine::UIVertex;
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, offsetof(UIVertex, position), kChannelFormatFloat, 3};
    layout.channels[kShaderChannelNormal] = ChannelInfo{0, offsetof(UIVertex, normal), kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, offsetof(UIVertex, color), kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, offsetof(UIVertex, uv0), kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTexCoord1] = ChannelInfo{0, offsetof(UIVertex, uv1), kChannelFormatFloat, 2};
    layout.channels[kShaderChannelTangent] = ChannelInfo{0, offsetof(UIVertex, tangent), kChannelFormatFloat, 4};
    return device.GetVertexDeclaration(layout);
}

// The one draw range of a sub-batch: its indices are relative to its base vertex.
DrawRange SubBatchRange(const UISubBatch& sub)
{
    // The indices count from the sub-batch's own first vertex: index 2 with a base vertex of 400
    // reads vertex 402. That keeps 16-bit indices usable in a larger vertex buffer. A negative
    // primitive kind stands for triangles.
    DrawRange range;
    range.topology = sub.primitiveKind < 0 ? kPrimitiveTriangles : sub.primitiveKind;
    range.firstByte = sub.firstIndexByte;
    range.indexCount = sub.indexCount;
    range.baseVertex = static_cast<int32_t>(sub.baseVertex);
    range.firstVertex = sub.firstVertex;
    range.vertexCount = sub.vertexCount;
    return range;
}

constexpr int32_t kDynamicBufferUsage = 1;
} // namespace

void Canvas::UploadGeometry()
{
    // Without a device or without geometry the buffers are left alone.
    if (!IsGfxDevice() || m_Batches.vertices.empty() || m_Batches.indices.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* vertices = WritableBuffer(device, m_BatchData.m_VertexBuffer, kGfxBufferTargetVertex);
    GfxBuffer* indices = WritableBuffer(device, m_BatchData.m_IndexBuffer, kGfxBufferTargetIndex);
    if (vertices == nullptr || indices == nullptr)
        return;
    device.UpdateBuffer(vertices, kDynamicBufferUsage, 0, m_Batches.vertices.size() * sizeof(TorvoEngine::UIVertex),
                        m_Batches.vertices.data(), 0);
    device.UpdateBuffer(indices, kDynamicBufferUsage, 0, m_Batches.indices.size() * sizeof(uint16_t),
                        m_Batches.indices.data(), 0);
    // The vertex layout is the same for every build, so the declaration is made once and kept.
    if (m_Declaration == nullptr)
        m_Declaration = CanvasVertexDeclaration(device);
}

// Waits for the build jobs and then for a geometry job on the device. The handle is reset, so that
// the same job is not ended twice.
void Canvas::WaitForBatches()
{
    FinishBuild();
    if (m_BatchData.m_GeometryHandle != 0 && IsGfxDevice())
    {
        GetGfxDevice().EndGeometryJob(m_BatchData.m_GeometryHandle);
        m_BatchData.m_GeometryHandle = 0;
    }
}

// The vertices are in the root's space, so its matrix is folded into the projection, and
// DrawOverlay leaves view and world at identity. On a 1920 x 1080 screen the world point (960,
// 540) lands in the centre of the view.
Matrix4x4f Canvas::GetOverlayProjection() const
{
    const Vector2f size = GetDisplayRenderingSize(m_TargetDisplay);
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, size.x, 0.0f, size.y, -1000.0f, 1000.0f);
    return projection * GetRootLocalToWorld();
}

void Canvas::DrawBatch(const UIBatch& batch)
{
    // The batch stores an ID and the material can have been destroyed since the build, so it is
    // looked up for each draw. A missing material or shader skips the batch.
    auto* material = dynamic_cast<Material*>(Object::IDToPointer(static_cast<int32_t>(batch.materialID)));
    if (material == nullptr || material->GetShader() == nullptr)
        return;
    // The UI shaders' depth test follows torvo_GUIZTestMode, which overlays and cameras set apart.
    material->RefreshGlobalRenderState();
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream;
    stream.stride = sizeof(TorvoEngine::UIVertex);
    // The pass's stencil state is applied: a mask's material writes its bit and the graphics below test it.
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const Tintwork::ChannelAssignment* channels = material->SetPass(pass, GetGlobalShaderState(), 0, true);
        // A pass that could not be set is left out, and the remaining passes are still drawn.
        if (channels == nullptr)
            continue;
        ShaderChannelsRecord record;
        record.channelMask = channels->sourceMask & 0xFFu;
        for (uint32_t i = 0; i < batch.subBatchCount; ++i)
        {
            if (m_BatchData.m_VertexBuffer == nullptr || m_BatchData.m_IndexBuffer == nullptr)
                return;
            const size_t index = batch.firstSubBatch + i;
            if (index >= m_Batches.subBatches.size())
                break;
            const UISubBatch& sub = m_Batches.subBatches[index];
            // The values are copied into the device's state, so a later build may refill the sheet.
            if (sub.sheetIndex < m_Batches.sheets.size())
                device.SetShaderPropertiesCopied(m_Batches.sheets[sub.sheetIndex]);
            const DrawRange range = SubBatchRange(sub);
            stream.buffer = static_cast<VertexBuffer*>(m_BatchData.m_VertexBuffer->GetBuffer());
            device.DrawBuffers(static_cast<IndexBuffer*>(m_BatchData.m_IndexBuffer->GetBuffer()), &stream, 1, &range,
                               1, m_Declaration, record);
        }
    }
}

void Canvas::DrawOverlay()
{
    WaitForBatches();
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    size_t nested = 0;
    for (const UIBatch& batch : m_Batches.batches)
    {
        // This batch marks the place of a nested canvas, which is drawn here between the canvas's
        // own batches. The counter takes the nested canvases in their sorted order.
        if (batch.kind == kBatchNestedCanvas)
        {
            if (nested < m_NestedCanvases.size())
                m_NestedCanvases[nested++]->DrawOverlay();
            continue;
        }
        // Set again for each batch, since a nested canvas drawn in between sets matrices of its
        // own.
        device.SetProjectionMatrix(GetOverlayProjection());
        device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
        device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
        if (m_BatchData.m_VertexBuffer != nullptr && m_BatchData.m_IndexBuffer != nullptr)
        {
            ++GetCanvasRunCounts().frameBatches;
            DrawBatch(batch);
        }
    }
    // Nested canvases that had no marker among the batches are drawn last, as AssignRendererDepths
    // numbers them.
    for (; nested < m_NestedCanvases.size(); ++nested)
        m_NestedCanvases[nested]->DrawOverlay();
}

const CanvasBounds& Canvas::GetBounds()
{
    // The jobs write m_Batches.bounds, so a running build has to end before it is read.
    FinishBuild();
    if (m_BoundsDirty)
    {
        m_Bounds = m_Batches.bounds;
        // The merge is cached until UpdateBatches or a change of parent marks it dirty. An empty
        // canvas, with +infinity as its minimum and -infinity as its maximum, leaves the result
        // unchanged.
        for (Canvas* nested : m_NestedCanvases)
        {
            const CanvasBounds& inner = nested->GetBounds();
            m_Bounds.min = Vector3f(std::min(m_Bounds.min.x, inner.min.x), std::min(m_Bounds.min.y, inner.min.y),
                                    std::min(m_Bounds.min.z, inner.min.z));
            m_Bounds.max = Vector3f(std::max(m_Bounds.max.x, inner.max.x), std::max(m_Bounds.max.y, inner.max.y),
                                    std::max(m_Bounds.max.z, inner.max.z));
        }
        m_BoundsDirty = false;
    }
    return m_Bounds;
}

void Canvas::SubmitToCamera(Camera* camera, uint16_t& batchCounter, bool forced)
{
    WaitForBatches();
    // An inactive camera gets nothing unless the caller forces it. A null camera passes this test
    // and is handed on as it is.
    if (camera != nullptr && !forced && !camera->IsAddedToManager())
        return;
    const int32_t layer = static_cast<int32_t>(GetGameObject().GetLayer());
    const Matrix4x4f matrix = GetRootLocalToWorld();
    size_t nested = 0;
    for (const UIBatch& batch : m_Batches.batches)
    {
        if (batch.kind == kBatchNestedCanvas)
        {
            if (nested < m_NestedCanvases.size())
                m_NestedCanvases[nested++]->SubmitToCamera(camera, batchCounter, forced);
            continue;
        }
        // The counter is shared by reference through the whole tree, so batches of nested canvases
        // are numbered in the order in which they are submitted.
        ++batchCounter;
        SubmitBatchToCamera(batch, matrix, layer, camera, batchCounter);
    }
    for (; nested < m_NestedCanvases.size(); ++nested)
        m_NestedCanvases[nested]->SubmitToCamera(camera, batchCounter, forced);
}

void Canvas::SubmitBatchToCamera(const UIBatch& batch, const Matrix4x4f& matrix, int32_t layer, Camera* camera,
                                 uint16_t counter)
{
    const Canvas& owner = GetSortingOwner();
    // All batches under one sorting owner carry the owner's box, not their own, so they are
    // treated as one group.
    const CanvasBounds& box = const_cast<Canvas&>(owner).GetBounds();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite bounds mean nothing was merged into the box; halving their sum would give NaN, so
    // the batch is dropped.
    if ((box.min.x == inf && box.min.y == inf && box.min.z == inf) ||
        (box.max.x == -inf && box.max.y == -inf && box.max.z == -inf))
        return;
    const AABB bounds((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
    ++GetCanvasRunCounts().frameBatches;
    CanvasBatchIntermediateRenderer* renderer = CreateCanvasBatchIntermediateRenderer(
        &m_IntermediateRenderers, m_BatchData.m_VertexBuffer, m_Declaration, sizeof(TorvoEngine::UIVertex),
        m_BatchData.m_IndexBuffer, matrix, counter, bounds, static_cast<int32_t>(batch.materialID), layer, 0, false,
        camera);
    const uint32_t layerValue = static_cast<uint32_t>(SortingLayerValueOf(owner.m_SortingLayerID));
    const uint32_t order = static_cast<uint32_t>(static_cast<int32_t>(owner.m_SortingOrder));
    // The upper 16 bits hold the layer and the lower 16 the order, each shifted by 32768 so that
    // negative values come first in an unsigned comparison. Layer 0 with order 0 gives 0x80008000,
    // and layer -1 with order 5 gives 0x7FFF8005, which sorts before it.
    renderer->SetSortingKey((layerValue - 32768u) * 65536u + (order + 32768u));
    for (uint32_t i = 0; i < batch.subBatchCount; ++i)
    {
        const size_t index = batch.firstSubBatch + i;
        if (index >= m_Batches.subBatches.size())
            break;
        const UISubBatch& sub = m_Batches.subBatches[index];
        // The renderer keeps a pointer into m_Batches.sheets, which is why MarkBusySheets has to
        // mark the sheet before the next build.
        renderer->AddSubBatch(SubBatchRange(sub),
                              sub.sheetIndex < m_Batches.sheets.size() ? &m_Batches.sheets[sub.sheetIndex] : nullptr);
    }
}

void Canvas::UpdateBatches(bool updateRect)
{
    if (updateRect)
        UpdateCanvasRect(true);
    const float alpha = GetInheritedGroupAlpha();
    // The list comes before the renderers' changes, and both before the flag test, so that batches
    // made dirty by either step are built in this same call.
    RebuildRenderList();
    if (CanvasManager* manager = GetCanvasManager())
        manager->FlushChangedRenderers(this);
    if (m_RenderList.flags & kBatchesDirty)
    {
        BuildBatches(alpha);
        m_RenderList.flags = static_cast<uint16_t>(m_RenderList.flags & ~kBatchesDirty);
        // The new bounds are part of every canvas above, so the whole chain has to merge again.
        for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
            c->m_BoundsDirty = true;
    }
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateBatches(updateRect);
}

// ---- lifecycle ----

void Canvas::AddToManager()
{
    // The canvas enters as a root first. The broadcast then lets it and the canvases below look up
    // their parents, and UpdateParentCanvas moves it into a nested list if it finds one.
    if (CanvasManager* manager = GetCanvasManager())
        manager->AddRootCanvas(*this);
    BroadcastToHierarchy(kOnCanvasHierarchyChanged);
    m_RenderList.worldToRoot = GetRootWorldToLocal();
    MarkDirty();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkDirty();
}

void Canvas::RemoveFromManager()
{
    // Leaving needs m_ParentCanvas, so the pointer is cleared only afterwards. The broadcast in
    // between gives the canvases below the chance to find another parent.
    LeavePlace();
    BroadcastToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    m_RenderList.Free();
}

void Canvas::CleanupBeforeDestroy()
{
    // A canvas destroyed while listed (its behaviour still added) leaves every list first.
    if (CanvasManager* manager = GetCanvasManager())
    {
        manager->RemoveRootCanvas(*this);
        manager->ForgetCanvas(this);
    }
    if (m_ParentCanvas != nullptr)
    {
        auto& siblings = m_ParentCanvas->m_NestedCanvases;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_ParentCanvas = nullptr;
    }
    // The children hold raw pointers to this canvas, so these are cleared before it goes away.
    for (Canvas* child : m_NestedCanvases)
        if (child->m_ParentCanvas == this)
            child->m_ParentCanvas = nullptr;
    m_NestedCanvases.clear();
    m_RenderList.Clear();
    ReleaseDeviceBatches();
    Super::CleanupBeforeDestroy();
}

void Canvas::ReleaseDeviceBatches()
{
    // The jobs and the device must be done with the buffers before anything is let go.
    WaitForBatches();
    // The batch renderers keep their own references and let go of the canvas.
    NotifyIntermediateRenderers(m_IntermediateRenderers, kIntermediateOwnerReleased);
    m_IntermediateRenderers.UnlinkAll();
    m_BatchData.Release();
}

void Canvas::ReleaseBatches()
{
    ReleaseDeviceBatches();
    // The buffers are gone but the canvas lives on, so it is marked for a new build. The destroy
    // path calls ReleaseDeviceBatches directly and skips this.
    MarkDirty();
}

void Canvas::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    MarkDirty();
    if ((awakeMode & kLoadBitResize) != 0 && IsAddedToManager())
    {
        UpdateCanvasRect(true);
        BroadcastToHierarchy(kOnRectTransformDimensionsChange);
    }
    if ((awakeMode & kLoadBitSortingValue) != 0)
        m_SortingLayerValue = SortingLayerValueOf(m_SortingLayerID);
    // Loading has overwritten the settings directly, without their setters. Comparing with the
    // m_Last copies shows which ones changed, and only their follow-up work runs.
    if ((awakeMode & kLoadBitSettingsChanged) != 0)
    {
        if (m_PlaneDistance != m_LastPlaneDistance)
            ApplyPlaneDistance();
        if (m_PixelPerfect != m_LastPixelPerfect)
        {
            m_LastPixelPerfect = m_PixelPerfect;
            BroadcastToHierarchy(kOnRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_LastOverrideSorting)
            ApplyOverrideSorting();
        if (m_SortingBucketNormalizedSize != m_LastSortingBucketSize)
        {
            // clamp returns a NaN unchanged, so that case is handled after it. The second
            // comparison uses the corrected value: a stored 3 with a last value of 1 becomes 1 and
            // counts as no change.
            m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
            if (std::isnan(m_SortingBucketNormalizedSize))
                m_SortingBucketNormalizedSize = 0.0f;
            if (m_SortingBucketNormalizedSize != m_LastSortingBucketSize)
            {
                m_LastSortingBucketSize = m_SortingBucketNormalizedSize;
                MarkDirty();
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison so that a NaN also ends up at the floor. The bucket size
    // below uses the same form.
    if (!(m_ScaleFactor >= kConsistencyScaleFloor))
        m_ScaleFactor = kConsistencyScaleFloor;
    // Stored values from a bundle are corrected here: an unknown mode is World, the bucket size 0..1.
    if (m_RenderMode < kScreenOverlay || m_RenderMode > kWorld)
        m_RenderMode = kWorld;
    if (!(m_SortingBucketNormalizedSize >= 0.0f))
        m_SortingBucketNormalizedSize = 0.0f;
    else if (m_SortingBucketNormalizedSize > 1.0f)
        m_SortingBucketNormalizedSize = 1.0f;
    TagManager* tags = GetTagManagerPtr();
    if (tags != nullptr && !tags->IsSortingLayerUniqueIDValid(static_cast<uint32_t>(m_SortingLayerID)))
        m_SortingLayerID = 0;

    CanvasManager* manager = GetCanvasManager();
    if (m_ParentCanvas != nullptr)
    {
        // Loading can change the override flag without moving the canvas, so the flag is compared
        // with the list it really stands in, and the canvas is moved when the two disagree.
        auto& siblings = m_ParentCanvas->m_NestedCanvases;
        const bool nested = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (nested && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(*this);
            if (manager != nullptr)
                manager->AddRootCanvas(*this);
        }
        else if (!nested && !m_OverrideSorting)
        {
            m_ParentCanvas->AddNestedCanvas(*this);
            if (manager != nullptr)
                manager->RemoveRootCanvas(*this);
        }
    }
    if (GetEffectiveRenderMode() == kScreenOverlay && manager != nullptr)
        manager->SortRootCanvases();
    // Sizing works on a RectTransform and is skipped without one, so a missing one is added.
    if (GameObject* gameObject = GetGameObjectPtr())
        if (gameObject->QueryComponent<RectTransform>() == nullptr)
            AddComponent(*gameObject, RectTransform::kClassID);
    MarkDirty();
}

// ---- sizing and placement ----

void Canvas::UpdateCanvasRect(bool followCamera)
{
    RectTransform* rect = GetRectTransform();
    // Only a root in a screen mode is sized here; a world canvas keeps its own rect. The writes
    // without notification collect their bits in changed, so that listeners get one message at the
    // end.
    if (m_RenderMode != kWorld && m_ParentCanvas == nullptr && rect != nullptr)
    {
        uint32_t changed = 0;
        if (m_RenderMode == kScreenOverlay)
        {
            const Vector3f local = rect->GetLocalPosition();
            if (local.z != 0.0f)
            {
                rect->SetLocalPositionWithoutNotification(Vector3f(local.x, local.y, 0.0f));
                changed |= kMovedPosition;
            }
        }
        SetIfApart(*rect, rect->GetAnchorMin(), Vector2f(0.0f, 0.0f), &RectTransform::SetAnchorMin);
        SetIfApart(*rect, rect->GetAnchorMax(), Vector2f(0.0f, 0.0f), &RectTransform::SetAnchorMax);
        SetIfApart(*rect, rect->GetPivot(), Vector2f(0.5f, 0.5f), &RectTransform::SetPivot);

        const int32_t mode = GetEffectiveRenderMode();
        float width = 0.0f;
        float height = 0.0f;
        float k = m_ScaleFactor;
        if (mode == kCameraScreen)
        {
            // The effective mode is kCameraScreen only when the camera resolves, so this needs no
            // null test.
            Camera& camera = *m_Camera.Dereference();
            const Rectf pixels = camera.GetPixelRect();
            width = pixels.width;
            height = pixels.height;
            k = 1.0f;
            // A camera rect without height would mean a division by zero, so the scale then starts
            // from 1.
            if (height != 0.0f && !std::isnan(height))
            {
                float viewHeight;
                // Finds the height of the view at the plane distance, in world units. An
                // orthographic size of 5 gives 10; over 1000 pixels that is k = 0.01. With a scale
                // factor of 2 the rect is 500 high and scaled by 0.02, so it still covers 10
                // units.
                if (camera.GetOrthographic())
                    viewHeight = camera.GetOrthographicSize() * 2.0f;
                else
                    viewHeight = static_cast<float>(
                        2.0 * m_PlaneDistance *
                        std::tan(static_cast<double>(camera.GetFieldOfView() * 0.5f / 360.0f * 2.0f * kPi)));
                k = viewHeight / height;
            }
            k *= m_ScaleFactor;
        }
        else
        {
            const Vector2f size = GetDisplayRenderingSize(m_TargetDisplay);
            width = size.x;
            height = size.y;
        }

        // The size shrinks as the scale grows, so the product still fills the target: 1920 x 1080
        // with a factor of 2 gives a rect of 960 x 540 at scale 2.
        const Vector2f sizeDelta(width / m_ScaleFactor, height / m_ScaleFactor);
        const Vector2f& currentSize = rect->GetSizeDelta();
        if (sizeDelta.x != currentSize.x || sizeDelta.y != currentSize.y)
            rect->SetSizeDelta(sizeDelta);

        const Vector3f scale(k, k, mode == kScreenOverlay ? 1.0f : k);
        if (!SameVector(scale, rect->GetLocalScale()))
        {
            rect->SetLocalScaleWithoutNotification(scale);
            changed |= kMovedScale;
        }

        if (mode == kCameraScreen)
        {
            if (followCamera)
                FollowCamera(changed);
        }
        else
        {
            // With the anchors at the corner and the pivot in the middle, half the size puts the
            // rect exactly over the screen.
            SetIfApart(*rect, rect->GetAnchoredPosition(), Vector2f(width * 0.5f, height * 0.5f),
                       &RectTransform::SetAnchoredPosition);
            if (!SameRotation(rect->GetRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)))
            {
                rect->SetRotationWithoutNotification(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
                changed |= kMovedRotation;
            }
        }
        if (changed != 0)
            rect->DispatchChanges(changed);
    }
    // Nested canvases have a parent and skip the sizing above; the call only passes down the tree.
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateCanvasRect(true);
}

void Canvas::FollowCamera(uint32_t& changed)
{
    if (m_ParentCanvas != nullptr || GetEffectiveRenderMode() != kCameraScreen)
        return;
    Camera* camera = m_Camera.Dereference();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* own = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    Transform* cameraTransform = camera != nullptr && camera->GetGameObjectPtr() != nullptr
                                     ? camera->GetGameObject().GetTransform()
                                     : nullptr;
    if (own == nullptr || cameraTransform == nullptr)
        return;
    // A camera below this canvas would move along with it, so following it would shift both on
    // every call. The canvas then stays where it is.
    for (Transform* t = cameraTransform->GetParent(); t != nullptr; t = t->GetParent())
        if (t == own)
            return;
    const Quaternionf cameraRotation = cameraTransform->GetRotation();
    // The canvas stands m_PlaneDistance in front of the camera along its view: with no rotation
    // and a distance of 100, that is 100 further along z.
    const Vector3f wanted =
        cameraTransform->GetPosition() + RotateVectorByQuat(cameraRotation, Vector3f(0.0f, 0.0f, m_PlaneDistance));
    if (!SameVector(wanted, own->GetPosition()))
    {
        own->SetPositionWithoutNotification(wanted);
        changed |= kMovedPosition;
    }
    if (!SameRotation(own->GetRotation(), cameraRotation))
    {
        own->SetRotationWithoutNotification(cameraRotation);
        changed |= kMovedRotation;
    }
}

// For moving the canvas outside UpdateCanvasRect: FollowCamera only collects change bits, so they
// are sent from here, and nothing is sent when the canvas already stood in place.
void Canvas::FollowCameraAndNotify()
{
    uint32_t changed = 0;
    FollowCamera(changed);
    if (changed == 0)
        return;
    if (Transform* own = GetGameObject().GetTransform())
        own->DispatchChanges(changed);
}

// ---- default materials ----

namespace
{
constexpr uint32_t kKeptForTheRun = 61; // hidden, never saved, never unloaded

Material* MakeCanvasMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    // The error shader stands in when the mapper or the named shader is missing, so the material
    // is still made.
    if (shader == nullptr)
        shader = Shader::GetErrorShader();
    Material* material = Material::CreateMaterial(shader, kKeptForTheRun);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}
} // namespace

Material* GetDefaultCanvasMaterial()
{
    // Made on first use and then shared by all callers. If creation fails, the pointer stays null
    // and the next call tries again.
    static Material* s_Material = nullptr;
    if (s_Material == nullptr)
        s_Material = MakeCanvasMaterial("UI/Default", "Default UI Material");
    return s_Material;
}

Material* GetETC1SupportedCanvasMaterial()
{
    static Material* s_Material = nullptr;
    if (s_Material == nullptr)
        s_Material = MakeCanvasMaterial("UI/DefaultETC1", "ETC1 Supported UI Material");
    return s_Material;
}

// ---- class set-up ----

void ReleaseAllCanvasBatches()
{
    dynamic_array<Object*, alignof(Object*)> canvases(kMemTempAlloc);
    Object::FindObjectsOfType(Canvas::kClassID, canvases, false);
    for (Object* object : canvases)
        static_cast<Canvas*>(object)->ReleaseBatches();
}

namespace
{
// The batches' buffers belong to the device: they go while it still exists. A device torn down on the
// render thread leaves the canvases, which only the main thread touches, to their own release.
void ReleaseCanvasBatchesOnDeviceEvent(int32_t event)
{
    if (event == kPluginGfxDeviceEventShutdown && CurrentThread::IsMainThread())
        ReleaseAllCanvasBatches();
}
} // namespace

void Canvas::InitializeClass()
{
    CanvasManager::Initialize();
    CallbackArray<int32_t>& deviceEvents = GetGlobalCallbacks().gfxDeviceEvent;
    // The check keeps a repeated class set-up from registering the callback twice.
    if (!deviceEvents.IsRegistered(&ReleaseCanvasBatchesOnDeviceEvent))
        deviceEvents.Register(&ReleaseCanvasBatchesOnDeviceEvent);
}

void Canvas::CleanupClass()
{
    // Unregistered before the manager goes, so that a later device event no longer reaches the
    // canvases.
    GetGlobalCallbacks().gfxDeviceEvent.Unregister(&ReleaseCanvasBatchesOnDeviceEvent);
    CanvasManager::Cleanup();
}

namespace
{
void OnTransformChangedMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Canvas*>(receiver)->HandleTransformChanged(static_cast<int32_t>(data.data));
}

void OnCanvasHierarchyChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Canvas*>(receiver)->HandleCanvasHierarchyChanged();
}
} // namespace

void RegisterCanvasClass()
{
    RegisterClassCallbacks(
        Canvas::kClassID, &Canvas::RegisterClassInfoStatic,
        []
        {
            // The message is registered with an integer parameter, because its handler reads the
            // change mask from data.data.
            RegisterMessageCallback(Canvas::kClassID, kOnTransformChanged, &OnTransformChangedMessage,
                                    kMessageParamInt);
            RegisterMessageCallback(Canvas::kClassID, kOnCanvasHierarchyChanged,
                                    &OnCanvasHierarchyChangedMessage, 0);
            Canvas::InitializeClass();
        },
        nullptr, [] { Canvas::CleanupClass(); });
}
} // namespace UI
