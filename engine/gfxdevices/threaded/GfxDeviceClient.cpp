// GfxDeviceClient: creation and destruction, the stream writers, and the state, matrix, shader, draw,
// immediate-mode and statistics operations.
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/ThreadedDynamicVBO.h"

#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/threaded/CommandPayloads.h"
#include "engine/gfxdevices/threaded/CommandStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"

using namespace gfxthreaded;

namespace
{
// Builds a map key from the raw bytes of a state description, so a field added to the description
// takes part in the comparison without a change here. Two descriptions share a record only when
// all sizeof(T) bytes agree.
template <typename T> std::vector<uint8_t> DescriptionKey(const T& description)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&description);
    return std::vector<uint8_t>(bytes, bytes + sizeof(T));
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Creation

GfxDevice* CreateClientDevice(int32_t renderer, uint32_t flags)
{
    // A direct request gets the real device itself; no client, stream or worker is made.
    if ((flags & kGfxCreateDirect) != 0)
        return CreateRealGfxDevice(renderer);
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    LogConsolePrintf("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxClientMode(threaded ? kGfxClientThreaded : kGfxClientMainThread);
    GfxDeviceClient* client = new GfxDeviceClient(threaded, flags);
    GfxDevice* real = client->GetWorker()->Startup(renderer, threaded);
    // AttachRealDevice has not run at this point. The client's destructor tests m_RealDevice
    // before it ends jobs, releases the default vertex buffers or sends Quit, so the delete below
    // copes with a client that has no device.
    if (real == nullptr)
    {
        SetGfxClientMode(kGfxClientNone);
        delete client;
        return nullptr;
    }
    client->AttachRealDevice(real);
    // The real device visits the main thread once, under the client's ownership.
    client->AcquireThreadOwnership();
    // The cast gives null for a back end that is not a GfxThreadableDevice, and such a device gets
    // no OnDeviceCreated call.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(real))
        threadable->OnDeviceCreated();
    client->ReleaseThreadOwnership();
    return client;
}

void InstallGfxDeviceClient()
{
    SetGfxClientDeviceMaker(&CreateClientDevice);
}

namespace
{
void (*g_FrameRecorded)() = nullptr;
}

void SetGfxDeviceClientFrameRecorded(void (*recorded)())
{
    // There is one slot: a second registration replaces the first, and null turns the notification
    // off.
    g_FrameRecorded = recorded;
}

void NotifyGfxDeviceClientFrameRecorded()
{
    if (g_FrameRecorded != nullptr)
        g_FrameRecorded();
}

// Allocates just the stream object; the client's constructor picks the mode with Create. An
// unthreaded client skips that for context 0, yet the object has to exist, because BeginFrameStats
// and EndFrameStats use its sleep time.
RecordingContext::RecordingContext() : stream(new StreamBuffer()) {}

RecordingContext::~RecordingContext()
{
    delete stream;
}

// Sets up the contexts and the worker but no real device, which AttachRealDevice adds later.
// Context 0 is the main stream, a ring of kRingSize (8388608) bytes when threaded; context 1 is a
// growable stream. Recording starts on context 0.
GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags)
    : m_CreationFlags(flags), m_Threaded(threaded), m_Serialize(threaded)
{
    if (threaded)
        m_Contexts[0].stream->Create(StreamBuffer::kModeThreaded, kRingSize);
    m_Contexts[1].stream->Create(StreamBuffer::kModeGrowable, 0);
    m_CurrentContext = &m_Contexts[0];
    m_CurrentStream = m_Contexts[0].stream;
    m_Worker = new GfxDeviceWorker(kPlaybackLevels, m_Contexts[0].stream);
    // The back buffers are client records from the start, so their addresses are fixed before the
    // real surfaces are known. AttachRealDevice fills in realSurface.
    m_BackBufferColor = new ClientRenderSurface();
    m_BackBufferColor->isColor = 1;
    m_BackBufferColor->isBackBuffer = 1;
    m_BackBufferColor->samples = 1;
    m_BackBufferColor->dimension = 2;
    m_BackBufferDepth = new ClientRenderSurface();
    m_BackBufferDepth->isBackBuffer = 1;
    m_BackBufferDepth->samples = 1;
    m_BackBufferDepth->dimension = 2;
    ThreadedVertexDeclarationCache::Acquire();
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Jobs still running end while the client, its dynamic buffer and the real device are whole (the
    // base destructor would end the client's own through a dynamic buffer that no longer has its client).
    if (m_RealDevice != nullptr)
        EndAllGeometryJobs();
    // The default vertex buffers are the client's records: deleted here, while this DeleteBuffer runs and
    // the real device still exists.
    if (m_RealDevice != nullptr)
        ReleaseDefaultVertexBuffers();
    // Pending declarations are flushed before the cache reference is dropped, and both steps come
    // before the worker and the real device are destroyed.
    if (ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get())
        cache->FlushPendingVertexDeclarations();
    ThreadedVertexDeclarationCache::Release();
    if (m_Threaded && m_RealDevice != nullptr)
    {
        // The owner is the render thread again when the main thread still held the device.
        while (m_OwnershipCount > 0)
        {
            // Nested acquires collapse into one: with the count forced to 1, the next release is
            // the outermost one, whatever the depth was.
            m_OwnershipCount = 1;
            ReleaseThreadOwnership();
        }
        // Quit goes straight to the main ring instead of through Out(), because another stream may
        // be current. The ring is read in order, so the reply to Quit also means that the commands
        // queued before it have been consumed.
        StreamBuffer& main = *m_Contexts[0].stream;
        GfxDeviceWorker::SetCurrentWriter(m_Worker);
        WriteStreamCommand(main, kGfxCmd_Quit);
        main.PublishWrite();
        m_Worker->Nudge();
        m_Worker->WaitForReply();
    }
    m_CurrentStream = nullptr;
    m_CurrentContext = nullptr;
    // Drops the references held on called lists. In threaded mode this has to come after the Quit
    // reply, because a queued command could still play one of them.
    for (RecordingContext& context : m_Contexts)
        for (ThreadedDisplayList* list : context.state.calledLists)
            list->Release();
    delete m_Worker; // joins the render thread and destroys the real device
    m_Worker = nullptr;
    m_RealDevice = nullptr;
    delete m_BackBufferColor;
    delete m_BackBufferDepth;
}

void GfxDeviceClient::AttachRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    SetRenderer(device->GetRenderer());
    // Uses the base setter on purpose: the client's own override would send the value back to the
    // device it was just read from.
    GfxDevice::SetDeviceSetting(device->GetDeviceSetting());
    // The back-end value stored after the device setting (2 on the Metal device) and the thread flag of
    // OnDeviceCreated wait for the Metal device, the only back end that sets or reads them.
    m_FrameCounter = device->GetFrameCounter();
    // Release order pairs with acquire loads of realSurface, so a thread that sees the pointer
    // also sees the surface behind it.
    m_BackBufferColor->realSurface.store(device->GetBackBufferColorSurface(), std::memory_order_release);
    m_BackBufferDepth->realSurface.store(device->GetBackBufferDepthSurface(), std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------------
// Writers

template <typename T> void GfxDeviceClient::Write(const T& value, bool align8)
{
    // The value is copied bytewise, so T has to be trivially copyable, and align8 must match what
    // the reader passes for the same block.
    WriteStreamValue(Out(), value, align8);
}

// Sends the pointer's value and not what it points to, so the object must outlive the replay. The
// block is 8-aligned: after a command ID in bytes 0 to 3, the writer skips bytes 4 to 7 and the
// address lands in bytes 8 to 15.
void GfxDeviceClient::WriteAddress(const void* address)
{
    WriteStreamValue(Out(), address, true);
}

void GfxDeviceClient::WriteBlock(const void* data, int32_t size, bool align8)
{
    // The reservation is rounded up to 4 but the copy is not: 5 bytes of data reserve 8 and fill
    // 5. Nothing is copied when the reservation yields null or size is 0.
    void* p = ReserveStreamWrite(Out(), size, align8);
    if (p != nullptr && size > 0)
        std::memcpy(p, data, (size_t)size);
}

// Starts a command with its ID. The payload blocks have to follow in exactly the order and with
// the alignment the worker reads them, because nothing in the stream marks where a command ends.
void GfxDeviceClient::Command(uint32_t id)
{
    if (m_Threaded)
        GfxDeviceWorker::SetCurrentWriter(m_Worker);
    WriteStreamCommand(Out(), id);
}

// Makes what was written so far visible to the reader. The worker is nudged when the main stream
// is current; a stream being recorded has no reader waiting on it. Commands written without a
// Publish, such as SetWorldMatrix, go out with the next one.
void GfxDeviceClient::Publish()
{
    Out().PublishWrite();
    if (m_CurrentStream == m_Contexts[0].stream)
        m_Worker->Nudge();
}

// Blocks until the worker replies, so it fits only commands whose handling ends in a reply. While
// a list is recorded the command is not executed and no reply would come, which is the case
// RefuseWhileRecording catches.
void GfxDeviceClient::PublishAndWait()
{
    Publish();
    m_Worker->WaitForReply();
}

// Returns true, after logging an error that names the operation, while a display list is being
// recorded; the caller then has to give up the operation. At depth 0 it returns false and logs
// nothing.
bool GfxDeviceClient::RefuseWhileRecording(const char* operation)
{
    if (m_RecordingDepth == 0)
        return false;
    ReportLogEntry(std::string(operation) +
                       " waits for the render thread and cannot be recorded into a display list",
                   __LINE__, kLogModeError);
    return true;
}

// Sends bulk data in one of three forms. With keep just the address travels, so the caller's
// memory has to stay valid until replay. Data above the stream's maximum chunk size goes out in
// pieces of kChunkSize (4096) bytes, but only outside recording and into a stream in threaded
// mode. Anything else becomes one copied block. The reader has to arrive at the same choice.
void GfxDeviceClient::WriteBufferData(const void* data, uint64_t size, bool keep)
{
    StreamBuffer& out = Out();
    if (keep)
    {
        WriteAddress(data);
        Publish();
        return;
    }
    if (size > (uint64_t)out.GetMaxChunkSize() && m_RecordingDepth == 0 &&
        out.GetMode() == StreamBuffer::kModeThreaded)
    {
        out.WriteChunked(data, (int32_t)size, 4, kChunkSize);
        Publish();
        return;
    }
    // The first Publish lets the render thread work on what is already queued before the copy asks
    // for room; the second one releases the copied bytes.
    Publish();
    WriteBlock(data, (int32_t)size);
    Publish();
}

// ---------------------------------------------------------------------------------------------------
// State

void GfxDeviceClient::InvalidateState()
{
    // The base version runs on both paths; then the call goes either into the stream or straight
    // to the real device. The methods below repeat this pattern, with RecordsS, RecordsT or
    // RecordsTS picking the path.
    GfxDevice::InvalidateState();
    if (RecordsS())
        Command(kGfxCmd_InvalidateState);
    else
        m_RealDevice->InvalidateState();
}

int32_t GfxDeviceClient::GetContextLevel() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetContextLevel() : 0;
}

void GfxDeviceClient::SetDeviceSetting(int32_t value)
{
    GfxDevice::SetDeviceSetting(value);
    if (RecordsS())
    {
        Command(kGfxCmd_SetDeviceSetting);
        Write<int32_t>(value);
    }
    else
        m_RealDevice->SetDeviceSetting(value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    // Clears are noted on the surfaces while a statistics window is open. A clear writes mark 1 to
    // the targets its flags select, and a draw writes 2 through MarkBoundTargets; whichever comes
    // last stays. Clearing stencil alone also marks the depth surface.
    if (m_StatsWindowOpen)
    {
        if ((clearFlags & kGfxClearColor) != 0)
            for (int32_t i = 0; i < m_BoundCount; ++i)
                if (m_BoundColor[i] != nullptr)
                    static_cast<ClientRenderSurface*>(m_BoundColor[i])->useMark = 1;
        if ((clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0 && m_BoundDepth != nullptr)
            static_cast<ClientRenderSurface*>(m_BoundDepth)->useMark = 1;
    }
    if (RecordsS())
    {
        Command(kGfxCmd_Clear);
        ClearPayload p{clearFlags, {color[0], color[1], color[2], color[3]}, depth, stencil};
        Write(p);
        Publish();
    }
    else
        m_RealDevice->Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == GetInvertProjectionMatrix())
        return;
    // The real device repeats the view-projection update itself.
    m_SuppressViewProjection = true;
    GfxDevice::SetInvertProjectionMatrix(invert);
    m_SuppressViewProjection = false;
    if (RecordsS())
    {
        Command(kGfxCmd_SetInvertProjectionMatrix);
        Write<uint32_t>(invert ? 1u : 0u);
    }
    else
        m_RealDevice->SetInvertProjectionMatrix(invert);
}

void GfxDeviceClient::BlendBarrier()
{
    if (RecordsS())
        Command(kGfxCmd_BlendBarrier);
    else
        m_RealDevice->BlendBarrier();
}

// Generates the state factories. Equal descriptions return the same record, found by its byte key.
// The map owns the record through a unique_ptr, so the address handed out and written to the
// stream stays put while the map changes. sourceState is filled before the address is published,
// since the description itself is not sent. On the recorded path the record comes back with
// realState still to be filled; stream order puts the create ahead of later uses in the same
// stream.
#define TORVO_CLIENT_CREATE_STATE(Kind, Desc, Map, Cmd)                                                      \
    Device##Kind##State* GfxDeviceClient::Create##Kind##State(const Desc& state)                             \
    {                                                                                                        \
        std::vector<uint8_t> key = DescriptionKey(state);                                                    \
        auto it = Map.find(key);                                                                             \
        if (it != Map.end())                                                                                 \
            return it->second.get();                                                                         \
        auto record = std::make_unique<Client##Kind##State>();                                               \
        record->sourceState = state;                                                                         \
        Client##Kind##State* raw = record.get();                                                             \
        Map.emplace(std::move(key), std::move(record));                                                      \
        if (RecordsS())                                                                                      \
        {                                                                                                    \
            Command(Cmd);                                                                                    \
            WriteAddress(raw);                                                                               \
            Publish();                                                                                       \
        }                                                                                                    \
        else                                                                                                 \
            raw->realState.store(m_RealDevice->Create##Kind##State(state), std::memory_order_release);       \
        return raw;                                                                                          \
    }

// Each kind has its own map, so a blend key cannot match a depth record even if their bytes are
// equal.
TORVO_CLIENT_CREATE_STATE(Blend, GfxBlendState, m_BlendStates, kGfxCmd_CreateBlendState)
TORVO_CLIENT_CREATE_STATE(Depth, GfxDepthState, m_DepthStates, kGfxCmd_CreateDepthState)
TORVO_CLIENT_CREATE_STATE(Stencil, GfxStencilState, m_StencilStates, kGfxCmd_CreateStencilState)
TORVO_CLIENT_CREATE_STATE(Raster, GfxRasterState, m_RasterStates, kGfxCmd_CreateRasterState)
#undef TORVO_CLIENT_CREATE_STATE

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    // The client record is sent and not the real state, which may not exist yet when the command
    // is written. On the direct path the acquire load pairs with the release store of the create
    // method. A null state goes on as null on both paths.
    const ClientBlendState* record = static_cast<const ClientBlendState*>(state);
    if (RecordsS())
    {
        Command(kGfxCmd_SetBlendState);
        WriteAddress(record);
    }
    else
        m_RealDevice->SetBlendState(record != nullptr ? record->realState.load(std::memory_order_acquire)
                                                      : nullptr);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ClientRasterState* record = static_cast<const ClientRasterState*>(state);
    if (RecordsS())
    {
        Command(kGfxCmd_SetRasterState);
        WriteAddress(record);
    }
    else
        m_RealDevice->SetRasterState(record != nullptr ? record->realState.load(std::memory_order_acquire)
                                                       : nullptr);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ClientDepthState* record = static_cast<const ClientDepthState*>(state);
    if (RecordsS())
    {
        Command(kGfxCmd_SetDepthState);
        WriteAddress(record);
    }
    else
        m_RealDevice->SetDepthState(record != nullptr ? record->realState.load(std::memory_order_acquire)
                                                      : nullptr);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // The reference value follows the record's address in a block of its own, so the reader takes
    // 8 aligned bytes and then 4.
    const ClientStencilState* record = static_cast<const ClientStencilState*>(state);
    if (RecordsS())
    {
        Command(kGfxCmd_SetStencilState);
        WriteAddress(record);
        Write<int32_t>(stencilRef);
    }
    else
        m_RealDevice->SetStencilState(
            record != nullptr ? record->realState.load(std::memory_order_acquire) : nullptr, stencilRef);
}

void GfxDeviceClient::SetStencilRefBits(int32_t bits)
{
    GfxDevice::SetStencilRefBits(bits);
    // The bits are also kept with the current recording context. Nothing is sent to the real
    // device from here.
    m_CurrentContext->state.stencilRefBits = bits;
}

// Generates setters with one bool argument. Store is pasted into the function body and may use the
// argument by the name given as Arg, as m_SRGBWrite = enable does. It runs on both paths. The bool
// travels as a 32-bit 0 or 1, which keeps blocks at multiples of 4.
#define TORVO_CLIENT_SET_FLAG(Name, Cmd, Store, Arg)                                                         \
    void GfxDeviceClient::Name(bool Arg)                                                                     \
    {                                                                                                        \
        Store;                                                                                               \
        if (RecordsS())                                                                                      \
        {                                                                                                    \
            Command(Cmd);                                                                                    \
            Write<uint32_t>(Arg ? 1u : 0u);                                                                  \
        }                                                                                                    \
        else                                                                                                 \
            m_RealDevice->Name(Arg);                                                                         \
    }

// SetBackfaceMode passes (void)0 as Store: that setter keeps no copy of the flag on the client.
TORVO_CLIENT_SET_FLAG(SetSRGBWrite, kGfxCmd_SetSRGBWrite, m_SRGBWrite = enable, enable)
TORVO_CLIENT_SET_FLAG(SetInvertFrontFace, kGfxCmd_SetInvertFrontFace, StoreUserBackfaceMode(invert), invert)
TORVO_CLIENT_SET_FLAG(SetWireframe, kGfxCmd_SetWireframe, m_Wireframe = wireframe, wireframe)
TORVO_CLIENT_SET_FLAG(SetBackfaceMode, kGfxCmd_SetBackfaceMode, (void)0, oddNegativeScale)
#undef TORVO_CLIENT_SET_FLAG

void GfxDeviceClient::SetForceCullMode(int32_t mode)
{
    StoreForceCullMode(mode);
    if (RecordsS())
    {
        Command(kGfxCmd_SetForceCullMode);
        Write<int32_t>(mode);
    }
    else
        m_RealDevice->SetForceCullMode(mode);
}

// ---------------------------------------------------------------------------------------------------
// Matrices

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    if (RecordsS())
    {
        Command(kGfxCmd_SetWorldMatrix);
        // The 64 bytes are the matrix's 16 floats. They are copied, so the caller may change its
        // matrix at once.
        WriteBlock(&matrix, 64);
    }
    else
        m_RealDevice->SetWorldMatrix(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    // Raised for the base call alone; if it stayed set, a later explicit
    // UpdateViewProjectionMatrix would not reach the real device.
    m_SuppressViewProjection = true;
    GfxDevice::SetViewMatrix(matrix);
    m_SuppressViewProjection = false;
    if (RecordsS())
    {
        Command(kGfxCmd_SetViewMatrix);
        WriteBlock(&matrix, 64);
    }
    else
        m_RealDevice->SetViewMatrix(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    if (RecordsS())
    {
        Command(kGfxCmd_SetProjectionMatrix);
        WriteBlock(&matrix, 64);
    }
    else
        m_RealDevice->SetProjectionMatrix(matrix);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    // The base update of SetViewMatrix and SetInvertProjectionMatrix calls this too; the real device
    // repeats those updates on its own, so only a call of the caller's is forwarded.
    if (m_RealDevice == nullptr || m_SuppressViewProjection)
        return;
    if (RecordsS())
        Command(kGfxCmd_UpdateViewProjectionMatrix);
    else
        m_RealDevice->UpdateViewProjectionMatrix();
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (RecordsS())
    {
        Command(kGfxCmd_SetViewport);
        Write(rect);
    }
    else
        m_RealDevice->SetViewport(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    // The rectangle and the on/off state are kept apart: DisableScissor clears m_ScissorState and
    // leaves the last rectangle in m_Scissor.
    m_Scissor = rect;
    m_ScissorState = 1;
    if (RecordsS())
    {
        Command(kGfxCmd_SetScissorRect);
        Write(m_Scissor);
    }
    else
        m_RealDevice->SetScissorRect(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    if (RecordsS())
        Command(kGfxCmd_DisableScissor);
    else
        m_RealDevice->DisableScissor();
}

// ---------------------------------------------------------------------------------------------------
// Textures, shaders

void GfxDeviceClient::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SetTextures);
        Write<int32_t>(shaderStage);
        // The count goes ahead of the bindings because it gives the size of their block: each
        // binding takes 12 bytes, so 3 of them make 36.
        Write<int32_t>(count);
        WriteBlock(textures, count * 12);
    }
    else
        m_RealDevice->SetTextures(shaderStage, count, textures);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int32_t dimension,
                                       const GfxTextureSamplerParams& params)
{
    if (RecordsTS())
    {
        Command(kGfxCmd_SetTextureParams);
        TextureParamsPayload p{texture.m_ID, dimension, params};
        Write(p);
        Publish();
    }
    else
        m_RealDevice->SetTextureParams(texture, dimension, params);
}

void GfxDeviceClient::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    // A sheet without properties sets nothing: nothing is recorded and the real device is not called.
    if (properties.GetPropertyCount() == 0)
        return;
    // A recorded sheet travels in its flat form, so the stream owns a copy and the caller may change or
    // free its sheet at once.
    if (RecordsS())
    {
        Command(kGfxCmd_SetShaderPropertiesCopied);
        const size_t size = properties.GetFlatSize();
        // The size is 8-aligned and 8 bytes long, which leaves the flat bytes after it on a
        // multiple of 8 as well.
        Write<uint64_t>(size, true);
        if (size != 0)
        {
            void* p = ReserveStreamWrite(Out(), (int32_t)size, false);
            if (p != nullptr)
            {
                // The sheet is flattened straight into the reserved bytes, with no temporary copy.
                // The patch position below is passed as an offset from the start of the stream
                // buffer.
                properties.WriteFlat(p);
                // In a display list the values are patched by every call from the call's sheet.
                if (m_RecordingDepth > 0)
                    m_CurrentContext->state.AddSheetPatches(
                        properties, (uint64_t)(static_cast<const uint8_t*>(p) - Out().GetBuffer()));
            }
        }
    }
    else
        m_RealDevice->SetShaderPropertiesCopied(properties);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int32_t programType, const std::string& source,
                                              GpuProgramParameters& outParams)
{
    // On the render thread the call has to go direct: that thread serves the request queue, so
    // waiting here for the queue would never end. An unthreaded client has no second thread to
    // ask.
    if (!m_Threaded || IsRealGfxDeviceThread())
        return m_RealDevice->CreateGpuProgram(programType, source, outParams);
    // The request holds the address of this local, so the function must not return before done is
    // signalled.
    GpuProgram* result = nullptr;
    const bool mainThread = CurrentThread::IsMainThread();
    GpuProgramRequest* request =
        m_Worker->QueueGpuProgramRequest(programType, source, outParams, &result, mainThread);
    if (mainThread)
    {
        // The main thread is the ring's one writer: the command goes into the main stream, also while a
        // display list records.
        StreamBuffer& main = *m_Contexts[0].stream;
        GfxDeviceWorker::SetCurrentWriter(m_Worker);
        WriteStreamCommand(main, kGfxCmd_CreateGpuProgram);
        main.PublishWrite();
        m_Worker->Nudge();
    }
    // Other threads only queue; the render thread serves the queue on every pass and while it waits.
    request->done.WaitForSignal();
    // The waiting caller frees the request, so the render thread must not touch it after the
    // signal.
    delete request;
    return result;
}

void GfxDeviceClient::SetShadersMainThread(GpuProgram* const programs[kShaderStageCount],
                                           const GpuProgramParameters* const params[kShaderStageCount])
{
    // The plain form is the same call without vertex values.
    SetShadersAndValuesMainThread(programs, params, nullptr, 0);
}

bool GfxDeviceClient::TakesProgramValues() const
{
    return m_RealDevice != nullptr && m_RealDevice->TakesProgramValues();
}

void GfxDeviceClient::SetShadersAndValuesMainThread(GpuProgram* const programs[kShaderStageCount],
                                                    const GpuProgramParameters* const params[kShaderStageCount],
                                                    const uint8_t* vertexValues, uint32_t size)
{
    if (vertexValues == nullptr)
        size = 0;
    // The stage flags are rebuilt on each call, on both paths, so IsShaderActive can answer
    // without asking the device. A program marks its slot when its stage type equals the slot or
    // is negative: a program of type 0 in slot 1 marks nothing. Stage type 6 marks the fragment
    // and hull slots from whichever slot it sits in.
    DisplayListRecordingState& state = m_CurrentContext->state;
    for (int32_t i = 0; i < kShaderStageCount; ++i)
        state.stageActive[i] = false;
    for (int32_t i = 0; i < kShaderStageCount; ++i)
    {
        if (programs[i] == nullptr)
            continue;
        const int32_t stageType = programs[i]->GetStageType();
        if (stageType == i || stageType < 0)
            state.stageActive[i] = true;
        if (stageType == 6)
            state.stageActive[kShaderStageFragment] = state.stageActive[kShaderStageHull] = true;
    }
    state.shadersSet = true;
    if (RecordsS())
    {
        Command(kGfxCmd_SetShaders);
        ShadersPayload p;
        for (int32_t i = 0; i < kShaderStageCount; ++i)
        {
            p.programs[i] = programs[i];
            p.params[i] = params[i];
        }
        // An empty slot puts null in this block and no count after it, so the reader walks the
        // programs to know how many counts follow. With a vertex program, one program in a later
        // slot and size 64, the stream holds the 96 bytes, the word 64, 64 bytes of values and the
        // word 0.
        Write(p, true);
        // Each set stage carries the byte count of its value stream and the stream: the shader runtime
        // writes one, for the vertex program's parameters; the other stages carry none.
        for (int32_t i = 0; i < kShaderStageCount; ++i)
        {
            if (programs[i] == nullptr)
                continue;
            const uint32_t bytes = i == kShaderStageVertex ? size : 0;
            Write<uint32_t>(bytes);
            if (bytes != 0)
                WriteBlock(vertexValues, static_cast<int32_t>(bytes));
        }
        return;
    }
    // A threadable device takes shaders and values in two steps, and the second is skipped when
    // there are no values. Another device gets both in one call.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice))
    {
        threadable->SetShadersThreadable(programs, params);
        if (size != 0)
            threadable->SetProgramValues(vertexValues);
    }
    else
        m_RealDevice->SetShadersAndValuesMainThread(programs, params, vertexValues, size);
}

bool GfxDeviceClient::IsShaderActive(int32_t shaderStage) const
{
    // A stage outside the range answers false instead of reading past the array.
    if (shaderStage < 0 || shaderStage >= kShaderStageCount)
        return false;
    return m_CurrentContext->state.stageActive[shaderStage];
}

void GfxDeviceClient::SetStageFlags(const bool stageActive[kShaderStageCount])
{
    for (int32_t i = 0; i < kShaderStageCount; ++i)
        m_CurrentContext->state.stageActive[i] = stageActive[i];
}

void GfxDeviceClient::DestroyGpuProgram(ShaderSubProgram* subProgram)
{
    Discard();
    if (RecordsS())
    {
        Command(kGfxCmd_DestroyGpuProgram);
        WriteAddress(subProgram);
    }
    else
        m_RealDevice->DestroyGpuProgram(subProgram);
}

void GfxDeviceClient::DestroyGpuProgramVariant(GpuProgram* program)
{
    Discard();
    // Called on the render thread outside a recording, the program is destroyed directly, because
    // the ring has one writer and that is the main thread. While a list is being recorded, the
    // branch below still puts the command into the list's stream.
    if (RecordsT() && !IsRealGfxDeviceThread())
    {
        Command(kGfxCmd_DestroyGpuProgramVariant);
        WriteAddress(program);
    }
    else if (m_RecordingDepth > 0)
    {
        Command(kGfxCmd_DestroyGpuProgramVariant);
        WriteAddress(program);
    }
    else
        m_RealDevice->DestroyGpuProgramVariant(program);
}

void GfxDeviceClient::UpdateConstantBuffer(int32_t nameID, int32_t size, const void* data)
{
    if (RecordsS())
    {
        Command(kGfxCmd_UpdateConstantBuffer);
        UpdateConstantBufferPayload p{};
        p.nameID = nameID;
        p.size = (uint64_t)(size > 0 ? size : 0);
        // Tells the reader whether a data block follows; with null data the size still goes out
        // but no bytes do.
        p.hasData = data != nullptr ? 1 : 0;
        Write(p, true);
        if (data != nullptr)
            WriteBlock(data, size);
    }
    else
        m_RealDevice->UpdateConstantBuffer(nameID, size, data);
}

// ---------------------------------------------------------------------------------------------------
// Draws, batching, shared objects

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams,
                                  int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                                  VertexDeclaration* declaration, const ShaderChannelsRecord& channels)
{
    if (RecordsT())
    {
        Command(kGfxCmd_DrawBuffers);
        // The recorded draw carries unresolved client addresses for the buffers and the
        // declaration. Three blocks follow the ID: the 64-byte payload, 16 bytes per stream, then
        // the ranges. Two streams and one range make 64 + 32 bytes plus one DrawRange. The arrays
        // are copied, so the caller may reuse them on return.
        DrawBuffersPayload p{};
        p.indexBuffer = indexBuffer;
        p.streamCount = streamCount;
        p.rangeCount = rangeCount;
        p.declaration = declaration;
        p.channels = channels;
        Write(p, true);
        StreamRecord* records = static_cast<StreamRecord*>(ReserveStreamWrite(Out(), streamCount * 16, true));
        for (int32_t i = 0; i < streamCount && records != nullptr; ++i)
        {
            StreamRecord r{vertexStreams[i].buffer, vertexStreams[i].stride, vertexStreams[i].offset};
            std::memcpy(&records[i], &r, sizeof(r));
        }
        WriteBlock(ranges, rangeCount * (int32_t)sizeof(DrawRange));
        Publish();
        return;
    }
    VertexStreamSource real[kMaxDrawStreams];
    // The direct path resolves the streams into a fixed array of kMaxDrawStreams (8) entries, so a
    // draw with 10 streams passes on the first 8.
    const int32_t count = streamCount < kMaxDrawStreams ? streamCount : kMaxDrawStreams;
    for (int32_t i = 0; i < count; ++i)
    {
        real[i] = vertexStreams[i];
        real[i].buffer = GetRealVertexBuffer(vertexStreams[i].buffer);
    }
    m_RealDevice->DrawBuffers(GetRealIndexBuffer(indexBuffer), real, count, ranges, rangeCount,
                              ResolveVertexDeclaration(*m_RealDevice, declaration), channels);
}

