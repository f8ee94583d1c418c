/*
 * Turns lists of points into camera-facing triangle strips and draws them from a dynamic vertex
 * buffer. PrepareVisibleLines, called with the visible lines of a camera, gives each line that
 * cannot reuse its strip a build job, and the jobs of one call write into one shared chunk.
 * AddAsRenderNode then copies the line's chunk, offset and vertex count into a node for the draw
 * functions, so it has to run after the preparation for the same camera. Point lists are reference
 * counted: a job holds its own reference, and edits copy a shared list first.
 */
#include "engine/meshes/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(LineRenderer, "LineRenderer")

namespace
{
constexpr uint32_t kLineVertexStride = sizeof(LineVertex);

// A colour stored as "ColorRGBA" (version 2): the four bytes r, g, b, a held as one "unsigned int", in
// stored byte order in every stream.
struct StoredLineColor
{
    // A reference, so reading through this wrapper stores straight into the caller's colour.
    ColorRGBA32& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t value = color.AsUInt32();
        transfer.Transfer(value, "rgba", kMetaFlagHidden);
        if constexpr (TransferFunction::IsReading())
        {
            // The stream has already swapped the integer as it would any number. Swapping it again
            // puts the four bytes back in their stored order r, g, b, a.
            if (transfer.IsSwappingBytes())
                value = __builtin_bswap32(value);
            color = ColorRGBA32(value);
        }
    }
};

// A point in its stored form "Vector3f".
struct StoredPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

// What one build job reads: its own copy of everything, a reference to the point list and room for the
// transformed points of a local-space line after the record.
struct LineJobRecord
{
    Matrix4x4f worldMatrix;
    LineParameters parameters;
    // Holds a counted reference, taken in PrepareVisibleLines and given back in FreeJobRecord, so
    // the list outlives an edit or the end of its line.
    LineRenderer::LinePoints* points = nullptr;
    int32_t count = 0;
    bool useWorldSpace = true;

    // The memory right behind the record. It exists only because PrepareVisibleLines allocates
    // room for count points there, so a record created any other way must not call this.
    Vector3f* Scratch() { return reinterpret_cast<Vector3f*>(this + 1); }
};
// Keeps the address just past the record aligned for the points that Scratch places there.
static_assert(sizeof(LineJobRecord) % alignof(Vector3f) == 0);

// Must run exactly once for a record: at the end of its job, or in PrepareVisibleLines when the
// jobs were not run. The destructor is called by hand because the record was built in a raw block.
void FreeJobRecord(LineJobRecord* job)
{
    job->points->Release();
    job->~LineJobRecord();
    TORVO_FREE(kMemTempJobAlloc, job);
}

// Runs on a job worker: writes the strip into the chunk memory the device mapped for this job.
void BuildLineJob(GeometryJobData* data)
{
    LineJobRecord* job = static_cast<LineJobRecord*>(data->userData);
    // Without mapped memory nothing is built, but the record is still freed below.
    if (data->vertexData != nullptr)
    {
        const Vector3f* points = job->points->m_Positions.data();
        if (!job->useWorldSpace)
        {
            Vector3f* scratch = job->Scratch();
            // The transformed points go to the scratch room because the point list may be shared
            // with the component and must not change.
            for (int32_t i = 0; i < job->count; ++i)
                scratch[i] = job->worldMatrix.MultiplyPoint3(points[i]);
            points = scratch;
        }
        BuildLineStrip(job->parameters, points, job->count, static_cast<LineVertex*>(data->vertexData));
    }
    FreeJobRecord(job);
}

// The draw data of a line node, carved from the node pages.
struct LineDrawData
{
    // Held by value, so a line rebuilt later for another camera does not alter nodes made earlier.
    DynamicVBOChunk chunk;
    uint32_t vertexOffset = 0;
    uint32_t vertexCount = 0;
};

