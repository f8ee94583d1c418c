// Combining meshes: vertices moved by their matrices, missing channels filled (white colours, aliased UV
// sets), mirrored inputs reversing their triangles, merged or separate sub-meshes, and the refusals that
// leave the destination unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshCombine.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"

using objects_test::LogCapture;

namespace
{
// Fixture for combining small hand-built meshes. A mesh put in m_Objects is destroyed after the
// test, so a test that creates one without MakeQuad or MakeDestination has to push it there
// itself.
class MeshCombine : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroyObject(o);
    }
    // A unit quad in the xy plane with normals (0, 0, 1), UV0 and optionally colours and UV1.
    Mesh* MakeQuad(bool colors, bool uv1, uint32_t vertexCount = 4)
    {
        // With more than four vertices the corners repeat, but the six indices below still use the
        // first four alone. A 40000-vertex quad is thus large in vertex count while its index list
        // stays tiny.
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        m_Objects.push_back(mesh);
        // The base mask 0x0B covers position, normal and UV0 together; 0x04 adds the colour
        // channel and 0x10 adds UV1. It has to agree with the channels written in the loop.
        const uint32_t mask = 0x0B | (colors ? 0x04u : 0u) | (uv1 ? 0x10u : 0u);
        mesh->ResizeVertices(vertexCount, mask);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const float p[3] = {corners[v % 4][0], corners[v % 4][1], 0.0f};
            const float n[3] = {0, 0, 1};
            // The u coordinate runs 0, 0.25, 0.5, 0.75 over the corners, so a test can tell from a
            // value which vertex it came from.
            const float uv[2] = {0.25f * (float)(v % 4), 0.5f};
            std::memcpy(mesh->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, p,
                        sizeof(p));
            std::memcpy(mesh->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, v).data, n,
                        sizeof(n));
            std::memcpy(mesh->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 2, v).data, uv,
                        sizeof(uv));
            if (colors)
            {
                // None of these bytes is 255, so copied colours can't be mistaken for the white
                // fill.
                const uint8_t c[4] = {10, 20, 30, 40};
                std::memcpy(mesh->GetChannelBegin(kShaderChannelColor, kChannelFormatColor, 4, v).data, c, 4);
            }
            if (uv1)
            {
                // 9 lies outside the range of UV0, which separates a mesh's own UV1 from one
                // filled in from UV0.
                const float second[2] = {9, 9};
                std::memcpy(mesh->GetChannelBegin(kShaderChannelTexCoord1, kChannelFormatFloat, 2, v).data,
                            second, sizeof(second));
            }
        }
        SharedMeshData& data = mesh->GetWritableSharedData();
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        data.m_IndexBuffer.clear();
        // The index buffer holds raw bytes, so the six 16-bit indices go in as 12 bytes in the
        // machine's own byte order.
        for (size_t b = 0; b < sizeof(indices); ++b)
            data.m_IndexBuffer.push_back(reinterpret_cast<const uint8_t*>(indices)[b]);
        data.m_SubMeshes[0] = SubMesh{};
        data.m_SubMeshes[0].indexCount = 6;
        // Called once the index bytes and the count are in place, since the vertex range of a
        // sub-mesh follows from the indices it uses.
        mesh->RecalculateSubMeshVertexRange(0);
        // The channels were filled through raw pointers, so the mesh is told here which of them
        // changed.
        mesh->SetChannelsDirty(mask, true);
        return mesh;
    }
    // An empty mesh with a name, which lets a test check that combining replaces the geometry and
    // keeps the name.
    Mesh* MakeDestination()
    {
        Mesh* mesh = CreateObjectOfClass<Mesh>();
        mesh->SetName("Combined");
        m_Objects.push_back(mesh);
        return mesh;
    }
    // Returns a copy, so the result doesn't depend on the mesh's buffer staying as it is. The
    // values count from the start of the whole mesh: the second of two quads reads 4, 5, 6 and so
    // on, not 0, 1, 2.
    static std::vector<uint16_t> Indices(const Mesh& mesh, uint32_t subMesh)
    {
        const SubMesh& sub = mesh.GetSharedData().m_SubMeshes[subMesh];
        const uint16_t* first = mesh.GetSubMeshIndexPointer(subMesh);
        return std::vector<uint16_t>(first, first + sub.indexCount);
    }
    // Get takes row, then column, so the x translation sits in the last column. Scale(-1, 1, 1, 5)
    // maps x to 5 - x, a mirror image, because an odd number of negative factors turns the winding
    // round.
    static Matrix4x4f Scale(float x, float y, float z, float tx = 0.0f)
    {
        Matrix4x4f m(Matrix4x4f::kIdentity);
        m.Get(0, 0) = x;
        m.Get(1, 1) = y;
        m.Get(2, 2) = z;
        m.Get(0, 3) = tx;
        return m;
    }
    std::vector<Object*> m_Objects;
};