void GfxDeviceClient::BeginDynamicBatching(const ShaderChannelsRecord& channels, uint32_t channelMask,
                                           uint32_t stride, VertexDeclaration* declaration,
                                           uint32_t vertexCount, uint32_t indexCount, int32_t topology)
{
    if (RecordsT())
    {
        Command(kGfxCmd_BeginDynamicBatching);
        // Declared here and not with the shared payloads, so a field changed here has to be
        // matched by hand where the command is read. The unused word completes the last 8 bytes
        // and leaves no tail padding.
        struct Payload
        {
            ShaderChannelsRecord channels;
            uint32_t channelMask, stride;
            VertexDeclaration* declaration;
            uint32_t vertexCount, indexCount;
            int32_t topology;
            uint32_t unused;
        } p{channels, channelMask, stride, declaration, vertexCount, indexCount, topology, 0};
        Write(p, true);
        return;
    }
    m_RealDevice->BeginDynamicBatching(channels, channelMask, stride,
                                       ResolveVertexDeclaration(*m_RealDevice, declaration), vertexCount,
                                       indexCount, topology);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource& source,
                                       uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                       uint32_t indexCount, uint32_t transformFlags)
{
    if (RecordsT())
    {
        // Just the address of the index array is written, so the indices must stay valid and
        // unchanged until replay. The matrix and the source struct are copied.
        Command(kGfxCmd_DynamicBatchMesh);
        struct Payload
        {
            Matrix4x4f matrix;
            DynamicBatchSource source;
            uint32_t firstVertex, vertexCount;
            const uint16_t* indices;
            uint32_t indexCount, flags;
        } p{matrix, source, firstVertex, vertexCount, indices, indexCount, transformFlags};
        WriteBlock(&p, (int32_t)sizeof(p), true);
        Publish();
        return;
    }
    m_RealDevice->DynamicBatchMesh(matrix, source, firstVertex, vertexCount, indices, indexCount,
                                   transformFlags);
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    if (RecordsT())
    {
        Command(kGfxCmd_EndDynamicBatching);
        Write<uint32_t>(transformType);
        Publish();
    }
    else
        m_RealDevice->EndDynamicBatching(transformType);
}

