#pragma once
// The per-mesh vertex transformation of dynamic batching: one mesh's vertices moved into world space and
// written as one interleaved stream (position, normal, the copied middle channels, tangent, each only when
// wanted), and the choice of the sprite vertex writer for sprites written into dynamic chunks.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

struct SpriteVertex;

// Option bits of a batch transformation.
enum BatchTransformOptions : uint32_t
{
    kBatchGenerateNormal = 0x01,  // the third column of the normal matrix after the position
    kBatchGenerateColor = 0x02,   // four bytes 0xFF
    kBatchGenerateUV0 = 0x04,     // two floats 0
    kBatchGenerateTangent = 0x08, // the first column of the world matrix, w = 1, at the end
    kBatchInverseTransposeNormals = 0x10,
};

struct BatchTransformInput
{
    uint8_t* output = nullptr; // advanced past the written vertices
    Matrix4x4f matrix;
    uint32_t vertexCount = 0;
    const uint8_t* source = nullptr; // the stream that holds position, normal and tangent
    int32_t normalOffset = -1;       // -1: no normal is written from the source
    int32_t tangentOffset = -1;
    uint32_t sourceStride = 0;
    const uint8_t* middle = nullptr;  // the first vertex's block of colour and texture coordinates, or null
    uint64_t middleSizeAndStride = 0; // block bytes in the upper 32 bits, its stream's stride in the lower
    uint32_t options = 0;
};

// Packs a middle block's byte size and stride.
constexpr uint64_t BatchMiddleBlock(uint32_t size, uint32_t stride)
{
    return (static_cast<uint64_t>(size) << 32) | stride;
}

// The bytes one output vertex takes for the input's channels and options.
uint32_t BatchOutputVertexSize(const BatchTransformInput& input);
// Whether the vector routines take the input (small middle block with the source's stride, no options,
// no tangent without a normal).
bool BatchTakesFastPath(const BatchTransformInput& input);
void TransformVerticesForBatch(BatchTransformInput& input);
void TransformVerticesGeneral(BatchTransformInput& input);

// Writes sprite vertices (20 bytes: position, UV0) transformed by `matrix` with the colour: position,
// colour, UV0; with the normal after the position; with the normal and a tangent last; or (tangent without
// normal) position, colour, UV0 and the tangent. Returns the end of the written vertices.
uint8_t* WriteSpriteVertices(const SpriteVertex* first, const SpriteVertex* end, uint8_t* output,
                             const Matrix4x4f& matrix, uint32_t color, bool wantsNormal, bool wantsTangent);
// The bytes one written sprite vertex takes.
uint32_t SpriteOutputVertexSize(bool wantsNormal, bool wantsTangent);
// Writes a sprite's indices moved to its first vertex in the chunk (each plus firstVertex, kept to 16 bits).
// Returns the end of the written indices.
uint16_t* WriteSpriteIndices(const uint16_t* first, const uint16_t* end, uint16_t* output,
                             uint32_t firstVertex);
