/*
 * Builds one vertex and index stream for particles drawn as meshes, on the CPU. SetupMeshBatches
 * acquires the mesh data, lets ComputeMeshSubBatches split the particles into runs that 16-bit
 * indices can address, and fixes the vertex layout; WriteMeshParticles then fills the buffers, and
 * ReleaseMeshBatch gives the mesh data back. Counting and writing each pick the mesh from the
 * particle's seed and apply the same split rule, so the store's order, seeds and size must not
 * change between them.
 */
#include "engine/particles/rendering/MeshParticles.h"

#include "engine/core/math/Quaternion.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/rendering/ParticleGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr int32_t kMaskNormalsTangents = 130;
constexpr int32_t kMaskNormals = 2;

// A mesh of -1 means that there is none to draw, and it counts as zero vertices.
uint32_t EntryVertices(const MeshParticleBatchInfo& batch, int32_t mesh)
{
    return mesh < 0 ? 0u : batch.meshes[mesh].vertexCount;
}

// Rounds down to whole triangles, as the writer does: 8 indices count as 6.
int32_t EntryIndices(const MeshParticleBatchInfo& batch, int32_t mesh)
{
    return mesh < 0 ? 0 : batch.meshes[mesh].indexCount / 3 * 3;
}

// A float channel of at least `dimension` components, or none.
const uint8_t* FloatChannel(const VertexData& data, int channel, uint8_t dimension, uint32_t& stride)
{
    // On failure stride is left untouched, so callers set it beforehand.
    const ChannelInfo& info = data.GetChannel(channel);
    if (!data.HasChannel(channel) || info.format != kChannelFormatFloat || info.dimension < dimension)
        return nullptr;
    stride = data.GetChannelStride(channel);
    return data.GetChannelPointer(channel);
}

const float* At(const uint8_t* base, uint32_t stride, uint32_t vertex)
{
    // The stride is in bytes, so the step is taken before the cast to float.
    return reinterpret_cast<const float*>(base + size_t(stride) * vertex);
}

void Put(uint8_t*& cursor, float value)
{
    // Copying bytes asks no float alignment of the cursor.
    std::memcpy(cursor, &value, sizeof(float));
    cursor += sizeof(float);
}

// The particle's rotation: Euler angles applied z, then x, then y, or a turn about its axis of rotation.
Quaternionf ParticleQuaternion(const ParticleStore& store, size_t i)
{
    // The rightmost factor acts first, so swapping the factors changes the orientation.
    if (store.uses3DRotation)
        return AxisAngleToQuaternion(Vector3f(0, 1, 0), store.rotationY[i]) *
               AxisAngleToQuaternion(Vector3f(1, 0, 0), store.rotationX[i]) *
               AxisAngleToQuaternion(Vector3f(0, 0, 1), store.rotationZ[i]);
    // The Y axis also stands in for an axis too short to normalise, which avoids a division by
    // nearly zero. The angle comes from rotationZ in this mode too.
    Vector3f axis(0, 1, 0);
    if (store.usesAxisOfRotation)
    {
        const Vector3f a(store.axisOfRotationX[i], store.axisOfRotationY[i], store.axisOfRotationZ[i]);
        const float length = Magnitude(a);
        if (length > 1e-5f)
            axis = a / length;
    }
    return AxisAngleToQuaternion(axis, store.rotationZ[i]);
}
} // namespace

// Splits 0 to 1 into equal shares, one per mesh, and returns the share that the seed's random
// number falls in, or -1 without meshes. The same seed and count give the same mesh, which is what
// lets the counting and writing passes agree without storing the choice.
int32_t ChooseParticleMesh(uint32_t randomSeed, int32_t meshCount)
{
    if (meshCount < 2)
        return meshCount == 1 ? 0 : -1;
    const float r = ParticleRandom01(randomSeed, kMeshChoiceSalt);
    const float m = float(meshCount);
    // Both ends of a share are included and the lower index wins: with four meshes, r = 0.5
    // matches share 1 (0.25 to 0.5) before share 2 is tried.
    for (int32_t k = 0; k < meshCount; ++k)
        if (float(k) / m <= r && r <= float(k + 1) / m)
            return k;
    return 0;
}

