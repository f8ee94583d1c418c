/*
 * Keeps a mesh's vertices, indices, skin and derived data consistent while other holders may still
 * be reading them. Geometry sits in a reference-counted block, and edits such as resizing first
 * take a private copy if somebody else holds it. Changes then flow outwards: dirty flags are set,
 * collision meshes and bone boxes that depend on the old data are marked stale or dropped, and
 * linked users are messaged. Collision meshes, reduced skin forms and bone boxes are built when
 * first asked for and kept until invalidated. Loading assigns the mesh ID and uploads; cleanup
 * notifies users first, then lets go of everything, after which the geometry methods must not be
 * called.
 */
#include "engine/meshes/Mesh.h"

#include "engine/gfx/GfxDevice.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/core/utilities/VersionedHandlePool.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"

TORVO_IMPLEMENT_CLASS(Mesh, "Mesh")

namespace
{
// Matches the plain function pointer the callback list takes, so the pool arrives as an untyped
// pointer and is cast back here.
void ReleaseMeshHandlePool(void* pool)
{
    static_cast<VersionedHandlePool*>(pool)->Release();
}

// The slot storage goes in the static callbacks' destroy pass, before the memory manager's teardown
// (after it, the release of the storage would be ignored and the storage lost).
VersionedHandlePool& GetMeshHandlePool()
{
    // Both statics are initialised once, on the first call, so the pool is registered for release
    // only if some mesh ID was ever allocated or checked.
    static VersionedHandlePool pool(kMemGeometry);
    static const bool registered =
        GetStaticCallbackList().Register(true, nullptr, &ReleaseMeshHandlePool, 0, &pool);
    (void)registered;
    return pool;
}
} // namespace

// A null next is the mark of a node that is in no list, which makes a second call harmless. Both
// links are cleared at the end to restore that mark.
void MeshListNode::Unlink()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// Unlinks first, so a node already in a list moves instead of leaving its old neighbours pointing
// at it. Because the lists are rings, inserting before the head node appends at the tail: with A
// and B linked, C ends up between B and the head.
void MeshListNode::InsertBefore(MeshListNode& position)
{
    Unlink();
    prev = position.prev;
    next = &position;
    prev->next = this;
    position.prev = this;
}

Mesh::Mesh(MemoryLabel label, CreationRegistration mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_BonesBoundsCache(label)
{
    // Each list is a ring through its head node.
    m_ObjectUsers.prev = m_ObjectUsers.next = &m_ObjectUsers;
    m_BoundsListeners.prev = m_BoundsListeners.next = &m_BoundsListeners;
    m_SharedData = LabeledNew<SharedMeshData>(kMemVertexData, label);
    // A new mesh has one empty sub-mesh, so sub-mesh 0 exists before any data is set.
    m_SharedData->m_SubMeshes.push_back(SubMesh{});
    m_RenderingData = LabeledNew<SharedMeshRenderingData>(kMemVertexData);
}

// The null checks are needed because CleanupBeforeDestroy has normally released both blocks
// already and cleared the pointers.
Mesh::~Mesh()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
    // The head nodes are rings onto themselves; leave them empty for their own destructors.
    for (MeshListNode* head : {&m_ObjectUsers, &m_BoundsListeners})
    {
        while (head->next != head)
            head->next->Unlink();
        head->prev = head->next = nullptr;
    }
}

// The caller owns the reference added here and must release it. While it is held the block has a
// second holder, so the next edit through UnshareMeshData copies the data and the caller goes on
// reading the old contents unchanged.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData() const
{
    m_RenderingData->AddRef();
    return m_RenderingData;
}

// Gives the mesh a block no one else holds. Other holders keep the old block alive through their
// own references; the mesh only drops its own, after copying. References and pointers into the
// block taken before this call may belong to the old one, so callers fetch them afterwards.
void Mesh::UnshareMeshData()
{
    if (m_SharedData->IsSoleHolder())
        return;
    SharedMeshData* copy = m_SharedData->MakeCopy();
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
}

