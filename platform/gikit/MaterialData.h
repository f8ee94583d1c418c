#pragma once
// The kit's material side of a system: the buffers the application fills with each input point's albedo
// and emission (four floats per point, linear RGB and a spare, the layout the solver reads through
// SystemAlbedoData), the dynamic material workspace (a copy of the precomputed per-point albedo of the
// material data, caw block 0) and the size of the system's textures.
#include <cstddef>
#include <cstdint>

#include "platform/gikit/DataBlocks.h"

namespace Enlighten
{
size_t CalcAlbedoBufferSize(const InputWorkspace& workspace);
size_t CalcEmissiveBufferSize(const InputWorkspace& workspace);
// Zeroes the block (of the calculated size) and returns it as the buffer; null for a null block.
void* CreateAlbedoBuffer(const InputWorkspace& workspace, void* block);
void* CreateEmissiveBuffer(const InputWorkspace& workspace, void* block);
// A 32-byte header (the dynamic emissive colour, four floats, and whether it is set) and then a copy of the
// precomputed per-point albedo (caw block 0); a system without material data still gets the header.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& material);
void* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData& material, void* block);

// A texture in the system's texture space as the buffer initialisers read it: 8-bit RGBA texels.
struct TextureParams
{
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
};

// Each input point's albedo becomes the texel under its albedo UV (the point's floats 6 and 7), per channel
// byte / 255, alpha 1. False for missing arguments or a texture smaller than one texel or with rows
// shorter than its width. The input workspace carries the points' UVs.
bool InitialiseAlbedoBufferFromTexture(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                                       const InputWorkspace* workspace, const TextureParams& texture, int32_t mode,
                                       void* albedoBuffer);
// Each point's emission: the texel under its UV, rgb / 255 x alpha / 255 x fixedPointMaximum, plus the
// workspace's dynamic emissive colour when one is set.
bool InitialiseEmissiveBufferFromTexture(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                                         const InputWorkspace* workspace, const TextureParams& texture, int32_t mode,
                                         void* emissionBuffer, float fixedPointMaximum);
// Refreshes the buffers before they are sent: albedo channels clamped to 0..0.97 (a surface never gives
// back all it receives), emission to 0 and up. False for missing arguments.
bool UpdateAlbedoBuffer(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                        const InputWorkspace* workspace, void* albedoBuffer);
bool UpdateEmissiveBuffer(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                          const InputWorkspace* workspace, void* emissionBuffer);

// The dynamic emission of a material instance. Our solver keeps no per-instance material IDs: a dynamic
// colour set through any instance holds for the whole system.
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& material);
bool InitialiseMaterialEmissiveAsDynamic(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                                         const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh,
                                         const Geo::GeoGuid& materialGuid, void* lookupWorkspace);
bool SetMaterialEmissiveColour(void* dynamicWorkspace, const ClusterAlbedoWorkspaceMaterialData* material,
                               const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh,
                               const Geo::GeoGuid& materialGuid, const float (&colour)[4], void* lookupWorkspace);
// The system core's output size (rsc block 0) for every texture kind; false when the core has none.
bool GetTextureSize(const RadSystemCore& core, int32_t kind, int32_t& width, int32_t& height);
// The number of input points (iws block 0, eight floats each).
size_t GetInputPointCount(const InputWorkspace& workspace);
} // namespace Enlighten