void GfxDeviceClient::AddBatchingStats()
{
    if (RecordsT())
        Command(kGfxCmd_AddBatchingStats);
    else
        m_RealDevice->AddBatchingStats();
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    // Recorded so that the release happens in stream order, after queued batches that still read
    // the mesh data.
    if (RecordsT())
    {
        Command(kGfxCmd_ReleaseSharedMeshData);
        WriteAddress(data);
    }
    else
        m_RealDevice->ReleaseSharedMeshData(data);
}

void GfxDeviceClient::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (RecordsT())
    {
        Command(kGfxCmd_ReleaseSharedTextureData);
        // The stream carries an untyped pointer, so the conversion to the base class has to happen
        // before writing; a base at a non-zero offset would otherwise give the reader a wrong
        // address.
        WriteAddress(static_cast<ThreadSharedObject*>(data));
    }
    else
        m_RealDevice->ReleaseSharedTextureData(data);
}

void GfxDeviceClient::ReleaseSharedObject(ThreadSharedObject* data)
{
    if (RecordsT())
    {
        Command(kGfxCmd_ReleaseSharedObject);
        WriteAddress(data);
    }
    else
        m_RealDevice->ReleaseSharedObject(data);
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return new ThreadedDynamicVBO(*this);
}

void GfxDeviceClient::AdvanceDynamicVBOFrame(uint16_t value)
{
    if (RecordsT())
    {
        Command(kGfxCmd_AdvanceDynamicVBOFrame);
        Write<uint32_t>(value);
        Publish();
    }
    else
        m_RealDevice->AdvanceDynamicVBOFrame(value);
}

