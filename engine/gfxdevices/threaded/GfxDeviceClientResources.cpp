// GfxDeviceClient: buffers, skin pose buffers, textures, render surfaces and targets, compute, names,
// frames and presents, fences, thread ownership, context switches and display-list recording.
#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/threaded/CommandPayloads.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"

using namespace gfxthreaded;

// ---------------------------------------------------------------------------------------------------
// Buffers

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    // The wrapper is handed back at once in both modes. When the creation is recorded, realBuffer
    // is not filled on this path, so code that needs the real buffer must go through the stream
    // and let the render thread look it up in order.
    ThreadedIndexBuffer* buffer = new ThreadedIndexBuffer();
    RegisterBuffer(buffer);
    if (RecordsS())
    {
        // Marks the recording as one that cannot be repeated: replaying a creation would make the
        // object again for the same wrapper. The operations still run once when EndRecording plays
        // the list, which then reports false. Outside a recording the flag lands in context 0,
        // which EndRecording does not read.
        Discard();
        Command(kGfxCmd_CreateIndexBuffer);
        // The stream carries a bare address, so the type it is taken from matters. It is written
        // as a GfxBuffer pointer, the same type UpdateBuffer and DeleteBuffer put in the stream
        // for this object.
        WriteAddress(static_cast<GfxBuffer*>(buffer));
        Publish();
    }
    else
        buffer->realBuffer.store(m_RealDevice->CreateIndexBuffer(), std::memory_order_release);
    return buffer;
}

// Works as CreateIndexBuffer does: the wrapper is registered and returned at once, and the real
// buffer is stored in it either here or when the command is replayed.
VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* buffer = new ThreadedVertexBuffer();
    RegisterBuffer(buffer);
    if (RecordsS())
    {
        Discard();
        Command(kGfxCmd_CreateVertexBuffer);
        WriteAddress(static_cast<GfxBuffer*>(buffer));
        Publish();
    }
    else
        buffer->realBuffer.store(m_RealDevice->CreateVertexBuffer(), std::memory_order_release);
    return buffer;
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size,
                                   const void* data, uint32_t flags)
{
    ThreadedBufferFields* fields = GetThreadedFields(buffer);
    if (fields == nullptr)
        return;
    // The wrapper's fields change now, on the calling thread, even if the real update is replayed
    // later. The main thread therefore sees the new size at once, and BeginBufferWrite relies on
    // it for a whole-buffer write.
    fields->usage = usage;
    fields->mode = mode;
    fields->size = size;
    buffer->SetBufferSize(size);
    buffer->SetUsage(usage);
    if (RecordsS())
    {
        Command(kGfxCmd_UpdateBuffer);
        // The last word says whether data follows. The reader needs it because a null pointer
        // (size the buffer, fill it later) sends no data block at all, although size can still be
        // non-zero.
        UpdateBufferPayload p{buffer, usage, mode, (uint64_t)size, flags, data != nullptr ? 1u : 0u};
        Write(p, true);
        // Bit 0 of flags selects the keep form, in which the address travels and not the bytes;
        // the caller's memory must then stay valid until the render thread has read it. Without
        // the bit the bytes themselves are sent.
        if (data != nullptr)
            WriteBufferData(data, size, (flags & 1) != 0);
        else
            Publish();
    }
    else
        m_RealDevice->UpdateBuffer(GetRealBuffer(buffer), usage, mode, size, data, flags);
}

// In direct mode this is the real device's own write pointer. When recording it is a temporary
// block of the client, whose contents EndBufferWrite sends through the stream, so each Begin needs
// its End for the data to arrive and the block to be freed.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBufferFields* fields = GetThreadedFields(buffer);
    if (fields == nullptr)
        return nullptr;
    if (!RecordsS())
        return m_RealDevice->BeginBufferWrite(GetRealBuffer(buffer), offset, size);
    // Zero offset with zero size asks for the whole buffer, as sized by the last UpdateBuffer.
    // After an UpdateBuffer of 4096 bytes, a call with 0 and 0 gives a block of 4096 bytes.
    if (offset == 0 && size == 0)
        size = (size_t)fields->size;
    // An empty request still allocates one byte, because EndBufferWrite takes a null writeBlock to
    // mean that no recorded write is open. The offset and size are kept beside the block until
    // then.
    fields->writeBlock = static_cast<uint8_t*>(TORVO_MALLOC_ALIGNED(kMemGfxThread, size > 0 ? size : 1, 32));
    fields->writeOffset = offset;
    fields->writeSize = size;
    return fields->writeBlock;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBufferFields* fields = GetThreadedFields(buffer);
    if (fields == nullptr)
        return;
    // The block, not the current mode, tells which kind of write was begun. With no block the
    // write either went to the real device, which must be told that it ended, or was never opened
    // while recording, in which case there is nothing to do.
    if (fields->writeBlock == nullptr)
    {
        if (!RecordsS())
            m_RealDevice->EndBufferWrite(GetRealBuffer(buffer), bytesWritten);
        return;
    }
    // Ending with zero bytes cancels the write: nothing is recorded and the block is just freed
    // below.
    if (bytesWritten != 0)
    {
        Command(kGfxCmd_BufferWrite);
        BufferWritePayload p{buffer, fields->writeOffset, (uint64_t)bytesWritten};
        Write(p, true);
        // The keep form must stay off here, since the block is freed right after this call and an
        // address in the stream would point at released memory when the render thread came to it.
        WriteBufferData(fields->writeBlock, bytesWritten, false);
    }
    TORVO_FREE(kMemGfxThread, fields->writeBlock);
    // Clearing the block closes the write; a second EndBufferWrite would otherwise send and free
    // it again.
    fields->writeBlock = nullptr;
    fields->writeOffset = 0;
    fields->writeSize = 0;
}

// Drops the wrapper from the register first, then deletes the real buffer and the wrapper. The
// caller must not use the pointer after this call in either mode.
void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    if (RecordsS())
    {
        // On the recorded path the wrapper is left alive here, because commands already in the
        // stream still name it by address and have yet to be replayed.
        Discard();
        Command(kGfxCmd_DeleteBuffer);
        WriteAddress(buffer);
        Publish();
        return;
    }
    // The real buffer has to be fetched before the wrapper that holds it is destroyed. A wrapper
    // without a real buffer just loses the wrapper.
    if (GfxBuffer* real = GetRealBuffer(buffer))
        m_RealDevice->DeleteBuffer(real);
    DestroyThreadedBuffer(buffer);
}

// Answered from the shared cache with no command in the stream, in both modes. Declarations the
// cache still has pending are flushed by EndFrame.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return ThreadedVertexDeclarationCache::Get()->GetVertexDeclaration(layout);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* buffer = new ThreadedGPUSkinPoseBuffer();
    // Skin pose buffers use the T switch where index and vertex buffers use S. With a render
    // thread, creation, update, skinning and deletion are thus recorded even while the main thread
    // owns the real device, and they stay in order among themselves.
    if (RecordsT())
    {
        Discard();
        Command(kGfxCmd_CreateGPUSkinPoseBuffer);
        WriteAddress(buffer);
        Publish();
    }
    else
        buffer->realPoseBuffer.store(m_RealDevice->CreateGPUSkinPoseBuffer(), std::memory_order_release);
    return buffer;
}