void DrawLineData(const RenderNode& node, const ShaderChannelsRecord& channels)
{
    const auto* data = static_cast<const LineDrawData*>(node.nodeData);
    // A strip needs three vertices for its first triangle; even the shortest line, with two
    // points, has four.
    if (data == nullptr || data->vertexCount <= 2 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const MeshVertexFormat* format = kPositionColorUV0VertexFormat.GetFormat();
    if (vbo == nullptr || format == nullptr || !vbo->IsHandleValid(data->chunk))
        return;
    // The vertices are in world space already.
    SetupObjectMatrix(Matrix4x4f(Matrix4x4f::kIdentity), 0);
    if (node.propertyBlock != nullptr)
        device.SetShaderPropertiesCopied(*node.propertyBlock);
    // The line's first vertex inside the chunk its frame's lines share.
    DrawRange range;
    range.topology = kPrimitiveTriangleStrip;
    range.firstVertex = data->vertexOffset;
    range.vertexCount = data->vertexCount;
    DynamicVBODrawParams params;
    params.topology = kPrimitiveTriangleStrip;
    params.stride = kLineVertexStride;
    params.vertexCount = data->vertexCount;
    vbo->DrawChunk(data->chunk, params, channels, format->GetAvailableChannels(),
                   format->GetVertexDeclaration(channels.channelMask), &range, 1);
}

void DrawLineNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const ShaderChannelsRecord& channels,
                  int32_t)
{
    DrawLineData(queue[nodeIndex], channels);
}

// The batched draw: every listed line is one range of the chunk its frame's lines share, the lines of one
// chunk drawn at once (there is no minimum vertex count here; a line whose geometry is of an earlier frame
// keeps that frame's chunk and starts a draw of its own); each line's property block is applied in order.
// Up to 99 ranges stay on the stack.
void DrawLineNodes(const RenderNodeQueue& queue, const NodeBatch& batch, const ShaderChannelsRecord& channels)
{
    if (batch.count == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    const MeshVertexFormat* format = kPositionColorUV0VertexFormat.GetFormat();
    if (vbo == nullptr || format == nullptr)
        return;
    SetupObjectMatrix(Matrix4x4f(Matrix4x4f::kIdentity), 0);
    constexpr uint32_t kOnStack = 99;
    DrawRange onStack[kOnStack];
    std::unique_ptr<DrawRange[]> onHeap;
    DrawRange* ranges = onStack;
    // There is at most one range for each batch entry, so batch.count bounds the array in use.
    if (batch.count > kOnStack)
    {
        onHeap.reset(new DrawRange[batch.count]);
        ranges = onHeap.get();
    }
    // The chunk of the ranges gathered so far. It changes only after a flush, so one draw never
    // mixes ranges of two chunks.
    const DynamicVBOChunk* chunk = nullptr;
    int32_t count = 0;
    uint32_t vertexEnd = 0;
    auto flush = [&]
    {
        // No ranges would draw the whole chunk.
        if (chunk != nullptr && count > 0)
        {
            DynamicVBODrawParams params;
            params.topology = kPrimitiveTriangleStrip;
            params.stride = kLineVertexStride;
            // The end of the furthest range, not the sum of the counts, because ranges start at
            // offsets inside the chunk. Ranges of 8 vertices at 0 and 4 at 20 give 24, not 12.
            params.vertexCount = vertexEnd;
            vbo->DrawChunk(*chunk, params, channels, format->GetAvailableChannels(),
                           format->GetVertexDeclaration(channels.channelMask), ranges, count);
        }
        count = 0;
        vertexEnd = 0;
    };
    for (uint32_t i = 0; i < batch.count; ++i)
    {
        const RenderNode& node = queue[batch.entries[i].nodeIndex];
        const auto* data = static_cast<const LineDrawData*>(node.nodeData);
        // A line without draw data, or whose chunk is no longer valid, is left out and the rest of
        // the batch still draws.
        if (data == nullptr || !vbo->IsHandleValid(data->chunk))
            continue;
        if (chunk != nullptr && chunk->chunkId != data->chunk.chunkId)
            flush();
        chunk = &data->chunk;
        if (node.propertyBlock != nullptr)
            device.SetShaderPropertiesCopied(*node.propertyBlock);
        DrawRange& range = ranges[count++];
        range = DrawRange();
        range.topology = kPrimitiveTriangleStrip;
        range.firstVertex = data->vertexOffset;
        range.vertexCount = data->vertexCount;
        vertexEnd = std::max(vertexEnd, data->vertexOffset + data->vertexCount);
    }
    // The loop flushes only on a change of chunk, so the last group is drawn here.
    flush();
}

// Compares exactly, without tolerance: the smallest camera movement counts as a change, and a
// matrix holding a NaN never equals itself.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int32_t i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

// Stores the widths and colours. The two camera matrices of the parameters are left out, as
// PrepareVisibleLines sets them anew in each job's copy.
template <class TransferFunction> void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(startWidth, "startWidth", kMetaFlagSetting);
    transfer.Transfer(endWidth, "endWidth", kMetaFlagSetting);
    StoredLineColor start{m_StartColor};
    transfer.Transfer(start, "m_StartColor", kMetaFlagSetting);
    StoredLineColor end{m_EndColor};
    transfer.Transfer(end, "m_EndColor", kMetaFlagSetting);
}

