// The atlas maker: descriptions, generated images packed without overlap, and tables that the game's
// atlas table reads back to the sizes, borders and UV rectangles that cover each sprite's pixels.
// With TORVO_WRITE_ATLAS_TABLES_CORPUS naming a folder, the tables are also written there as the seed
// inputs of the atlas-table fuzz target (sprite table, a zero byte, UV table).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "game/sprites/tests/SpriteTestSupport.h"
#include "tools/atlasmaker/AtlasMaker.h"

namespace
{
using namespace sprites_test;

const char* kDescription = "# menu sprites\n"
                           "panel 96 48 #3366cc frame border=2\n"
                           "button 64 32 #e0a020 checker label=menu\n"
                           "\n"
                           "coin 24 24 #ffd700 disc pivot=3,-2 offset=1,1\n"
                           "glyph-A 48 48 #ffffff glyph:A\n"
                           "glyph-B 48 48 #ffffff glyph:B frame=50,40\n"
                           "bar 7 5 #ff000080 stripes\n";

void WriteCorpus(const std::string& name, const std::string& sprites, const std::string& uvs)
{
    const char* folder = std::getenv("TORVO_WRITE_ATLAS_TABLES_CORPUS");
    if (folder == nullptr)
        return;
    std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
    out << sprites << '\0' << uvs;
}

TEST(AtlasMaker, PacksTheSpritesAndWritesTablesTheAtlasTableReads)
{
    std::vector<atlasmaker::SpriteSpec> sprites;
    std::string error;
    ASSERT_TRUE(atlasmaker::ParseDescription(kDescription, sprites, &error)) << error;
    ASSERT_EQ(sprites.size(), 6u);
    atlasmaker::Atlas atlas;
    ASSERT_TRUE(atlasmaker::Build(sprites, atlas, &error)) << error;
    EXPECT_EQ(atlas.image.width, 256);
    WriteCorpus("menu_atlas", atlas.spriteTable, atlas.uvTable);
    // The same tables with lines that do not read: a number that is not one, a name field too short,
    // a repeated id, a short line, and UV lines with a bad number and too many fields.
    WriteCorpus("menu_atlas_damaged",
                atlas.spriteTable + "bad\t\"bad\"\tx\t0\tq\t0\t0\t0\t0\t0\t0\t4\t4\t0\n" +
                    "tiny\tT\tx\t0\t0\t0\t0\t0\t0\t0\t0\t4\t4\t0\n" +
                    "coin\t\"c\"\tx\t0\t0\t0\t0\t0\t0\t0\t0\t9\t9\t0\r\n" + "short\t1\t2\n",
                atlas.uvTable + "coin\t0.5.5\t0\t1\t1\nbar\t1\t2\t3\t4\t5\n");

    auto* table = rt::NewObject<TE::GameObject>(S("Atlas"))->AddComponent<SharedLookupTable>();
    table->SetTables(S(atlas.spriteTable.c_str()), S(atlas.uvTable.c_str()));
    EXPECT_EQ(table->get_Count(), 6);
    const int32_t size = atlas.image.width;
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        const atlasmaker::SpriteSpec& s = sprites[i];
        SpriteAtlasData* e = table->TryGet(S(s.id.c_str()));
        ASSERT_NE(e, nullptr) << s.id;
        EXPECT_EQ(rt::StringToUtf8(e->m_name), s.id);
        EXPECT_EQ(e->m_width, s.width);
        EXPECT_EQ(e->m_height, s.height);
        EXPECT_EQ(e->m_border, s.border);
        // The UV rectangle (origin bottom left) covers exactly the sprite's pixels, which are its image.
        const int32_t px = static_cast<int32_t>(std::lround(e->m_uvRect.x * size));
        const int32_t top =
            size - static_cast<int32_t>(std::lround((e->m_uvRect.y + e->m_uvRect.height) * size));
        EXPECT_EQ(std::lround(e->m_uvRect.width * size), s.width);
        EXPECT_EQ(px, atlas.placements[i].x);
        EXPECT_EQ(top, atlas.placements[i].y);
        const imagediff::Image image = atlasmaker::Generate(s);
        for (int32_t row = 0; row < s.height; ++row)
            ASSERT_EQ(std::memcmp(&atlas.image.rgba[(static_cast<size_t>(top + row) * size + px) * 4],
                                  &image.rgba[static_cast<size_t>(row) * s.width * 4], s.width * 4),
                      0)
                << s.id << " row " << row;
        // No two sprites overlap (2 pixels apart at least).
        for (size_t j = 0; j < i; ++j)
        {
            const auto& a = atlas.placements[i];
            const auto& b = atlas.placements[j];
            const bool apart = a.x >= b.x + sprites[j].width || b.x >= a.x + s.width ||
                               a.y >= b.y + sprites[j].height || b.y >= a.y + s.height;
            EXPECT_TRUE(apart) << s.id << " and " << sprites[j].id;
        }
    }
    SpriteAtlasData* coin = table->TryGet(S("coin"));
    EXPECT_EQ(coin->m_pivotX, 3);
    EXPECT_EQ(coin->m_pivotY, -2);
    EXPECT_EQ(coin->m_offsetX, 1);
    EXPECT_EQ(table->TryGet(S("glyph-B"))->m_frameWidth, 50);
    EXPECT_EQ(rt::StringToUtf8(table->TryGet(S("button"))->m_label), "menu");
    // The disc leaves its corners clear; the glyph has lit and clear cells.
    const imagediff::Image disc = atlasmaker::Generate(sprites[2]);
    EXPECT_EQ(disc.rgba[3], 0);
    EXPECT_EQ(disc.rgba[(12 * 24 + 12) * 4 + 3], 255);
}

