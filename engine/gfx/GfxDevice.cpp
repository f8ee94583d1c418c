/*
 * Implements the graphics device base: the state kept for every backend, and default versions of
 * the device calls, many of which do nothing or return null or zero. The matrix setters fill the
 * built-in shader parameters and mark cached products as out of date. Dynamic batching and
 * immediate mode follow the same path: get a chunk from the DynamicVBO, fill it, release it, draw
 * it. Geometry jobs write into opened buffers or one shared chunk until EndGeometryJob closes them
 * by fence. Process-wide hooks, installed by the functions at the end, are tested for null before
 * use.
 */
#include "engine/gfx/GfxDevice.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/DynamicBatchTransform.h"
#include "engine/gfx/GfxDeviceInternal.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// Process-wide handle counters: the first texture ID is 11, the first compute-buffer ID 1.
std::atomic<uint32_t> g_TextureIDCounter{10};
std::atomic<uint32_t> g_ComputeBufferIDCounter{0};

// These hooks are plain globals shared by all devices and have no lock, so they must be installed
// before another thread can reach a method that reads them.
GpuProgramFactory g_ProgramFactory = nullptr;
VertexDeclarationLookup g_DeclarationLookup = nullptr;
AsyncUploadHooks g_UploadHooks;
void (*g_ResourceReloadHook)() = nullptr;
PluginRenderEventEnumerator g_RenderEventEnumerator = nullptr;
GfxFrameListener g_FrameListener = nullptr;

constexpr int32_t kMaxImmediateTexCoords = 8;
} // namespace

// The vertices collected between ImmediateBegin and ImmediateEnd.
struct ImmediateVertexRecord
{
    Vector3f position;
    Vector3f normal;
    Vector4f color;
    // Every unit is recorded with the vertex, but ImmediateEnd writes only unit 0 into the chunk.
    Vector3f texCoords[kMaxImmediateTexCoords];
};
struct ImmediateModeRecord
{
    std::vector<ImmediateVertexRecord> vertices;
    // The attributes the next vertex will take. ImmediateVertex pushes a copy of the whole record,
    // so a colour set once applies to all vertices that follow.
    ImmediateVertexRecord current;
    int32_t primitiveType = kPrimitiveTriangles;
    bool begun = false;
    uint32_t lastDrawnVertexCount = 0;

    void Reset()
    {
        // clear keeps the vector's memory for the next shape. The primitive type and the last
        // drawn count are not reset; the colour goes back to opaque white.
        vertices.clear();
        current.position = Vector3f(0.0f, 0.0f, 0.0f);
        current.normal = Vector3f(0.0f, 0.0f, 0.0f);
        current.color = Vector4f(1.0f, 1.0f, 1.0f, 1.0f);
        for (Vector3f& t : current.texCoords)
            t = Vector3f(0.0f, 0.0f, 0.0f);
        begun = false;
    }
};

// Geometry-job and async-task bookkeeping.
struct GeometryJobEntry
{
    JobFence fence;
    GeometryJobFunc function = nullptr;
    // A copy of the caller's instruction, so the caller's array may go away while the job runs.
    GeometryJobInstruction instruction;
    bool dynamic = false;
    // True from scheduling until EndGeometryJob. A slot whose entry is not live waits in
    // freeJobSlots.
    bool live = false;
};
struct GfxDeviceSharedStateImpl
{
    // Held by pointer so that an entry keeps its address when the vector grows: a running job has
    // a raw pointer to its entry.
    std::vector<std::unique_ptr<GeometryJobEntry>> jobs;
    std::vector<uint32_t> freeJobSlots;
    // Counts scheduled jobs modulo 256 and forms the top byte of each fence, which tells an old
    // fence from a new one on the same slot until the count comes round again.
    uint32_t jobGeneration = 0;
    // The one chunk that all live dynamic jobs write into, with the counts needed to release it
    // once the last of them has ended.
    DynamicVBOChunk sharedJobChunk;
    int32_t sharedJobTopology = -1;
    uint32_t sharedJobStride = 0;
    uint32_t sharedJobVertices = 0;
    uint32_t sharedJobIndices = 0;
    std::vector<JobFence> asyncTaskFences;
    // Both scratch arrays outlive a batch so that their memory is used again by the next mesh.
    std::vector<uint16_t> scratchIndices;
    std::vector<uint8_t> scratchVertices;
};

