// The UI geometry builder on the engine's mesh and vertex-stream bodies: quads, default channels, the
// vertex limit of a filled mesh, the stream round trip, and the pools its lists come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/ui/guisystem/core/VertexHelper.h"

namespace guisystem_vertex_tests
{
namespace TE = TorvoEngine;
using guisystem::PooledLists;
using guisystem::VertexHelper;

// Uv1, normal and tangent differ from what AddVertex fills in when they are not given, so a
// channel lost on the way shows up instead of matching a default.
TE::UIVertex Vertex(float x, float y)
{
    TE::UIVertex v{};
    v.position = TE::Vector3{x, y, 0.0f};
    v.color = TE::Color32{10, 20, 30, 40};
    v.uv0 = TE::Vector2{x / 10.0f, y / 10.0f};
    v.uv1 = TE::Vector2{1.0f, 2.0f};
    v.normal = TE::Vector3{0.0f, 1.0f, 0.0f};
    v.tangent = TE::Vector4{0.0f, 0.0f, 1.0f, 1.0f};
    return v;
}

// Corners run around the outline from (x, 0), so the triangles 0, 1, 2 and 2, 3, 0 share the
// diagonal between corners 0 and 2.
rt::Array<TE::UIVertex>* Quad(float x)
{
    auto* quad = rt::NewArray<TE::UIVertex>(4);
    (*quad)[0] = Vertex(x, 0);
    (*quad)[1] = Vertex(x, 1);
    (*quad)[2] = Vertex(x + 1, 1);
    (*quad)[3] = Vertex(x + 1, 0);
    return quad;
}

std::vector<int32_t> Indices(VertexHelper* vh)
{
    return std::vector<int32_t>(vh->indices->begin(), vh->indices->end());
}

class VertexHelperTest : public testing::Test
{
protected:
    void SetUp() override { m_vh = rt::NewObject<VertexHelper>(); }
    void TearDown() override
    {
        // A builder whose lists are gone is skipped, so a test may release m_vh itself.
        if (m_vh->positions != nullptr)
            m_vh->Release();
    }
    rt::Frame m_frame;
    VertexHelper* m_vh = nullptr;
};

TEST_F(VertexHelperTest, AQuadAddsTwoTrianglesAfterTheVerticesAlreadyHeld)
{
    m_vh->AddQuad(Quad(0));
    m_vh->AddQuad(Quad(2));
    // Only the indices go; the eight vertices stay. The third quad must therefore start at 8,
    // which shows that the offset comes from the vertex count and not from the index list.
    m_vh->indices->Clear();
    m_vh->AddQuad(Quad(4));
    EXPECT_EQ(m_vh->VertexCount(), 12);
    EXPECT_EQ(Indices(m_vh), (std::vector<int32_t>{8, 9, 10, 10, 11, 8}));
    TE::UIVertex read{};
    m_vh->ReadVertex(&read, 10);
    EXPECT_EQ(read.position.x, 5.0f);
    EXPECT_EQ(read.color.a, 40);
    EXPECT_EQ(read.uv1.y, 2.0f);
    // The array is read corner by corner, so two vertices go in before index 2 fails, and 12
    // becomes 14: a failed quad is not rolled back. With position 0, rfind matches only at the
    // start, so the raised text has to begin with the exception's name.
    EXPECT_EQ(bindtest::Raised([&] { m_vh->AddQuad(rt::NewArray<TE::UIVertex>(2)); }).rfind("IndexOutOfRange", 0), 0u);
    EXPECT_EQ(m_vh->VertexCount(), 14) << "the vertices before the missing one were added";
}

// The graphics' quad path grows each list once per quad: past a list's capacity, after vertices added one
// by one, it holds what four vertices with the defaults and two triangles hold; a cleared builder starts
// again at vertex 0 and reads nothing of what it held.
TEST_F(VertexHelperTest, AnAppendedQuadHoldsWhatItsVerticesAndTrianglesAddedOneByOneHold)
{
    VertexHelper* oneByOne = rt::NewObject<VertexHelper>();
    const TE::Vector3 xyz[4] = {{0, 0, 0}, {0, 2, 0}, {3, 2, 0}, {3, 0, 0}};
    const TE::Vector2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const TE::Color32 colour{200, 100, 50, 25};
    // Three loose vertices first, so the quads start at 3 and 7 and a missing offset would show.
    for (VertexHelper* vh : {m_vh, oneByOne})
        for (int i = 0; i < 3; ++i)
            vh->AddVertex(TE::Vector3{-1, float(i), 0}, colour, TE::Vector2{0.5f, 0.5f});
    for (int k = 0; k < 2; ++k)
    {
        m_vh->AppendQuad(xyz, colour, uv);
        // Read before the four vertices go in, as the triangles count from the quad's first
        // corner.
        const int32_t s = oneByOne->VertexCount();
        for (int i = 0; i < 4; ++i)
            oneByOne->AddVertex(xyz[i], colour, uv[i]);
        oneByOne->AddTriangle(s, s + 1, s + 2);
        oneByOne->AddTriangle(s + 2, s + 3, s);
    }
    ASSERT_EQ(m_vh->VertexCount(), 11);
    EXPECT_EQ(Indices(m_vh), (std::vector<int32_t>{3, 4, 5, 5, 6, 3, 7, 8, 9, 9, 10, 7}));
    EXPECT_EQ(Indices(m_vh), Indices(oneByOne));
    for (int32_t i = 0; i < 11; ++i)
    {
        TE::UIVertex a{}, b{};
        m_vh->ReadVertex(&a, i);
        oneByOne->ReadVertex(&b, i);
        // A byte comparison also covers uv1, normal and tangent, which neither path is given.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "vertex " << i;
    }
    m_vh->Clear();
    EXPECT_EQ(m_vh->VertexCount(), 0);
    EXPECT_EQ(m_vh->indices->get_Count(), 0);
    TE::UIVertex stale{};
    EXPECT_EQ(bindtest::Raised([&] { m_vh->ReadVertex(&stale, 0); }).rfind("ArgumentOutOfRange", 0), 0u);
    m_vh->AppendQuad(xyz, colour, uv);
    EXPECT_EQ(Indices(m_vh), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    oneByOne->Release();
}

// A quad writer's quads hold what AppendQuad's hold, vertex for vertex and index for index: after
// vertices already held, when its room runs out, around early commits (one using up its room exactly)
// with quads appended between, and every list's count stays within its array.
TEST_F(VertexHelperTest, AQuadWritersQuadsAreWhatAppendedQuadsHold)
{
    struct Case
    {
        const char* name;
        int held;                 // vertices added one by one first
        int room;                 // quads the writer is asked to make room for
        int quads;                // quads written
        std::vector<int> commits; // early commits after this many quads
        bool appendBetween;       // a quad appended after each early commit
    };
    // The first case asks for room for 4 quads and writes 3, so it must end with 12 vertices and
    // not 16. In the third, the last quad finds no room left after the commit. The fourth ends
    // with 2 + (5 + 2) * 4 = 30 vertices.
    const Case cases[] = {
        {"room for all, nothing held", 0, 4, 3, {}, false},
        {"vertices held before, the room runs out twice", 3, 1, 5, {}, false},
        {"an early commit that uses up the room exactly", 0, 2, 3, {2}, false},
        {"early commits midway with quads appended between", 2, 8, 5, {1, 3}, true},
    };
    const TE::Color32 colour{200, 100, 50, 25};
    // Each q gives its own x, 10 apart, and the corners of a quad all differ, so a swapped quad or
    // corner changes the comparison.
    auto quad = [](int q, TE::Vector3(&xyz)[4], TE::Vector2(&uv)[4])
    {
        const float x = static_cast<float>(q * 10);
        const TE::Vector3 p[4] = {{x, 0, 0}, {x, 2, 1}, {x + 3, 2, 0}, {x + 3, 0, 0}};
        const TE::Vector2 t[4] = {{x, 0.25f}, {x, 1}, {x + 1, 1}, {x + 1, 0.5f}};
        std::copy(p, p + 4, xyz);
        std::copy(t, t + 4, uv);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexHelper* written = rt::NewObject<VertexHelper>();
        VertexHelper* appended = rt::NewObject<VertexHelper>();
        for (VertexHelper* vh : {written, appended})
            for (int i = 0; i < c.held; ++i)
                vh->AddVertex(TE::Vector3{-1, float(i), 0}, TE::Color32{1, 2, 3, 4}, TE::Vector2{0.5f, 0.5f});
        // Lists no longer than they are (pooled lists keep the room of earlier use), so that the room
        // the writer makes is all there is.
        auto trim = [](auto* list) { list->set_Capacity(list->get_Count()); };
        trim(written->positions);
        trim(written->colors);
        trim(written->uv0s);
        trim(written->uv1s);
        trim(written->normals);
        trim(written->tangents);
        trim(written->indices);
        {
            // The writer lives in a scope of its own: cases without an early commit pass only
            // because its end puts the written quads into the lists, so the comparison has to wait
            // until after the brace.
            VertexHelper::QuadWriter writer(written, colour, c.room);
            TE::Vector3 xyz[4];
            TE::Vector2 uv[4];
            for (int q = 0; q < c.quads; ++q)
            {
                quad(q, xyz, uv);
                writer.Add(xyz, uv);
                appended->AppendQuad(xyz, colour, uv);
                // The writer's count includes quads not yet committed, and after a commit it takes
                // in quads appended meanwhile. In the last case it is 6 after the first quad and
                // 14 after the second, because one appended quad lies between.
                EXPECT_EQ(writer.VertexCount(), appended->VertexCount()) << "quad " << q;
                if (std::find(c.commits.begin(), c.commits.end(), q + 1) == c.commits.end())
                    continue;
                writer.Commit();
                if (!c.appendBetween)
                    continue;
                // Appended straight after the commit, when the writer has no quad pending. With
                // 100 added to q, x starts at 1000, clear of the writer's own quads.
                quad(100 + q, xyz, uv);
                written->AppendQuad(xyz, colour, uv);
                appended->AppendQuad(xyz, colour, uv);
            }
        }
        ASSERT_EQ(written->VertexCount(), appended->VertexCount());
        EXPECT_EQ(Indices(written), Indices(appended));
        for (int32_t i = 0; i < written->VertexCount(); ++i)
        {
            TE::UIVertex a{}, b{};
            written->ReadVertex(&a, i);
            appended->ReadVertex(&b, i);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "vertex " << i;
        }
        const std::pair<int32_t, int32_t> lists[] = {
            {written->positions->get_Count(), written->positions->get_Capacity()},
            {written->colors->get_Count(), written->colors->get_Capacity()},
            {written->uv0s->get_Count(), written->uv0s->get_Capacity()},
            {written->uv1s->get_Count(), written->uv1s->get_Capacity()},
            {written->normals->get_Count(), written->normals->get_Capacity()},
            {written->tangents->get_Count(), written->tangents->get_Capacity()},
            {written->indices->get_Count(), written->indices->get_Capacity()},
        };
        for (const auto& [count, capacity] : lists)
            EXPECT_LE(count, capacity);
        // The lists go back to the pool with the room they have grown and may be taken again by
        // the next case, which is why each case trims its own.
        written->Release();
        appended->Release();
    }
}

TEST_F(VertexHelperTest, AVertexWithoutItsLaterChannelsGetsTheDefaults)
{
    m_vh->AddVertex(TE::Vector3{1, 2, 3}, TE::Color32{1, 2, 3, 4}, TE::Vector2{0.5f, 0.25f});
    TE::UIVertex v{};
    m_vh->ReadVertex(&v, 0);
    EXPECT_EQ(v.uv1.x, 0.0f);
    EXPECT_EQ(v.uv1.y, 0.0f);
    EXPECT_EQ(v.normal.z, -1.0f);
    EXPECT_EQ(v.tangent.x, 1.0f);
    EXPECT_EQ(v.tangent.w, -1.0f);
    // The same record is changed and written back, then sent to index 1, one past the only vertex:
    // WriteVertex replaces and does not append.
    v.position.x = 9.0f;
    m_vh->WriteVertex(v, 0);
    EXPECT_EQ(m_vh->positions->get_Item(0).x, 9.0f);
    EXPECT_EQ(bindtest::Raised([&] { m_vh->WriteVertex(v, 1); }).rfind("ArgumentOutOfRange", 0), 0u);
}

TEST_F(VertexHelperTest, AFilledMeshHoldsAtMost64999Vertices)
{
    auto* mesh = rt::NewObject<TE::Mesh>();
    for (int32_t i = 0; i < VertexHelper::kMaxVertices; ++i)
        m_vh->AddVertex(TE::Vector3{static_cast<float>(i), 0, 0}, TE::Color32{}, TE::Vector2{});
    m_vh->FillMesh(mesh);
    EXPECT_EQ(mesh->get_vertexCount(), 64999);
    m_vh->AddVertex(TE::Vector3{}, TE::Color32{}, TE::Vector2{});
    // This mesh held 64999 vertices from the fill before, so a count of 0 afterwards shows that
    // FillMesh clears the mesh before it raises.
    EXPECT_EQ(bindtest::Raised([&] { m_vh->FillMesh(mesh); }).rfind("ArgumentException", 0), 0u);
    EXPECT_EQ(mesh->get_vertexCount(), 0) << "the mesh stays cleared";
    TE::Object::DestroyImmediate(mesh);
}

TEST_F(VertexHelperTest, AMeshReadBackReproducesItsChannelsAndTriangles)
{
    m_vh->AddQuad(Quad(0));
    auto* mesh = rt::NewObject<TE::Mesh>();
    m_vh->FillMesh(mesh);
    auto* copy = rt::NewObject<VertexHelper>(mesh);
    auto* again = rt::NewObject<TE::Mesh>();
    copy->FillMesh(again);
    EXPECT_EQ(copy->VertexCount(), 4);
    EXPECT_EQ(Indices(copy), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    for (int32_t i = 0; i < 4; ++i)
    {
        TE::UIVertex a{}, b{};
        m_vh->ReadVertex(&a, i);
        copy->ReadVertex(&b, i);
        // One component per channel is compared. Green is 20, uv1.y is 2, and normal.y and
        // tangent.z are 1, so one of these channels coming back as zeros would fail.
        EXPECT_EQ(a.position.x, b.position.x);
        EXPECT_EQ(a.position.y, b.position.y);
        EXPECT_EQ(a.color.g, b.color.g);
        EXPECT_EQ(a.uv0.x, b.uv0.x);
        EXPECT_EQ(a.uv1.y, b.uv1.y);
        EXPECT_EQ(a.normal.y, b.normal.y);
        EXPECT_EQ(a.tangent.z, b.tangent.z);
    }
    EXPECT_EQ(again->get_vertexCount(), 4);
    copy->Release();
    TE::Object::DestroyImmediate(mesh);
    TE::Object::DestroyImmediate(again);
}

TEST_F(VertexHelperTest, AStreamReadBackUnindexesTheMesh)
{
    m_vh->AddQuad(Quad(0));
    auto* stream = rt::NewObject<rt::List<TE::UIVertex>>();
    m_vh->ReadVertexStream(stream);
    // One entry per index, not per vertex: 0, 1, 2, 2, 3, 0 gives six, and entry 3 is corner 2
    // again.
    ASSERT_EQ(stream->get_Count(), 6);
    EXPECT_EQ(stream->get_Item(3).position.x, (*Quad(0))[2].position.x);
    m_vh->AddQuad(Quad(7));
    // Eight vertices are held at this point. The stream replaces them, so six remain rather than
    // fourteen, numbered in plain order because no corner is shared.
    m_vh->AddTriangleStream(stream);
    EXPECT_EQ(m_vh->VertexCount(), 6);
    EXPECT_EQ(Indices(m_vh), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Null streams are ignored in both directions and leave the builder as it was.
    m_vh->AddTriangleStream(nullptr);
    m_vh->ReadVertexStream(nullptr);
    EXPECT_EQ(m_vh->VertexCount(), 6);
}

TEST_F(VertexHelperTest, AReleasedBuilderGivesItsListsBackAndFailsAfterwards)
{
    m_vh->AddQuad(Quad(0));
    rt::List<int32_t>* indices = m_vh->indices;
    m_vh->Release();
    EXPECT_EQ(bindtest::Raised([&] { m_vh->VertexCount(); }).rfind("NullReferenceException", 0), 0u);
    rt::List<int32_t>* taken = PooledLists<int32_t>::Take();
    EXPECT_EQ(taken, indices) << "the latest returned list comes back first";
    EXPECT_EQ(taken->get_Count(), 0) << "returned lists are cleared";
    PooledLists<int32_t>::Recycle(taken);
    // Starts after the first Recycle, so only the duplicate is counted.
    objects_test::LogCapture log;
    // The duplicate is reported but still added, so two later calls to Take would hand the same
    // list to two owners.
    PooledLists<int32_t>::Recycle(taken);
    EXPECT_EQ(log.Count("already in the pool"), 1u);
    // Take both copies off again so the pool holds each list once.
    PooledLists<int32_t>::Take();
    PooledLists<int32_t>::Take();
    // Made once the duplicates are off the pool, so that its index list is not one the pool would
    // hand out a second time.
    m_vh = rt::NewObject<VertexHelper>();
}
} // namespace guisystem_vertex_tests
