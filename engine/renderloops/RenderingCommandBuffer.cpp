/*
 * Records rendering commands into a packed byte stream and plays that stream back against the
 * graphics device. CommandBufferWriter appends each command as a four-byte ID, an aligned payload
 * and sometimes trailing bytes; RenderCommandReader walks the same layout and stops at the first
 * command it cannot accept. Prepare has to run before Execute: it looks up objects, keeps material
 * data, takes pool textures, fills render nodes and writes the results back into the payloads,
 * where Execute finds them. What Prepare took stays with the buffer until ReleaseTemporaries.
 * CommandBufferLists holds counted references to buffers by event index and forwards these steps
 * in list order.
 */
#include "engine/renderloops/RenderingCommandBuffer.h"

#include <cstring>

#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/meshes/Renderer.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/PPtr.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/shaders/ShaderRuntime.h"

namespace RC = RenderCommands;

// Payloads are copied as raw bytes in both directions, so their sizes are part of the stream
// format. A field added or moved in one of these structures has to be matched by whatever writes
// or reads the stream.
static_assert(sizeof(RC::DrawRenderer) == 40);
static_assert(sizeof(RC::DrawMesh) == 104);
static_assert(sizeof(RC::DrawProcedural) == 104);
static_assert(sizeof(RC::SetRenderTarget) == 32);
static_assert(sizeof(RC::SetRenderTargets) == 272);
static_assert(sizeof(RC::Blit) == 64);
static_assert(sizeof(RC::ClearRenderTarget) == 28);
static_assert(sizeof(RC::GetTemporaryRT) == 40);
static_assert(sizeof(RC::SetGlobalMatrix) == 68);
static_assert(sizeof(RC::SetGlobalTexture) == 24);
static_assert(sizeof(RC::SetShadowSamplingMode) == 24);
static_assert(sizeof(RC::IssuePluginEvent) == 16);

namespace
{
// Indexed by command ID, so the order must follow the ID values. Each entry is the payload's
// alignment and size. Both the writer's padding and the reader's bounds checks use it. Direct and
// indirect procedural draws share one structure, as do the three array commands.
constexpr RenderCommandLayout kLayouts[kRenderCommandCount] = {
    {8, sizeof(RC::DrawRenderer)},     {8, sizeof(RC::DrawMesh)},          {8, sizeof(RC::DrawProcedural)},
    {8, sizeof(RC::DrawProcedural)},   {8, sizeof(RC::SetRenderTarget)},   {8, sizeof(RC::SetRenderTargets)},
    {8, sizeof(RC::Blit)},             {4, sizeof(RC::ClearRenderTarget)}, {8, sizeof(RC::GetTemporaryRT)},
    {4, sizeof(RC::ReleaseTemporaryRT)}, {4, sizeof(RC::SetGlobalFloat)},  {4, sizeof(RC::SetGlobalVector)},
    {4, sizeof(RC::SetGlobalMatrix)},  {8, sizeof(RC::SetGlobalTexture)},  {4, sizeof(RC::SetGlobalArray)},
    {4, sizeof(RC::SetGlobalArray)},   {4, sizeof(RC::SetGlobalArray)},    {8, sizeof(RC::SetShadowSamplingMode)},
    {8, sizeof(RC::IssuePluginEvent)},
};

size_t AlignUp(size_t value, size_t alignment)
{
    // The alignment must be a power of two, since the mask clears its low bits: 13 aligned to 8 is
    // 20 & ~7, which is 16, and 16 stays 16.
    return (value + alignment - 1) & ~(alignment - 1);
}

// Functions supplied by the render layer. Any of them can be unset, so each use tests the pointer
// first.
CommandBufferHost g_Host;
// The callbacks a stream may name. The reader compares the pointer in a plugin command against
// this list, and entries stay for the life of the process.
std::vector<void (*)(int32_t)> g_PluginCallbacks;
// A depth and not a flag, so that a buffer executed from inside another one does not clear the
// state when the inner run ends.
int32_t g_ExecutingDepth = 0;

struct ExecutingMark
{
    ExecutingMark() { ++g_ExecutingDepth; }
    ~ExecutingMark() { --g_ExecutingDepth; }
};

template <class T> T* LookUp(int32_t instanceID)
{
    // ID 0 stands for no object and skips the lookup. An ID whose object is gone also comes back
    // as null, so callers have one case to handle.
    return instanceID != 0 ? PPtr<T>::FromInstanceID(instanceID).Dereference() : nullptr;
}

// Takes a material's draw data for the buffer to keep; null without a material.
SharedMaterialData* KeepMaterial(Material* material, std::vector<SharedMaterialData*>& kept, void*& shader)
{
    shader = nullptr;
    if (material == nullptr)
        return nullptr;
    // The acquired reference is stored in the kept list, and ReleaseTemporaries gives it back.
    // Until then the data outlives changes to or destruction of the material, which is why Execute
    // works with this data and not with the Material.
    SharedMaterialData* data = material->AcquireSharedData();
    if (data == nullptr)
        return nullptr;
    shader = material->GetShader();
    kept.push_back(data);
    return data;
}

RenderTexture* TakeTemporary(const RC::GetTemporaryRT& command, int32_t vrUsage)
{
    // The flags passed to the pool are 0, so the result is a plain 2D texture, and a newly made
    // one gets its surfaces at once.
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // Sizes below 1 are camera-relative requests, which the pool serves from the current camera.
    return pool->GetTempBuffer(command.width, command.height, command.depthFormat, command.colorFormat, 0,
                               command.readWrite, vrUsage, command.antiAliasing);
}

void ClearNode(RenderNodeQueue& queue, uint32_t index)
{
    // The index can lie past the end when a stream holds more draws than it declared, and is then
    // ignored. A cleared node has no draw function, which the draw lambdas in Execute test for.
    if (index < queue.size())
    {
        RenderNode& node = queue[index];
        node.drawOne = nullptr;
        node.drawMany = nullptr;
        node.release = nullptr;
        node.materials = nullptr;
        node.materialCount = 0;
    }
}

// A draw command's property block (a sheet in its flat form, in the command's trailing bytes) read into
// `sheet`; false without a block or for bytes that are no sheet.
bool ReadPropertyBlock(const RenderCommandReader& reader, int32_t blockLength, ShaderPropertySheet& sheet)
{
    // The length comes from the payload, so it is checked against the trailing bytes the reader
    // accepted. A sheet that parses but holds no properties also counts as no block.
    if (blockLength <= 0 || (size_t)blockLength > reader.GetTrailingSize())
        return false;
    return sheet.ReadFlat(reader.GetTrailing(), (size_t)blockLength) && sheet.GetPropertyCount() > 0;
}

// The draw passes of one command: every pass for -1, else the one asked for when it exists.
template <class DrawFunc>
void DrawPasses(SharedMaterialData& data, int32_t pass, const char* commandName, GlobalShaderState& context,
                DrawFunc draw)
{
    Shader* shader = data.shader;
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    // Without a parsed shader, or with a sub-shader index out of range, the count is 0: a request
    // for every pass then draws nothing and a request for a single pass is reported.
    const int32_t passCount =
        parsed != nullptr && subShader >= 0 && subShader < parsed->GetSubShaderCount()
            ? parsed->GetSubShader(subShader).GetPassCount()
            : 0;
    int32_t first = 0, last = passCount;
    // With three passes, -1 gives the range 0 to 3, pass 1 gives 1 to 2, and pass 3 is reported
    // once and draws nothing.
    if (pass != -1)
    {
        if (pass < 0 || pass >= passCount)
        {
            ReportLogEntryOnce(Format("RenderingCommandBuffer: invalid pass index %i in %s", pass, commandName),
                               kLogModeError, 0);
            return;
        }
        first = pass;
        last = pass + 1;
    }
    for (int32_t p = first; p < last; ++p)
    {
        const Tintwork::ChannelAssignment* applied = data.ApplyPass(p, subShader, context, true);
        // A pass that could not be applied is skipped alone; the remaining passes still draw.
        if (applied == nullptr)
            continue;
        ShaderChannelsRecord record;
        // The draw needs to know which vertex channels the applied pass reads, and this mask is
        // how that reaches the mesh code.
        record.channelMask = applied->sourceMask;
        draw(record);
    }
}

// The targets a run puts back when it changed them: surfaces and the render textures that own them.
struct SavedTargets
{
    int32_t count = 0;
    RenderSurface* color[kMaxColorRenderTargets] = {};
    RenderTexture* textures[kMaxColorRenderTargets] = {};
    RenderSurface* depth = nullptr;
};

RenderTexture* ActiveColorTexture(GfxDevice& device)
{
    // Null when no color target is active or when no render texture owns the active surface.
    RenderSurface* surface = device.GetActiveRenderTargetCount() > 0 ? device.GetActiveRenderColorSurface(0) : nullptr;
    return surface != nullptr ? RenderTexture::FindBySurface(surface) : nullptr;
}
} // namespace