// Null is ignored. When recorded, the wrapper outlives this call so that earlier updates and
// skinning commands in the stream can still reach it; in direct mode the real buffer goes first,
// then the wrapper.
void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer)
{
    ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (poses == nullptr)
        return;
    if (RecordsT())
    {
        Discard();
        Command(kGfxCmd_DeleteGPUSkinPoseBuffer);
        WriteAddress(poses);
        Publish();
        return;
    }
    if (GPUSkinPoseBuffer* real = poses->realPoseBuffer.load(std::memory_order_acquire))
        m_RealDevice->DeleteGPUSkinPoseBuffer(real);
    delete poses;
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones,
                                           int32_t boneCount)
{
    ThreadedGPUSkinPoseBuffer* poses = static_cast<ThreadedGPUSkinPoseBuffer*>(buffer);
    if (poses == nullptr)
        return;
    poses->boneCount = boneCount;
    if (RecordsT())
    {
        Command(kGfxCmd_UpdateSkinPoseBuffer);
        WriteAddress(poses);
        Write<int32_t>(boneCount);
        // 64 bytes is one 4x4 matrix of floats, so 30 bones send 1920 bytes. The widening to 64
        // bits comes before the multiplication. The matrices are sent by value, so the caller may
        // reuse its array after the call.
        WriteBufferData(bones, (uint64_t)boneCount * 64u, false);
    }
    else
        m_RealDevice->UpdateSkinPoseBuffer(poses->realPoseBuffer.load(std::memory_order_acquire), bones,
                                           boneCount);
}

// Recorded, the payload carries the client's wrappers unchanged, since their real buffers may not
// exist yet at this point. In direct mode each wrapper is exchanged for its real buffer before the
// call.
void GfxDeviceClient::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skin,
                                GPUSkinPoseBuffer* poses, VertexBuffer* destination, int32_t vertexCount,
                                int32_t bonesPerVertex, uint32_t channelFlags, bool lastInBatch)
{
    ThreadedGPUSkinPoseBuffer* threadedPoses = static_cast<ThreadedGPUSkinPoseBuffer*>(poses);
    if (RecordsT())
    {
        Command(kGfxCmd_SkinOnGPU);
        // Zeroed first so that whatever the assignments below leave out, padding included, does
        // not carry stray stack bytes into the stream.
        SkinPayload p{};
        p.source = source;
        p.skin = skin;
        p.poses = poses;
        p.destination = destination;
        p.vertexCount = vertexCount;
        p.bonesPerVertex = bonesPerVertex;
        p.channelFlags = channelFlags;
        p.lastInBatch = lastInBatch ? 1 : 0;
        Write(p, true);
        Publish();
        return;
    }
    // The source arrives as a const reference to the client's view, so a copy is made and just its
    // buffer pointer is replaced; the rest of the stream description applies to the real buffer as
    // it stands.
    VertexStreamSource real = source;
    real.buffer = GetRealVertexBuffer(source.buffer);
    m_RealDevice->SkinOnGPU(
        real, GetRealVertexBuffer(skin),
        threadedPoses != nullptr ? threadedPoses->realPoseBuffer.load(std::memory_order_acquire) : nullptr,
        GetRealVertexBuffer(destination), vertexCount, bonesPerVertex, channelFlags, lastInBatch);
}

// ---------------------------------------------------------------------------------------------------
// Render surfaces and targets

RenderSurface* GfxDeviceClient::AllocRenderSurface(bool isColor)
{
    // The client's record is what the engine holds as the surface. It gets its defaults here on
    // the calling thread, while the real surface is attached through realSurface, at once or on
    // replay.
    ClientRenderSurface* surface = new ClientRenderSurface();
    surface->samples = 1;
    surface->dimension = 2;
    surface->isColor = isColor ? 1 : 0;
    surface->ownsTexture = 1;
    if (RecordsS())
    {
        Discard();
        Command(kGfxCmd_AllocRenderSurface);
        WriteAddress(surface);
        Write<uint32_t>(isColor ? 1u : 0u);
    }
    else
        surface->realSurface.store(m_RealDevice->AllocRenderSurface(isColor), std::memory_order_release);
    return surface;
}

// Null is ignored. On the recorded path the record is not freed here, because earlier commands in
// the stream refer to it by address. In direct mode the real surface is released before the record
// that points to it.
void GfxDeviceClient::DeallocRenderSurface(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    ClientRenderSurface* record = static_cast<ClientRenderSurface*>(surface);
    if (RecordsS())
    {
        Discard();
        Command(kGfxCmd_DeallocRenderSurface);
        WriteAddress(record);
        Publish();
        return;
    }
    if (RenderSurface* real = GetRealSurface(record))
        m_RealDevice->DeallocRenderSurface(real);
    delete record;
}

// Shared body of the colour and depth creations: command is what the recorded path writes, create
// is the real device's method for the direct path. A recorded call answers true as soon as the
// command is queued, so true then says nothing about how the real creation ended. A direct call
// gives the real result, or false when there is no real surface.
bool GfxDeviceClient::CreateSurfacePlatform(uint32_t command, RenderSurface* surface, int32_t format,
                                            bool (GfxDevice::*create)(RenderSurface*, int32_t))
{
    Discard();
    if (RecordsS())
    {
        Command(command);
        WriteAddress(surface);
        Write<int32_t>(format);
        Publish();
        return true;
    }
    RenderSurface* real = GetRealSurface(surface);
    if (real == nullptr)
        return false;
    // Brings the real surface up to date with the fields the engine set in the client's record.
    // The size is that of the base RenderSurface: client members such as realSurface are not
    // copied, and anything the real device keeps behind the base part stays untouched.
    std::memcpy(static_cast<void*>(real), surface, sizeof(RenderSurface));
    return (m_RealDevice->*create)(real, format);
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurface* surface, int32_t format)
{
    return CreateSurfacePlatform(kGfxCmd_CreateColorSurfacePlatform, surface, format,
                                 &GfxDevice::CreateColorSurfacePlatform);
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurface* surface, int32_t depthFormat)
{
    return CreateSurfacePlatform(kGfxCmd_CreateDepthSurfacePlatform, surface, depthFormat,
                                 &GfxDevice::CreateDepthSurfacePlatform);
}

// Ends the platform part of a surface but keeps both records, which DeallocRenderSurface releases
// later. A surface that has no real counterpart is skipped in direct mode.
void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    Discard();
    if (RecordsS())
    {
        Command(kGfxCmd_DestroyRenderSurfacePlatform);
        WriteAddress(surface);
    }
    else if (RenderSurface* real = GetRealSurface(surface))
        m_RealDevice->DestroyRenderSurfacePlatform(real);
}

void GfxDeviceClient::AliasRenderSurface(RenderSurface* destination, const RenderSurface* source)
{
    // Aliasing a surface to itself would change nothing and would hand memcpy overlapping ranges,
    // so it is turned away along with null.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    ClientRenderSurface* to = static_cast<ClientRenderSurface*>(destination);
    const ClientRenderSurface* from = static_cast<const ClientRenderSurface*>(source);
    // Copies the base part, then the client's extra and useMark by name. The realSurface link is
    // left alone, so each record keeps its own real surface, and the device is asked to alias
    // those two in turn.
    std::memcpy(static_cast<void*>(to), from, sizeof(RenderSurface));
    to->extra = from->extra;
    to->useMark = from->useMark;
    if (RecordsS())
    {
        Command(kGfxCmd_AliasRenderSurface);
        WriteAddress(to);
        WriteAddress(from);
    }
    else
        m_RealDevice->AliasRenderSurface(GetRealSurface(to),
                                         GetRealSurface(const_cast<ClientRenderSurface*>(from)));
}