// Writes two vertices a point, so `out` needs room for 2 * count. Each point is moved to camera
// space, pushed half a width to either side across the screen direction of its segment, and moved
// back to world space.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int32_t count, LineVertex* out)
{
    // Besides having no segment, a single point would make `last` 0 and the division for t
    // invalid.
    if (count < 2)
        return;
    const Matrix4x4f& toCamera = parameters.worldToCamera;
    const Matrix4x4f& toWorld = parameters.cameraToWorld;
    const ColorRGBAf start = parameters.m_StartColor.ToColorRGBAf();
    const ColorRGBAf end = parameters.m_EndColor.ToColorRGBAf();
    const float last = static_cast<float>(count - 1);
    Vector3f c = toCamera.MultiplyPoint3(points[0]);
    Vector3f d(0, 0, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i) / last;
        Vector3f next = c;
        // The last point keeps the direction of the segment before it.
        if (i + 1 < count)
        {
            next = toCamera.MultiplyPoint3(points[i + 1]);
            d = c - next;
        }
        // The x and y of c x d: perpendicular to the segment in the plane facing the camera.
        float sx = c.y * d.z - c.z * d.y;
        float sy = c.z * d.x - c.x * d.z;
        const float length = std::sqrt(sx * sx + sy * sy);
        // Coinciding points, or a segment pointing straight at the camera, have no side direction.
        // Both vertices then fall on the point itself and the strip has no width there.
        if (length > 0.0f)
        {
            sx /= length;
            sy /= length;
        }
        const float h = ((1.0f - t) * parameters.startWidth + t * parameters.endWidth) * 0.5f;
        const ColorRGBA32 color = ColorRGBA32::FromColorRGBA(start * (1.0f - t) + end * t);
        LineVertex& a = out[2 * i];
        LineVertex& b = out[2 * i + 1];
        a.position = toWorld.MultiplyPoint3(Vector3f(c.x - h * sx, c.y - h * sy, c.z));
        a.color = color;
        // The coordinate follows the point's index, not the distance: with 3 points the middle one
        // has 0.5 wherever it lies, so uneven spacing stretches the texture.
        a.uv[0] = t;
        a.uv[1] = 1.0f;
        b.position = toWorld.MultiplyPoint3(Vector3f(c.x + h * sx, c.y + h * sy, c.z));
        b.color = color;
        b.uv[0] = t;
        b.uv[1] = 0.0f;
        // Carries the converted point over, so that no point goes through the camera matrix twice.
        c = next;
    }
}

// --- the point list ---------------------------------------------------------------------------------------

LineRenderer::LinePoints* LineRenderer::LinePoints::Create(MemoryLabel label)
{
    return LabeledNew<LinePoints>(label, label);
}

// Has to precede any change to the points, since a build job may still be reading the same list.
// The pointer is taken by reference because a shared list is swapped for a private copy, while
// other holders keep the old one.
void LineRenderer::LinePoints::Unshare(LinePoints*& list)
{
    if (list->IsSoleHolder())
        return;
    LinePoints* copy = Create(list->m_Label);
    copy->m_Positions = list->m_Positions;
    // Released after the copy is filled, as this component's reference may turn out to be the last
    // one by then.
    list->Release();
    list = copy;
}

// --- the component ----------------------------------------------------------------------------------------

