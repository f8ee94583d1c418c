/*
 * Stands in for the real graphics device in the threaded device tests and turns the calls it
 * receives into short texts the tests can compare. RecordingDeviceEnvironment installs
 * MakeRecordingDevice as the device factory, MakeClient builds a client over it, and the calls
 * made through that client end up in RecordingDevice::Record. Calls may come from a different
 * thread than the one reading the results, so the recorded state sits behind m_Mutex, the factory
 * state is atomic and the captured console text has its own mutex. The environment must exist
 * before MakeClient is called.
 */
#include "engine/gfxdevices/threaded/tests/ThreadedTestSupport.h"
#include "engine/shaders/ShaderPropertySheet.h"

#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/core/utilities/Logging.h"

namespace threaded_test
{
namespace
{
// Guards g_ConsoleText, which the hook appends to on whichever thread logs while the test reads
// it.
std::mutex g_ConsoleMutex;
std::string g_ConsoleText;
// There is one slot for the hook to restore, so one CapturedConsole should be alive at a time.
ConsoleHook g_PreviousHook = nullptr;

bool CaptureLine(LogType, const char* format, va_list args)
{
    // vsnprintf always terminates the text, so a message of more than 1023 characters is cut
    // rather than overrunning the array.
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    // The formatting is done before the lock is taken, so the other thread waits no longer than
    // the append lasts.
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    g_ConsoleText += line;
    g_ConsoleText += '\n';
    return false;
}

// Atomic because the thread that creates a device need not be the one that asks for it through
// Last() or Made().
std::atomic<RecordingDevice*> g_LastDevice{nullptr};
std::atomic<int32_t> g_Made{0};
std::atomic<bool> g_FailNext{false};

GfxDevice* MakeRecordingDevice(int32_t, uint32_t)
{
    // exchange reads and clears the flag in one step, so one FailNext fails exactly one creation.
    // A failed creation leaves g_LastDevice and g_Made as they were.
    if (g_FailNext.exchange(false))
        return nullptr;
    RecordingDevice* device = new RecordingDevice();
    // Initialised before it is stored in g_LastDevice, so a reader of Last() never gets a device
    // that is still being set up.
    device->Init(0);
    g_LastDevice.store(device);
    g_Made.fetch_add(1);
    return device;
}
} // namespace

GfxDeviceClient* MakeClient(bool threaded)
{
    // The cast is unchecked: it relies on CreateClientDevice making a GfxDeviceClient for both
    // flag values. A null result stays null.
    return static_cast<GfxDeviceClient*>(
        CreateClientDevice(kGfxRendererOpenGLES3x, threaded ? (uint32_t)kGfxCreateThreaded : 0u));
}

uint64_t Checksum(const void* data, size_t size)
{
    // With size 0 the loop does not run and this start value comes back. It is not 0, so an empty
    // update differs from one with null data, for which UpdateBuffer stores 0.
    uint64_t hash = 1469598103934665603ull;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The constructing thread becomes the reference that Record compares later callers with.
RecordingDevice::RecordingDevice() : m_Maker(std::this_thread::get_id()) {}

RecordingDevice::~RecordingDevice()
{
    // Released here and not left to the base class: during this body virtual calls still reach
    // this class's overrides, such as DeleteBuffer, which knows the concrete buffer types. In the
    // base destructor they no longer would.
    ReleaseDynamicVBO();
    ReleaseDefaultVertexBuffers();
}

DynamicVBO* RecordingDevice::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 1, 0, 0);
}

void RecordingDevice::Record(std::string call)
{
    // The mutex is not recursive, so a method that needs it for its own fields must let go of it
    // before it calls Record.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_LastThread = std::this_thread::get_id();
    // The flag sticks: once a foreign thread has called, later calls from the maker do not reset
    // it, and neither does ClearCalls.
    if (m_LastThread != m_Maker)
        m_SawOtherThread = true;
    m_Calls.push_back(std::move(call));
}

std::vector<std::string> RecordingDevice::Calls() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Returns a copy made under the lock, so the test can walk it while the other thread goes on
    // recording.
    return m_Calls;
}

void RecordingDevice::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Drops the texts alone. The last thread, the foreign-thread flag, the checksum and the skin
    // buffers keep their values.
    m_Calls.clear();
}

