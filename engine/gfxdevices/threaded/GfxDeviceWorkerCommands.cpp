// The worker's dispatch: one handler per command ID, reading the payload exactly as the client wrote it
// (CommandPayloads.h), turning client records into the real device's objects and calling the real device.
#include <cstring>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/threaded/CommandPayloads.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/gfxdevices/threaded/ThreadedDisplayList.h"
#include "engine/gfxdevices/threaded/ThreadedWrappers.h"

using namespace gfxthreaded;

namespace
{
// Picks the surface the device should bind for a client record. Where GetRealSurface() yields
// none, the device's own back buffer takes its place, the color or the depth one as the color
// argument says. SetRenderTargets relies on this, so a slot without a real surface still names
// something the device can bind.
RenderSurface* RealOrBackBuffer(GfxDevice& device, RenderSurface* record, bool color)
{
    RenderSurface* real = GetRealSurface(record);
    if (real != nullptr)
        return real;
    return color ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
}

// The surface description the client filled, copied into the real record before a platform call.
void CopySurfaceDescription(RenderSurface* real, const RenderSurface* record)
{
    // The copy covers exactly the RenderSurface part, so whatever ClientRenderSurface adds beyond
    // it stays behind. It overwrites the whole real description, flags included, so a flag that
    // must survive has to be set after this call. The real != record test is there because memcpy
    // must not be given overlapping memory.
    if (real != nullptr && record != nullptr && real != record)
        std::memcpy(static_cast<void*>(real), record, sizeof(RenderSurface));
}
} // namespace

