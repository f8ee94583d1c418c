// The device's matrices and drawing: the built-in matrices uploaded before a draw, write masks, buffers,
// vertex declarations, indexed and null-geometry draws, and clears.
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/OwnedBuffer.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/gfx/VectorKernels.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

// Draws are prepared lazily here: the matrix setters just mark bits in m_MatrixDirty, and
// BeforeDrawCall turns them into uploads once a draw is really coming. DrawBuffers and
// DrawNullGeometry both run it ahead of their draw calls, so framebuffer work, program, matrices,
// uniform blocks and barriers are settled in one fixed order. Clears and load actions disturb the
// GL write masks, which are put back from the current state objects afterwards. Buffers made here
// are registered with the device and have to leave through DeleteBuffer, which also drops queued
// skin jobs that use them.
void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // Bit 1 passes both the & 3 and the & 1 test in UploadBuiltinMatrices, so a world change sends
    // the model-view group and the world group again.
    m_MatrixDirty |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    // The value 3 is bits 1 and 2 together: a view change sends the world matrix and its inverse
    // again along with the model-view matrices.
    m_MatrixDirty |= 3;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    // Bit 4 passes neither the & 3 nor the & 1 test, so after a projection change alone just the
    // combined matrix is sent.
    m_MatrixDirty |= 4;
}

// GL clears obey the write masks, so whoever clears changes them first and calls this after. A
// state object that is still null is skipped and its mask stays as it is.
void GfxDeviceGLES::RestoreWriteMasks()
{
    // A clear of the layer writes with every mask on; the current states get their masks back.
    if (m_CurrentBlend != nullptr)
    {
        const uint8_t mask = m_CurrentBlend->sourceState.renderTargetWriteMask;
        // Red sits in bit 3 and alpha in bit 0, the reverse of GL's argument order. A mask of 8
        // gives (1, 0, 0, 0), red alone; 15 gives all four channels.
        m_Api.glColorMask((mask >> 3) & 1, (mask >> 2) & 1, (mask >> 1) & 1, mask & 1);
    }
    if (m_CurrentDepth != nullptr)
        m_Api.glDepthMask(m_CurrentDepth->sourceState.depthWrite ? GL_TRUE : GL_FALSE);
    if (m_CurrentStencil != nullptr)
        m_Api.glStencilMask(m_CurrentStencil->sourceState.writeMask);
}

void GfxDeviceGLES::ApplyPendingFramebufferWork()
{
    if (!FB().IsDirty())
        return;
    // Load actions can clear, so the masks are restored after them and before the draw that
    // follows; otherwise that draw would write with the clear's masks.
    FB().ApplyPendingLoadActions();
    RestoreWriteMasks();
}