// Sprites whose shelves pass a square take the room a tall sprite leaves beside it: a 200 x 250 sprite and
// four 50 x 50 ones need 512 pixels on shelves (the tall one's shelf holds one square), 256 when the
// squares stack beside it; with a fifth square nothing fits 256. Placed apart, inside the image.
TEST(AtlasMaker, PacksIntoTheRoomBesideATallSprite)
{
    const struct
    {
        int squares;
        int32_t size;
    } cases[] = {{1, 256}, {4, 256}, {5, 512}};
    for (const auto& c : cases)
    {
        std::string description = "tall 200 250 #ff0000 solid\n";
        for (int i = 0; i < c.squares; ++i)
            description += "square" + std::to_string(i) + " 50 50 #00ff00 solid\n";
        std::vector<atlasmaker::SpriteSpec> sprites;
        std::string error;
        ASSERT_TRUE(atlasmaker::ParseDescription(description, sprites, &error)) << error;
        atlasmaker::Atlas atlas;
        ASSERT_TRUE(atlasmaker::Build(sprites, atlas, &error)) << error;
        EXPECT_EQ(atlas.image.width, c.size) << c.squares << " squares";
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            const auto& a = atlas.placements[i];
            EXPECT_LE(a.x + sprites[i].width, c.size) << sprites[i].id;
            EXPECT_LE(a.y + sprites[i].height, c.size) << sprites[i].id;
            for (size_t j = 0; j < i; ++j)
            {
                const auto& b = atlas.placements[j];
                const bool apart = a.x >= b.x + sprites[j].width + 2 || b.x >= a.x + sprites[i].width + 2 ||
                                   a.y >= b.y + sprites[j].height + 2 || b.y >= a.y + sprites[i].height + 2;
                EXPECT_TRUE(apart) << sprites[i].id << " and " << sprites[j].id;
            }
        }
    }
}