// Walks the particles in store order and closes a sub-batch when the next mesh would reach the
// vertex limit. Each end holds the first particle past the sub-batch and the vertex and index
// totals since the start of the whole stream, so a sub-batch's own size is the difference from the
// end before it. Returns false when the sub-batches run out, with particleLimit at the first
// particle left out.
bool ComputeMeshSubBatches(const ParticleStore& store, MeshParticleBatchInfo& batch)
{
    const int32_t count = int32_t(store.array_size());
    int64_t total = 0, start = 0, indices = 0;
    batch.subBatchCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t mesh = ChooseParticleMesh(store.randomSeed[i], batch.meshCount);
        const uint32_t v = EntryVertices(batch, mesh);
        // Reaching the limit already splits: with a limit of L and L - 10 vertices in the run, a
        // mesh of 9 still fits and one of 10 opens the next sub-batch. WriteMeshParticles has the
        // same test in another form, and the two must change together.
        if (total + v >= start + kMeshParticleSubBatchVertices)
        {
            batch.ends[batch.subBatchCount++] = MeshSubBatchEnd{i, int32_t(total), int32_t(indices)};
            if (batch.subBatchCount == kMeshParticleMaxSubBatches)
            {
                batch.particleLimit = i;
                return false;
            }
            start = total;
        }
        total += v;
        indices += EntryIndices(batch, mesh);
    }
    // The last run is closed here, even when it is empty. There is room for it, since the loop
    // returns as soon as the array is full.
    batch.ends[batch.subBatchCount++] = MeshSubBatchEnd{count, int32_t(total), int32_t(indices)};
    batch.particleLimit = count;
    return true;
}

