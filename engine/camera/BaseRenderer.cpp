/*
 * Turns a renderer's placement, lighting and materials into the flat RenderNode the render loops
 * consume. AddAsRenderNode sets the order: refresh stale bounds and matrix, copy m_Data into the
 * node, resolve light and reflection probes, then resolve materials into page-block memory. The
 * later steps read what the earlier ones wrote, so a caller that runs the pieces one by one has to
 * keep that order. Filling may happen on jobs, which is why the probe search hint is atomic and
 * materials have a job variant that can refuse.
 */
#include "engine/camera/BaseRenderer.h"

#include "engine/camera/LODGroup.h"
#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/transform/Transform.h"

// The reference members are aliases into m_Data, so a write through either name changes the record
// that nodes copy. Both dirty flags start at 1, which makes the first bounds or matrix query call
// UpdateTransformInfo instead of returning the zero boxes set here.
BaseRenderer::BaseRenderer(uint32_t rendererType)
    : m_LightmapTilingOffset(m_Data.m_LightmapTilingOffset),
      m_LightmapTilingOffsetDynamic(m_Data.m_LightmapTilingOffsetDynamic),
      m_LightmapIndex(m_Data.m_LightmapIndex), m_LightmapIndexDynamic(m_Data.m_LightmapIndexDynamic),
      m_LightProbeVolumeOverride(0), m_ProbeAnchor(0), m_WorldMatrix(m_Data.m_WorldMatrix),
      m_WorldAABB(m_Data.m_WorldAABB), m_LocalAABB(m_Data.m_LocalAABB),
      m_CustomProperties(m_Data.m_CustomProperties), m_LastLightProbeTetIndex(-1), m_TransformDirty(1),
      m_BoundsDirty(1)
{
    m_Data.m_WorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    m_Data.m_PrevWorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    m_Data.m_WorldAABB = AABB::zero;
    m_Data.m_LocalAABB = AABB::zero;
    m_Data.m_TransformType = 0;
    // Both halves are biased by 0x8000, so this key reads back as sorting layer value 0 and
    // sorting order 0.
    m_Data.m_SortingKey = 0x80008000u;
    m_Data.m_CustomProperties = nullptr;
    m_Data.m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
    m_Data.m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    m_Data.m_LightmapIndex = 0xFFFF;
    m_Data.m_LightmapIndexDynamic = 0xFFFF;
    m_Data.m_LastLightProbeTetIndex = -1;
    // Type code in bits 0-5, cast shadows 1 (bits 6-7), receive shadows (bit 8), motion vectors (bit 10);
    // reflection and light probe usage 0.
    m_Data.m_RendererFlags = (rendererType & kRendererTypeMask) | (1u << kRendererCastShadowsShift) |
                             kRendererReceiveShadowsBit | kRendererMotionVectorsBit;
}

BaseRenderer::~BaseRenderer()
{
    // Derived parts are already destroyed here, so a virtual call the group makes on this renderer
    // reaches BaseRenderer's own version.
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(*this);
}

void BaseRenderer::RefreshIfStale()
{
    if (m_TransformDirty == 0 && m_BoundsDirty == 0)
        return;
    // The flags are cleared only after the update, so an override can ask IsTransformDirty and
    // IsBoundsDirty what to recompute. For the same reason it must not call GetWorldAABB,
    // GetLocalAABB or GetWorldMatrix, which would find the flags still set and recurse without
    // end.
    UpdateTransformInfo();
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

const AABB& BaseRenderer::GetWorldAABB()
{
    RefreshIfStale();
    return m_Data.m_WorldAABB;
}

const AABB& BaseRenderer::GetLocalAABB()
{
    RefreshIfStale();
    return m_Data.m_LocalAABB;
}

const Matrix4x4f& BaseRenderer::GetWorldMatrix()
{
    RefreshIfStale();
    return m_Data.m_WorldMatrix;
}

int32_t BaseRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    // Must come before the fill, which copies m_Data as it stands and does not refresh it.
    RefreshIfStale();
    RenderNode& node = nodes[arguments.nodeIndex];
    FillRenderNode(node, arguments.lodFade);
    FillProbeData(node);
    // The result can be ignored because the main-thread variant falls back to placeholders and
    // returns true. Without a page block the node keeps its default material fields.
    if (arguments.pageBlock != nullptr)
        FillMaterials(node, *arguments.pageBlock);
    node.nodeData = nullptr;
    node.drawOne = nullptr;
    node.drawMotionVectors = nullptr;
    node.drawMany = nullptr;
    node.release = nullptr;
    node.nodeFlags = 0;
    return arguments.nodeIndex;
}

