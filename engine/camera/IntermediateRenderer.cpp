/*
 * Holds renderers that are built from plain values and owned by a list instead of a scene object.
 * A renderer is set up with Initialize, then handed to AddIntermediateRenderer, which copies its
 * layer and world bounds into the arrays that GetCullList exposes to culling. Clearing or
 * destroying a list deletes its renderers. OwnerList is a separate, non-owning chain through which
 * an owner reaches the renderers it made, and the Camera methods at the end create and drop a
 * camera's own list.
 */
#include "engine/camera/IntermediateRenderer.h"

#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderNode.h"
#include "engine/gfx/GfxDeviceTypes.h"

namespace
{
// The scale class of a world matrix: none, uniform or non-uniform scale, with the odd-negative-scale bit
// when the matrix mirrors.
uint32_t ClassifyScale(const Matrix4x4f& m)
{
    constexpr float kTolerance = 0.00001f;
    float lengths[3];
    // The length of each of the first three columns is the scale along that axis.
    for (int c = 0; c < 3; ++c)
        lengths[c] = std::sqrt(m.Get(0, c) * m.Get(0, c) + m.Get(1, c) * m.Get(1, c) + m.Get(2, c) * m.Get(2, c));
    // Column lengths lose the sign, so mirroring shows only in the determinant: scale (1, 1, -1)
    // has lengths of 1 but determinant -1, and is classed as no scale plus the odd-negative bit.
    const float determinant = m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
                              m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
                              m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
    uint32_t type = kTransformNone;
    // Equal lengths are tested first, so the uniform case needs to look at one of them only. Scale
    // (2, 2, 2) is uniform, (1, 2, 1) is not.
    if (std::fabs(lengths[0] - lengths[1]) > kTolerance || std::fabs(lengths[0] - lengths[2]) > kTolerance)
        type = kTransformNonUniformScale;
    else if (std::fabs(lengths[0] - 1.0f) > kTolerance)
        type = kTransformUniformScale;
    if (determinant < 0.0f)
        type |= kTransformOddNegativeScale;
    return type;
}
} // namespace

IntermediateRenderer::~IntermediateRenderer()
{
    // Undoes the BecameVisible of Initialize. Parts of a derived class are already destroyed here,
    // so virtual calls reach this class's versions.
    BecameInvisible();
    if (m_Data.m_CustomProperties != nullptr)
    {
        if (const auto release = GetRenderNodeMaterialHooks().releasePropertySheet)
            release(m_Data.m_CustomProperties);
        m_Data.m_CustomProperties = nullptr;
    }
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, int32_t materialID,
                                      int32_t layer, uint32_t castShadows, bool receiveShadows)
{
    m_MaterialID = materialID;
    // Keeping the layer within 0..31 also keeps the shift in GetLayerMask defined. A negative
    // layer becomes 0 too.
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    // Shadow casting in bits 6-7, receiving in bit 8, the two bits after them cleared.
    uint32_t flags = m_Data.m_RendererFlags & ~(0xFu << kRendererCastShadowsShift) & ~kRendererMotionVectorsBit;
    // The mask keeps a larger value from spilling into the neighbouring flags: 5 is stored as 1.
    flags |= (castShadows & 3u) << kRendererCastShadowsShift;
    if (receiveShadows)
        flags |= kRendererReceiveShadowsBit;
    SetRendererFlags(flags);
    m_Data.m_WorldMatrix = worldMatrix;
    m_Data.m_TransformType = static_cast<int32_t>(ClassifyScale(worldMatrix));
    m_Data.m_LocalAABB = localBounds;
    TransformAABB(localBounds, worldMatrix, m_Data.m_WorldAABB);
    BecameVisible();
    RefreshIfStale(); // nothing to recompute: clears the stale marks
}

IntermediateRendererList::~IntermediateRendererList()
{
    ClearIntermediateRenderers(*this);
}

// The layer and bounds are copied here, so Initialize has to come first; later changes to the
// renderer do not reach the list.
void AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = renderer->GetLayer();
    node.staticIndex = -1;
    list.m_Nodes.push_back(node);
    // Both arrays grow together, so one index names the same renderer in each, and GetCount can
    // read either.
    list.m_Bounds.push_back(renderer->GetWorldAABB());
}

void ClearIntermediateRenderers(IntermediateRendererList& list)
{
    // The downcast holds because AddIntermediateRenderer, the only function that fills the list,
    // takes nothing else.
    for (SceneNode& node : list.m_Nodes)
        delete static_cast<IntermediateRenderer*>(node.renderer);
    list.m_Nodes.clear();
    list.m_Bounds.clear();
}

IntermediateRenderer* IntermediateRendererList::Get(int32_t index) const
{
    return static_cast<IntermediateRenderer*>(m_Nodes[(size_t)index].renderer);
}

RendererCullList IntermediateRendererList::GetCullList() const
{
    // The result borrows the list's arrays, so it must not be used after a renderer is added or
    // the list is cleared.
    RendererCullList list;
    list.bounds = m_Bounds.data();
    list.nodes = m_Nodes.data();
    list.count = GetCount();
    return list;
}

IntermediateRendererList& GetGlobalIntermediateRenderers()
{
    static IntermediateRendererList s_List;
    return s_List;
}

void OwnerList::Append(IntermediateRendererOwnerNode& node)
{
    // A node already in this list keeps its place and does not move to the end.
    if (node.list == this)
        return;
    // A node has one pair of links, so it must leave its former list before joining another.
    Unlink(node);
    node.prev = last;
    node.next = nullptr;
    if (last != nullptr)
        last->next = &node;
    else
        first = &node;
    last = &node;
    node.list = this;
}

void OwnerList::Unlink(IntermediateRendererOwnerNode& node)
{
    // The node knows its list, so callers need not. Where a neighbour is missing, the list's own
    // first or last pointer is patched instead; removing a sole node sets both to null.
    OwnerList* list = node.list;
    if (list == nullptr)
        return;
    (node.prev != nullptr ? node.prev->next : list->first) = node.next;
    (node.next != nullptr ? node.next->prev : list->last) = node.prev;
    node.prev = node.next = nullptr;
    node.list = nullptr;
}

void OwnerList::UnlinkAll()
{
    // Unlink moves first on to the next node, which is what ends the loop.
    while (first != nullptr)
        Unlink(*first);
}

void NotifyIntermediateRenderers(OwnerList& list, int32_t event)
{
    if (event != kIntermediateOwnerReleased && event != kIntermediateOwnerChanged)
        return;
    // The next link is read after the callback returns, so an override has to leave its own node
    // linked for the walk to go on.
    for (IntermediateRendererOwnerNode* node = list.first; node != nullptr; node = node->next)
    {
        if (event == kIntermediateOwnerChanged)
            node->owner->OwnerChanged();
        else
            node->owner->ReleaseOwnerResources();
    }
}

IntermediateRendererList& Camera::GetIntermediateRenderers()
{
    // The list is made on first use, so a camera that draws no such renderers allocates none.
    if (m_IntermediateRenderers == nullptr)
        m_IntermediateRenderers = new IntermediateRendererList();
    return *m_IntermediateRenderers;
}

void Camera::ClearIntermediateRenderers()
{
    // The list's destructor deletes its renderers. References from GetIntermediateRenderers end
    // here, and the next call makes a new list.
    delete m_IntermediateRenderers;
    m_IntermediateRenderers = nullptr;
}
