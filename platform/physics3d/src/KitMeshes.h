// Convex meshes, triangle meshes and height fields, the Bullet shapes made of them, and the cooked form
// they are read from.
#pragma once

#include "platform/physics3d/src/KitMaterials.h"

namespace physx::kit
{
inline constexpr PxU32 kCookedConvex = 1, kCookedTriangles = 2;

class ConvexMeshImpl final : public PxConvexMesh
{
public:
    explicit ConvexMeshImpl(std::vector<PxVec3> vertices) : m_Vertices(std::move(vertices))
    {
        s_LiveObjects++;
    }
    ~ConvexMeshImpl() override { s_LiveObjects--; }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    void release() override
    {
        if (--m_References == 0)
            delete this;
    }
    std::vector<PxVec3> m_Vertices;
    PxU32 m_References = 1;
};

class HeightFieldImpl final : public PxHeightField
{
public:
    HeightFieldImpl(PxU32 rows, PxU32 columns, std::vector<PxI16> heights)
        : m_Rows(rows), m_Columns(columns), m_Heights(std::move(heights)), m_ByColumn(m_Heights.size())
    {
        // Bullet walks its grid x first: x along the rows, z along the columns, so column c's samples
        // lie one after the other.
        for (PxU32 r = 0; r < rows; ++r)
            for (PxU32 c = 0; c < columns; ++c)
                m_ByColumn[size_t(c) * rows + r] = m_Heights[size_t(r) * columns + c];
        const auto [low, high] = std::minmax_element(m_Heights.begin(), m_Heights.end());
        m_MinHeight = low != m_Heights.end() ? *low : 0;
        m_MaxHeight = high != m_Heights.end() ? *high : 0;
        s_LiveObjects++;
    }
    ~HeightFieldImpl() override { s_LiveObjects--; }
    void release() override
    {
        if (--m_References == 0)
            delete this;
    }
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    PxReal getHeight(PxU32 row, PxU32 column) const override
    {
        return row < m_Rows && column < m_Columns ? m_Heights[size_t(row) * m_Columns + column] : 0.0f;
    }

    PxU32 m_Rows, m_Columns;
    std::vector<PxI16> m_Heights;
    std::vector<PxI16> m_ByColumn;
    PxI16 m_MinHeight = 0, m_MaxHeight = 0;
    PxU32 m_References = 1;
};

class TriangleMeshImpl final : public PxTriangleMesh
{
public:
    TriangleMeshImpl(std::vector<PxVec3> vertices, std::vector<PxU32> triangles)
        : m_Vertices(std::move(vertices)), m_Triangles(std::move(triangles))
    {
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(m_Triangles.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m_Triangles.data());
        part.m_triangleIndexStride = 3 * sizeof(PxU32);
        part.m_numVertices = static_cast<int>(m_Vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(m_Vertices.data());
        part.m_vertexStride = sizeof(PxVec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        m_Array.addIndexedMesh(part, PHY_INTEGER);
        m_Bvh = new btBvhTriangleMeshShape(&m_Array, true, true);
        // Contacts on the inner edges of the mesh take the face normal, so rolling bodies do not
        // bump where two triangles meet.
        btGenerateInternalEdgeInfo(m_Bvh, &m_EdgeInfo);
        s_LiveObjects++;
    }
    ~TriangleMeshImpl() override
    {
        delete m_Bvh;
        s_LiveObjects--;
    }
    PxU32 getNbVertices() const override { return static_cast<PxU32>(m_Vertices.size()); }
    const PxVec3* getVertices() const override { return m_Vertices.data(); }
    PxU32 getNbTriangles() const override { return static_cast<PxU32>(m_Triangles.size() / 3); }
    const PxU32* getTriangles() const override { return m_Triangles.data(); }
    void release() override
    {
        if (--m_References == 0)
            delete this;
    }
    std::vector<PxVec3> m_Vertices;
    std::vector<PxU32> m_Triangles;
    btTriangleIndexVertexArray m_Array;
    btBvhTriangleMeshShape* m_Bvh = nullptr;
    btTriangleInfoMap m_EdgeInfo;
    PxU32 m_References = 1;
};

PxBase* MeshOf(const PxGeometry& geometry);
void AcquireMesh(PxBase* mesh);
btCollisionShape* MakeMeshShape(const PxGeometry& geometry);
// The Bullet shape of a height-field geometry: the grid's terrain shape, scaled and moved so that sample
// (0, 0) at height 0 is the shape's origin (Bullet centres its terrain on its bounds). Null for a field
// or scales it cannot use.
btCollisionShape* MakeHeightFieldShape(const PxHeightFieldGeometry& geometry);
bool ReadCooked(PxInputStream& stream, PxU32 kind, std::vector<PxVec3>& vertices,
                std::vector<PxU32>& triangles);
} // namespace physx::kit