// Fills batch from the leading usable meshes. Every filled entry holds a reference to its mesh
// data until ReleaseMeshBatch, and its index pointer borrows from stripIndices or from that data,
// so both must outlive the writing.
void SetupMeshBatches(Mesh* const meshes[kMeshParticleMaxMeshes],
                      const dynamic_array<uint16_t> stripIndices[kMeshParticleMaxMeshes], const ParticleStore& store,
                      int32_t instanceID, MeshParticleBatchInfo& batch)
{
    batch = MeshParticleBatchInfo();
    int32_t count = 0;
    // Stops at the first null or empty mesh, so the used entries have no gaps: with mesh, null,
    // mesh only the first is drawn.
    while (count < kMeshParticleMaxMeshes && meshes[count] != nullptr && meshes[count]->GetVertexCount() > 0)
        ++count;
    batch.meshCount = uint16_t(count);
    if (count == 0)
        return;
    // Two components is the least that a written uv channel gets, even if no mesh supplies it.
    uint8_t uvDimensions[4] = {2, 2, 2, 2};
    for (int32_t k = 0; k < count; ++k)
    {
        MeshParticleEntry& entry = batch.meshes[k];
        const Mesh& mesh = *meshes[k];
        entry.data = mesh.AcquireSharedMeshData();
        const SharedMeshData& data = *entry.data;
        // A non-empty list in stripIndices replaces the mesh's own indices.
        if (!stripIndices[k].empty())
        {
            entry.indices = stripIndices[k].data();
            entry.indexCount = int32_t(stripIndices[k].size());
        }
        else
        {
            entry.indices = reinterpret_cast<const uint16_t*>(data.GetIndexBytes());
            entry.indexCount = int32_t(data.GetIndexCount());
        }
        entry.vertexCount = data.vertexData.GetVertexCount();
        for (int c = 0; c < 4; ++c)
        {
            const ChannelInfo& info = data.vertexData.GetChannel(kShaderChannelTexCoord0 + c);
            if (!data.vertexData.HasChannel(kShaderChannelTexCoord0 + c) || info.format != kChannelFormatFloat)
                continue;
            entry.uvDimensions[c] = info.dimension;
            uvDimensions[c] = std::max(uvDimensions[c], info.dimension);
            // Counts up to the highest channel in use, so a mesh with only channel 2 gives a count
            // of 3 and the lower two are written as well.
            batch.uvChannelCount = std::max<uint16_t>(batch.uvChannelCount, uint16_t(c + 1));
        }
        batch.maxMeshVertices = std::max(batch.maxMeshVertices, int32_t(entry.vertexCount));
    }

    if (!ComputeMeshSubBatches(store, batch))
    {
        // An estimate from the first mesh alone, raised to at least 524281 so that the message
        // never names a number below its own limit: 1000 particles of 500 vertices make 500000 and
        // are reported as 524281.
        const int64_t wanted =
            std::max<int64_t>(int64_t(store.array_size()) * int64_t(batch.meshes[0].vertexCount), 524281);
        ReportLogEntry(Format("Mesh particle system has too many vertices - some particles will be ignored (%d "
                              "exceeds limit of %d)",
                              int32_t(std::min<int64_t>(wanted, INT32_MAX)), 524280),
                       __LINE__, kLogModeWarning, instanceID);
    }

    const VertexData& first = batch.meshes[0].data->vertexData;
    // The first mesh decides for the whole batch; a later mesh that lacks these channels gets
    // zeros. The tangent mask contains the normal bit (130 = 128 + 2), so tangents bring normals
    // with them.
    batch.normalTangentMask = first.HasChannel(kShaderChannelTangent)  ? kMaskNormalsTangents
                              : first.HasChannel(kShaderChannelNormal) ? kMaskNormals
                                                                        : 0;
    // The shift yields one bit per uv channel from bit 3 up: two channels give 32 - 8 = 24, which
    // is bits 3 and 4.
    batch.channelMask = batch.normalTangentMask | ((8 << batch.uvChannelCount) - 8) | 5;

    // One stream in channel order; every uv channel at its largest dimension.
    VertexChannelsLayout layout;
    uint32_t offset = 0;
    // Offsets grow in call order, so the order of these calls is the byte order of a vertex, and
    // WriteMeshParticles must put its values in the same order. With normals, tangents and one uv
    // channel of two components the stride is 12 + 12 + 4 + 8 + 16 = 52.
    const auto add = [&](int channel, uint8_t format, uint8_t dimension, uint32_t componentSize)
    {
        layout.channels[channel] = ChannelInfo{0, uint8_t(offset), format, dimension};
        offset += componentSize * dimension;
    };
    add(kShaderChannelVertex, kChannelFormatFloat, 3, 4);
    if (batch.normalTangentMask & kMaskNormals)
        add(kShaderChannelNormal, kChannelFormatFloat, 3, 4);
    add(kShaderChannelColor, kChannelFormatColor, 4, 1);
    for (int c = 0; c < batch.uvChannelCount; ++c)
        add(kShaderChannelTexCoord0 + c, kChannelFormatFloat, uvDimensions[c], 4);
    if (batch.normalTangentMask == kMaskNormalsTangents)
        add(kShaderChannelTangent, kChannelFormatFloat, 4, 4);
    batch.stride = uint16_t(offset);
    batch.format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
}

// Clearing the pointer makes a second call harmless; entries that were not filled are skipped.
void ReleaseMeshBatch(MeshParticleBatchInfo& batch)
{
    for (MeshParticleEntry& entry : batch.meshes)
        if (entry.data != nullptr)
        {
            entry.data->Release(kMemVertexData);
            entry.data = nullptr;
        }
}