size_t RecordingDevice::Count(const std::string& prefix) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    size_t n = 0;
    // Compares the start of each text, so "UpdateBuffer(16" counts both "UpdateBuffer(16)" and
    // "UpdateBuffer(160)"; close the bracket for an exact size. A text shorter than the prefix
    // does not match, and an empty prefix counts every call.
    for (const std::string& call : m_Calls)
        n += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

std::thread::id RecordingDevice::LastCallThread() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastThread;
}

bool RecordingDevice::SawOtherThread() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SawOtherThread;
}

uint64_t RecordingDevice::LastUpdateChecksum() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastChecksum;
}

void RecordingDevice::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    Record("Clear(" + std::to_string(clearFlags) + ")");
    GfxDeviceNull::Clear(clearFlags, color, depth, stencil);
}

DeviceBlendState* RecordingDevice::CreateBlendState(const GfxBlendState& state)
{
    Record("CreateBlendState(" + std::to_string(state.srcBlend) + ")");
    return GfxDeviceNull::CreateBlendState(state);
}

void RecordingDevice::SetBlendState(const DeviceBlendState* state)
{
    Record(state != nullptr ? "SetBlendState(" + std::to_string(state->sourceState.srcBlend) + ")"
                            : "SetBlendState(null)");
    GfxDeviceNull::SetBlendState(state);
}

void RecordingDevice::SetViewport(const RectInt& rect)
{
    Record("SetViewport(" + std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
           std::to_string(rect.width) + "," + std::to_string(rect.height) + ")");
    GfxDeviceNull::SetViewport(rect);
}

void RecordingDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The cast cuts toward zero: an element of 7.9 is recorded as 7 and one of -0.5 as 0, so tests
    // should use whole numbers.
    Record("SetWorldMatrix(" + std::to_string((int)matrix[12]) + ")");
    GfxDeviceNull::SetWorldMatrix(matrix);
}

IndexBuffer* RecordingDevice::CreateIndexBuffer()
{
    Record("CreateIndexBuffer");
    MemoryIndexBuffer* buffer = new MemoryIndexBuffer();
    // Paired with UnregisterBuffer in DeleteBuffer, which also deletes the object as the concrete
    // type made here.
    RegisterBuffer(buffer);
    return buffer;
}

VertexBuffer* RecordingDevice::CreateVertexBuffer()
{
    Record("CreateVertexBuffer");
    MemoryVertexBuffer* buffer = new MemoryVertexBuffer();
    RegisterBuffer(buffer);
    return buffer;
}

namespace
{
// Finds the byte storage behind a buffer handle. MemoryBuffer is a second base class, so its
// address differs from the handle's and the casts must go down through the concrete type. Valid
// only for buffers this device created; a target other than index is taken as vertex.
MemoryBuffer* Memory(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        return static_cast<MemoryIndexBuffer*>(static_cast<IndexBuffer*>(buffer));
    return static_cast<MemoryVertexBuffer*>(static_cast<VertexBuffer*>(buffer));
}
} // namespace

void RecordingDevice::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t, size_t size, const void* data,
                                   uint32_t)
{
    {
        // The block ends the lock before Record takes it again. The checksum is stored first, so
        // whoever sees the call in the list also finds its checksum, or that of a later update.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LastChecksum = data != nullptr ? Checksum(data, size) : 0;
    }
    Record("UpdateBuffer(" + std::to_string(size) + (buffer == nullptr ? ",null" : "") + ")");
    if (MemoryBuffer* memory = Memory(buffer))
    {
        // Replaces the whole content: null data leaves size zero bytes, and nothing of the old
        // content survives. The storage may move, which ends the validity of pointers from
        // BeginBufferWrite.
        memory->bytes.assign(size, 0);
        if (data != nullptr)
            std::memcpy(memory->bytes.data(), data, size);
        buffer->SetBufferSize(size);
        buffer->SetUsage(usage);
    }
}

void* RecordingDevice::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    Record("BeginBufferWrite(" + std::to_string(offset) + "," + std::to_string(size) + ")");
    MemoryBuffer* memory = Memory(buffer);
    // The range must lie inside the size set by the last UpdateBuffer. In a buffer of 16 bytes,
    // offset 8 with size 8 is accepted, while offset 12 with size 8 reaches 20 and gives null. A
    // refused write is still on record.
    if (memory == nullptr || offset + size > memory->bytes.size())
        return nullptr;
    return memory->bytes.data() + offset;
}