void GfxDeviceGLES::UploadBuiltinMatrices()
{
    // Without a program the dirty bits are kept, so the matrices still go up once there is a
    // program to receive them.
    if (m_Program == nullptr || (m_MatrixDirty & 7) == 0)
        return;
    auto upload = [&](int32_t slot, const Matrix4x4f& m)
    {
        // A negative location means that the program has no place for this matrix, and the upload
        // is skipped.
        const BuiltinMatrixUniformGLES& entry = m_Program->Builtin(slot);
        if (entry.location < 0)
            return;
        if (entry.constantBuffer > 0)
        {
            // A member of a uniform block: the four columns (at the driver's stride) go into the block's
            // buffer, uploaded with the other changed blocks before the draw.
            if (m_ProgramParams == nullptr ||
                (size_t)entry.constantBuffer > m_ProgramParams->GetConstantBuffers().size())
                return;
            // constantBuffer counts from 1, with 0 standing for a plain uniform: the value 1 picks
            // element 0 of the list. The size check above keeps the index inside it.
            const GpuProgramParameters::ConstantBuffer& block =
                m_ProgramParams->GetConstantBuffers()[(size_t)entry.constantBuffer - 1];
            const int32_t index = m_ConstantBuffers.FindIndex((uint32_t)block.name.index, -1, block.size);
            if (index < 0)
                return;
            // Here location is a byte offset into the block. At stride 16 the columns are
            // contiguous and go in one copy of 4 * 16 = 64 bytes; at stride 32 they go to offsets
            // 0, 32, 64 and 96 from it, 16 bytes at a time.
            if (entry.columnStride == 16)
                m_ConstantBuffers.SetData(index, entry.location, m.GetPtr(), 64);
            else
                for (int32_t column = 0; column < 4; ++column)
                    m_ConstantBuffers.SetData(index, entry.location + column * entry.columnStride,
                                              m.GetPtr() + column * 4, 16);
            return;
        }
        // A matrix declared as four vectors needs the vector call, since GL rejects a matrix
        // upload to a vec4 array. The transpose argument stays GL_FALSE, the one value that OpenGL
        // ES 2 accepts.
        if (entry.vectorForm)
            m_Api.glUniform4fv(entry.location, 4, m.GetPtr());
        else
            m_Api.glUniformMatrix4fv(entry.location, 1, GL_FALSE, m.GetPtr());
    };
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    // The combined matrix depends on world, view and projection, so any of the three bits is
    // reason enough to send it.
    upload(kBuiltinMVP, GetDeviceProjectionMatrix() * worldView);
    if (m_MatrixDirty & 3)
    {
        upload(kBuiltinModelView, worldView);
        Matrix4x4f transposed;
        TransposeMatrix4x4(&worldView, &transposed);
        upload(kBuiltinTransposeModelView, transposed);
        Matrix4x4f inverse;
        worldView.InvertFull(inverse);
        // The transpose runs in place, so TransposeMatrix4x4 has to cope with source and
        // destination being the same matrix. The inverse transpose keeps normals perpendicular to
        // surfaces under non-uniform scale.
        TransposeMatrix4x4(&inverse, &inverse);
        upload(kBuiltinInverseTransposeModelView, inverse);
    }
    if (m_MatrixDirty & 1)
    {
        upload(kBuiltinObjectToWorld, GetWorldMatrix());
        Matrix4x4f inverse;
        GetWorldMatrix().InvertFull(inverse);
        upload(kBuiltinWorldToObject, inverse);
    }
    m_MatrixDirty &= ~7u;
}

// The order matters. Pending load actions must land before the draw, or they would wipe it. The
// program must be current before the matrices go up, because glUniform calls write to the current
// program. Matrices that live in uniform blocks are only stored by UploadBuiltinMatrices, so
// UpdateAndBind has to follow it to get them to GL in time for this draw.
void GfxDeviceGLES::BeforeDrawCall()
{
    ApplyPendingFramebufferWork();
    if (m_Program != nullptr)
        m_Api.UseProgram(m_Program->Program(), m_Program->HasStage(4) || m_Program->HasStage(5));
    UploadBuiltinMatrices();
    m_ConstantBuffers.UpdateAndBind();
    BindRandomWriteTargets();
    FlushBarriers();
}

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    auto* buffer = new IndexBufferGLES();
    // Registration is undone in DeleteBuffer; deleting the returned pointer directly would leave
    // the device with a record of a dead buffer.
    RegisterBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    auto* buffer = new VertexBufferGLES();
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t mode, size_t size,
                                 const void* data, uint32_t)
{
    // The cast picks the concrete class, and a buffer that is neither an index nor a vertex buffer
    // is ignored without an error. The last parameter is unused.
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        index->Update(usage, mode, size, data);
    else if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        vertex->Update(usage, mode, size, data);
}

// Opens a write that EndBufferWrite closes with the number of bytes really written. A buffer of
// another class gives null, so callers must check the result before writing.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        return index->BeginWrite(offset, size);
    if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        return vertex->BeginWrite(offset, size);
    return nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        index->EndWrite(bytesWritten);
    else if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        vertex->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // A queued skin job must not outlive a buffer it reads or writes.
    std::erase_if(m_SkinJobs, [&](const SkinJobGLES& job)
                  { return job.source.buffer == buffer || job.skin == buffer || job.destination == buffer; });
    UnregisterBuffer(buffer);
    delete buffer;
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarationCache.GetVertexDeclaration(layout);
}