LineRenderer::LineRenderer(MemoryLabel label, CreationRegistration mode)
    : Renderer(label, mode, kRendererLine)
{
    // The list starts empty, so the line is not renderable until it has at least two points.
    m_Points = LinePoints::Create(label);
    SetRenderable(false);
    // Lines use no probes unless a script sets them.
    SetRendererFlags(GetFlags() &
                     ~((3u << kRendererReflectionProbeUsageShift) | (3u << kRendererLightProbeUsageShift)));
}

LineRenderer::~LineRenderer()
{
    // Drops just this component's reference; a job that still reads the points has its own.
    m_Points->Release();
}

template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Reading replaces the points, so a list shared with a job is detached before the new ones go
    // in.
    if constexpr (TransferFunction::IsReading())
        LinePoints::Unshare(m_Points);
    dynamic_array<StoredPoint> stored(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
        for (const Vector3f& p : m_Points->m_Positions)
            stored.push_back(StoredPoint{p.x, p.y, p.z});
    transfer.Transfer(stored, "m_Positions", kMetaFlagSetting);
    if constexpr (TransferFunction::IsReading())
    {
        m_Points->m_Positions.clear();
        for (const StoredPoint& p : stored)
            m_Points->m_Positions.push_back(Vector3f(p.x, p.y, p.z));
    }
    transfer.Transfer(m_Parameters, "m_Parameters", kMetaFlagSetting);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

void LineRenderer::AfterLoad(int32_t awakeMode)
{
    Renderer::AfterLoad(awakeMode);
    // Loading may have changed points, widths, colours or space without going through the setters,
    // so the cached strip cannot be kept.
    InvalidateGeometry();
    SetRenderable(GetVertexCount() > 1);
    if ((awakeMode & 1) == 0)
        MarkBoundsDirty();
}

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_UseWorldSpace = true;
    LinePoints::Unshare(m_Points);
    m_Points->m_Positions.clear();
    // Two points, from the origin one unit along z, make the line drawable at once, which is why
    // it is marked renderable without a check.
    m_Points->m_Positions.push_back(Vector3f(0, 0, 0));
    m_Points->m_Positions.push_back(Vector3f(0, 0, 1));
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    InvalidateGeometry();
    SetRenderable(true);
}

void LineRenderer::UpdateSceneRegistration()
{
    Renderer::UpdateSceneRegistration();
    if (IsBoundsDirty())
        MarkBoundsDirty();
}

