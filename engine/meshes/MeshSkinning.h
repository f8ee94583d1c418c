#pragma once
// Vertex deformation on the CPU: a mesh's blend shapes applied with per-channel weights, skinning with
// one, two or four bone influences per vertex, and smooth normals from triangles. The skinned-mesh
// renderer prepares a SkinningTask and a job worker (or the device's skinning queue) runs
// DeformSkinnedMeshJob on it.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/threads/JobQueue.h"

struct BlendShapeData;
struct MeshBlendShape;
class SharedMeshData;
class VertexBuffer;

// One deformation: where the vertices come from and go, the skin and the blend-shape weights. The bone
// indices of the skin must lie below the bone count (the renderer checks them before it skins).
struct SkinningTask
{
    void* alternativeDestination = nullptr; // given by the device, used in place of the destination
    int32_t bonesPerVertex = 0;             // 1, 2 or 4
    const void* boneWeights = nullptr;      // int32_t, BoneInfluence2 or BoneInfluence entries
    int32_t boneCount = 0;
    const void* sourceVertices = nullptr;
    void* destinationVertices = nullptr;
    int32_t sourceStride = 0;
    int32_t destinationStride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    int32_t vertexCount = 0;
    Matrix4x4f* boneMatrices = nullptr;
    float* blendShapeWeights = nullptr;
    int32_t blendShapeCount = 0;
    const BlendShapeData* blendShapes = nullptr;
    JobFence matricesFence; // the job that computes the bone matrices
    bool freeAfterRun = false;
    SharedMeshData* meshData = nullptr; // a counted reference held while the task runs
    bool usesGPU = false;               // the device skins it (SkinOnGPU) instead of the CPU deformation
    VertexBuffer* skinBuffer = nullptr; // for a GPU task: the mesh's skin for its bones per vertex

    // One 64-byte aligned block of temporary job memory: the zeroed task (free-after-run set), the bone
    // matrices (`boneCount`, or `fallbackMatrices` when it is 0), then the blend-shape weights.
    static SkinningTask* Allocate(int32_t boneCount, int32_t blendShapeCount, int32_t fallbackMatrices);
    // Waits for the matrices' fence, drops the mesh data reference and frees the block.
    static void Free(SkinningTask* task);
};

// Adds one frame's deltas into `vertices` (source stride) with a weight (skipped at or below 0.0001,
// above 1 counted as 1). Vertex indices not below the task's vertex count are skipped.
void ApplyBlendShapeFrame(const MeshBlendShape& frame, uint8_t* vertices, const SkinningTask& task,
                          float weight);
// Copies the source vertices into `output` and adds every weighted channel's frames.
void ApplyBlendShapes(const SkinningTask& task, uint8_t* output);

// The packed-layout routines: each vertex holds exactly position, then the normal, then the tangent
// (12, 24 or 40 bytes, all 32-bit floats, the same stride in source and destination). Refuses any other
// layout, and tangents without normals.
bool SkinVerticesFast(const SkinningTask& task, const uint8_t* source, uint8_t* destination);
// Any stride and channel offsets.
void SkinVerticesGeneric(const SkinningTask& task, const uint8_t* source, uint8_t* destination);

void DeformSkinnedMesh(SkinningTask& task);
// The job body: the device's destination when given, the deformation, then the free when asked.
void DeformSkinnedMeshJob(SkinningTask* task);

// Area-weighted smooth normals: each triangle's unnormalised cross product added to its three vertices,
// then every normal normalised (zero stays zero). Triangles naming a vertex not below the count are skipped.
void CalculateAreaWeightedNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* indices,
                                  uint32_t vertexCount, uint32_t triangleCount, uint8_t* normals,
                                  uint32_t normalStride);