namespace
{
void RunGeometryJob(void* data)
{
    GeometryJobEntry* entry = static_cast<GeometryJobEntry*>(data);
    entry->function(&entry->instruction.data);
}

// Takes the slot freed last, or appends a new entry when none is free. A reused entry still holds
// its old contents, so the caller must set all its fields before starting the job.
uint32_t AllocateJobSlot(GfxDeviceSharedStateImpl& shared)
{
    uint32_t slot;
    if (!shared.freeJobSlots.empty())
    {
        slot = shared.freeJobSlots.back();
        shared.freeJobSlots.pop_back();
    }
    else
    {
        slot = static_cast<uint32_t>(shared.jobs.size());
        shared.jobs.push_back(std::make_unique<GeometryJobEntry>());
    }
    return slot;
}

// Without a job queue the job runs to its end here, on the calling thread. In both cases the entry
// must be complete before this call.
void StartJob(GeometryJobEntry& entry)
{
    JobQueue* queue = GetJobQueue();
    if (queue != nullptr)
        queue->ScheduleJob(entry.fence, &RunGeometryJob, &entry);
    else
        RunGeometryJob(&entry);
}

// Writes the value a missing channel should read as: (0, 0, 1) for normals, ones for colour, (1,
// 0, 0, 1) for tangents and zeros for the rest. Formats other than colour and float are left as
// they are.
void WriteDefaultChannel(uint8_t* vertex, const ChannelInfo& channel, int32_t channelIndex)
{
    if (!channel.IsValid())
        return;
    uint8_t* p = vertex + channel.offset;
    if (channel.format == kChannelFormatColor)
    {
        // The byte colour format becomes opaque white, whichever channel uses it.
        std::memset(p, 0xFF, std::min<size_t>(4, channel.dimension));
        return;
    }
    if (channel.format != kChannelFormatFloat)
        return;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (channelIndex == kShaderChannelNormal)
        values[2] = 1.0f;
    else if (channelIndex == kShaderChannelColor)
        values[0] = values[1] = values[2] = values[3] = 1.0f;
    else if (channelIndex == kShaderChannelTangent)
    {
        values[0] = 1.0f;
        values[3] = 1.0f;
    }
    // Only as many components as the channel has are written: a three-float normal takes 12 bytes,
    // so the channel behind it is not touched.
    std::memcpy(p, values, sizeof(float) * std::min<size_t>(4, channel.dimension));
}

bool HasChannels(const VertexChannelsLayout& layout)
{
    for (const ChannelInfo& channel : layout.channels)
        if (channel.IsValid())
            return true;
    return false;
}

// Whether every channel of the batch's layout sits where the mesh has it.
bool SameChannelPlaces(const VertexChannelsLayout& target, const VertexChannelsLayout& source)
{
    // Only the target's channels are compared. Channels the mesh has in addition do not matter,
    // because the batch does not read them.
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (target.channels[channel].IsValid() && !(target.channels[channel] == source.channels[channel]))
            return false;
    return true;
}

// Size of one channel in a vertex: three floats take 12 bytes, two half floats 4, and a four-part
// colour 4.
uint32_t BatchChannelBytes(const ChannelInfo& channel)
{
    switch (channel.format)
    {
    case kChannelFormatFloat:
    case kChannelFormatUInt32:
        return 4u * channel.dimension;
    case kChannelFormatFloat16:
        return 2u * channel.dimension;
    default:
        return channel.dimension; // colour and byte formats
    }
}

// Copies the mesh's channels that the batch keeps to their places in the batch's layout; the others
// stay zero until the defaults are written.
void PlaceBatchChannels(uint8_t* out, uint32_t outStride, const uint8_t* in, uint32_t inStride, uint32_t count,
                        const VertexChannelsLayout& source, const VertexChannelsLayout& target)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const ChannelInfo& to = target.channels[channel];
        const ChannelInfo& from = source.channels[channel];
        // No conversion takes place: a channel is copied only when both sides agree on format and
        // component count.
        if (!to.IsValid() || !from.IsValid() || from.format != to.format || from.dimension != to.dimension)
            continue;
        const uint32_t bytes = BatchChannelBytes(to);
        // Skips a channel that would run past the end of either vertex, so no copy reaches into
        // the next vertex or beyond the array.
        if (to.offset + bytes > outStride || from.offset + bytes > inStride)
            continue;
        for (uint32_t v = 0; v < count; ++v)
            std::memcpy(out + static_cast<size_t>(v) * outStride + to.offset,
                        in + static_cast<size_t>(v) * inStride + from.offset, bytes);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and destruction

GfxDevice::GfxDevice()
    : m_WorldMatrix(Matrix4x4f::kIdentity), m_ProjectionMatrix(Matrix4x4f::kIdentity),
      m_WorldViewMatrix(Matrix4x4f::kIdentity), m_InverseWorldViewScratch(Matrix4x4f::kIdentity)
{
    // Vectors start at zero and matrices at identity, so a draw made before any setter runs reads
    // defined values.
    std::memset(&m_BuiltinParams.vectors, 0, sizeof(m_BuiltinParams.vectors));
    for (Matrix4x4f& m : m_BuiltinParams.matrices)
        m = Matrix4x4f(Matrix4x4f::kIdentity);
    for (BuiltinTextureRecord& t : m_BuiltinParams.textures)
        t = BuiltinTextureRecord();
    // "_ProjectionParams".x holds +1, or -1 while the projection is inverted.
    m_BuiltinParams.vectors[kBuiltinVectorProjectionParams].x = 1.0f;
    // These pointers aim at records inside this object, which is why CopyStateFrom must not take
    // them from another device.
    for (int32_t i = 0; i < kShaderStageCount; ++i)
        m_StageSlots[i] = &m_StageSlotRecords[i];
    m_FrameStats.ResetFrameStats();
    m_SavedStats.ResetFrameStats();
    m_Immediate = new ImmediateModeRecord();
    m_Immediate->Reset();
    m_Shared = new GfxDeviceSharedStateImpl();
}

GfxDevice::~GfxDevice()
{
    // Jobs are ended before anything is deleted: EndGeometryJob may still release the shared chunk
    // through m_DynamicVBO, and both calls here read m_Shared.
    EndAllGeometryJobs();
    SyncAsyncJobs();
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
    ReleaseDefaultVertexBuffers();
    delete m_Immediate;
    m_Immediate = nullptr;
    delete m_Shared;
    m_Shared = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// State

void GfxDevice::InvalidateState()
{
    // Forgets the backface and cull choices and throws away vertices collected in immediate mode.
    // The plug-in calls below run this before and after a callback, since the callback may change
    // graphics state that the device does not see.
    m_UserBackfaceMode = false;
    m_ForceCullMode = -1;
    m_Immediate->Reset();
}

void GfxDevice::BeforePluginEvent()
{
    InvalidateState();
}

void GfxDevice::AfterPluginEvent()
{
    InvalidateState();
}

int32_t GfxDevice::GetContextLevel() const
{
    return 0;
}

void GfxDevice::SetCapsValue(int32_t value)
{
    GetGraphicsCaps().isHighEndDevice = value;
}

void GfxDevice::SetDeviceSetting(int32_t value)
{
    m_DeviceSetting = value;
}

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The sign changes below are toggles, so a repeated call with the same value must stop here or
    // it would undo the inversion.
    if (invert == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = invert;
    m_BuiltinParams.vectors[kBuiltinVectorProjectionParams].x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParams.matrices[kBuiltinMatrixProjection];
    projection[5] = -projection[5];
    projection[13] = -projection[13];
    // The view-projection product was built from the old signs and has to follow.
    UpdateViewProjectionMatrix();
}

void GfxDevice::BlendBarrier() {}

void GfxDevice::SetStencilRefBits(int32_t bits)
{
    m_StencilRefBits = bits;
}

// ---------------------------------------------------------------------------------------------------
// Matrices

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    // An odd number of negative scales mirrors the object and reverses the winding of its
    // triangles, so the backface mode must change together with the matrix.
    SetWorldMatrix(matrix);
    SetBackfaceMode((transformType & kTransformOddNegativeScale) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    // Bit 0 marks a new world matrix and bit 1 a new view matrix. GetWorldViewMatrix multiplies
    // again when either is set and then clears both; bit 2, set for the projection, stays.
    m_TransformFlags |= 1;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    // Both bits are set because this call replaces the view matrix and also resets the world
    // matrix.
    m_TransformFlags |= 3;
    m_BuiltinParams.matrices[kBuiltinMatrixView] = matrix;
    Matrix4x4f inverse;
    // InvertFull is the fallback for a view matrix that InvertGeneral3D reports it cannot invert.
    if (!matrix.InvertGeneral3D(inverse))
        matrix.InvertFull(inverse);
    m_BuiltinParams.matrices[kBuiltinMatrixInverseView] = inverse;
    // Setting the view discards the current world matrix, so callers must set the view first and
    // the world matrix after it.
    m_WorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    UpdateViewProjectionMatrix();
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // Two forms are kept: m_ProjectionMatrix is the matrix as given, and the built-in table holds
    // the one converted for the device, which shaders and the view-projection product use.
    m_ProjectionMatrix = matrix;
    Matrix4x4f& device = m_BuiltinParams.matrices[kBuiltinMatrixProjection];
    device = matrix;
    // The conversion is the real device's (the render thread's when there is one); a device that is
    // not published yet converts for itself.
    GfxDevice* real = GetRealGfxDevicePtr();
    (real != nullptr ? real : this)
        ->CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().usesMinusOneToOneDepth,
                                          m_InvertProjectionMatrix);
    // The view-projection product is not refreshed here. SetViewMatrix does that, so a new
    // projection is followed by setting the view, as in LoadOrthoProjection.
    m_TransformFlags |= 4;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    // The first operand is the projection and the second the view, so a point goes through the
    // view first. Swapping them gives a different matrix.
    MultiplyMatrices4x4(&m_BuiltinParams.matrices[kBuiltinMatrixProjection],
                        &m_BuiltinParams.matrices[kBuiltinMatrixView],
                        &m_BuiltinParams.matrices[kBuiltinMatrixViewProjection]);
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    // The product is made only when asked for, so several setter calls in a row cost one
    // multiplication. The method is const but writes the cache and the flags, so two threads must
    // not call it on one device at the same time.
    if ((m_TransformFlags & 3) != 0)
    {
        MultiplyMatrices4x4(&m_BuiltinParams.matrices[kBuiltinMatrixView], &m_WorldMatrix,
                            &m_WorldViewMatrix);
        m_TransformFlags &= static_cast<uint8_t>(~3u);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_BuiltinParams.matrices[kBuiltinMatrixView];
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix() const
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParams.matrices[kBuiltinMatrixProjection];
}

// Elements are column-major: m[r + 4 * c] is row r, column c. After the depth step a clip z of -w
// becomes -0.5w + 0.5w = 0 and a z of w stays w, so depth after the divide runs from 0 to 1.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesMinusOneToOneDepth,
                                                bool invertY) const
{
    // A device with -1..1 depth takes the matrix as it is, and invertY has no effect on it.
    if (usesMinusOneToOneDepth)
        return;
    if (invertY)
    {
        // These four elements form row 1, so negating them all turns clip-space y upside down.
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Depth from -1..1 to 0..1: row 2 becomes half of row 2 plus half of row 3.
    for (int32_t column = 0; column < 4; ++column)
        m[2 + 4 * column] = 0.5f * m[2 + 4 * column] + 0.5f * m[3 + 4 * column];
}

// ---------------------------------------------------------------------------------------------------
// Shaders and programs

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    SetShaderPropertiesCopied(properties);
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const std::string& source,
                                        GpuProgramParameters& outParams)
{
    // Without an installed factory there is no program, so callers must be ready for null.
    if (g_ProgramFactory == nullptr)
        return nullptr;
    return g_ProgramFactory(*this, programType, source, outParams);
}

void GfxDevice::DestroyGpuProgramVariant(GpuProgram* program)
{
    // The program is owned through its own virtual destructor; the program classes register the deleter.
    if (program != nullptr)
        DeleteGpuProgram(program);
}

void GfxDevice::UpdateConstantBuffer(int32_t, int32_t, const void*) {}

// ---------------------------------------------------------------------------------------------------
// Buffers and drawing

IndexBuffer* GfxDevice::CreateIndexBuffer()
{
    // The base makes no buffers. Null from here and from CreateVertexBuffer makes
    // GenericDynamicVBO::Allocate fail and GetDefaultVertexBuffer return null.
    return nullptr;
}

VertexBuffer* GfxDevice::CreateVertexBuffer()
{
    return nullptr;
}

void GfxDevice::UpdateBuffer(GfxBuffer*, int32_t, int32_t, size_t, const void*, uint32_t) {}

void* GfxDevice::BeginBufferWrite(GfxBuffer*, size_t, size_t)
{
    return nullptr;
}

void GfxDevice::EndBufferWrite(GfxBuffer*, size_t) {}

void GfxDevice::DeleteBuffer(GfxBuffer*) {}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    // Null until a lookup is installed. The drawing code in this file passes the result on without
    // testing it, so a backend must accept a null declaration.
    if (g_DeclarationLookup == nullptr)
        return nullptr;
    return g_DeclarationLookup(*this, layout);
}