void RecordingDevice::EndBufferWrite(GfxBuffer*, size_t bytesWritten)
{
    // Nothing is copied here, because the caller wrote straight into the buffer's own bytes.
    Record("EndBufferWrite(" + std::to_string(bytesWritten) + ")");
}

void RecordingDevice::DeleteBuffer(GfxBuffer* buffer)
{
    // Recorded before the null test, so deleting null also shows up in the list.
    Record("DeleteBuffer");
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        delete static_cast<MemoryIndexBuffer*>(static_cast<IndexBuffer*>(buffer));
    else
        delete static_cast<MemoryVertexBuffer*>(static_cast<VertexBuffer*>(buffer));
}

void RecordingDevice::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* vertexStreams,
                                  int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                                  VertexDeclaration* declaration, const ShaderChannelsRecord&)
{
    // Two streams, the second without a buffer, and one range of 36 indices give
    // "DrawBuffers(2,1,index,decl,stream32,null,r36)" when the first stride is 32.
    std::string text = "DrawBuffers(" + std::to_string(streamCount) + "," + std::to_string(rangeCount);
    text += indexBuffer != nullptr ? ",index" : ",noindex";
    text += declaration != nullptr ? ",decl" : ",nodecl";
    for (int32_t i = 0; i < streamCount; ++i)
        text += vertexStreams[i].buffer != nullptr ? ",stream" + std::to_string(vertexStreams[i].stride)
                                                   : ",null";
    for (int32_t i = 0; i < rangeCount; ++i)
        text += ",r" + std::to_string(ranges[i].indexCount);
    Record(text + ")");
}

void RecordingDevice::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data,
                                      size_t dataSize, int32_t width, int32_t height, int32_t format,
                                      int32_t mipCount, uint32_t flags, int32_t usage, int32_t colorSpace)
{
    Record("UploadTexture2D(" + std::to_string(texture.m_ID) + "," + std::to_string(dataSize) + ")");
    GfxDeviceNull::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, flags,
                                   usage, colorSpace);
}

void RecordingDevice::SkinOnGPU(const VertexStreamSource& source, VertexBuffer* skin,
                                GPUSkinPoseBuffer* poses, VertexBuffer* destination, int32_t vertexCount,
                                int32_t bonesPerVertex, uint32_t channelFlags, bool lastInBatch)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LastSkin = SkinBuffers{source.buffer, skin, destination};
    }
    // A full call reads, for example,
    // "SkinOnGPU(source,32+0,skin,poses,destination,100,4,3,last)", with stride and offset joined
    // by the plus sign.
    Record("SkinOnGPU(" + std::string(source.buffer != nullptr ? "source" : "nosource") + "," +
           std::to_string(source.stride) + "+" + std::to_string(source.offset) + "," +
           (skin != nullptr ? "skin" : "noskin") + "," + (poses != nullptr ? "poses" : "noposes") + "," +
           (destination != nullptr ? "destination" : "nodestination") + "," + std::to_string(vertexCount) +
           "," + std::to_string(bonesPerVertex) + "," + std::to_string(channelFlags) + "," +
           (lastInBatch ? "last" : "queued") + ")");
}

RecordingDevice::SkinBuffers RecordingDevice::LastSkin() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastSkin;
}

void RecordingDevice::SetTextureName(TextureID texture, const char* name)
{
    // The name must not be null, since a std::string is built from it.
    Record("SetTextureName(" + std::to_string(texture.m_ID) + "," + std::string(name) + ")");
}

void RecordingDevice::SetProgramValues(const uint8_t* stream)
{
    std::string words;
    // Stops after 64 words if no end word turns up, so the stream must hold 256 bytes or end
    // sooner. The words 5, 7 and the end word give "SetProgramValues(5,7,end)".
    for (size_t i = 0; i < 64; ++i)
    {
        uint32_t word;
        // Copied bytewise because a uint8_t stream promises no alignment for 32-bit reads.
        std::memcpy(&word, stream + i * 4, 4);
        words += (i == 0 ? "" : ",") + (word == kValueStreamListEnd ? std::string("end") : std::to_string(word));
        if (word == kValueStreamListEnd)
            break;
    }
    Record("SetProgramValues(" + words + ")");
}