// Chooses which vertex stream each channel goes to when the vertex data is rebuilt. Skinned or
// blend-shaped meshes use one fixed split; other meshes keep the split they have.
StreamsLayout Mesh::GetStreamsLayoutForResize() const
{
    StreamsLayout layout;
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        std::memcpy(layout.channelMasks, kDeformableStreamMasks, sizeof(layout.channelMasks));
        return layout;
    }
    m_SharedData->vertexData.GetStreamChannelMasks(layout.channelMasks);
    // Stream 0 takes every channel that streams 1 to 3 do not claim, including channels not
    // present yet, so a newly added one has a place. If stream 1 holds mask 0x18 and the others
    // are empty, stream 0 gets 0xE7.
    layout.channelMasks[0] = 0xFF & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

// Turns the wanted set of channels into additions and removals against the present set. With
// current 0x0B and wanted 0x19, add is 0x10 and remove is 0x02. Bits in recreateMask are added
// even when the channel already exists, which is how its format gets changed.
void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t recreateMask,
                          const ChannelFormat formats[kShaderChannelCount], const StreamsLayout& layout)
{
    const uint32_t current = GetAvailableChannels();
    // Nothing would change, so the data is neither copied nor marked dirty. A non-empty
    // recreateMask must get past this test, since a format change leaves both the count and the
    // mask the same.
    if (vertexCount == GetVertexCount() && recreateMask == 0 && channelMask == current)
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t add = recreateMask | (channelMask & ~current);
    const uint32_t remove = current & ~channelMask;
    data.vertexData.Resize(vertexCount, add, remove, layout.channelMasks, formats);
    // Skin influences run parallel to the vertices, one per vertex, so they follow the new count;
    // added vertices get a default influence. A mesh without skin stays without.
    if (!data.m_Skin.empty())
        data.m_Skin.resize_initialized(data.vertexData.GetVertexCount(), BoneInfluence{});
    m_MeshFlags |= kMeshVertexDataDirty;
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask)
{
    ResizeVertices(vertexCount, channelMask, 0, kDefaultChannelFormats, GetStreamsLayoutForResize());
}

// Starts from the default formats and overrides the one channel, then names that channel in the
// recreate mask as well, because otherwise a channel already present would be left as it is.
void Mesh::SetChannelFormat(int channel, uint8_t format, uint8_t dimension)
{
    ChannelFormat formats[kShaderChannelCount];
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[channel] = {format, dimension};
    ResizeVertices(GetVertexCount(), GetAvailableChannels() | ChannelBit(channel), ChannelBit(channel), formats,
                   GetStreamsLayoutForResize());
}

void Mesh::RemoveChannel(int channel)
{
    ResizeVertices(GetVertexCount(), GetAvailableChannels() & ~ChannelBit(channel), 0, kDefaultChannelFormats,
                   GetStreamsLayoutForResize());
}

// Finds the address of one vertex's value in a channel, or returns an empty pointer if the channel
// is absent, in another format or has too few components; nothing is converted here. With stream
// offset 0, channel offset 12 and stride 24, vertex 2 lies at byte 60. The product is taken in 64
// bits so that a large mesh does not wrap it.
StridedPointer Mesh::GetChannelBegin(int channel, uint8_t format, uint8_t minDimension, uint32_t vertex) const
{
    const VertexData& data = m_SharedData->vertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (info.dimension == 0 || data.m_Data == nullptr || info.format != format || info.dimension < minDimension)
        return {};
    const uint32_t stride = data.GetChannelStride(channel);
    return {data.m_Data + data.m_Streams[info.stream].offset + info.offset + uint64_t{stride} * vertex, stride};
}

StridedPointer Mesh::GetChannelEnd(int channel, uint8_t format, uint8_t minDimension) const
{
    // Passing the vertex count as the vertex gives the position one past the last, to compare
    // against and not to read.
    return GetChannelBegin(channel, format, minDimension, GetVertexCount());
}