void GfxDeviceClient::SetRenderSurfaceTexture(RenderSurface* surface, TextureID previousID)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SetRenderSurfaceTexture);
        WriteAddress(surface);
        Write<uint32_t>(previousID.m_ID);
        return;
    }
    RenderSurface* real = GetRealSurface(surface);
    // The engine has already changed the client's record; the real copy must show the same fields
    // before the device is told of the new texture. The recorded path sends the record's address,
    // with previousID beside it for the texture that was there before.
    if (real != nullptr)
        std::memcpy(static_cast<void*>(real), surface, sizeof(RenderSurface));
    m_RealDevice->SetRenderSurfaceTexture(real, previousID);
}

// Passes the new back buffer to the device, then copies its description into the client's two
// fixed back-buffer records. Those records are filled in place and not replaced, so pointers
// handed out earlier by GetBackBufferColorSurface and GetBackBufferDepthSurface stay valid.
void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SetBackBufferColorDepthSurface);
        WriteAddress(color);
        WriteAddress(depth);
        Publish();
    }
    else
        m_RealDevice->SetBackBufferColorDepthSurface(GetRealSurface(color), GetRealSurface(depth));
    for (int32_t i = 0; i < 2; ++i)
    {
        ClientRenderSurface* from = static_cast<ClientRenderSurface*>(i == 0 ? color : depth);
        ClientRenderSurface* to = i == 0 ? m_BackBufferColor : m_BackBufferDepth;
        // A null surface leaves that half of the client's record as it was; colour and depth can
        // thus be changed one at a time on this side.
        if (from == nullptr)
            continue;
        std::memcpy(static_cast<void*>(to), from, sizeof(RenderSurface));
        to->extra = from->extra;
        to->useMark = from->useMark;
        // Set after the copy, which would otherwise overwrite it with the source's own flag.
        // SetRenderTargets reads it to leave the back buffer out of its size check.
        to->isBackBuffer = 1;
    }
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurface* surface, int32_t a, int32_t b)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SetSurfaceFlags);
        SurfaceFlagsPayload p{surface, a, b};
        Write(p, true);
    }
    else if (RenderSurface* real = GetRealSurface(surface))
        m_RealDevice->SetSurfaceFlags(real, a, b);
}

// Updates the client's picture of the bound targets at once, so that the getters answer without
// the render thread, then records or applies the change. The marks of the old targets have to be
// worked out before the bound fields are overwritten.
void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    RenderSurface* newColor[kMaxColorRenderTargets] = {};
    // Limits the count to the size of the arrays: a negative count becomes 0 and one above
    // kMaxColorRenderTargets becomes that maximum. Slots past it stay null in newColor.
    const int32_t count =
        setup.colorCount < 0
            ? 0
            : (setup.colorCount > kMaxColorRenderTargets ? kMaxColorRenderTargets : setup.colorCount);
    for (int32_t i = 0; i < count; ++i)
        newColor[i] = setup.color[i];
    // While the statistics window is open, a target that was used (mark not 0) and is now unbound
    // gets mark 3. With A and B bound and B alone in the new setup, A is marked and B keeps its
    // mark, even if B moved to another slot.
    if (m_StatsWindowOpen)
    {
        // Needs both limits, because m_BoundCount stores the caller's colorCount unclamped and may
        // exceed the array.
        for (int32_t i = 0; i < m_BoundCount && i < kMaxColorRenderTargets; ++i)
        {
            ClientRenderSurface* old = static_cast<ClientRenderSurface*>(m_BoundColor[i]);
            bool kept = false;
            for (int32_t j = 0; j < count; ++j)
                kept = kept || newColor[j] == old;
            if (old != nullptr && !kept && old->useMark != 0)
                old->useMark = 3;
        }
        ClientRenderSurface* oldDepth = static_cast<ClientRenderSurface*>(m_BoundDepth);
        if (oldDepth != nullptr && oldDepth != setup.depth && oldDepth->useMark != 0)
            oldDepth->useMark = 3;
    }
    // Runs over all slots, not just the new count, so that targets of a wider earlier setup do not
    // linger in the getters.
    for (int32_t i = 0; i < kMaxColorRenderTargets; ++i)
        m_BoundColor[i] = newColor[i];
    m_BoundDepth = setup.depth;
    m_BoundCount = setup.colorCount;
    const RenderSurface* color0 = m_BoundColor[0];
    // Reports a mismatch but still binds. The first colour target alone is compared with the depth
    // surface, and a back buffer in that slot is exempt.
    if (color0 != nullptr && color0->isBackBuffer == 0 && m_BoundDepth != nullptr &&
        (color0->width != m_BoundDepth->width || color0->height != m_BoundDepth->height))
        ReportLogEntry("Dimensions of color surface does not match dimensions of depth surface", __LINE__,
                       kLogModeError);
    if (RecordsS())
    {
        Command(kGfxCmd_SetRenderTargets);
        // The setup goes into the stream whole, still holding the client's surfaces; their real
        // counterparts are looked up at replay, after any creation recorded earlier has run.
        Write(setup, true);
        Publish();
        return;
    }
    // In direct mode a copy is translated to real surfaces. A colour slot within the count, or a
    // depth surface, that is null or has no real counterpart falls back to the real device's back
    // buffer.
    RenderTargetSetup real = setup;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurface* r = GetRealSurface(setup.color[i]);
        real.color[i] = r != nullptr ? r : m_RealDevice->GetBackBufferColorSurface();
    }
    RenderSurface* depth = GetRealSurface(setup.depth);
    real.depth = depth != nullptr ? depth : m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurface* source, RenderSurface* destination)
{
    if (RecordsS())
    {
        Command(kGfxCmd_ResolveColorSurface);
        WriteAddress(source);
        WriteAddress(destination);
    }
    else
        m_RealDevice->ResolveColorSurface(GetRealSurface(source), GetRealSurface(destination));
}

void GfxDeviceClient::CopyRenderSurface(RenderSurface* source, RenderSurface* destination)
{
    if (RecordsS())
    {
        Command(kGfxCmd_CopyRenderSurface);
        WriteAddress(source);
        WriteAddress(destination);
    }
    else
        m_RealDevice->CopyRenderSurface(GetRealSurface(source), GetRealSurface(destination));
}

// Forgets the contents of a surface: its mark goes back to 0, so a later SetRenderTargets will not
// mark it on unbinding. Null is ignored.
void GfxDeviceClient::DiscardContents(RenderSurface*& surface)
{
    if (surface == nullptr)
        return;
    static_cast<ClientRenderSurface*>(surface)->useMark = 0;
    if (RecordsS())
    {
        Command(kGfxCmd_DiscardContents);
        WriteAddress(surface);
        return;
    }
    // The device takes the pointer by reference, so it is given this local one; whatever it does
    // to that pointer does not reach the caller's variable.
    RenderSurface* real = GetRealSurface(surface);
    if (real != nullptr)
        m_RealDevice->DiscardContents(real);
}

// Changes the client's marks alone; neither mode sends anything to the real device.
void GfxDeviceClient::ResetUseStateOfActiveTargets()
{
    MarkBoundTargets(0);
}

