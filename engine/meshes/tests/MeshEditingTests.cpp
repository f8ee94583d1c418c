// Editing a mesh from packed arrays: each case is one call on a prepared mesh, the result, the message it
// logs (with or without the mesh as context) and what the mesh holds afterwards. A refused call changes
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/Logging.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshEditing.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{
// Coordinates repeat with periods 7, 5 and 3, so neighbouring vertices differ and the values stay
// small at large counts: vertex 8 becomes (8 % 7, 2 * (8 % 5), -(8 % 3)) = (1, 6, -2). A count of
// 0 gives an empty vector.
std::vector<float> Positions(uint32_t count)
{
    std::vector<float> xyz(3u * count);
    for (uint32_t v = 0; v < count; ++v)
    {
        xyz[3 * v] = float(v % 7);
        xyz[3 * v + 1] = float(v % 5) * 2.0f;
        xyz[3 * v + 2] = -float(v % 3);
    }
    return xyz;
}

// The result of the read is dropped, so a missing sub-mesh shows up here as an empty list. It also
// logs an error, so a row that uses this inside its call must name an existing sub-mesh or the
// entry counts against the row.
std::vector<uint32_t> Indices(const Mesh& mesh, uint32_t subMesh)
{
    std::vector<uint32_t> out;
    CollectMeshIndices(mesh, out, subMesh);
    return out;
}

// One row of the table. The test runs prepare, then call, then check on the same mesh, and counts
// only what is logged during call. The lambdas capture nothing, so rows share no state and can be
// run in any order.
struct EditCase
{
    const char* name;
    uint32_t vertices;                           // the prepared mesh's vertex count
    std::function<void(Mesh&)> prepare;          // further set-up before the call (may be empty)
    // Some rows do more than forward the edit's result: edits whose result is not looked at return
    // a fixed true, and reading rows hold expectations of their own.
    std::function<bool(Mesh&)> call;             // the edit under test
    // Compared with what call returns, which is not always the edit's own result. The row for
    // texture-coordinate set 4 negates it, so true there means that the edit returned false.
    bool accepted;
    // Matched as a substring of the entry, so a row may give just the telling part, as "Mesh.uv2
    // is out of bounds." does. Null demands that no error at all is logged, apart from the address
    // notice.
    const char* message;                         // logged text, or null for none
    // Read only when message is set. False expects instance ID 0 on the entry, so it is a demand
    // of its own and not a skipped check.
    bool meshContext;                            // the message names the mesh
    std::function<void(const Mesh&)> check;      // what the mesh holds afterwards
};

// Sub-mesh 0 cycles through 0, 1, 2, 3 and sub-mesh 1 through 3, 2, 1, 0, so their contents can be
// told apart after a move; nine indices in the second read 3, 2, 1, 0, 3, 2, 1, 0, 3. The mesh
// needs at least four vertices and both counts must be multiples of 3. A failed ASSERT leaves just
// this helper, not the test that called it.
void TwoSubMeshes(Mesh& mesh, uint32_t first, uint32_t second)
{
    // The count has to grow first, because setting indices on a sub-mesh past the count is
    // refused.
    SetMeshSubMeshCount(mesh, 2, false);
    std::vector<uint32_t> a(first), b(second);
    for (uint32_t i = 0; i < first; ++i)
        a[i] = i % 4;
    for (uint32_t i = 0; i < second; ++i)
        b[i] = 3 - i % 4;
    // Indices are stored in two bytes each, one sub-mesh after the other: with first = 6, sub-mesh
    // 1 starts at byte 12.
    ASSERT_TRUE(SetMeshIndices(mesh, a.data(), first, 0, kPrimitiveTriangles, true));
    ASSERT_TRUE(SetMeshIndices(mesh, b.data(), second, 1, kPrimitiveTriangles, true));
}

// Compared whole with each entry's message, so a difference of one letter would let the notice
// through as an error of the edit.
const char* const kAddressSpaceNotice = "Using memoryadresses from more that 16GB of memory";
const char* const kTooLarge = "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.";
const char* const kTooSmall = "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                              "referenced by the triangles array.";

// The table is built on the first call and lives until the program ends, so the test can hold a
// reference to a row. A row's position is its test parameter: inserting one in the middle
// renumbers the tests after it.
const std::vector<EditCase>& Cases()
{
    static const std::vector<EditCase> cases = {
        {"65535 vertices are taken", 3, {},
         [](Mesh& m) { const auto p = Positions(65535); return SetMeshVertices(m, p.data(), 65535); }, true, nullptr,
         false, [](const Mesh& m) { EXPECT_EQ(65535u, m.GetVertexCount()); }},
        {"65536 vertices are too large", 3, {},
         [](Mesh& m) { const auto p = Positions(65536); return SetMeshVertices(m, p.data(), 65536); }, false,
         kTooLarge, true, [](const Mesh& m) { EXPECT_EQ(3u, m.GetVertexCount()); }},
        {"shrinking below a used index is too small", 4,
         [](Mesh& m)
         {
             // Three distinct indices, but the highest is 3, which needs four vertices. Cutting to
             // three vertices must therefore be refused although index 2 is unused: the highest
             // index counts, not how many are used.
             const uint32_t tri[3] = {0, 1, 3};
             SetMeshIndices(m, tri, 3, 0, kPrimitiveTriangles, true);
         },
         [](Mesh& m) { const auto p = Positions(3); return SetMeshVertices(m, p.data(), 3); }, false, kTooSmall,
         true, [](const Mesh& m) { EXPECT_EQ(4u, m.GetVertexCount()); }},
        {"normals one short are out of bounds, without context", 4,
         [](Mesh& m)
         {
             // Four normals of 0.5. The refused call brings 1.0, so the check can tell whether any
             // of it was written.
             const std::vector<float> n(12, 0.5f);
             SetMeshNormals(m, n.data(), 4);
         },
         [](Mesh& m) { const std::vector<float> n(9, 1.0f); return SetMeshNormals(m, n.data(), 3); }, false,
         "Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
         false,
         [](const Mesh& m)
         {
             // A failed ASSERT returns from this lambda, which keeps the reads below from running
             // on a missing channel.
             ASSERT_TRUE(m.GetSharedData().vertexData.HasChannel(kShaderChannelNormal));
             StridedPointer n = m.GetChannelBegin(kShaderChannelNormal, kChannelFormatFloat, 3, 3);
             ASSERT_NE(nullptr, n.data);
             float x;
             // Copying the bytes reads the x of vertex 0 without assuming anything about the
             // alignment or type behind the pointer.
             std::memcpy(&x, n.data, 4);
             EXPECT_EQ(0.5f, x) << "unchanged";
         }},
        {"an empty normal array removes the channel", 4,
         [](Mesh& m)
         {
             // The channel has to exist before the call, or the check for its absence would pass
             // without anything being removed.
             const std::vector<float> n(12, 0.5f);
             SetMeshNormals(m, n.data(), 4);
         },
         [](Mesh& m) { return SetMeshNormals(m, nullptr, 0); }, true, nullptr, false,
         [](const Mesh& m) { EXPECT_FALSE(m.GetSharedData().vertexData.HasChannel(kShaderChannelNormal)); }},
        {"uv2 of another count names uv2", 4, {},
         [](Mesh& m) { const std::vector<float> uv(4, 0.0f); return SetMeshUVs(m, 1, uv.data(), 2, 2); }, false,
         "Mesh.uv2 is out of bounds.", false,
         [](const Mesh& m) { EXPECT_FALSE(m.GetSharedData().vertexData.HasChannel(kShaderChannelTexCoord1)); }},
        {"a texture-coordinate set past 3 is ignored silently", 4, {},
         [](Mesh& m) { const std::vector<float> uv(8, 0.0f); return !SetMeshUVs(m, 4, uv.data(), 2, 4); }, true,
         nullptr, false, [](const Mesh&) {}},
        {"tangents are taken at the vertex count", 4, {},
         [](Mesh& m) { const std::vector<float> t(16, 1.0f); return SetMeshTangents(m, t.data(), 4); }, true, nullptr,
         false, [](const Mesh& m) { EXPECT_TRUE(m.GetSharedData().vertexData.HasChannel(kShaderChannelTangent)); }},
        {"seven triangle indices are not a multiple of 3", 4, {},
         [](Mesh& m)
         {
             // Each index lies within the four vertices, so the count alone, 7 = 2 * 3 + 1, is the
             // reason for the refusal.
             const uint32_t idx[7] = {0, 1, 2, 0, 2, 3, 1};
             return SetMeshIndices(m, idx, 7, 0, kPrimitiveTriangles, true);
         },
         false, "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", true,
         [](const Mesh& m) { EXPECT_TRUE(Indices(m, 0).empty()); }},
        {"null triangles with a count are refused and keep the sub-mesh", 4,
         [](Mesh& m)
         {
             // These indices are what the check reads back: the null array must be turned down
             // before the old contents are dropped.
             const uint32_t idx[3] = {0, 1, 2};
             SetMeshIndices(m, idx, 3, 0, kPrimitiveTriangles, true);
         },
         [](Mesh& m) { return SetMeshIndices(m, nullptr, 3, 0, kPrimitiveTriangles, true); }, false,
         "failed setting triangles. triangles is NULL", true,
         [](const Mesh& m) { EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), Indices(m, 0)); }},
        {"seven line indices are taken", 4, {},
         [](Mesh& m)
         {
             // The same seven values that are refused as triangles. Seven is not a multiple of 2
             // either, so line indices are taken without a check for whole pairs.
             const uint32_t idx[7] = {0, 1, 2, 0, 2, 3, 1};
             return SetMeshIndices(m, idx, 7, 0, kPrimitiveLines, true);
         },
         true, nullptr, false,
         [](const Mesh& m)
         {
             EXPECT_EQ(7u, Indices(m, 0).size());
             EXPECT_EQ(kPrimitiveLines, m.GetSharedData().m_SubMeshes[0].topology);
         }},
        {"an index past the vertices is refused with both counts", 4, {},
         [](Mesh& m)
         {
             // With four vertices the valid indices are 0 to 3, so 4 is the first one out of range
             // and tests the exact limit.
             const uint32_t idx[3] = {0, 1, 4};
             return SetMeshIndices(m, idx, 3, 0, kPrimitiveTriangles, true);
         },
         false,
         "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: 3, "
         "VertexCount: 4",
         true, [](const Mesh& m) { EXPECT_TRUE(Indices(m, 0).empty()); }},
        {"setting a sub-mesh past the count is out of bounds", 4, {},
         [](Mesh& m)
         {
             // The indices themselves are valid. A new mesh has one sub-mesh, so 1 is the first
             // sub-mesh number that does not exist, and the call must not create it.
             const uint32_t idx[3] = {0, 1, 2};
             return SetMeshIndices(m, idx, 3, 1, kPrimitiveTriangles, true);
         },
         false, "Failed setting triangles. Submesh index is out of bounds.", true,
         [](const Mesh& m) { EXPECT_EQ(1u, m.GetSubMeshCount()); }},
        {"growing sub-mesh 0 moves sub-mesh 1 and keeps its indices", 4, [](Mesh& m) { TwoSubMeshes(m, 6, 9); },
         [](Mesh& m)
         {
             // The starting layout, before the edit: six indices of two bytes put sub-mesh 1 at
             // byte 12. Without this the later offset of 24 would not prove a move.
             EXPECT_EQ(12u, m.GetSharedData().m_SubMeshes[1].firstByte);
             // Twelve indices take 24 bytes instead of 12, so the 18 bytes of sub-mesh 1 have to
             // shift up by 12 before the new data is in place.
             const uint32_t idx[12] = {0, 1, 2, 0, 2, 3, 3, 2, 1, 1, 0, 3};
             return SetMeshIndices(m, idx, 12, 0, kPrimitiveTriangles, true);
         },
         true, nullptr, false,
         [](const Mesh& m)
         {
             EXPECT_EQ(0u, m.GetSharedData().m_SubMeshes[0].firstByte);
             EXPECT_EQ(24u, m.GetSharedData().m_SubMeshes[1].firstByte);
             // Reading the old values through the new offset shows that the bytes moved along with
             // firstByte and were not overwritten by the longer sub-mesh 0.
             EXPECT_EQ((std::vector<uint32_t>{3, 2, 1, 0, 3, 2, 1, 0, 3}), Indices(m, 1));
             // 12 * 2 + 9 * 2 = 42: nothing is left between or after the two sub-meshes.
             EXPECT_EQ(42u, m.GetSharedData().m_IndexBuffer.size());
         }},
        {"shrinking sub-mesh 0 moves sub-mesh 1 down", 4, [](Mesh& m) { TwoSubMeshes(m, 6, 9); },
         [](Mesh& m)
         {
             // Three indices take 6 bytes where 12 were, so sub-mesh 1 must close the gap and
             // start at byte 6.
             const uint32_t idx[3] = {2, 1, 0};
             return SetMeshIndices(m, idx, 3, 0, kPrimitiveTriangles, true);
         },
         true, nullptr, false,
         [](const Mesh& m)
         {
             EXPECT_EQ(6u, m.GetSharedData().m_SubMeshes[1].firstByte);
             EXPECT_EQ((std::vector<uint32_t>{2, 1, 0}), Indices(m, 0));
             EXPECT_EQ((std::vector<uint32_t>{3, 2, 1, 0, 3, 2, 1, 0, 3}), Indices(m, 1));
         }},
        {"three sub-meshes cut to one drop the later indices", 4,
         [](Mesh& m)
         {
             // The prepared buffer holds 12 + 18 + 6 = 36 bytes over three sub-meshes; the cut to
             // one must leave the first 12.
             TwoSubMeshes(m, 6, 9);
             SetMeshSubMeshCount(m, 3, false);
             const uint32_t idx[3] = {1, 2, 3};
             SetMeshIndices(m, idx, 3, 2, kPrimitiveTriangles, true);
         },
         [](Mesh& m)
         {
             // The function's result is not looked at, so the fixed true below merely satisfies
             // the row; the check carries the test.
             SetMeshSubMeshCount(m, 1, true);
             return true;
         },
         true, nullptr, false,
         [](const Mesh& m)
         {
             EXPECT_EQ(1u, m.GetSubMeshCount());
             EXPECT_EQ(12u, m.GetSharedData().m_IndexBuffer.size());
         }},
        {"more sub-meshes are appended empty at the end of the indices", 4, [](Mesh& m) { TwoSubMeshes(m, 6, 3); },
         [](Mesh& m)
         {
             SetMeshSubMeshCount(m, 4, false);
             return true;
         },
         true, nullptr, false,
         [](const Mesh& m)
         {
             ASSERT_EQ(4u, m.GetSubMeshCount());
             for (uint32_t s = 2; s < 4; ++s)
             {
                 // The six and three indices already stored end at byte (6 + 3) * 2 = 18. Both new
                 // sub-meshes start there, since the first of them is empty and takes up no room.
                 EXPECT_EQ(18u, m.GetSharedData().m_SubMeshes[s].firstByte);
                 EXPECT_EQ(0u, m.GetSharedData().m_SubMeshes[s].indexCount);
                 EXPECT_EQ(kPrimitiveTriangles, m.GetSharedData().m_SubMeshes[s].topology);
             }
         }},
        {"a quad reads as two triangles and its indices as stored", 4,
         [](Mesh& m)
         {
             const uint32_t quad[4] = {0, 1, 2, 3};
             SetMeshIndices(m, quad, 4, 0, kPrimitiveQuads, true);
         },
         [](Mesh& m)
         {
             // The reads are made inside the call so that anything they log is counted; this row
             // expects no error. The quad 0, 1, 2, 3 is split along its 0-2 diagonal into (0, 1,
             // 2) and (0, 2, 3), while the stored list keeps its four entries.
             std::vector<uint32_t> triangles;
             EXPECT_TRUE(CollectMeshTriangles(m, triangles, 0));
             EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), triangles);
             EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3}), Indices(m, 0));
             return true;
         },
         true, nullptr, false, [](const Mesh&) {}},
        {"a strip reads as its triangles, odd ones turned", 4,
         [](Mesh& m)
         {
             const uint32_t strip[4] = {0, 1, 2, 3};
             SetMeshIndices(m, strip, 4, 0, kPrimitiveTriangleStrip, true);
         },
         [](Mesh& m)
         {
             std::vector<uint32_t> triangles;
             EXPECT_TRUE(CollectMeshTriangles(m, triangles, 0));
             // The strip's second triangle covers vertices 1, 2, 3. Its first two are swapped to
             // (2, 1, 3), because odd triangles of a strip run the other way round and would
             // otherwise face backwards.
             EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), triangles);
             return true;
         },
         true, nullptr, false, [](const Mesh&) {}},
        {"lines give no triangles", 4,
         [](Mesh& m)
         {
             const uint32_t lines[4] = {0, 1, 2, 3};
             SetMeshIndices(m, lines, 4, 0, kPrimitiveLines, true);
         },
         [](Mesh& m)
         {
             // Starts with a stray 9, so an empty vector afterwards proves that the output was
             // cleared even though the topology yields nothing.
             std::vector<uint32_t> triangles{9};
             CollectMeshTriangles(m, triangles, 0);
             return triangles.empty();
         },
         true, "Failed getting triangles. Submesh topology is lines or points.", true, [](const Mesh&) {}},
        {"triangles of a missing sub-mesh", 4, {},
         [](Mesh& m)
         {
             std::vector<uint32_t> triangles;
             return CollectMeshTriangles(m, triangles, 1);
         },
         false, "Failed getting triangles. Submesh index is out of bounds.", true, [](const Mesh&) {}},
        {"indices of a missing sub-mesh are empty", 4, {},
         [](Mesh& m)
         {
             // The stray 5 must be gone after a refused read too: callers never see old contents
             // next to a failure.
             std::vector<uint32_t> indices{5};
             const bool ok = CollectMeshIndices(m, indices, 3);
             EXPECT_TRUE(indices.empty());
             return ok;
         },
         false, "Failed getting indices. Submesh index is out of bounds.", true, [](const Mesh&) {}},
        {"bone weights of another count are out of bounds", 4, {},
         [](Mesh& m)
         {
             // Three influences for four vertices. Their values do not matter, since the count
             // alone decides.
             std::vector<BoneInfluence> weights(3);
             return SetMeshBoneWeights(m, weights.data(), 3);
         },
         false,
         "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array.",
         true, [](const Mesh& m) { EXPECT_TRUE(m.GetSharedData().m_Skin.empty()); }},
        {"bone weights at the vertex count become the skin", 4, {},
         [](Mesh& m)
         {
             std::vector<BoneInfluence> weights(4);
             return SetMeshBoneWeights(m, weights.data(), 4);
         },
         true, nullptr, false, [](const Mesh& m) { EXPECT_EQ(4u, m.GetSharedData().m_Skin.size()); }},
    };
    return cases;
}

