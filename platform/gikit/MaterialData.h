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
// At least 16 bytes, so a system without material data still gets a workspace.
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData& material);
void* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData& material, void* block);
// The system core's output size (rsc block 0) for every texture kind; false when the core has none.
bool GetTextureSize(const RadSystemCore& core, int32_t kind, int32_t& width, int32_t& height);
// The number of input points (iws block 0, eight floats each).
size_t GetInputPointCount(const InputWorkspace& workspace);
} // namespace Enlighten
