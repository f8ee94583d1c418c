#pragma once
// The triangle-geometry asset. Its vertices, indices, sub-meshes and skin live in a SharedMeshData and
// its device buffers in a SharedMeshRenderingData; other threads hold counted references to those, so
// every change first makes the mesh's own copy private (copy-on-write). Objects that use the mesh link
// themselves into its user list and get "OnDidModifyMesh", "OnDidModifyMeshBounds" and
// "OnDidModifyMeshDelete"; bounds listeners get direct calls.
#include <cstdint>

#include "engine/core/math/AABB.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/meshes/BlendShapeData.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/ObjectTransferDeclarations.h"

struct EngineMessage;
class Mesh;

// A link in one of the mesh's lists; a node unlinks itself when destroyed.
struct MeshListNode
{
    MeshListNode* prev = nullptr;
    MeshListNode* next = nullptr;

    MeshListNode() = default;
    MeshListNode(const MeshListNode&) = delete;
    MeshListNode& operator=(const MeshListNode&) = delete;
    ~MeshListNode() { Unlink(); }
    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertBefore(MeshListNode& position);
};

// An engine object that uses the mesh and receives its messages.
struct MeshUserNode : MeshListNode
{
    Object* object = nullptr;
};

class MeshBoundsListener : public MeshListNode
{
public:
    virtual ~MeshBoundsListener() = default;
    virtual void OnMeshDeleted(Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(Mesh& mesh) = 0;
};

// The physics meshes built from this mesh; the physics module owns and validates them.
struct MeshCollisionData
{
    void* triangleMesh = nullptr;
    void* convexMesh = nullptr;
    bool needsRebuild = false;
};

// Cooks and releases the shared physics meshes of meshes; installed by the 3D physics module while
// it runs (without one, meshes build no physics meshes).
class MeshCollisionCooker
{
public:
    virtual ~MeshCollisionCooker() = default;
    virtual void* CreateSharedCollisionMesh(Mesh& mesh, bool convex) = 0;
    virtual void ReleaseSharedCollisionMesh(void* kitMesh, bool convex) = 0;
    // A physics mesh from the baked collision bytes a stored mesh carries; null when the bytes make none
    // (a cooker that reads no baked bytes makes none, and the mesh cooks from its own data when asked).
    virtual void* CreateCollisionMeshFromBakedBytes(const uint8_t* bytes, size_t count, bool convex)
    {
        (void)bytes;
        (void)count;
        (void)convex;
        return nullptr;
    }
};
void SetMeshCollisionCooker(MeshCollisionCooker* cooker);

enum MeshFlags : uint8_t
{
    kMeshVertexDataDirty = 1 << 0,
    kMeshIndexDataDirty = 1 << 1,
    kMeshDynamic = 1 << 2,
    kMeshSecondBufferMode = 1 << 3,
};

struct StreamsLayout
{
    uint32_t channelMasks[kMaxVertexStreams] = {0, 0, 0, 0};
};

// A channel's address in the first (or a given) vertex and the step to the next vertex.
struct StridedPointer
{
    uint8_t* data = nullptr;
    uint32_t stride = 0;
};

class Mesh : public NamedObject
{
    TORVO_DECLARE_CLASS(Mesh, NamedObject, 43)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Mesh(MemoryLabel label, CreationRegistration mode);
    ~Mesh() override;

    // Counted references to the shared records (the caller releases them with "VertexData").
    SharedMeshData* AcquireSharedMeshData() const;
    SharedMeshRenderingData* AcquireSharedMeshRenderingData() const;
    const SharedMeshData& GetSharedData() const { return *m_SharedData; }
    // The private copy for a change: a deep copy when another holder references the shared data.
    void UnshareMeshData();
    SharedMeshData& GetWritableSharedData()
    {
        UnshareMeshData();
        return *m_SharedData;
    }

