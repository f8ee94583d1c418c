#pragma once
// The interface through which culling, the renderer scene and the render loops see something that
// draws. Its placement and lighting data sit in one record (BaseRendererData) that each render node
// copies; world matrix and bounds are refreshed on the first query after the transform or the bounds
// changed.
#include <atomic>
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4.h"
#include "engine/shaders/RenderNodeMaterial.h"

class LODGroup;
class ShaderPropertySheet;
struct RenderNode;
class RenderNodePageBlock;

// Renderer type codes kept in the low 6 bits of the flags.
enum RendererType : uint32_t
{
    kRendererDefault = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererParticle = 4,
    kRendererLine = 6,
    kRendererParticleSystem = 7,
    kRendererCanvasBatchIntermediate = 9,
    // Types up to this one are Renderer components.
    kRendererLastComponentType = 8,
};

enum RendererFlagBits : uint32_t
{
    kRendererTypeMask = 0x3Fu,
    kRendererCastShadowsShift = 6,
    kRendererReceiveShadowsBit = 1u << 8,
    kRendererMotionVectorsBit = 1u << 10,
    kRendererVisibleBit = 1u << 11,
    kRendererExplicitLightProbeBit = 1u << 12,
    kRendererReflectionProbeUsageShift = 13,
    kRendererLightProbeUsageShift = 15,
};

// The placement and lighting record every render node starts with.
struct BaseRendererData
{
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_PrevWorldMatrix;
    AABB m_WorldAABB;
    AABB m_LocalAABB;
    int32_t m_TransformType;
    uint32_t m_SortingKey;
    ShaderPropertySheet* m_CustomProperties;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    int32_t m_LastLightProbeTetIndex;
    uint32_t m_RendererFlags; // 24 bits used
};

// What the node-queue builder hands to AddAsRenderNode.
struct RenderNodeArguments
{
    class BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    int32_t nodeIndex = 0;
    RenderNodePageBlock* pageBlock = nullptr;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(uint32_t rendererType);
    // Leaves its level-of-detail group, which would otherwise keep a pointer to it.
    virtual ~BaseRenderer();