// Draws the ranges with one vertex set-up where the driver supports a base vertex: the attributes
// are set once and the base goes into each indexed draw. Without that support the attributes are
// pointed again whenever the base changes, and the draw itself gets base 0.
void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams,
                                int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                                VertexDeclaration* declaration, const ShaderChannelsRecord&)
{
    // The exact class first: the full cast only for a class derived from it.
    const auto* decl = declaration != nullptr && typeid(*declaration) == typeid(VertexDeclarationGLES)
                           ? static_cast<const VertexDeclarationGLES*>(declaration)
                           : dynamic_cast<const VertexDeclarationGLES*>(declaration);
    if (decl == nullptr || m_Program == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    // One attribute set-up may serve all the ranges, so it is given the largest vertex count among
    // them.
    uint32_t maxVertices = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
        maxVertices = std::max(maxVertices, ranges[i].vertexCount);
    const bool baseVertexDraws = GetDeviceCapsGLES().hasDrawBaseVertex;
    const ChannelAssignsGLES& inputs = m_Program->Channels();
    auto* indices = AsBufferGLES<IndexBufferGLES>(indexBuffer);
    // Contents that live one frame sit at an offset in a shared buffer. With every attribute read from the
    // first stream, its offset's whole vertices move into the draw's first or base vertex and only the
    // remainder into the attributes: chunk after chunk then leaves the attribute state as it was.
    uint64_t streamOffsets[kMaxVertexStreams] = {};
    int32_t vertexShift = 0;
    for (int32_t s = 0; s < streamCount && s < kMaxVertexStreams; ++s)
        if (const auto* vertex = AsBufferGLES<VertexBufferGLES>(streams[s].buffer))
            streamOffsets[s] = vertex->GLOffset();
    // With no streams the first offset is still 0, and the test stops before streams[0] is read. A
    // zero stride is excluded because the offset is divided by it.
    if (streamOffsets[0] != 0 && streams[0].stride != 0 && ReadsOnlyFirstStreamGLES(inputs, *decl))
    {
        // For example, offset 1000 with stride 24 gives 41 whole vertices (984 bytes); the draw
        // shifts by 41 and the attributes keep the remaining 16 bytes.
        const uint64_t whole = streamOffsets[0] / streams[0].stride;
        // The bound is 2^30 - 1, which leaves room in a signed 32-bit value to add a range's own
        // base vertex. A larger offset stays entirely in the attributes.
        if (whole <= 0x3FFFFFFFu)
        {
            vertexShift = static_cast<int32_t>(whole);
            streamOffsets[0] -= whole * streams[0].stride;
        }
    }
    const uint64_t indexOffset = indices != nullptr ? indices->GLOffset() : 0;
    if (indices != nullptr && indices->GLName() == 0)
        return; // nothing written to the index buffer: there are no indices to draw
    if (baseVertexDraws)
        ApplyVertexDeclarationGLES(m_Api, *this, inputs, *decl, streams, streamCount, 0, maxVertices,
                                   streamOffsets);
    BeforeDrawCall();
    bool bound = false;
    int32_t boundBase = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawRange& range = ranges[i];
        // Indexed draws take the shift through the base vertex; draws without indices take it
        // through the first vertex below. Adding it in both places would move the data twice.
        int32_t baseVertex = range.baseVertex + (indices != nullptr ? vertexShift : 0);
        if (!baseVertexDraws)
        {
            // The bound flag is needed because 0 is a valid base vertex: without it a first range
            // at base 0 would draw with no attributes set.
            if (!bound || boundBase != baseVertex)
            {
                ApplyVertexDeclarationGLES(m_Api, *this, inputs, *decl, streams, streamCount, baseVertex,
                                           maxVertices, streamOffsets);
                bound = true;
                boundBase = baseVertex;
            }
            // The base is already in the attribute pointers, so passing it to the draw as well
            // would count it twice.
            baseVertex = 0;
        }
        // The flag limits the message to one report, and the draw is still issued after it.
        if (m_Program->HasStage(3) && m_Program->GeometryInputTopology() != range.topology &&
            !m_LoggedTopology)
        {
            m_LoggedTopology = true;
            ReportLogEntry(
                "The given primitive topology does not match with the topology expected by the geometry "
                "shader",
                __LINE__, kLogModeError);
        }
        const bool points = GetDeviceCapsGLES().hasES3OrCore && range.topology == kPrimitivePoints;
        // Desktop GL takes the point size from the shader only while this capability is on, so it
        // is enabled just around the draw of points.
        if (points)
            m_Api.Enable(kCapProgramPointSize);
        // reserved0 carries the instance count, and 0 is drawn as a single instance.
        const int32_t instances = static_cast<int32_t>(std::max(range.reserved0, 1u));
        uint32_t counted;
        if (indices != nullptr)
        {
            m_Api.BindElementArrayBuffer(indices->GLName());
            // Both terms are byte offsets: the range's place in the index data, plus where that
            // data starts in the GL buffer.
            m_Api.DrawIndexed(range.topology, range.firstByte + indexOffset, (int32_t)range.indexCount,
                              baseVertex, instances);
            counted = range.indexCount;
        }
        else
        {
            m_Api.DrawArrays(range.topology, (int32_t)range.firstVertex + vertexShift,
                             (int32_t)range.vertexCount, instances);
            counted = range.vertexCount;
        }
        if (points)
            m_Api.Disable(kCapProgramPointSize);
        // The casts come before the multiplication so that large counts do not overflow 32 bits. A
        // triangle list of 36 indices drawn 100 times adds 12 * 100 = 1200 primitives.
        GetFrameStats().AddDrawCall((int64_t)range.vertexCount * instances,
                                    (int64_t)GetPrimitiveCount(counted, range.topology) * instances);
        // A call counts as one batch however many ranges it has: three ranges add three draw calls
        // and one batch.
        if (i == 0)
            GetFrameStats().AddBatch();
    }
    m_ConstantBuffers.MarkUsedThisFrame();
    if (indices != nullptr)
        indices->MarkUsedThisFrame();
    for (int32_t s = 0; s < streamCount; ++s)
        if (auto* vertex = AsBufferGLES<VertexBufferGLES>(streams[s].buffer))
            vertex->MarkUsedThisFrame();
}