void GfxDevice::DrawBuffers(IndexBuffer*, const VertexStreamSource*, int32_t, const DrawRange*, int32_t,
                            VertexDeclaration*, const ShaderChannelsRecord&)
{
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs, int32_t count)
{
    // Each job gets a slot, its buffers are opened, and a copy of the finished instruction goes
    // into the entry before the job starts. The fence is written back into the caller's array, and
    // the caller must hand it to EndGeometryJob to close the buffers again.
    for (int32_t i = 0; i < count; ++i)
    {
        GeometryJobInstruction& job = jobs[i];
        const uint32_t slot = AllocateJobSlot(*m_Shared);
        GeometryJobEntry& entry = *m_Shared->jobs[slot];
        m_Shared->jobGeneration = (m_Shared->jobGeneration + 1) & 0xFFu;
        // Generation in the top byte, slot in the lower 24 bits: generation 3 on slot 5 gives
        // 0x03000005.
        job.fence = (m_Shared->jobGeneration << 24) | (slot & 0xFFFFFFu);
        // The write is opened here, on the scheduling thread, because the job needs the pointer as
        // soon as it starts.
        if (job.vertexBuffer != nullptr)
            job.data.vertexData = BeginBufferWrite(job.vertexBuffer, job.vertexOffset, job.vertexSize);
        if (job.indexBuffer != nullptr)
            job.data.indexData = BeginBufferWrite(job.indexBuffer, job.indexOffset, job.indexSize);
        entry.function = function;
        // Copied only now, when the fence and the data pointers are filled in. EndGeometryJob
        // later compares against this copy of the fence.
        entry.instruction = job;
        entry.dynamic = false;
        entry.live = true;
        StartJob(entry);
    }
}

void GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobInstruction* jobs,
                                               int32_t count, int32_t topology, DynamicVBOChunk* outChunk)
{
    // Emptied first, so that a caller sees an empty chunk after any of the early returns.
    if (outChunk != nullptr)
        *outChunk = DynamicVBOChunk();
    if (count <= 0)
        return;
    // One chunk for every job: its stride is the least common multiple of the jobs' strides, so each
    // job's vertices start on a whole vertex of its own stride.
    uint32_t stride = 1;
    uint64_t vertexBytes = 0, indexCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // A stride of zero counts as 1, since zero would make the common multiple zero and the
        // divisions below invalid.
        const uint32_t s = std::max<uint32_t>(1, jobs[i].data.vertexStride);
        // Strides of 24 and 32 give a shared stride of 96, which is a whole number of vertices for
        // both jobs.
        stride = std::lcm(stride, s);
        vertexBytes += jobs[i].vertexSize;
        indexCount += jobs[i].indexSize / 2;
    }
    DynamicVBO* vbo = GetDynamicVBO();
    DynamicVBOChunk chunk;
    // The added count leaves room for rounding every job up by less than one stride. With stride
    // 96 and jobs of 100 and 200 bytes this gives 4 + 2 = 6, while the jobs take 2 + 3 = 5.
    const uint32_t maxVertices = static_cast<uint32_t>((vertexBytes + stride - 1) / stride + count);
    // Without a chunk no job is started and the fences in the caller's array stay as they were.
    if (vbo == nullptr ||
        !vbo->GetChunk(stride, maxVertices, static_cast<uint32_t>(indexCount), topology, &chunk))
        return;
    uint64_t roundedBytes = 0;
    uint8_t* vertexCursor = static_cast<uint8_t*>(chunk.vertices);
    uint16_t* indexCursor = chunk.indices;
    for (int32_t i = 0; i < count; ++i)
    {
        GeometryJobInstruction& job = jobs[i];
        const uint32_t slot = AllocateJobSlot(*m_Shared);
        GeometryJobEntry& entry = *m_Shared->jobs[slot];
        m_Shared->jobGeneration = (m_Shared->jobGeneration + 1) & 0xFFu;
        job.fence = (m_Shared->jobGeneration << 24) | (slot & 0xFFFFFFu);
        job.data.vertexData = vertexCursor;
        job.data.indexData = indexCursor;
        // Rounding to whole shared strides keeps the next job's start on a multiple of its own
        // stride: 100 bytes at stride 96 move the cursor by 192.
        const uint64_t rounded = (job.vertexSize + stride - 1) / stride * stride;
        roundedBytes += rounded;
        if (vertexCursor != nullptr)
            vertexCursor += rounded;
        // indexSize is in bytes and the cursor counts 16-bit indices, hence the half.
        if (indexCursor != nullptr)
            indexCursor += job.indexSize / 2;
        entry.function = function;
        entry.instruction = job;
        entry.dynamic = true;
        entry.live = true;
        StartJob(entry);
    }
    // Kept for EndGeometryJob, which releases the chunk. There is room for one chunk, so one set
    // of dynamic jobs has to end before the next is scheduled.
    m_Shared->sharedJobChunk = chunk;
    m_Shared->sharedJobTopology = topology;
    m_Shared->sharedJobStride = stride;
    // This count includes the padding between jobs, because it must cover the chunk up to the end
    // of the last job.
    m_Shared->sharedJobVertices = static_cast<uint32_t>(roundedBytes / stride);
    m_Shared->sharedJobIndices = static_cast<uint32_t>(indexCount);
    if (outChunk != nullptr)
        *outChunk = chunk;
}

// Waits for one job and closes the memory it wrote to. A fence that is unknown, already ended or
// left over from an earlier use of the slot is ignored, so ending a job twice does nothing.
void GfxDevice::EndGeometryJob(uint32_t fence)
{
    const uint32_t slot = fence & 0xFFFFFFu;
    if (slot >= m_Shared->jobs.size())
        return;
    GeometryJobEntry& entry = *m_Shared->jobs[slot];
    // The slot alone is not enough: once slot 5 has been reused, 0x01000005 no longer matches the
    // stored 0x02000005.
    if (!entry.live || entry.instruction.fence != fence)
        return;
    // The wait comes before any release below, as the job may still be writing through its
    // pointers.
    JobFence::Sync(entry.fence);
    if (entry.dynamic)
    {
        // All dynamic jobs share one chunk, so only the last one to end may release it. An earlier
        // release would take the memory away from a job still running.
        bool othersLive = false;
        for (const auto& other : m_Shared->jobs)
            if (other.get() != &entry && other->live && other->dynamic)
                othersLive = true;
        if (!othersLive && m_Shared->sharedJobChunk.chunkId != 0xFFFFFFFFu && m_DynamicVBO != nullptr)
        {
            m_DynamicVBO->ReleaseChunk(m_Shared->sharedJobChunk, m_Shared->sharedJobVertices,
                                       m_Shared->sharedJobIndices);
            // An empty chunk records that the release is done, so it cannot happen a second time.
            m_Shared->sharedJobChunk = DynamicVBOChunk();
            m_Shared->sharedJobTopology = -1;
        }
    }
    else
    {
        // Ordinary jobs opened their own buffers when scheduled, and each opened write is closed
        // here with the same size.
        if (entry.instruction.vertexBuffer != nullptr)
            EndBufferWrite(entry.instruction.vertexBuffer, entry.instruction.vertexSize);
        if (entry.instruction.indexBuffer != nullptr)
            EndBufferWrite(entry.instruction.indexBuffer, entry.instruction.indexSize);
    }
    // The slot becomes available only after the wait and the release, so a new job cannot
    // overwrite an entry still in use.
    entry.live = false;
    m_Shared->freeJobSlots.push_back(slot);
}