TEST_F(MeshCombine, MergedInputsKeepTheirVerticesAndMirroredOnesReverseTheirTriangles)
{
    // Each input has a channel the other lacks: colours here, UV1 in the next. Both kinds of
    // filling are then exercised by one call.
    Mesh* colored = MakeQuad(true, false);
    Mesh* plain = MakeQuad(false, true);
    Mesh* destination = MakeDestination();
    // Both passes write to the same destination, so the second also shows that old contents are
    // replaced: the count stays 8 and doesn't grow to 16.
    for (bool useMatrices : {true, false})
    {
        CombineMeshes({{colored, 0, Scale(1, 1, 1)}, {plain, 0, Scale(-1, 1, 1, 5.0f)}}, *destination, true,
                      useMatrices);
        ASSERT_EQ(destination->GetVertexCount(), 8u);
        EXPECT_STREQ(destination->GetName(), "Combined");
        ASSERT_EQ(destination->GetSubMeshCount(), 1u);
        // The second quad's indices move up by 4 to 4, 5, 6, 4, 6, 7 and are then read backwards.
        // The same list is expected without matrices: the mirrored matrix still reverses the
        // triangles although the positions stay put.
        EXPECT_EQ(Indices(*destination, 0), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 7, 6, 4, 6, 5, 4}))
            << "use matrices " << useMatrices;
        std::vector<Vector3f> positions(8);
        ASSERT_TRUE(destination->ExtractVertices(positions.data()));
        // Vertex 5 is corner 1 of the second quad, at x = 1. The matrix gives -1 * 1 + 5 = 4.
        EXPECT_FLOAT_EQ(positions[5].x, useMatrices ? 4.0f : 1.0f);
        // Colours of the first input, white for the second.
        std::vector<uint8_t> colors(32);
        ASSERT_TRUE(destination->ExtractColors32(colors.data()));
        EXPECT_EQ(colors[0], 10);
        // At four bytes per vertex, byte 16 is the first of vertex 4, where the second input
        // starts, and byte 19 is its alpha.
        EXPECT_EQ(colors[16], 255);
        EXPECT_EQ(colors[19], 255);
        // UV1 of the first input is its UV0; the second keeps its own.
        std::vector<float> uv1(16);
        ASSERT_TRUE(destination->ExtractUVs(1, 2, uv1.data()));
        EXPECT_FLOAT_EQ(uv1[2], 0.25f);
        EXPECT_FLOAT_EQ(uv1[8], 9.0f);
    }
}