void GfxDeviceClient::ResetUseState(RenderSurface* surface)
{
    if (surface != nullptr)
        static_cast<ClientRenderSurface*>(surface)->useMark = 0;
}

// An index outside the array gives null. A slot beyond the last bound colour gives null too,
// because SetRenderTargets clears the unused slots.
RenderSurface* GfxDeviceClient::GetActiveRenderColorSurface(int32_t index) const
{
    return index >= 0 && index < kMaxColorRenderTargets ? m_BoundColor[index] : nullptr;
}

// Answers from the client's record of the first colour target, and asks the real surface when the
// record holds no width. With nothing bound, or no real surface to ask, the answer is 0.
int32_t GfxDeviceClient::GetCurrentTargetWidth() const
{
    const RenderSurface* surface = m_BoundColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->width != 0)
        return surface->width;
    const RenderSurface* real = GetRealSurface(const_cast<RenderSurface*>(surface));
    return real != nullptr ? real->width : 0;
}

// Follows the same three steps as GetCurrentTargetWidth: the client's record, then the real
// surface, then 0.
int32_t GfxDeviceClient::GetCurrentTargetHeight() const
{
    const RenderSurface* surface = m_BoundColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->height != 0)
        return surface->height;
    const RenderSurface* real = GetRealSurface(const_cast<RenderSurface*>(surface));
    return real != nullptr ? real->height : 0;
}

bool GfxDeviceClient::ReadbackImage(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (!RecordsS())
        return m_RealDevice->ReadbackImage(x, y, width, height, rgba32);
    // The answer has to come back before this method returns. A command in a display list runs
    // when the list is played, after EndRecording, so waiting for it here would not end.
    if (RefuseWhileRecording("ReadbackImage"))
        return false;
    uint8_t result = 0;
    Command(kGfxCmd_ReadbackImage);
    // The payload holds the caller's pixel pointer and the address of a local on this stack. Both
    // stay valid because PublishAndWait does not return until the command has been carried out; a
    // plain Publish would leave the render thread writing into a dead frame.
    ReadbackPayload p{x, y, width, height, rgba32, &result};
    Write(p, true);
    PublishAndWait();
    return result != 0;
}

// Makes the same round trip as ReadbackImage, with the same stack result and the same refusal
// while a list records.
bool GfxDeviceClient::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (!RecordsS())
        return m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    if (RefuseWhileRecording("CaptureScreenshot"))
        return false;
    uint8_t result = 0;
    Command(kGfxCmd_CaptureScreenshot);
    ReadbackPayload p{x, y, width, height, rgba32, &result};
    Write(p, true);
    PublishAndWait();
    return result != 0;
}

// Needs no wait, unlike the two readbacks above: the pixels go into surfaces and nothing comes
// back to the caller.
void GfxDeviceClient::GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y,
                                            int32_t width, int32_t height)
{
    if (RecordsS())
    {
        Command(kGfxCmd_GrabIntoRenderTexture);
        GrabPayload p{color, depth, x, y, width, height};
        Write(p, true);
        Publish();
    }
    else
        m_RealDevice->GrabIntoRenderTexture(GetRealSurface(color), GetRealSurface(depth), x, y, width,
                                            height);
}

// ---------------------------------------------------------------------------------------------------
// Textures

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    if (RecordsS())
    {
        Command(kGfxCmd_RegisterNativeTexture);
        // The two unused words spell out the gaps, which puts the 64-bit handle at offset 8 and
        // makes the block 24 bytes with no unset padding. The reader must use the same layout.
        struct
        {
            uint32_t texture, unused;
            uint64_t handle;
            int32_t dimension, unused2;
        } p{texture.m_ID, 0, (uint64_t)nativeTexture, dimension, 0};
        Write(p, true);
        Publish();
    }
    else
        m_RealDevice->RegisterNativeTexture(texture, nativeTexture, dimension);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    if (RecordsS())
    {
        Command(kGfxCmd_UnregisterNativeTexture);
        Write<uint32_t>(texture.m_ID);
        Publish();
    }
    else
        m_RealDevice->UnregisterNativeTexture(texture);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data,
                                      size_t dataSize, int32_t width, int32_t height, int32_t format,
                                      int32_t mipCount, uint32_t flags, int32_t usage, int32_t colorSpace)
{
    // An upload makes a recording unfit for reuse. The flag is raised in direct mode as well,
    // where nothing reads it.
    Discard();
    // Uploads use the TS switch: with a render thread they are recorded even while the main thread
    // owns the real device. DeleteTexture and the native texture calls use S and go directly to
    // the device in that state.
    if (RecordsTS())
    {
        Command(kGfxCmd_UploadTexture2D);
        // The byte count travels as 32 bits, so one upload has to stay below 4 GiB. Bit 0 of flags
        // again selects sending the address, in which case the pixels must outlive the replay.
        UploadTexture2DPayload p{texture.m_ID, dimension, (uint32_t)dataSize, width, height, format, mipCount,
                                 flags,        usage,     colorSpace};
        Write(p);
        WriteBufferData(data, dataSize, (flags & 1) != 0);
    }
    else
        m_RealDevice->UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                      flags, usage, colorSpace);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize,
                                             int32_t mip, int32_t x, int32_t y, int32_t width, int32_t height,
                                             int32_t format, int32_t colorSpace)
{
    Discard();
    if (RecordsTS())
    {
        Command(kGfxCmd_UploadTextureSubData2D);
        UploadSubDataPayload p{texture.m_ID, (uint32_t)dataSize, mip, x, y, width, height,
                               format,       colorSpace};
        Write(p);
        // There are no flags here to ask for the address form, so the pixels are sent by value and
        // the caller may release them on return.
        WriteBufferData(data, dataSize, false);
    }
    else
        m_RealDevice->UploadTextureSubData2D(texture, data, dataSize, mip, x, y, width, height, format,
                                             colorSpace);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize,
                                        int32_t faceDataSize, int32_t size, int32_t format, int32_t mipCount,
                                        uint32_t flags, int32_t colorSpace)
{
    Discard();
    if (RecordsTS())
    {
        Command(kGfxCmd_UploadTextureCube);
        UploadCubePayload p{texture.m_ID, (uint32_t)dataSize, faceDataSize, size,
                            format,       mipCount,           flags,        colorSpace};
        Write(p);
        WriteBufferData(data, dataSize, (flags & 1) != 0);
    }
    else
        m_RealDevice->UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, flags,
                                        colorSpace);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                      int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                      uint32_t flags)
{
    Discard();
    if (RecordsTS())
    {
        Command(kGfxCmd_UploadTexture3D);
        Upload3DPayload p{texture.m_ID, (uint32_t)dataSize, width, height, depth, format, mipCount, flags};
        Write(p);
        WriteBufferData(data, dataSize, (flags & 1) != 0);
    }
    else
        m_RealDevice->UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, flags);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize,
                                           int32_t elementSize, int32_t width, int32_t height, int32_t depth,
                                           int32_t format, int32_t mipCount, uint32_t flags)
{
    Discard();
    if (RecordsTS())
    {
        Command(kGfxCmd_UploadTexture2DArray);
        Upload2DArrayPayload p{};
        p.texture = texture.m_ID;
        // A negative size is brought to 0 before widening; cast straight to 64 bits, -1 would
        // become an enormous size. The element count below is treated the same way.
        p.elementSize = (uint64_t)(elementSize > 0 ? elementSize : 0);
        p.width = width;
        p.height = height;
        p.elementCount = (uint32_t)(depth > 0 ? depth : 0);
        p.format = format;
        p.mipCount = mipCount;
        p.flags = flags;
        Write(p, true);
        // Sends no more than the elements need and no more than the caller has. With elementSize
        // 1000, depth 6 and dataSize 8000, 6000 bytes go into the stream.
        const uint64_t size = p.elementSize * p.elementCount;
        WriteBufferData(data, size < dataSize ? size : dataSize, (flags & 1) != 0);
    }
    else
        m_RealDevice->UploadTexture2DArray(texture, data, dataSize, elementSize, width, height, depth, format,
                                           mipCount, flags);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (RecordsS())
    {
        Command(kGfxCmd_DeleteTexture);
        Write<uint32_t>(texture.m_ID);
    }
    else
        m_RealDevice->DeleteTexture(texture);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    Discard();
    if (RecordsTS())
    {
        Command(kGfxCmd_CopyTexture);
        Write<uint32_t>(source.m_ID);
        Write<uint32_t>(destination.m_ID);
    }
    else
        m_RealDevice->CopyTexture(source, destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                         TextureID destination, int32_t destinationElement,
                                         int32_t destinationMip)
{
    Discard();
    if (RecordsTS())
    {
        Command(kGfxCmd_CopyTextureElement);
        // The block has a fixed size of eight 32-bit words, 32 bytes; the last two are filled with
        // zeros. The order of the words is the contract with the reader.
        const int32_t words[8] = {(int32_t)source.m_ID, sourceElement,  sourceMip, (int32_t)destination.m_ID,
                                  destinationElement,   destinationMip, 0,         0};
        WriteBlock(words, 32);
    }
    else
        m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement,
                                         destinationMip);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x,
                                        int32_t y, int32_t width, int32_t height, TextureID destination,
                                        int32_t destinationElement, int32_t destinationMip,
                                        int32_t destinationX, int32_t destinationY)
{
    Discard();
    if (RecordsTS())
    {
        Command(kGfxCmd_CopyTextureRegion);
        CopyRegionPayload p{source.m_ID,
                            sourceElement,
                            sourceMip,
                            x,
                            y,
                            width,
                            height,
                            destination.m_ID,
                            destinationElement,
                            destinationMip,
                            destinationX,
                            destinationY,
                            {0, 0}};
        Write(p);
    }
    else
        m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, x, y, width, height, destination,
                                        destinationElement, destinationMip, destinationX, destinationY);
}