    uint32_t GetVertexCount() const { return m_SharedData->vertexData.GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedData->vertexData.GetChannelMask(); }
    uint32_t GetSubMeshCount() const { return m_SharedData->GetSubMeshCount(); }
    bool IsReadable() const { return m_IsReadable; }
    uint8_t GetMeshFlags() const { return m_MeshFlags; }
    void MarkDynamic() { m_MeshFlags |= kMeshDynamic; }
    uint32_t GetMeshID() const { return m_MeshID; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    // This mesh becomes the source transformed by `matrix`: positions as points, normals by the inverse
    // transpose and tangents by the matrix's 3x3 part (both normalised, tangent w kept), the other
    // channels, indices, sub-meshes and skin copied. The bounds are copied as they are: a caller that
    // transforms the mesh transforms them itself.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }

    // Acts when the count, the channels or the re-create mask ask for a change; keeps the skin as long
    // as the vertices (new entries zero) and marks the vertices changed.
    void ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t recreateMask,
                        const ChannelFormat formats[kShaderChannelCount], const StreamsLayout& layout);
    void ResizeVertices(uint32_t vertexCount, uint32_t channelMask);
    void SetChannelFormat(int channel, uint8_t format, uint8_t dimension);
    void RemoveChannel(int channel);
    // The deformable split for a skinned or blend-shape mesh, else the current masks with stream 0
    // taking every channel streams 1 to 3 do not claim.
    StreamsLayout GetStreamsLayoutForResize() const;

    // Null when the channel is absent, there is no block, its format differs or its dimension is below
    // the minimum.
    StridedPointer GetChannelBegin(int channel, uint8_t format, uint8_t minDimension, uint32_t vertex = 0) const;
    StridedPointer GetChannelEnd(int channel, uint8_t format, uint8_t minDimension) const;
    // Tightly packed copies of one channel; false when the channel is absent.
    bool ExtractVertices(Vector3f* out) const;
    bool ExtractColors32(uint8_t* outRGBA) const;
    bool ExtractColors(float* outRGBA) const;
    bool ExtractUVs(int uvSet, uint8_t dimension, float* out) const;
    // Any channel as packed floats of the given dimension (missing components as the conversion fills them).
    bool ExtractChannelFloats(int channel, uint8_t dimension, float* out) const;

    // Marks the changed data, drops what derives from positions or indices and tells the users.
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);
    void NotifyObjectUsers(const EngineMessage& message);
    void SetBounds(const AABB& bounds);
    void SwapIndexBytes();

    void AddObjectUser(MeshUserNode& node);
    void AddBoundsListener(MeshBoundsListener& listener);

    // The physics meshes shared by every collider that can use this mesh with a mesh scale: cooked on
    // first use, and again when the mesh changed since; null when cooking fails or no physics runs.
    void* GetSharedTriangleMesh();
    void* GetSharedConvexMesh();
    // The physics meshes of a stored record's baked collision bytes (each non-empty array, convex or
    // triangle, through the installed cooker); an empty array leaves its mesh as it was.
    void SetBakedCollisionMeshes(const uint8_t* convex, size_t convexCount, const uint8_t* triangles,
                                 size_t triangleCount);
    // The mesh changed after its shared physics meshes were cooked.
    bool IsSharedCollisionDataStale() const { return m_CollisionData.needsRebuild; }

    // The load check every read ends in: null when the data is sound, else what is wrong. A read that
    // fails it reports an error naming the mesh and clears the mesh's data.
    const char* CheckLoadedData() const;
    // Empties vertices, indices, sub-meshes (back to one default), skin, bind poses and blend shapes;
    // the compression level returns to 0.
    void ClearMeshData();

    void AfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;

