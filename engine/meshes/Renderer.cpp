/*
 * Ties a renderer component to its node in the renderer scene, where a handle of -1 means it has
 * none. Loading, enabling and becoming renderable only queue the renderer on a linked list, and
 * FlushPendingSceneUpdates later adds it and fills its node; leaving the scene happens at once.
 * While a node exists, changes to bounds, layer, LOD membership and wanted messages are passed on
 * to it. The rest keeps the material slots, subset table and sorting key in step and works out the
 * world matrix and bounds.
 */
#include "engine/meshes/Renderer.h"

#include "engine/camera/LODGroup.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RendererScene.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Renderer, "Renderer")

Renderer* Renderer::s_PendingHead = nullptr;
// Renderers queued while a flush was running, held for a flush that includes deferred ones.
Renderer* Renderer::s_DeferredHead = nullptr;

namespace
{
// Bit of the game object's wanted-message union: a component wants "OnWillRenderObject".
constexpr uint32_t kWillRenderObjectMessageGroup = 16;
} // namespace

Renderer::Renderer(MemoryLabel label, CreationRegistration mode, uint32_t rendererType)
    : Torvo::Component(label, mode), BaseRenderer(rendererType), m_Materials(label), m_SubsetIndices(label)
{
    // Cast shadows 1, receive shadows, motion vectors, reflection-probe usage 1, light-probe usage 1.
    SetRendererFlags((rendererType & kRendererTypeMask) | (1u << kRendererCastShadowsShift) |
                     kRendererReceiveShadowsBit | kRendererMotionVectorsBit |
                     (1u << kRendererReflectionProbeUsageShift) | (1u << kRendererLightProbeUsageShift));
}

Renderer::~Renderer()
{
    // The lists run through the renderers themselves, so a destroyed one left linked would leave
    // its neighbours pointing at freed memory.
    UnlinkPending();
    // A renderer destroyed while still in the scene leaves no node pointing at it.
    if (m_SceneHandle != -1)
        if (RendererScene* scene = GetRendererScenePtr())
            scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    SetCustomProperties(nullptr);
}

void Renderer::CleanupBeforeDestroy()
{
    UnlinkPending();
    // The group's lists would keep a pointer to a destroyed renderer.
    if (LODGroup* group = GetLODGroup())
        group->RemoveRenderer(*this);
    if (m_SceneHandle != -1)
        if (RendererScene* scene = GetRendererScenePtr())
            scene->RemoveRenderer(m_SceneHandle);
    // With the handle reset, the destructor's own removal finds nothing left to do.
    m_SceneHandle = -1;
    Torvo::Component::CleanupBeforeDestroy();
}

void Renderer::AfterLoad(int32_t awakeMode)
{
    Torvo::Component::AfterLoad(awakeMode);
    if ((awakeMode & 1) == 0)
        SetRenderable(m_Renderable);
    // The layer's value is looked up again from the stored ID, because the tag manager decides it.
    if ((awakeMode & 0xD) != 0)
        if (TagManager* tags = GetTagManagerPtr())
            m_SortingLayerValue =
                static_cast<int16_t>(tags->GetSortingLayerValueFromUniqueID((uint32_t)m_SortingLayerID));
    GameObject* gameObject = GetGameObjectPtr();
    // Queues on activity alone; the flush asks ShouldBeInScene and so passes over a disabled or
    // non-renderable one. A renderer already in the scene gets its node refreshed this way.
    SetPendingSceneUpdate(gameObject != nullptr && gameObject->IsActiveInHierarchy());
    // Comes after the layer value lookup, which the key is made from.
    RecomputeSortingKey();
}

void Renderer::CheckConsistency()
{
    Torvo::Component::CheckConsistency();
    // Loaded data may hold a subset table whose length differs from the material list.
    FixSubsetIndices();
    // A stored sorting layer the tag manager does not know is refused as the setter refuses it.
    if (m_SortingLayerID != 0)
        if (TagManager* tags = GetTagManagerPtr();
            tags != nullptr && !tags->IsSortingLayerUniqueIDValid((uint32_t)m_SortingLayerID))
        {
            ReportLogEntry(
                "Invalid layer id. Please use the unique id of the layer (which is not the same as its "
                "index in the list).",
                __LINE__, kLogModeError, GetInstanceID());
            m_SortingLayerID = 0;
            m_SortingLayerValue = 0;
            RecomputeSortingKey();
        }
}