uint64_t GfxDeviceClient::CreateSparseTexture(TextureID texture, int32_t width, int32_t height,
                                              int32_t format, int32_t mipCount)
{
    // Raised before the refusal below, so an attempt inside a recording costs that recording its
    // reuse even though no command is written.
    Discard();
    if (!RecordsS())
        return m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount);
    // This starting value is what the caller receives if the call is refused. Otherwise the render
    // thread writes the real answer through the address in the payload, which is why the call has
    // to wait.
    uint64_t result = 0x0000000100000001ull;
    if (RefuseWhileRecording("CreateSparseTexture"))
        return result;
    Command(kGfxCmd_CreateSparseTexture);
    SparseTexturePayload p{texture.m_ID, width, height, format, mipCount, 0, &result};
    Write(p, true);
    PublishAndWait();
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                              const uint8_t* data, size_t dataSize)
{
    Discard();
    if (RecordsS())
    {
        Command(kGfxCmd_UploadSparseTextureTile);
        SparseTilePayload p{texture.m_ID, tileX, tileY, mip, (uint32_t)dataSize, data != nullptr ? 1u : 0u};
        Write(p);
        // A data block follows the payload when there are bytes to send. Without any, the payload
        // still has to be published by itself, so that the command reaches the render thread.
        if (data != nullptr && dataSize != 0)
            WriteBufferData(data, dataSize, false);
        else
            Publish();
    }
    else
        m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, dataSize);
}

// Fetches the pointer by borrowing the real device and not by a command of its own. Taking
// ownership first lets the render thread finish what is already in the stream, so a texture whose
// creation was recorded earlier exists by now. On a serial client both ownership calls return at
// once.
void* GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    // Refused on a serial client too while a list records, since the operations recorded so far
    // have not reached the real device yet.
    if (RefuseWhileRecording("GetNativeTexturePointer"))
        return nullptr;
    AcquireThreadOwnership();
    void* pointer = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return pointer;
}

// Borrows the device for the length of one call, in the same way as GetNativeTexturePointer.
void* GfxDeviceClient::GetNativeGfxDevice()
{
    if (RefuseWhileRecording("GetNativeGfxDevice"))
        return nullptr;
    AcquireThreadOwnership();
    void* pointer = m_RealDevice->GetNativeGfxDevice();
    ReleaseThreadOwnership();
    return pointer;
}

// ---------------------------------------------------------------------------------------------------
// Names

void GfxDeviceClient::WriteName(uint32_t id, void* object, const char* name)
{
    // The length counts the closing zero: "Sky" gives 4, and a null name is sent as an empty
    // string of length 1.
    const uint32_t length = (uint32_t)std::strlen(name != nullptr ? name : "") + 1;
    Command(id);
    // A texture is named by its 32-bit ID, which SetTextureName passes inside the pointer
    // argument; here it is turned back into a number. The other kinds are real addresses and take
    // the aligned payload.
    if (id == kGfxCmd_SetTextureName)
    {
        Write<uint32_t>((uint32_t)(uintptr_t)object);
        Write<uint32_t>(length);
    }
    else
    {
        NamePayload p{object, length, 0};
        Write(p, true);
    }
    WriteBlock(name != nullptr ? name : "", (int32_t)length);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    Discard();
    if (RecordsS())
        WriteName(kGfxCmd_SetTextureName, reinterpret_cast<void*>((uintptr_t)texture.m_ID), name);
    else
        m_RealDevice->SetTextureName(texture, name);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurface* surface, const char* name)
{
    Discard();
    if (RecordsS())
        WriteName(kGfxCmd_SetRenderSurfaceName, surface, name);
    else
        m_RealDevice->SetRenderSurfaceName(GetRealSurface(surface), name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    Discard();
    if (RecordsS())
        WriteName(kGfxCmd_SetBufferName, buffer, name);
    else
        m_RealDevice->SetBufferName(GetRealBuffer(buffer), name);
}

// Programs go to the device under the same pointer the engine holds, without the lookup that
// surfaces and buffers need in direct mode.
void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    Discard();
    if (RecordsS())
        WriteName(kGfxCmd_SetGpuProgramName, program, name);
    else
        m_RealDevice->SetGpuProgramName(program, name);
}