TEST_F(MeshCombine, SeparateSubMeshesAndNormalsStayUnitLength)
{
    Mesh* a = MakeQuad(false, false);
    Mesh* b = MakeQuad(false, false);
    Mesh* destination = MakeDestination();
    // The first matrix would stretch the normal (0, 0, 1) to length 2 if it weren't normalised
    // again; the second leaves z alone. Elements 2 and 14 below are the z of vertices 0 and 4.
    CombineMeshes({{a, 0, Scale(2, 2, 2)}, {b, 0, Scale(2, 1, 1)}}, *destination, false, true);
    ASSERT_EQ(destination->GetSubMeshCount(), 2u);
    EXPECT_EQ(Indices(*destination, 1), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    std::vector<float> normals(24);
    ASSERT_TRUE(destination->ExtractChannelFloats(kShaderChannelNormal, 3, normals.data()));
    EXPECT_FLOAT_EQ(normals[2], 1.0f);
    EXPECT_FLOAT_EQ(normals[14], 1.0f);
}

TEST_F(MeshCombine, RefusalsLeaveTheDestinationUnchanged)
{
    Mesh* quad = MakeQuad(false, false);
    // The destination starts with four vertices of its own, so a refused call can be told from one
    // that cleared or refilled it.
    Mesh* destination = MakeQuad(false, false);
    destination->SetName("Target");
    {
        LogCapture log;
        // Here the destination is also the second input. Had the call gone through, the count
        // would be 8.
        CombineMeshes({{quad, 0, Scale(1, 1, 1)}, {destination, 0, Scale(1, 1, 1)}}, *destination, true,
                      true);
        EXPECT_EQ(log.Count("Cannot combine into a mesh that is also in the CombineInstances input: Target"),
                  1u);
        EXPECT_EQ(destination->GetVertexCount(), 4u);
    }
    {
        // More vertices than 16-bit indices reach.
        Mesh* big = MakeQuad(false, false, 40000);
        // Each mesh alone fits 16-bit indices, but together they have 80000 vertices, more than
        // the 65536 such indices can address.
        Mesh* big2 = MakeQuad(false, false, 40000);
        LogCapture log;
        CombineMeshes({{big, 0, Scale(1, 1, 1)}, {big2, 0, Scale(1, 1, 1)}}, *destination, true, true);
        EXPECT_EQ(log.Count("Cannot combine meshes into Target"), 1u);
        EXPECT_EQ(destination->GetVertexCount(), 4u);
    }
    {
        LogCapture log;
        // Unlike the cases above, bad inputs don't refuse the call. Each is reported and skipped,
        // and the combine carries on with what remains, which here is nothing.
        CombineMeshes({{nullptr, 0, Scale(1, 1, 1)}, {quad, 3, Scale(1, 1, 1)}}, *destination, true, true);
        EXPECT_EQ(log.Count("Combine mesh instance 0 is null."), 1u);
        EXPECT_EQ(log.Count("Submesh index 3 is invalid for mesh"), 1u);
        // With no valid input the destination ends empty.
        EXPECT_EQ(destination->GetVertexCount(), 0u);
    }
    // Has to come last, since the blocks above need a destination that can still be written to.
    destination->m_IsReadable = false;
    LogCapture log;
    CombineMeshes({{quad, 0, Scale(1, 1, 1)}}, *destination, true, true);
    EXPECT_EQ(log.Count("Cannot combine into mesh that does not allow access: Target"), 1u);
}

TEST_F(MeshCombine, SkinsFollowTheirVerticesWithBoneIndicesPastTheEarlierBindPoses)
{
    // First input: two bind poses with their hashes, every vertex on bone 1. Second: no skin. Third: one
    // bind pose without hashes, every vertex on bone 0.
    auto skin = [](Mesh* mesh, size_t poses, int32_t bone, std::vector<uint32_t> hashes, uint32_t root)
    {
        SharedMeshData& data = mesh->GetWritableSharedData();
        BoneInfluence influence;
        influence.weight[0] = 1.0f;
        influence.boneIndex[0] = bone;
        data.m_Skin.resize_initialized(mesh->GetVertexCount(), influence);
        for (size_t p = 0; p < poses; ++p)
        {
            Matrix4x4f pose(Matrix4x4f::kIdentity);
            // The translation is built from the instance ID and the pose number, so a pose can be
            // traced back to its mesh and slot.
            pose.Get(0, 3) = static_cast<float>(10 * mesh->GetInstanceID() + p);
            data.m_BindPose.push_back(pose);
        }
        for (uint32_t h : hashes)
            mesh->m_BoneNameHashes.push_back(h);
        mesh->m_RootBoneNameHash = root;
    };
    Mesh* first = MakeQuad(false, false);
    skin(first, 2, 1, {11, 12}, 77);
    Mesh* plain = MakeQuad(false, false);
    Mesh* third = MakeQuad(false, false);
    skin(third, 1, 0, {}, 88);
    Mesh* destination = MakeDestination();
    CombineMeshes({{first, 0, Scale(1, 1, 1)}, {plain, 0, Scale(1, 1, 1)}, {third, 0, Scale(1, 1, 1)}},
                  *destination, true, false);
    const SharedMeshData& out = destination->GetSharedData();
    // Three quads of four vertices: the unskinned one gets entries too, which keeps the skin array
    // in step with the vertices.
    ASSERT_EQ(out.m_Skin.size(), 12u);
    EXPECT_EQ(out.m_Skin[0].boneIndex[0], 1);
    EXPECT_FLOAT_EQ(out.m_Skin[0].weight[0], 1.0f);
    EXPECT_FLOAT_EQ(out.m_Skin[4].weight[0], 0.0f); // the unskinned input
    // Vertex 8 is the first of the third input. Its bone 0 becomes 0 + 2; left at 0 it would
    // follow a bone of the first input.
    EXPECT_EQ(out.m_Skin[8].boneIndex[0], 2);        // past the first input's two bind poses
    ASSERT_EQ(out.m_BindPose.size(), 3u);
    EXPECT_FLOAT_EQ(out.m_BindPose[1].Get(0, 3), first->GetSharedData().m_BindPose[1].Get(0, 3));
    EXPECT_FLOAT_EQ(out.m_BindPose[2].Get(0, 3), third->GetSharedData().m_BindPose[0].Get(0, 3));
    // The third input has no hashes, so its one bind pose gets a 0 and the list stays as long as
    // the bind poses.
    EXPECT_EQ(std::vector<uint32_t>(destination->m_BoneNameHashes.begin(), destination->m_BoneNameHashes.end()),
              (std::vector<uint32_t>{11, 12, 0}));
    // Both skinned inputs have a root hash; the first one's 77 is kept over the third's 88.
    EXPECT_EQ(destination->m_RootBoneNameHash, 77u);
}
} // namespace