// Writes the transformed vertices and the shifted indices of particles up to particleLimit. The
// buffers must hold the totals in the last entry of batch.ends, as nothing is checked against
// their size here.
void WriteMeshParticles(const ParticleRenderParams& params, const ParticleRendererSettings& settings,
                        const ParticleStore& store, const ParticleRenderSnapshot& snapshot,
                        const MeshParticleBatchInfo& batch, uint8_t* vertices, uint16_t* indices)
{
    if (batch.meshCount == 0 || vertices == nullptr)
        return;
    // The top four bits say which uv channels are animated, and the low 14 bits hold the number of
    // tiles across.
    const uint32_t sheetMask = params.sheetPacked >> 28;
    const uint32_t tilesX = params.sheetPacked & 0x3FFFu;
    const int32_t mask = batch.normalTangentMask;
    const VertexChannelsLayout& layout = batch.format->GetLayout();
    uint8_t* cursor = vertices;
    uint16_t* indexCursor = indices;
    uint32_t running = 0;
    int32_t subBatch = 0;
    const size_t count = std::min(store.array_size(), size_t(batch.particleLimit));
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t k = ChooseParticleMesh(store.randomSeed[i], batch.meshCount);
        if (k < 0)
            continue;
        const MeshParticleEntry& entry = batch.meshes[k];
        const uint32_t v = entry.vertexCount;
        // Indices count from the start of their sub-batch, so running returns to zero at the split
        // that ComputeMeshSubBatches made.
        if (running + v > kMeshParticleSubBatchVertices - 1)
        {
            if (subBatch == kMeshParticleMaxSubBatches - 1)
                break;
            ++subBatch;
            running = 0;
        }
        const float sx = snapshot.sizeX[i];
        const float sy = store.uses3DSize ? snapshot.sizeY[i] : sx;
        const float sz = store.uses3DSize ? snapshot.sizeZ[i] : sx;
        // The setting's y moves the mesh along z and its z along negative y: at size 1 a pivot of
        // (0, 1, 0) becomes (0, 0, 1).
        const Vector3f pivot(settings.pivot.x * sx, -settings.pivot.z * sy, settings.pivot.y * sz);
        Matrix4x4f rotation;
        QuaternionToMatrix(ParticleQuaternion(store, i), rotation);
        // The bare rotation is kept apart for normals and tangents, which must not take on the
        // position or the scale.
        Matrix4x4f placed = rotation;
        placed.SetPosition(Vector3f(store.positionX[i], store.positionY[i], store.positionZ[i]));
        Vector3f scale(sx, sy, sz);
        if (!params.simulateLocal)
            scale = Scale(scale, params.systemScale);
        placed.Scale(scale);

        if (mask != kMaskNormalsTangents && mask != kMaskNormals && mask != 0)
            ReportLogEntry("Invalid normalTangentMask", __LINE__, kLogModeError);
        else
        {
            const VertexData& data = entry.data->vertexData;
            uint32_t posStride = 0, normalStride = 0, tangentStride = 0, uvStrides[4] = {};
            const uint8_t* positions = FloatChannel(data, kShaderChannelVertex, 3, posStride);
            const uint8_t* normals = FloatChannel(data, kShaderChannelNormal, 3, normalStride);
            const uint8_t* tangents = FloatChannel(data, kShaderChannelTangent, 4, tangentStride);
            const uint8_t* uvs[4] = {};
            for (int c = 0; c < batch.uvChannelCount; ++c)
                uvs[c] = FloatChannel(data, kShaderChannelTexCoord0 + c, 1, uvStrides[c]);
            // Mesh colours in another format are treated as missing.
            const bool colored = data.HasChannel(kShaderChannelColor) &&
                                 data.GetChannel(kShaderChannelColor).format == kChannelFormatColor;
            const uint8_t* colors = colored ? data.GetChannelPointer(kShaderChannelColor) : nullptr;
            const uint32_t colorStride = colored ? data.GetChannelStride(kShaderChannelColor) : 0;
            const ColorRGBA32 particle = snapshot.colors[i];
            float f = 0.0f;
            uint32_t n = 0;
            if (sheetMask != 0 && snapshot.sheetFrame != nullptr)
            {
                f = snapshot.sheetFrame[i] * params.sheetFrameCount;
                n = SheetFrameIndex(f);
            }
            const float tileU = tilesX == 0 ? float(n) : float(n % tilesX) * params.sheetTileU;
            // Rows count down from v = 1. On a 4 by 4 sheet frame 5 is column 1, row 1, so tileU
            // is 0.25 and tileV is 1 - 0.25 - 0.25 = 0.5. With tilesX at zero the division is
            // skipped and tileU is the frame number itself.
            const float tileV = 1.0f - params.sheetTileV - (tilesX == 0 ? 0.0f : params.sheetTileV * float(n / tilesX));
            for (uint32_t vertex = 0; vertex < v; ++vertex)
            {
                const float* p = positions != nullptr ? At(positions, posStride, vertex) : nullptr;
                const Vector3f local = p != nullptr ? Vector3f(p[0], p[1], p[2]) : Vector3f(0, 0, 0);
                const Vector3f world = placed.MultiplyPoint3(local + pivot);
                Put(cursor, world.x);
                Put(cursor, world.y);
                Put(cursor, world.z);
                if (mask & kMaskNormals)
                {
                    const Vector3f normal =
                        normals != nullptr
                            ? rotation.MultiplyVector3(Vector3f(At(normals, normalStride, vertex)[0],
                                                                At(normals, normalStride, vertex)[1],
                                                                At(normals, normalStride, vertex)[2]))
                            : Vector3f(0, 0, 0);
                    Put(cursor, normal.x);
                    Put(cursor, normal.y);
                    Put(cursor, normal.z);
                }
                const uint8_t* mc = colors != nullptr ? colors + size_t(colorStride) * vertex : nullptr;
                const uint8_t pc[4] = {particle.r, particle.g, particle.b, particle.a};
                // Adding 1 makes 255 a true one, so a mesh without colours leaves the particle's
                // colour unchanged, while 0 still gives 0. A mesh value of 128 and a particle
                // value of 200 give 129 * 200 / 256, cut to 100.
                for (int c = 0; c < 4; ++c)
                    *cursor++ = uint8_t(((uint32_t(mc != nullptr ? mc[c] : 255) + 1) * pc[c]) >> 8);
                for (int c = 0; c < batch.uvChannelCount; ++c)
                {
                    const uint8_t dimension = layout.channels[kShaderChannelTexCoord0 + c].dimension;
                    const uint8_t own = uvs[c] != nullptr ? entry.uvDimensions[c] : 0;
                    const float* uv = uvs[c] != nullptr ? At(uvs[c], uvStrides[c], vertex) : nullptr;
                    const bool sheet = (sheetMask >> c) & 1u;
                    // The layout's dimension sets the number of floats written, not the mesh's
                    // own, since all meshes share one stride; components that the mesh lacks start
                    // from zero.
                    for (uint8_t d = 0; d < dimension; ++d)
                    {
                        const float mine = d < own ? uv[d] : 0.0f;
                        float value = mine;
                        if (sheet && d == 0)
                            value = params.sheetTileU * mine + tileU;
                        else if (sheet && d == 1)
                            value = params.sheetTileV * mine + tileV;
                        else if (sheet && d == 2 && own >= 3)
                            value = f - float(n);
                        Put(cursor, value);
                    }
                }
                if (mask == kMaskNormalsTangents)
                {
                    Vector3f t(0, 0, 0);
                    float w = 0.0f;
                    if (tangents != nullptr)
                    {
                        const float* tv = At(tangents, tangentStride, vertex);
                        t = rotation.MultiplyVector3(Vector3f(tv[0], tv[1], tv[2]));
                        w = tv[3];
                    }
                    Put(cursor, t.x);
                    Put(cursor, t.y);
                    Put(cursor, t.z);
                    Put(cursor, w);
                }
            }
        }
        // Drops an incomplete last triangle just as EntryIndices does, so the written indices
        // match the counted ones.
        const int32_t groups = entry.indexCount / 3;
        for (int32_t g = 0; g < 3 * groups; ++g)
            *indexCursor++ = uint16_t(entry.indices[g] + running);
        running += v;
    }
}
