#pragma once
// The renderer data that scene renderers and immediate renderers share: sorting key, lightmap and
// probe settings, the packed renderer flags, and the cached world matrix and bounds, refreshed on the
// first bounds query after the transform or the bounds changed.
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4.h"

class ShaderPropertySheet;

// Renderer type codes kept in the low 6 bits of the flags.
enum RendererType : uint32_t
{
    kRendererDefault = 0,
    kRendererCanvasBatchIntermediate = 9,
};

class BaseRenderer
{
public:
    explicit BaseRenderer(uint32_t rendererType);
    virtual ~BaseRenderer() {}

    uint32_t GetRendererType() const { return m_Flags & 0x3Fu; }
    uint32_t GetCastShadows() const { return (m_Flags >> 6) & 3u; }
    bool GetReceiveShadows() const { return (m_Flags & (1u << 8)) != 0; }
    bool GetMotionVectors() const { return (m_Flags & (1u << 10)) != 0; }
    uint32_t GetReflectionProbeUsage() const { return (m_Flags >> 13) & 3u; }
    uint32_t GetLightProbeUsage() const { return (m_Flags >> 15) & 3u; }
    uint32_t GetFlags() const { return m_Flags; }

    // The high half is the sorting-layer value + 0x8000, the low half the sorting order + 0x8000.
    uint32_t GetSortingKey() const { return m_SortingKey; }
    int32_t GetSortingLayerValue() const { return (int32_t)(m_SortingKey >> 16) - 0x8000; }
    int32_t GetSortingOrder() const { return (int32_t)(m_SortingKey & 0xFFFFu) - 0x8000; }

    // The world-space bounds, refreshing the transform information first when it is stale.
    const AABB& GetWorldAABB();
    const Matrix4x4f& GetWorldMatrix();
    void MarkTransformChanged() { m_TransformDirty = 1; }
    void MarkBoundsChanged() { m_BoundsDirty = 1; }
    bool IsTransformInfoStale() const { return m_TransformDirty != 0 || m_BoundsDirty != 0; }

    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    int32_t m_LightProbeSearchHint;
    int32_t m_LightProbeVolumeOverride; // instance ID of the override object, 0 for none
    int32_t m_ProbeAnchor;              // instance ID of the anchor transform, 0 for none

protected:
    // Recomputes m_WorldMatrix and m_WorldAABB from the renderer's transform and local bounds.
    virtual void UpdateTransformInfo() = 0;

    Matrix4x4f m_WorldMatrix;
    AABB m_WorldAABB;
    ShaderPropertySheet* m_CustomProperties;

private:
    void RefreshIfStale();

    uint32_t m_SortingKey;
    uint32_t m_Flags;
    uint8_t m_TransformDirty;
    uint8_t m_BoundsDirty;
};
