#pragma once
// Vertex welding for mesh-collider preparation: duplicate vertices (equal positions and, when given,
// equal attributes) merge into one, and the 16-bit indices are rewritten through the remap.
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"

// One vertex's extra data: four floats compared with a tolerance of 1e-6, four words compared exactly.
struct WeldVertexAttributes
{
    float values[4];
    uint32_t words[4];
};

constexpr size_t kMaxWeldVertices = 65536;

// Answers true when any vertex merged (positions, attributes and indices are then rewritten); false
// when none merged (indices untouched, remap the identity) or the mesh has more vertices than 16-bit
// indices can address (nothing touched, remap empty).
bool WeldVerticesWithAttributes(dynamic_array<Vector3f>& positions,
                                dynamic_array<WeldVertexAttributes>& attributes,
                                dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                  dynamic_array<uint16_t>& remap);
