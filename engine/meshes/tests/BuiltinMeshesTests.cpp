// The procedural built-in meshes: vertex and index counts, bounds, the load check, triangle winding
// against the normals, and the light-volume shapes' enclosure of the unit sphere and pyramid placement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/DestroyObject.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"

namespace
{
// One triangle with its corners already looked up through the index buffer. The two arrays run in
// parallel: n[k] is the normal stored at the vertex whose position is p[k].
struct Triangle
{
    Vector3f p[3];
    Vector3f n[3];
};

// Holds one mesh at a time, with copies of its positions, normals and indices that Build takes.
// The copies don't follow later changes to the mesh.
class BuiltinMeshTest : public ::testing::Test
{
protected:
    // A test that builds once leaves its mesh to be destroyed here, as does a loop that a fatal
    // assertion ends early. The loops reset the pointer after destroying a mesh, so it isn't
    // destroyed twice.
    void TearDown() override
    {
        if (mesh != nullptr)
            DestroyObject(mesh);
    }

    // Overwrites the mesh pointer without destroying the previous mesh, so a test that builds
    // repeatedly must destroy the old one first.
    void Build(const char* name)
    {
        mesh = CreateObjectOfClass<Mesh>();
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(BuildBuiltinMesh(name, *mesh)) << name;
        positions.resize(mesh->GetVertexCount());
        normals.resize(mesh->GetVertexCount());
        ASSERT_TRUE(mesh->ExtractVertices(positions.data()));
        // The normals are written as a flat run of floats, three per vertex, from the first
        // element's x. This needs Vector3f to be three packed floats and the mesh to have at least
        // one vertex.
        ASSERT_TRUE(mesh->ExtractChannelFloats(kShaderChannelNormal, 3, &normals[0].x));
        const SharedMeshData& data = mesh->GetSharedData();
        indices.resize(data.GetIndexCount());
        // Indices are 16-bit, so the byte count is twice the index count: 72 bytes for the cube's
        // 36.
        std::memcpy(indices.data(), data.GetIndexBytes(), indices.size() * 2);
    }

    // Takes the indices three at a time. Testing i + 2 rather than subtracting from the unsigned
    // size makes an empty list give no triangles, and an incomplete last group is dropped.
    std::vector<Triangle> Triangles() const
    {
        std::vector<Triangle> out;
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            Triangle t;
            for (int k = 0; k < 3; ++k)
            {
                t.p[k] = positions[indices[i + k]];
                t.n[k] = normals[indices[i + k]];
            }
            out.push_back(t);
        }
        return out;
    }

    Mesh* mesh = nullptr;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<uint16_t> indices;
};

// Expected figures for one built-in name. A row whose two bounds have the same x has its bounds
// left unchecked.
struct ShapeCase
{
    const char* name;
    uint32_t vertexCount;
    uint32_t indexCount;
    Vector3f boundsMin;
    Vector3f boundsMax;
};