void GfxDeviceGLES::DrawNullGeometry(int32_t primitiveType, int32_t vertexCount, int32_t instanceCount)
{
    if (m_Program == nullptr || vertexCount <= 0)
        return;
    const int32_t instances = std::max(instanceCount, 1);
    // A count of 0 or less was raised to 1 above. Several instances without instancing support
    // draw nothing at all, rather than one instance.
    if (instances > 1 && !GetGraphicsCaps().hasInstancing)
        return;
    DisableVertexAttributes();
    BeforeDrawCall();
    m_Api.DrawArrays(primitiveType, 0, vertexCount, instances);
    GetFrameStats().AddDrawCall((int64_t)vertexCount * instances,
                                (int64_t)GetPrimitiveCount((uint32_t)vertexCount, primitiveType) * instances);
    GetFrameStats().AddBatch();
    m_ConstantBuffers.MarkUsedThisFrame();
}

// No vertex buffer feeds a draw without geometry: every attribute array is off, so none reads an earlier
// draw's buffer.
void GfxDeviceGLES::DisableVertexAttributes()
{
    // The smaller of the two limits keeps the slots valid both for the driver and for the layer's
    // own maximum.
    const int32_t attributes = std::min(GetDeviceCapsGLES().maxVertexAttribs, kMaxVertexAttribsGLES);
    for (int32_t slot = 0; slot < attributes; ++slot)
        m_Api.DisableVertexAttribute((uint32_t)slot);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    FB().Clear(clearFlags & 7u, color, depth, stencil);
    // The masks are restored at once, because the next draw does so only if the framebuffer state
    // is dirty.
    RestoreWriteMasks();
}