    // Writes the node at the arguments' index; answers the index, or -1 when no node is written.
    virtual int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments);
    // Runs the visible-renderer callbacks of this renderer's type for this renderer alone, with the
    // render manager's current camera.
    virtual void InvokeVisibleRendererCallbacks();
    // The visible bit changes on the main thread while culling jobs read the type from the same word.
    virtual void BecameVisible() { FlagsWord().fetch_or(kRendererVisibleBit, std::memory_order_relaxed); }
    virtual void BecameInvisible() { FlagsWord().fetch_and(~kRendererVisibleBit, std::memory_order_relaxed); }
    virtual int32_t GetLayer() const { return 0; }
    virtual int32_t GetMaterialCount() const { return 0; }
    virtual int32_t GetMaterialID(int32_t index) const
    {
        (void)index;
        return 0;
    }
    virtual int32_t GetSubsetIndex(int32_t index) const { return index; }
    virtual int32_t GetStaticBatchMeshID() const { return 0; }
    virtual void StorePreviousFrameMatrix() { m_Data.m_PrevWorldMatrix = m_Data.m_WorldMatrix; }
    // The instance ID of the component (types up to 8), 0 for other renderers.
    virtual int32_t GetRendererInstanceID() const { return 0; }
    // The renderer scene moved this renderer's node to another handle.
    virtual void SetSceneHandle(int32_t handle) { (void)handle; }

    // The level-of-detail group that lists this renderer, or null. The group calls the two hooks when it
    // lists the renderer (with the levels it is drawn at) and when it lets it go or is destroyed.
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    virtual void LODGroupAssigned(LODGroup* group, uint32_t levelMask)
    {
        (void)levelMask;
        m_LODGroup = group;
    }
    virtual void LODGroupReleased() { m_LODGroup = nullptr; }

    uint32_t GetRendererType() const { return FlagsWord().load(std::memory_order_relaxed) & kRendererTypeMask; }
    // Shadow caster culling jobs read these while the main thread flips the visible bit of the same word.
    uint32_t GetCastShadows() const
    {
        return (FlagsWord().load(std::memory_order_relaxed) >> kRendererCastShadowsShift) & 3u;
    }
    bool GetReceiveShadows() const
    {
        return (FlagsWord().load(std::memory_order_relaxed) & kRendererReceiveShadowsBit) != 0;
    }
    // The shadow-casting mode and light-probe usage keep the low 2 bits of the value.
    void SetCastShadows(uint32_t mode)
    {
        m_Data.m_RendererFlags = (m_Data.m_RendererFlags & ~(3u << kRendererCastShadowsShift)) |
                                 ((mode & 3u) << kRendererCastShadowsShift);
    }
    void SetReceiveShadows(bool receive)
    {
        m_Data.m_RendererFlags = receive ? (m_Data.m_RendererFlags | kRendererReceiveShadowsBit)
                                         : (m_Data.m_RendererFlags & ~kRendererReceiveShadowsBit);
    }
    void SetLightProbeUsage(uint32_t usage)
    {
        m_Data.m_RendererFlags = (m_Data.m_RendererFlags & ~(3u << kRendererLightProbeUsageShift)) |
                                 ((usage & 3u) << kRendererLightProbeUsageShift);
    }
    bool GetMotionVectors() const { return (m_Data.m_RendererFlags & kRendererMotionVectorsBit) != 0; }
    uint32_t GetReflectionProbeUsage() const
    {
        return (m_Data.m_RendererFlags >> kRendererReflectionProbeUsageShift) & 3u;
    }
    uint32_t GetLightProbeUsage() const
    {
        return (m_Data.m_RendererFlags >> kRendererLightProbeUsageShift) & 3u;
    }
    uint32_t GetFlags() const { return m_Data.m_RendererFlags; }
    bool IsVisibleInAnyCamera() const
    {
        return (FlagsWord().load(std::memory_order_relaxed) & kRendererVisibleBit) != 0;
    }

    // The high half is the sorting-layer value + 0x8000, the low half the sorting order + 0x8000.
    uint32_t GetSortingKey() const { return m_Data.m_SortingKey; }
    int32_t GetSortingLayerValue() const { return (int32_t)(m_Data.m_SortingKey >> 16) - 0x8000; }
    int32_t GetSortingOrder() const { return (int32_t)(m_Data.m_SortingKey & 0xFFFFu) - 0x8000; }

    // World and local bounds, refreshing the transform information first when it is stale.
    const AABB& GetWorldAABB();
    const AABB& GetLocalAABB();
    const Matrix4x4f& GetWorldMatrix();
    void MarkTransformChanged() { m_TransformDirty = 1; }
    void MarkBoundsChanged() { m_BoundsDirty = 1; }
    bool IsTransformInfoStale() const { return m_TransformDirty != 0 || m_BoundsDirty != 0; }

    ShaderPropertySheet* GetCustomProperties() const { return m_Data.m_CustomProperties; }
    // The renderer's own property values drawn over its materials': it owns the sheet, which the shaders
    // module's deleter frees when it is replaced or the renderer goes.
    void SetCustomProperties(ShaderPropertySheet* sheet);
    // The shaders module installs the deleter (engine/shaders/RenderNodeMaterial.h).
    static inline void (*&s_DeleteCustomProperties)(ShaderPropertySheet* sheet) =
        g_DeleteRendererPropertySheet;
    const BaseRendererData& GetRendererData() const { return m_Data; }

    // The pieces of AddAsRenderNode; the mesh and sprite fills call them one by one.
    void FillRenderNode(RenderNode& node, float lodFade);
    void FillProbeData(RenderNode& node);
    bool FillMaterials(RenderNode& node, RenderNodePageBlock& pageBlock);
    // As FillMaterials, safe off the main thread: never loads, takes only ready material data, and on
    // failure releases what it took and answers false.
    bool FillMaterialsFromJob(RenderNode& node, RenderNodePageBlock& pageBlock);

    // Written by whichever thread fills this renderer's node; only a search hint.
    int32_t GetLastLightProbeTetIndex() const
    {
        return m_LastLightProbeTetIndex.load(std::memory_order_relaxed);
    }
    void SetLastLightProbeTetIndex(int32_t index)
    {
        m_LastLightProbeTetIndex.store(index, std::memory_order_relaxed);
    }

    Vector4f& m_LightmapTilingOffset;
    Vector4f& m_LightmapTilingOffsetDynamic;
    uint16_t& m_LightmapIndex;
    uint16_t& m_LightmapIndexDynamic;
    int32_t m_LightProbeVolumeOverride; // instance ID of the override game object, 0 for none
    int32_t m_ProbeAnchor;              // instance ID of the anchor transform, 0 for none

protected:
    // Recomputes the world matrix and the world bounds (and the local bounds when they are stale).
    virtual void UpdateTransformInfo() = 0;
    void SetRendererFlags(uint32_t flags) { m_Data.m_RendererFlags = flags & 0xFFFFFFu; }
    void SetSortingKey(uint32_t key) { m_Data.m_SortingKey = key; }
    bool IsTransformDirty() const { return m_TransformDirty != 0; }
    bool IsBoundsDirty() const { return m_BoundsDirty != 0; }
    void RefreshIfStale();

    BaseRendererData m_Data;
    Matrix4x4f& m_WorldMatrix;
    AABB& m_WorldAABB;
    AABB& m_LocalAABB;
    ShaderPropertySheet*& m_CustomProperties;

private:
    bool FillMaterialsImpl(RenderNode& node, RenderNodePageBlock& pageBlock, bool fromJob);
    std::atomic_ref<uint32_t> FlagsWord() const
    {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(m_Data.m_RendererFlags));
    }

    std::atomic<int32_t> m_LastLightProbeTetIndex;
    LODGroup* m_LODGroup = nullptr;
    uint8_t m_TransformDirty;
    uint8_t m_BoundsDirty;
};