// The parameter is an index into Cases(), not the row itself, so a failing test is reported by
// number; the row's name comes from the trace. Each case gets a new mesh.
class MeshEditing : public ::testing::TestWithParam<size_t>
{
protected:
    void SetUp() override { mesh = CreateObjectOfClass<Mesh>(); }
    // Runs also when an ASSERT ends the test body early, so the mesh is destroyed in that case as
    // well.
    void TearDown() override { DestroyObject(mesh); }
    Mesh* mesh = nullptr;
};
} // namespace

TEST_P(MeshEditing, EachCallGivesItsResultMessageAndMesh)
{
    const EditCase& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    // The vertices go in before prepare runs, because indices and per-vertex arrays are checked
    // against the vertex count.
    const auto positions = Positions(c.vertices);
    ASSERT_TRUE(SetMeshVertices(*mesh, positions.data(), c.vertices));
    if (c.prepare)
        c.prepare(*mesh);
    // Capturing starts after the set-up, so messages from prepare do not count towards the row.
    objects_test::LogCapture log;
    EXPECT_EQ(c.accepted, c.call(*mesh));
    // The memory manager reports when a block's address needs its pointer table's overflow set, which
    // depends on where the C library placed the process's live blocks, not on the edit.
    std::vector<objects_test::LogCapture::Entry> errors;
    // Keeps entries with the error bit set; warnings and plain messages cannot fail a row.
    for (const objects_test::LogCapture::Entry& entry : log.Entries())
        if ((entry.mode & kLogModeError) != 0 && entry.message != kAddressSpaceNotice)
            errors.push_back(entry);
    // The streamed text is evaluated only if the expectation fails, which means that errors has an
    // entry, so front() is valid there.
    if (c.message == nullptr)
        EXPECT_TRUE(errors.empty()) << errors.front().message;
    else
    {
        // Has to stop the test when the number is not one, because the next two lines read
        // front().
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors.front().message.find(c.message)) << errors.front().message;
        EXPECT_EQ(c.meshContext ? mesh->GetInstanceID() : 0, errors.front().instanceID);
    }
    // Runs after the entries were gathered, so reads made by the check cannot add to them.
    c.check(*mesh);
}

