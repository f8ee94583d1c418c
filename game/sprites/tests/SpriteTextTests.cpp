// Sprite fonts and sprite text: the measure with its trailing spacing, anchors and character alignment,
// the UVs with borders, one mesh per distinct text, and the errors of characters the font lacks.
#include <gtest/gtest.h>

#include "game/sprites/SpriteText.h"
#include "game/sprites/tests/SpriteTestSupport.h"

namespace
{
using namespace sprites_test;
constexpr float kPixel = 0.026041666f;

SpriteFont* MakeFont(std::vector<std::pair<const char*, const char*>> characters)
{
    auto* go = rt::NewObject<TE::GameObject>(S("Font"));
    auto* font = go->AddComponent<SpriteFont>();
    for (auto& [text, id] : characters)
    {
        auto* c = rt::NewObject<SpriteFont::Character>();
        c->m_text = S(text);
        c->m_spriteId = S(id);
        font->m_characters->Add(c);
    }
    return font;
}

SpriteText* MakeText(SpriteFont* font, const char* text, float spacing, int32_t h = 0, int32_t v = 0,
                     int32_t align = 0)
{
    auto* t = MakeInactive<SpriteText>("Text");
    t->m_font = font;
    t->m_text = S(text);
    t->m_spacing = spacing;
    t->m_horizontalAnchor = h;
    t->m_verticalAnchor = v;
    t->m_characterAlignment = align;
    t->get_gameObject()->SetActive(true);
    return t;
}

TE::Mesh* MeshOf(SpriteText* t)
{
    return t->get_gameObject()->GetComponent<TE::MeshFilter>()->get_sharedMesh();
}

std::vector<AtlasLine> Glyphs()
{
    AtlasLine framed = Plain("glyph-c", 24, 24, 0.5f, 0.5f, 0.25f, 0.25f);
    framed.border = 3;
    return {Plain("glyph-a", 48, 48, 0, 0, 0.25f, 0.5f), Plain("glyph-b", 48, 96, 0.25f, 0, 0.25f, 0.5f),
            framed};
}

TEST(SpriteText, MeasureIncludesTheTrailingSpacing)
{
    MakeTable(Glyphs());
    SpriteFont* font = MakeFont({{"A", "glyph-a"}, {"B", "glyph-a"}, {"C", "glyph-b"}});
    SpriteText* text = MakeText(font, "AB", 4);
    const TE::Vector2 size = text->Measure();
    EXPECT_NEAR(size.x, 2.708f, 0.001f);
    EXPECT_FLOAT_EQ(size.x, (4 * kPixel + 48 * kPixel) * 2);
    EXPECT_FLOAT_EQ(size.y, 48 * kPixel);
    text->set_Text(S(""));
    EXPECT_EQ(text->Measure().x, 0.0f);
    EXPECT_EQ(text->Measure().y, 0.0f);
    text->set_Text(S("AC"));
    EXPECT_FLOAT_EQ(text->Measure().y, 96 * kPixel); // the tallest character
}

TEST(SpriteText, AnchorsAndAlignmentPlaceTheQuads)
{
    MakeTable(Glyphs());
    SpriteFont* font = MakeFont({{"A", "glyph-a"}, {"C", "glyph-b"}});
    struct Case
    {
        int32_t h, v, align;
        float firstX, shortY; // left of quad 0; bottom of the short character (quad 0)
    };
    const float W = (4 * kPixel + 48 * kPixel) * 2, H = 96 * kPixel, ch = 48 * kPixel;
    const Case cases[] = {
        {0, 0, 0, 0.0f, 0.0f},
        {2, 0, 0, -W, 0.0f}, // right end one spacing right of the last quad
        {1, 1, 1, -0.5f * W, -0.5f * H + (H - ch) * 0.5f},
        {0, 2, 2, 0.0f, -H + (H - ch)}, // hangs from the top
    };
    for (const Case& c : cases)
    {
        SpriteText* text = MakeText(font, "AC", 4, c.h, c.v, c.align);
        const auto v = Vertices(MeshOf(text));
        ASSERT_EQ(v.size(), 8u);
        EXPECT_FLOAT_EQ(v[0].x, c.firstX) << c.h;
        EXPECT_NEAR(v[0].y, c.shortY, 1e-6f) << c.align;
        EXPECT_FLOAT_EQ(v[4].x, c.firstX + 52 * kPixel); // the cursor advances by spacing + width
        EXPECT_NEAR(v[2].y - v[0].y, ch, 1e-6f);
        if (c.h == 2) {
            EXPECT_NEAR(v[6].x, -4 * kPixel, 1e-6f); // the last quad ends one spacing left of the origin
        }
        if (c.align == 1) {
            EXPECT_NEAR(v[0].y - v[4].y, H / 4, 1e-6f); // half as tall: a quarter of the block up
        }
        EXPECT_EQ(Indices(MeshOf(text)), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    }
}

TEST(SpriteText, UVsFollowTheEntriesWithTheirBorders)
{
    MakeTable(Glyphs());
    SpriteText* text = MakeText(MakeFont({{"A", "glyph-a"}, {"c", "glyph-c"}}), "Ac", 0);
    const auto uv = UVs(MeshOf(text));
    EXPECT_FLOAT_EQ(uv[1].y, 0.5f);
    EXPECT_FLOAT_EQ(uv[2].x, 0.25f);
    const float inset = 3.0f * 0.25f / 24.0f;
    EXPECT_FLOAT_EQ(uv[4].x, 0.5f + inset);
    EXPECT_FLOAT_EQ(uv[5].y, 0.75f - inset);
    EXPECT_FLOAT_EQ(uv[6].x, 0.75f - inset);
    SpriteFont::Character* c = text->m_font->GetCharacter(u'c');
    EXPECT_FLOAT_EQ(c->m_uvs->Data()[2].x, 0.75f); // the character's own corners carry no inset
}

TEST(SpriteText, TheSameTextKeepsItsMeshAndAnEmptyTextBuildsAnEmptyOne)
{
    MakeTable(Glyphs());
    SpriteFont* font = MakeFont({{"A", "glyph-a"}});
    SpriteText* text = MakeText(font, "", 2);
    TE::Mesh* empty = MeshOf(text);
    ASSERT_TRUE(TE::Object::op_Implicit(empty));
    EXPECT_EQ(empty->get_vertexCount(), 0);
    text->BuildMesh();
    EXPECT_EQ(MeshOf(text), empty);
    text->set_Text(S("AA"));
    TE::Mesh* aa = MeshOf(text);
    EXPECT_NE(aa, empty);
    text->set_Text(S("AA"));
    text->BuildMesh(); // equal arrays: the mesh stays
    EXPECT_EQ(MeshOf(text), aa);
    EXPECT_TRUE(TE::Object::op_Implicit(empty)); // the earlier mesh is not destroyed
    EXPECT_EQ(rt::StringToUtf8(text->get_Text()), "AA");
}

TEST(SpriteText, CharactersTheFontOrTableLacksFail)
{
    MakeTable(Glyphs());
    SpriteFont* font = MakeFont({{"A", "glyph-a"}, {"B", ""}, {"Z", "no-such-sprite"}});
    SpriteText* text = MakeText(font, "A", 0);
    TE::Mesh* before = MeshOf(text);
    EXPECT_THROW(text->set_Text(S("AB")), rt::ManagedException); // listed without a sprite: not in the map
    EXPECT_THROW(text->set_Text(S("Q")), rt::ManagedException);  // never listed
    EXPECT_THROW(text->set_Text(S("Z")), rt::ManagedException);  // its sprite is not in the table
    EXPECT_EQ(MeshOf(text), before);
    EXPECT_THROW(text->set_Text(nullptr), rt::ManagedException);

    // A second record for the same character stops the map there.
    SpriteFont* twice = MakeFont({{"A", "glyph-a"}, {"A", "glyph-b"}, {"C", "glyph-b"}});
    EXPECT_THROW(twice->Initialize(SharedLookupTable::get_Instance()), rt::ManagedException);
    EXPECT_EQ(twice->m_characterMap->get_Count(), 1);
}
} // namespace
