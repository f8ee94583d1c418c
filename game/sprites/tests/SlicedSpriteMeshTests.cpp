// The sliced sprite mesh: cell sizes truncated from thirds of the scaled sprite, the centred grid, the
// third each cell shows, and the cache that suppresses rebuilds of the same mesh.
#include <gtest/gtest.h>

#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SlicedSpriteMesh.h"
#include "game/sprites/tests/SpriteTestSupport.h"

namespace
{
using namespace sprites_test;

SlicedSpriteMesh* MakeSliced(float scaleX = 1.0f)
{
    auto* sprite = MakeInactive<PassiveSprite>("Badge");
    sprite->m_scaleX = scaleX;
    return sprite->get_gameObject()->AddComponent<SlicedSpriteMesh>();
}

TE::Mesh* MeshOf(SlicedSpriteMesh* s)
{
    return s->get_gameObject()->GetComponent<TE::MeshFilter>()->get_sharedMesh();
}

TEST(SlicedSpriteMesh, NinetySixByFortyEightOverFiveByThreeCells)
{
    SharedLookupTable* table = MakeTable({Plain("badge", 96, 48, 0.0f, 0.0f, 0.75f, 0.375f)});
    SlicedSpriteMesh* sliced = MakeSliced();
    sliced->Rebuild(table->TryGet(rt::StringNew("badge")));
    EXPECT_EQ(sliced->m_builtWidth, 160);
    EXPECT_EQ(sliced->m_builtHeight, 48);
    TE::Mesh* mesh = MeshOf(sliced);
    const auto v = Vertices(mesh);
    ASSERT_EQ(v.size(), 60u);
    EXPECT_EQ(Indices(mesh).size(), 90u);
    EXPECT_FLOAT_EQ(v[0].x, -25.0f / 12.0f);
    EXPECT_FLOAT_EQ(v[4 * 4 + 2].x, 25.0f / 12.0f); // top right of the last cell of row 0
    EXPECT_FLOAT_EQ(v[0].y, -16.0f * 20 / 768 * 1.5f);
    EXPECT_FLOAT_EQ(v[2].x - v[0].x, 5.0f / 6.0f);
    // Column thirds: first 0, middle ones 1/3, last 2/3 of the rectangle; rows likewise.
    const auto uv = UVs(mesh);
    const float cols[] = {0.0f, 0.25f, 0.25f, 0.25f, 0.5f};
    for (int c = 0; c < 5; ++c)
        EXPECT_FLOAT_EQ(uv[4 * c].x, cols[c]) << c;
    const float rows[] = {0.0f, 0.125f, 0.25f};
    for (int r = 0; r < 3; ++r)
        EXPECT_FLOAT_EQ(uv[4 * 5 * r].y, rows[r]) << r;
    EXPECT_EQ(Indices(mesh)[6], 4);
    EXPECT_EQ(Indices(mesh)[11], 4);

    sliced->Rebuild(table->TryGet(rt::StringNew("badge")));
    EXPECT_EQ(MeshOf(sliced), mesh); // same size and rectangle: no new mesh
}

TEST(SlicedSpriteMesh, ColumnsChangeOnlyForANewPositiveCount)
{
    SharedLookupTable* table = MakeTable({Plain("frame", 50, 30)});
    SlicedSpriteMesh* sliced = MakeSliced(1.3f);
    sliced->m_entry = table->TryGet(rt::StringNew("frame"));
    sliced->Rebuild(sliced->m_entry);
    EXPECT_EQ(sliced->m_builtWidth, 21 * 5); // 1.3 * 50 / 3 = 21.67 truncates
    TE::Mesh* mesh = MeshOf(sliced);
    for (int32_t n : {0, -2, 5})
    {
        sliced->SetColumns(n);
        EXPECT_EQ(sliced->get_Columns(), 5);
        EXPECT_EQ(MeshOf(sliced), mesh);
    }
    sliced->SetColumns(1); // a single column shows the right third
    EXPECT_EQ(sliced->m_builtWidth, 21);
    EXPECT_NE(MeshOf(sliced), mesh);
    EXPECT_FLOAT_EQ(UVs(MeshOf(sliced))[0].x, 2.0f / 3.0f);
    // Without a resolved entry a column change leaves the mesh.
    TE::Mesh* single = MeshOf(sliced);
    sliced->m_entry = nullptr;
    sliced->SetColumns(3);
    EXPECT_EQ(sliced->get_Columns(), 3);
    EXPECT_EQ(MeshOf(sliced), single);
}
} // namespace