// Runs one command. The chosen case reads its payload in the client's order and sizes, swaps
// client records for real objects and then calls the real device. Reads come before the device
// call, because a field left unread would make the next command start in the middle of this one.
// Two flags stop the work: m_Failed, set when the contents make no sense, such as a negative
// count, and m_Refused, set when the stream names an address while m_TrustAddresses is off.
void GfxDeviceWorker::DispatchCommand(uint32_t id, StreamBuffer& s)
{
    // The reference is formed before any case runs, so the caller must have set m_RealDevice by
    // then. The two geometry job methods further down test the pointer themselves.
    GfxDevice& d = *m_RealDevice;
// The gate between reading and acting. It belongs after the last read of a case and before the
// first use of what was read. It returns from the whole function rather than leaving the switch,
// so the PublishRead() at the end is skipped, whereas a plain break still reaches that line. It
// expands to a bare if, so use it as a statement of its own and never directly in front of an
// else.
#define TORVO_GFX_READY()                                                                                    \
    if (!Ok())                                                                                               \
    return
    switch (id)
    {
    case kGfxCmd_InvalidateState:
        d.InvalidateState();
        break;
    case kGfxCmd_SetDeviceSetting:
    {
        const int32_t v = Read<int32_t>(s);
        TORVO_GFX_READY();
        d.SetDeviceSetting(v);
        break;
    }
    case kGfxCmd_Clear:
    {
        const ClearPayload p = Read<ClearPayload>(s);
        TORVO_GFX_READY();
        d.Clear(p.flags, p.color, p.depth, p.stencil);
        break;
    }
    case kGfxCmd_SetInvertFrontFace:
    case kGfxCmd_SetForceCullMode:
    case kGfxCmd_SetInvertProjectionMatrix:
    case kGfxCmd_SetSRGBWrite:
    case kGfxCmd_SetBackfaceMode:
    case kGfxCmd_SetWireframe:
    case kGfxCmd_EndGeometryJob:
    case kGfxCmd_EndDynamicBatching:
    case kGfxCmd_UnregisterNativeTexture:
    case kGfxCmd_DeleteTexture:
    case kGfxCmd_AdvanceDynamicVBOFrame:
    case kGfxCmd_SendPluginEvent:
    case kGfxCmd_DestroyComputeBuffer:
    case kGfxCmd_InvalidateAttachment:
    case kGfxCmd_SetStereoTarget:
    case kGfxCmd_SetAsyncCompilation:
    {
        // These commands share one payload shape, a single 32-bit word, so one read and one gate
        // serve the whole group and the inner switch only decides how the word is interpreted. A
        // new one-word command needs a label in both switches; with the outer label alone its word
        // would be read and then dropped by the inner default.
        const int32_t v = Read<int32_t>(s);
        TORVO_GFX_READY();
        switch (id)
        {
        case kGfxCmd_SetInvertFrontFace:
            d.SetInvertFrontFace(v != 0);
            break;
        case kGfxCmd_SetForceCullMode:
            d.SetForceCullMode(v);
            break;
        case kGfxCmd_SetInvertProjectionMatrix:
            d.SetInvertProjectionMatrix(v != 0);
            break;
        case kGfxCmd_SetSRGBWrite:
            d.SetSRGBWrite(v != 0);
            break;
        case kGfxCmd_SetBackfaceMode:
            // Just the low byte decides here, unlike the neighboring flags that test the whole
            // word. A word of 0x0100 gives false and 0x0101 gives true, so rubbish in the upper
            // three bytes has no effect.
            d.SetBackfaceMode((v & 0xFF) != 0);
            break;
        case kGfxCmd_SetWireframe:
            d.SetWireframe(v != 0);
            break;
        case kGfxCmd_EndGeometryJob:
            // The word is the client's job index and not a real fence, so it goes through the
            // worker's own table instead of straight to the device.
            EndClientGeometryJob((uint32_t)v);
            break;
        case kGfxCmd_EndDynamicBatching:
            d.EndDynamicBatching((uint32_t)v);
            break;
        case kGfxCmd_UnregisterNativeTexture:
            d.UnregisterNativeTexture(TextureID((uint32_t)v));
            break;
        case kGfxCmd_DeleteTexture:
            d.DeleteTexture(TextureID((uint32_t)v));
            break;
        case kGfxCmd_AdvanceDynamicVBOFrame:
            // The cast keeps the low 16 bits, so a frame word of 65537 arrives at the device as 1.
            d.AdvanceDynamicVBOFrame((uint16_t)v);
            break;
        case kGfxCmd_SendPluginEvent:
            d.SendPluginEvent(v);
            break;
        case kGfxCmd_DestroyComputeBuffer:
            d.DestroyComputeBuffer(ComputeBufferID((uint32_t)v));
            break;
        case kGfxCmd_InvalidateAttachment:
            d.InvalidateAttachment(v);
            break;
        case kGfxCmd_SetStereoTarget:
            d.SetStereoTarget(v);
            break;
        case kGfxCmd_SetAsyncCompilation:
            d.SetAsyncCompilation(v);
            break;
        default:
            break;
        }
        break;
    }
    case kGfxCmd_BlendBarrier:
        d.BlendBarrier();
        break;
    case kGfxCmd_CreateBlendState:
    {
        // The payload is the address of the client's record, which already holds the description
        // in sourceState. The worker creates the real state and stores it in the same record with
        // release order, so a thread that loads it with acquire also sees what was written before.
        // The depth, stencil and raster cases follow the same pattern.
        ClientBlendState* r = ReadAddress<ClientBlendState>(s);
        TORVO_GFX_READY();
        if (r != nullptr)
            r->realState.store(d.CreateBlendState(r->sourceState), std::memory_order_release);
        break;
    }
    case kGfxCmd_CreateDepthState:
    {
        ClientDepthState* r = ReadAddress<ClientDepthState>(s);
        TORVO_GFX_READY();
        if (r != nullptr)
            r->realState.store(d.CreateDepthState(r->sourceState), std::memory_order_release);
        break;
    }
    case kGfxCmd_CreateStencilState:
    {
        ClientStencilState* r = ReadAddress<ClientStencilState>(s);
        TORVO_GFX_READY();
        if (r != nullptr)
            r->realState.store(d.CreateStencilState(r->sourceState), std::memory_order_release);
        break;
    }
    case kGfxCmd_CreateRasterState:
    {
        ClientRasterState* r = ReadAddress<ClientRasterState>(s);
        TORVO_GFX_READY();
        if (r != nullptr)
            r->realState.store(d.CreateRasterState(r->sourceState), std::memory_order_release);
        break;
    }
    case kGfxCmd_SetBlendState:
    {
        ClientBlendState* r = ReadAddress<ClientBlendState>(s);
        TORVO_GFX_READY();
        // A null record is passed on as a null state. Otherwise the pointer stored by the matching
        // create command is used, so that create has to come earlier in the stream than the first
        // set of the same record.
        d.SetBlendState(r != nullptr ? r->realState.load(std::memory_order_acquire) : nullptr);
        break;
    }
    case kGfxCmd_SetDepthState:
    {
        ClientDepthState* r = ReadAddress<ClientDepthState>(s);
        TORVO_GFX_READY();
        d.SetDepthState(r != nullptr ? r->realState.load(std::memory_order_acquire) : nullptr);
        break;
    }
    case kGfxCmd_SetStencilState:
    {
        ClientStencilState* r = ReadAddress<ClientStencilState>(s);
        // The reference value is read before the gate even though it is used only in the call
        // below, because the read position must move past both fields.
        const int32_t ref = Read<int32_t>(s);
        TORVO_GFX_READY();
        d.SetStencilState(r != nullptr ? r->realState.load(std::memory_order_acquire) : nullptr, ref);
        break;
    }
    case kGfxCmd_SetRasterState:
    {
        ClientRasterState* r = ReadAddress<ClientRasterState>(s);
        TORVO_GFX_READY();
        d.SetRasterState(r != nullptr ? r->realState.load(std::memory_order_acquire) : nullptr);
        break;
    }
    case kGfxCmd_SetWorldMatrix:
    case kGfxCmd_SetViewMatrix:
    case kGfxCmd_SetProjectionMatrix:
    {
        // A matrix travels as 64 raw bytes, sixteen floats of four bytes. It is copied into a
        // local Matrix4x4f rather than cast in place, so the code does not depend on how the block
        // is aligned in the stream.
        const void* p = ReadBlock(s, 64, false);
        TORVO_GFX_READY();
        Matrix4x4f m;
        std::memcpy(static_cast<void*>(&m), p, 64);
        if (id == kGfxCmd_SetWorldMatrix)
            d.SetWorldMatrix(m);
        else if (id == kGfxCmd_SetViewMatrix)
            d.SetViewMatrix(m);
        else
            d.SetProjectionMatrix(m);
        break;
    }
    case kGfxCmd_UpdateViewProjectionMatrix:
        d.UpdateViewProjectionMatrix();
        break;
    case kGfxCmd_SetViewport:
    case kGfxCmd_SetScissorRect:
    {
        const RectInt r = Read<RectInt>(s);
        TORVO_GFX_READY();
        if (id == kGfxCmd_SetViewport)
            d.SetViewport(r);
        else
            d.SetScissorRect(r);
        break;
    }
    case kGfxCmd_DisableScissor:
        d.DisableScissor();
        break;
    case kGfxCmd_SetTextures:
    {
        const int32_t stage = Read<int32_t>(s);
        const int32_t count = Read<int32_t>(s);
        // A negative count marks the stream as failed before the gate, so it cannot reach the
        // device as a length.
        if (count < 0)
            m_Failed = true;
        // Each binding takes 12 bytes, so three bindings read 36. The multiplication is done in 64
        // bits, where even the largest 32-bit count cannot overflow. The block is handed to the
        // device in place through a cast, so GfxTextureBinding has to keep its 12-byte layout.
        const void* bindings = ReadBlock(s, (int64_t)count * 12, false);
        TORVO_GFX_READY();
        d.SetTextures(stage, count, static_cast<const GfxTextureBinding*>(bindings));
        break;
    }
    case kGfxCmd_SetTextureParams:
    {
        const TextureParamsPayload p = Read<TextureParamsPayload>(s);
        TORVO_GFX_READY();
        d.SetTextureParams(TextureID(p.texture), p.dimension, p.params);
        break;
    }
    case kGfxCmd_SetShaderPropertiesCopied:
    {
        // The flat copy of a sheet; an empty sheet travels as size 0 and applies nothing. A blob that does
        // not read back as a sheet fails the stream.
        const uint64_t size = Read<uint64_t>(s, true);
        // The size is checked against the largest signed 32-bit value before it is used as a
        // length. The read below also tests Ok(), so an oversized value leads to no read at all.
        if (size > (uint64_t)INT32_MAX)
            m_Failed = true;
        const void* flat = size != 0 && Ok() ? ReadBlock(s, (int64_t)size, false) : nullptr;
        TORVO_GFX_READY();
        // Past the gate, a null block means the sheet was empty. Leaving by break rather than by
        // return still lets the end of the function publish the read position.
        if (flat == nullptr)
            break;
        // m_CopiedSheet is a member that is refilled by each such command, so its contents hold
        // only until the next one. When ReadFlat() reports failure the device is not called, and
        // m_Failed also keeps the end of the function from publishing.
        if (!m_CopiedSheet.ReadFlat(flat, (size_t)size))
        {
            m_Failed = true;
            break;
        }
        d.SetShaderPropertiesCopied(m_CopiedSheet);
        break;
    }
    case kGfxCmd_SetShaderPropertiesShared:
    {
        const ShaderPropertySheet* sheet = ReadAddress<const ShaderPropertySheet>(s);
        // The sheet is used where it lies in the client's memory, so this command is refused
        // outright without address trust, even when the address is null.
        if (!m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        if (sheet != nullptr)
            d.SetShaderPropertiesShared(*sheet);
        break;
    }
    case kGfxCmd_SetShaders:
    {
        ShadersPayload p = Read<ShadersPayload>(s, true);
        const uint8_t* vertexValues = nullptr;
        uint32_t vertexBytes = 0;
        // Each stage with a program is followed in the stream by a 32-bit size and that many bytes
        // of values, while a stage without one is followed by nothing. The loop has to read the
        // bytes of all such stages to stay in step, although it keeps just those of the vertex
        // stage. With a vertex program of 128 bytes and a fragment program of 0, it reads a size,
        // 128 bytes and one more size.
        for (int32_t i = 0; i < kShaderStageCount; ++i)
        {
            if (!m_TrustAddresses && (p.programs[i] != nullptr || p.params[i] != nullptr))
                m_Refused = true;
            if (p.programs[i] != nullptr)
            {
                const uint32_t size = Read<uint32_t>(s);
                const void* block = ReadBlock(s, size, false);
                if (i == kShaderStageVertex && size != 0 && block != nullptr)
                {
                    vertexValues = static_cast<const uint8_t*>(block);
                    vertexBytes = size;
                }
            }
        }
        TORVO_GFX_READY();
        // A device that implements GfxThreadableDevice gets the programs and the vertex values in
        // two calls, with no values call when there are none. Other devices get everything in one
        // call, including the byte count. The programs must be set before the values in the
        // two-call path.
        if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(&d))
        {
            threadable->SetShadersThreadable(p.programs, p.params);
            if (vertexValues != nullptr)
                threadable->SetProgramValues(vertexValues);
        }
        else
            d.SetShadersAndValuesMainThread(p.programs, p.params, vertexValues, vertexBytes);
        break;
    }
    case kGfxCmd_DestroyGpuProgram:
    {
        ShaderSubProgram* program = ReadAddress<ShaderSubProgram>(s);
        TORVO_GFX_READY();
        d.DestroyGpuProgram(program);
        break;
    }
    case kGfxCmd_DestroyGpuProgramVariant:
    {
        GpuProgram* program = ReadAddress<GpuProgram>(s);
        TORVO_GFX_READY();
        d.DestroyGpuProgramVariant(program);
        break;
    }
    case kGfxCmd_UpdateConstantBuffer:
    {
        const UpdateConstantBufferPayload p = Read<UpdateConstantBufferPayload>(s, true);
        // The data block exists in the stream only when hasData is set. Without it nothing more is
        // read, and the device receives a null pointer together with the size.
        const void* data = p.hasData != 0 ? ReadBlock(s, (int64_t)p.size, false) : nullptr;
        TORVO_GFX_READY();
        d.UpdateConstantBuffer(p.nameID, (int32_t)p.size, data);
        break;
    }
    case kGfxCmd_EndAllGeometryJobs:
        EndAllClientGeometryJobs();
        break;
    case kGfxCmd_ScheduleGeometryJobs:
    case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
    {
        // The order of the fields is function, count, records, and then, for the dynamic VBO
        // variant alone, a topology and a chunk. Both variants share the first part, so a change
        // to it must be made for both on the client side as well.
        GeometryJobFunc function = Read<GeometryJobFunc>(s, true);
        const int32_t count = Read<int32_t>(s);
        if (count < 0)
            m_Failed = true;
        const void* records = ReadBlock(s, (int64_t)count * (int64_t)sizeof(GeometryJobInstruction), true);
        int32_t topology = 0;
        if (id == kGfxCmd_ScheduleDynamicVBOGeometryJobs)
        {
            topology = Read<int32_t>(s);
            // The client's chunk is read just to move past it. The device call further down fills
            // or uses a fresh local chunk instead.
            Read<DynamicVBOChunk>(s, true);
        }
        // Both the function pointer and the buffer pointers inside the records are addresses, so a
        // job list with any records at all is refused without address trust. An empty list with a
        // null function still passes.
        if (!m_TrustAddresses && (function != nullptr || count > 0))
            m_Refused = true;
        TORVO_GFX_READY();
        // The records are copied out of the stream because the loop below replaces their buffer
        // pointers and the device writes into them. The copy comes after the gate, so a negative
        // count never becomes a vector size.
        std::vector<GeometryJobInstruction> jobs((size_t)count);
        if (count > 0)
            std::memcpy(static_cast<void*>(jobs.data()), records,
                        sizeof(GeometryJobInstruction) * (size_t)count);
        for (GeometryJobInstruction& job : jobs)
        {
            job.vertexBuffer = GetRealBuffer(job.vertexBuffer);
            job.indexBuffer = GetRealBuffer(job.indexBuffer);
        }
        if (id == kGfxCmd_ScheduleGeometryJobs)
        {
            // The records carry the client's handles; the real device writes its own fences over them.
            std::vector<uint32_t> clientHandles((size_t)count);
            // The handles must be saved before the device call, since afterwards the fence fields
            // hold the real fences and the link between client index and real job would be lost.
            for (int32_t i = 0; i < count; ++i)
                clientHandles[(size_t)i] = jobs[(size_t)i].fence;
            d.ScheduleGeometryJobs(function, jobs.data(), count);
            for (int32_t i = 0; i < count; ++i)
            {
                // The low 24 bits of the handle are the key, so 0x05000012 is stored under 0x12.
                // EndClientGeometryJob() applies the same mask, and the two must stay equal or a
                // job would not be found when the client ends it.
                const uint32_t index = clientHandles[(size_t)i] & 0xFFFFFFu;
                // A job still running under the same index (a replayed list scheduling it again) ends
                // before the new one takes its place, so no real job is left without an owner.
                auto it = m_GeometryJobFences.find(index);
                if (it != m_GeometryJobFences.end())
                {
                    // The old fence is taken out and the new one put in before the old job is
                    // ended, so the table already names the new job while the device finishes the
                    // previous one.
                    const uint32_t previous = it->second;
                    it->second = jobs[(size_t)i].fence;
                    d.EndGeometryJob(previous);
                }
                else
                    m_GeometryJobFences.emplace(index, jobs[(size_t)i].fence);
            }
        }
        else
        {
            DynamicVBOChunk chunk;
            d.ScheduleDynamicVBOGeometryJobs(function, jobs.data(), count, topology, &chunk);
        }
        break;
    }
    case kGfxCmd_BeginDynamicBatching:
    {
        // A local picture of the bytes the client writes. The whole struct is read at once, so
        // field order, field sizes and the trailing unused word are part of the stream format and
        // cannot be tidied up on this side alone.
        struct Payload
        {
            ShaderChannelsRecord channels;
            uint32_t channelMask, stride;
            VertexDeclaration* declaration;
            uint32_t vertexCount, indexCount;
            int32_t topology;
            uint32_t unused;
        };
        const Payload p = Read<Payload>(s, true);
        if (!m_TrustAddresses && p.declaration != nullptr)
            m_Refused = true;
        TORVO_GFX_READY();
        // The declaration in the payload is the client's, so ResolveVertexDeclaration() turns it
        // into one the real device can use. The remaining values are passed on as read.
        d.BeginDynamicBatching(p.channels, p.channelMask, p.stride,
                               ResolveVertexDeclaration(d, p.declaration), p.vertexCount, p.indexCount,
                               p.topology);
        break;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        struct Payload
        {
            Matrix4x4f matrix;
            DynamicBatchSource source;
            uint32_t firstVertex, vertexCount;
            const uint16_t* indices;
            uint32_t indexCount, flags;
        };
        const void* block = ReadBlock(s, (int64_t)sizeof(Payload), true);
        // The source vertices are the caller's memory, which an untrusted stream cannot name.
        if (!m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        Payload p;
        // The payload is copied from the block into a typed local, so its pointers and matrix are
        // read from properly aligned memory.
        std::memcpy(static_cast<void*>(&p), block, sizeof(Payload));
        if (!m_TrustAddresses && (p.source.vertices != nullptr || p.indices != nullptr))
        {
            m_Refused = true;
            break;
        }
        d.DynamicBatchMesh(p.matrix, p.source, p.firstVertex, p.vertexCount, p.indices, p.indexCount,
                           p.flags);
        break;
    }
    case kGfxCmd_AddBatchingStats:
        d.AddBatchingStats();
        break;
    case kGfxCmd_ReleaseSharedMeshData:
    case kGfxCmd_ReleaseSharedTextureData:
    case kGfxCmd_ReleaseSharedObject:
    {
        // The three release commands have the same payload, one object address. The texture case
        // alone casts down to SharedTextureData, so the client must send that command only for
        // objects of that type.
        ThreadSharedObject* object = ReadAddress<ThreadSharedObject>(s);
        TORVO_GFX_READY();
        if (id == kGfxCmd_ReleaseSharedMeshData)
            d.ReleaseSharedMeshData(object);
        else if (id == kGfxCmd_ReleaseSharedTextureData)
            d.ReleaseSharedTextureData(static_cast<SharedTextureData*>(object));
        else
            d.ReleaseSharedObject(object);
        break;
    }
    case kGfxCmd_CreateGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* r = ReadAddress<ThreadedGPUSkinPoseBuffer>(s);
        TORVO_GFX_READY();
        if (r != nullptr)
            r->realPoseBuffer.store(d.CreateGPUSkinPoseBuffer(), std::memory_order_release);
        break;
    }
    case kGfxCmd_DeleteGPUSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* r = ReadAddress<ThreadedGPUSkinPoseBuffer>(s);
        TORVO_GFX_READY();
        if (r != nullptr)
        {
            // The real pose buffer is fetched from the record and deleted first, and then the
            // record itself. The worker is what ends the record's life here, so the client may not
            // touch it once it has sent this command.
            if (GPUSkinPoseBuffer* real = r->realPoseBuffer.load(std::memory_order_acquire))
                d.DeleteGPUSkinPoseBuffer(real);
            delete r;
        }
        break;
    }
    case kGfxCmd_UpdateSkinPoseBuffer:
    {
        ThreadedGPUSkinPoseBuffer* r = ReadAddress<ThreadedGPUSkinPoseBuffer>(s);
        const int32_t bones = Read<int32_t>(s);
        if (bones < 0)
            m_Failed = true;
        // Each bone is one matrix of 64 bytes, so 50 bones read 3200. A negative bone count has
        // already set m_Failed on the line above, because the cast to an unsigned type would turn
        // it into an enormous size.
        const uint8_t* data = ReadData(s, (uint64_t)bones * 64u, false);
        TORVO_GFX_READY();
        if (r != nullptr)
            d.UpdateSkinPoseBuffer(r->realPoseBuffer.load(std::memory_order_acquire),
                                   reinterpret_cast<const Matrix4x4f*>(data), bones);
        break;
    }
    case kGfxCmd_SkinOnGPU:
    {
        const SkinPayload p = Read<SkinPayload>(s, true);
        if (!m_TrustAddresses && (p.source.buffer != nullptr || p.skin != nullptr ||
                                  p.destination != nullptr || p.poses != nullptr))
            m_Refused = true;
        TORVO_GFX_READY();
        // The client's pose record, vertex source, skin and destination are each exchanged for
        // their real counterparts. The source struct is copied first because the payload is const
        // and only its buffer pointer changes; stride and offset stay as sent.
        ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(p.poses);
        VertexStreamSource source = p.source;
        source.buffer = GetRealVertexBuffer(p.source.buffer);
        d.SkinOnGPU(source, GetRealVertexBuffer(p.skin),
                    poses != nullptr ? poses->realPoseBuffer.load(std::memory_order_acquire) : nullptr,
                    GetRealVertexBuffer(p.destination), p.vertexCount, p.bonesPerVertex, p.channelFlags,
                    p.lastInBatch != 0);
        break;
    }
    case kGfxCmd_CreateColorSurfacePlatform:
    case kGfxCmd_CreateDepthSurfacePlatform:
    {
        ClientRenderSurface* r = ReadAddress<ClientRenderSurface>(s);
        const int32_t format = Read<int32_t>(s);
        TORVO_GFX_READY();
        RenderSurface* real = GetRealSurface(r);
        if (real == nullptr)
            break;
        // The order matters: the description is copied first so that the platform call sees the
        // client's values, and the failure flag is set last. A copy made afterwards would
        // overwrite the flags and wipe out kSurfaceCreateFailed.
        CopySurfaceDescription(real, r);
        const bool ok = id == kGfxCmd_CreateColorSurfacePlatform ? d.CreateColorSurfacePlatform(real, format)
                                                                 : d.CreateDepthSurfacePlatform(real, format);
        if (!ok)
            real->flags |= kSurfaceCreateFailed;
        break;
    }
    case kGfxCmd_SetRenderSurfaceTexture:
    {
        ClientRenderSurface* r = ReadAddress<ClientRenderSurface>(s);
        const uint32_t previous = Read<uint32_t>(s);
        TORVO_GFX_READY();
        RenderSurface* real = GetRealSurface(r);
        CopySurfaceDescription(real, r);
        d.SetRenderSurfaceTexture(real, TextureID(previous));
        break;
    }
    case kGfxCmd_DestroyRenderSurfacePlatform:
    case kGfxCmd_DiscardContents:
    {
        ClientRenderSurface* r = ReadAddress<ClientRenderSurface>(s);
        TORVO_GFX_READY();
        RenderSurface* real = GetRealSurface(r);
        // Without a real surface there is nothing to destroy or discard, and the command ends
        // quietly. The client's record is not freed here; DeallocRenderSurface does that.
        if (real == nullptr)
            break;
        if (id == kGfxCmd_DestroyRenderSurfacePlatform)
            d.DestroyRenderSurfacePlatform(real);
        else
            d.DiscardContents(real);
        break;
    }
    case kGfxCmd_SetRenderTargets:
    {
        RenderTargetSetup setup = Read<RenderTargetSetup>(s, true);
        if (!Ok())
            break;
        // The count is checked before it is used as a loop bound over the fixed color array. Zero
        // and kMaxColorRenderTargets are both accepted, and one more than the maximum is refused.
        if (setup.colorCount < 0 || setup.colorCount > kMaxColorRenderTargets)
        {
            Refuse(id, s);
            break;
        }
        // The scan covers every slot of the array, not just the first colorCount, so an address in
        // an unused slot also refuses the setup when addresses are not trusted.
        for (RenderSurface*& c : setup.color)
            if (c != nullptr && !m_TrustAddresses)
                m_Refused = true;
        if (setup.depth != nullptr && !m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        // Only the first colorCount slots are translated. With a count of 2, slots 0 and 1 become
        // device surfaces and later slots keep whatever the client sent. The depth slot is
        // translated in every case.
        for (int32_t i = 0; i < setup.colorCount; ++i)
            setup.color[i] = RealOrBackBuffer(d, setup.color[i], true);
        setup.depth = RealOrBackBuffer(d, setup.depth, false);
        d.SetRenderTargets(setup);
        break;
    }
    case kGfxCmd_ResolveColorSurface:
    case kGfxCmd_CopyRenderSurface:
    case kGfxCmd_AliasRenderSurface:
    case kGfxCmd_SetBackBufferColorDepthSurface:
    {
        // All four commands carry two surface addresses, and the order in the stream is the order
        // of the arguments. Exchanging a and b would swap the two roles in the device call.
        ClientRenderSurface* a = ReadAddress<ClientRenderSurface>(s);
        ClientRenderSurface* b = ReadAddress<ClientRenderSurface>(s);
        TORVO_GFX_READY();
        if (id == kGfxCmd_ResolveColorSurface)
            d.ResolveColorSurface(GetRealSurface(a), GetRealSurface(b));
        else if (id == kGfxCmd_CopyRenderSurface)
            d.CopyRenderSurface(GetRealSurface(a), GetRealSurface(b));
        else if (id == kGfxCmd_AliasRenderSurface)
            d.AliasRenderSurface(GetRealSurface(a), GetRealSurface(b));
        else
            d.SetBackBufferColorDepthSurface(GetRealSurface(a), GetRealSurface(b));
        break;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        const SurfaceFlagsPayload p = Read<SurfaceFlagsPayload>(s, true);
        if (!m_TrustAddresses && p.surface != nullptr)
            m_Refused = true;
        TORVO_GFX_READY();
        if (RenderSurface* real = GetRealSurface(p.surface))
            d.SetSurfaceFlags(real, p.a, p.b);
        break;
    }
    case kGfxCmd_RegisterNativeTexture:
    {
        // The unused word after texture puts the 64-bit handle at byte 8, its natural alignment.
        // The record is 24 bytes long: texture at 0, handle at 8, dimension at 16 and a last
        // unused word at 20.
        struct Payload
        {
            uint32_t texture, unused;
            uint64_t handle;
            int32_t dimension, unused2;
        };
        const Payload p = Read<Payload>(s, true);
        TORVO_GFX_READY();
        d.RegisterNativeTexture(TextureID(p.texture), (intptr_t)p.handle, p.dimension);
        break;
    }
    case kGfxCmd_UploadTexture2D:
    {
        const UploadTexture2DPayload p = Read<UploadTexture2DPayload>(s);
        // The pixel data follows the payload and is read only if the payload itself was read well,
        // since its size comes from there. ReleaseTempData() runs after the device call and not
        // before, because data may still lie in that storage. The other texture uploads follow the
        // same order.
        const uint8_t* data = Ok() ? ReadData(s, p.dataSize, (p.flags & 1) != 0) : nullptr;
        TORVO_GFX_READY();
        d.UploadTexture2D(TextureID(p.texture), p.dimension, data, p.dataSize, p.width, p.height, p.format,
                          p.mipCount, p.flags, p.usage, p.colorSpace);
        ReleaseTempData();
        break;
    }
    case kGfxCmd_UploadTextureSubData2D:
    {
        const UploadSubDataPayload p = Read<UploadSubDataPayload>(s);
        const uint8_t* data = Ok() ? ReadData(s, p.dataSize, false) : nullptr;
        TORVO_GFX_READY();
        d.UploadTextureSubData2D(TextureID(p.texture), data, p.dataSize, p.mip, p.x, p.y, p.width, p.height,
                                 p.format, p.colorSpace);
        ReleaseTempData();
        break;
    }
    case kGfxCmd_UploadTextureCube:
    {
        const UploadCubePayload p = Read<UploadCubePayload>(s);
        const uint8_t* data = Ok() ? ReadData(s, p.dataSize, (p.flags & 1) != 0) : nullptr;
        TORVO_GFX_READY();
        d.UploadTextureCube(TextureID(p.texture), data, p.dataSize, p.faceDataSize, p.size, p.format,
                            p.mipCount, p.flags, p.colorSpace);
        ReleaseTempData();
        break;
    }
    case kGfxCmd_UploadTexture3D:
    {
        const Upload3DPayload p = Read<Upload3DPayload>(s);
        const uint8_t* data = Ok() ? ReadData(s, p.dataSize, (p.flags & 1) != 0) : nullptr;
        TORVO_GFX_READY();
        d.UploadTexture3D(TextureID(p.texture), data, p.dataSize, p.width, p.height, p.depth, p.format,
                          p.mipCount, p.flags);
        ReleaseTempData();
        break;
    }
    case kGfxCmd_UploadTexture2DArray:
    {
        const Upload2DArrayPayload p = Read<Upload2DArrayPayload>(s, true);
        // The product is taken in 64 bits and both factors are checked. An element of 1 MiB times
        // 4096 elements is 4294967296, which would wrap to 0 in 32 bits; here it exceeds the limit
        // and fails the stream. The separate test on elementSize catches a factor so large that
        // the 64-bit product itself could wrap.
        const uint64_t size = p.elementSize * (uint64_t)p.elementCount;
        if (p.elementSize > 0x7FFFFFFFu || size > 0x7FFFFFFFu)
            m_Failed = true;
        const uint8_t* data = Ok() ? ReadData(s, size, (p.flags & 1) != 0) : nullptr;
        TORVO_GFX_READY();
        d.UploadTexture2DArray(TextureID(p.texture), data, (size_t)size, (int32_t)p.elementSize, p.width,
                               p.height, (int32_t)p.elementCount, p.format, p.mipCount, p.flags);
        ReleaseTempData();
        break;
    }
    case kGfxCmd_CreateSparseTexture:
    {
        const SparseTexturePayload p = Read<SparseTexturePayload>(s, true);
        if (!m_TrustAddresses && p.result != nullptr)
            m_Refused = true;
        TORVO_GFX_READY();
        const uint64_t result =
            d.CreateSparseTexture(TextureID(p.texture), p.width, p.height, p.format, p.mipCount);
        // The result goes straight into client memory, so it must be written before Reply(). The
        // read position is published first as well, so both are in place once the client
        // continues.
        if (p.result != nullptr)
            *p.result = result;
        s.PublishRead();
        Reply();
        break;
    }
    case kGfxCmd_UploadSparseTextureTile:
    {
        const SparseTilePayload p = Read<SparseTilePayload>(s);
        // A tile without data is a valid command. The pointer then stays null, and the call below
        // passes size 0 to match, whatever dataSize said.
        const uint8_t* data =
            Ok() && p.hasData != 0 && p.dataSize != 0 ? ReadData(s, p.dataSize, false) : nullptr;
        TORVO_GFX_READY();
        d.UploadSparseTextureTile(TextureID(p.texture), p.tileX, p.tileY, p.mip, data,
                                  data != nullptr ? p.dataSize : 0);
        ReleaseTempData();
        break;
    }
    case kGfxCmd_CopyTexture:
    {
        const uint32_t source = Read<uint32_t>(s);
        const uint32_t destination = Read<uint32_t>(s);
        TORVO_GFX_READY();
        d.CopyTexture(TextureID(source), TextureID(destination));
        break;
    }
    case kGfxCmd_CopyTextureElement:
    {
        struct Payload
        {
            // Six words are used and two are padding, which makes the record 32 bytes. The padding
            // is part of what is read, so it has to stay.
            uint32_t source;
            int32_t element, mip;
            uint32_t destination;
            int32_t destinationElement, destinationMip, unused[2];
        };
        const Payload p = Read<Payload>(s);
        TORVO_GFX_READY();
        d.CopyTextureElement(TextureID(p.source), p.element, p.mip, TextureID(p.destination),
                             p.destinationElement, p.destinationMip);
        break;
    }
    case kGfxCmd_CopyTextureRegion:
    {
        const CopyRegionPayload p = Read<CopyRegionPayload>(s);
        TORVO_GFX_READY();
        d.CopyTextureRegion(TextureID(p.source), p.sourceElement, p.sourceMip, p.x, p.y, p.width, p.height,
                            TextureID(p.destination), p.destinationElement, p.destinationMip, p.destinationX,
                            p.destinationY);
        break;
    }
    case kGfxCmd_BeginFrame:
        d.BeginFrame();
        break;
    case kGfxCmd_EndFrame:
        d.EndFrame();
        break;
    case kGfxCmd_PresentFrame:
    {
        const PresentPayload p = Read<PresentPayload>(s);
        // The parameters follow the payload only if hasParams is set, and they are read before the
        // gate so that the position is right in either case.
        GfxPresentParams params;
        if (p.hasParams != 0)
            params = Read<GfxPresentParams>(s, true);
        TORVO_GFX_READY();
        if (p.hasParams != 0)
            d.PresentFrameWithParams(&params);
        else
            d.PresentFrame();
        // The read position is published before the semaphore is signaled, and the signal is sent
        // only when the client asked for it. An unconditional signal would leave a count behind
        // that a later wait would take for its own frame.
        s.PublishRead();
        if (p.signal != 0)
            m_PresentSemaphore.Signal();
        break;
    }
    case kGfxCmd_FlushCommands:
        d.FlushCommands();
        break;
    case kGfxCmd_FinishRendering:
        d.FinishRendering();
        // The reply is sent only after FinishRendering() has returned, so a client waiting for it
        // knows the device call is complete.
        s.PublishRead();
        Reply();
        break;
    case kGfxCmd_InsertCPUFence:
    {
        // Three steps in a fixed order: publish the read position, advance the counter with
        // release order, then signal. A waiter woken by the signal therefore finds the new counter
        // value, and loading it with acquire also shows it the work done before the fence.
        s.PublishRead();
        m_FenceCounter.store(NextCPUFence(m_FenceCounter.load(std::memory_order_relaxed)),
                             std::memory_order_release);
        m_FenceSemaphore.Signal();
        break;
    }
    case kGfxCmd_ImmediateVertex:
    case kGfxCmd_ImmediateNormal:
    case kGfxCmd_ImmediateTexCoordAll:
    {
        float v[3];
        // Three floats make 12 bytes. They are copied into a local array only after the gate,
        // because the block pointer may not be used when the read did not succeed.
        const void* p = ReadBlock(s, 12, false);
        TORVO_GFX_READY();
        std::memcpy(v, p, 12);
        if (id == kGfxCmd_ImmediateVertex)
            d.ImmediateVertex(v[0], v[1], v[2]);
        else if (id == kGfxCmd_ImmediateNormal)
            d.ImmediateNormal(v[0], v[1], v[2]);
        else
            d.ImmediateTexCoordAll(v[0], v[1], v[2]);
        break;
    }
    case kGfxCmd_ImmediateColor:
    {
        float v[4];
        const void* p = ReadBlock(s, 16, false);
        TORVO_GFX_READY();
        std::memcpy(v, p, 16);
        d.ImmediateColor(v[0], v[1], v[2], v[3]);
        break;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        struct Payload
        {
            int32_t unit;
            float x, y, z;
        };
        const Payload p = Read<Payload>(s);
        TORVO_GFX_READY();
        d.ImmediateTexCoord(p.unit, p.x, p.y, p.z);
        break;
    }
    case kGfxCmd_ImmediateBegin:
    {
        const ImmediateBeginPayload p = Read<ImmediateBeginPayload>(s);
        VertexChannelsLayout layout;
        // The layout is in the stream only when layoutFollows is set, and the device gets a null
        // pointer otherwise. The local variable has to outlive the call, so it is declared outside
        // the condition.
        if (p.layoutFollows != 0)
            layout = Read<VertexChannelsLayout>(s);
        TORVO_GFX_READY();
        d.ImmediateBegin(p.primitiveType, p.layoutFollows != 0 ? &layout : nullptr);
        break;
    }
    case kGfxCmd_ImmediateEnd:
        d.ImmediateEnd();
        break;
    case kGfxCmd_ReadbackImage:
    case kGfxCmd_CaptureScreenshot:
    {
        const ReadbackPayload p = Read<ReadbackPayload>(s, true);
        // Both commands write through pointers sent by the client, so without address trust they
        // are refused whatever the payload holds.
        if (!m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        const bool ok = id == kGfxCmd_ReadbackImage
                            ? d.ReadbackImage(p.x, p.y, p.width, p.height, p.destination)
                            : d.CaptureScreenshot(p.x, p.y, p.width, p.height, p.destination);
        // The outcome is stored as 1 or 0 before the reply, so the client can read it as soon as
        // it is released. A null result pointer means the outcome is dropped.
        if (p.result != nullptr)
            *p.result = ok ? 1 : 0;
        s.PublishRead();
        Reply();
        break;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        const GrabPayload p = Read<GrabPayload>(s, true);
        if (!m_TrustAddresses && (p.color != nullptr || p.depth != nullptr))
            m_Refused = true;
        TORVO_GFX_READY();
        d.GrabIntoRenderTexture(GetRealSurface(p.color), GetRealSurface(p.depth), p.x, p.y, p.width,
                                p.height);
        break;
    }
    case kGfxCmd_SetActiveContext:
    {
        const uint64_t handle = Read<uint64_t>(s, true);
        ClientRenderSurface* color = ReadAddress<ClientRenderSurface>(s);
        ClientRenderSurface* depth = ReadAddress<ClientRenderSurface>(s);
        TORVO_GFX_READY();
        d.SetActiveContext(reinterpret_cast<const void*>((uintptr_t)handle));
        // A new context brings new back buffers, so the client's two back buffer records are
        // pointed at them after the switch. Doing this before SetActiveContext() would store the
        // surfaces of the old context. The stores are finished before Reply(), so the client does
        // not continue with stale pointers.
        if (color != nullptr)
            color->realSurface.store(d.GetBackBufferColorSurface(), std::memory_order_release);
        if (depth != nullptr)
            depth->realSurface.store(d.GetBackBufferDepthSurface(), std::memory_order_release);
        s.PublishRead();
        Reply();
        break;
    }
    case kGfxCmd_ResetFrameStats:
        d.ResetFrameStats();
        break;
    case kGfxCmd_BeginFrameStats:
        d.BeginFrameStats();
        // The sleep time starts again from zero with the frame, so the value taken off in
        // EndFrameStats covers only waits since this command.
        s.SetReaderSleepTime(0.0);
        break;
    case kGfxCmd_EndFrameStats:
        d.EndFrameStats();
        // The render-thread time counts the worker's work, not its waits for commands.
        d.GetFrameStats().SubtractFrameTime((float)s.GetReaderSleepTime());
        break;
    case kGfxCmd_SaveStats:
        d.SaveStats();
        break;
    case kGfxCmd_RestoreStats:
        d.RestoreStats();
        break;
    case kGfxCmd_SynchronizeStats:
        // The lock covers only the copy into m_Stats, so a reader that takes the same mutex never
        // sees counters from two different frames mixed together.
        m_StatsMutex.Lock();
        m_Stats.CopyCountersFrom(d.GetFrameStats());
        m_StatsMutex.Unlock();
        break;
    case kGfxCmd_SetGlobalDepthBias:
    {
        const float bias = Read<float>(s);
        const float slope = Read<float>(s);
        TORVO_GFX_READY();
        d.SetGlobalDepthBias(bias, slope);
        break;
    }
    case kGfxCmd_Quit:
        m_Quit = true;
        // The real device goes back to no thread, so the thread that destroys it can take it.
        if (m_Thread != nullptr && m_OwnsDevice)
        {
            d.ReleaseThreadOwnership();
            m_OwnsDevice = false;
        }
        s.PublishRead();
        Reply();
        break;
    case kGfxCmd_CreateIndexBuffer:
    case kGfxCmd_CreateVertexBuffer:
    {
        GfxBuffer* r = ReadAddress<GfxBuffer>(s);
        TORVO_GFX_READY();
        // Without threaded fields there is nowhere to keep the real buffer, so none is created.
        // The casts in the conditional are needed because the two create calls return different
        // pointer types, and both branches must agree on GfxBuffer.
        if (ThreadedBufferFields* fields = GetThreadedFields(r))
            fields->realBuffer.store(id == kGfxCmd_CreateIndexBuffer
                                         ? static_cast<GfxBuffer*>(d.CreateIndexBuffer())
                                         : static_cast<GfxBuffer*>(d.CreateVertexBuffer()),
                                     std::memory_order_release);
        break;
    }
    case kGfxCmd_DeleteBuffer:
    {
        GfxBuffer* r = ReadAddress<GfxBuffer>(s);
        TORVO_GFX_READY();
        if (r == nullptr)
            break;
        // The real buffer is looked up through the client's record, so it must be deleted before
        // the record is destroyed. A record that never got a real buffer is still destroyed.
        if (GfxBuffer* real = GetRealBuffer(r))
            d.DeleteBuffer(real);
        DestroyThreadedBuffer(r);
        break;
    }
    case kGfxCmd_UpdateBuffer:
    {
        const UpdateBufferPayload p = Read<UpdateBufferPayload>(s, true);
        if (!m_TrustAddresses && p.buffer != nullptr)
            m_Refused = true;
        const uint8_t* data = Ok() && p.hasData != 0 ? ReadData(s, p.size, (p.flags & 1) != 0) : nullptr;
        TORVO_GFX_READY();
        d.UpdateBuffer(GetRealBuffer(p.buffer), p.usage, p.mode, (size_t)p.size, data, p.flags);
        break;
    }
    case kGfxCmd_BufferWrite:
    {
        const BufferWritePayload p = Read<BufferWritePayload>(s, true);
        if (!m_TrustAddresses && p.buffer != nullptr)
            m_Refused = true;
        // The bytes are read before the real buffer is looked up or the range is checked, so a
        // write that is then dropped still leaves the stream at the next command.
        const uint8_t* data = Ok() ? ReadData(s, p.size, false) : nullptr;
        TORVO_GFX_READY();
        GfxBuffer* real = GetRealBuffer(p.buffer);
        if (real == nullptr)
            break;
        const uint64_t capacity = real->GetBufferSize();
        // With a capacity of 256, an offset of 200 and a size of 100 end at 300, so the write is
        // logged and dropped while the stream goes on. The separate tests of offset and size catch
        // huge values whose sum would wrap round to a small number. An end of exactly 256 is
        // allowed.
        if (p.offset + p.size > capacity || p.offset > capacity || p.size > capacity)
        {
            ReportLogEntry("Illegal offset/size in BeginBufferWrite()", __LINE__, kLogModeError);
            break;
        }
        // A null target means the device did not open the write; nothing is copied then, and
        // EndBufferWrite() is not called for a write that never began.
        if (void* target = d.BeginBufferWrite(real, (size_t)p.offset, (size_t)p.size))
        {
            std::memcpy(target, data, (size_t)p.size);
            d.EndBufferWrite(real, (size_t)p.size);
        }
        break;
    }
    case kGfxCmd_DrawBuffers:
    {
        const DrawBuffersPayload p = Read<DrawBuffersPayload>(s, true);
        if (!Ok())
            break;
        // Negative counts are caught before either is multiplied into a block size. They fail the
        // stream, whereas a stream count that is merely too large is refused further down, once
        // its data has been read.
        if (p.streamCount < 0 || p.rangeCount < 0)
        {
            m_Failed = true;
            break;
        }
        // A stream record takes 16 bytes, so three streams read 48, followed by the draw ranges.
        // Both blocks are read before the limit on streams is checked, which puts the read
        // position past the command even if the draw is refused.
        const void* streams = ReadBlock(s, (int64_t)p.streamCount * 16, true);
        const void* ranges = ReadBlock(s, (int64_t)p.rangeCount * (int64_t)sizeof(DrawRange), false);
        if (!Ok())
            break;
        if (p.streamCount > kMaxDrawStreams)
        {
            Refuse(id, s);
            break;
        }
        // The arrays here and below have room for kMaxDrawStreams entries, so the check above has
        // to stay in front of both loops.
        StreamRecord records[kMaxDrawStreams];
        for (int32_t i = 0; i < p.streamCount; ++i)
        {
            std::memcpy(&records[i], static_cast<const uint8_t*>(streams) + i * 16, 16);
            if (!m_TrustAddresses && records[i].buffer != nullptr)
                m_Refused = true;
        }
        if (!m_TrustAddresses && (p.indexBuffer != nullptr || p.declaration != nullptr))
            m_Refused = true;
        TORVO_GFX_READY();
        VertexStreamSource real[kMaxDrawStreams];
        for (int32_t i = 0; i < p.streamCount; ++i)
        {
            real[i].buffer = GetRealVertexBuffer(records[i].buffer);
            real[i].stride = records[i].stride;
            real[i].offset = records[i].offset;
        }
        d.DrawBuffers(GetRealIndexBuffer(p.indexBuffer), real, p.streamCount,
                      static_cast<const DrawRange*>(ranges), p.rangeCount,
                      ResolveVertexDeclaration(d, p.declaration), p.channels);
        break;
    }
    case kGfxCmd_DynVBOReleaseChunk:
    {
        const DynVBOReleasePayload p = Read<DynVBOReleasePayload>(s, true);
        // The size is computed in 64 bits, since 65536 vertices of 65536 bytes would already wrap
        // to 0 in 32. The index limit is half as large because an index takes two bytes:
        // 0x3FFFFFF0 indices are 0x7FFFFFE0 bytes, still below the vertex limit.
        const uint64_t vertexBytes = (uint64_t)p.vertexCount * p.stride;
        if (vertexBytes > 0x7FFFFFF0u || p.indexCount > 0x3FFFFFF0u)
            m_Failed = true;
        if (!Ok())
            break;
        // A chunk of the real buffer under the identity the client gave; on a lost device, or when the real
        // buffer refuses, the bytes are read and dropped so the stream stays in step.
        DynamicVBOChunk chunk = p.chunk;
        DynamicVBO* vbo = d.IsValidState() ? d.GetDynamicVBO() : nullptr;
        const bool usable =
            vbo != nullptr && vbo->GetChunk(p.stride, p.vertexCount, p.indexCount, p.topology, &chunk);
        // The chunk began as a copy of the client's, so its pointers could name memory that is not
        // the real buffer's. Clearing them makes the null tests below skip the copies.
        if (!usable)
            chunk.vertices = chunk.indices = nullptr;
        // The order of the conditions does the work: the read comes before the test of the target
        // pointer, so the bytes are consumed even when they have nowhere to go. The vertices must
        // also be copied out before the indices are read, because both pass through m_TempData.
        if (p.vertexCount != 0 && ReadChunkedData(s, vertexBytes) && chunk.vertices != nullptr)
            std::memcpy(chunk.vertices, m_TempData.data(), (size_t)vertexBytes);
        if (p.indexCount != 0 && ReadChunkedData(s, (uint64_t)p.indexCount * 2) && chunk.indices != nullptr)
            std::memcpy(chunk.indices, m_TempData.data(), (size_t)p.indexCount * 2);
        if (usable && Ok())
            vbo->ReleaseChunk(chunk, p.vertexCount, p.indexCount);
        break;
    }
    case kGfxCmd_DynVBODrawChunk:
    {
        const DynVBODrawPayload p = Read<DynVBODrawPayload>(s, true);
        if (!Ok())
            break;
        // Each range is five 32-bit words, 20 bytes, so range 2 starts at byte 40. The loop below
        // takes words 1 to 4 and leaves word 0 aside.
        const void* rangeBytes = ReadBlock(s, (int64_t)p.rangeCount * 20, false);
        if (!m_TrustAddresses && p.declaration != nullptr)
            m_Refused = true;
        TORVO_GFX_READY();
        DynamicVBO* vbo = d.IsValidState() ? d.GetDynamicVBO() : nullptr;
        if (vbo == nullptr)
            break;
        std::vector<DrawRange> ranges(p.rangeCount);
        for (uint32_t i = 0; i < p.rangeCount; ++i)
        {
            uint32_t r[5];
            std::memcpy(r, static_cast<const uint8_t*>(rangeBytes) + i * 20, sizeof(r));
            ranges[i].firstVertex = r[1];
            ranges[i].vertexCount = r[2];
            ranges[i].firstByte = r[3];
            ranges[i].indexCount = r[4];
        }
        ShaderChannelsRecord channels;
        // Two masks travel with the draw. The requested one goes into the channels record, while
        // channelMask is passed as an argument of its own, so they must not be exchanged.
        channels.channelMask = p.requestedMask;
        vbo->DrawChunk(p.chunk, p.params, channels, p.channelMask, ResolveVertexDeclaration(d, p.declaration),
                       p.rangeCount != 0 ? ranges.data() : nullptr, (int32_t)p.rangeCount);
        break;
    }
    case kGfxCmd_DisplayListCall:
        HandleDisplayListCall(s);
        break;
    case kGfxCmd_DisplayListEnd:
        HandleDisplayListEnd();
        break;
    case kGfxCmd_AllocRenderSurface:
    {
        ClientRenderSurface* r = ReadAddress<ClientRenderSurface>(s);
        const uint32_t color = Read<uint32_t>(s);
        TORVO_GFX_READY();
        // As with SetBackfaceMode, only the low byte of the word decides, here between a color and
        // a depth surface. The new surface is stored in the client's record, where
        // GetRealSurface() finds it for later commands.
        if (r != nullptr)
            r->realSurface.store(d.AllocRenderSurface((color & 0xFF) != 0), std::memory_order_release);
        break;
    }
    case kGfxCmd_DeallocRenderSurface:
    {
        ClientRenderSurface* r = ReadAddress<ClientRenderSurface>(s);
        TORVO_GFX_READY();
        if (r == nullptr)
            break;
        // The real surface is reached through the record, so it is given back to the device before
        // the record is deleted. Later commands in the stream must not mention this record.
        if (RenderSurface* real = GetRealSurface(r))
            d.DeallocRenderSurface(real);
        delete r;
        break;
    }
    case kGfxCmd_AcquireThreadOwnership:
        // The device is taken before m_OwnsDevice is set, and the client hears back only when both
        // are done. Quit uses the flag to decide whether it still has to release the device.
        d.AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership();
        m_OwnsDevice = true;
        s.PublishRead();
        Reply();
        break;
    case kGfxCmd_ReleaseThreadOwnership:
        d.ReleaseThreadOwnership();
        m_OwnsDevice = false;
        s.PublishRead();
        Reply();
        break;
    case kGfxCmd_CallPluginEventFunc:
    {
        const uint64_t callback = Read<uint64_t>(s, true);
        const int32_t event = Read<int32_t>(s);
        // The payload is a function that the worker would call, so the command is refused without
        // address trust, whatever the address is.
        if (!m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        d.CallPluginEventFunc(reinterpret_cast<void (*)(int32_t)>((uintptr_t)callback), event);
        break;
    }
    case kGfxCmd_SetComputeBufferData:
    {
        const uint32_t buffer = Read<uint32_t>(s);
        const uint64_t size = Read<uint64_t>(s, true);
        if (size > 0x7FFFFFF0u)
            m_Failed = true;
        if (!Ok())
            break;
        // ReadChunkedData() leaves the bytes in m_TempData, where the next line picks them up.
        // Another chunked read in between would replace them.
        if (!ReadChunkedData(s, size))
            break;
        d.SetComputeBufferData(ComputeBufferID(buffer), m_TempData.data(), (size_t)size);
        break;
    }
    case kGfxCmd_GetComputeBufferData:
    {
        const uint32_t buffer = Read<uint32_t>(s);
        const uint64_t size = Read<uint64_t>(s, true);
        void* destination = ReadAddress<void>(s);
        // The device writes into the client's memory here, so the command needs address trust. The
        // reply follows the call, because the client cannot use the destination before it is
        // filled.
        if (!m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        d.GetComputeBufferData(ComputeBufferID(buffer), destination, (size_t)size);
        s.PublishRead();
        Reply();
        break;
    }
    case kGfxCmd_SetComputeBufferCounterValue:
    case kGfxCmd_SetRandomWriteTargetTexture:
    case kGfxCmd_SetRandomWriteTargetBuffer:
    case kGfxCmd_ConfigureAsyncUpload:
    case kGfxCmd_SendStereoDeviceEvent:
    {
        // Five commands with two words each. The meaning of the words depends on the command: a is
        // a compute buffer for the counter value, but a target index for the random write
        // commands, where b names the texture or buffer.
        const int32_t a = Read<int32_t>(s);
        const int32_t b = Read<int32_t>(s);
        TORVO_GFX_READY();
        if (id == kGfxCmd_SetComputeBufferCounterValue)
            d.SetComputeBufferCounterValue(ComputeBufferID((uint32_t)a), (uint32_t)b);
        else if (id == kGfxCmd_SetRandomWriteTargetTexture)
            d.SetRandomWriteTargetTexture(a, TextureID((uint32_t)b));
        else if (id == kGfxCmd_SetRandomWriteTargetBuffer)
            d.SetRandomWriteTargetBuffer(a, ComputeBufferID((uint32_t)b));
        else if (id == kGfxCmd_ConfigureAsyncUpload)
            d.ConfigureAsyncUpload(a, b);
        else
            d.SendStereoDeviceEvent(a, b);
        break;
    }
    case kGfxCmd_CopyComputeBufferCount:
    case kGfxCmd_DrawNullGeometry:
    case kGfxCmd_DrawNullGeometryIndirect:
    {
        const int32_t a = Read<int32_t>(s);
        const int32_t b = Read<int32_t>(s);
        const int32_t c = Read<int32_t>(s);
        TORVO_GFX_READY();
        if (id == kGfxCmd_CopyComputeBufferCount)
            d.CopyComputeBufferCount(ComputeBufferID((uint32_t)a), ComputeBufferID((uint32_t)b), (uint32_t)c);
        else if (id == kGfxCmd_DrawNullGeometry)
            d.DrawNullGeometry(a, b, c);
        else
            d.DrawNullGeometryIndirect(a, ComputeBufferID((uint32_t)b), (uint32_t)c);
        break;
    }
    case kGfxCmd_ClearRandomWriteTargets:
        d.ClearRandomWriteTargets();
        break;
    case kGfxCmd_CreateComputeProgram:
    {
        ComputeProgramRecord* r = ReadAddress<ComputeProgramRecord>(s);
        const uint64_t size = Read<uint64_t>(s, true);
        if (size > 0x7FFFFFF0u)
            m_Failed = true;
        // Only m_Failed ends the command here, not a refusal. The program bytes still lie in the
        // stream after a refused record address, and they are read below before the gate turns the
        // command away.
        if (m_Failed)
            break;
        if (!ReadChunkedData(s, size))
            break;
        TORVO_GFX_READY();
        if (r != nullptr)
            r->realProgram.store(d.CreateComputeProgram(m_TempData.data(), (size_t)size).object,
                                 std::memory_order_release);
        break;
    }
    case kGfxCmd_DestroyComputeProgram:
    case kGfxCmd_DestroyComputeProgramResources:
    {
        ComputeProgramRecord* r = ReadAddress<ComputeProgramRecord>(s);
        TORVO_GFX_READY();
        if (r == nullptr)
            break;
        ComputeProgramHandle handle;
        // The handle is loaded before the branch, since the destroy branch deletes the record it
        // comes from. The resources variant keeps the record, so the program can still be named by
        // later commands.
        handle.object = r->realProgram.load(std::memory_order_acquire);
        if (id == kGfxCmd_DestroyComputeProgram)
        {
            d.DestroyComputeProgram(handle);
            delete r;
        }
        else
            d.DestroyComputeProgramResources(handle.object);
        break;
    }
    case kGfxCmd_ResolveComputeProgramResources:
    {
        const ComputeResolvePayload p = Read<ComputeResolvePayload>(s, true);
        if (!m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        ComputeProgramHandle handle;
        if (p.record != nullptr)
            handle.object =
                static_cast<ComputeProgramRecord*>(p.record)->realProgram.load(std::memory_order_acquire);
        // A missing record gives a default handle, and the call is made all the same. The
        // description, buffers and parameters are client memory, which is why the client has to
        // wait for the reply before it reuses them.
        d.ResolveComputeProgramResources(handle, p.description, p.constantBuffers, p.parameters,
                                         p.preResolved != 0);
        s.PublishRead();
        Reply();
        break;
    }
    case kGfxCmd_CreateComputeConstantBuffers:
    case kGfxCmd_DestroyComputeConstantBuffers:
    {
        const int32_t count = Read<int32_t>(s);
        if (count < 0)
            m_Failed = true;
        std::vector<ComputeConstantBufferRecord*> records;
        for (int32_t i = 0; i < count && Ok(); ++i)
            records.push_back(ReadAddress<ComputeConstantBufferRecord>(s));
        if (!Ok())
            break;
        // The limit protects the fixed arrays declared below, so it must be checked before they
        // are filled. A count equal to kMaxComputeListEntries still fits.
        if (count > kMaxComputeListEntries)
        {
            Refuse(id, s);
            break;
        }
        uint32_t sizes[kMaxComputeListEntries] = {};
        void* handles[kMaxComputeListEntries] = {};
        if (id == kGfxCmd_CreateComputeConstantBuffers)
        {
            // A null record keeps its place with size 0 instead of being skipped, so that
            // handles[i] still belongs to records[i] when the results are stored.
            for (int32_t i = 0; i < count; ++i)
                sizes[i] = records[(size_t)i] != nullptr ? records[(size_t)i]->size : 0;
            d.CreateComputeConstantBuffers(count, sizes, handles);
            for (int32_t i = 0; i < count; ++i)
                if (records[(size_t)i] != nullptr)
                    records[(size_t)i]->realBuffer.store(handles[i], std::memory_order_release);
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
            {
                if (records[(size_t)i] == nullptr)
                    continue;
                // The real handle is saved before its record is deleted. The device then destroys
                // all handles in one call, where the place of a null record holds a null handle.
                handles[i] = records[(size_t)i]->realBuffer.load(std::memory_order_acquire);
                delete records[(size_t)i];
            }
            d.DestroyComputeConstantBuffers(count, handles);
        }
        break;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        const uint32_t buffer = Read<uint32_t>(s);
        const uint64_t count = Read<uint64_t>(s, true);
        const uint64_t stride = Read<uint64_t>(s, true);
        const uint32_t flags = Read<uint32_t>(s);
        TORVO_GFX_READY();
        d.CreateComputeBuffer(ComputeBufferID(buffer), (int32_t)count, (int32_t)stride, flags);
        break;
    }
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        const int32_t count = Read<int32_t>(s);
        const uint32_t dirtyMask = Read<uint32_t>(s);
        if (count < 0)
            m_Failed = true;
        struct Entry
        {
            ComputeConstantBufferRecord* record;
            int32_t size, bindPoint, unused;
        };
        std::vector<Entry> entries;
        for (int32_t i = 0; i < count && Ok(); ++i)
        {
            Entry e;
            e.record = ReadAddress<ComputeConstantBufferRecord>(s);
            e.size = Read<int32_t>(s);
            e.bindPoint = Read<int32_t>(s);
            e.unused = Read<int32_t>(s);
            entries.push_back(e);
        }
        const uint64_t size = Read<uint64_t>(s, true);
        if (size > 0x7FFFFFF0u)
            m_Failed = true;
        if (!Ok() && !m_Refused)
            break;
        if (!ReadChunkedData(s, size))
            break;
        if (count > kMaxComputeListEntries)
        {
            Refuse(id, s);
            break;
        }
        TORVO_GFX_READY();
        void* handles[kMaxComputeListEntries] = {};
        int32_t sizes[kMaxComputeListEntries] = {};
        int32_t binds[kMaxComputeListEntries] = {};
        for (int32_t i = 0; i < count; ++i)
        {
            const Entry& e = entries[(size_t)i];
            // The entries are split into three parallel arrays because that is the form the device
            // call takes. Index i means the same buffer in each, and a missing record leaves a
            // null handle with its size and bind point intact.
            handles[i] = e.record != nullptr ? e.record->realBuffer.load(std::memory_order_acquire) : nullptr;
            sizes[i] = e.size;
            binds[i] = e.bindPoint;
        }
        // Despite the name of the command, the values go to SetComputeUniformData(). The data of
        // all buffers arrives as one block in m_TempData, with the sizes array beside it and
        // dirtyMask passed on as read.
        d.SetComputeUniformData(count, handles, dirtyMask, m_TempData.data(), sizes, binds);
        break;
    }
    case kGfxCmd_UpdateComputeResources:
    {
        // Four counted lists: textures (three words), samplers (one word), buffers (two words and a
        // 64-bit value), targets (four words and a 64-bit value).
        const int32_t entryWords[4] = {3, 1, 4, 6};
        std::vector<uint8_t> lists[4];
        int32_t counts[4] = {};
        bool tooMany = false;
        for (int32_t list = 0; list < 4 && Ok(); ++list)
        {
            counts[list] = Read<int32_t>(s);
            if (counts[list] < 0)
            {
                m_Failed = true;
                break;
            }
            // The excess is only remembered here, and the command is refused after the loop.
            // Refusing at once would leave the remaining lists unread.
            tooMany = tooMany || counts[list] > kMaxComputeListEntries;
            // Words are four bytes, so two targets take 2 * 6 * 4 = 48 bytes and five samplers
            // take 5 * 1 * 4 = 20.
            const int64_t bytes = (int64_t)counts[list] * entryWords[list] * 4;
            const void* block = ReadBlock(s, bytes, false);
            if (block != nullptr)
                lists[list].assign(static_cast<const uint8_t*>(block),
                                   static_cast<const uint8_t*>(block) + bytes);
        }
        if (!Ok())
            break;
        if (tooMany)
        {
            Refuse(id, s);
            break;
        }
        // The first three lists go to UpdateComputeConstantBuffers() and the fourth to
        // UpdateComputeResources(), whatever the method names suggest. The counts are numbers of
        // entries and not of bytes.
        d.UpdateComputeConstantBuffers(lists[0].data(), counts[0], lists[1].data(), counts[1],
                                       lists[2].data(), counts[2]);
        d.UpdateComputeResources(lists[3].data(), counts[3]);
        break;
    }
    case kGfxCmd_DispatchComputeProgram:
    case kGfxCmd_DispatchComputeProgramIndirect:
    {
        ComputeProgramRecord* r = ReadAddress<ComputeProgramRecord>(s);
        const uint32_t a = Read<uint32_t>(s);
        const uint32_t b = Read<uint32_t>(s);
        // The third word exists only in the direct form. The indirect form sends two, the argument
        // buffer and a value for it, so reading a third there would eat the start of the next
        // command.
        const uint32_t c = id == kGfxCmd_DispatchComputeProgram ? Read<uint32_t>(s) : 0;
        TORVO_GFX_READY();
        ComputeProgramHandle handle;
        if (r != nullptr)
            handle.object = r->realProgram.load(std::memory_order_acquire);
        if (id == kGfxCmd_DispatchComputeProgram)
            d.DispatchComputeProgram(handle, a, b, c);
        else
            d.DispatchComputeProgramIndirect(handle, ComputeBufferID(a), b);
        break;
    }
    case kGfxCmd_CreateGpuProgram:
        // Nothing is read from the stream: the command is just the cue to handle waiting requests,
        // first with true and then with false.
        ProcessGpuProgramRequests(true);
        ProcessGpuProgramRequests(false);
        break;
    case kGfxCmd_SetTextureName:
    {
        const uint32_t texture = Read<uint32_t>(s);
        const uint32_t length = Read<uint32_t>(s);
        const char* name = static_cast<const char*>(ReadBlock(s, length, false));
        TORVO_GFX_READY();
        // The length counts the closing zero, so the name "Rock" arrives with length 5 and a zero
        // at index 4. The device gets a plain C string without a length, which makes that zero
        // essential. Length 0 is tested first, because length - 1 would otherwise wrap round.
        if (length == 0 || name[length - 1] != '\0')
        {
            Refuse(id, s);
            break;
        }
        d.SetTextureName(TextureID(texture), name);
        break;
    }
    case kGfxCmd_SetRenderSurfaceName:
    case kGfxCmd_SetBufferName:
    case kGfxCmd_SetGpuProgramName:
    {
        const NamePayload p = Read<NamePayload>(s, true);
        if (!m_TrustAddresses && p.object != nullptr)
            m_Refused = true;
        const char* name = Ok() ? static_cast<const char*>(ReadBlock(s, p.length, false)) : nullptr;
        TORVO_GFX_READY();
        if (p.length == 0 || name[p.length - 1] != '\0')
        {
            Refuse(id, s);
            break;
        }
        // The surface and buffer names go to the real objects behind the client's records. A
        // GpuProgram address is passed as it is, since that command carries no client record to
        // translate.
        if (id == kGfxCmd_SetRenderSurfaceName)
            d.SetRenderSurfaceName(GetRealSurface(static_cast<RenderSurface*>(p.object)), name);
        else if (id == kGfxCmd_SetBufferName)
            d.SetBufferName(GetRealBuffer(static_cast<GfxBuffer*>(p.object)), name);
        else
            d.SetGpuProgramName(static_cast<GpuProgram*>(p.object), name);
        break;
    }
    case kGfxCmd_WaitOnAsyncUpload:
    {
        // The fields come in the order remembered, the two pointers, slice, which differs from the
        // argument order of the call below. Read them in stream order and do not regroup them.
        const int32_t remembered = Read<int32_t>(s);
        struct Payload
        {
            const std::atomic<int32_t>* counter;
            uint8_t* result;
        };
        const Payload p = Read<Payload>(s, true);
        const int32_t slice = Read<int32_t>(s);
        if (!m_TrustAddresses)
            m_Refused = true;
        TORVO_GFX_READY();
        const bool done = d.WaitOnAsyncUpload(p.counter, remembered, slice);
        if (p.result != nullptr)
            *p.result = done ? 1 : 0;
        s.PublishRead();
        Reply();
        break;
    }
    default:
        // An unknown id has a payload of unknown length, so no case can step over it. The last
        // command is reported along with it, since that is the natural place to look for a handler
        // that read too much or too little.
        ReportUnhandledCommand(GetLastCommand(), id, s);
        break;
    }
#undef TORVO_GFX_READY
    // Cases that leave by break arrive here, and the read position is published once more even if
    // the case did so before replying. A failed stream is not published, because its position can
    // no longer be matched to the start of a command.
    if (!m_Failed)
        s.PublishRead();
}

// Ends the real job behind a client index. Handles that share their low 24 bits mean the same
// entry, as in ScheduleGeometryJobs. An index that is not in the table is ignored, so ending a job
// twice does nothing the second time.
void GfxDeviceWorker::EndClientGeometryJob(uint32_t clientIndex)
{
    auto it = m_GeometryJobFences.find(clientIndex & 0xFFFFFFu);
    if (it == m_GeometryJobFences.end())
        return;
    // The fence is copied out before the entry is erased, because erasing makes the iterator
    // invalid.
    const uint32_t fence = it->second;
    m_GeometryJobFences.erase(it);
    if (m_RealDevice != nullptr)
        m_RealDevice->EndGeometryJob(fence);
}

void GfxDeviceWorker::EndAllClientGeometryJobs()
{
    // The table is emptied together with the jobs, so a later EndClientGeometryJob() for one of
    // these indices finds nothing and does not end a finished fence again.
    m_GeometryJobFences.clear();
    if (m_RealDevice != nullptr)
        m_RealDevice->EndAllGeometryJobs();
}