// Range leaves out its end, so the indices run from 0 to size - 1: one test per row.
INSTANTIATE_TEST_SUITE_P(Table, MeshEditing, ::testing::Range<size_t>(0, Cases().size()));

// The bounds follow the positions only when their number changes.
TEST(MeshEditingBounds, ReplacedPositionsOfTheSameCountKeepTheOldBounds)
{
    Mesh* mesh = CreateObjectOfClass<Mesh>();
    const float first[9] = {0, 0, 0, 1, 1, 1, 2, 0, 0};
    ASSERT_TRUE(SetMeshVertices(*mesh, first, 3));
    // A copy, not a reference, so it keeps the first bounds whatever happens to the mesh: x runs
    // from 0 to 2 and the centre is 1.
    const AABB before = mesh->GetBounds();
    const float moved[9] = {10, 0, 0, 11, 1, 1, 12, 0, 0};
    ASSERT_TRUE(SetMeshVertices(*mesh, moved, 3));
    // The positions now span x = 10 to 12, yet the centre is still 1. Whoever replaces positions
    // at the same count has to call RecalculateBounds to get 11.
    EXPECT_EQ(before.GetCenter().x, mesh->GetBounds().GetCenter().x);
    mesh->RecalculateBounds();
    EXPECT_EQ(11.0f, mesh->GetBounds().GetCenter().x);
    // The fourth vertex at x = 20 stretches the span to 10..20, centre 15. Bounds left as they
    // were would still give 11.
    const float four[12] = {10, 0, 0, 11, 1, 1, 12, 0, 0, 20, 0, 0};
    ASSERT_TRUE(SetMeshVertices(*mesh, four, 4));
    EXPECT_EQ(15.0f, mesh->GetBounds().GetCenter().x) << "a new count recomputes";
    DestroyObject(mesh);
}