void BaseRenderer::InvokeVisibleRendererCallbacks()
{
    const uint32_t type = GetRendererType();
    // The type field is six bits wide and can hold up to 63, so this keeps the index within the
    // callback table.
    if (type >= 10)
        return;
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    BaseRenderer* self = this;
    GetGlobalCallbacks().rendererVisible[type].Invoke(&self, 1, camera,
                                                      GetCameraWorldToCameraMatrix(*camera));
}

void BaseRenderer::FillRenderNode(RenderNode& node, float lodFade)
{
    // Every field the fill does not write starts from its zero (or documented "none") value.
    node = RenderNode();
    // The live hint is the atomic member; it is copied into the record here so that the node
    // carries the current value.
    m_Data.m_LastLightProbeTetIndex = GetLastLightProbeTetIndex();
    node.rendererData = m_Data;
    // The node gets the sheet pointer only if the hook below has acquired the sheet for it, so a
    // node never carries a sheet that was not acquired.
    node.rendererData.m_CustomProperties = nullptr;
    if (m_Data.m_CustomProperties != nullptr)
    {
        const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
        if (hooks.acquirePropertySheet != nullptr)
        {
            hooks.acquirePropertySheet(m_Data.m_CustomProperties, node.propertyHash, node.propertyLayoutHash);
            node.rendererData.m_CustomProperties = m_Data.m_CustomProperties;
        }
    }
    node.lodFade = lodFade;
    node.layer = GetLayer();
    node.instanceID = GetRendererType() <= kRendererLastComponentType ? GetRendererInstanceID() : 0;
    node.renderer = this;
    node.worldMatrix = m_Data.m_WorldMatrix;
    node.transformType = static_cast<uint32_t>(m_Data.m_TransformType);
    node.propertyBlock = node.rendererData.m_CustomProperties;
    node.rendererKind = static_cast<uint16_t>(m_Data.m_RendererFlags & 0xFFFFu);
}

void BaseRenderer::FillProbeData(RenderNode& node)
{
    const Transform* anchor =
        m_ProbeAnchor != 0 ? dynamic_instanceID_cast<Transform>(Object::IDToPointer(m_ProbeAnchor)) : nullptr;
    if (GetReflectionProbeUsage() != 0)
    {
        int32_t index = -1, importance = -1;
        FindAnchorReflectionProbe(anchor, m_Data.m_WorldAABB, node.reflectionBounds, index, importance);
        // An index still at -1 becomes 0xFFFF in the 16-bit field, and so does the importance.
        node.reflectionProbeIndex = static_cast<uint16_t>(index);
        node.reflectionProbeImportance = static_cast<uint16_t>(importance);
    }
    // Usage 2 asks for a proxy volume; without one serving the renderer it blends probes.
    uint32_t usage = (node.rendererData.m_RendererFlags >> kRendererLightProbeUsageShift) & 3u;
    if (usage == 2)
    {
        const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr();
        const int32_t volume = volumes != nullptr ? volumes->FindVolumeForRenderer(*this) : -1;
        if (volume >= 0)
        {
            node.lightProbeProxyVolumeIndex = static_cast<uint16_t>(volume);
            return;
        }
        // Only the node's copy is changed, for example usage bits 0x10000 become 0x8000. The
        // renderer still holds usage 2, so the next fill looks for a volume again.
        node.rendererData.m_RendererFlags &= ~(3u << kRendererLightProbeUsageShift);
        node.rendererData.m_RendererFlags |= 1u << kRendererLightProbeUsageShift;
        usage = 1;
    }
    if (usage != 1)
        return;
    // With this bit set the stored index selects the probes directly, so no position is looked up
    // and the index is left unchanged.
    if ((m_Data.m_RendererFlags & kRendererExplicitLightProbeBit) != 0)
    {
        ExplicitProbeWeights(GetLastLightProbeTetIndex(), node.lightProbeWeights);
        return;
    }
    // The walk from last frame's cell to the anchor's position (else the bounds centre); it runs on the
    // fill jobs, each on its own renderer.
    int32_t hint = GetLastLightProbeTetIndex();
    const Vector3f at = anchor != nullptr ? anchor->GetPosition() : m_Data.m_WorldAABB.GetCenter();
    GetLightProbeWeights(GetFrameLightProbeContext(), at, hint, node.lightProbeWeights);
    // A failed search stores -1, so the next fill does not start from a cell that led nowhere.
    SetLastLightProbeTetIndex(node.lightProbeWeights.tetIndex >= 0 ? hint : -1);
}

