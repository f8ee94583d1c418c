#include "platform/gikit/MaterialData.h"

#include <algorithm>
#include <cmath>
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

namespace
{
constexpr size_t kWorkspaceHeader = 32;

struct WorkspaceHeader
{
    float dynamicEmissive[4];
    int32_t dynamicSet;
    int32_t instanceSet;
    int32_t reserved[2];
};
static_assert(sizeof(WorkspaceHeader) == kWorkspaceHeader);

// The texel under (u, v), nearest, clamped to the texture.
const uint8_t* TexelAt(const TextureParams& texture, float u, float v)
{
    auto index = [](float t, int32_t size)
    {
        const float scaled = std::floor(t * float(size));
        if (!(scaled >= 0.0f))
            return 0;
        return scaled >= float(size) ? size - 1 : int32_t(scaled);
    };
    return texture.data + size_t(index(v, texture.height)) * size_t(texture.rowBytes) +
           size_t(index(u, texture.width)) * 4;
}

bool TextureUsable(const TextureParams& texture)
{
    return texture.data && texture.width > 0 && texture.height > 0 &&
           int64_t(texture.rowBytes) >= int64_t(texture.width) * 4;
}

template <class PerPoint>
bool ForEachPoint(const InputWorkspace* workspace, void* buffer, PerPoint perPoint)
{
    if (!workspace || !buffer)
        return false;
    const auto* points = static_cast<const float*>(workspace->blocks[0].data);
    auto* out = static_cast<float*>(buffer);
    for (size_t p = 0, n = GetInputPointCount(*workspace); p < n; ++p)
        perPoint(points + p * 8, out + p * 4);
    return true;
}
} // namespace

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& material)
{
    const DataBlock& albedo = material.blocks[0];
    return kWorkspaceHeader + (albedo.data && albedo.length > 0 ? size_t(albedo.length) : 0);
}

void* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData& material, void* block)
{
    if (!block)
        return nullptr;
    std::memset(block, 0, CalcDynamicMaterialWorkspaceSize(material));
    const DataBlock& albedo = material.blocks[0];
    if (albedo.data && albedo.length > 0)
        std::memcpy(static_cast<uint8_t*>(block) + kWorkspaceHeader, albedo.data, size_t(albedo.length));
    return block;
}

bool InitialiseAlbedoBufferFromTexture(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                                       const InputWorkspace* workspace, const TextureParams& texture, int32_t,
                                       void* albedoBuffer)
{
    if (!dynamicWorkspace || !material || !TextureUsable(texture))
        return false;
    return ForEachPoint(workspace, albedoBuffer,
                        [&](const float* point, float* out)
                        {
                            const uint8_t* texel = TexelAt(texture, point[6], point[7]);
                            for (int c = 0; c < 3; ++c)
                                out[c] = float(texel[c]) / 255.0f;
                            out[3] = 1.0f;
                        });
}

bool InitialiseEmissiveBufferFromTexture(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                                         const InputWorkspace* workspace, const TextureParams& texture, int32_t,
                                         void* emissionBuffer, float fixedPointMaximum)
{
    if (!dynamicWorkspace || !material || !TextureUsable(texture))
        return false;
    const auto* header = static_cast<const WorkspaceHeader*>(dynamicWorkspace);
    return ForEachPoint(workspace, emissionBuffer,
                        [&](const float* point, float* out)
                        {
                            const uint8_t* texel = TexelAt(texture, point[6], point[7]);
                            const float scale = float(texel[3]) / 255.0f * fixedPointMaximum / 255.0f;
                            for (int c = 0; c < 3; ++c)
                                out[c] = float(texel[c]) * scale + (header->dynamicSet ? header->dynamicEmissive[c] : 0.0f);
                            out[3] = 1.0f;
                        });
}

bool UpdateAlbedoBuffer(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                        const InputWorkspace* workspace, void* albedoBuffer)
{
    if (!dynamicWorkspace || !material)
        return false;
    return ForEachPoint(workspace, albedoBuffer,
                        [](const float*, float* out)
                        {
                            for (int c = 0; c < 3; ++c)
                                out[c] = out[c] > 0.0f ? std::min(out[c], 0.97f) : 0.0f;
                        });
}

bool UpdateEmissiveBuffer(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                          const InputWorkspace* workspace, void* emissionBuffer)
{
    if (!dynamicWorkspace || !material)
        return false;
    return ForEachPoint(workspace, emissionBuffer,
                        [](const float*, float* out)
                        {
                            for (int c = 0; c < 3; ++c)
                                out[c] = out[c] > 0.0f ? out[c] : 0.0f;
                        });
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData&)
{
    return 16;
}

bool InitialiseMaterialEmissiveAsDynamic(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                                         const Geo::GeoGuid&, const Geo::GeoGuid&, const Geo::GeoGuid&,
                                         void* lookupWorkspace)
{
    if (!dynamicWorkspace || !material || !lookupWorkspace)
        return false;
    static_cast<WorkspaceHeader*>(dynamicWorkspace)->instanceSet = 1;
    return true;
}

bool SetMaterialEmissiveColour(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                               const Geo::GeoGuid&, const Geo::GeoGuid&, const Geo::GeoGuid&,
                               const float (&colour)[4], void* lookupWorkspace)
{
    if (!dynamicWorkspace || !material || !lookupWorkspace)
        return false;
    auto* header = static_cast<WorkspaceHeader*>(dynamicWorkspace);
    if (!header->instanceSet)
        return false;
    std::memcpy(header->dynamicEmissive, colour, sizeof colour);
    header->dynamicSet = 1;
    return true;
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