namespace
{
// Copies one channel into a packed array of the given format and dimension through the conversion rules.
bool ExtractChannel(const VertexData& source, int channel, uint8_t format, uint8_t dimension, void* out)
{
    // On failure the output is left untouched, so callers must look at the result before using the
    // array.
    if (!source.HasChannel(channel) || source.m_Data == nullptr)
        return false;
    VertexData dest;
    // Wraps the caller's array as vertex data with a single channel, so the ordinary channel copy
    // does the conversion. The array must have room for every vertex: 100 vertices as three floats
    // take 1200 bytes.
    dest.InitSingleChannel(out, source.GetVertexCount(), channel, {format, dimension});
    // A copy in the channel's own format writes every byte (extra components cleared); only a conversion
    // that is refused leaves the output untouched, so only a differing format clears it first.
    const ChannelInfo& stored = source.GetChannel(channel);
    if (stored.format != format || stored.dimension == 0)
        std::memset(out, 0, dest.m_DataSize);
    dest.CopyChannelsFrom(source.GetVertexCount(), ChannelBit(channel), source);
    return true;
}
} // namespace

namespace
{
// Creates and releases the collision meshes. While it is null none are built, and the getters
// return whatever handle is already there.
MeshCollisionCooker* s_CollisionCooker = nullptr;
} // namespace

void SetMeshCollisionCooker(MeshCollisionCooker* cooker)
{
    s_CollisionCooker = cooker;
}

// Both forms go together, and resetting the whole record also clears the handles, so neither can
// be released twice.
void Mesh::ReleaseSharedCollisionMeshes()
{
    if (s_CollisionCooker != nullptr)
    {
        if (m_CollisionData.triangleMesh != nullptr)
            s_CollisionCooker->ReleaseSharedCollisionMesh(m_CollisionData.triangleMesh, false);
        if (m_CollisionData.convexMesh != nullptr)
            s_CollisionCooker->ReleaseSharedCollisionMesh(m_CollisionData.convexMesh, true);
    }
    m_CollisionData = MeshCollisionData{};
}

void Mesh::SetBakedCollisionMeshes(const uint8_t* convex, size_t convexCount, const uint8_t* triangles,
                                   size_t triangleCount)
{
    if (s_CollisionCooker == nullptr)
        return;
    // Handles one form. Empty input leaves the existing handle alone, so a record may bring just
    // one of the two; otherwise the new mesh is made before the old one is released.
    const auto replace = [](void*& handle, const uint8_t* bytes, size_t count, bool isConvex)
    {
        if (bytes == nullptr || count == 0)
            return;
        void* made = s_CollisionCooker->CreateCollisionMeshFromBakedBytes(bytes, count, isConvex);
        if (handle != nullptr)
            s_CollisionCooker->ReleaseSharedCollisionMesh(handle, isConvex);
        handle = made;
    };
    replace(m_CollisionData.convexMesh, convex, convexCount, true);
    replace(m_CollisionData.triangleMesh, triangles, triangleCount, false);
    // Baked with the record's own data: they match the mesh as read.
    if (convexCount != 0 || triangleCount != 0)
        m_CollisionData.needsRebuild = false;
}

// Builds on first request and returns the stored handle afterwards. The mesh keeps ownership, and
// the handle stops being valid once an edit has set needsRebuild and either getter is called.
void* Mesh::GetSharedTriangleMesh()
{
    // One flag covers both forms, so a stale mesh drops the convex one too; that is rebuilt when
    // it is next asked for.
    if (m_CollisionData.needsRebuild)
        ReleaseSharedCollisionMeshes();
    if (m_CollisionData.triangleMesh == nullptr && s_CollisionCooker != nullptr)
        m_CollisionData.triangleMesh = s_CollisionCooker->CreateSharedCollisionMesh(*this, false);
    return m_CollisionData.triangleMesh;
}

