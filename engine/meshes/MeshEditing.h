#pragma once
// Editing a mesh's vertex channels, sub-meshes and indices from packed arrays, and reading its triangles
// and indices back: the operations the script-side Mesh class ends in. Each refused call reports an error
// naming what is wrong and leaves the mesh unchanged. Indices are stored as 16 bits, so a mesh holds at most
// 65,535 vertices.
#include <cstdint>
#include <vector>

class Mesh;
class Matrix4x4f;
struct BoneInfluence;

constexpr uint32_t kMaxScriptMeshVertices = 65535;

// The channel names the mesh messages use, by channel number (0 to 7).
const char* MeshChannelName(int channel);

// Positions: refuses more than 65,535 and fewer than the indices reference; otherwise resizes the vertices
// (new vertices zero, colours white) and copies. A changed count recomputes the bounds.
bool SetMeshVertices(Mesh& mesh, const float* xyz, uint32_t count);
// Normals (3 floats), tangents (4 floats), colours (4 floats or 4 bytes): null or count 0 removes the
// channel; a count other than the vertex count is refused.
bool SetMeshNormals(Mesh& mesh, const float* xyz, uint32_t count);
bool SetMeshTangents(Mesh& mesh, const float* xyzw, uint32_t count);
bool SetMeshColors(Mesh& mesh, const float* rgba, uint32_t count);
bool SetMeshColors32(Mesh& mesh, const uint8_t* rgba, uint32_t count);
// Texture-coordinate set 0 to 3 with 1 to 4 components; anything else does nothing.
bool SetMeshUVs(Mesh& mesh, int set, const float* values, int components, uint32_t count);

// The triangle lists of every sub-mesh in order (strips and quads converted, lines and points refused with
// a message and skipped), or of one sub-mesh.
void CollectMeshTriangles(const Mesh& mesh, std::vector<uint32_t>& out);
bool CollectMeshTriangles(const Mesh& mesh, std::vector<uint32_t>& out, uint32_t subMesh);
// One sub-mesh's stored indices in its own topology.
bool CollectMeshIndices(const Mesh& mesh, std::vector<uint32_t>& out, uint32_t subMesh);
// Replaces a sub-mesh's indices (null with count 0 empties it); with `calculateBounds` the sub-mesh's bounds
// are recomputed and the mesh's users told.
bool SetMeshIndices(Mesh& mesh, const uint32_t* indices, uint32_t count, uint32_t subMesh, int32_t topology,
                    bool calculateBounds);
// 0 clears every index and sub-mesh; fewer drops the later ones with their indices; more appends empty ones.
void SetMeshSubMeshCount(Mesh& mesh, uint32_t count, bool calculateBounds);

// Area-weighted vertex normals of the triangles (vertices that share a position are not merged).
void RecalculateMeshNormals(Mesh& mesh);
// An empty array removes the skin; a count other than the vertex count is refused.
bool SetMeshBoneWeights(Mesh& mesh, const BoneInfluence* weights, uint32_t count);
void SetMeshBindposes(Mesh& mesh, const Matrix4x4f* poses, uint32_t count);
// Empties vertices, indices and sub-meshes (one empty sub-mesh remains); with `keepVertexLayout` the
// channels stay (with no vertices).
void ClearMesh(Mesh& mesh, bool keepVertexLayout);
