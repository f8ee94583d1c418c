#include "engine/meshes/Mesh.h"

#include <cstring>
#include <utility>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/VersionedHandlePool.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"

TORVO_IMPLEMENT_CLASS(Mesh, "Mesh")

namespace
{
VersionedHandlePool& GetMeshHandlePool()
{
    static VersionedHandlePool pool(kMemGeometry);
    return pool;
}
} // namespace

void MeshListNode::Unlink()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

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
    m_SharedData->m_SubMeshes.push_back(SubMesh{});
    m_RenderingData = LabeledNew<SharedMeshRenderingData>(kMemVertexData);
}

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

void Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = m_SharedData->MakeCopy();
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
}

StreamsLayout Mesh::GetStreamsLayoutForResize() const
{
    StreamsLayout layout;
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        std::memcpy(layout.channelMasks, kDeformableStreamMasks, sizeof(layout.channelMasks));
        return layout;
    }
    m_SharedData->vertexData.GetStreamChannelMasks(layout.channelMasks);
    layout.channelMasks[0] = 0xFF & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, uint32_t recreateMask,
                          const ChannelFormat formats[kShaderChannelCount], const StreamsLayout& layout)
{
    const uint32_t current = GetAvailableChannels();
    if (vertexCount == GetVertexCount() && recreateMask == 0 && channelMask == current)
        return;
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    const uint32_t add = recreateMask | (channelMask & ~current);
    const uint32_t remove = current & ~channelMask;
    data.vertexData.Resize(vertexCount, add, remove, layout.channelMasks, formats);
    if (!data.m_Skin.empty())
        data.m_Skin.resize_initialized(data.vertexData.GetVertexCount(), BoneInfluence{});
    m_MeshFlags |= kMeshVertexDataDirty;
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask)
{
    ResizeVertices(vertexCount, channelMask, 0, kDefaultChannelFormats, GetStreamsLayoutForResize());
}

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
    return GetChannelBegin(channel, format, minDimension, GetVertexCount());
}

namespace
{
// Copies one channel into a packed array of the given format and dimension through the conversion rules.
bool ExtractChannel(const VertexData& source, int channel, uint8_t format, uint8_t dimension, void* out)
{
    if (!source.HasChannel(channel) || source.m_Data == nullptr)
        return false;
    VertexData dest;
    dest.InitSingleChannel(out, source.GetVertexCount(), channel, {format, dimension});
    std::memset(out, 0, dest.m_DataSize);
    dest.CopyChannelsFrom(source.GetVertexCount(), ChannelBit(channel), source);
    return true;
}
} // namespace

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
    if (uvSet < 0 || uvSet > 3 || dimension == 0 || dimension > 4)
        return false;
    return ExtractChannel(m_SharedData->vertexData, kShaderChannelTexCoord0 + uvSet, kChannelFormatFloat, dimension,
                          out);
}

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_MeshFlags |= kMeshVertexDataDirty;
    if (indicesChanged)
        m_MeshFlags |= kMeshIndexDataDirty;
    if ((channelMask & ChannelBit(kShaderChannelVertex)) != 0 || indicesChanged)
    {
        if (m_CollisionData.triangleMesh != nullptr || m_CollisionData.convexMesh != nullptr)
            m_CollisionData.needsRebuild = true;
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
    // The GPU upload is installed with the device side of meshes; until then only the ID is taken.
    if (m_MeshID == 0)
        m_MeshID = GetMeshHandlePool().Allocate();
}

bool Mesh::IsMeshIDLive(uint32_t meshID)
{
    return meshID != 0 && GetMeshHandlePool().IsValid(meshID);
}

void Mesh::CleanupBeforeDestroy()
{
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    while (m_ObjectUsers.next != &m_ObjectUsers)
        m_ObjectUsers.next->Unlink();
    while (m_BoundsListeners.next != &m_BoundsListeners)
    {
        MeshListNode* node = m_BoundsListeners.next;
        node->Unlink();
        static_cast<MeshBoundsListener*>(node)->OnMeshDeleted(*this);
    }
    // Without a physics module no physics mesh is ever built, so there is none to release.
    m_CollisionData = MeshCollisionData{};
    m_MeshFlags |= kMeshVertexDataDirty | kMeshIndexDataDirty;
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release(kMemVertexData);
        m_SharedData = nullptr;
    }
    if (m_RenderingData != nullptr)
    {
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

void RegisterMeshClassCallbacks()
{
    RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
