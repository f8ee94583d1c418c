// The terrain component on the engine: the rebuild sequence and its three meshes, control textures and
// edge materials, the editing operations and validation, the node records.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/terrain/TerrainConstants.h"
#include "game/terrain/TerrainGeometry.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "game/terrain/generator/TerrainProfileGenerator.h"

namespace
{
namespace TE = TorvoEngine;
using TE::Vector2;

TerrainMeshBuilder* MakeTerrain(const std::vector<Vector2>& nodes, const char* name = "Terrain")
{
    auto* object = rt::NewObject<TE::GameObject>(rt::StringNew(name));
    auto* terrain = object->AddComponent<TerrainMeshBuilder>();
    for (const Vector2& p : nodes)
        terrain->m_nodes->Add(rt::NewObject<TerrainNode>(p.x, p.y));
    return terrain;
}

TE::Mesh* FilterMesh(TE::GameObject* child)
{
    return child->GetComponent<TE::MeshFilter>()->get_sharedMesh();
}

float SignedArea(const std::vector<Vector2>& p)
{
    float a = 0.0f;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        a += p[j].x * p[i].y - p[i].x * p[j].y;
    return 0.5f * a;
}

class TerrainMesh : public ::testing::Test
{
protected:
    // The terrains of a test give back their textures, meshes and objects.
    void TearDown() override
    {
        rt::Array<TE::Object*>* terrains = TE::Object::FindObjectsOfType(TE::TypeOf<TerrainMeshBuilder>());
        for (int32_t i = 0; terrains != nullptr && i < terrains->Length(); ++i)
        {
            auto* terrain = rt::Cast<TerrainMeshBuilder>((*terrains)[i]);
            terrain->Clear();
            TE::Transform* t = terrain->get_transform();
            while (t->get_childCount() > 0)
                TE::Object::DestroyImmediate(t->GetChild(0)->get_gameObject());
            TE::Object::DestroyImmediate(terrain->get_gameObject());
        }
    }
    objects_test::LogCapture m_log; // the default textures are not among the test's resources
};

TEST_F(TerrainMesh, StartBuildsFillEdgeAndColliderFromTheNodes)
{
    // A hill over the bounds grown from (0, 0): fill down to y 0, the strip along the hill, the band.
    TerrainMeshBuilder* terrain = MakeTerrain({{0, 4}, {3, 6}, {6, 5}, {10, 7}});
    terrain->m_fillTiling = Vector2{2.0f, 4.0f};
    terrain->m_fillOffset = Vector2{1.0f, 1.0f};
    terrain->Start();

    EXPECT_FLOAT_EQ(terrain->m_bounds.width, 10.0f);
    EXPECT_FLOAT_EQ(terrain->m_bounds.height, 7.0f);
    TE::Mesh* fill = FilterMesh(terrain->m_fillMesh->get_GameObject());
    rt::Array<TE::Vector3>* vertices = fill->get_vertices();
    rt::Array<int32_t>* triangles = fill->get_triangles();
    rt::Array<TE::Vector2>* uvs = fill->get_uv();
    ASSERT_GE(vertices->Length(), 6);
    std::vector<Vector2> outline;
    for (int32_t i = 0; i < vertices->Length(); ++i)
    {
        const TE::Vector3 v = (*vertices)[i];
        outline.push_back(Vector2{v.x, v.y});
        EXPECT_FLOAT_EQ(v.z, 0.0f);
        EXPECT_FLOAT_EQ((*uvs)[i].x, (v.x - 1.0f) / 2.0f);
        EXPECT_FLOAT_EQ((*uvs)[i].y, (v.y - 1.0f) / 4.0f);
    }
    // Every fill triangle is clockwise after the reversal, and together they cover the outline.
    float sum = 0.0f;
    for (int32_t t = 0; t < triangles->Length(); t += 3)
    {
        const Vector2 a = outline[(*triangles)[t]], b = outline[(*triangles)[t + 1]],
                      c = outline[(*triangles)[t + 2]];
        const float area = 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        EXPECT_LT(area, 0.0f);
        sum -= area;
    }
    EXPECT_NEAR(sum, std::fabs(SignedArea(outline)), 1e-3f);
    EXPECT_FLOAT_EQ(fill->get_normals()->operator[](0).z, -1.0f);

    TE::Mesh* edge = FilterMesh(terrain->m_edgeMesh->get_GameObject());
    ASSERT_EQ(edge->get_vertexCount(), 8);
    EXPECT_EQ(edge->get_triangles()->Length(), 6 * 4 - 6);
    EXPECT_FLOAT_EQ(edge->get_vertices()->operator[](0).z, 0.0f);
    EXPECT_FLOAT_EQ(edge->get_vertices()->operator[](2).z, -0.01f);
    EXPECT_FLOAT_EQ(edge->get_uv()->operator[](2).x, std::sqrt(13.0f));
    EXPECT_FLOAT_EQ(edge->get_uv()->operator[](3).y, 1.0f);

    TE::Mesh* band = terrain->m_colliderMesh->get_Collider()->get_sharedMesh();
    const int32_t n = vertices->Length();
    EXPECT_EQ(band->get_vertexCount(), 2 * n);
    EXPECT_EQ(band->get_triangles()->Length(), 6 * n);
    EXPECT_FLOAT_EQ(band->get_vertices()->operator[](1).z, 5.0f);

    // No style at all: the default one and one control texture.
    EXPECT_EQ(terrain->m_styles->get_Count(), 1);
    ASSERT_EQ(terrain->m_edgeMesh->m_controlTextures->get_Count(), 1);
    EXPECT_EQ(terrain->m_edgeMesh->m_controlTextures->get_Item(0)->get_width(), 4);
}

TEST_F(TerrainMesh, AStoredFillMeshRebuildsOnlyTheControlTextures)
{
    TerrainMeshBuilder* terrain = MakeTerrain({{0, 4}, {5, 5}, {10, 4}});
    terrain->Start();
    TE::Mesh* fill = FilterMesh(terrain->m_fillMesh->get_GameObject());
    const int32_t vertexCount = fill->get_vertexCount();
    // A second component over the same children finds the stored mesh: the new nodes change nothing.
    terrain->m_nodes->Add(rt::NewObject<TerrainNode>(12.0f, 9.0f));
    terrain->m_fillMesh = nullptr;
    terrain->m_edgeMesh = nullptr;
    terrain->Start();
    EXPECT_EQ(FilterMesh(terrain->m_fillMesh->get_GameObject())->get_vertexCount(), vertexCount);
    EXPECT_FLOAT_EQ(terrain->m_bounds.width, 10.0f);
    EXPECT_EQ(terrain->m_edgeMesh->m_controlTextures->get_Count(), 1);
}

TEST_F(TerrainMesh, ControlTexturesLightOneChannelPerNodeFourStylesATexture)
{
    TerrainMeshBuilder* terrain = MakeTerrain({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
    for (int32_t i = 0; i < 5; ++i)
        terrain->m_styles->Add(rt::NewObject<TerrainEdgeStyle>(static_cast<TE::Texture*>(nullptr)));
    terrain->m_nodes->get_Item(0)->m_style = 4;
    terrain->m_nodes->get_Item(1)->m_style = 3;
    terrain->Start();
    TerrainEdgeMesh* edge = terrain->m_edgeMesh;
    EXPECT_EQ(edge->get_MaterialCount(), 2);
    ASSERT_EQ(edge->m_controlTextures->get_Count(), 2);
    EXPECT_EQ(edge->get_ControlTextureWidth(), 8); // 5 nodes
    TE::Texture2D* first = edge->m_controlTextures->get_Item(0);
    TE::Texture2D* second = edge->m_controlTextures->get_Item(1);
    EXPECT_FLOAT_EQ(second->GetPixels()->operator[](0).r, 1.0f); // style 4: red of texture 1
    EXPECT_FLOAT_EQ(first->GetPixels()->operator[](0).r, 0.0f);
    EXPECT_FLOAT_EQ(first->GetPixels()->operator[](1).a, 1.0f); // style 3: alpha of texture 0
    EXPECT_FLOAT_EQ(first->GetPixels()->operator[](2).r, 1.0f); // style 0
    EXPECT_EQ(terrain->m_edgeMesh->get_Renderer()->get_sharedMaterials()->Length(), 2);

    // Widths follow the node count rounded up to a power of two; a width change recreates the texture.
    terrain->RemoveNode(4, false);
    EXPECT_EQ(edge->get_ControlTextureWidth(), 4);
    EXPECT_EQ(edge->m_controlTextures->get_Item(0)->get_width(), 4);
    EXPECT_TRUE(TE::Object::RtIsNull(first));

    // Removing style 1 moves the higher styles down and style-1 nodes to 0.
    terrain->m_nodes->get_Item(2)->m_style = 1;
    terrain->m_nodes->get_Item(3)->m_style = 2;
    edge->RemoveStyle(1);
    EXPECT_EQ(terrain->m_nodes->get_Item(2)->m_style, 0);
    EXPECT_EQ(terrain->m_nodes->get_Item(3)->m_style, 1);
    EXPECT_EQ(terrain->m_nodes->get_Item(0)->m_style, 3);
}

TEST_F(TerrainMesh, EditingOperations)
{
    TerrainMeshBuilder* terrain = MakeTerrain({{0, 0}, {1, 0}, {3, 0}});
    terrain->m_nodes->get_Item(0)->m_style = 2;
    terrain->RemoveNode(1, true); // delta (2, 0): the rest closes the gap
    ASSERT_EQ(terrain->m_nodes->get_Count(), 2);
    EXPECT_FLOAT_EQ(terrain->m_nodes->get_Item(1)->m_x, 1.0f);
    terrain->InsertNode(0, -1.0f, 0.0f);
    EXPECT_EQ(terrain->m_nodes->get_Item(0)->m_style, 2); // the old first node's style
    terrain->CopyNodeCoordinate(0, 5, true);              // an invalid index changes nothing
    EXPECT_FLOAT_EQ(terrain->m_nodes->get_Item(0)->m_x, -1.0f);

    // 8192 nodes are accepted, one more is refused.
    auto* points = rt::NewArray<Vector2>(8190);
    terrain->ReplaceNodes(points, 0, 0);
    EXPECT_EQ(terrain->m_nodes->get_Count(), 8192);
    auto* two = rt::NewArray<Vector2>(2);
    terrain->ReplaceNodes(two, 0, 0);
    EXPECT_EQ(terrain->m_nodes->get_Count(), 8192);

    terrain->Clear();
    terrain->InsertNode(0, 5.0f, 3.0f);
    terrain->UpdateBounds();
    EXPECT_FLOAT_EQ(terrain->m_bounds.x, 0.0f);
    EXPECT_FLOAT_EQ(terrain->m_bounds.width, 5.0f);
    EXPECT_FLOAT_EQ(terrain->m_bounds.height, 3.0f);
}

TEST_F(TerrainMesh, ValidationRepairsNodes)
{
    TerrainMeshBuilder* open = MakeTerrain({{NAN, 1}, {4, 2}, {6, 0}, {0, 1}});
    open->ValidateNodes();
    EXPECT_FLOAT_EQ(open->m_nodes->get_Item(0)->m_x, 0.0f);
    EXPECT_FLOAT_EQ(open->m_nodes->get_Item(3)->m_x, 3.0f); // halfway to the second-to-last node
    EXPECT_FLOAT_EQ(open->m_nodes->get_Item(3)->m_y, 0.5f);
    TerrainMeshBuilder* closed = MakeTerrain({{1, 1}, {4, 2}, {6, 0}, {2, 2}});
    closed->m_closed = true;
    closed->m_nodes->get_Item(0)->m_style = 1;
    closed->m_nodes->get_Item(0)->m_spare = 0.5f;
    closed->m_nodes->get_Item(3)->m_flag = true;
    closed->ValidateNodes();
    TerrainNode* last = closed->m_nodes->get_Item(3);
    EXPECT_FLOAT_EQ(last->m_x, 1.0f);
    EXPECT_EQ(last->m_style, 1);
    EXPECT_FLOAT_EQ(last->m_spare, 0.5f);
    EXPECT_TRUE(last->m_flag);
    // Fewer than two nodes: every builder destroys instead of building.
    TerrainMeshBuilder* lone = MakeTerrain({{1, 1}});
    lone->Start();
    EXPECT_FALSE(lone->m_fillMesh->HasMesh());
}

TEST_F(TerrainMesh, NodeEqualityAndHash)
{
    auto* a = rt::NewObject<TerrainNode>(1.0f, 2.0f);
    auto* b = rt::NewObject<TerrainNode>(1.0f + 5e-6f, 2.0f);
    auto* c = rt::NewObject<TerrainNode>(1.0f + 2e-5f, 2.0f);
    EXPECT_TRUE(TerrainNode::op_Equality(a, b));
    EXPECT_FALSE(TerrainNode::op_Equality(a, c));
    a->m_style = 3;
    a->m_spare = 0.0005f;
    // 1000 + 2000 + 3 + 0.5: halves round to even.
    EXPECT_EQ(a->GetHashCode(), 3004);
    auto* d = rt::NewObject<TerrainNode>(0.0f, 0.0f);
    d->CopyFrom(a);
    EXPECT_EQ(d->GetHashCode(), a->GetHashCode());
    EXPECT_TRUE(d->Equals(a));
    EXPECT_FALSE(d->Equals(nullptr));
}

TEST_F(TerrainMesh, APartialFillIsLoggedOncePerTerrain)
{
    // A closed curve that crosses itself: the ear clipper gives up.
    TerrainMeshBuilder* terrain = MakeTerrain({{0, 0}, {4, 4}, {4, 0}, {0, 4}, {0, 0}});
    terrain->m_closed = true;
    terrain->Start();
    terrain->BuildMeshes();
    EXPECT_EQ(m_log.Count(terrain::kLogFillGaveUp), 1u);
}
} // namespace

// The generator component shapes the terrain component it names: the profile replaces the nodes, the
// terrain becomes an open curve and its meshes are built again.
TEST_F(TerrainMesh, TheProfileGeneratorShapesItsTerrainComponent)
{
    TerrainMeshBuilder* terrain = MakeTerrain({{0, 0}, {1, 1}, {2, 0}});
    terrain->m_closed = true;
    terrain->Start();
    auto* generator = terrain->get_gameObject()->AddComponent<TerrainProfileGenerator>();
    generator->m_replaceAll = true;
    generator->m_weights->operator[](0) = 1.0f;
    // The empty cache is filled from the same game object.
    ASSERT_EQ(generator->GetTerrain(), terrain);

    generator->GenerateTerrain();
    const int32_t count = generator->GetPointCount();
    ASSERT_EQ(terrain->m_nodes->get_Count(), count);
    EXPECT_FALSE(terrain->m_closed);
    const TE::Rect bounds = generator->GetBounds();
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector2 p = terrain->m_nodes->get_Item(i)->get_Position();
        EXPECT_GE(p.x, bounds.get_xMin() - 1e-3f);
        EXPECT_LE(p.x, bounds.get_xMax() + 1e-3f);
    }
    EXPECT_EQ(FilterMesh(terrain->m_edgeMesh->get_GameObject())->get_vertexCount(), 2 * count);

    // A cache emptied again finds the terrain anew; on an object without a terrain the script-facing
    // forms raise the null reference.
    generator->m_terrain = nullptr;
    EXPECT_NO_THROW(generator->SmoothTerrain());
    EXPECT_EQ(generator->m_terrain, terrain);
    auto* bare = rt::NewObject<TE::GameObject>(rt::StringNew("NoTerrain"));
    auto* lone = bare->AddComponent<TerrainProfileGenerator>();
    EXPECT_EQ(lone->GetTerrain(), nullptr);
    EXPECT_ANY_THROW(lone->SmoothTerrain());
    EXPECT_ANY_THROW(lone->GenerateTerrain());
    TE::Object::DestroyImmediate(bare);
}
