#pragma once
// The bulk matrix and per-vertex kernels of the graphics layer: a 4x4 transpose, products of matrix arrays
// and skin matrices, and the vertex families that transform meshes, build sprite vertices and skin on the
// CPU. Matrices are column-major Matrix4x4f. A source range is [first, end) with its own stride; the
// destination is tightly packed and nothing is read or written past either array's end. Outputs may be
// the inputs where a kernel says so. (The plain 4x4 product is the core's MultiplyMatrices4x4.)
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

// destination = transpose of source (destination may be source).
void TransposeMatrix4x4(const Matrix4x4f* source, Matrix4x4f* destination);
// out[i] = a[i] x b[i]; out may be a or b.
void MultiplyMatrixArrays4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, int32_t count);
// out[i] = root x bones[i] x bindPoses[i]; out may be bones.
void MultiplySkinMatrices4x4(const Matrix4x4f* root, const Matrix4x4f* bones, const Matrix4x4f* bindPoses,
                             Matrix4x4f* out, int32_t count);

// Group 0: position; 1: position and normal; 2: position, normal and a tangent at `tangent` (read with the
// source stride). `extraBytes` (0 to 20, a multiple of 4) are copied from `extra` (read with the source
// stride) after the normal; the tangent (group 2) comes last.
void TransformVertices(int32_t group, int32_t extraBytes, const uint8_t* first, const uint8_t* end,
                       const uint8_t* extra, const Matrix4x4f& matrix, uint8_t* destination,
                       size_t sourceStride, const uint8_t* tangent = nullptr);
// The destination vertex size of a group with extra bytes.
size_t TransformedVertexSize(int32_t group, int32_t extraBytes);

// Sprite vertices (position, texture coordinate: 20 bytes): member 0 position, color, uv; 1 with the normal
// (minus the matrix's third column) after the position; 2 also the tangent (first column, w = -1) last.
// Returns the end of the written vertices.
uint8_t* TransformSpriteVertices(int32_t member, const uint8_t* first, const uint8_t* end,
                                 const Matrix4x4f& matrix, uint8_t* destination, uint32_t color);

// bonesPerVertex 1, 2 or 4; channels 0 positions, 1 positions and normals, 2 also tangents. Source and
// destination share the packed layout (12, 24 or 40 bytes a vertex) and are separate arrays: each vertex
// but the last is stored with full vector stores that reach into the next one.
void SkinVertices(int32_t bonesPerVertex, int32_t channels, const Matrix4x4f* bones, const uint8_t* first,
                  const uint8_t* end, const void* influences, uint8_t* destination);