void RecordingDevice::BeginFrame()
{
    Record("BeginFrame");
    GfxDeviceNull::BeginFrame();
}

void RecordingDevice::EndFrame()
{
    Record("EndFrame");
    GfxDeviceNull::EndFrame();
}

void RecordingDevice::PresentFrame()
{
    Record("PresentFrame");
    GfxDeviceNull::PresentFrame();
}

void RecordingDevice::AcquireThreadOwnership()
{
    Record("AcquireThreadOwnership");
}

void RecordingDevice::ReleaseThreadOwnership()
{
    Record("ReleaseThreadOwnership");
}

void RecordingDevice::OnDeviceCreated()
{
    Record("OnDeviceCreated");
}

GpuProgram* RecordingDevice::CreateGpuProgram(int32_t programType, const std::string& source,
                                              GpuProgramParameters&)
{
    Record("CreateGpuProgram(" + std::to_string(programType) + "," + source + ")");
    // A recognisable non-null address; tests never use it as a program.
    return reinterpret_cast<GpuProgram*>(static_cast<uintptr_t>(0x1000 + programType));
}

void RecordingDevice::DestroyGpuProgramVariant(GpuProgram*)
{
    // The pointer is not touched: CreateGpuProgram handed out a mere number, with no object behind
    // it to delete.
    Record("DestroyGpuProgramVariant");
}

void RecordingDevice::SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures)
{
    std::string text = "SetTextures(" + std::to_string(shaderStage);
    for (int32_t i = 0; i < count; ++i)
        text += "," + std::to_string(textures[i].textureID);
    Record(text + ")");
}

void RecordingDevice::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    float color[4] = {};
    properties.GetVector(FastPropertyName("_Color"), color);
    char x[16];
    // Two decimals keep the text stable against rounding: 0.5 becomes "0.50".
    std::snprintf(x, sizeof(x), "%.2f", color[0]);
    Record("SetShaderPropertiesCopied(" + std::to_string(properties.GetPropertyCount()) + "," + x + ")");
    // A negative offset means the sheet has no "_MainTex". Then no SheetTexture entry is recorded,
    // which a test can check with Count.
    const int32_t texture = properties.FindTextureOffset(FastPropertyName("_MainTex"));
    if (const ShaderTextureSlot* slot = texture >= 0 ? properties.GetTextureSlot(texture) : nullptr)
        Record("SheetTexture(" + std::to_string(slot->textureID) + "," + std::to_string(slot->dimension) +
               ")");
}

CapturedConsole::CapturedConsole()
{
    Clear();
    // Read before the new hook is set; the other way round the slot would hold CaptureLine itself
    // and the destructor would restore nothing.
    g_PreviousHook = GetConsoleHook();
    SetConsoleHook(&CaptureLine);
}

CapturedConsole::~CapturedConsole()
{
    SetConsoleHook(g_PreviousHook);
}

std::string CapturedConsole::Text() const
{
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    return g_ConsoleText;
}

void CapturedConsole::Clear()
{
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    g_ConsoleText.clear();
}

RecordingDeviceEnvironment::RecordingDeviceEnvironment()
{
    ResetGfxDeviceGlobalsForTests();
    GfxDeviceCreationEnvironment environment;
    environment.getApiChoice = [] { return 3; };
    environment.createRealDevice = &MakeRecordingDevice;
    SetGfxDeviceCreationEnvironment(environment);
    // These are globals shared by successive environments, so they are reset here and Made()
    // counts from this point.
    g_LastDevice.store(nullptr);
    g_Made.store(0);
    g_FailNext.store(false);
}

RecordingDeviceEnvironment::~RecordingDeviceEnvironment()
{
    ResetGfxDeviceGlobalsForTests();
}

RecordingDevice* RecordingDeviceEnvironment::Last()
{
    // A borrowed pointer that is not cleared when the device is deleted, so use it only while that
    // device lives.
    return g_LastDevice.load();
}

int32_t RecordingDeviceEnvironment::Made()
{
    return g_Made.load();
}

void RecordingDeviceEnvironment::FailNext()
{
    g_FailNext.store(true);
}

} // namespace threaded_test