// ---------------------------------------------------------------------------------------------------
// Immediate mode

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (RecordsS())
    {
        // The vertex call publishes, while normal, color and texture coordinates wait in the
        // stream for it, since they take effect through a vertex.
        Command(kGfxCmd_ImmediateVertex);
        const float v[3] = {x, y, z};
        WriteBlock(v, 12);
        Publish();
    }
    else
        m_RealDevice->ImmediateVertex(x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (RecordsS())
    {
        Command(kGfxCmd_ImmediateNormal);
        const float v[3] = {x, y, z};
        WriteBlock(v, 12);
    }
    else
        m_RealDevice->ImmediateNormal(x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (RecordsS())
    {
        Command(kGfxCmd_ImmediateColor);
        const float v[4] = {r, g, b, a};
        WriteBlock(v, 16);
    }
    else
        m_RealDevice->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (RecordsS())
    {
        Command(kGfxCmd_ImmediateTexCoordAll);
        const float v[3] = {x, y, z};
        WriteBlock(v, 12);
    }
    else
        m_RealDevice->ImmediateTexCoordAll(x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (RecordsS())
    {
        Command(kGfxCmd_ImmediateTexCoord);
        struct
        {
            int32_t unit;
            float x, y, z;
        } p{unit, x, y, z};
        Write(p);
    }
    else
        m_RealDevice->ImmediateTexCoord(unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(int32_t primitiveType, const VertexChannelsLayout* channels)
{
    if (RecordsS())
    {
        Command(kGfxCmd_ImmediateBegin);
        // layoutFollows tells the reader whether a layout block comes next. The layout is copied,
        // so the caller's pointer need not outlive the call.
        ImmediateBeginPayload p{primitiveType, channels != nullptr ? 1u : 0u};
        Write(p);
        if (channels != nullptr)
            Write(*channels);
        Publish();
    }
    else
        m_RealDevice->ImmediateBegin(primitiveType, channels);
}

void GfxDeviceClient::ImmediateEnd()
{
    if (RecordsS())
    {
        Command(kGfxCmd_ImmediateEnd);
        Publish();
    }
    else
        m_RealDevice->ImmediateEnd();
}

void GfxDeviceClient::BeforeDrawCall()
{
    // Marks count between BeginFrameStats and EndFrameStats. A draw marks what is bound with 2,
    // which replaces the 1 of an earlier clear.
    if (m_StatsWindowOpen)
        MarkBoundTargets(2);
}

void GfxDeviceClient::MarkBoundTargets(int32_t mark)
{
    for (int32_t i = 0; i < m_BoundCount && i < kMaxColorRenderTargets; ++i)
        if (m_BoundColor[i] != nullptr)
            static_cast<ClientRenderSurface*>(m_BoundColor[i])->useMark = mark;
    if (m_BoundDepth != nullptr)
        static_cast<ClientRenderSurface*>(m_BoundDepth)->useMark = mark;
}

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs,
                                           int32_t count)
{
    if (jobs == nullptr || count <= 0)
        return;
    if (!RecordsT())
    {
        // The real device maps its own buffers: the records go over with the real buffers, and the fences
        // it gives come back to the caller.
        std::vector<GeometryJobInstruction> real(jobs, jobs + count);
        for (GeometryJobInstruction& job : real)
        {
            job.vertexBuffer = GetRealBuffer(job.vertexBuffer);
            job.indexBuffer = GetRealBuffer(job.indexBuffer);
        }
        m_RealDevice->ScheduleGeometryJobs(function, real.data(), count);
        // Just the fence and the data come back; the caller's buffer fields go on naming client
        // records.
        for (int32_t i = 0; i < count; ++i)
        {
            jobs[i].fence = real[(size_t)i].fence;
            jobs[i].data = real[(size_t)i].data;
        }
        return;
    }
    // Each job gets a handle of the client's pool at once; the render thread maps it to the real device's
    // fence when it schedules the records.
    for (int32_t i = 0; i < count; ++i)
        jobs[i].fence = m_GeometryJobHandles.Allocate();
    // The handles are filled in before the records are copied, because the copy tells the worker
    // which handle belongs to which job. The function pointer ends on a multiple of 8 and the
    // count adds 4 bytes, so a 4-byte gap precedes the 8-aligned records.
    Command(kGfxCmd_ScheduleGeometryJobs);
    WriteStreamValue(Out(), function, true);
    Write<int32_t>(count);
    WriteBlock(jobs, count * (int32_t)sizeof(GeometryJobInstruction), true);
    Publish();
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs,
                                                     int32_t count, int32_t topology,
                                                     DynamicVBOChunk* outChunk)
{
    if (!RecordsT())
    {
        m_RealDevice->ScheduleDynamicVBOGeometryJobs(function, jobs, count, topology, outChunk);
        return;
    }
    // The chunk comes from the client's dynamic vertex buffer: the jobs write its staging memory, and its
    // release (when the last of them ends) sends the bytes through the stream like any other chunk.
    if (jobs == nullptr)
        count = 0;
    // A job the bookkeeping did not schedule (no chunk to be had) keeps handle 0.
    for (int32_t i = 0; i < count; ++i)
        jobs[i].fence = 0;
    GfxDevice::ScheduleDynamicVBOGeometryJobs(function, jobs, count, topology, outChunk);
    for (int32_t i = 0; i < count; ++i)
    {
        if (jobs[i].fence == 0)
            continue;
        // The caller gets a pool handle in place of the base class's fence, and the map keeps the
        // fence under the handle's index. With fence 7 and a handle of index 3, the map holds 3 ->
        // 7, and EndGeometryJob finds 7 again through index 3.
        const uint32_t handle = m_GeometryJobHandles.Allocate();
        m_DynamicJobFences[VersionedHandlePool::GetIndex(handle)] = jobs[i].fence;
        jobs[i].fence = handle;
    }
}

// Sorts three kinds of handle. One that the pool does not accept is stale, or is the real device's
// own. One with an entry in m_DynamicJobFences is ended by the base class on this side. The
// remaining ones were scheduled through the worker, which is given the index and not the whole
// handle.
void GfxDeviceClient::EndGeometryJob(uint32_t handle)
{
    if (!m_GeometryJobHandles.IsValid(handle))
    {
        // A stale handle does nothing; outside recording the handle is the real device's own.
        if (!RecordsT() && m_RealDevice != nullptr)
            m_RealDevice->EndGeometryJob(handle);
        return;
    }
    // Freed first, so a second call with the same handle finds it stale. The index may be given
    // out again afterwards: the end command goes into the stream ahead of any later schedule that
    // reuses it.
    m_GeometryJobHandles.Free(handle);
    const uint32_t index = VersionedHandlePool::GetIndex(handle);
    auto dynamicJob = m_DynamicJobFences.find(index);
    if (dynamicJob != m_DynamicJobFences.end())
    {
        const uint32_t fence = dynamicJob->second;
        // Erased now, so that a later job with the same index cannot pick up the old fence.
        m_DynamicJobFences.erase(dynamicJob);
        GfxDevice::EndGeometryJob(fence);
        return;
    }
    if (RecordsT())
    {
        Command(kGfxCmd_EndGeometryJob);
        Write<uint32_t>(index);
        Publish();
    }
    else if (m_Worker != nullptr)
        m_Worker->EndClientGeometryJob(index); // scheduled by a list played on this thread
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    // Handles and fence map are emptied first, so handles given out earlier are stale from here
    // on. The base class then ends the jobs scheduled through it, and after that the worker or the
    // real device ends the rest.
    m_GeometryJobHandles.FreeAll();
    m_DynamicJobFences.clear();
    GfxDevice::EndAllGeometryJobs();
    if (RecordsT())
    {
        Command(kGfxCmd_EndAllGeometryJobs);
        Publish();
    }
    else
    {
        // The worker is asked first because it knows the jobs scheduled by lists played on this
        // thread; the real device is used when there is no worker.
        if (m_Worker != nullptr)
            m_Worker->EndAllClientGeometryJobs();
        else if (m_RealDevice != nullptr)
            m_RealDevice->EndAllGeometryJobs();
    }
}

void GfxDeviceClient::DrawNullGeometry(int32_t primitiveType, int32_t vertexCount, int32_t instanceCount)
{
    if (RecordsS())
    {
        Command(kGfxCmd_DrawNullGeometry);
        Write<int32_t>(primitiveType);
        Write<int32_t>(vertexCount);
        Write<int32_t>(instanceCount);
    }
    else
        m_RealDevice->DrawNullGeometry(primitiveType, vertexCount, instanceCount);
}

void GfxDeviceClient::DrawNullGeometryIndirect(int32_t primitiveType, ComputeBufferID arguments,
                                               uint32_t offset)
{
    if (RecordsS())
    {
        Command(kGfxCmd_DrawNullGeometryIndirect);
        Write<int32_t>(primitiveType);
        // The argument buffer is named by its ID and not by an address, so it takes 4 bytes and
        // needs no 8-alignment.
        Write<uint32_t>(arguments.m_ID);
        Write<uint32_t>(offset);
    }
    else
        m_RealDevice->DrawNullGeometryIndirect(primitiveType, arguments, offset);
}

// ---------------------------------------------------------------------------------------------------
// Statistics

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (RecordsS())
        Command(kGfxCmd_ResetFrameStats);
    else
        m_RealDevice->ResetFrameStats();
}

void GfxDeviceClient::BeginFrameStats()
{
    // Both back buffers start the window unmarked. The writer's sleep time is zeroed below, so
    // that EndFrameStats subtracts the waits of this window alone.
    m_BackBufferColor->useMark = 0;
    m_BackBufferDepth->useMark = 0;
    m_StatsWindowOpen = true;
    GfxDevice::BeginFrameStats();
    m_Contexts[0].stream->SetWriterSleepTime(0.0);
    if (RecordsS())
        Command(kGfxCmd_BeginFrameStats);
    else
        m_RealDevice->BeginFrameStats();
}

void GfxDeviceClient::EndFrameStats()
{
    // With the window closed, further clears and draws leave the marks alone. If 10 ms pass
    // between begin and end and 3 of them are waits for the ring, 7 ms remain as the frame time.
    m_StatsWindowOpen = false;
    GfxDevice::EndFrameStats();
    // The frame time counts the main thread's work, not its waits for room in the ring.
    GetFrameStats().SubtractFrameTime((float)m_Contexts[0].stream->GetWriterSleepTime());
    if (RecordsS())
        Command(kGfxCmd_EndFrameStats);
    else
        m_RealDevice->EndFrameStats();
}

void GfxDeviceClient::SaveStats()
{
    GfxDevice::SaveStats();
    if (RecordsS())
        Command(kGfxCmd_SaveStats);
    else
        m_RealDevice->SaveStats();
}

void GfxDeviceClient::RestoreStats()
{
    GfxDevice::RestoreStats();
    if (RecordsS())
        Command(kGfxCmd_RestoreStats);
    else
        m_RealDevice->RestoreStats();
}

void GfxDeviceClient::SynchronizeStats()
{
    if (RecordsT())
    {
        // The worker's statistics are read before the command is queued, so the counters taken
        // here do not depend on it and can lag behind work still in the stream.
        m_Worker->GetStatistics(GetFrameStats());
        Command(kGfxCmd_SynchronizeStats);
    }
    else
        GetFrameStats().CopyCountersFrom(m_RealDevice->GetFrameStats());
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    if (RecordsS())
    {
        Command(kGfxCmd_SetGlobalDepthBias);
        Write<float>(bias);
        Write<float>(slopeBias);
    }
    else
        m_RealDevice->SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceClient::SetStereoTarget(int32_t value)
{
    // An unchanged value sends nothing, so m_StereoTarget has to equal the value last sent; a
    // change that went around this method would break that.
    if (value == m_StereoTarget)
        return;
    m_StereoTarget = value;
    if (RecordsS())
    {
        Command(kGfxCmd_SetStereoTarget);
        Write<int32_t>(value);
    }
    else
        m_RealDevice->SetStereoTarget(value);
}

void GfxDeviceClient::InvalidateAttachment(int32_t eye)
{
    if (RecordsS())
    {
        Command(kGfxCmd_InvalidateAttachment);
        Write<int32_t>(eye);
    }
    else
        m_RealDevice->InvalidateAttachment(eye);
}

void GfxDeviceClient::SendStereoDeviceEvent(int32_t a, int32_t b)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SendStereoDeviceEvent);
        Write<int32_t>(a);
        Write<int32_t>(b);
    }
    else
        m_RealDevice->SendStereoDeviceEvent(a, b);
}