// A sprite with a repeated edge (bleed=N) keeps its image's pixels and UVs, and the N-pixel ring around
// its image repeats the nearest image pixel (the corners the corner pixel), so that filtering at the
// picture's edge never reads the transparent gap; its ring stays apart from its neighbours, and a
// sprite placed first (at the atlas's corner) is moved in by the ring.
TEST(AtlasMaker, RepeatsABledSpritesEdgeAroundItsImage)
{
    for (int bleed : {1, 2})
    {
        const std::string description = "picture 12 9 #ff8000 checker bleed=" + std::to_string(bleed) +
                                        "\nsquare 6 6 #00ff00 solid\nbar 7 5 #0000ff stripes\n";
        std::vector<atlasmaker::SpriteSpec> sprites;
        std::string error;
        ASSERT_TRUE(atlasmaker::ParseDescription(description, sprites, &error)) << error;
        atlasmaker::Atlas atlas;
        ASSERT_TRUE(atlasmaker::Build(sprites, atlas, &error)) << error;
        const int32_t size = atlas.image.width;
        auto pixel = [&](int32_t x, int32_t y)
        {
            const uint8_t* p = &atlas.image.rgba[((size_t)y * size + x) * 4];
            return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
        };
        const imagediff::Image image = atlasmaker::Generate(sprites[0]);
        auto source = [&](int32_t x, int32_t y)
        {
            const uint8_t* p = &image.rgba[((size_t)y * image.width + x) * 4];
            return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
        };
        const atlasmaker::Placement at = atlas.placements[0];
        EXPECT_GE(at.x, bleed);
        EXPECT_GE(at.y, bleed);
        for (int32_t y = -bleed; y < 9 + bleed; ++y)
            for (int32_t x = -bleed; x < 12 + bleed; ++x)
                ASSERT_EQ(pixel(at.x + x, at.y + y), source(std::clamp(x, 0, 11), std::clamp(y, 0, 8)))
                    << "bleed " << bleed << " at " << x << ", " << y;
        // The UVs name the image, not its ring.
        std::istringstream uvs(atlas.uvTable);
        std::string id;
        float u = 0, v = 0, w = 0, h = 0;
        uvs >> id >> u >> v >> w >> h;
        EXPECT_EQ(id, "picture");
        EXPECT_FLOAT_EQ(u * (float)size, (float)at.x);
        EXPECT_FLOAT_EQ((1.0f - v - h) * (float)size, (float)at.y);
        EXPECT_FLOAT_EQ(w * (float)size, 12.0f);
        // The neighbours' pixels lie outside the ring and its gap.
        for (size_t i = 1; i < sprites.size(); ++i)
        {
            const atlasmaker::Placement& b = atlas.placements[i];
            const bool apart = b.x >= at.x + 12 + bleed + 2 || at.x - bleed >= b.x + sprites[i].width + 2 ||
                               b.y >= at.y + 9 + bleed + 2 || at.y - bleed >= b.y + sprites[i].height + 2;
            EXPECT_TRUE(apart) << sprites[i].id << " with bleed " << bleed;
        }
    }
    // Without a ring the first sprite stays at the corner, its gap transparent.
    std::vector<atlasmaker::SpriteSpec> plain;
    std::string error;
    ASSERT_TRUE(atlasmaker::ParseDescription("picture 12 9 #ff8000 checker\n", plain, &error)) << error;
    atlasmaker::Atlas atlas;
    ASSERT_TRUE(atlasmaker::Build(plain, atlas, &error)) << error;
    EXPECT_EQ(atlas.placements[0].x, 0);
    EXPECT_EQ(atlas.image.rgba[(size_t)12 * 4 + 3], 0);
}

TEST(AtlasMaker, RejectsBadDescriptions)
{
    const char* bad[] = {"a 10\n",
                         "a 0 4 #ffffff\n",
                         "a 4 4 red\n",
                         "a 4 4 #fff\n",
                         "a 4 4 #ffffff wavy\n",
                         "a 4 4 #ffffff border=x\n",
                         "a 4 4 #ffffff pivot=1\n",
                         "a 4 4 #ffffff size=2\n",
                         "a 4 4 #ffffff bleed=3\n",
                         "a 4 4 #ffffff bleed=-1\n",
                         "a 4 4 #ffffff\na 2 2 #000000\n",
                         "a 5000 4 #ffffff\n"};
    for (const char* text : bad)
    {
        std::vector<atlasmaker::SpriteSpec> sprites;
        std::string error;
        EXPECT_FALSE(atlasmaker::ParseDescription(text, sprites, &error)) << text;
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
    std::vector<atlasmaker::SpriteSpec> huge(5);
    for (size_t i = 0; i < huge.size(); ++i)
    {
        huge[i].id = "h" + std::to_string(i);
        huge[i].width = huge[i].height = 4000;
    }
    atlasmaker::Atlas atlas;
    std::string error;
    EXPECT_FALSE(atlasmaker::Build(huge, atlas, &error));
}
} // namespace
