#pragma once
// Mesh particles: every particle drawn as a copy of one of up to four meshes, placed, turned and scaled by
// the particle. The batch describes the vertex format of all meshes together and its sub-batches, each at
// most 65,535 vertices (16-bit indices), at most eight per renderer; the geometry job writes the vertices in
// store space and the draw places them with the particle-to-world matrix.
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/particles/ParticleStore.h"

#include <cstdint>

class Mesh;
class MeshVertexFormat;
class SharedMeshData;
struct ParticleRenderParams;
struct ParticleRenderSnapshot;
struct ParticleRendererSettings;

constexpr uint32_t kMeshParticleSubBatchVertices = 65535;
constexpr int32_t kMeshParticleMaxSubBatches = 8;
constexpr int32_t kMeshParticleMaxMeshes = 4;
// The salt of the mesh choice: the seed minus 1135456673.
constexpr uint32_t kMeshChoiceSalt = 0xBC524E5Fu;

// One mesh of a batch: its uv dimensions, its triangle-list indices and its vertex data (one reference held
// by the batch's job).
struct MeshParticleEntry
{
    uint8_t uvDimensions[4] = {0, 0, 0, 0};
    int32_t indexCount = 0;
    const uint16_t* indices = nullptr;
    SharedMeshData* data = nullptr;
    uint32_t vertexCount = 0;
};

// The end of one sub-batch: the first particle after it and the vertices and indices before its end.
struct MeshSubBatchEnd
{
    int32_t particle = 0;
    int32_t vertices = 0;
    int32_t indices = 0;
};

struct MeshParticleBatchInfo
{
    uint16_t meshCount = 0;
    uint16_t stride = 0;
    uint16_t uvChannelCount = 0;
    uint16_t subBatchCount = 0;
    int32_t maxMeshVertices = 0;
    // 130 normals and tangents, 2 normals, 0 neither.
    int32_t normalTangentMask = 0;
    int32_t channelMask = 0;
    const MeshVertexFormat* format = nullptr;
    MeshSubBatchEnd ends[kMeshParticleMaxSubBatches];
    MeshParticleEntry meshes[kMeshParticleMaxMeshes];
    // The particles of the last sub-batch that fit; the job stops there.
    int32_t particleLimit = 0;

    int32_t TotalVertices() const { return subBatchCount == 0 ? 0 : ends[subBatchCount - 1].vertices; }
    int32_t TotalIndices() const { return subBatchCount == 0 ? 0 : ends[subBatchCount - 1].indices; }
};

// The mesh a particle draws among `meshCount` meshes (its random value picks it; mesh 0 with one mesh).
int32_t ChooseParticleMesh(uint32_t randomSeed, int32_t meshCount);

// Walks the particles in store order and closes a sub-batch before the particle whose mesh would bring it to
// 65,535 vertices or more; true when every particle fit (at most eight sub-batches), false when the eighth
// was full (its end then is the first particle left out).
bool ComputeMeshSubBatches(const ParticleStore& store, MeshParticleBatchInfo& batch);

// The batch of the renderer's leading meshes with vertex data: the vertex format (each uv channel at the
// largest dimension any mesh has), a reference on each mesh's vertex data, the sub-batches of the store's
// order and the warning when the vertices exceed eight sub-batches. `stripIndices` are the triangle lists
// of strip meshes (empty for the others).
void SetupMeshBatches(Mesh* const meshes[kMeshParticleMaxMeshes],
                      const dynamic_array<uint16_t> stripIndices[kMeshParticleMaxMeshes], const ParticleStore& store,
                      int32_t instanceID, MeshParticleBatchInfo& batch);

// Drops the references the batch holds on the meshes' vertex data.
void ReleaseMeshBatch(MeshParticleBatchInfo& batch);

// Writes the vertices and indices of every particle that fits, in store order; the sub-batches restart the
// indices at 0.
void WriteMeshParticles(const ParticleRenderParams& params, const ParticleRendererSettings& settings,
                        const ParticleStore& store, const ParticleRenderSnapshot& snapshot,
                        const MeshParticleBatchInfo& batch, uint8_t* vertices, uint16_t* indices);