// Not merging, every valid input makes one sub-mesh in input order and a skipped input (null, unreadable,
// without vertices) leaves none behind; a set of a later input wider than the earlier sets widens every
// set after it, and components an input lacks come out 0.
TEST_F(MeshCombine, SkippedInputsLeaveNoSubMeshAndUVSetsNeverNarrow)
{
    Mesh* a = MakeQuad(false, false);
    Mesh* locked = MakeQuad(false, false);
    locked->SetName("Locked");
    // Otherwise a complete quad, so this flag is the one reason for it to be skipped.
    locked->m_IsReadable = false;
    Mesh* empty = CreateObjectOfClass<Mesh>();
    m_Objects.push_back(empty);
    Mesh* b = MakeQuad(false, true);
    // c carries a three-component UV0: the destination's UV0, and so its UV1, get three components.
    Mesh* c = CreateObjectOfClass<Mesh>();
    m_Objects.push_back(c);
    c->ResizeVertices(4, 0x0B);
    // The format is widened before the vertex data is written, because the loop below asks for UV0
    // as three floats.
    c->SetChannelFormat(kShaderChannelTexCoord0, kChannelFormatFloat, 3);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (uint32_t v = 0; v < 4; ++v)
    {
        const float p[3] = {corners[v][0], corners[v][1], 0.0f};
        const float n[3] = {0, 0, 1};
        const float uv[3] = {1, 2, 3};
        std::memcpy(c->GetChannelBegin(kShaderChannelVertex, kChannelFormatFloat, 3, v).data, p, sizeof(p));
        std::memcpy(c->GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, v).data, n, sizeof(n));
        std::memcpy(c->GetChannelBegin(kShaderChannelTexCoord0, kChannelFormatFloat, 3, v).data, uv,
                    sizeof(uv));
    }
    {
        SharedMeshData& data = c->GetWritableSharedData();
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        data.m_IndexBuffer.assign(reinterpret_cast<const uint8_t*>(indices),
                                  reinterpret_cast<const uint8_t*>(indices) + sizeof(indices));
        data.m_SubMeshes[0] = SubMesh{};
        data.m_SubMeshes[0].indexCount = 6;
        c->RecalculateSubMeshVertexRange(0);
        c->SetChannelsDirty(0x0B, true);
    }
    Mesh* destination = MakeDestination();
    LogCapture log;
    // The widest UV0 comes last, after two-component inputs have been met, so the final width
    // can't be taken from the first input alone.
    CombineMeshes({{a, 0, Scale(1, 1, 1)},
                   {nullptr, 0, Scale(1, 1, 1)},
                   {locked, 0, Scale(1, 1, 1)},
                   {empty, 0, Scale(1, 1, 1)},
                   {b, 0, Scale(1, 1, 1)},
                   {c, 0, Scale(1, 1, 1)}},
                  *destination, false, true);
    EXPECT_EQ(log.Count("Combine mesh instance 1 is null."), 1u);
    EXPECT_EQ(log.Count("Cannot combine mesh that does not allow access: Locked"), 1u);
    ASSERT_EQ(destination->GetVertexCount(), 12u);
    ASSERT_EQ(destination->GetSubMeshCount(), 3u);
    EXPECT_EQ(Indices(*destination, 0), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // b is the fifth entry but the second valid one, so it starts at vertex 4: skipped inputs take
    // up no vertex range either.
    EXPECT_EQ(Indices(*destination, 1), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(Indices(*destination, 2), (std::vector<uint16_t>{8, 9, 10, 8, 10, 11}));
    const VertexData& vertices = destination->GetSharedData().vertexData;
    EXPECT_EQ(vertices.GetChannel(kShaderChannelTexCoord0).dimension, 3);
    // b, the one input with a UV1, stores two components. The third comes from the rule that a set
    // is at least as wide as the one before it.
    EXPECT_EQ(vertices.GetChannel(kShaderChannelTexCoord1).dimension, 3);
    std::vector<float> uv1(36);
    ASSERT_TRUE(destination->ExtractChannelFloats(kShaderChannelTexCoord1, 3, uv1.data()));
    // Three floats per vertex: index 4 * 3 is the first vertex of b, 8 * 3 the first of c, and 1 *
    // 3 the second of a.
    EXPECT_FLOAT_EQ(uv1[4 * 3 + 0], 9.0f); // b's own second set, its third component 0
    EXPECT_FLOAT_EQ(uv1[4 * 3 + 2], 0.0f);
    EXPECT_FLOAT_EQ(uv1[8 * 3 + 2], 3.0f);  // c has no second set: its first stands in
    EXPECT_FLOAT_EQ(uv1[1 * 3 + 0], 0.25f); // a's first set stands in, third component 0
    EXPECT_FLOAT_EQ(uv1[1 * 3 + 2], 0.0f);
}