void* Mesh::GetSharedConvexMesh()
{
    if (m_CollisionData.needsRebuild)
        ReleaseSharedCollisionMeshes();
    if (m_CollisionData.convexMesh == nullptr && s_CollisionCooker != nullptr)
        m_CollisionData.convexMesh = s_CollisionCooker->CreateSharedCollisionMesh(*this, true);
    return m_CollisionData.convexMesh;
}

bool Mesh::ExtractVertices(Vector3f* out) const
{
    return ExtractChannel(m_SharedData->vertexData, kShaderChannelVertex, kChannelFormatFloat, 3, out);
}

bool Mesh::ExtractColors32(uint8_t* outRGBA) const
{
    return ExtractChannel(m_SharedData->vertexData, kShaderChannelColor, kChannelFormatColor, 4, outRGBA);
}

bool Mesh::ExtractColors(float* outRGBA) const
{
    return ExtractChannel(m_SharedData->vertexData, kShaderChannelColor, kChannelFormatFloat, 4, outRGBA);
}

bool Mesh::ExtractUVs(int uvSet, uint8_t dimension, float* out) const
{
    // Rejects bad sets before they are added to the first texture channel, where they would name
    // some unrelated channel.
    if (uvSet < 0 || uvSet > 3 || dimension == 0 || dimension > 4)
        return false;
    return ExtractChannel(m_SharedData->vertexData, kShaderChannelTexCoord0 + uvSet, kChannelFormatFloat, dimension,
                          out);
}

bool Mesh::ExtractChannelFloats(int channel, uint8_t dimension, float* out) const
{
    if (dimension == 0 || dimension > 4)
        return false;
    return ExtractChannel(m_SharedData->vertexData, channel, kChannelFormatFloat, dimension, out);
}

// To be called after vertex or index data has been edited in place. The message goes out last, so
// receivers already see the dirty flags and the dropped caches.
void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_MeshFlags |= kMeshVertexDataDirty;
    if (indicesChanged)
        m_MeshFlags |= kMeshIndexDataDirty;
    // Collision meshes and bone boxes depend on positions and triangles, so a change of colours
    // alone keeps them.
    if ((channelMask & ChannelBit(kShaderChannelVertex)) != 0 || indicesChanged)
    {
        // Only marks them: the old handles stay until the next getter call, so several edits in a
        // row cost one rebuild.
        if (m_CollisionData.triangleMesh != nullptr || m_CollisionData.convexMesh != nullptr)
            m_CollisionData.needsRebuild = true;
        // An empty cache no longer matches the bone count, which makes GetCachedBonesBounds
        // compute it again.
        m_BonesBoundsCache = dynamic_array<MinMaxAABB>(m_BonesBoundsCache.get_label()); // storage freed
    }
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::NotifyObjectUsers(const EngineMessage& message)
{
    MessageData data = MessageData::ObjectOfClass(this, kClassID);
    // A receiver may unlink itself while handling the message.
    for (MeshListNode* node = m_ObjectUsers.next; node != &m_ObjectUsers;)
    {
        MeshListNode* next = node->next;
        Object* object = static_cast<MeshUserNode*>(node)->object;
        if (object != nullptr)
            SendMessageToObject(object, message, data);
        node = next;
    }
}

// Stores the box before telling anyone, so object users and listeners read the new value from the
// mesh. The next node is taken before each callback because a listener may unlink itself.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    for (MeshListNode* node = m_BoundsListeners.next; node != &m_BoundsListeners;)
    {
        MeshListNode* next = node->next;
        static_cast<MeshBoundsListener*>(node)->OnMeshBoundsChanged(*this);
        node = next;
    }
}

// Reverses the byte order of each 16-bit index, turning bytes 01 02 03 04 into 02 01 04 03. The
// loop bound leaves an odd trailing byte in place.
void Mesh::SwapIndexBytes()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

void Mesh::AddObjectUser(MeshUserNode& node)
{
    node.InsertBefore(m_ObjectUsers);
}