void Renderer::Deactivate(int32_t deactivationMode)
{
    Torvo::Component::Deactivate(deactivationMode);
    RemoveFromScene();
    // Unlinking last also undoes any queuing done by handlers that RemoveFromScene sets off.
    UnlinkPending();
}

void Renderer::WantedMessageFlagsChanged(uint32_t newUnion)
{
    // Updates the node's copy of the flag; a renderer outside the scene gets it from
    // RefreshSceneNode when it enters.
    if (m_SceneHandle != -1)
        GetRendererScene().GetNode(m_SceneHandle).needsWillRenderMessage =
            (newUnion & kWillRenderObjectMessageGroup) != 0;
}

void Renderer::BecameVisible()
{
    BaseRenderer::BecameVisible();
    Object::NotifyEventCallbacks(this, kBecameVisibleEvent);
    MessageData none;
    SendMessage(kOnBecameVisible, none);
}

void Renderer::BecameInvisible()
{
    BaseRenderer::BecameInvisible();
    MessageData none;
    // The message goes out before the event callbacks here, the reverse of BecameVisible.
    SendMessage(kOnBecameInvisible, none);
    Object::NotifyEventCallbacks(this, kBecameInvisibleEvent);
}

int32_t Renderer::GetLayer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
}

int32_t Renderer::GetMaterialID(int32_t index) const
{
    return index >= 0 && index < GetMaterialCount() ? m_Materials[index] : 0;
}

int32_t Renderer::GetSubsetIndex(int32_t index) const
{
    // Without a table, or outside it, an index stands for itself.
    if (!m_SubsetIndices.empty() && index >= 0 && index < (int32_t)m_SubsetIndices.size())
        return static_cast<int32_t>(m_SubsetIndices[index]);
    return index;
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // The renderable value is unchanged; the call makes SetRenderable weigh the new m_Enabled
    // through ShouldBeInScene.
    SetRenderable(m_Renderable);
}

bool Renderer::ShouldBeInScene() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && m_Renderable && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable;
    const bool should = ShouldBeInScene();
    // Nothing to do if scene membership already matches. A renderer that is queued but no longer
    // wanted also returns here and stays linked; the flush then drops it.
    if ((m_SceneHandle != -1) == should)
        return;
    if (!should)
    {
        RemoveFromScene();
        UnlinkPending();
        Object::NotifyEventCallbacks(this, kBecameInvisibleEvent);
        return;
    }
    if (!IsPendingSceneUpdate())
        SetPendingSceneUpdate(true);
}

void Renderer::UpdateSceneRegistration()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    AddToScene();
    // Has no effect if a locked scene refused the add, as the handle is still -1.
    RefreshSceneNode();
}

void Renderer::AddToScene()
{
    if (m_SceneHandle != -1)
        return;
    m_SceneHandle = GetRendererScene().AddRenderer(*this);
    // A locked scene refuses the renderer; it tries again at the next flush.
    if (m_SceneHandle == -1)
        SetPendingSceneUpdate(true);
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    GetRendererScene().RemoveRenderer(m_SceneHandle);
    // Reset before BecameInvisible, so handlers that look at the renderer find it already outside
    // the scene.
    m_SceneHandle = -1;
    if (IsVisibleInAnyCamera())
        BecameInvisible();
}

void Renderer::RefreshSceneNode()
{
    if (m_SceneHandle == -1)
        return;
    RendererScene& scene = GetRendererScene();
    scene.GetNodeBounds(m_SceneHandle) = GetWorldAABB();
    SceneNode& node = scene.GetNode(m_SceneHandle);
    // The bounds were written just above, so the node has no update outstanding.
    node.boundsDirty = 0;
    GameObject* gameObject = GetGameObjectPtr();
    node.needsWillRenderMessage =
        gameObject != nullptr && (gameObject->GetWantedMessageFlags() & kWillRenderObjectMessageGroup) != 0;
    node.layer = GetLayer();
    node.lodDataSet = m_LODDataSet;
    node.lodGroup = m_LODGroupIndex;
    node.lodMask = m_LODMask;
}