// ---------------------------------------------------------------------------------------------------
// Compute

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    Discard();
    if (RecordsS())
    {
        Command(kGfxCmd_SetComputeBufferData);
        Write<uint32_t>(id.m_ID);
        // The size comes ahead of the data so that the reader knows how many bytes to collect from
        // the chunks. It is aligned to 8 bytes, and the reader has to skip the same gap after the
        // 32-bit ID.
        Write<uint64_t>((uint64_t)size, true);
        Out().WriteChunked(data, (int32_t)size, 4, kChunkSize);
        Publish();
    }
    else
        m_RealDevice->SetComputeBufferData(id, data, size);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    if (!RecordsS())
    {
        m_RealDevice->GetComputeBufferData(id, destination, size);
        return;
    }
    if (RefuseWhileRecording("GetComputeBufferData"))
        return;
    Command(kGfxCmd_GetComputeBufferData);
    Write<uint32_t>(id.m_ID);
    Write<uint64_t>((uint64_t)size, true);
    // The render thread writes straight into the caller's memory, so the call must not return
    // before the copy is done.
    WriteAddress(destination);
    PublishAndWait();
}

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SetComputeBufferCounterValue);
        Write<uint32_t>(id.m_ID);
        Write<uint32_t>(value);
    }
    else
        m_RealDevice->SetComputeBufferCounterValue(id, value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                             uint32_t destinationOffset)
{
    if (RecordsS())
    {
        Command(kGfxCmd_CopyComputeBufferCount);
        Write<uint32_t>(source.m_ID);
        Write<uint32_t>(destination.m_ID);
        Write<uint32_t>(destinationOffset);
    }
    else
        m_RealDevice->CopyComputeBufferCount(source, destination, destinationOffset);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    // Kept on the calling thread so that HasActiveRandomWriteTargets can answer without asking the
    // render thread. It is one flag for all indices: a set of either kind raises it, and
    // ClearRandomWriteTargets lowers it.
    m_RandomWriteTargetsActive = true;
    if (RecordsS())
    {
        Command(kGfxCmd_SetRandomWriteTargetTexture);
        Write<int32_t>(index);
        Write<uint32_t>(texture.m_ID);
    }
    else
        m_RealDevice->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    m_RandomWriteTargetsActive = true;
    if (RecordsS())
    {
        Command(kGfxCmd_SetRandomWriteTargetBuffer);
        Write<int32_t>(index);
        Write<uint32_t>(buffer.m_ID);
    }
    else
        m_RealDevice->SetRandomWriteTargetBuffer(index, buffer);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargetsActive = false;
    if (RecordsS())
        Command(kGfxCmd_ClearRandomWriteTargets);
    else
        m_RealDevice->ClearRandomWriteTargets();
}

bool GfxDeviceClient::HasActiveRandomWriteTargets() const
{
    return m_RandomWriteTargetsActive;
}

// The handle given back holds the client's record and not the real program. The other compute
// methods cast it back and read realProgram from it, so such a handle fits this client and not the
// real device.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    Discard();
    ComputeProgramRecord* record = new ComputeProgramRecord();
    if (RecordsS())
    {
        Command(kGfxCmd_CreateComputeProgram);
        WriteAddress(record);
        Write<uint64_t>((uint64_t)size, true);
        Out().WriteChunked(code, (int32_t)size, 4, kChunkSize);
        Publish();
    }
    else
        record->realProgram.store(m_RealDevice->CreateComputeProgram(code, size).object,
                                  std::memory_order_release);
    ComputeProgramHandle handle;
    handle.object = record;
    return handle;
}

// An empty handle is ignored and a destroyed one is emptied below, so destroying through the same
// handle twice does nothing the second time. Copies of the handle are not emptied.
void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ComputeProgramRecord* record = static_cast<ComputeProgramRecord*>(program.object);
    if (record == nullptr)
        return;
    Discard();
    if (RecordsS())
    {
        // The record is not deleted on this path: dispatches recorded earlier still name it, and
        // the render thread has yet to reach them.
        Command(kGfxCmd_DestroyComputeProgram);
        WriteAddress(record);
    }
    else
    {
        ComputeProgramHandle real;
        real.object = record->realProgram.load(std::memory_order_acquire);
        m_RealDevice->DestroyComputeProgram(real);
        delete record;
    }
    program.object = nullptr;
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle& program, const void* description,
                                                     void* constantBuffers, void* parameters,
                                                     bool preResolved)
{
    ComputeProgramRecord* record = static_cast<ComputeProgramRecord*>(program.object);
    if (record == nullptr)
        return;
    if (!RecordsS())
    {
        ComputeProgramHandle real;
        real.object = record->realProgram.load(std::memory_order_acquire);
        m_RealDevice->ResolveComputeProgramResources(real, description, constantBuffers, parameters,
                                                     preResolved);
        return;
    }
    // The description, constantBuffers and parameters stay the caller's memory and go into the
    // stream as addresses. The call must wait for the replay so that they are still valid when
    // used, and it cannot wait inside a recording.
    if (RefuseWhileRecording("ResolveComputeProgramResources"))
        return;
    Command(kGfxCmd_ResolveComputeProgramResources);
    ComputeResolvePayload p{record, description, constantBuffers, parameters, (uint8_t)(preResolved ? 1 : 0),
                            {}};
    Write(p, true);
    PublishAndWait();
}

void GfxDeviceClient::CreateComputeConstantBuffers(int32_t count, const uint32_t* sizes, void** outBuffers)
{
    // The limit matches the fixed handle array of the direct path below. Entries past
    // kMaxComputeListEntries get no record, and their outBuffers slots are left as they were.
    count = count < 0 ? 0 : (count > kMaxComputeListEntries ? kMaxComputeListEntries : count);
    std::vector<ComputeConstantBufferRecord*> records((size_t)count);
    for (int32_t i = 0; i < count; ++i)
    {
        records[(size_t)i] = new ComputeConstantBufferRecord();
        // The size is stored in the record because the recorded command carries the count and the
        // record addresses but not the sizes.
        records[(size_t)i]->size = sizes[i];
        outBuffers[i] = records[(size_t)i];
    }
    if (RecordsS())
    {
        Command(kGfxCmd_CreateComputeConstantBuffers);
        Write<int32_t>(count);
        for (ComputeConstantBufferRecord* r : records)
            WriteAddress(r);
        return;
    }
    void* handles[kMaxComputeListEntries] = {};
    m_RealDevice->CreateComputeConstantBuffers(count, sizes, handles);
    // The device fills a plain array first and the handles are then moved into the records, so
    // that what the caller holds is the same kind of record in both modes.
    for (int32_t i = 0; i < count; ++i)
        records[(size_t)i]->realBuffer.store(handles[i], std::memory_order_release);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int32_t count, void** buffers)
{
    count = count < 0 ? 0 : (count > kMaxComputeListEntries ? kMaxComputeListEntries : count);
    if (RecordsS())
    {
        Command(kGfxCmd_DestroyComputeConstantBuffers);
        Write<int32_t>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            WriteAddress(buffers[i]);
            // The caller's slots are emptied in both modes, so stale records cannot be passed in
            // again. On this path the records themselves live on until the command is replayed.
            buffers[i] = nullptr;
        }
        return;
    }
    void* handles[kMaxComputeListEntries] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        ComputeConstantBufferRecord* record = static_cast<ComputeConstantBufferRecord*>(buffers[i]);
        // The real handle is saved before its record is deleted. A null entry stays null in the
        // list given to the device, which keeps the positions and the count unchanged.
        if (record != nullptr)
            handles[i] = record->realBuffer.load(std::memory_order_acquire);
        delete record;
        buffers[i] = nullptr;
    }
    m_RealDevice->DestroyComputeConstantBuffers(count, handles);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, int32_t count, int32_t stride, uint32_t flags)
{
    if (RecordsS())
    {
        Command(kGfxCmd_CreateComputeBuffer);
        Write<uint32_t>(id.m_ID);
        // Both numbers are widened to 64 bits and aligned separately, so the reader has to take
        // them with the same width and alignment before the 32-bit flags.
        Write<uint64_t>((uint64_t)count, true);
        Write<uint64_t>((uint64_t)stride, true);
        Write<uint32_t>(flags);
    }
    else
        m_RealDevice->CreateComputeBuffer(id, count, stride, flags);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID id)
{
    if (!id.IsValid())
        return;
    if (RecordsS())
    {
        Command(kGfxCmd_DestroyComputeBuffer);
        Write<uint32_t>(id.m_ID);
    }
    else
        m_RealDevice->DestroyComputeBuffer(id);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z)
{
    ComputeProgramRecord* record = static_cast<ComputeProgramRecord*>(program.object);
    if (record == nullptr)
        return;
    // The recorded form names the record, whose realProgram may still be empty here because the
    // program's creation can lie ahead in the same stream.
    if (RecordsS())
    {
        Command(kGfxCmd_DispatchComputeProgram);
        WriteAddress(record);
        Write<uint32_t>(x);
        Write<uint32_t>(y);
        Write<uint32_t>(z);
        return;
    }
    ComputeProgramHandle real;
    // The acquire load pairs with the release store made when the program was created, so the
    // object behind the pointer is seen fully built.
    real.object = record->realProgram.load(std::memory_order_acquire);
    m_RealDevice->DispatchComputeProgram(real, x, y, z);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                     uint32_t offset)
{
    ComputeProgramRecord* record = static_cast<ComputeProgramRecord*>(program.object);
    if (record == nullptr)
        return;
    if (RecordsS())
    {
        Command(kGfxCmd_DispatchComputeProgramIndirect);
        WriteAddress(record);
        Write<uint32_t>(arguments.m_ID);
        Write<uint32_t>(offset);
        return;
    }
    ComputeProgramHandle real;
    real.object = record->realProgram.load(std::memory_order_acquire);
    m_RealDevice->DispatchComputeProgramIndirect(real, arguments, offset);
}