// A transformed copy: positions as points, normals by the inverse transpose and tangents by the 3x3 part,
// both unit length with the tangent's w kept, the texture coordinates and indices as they were, and the
// bounds copied untransformed.
TEST(MeshEditingCopyTransformed, ChannelsFollowTheMatrixTheirOwnWay)
{
    Mesh* source = CreateObjectOfClass<Mesh>();
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // 1 / sqrt(2), so (s, s, 0) has unit length. Its equal x and y make an uneven scale visible as
    // a change of direction.
    const float s = 0.70710678f;
    const float normals[9] = {s, s, 0, 0, 0, 1, s, s, 0};
    // Four floats per tangent. The w values are -1, 1, -1, so a sign that is lost or overwritten
    // by a constant shows up.
    const float tangents[12] = {s, s, 0, -1, 1, 0, 0, 1, s, s, 0, -1};
    const float uvs[6] = {0, 0, 1, 0, 0, 1};
    ASSERT_TRUE(SetMeshVertices(*source, positions, 3));
    ASSERT_TRUE(SetMeshNormals(*source, normals, 3));
    ASSERT_TRUE(SetMeshTangents(*source, tangents, 3));
    ASSERT_TRUE(SetMeshUVs(*source, 0, uvs, 2, 3));
    const uint32_t indices[3] = {0, 1, 2};
    ASSERT_TRUE(SetMeshIndices(*source, indices, 3, 0, 0, true));
    Matrix4x4f scale, translate;
    scale.SetScale(Vector3f(2, 1, 1));
    translate.SetTranslate(Vector3f(5, 0, 0));
    Mesh* copy = CreateObjectOfClass<Mesh>();
    // The scale applies first: (1, 0, 0) becomes (2, 0, 0) and then (7, 0, 0). Multiplied the
    // other way round it would end at (12, 0, 0).
    copy->CopyTransformed(*source, translate * scale);

    // The matrix doubles x, so its inverse transpose halves it. Normals end near (0.447, 0.894, 0)
    // and tangents near (0.894, 0.447, 0); using one rule for both would swap these pairs.
    const float n = 1.0f / std::sqrt(1.25f); // (0.5, 1, 0) normalised is (n / 2, n); (2, 1, 0) is (n, n / 2)
    const struct
    {
        const char* what;
        int channel;
        int dimension;
        std::vector<float> expected;
    } cases[] = {
        {"positions", 0, 3, {5, 0, 0, 7, 0, 0, 5, 1, 0}},
        {"normals", 1, 3, {0.5f * n, n, 0, 0, 0, 1, 0.5f * n, n, 0}},
        {"tangents", 7, 4, {n, 0.5f * n, 0, -1, 1, 0, 0, 1, n, 0.5f * n, 0, -1}},
        {"uv0", 3, 2, {0, 0, 1, 0, 0, 1}},
    };
    // The arrays in the loop are sized for three vertices, so a wrong count must stop the test
    // before values are extracted into them.
    ASSERT_EQ(3u, copy->GetVertexCount());
    for (const auto& c : cases)
    {
        // Prefilled with -9, which no row expects, so a float that was not written is noticed.
        std::vector<float> values(c.expected.size(), -9.0f);
        ASSERT_TRUE(copy->ExtractChannelFloats(c.channel, static_cast<uint8_t>(c.dimension), values.data()))
            << c.what;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(c.expected[i], values[i], 1e-5f) << c.what << " [" << i << "]";
    }
    std::vector<uint32_t> copied;
    ASSERT_TRUE(CollectMeshIndices(*copy, copied, 0));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), copied);
    // The source's centre has x = 0.5. The moved positions span 5 to 7, so bounds that followed
    // the matrix would give 6.
    EXPECT_EQ(source->GetBounds().GetCenter().x, copy->GetBounds().GetCenter().x) << "bounds copied as they are";
    DestroyObject(copy);
    DestroyObject(source);
}