void Renderer::SetLODGroupMembership(int16_t dataSet, int16_t group, uint32_t mask)
{
    // Kept on the renderer as well as the node, so that a renderer outside the scene brings its
    // membership along when it enters.
    m_LODDataSet = dataSet;
    m_LODGroupIndex = group;
    m_LODMask = mask;
    if (m_SceneHandle != -1)
        RefreshSceneNode();
}

void Renderer::LODGroupAssigned(LODGroup* group, uint32_t levelMask)
{
    BaseRenderer::LODGroupAssigned(group, levelMask);
    // Reads the group directly, so it must not be null; LODGroupReleased handles leaving a group.
    SetLODGroupMembership(group->GetDataSet(), group->GetIndex(), levelMask);
}

void Renderer::LODGroupReleased()
{
    BaseRenderer::LODGroupReleased();
    SetLODGroupMembership(0, 0, 0);
}

// Pushes onto the front of a list and remembers the address of its head, which lets UnlinkPending
// work without being told the list. The renderer must be unlinked beforehand, or its old
// neighbours would still point at it.
void Renderer::LinkInto(Renderer*& head)
{
    m_PendingPrev = nullptr;
    m_PendingNext = head;
    if (head != nullptr)
        head->m_PendingPrev = this;
    head = this;
    m_PendingList = &head;
}

void Renderer::UnlinkPending()
{
    if (m_PendingList == nullptr)
        return;
    // Without a predecessor this renderer is the first, so the head itself has to move on.
    if (m_PendingPrev != nullptr)
        m_PendingPrev->m_PendingNext = m_PendingNext;
    else
        *m_PendingList = m_PendingNext;
    if (m_PendingNext != nullptr)
        m_PendingNext->m_PendingPrev = m_PendingPrev;
    m_PendingPrev = m_PendingNext = nullptr;
    m_PendingList = nullptr;
}

// A renderer sits in at most one list: one already linked, even in the deferred list, stays where
// it is.
void Renderer::SetPendingSceneUpdate(bool pending)
{
    if (!pending)
        UnlinkPending();
    else if (m_PendingList == nullptr)
        LinkInto(s_PendingHead);
}

// Joins the deferred list on if asked, registers every renderer taken from the pending list, then
// sets aside those queued meanwhile. Pending A, B and deferred C, D are handled as A, B, C, D.
void Renderer::FlushPendingSceneUpdates(bool includeDeferred)
{
    // The deferred nodes go after the pending ones, in order.
    if (includeDeferred && s_DeferredHead != nullptr)
    {
        Renderer* tail = s_PendingHead;
        while (tail != nullptr && tail->m_PendingNext != nullptr)
            tail = tail->m_PendingNext;
        // Each moved renderer must name its new head, or unlinking the first one later would
        // change the wrong list.
        for (Renderer* r = s_DeferredHead; r != nullptr; r = r->m_PendingNext)
            r->m_PendingList = &s_PendingHead;
        if (tail != nullptr)
        {
            tail->m_PendingNext = s_DeferredHead;
            s_DeferredHead->m_PendingPrev = tail;
        }
        else
            s_PendingHead = s_DeferredHead;
        s_DeferredHead = nullptr;
    }
    // Take the whole list; renderers linked during the walk land in a fresh pending list.
    Renderer* walk = s_PendingHead;
    s_PendingHead = nullptr;
    // Naming the local head lets any of these renderers be unlinked during the walk, by
    // deactivation or destruction, with the walk following correctly.
    for (Renderer* r = walk; r != nullptr; r = r->m_PendingNext)
        r->m_PendingList = &walk;
    // Rereads the head each turn instead of holding a next pointer, since an update may unlink
    // other renderers.
    while (walk != nullptr)
    {
        Renderer* renderer = walk;
        // Unlinking first moves the walk on and lets AddToScene queue the renderer again if the
        // scene refuses it; SetPendingSceneUpdate ignores one that is still linked.
        renderer->UnlinkPending();
        renderer->UpdateSceneRegistration();
    }
    // Those are handled by the next flush that includes deferred nodes.
    while (s_PendingHead != nullptr)
    {
        Renderer* renderer = s_PendingHead;
        renderer->UnlinkPending();
        // Moved aside, not retried: a scene that is still locked would refuse again and the loop
        // would not end.
        renderer->LinkInto(s_DeferredHead);
    }
}