// The sphere's 17 rows make 16 bands: 14 full ones of 48 triangles and two polar ones of 24, so
// 720 triangles or 2160 indices, which equals 2 * 3 * 24 * 15. The pyramid's 16 vertices are three
// for each of four sides plus four for the base.
const ShapeCase kShapes[] = {
    {"Cube.fbx", 24, 36, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"Quad.fbx", 4, 6, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
    {"Plane.fbx", 121, 600, {-5, 0, -5}, {5, 0, 5}},
    {"New-Plane.fbx", 121, 600, {-5, 0, -5}, {5, 0, 5}},
    // 17 rows of 25 (seam doubled); the pole rows give one triangle per segment.
    {"Sphere.fbx", 425, 2 * 3 * 24 * 15, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"New-Sphere.fbx", 425, 2 * 3 * 24 * 15, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    // The side (2 rows of 25) and two caps (a centre and 25 rim vertices each).
    {"Cylinder.fbx", 102, 6 * 24 + 2 * 3 * 24, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {"New-Cylinder.fbx", 102, 6 * 24 + 2 * 3 * 24, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    // Two hemispheres of 9 rows; 17 bands of which the two at the poles are single triangles.
    {"Capsule.fbx", 450, 6 * 24 * 15 + 2 * 3 * 24, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {"New-Capsule.fbx", 450, 6 * 24 * 15 + 2 * 3 * 24, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {"pyramid.fbx", 16, 18, {-1, -1, 0}, {1, 1, 1}},
    {"icosahedron.fbx", 12, 60, {}, {}},
    {"icosphere.fbx", 162, 960, {}, {}},
};

TEST_F(BuiltinMeshTest, EveryNameMakesItsShapeThatPassesTheLoadCheck)
{
    // The names in the table are distinct, so equal counts together with the lookup below prove
    // that the two lists hold the same names.
    ASSERT_EQ(kBuiltinMeshNameCount, std::size(kShapes));
    for (const ShapeCase& shape : kShapes)
    {
        SCOPED_TRACE(shape.name);
        bool listed = false;
        for (size_t i = 0; i < kBuiltinMeshNameCount; ++i)
            listed = listed || std::string(kBuiltinMeshNames[i]) == shape.name;
        EXPECT_TRUE(listed);
        Build(shape.name);
        EXPECT_EQ(mesh->GetVertexCount(), shape.vertexCount);
        EXPECT_EQ(indices.size(), shape.indexCount);
        EXPECT_EQ(mesh->CheckLoadedData(), nullptr);
        ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
        const SubMesh& sub = mesh->GetSharedData().m_SubMeshes[0];
        EXPECT_EQ(sub.topology, kPrimitiveTriangles);
        EXPECT_EQ(sub.firstByte, 0u);
        EXPECT_EQ(sub.indexCount, shape.indexCount);
        EXPECT_EQ(sub.firstVertex, 0u);
        EXPECT_EQ(sub.vertexCount, shape.vertexCount);
        for (uint16_t index : indices)
            ASSERT_LT(index, shape.vertexCount);
        // x decides whether a row gives bounds because the flat shapes are flat in another axis:
        // the quad in z, the planes in y.
        if (shape.boundsMin.x != shape.boundsMax.x)
        {
            const AABB& bounds = mesh->GetBounds();
            const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(lo[k], shape.boundsMin[k], 1e-5f) << k;
                EXPECT_NEAR(hi[k], shape.boundsMax[k], 1e-5f) << k;
            }
            EXPECT_NEAR(sub.localAABB.GetMin().x, shape.boundsMin.x, 1e-5f);
        }
        DestroyObject(mesh);
        // Without this reset, TearDown would destroy the same mesh again after the last row.
        mesh = nullptr;
    }
}

TEST_F(BuiltinMeshTest, TrianglesWindClockwiseSeenFromTheirNormalsAndNormalsAreUnit)
{
    for (const ShapeCase& shape : kShapes)
    {
        SCOPED_TRACE(shape.name);
        Build(shape.name);
        for (const Vector3f& n : normals)
            ASSERT_NEAR(Magnitude(n), 1.0f, 1e-4f);
        for (const Triangle& t : Triangles())
        {
            // With corners (0,0,0), (0,1,0) and (1,0,0) the product is (0,0,-1). Seen from
            // negative z with x to the right and y up, that order is clockwise, so the product
            // points at the viewer.
            const Vector3f cross = Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
            // A zero product means a triangle without area, such as a pole band would give if it
            // kept both triangles per segment.
            ASSERT_GT(SqrMagnitude(cross), 0.0f);
            // The sum of the corner normals is enough because the sign alone matters, and it also
            // suits curved shapes whose corner normals differ.
            ASSERT_GT(Dot(cross, t.n[0] + t.n[1] + t.n[2]), 0.0f);
        }
        DestroyObject(mesh);
        mesh = nullptr;
    }
}

// Closed convex shapes: every face plane faces away from an inner point, so the triangles form a hull.
TEST_F(BuiltinMeshTest, ClosedShapesFaceOutward)
{
    // The quad and the planes are left out because they enclose nothing. The pyramid needs its own
    // inner point: its apex is the origin, so the origin lies on its side planes at distance 0.
    const std::pair<const char*, Vector3f> closed[] = {
        {"Cube.fbx", {0, 0, 0}},        {"Sphere.fbx", {0, 0, 0}},    {"Cylinder.fbx", {0, 0, 0}},
        {"Capsule.fbx", {0, 0, 0}},     {"pyramid.fbx", {0, 0, 0.75f}}, {"icosahedron.fbx", {0, 0, 0}},
        {"icosphere.fbx", {0, 0, 0}},
    };
    for (const auto& [name, inside] : closed)
    {
        SCOPED_TRACE(name);
        Build(name);
        for (const Triangle& t : Triangles())
        {
            const Vector3f normal = Normalize(Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
            // This is the signed distance from the inner point to the face plane, 0.5 for the
            // cube. The stored normals play no part, so a shape with both winding and normals
            // reversed fails here even though it passes the winding test.
            ASSERT_GT(Dot(normal, t.p[0] - inside), 0.0f);
        }
        DestroyObject(mesh);
        mesh = nullptr;
    }
}

// The point-light volumes: every face plane lies at distance 1 or more from the origin, and not much
// more (the volume stays tight).
TEST_F(BuiltinMeshTest, LightSpheresEncloseTheUnitSphere)
{
    for (const char* name : {"icosahedron.fbx", "icosphere.fbx"})
    {
        SCOPED_TRACE(name);
        Build(name);
        float nearest = 1e9f;
        for (const Triangle& t : Triangles())
        {
            const Vector3f normal = Normalize(Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
            // Distance from the origin to the face plane. Faces are measured, not vertices,
            // because the middle of a flat face lies nearer the origin than its corners do.
            nearest = std::fmin(nearest, Dot(normal, t.p[0]));
        }
        EXPECT_GE(nearest, 1.0f);
        EXPECT_LT(nearest, 1.001f);
        DestroyObject(mesh);
        mesh = nullptr;
    }
}

TEST_F(BuiltinMeshTest, PyramidHasItsApexAtTheOriginAndItsBaseAtZOne)
{
    Build("pyramid.fbx");
    int apexes = 0;
    for (const Vector3f& p : positions)
    {
        if (p.x == 0 && p.y == 0 && p.z == 0)
            ++apexes;
        else
        {
            // Exact comparison is intended: base corners must be exactly 1 or -1 in x and y, and
            // exactly 1 in z.
            EXPECT_EQ(p.z, 1.0f);
            EXPECT_EQ(std::fabs(p.x), 1.0f);
            EXPECT_EQ(std::fabs(p.y), 1.0f);
        }
    }
    EXPECT_EQ(apexes, 4); // one per side face, each with its own flat normal
}

TEST_F(BuiltinMeshTest, AnUnknownNameLeavesTheMeshAlone)
{
    Build("Cube.fbx");
    // The match is on the whole name, with case and extension, so neither "cube.fbx" nor "Cube"
    // finds the cube built above.
    for (const char* name : {"", "cube.fbx", "Cube", "Arial.ttf"})
    {
        EXPECT_FALSE(BuildBuiltinMesh(name, *mesh)) << name;
        EXPECT_EQ(mesh->GetVertexCount(), 24u);
    }
    EXPECT_FALSE(BuildBuiltinMesh(nullptr, *mesh));
}

// A built-in mesh survives the stream writer and reader the default resource file goes through.
TEST_F(BuiltinMeshTest, ABuiltinMeshRoundTripsThroughItsRecord)
{
    Build("icosphere.fbx");
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        mesh->TransferStreamWrite(writer);
        ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    Mesh* read = CreateObjectOfClass<Mesh>();
    {
        MemoryCacheReader cache(bytes);
        StreamedBinaryReader reader(0, kMemDefault);
        reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
        read->TransferStreamRead(reader);
        // Equality with the written size shows that the reader consumed exactly what the writer
        // produced, with no bytes left over.
        EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
    }
    EXPECT_EQ(read->CheckLoadedData(), nullptr);
    EXPECT_EQ(read->GetVertexCount(), 162u);
    std::vector<Vector3f> readPositions(162);
    ASSERT_TRUE(read->ExtractVertices(readPositions.data()));
    // Compared bit for bit, without a tolerance, since the record must not alter the floats.
    EXPECT_EQ(std::memcmp(readPositions.data(), positions.data(), 162 * sizeof(Vector3f)), 0);
    EXPECT_EQ(read->GetSharedData().GetIndexCount(), 960u);
    // The fixture knows nothing of this second mesh, so the test destroys it itself.
    DestroyObject(read);
}
} // namespace