bool GfxDeviceClient::SetAsyncCompilation(int32_t displayIndex)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SetAsyncCompilation);
        Write<int32_t>(displayIndex);
        Publish();
        // The device's answer is not known when the command is recorded, so true means queued
        // here, while the direct path returns the device's own result.
        return true;
    }
    return m_RealDevice->SetAsyncCompilation(displayIndex);
}

void GfxDeviceClient::ConfigureAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    if (RecordsS())
    {
        Command(kGfxCmd_ConfigureAsyncUpload);
        Write<int32_t>(timeSliceMs);
        Write<int32_t>(bufferSizeMB);
        Publish();
    }
    else
        m_RealDevice->ConfigureAsyncUpload(timeSliceMs, bufferSizeMB);
}

void GfxDeviceClient::SendPluginEvent(int32_t eventID)
{
    if (RecordsS())
    {
        Command(kGfxCmd_SendPluginEvent);
        Write<int32_t>(eventID);
    }
    else
        m_RealDevice->SendPluginEvent(eventID);
}

void GfxDeviceClient::CallPluginEventFunc(void (*callback)(int32_t), int32_t eventID)
{
    if (RecordsS())
    {
        Command(kGfxCmd_CallPluginEventFunc);
        // The function pointer is widened to 64 bits and 8-aligned. It is called at replay and not
        // now, so the code behind it must still be loaded then.
        Write<uint64_t>((uint64_t)(uintptr_t)callback, true);
        Write<int32_t>(eventID);
    }
    else
        m_RealDevice->CallPluginEventFunc(callback, eventID);
}