void GfxDevice::EndAllGeometryJobs()
{
    // m_Shared is null-checked so the call is harmless on a device whose shared state is gone.
    if (m_Shared == nullptr)
        return;
    for (size_t i = 0; i < m_Shared->jobs.size(); ++i)
        if (m_Shared->jobs[i]->live)
            EndGeometryJob(m_Shared->jobs[i]->instruction.fence);
    // The entries can be destroyed now that no job points to them. The free list goes too, since
    // its numbers are indices into this vector.
    m_Shared->jobs.clear();
    m_Shared->freeJobSlots.clear();
}

void GfxDevice::SyncAsyncJobs()
{
    if (m_Shared == nullptr)
        return;
    // The list is emptied after the waits, so a later call waits only for fences added since.
    for (JobFence& fence : m_Shared->asyncTaskFences)
        JobFence::Sync(fence);
    m_Shared->asyncTaskFences.clear();
}

void GfxDevice::AddAsyncTaskFence(const JobFence& fence)
{
    m_Shared->asyncTaskFences.push_back(fence);
}

// ---------------------------------------------------------------------------------------------------
// Dynamic batching

void GfxDevice::BeginDynamicBatching(const ShaderChannelsRecord& channels, uint32_t channelMask,
                                     uint32_t stride, VertexDeclaration* declaration, uint32_t vertexCount,
                                     uint32_t indexCount, int32_t topology)
{
    // Reserves one chunk for the whole batch, so vertexCount and indexCount are upper limits for
    // all the meshes added later. If no chunk can be had, open stays false; DynamicBatchMesh then
    // returns at once and EndDynamicBatching draws nothing.
    DynamicBatchState& batch = m_DynamicBatch;
    batch = DynamicBatchState();
    batch.startTicks = GetMonotonicTicks();
    batch.channels = channels;
    batch.channelMask = channelMask;
    batch.stride = stride;
    batch.declaration = declaration;
    batch.maxVertices = vertexCount;
    // Each quad of four indices becomes two triangles of three, so 40 quad indices need room for
    // 60.
    batch.maxIndices = topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
    batch.topology = topology;
    DynamicVBO* vbo = GetDynamicVBO();
    if (vbo == nullptr)
        return;
    // Quads are written as triangles.
    const int32_t chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    if (!vbo->GetChunk(stride, vertexCount, batch.maxIndices, chunkTopology, &batch.chunk))
    {
        // Clears whatever the failed request may have left in the chunk.
        batch.chunk = DynamicVBOChunk();
        return;
    }
    batch.open = true;
    batch.currentIndex = 0;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource& source,
                                 uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                 uint32_t indexCount, uint32_t transformFlags)
{
    // Appends one mesh at the end of the open batch. The indices refer to the mesh's own vertex
    // array, of which the part from firstVertex on, vertexCount long, is copied.
    DynamicBatchState& batch = m_DynamicBatch;
    if (!batch.open)
        return;
    const uint16_t* writeIndices = indices;
    uint32_t writeCount = indexCount;
    std::vector<uint16_t>& scratch = m_Shared->scratchIndices;
    if (batch.topology == kPrimitiveQuads)
    {
        scratch.clear();
        // Quad a, b, c, d becomes triangles a, b, c and a, c, d, which keeps the winding. The loop
        // test leaves out an incomplete quad at the end: ten indices give two quads.
        for (uint32_t i = 0; i + 3 < indexCount; i += 4)
        {
            const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2], d = indices[i + 3];
            scratch.insert(scratch.end(), {a, b, c, a, c, d});
        }
        writeIndices = scratch.data();
        writeCount = static_cast<uint32_t>(scratch.size());
    }
    // A mesh that would exceed either limit is skipped whole, before anything is written, so the
    // batch stays consistent.
    if (batch.vertexCount + vertexCount > batch.maxVertices ||
        batch.indexCount + writeCount > batch.maxIndices)
        return;
    // Indices rebased onto the vertices already in the chunk.
    if (batch.chunk.indices != nullptr)
    {
        uint16_t* out = batch.chunk.indices + batch.indexCount;
        // Signed, because the shift can go either way. With 100 vertices in the batch and
        // firstVertex 20, index 25 becomes 105; with an empty batch and firstVertex 50, index 53
        // becomes 3.
        const int32_t rebase = static_cast<int32_t>(batch.vertexCount) - static_cast<int32_t>(firstVertex);
        for (uint32_t i = 0; i < writeCount; ++i)
            out[i] = static_cast<uint16_t>(static_cast<int32_t>(writeIndices[i]) + rebase);
    }
    // Vertices copied, then position, normal and tangent moved to world space.
    if (batch.chunk.vertices != nullptr && source.vertices != nullptr)
    {
        uint8_t* out = static_cast<uint8_t*>(batch.chunk.vertices) +
                       static_cast<size_t>(batch.vertexCount) * batch.stride;
        const uint8_t* in = source.vertices + static_cast<size_t>(firstVertex) * source.stride;
        // A source that names no batch layout keeps its own.
        const VertexChannelsLayout& target = HasChannels(source.batchLayout) ? source.batchLayout : source.layout;
        Matrix4x4f normalMatrix = matrix;
        // Under uneven scale a normal stays perpendicular to its surface only through the inverse
        // transpose. If the matrix cannot be inverted, normals use the matrix itself.
        if ((transformFlags & kBatchNormalsInverseTranspose) != 0)
        {
            Matrix4x4f inverse;
            if (matrix.InvertGeneral3D(inverse))
                normalMatrix = inverse.Transpose();
        }
        // With equal strides and channel places the vertices go straight from the mesh to the
        // chunk in one pass.
        if (source.stride == batch.stride && SameChannelPlaces(target, source.layout))
            CopyAndTransformBatchVertices(out, batch.stride, in, source.stride, vertexCount, target, matrix,
                                          normalMatrix);
        else
        {
            // The batch drops channels the pass does not read and makes room for the defaults, so the
            // mesh's channels move: each is copied to its place in the batch's layout first.
            std::vector<uint8_t>& placed = m_Shared->scratchVertices;
            // assign also clears what the previous mesh left in the scratch memory.
            placed.assign(static_cast<size_t>(vertexCount) * batch.stride, 0);
            PlaceBatchChannels(placed.data(), batch.stride, in, source.stride, vertexCount, source.layout, target);
            // The scratch copy already has the batch's stride and layout, so both strides are the
            // same and the bulk copy applies.
            CopyAndTransformBatchVertices(out, batch.stride, placed.data(), batch.stride, vertexCount, target, matrix,
                                          normalMatrix);
        }
        // Defaults are written after the transform step, because its copy covers whole vertices
        // and would overwrite them.
        const bool defaults = (transformFlags & (kBatchDefaultNormal | kBatchDefaultColor | kBatchDefaultTexCoord0 |
                                                 kBatchDefaultTangent)) != 0;
        for (uint32_t v = 0; defaults && v < vertexCount; ++v, out += batch.stride)
        {
            if ((transformFlags & kBatchDefaultNormal) != 0)
                WriteDefaultChannel(out, target.channels[kShaderChannelNormal], kShaderChannelNormal);
            if ((transformFlags & kBatchDefaultColor) != 0)
                WriteDefaultChannel(out, target.channels[kShaderChannelColor], kShaderChannelColor);
            if ((transformFlags & kBatchDefaultTexCoord0) != 0)
                WriteDefaultChannel(out, target.channels[kShaderChannelTexCoord0], kShaderChannelTexCoord0);
            if ((transformFlags & kBatchDefaultTangent) != 0)
                WriteDefaultChannel(out, target.channels[kShaderChannelTangent], kShaderChannelTangent);
        }
    }
    // The counts give the place of the next mesh and the size of the draw, so they advance only
    // after this mesh has been written.
    batch.vertexCount += vertexCount;
    batch.indexCount += writeCount;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& batch = m_DynamicBatch;
    if (!batch.open)
    {
        // A batch that never opened is still reset, so its settings do not linger until the next
        // one.
        batch = DynamicBatchState();
        return;
    }
    DynamicVBO* vbo = GetDynamicVBO();
    // vbo needs no null test, since open is set only after a chunk was obtained from it. The chunk
    // is released with the counts really used before the draw reads it.
    vbo->ReleaseChunk(batch.chunk, batch.vertexCount, batch.indexCount);
    // The vertices are in world space already, so the world matrix must be identity or they would
    // be transformed twice.
    SetWorldMatrixAndType(Matrix4x4f(Matrix4x4f::kIdentity), transformType);
    const int32_t drawTopology = batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : batch.topology;
    DynamicVBODrawParams params;
    params.topology = drawTopology;
    params.stride = batch.stride;
    params.vertexCount = batch.vertexCount;
    params.indexCount = batch.indexCount;
    // The batch wrote the channels its pass lacks into its own vertices: nothing is missing for the draw.
    vbo->DrawChunk(batch.chunk, params, batch.channelMask, batch.declaration, nullptr, 0);
    m_FrameStats.AddDrawCall(batch.vertexCount, GetPrimitiveCount(batch.indexCount, drawTopology));
    // The time runs from BeginDynamicBatching to here, so it includes filling the chunk and
    // issuing the draw.
    m_FrameStats.AddDynamicBatchTicks(static_cast<int64_t>(GetMonotonicTicks() - batch.startTicks));
    // This also clears open, so a mesh added after the end is ignored.
    batch = DynamicBatchState();
}

