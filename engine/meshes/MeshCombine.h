#pragma once
// Combining meshes: all vertices of each input mesh and the triangles of one chosen sub-mesh of each, each
// input optionally moved by its own matrix, merged into one readable destination mesh with 16-bit indices.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4f transform{Matrix4x4f::kIdentity};
};

// Problems are reported; a refused call leaves the destination unchanged. A result of more than 65,535
// vertices cannot be indexed with 16 bits and is refused.
void CombineMeshes(const std::vector<CombineInstance>& inputs, Mesh& destination, bool mergeSubMeshes,
                   bool useMatrices);