void Mesh::AddBoundsListener(MeshBoundsListener& listener)
{
    listener.InsertBefore(m_BoundsListeners);
}

void Mesh::SetSecondBufferMode(bool on)
{
    m_MeshFlags = on ? (m_MeshFlags | kMeshSecondBufferMode) : (m_MeshFlags & ~kMeshSecondBufferMode);
}

void Mesh::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // Zero means no ID yet. Loading again keeps the ID, so those who stored it still refer to this
    // mesh.
    if (m_MeshID == 0)
        m_MeshID = GetMeshHandlePool().Allocate();
    UploadMeshData(!m_IsReadable);
    // The physics meshes the stored usage flags ask for (4 triangle, 2 convex) are built once loaded,
    // unless the record brought them baked.
    if ((m_MeshUsageFlags & 4) != 0 && m_CollisionData.triangleMesh == nullptr)
        GetSharedTriangleMesh();
    if ((m_MeshUsageFlags & 2) != 0 && m_CollisionData.convexMesh == nullptr)
        GetSharedConvexMesh();
}

bool Mesh::IsMeshIDLive(uint32_t meshID)
{
    return meshID != 0 && GetMeshHandlePool().IsValid(meshID);
}

// Tears the mesh down in an order that matters: users are told while the geometry still exists,
// and only then are links, collision meshes, shared data and device buffers let go.
void Mesh::CleanupBeforeDestroy()
{
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    while (m_ObjectUsers.next != &m_ObjectUsers)
        m_ObjectUsers.next->Unlink();
    while (m_BoundsListeners.next != &m_BoundsListeners)
    {
        MeshListNode* node = m_BoundsListeners.next;
        // Unlinked before its callback, so the loop always advances and the listener is free to
        // destroy itself or join another mesh.
        node->Unlink();
        static_cast<MeshBoundsListener*>(node)->OnMeshDeleted(*this);
    }
    ReleaseSharedCollisionMeshes();
    m_CollisionData = MeshCollisionData{};
    m_MeshFlags |= kMeshVertexDataDirty | kMeshIndexDataDirty;
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release(kMemVertexData);
        m_SharedData = nullptr;
    }
    DeleteSkinBuffers();
    if (m_RenderingData != nullptr)
    {
        // The last holder deletes the device buffers; a frame's node still holding them releases them later.
        if (m_RenderingData->IsSoleHolder() && IsGfxDevice())
            m_RenderingData->ReleaseBuffers();
        m_RenderingData->Release(kMemVertexData);
        m_RenderingData = nullptr;
    }
    if (m_MeshID != 0)
    {
        GetMeshHandlePool().Free(m_MeshID);
        m_MeshID = 0;
    }
    Super::CleanupBeforeDestroy();
}

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Starts inside out, with min at plus infinity and max at minus infinity, so the first point
// folded in sets both. A box that received no point keeps min above max, which callers can test.
struct MinMax
{
    Vector3f min{kInfinity, kInfinity, kInfinity};
    Vector3f max{-kInfinity, -kInfinity, -kInfinity};
    void Fold(const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
    }
    // Converts to centre and half size: min 1 and max 5 on an axis give centre 3 and extent 2.
    AABB ToAABB() const { return AABB((max + min) * 0.5f, (max - min) * 0.5f); }
};

const AABB kZeroAABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Copies the bytes instead of casting the pointer, since a vertex stream does not promise an
// address aligned for float.
Vector3f ReadPosition(const StridedPointer& positions, uint32_t vertex)
{
    float xyz[3];
    std::memcpy(xyz, positions.data + uint64_t{positions.stride} * vertex, 12);
    return Vector3f(xyz[0], xyz[1], xyz[2]);
}

// Whether a sub-mesh's indices lie inside the index bytes (in 64 bits, so no sum wraps).
bool SubMeshInsideIndexBuffer(const SubMesh& sub, const dynamic_array<uint8_t>& indexBytes)
{
    // Three indices from byte 6 end at byte 12 and fit a 12-byte buffer exactly.
    return uint64_t{sub.firstByte} + uint64_t{sub.indexCount} * 2 <= indexBytes.size();
}

