#include "engine/camera/BaseRenderer.h"

BaseRenderer::BaseRenderer(uint32_t rendererType)
    : m_LightmapTilingOffset(1, 1, 0, 0)
    , m_LightmapTilingOffsetDynamic(1, 1, 0, 0)
    , m_LightmapIndex(0xFFFF)
    , m_LightmapIndexDynamic(0xFFFF)
    , m_LightProbeSearchHint(-1)
    , m_LightProbeVolumeOverride(0)
    , m_ProbeAnchor(0)
    , m_CustomProperties(nullptr)
    , m_SortingKey(0x80008000u)
    // Type code in bits 0-5, cast shadows 1 (bits 6-7), receive shadows (bit 8), motion vectors (bit 10);
    // reflection and light probe usage 0.
    , m_Flags((rendererType & 0x3Fu) | (1u << 6) | (1u << 8) | (1u << 10))
    , m_TransformDirty(1)
    , m_BoundsDirty(1)
{
}

void BaseRenderer::RefreshIfStale()
{
    if (m_TransformDirty == 0 && m_BoundsDirty == 0)
        return;
    UpdateTransformInfo();
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

const AABB& BaseRenderer::GetWorldAABB()
{
    RefreshIfStale();
    return m_WorldAABB;
}

const Matrix4x4f& BaseRenderer::GetWorldMatrix()
{
    RefreshIfStale();
    return m_WorldMatrix;
}
