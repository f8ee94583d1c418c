#include "platform/gikit/MaterialData.h"

#include <cstring>

namespace Enlighten
{
size_t GetInputPointCount(const InputWorkspace& workspace)
{
    const DataBlock& points = workspace.blocks[0];
    return points.data && points.length > 0 ? size_t(points.length) / (8 * sizeof(float)) : 0;
}

size_t CalcAlbedoBufferSize(const InputWorkspace& workspace)
{
    return GetInputPointCount(workspace) * 4 * sizeof(float);
}

size_t CalcEmissiveBufferSize(const InputWorkspace& workspace)
{
    return CalcAlbedoBufferSize(workspace);
}

void* CreateAlbedoBuffer(const InputWorkspace& workspace, void* block)
{
    if (block)
        std::memset(block, 0, CalcAlbedoBufferSize(workspace));
    return block;
}

void* CreateEmissiveBuffer(const InputWorkspace& workspace, void* block)
{
    return CreateAlbedoBuffer(workspace, block);
}

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& material)
{
    const DataBlock& albedo = material.blocks[0];
    const size_t bytes = albedo.data && albedo.length > 0 ? size_t(albedo.length) : 0;
    return bytes < 16 ? 16 : bytes;
}

void* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData& material, void* block)
{
    if (!block)
        return nullptr;
    std::memset(block, 0, CalcDynamicMaterialWorkspaceSize(material));
    const DataBlock& albedo = material.blocks[0];
    if (albedo.data && albedo.length > 0)
        std::memcpy(block, albedo.data, size_t(albedo.length));
    return block;
}

bool GetTextureSize(const RadSystemCore& core, int32_t, int32_t& width, int32_t& height)
{
    const DataBlock& size = core.blocks[0];
    if (!size.data || size.length < int32_t(2 * sizeof(float)))
        return false;
    const auto* floats = static_cast<const float*>(size.data);
    if (!(floats[0] >= 1.0f && floats[0] <= 4096.0f && floats[1] >= 1.0f && floats[1] <= 4096.0f))
        return false;
    width = int32_t(floats[0]);
    height = int32_t(floats[1]);
    return true;
}
} // namespace Enlighten