uint16_t ReadIndex(const dynamic_array<uint8_t>& indexBytes, uint64_t byte)
{
    uint16_t index;
    std::memcpy(&index, indexBytes.data() + byte, 2);
    return index;
}
} // namespace

// Covers the base positions and also each blend shape vertex at its full offset, so a shape that
// pushes a vertex outwards enlarges the box. Shape entries naming no existing vertex are skipped.
void Mesh::RecalculateBoundsNoNotify()
{
    const uint32_t vertexCount = GetVertexCount();
    const StridedPointer positions = GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    MinMax bounds;
    if (positions.data != nullptr)
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
            bounds.Fold(ReadPosition(positions, v));
        for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
        {
            if (shapeVertex.index < vertexCount)
                bounds.Fold(ReadPosition(positions, shapeVertex.index) + shapeVertex.vertex);
        }
    }
    m_LocalAABB = vertexCount == 0 ? kZeroAABB : bounds.ToAABB();
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
        RecalculateSubMeshBounds(i);
}

// The first call already stores the box; going through SetBounds with the same value is what sends
// the notifications.
void Mesh::RecalculateBounds()
{
    RecalculateBoundsNoNotify();
    SetBounds(m_LocalAABB);
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    SharedMeshData& data = GetWritableSharedData();
    SubMesh& sub = data.m_SubMeshes[subMesh];
    if (sub.indexCount == 0 || !SubMeshInsideIndexBuffer(sub, data.m_IndexBuffer))
    {
        sub.localAABB = kZeroAABB;
        return;
    }
    const uint32_t vertexCount = GetVertexCount();
    const StridedPointer positions = GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    MinMax bounds;
    if (positions.data != nullptr)
    {
        for (uint32_t i = 0; i < sub.indexCount; ++i)
        {
            // An index past the vertices names no position; it is left out rather than read.
            const uint16_t index = ReadIndex(data.m_IndexBuffer, sub.firstByte + uint64_t{i} * 2);
            if (index < vertexCount)
                bounds.Fold(ReadPosition(positions, index));
        }
    }
    sub.localAABB = bounds.min.x <= bounds.max.x ? bounds.ToAABB() : kZeroAABB;
}

// Finds the span of vertices the sub-mesh's indices touch. Indices 5, 9 and 7 give firstVertex 5
// and vertexCount 5, which includes vertices 6 and 8 although nothing refers to them.
void Mesh::RecalculateSubMeshVertexRange(uint32_t subMesh)
{
    SharedMeshData& data = GetWritableSharedData();
    SubMesh& sub = data.m_SubMeshes[subMesh];
    if (sub.indexCount == 0 || !SubMeshInsideIndexBuffer(sub, data.m_IndexBuffer))
    {
        sub.firstVertex = 0;
        sub.vertexCount = 0;
        return;
    }
    // The largest 16-bit index, so the first index read always replaces it or equals it.
    uint32_t lowest = 65535;
    uint32_t highest = 0;
    for (uint32_t i = 0; i < sub.indexCount; ++i)
    {
        const uint16_t index = ReadIndex(data.m_IndexBuffer, sub.firstByte + uint64_t{i} * 2);
        lowest = std::min<uint32_t>(lowest, index);
        highest = std::max<uint32_t>(highest, index);
    }
    sub.firstVertex = lowest;
    sub.vertexCount = highest - lowest + 1;
}

uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t total = 0;
    for (const SubMesh& sub : m_SharedData->m_SubMeshes)
    {
        const uint32_t n = sub.indexCount;
        // Integer division drops incomplete groups. Ten indices count as 3, 8, 4, 5, 9 and 10 for
        // topologies 0 to 5; an unknown topology adds nothing.
        switch (sub.topology)
        {
        case 0: total += n / 3; break;
        case 1: total += n > 2 ? n - 2 : 0; break; // a strip shorter than 3 indices draws nothing
        case 2: total += (n / 4) * 2; break;
        case 3: total += n / 2; break;
        case 4: total += n > 1 ? n - 1 : 0; break;
        case 5: total += n; break;
        default: break;
        }
    }
    return total;
}