RenderCommandLayout GetRenderCommandLayout(int32_t commandID)
{
    // An alignment of 0 marks an ID outside the table. Real entries use 4 or 8, so callers test
    // only the alignment.
    if (commandID < 0 || commandID >= kRenderCommandCount)
        return RenderCommandLayout{0, 0};
    return kLayouts[commandID];
}

CommandBufferHost& GetCommandBufferHost()
{
    return g_Host;
}

void RegisterCommandBufferPluginCallback(void (*callback)(int32_t eventID))
{
    // Null and already known callbacks are left out, so recording the same event repeatedly does
    // not grow the list.
    if (callback != nullptr && !IsCommandBufferPluginCallback(callback))
        g_PluginCallbacks.push_back(callback);
}

bool IsCommandBufferPluginCallback(void (*callback)(int32_t eventID))
{
    for (auto known : g_PluginCallbacks)
        if (known == callback)
            return true;
    return false;
}

bool IsExecutingCommandBuffer()
{
    return g_ExecutingDepth > 0;
}

// ---------------------------------------------------------------------------------------------------
// Reader

template <class T> T RenderCommandReader::Read() const
{
    // Copied out because the byte stream promises no alignment for T in memory; a cast pointer
    // would also break the aliasing rules.
    T value;
    std::memcpy(&value, GetPayload(), sizeof(T));
    return value;
}

template <class T> void RenderCommandReader::Write(const T& value) const
{
    // Overwrites the payload of the current command in place. The size is unchanged, so the
    // commands after it stay where they are. Prepare uses this to leave its results for Execute.
    std::memcpy(GetPayload(), &value, sizeof(T));
}

bool RenderCommandReader::Fail()
{
    // The failure is permanent for this reader: without a valid command its length is unknown, so
    // the start of the next one cannot be found. Commands already returned have been handled by
    // then.
    m_Failed = true;
    ReportLogEntryOnce(Format("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", m_ID,
                              m_Previous, m_Name),
                       kLogModeError, 0);
    return false;
}

bool RenderCommandReader::Next()
{
    if (m_Failed)
        return false;
    if (m_ID >= 0)
        m_Previous = m_ID;
    // IDs sit on four-byte boundaries. A command that ended at 117 is followed by an ID at 120.
    const size_t idOffset = AlignUp(m_Position, 4);
    // Fewer than four bytes left hold no command.
    if (idOffset >= m_Size || m_Size - idOffset < 4)
        return false;
    std::memcpy(&m_ID, m_Data + idOffset, 4);
    m_CommandOffset = idOffset;
    const RenderCommandLayout layout = GetRenderCommandLayout(m_ID);
    if (layout.alignment == 0)
        return Fail();
    // An ID at offset 32 ends at 36, so an eight-byte aligned payload starts at 40 and a 40-byte
    // DrawRenderer ends at 80.
    m_PayloadOffset = AlignUp(idOffset + 4, layout.alignment);
    // The offset is compared first so that the subtraction cannot wrap around below zero.
    if (m_PayloadOffset > m_Size || m_Size - m_PayloadOffset < layout.payloadSize)
        return Fail();
    const size_t payloadEnd = m_PayloadOffset + layout.payloadSize;
    m_TrailingOffset = AlignUp(payloadEnd, 4);
    int64_t trailing = 0;
    switch (m_ID)
    {
    case kRenderCommandDrawMesh:
    {
        const int32_t length = Read<RC::DrawMesh>().blockLength;
        // A length of zero or less means no property block, not an error, so the command is still
        // accepted.
        trailing = length < 1 ? 0 : length;
        break;
    }
    case kRenderCommandDrawProcedural:
    case kRenderCommandDrawProceduralIndirect:
    {
        const int32_t length = Read<RC::DrawProcedural>().blockLength;
        trailing = length < 1 ? 0 : length;
        break;
    }
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        const int32_t count = Read<RC::SetGlobalArray>().count;
        // A negative count has no valid size and ends the stream. The product below is taken in 64
        // bits, because a large count times 64 would overflow 32 bits.
        if (count < 0)
            return Fail();
        const int64_t element = m_ID == kRenderCommandSetGlobalFloatArray ? 4
                                : m_ID == kRenderCommandSetGlobalVectorArray ? 16
                                                                             : 64;
        trailing = (int64_t)count * element;
        break;
    }
    case kRenderCommandSetRenderTargets:
    {
        // Execute and Prepare use this count to walk arrays of fixed size, so it is limited here,
        // before either of them sees the command.
        const int32_t count = Read<RC::SetRenderTargets>().colorCount;
        if (count < 0 || count > kCommandBufferMaxColorTargets)
            return Fail();
        break;
    }
    case kRenderCommandIssuePluginEvent:
    {
        const RC::IssuePluginEvent c = Read<RC::IssuePluginEvent>();
        // Execute hands this pointer to the device to be called, so a pointer that was not
        // registered ends the stream. Null is accepted, and Execute skips it.
        if (c.callback != nullptr && !IsCommandBufferPluginCallback(c.callback))
            return Fail();
        break;
    }
    default:
        break;
    }
    // Trailing data must lie wholly inside the stream. The array setters and the property block
    // reader rely on this and do not check against the stream again.
    if (trailing > 0 && (m_TrailingOffset > m_Size || (uint64_t)trailing > m_Size - m_TrailingOffset))
        return Fail();
    m_TrailingSize = (size_t)trailing;
    // For a DrawMesh with its ID at 0 the payload covers 8 to 112; a 5-byte block then covers 112
    // to 117, and the position becomes 117. Without trailing data the position is the unpadded
    // payload end, so the last command needs no padding after it.
    m_Position = trailing > 0 ? m_TrailingOffset + m_TrailingSize : payloadEnd;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// RenderingCommandBuffer

