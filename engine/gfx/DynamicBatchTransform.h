#pragma once
// The vertex work of DynamicBatchMesh: copies a mesh's vertices into the batch chunk and moves
// positions, normals and tangents to world space there.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/gfx/GfxDeviceTypes.h"

// Copies `count` vertices of `inStride` bytes to `out` (`outStride` bytes each, the shorter of the two
// copied), then transforms each 32-bit float channel of three or more components: the position
// by `matrix` as a point, the normal by `normalMatrix` and the tangent by `matrix` as directions.
void CopyAndTransformBatchVertices(uint8_t* out, uint32_t outStride, const uint8_t* in, uint32_t inStride,
                                   uint32_t count, const VertexChannelsLayout& layout, const Matrix4x4f& matrix,
                                   const Matrix4x4f& normalMatrix);