    // ---- the GPU side ----
    // Uploads the dirty vertex streams and indices into the mesh's device buffers (strip and quad
    // sub-meshes also get a triangle-list copy behind the stored indices).
    void CreateMesh();
    // Device formats, the upload of what is dirty, and for a mesh that is not readable (and has no skin) the
    // release of its CPU copy unless it keeps vertices or indices. Without a device nothing is uploaded or
    // dropped: the dirty bits stay for the first draw.
    void UploadMeshData(bool markNoLongerReadable);
    // Channels in a format the device cannot read (16-bit float, signed 8-bit) become 32-bit floats; a
    // skinned mesh keeps position, normal and tangent in 32-bit floats, which CPU skinning reads.
    void ConvertToDeviceFormats();
    // The buffers of a draw for the requested channels (plus a second mesh's streams); false and an empty
    // record without an uploaded format or without vertices. A readable mesh uploads what is dirty first.
    bool GetMeshBuffers(MeshBuffers& out, uint32_t requestedMask, Mesh* additional = nullptr, bool append = false);
    // The range of a sub-mesh; with `emulateStrips` strips draw through their triangle copy, else quads do.
    DrawRange GetSubMeshDrawRange(uint32_t subMesh, bool emulateStrips) const;
    // Deletes the device buffers; the next use uploads everything again.
    void ReleaseGPUData();
    // The device buffer of the skin in the 4-, 2- or 1-bone form (32-, 16- and 4-byte records per vertex),
    // made once per form; null without a skin or uploaded buffers. GPU skinning reads it.
    VertexBuffer* GetSkinBuffer(int bonesPerVertex);
    // Deletes the three skin buffers (their contents follow the vertices and the skin); ClearSkinCache
    // does it too.
    void DeleteSkinBuffers();
    const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }

    // Set by the text-mesh generator: the device's second buffer mode.
    void SetSecondBufferMode(bool on);
    // The mesh IDs handed out by AfterLoad; indices start at 1.
    static bool IsMeshIDLive(uint32_t meshID);

    // Bounds of all vertices (blend-shape targets included) and of each sub-mesh; no messages.
    void RecalculateBoundsNoNotify();
    // The same, then "OnDidModifyMeshBounds" and the bounds listeners.
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void RecalculateSubMeshVertexRange(uint32_t subMesh);
    uint32_t GetPrimitiveCount() const;
    // The sub-mesh's first index, or null when its first byte lies outside the index bytes.
    const uint16_t* GetSubMeshIndexPointer(uint32_t subMesh) const;

    // The skin in the 4-, 2- or 1-bone form (BoneInfluence, BoneInfluence2 or int32_t entries); the
    // reduced forms are built on first request. Null for an empty skin or another count.
    const void* GetSkinInfluence(int bonesPerVertex);
    // Whether every bone index is non-negative and below the bone count (cached in m_MaxBoneIndex).
    bool ValidateBoneIndices(int32_t boneCount);
    // Per-bone bounds in bone space of the vertices each bone influences, one per bind pose.
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    void ClearSkinCache();

    dynamic_array<MinMaxAABB>& GetBonesBoundsCache() { return m_BonesBoundsCache; }
    int32_t m_MaxBoneIndex = -1;

private:
    void ReleaseSharedCollisionMeshes();
    // A private copy of the rendering data when another holder references it (same buffer objects).
    void UnshareRenderingData();
    // The separate attribute arrays of records of version 5 and older, made into vertex data.
    template <class TransferFunction> void ReadAttributeArrays(TransferFunction& transfer);

    SharedMeshData* m_SharedData = nullptr;
    SharedMeshRenderingData* m_RenderingData = nullptr;

public:
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint32_t m_MeshUsageFlags = 0;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_InstancedForID = 0;
    dynamic_array<uint32_t> m_BoneNameHashes;

private:
    uint8_t m_MeshFlags = kMeshVertexDataDirty | kMeshIndexDataDirty;
    AABB m_LocalAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    BlendShapeData m_Shapes;
    dynamic_array<MinMaxAABB> m_BonesBoundsCache;
    MeshCollisionData m_CollisionData;
    uint32_t m_MeshID = 0;
    // GetSkinBuffer's buffers for four, two and one bones per vertex.
    VertexBuffer* m_SkinBuffers[3] = {nullptr, nullptr, nullptr};
    MeshListNode m_ObjectUsers;
    MeshListNode m_BoundsListeners;
};

void RegisterMeshClassCallbacks();
