/*
 * Builds Mesh objects from plain arrays so that tests need no asset. MakeMesh does the work: it
 * writes the positions, packs the index lists into one byte buffer, then has the vertex ranges
 * recalculated and the vertex channel marked dirty. The terrain and point-sphere makers compute
 * positions and triangle indices and pass them to it as a single sub-mesh.
 */
#pragma once
// Meshes made in code for the mesh-collider tests: positions only, 16-bit sub-meshes of any topology.
#include <cstring>
#include <utility>
#include <vector>

#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/ClassRegistry.h"

namespace physics_test
{
inline Mesh* MakeMesh(const std::vector<Vector3f>& vertices,
                      const std::vector<std::pair<int32_t, std::vector<uint16_t>>>& subMeshes)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    mesh->SetName("TestMesh");
    mesh->ResizeVertices(static_cast<uint32_t>(vertices.size()), ChannelBit(kShaderChannelVertex));
    StridedPointer p = mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3);
    // Positions are stepped by the channel's own stride, which need not equal the size of a
    // Vector3f.
    for (size_t i = 0; i < vertices.size(); ++i)
        std::memcpy(p.data + i * p.stride, &vertices[i], sizeof(Vector3f));
    SharedMeshData& data = mesh->GetWritableSharedData();
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    for (const auto& [topology, indices] : subMeshes)
    {
        SubMesh sub;
        sub.topology = topology;
        // The offset is in bytes and is taken before this list is appended: after a first sub-mesh
        // of 6 indices the second starts at byte 12.
        sub.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
        sub.indexCount = static_cast<uint32_t>(indices.size());
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(indices.data());
        for (size_t i = 0; i < indices.size() * 2; ++i)
            data.m_IndexBuffer.push_back(bytes[i]);
        data.m_SubMeshes.push_back(sub);
    }
    // The ranges are derived from the indices, so this has to wait until the buffer and the
    // sub-mesh list are complete.
    for (uint32_t i = 0; i < mesh->GetSubMeshCount(); ++i)
        mesh->RecalculateSubMeshVertexRange(i);
    mesh->SetChannelsDirty(ChannelBit(kShaderChannelVertex), true);
    return mesh;
}

// A flat terrain of n x n squares over [-size, size] in x and z at height y, faces up.
inline Mesh* MakeTerrainMesh(int n, float size, float y = 0)
{
    // n must be at least 1, as it divides below, and at most 255, since (n + 1) squared vertices
    // have to fit 16-bit indices.
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            vertices.emplace_back(-size + 2 * size * i / n, y, -size + 2 * size * j / n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            // x grows with i and z with j, so b is one step along z from a, and c one along x.
            // That order makes the faces point up. For n = 2, i = 1, j = 0 the corners are 3, 4, 6
            // and 7.
            const uint16_t a = static_cast<uint16_t>(i * (n + 1) + j), b = a + 1,
                           c = static_cast<uint16_t>(a + n + 1), d = c + 1;
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    return MakeMesh(vertices, {{kPrimitiveTriangles, indices}});
}

// A unit sphere of count points (a Fibonacci lattice) drawn as one triangle fan of its points.
inline Mesh* MakePointSphereMesh(int count)
{
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i < count; ++i)
    {
        // The half step keeps y off both poles, so r stays above 0: a count of 4 gives y = 0.75,
        // 0.25, -0.25, -0.75.
        const float y = 1 - 2 * (i + 0.5f) / count, r = std::sqrt(1 - y * y), a = 2.3999632f * i;
        vertices.emplace_back(r * std::cos(a), y, r * std::sin(a));
    }
    // The fan makes triangles that use all the points, not a closed skin. A count of 5 gives three
    // triangles; below 3 there are none.
    for (int i = 1; i + 1 < count; ++i)
        indices.insert(indices.end(), {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
    return MakeMesh(vertices, {{kPrimitiveTriangles, indices}});
}
} // namespace physics_test