void Renderer::MarkBoundsDirty()
{
    MarkBoundsChanged();
    if (m_SceneHandle != -1)
        GetRendererScene().MarkBoundsDirty(m_SceneHandle);
}

void Renderer::MarkTransformDirty()
{
    MarkTransformChanged();
    // Moving the transform moves the world bounds as well.
    MarkBoundsDirty();
}

void Renderer::OnTransformChanged(MessageData&)
{
    MarkTransformDirty();
}

void Renderer::OnLayersChanged(MessageData&)
{
    if (m_SceneHandle != -1)
        GetRendererScene().GetNode(m_SceneHandle).layer = GetLayer();
}

void Renderer::SetMaterialCount(int32_t count)
{
    if (count < 0 || count == GetMaterialCount())
        return;
    // Added slots hold 0, the same ID GetMaterialID returns for an index out of range.
    m_Materials.resize_initialized((size_t)count, 0);
    FixSubsetIndices();
    MarkBoundsDirty();
}

void Renderer::SetMaterial(int32_t materialID, int32_t index)
{
    // The index is not checked here and must be below the material count; GetMaterialInstance
    // grows the list first.
    m_Materials[index] = materialID;
}

ShaderPropertySheet& Renderer::GetUniqueCustomProperties()
{
    // The renderer alone owns its sheet (render nodes only point at it while a frame draws): an existing
    // sheet is already its own.
    if (m_CustomProperties == nullptr)
        SetCustomProperties(new ShaderPropertySheet());
    return *m_CustomProperties;
}

Material* Renderer::GetMaterialInstance(int32_t index, int32_t flags)
{
    if (index < 0)
        return nullptr;
    // A material an unload of unused assets took out of memory is read back from its file: the instance
    // copies it, not a default material.
    Material* source = dynamic_instanceID_cast<Material>(DereferencePPtrOnMainThread(GetMaterialID(index)));
    Material* own = Material::GetInstantiatedMaterial(source, *this, static_cast<uint32_t>(flags));
    // Either there is no instance or the slot already holds it, so nothing needs storing.
    if (own == nullptr || own == source)
        return own;
    // With one material, asking for index 3 grows the list to four and leaves slots 1 and 2 at 0.
    if (index >= GetMaterialCount())
        SetMaterialCount(index + 1);
    SetMaterial(own->GetInstanceID(), index);
    return own;
}

void Renderer::SetSubsetIndex(int32_t index, int32_t value)
{
    // The first call fills the table so that each slot maps to itself, leaving the slots not being
    // set unchanged.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_initialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = (uint32_t)i;
    }
    // An index out of range stores nothing, though the table has been created by then.
    if (index >= 0 && index < (int32_t)m_SubsetIndices.size())
        m_SubsetIndices[index] = (uint32_t)value;
    MarkBoundsDirty();
}

void Renderer::FixSubsetIndices()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize_initialized(m_Materials.size());
    // Added slots map to themselves: a table of 5, 6 grown to three materials becomes 5, 6, 2. A
    // shrinking list just cuts the tail.
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = (uint32_t)i;
    MarkBoundsDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear();
    MarkBoundsDirty();
}

void Renderer::RecomputeSortingKey()
{
    // Adding 32768 turns the signed range into 0 to 65535, so an unsigned comparison of keys keeps
    // the signed order. The layer fills the high half and so outranks the order: layer 1 with
    // order -2 gives 0x80017FFE.
    const uint32_t layer = (uint32_t)((int32_t)m_SortingLayerValue + 32768) & 0xFFFFu;
    const uint32_t order = (uint32_t)((int32_t)m_SortingOrder + 32768) & 0xFFFFu;
    SetSortingKey((layer << 16) | order);
}

