/*
 * Deforms vertices on the CPU: blend shapes are added to a temporary copy of the source, then
 * bones transform the result into the destination. DeformSkinnedMesh runs these stages from a
 * SkinningTask, trying the packed kernels first and falling back to a strided loop for other
 * layouts. Allocate places a task, its matrices and its blend weights in one block, and Free waits
 * for the matrices job before giving that block up. The blend-shape lookups and the area-weighted
 * normal calculation stand beside this path and use no task.
 */
#include "engine/meshes/MeshSkinning.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/gfx/SkinningKernels.h"
#include "engine/gfx/VectorKernels.h"
#include "engine/meshes/BlendShapeData.h"
#include "engine/meshes/SharedMeshData.h"

namespace
{
// Weights at or below this count as zero. The tests are written as !(w > epsilon), so a NaN weight
// is skipped too.
constexpr float kBlendShapeEpsilon = 0.0001f;

size_t AlignUp(size_t size, size_t align)
{
    // Works for alignments that are powers of two: 70 aligned to 64 gives 133 with the low six
    // bits cleared, which is 128.
    return (size + align - 1) & ~(align - 1);
}

size_t SkinningTaskHeaderSize()
{
    // The block itself is 64-byte aligned, so rounding the header up to 64 puts the matrices
    // behind it on a 64-byte boundary as well.
    return AlignUp(sizeof(SkinningTask), 64);
}

// Goes through memcpy because the target is a raw byte position inside a vertex. It touches 12
// bytes, so the fourth float of a tangent keeps its value.
void AddScaled(uint8_t* target, const Vector3f& delta, float weight)
{
    float v[3];
    std::memcpy(v, target, 12);
    v[0] += weight * delta.x;
    v[1] += weight * delta.y;
    v[2] += weight * delta.z;
    std::memcpy(target, v, 12);
}

// The channel layout a skinning loop handles: 0 positions, 1 with normals, 2 with normals and tangents.
int32_t ChannelGroup(const SkinningTask& task)
{
    // Tangents without normals fall into group 0, so they are not skinned on their own.
    if (!task.hasNormals)
        return 0;
    return task.hasTangents ? 2 : 1;
}

using namespace skinning_kernels;

template <int Bones, int Group> void SkinStrided(const SkinningTask& task, const uint8_t* in, uint8_t* out)
{
    // Bytes of influence data per vertex: 4 for one bone, 16 for two, 32 for four. A wrong step
    // here would pair vertices with the weights of others.
    constexpr int32_t kInfluenceSize = Bones == 1 ? 4 : Bones == 2 ? 16 : 32;
    const uint8_t* influence = static_cast<const uint8_t*>(task.boneWeights);
    for (int32_t i = 0; i < task.vertexCount;
         ++i, in += task.sourceStride, out += task.destinationStride, influence += kInfluenceSize)
        SkinOne<Bones, Group>(task.boneMatrices, influence, in, out, task.normalOffset, task.tangentOffset);
}

// Turns the task's channel flags into a template argument once per call, so that the vertex loop
// does not test them for each vertex.
template <int Bones> void SkinStridedByGroup(const SkinningTask& task, const uint8_t* in, uint8_t* out)
{
    switch (ChannelGroup(task))
    {
    case 0:
        SkinStrided<Bones, 0>(task, in, out);
        break;
    case 1:
        SkinStrided<Bones, 1>(task, in, out);
        break;
    default:
        SkinStrided<Bones, 2>(task, in, out);
        break;
    }
}

bool ValidBonesPerVertex(int32_t bones)
{
    return bones == 1 || bones == 2 || bones == 4;
}
} // namespace

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

// An index out of range gives an empty string, not null. The pointer belongs to the channel's
// name, so it must not be kept once the channels change.
const char* BlendShapeData::GetChannelName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= channels.size())
        return "";
    return channels[index].name.c_str();
}

