// Drawn sprite sources: an SVG fixture (a gradient, a curve and letters outlined to paths) drawn to the
// exact pixels of a stored picture, the files that are refused with an error naming them, the cache of
// rasterised pictures, and drawn sprites packed into an atlas beside generated ones.
// TORVO_UPDATE_GOLDENS=1 stores the fixture's picture anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/atlasmaker/AtlasMaker.h"
#include "tools/atlasmaker/SvgSource.h"

namespace
{
namespace fs = std::filesystem;
const std::string kData = TORVO_ATLASMAKER_TEST_DATA;
const std::string kSamples = TORVO_SAMPLES;

struct TempFolder
{
    fs::path path;
    TempFolder()
    {
        path = fs::temp_directory_path() /
               ("torvo-svg-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SvgSource, DrawsTheFixtureToTheStoredPicture)
{
    imagediff::Image drawn;
    std::string error;
    ASSERT_TRUE(atlasmaker::RasteriseSvg(kData + "/fixture.svg", 64, 48, "", drawn, &error)) << error;
    const std::string stored = kData + "/fixture.png";
    if (const char* update = std::getenv("TORVO_UPDATE_GOLDENS");
        update != nullptr && std::string(update) == "1")
    {
        ASSERT_TRUE(imagediff::WritePng(stored, drawn, &error)) << error;
    }
    imagediff::Image expected;
    ASSERT_TRUE(imagediff::ReadPng(stored, expected, &error)) << error;
    ASSERT_EQ(expected.width, 64);
    ASSERT_EQ(expected.height, 48);
    for (size_t i = 0; i < expected.rgba.size(); ++i)
        ASSERT_EQ(drawn.rgba[i], expected.rgba[i])
            << "pixel " << (i / 4) % 64 << "," << (i / 4) / 64 << " channel " << i % 4;
    // What the fixture draws is there: the panel's outline, its gradient from blue at the top to white
    // lower down, the hill's green, the letters, and the clear corner outside the rounded panel.
    auto at = [&](int x, int y) { return &drawn.rgba[(static_cast<size_t>(y) * 64 + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0) << "the rounded corner is clear";
    EXPECT_GT(at(32, 4)[2], at(32, 4)[0] + 60) << "blue at the top";
    EXPECT_GT(at(50, 22)[0], at(50, 4)[0] + 30) << "paler lower down";
    EXPECT_GT(at(10, 44)[1], at(10, 44)[0] + 50) << "the hill is green";
    EXPECT_LT(at(7, 14)[0], 80) << "the O's stroke";
    EXPECT_GT(at(14, 14)[0], 100) << "the O's hole";
}

TEST(SvgSource, RefusesFilesThatDoNotDrawNamingThem)
{
    TempFolder tmp;
    const std::string big = tmp / "big.svg";
    WriteFile(big, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><!--" +
                       std::string(atlasmaker::kMaxSvgBytes, 'x') + "--></svg>");
    const std::string notSvg = tmp / "page.svg";
    WriteFile(notSvg, "<html><body/></html>");
    struct Case
    {
        const char* what;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"damaged", kData + "/damaged.svg", "no SVG that draws"},
        {"not an SVG", notSvg, "no SVG that draws"},
        {"missing", tmp / "missing.svg", "no such file"},
        {"over the cap", big, "more than the 1048576"},
    };
    for (const Case& c : cases)
    {
        imagediff::Image out;
        std::string error;
        EXPECT_FALSE(atlasmaker::RasteriseSvg(c.file, 16, 16, "", out, &error)) << c.what;
        EXPECT_EQ(error.rfind(c.file + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SvgSource, ReusesCachedPicturesUntilTheSourceChanges)
{
    TempFolder tmp;
    const std::string file = tmp / "dot.svg";
    const std::string cache = tmp / "cache";
    WriteFile(
        file,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><circle cx=\"4\" cy=\"4\" r=\"3\" "
        "fill=\"#ff0000\"/></svg>");
    atlasmaker::RasterStats stats;
    imagediff::Image first, second, third, other;
    std::string error;
    ASSERT_TRUE(atlasmaker::RasteriseSvg(file, 16, 16, cache, first, &error, &stats)) << error;
    ASSERT_TRUE(atlasmaker::RasteriseSvg(file, 16, 16, cache, second, &error, &stats)) << error;
    EXPECT_EQ(stats.drawn, 1);
    EXPECT_EQ(stats.cached, 1);
    EXPECT_EQ(first.rgba, second.rgba);
    // Another size is another picture.
    ASSERT_TRUE(atlasmaker::RasteriseSvg(file, 32, 32, cache, other, &error, &stats)) << error;
    EXPECT_EQ(stats.drawn, 2);
    // A changed source is drawn again, and so is a damaged cache file.
    WriteFile(
        file,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8 8\"><circle cx=\"4\" cy=\"4\" r=\"3\" "
        "fill=\"#0000ff\"/></svg>");
    ASSERT_TRUE(atlasmaker::RasteriseSvg(file, 16, 16, cache, third, &error, &stats)) << error;
    EXPECT_EQ(stats.drawn, 3);
    EXPECT_EQ(third.rgba[(8 * 16 + 8) * 4 + 2], 255);
    for (const auto& entry : fs::directory_iterator(cache))
        fs::resize_file(entry.path(), 20);
    ASSERT_TRUE(atlasmaker::RasteriseSvg(file, 16, 16, cache, second, &error, &stats)) << error;
    EXPECT_EQ(stats.drawn, 4);
    EXPECT_EQ(second.rgba, third.rgba);
}

TEST(SvgSource, DescriptionsMixDrawnAndGeneratedSprites)
{
    TempFolder tmp;
    fs::create_directories(tmp.path / "art");
    fs::copy_file(kData + "/fixture.svg", tmp / "art/fixture.svg");
    std::vector<atlasmaker::SpriteSpec> sprites;
    std::string error;
    ASSERT_TRUE(atlasmaker::ParseDescription("panel 64 48 art/fixture.svg border=4 pivot=1,2\n"
                                             "fill 8 8 #ff0000\n",
                                             sprites, &error))
        << error;
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].source, "art/fixture.svg");
    EXPECT_EQ(sprites[0].border, 4);
    EXPECT_TRUE(sprites[1].source.empty());
    atlasmaker::BuildOptions options;
    options.folder = tmp.path.string();
    atlasmaker::Atlas atlas;
    ASSERT_TRUE(atlasmaker::Build(sprites, atlas, &error, options)) << error;
    imagediff::Image drawn;
    ASSERT_TRUE(atlasmaker::RasteriseSvg(kData + "/fixture.svg", 64, 48, "", drawn, &error)) << error;
    const atlasmaker::Placement p = atlas.placements[0];
    for (int32_t row = 0; row < 48; ++row)
        ASSERT_EQ(
            std::memcmp(&atlas.image.rgba[(static_cast<size_t>(p.y + row) * atlas.image.width + p.x) * 4],
                        &drawn.rgba[static_cast<size_t>(row) * 64 * 4], 64 * 4),
            0)
            << "row " << row;
    EXPECT_NE(atlas.spriteTable.find("panel\t\"panel\"\tatlas\t0\t0\t64\t48\t0\t0\t1\t2\t64\t48\t0\t4\n"),
              std::string::npos)
        << atlas.spriteTable;

    // At density 2 the drawing has twice the pixels a side; the tables keep the sprite's size, border and
    // pivot, and its UVs cover the larger image.
    sprites.clear();
    ASSERT_TRUE(atlasmaker::ParseDescription("density 2\npanel 32 24 art/fixture.svg border=2 pivot=1,2\n",
                                             sprites, &error))
        << error;
    ASSERT_TRUE(atlasmaker::Build(sprites, atlas, &error, options)) << error;
    EXPECT_EQ(atlas.spriteTable, "panel\t\"panel\"\tatlas\t0\t0\t32\t24\t0\t0\t1\t2\t32\t24\t0\t2\n");
    EXPECT_EQ(atlas.uvTable, "panel\t0\t0.25\t1\t0.75\n");
    for (int32_t row = 0; row < 48; ++row)
        ASSERT_EQ(std::memcmp(&atlas.image.rgba[static_cast<size_t>(row) * atlas.image.width * 4],
                              &drawn.rgba[static_cast<size_t>(row) * 64 * 4], 64 * 4),
                  0)
            << "row " << row << " at density 2";
    std::vector<atlasmaker::SpriteSpec> dense;
    EXPECT_FALSE(atlasmaker::ParseDescription("density 5\n", dense, &error));
    EXPECT_NE(error.find("line 1: density must be 1 to 4"), std::string::npos) << error;
    EXPECT_FALSE(atlasmaker::ParseDescription("density 4\nwide 2000 8 #ffffff\n", dense, &error));
    EXPECT_NE(error.find("line 2: the image at density 4 is larger than 4096 pixels"), std::string::npos)
        << error;

    // A drawing that is not there stops the build, naming the sprite and the file; a drawn sprite takes
    // no pattern.
    sprites.clear();
    ASSERT_TRUE(atlasmaker::ParseDescription("lost 8 8 art/lost.svg\n", sprites, &error)) << error;
    EXPECT_FALSE(atlasmaker::Build(sprites, atlas, &error, options));
    EXPECT_NE(error.find("sprite lost: " + (tmp / "art/lost.svg") + ": no such file"), std::string::npos)
        << error;
    std::vector<atlasmaker::SpriteSpec> more;
    EXPECT_FALSE(atlasmaker::ParseDescription("x 8 8 art/fixture.svg disc\n", more, &error));
    EXPECT_NE(error.find("line 1: a drawn sprite takes no pattern"), std::string::npos) << error;
}
// The samples' drawn atlases build, and every drawing puts paint inside its own box: an SVG whose viewBox
// misses its shapes draws a clear sprite without any error.
TEST(SvgSource, TheSamplesDrawingsAllDraw)
{
    for (const char* name : {"game_atlas.txt", "ui_atlas.txt"})
    {
        std::ifstream in(kSamples + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<atlasmaker::SpriteSpec> sprites;
        std::string error;
        ASSERT_TRUE(atlasmaker::ParseDescription(text, sprites, &error)) << name << ": " << error;
        atlasmaker::BuildOptions options;
        options.folder = kSamples;
        for (const atlasmaker::SpriteSpec& sprite : sprites)
        {
            EXPECT_FALSE(sprite.source.empty()) << name << ": " << sprite.id << " is no drawing";
            imagediff::Image image;
            ASSERT_TRUE(atlasmaker::Render(sprite, options, image, &error)) << name << ": " << error;
            int64_t opaque = 0;
            for (size_t i = 3; i < image.rgba.size(); i += 4)
                opaque += image.rgba[i] > 128;
            EXPECT_GT(opaque * 20, static_cast<int64_t>(image.rgba.size() / 4))
                << name << ": " << sprite.id << " covers less than a twentieth of its box";
        }
    }
    // The story's pictures, drawn for 1024 x 768 pixel textures, fill their frames (the sheet of their
    // surrounds for wide windows leaves each picture's place clear).
    int32_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(kSamples + "/art/story"))
    {
        if (entry.path().filename() == "wide-sides.svg")
            continue;
        imagediff::Image image;
        std::string error;
        ASSERT_TRUE(atlasmaker::RasteriseSvg(entry.path().string(), 1024, 768, "", image, &error)) << error;
        for (size_t i = 3; i < image.rgba.size(); i += 4)
            ASSERT_EQ(image.rgba[i], 255) << entry.path() << " leaves pixel " << i / 4 << " clear";
        ++pictures;
    }
    EXPECT_EQ(pictures, 3);
}
} // namespace
