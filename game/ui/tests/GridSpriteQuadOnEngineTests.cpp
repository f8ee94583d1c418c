// The grid sprite quad on the real engine: the quad built at wake in reference pixels (768 of them are 20
// world units), the cell rectangle's texture coordinates drawn in by half a texel and the inset, sizes from
// the texture's cells, a grid size below 1 drawing the whole texture as one cell, cells set before any mesh
// changing nothing, and the box collider fitted to the quad.
#include <gtest/gtest.h>

#include <vector>

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/ui/GridSpriteQuad.h"

namespace grid_sprite_quad_tests
{
namespace TE = TorvoEngine;

class GridSpriteQuadOnEngine : public testing::Test
{
protected:
    void TearDown() override
    {
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
    }
    // A quad of the given reference size and cells on an object with a mesh filter, woken.
    GridSpriteQuad* Quad(int32_t width, int32_t height, int32_t grid = 16, int32_t inset = 0)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew("Quad")));
        TE::GameObject* go = m_made.back();
        go->SetActive(false);
        go->AddComponent<TE::MeshFilter>();
        auto* quad = go->AddComponent<GridSpriteQuad>();
        quad->m_width = width;
        quad->m_height = height;
        quad->m_gridSize = grid;
        quad->m_inset = inset;
        go->SetActive(true); // wakes it
        return quad;
    }
    static std::vector<TE::Vector2> Uvs(GridSpriteQuad* quad)
    {
        rt::Array<TE::Vector2>* uvs = quad->get_Mesh()->get_uv();
        std::vector<TE::Vector2> out;
        for (int32_t i = 0; uvs != nullptr && i < uvs->Length(); ++i)
            out.push_back((*uvs)[i]);
        return out;
    }
    std::vector<TE::GameObject*> m_made;
};

TEST_F(GridSpriteQuadOnEngine, TheWokenQuadSpansItsReferenceSizeAndTheWholeAtlasInsideHalfATexel)
{
    GridSpriteQuad* quad = Quad(768, 384);
    ASSERT_NE(quad->get_Mesh(), nullptr);
    TE::MeshFilter* filter = quad->get_gameObject()->GetComponent<TE::MeshFilter>();
    EXPECT_EQ(filter->get_sharedMesh(), quad->get_Mesh());
    EXPECT_EQ(rt::StringToUtf8(quad->get_Mesh()->get_name()), "GridQuad 768x384");
    rt::Array<TE::Vector3>* vertices = quad->get_Mesh()->get_vertices();
    ASSERT_EQ(vertices->Length(), 4);
    const float expected[4][2] = {{-10, -5}, {-10, 5}, {10, 5}, {10, -5}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*vertices)[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ((*vertices)[i].y, expected[i][1]) << i;
    }
    // The defaults: cells 0, 0, 16, 16 of a 16 grid span 1/2048 to 1 - 1/2048.
    const std::vector<TE::Vector2> uvs = Uvs(quad);
    ASSERT_EQ(uvs.size(), 4u);
    const float lo = 1.0f / 2048.0f, hi = 1.0f - 1.0f / 2048.0f;
    const float corners[4][2] = {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(uvs[i].x, corners[i][0], 1e-6f) << i;
        EXPECT_NEAR(uvs[i].y, corners[i][1], 1e-6f) << i;
    }
    EXPECT_FLOAT_EQ(quad->GetWorldSize().x, 20.0f);
    EXPECT_FLOAT_EQ(quad->GetWorldSize().y, 10.0f);
    quad->get_transform()->set_localScale(TE::Vector3{0.5f, 2.0f, 1.0f});
    EXPECT_FLOAT_EQ(quad->GetWorldSize().x, 10.0f);
    EXPECT_FLOAT_EQ(quad->GetWorldSize().y, 20.0f);
}

TEST_F(GridSpriteQuadOnEngine, CellsAndTheInsetDrawTheRectangleInAndAGridBelowOneIsOneCell)
{
    GridSpriteQuad* quad = Quad(64, 64, 16, 2);
    quad->SetCells(3, 5, 2, 1);
    const float k = 1.0f / 16.0f, i = 2.0f / 1024.0f;
    const float left = i + 3 * k + 1.0f / 2048.0f, bottom = i + 5 * k + 1.0f / 2048.0f;
    const float top = k + bottom - 1.0f / 1024.0f - 2 * i, right = 2 * k + left - 1.0f / 1024.0f - 2 * i;
    std::vector<TE::Vector2> uvs = Uvs(quad);
    EXPECT_NEAR(uvs[0].x, left, 1e-6f);
    EXPECT_NEAR(uvs[0].y, bottom, 1e-6f);
    EXPECT_NEAR(uvs[2].x, right, 1e-6f);
    EXPECT_NEAR(uvs[2].y, top, 1e-6f);
    EXPECT_NEAR(quad->m_uvRect.width, right - left, 1e-6f);
    EXPECT_NEAR(quad->m_uvRect.height, top - bottom, 1e-6f);
    EXPECT_EQ(quad->m_cellX, 3);
    EXPECT_EQ(quad->m_cellsHigh, 1);

    // A grid of 0 would divide by zero: the whole texture is one cell, said once.
    GridSpriteQuad* flat = Quad(64, 64, 0);
    for (const TE::Vector2& uv : Uvs(flat))
    {
        EXPECT_TRUE(uv.x > 0.0f && uv.x < 1.0f) << uv.x;
        EXPECT_TRUE(uv.y > 0.0f && uv.y < 1.0f) << uv.y;
    }
    EXPECT_EQ(flat->m_cellsWide, 16) << "the stored cells stay";
    EXPECT_TRUE(flat->m_gridSizeLogged);
    EXPECT_NEAR(Uvs(flat)[0].x, 1.0f / 2048.0f, 1e-6f);

    // Cells set before any mesh exists change nothing, not even the stored cells.
    m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew("Bare")));
    auto* bare = m_made.back()->AddComponent<GridSpriteQuad>();
    bare->SetCells(1, 2, 3, 4);
    EXPECT_EQ(bare->m_cellX, 0);
    EXPECT_EQ(bare->m_cellsWide, 16);
}

TEST_F(GridSpriteQuadOnEngine, SizesComeFromTheTexturesCellsAndTheColliderFitsTheQuad)
{
    // A 1024 texture, 16 cells of 16, inset 2, scale 1: 1024 pixels, a quad of 1020.
    EXPECT_EQ(GridSpriteQuad::PixelSize(16, 1024, 16), 1024);
    EXPECT_EQ(GridSpriteQuad::QuadSize(1024, 2, 1.0f), 1020);
    EXPECT_EQ(GridSpriteQuad::PixelSize(3, 512, 16), 96);
    EXPECT_EQ(GridSpriteQuad::QuadSize(96, 0, 0.5f), 48);
    EXPECT_EQ(GridSpriteQuad::PixelSize(4, 256, 0), 1024) << "a grid below 1 is one cell";

    GridSpriteQuad* quad = Quad(384, 192);
    auto* box = quad->get_gameObject()->AddComponent<TE::BoxCollider>();
    box->set_size(TE::Vector3{1.0f, 1.0f, 7.0f});
    quad->m_fitCollider = true;
    quad->Rebuild();
    EXPECT_FLOAT_EQ(box->get_size().x, 10.0f);
    EXPECT_FLOAT_EQ(box->get_size().y, 5.0f);
    EXPECT_FLOAT_EQ(box->get_size().z, 7.0f);
    EXPECT_FLOAT_EQ(box->get_center().x, 0.0f);
}
} // namespace grid_sprite_quad_tests