// Returns null when the sub-mesh starts at or past the end of the index bytes. The sub-mesh number
// must exist, and the pointer lasts only as long as the present data block and its index buffer.
const uint16_t* Mesh::GetSubMeshIndexPointer(uint32_t subMesh) const
{
    const SharedMeshData& data = *m_SharedData;
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    if (data.m_IndexBuffer.empty() || sub.firstByte >= data.m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data() + sub.firstByte);
}

// Returns skin data for 4, 2 or 1 bones per vertex, and null for other counts or an unskinned
// mesh. Four is the stored form itself; the smaller ones are derived once and cached in the shared
// block. A cache counts as current when its size equals the skin's, so changing influences without
// changing their number requires ClearSkinCache.
const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    SharedMeshData& data = *m_SharedData;
    if (data.m_Skin.empty())
        return nullptr;
    if (bonesPerVertex == 4)
        return data.m_Skin.data();
    if (bonesPerVertex != 2 && bonesPerVertex != 1)
        return nullptr;
    const size_t count = data.m_Skin.size();
    if (bonesPerVertex == 2 && data.skin2Cache.size() != count)
    {
        data.skin2Cache.resize_initialized(count);
        for (size_t i = 0; i < count; ++i)
        {
            const BoneInfluence& in = data.m_Skin[i];
            BoneInfluence2& out = data.skin2Cache[i];
            const float sum = in.weight[0] + in.weight[1];
            if (sum == 0.0f)
            {
                // No weight on the first two bones: the vertex follows its first bone alone.
                out.weight[0] = 1.0f;
                out.weight[1] = 0.0f;
            }
            else
            {
                // Rescales the two kept weights to sum to 1, as the last two are dropped. Weights
                // 0.5, 0.3, 0.1 and 0.1 become 0.625 and 0.375.
                const float s = 1.0f / sum;
                out.weight[0] = in.weight[0] * s;
                out.weight[1] = in.weight[1] * s;
            }
            out.boneIndex[0] = in.boneIndex[0];
            out.boneIndex[1] = in.boneIndex[1];
        }
        return data.skin2Cache.data();
    }
    if (bonesPerVertex == 2)
        return data.skin2Cache.data();
    if (data.skin1Cache.size() != count)
    {
        data.skin1Cache.resize_initialized(count);
        for (size_t i = 0; i < count; ++i)
            data.skin1Cache[i] = data.m_Skin[i].boneIndex[0];
    }
    return data.skin1Cache.data();
}

// Scans the skin once and remembers the result in m_MaxBoneIndex: -1 means not scanned, -2 means a
// negative index was found, anything else is the largest index. A largest index of 3 passes for 4
// bones and fails for 3.
bool Mesh::ValidateBoneIndices(int32_t boneCount)
{
    if (m_MaxBoneIndex == -2)
        return false;
    if (m_MaxBoneIndex != -1)
        return m_MaxBoneIndex < boneCount;
    // Set before the scan so that the early return on a negative index leaves the failure
    // recorded.
    m_MaxBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneInfluence& influence : m_SharedData->m_Skin)
    {
        for (int32_t bone : influence.boneIndex)
        {
            if (bone < 0)
                return false;
            largest = std::max(largest, bone);
        }
    }
    m_MaxBoneIndex = largest;
    return largest < boneCount;
}