// ---------------------------------------------------------------------------------------------------
// Frames, presents, fences

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (RecordsS())
    {
        // A present recorded earlier is waited for once, and the flag is cleared so that the next
        // frame does not wait for the same one again.
        if (m_PresentPending)
        {
            m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        NotifyGfxDeviceClientFrameRecorded();
        Command(kGfxCmd_BeginFrame);
    }
    else
        m_RealDevice->BeginFrame();
    m_FrameCounter = m_RealDevice->GetFrameCounter();
}

void GfxDeviceClient::EndFrame()
{
    // An end without a begin is dropped, which lets HandleInvalidState close the frame early
    // without a second EndFrame reaching the device.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    if (RecordsS())
        Command(kGfxCmd_EndFrame);
    else
        m_RealDevice->EndFrame();
    ThreadedVertexDeclarationCache::Get()->FlushPendingVertexDeclarations();
}

void GfxDeviceClient::PresentFrame()
{
    PresentFrameWithParams(nullptr);
}

void GfxDeviceClient::PresentFrameWithParams(const GfxPresentParams* params)
{
    // What the back buffer held counts as used up once it is presented, so its marks start again
    // at 0 for the next frame.
    m_BackBufferColor->useMark = 0;
    m_BackBufferDepth->useMark = 0;
    // Copied at the moment of presenting, so GetPresentedFrameCounters keeps describing this frame
    // while the next one is being counted.
    m_PresentedFrameCounters = GetFrameStats().GetDrawCounters();
    if (!RecordsS())
    {
        if (params != nullptr)
            m_RealDevice->PresentFrameWithParams(params);
        else
            m_RealDevice->PresentFrame();
        return;
    }
    const bool wasPending = m_PresentPending;
    // Inside a recording there is no present to wait for later.
    if (m_RecordingDepth == 0)
        m_PresentPending = true;
    m_PresentCount++;
    Command(kGfxCmd_PresentFrame);
    // The first byte is 1 just for the present that raised m_PresentPending, so one wait matches
    // one marked present. With two presents and no BeginFrame between them, the first carries 1
    // and the second 0, and the next BeginFrame waits once.
    PresentPayload p{(uint8_t)(!wasPending && m_RecordingDepth == 0 ? 1 : 0),
                     (uint8_t)(params != nullptr ? 1 : 0),
                     {0, 0},
                     (uint32_t)m_PresentCount};
    Write(p);
    // The parameters are optional and follow the payload; its second byte tells the reader whether
    // to expect them.
    if (params != nullptr)
        Write(*params, true);
    Publish();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

// Lets the real device recover while the main thread owns it. Returns true at once when the state
// is valid. Jobs are ended and the open frame is closed first, while commands still go to the
// stream, so that taking ownership drains them before recovery begins.
bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    if (RefuseWhileRecording("HandleInvalidState"))
        return false;
    EndAllGeometryJobs();
    const bool wasInsideFrame = m_InsideFrame;
    if (wasInsideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool ok = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    // The frame is opened again when recovery worked. After a failure it stays closed, and the
    // caller's own EndFrame then does nothing.
    if (wasInsideFrame && ok)
    {
        BeginFrame();
        return true;
    }
    return ok;
}

void GfxDeviceClient::ResetDynamicResources()
{
    GetRealGfxDevice().ResetDynamicResources();
}

void GfxDeviceClient::FlushCommands()
{
    if (RecordsS())
    {
        Command(kGfxCmd_FlushCommands);
        Publish();
    }
    else
        m_RealDevice->FlushCommands();
}

// Returns when the device has finished, in both modes: directly through the real device, or by
// waiting until the render thread has carried out the command and everything recorded before it.
void GfxDeviceClient::FinishRendering()
{
    if (!RecordsS())
    {
        m_RealDevice->FinishRendering();
        return;
    }
    if (RefuseWhileRecording("FinishRendering"))
        return;
    Command(kGfxCmd_FinishRendering);
    PublishAndWait();
}

size_t GfxDeviceClient::FlushCommandStream()
{
    if (m_Threaded)
        m_Worker->Nudge();
    return 0;
}

// Puts a marker in the stream and returns its number for WaitOnCPUFence. A serial client has
// already done its work when a call returns, so it uses no fences and answers 0.
uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    Command(kGfxCmd_InsertCPUFence);
    Publish();
    // The command carries no number: it is counted here, and it matches the marker just because
    // markers are replayed in the order they were written. Each recorded fence must advance this
    // count exactly once.
    m_LastCPUFence = NextCPUFence(m_LastCPUFence);
    return m_LastCPUFence;
}

// Tells which number the next InsertCPUFence will return, without advancing the count.
uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? NextCPUFence(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // The signed difference keeps the order right when the counter wraps. With the last fence at
    // 3, fence 0xFFFFFFFE gives -5, so it is older and can be waited for; fence 5 gives 2, has not
    // been inserted yet, and waiting for it might not end.
    if ((int32_t)(fence - m_LastCPUFence) > 0)
    {
        ReportLogEntry("CPU fence is invalid or very old!", __LINE__, kLogModeError);
        return;
    }
    if (RefuseWhileRecording("WaitOnCPUFence"))
        return;
    m_Worker->WaitOnFence(fence);
}

