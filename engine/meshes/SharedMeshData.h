#pragma once
// The records a mesh shares with the render thread, the device and job workers: its vertices, indices
// and sub-meshes on the CPU (SharedMeshData), the device buffers made from them (SharedMeshRenderingData),
// and the per-node draw record a mesh renderer puts into the frame (MeshRenderData). All are
// ThreadSharedObjects: a reader holds a counted reference, so the main thread may change or destroy the
// mesh while a frame still draws from its copies.
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/VertexData.h"

struct SubMesh
{
    // The triangle-list copy of a strip or quad sub-mesh's indices, written by the upload.
    uint32_t triangleFirstByte = 0;
    uint32_t triangleIndexCount = 0;
    AABB localAABB;
    uint32_t firstByte = 0; // start of its 16-bit indices in the index bytes
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// The skin of one vertex: four weights, then the four bones they name.
struct BoneInfluence
{
    float weight[4] = {0, 0, 0, 0};
    int32_t boneIndex[4] = {0, 0, 0, 0};
};

// The 2-bone form of a vertex's skin.
struct BoneInfluence2
{
    float weight[2] = {0, 0};
    int32_t boneIndex[2] = {0, 0};
};

class SharedMeshData : public ThreadSharedObject
{
public:
    SharedMeshData() = default;
    // The bind poses, skin and skin caches take the owning mesh's label.
    explicit SharedMeshData(MemoryLabel ownerLabel)
        : m_BindPose(ownerLabel), m_Skin(ownerLabel), skin2Cache(ownerLabel), skin1Cache(ownerLabel)
    {
    }

    VertexData vertexData;
    // Parenthesised: a braced label would pick the list constructor and store the label as a first byte.
    dynamic_array<uint8_t> m_IndexBuffer = dynamic_array<uint8_t>(kMemVertexData);
    dynamic_array<SubMesh> m_SubMeshes{kMemGeometry};
    dynamic_array<Matrix4x4f> m_BindPose{kMemGeometry};
    dynamic_array<BoneInfluence> m_Skin{kMemGeometry}; // empty, or one per vertex
    dynamic_array<BoneInfluence2> skin2Cache{kMemGeometry};
    dynamic_array<int32_t> skin1Cache = dynamic_array<int32_t>(kMemGeometry);

    // A deep copy (vertex block included), each array under the label of the one it copies; the copy
    // holds one reference.
    SharedMeshData* MakeCopy() const;
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / 2); }

    const uint8_t* GetIndexBytes() const { return m_IndexBuffer.data(); }
    bool HasIndices() const { return !m_IndexBuffer.empty(); }
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SubMeshes.size()); }
    // The sub-mesh of an index, limited to the last one; null when the mesh has none.
    const SubMesh* GetSubMeshClamped(uint32_t index) const;
};

class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    IndexBuffer* indexBuffer = nullptr;
    VertexStreamSource streams[kMaxVertexStreams];
    const MeshVertexFormat* vertexFormat = nullptr;

    void CreateIndexBuffer();
    void ReleaseIndexBuffer();
    void ReleaseVertexBuffer(int32_t stream);
    // The index buffer, then streams 0 to 3; forgets the vertex format.
    void ReleaseBuffers();
};

// What one draw binds.
struct MeshBuffers
{
    IndexBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamSource streams[kMaxVertexStreams];
    VertexDeclaration* declaration = nullptr;
};

// A counted holder of one vertex buffer: the skinned renderer's deformed vertices, or an extra stream.
class VertexBufferHolder : public ThreadSharedObject
{
public:
    VertexBuffer* buffer = nullptr;
};

class Mesh;

// The draw record of one mesh renderer node; one reference is held on each shared record.
struct MeshRenderData
{
    SharedMeshData* sharedMesh = nullptr;
    SharedMeshData* additionalSharedMesh = nullptr;
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* additionalRenderingData = nullptr;
    int32_t rendererInstanceID = 0;
    // Replaces stream 0's buffer when present.
    VertexBufferHolder* replacementBuffer = nullptr;
    // May be bound as one more stream (normals only) when present.
    VertexBufferHolder* extraStream = nullptr;

    // Takes one reference on each record given.
    void Init(SharedMeshData* mesh, SharedMeshRenderingData* rendering, SharedMeshData* additionalMesh,
              SharedMeshRenderingData* additionalRendering, int32_t instanceID);
    // The same from the meshes (the additional one may be null), with the two holders (may be null).
    void Init(Mesh& mesh, Mesh* additionalMesh, int32_t instanceID, VertexBufferHolder* replacement = nullptr,
              VertexBufferHolder* extra = nullptr);
    // Drops the references Init took.
    void Release();
};

// Fills the buffers of one draw of the mesh for the channels a pass reads: the index buffer, the mesh's
// streams and then those of the additional-streams mesh (four at most), the device's default streams and
// the declaration. Answers whether there is an index buffer or a stream; clears the record and answers
// false when the mesh has no uploaded vertex format or no vertices. With `append` the streams already in
// `out` stay and neither the index buffer, the default streams nor the declaration are touched.
bool GetMeshBuffers(const MeshRenderData& data, uint32_t channelMask, MeshBuffers& out, bool append = false,
                    bool extraStream = false);
// GetMeshBuffers, then the draw range of the sub-mesh (clamped to the last one); false as well for a mesh
// without sub-meshes.
bool GetMeshBuffersAndDrawRange(const MeshRenderData& data, uint32_t channelMask, uint32_t subMesh, MeshBuffers& out,
                                DrawRange& range, bool append = false, bool extraStream = false);

// The device range of a sub-mesh. A quad sub-mesh without strip emulation, or a strip sub-mesh with it, is
// drawn as triangles over its triangle-list copy (empty when the sub-mesh was too short for one).
DrawRange GetSubMeshDrawRange(const SubMesh& subMesh, bool tessellation);