void Renderer::SetSortingLayerID(int32_t id)
{
    if (id == m_SortingLayerID)
        return;
    TagManager* tags = GetTagManagerPtr();
    // ID 0 is accepted even without a tag manager; other IDs need one that knows them.
    const bool valid = id == 0 || (tags != nullptr && tags->IsSortingLayerUniqueIDValid((uint32_t)id));
    if (!valid)
    {
        ReportLogEntry(
            "Invalid layer id. Please use the unique id of the layer (which is not the same as its index "
            "in the list).",
            __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_SortingLayerID = id;
    m_SortingLayerValue = tags != nullptr ? (int16_t)tags->GetSortingLayerValueFromUniqueID((uint32_t)id) : 0;
    RecomputeSortingKey();
}

void Renderer::SetSortingOrder(int32_t order)
{
    // Narrowed before the comparison, so a value that wraps to the stored 16 bits counts as no
    // change.
    const int16_t stored = static_cast<int16_t>(order);
    if (stored == m_SortingOrder)
        return;
    m_SortingOrder = stored;
    RecomputeSortingKey();
}

void Renderer::SetLocalAABB(const AABB& bounds)
{
    m_LocalAABB = bounds;
    MarkBoundsDirty();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    m_StaticBatchRoot = root;
    // The root can supply the world matrix, so the transform is marked, not only the bounds.
    MarkTransformDirty();
}

void Renderer::SetTransformOverride(Transform* transform)
{
    m_TransformOverride = transform;
    // A separate flag keeps the override in force when its reference no longer resolves; rendering
    // then gets a null transform instead of falling back to the game object's.
    m_UseTransformOverride = transform != nullptr;
    MarkTransformDirty();
}

Transform* Renderer::GetTransformForRendering() const
{
    if (m_UseTransformOverride)
        return m_TransformOverride.Dereference();
    // A non-empty subset table is what marks a renderer as batched; an override, tested first,
    // takes precedence.
    if (!m_SubsetIndices.empty())
        // A batched renderer whose root does not resolve draws with the identity (null here).
        return m_StaticBatchRoot.Dereference();
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void Renderer::UpdateWorldMatrixIfTransformDirty()
{
    if (IsTransformDirty())
    {
        Transform* transform = GetTransformForRendering();
        if (transform != nullptr)
        {
            transform->GetLocalToWorldMatrix(m_Data.m_WorldMatrix);
            m_Data.m_TransformType = transform->GetTransformType();
        }
        else
        {
            m_Data.m_WorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
            m_Data.m_TransformType = 0;
        }
    }
}

// The order matters: the world bounds are the local bounds carried through the world matrix, so
// both must be current before the last step.
void Renderer::UpdateTransformInfo()
{
    UpdateWorldMatrixIfTransformDirty();
    if (IsBoundsDirty())
        UpdateLocalAABB();
    TransformAABB(m_Data.m_LocalAABB, m_Data.m_WorldMatrix, m_Data.m_WorldAABB);
}

namespace
{
RendererAnimationBindingHooks s_AnimationBindingHooks;
} // namespace

void SetRendererAnimationBindingHooks(const RendererAnimationBindingHooks& hooks)
{
    // The class callbacks below read the hooks when they run, so registerBindings is called only
    // if it was set by then.
    s_AnimationBindingHooks = hooks;
}

void RegisterRendererClass()
{
    RegisterClassCallbacks(
        Renderer::kClassID, &Renderer::RegisterClassInfoStatic,
        []
        {
            RegisterMessageCallback(Renderer::kClassID, kOnTransformChanged,
                                    &MemberMessageHandler<Renderer, &Renderer::OnTransformChanged>,
                                    kMessageParamInt);
            RegisterMessageCallback(Renderer::kClassID, kOnLayersChanged,
                                    &MemberMessageHandler<Renderer, &Renderer::OnLayersChanged>, 0);
            SetFlushRendererSceneUpdatesFunc(&Renderer::FlushPendingSceneUpdates);
            // The cast gives null for an object that is not a renderer.
            SetLightmapRendererLookup([](Object& object) -> BaseRenderer*
                                      { return dynamic_instanceID_cast<Renderer>(&object); });
            if (s_AnimationBindingHooks.registerBindings != nullptr)
                s_AnimationBindingHooks.registerBindings();
        },
        nullptr,
        []
        {
            // Withdraws the functions installed by the first callback, so they are no longer
            // reached through these pointers after the class is cleaned up.
            SetFlushRendererSceneUpdatesFunc(nullptr);
            SetLightmapRendererLookup(nullptr);
            if (s_AnimationBindingHooks.freeBindings != nullptr)
                s_AnimationBindingHooks.freeBindings();
        });
}