void LineRenderer::UpdateTransformInfo()
{
    // Comes first because the box conversions below use the world matrix.
    UpdateWorldMatrixIfTransformDirty();
    if (!IsBoundsDirty())
        return;
    // The box of the points (the width is not added). Without points it is an empty box at the origin.
    const dynamic_array<Vector3f>& positions = m_Points->m_Positions;
    AABB box(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (!positions.empty())
    {
        // Starting from the first point rather than from zero keeps the origin out of the box when
        // the line is far from it.
        Vector3f lo = positions[0], hi = positions[0];
        for (const Vector3f& p : positions)
        {
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // A box is a centre and half sizes: points (0, 0, 0) and (2, 4, 0) give centre (1, 2, 0)
        // and half sizes (1, 2, 0).
        box = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    }
    if (!m_UseWorldSpace)
    {
        m_Data.m_LocalAABB = box;
        TransformAABB(box, m_Data.m_WorldMatrix, m_Data.m_WorldAABB);
        return;
    }
    // The points of a world-space line already are world positions, so the conversion runs the
    // other way, with the inverse matrix producing the local box.
    m_Data.m_WorldAABB = box;
    Matrix4x4f worldToLocal;
    m_Data.m_WorldMatrix.InvertGeneral3D(worldToLocal);
    TransformAABB(box, worldToLocal, m_Data.m_LocalAABB);
}

// --- script-facing edits ----------------------------------------------------------------------------------

void LineRenderer::SetVertexCount(int32_t count)
{
    if (count < 0)
    {
        ReportLogEntry("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", __LINE__,
                       kLogModeError, GetInstanceID());
        // After the report a negative count continues as 0, so the line loses its points and stops
        // rendering.
        count = 0;
    }
    SetPendingSceneUpdate(true);
    LinePoints::Unshare(m_Points);
    // Points added beyond the old count start at the origin.
    m_Points->m_Positions.resize_initialized(static_cast<size_t>(count), Vector3f(0, 0, 0));
    InvalidateGeometry();
    SetRenderable(count > 1);
    MarkBoundsDirty();
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& position)
{
    LinePoints::Unshare(m_Points);
    SetPendingSceneUpdate(true);
    // An index outside the list is reported and changes no point; the list does not grow to fit
    // it.
    if (index >= 0 && index < GetVertexCount())
    {
        m_Points->m_Positions[static_cast<size_t>(index)] = position;
        InvalidateGeometry();
    }
    else
        ReportLogEntry("LineRenderer.SetPosition index out of bounds!", __LINE__, kLogModeError,
                       GetInstanceID());
    MarkBoundsDirty();
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    // The stored coordinates are not converted. The same numbers are read in the other space from
    // now on, so the line moves unless its transform is the identity.
    m_UseWorldSpace = useWorldSpace;
    InvalidateGeometry();
    SetPendingSceneUpdate(true);
    MarkBoundsDirty();
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    // Parameters are copied into each job record, so unlike the points they can change here
    // without detaching anything.
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    InvalidateGeometry();
    MarkBoundsDirty();
}

void LineRenderer::SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor)
{
    m_Parameters.m_StartColor = ColorRGBA32::FromColorRGBA(startColor);
    m_Parameters.m_EndColor = ColorRGBA32::FromColorRGBA(endColor);
    // Colours are baked into the vertices, so the strip must be rebuilt, but the bounds do not
    // depend on them and stay.
    InvalidateGeometry();
}

// --- geometry and nodes -----------------------------------------------------------------------------------

bool LineRenderer::CanReuseGeometry(const DynamicVBO& vbo, const Matrix4x4f& worldToCamera,
                                    const Matrix4x4f& worldToClip, uint32_t cullingMask) const
{
    // The strip faces one camera, so it is valid just for the matrices it was built with, and two
    // cameras with different views make the line rebuild for each. Edits to points, widths or
    // colours are not compared here; code that changes them must call InvalidateGeometry itself.
    return vbo.IsHandleValid(m_GeometryChunk) && m_CachedCullingMask == cullingMask &&
           m_CachedVertexCount == 2u * static_cast<uint32_t>(GetVertexCount()) &&
           SameMatrix(m_CachedWorldToCamera, worldToCamera) && SameMatrix(m_CachedWorldToClip, worldToClip) &&
           // A local-space line whose transform moved needs new world positions.
           (m_UseWorldSpace || SameMatrix(m_CachedWorldMatrix, m_Data.m_WorldMatrix));
}

void LineRenderer::PrepareVisibleLines(BaseRenderer* const* renderers, int32_t count, Camera* camera,
                                       const Matrix4x4f& worldToCamera)
{
    if (renderers == nullptr || count <= 0 || camera == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    Matrix4x4f cameraToWorld;
    // The inverse is the same for the whole call, so it is computed once and copied into the
    // records.
    worldToCamera.InvertGeneral3D(cameraToWorld);
    const Matrix4x4f worldToClip = camera->GetWorldToClipMatrix();
    const uint32_t cullingMask = camera->GetCullingMask();

    dynamic_array<GeometryJobInstruction> jobs(kMemTempAlloc);
    dynamic_array<LineRenderer*> lines(kMemTempAlloc);
    uint32_t offset = 0;
    for (int32_t r = 0; r < count; ++r)
    {
        // The cast relies on this callback being registered for kRendererLine.
        LineRenderer* line = static_cast<LineRenderer*>(renderers[r]);
        if (line == nullptr)
            continue;
        const Matrix4x4f& worldMatrix = line->GetWorldMatrix();
        if (line->CanReuseGeometry(*vbo, worldToCamera, worldToClip, cullingMask))
            continue;
        const int32_t n = line->GetVertexCount();
        if (n < 2)
        {
            line->InvalidateGeometry();
            continue;
        }
        // One block holds the record and, behind it, the n points Scratch returns. The room is
        // reserved for world-space lines too, though they do not use it.
        void* block = TORVO_MALLOC(kMemTempJobAlloc, sizeof(LineJobRecord) + sizeof(Vector3f) * (size_t)n);
        LineJobRecord* record = new (block) LineJobRecord();
        record->worldMatrix = worldMatrix;
        record->parameters = line->m_Parameters;
        // The camera matrices go into the record's copy, leaving the component's own parameters
        // untouched.
        record->parameters.worldToCamera = worldToCamera;
        record->parameters.cameraToWorld = cameraToWorld;
        record->useWorldSpace = line->m_UseWorldSpace;
        record->points = line->m_Points;
        // With this reference the component is no longer the sole holder, so an edit made while
        // the job runs works on a copy.
        record->points->AddRef();
        record->count = n;

        GeometryJobInstruction job;
        job.vertexSize = static_cast<size_t>(kLineVertexStride) * 2u * (size_t)n;
        job.data.userData = record;
        job.data.vertexStride = kLineVertexStride;
        job.vertexCount = 2u * (uint32_t)n;
        job.indexCount = 0;
        jobs.push_back(job);
        lines.push_back(line);

        // The strips lie in the chunk in job order, and this is the first vertex of this one.
        // Lines of 3 and 5 points take 6 and 10 vertices, so they start at 0 and 6, and a third
        // line at 16.
        line->m_VertexOffset = offset / kLineVertexStride;
        line->m_CachedVertexCount = 2u * (uint32_t)n;
        line->m_CachedWorldToCamera = worldToCamera;
        line->m_CachedWorldToClip = worldToClip;
        line->m_CachedWorldMatrix = worldMatrix;
        line->m_CachedCullingMask = cullingMask;
        offset += 2u * kLineVertexStride * (uint32_t)n;
    }
    if (jobs.empty())
        return;

    DynamicVBOChunk chunk;
    device.ScheduleDynamicVBOGeometryJobs(&BuildLineJob, jobs.data(), static_cast<int32_t>(jobs.size()),
                                          kPrimitiveTriangleStrip, &chunk);
    if (chunk.chunkId == 0xFFFFFFFFu)
    {
        // The buffer refused the chunk: no job ran, so their records are freed here and nothing is drawn.
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            FreeJobRecord(static_cast<LineJobRecord*>(jobs[i].data.userData));
            // The cache fields were already set for this camera above. Without this the line could
            // pass CanReuseGeometry next time with an older chunk and the new offset.
            lines[i]->InvalidateGeometry();
        }
        return;
    }
    // Stored once the chunk is known to exist. The lines share it and differ by their vertex
    // offsets.
    for (LineRenderer* line : lines)
        line->m_GeometryChunk = chunk;
    // Waits for the jobs; the last one's end releases the chunk with the vertices written.
    for (const GeometryJobInstruction& job : jobs)
        device.EndGeometryJob(job.fence);
}

int32_t LineRenderer::AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments)
{
    // Fewer than two points make no segment, so the line adds no node and answers -1, as a refusal
    // by the base class does with its negative index.
    if (GetVertexCount() < 2)
        return -1;
    const int32_t index = Renderer::AddAsRenderNode(nodes, arguments);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    if (arguments.pageBlock != nullptr)
    {
        // Built inside the node pages, so nothing here deletes it. It takes the line's current
        // chunk, offset and count, and the draw functions check that chunk again before using it.
        LineDrawData* data = new (arguments.pageBlock->Allocate(sizeof(LineDrawData))) LineDrawData();
        data->chunk = m_GeometryChunk;
        data->vertexOffset = m_VertexOffset;
        data->vertexCount = m_CachedVertexCount;
        node.nodeData = data;
    }
    node.drawOne = &DrawLineNode;
    node.drawMany = &DrawLineNodes;
    node.nodeFlags = 1;
    return index;
}

void RegisterLineRendererClass()
{
    // The visibility callback is added in one function and removed in the other with the same
    // renderer type and method. The two must stay a pair, or a callback would remain after the
    // class is torn down.
    RegisterClassCallbacks(
        LineRenderer::kClassID, &LineRenderer::RegisterClassInfoStatic,
        []
        {
            // Files of older versions store the space flag as "m_WorldSpace".
            RegisterRenamedField("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
            GetGlobalCallbacks().rendererVisible[kRendererLine].Register(&LineRenderer::PrepareVisibleLines);
        },
        nullptr,
        [] {
            GetGlobalCallbacks().rendererVisible[kRendererLine].Unregister(
                &LineRenderer::PrepareVisibleLines);
        });
}
