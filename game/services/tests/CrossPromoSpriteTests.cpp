// The drawer's sprites: a frame's quad placed by its pivot (the corner kept for hit tests, the edges of
// the hit rectangle), and the sprites an atlas gives the table by the image-use counts (one per use,
// none for a count of 0, earlier atlases kept).
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/services/CrossPromoSprite.h"

namespace
{
namespace TE = TorvoEngine;

rt::String* S(const char* s)
{
    return rt::StringNew(s);
}

PromoAtlas* Atlas(const char* frames)
{
    auto* atlas = rt::NewObject<PromoAtlas>();
    const std::string text = std::string(R"({"meta":{"format":"promo-pivot"},"frames":[)") + frames + "]}";
    EXPECT_TRUE(atlas->Load(S(text.c_str()), rt::NewObject<TE::Texture2D>(128, 64)));
    return atlas;
}

// The atlas's texture and material go at once (a test has no frame end).
void Release(PromoAtlas* atlas)
{
    TE::Object::DestroyImmediate(atlas->m_texture);
    TE::Object::DestroyImmediate(atlas->get_Material());
}

TEST(CrossPromoSprite, AQuadGoesByItsPivotAndItsCornerIsWhatAPressHits)
{
    PromoAtlas* atlas =
        Atlas(R"({"filename":"icon","frame":{"x":64,"y":0,"w":32,"h":16},"pivot":{"x":4,"y":6}})");
    CrossPromoSprite* sprite = CrossPromoSprite::FromFrame(atlas->GetFrame(S("icon")), atlas->get_Material());
    EXPECT_EQ(sprite->m_uMin, 0.5f);
    EXPECT_EQ(sprite->m_vMax, 0.25f);
    TE::Mesh* mesh = sprite->BuildMesh(100.0f, 50.0f, -0.8f);
    ASSERT_TRUE(TE::Object::op_Implicit(mesh));
    EXPECT_EQ(sprite->m_mesh, mesh);
    EXPECT_EQ(sprite->m_x, 96.0f);
    EXPECT_EQ(sprite->m_y, 44.0f);
    struct Case
    {
        float x, y;
        bool hit;
    } cases[] = {
        {96, 44, true}, {127.9f, 59.9f, true}, {128, 50, false}, {100, 60, false}, {95.9f, 50, false}};
    for (const Case& c : cases)
        EXPECT_EQ(sprite->HitTest(c.x, c.y), c.hit) << c.x << ", " << c.y;
    // A second placement moves what is hit and replaces the first placement's quad.
    sprite->BuildMesh(0.0f, 0.0f, -0.8f);
    EXPECT_FALSE(sprite->HitTest(100, 50));
    EXPECT_TRUE(sprite->HitTest(0, 0));
    EXPECT_FALSE(TE::Object::op_Implicit(mesh));
    ASSERT_TRUE(TE::Object::op_Implicit(sprite->m_mesh));
    TE::Object::DestroyImmediate(sprite->m_mesh);
    Release(atlas);
}

TEST(CrossPromoSprite, AnAtlasGivesOneSpritePerImageUseAndEarlierAtlasesKeepTheirs)
{
    PromoAtlas* first = Atlas(R"({"filename":"icon","frame":{"x":0,"y":0,"w":8,"h":8}},)"
                              R"({"filename":"unused","frame":{"x":8,"y":0,"w":8,"h":8}},)"
                              R"({"filename":"tab","frame":{"x":16,"y":0,"w":8,"h":8}})");
    PromoAtlas* second = Atlas(R"({"filename":"icon","frame":{"x":32,"y":0,"w":8,"h":8}},)"
                               R"({"filename":"grey","frame":{"x":40,"y":0,"w":8,"h":8}})");
    auto* uses = rt::NewObject<rt::Dictionary<rt::String*, int32_t>>();
    uses->Add(S("icon"), 3);
    uses->Add(S("unused"), 0);
    uses->Add(S("grey"), 2);
    auto* table = rt::NewObject<CrossPromoSprite::Table>();
    CrossPromoSprite::AddAtlasSprites(table, first, uses);
    CrossPromoSprite::AddAtlasSprites(table, second, uses);
    for (const char* name : {"icon", "icon#1", "icon#2", "tab", "grey", "grey#1"})
        EXPECT_TRUE(table->ContainsKey(S(name))) << name;
    for (const char* name : {"icon#3", "unused", "grey#2"})
        EXPECT_FALSE(table->ContainsKey(S(name))) << name;
    EXPECT_EQ(table->get_Count(), 6);
    CrossPromoSprite* icon = nullptr;
    ASSERT_TRUE(table->TryGetValue(S("icon#2"), &icon));
    EXPECT_EQ(icon->m_x, 0.0f) << "the first atlas's frame";
    EXPECT_EQ(icon->m_material, first->get_Material());
    Release(first);
    Release(second);
}
} // namespace