bool BaseRenderer::FillMaterials(RenderNode& node, RenderNodePageBlock& pageBlock)
{
    return FillMaterialsImpl(node, pageBlock, false);
}

bool BaseRenderer::FillMaterialsFromJob(RenderNode& node, RenderNodePageBlock& pageBlock)
{
    return FillMaterialsImpl(node, pageBlock, true);
}

// Fills two parallel arrays of materials and submesh indices from the page block. With fromJob
// set, one material that cannot be acquired fails the whole node and returns false; otherwise it
// gets a placeholder and the loop goes on. ID 0, or no acquire hook, leads to a placeholder in
// both modes.
bool BaseRenderer::FillMaterialsImpl(RenderNode& node, RenderNodePageBlock& pageBlock, bool fromJob)
{
    const int32_t count = GetMaterialCount();
    node.materialCount = count;
    if (count < 1)
    {
        node.materials = nullptr;
        node.subMeshIndices = nullptr;
        return true;
    }
    RenderNodeMaterial* materials =
        static_cast<RenderNodeMaterial*>(pageBlock.Allocate(sizeof(RenderNodeMaterial) * (size_t)count));
    int32_t* subMeshes = static_cast<int32_t*>(pageBlock.Allocate(sizeof(int32_t) * (size_t)count));
    const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
    for (int32_t i = 0; i < count; ++i)
    {
        RenderNodeMaterial& entry = materials[i];
        // Page-block memory is raw, so the entry gets its default values before a hook sees it.
        entry = RenderNodeMaterial();
        const int32_t id = GetMaterialID(i);
        bool resolved = false;
        if (id != 0 && hooks.acquire != nullptr)
            resolved = hooks.acquire(id, fromJob, entry);
        if (!resolved && id != 0 && fromJob && hooks.acquire != nullptr)
        {
            // Not loaded or not ready: hand back what was taken; the main thread fills the node.
            if (hooks.release != nullptr)
                for (int32_t j = 0; j < i; ++j)
                    hooks.release(materials[j]);
            node.materialCount = 0;
            node.materials = nullptr;
            node.subMeshIndices = nullptr;
            return false;
        }
        if (!resolved)
        {
            // Resets the entry again, because a failed acquire may have written part of it.
            entry = RenderNodeMaterial();
            if (hooks.acquirePlaceholder != nullptr)
                hooks.acquirePlaceholder(entry);
            entry.customRenderQueue = -1;
        }
        subMeshes[i] = GetSubsetIndex(i);
    }
    node.materials = materials;
    node.subMeshIndices = subMeshes;
    return true;
}

void BaseRenderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    ShaderPropertySheet* old = m_Data.m_CustomProperties;
    // The new sheet is stored before the old one is deleted, so the renderer never points at freed
    // memory. Setting the same sheet again deletes nothing.
    m_Data.m_CustomProperties = sheet;
    if (old != nullptr && old != sheet && s_DeleteCustomProperties != nullptr)
        s_DeleteCustomProperties(old);
}
