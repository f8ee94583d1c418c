#pragma once
// Drawing entry points between renderers, command buffers, the immediate-mode GUI and the device: one or all
// sub-meshes of a mesh, a mesh under a temporary world matrix, a mesh through the dynamic vertex buffer, and
// the draw and clean-up callbacks of mesh renderer nodes.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/SharedMeshData.h"

class Mesh;
class RenderNodeQueue;
class StaticVertexFormat;

// Whether the current GPU program uses optional stage 4 or 5 (strip sub-meshes then draw as triangles).
bool ShouldEmulateStrips();

// Draws one sub-mesh (clamped to the last) from the fetched buffers; 0 drawn when the mesh has no sub-mesh or
// the range is empty. Answers whether something was drawn.
bool DrawMeshSubset(const MeshBuffers& buffers, const Mesh& mesh, const ShaderChannelsRecord& channels,
                    uint32_t subMesh);
bool DrawMesh(const ShaderChannelsRecord& channels, Mesh& mesh, uint32_t subMesh, Mesh* additional = nullptr);
// Every sub-mesh for -1, else the one; the device's world matrix is restored afterwards.
void DrawMeshWithMatrix(const ShaderChannelsRecord& channels, Mesh& mesh, const Matrix4x4f& matrix,
                        int32_t subMesh, uint32_t transformType = 1);
// Copies the mesh (whose vertices must have the format's one-stream layout) into a dynamic-buffer chunk and
// draws it as triangles; answers whether it was drawn. Devices of renderer codes other than 0 and 18 draw the
// mesh's own buffers instead, unless `forceDynamicVBO`.
bool DrawMeshThroughDynamicVBO(const ShaderChannelsRecord& channels, Mesh& mesh,
                               const StaticVertexFormat& format, bool forceDynamicVBO = false);

// Draws without geometry buffers: the bound program makes its vertices from the vertex and instance index.
// More than one instance needs instanced drawing; without it one error and nothing is drawn. Answers whether
// the device was asked to draw.
bool DrawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount);
// The same with the counts read by the GPU from a compute buffer at a byte offset; needs instanced drawing
// and compute shaders, and a buffer.
bool DrawProceduralIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset);

// The draw callback of mesh renderer nodes: buffers and range from the node's MeshRenderData.
void DrawRenderNodeSubMesh(const RenderNodeQueue& queue, uint32_t nodeIndex,
                           const ShaderChannelsRecord& channels, int32_t subMesh);
// The clean-up callback: drops the node's MeshRenderData references.
void ReleaseRenderNodeData(RenderNodeQueue& queue, uint32_t nodeIndex);
