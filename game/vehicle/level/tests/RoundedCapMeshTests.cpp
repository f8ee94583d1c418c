// The rounded cap mesh on the game's test engine, its meshes recording what they are given: the
// default band's counts and corner points, the triangles of the smallest band, the rebuild that
// returns at once when nothing changed, and an even segment count raised to odd and stored.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/rendering/Mesh.h"
#include "game/core/tests/GameTestNative.h"
#include "game/vehicle/level/RoundedCapMesh.h"

namespace cap_tests
{
using namespace TorvoEngine;
using TorvoEngine::icall::Id;

// What one mesh was last given, filled by the replaced engine bodies below. The two counts hold
// the latest upload, while the clears add up over a test, which is how a rebuild is told from an
// early return.
struct MeshRecord
{
    int32_t vertexCount = 0, indexCount = 0, clears = 0;
};
// Keyed by the mesh's address. Looking a mesh up adds a zeroed record, so one that was given
// nothing reads as 0.
std::map<Mesh*, MeshRecord> g_meshes;

class RoundedCap : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gametest::RegisterTestBodies();
        gametest::ReplaceBody<Id::Mesh_get_canAccess>([](Mesh*) -> bool { return true; });
        gametest::ReplaceBody<Id::Mesh_Clear>(
            [](Mesh* m, bool)
            {
                ++g_meshes[m].clears;
                // The index count is left alone here, so it speaks for a rebuild only once the
                // triangles have been set again.
                g_meshes[m].vertexCount = 0;
            });
        gametest::ReplaceBody<Id::Mesh_get_vertexCount>([](Mesh* m) -> int32_t { return g_meshes[m].vertexCount; });
        gametest::ReplaceBody<Id::Mesh_SetArrayForChannelImpl>(
            [](Mesh* m, int32_t channel, int32_t, int32_t, rt::ArrayBase*, int32_t count)
            {
                // Arrays sent on other channels must not replace the count taken from channel 0.
                if (channel == 0)
                    g_meshes[m].vertexCount = count;
            });
        gametest::ReplaceBody<Id::Mesh_SetTrianglesImpl>([](Mesh* m, int32_t, rt::ArrayBase*, int32_t count, bool)
                                                         { g_meshes[m].indexCount = count; });
        gametest::ReplaceBody<Id::Mesh_RecalculateBounds>([](Mesh*) {});
        gametest::ReplaceBody<Id::Mesh_RecalculateNormals>([](Mesh*) {});
        gametest::ReplaceBody<Id::Mesh_Optimize>([](Mesh*) {});
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        // The replaced bodies stay for the whole suite but the records may not: a later mesh could
        // get an address used before and inherit its counts.
        g_meshes.clear();
    }
    static RoundedCapMesh* Make()
    {
        auto* cap = gametest::Create<RoundedCapMesh>();
        cap->Ctor();
        cap->m_mesh = rt::New<Mesh>();
        return cap;
    }
};

// Two rows of 101 points make 202 vertices, and the 100 quads between them take 6 indices each,
// 600 in all. The second row starts at index 101, so its middle is 101 + 50 = 151. The arc has
// radius 1 about (0, 1.4142): its top is at 2.4142, and at its ends the radius is perpendicular to
// the line from the origin.
TEST_F(RoundedCap, TheDefaultBandHas101PointsPerRowOnTheChordAndTheTangentCircle)
{
    RoundedCapMesh* cap = Make();
    cap->Refresh();
    EXPECT_EQ(cap->m_segments, 101);
    EXPECT_EQ(cap->m_vertices->Length(), 202);
    EXPECT_EQ(cap->m_triangles->Length(), 600);
    EXPECT_EQ(g_meshes[cap->m_mesh].vertexCount, 202);
    EXPECT_EQ(g_meshes[cap->m_mesh].indexCount, 600);
    struct Point
    {
        const char* name;
        int32_t index;
        float x, y;
    } points[] = {{"chord start", 0, -1.0f, 1.0f},
                  {"chord middle", 50, 0.0f, 1.0f},
                  {"chord end", 100, 1.0f, 1.0f},
                  {"arc start", 101, -0.70710677f, 0.70710677f},
                  {"arc top", 151, 0.0f, 2.4142135f},
                  {"arc end", 201, 0.70710677f, 0.70710677f}};
    for (const Point& p : points)
    {
        EXPECT_NEAR((*cap->m_vertices)[p.index].x, p.x, 1e-5f) << p.name;
        EXPECT_NEAR((*cap->m_vertices)[p.index].y, p.y, 1e-5f) << p.name;
        EXPECT_EQ((*cap->m_uvs)[p.index].x, (*cap->m_vertices)[p.index].x) << p.name;
    }
    EXPECT_NEAR(cap->m_arcCentre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(cap->m_arcCentre.y, 1.4142135f, 1e-5f);
}

TEST_F(RoundedCap, TheSmallestBandsTrianglesMirrorAtTheMiddle)
{
    auto* triangles = rt::NewArray<int32_t>(12);
    RoundedCapMesh::FillTriangles(triangles, 3);
    // Row one is points 0 to 2, row two 3 to 5. The left quad is split along 3-1 and the right one
    // along 1-5, so both diagonals meet at the middle point 1.
    const int32_t expected[12] = {0, 3, 1, 1, 5, 2, 3, 4, 1, 4, 5, 1};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ((*triangles)[i], expected[i]) << i;
}

TEST_F(RoundedCap, AnUnchangedBandIsNotRebuiltAndAnEvenCountBecomesOdd)
{
    RoundedCapMesh* cap = Make();
    cap->m_segments = 10;
    cap->Refresh();
    EXPECT_EQ(cap->m_segments, 11) << "raised and stored";
    EXPECT_EQ(g_meshes[cap->m_mesh].clears, 1);
    // The first call changed the field from 10 to 11, and that change of its own must not count as
    // a new input here.
    cap->Refresh();
    EXPECT_EQ(g_meshes[cap->m_mesh].clears, 1) << "nothing changed";
    cap->m_chordDistance = 1.5f;
    cap->Refresh();
    EXPECT_EQ(g_meshes[cap->m_mesh].clears, 2);
    // The chord's height follows the distance, which shows that the second clear came with new
    // points.
    EXPECT_NEAR((*cap->m_vertices)[0].y, 1.5f, 1e-5f);
}
} // namespace cap_tests