RenderingCommandBuffer::~RenderingCommandBuffer()
{
    // Gives back pool textures and material data that were still held when the last reference went
    // away.
    ReleaseTemporaries();
}

void RenderingCommandBuffer::Release()
{
    // The caller must not touch the buffer after this, since it may have been the last reference.
    if (--m_RefCount == 0)
        delete this;
}

// On entry the texture holds what Prepare looked up from the direct reference, and it is replaced
// only when a built-in type or a name says otherwise. The result tells whether the target is
// known, not whether the texture is non-null: a camera target, for one, can resolve to null.
bool RenderingCommandBuffer::ResolveTarget(int32_t type, int32_t nameID, const char* context,
                                           RenderTexture*& texture) const
{
    if (type == kBuiltinTargetCurrentActive)
    {
        // Read from the device at the moment of the call and not from the table, so during Execute
        // it reflects targets set by earlier commands of the same buffer.
        texture = IsGfxDevice() ? ActiveColorTexture(GetGfxDevice()) : nullptr;
        return true;
    }
    if (type >= kBuiltinTargetCameraTarget && type < kBuiltinTargetCount)
    {
        // The table is filled by Prepare. A null camera target is a valid answer, while a null for
        // any other built-in type is reported and makes the command fail.
        texture = m_BuiltinTable[type];
        if (texture != nullptr || type == kBuiltinTargetCameraTarget)
            return true;
        ReportLogEntryOnce(Format("CommandBuffer: built-in render texture type %i not found while executing %s (%s)",
                                  type, m_Name.c_str(), context),
                           kLogModeWarning, 0);
        return false;
    }
    // With neither a built-in type nor a name, the texture passed in stands as it is.
    if (nameID == -1)
        return true;
    for (const Temporary& temporary : m_Temporaries)
    {
        if (temporary.nameID != nameID)
            continue;
        if (temporary.texture != nullptr)
        {
            texture = temporary.texture;
            return true;
        }
        // The first entry with the name decides. One whose texture the pool refused ends the
        // search and is reported just like a name that was never requested.
        break;
    }
    ReportLogEntryOnce(Format("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                              ShaderLab::GetPropertyName(nameID), m_Name.c_str(), context),
                       kLogModeWarning, 0);
    return false;
}

void RenderingCommandBuffer::Prepare(GlobalShaderState& passContext, RenderNodeQueue& queue)
{
    (void)passContext;
    if (m_Stream.empty())
        return;
    // Cleared first, so that without a current camera no target from an earlier preparation is
    // left in the table.
    for (int32_t i = 0; i < kBuiltinTargetCount; ++i)
        m_BuiltinTable[i] = nullptr;
    if (g_Host.hasCurrentCamera != nullptr && g_Host.hasCurrentCamera() && g_Host.getBuiltinTarget != nullptr)
    {
        for (int32_t i = 0; i < kBuiltinTargetCount; ++i)
        {
            // No render path provides types 3 and 9: they never resolve.
            if (i == kBuiltinTargetDepth || i == kBuiltinTargetPrepassLightReflections)
                continue;
            m_BuiltinTable[i] = i == kBuiltinTargetCurrentActive && IsGfxDevice()
                                    ? ActiveColorTexture(GetGfxDevice())
                                    : g_Host.getBuiltinTarget(i);
        }
    }

    // Nodes are handed out in stream order. With 10 nodes queued and 3 declared, the draws take
    // indices 10, 11 and 12 and the end is 13; a fourth draw gets index 13 and is turned away.
    uint32_t nextNode = queue.size();
    if (m_RenderNodeCount > 0)
        queue.Resize(queue.size() + (uint32_t)m_RenderNodeCount);
    // A stream may hold more draws than the count it declares: those get no node.
    const uint32_t nodeEnd = queue.size();
    // The node data of this preparation is carved from one page block of the queue.
    RenderNodePageBlock* pages = nullptr;

    RenderCommandReader reader(m_Stream.data(), m_Stream.size(), m_Name.c_str());
    while (reader.Next())
    {
        switch (reader.GetID())
        {
        case kRenderCommandDrawRenderer:
        {
            RC::DrawRenderer c = reader.Read<RC::DrawRenderer>();
            // The index is used up even if the draw cannot be prepared, so each later draw keeps
            // its place in the reserved range.
            const uint32_t index = nextNode++;
            Renderer* renderer = LookUp<Renderer>(c.renderer);
            Material* material = LookUp<Material>(c.material);
            // The payload may still hold results from an earlier preparation. They are reset
            // first, so a draw that fails now cannot use old pointers or an old node.
            c.shader = nullptr;
            c.materialData = nullptr;
            c.nodeIndex = -1;
            if (renderer != nullptr && material != nullptr && index < nodeEnd)
            {
                c.materialData = KeepMaterial(material, m_KeptMaterialData, c.shader);
                RenderNodeArguments arguments;
                arguments.renderer = renderer;
                arguments.nodeIndex = (int32_t)index;
                // The page block is requested only when a draw needs it, and then shared by the
                // remaining draws of this preparation.
                if (pages == nullptr)
                    pages = &queue.AddPageBlock();
                arguments.pageBlock = pages;
                c.nodeIndex = renderer->AddAsRenderNode(queue.GetNodes(), arguments);
            }
            // Reached when an object was missing, the reserved nodes ran out or the renderer gave
            // no node. The reserved slot is emptied, and -1 tells Execute to skip the command.
            if (c.nodeIndex < 0)
            {
                c.nodeIndex = -1;
                ClearNode(queue, index);
            }
            reader.Write(c);
            break;
        }
        case kRenderCommandDrawMesh:
        {
            RC::DrawMesh c = reader.Read<RC::DrawMesh>();
            const uint32_t index = nextNode++;
            Material* material = LookUp<Material>(c.material);
            c.shader = nullptr;
            c.materialData = nullptr;
            c.nodeIndex = -1;
            Mesh* mesh = LookUp<Mesh>(c.mesh);
            if (material != nullptr && mesh != nullptr && index < nodeEnd)
            {
                c.materialData = KeepMaterial(material, m_KeptMaterialData, c.shader);
                // Changed vertex or index data is brought up to date first, because the render
                // data initialized below is taken from the mesh in its current state.
                if ((mesh->GetMeshFlags() & (kMeshVertexDataDirty | kMeshIndexDataDirty)) != 0 && IsGfxDevice())
                    mesh->CreateMesh();
                RenderNode& node = queue[index];
                std::memcpy(node.worldMatrix.m_Data, c.matrix, sizeof(c.matrix));
                node.transformType = 1;
                node.meshValue = static_cast<int32_t>(mesh->GetMeshID());
                if (pages == nullptr)
                    pages = &queue.AddPageBlock();
                // Built inside the queue's page memory with placement new, so it must not be
                // deleted. The node's release function set below is what cleans it up.
                MeshRenderData* data = new (pages->Allocate(sizeof(MeshRenderData))) MeshRenderData();
                data->Init(*mesh, nullptr, 0);
                node.nodeData = data;
                // Only the low six bits hold the renderer kind. The mask keeps the upper bits, so
                // 0x1C5 becomes 0x1C0 combined with the mesh kind.
                node.rendererKind = static_cast<uint16_t>((node.rendererKind & ~0x3Fu) | kRendererKindMesh);
                node.drawOne = &DrawRenderNodeSubMesh;
                node.release = &ReleaseRenderNodeData;
                c.nodeIndex = (int32_t)index;
            }
            if (c.nodeIndex < 0)
                ClearNode(queue, index);
            reader.Write(c);
            break;
        }
        case kRenderCommandDrawProcedural:
        case kRenderCommandDrawProceduralIndirect:
        {
            RC::DrawProcedural c = reader.Read<RC::DrawProcedural>();
            // A procedural draw has no mesh or renderer behind it, so it takes no render node and
            // must not advance the node index. Only its material data has to be kept.
            c.materialData = KeepMaterial(LookUp<Material>(c.material), m_KeptMaterialData, c.shader);
            reader.Write(c);
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            RC::SetRenderTarget c = reader.Read<RC::SetRenderTarget>();
            // Only the direct object reference is looked up here. Built-in types and names are
            // left to ResolveTarget during playback, when the active target is known.
            c.texture = LookUp<RenderTexture>(c.target.textureRef);
            reader.Write(c);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            RC::SetGlobalTexture c = reader.Read<RC::SetGlobalTexture>();
            c.textureSlot = LookUp<RenderTexture>(c.texture.textureRef);
            reader.Write(c);
            break;
        }
        case kRenderCommandSetShadowSamplingMode:
        {
            RC::SetShadowSamplingMode c = reader.Read<RC::SetShadowSamplingMode>();
            c.texture = LookUp<RenderTexture>(c.shadowMap.textureRef);
            reader.Write(c);
            break;
        }
        case kRenderCommandSetRenderTargets:
        {
            RC::SetRenderTargets c = reader.Read<RC::SetRenderTargets>();
            // Slots at or past the color count are set to null, so no pointer from the raw bytes
            // survives in them.
            for (int32_t i = 0; i < kCommandBufferMaxColorTargets; ++i)
                c.colorTextures[i] = i < c.colorCount ? LookUp<RenderTexture>(c.colorRefs[i]) : nullptr;
            c.depthTexture = LookUp<RenderTexture>(c.depth.textureRef);
            reader.Write(c);
            break;
        }
        case kRenderCommandBlit:
        {
            RC::Blit c = reader.Read<RC::Blit>();
            Material* material = LookUp<Material>(c.material);
            RenderTexture* source = LookUp<RenderTexture>(c.source.textureRef);
            c.materialData = KeepMaterial(material, m_KeptMaterialData, c.shader);
            // Unlike other targets, a blit source is resolved already here, because it has to be
            // put into the material data below. Temporaries requested earlier in the stream are in
            // the list by now. The current active target is left out, since it is known only
            // during Execute.
            if (source == nullptr && c.source.type != kBuiltinTargetCurrentActive &&
                !ResolveTarget(c.source.type, c.source.nameID, "Blit source", source))
                source = nullptr;
            if (source != nullptr && c.materialData != nullptr && g_Host.setMainTexture != nullptr)
                g_Host.setMainTexture(c.materialData, source);
            c.sourceTexture = source;
            // A destination given by name or built-in type is resolved in Execute; this covers
            // only a direct reference.
            c.destinationTexture = LookUp<RenderTexture>(c.destination.textureRef);
            reader.Write(c);
            break;
        }
        case kRenderCommandGetTemporaryRT:
        {
            RC::GetTemporaryRT c = reader.Read<RC::GetTemporaryRT>();
            const int32_t vrUsage = IsGfxDevice() && GetGfxDevice().GetRenderModeValue() == 1 ? 2 : 0;
            RenderTexture* texture = TakeTemporary(c, vrUsage);
            if (texture != nullptr)
                texture->SetFilterMode(c.filterMode);
            // Stored even when the pool gave no texture, so that the name is known but reported as
            // not found when used. ReleaseTemporaries returns the texture to the pool.
            m_Temporaries.push_back(Temporary{c.name, texture});
            c.texture = texture;
            reader.Write(c);
            break;
        }
        default:
            break;
        }
    }
}

void RenderingCommandBuffer::Execute(GlobalShaderState& passContext, RenderNodeQueue& queue)
{
    // Without a device there is nothing to save or draw to, so playback is skipped entirely.
    if (m_Stream.empty() || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // The commands change matrices and targets on the shared device. Everything saved from here on
    // is put back after the loop, so the code that called this finds its own state again.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    SavedTargets saved;
    saved.count = device.GetActiveRenderTargetCount();
    // Limited to the size of the saved arrays before they are filled.
    if (saved.count > kMaxColorRenderTargets)
        saved.count = kMaxColorRenderTargets;
    for (int32_t i = 0; i < saved.count; ++i)
    {
        saved.color[i] = device.GetActiveRenderColorSurface(i);
        saved.textures[i] = RenderTexture::GetActive(i);
    }
    saved.depth = device.GetActiveRenderDepthSurface();
    bool targetsChanged = false;
    RenderTexture* shadowMap = nullptr;
    int32_t shadowMapFilter = 0;
    // Lives until the end of the function, so IsExecutingCommandBuffer also answers true while the
    // state is being restored.
    ExecutingMark mark;
    // Only the keywords of the pass context are restored. Properties set by the global commands
    // stay in it and remain visible to whatever uses the context next.
    const ShaderKeywordSet savedKeywords = passContext.keywords;

    RenderCommandReader reader(m_Stream.data(), m_Stream.size(), m_Name.c_str());
    while (reader.Next())
    {
        switch (reader.GetID())
        {
        case kRenderCommandDrawRenderer:
        {
            const RC::DrawRenderer c = reader.Read<RC::DrawRenderer>();
            // A draw that Prepare could not complete has no material data or node index -1. The
            // index is also compared with the queue, as it is read from the stream bytes.
            if (c.materialData == nullptr || c.nodeIndex < 0 || (uint32_t)c.nodeIndex >= queue.size())
                break;
            const RenderNode& node = queue[(uint32_t)c.nodeIndex];
            // Set once before the passes, since they all draw the same object.
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            DrawPasses(*c.materialData, c.pass, "DrawRenderer", passContext, [&](const ShaderChannelsRecord& pass) {
                if (node.drawOne != nullptr)
                    node.drawOne(queue, (uint32_t)c.nodeIndex, pass, c.subMesh);
            });
            break;
        }
        case kRenderCommandDrawMesh:
        {
            const RC::DrawMesh c = reader.Read<RC::DrawMesh>();
            if (c.materialData == nullptr || c.nodeIndex < 0 || (uint32_t)c.nodeIndex >= queue.size())
                break;
            const RenderNode& node = queue[(uint32_t)c.nodeIndex];
            ShaderPropertySheet block;
            // Parsed once and then applied again for each pass, because applying a pass sets the
            // shader values that the block has to override.
            const bool hasBlock = ReadPropertyBlock(reader, c.blockLength, block);
            SetupObjectMatrix(node.worldMatrix, node.transformType);
            DrawPasses(*c.materialData, c.pass, "DrawMesh", passContext,
                       [&](const ShaderChannelsRecord& pass)
                       {
                           // The block's values go over the pass's for this draw.
                           if (hasBlock)
                               device.SetShaderPropertiesCopied(block);
                           if (node.drawOne != nullptr)
                               node.drawOne(queue, (uint32_t)c.nodeIndex, pass, c.subMesh);
                       });
            break;
        }
        case kRenderCommandDrawProcedural:
        case kRenderCommandDrawProceduralIndirect:
        {
            const RC::DrawProcedural c = reader.Read<RC::DrawProcedural>();
            // No node is involved here, so the material data is the only thing Prepare must have
            // provided.
            if (c.materialData == nullptr)
                break;
            ShaderPropertySheet block;
            const bool hasBlock = ReadPropertyBlock(reader, c.blockLength, block);
            Matrix4x4f matrix;
            std::memcpy(matrix.m_Data, c.matrix, sizeof(c.matrix));
            SetupObjectMatrix(matrix, 1);
            const bool indirect = reader.GetID() == kRenderCommandDrawProceduralIndirect;
            DrawPasses(*c.materialData, c.pass, indirect ? "DrawProceduralIndirect" : "DrawProcedural",
                       passContext,
                       [&](const ShaderChannelsRecord&)
                       {
                           if (hasBlock)
                               device.SetShaderPropertiesCopied(block);
                           // The indirect form reuses the fields of the direct one: the vertex
                           // count holds the argument buffer's handle and the instance count holds
                           // the offset into it.
                           if (indirect)
                               DrawProceduralIndirect(c.topology, ComputeBufferID((uint32_t)c.vertexCount),
                                                      (uint32_t)c.instanceCount);
                           else
                               DrawProcedural(c.topology, c.vertexCount, c.instanceCount);
                       });
            break;
        }
        case kRenderCommandSetRenderTarget:
        {
            const RC::SetRenderTarget c = reader.Read<RC::SetRenderTarget>();
            RenderTexture* texture = c.texture;
            // A target that cannot be resolved leaves the current one active, and the following
            // commands run against it. A null texture that did resolve is passed on as it is.
            if (ResolveTarget(c.target.type, c.target.nameID, "SetRenderTarget", texture))
            {
                RenderTexture::SetActive(texture, c.mipLevel, c.cubeFace, c.depthSlice, 0);
                targetsChanged = true;
            }
            break;
        }
        case kRenderCommandSetRenderTargets:
        {
            const RC::SetRenderTargets c = reader.Read<RC::SetRenderTargets>();
            RenderSurface* colors[kCommandBufferMaxColorTargets] = {};
            RenderTexture* textures[kCommandBufferMaxColorTargets] = {};
            // The targets are set together or not at all. The loop goes on after a failure so that
            // each buffer that is missing gets its own warning.
            bool all = true;
            for (int32_t i = 0; i < c.colorCount; ++i)
            {
                RenderTexture* texture = c.colorTextures[i];
                if (!ResolveTarget(c.colorTypes[i], c.colorNames[i], "SetRenderTarget color buffer", texture))
                {
                    all = false;
                    continue;
                }
                // A texture with deferred creation has no surfaces yet, and they are needed
                // directly below.
                if (texture != nullptr && !texture->IsCreated())
                    texture->Create();
                textures[i] = texture;
                // A null texture, or one without a color surface, stands for the device's back
                // buffer. The depth buffer below follows the same rule.
                colors[i] = texture != nullptr && texture->GetColorSurface() != nullptr
                                ? texture->GetColorSurface()
                                : device.GetBackBufferColorSurface();
            }
            RenderTexture* depth = c.depthTexture;
            if (!ResolveTarget(c.depth.type, c.depth.nameID, "SetRenderTarget depth buffer", depth))
                all = false;
            if (!all)
                break;
            if (depth != nullptr && !depth->IsCreated())
                depth->Create();
            RenderSurface* depthSurface = depth != nullptr && depth->GetDepthSurface() != nullptr
                                              ? depth->GetDepthSurface()
                                              : device.GetBackBufferDepthSurface();
            RenderTexture::SetActiveSurfaces(c.colorCount, colors, depthSurface, textures, c.mipLevel, c.cubeFace,
                                             c.depthSlice, 0);
            targetsChanged = true;
            break;
        }
        case kRenderCommandBlit:
        {
            const RC::Blit c = reader.Read<RC::Blit>();
            RenderTexture* source = c.sourceTexture;
            bool sourceFound = true;
            // Other sources were settled in Prepare. The current active target is read here, after
            // the preceding commands have had their effect.
            if (source == nullptr && c.source.type == kBuiltinTargetCurrentActive)
                sourceFound = ResolveTarget(c.source.type, c.source.nameID, "Blit source", source);
            RenderTexture* destination = c.destinationTexture;
            if (!sourceFound || !ResolveTarget(c.destination.type, c.destination.nameID, "Blit destination", destination))
                break;
            // Prepare has already placed the source in the material data when it could resolve it.
            // A blit without material data goes through the plain copy.
            if (c.materialData != nullptr)
            {
                if (g_Host.blitMaterial != nullptr)
                    g_Host.blitMaterial(source, destination, c.materialData, c.pass);
            }
            else if (g_Host.blitCopy != nullptr)
                g_Host.blitCopy(source, destination);
            // A blit moves the active target, so the saved targets must be restored after the
            // loop.
            targetsChanged = true;
            break;
        }
        case kRenderCommandClearRenderTarget:
        {
            const RC::ClearRenderTarget c = reader.Read<RC::ClearRenderTarget>();
            // The mask drops bits in the recorded flags that the device's clear does not define.
            device.Clear((uint32_t)c.flags & kGfxClearAll, c.color, c.depth, c.stencil);
            break;
        }
        case kRenderCommandGetTemporaryRT:
        case kRenderCommandSetGlobalFloat:
        case kRenderCommandSetGlobalVector:
        case kRenderCommandSetGlobalMatrix:
        case kRenderCommandSetGlobalTexture:
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
            // Shared with ExecuteStateOnly, so both ways of playing a buffer set global values
            // alike. A temporary texture is also a global, bound under its own name.
            ApplyGlobalCommand(reader, passContext);
            break;
        case kRenderCommandSetShadowSamplingMode:
        {
            const RC::SetShadowSamplingMode c = reader.Read<RC::SetShadowSamplingMode>();
            RenderTexture* texture = c.texture;
            // Applies only to textures with color format 3; for others the command has no effect.
            if (!ResolveTarget(c.shadowMap.type, c.shadowMap.nameID, "Shadowmap", texture) || texture == nullptr ||
                texture->GetColorFormat() != 3)
                break;
            // Saved on the first change only. A second command on the same texture would otherwise
            // record the filter mode that the first one had already altered.
            if (shadowMap == nullptr)
            {
                shadowMap = texture;
                shadowMapFilter = texture->GetSettings().m_FilterMode;
            }
            texture->SetShadowSamplingMode(c.mode);
            if (c.mode == 1)
                texture->SetFilterMode(0);
            break;
        }
        case kRenderCommandIssuePluginEvent:
        {
            const RC::IssuePluginEvent c = reader.Read<RC::IssuePluginEvent>();
            // The reader lets null through, so it is tested here before the call.
            if (c.callback != nullptr)
                device.CallPluginEventFunc(c.callback, c.eventID);
            break;
        }
        default:
            break;
        }
    }

    if (shadowMap != nullptr)
    {
        // The shadow map is used by others after this buffer, so its sampling mode goes back to 0
        // and its filter mode to the one found at the first change.
        shadowMap->SetShadowSamplingMode(0);
        shadowMap->SetFilterMode(shadowMapFilter);
    }
    // Through the activation, so the viewport and the projection flip follow the targets back too. The
    // device keeps no current face of its own to save: the face is the setup's default.
    if (targetsChanged)
        RenderTexture::SetActiveSurfaces(saved.count, saved.color, saved.depth, saved.textures, 0,
                                         RenderTargetSetup().cubemapFace, 0, 0);
    passContext.keywords = savedKeywords;
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

// Plays only the commands that set global shader values, for buffers marked as carrying light
// state. Nothing is drawn, no target is bound and the device's state is not saved. Prepare must
// have run, since textures are taken from the payloads and the temporaries list.
void RenderingCommandBuffer::ExecuteStateOnly(GlobalShaderState& passContext, RenderTexture* texture)
{
    (void)texture;
    if (m_Stream.empty() || !m_LightState)
        return;
    RenderCommandReader reader(m_Stream.data(), m_Stream.size(), m_Name.c_str());
    while (reader.Next())
    {
        const int32_t id = reader.GetID();
        switch (id)
        {
        case kRenderCommandSetRenderTarget:
        {
            const RC::SetRenderTarget c = reader.Read<RC::SetRenderTarget>();
            RenderTexture* resolved = c.texture;
            ResolveTarget(c.target.type, c.target.nameID, "SetRenderTarget", resolved);
            break;
        }
        case kRenderCommandSetRenderTargets:
        {
            const RC::SetRenderTargets c = reader.Read<RC::SetRenderTargets>();
            if (c.colorCount > 0)
            {
                RenderTexture* resolved = c.colorTextures[0];
                ResolveTarget(c.colorTypes[0], c.colorNames[0], "SetRenderTarget color buffer", resolved);
            }
            break;
        }
        default:
            // Draws, clears, blits and the like also land here; ApplyGlobalCommand answers false
            // for them and changes nothing.
            ApplyGlobalCommand(reader, passContext);
            break;
        }
    }
}

// Writes one global value into the pass context's property sheet. True means the command was of a
// global kind, even if its texture could not be resolved and nothing was set.
bool RenderingCommandBuffer::ApplyGlobalCommand(const RenderCommandReader& reader, GlobalShaderState& passContext) const
{
    switch (reader.GetID())
    {
    case kRenderCommandGetTemporaryRT:
        {
            const RC::GetTemporaryRT c = reader.Read<RC::GetTemporaryRT>();
            RenderTexture* texture = nullptr;
            // No built-in type is given, so the texture is found by its name among those Prepare
            // took.
            if (ResolveTarget(kBuiltinTargetNone, c.name, "Temporary Render Target", texture) && texture != nullptr)
            {
                FastPropertyName name;
                // The stream stores the property's index, so no string lookup is needed during
                // playback.
                name.index = c.name;
                passContext.properties.SetTexture(name, texture->GetTextureID().m_ID, texture->GetDimension());
            }
            return true;
        }
    case kRenderCommandSetGlobalFloat:
        {
            const RC::SetGlobalFloat c = reader.Read<RC::SetGlobalFloat>();
            FastPropertyName name;
            name.index = c.name;
            passContext.properties.SetFloat(name, c.value);
            return true;
        }
    case kRenderCommandSetGlobalVector:
        {
            const RC::SetGlobalVector c = reader.Read<RC::SetGlobalVector>();
            FastPropertyName name;
            name.index = c.name;
            passContext.properties.SetVector(name, c.value);
            return true;
        }
    case kRenderCommandSetGlobalMatrix:
        {
            const RC::SetGlobalMatrix c = reader.Read<RC::SetGlobalMatrix>();
            FastPropertyName name;
            name.index = c.name;
            passContext.properties.SetMatrix(name, c.value);
            return true;
        }
    case kRenderCommandSetGlobalTexture:
        {
            const RC::SetGlobalTexture c = reader.Read<RC::SetGlobalTexture>();
            RenderTexture* texture = c.textureSlot;
            // An unresolved or null texture leaves the property's earlier value in place.
            if (ResolveTarget(c.texture.type, c.texture.nameID, "SetRenderTarget", texture) && texture != nullptr)
            {
                FastPropertyName name;
                name.index = c.name;
                passContext.properties.SetTexture(name, texture->GetTextureID().m_ID, texture->GetDimension());
            }
            return true;
        }
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
        {
            const RC::SetGlobalArray c = reader.Read<RC::SetGlobalArray>();
            // The reader has already sized the trailing bytes from the count: three vectors give
            // 48 bytes and so 12 floats. They are copied into a float vector because the stream's
            // bytes carry no alignment promise.
            std::vector<float> values(reader.GetTrailingSize() / sizeof(float));
            if (!values.empty())
                std::memcpy(values.data(), reader.GetTrailing(), values.size() * sizeof(float));
            FastPropertyName name;
            name.index = c.name;
            ShaderPropertySheet& sheet = passContext.properties;
            if (reader.GetID() == kRenderCommandSetGlobalFloatArray)
                sheet.SetFloatArray(name, values.data(), c.count);
            else if (reader.GetID() == kRenderCommandSetGlobalVectorArray)
                sheet.SetVectorArray(name, values.data(), c.count);
            else
                sheet.SetMatrixArray(name, values.data(), c.count);
            return true;
        }
    default:
        return false;
    }
}

void RenderingCommandBuffer::ReleaseTemporaries()
{
    RenderTexturePool* pool = GetRenderTexturePool();
    // Without a pool the textures are skipped, as nobody is left to take them back.
    for (const Temporary& temporary : m_Temporaries)
        if (temporary.texture != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(temporary.texture);
    // Emptied so that a repeated call, such as the one from the destructor, gives nothing back
    // twice.
    m_Temporaries.clear();
    // The payloads still contain these pointers afterwards, so the buffer has to be prepared again
    // before it is executed again.
    for (SharedMaterialData* data : m_KeptMaterialData)
        data->Release(kMemMaterial);
    m_KeptMaterialData.clear();
}

// ---------------------------------------------------------------------------------------------------
// CommandBufferWriter

void CommandBufferWriter::Pad(size_t alignment)
{
    // The gap is filled with zeros. A stream of 117 bytes padded to 4 grows to 120, the same
    // offset the reader computes for the next ID.
    m_Stream.resize(AlignUp(m_Stream.size(), alignment), 0);
}

void CommandBufferWriter::BeginCommand(int32_t id)
{
    Pad(4);
    // Kept as an offset and not a pointer, because the resize may move the storage.
    const size_t at = m_Stream.size();
    m_Stream.resize(at + 4);
    std::memcpy(m_Stream.data() + at, &id, 4);
    // AppendPayload takes its alignment from this ID, so the two calls belong together in this
    // order.
    m_PendingID = id;
}

void CommandBufferWriter::AppendPayload(const void* payload, size_t size)
{
    const RenderCommandLayout layout = GetRenderCommandLayout(m_PendingID);
    // This is the reader's payload alignment rule. The two have to agree, or the reader would look
    // for the payload at a different offset.
    Pad(layout.alignment != 0 ? layout.alignment : 4);
    const size_t at = m_Stream.size();
    m_Stream.resize(at + size);
    if (size > 0)
        std::memcpy(m_Stream.data() + at, payload, size);
}

void CommandBufferWriter::AppendTrailing(const void* data, size_t size)
{
    // Trailing data starts on a four-byte boundary, whatever the payload's alignment, as the
    // reader expects.
    Pad(4);
    const size_t at = m_Stream.size();
    m_Stream.resize(at + size);
    if (size > 0)
        std::memcpy(m_Stream.data() + at, data, size);
}

namespace
{
template <class T> T Zeroed()
{
    T value;
    // Clears the whole structure, so fields a recorder does not set, such as the pointers filled
    // in by Prepare, go into the stream as null.
    std::memset(static_cast<void*>(&value), 0, sizeof(T));
    return value;
}
} // namespace

void CommandBufferWriter::DrawRenderer(int32_t renderer, int32_t material, int16_t subMesh, int16_t pass)
{
    RC::DrawRenderer c = Zeroed<RC::DrawRenderer>();
    c.renderer = renderer;
    c.material = material;
    c.subMesh = subMesh;
    c.pass = pass;
    c.nodeIndex = -1;
    BeginCommand(kRenderCommandDrawRenderer);
    AppendPayload(&c, sizeof(c));
    // Prepare reserves this many nodes in the queue. Each recorded draw that needs a node must
    // raise the count, or it would find no slot left.
    m_Buffer.SetRenderNodeCount(m_Buffer.GetRenderNodeCount() + 1);
}

void CommandBufferWriter::DrawMesh(const Matrix4x4f& matrix, int32_t mesh, int32_t material, int16_t subMesh,
                                   int16_t pass, const void* block, int32_t blockLength)
{
    RC::DrawMesh c = Zeroed<RC::DrawMesh>();
    std::memcpy(c.matrix, matrix.m_Data, sizeof(c.matrix));
    c.mesh = mesh;
    c.material = material;
    c.subMesh = subMesh;
    c.pass = pass;
    // Stored as given; the reader treats a value below 1 as no block, which agrees with the test
    // before the trailing bytes are added.
    c.blockLength = blockLength;
    c.nodeIndex = -1;
    BeginCommand(kRenderCommandDrawMesh);
    AppendPayload(&c, sizeof(c));
    if (blockLength > 0)
        AppendTrailing(block, (size_t)blockLength);
    m_Buffer.SetRenderNodeCount(m_Buffer.GetRenderNodeCount() + 1);
}

void CommandBufferWriter::DrawProcedural(const Matrix4x4f& matrix, int32_t material, int32_t pass,
                                         int32_t topology, int32_t vertexCount, int32_t instanceCount,
                                         const void* block, int32_t blockLength)
{
    RC::DrawProcedural c = Zeroed<RC::DrawProcedural>();
    std::memcpy(c.matrix, matrix.m_Data, sizeof(c.matrix));
    c.material = material;
    c.pass = pass;
    c.topology = topology;
    c.vertexCount = vertexCount;
    c.instanceCount = instanceCount;
    // Set to 0 when there is no block, so the recorded length always matches the bytes that
    // follow. A positive length without data would make the reader take the next command for a
    // block.
    c.blockLength = block != nullptr && blockLength > 0 ? blockLength : 0;
    BeginCommand(kRenderCommandDrawProcedural);
    AppendPayload(&c, sizeof(c));
    if (c.blockLength > 0)
        AppendTrailing(block, (size_t)blockLength);
}

void CommandBufferWriter::DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t material, int32_t pass,
                                                 int32_t topology, uint32_t bufferHandle, int32_t argsOffset)
{
    RC::DrawProcedural c = Zeroed<RC::DrawProcedural>();
    std::memcpy(c.matrix, matrix.m_Data, sizeof(c.matrix));
    c.material = material;
    c.pass = pass;
    c.topology = topology;
    // The casts to signed here and back to unsigned in Execute keep all bits of the handle. The
    // block length stays 0, so no trailing bytes follow.
    c.vertexCount = (int32_t)bufferHandle;
    c.instanceCount = argsOffset;
    BeginCommand(kRenderCommandDrawProceduralIndirect);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::SetRenderTarget(const RenderTargetRef& target, int32_t mip, int32_t face, int32_t slice)
{
    RC::SetRenderTarget c = Zeroed<RC::SetRenderTarget>();
    c.target = target;
    c.mipLevel = mip;
    c.cubeFace = face;
    c.depthSlice = slice;
    BeginCommand(kRenderCommandSetRenderTarget);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::SetRenderTargets(int32_t colorCount, const RenderTargetRef* colors,
                                           const RenderTargetRef& depth)
{
    RC::SetRenderTargets c = Zeroed<RC::SetRenderTargets>();
    c.colorCount = colorCount;
    // Each target is split over three parallel arrays of fixed size. Slots past the count stay
    // zero.
    for (int32_t i = 0; i < colorCount && i < kCommandBufferMaxColorTargets; ++i)
    {
        c.colorRefs[i] = colors[i].textureRef;
        c.colorTypes[i] = colors[i].type;
        c.colorNames[i] = colors[i].nameID;
    }
    c.depth = depth;
    c.cubeFace = -1;
    BeginCommand(kRenderCommandSetRenderTargets);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::Blit(const RenderTargetRef& source, const RenderTargetRef& destination, int32_t material,
                               int16_t pass)
{
    RC::Blit c = Zeroed<RC::Blit>();
    // Source and destination are stored as descriptions, so the same recording can resolve to
    // different textures each time it is prepared.
    c.source = source;
    c.destination = destination;
    c.material = material;
    c.pass = pass;
    BeginCommand(kRenderCommandBlit);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::ClearRenderTarget(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    RC::ClearRenderTarget c = Zeroed<RC::ClearRenderTarget>();
    std::memcpy(c.color, color, sizeof(c.color));
    c.flags = (int32_t)flags;
    c.depth = depth;
    c.stencil = stencil;
    BeginCommand(kRenderCommandClearRenderTarget);
    AppendPayload(&c, sizeof(c));
}

// Records the request only. The texture is taken from the pool each time the buffer is prepared,
// and sizes below 1 then follow the camera current at that time.
void CommandBufferWriter::GetTemporaryRT(int32_t name, int32_t width, int32_t height, int32_t depthFormat,
                                         int32_t filterMode, int32_t colorFormat, int32_t readWrite,
                                         int32_t antiAliasing)
{
    RC::GetTemporaryRT c = Zeroed<RC::GetTemporaryRT>();
    c.name = name;
    c.width = width;
    c.height = height;
    c.colorFormat = colorFormat;
    c.depthFormat = depthFormat;
    c.filterMode = filterMode;
    c.readWrite = readWrite;
    c.antiAliasing = antiAliasing;
    BeginCommand(kRenderCommandGetTemporaryRT);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::ReleaseTemporaryRT(int32_t name)
{
    BeginCommand(kRenderCommandReleaseTemporaryRT);
    AppendPayload(&name, sizeof(name));
}

void CommandBufferWriter::SetGlobalFloat(int32_t name, float value)
{
    const RC::SetGlobalFloat c{name, value};
    BeginCommand(kRenderCommandSetGlobalFloat);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::SetGlobalVector(int32_t name, const float value[4])
{
    RC::SetGlobalVector c{name, {}};
    std::memcpy(c.value, value, sizeof(c.value));
    BeginCommand(kRenderCommandSetGlobalVector);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::SetGlobalMatrix(int32_t name, const float value[16])
{
    RC::SetGlobalMatrix c{name, {}};
    std::memcpy(c.value, value, sizeof(c.value));
    BeginCommand(kRenderCommandSetGlobalMatrix);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::SetGlobalTexture(int32_t name, const RenderTargetRef& texture)
{
    RC::SetGlobalTexture c = Zeroed<RC::SetGlobalTexture>();
    c.name = name;
    c.texture = texture;
    BeginCommand(kRenderCommandSetGlobalTexture);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::SetGlobalFloatArray(int32_t name, const float* values, int32_t count)
{
    const RC::SetGlobalArray c{name, count};
    BeginCommand(kRenderCommandSetGlobalFloatArray);
    AppendPayload(&c, sizeof(c));
    // The bytes per element, 4 here and 16 and 64 in the next two methods, must match what the
    // reader multiplies the count by. Two matrices, for example, give 128 bytes. The count must
    // not be negative.
    AppendTrailing(values, (size_t)count * 4);
}

void CommandBufferWriter::SetGlobalVectorArray(int32_t name, const float* values, int32_t count)
{
    const RC::SetGlobalArray c{name, count};
    BeginCommand(kRenderCommandSetGlobalVectorArray);
    AppendPayload(&c, sizeof(c));
    AppendTrailing(values, (size_t)count * 16);
}

void CommandBufferWriter::SetGlobalMatrixArray(int32_t name, const float* values, int32_t count)
{
    const RC::SetGlobalArray c{name, count};
    BeginCommand(kRenderCommandSetGlobalMatrixArray);
    AppendPayload(&c, sizeof(c));
    AppendTrailing(values, (size_t)count * 64);
}

void CommandBufferWriter::SetShadowSamplingMode(const RenderTargetRef& shadowMap, int32_t mode)
{
    RC::SetShadowSamplingMode c = Zeroed<RC::SetShadowSamplingMode>();
    c.shadowMap = shadowMap;
    c.mode = mode;
    BeginCommand(kRenderCommandSetShadowSamplingMode);
    AppendPayload(&c, sizeof(c));
}

void CommandBufferWriter::IssuePluginEvent(void (*callback)(int32_t), int32_t eventID)
{
    RC::IssuePluginEvent c = Zeroed<RC::IssuePluginEvent>();
    c.callback = callback;
    c.eventID = eventID;
    // Registered while recording, so the reader recognizes the pointer when the stream is played.
    RegisterCommandBufferPluginCallback(callback);
    BeginCommand(kRenderCommandIssuePluginEvent);
    AppendPayload(&c, sizeof(c));
}

// ---------------------------------------------------------------------------------------------------
// CommandBufferLists

void CommandBufferLists::Create(int32_t count)
{
    // References held by earlier lists are released before the new ones are made. A count of zero
    // or less leaves no lists, and each index is then ignored.
    Destroy();
    m_Lists.resize(count > 0 ? (size_t)count : 0);
}

void CommandBufferLists::Destroy()
{
    // The lists hold plain pointers, so their references must be released before the vectors are
    // dropped.
    ReleaseAll();
    m_Lists.clear();
    m_Lists.shrink_to_fit();
}

void CommandBufferLists::ReleaseAll()
{
    for (auto& list : m_Lists)
    {
        for (RenderingCommandBuffer* buffer : list)
            buffer->Release();
        // The list itself stays, empty, so its event index remains valid for new buffers.
        list.clear();
    }
}

void CommandBufferLists::Add(int32_t eventIndex, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || eventIndex < 0 || eventIndex >= GetListCount())
        return;
    // Each entry holds its own reference. A buffer added twice is referenced twice and also runs
    // twice.
    buffer->AddRef();
    m_Lists[(size_t)eventIndex].push_back(buffer);
}

void CommandBufferLists::Clear(int32_t eventIndex)
{
    if (eventIndex < 0 || eventIndex >= GetListCount())
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[(size_t)eventIndex])
    {
        // Done explicitly because the buffer may live on through other references, and would then
        // keep its textures out of the pool. If this was the last one, the destructor finds
        // nothing left to give back.
        buffer->ReleaseTemporaries();
        buffer->Release();
    }
    m_Lists[(size_t)eventIndex].clear();
}

void CommandBufferLists::Prepare(int32_t eventIndex, GlobalShaderState& passContext, RenderNodeQueue& queue)
{
    if (eventIndex < 0 || eventIndex >= GetListCount())
        return;
    // Each buffer appends its nodes behind those of the one before it, and the node indices it
    // stores are valid only for this queue.
    for (RenderingCommandBuffer* buffer : m_Lists[(size_t)eventIndex])
        buffer->Prepare(passContext, queue);
}

void CommandBufferLists::Execute(int32_t eventIndex, GlobalShaderState& passContext, RenderNodeQueue& queue)
{
    if (eventIndex < 0 || eventIndex >= GetListCount())
        return;
    // The queue must be the one given to Prepare, since the payloads hold indices into it.
    for (RenderingCommandBuffer* buffer : m_Lists[(size_t)eventIndex])
        buffer->Execute(passContext, queue);
}

void CommandBufferLists::ExecuteStateOnly(int32_t eventIndex, GlobalShaderState& passContext, RenderTexture* texture)
{
    if (eventIndex < 0 || eventIndex >= GetListCount())
        return;
    for (RenderingCommandBuffer* buffer : m_Lists[(size_t)eventIndex])
        buffer->ExecuteStateOnly(passContext, texture);
}

// Returns what the buffers took in Prepare while keeping them in their lists. It belongs after the
// last Execute of the prepared buffers.
void CommandBufferLists::ReleaseTemporaries()
{
    for (auto& list : m_Lists)
        for (RenderingCommandBuffer* buffer : list)
            buffer->ReleaseTemporaries();
}