// Searches in order and returns the first match, or -1. Names are not compared, so channels with
// equal hashes cannot be told apart here.
int32_t BlendShapeData::GetChannelIndex(uint32_t nameHash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (channels[i].nameHash == nameHash)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// One block holds the task, then the matrices, then the blend weights. The fallback count matters
// when there are no bones: (0, 3, 1) reserves one matrix and three weights while boneCount stays
// 0, which DeformSkinnedMesh treats as an unskinned mesh with a matrix. The arrays are not filled
// here, and a count of zero or less leaves the matching pointer unassigned.
SkinningTask* SkinningTask::Allocate(int32_t boneCount, int32_t blendShapeCount, int32_t fallbackMatrices)
{
    const int32_t matrices = boneCount > 0 ? boneCount : (fallbackMatrices > 0 ? fallbackMatrices : 0);
    const int32_t weights = blendShapeCount > 0 ? blendShapeCount : 0;
    const size_t header = SkinningTaskHeaderSize();
    const size_t size = header + sizeof(Matrix4x4f) * static_cast<size_t>(matrices) +
                        sizeof(float) * static_cast<size_t>(weights);
    uint8_t* block = static_cast<uint8_t*>(
        LabeledAllocate(size, 64, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    SkinningTask* task = new (block) SkinningTask();
    task->freeAfterRun = true;
    task->boneCount = boneCount > 0 ? boneCount : 0;
    task->blendShapeCount = weights;
    if (matrices > 0)
        task->boneMatrices = reinterpret_cast<Matrix4x4f*>(block + header);
    if (weights > 0)
        task->blendShapeWeights = reinterpret_cast<float*>(block + header + sizeof(Matrix4x4f) * matrices);
    return task;
}

// For tasks made by Allocate; null is ignored. The matrices job is waited for first, because the
// matrices share the block that is about to be freed.
void SkinningTask::Free(SkinningTask* task)
{
    if (task == nullptr)
        return;
    if (task->matricesFence.HasJob())
        JobFence::Sync(task->matricesFence);
    if (task->meshData != nullptr)
    {
        task->meshData->Release(kMemVertexData);
        task->meshData = nullptr;
    }
    // The task was built with placement new, so its destructor is called by hand before the raw
    // memory is returned.
    task->~SkinningTask();
    LabeledFree(task, kMemTempJobAlloc);
}

// Adds one frame's deltas, scaled by a weight held to at most 1, onto vertices laid out with the
// source stride. Deltas accumulate, so several frames and channels can be applied to the same
// buffer.
void ApplyBlendShapeFrame(const MeshBlendShape& frame, uint8_t* vertices, const SkinningTask& task,
                          float weight)
{
    if (!(weight > kBlendShapeEpsilon) || task.blendShapes == nullptr)
        return;
    if (weight > 1.0f)
        weight = 1.0f;
    const BlendShapeData& data = *task.blendShapes;
    // The sum is taken in 64 bits so that a large first vertex cannot wrap around and pass the
    // check. A frame reaching past the stored deltas is skipped whole.
    if (uint64_t{frame.firstVertex} + frame.vertexCount > data.vertices.size())
        return;
    const bool normals = task.hasNormals && frame.hasNormals;
    // Tangent deltas need tangents in both the mesh and the frame, and normals in both as well.
    const bool tangents = normals && task.hasTangents && frame.hasTangents;
    const uint32_t count = task.vertexCount > 0 ? static_cast<uint32_t>(task.vertexCount) : 0u;
    const size_t stride = static_cast<size_t>(task.sourceStride);
    for (uint32_t i = 0; i < frame.vertexCount; ++i)
    {
        const BlendShapeVertex& shapeVertex = data.vertices[frame.firstVertex + i];
        // A delta for a vertex the mesh does not have is dropped rather than written past the buffer.
        if (shapeVertex.index >= count)
            continue;
        uint8_t* target = vertices + shapeVertex.index * stride;
        AddScaled(target, shapeVertex.vertex, weight);
        if (normals)
            AddScaled(target + task.normalOffset, shapeVertex.normal, weight);
        if (tangents)
            AddScaled(target + task.tangentOffset, shapeVertex.tangent, weight);
    }
}

// The output needs room for vertexCount times sourceStride bytes and must not overlap the source.
// It starts as a plain copy, so channels without deltas keep their values and the result is usable
// even when no shape applies.
void ApplyBlendShapes(const SkinningTask& task, uint8_t* output)
{
    const size_t bytes = static_cast<size_t>(task.vertexCount) * static_cast<size_t>(task.sourceStride);
    std::memcpy(output, task.sourceVertices, bytes);
    if (task.blendShapes == nullptr || task.blendShapeWeights == nullptr)
        return;
    const BlendShapeData& data = *task.blendShapes;
    const int32_t channelCount = static_cast<int32_t>(data.channels.size());
    // Stops at the smaller of the two counts, so a task made for a different number of channels
    // reads past neither array.
    for (int32_t c = 0; c < task.blendShapeCount && c < channelCount; ++c)
    {
        const float w = task.blendShapeWeights[c];
        if (!(w > kBlendShapeEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[c];
        const int32_t n = channel.frameCount;
        // A channel's frames must lie inside both the shapes and the full weights, as the two are
        // indexed in parallel below. Otherwise the channel is skipped.
        if (channel.frameIndex < 0 || n <= 0 ||
            int64_t{channel.frameIndex} + n > int64_t(data.shapes.size()) ||
            int64_t{channel.frameIndex} + n > int64_t(data.fullWeights.size()))
            continue;
        const MeshBlendShape* frames = data.shapes.data() + channel.frameIndex;
        const float* full = data.fullWeights.data() + channel.frameIndex;
        // Below the first frame the shape fades in from the base mesh: weight 25 against a full
        // weight of 100 applies 0.25. A lone frame also lands here when overdriven; 150 against
        // 100 gives 1.5, which ApplyBlendShapeFrame cuts to 1.
        if (w < full[0] || n == 1)
        {
            ApplyBlendShapeFrame(frames[0], output, task, full[0] != 0.0f ? w / full[0] : 1.0f);
            continue;
        }
        // The first pair whose upper frame reaches the weight; past the last frame the last two frames,
        // with the upper one applied fully.
        int32_t j = 0;
        // With full weights 50, 100 and 200 and a weight of 120, j stops at 1, t is 20 / 100 =
        // 0.2, and frames 1 and 2 are applied at 0.8 and 0.2. At 250, t is held at 1 and frame 1
        // drops out with weight 0.
        while (j < n - 2 && full[j + 1] < w)
            ++j;
        const float span = full[j + 1] - full[j];
        float t = span != 0.0f ? (w - full[j]) / span : 1.0f;
        if (t > 1.0f)
            t = 1.0f;
        ApplyBlendShapeFrame(frames[j], output, task, 1.0f - t);
        ApplyBlendShapeFrame(frames[j + 1], output, task, t);
    }
}

// Returns false before writing anything when the layout does not suit the packed kernels, so the
// caller can hand the same buffers to SkinVerticesGeneric.
bool SkinVerticesFast(const SkinningTask& task, const uint8_t* source, uint8_t* destination)
{
    if (task.hasTangents && !task.hasNormals)
        return false;
    const int32_t group = ChannelGroup(task);
    // Packed sizes are 12 bytes for a position, 24 with a normal and 40 with a four-float tangent.
    // Both strides must equal this, since the kernels are given no stride.
    const int32_t packed = group == 0 ? 12 : group == 1 ? 24 : 40;
    if (task.sourceStride != packed || task.destinationStride != packed)
        return false;
    // The full-width stores run one float into the next vertex, which must not be the one read next.
    if (source == destination)
        return false;
    if (group >= 1 && task.normalOffset != 12)
        return false;
    if (group == 2 && task.tangentOffset != 24)
        return false;
    if (!ValidBonesPerVertex(task.bonesPerVertex))
        return false;
    SkinVertices(task.bonesPerVertex, group, task.boneMatrices, source,
                 source + static_cast<size_t>(task.vertexCount) * static_cast<size_t>(packed),
                 task.boneWeights, destination);
    return true;
}

// Takes arbitrary strides and channel offsets at the cost of speed. A bone count other than 1, 2
// or 4 writes nothing, so DeformSkinnedMesh checks it beforehand.
void SkinVerticesGeneric(const SkinningTask& task, const uint8_t* source, uint8_t* destination)
{
    // Tangents are skinned only together with normals.
    SkinningTask view = task;
    if (!view.hasNormals)
        view.hasTangents = false;
    switch (view.bonesPerVertex)
    {
    case 1:
        SkinStridedByGroup<1>(view, source, destination);
        break;
    case 2:
        SkinStridedByGroup<2>(view, source, destination);
        break;
    case 4:
        SkinStridedByGroup<4>(view, source, destination);
        break;
    default:
        break;
    }
}

void DeformSkinnedMesh(SkinningTask& task)
{
    // The matrices are read below, so the job producing them has to finish first, even when the
    // task then turns out to have nothing to do.
    if (task.matricesFence.HasJob())
        JobFence::Sync(task.matricesFence);
    if (task.destinationVertices == nullptr || task.sourceVertices == nullptr || task.vertexCount <= 0)
        return;
    const uint8_t* source = static_cast<const uint8_t*>(task.sourceVertices);
    uint8_t* destination = static_cast<uint8_t*>(task.destinationVertices);
    const size_t bytes = static_cast<size_t>(task.vertexCount) * static_cast<size_t>(task.sourceStride);
    const bool shapes =
        task.blendShapeCount > 0 && task.blendShapes != nullptr && task.blendShapeWeights != nullptr;
    const bool bones = task.boneCount > 0 && task.boneWeights != nullptr && task.boneMatrices != nullptr &&
                       ValidBonesPerVertex(task.bonesPerVertex);
    if (!shapes && !bones)
    {
        std::memcpy(destination, source, bytes);
        if (task.boneMatrices != nullptr)
        {
            const float* m = task.boneMatrices[0].GetPtr();
            for (int32_t i = 0; i < task.vertexCount; ++i)
            {
                float p[3], r[3];
                std::memcpy(p, source + static_cast<size_t>(i) * task.sourceStride, 12);
                for (int row = 0; row < 3; ++row)
                    r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2];
                std::memcpy(destination + static_cast<size_t>(i) * task.destinationStride, r, 12);
            }
        }
        return;
    }
    uint8_t* blended = nullptr;
    // Shapes are blended into a scratch buffer because the source vertices must stay unchanged for
    // later runs. The scratch keeps the source stride, so the skinning functions can read it in
    // place of the source.
    if (shapes)
    {
        blended = static_cast<uint8_t*>(
            LabeledAllocate(bytes, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        ApplyBlendShapes(task, blended);
        if (!bones)
            std::memcpy(destination, blended, bytes);
        source = blended;
    }
    if (bones && !SkinVerticesFast(task, source, destination))
        SkinVerticesGeneric(task, source, destination);
    // Freed only after skinning, because source points into this buffer until then.
    if (blended != nullptr)
        LabeledFree(blended, kMemTempAlloc);
}

// With freeAfterRun set, as Allocate does, the task is gone when this returns and the caller must
// not touch it again.
void DeformSkinnedMeshJob(SkinningTask* task)
{
    if (task->alternativeDestination != nullptr)
        task->destinationVertices = task->alternativeDestination;
    DeformSkinnedMesh(*task);
    if (task->freeAfterRun)
        SkinningTask::Free(task);
}

// Sums each triangle's unnormalised cross product into its three corners, then normalises. The
// product's length is twice the area, so a triangle with legs 3 and 4 adds length 12 and one with
// legs 1 and 2 adds 2, giving the larger one six times the influence. Just 12 bytes per vertex are
// written, so normals may be interleaved with other channels.
void CalculateAreaWeightedNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* indices,
                                  uint32_t vertexCount, uint32_t triangleCount, uint8_t* normals,
                                  uint32_t normalStride)
{
    const Vector3f zero(0, 0, 0);
    // Cleared first because the loop below adds to whatever is stored.
    for (uint32_t v = 0; v < vertexCount; ++v)
        std::memcpy(normals + static_cast<size_t>(v) * normalStride, &zero, 12);
    auto position = [&](uint32_t v)
    {
        Vector3f p;
        std::memcpy(&p, positions + static_cast<size_t>(v) * positionStride, 12);
        return p;
    };
    auto add = [&](uint32_t v, const Vector3f& n)
    {
        uint8_t* target = normals + static_cast<size_t>(v) * normalStride;
        Vector3f sum;
        std::memcpy(&sum, target, 12);
        sum += n;
        std::memcpy(target, &sum, 12);
    };
    for (uint32_t t = 0; t < triangleCount; ++t)
    {
        const uint32_t a = indices[3 * t], b = indices[3 * t + 1], c = indices[3 * t + 2];
        // One index out of range drops the whole triangle, so its valid corners get no
        // contribution from it either.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        const Vector3f p0 = position(a);
        const Vector3f n = Cross(position(b) - p0, position(c) - p0);
        add(a, n);
        add(b, n);
        add(c, n);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        uint8_t* target = normals + static_cast<size_t>(v) * normalStride;
        Vector3f n;
        std::memcpy(&n, target, 12);
        // A vertex used by no triangle, or only by degenerate ones, has a zero sum and no
        // direction; zero is passed as the fallback for it.
        n = NormalizeSafe(n, zero);
        std::memcpy(target, &n, 12);
    }
}