// Computes a box for each bone around the vertices it influences, in that bone's own space by way
// of its bind pose. The cache is valid when it has one box per bone, so a mesh without bones
// returns at once with an empty list.
const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const SharedMeshData& data = *m_SharedData;
    const size_t boneCount = data.m_BindPose.size();
    if (boneCount == m_BonesBoundsCache.size())
        return m_BonesBoundsCache;
    if (!ValidateBoneIndices(static_cast<int32_t>(boneCount)))
    {
        TORVO_ERROR_OBJ("Bone influences index is not within the number of bones.", GetInstanceID());
        // Left empty, so it still differs from the bone count and a later call checks again.
        m_BonesBoundsCache = dynamic_array<MinMaxAABB>(m_BonesBoundsCache.get_label());
        return m_BonesBoundsCache;
    }
    m_BonesBoundsCache.clear();
    m_BonesBoundsCache.resize_initialized(boneCount, MinMaxAABB());
    const uint32_t vertexCount = GetVertexCount();
    const StridedPointer positions = GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    if (positions.data == nullptr)
        return m_BonesBoundsCache;
    // With blend shapes a vertex has a range instead of one position, so its lowest and highest
    // coordinates are gathered first. Base x of 1 with offsets -0.5 and 2 gives 0.5 and 3.
    const bool hasShapes = !m_Shapes.vertices.empty();
    dynamic_array<Vector3f> lo(kMemTempAlloc);
    dynamic_array<Vector3f> hi(kMemTempAlloc);
    if (hasShapes)
    {
        lo.resize_uninitialized(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            lo[v] = ReadPosition(positions, v);
        hi = lo;
        for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
        {
            // A shape vertex naming no vertex of the mesh moves nothing.
            if (shapeVertex.index >= vertexCount)
                continue;
            const Vector3f p = ReadPosition(positions, shapeVertex.index) + shapeVertex.vertex;
            for (int k = 0; k < 3; ++k)
            {
                lo[shapeVertex.index][k] = std::min(lo[shapeVertex.index][k], p[k]);
                hi[shapeVertex.index][k] = std::max(hi[shapeVertex.index][k], p[k]);
            }
        }
    }
    // Influences are read by vertex number, so the loop stops at the shorter of the two arrays.
    const uint32_t skinned = std::min<uint32_t>(vertexCount, static_cast<uint32_t>(data.m_Skin.size()));
    for (uint32_t v = 0; v < skinned; ++v)
    {
        const BoneInfluence& influence = data.m_Skin[v];
        for (int j = 0; j < 4; ++j)
        {
            // A bone without weight does not move the vertex and must not have its box enlarged.
            // Written as a negation, the test skips NaN weights too.
            if (!(influence.weight[j] > 0.0f))
                continue;
            const int32_t bone = influence.boneIndex[j];
            // Needs no range check because ValidateBoneIndices has covered all four indices of
            // each influence, weighted or not.
            const Matrix4x4f& m = data.m_BindPose[bone];
            MinMaxAABB& box = m_BonesBoundsCache[bone];
            if (hasShapes)
            {
                box.Encapsulate(m.MultiplyPoint3(lo[v]));
                box.Encapsulate(m.MultiplyPoint3(hi[v]));
            }
            else
                box.Encapsulate(m.MultiplyPoint3(ReadPosition(positions, v)));
        }
    }
    return m_BonesBoundsCache;
}

// To be called when bind poses or influences change. Emptying the caches both frees them and marks
// them stale, since each is judged by its size.
void Mesh::ClearSkinCache()
{
    m_BonesBoundsCache = dynamic_array<MinMaxAABB>(m_BonesBoundsCache.get_label());
    SharedMeshData& data = *m_SharedData;
    data.skin2Cache = dynamic_array<BoneInfluence2>(data.skin2Cache.get_label());
    data.skin1Cache = dynamic_array<int32_t>(data.skin1Cache.get_label());
    // Back to not scanned, so the next validation reads the new influences.
    m_MaxBoneIndex = -1;
    // The device's copies of the skin forms go with them.
    DeleteSkinBuffers();
}

// Only the class information callback is supplied; the other three slots stay null.
void RegisterMeshClassCallbacks()
{
    RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