// Triangles, lines or points that the indices make up; incomplete ones at the end are dropped by
// the integer division. Unknown topologies count as zero.
uint32_t GfxDevice::GetPrimitiveCount(uint32_t indexCount, int32_t topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return indexCount / 3;
    case kPrimitiveTriangleStrip:
        // The test keeps the unsigned subtraction from wrapping for zero or one index; five
        // indices give three triangles.
        return indexCount >= 2 ? indexCount - 2 : 0;
    case kPrimitiveQuads:
        // Quads are counted as the triangles they are drawn as: eight indices are two quads, so
        // four.
        return indexCount / 4 * 2;
    case kPrimitiveLines:
        return indexCount / 2;
    case kPrimitiveLineStrip:
        return indexCount >= 1 ? indexCount - 1 : 0;
    case kPrimitivePoints:
        return indexCount;
    default:
        return 0;
    }
}

void GfxDevice::AddBatchingStats()
{
    m_FrameStats.AddBatch();
}

void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data != nullptr)
        data->Release(kMemTexture);
}

void GfxDevice::ReleaseSharedObject(ThreadSharedObject* data)
{
    if (data != nullptr)
        data->Release(kMemTempJobAlloc);
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}

void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int32_t) {}

void GfxDevice::SkinOnGPU(const VertexStreamSource&, VertexBuffer*, GPUSkinPoseBuffer*, VertexBuffer*,
                          int32_t, int32_t, uint32_t, bool)
{
}

// ---------------------------------------------------------------------------------------------------
// Render surfaces

RenderSurface* GfxDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                   int32_t samples, int32_t depth, int32_t dimension,
                                                   int32_t format, uint32_t flags)
{
    // A platform failure does not give null: the surface comes back with kSurfaceCreateFailed in
    // its flags, and callers must test for that. The flag has to be added after the flags field is
    // assigned.
    RenderSurface* surface = AllocRenderSurface(true);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // For dimensions 3 and 5 the samples field carries the depth, and the samples argument is not
    // used.
    surface->samples = dimension == 3 || dimension == 5 ? depth : samples;
    surface->format = format;
    surface->flags = flags;
    surface->dimension = dimension;
    if (!CreateColorSurfacePlatform(surface, format))
        surface->flags |= kSurfaceCreateFailed;
    return surface;
}

RenderSurface* GfxDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                   int32_t samples, int32_t dimension, int32_t depthFormat,
                                                   uint32_t flags)
{
    RenderSurface* surface = AllocRenderSurface(false);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = samples;
    surface->format = depthFormat;
    surface->flags = flags;
    surface->dimension = dimension;
    // Failure is reported through the flags, as for colour surfaces.
    if (!CreateDepthSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceCreateFailed;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurface*& surface)
{
    // Back-buffer records belong to the device, so they are left alone and the caller's pointer
    // keeps its value.
    if (surface == nullptr || surface->isBackBuffer)
        return;
    // Async work may still be using the surface, so it is waited for first, on the published
    // device, which need not be this one.
    if (IsGfxDevice())
        GetGfxDevice().SyncAsyncJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    // The pointer is taken by reference so that the caller's own copy becomes null and cannot be
    // used after the free.
    surface = nullptr;
}

void GfxDevice::CopyRenderSurface(RenderSurface*, RenderSurface*) {}

void GfxDevice::ResetUseStateOfActiveTargets() {}

void GfxDevice::ResetUseState(RenderSurface*) {}

int32_t GfxDevice::GetCurrentTargetWidth() const
{
    const RenderSurface* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int32_t GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurface* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

RenderSurface* GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurface* GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    // The surface is copied into a record the device allocates once, so pointers from
    // GetBackBufferColorSurface stay the same when the back buffer changes. A null argument leaves
    // that half as it was.
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocRenderSurface(true);
        AliasRenderSurface(m_BackBufferColor, color);
        // Must follow the copy, which overwrites the whole record. The mark is what makes
        // DestroyRenderSurface refuse this surface.
        m_BackBufferColor->isBackBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocRenderSurface(false);
        AliasRenderSurface(m_BackBufferDepth, depth);
        m_BackBufferDepth->isBackBuffer = 1;
    }
}

RenderSurface* GfxDevice::AllocRenderSurface(bool isColor)
{
    // A backend may ask for a larger record with its own fields at the end; the maximum makes sure
    // the common part always fits.
    const int32_t size = std::max<int32_t>(GetRenderSurfaceSize(isColor), sizeof(RenderSurface));
    // Zeroed memory matters for that extra part, which the RenderSurface constructor does not
    // reach.
    void* memory = TORVO_CALLOC(kMemGfxDevice, 1, static_cast<uint64_t>(size));
    RenderSurface* surface = new (memory) RenderSurface();
    surface->ownsTexture = 1;
    surface->isColor = isColor ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurface* surface)
{
    // The memory is freed without running a destructor, so RenderSurface must not own anything
    // through its members.
    if (surface != nullptr)
        TORVO_FREE(kMemGfxDevice, surface);
}

void GfxDevice::AliasRenderSurface(RenderSurface* destination, const RenderSurface* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Copies the backend's extra fields as well. The size follows the source's kind, so the
    // destination must have been allocated for the same kind. Copying a surface onto itself is
    // caught above, as memcpy does not allow overlap.
    std::memcpy(static_cast<void*>(destination), source,
                static_cast<size_t>(
                    std::max<int32_t>(GetRenderSurfaceSize(source->isColor != 0), sizeof(RenderSurface))));
}

void GfxDevice::SetRenderSurfaceTexture(RenderSurface*, TextureID) {}

bool GfxDevice::IsRenderTargetSizeSupported(int32_t a, int32_t b) const
{
    // Both sides may equal the limit.
    const int32_t limit = GetGraphicsCaps().maxRenderBufferSize;
    return a <= limit && b <= limit;
}

// ---------------------------------------------------------------------------------------------------
// Textures

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, hence the + 1. The atomic step keeps IDs
    // unique when several threads ask at once.
    return TextureID(g_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1);
}