int32_t GfxDeviceClient::GetDefaultRTFormat() const
{
    // Asks the real device from the calling thread, without the stream; the base class's default
    // covers the time before a device is attached.
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultRTFormat() : GfxDevice::GetDefaultRTFormat();
}

int32_t GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHDRRTFormat()
                                   : GfxDevice::GetDefaultHDRRTFormat();
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int32_t a, int32_t b) const
{
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderTargetSizeSupported(a, b)
                                   : GfxDevice::IsRenderTargetSizeSupported(a, b);
}

bool GfxDeviceClient::IsRenderingToBackBuffer() const
{
    // Reports the real device's present state, which commands still in the stream have not changed
    // yet.
    return m_RealDevice != nullptr ? m_RealDevice->IsRenderingToBackBuffer() : true;
}

bool GfxDeviceClient::IsThreadSafe() const
{
    return m_Threaded || (m_RealDevice != nullptr && m_RealDevice->IsThreadSafe());
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    // Without this return, copying a client onto itself would drop its bound targets below.
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    // Bound targets are emptied and not taken over, so Clear and BeforeDrawCall mark no surface
    // until new targets are bound.
    for (RenderSurface*& c : m_BoundColor)
        c = nullptr;
    m_BoundDepth = nullptr;
    m_BoundCount = 0;
    // GetSRGBWrite is not a const method, so the cast is needed to ask a const device for the
    // flag.
    m_SRGBWrite = const_cast<GfxDevice&>(other).GetSRGBWrite();
}