// ---------------------------------------------------------------------------------------------------
// Thread ownership, contexts

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount++ > 0)
        return;
    if (RefuseWhileRecording("AcquireThreadOwnership"))
    {
        // Takes the count back on refusal, so that the caller's matching ReleaseThreadOwnership
        // finds 0 and does not try to give back a device that was not taken.
        m_OwnershipCount--;
        return;
    }
    // The command is named from the render thread's side: it lets go of the device. Waiting for it
    // also means that everything recorded earlier has run. Only then may this thread take the
    // device, as the two must not hold it together.
    Command(kGfxCmd_ReleaseThreadOwnership);
    PublishAndWait();
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    // From here on S operations go straight to the real device, while T and TS operations are
    // still written to the stream.
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded || m_OwnershipCount == 0)
        return;
    if (--m_OwnershipCount > 0)
        return;
    // Mirrors the order of the acquire: this thread lets go first, and only then is the render
    // thread told to take the device. The wait makes sure it has done so before the caller goes
    // on.
    m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    // While a list records, the current stream is the recording one: the hand-back goes to the ring.
    StreamBuffer* current = m_CurrentStream;
    m_CurrentStream = m_Contexts[0].stream;
    Command(kGfxCmd_AcquireThreadOwnership);
    PublishAndWait();
    // Restores the recording stream if a list was being recorded; otherwise this is the main
    // stream again.
    m_CurrentStream = current;
}

void GfxDeviceClient::SetActiveContext(const void* savedState)
{
    if (RecordsS())
    {
        if (RefuseWhileRecording("SetActiveContext"))
            return;
        Command(kGfxCmd_SetActiveContext);
        Write<uint64_t>((uint64_t)(uintptr_t)savedState, true);
        // The client's back-buffer records are sent along because a change of context can bring
        // other real back-buffer surfaces. The direct path below shows the update they need, and
        // the wait makes it complete before the caller goes on.
        WriteAddress(m_BackBufferColor);
        WriteAddress(m_BackBufferDepth);
        PublishAndWait();
        return;
    }
    m_RealDevice->SetActiveContext(savedState);
    m_BackBufferColor->realSurface.store(m_RealDevice->GetBackBufferColorSurface(),
                                         std::memory_order_release);
    m_BackBufferDepth->realSurface.store(m_RealDevice->GetBackBufferDepthSurface(),
                                         std::memory_order_release);
}

bool GfxDeviceClient::WaitOnAsyncUpload(const std::atomic<int32_t>* completionCounter,
                                        int32_t rememberedValue, int32_t timeSliceMs)
{
    if (!RecordsS())
        return m_RealDevice->WaitOnAsyncUpload(completionCounter, rememberedValue, timeSliceMs);
    if (RefuseWhileRecording("WaitOnAsyncUpload"))
        return false;
    uint8_t result = 0;
    Command(kGfxCmd_WaitOnAsyncUpload);
    Write<int32_t>(rememberedValue);
    struct
    {
        const std::atomic<int32_t>* counter;
        uint8_t* result;
    } p{completionCounter, &result};
    // The two addresses go as one aligned block between two 32-bit values, and the reader has to
    // follow this exact order. The result lies on this stack, which again makes the wait
    // necessary.
    Write(p, true);
    Write<int32_t>(timeSliceMs);
    PublishAndWait();
    return result != 0;
}

// ---------------------------------------------------------------------------------------------------
// Display lists

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth > 0)
    {
        ReportLogEntry("A display list is already being recorded", __LINE__, kLogModeError);
        return false;
    }
    // Taken before the switch, because the new state needs the shader stage flags of the context
    // that was current: programs set before the recording are still active when it starts.
    RecordingContext& previous = *m_CurrentContext;
    m_RecordingDepth = 1;
    m_CurrentContext = &m_Contexts[1];
    m_CurrentContext->state.Reset();
    for (int32_t i = 0; i < kShaderStageCount; ++i)
        m_CurrentContext->state.stageActive[i] = previous.state.stageActive[i];
    m_CurrentContext->stream->ResetPositions();
    m_CurrentStream = m_CurrentContext->stream;
    // Turns recording on for S operations even on a serial client or while the main thread owns
    // the device, where they would otherwise bypass the list.
    m_Serialize = true;
    return true;
}

// Closes the recording, builds a list from the stream, goes back to the main context and plays the
// list once, since nothing recorded has reached the device so far. On success outList receives a
// list that the caller must release.
bool GfxDeviceClient::EndRecording(ThreadedDisplayList** outList, const ShaderPropertySheet* sheet)
{
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    RecordingContext& context = *m_CurrentContext;
    WriteStreamCommand(*context.stream, kGfxCmd_DisplayListEnd);
    // Both the flag and the stream's bytes must be taken before the resets below, which clear them
    // for the next recording.
    const bool discard = context.state.discardRecording;
    ThreadedDisplayList* list = CreateThreadedDisplayList(context.stream->GetBuffer(),
                                                          context.stream->GetWritePosition(), context.state);
    context.state.Reset();
    context.stream->ResetPositions();
    m_RecordingDepth = 0;
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = m_Contexts[0].stream;
    // Goes back to the normal mode: false on a serial client, true on a threaded one unless the
    // main thread owns the device at the moment. This must come before the list is played, so that
    // the call goes down the normal path and not into the closed recording.
    m_Serialize = m_Threaded && m_OwnershipCount == 0;
    list->Call(*this, sheet);
    if (discard)
    {
        // The list had to exist for its operations to run once. This drops the creator's
        // reference; a call written to the stream holds its own, taken in WriteDisplayListCall,
        // until the render thread is done.
        list->Release();
        return false;
    }
    if (outList != nullptr)
        *outList = list;
    else
        list->Release();
    return true;
}

void GfxDeviceClient::WriteDisplayListCall(ThreadedDisplayList* list, const ShaderPropertySheet* sheet)
{
    if (m_RecordingDepth > 0)
    {
        // The outer list keeps this reference until it dies; each replay takes its own (10116 read from a
        // list being played).
        list->AddRef();
        // A called list is remembered in the recording's state so that the outer list can hold on
        // to it for as long as it may be replayed.
        m_CurrentContext->state.calledLists.push_back(list);
    }
    else
        list->AddRef(); // dropped by the render thread at the list's 10117
    Command(kGfxCmd_DisplayListCall);
    WriteAddress(list);
    // The values the list needs are resolved now and written behind the call, one block for each
    // kind that has patches. The call thus carries the values of this moment, and a later change
    // on the main thread does not affect it.
    for (int32_t kind = 0; kind < kDisplayListKindCount; ++kind)
    {
        // Kinds without patches write nothing, not even a size, so the reader must skip the same
        // kinds by looking at the same list.
        if (list->GetPatches(kind).empty())
            continue;
        const uint64_t bytes = list->GetValueBytes(kind);
        // Space is reserved in the stream and filled in place, which saves a copy. The block is
        // exactly as long as the list says this kind needs, and is left unfilled if no space is
        // given.
        uint8_t* out = static_cast<uint8_t*>(ReserveStreamWrite(Out(), (int32_t)bytes, false));
        if (out != nullptr)
            list->ResolveValues(*this, kind, out, sheet);
    }
    // Inside a recording nobody reads the stream yet, so there is nothing to publish; the bytes
    // become part of the outer list at EndRecording.
    if (m_RecordingDepth == 0)
        Publish();
}