void GfxDevice::FreeTextureID(TextureID) {}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t)
{
    TextureIdMapInsert(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMapRemove(texture);
}

void GfxDevice::UploadTexture2DArray(TextureID, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t, int32_t, uint32_t)
{
}

void GfxDevice::CopyTexture(TextureID, TextureID) {}

void GfxDevice::CopyTextureElement(TextureID, int32_t, int32_t, TextureID, int32_t, int32_t) {}

void GfxDevice::CopyTextureRegion(TextureID, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, TextureID,
                                  int32_t, int32_t, int32_t, int32_t)
{
}

uint64_t GfxDevice::CreateSparseTexture(TextureID, int32_t, int32_t, int32_t, int32_t)
{
    return (uint64_t(1) << 32) | 1u;
}

void GfxDevice::UploadSparseTextureTile(TextureID, int32_t, int32_t, int32_t, const uint8_t*, size_t) {}

// ---------------------------------------------------------------------------------------------------
// Frames

void GfxDevice::PresentFrameWithParams(const GfxPresentParams*)
{
    // The base has no use for the parameters and presents as usual.
    PresentFrame();
}

void GfxDevice::AdvanceDynamicVBOFrame(uint16_t value)
{
    // GetDynamicVBO creates the object when there is none, so null here means that the backend
    // could not supply one.
    DynamicVBO* vbo = GetDynamicVBO();
    if (vbo != nullptr)
        vbo->AdvanceFrame(value);
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

// Runs once a frame's displays are drawn. Nothing in the base: the OpenGL ES device hands its per-frame
// buffers back at the frame end and the dynamic-geometry advance, and the Metal device's per-frame copies
// rotate by their frame stamp.
void GfxDevice::ResetDynamicResources() {}

void GfxDevice::FlushCommands() {}

uint32_t GfxDevice::InsertCPUFence()
{
    return 0;
}

uint32_t GfxDevice::GetNextCPUFence()
{
    return 0;
}

void GfxDevice::WaitOnCPUFence(uint32_t) {}

void GfxDevice::AcquireThreadOwnership() {}

void GfxDevice::ReleaseThreadOwnership() {}

// ---------------------------------------------------------------------------------------------------
// Immediate mode

void GfxDevice::DrawShape(int32_t shape, float x, float y, float z, float size)
{
    if (shape == 0)
    {
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        // size is half the edge: around x = 0 with size 2, the cube runs from -2 to 2.
        const float s = size;
        // Six faces, four corners each.
        static const int8_t kFaces[6][4][3] = {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
                                               {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
                                               {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
                                               {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
                                               {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
                                               {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}};
        for (const auto& face : kFaces)
            for (const auto& corner : face)
                ImmediateVertex(x + s * corner[0], y + s * corner[1], z + s * corner[2]);
        ImmediateEnd();
        return;
    }
    if (shape == 1)
    {
        // An icosahedron of unit directions, scaled so its faces enclose the sphere of radius `size`.
        const float t = 0.5257311f, u = 0.8506508f;
        // Each corner has length 1, as 0.5257 squared plus 0.8507 squared is 0.2764 + 0.7236.
        const Vector3f v[12] = {{-t, 0, u}, {t, 0, u},   {-t, 0, -u}, {t, 0, -u}, {0, u, t},  {0, u, -t},
                                {0, -u, t}, {0, -u, -t}, {u, t, 0},   {-u, t, 0}, {u, -t, 0}, {-u, -t, 0}};
        static const uint8_t kTriangles[20][3] = {{0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},
                                                  {8, 10, 1}, {8, 3, 10}, {5, 3, 8},  {5, 2, 3},  {2, 7, 3},
                                                  {7, 10, 3}, {7, 6, 10}, {7, 11, 6}, {11, 0, 6}, {0, 1, 6},
                                                  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},  {7, 2, 11}};
        // The faces of an icosahedron with unit corners lie about 0.7947 from its centre, and
        // 0.7947 * 1.2584 is 1, so with this factor the faces touch the sphere from outside and
        // the corners stand beyond it.
        const float scale = size * 1.258408f;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0.0f, 0.0f, 0.0f);
        for (const auto& tri : kTriangles)
            for (uint8_t index : tri)
                ImmediateVertex(x + v[index].x * scale, y + v[index].y * scale, z + v[index].z * scale);
        ImmediateEnd();
        return;
    }
    // An unknown shape draws nothing and leaves only this log entry.
    ReportLogEntry("Unknown ImmediateShape", 0, "", __LINE__, kLogModeError, 0, 0);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    // The vertex is stored with the attributes in force at this moment, so normal, colour and
    // texture coordinates must be set before it.
    m_Immediate->current.position = Vector3f(x, y, z);
    m_Immediate->vertices.push_back(m_Immediate->current);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    m_Immediate->current.normal = Vector3f(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate->current.color = Vector4f(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (Vector3f& t : m_Immediate->current.texCoords)
        t = Vector3f(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    // A unit out of range is ignored, which keeps the write inside the array.
    if (unit >= 0 && unit < kMaxImmediateTexCoords)
        m_Immediate->current.texCoords[unit] = Vector3f(x, y, z);
}

void GfxDevice::ImmediateBegin(int32_t primitiveType, const VertexChannelsLayout*)
{
    // Starts a new list but leaves the current normal, colour and texture coordinates, so values
    // set earlier carry over. The layout argument is not used, since ImmediateEnd writes a fixed
    // layout.
    m_Immediate->vertices.clear();
    m_Immediate->primitiveType = primitiveType;
    m_Immediate->begun = true;
}

void GfxDevice::ImmediateEnd()
{
    ImmediateModeRecord& record = *m_Immediate;
    const uint32_t count = static_cast<uint32_t>(record.vertices.size());
    // Stored before the draw, so GetImmediateVertexCount reports the vertices collected even when
    // no chunk could be had.
    record.lastDrawnVertexCount = count;
    // With no vertices the DynamicVBO is not even asked for, so an empty begin and end pair does
    // not create it.
    DynamicVBO* vbo = count != 0 ? GetDynamicVBO() : nullptr;
    if (vbo != nullptr)
    {
        // Position, normal, colour and texture coordinate 0, as floats.
        constexpr uint32_t kStride = sizeof(float) * 13;
        // Quads become indexed triangles. All other types are drawn straight from the vertices,
        // with an index count of zero.
        const int32_t topology =
            record.primitiveType == kPrimitiveQuads ? kPrimitiveTriangles : record.primitiveType;
        // The cube of DrawShape has 24 vertices, which give 24 / 4 * 6 = 36 indices.
        const uint32_t indexCount = record.primitiveType == kPrimitiveQuads ? count / 4 * 6 : 0;
        DynamicVBOChunk chunk;
        if (vbo->GetChunk(kStride, count, indexCount, topology, &chunk))
        {
            float* out = static_cast<float*>(chunk.vertices);
            for (const ImmediateVertexRecord& v : record.vertices)
            {
                // The order here fixes the vertex layout declared further down, and the two must
                // change together.
                const float values[13] = {v.position.x,    v.position.y, v.position.z,     v.normal.x,
                                          v.normal.y,      v.normal.z,   v.color.x,        v.color.y,
                                          v.color.z,       v.color.w,    v.texCoords[0].x, v.texCoords[0].y,
                                          v.texCoords[0].z};
                if (out != nullptr)
                {
                    std::memcpy(out, values, sizeof(values));
                    out += 13;
                }
            }
            if (indexCount != 0 && chunk.indices != nullptr)
                for (uint32_t q = 0; q < count / 4; ++q)
                {
                    // The first vertex of quad q. Indices are 16-bit, which covers vertices 0 to
                    // 65535.
                    const uint16_t b = static_cast<uint16_t>(q * 4);
                    const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                              b, static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
                    std::memcpy(chunk.indices + q * 6, quad, sizeof(quad));
                }
            // The chunk must be closed before it is drawn, because the release ends the write into
            // its buffers.
            vbo->ReleaseChunk(chunk, count, indexCount);
            DynamicVBODrawParams params;
            params.topology = topology;
            params.stride = kStride;
            params.vertexCount = count;
            params.indexCount = indexCount;
            // The layout of the vertices written above, so that devices that bind attributes from a
            // declaration read them.
            VertexChannelsLayout layout;
            // The offsets follow the float order above: three for position end at 12, three for
            // the normal at 24, four for colour at 40, and three for the texture coordinate at 52,
            // which is the stride.
            layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
            layout.channels[kShaderChannelNormal] = ChannelInfo{0, 12, kChannelFormatFloat, 3};
            layout.channels[kShaderChannelColor] = ChannelInfo{0, 24, kChannelFormatFloat, 4};
            layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 40, kChannelFormatFloat, 3};
            vbo->DrawChunk(chunk, params, 0x0Fu, GetVertexDeclaration(layout), nullptr, 0);
            // A draw without indices takes its primitive count from the vertices.
            m_FrameStats.AddDrawCall(count,
                                     GetPrimitiveCount(indexCount != 0 ? indexCount : count, topology));
        }
    }
    // Runs whether or not anything was drawn, so vertices never carry over into the next shape.
    record.vertices.clear();
    record.begun = false;
}

void LoadOrthoProjection(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f ortho;
    // Maps 0..1 in x and y to the whole target. The projection is set before the view, because
    // SetViewMatrix computes the view-projection product from it.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(ortho);
    // The identity view also resets the world matrix: the unit quads drawn next need no matrix left by the
    // last renderer.
    device.SetViewMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
}

uint32_t GfxDevice::GetImmediateVertexCount() const
{
    // Keeps the count of the last ImmediateEnd until the next one, although the vertices
    // themselves are cleared.
    return m_Immediate->lastDrawnVertexCount;
}

void GfxDevice::AfterDrawCall() {}

void GfxDevice::SetActiveContext(const void*) {}

// ---------------------------------------------------------------------------------------------------
// Statistics

void GfxDevice::ResetFrameStats()
{
    m_FrameStats.ResetFrameStats();
}

void GfxDevice::BeginFrameStats()
{
    m_FrameStats.BeginFrameStats();
}

void GfxDevice::EndFrameStats()
{
    m_FrameStats.EndFrameStats();
}

void GfxDevice::SaveStats()
{
    // There is one saved set, so a second save replaces the first and the pair cannot be nested.
    // Draws counted between SaveStats and RestoreStats drop out of the frame's counters.
    m_SavedStats.CopyCountersFrom(m_FrameStats);
}

void GfxDevice::RestoreStats()
{
    m_FrameStats.CopyCountersFrom(m_SavedStats);
}

void GfxDevice::SynchronizeStats() {}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::SetTextureName(TextureID, const char*) {}

void GfxDevice::SetRenderSurfaceName(RenderSurface*, const char*) {}

void GfxDevice::SetBufferName(GfxBuffer*, const char*) {}

void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}

size_t GfxDevice::FlushCommandStream()
{
    return 0;
}

int32_t GfxDevice::GetDefaultRTFormat() const
{
    return 0;
}

int32_t GfxDevice::GetDefaultHDRRTFormat() const
{
    return 2;
}

void* GfxDevice::GetNativeGfxDevice()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexturePointer(TextureID)
{
    return nullptr;
}

RenderSurface* GfxDevice::GetNativeRenderSurface(RenderSurface* surface)
{
    return surface;
}

// ---------------------------------------------------------------------------------------------------
// Plug-in events

void GfxDevice::SendPluginEvent(int32_t eventID)
{
    if (g_RenderEventEnumerator == nullptr)
        return;
    constexpr int32_t kMaxPlugins = 256;
    PluginRenderEventFunc functions[kMaxPlugins];
    // The enumerator may report more functions than the array holds, so the count is cut to the
    // entries that exist.
    const int32_t count = std::min(g_RenderEventEnumerator(functions, kMaxPlugins), kMaxPlugins);
    for (int32_t i = 0; i < count; ++i)
    {
        if (functions[i] == nullptr)
            continue;
        // State is dropped around every callback and not once around the loop, so what one plug-in
        // changes does not carry into the next as cached state.
        BeforePluginEvent();
        functions[i](eventID);
        AfterPluginEvent();
    }
}

void GfxDevice::CallPluginEventFunc(void (*callback)(int32_t), int32_t eventID)
{
    // Cached state is dropped on both sides even when the callback is null.
    BeforePluginEvent();
    if (callback != nullptr)
        callback(eventID);
    AfterPluginEvent();
}

// ---------------------------------------------------------------------------------------------------
// Compute

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // Counts apart from texture IDs, so a buffer and a texture can carry the same number.
    return ComputeBufferID(g_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1);
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID) {}
void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t) {}
void GfxDevice::SetComputeBufferCounterValue(ComputeBufferID, uint32_t) {}
void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
void GfxDevice::SetRandomWriteTargetTexture(int32_t, TextureID) {}
void GfxDevice::SetRandomWriteTargetBuffer(int32_t, ComputeBufferID) {}
void GfxDevice::ClearRandomWriteTargets() {}
bool GfxDevice::HasActiveRandomWriteTargets() const
{
    return false;
}
ComputeProgramHandle GfxDevice::CreateComputeProgram(const uint8_t*, size_t)
{
    return ComputeProgramHandle();
}
void GfxDevice::DestroyComputeProgram(ComputeProgramHandle&) {}
void GfxDevice::ResolveComputeProgramResources(ComputeProgramHandle&, const void*, void*, void*, bool) {}
void GfxDevice::CreateComputeConstantBuffers(int32_t, const uint32_t*, void**) {}
void GfxDevice::DestroyComputeConstantBuffers(int32_t, void**) {}
void GfxDevice::CreateComputeBuffer(ComputeBufferID, int32_t, int32_t, uint32_t) {}
void GfxDevice::DestroyComputeBuffer(ComputeBufferID) {}
void GfxDevice::SetComputeUniformData(int32_t, void**, uint32_t, const void*, const int32_t*, const int32_t*)
{
}
void GfxDevice::UpdateComputeConstantBuffers(const void*, int32_t, const void*, int32_t, const void*, int32_t)
{
}
void GfxDevice::UpdateComputeResources(const void*, int32_t) {}
void GfxDevice::DestroyComputeProgramResources(const void*) {}
void GfxDevice::DispatchComputeProgram(ComputeProgramHandle, uint32_t, uint32_t, uint32_t) {}
void GfxDevice::DispatchComputeProgramIndirect(ComputeProgramHandle, ComputeBufferID, uint32_t) {}
void GfxDevice::DrawNullGeometry(int32_t, int32_t, int32_t) {}
void GfxDevice::DrawNullGeometryIndirect(int32_t, ComputeBufferID, uint32_t) {}

// ---------------------------------------------------------------------------------------------------
// Displays, stereo, uploads, client state

void GfxDevice::InvalidateAttachment(int32_t) {}

void GfxDevice::SetStereoTarget(int32_t value)
{
    // Kept among m_StateValues, which CopyStateFrom copies as a block.
    m_StateValues[2] = value;
}

void GfxDevice::SendStereoDeviceEvent(int32_t a, int32_t b)
{
    // Both values go to the listener unchanged; without one the event is dropped.
    if (g_FrameListener != nullptr)
        g_FrameListener(a, b);
}

bool GfxDevice::IsRenderingToBackBuffer() const
{
    return true;
}

int32_t GfxDevice::GetFrameCounter() const
{
    return 0;
}

void* GfxDevice::GetCurrentMemoryUsage()
{
    return nullptr;
}

bool GfxDevice::SetAsyncCompilation(int32_t)
{
    return false;
}

void GfxDevice::ConfigureAsyncUpload(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    if (g_UploadHooks.step != nullptr)
        g_UploadHooks.step(*this, timeSliceMs, bufferSizeMB);
}

bool GfxDevice::WaitOnAsyncUpload(const std::atomic<int32_t>* completionCounter, int32_t rememberedValue,
                                  int32_t timeSliceMs)
{
    if (g_UploadHooks.wait != nullptr)
        return g_UploadHooks.wait(*this, completionCounter, rememberedValue, timeSliceMs);
    // Without a hook nothing is waited for. The answer tells whether the counter has already moved
    // on from the remembered value, and a null counter counts as finished.
    return completionCounter == nullptr || completionCounter->load() != rememberedValue;
}

bool GfxDevice::ShouldSyncAsyncJobsAfterRender() const
{
    return false;
}

void GfxDevice::CopyStateFrom(const GfxDevice& client)
{
    // Takes over the client's matrices, flags and bias values. The cached world-view matrix
    // travels with its flags, so a product still out of date on the client is computed here when
    // first needed. Buffers, jobs, statistics and immediate vertices stay with their own device.
    m_WorldMatrix = client.m_WorldMatrix;
    m_ProjectionMatrix = client.m_ProjectionMatrix;
    m_WorldViewMatrix = client.m_WorldViewMatrix;
    m_TransformFlags = client.m_TransformFlags;
    // A byte copy, so the parameter block must remain plain data without owned memory or pointers
    // into itself.
    std::memcpy(static_cast<void*>(&m_BuiltinParams), &client.m_BuiltinParams, sizeof(m_BuiltinParams));
    m_InsideFrame = client.m_InsideFrame;
    m_FlagA = client.m_FlagA;
    m_FlagB = client.m_FlagB;
    m_ShaderStateValue = client.m_ShaderStateValue;
    std::memcpy(m_StateValues, client.m_StateValues, sizeof(m_StateValues));
    m_InvertProjectionMatrix = client.m_InvertProjectionMatrix;
    m_UserBackfaceMode = client.m_UserBackfaceMode;
    m_ForceCullMode = client.m_ForceCullMode;
    m_GlobalDepthBias = client.m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = client.m_GlobalSlopeDepthBias;
}

void GfxDevice::ExecuteAsync(int32_t count, GfxDeviceAsyncCommand::Func function,
                             GfxDeviceAsyncCommand::Arg** args, void* userData, JobFence& dependency)
{
    // The base runs the commands at once, on the calling thread and in array order, so what they
    // depend on has to be finished first.
    JobFence::Sync(dependency);
    for (int32_t i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand::Arg* arg = args[i];
        if (arg == nullptr)
            continue;
        arg->device = this;
        function(arg, userData);
        // Called last, and arg is not touched afterwards, so completion may dispose of it.
        arg->OnComplete();
    }
}

// ---------------------------------------------------------------------------------------------------
// Helpers over the shared state

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    // Created on first use. If the backend returns null, the next call tries again, and callers
    // must test the result.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return m_DynamicVBO;
}

VertexBuffer* GfxDevice::GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* outStride)
{
    // The stride is set before any early return, so the caller has a usable value even when it
    // gets no buffer.
    if (outStride != nullptr)
        *outStride = 8;
    if (kind < 0 || kind > 1)
        return nullptr;
    // A reference to the member, so that a buffer created here is kept for later calls.
    VertexBuffer*& buffer = m_DefaultVertexBuffers[kind];
    if (buffer == nullptr)
        buffer = CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    // At eight bytes an entry, 100 vertices need 800. At least one entry is always asked for, so a
    // count of zero still yields a filled buffer.
    const uint64_t needed = 8ull * std::max<uint32_t>(vertexCount, 1);
    if (buffer->GetBufferSize() < needed)
    {
        // Entry counts grow to a power of two, so 100 vertices give 128 entries or 1024 bytes, and
        // later draws of up to 128 vertices need no new upload.
        uint64_t entries = 1;
        while (entries < std::max<uint32_t>(vertexCount, 1))
            entries <<= 1;
        std::vector<uint32_t> words(entries * 2);
        // Each entry is a pair of words chosen by the kind; kind 1 is the one
        // AddDefaultVertexStreams asks for on behalf of normals and tangents.
        const uint32_t first = kind == 0 ? 0xFFFFFFFFu : 0x00FF0000u;
        const uint32_t second = kind == 0 ? 0u : 0x000000FFu;
        for (uint64_t i = 0; i < entries; ++i)
        {
            words[i * 2] = first;
            words[i * 2 + 1] = second;
        }
        UpdateBuffer(buffer, 0, 1, words.size() * sizeof(uint32_t), words.data(), 0);
    }
    return buffer;
}

void GfxDevice::ReleaseDynamicVBO()
{
    // Every chunk handed out so far becomes invalid. The pointer is cleared so that GetDynamicVBO
    // builds a new object when next asked.
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
}

void GfxDevice::ReleaseDefaultVertexBuffers()
{
    for (VertexBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
            DeleteBuffer(buffer);
        // Cleared so that GetDefaultVertexBuffer creates the buffer again instead of using a
        // deleted one.
        buffer = nullptr;
    }
}

int32_t GfxDevice::GetBufferCount(GfxBufferTarget target) const
{
    const GfxBuffer* head = m_BufferLists[target == kGfxBufferTargetIndex ? 1 : 0];
    if (head == nullptr)
        return 0;
    int32_t count = 0;
    const GfxBuffer* b = head;
    // The list is a ring, so the walk ends on coming back to the head. The test stands at the end
    // because the first buffer is the head itself.
    do
    {
        ++count;
        b = b->m_ListNext;
    } while (b != head && b != nullptr);
    return count;
}

void GfxDevice::RegisterBuffer(GfxBuffer* buffer)
{
    GfxBuffer*& head = m_BufferLists[buffer->GetTarget() == kGfxBufferTargetIndex ? 1 : 0];
    if (head == nullptr)
    {
        // A lone buffer points to itself in both directions. No link in the ring is ever null, and
        // UnregisterBuffer relies on that.
        buffer->m_ListPrev = buffer->m_ListNext = buffer;
        head = buffer;
        return;
    }
    // Inserts before the head, which is the end of the ring. The old last buffer must be linked
    // while head->m_ListPrev still names it, so that pointer is changed last.
    buffer->m_ListNext = head;
    buffer->m_ListPrev = head->m_ListPrev;
    head->m_ListPrev->m_ListNext = buffer;
    head->m_ListPrev = buffer;
}

void GfxDevice::UnregisterBuffer(GfxBuffer* buffer)
{
    GfxBuffer*& head = m_BufferLists[buffer->GetTarget() == kGfxBufferTargetIndex ? 1 : 0];
    // A null link means that the buffer is in no list, so removing it twice does nothing.
    if (buffer->m_ListNext == nullptr)
        return;
    // The last buffer points to itself, and taking it out leaves the list empty.
    if (buffer->m_ListNext == buffer)
        head = nullptr;
    else
    {
        buffer->m_ListPrev->m_ListNext = buffer->m_ListNext;
        buffer->m_ListNext->m_ListPrev = buffer->m_ListPrev;
        // The head must not name a buffer that has left the ring, so it moves to the next one.
        if (head == buffer)
            head = buffer->m_ListNext;
    }
    // Null links are the mark tested above, and they allow the buffer to be registered again.
    buffer->m_ListNext = buffer->m_ListPrev = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// GfxThreadableDevice

void GfxThreadableDevice::OnDeviceCreated() {}

void* GfxThreadableDevice::GetDefaultFramebuffer()
{
    return nullptr;
}

void GfxThreadableDevice::SetLineSmoothing(bool) {}

void GfxDevice::SetShadersAndValuesMainThread(GpuProgram* const programs[kShaderStageCount],
                                              const GpuProgramParameters* const params[kShaderStageCount],
                                              const uint8_t*, uint32_t)
{
    // The base ignores the value block and its size and sets only the programs.
    SetShadersMainThread(programs, params);
}

void GfxThreadableDevice::SetProgramValues(const uint8_t*) {}

void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const[kShaderStageCount],
                                               const GpuProgramParameters* const[kShaderStageCount])
{
    ReportLogEntry("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", 0, "",
                   __LINE__, kLogModeError, 0, 0);
}

// ---------------------------------------------------------------------------------------------------
// Installed services

void SetGpuProgramFactory(GpuProgramFactory factory)
{
    // Replaces the previous factory. With null, CreateGpuProgram goes back to returning null.
    g_ProgramFactory = factory;
}
GpuProgramFactory GetGpuProgramFactory()
{
    return g_ProgramFactory;
}
void SetVertexDeclarationLookup(VertexDeclarationLookup lookup)
{
    g_DeclarationLookup = lookup;
}
void SetAsyncUploadHooks(const AsyncUploadHooks& hooks)
{
    // The hooks are copied as a set, so any member left null in the argument switches that hook
    // off.
    g_UploadHooks = hooks;
}
void SetGfxResourceReloadHook(void (*hook)())
{
    g_ResourceReloadHook = hook;
}
void CallGfxResourceReloadHook()
{
    if (g_ResourceReloadHook != nullptr)
        g_ResourceReloadHook();
}
void SetPluginRenderEventEnumerator(PluginRenderEventEnumerator enumerator)
{
    g_RenderEventEnumerator = enumerator;
}
void SetGfxFrameListener(GfxFrameListener listener)
{
    g_FrameListener = listener;
}

void ResetGfxDeviceCountersForTests()
{
    // The next IDs are 11 and 1 again and repeat earlier ones, so no ID handed out before may
    // still be in use.
    g_TextureIDCounter.store(10);
    g_ComputeBufferIDCounter.store(0);
}
