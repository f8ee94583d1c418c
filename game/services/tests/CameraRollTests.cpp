// The photo plug-in's snapshot: the PNG holds the frame's RGB with its rows swapped top to bottom (the
// alpha dropped), and without a graphics device the save fails with its log line and writes nothing.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/tests/GameTestNative.h"
#include "game/services/CameraRoll.h"

namespace camera_roll_tests
{
struct Decoded
{
    uint32_t width = 0, height = 0;
    int colorType = -1;
    std::vector<uint8_t> rgb;
};

Decoded Decode(const std::vector<uint8_t>& bytes)
{
    Decoded out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return out;
    out.colorType = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0 ? 6 : 2;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr))
        out.rgb.clear();
    return out;
}

TEST(CameraRollPng, TheRowsAreSwappedAndTheAlphaDropped)
{
    // 3 x 2: the first row red, green, blue; the second row white, black, grey; alpha varies.
    const std::vector<uint8_t> rgba = {255, 0, 0, 10,  0, 255, 0, 20, 0, 0, 255, 30,
                                       255, 255, 255, 0, 0, 0, 0, 255, 128, 128, 128, 128};
    const Decoded flipped = Decode(game::CameraRoll::EncodePng(rgba.data(), 3, 2, true));
    ASSERT_EQ(flipped.width, 3u);
    ASSERT_EQ(flipped.height, 2u);
    EXPECT_EQ(flipped.colorType, 2) << "no alpha channel";
    const std::vector<uint8_t> expected = {255, 255, 255, 0, 0, 0, 128, 128, 128, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(flipped.rgb, expected);
    const Decoded straight = Decode(game::CameraRoll::EncodePng(rgba.data(), 3, 2, false));
    EXPECT_EQ(std::vector<uint8_t>(straight.rgb.begin(), straight.rgb.begin() + 3), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_TRUE(game::CameraRoll::EncodePng(rgba.data(), 0, 2, true).empty());
    EXPECT_TRUE(game::CameraRoll::EncodePng(nullptr, 3, 2, true).empty());
}

TEST(CameraRollSnapshot, WithoutAGraphicsDeviceTheSaveFailsAndWritesNothing)
{
    const std::filesystem::path album = std::filesystem::temp_directory_path() / "hads-album-test";
    std::filesystem::remove_all(album);
    setenv("TORVO_PHOTO_ALBUM", album.string().c_str(), 1);
    gametest::LogLines().clear();
    CameraRollSaveSnapshot("ignored");
    CameraRollSaveSnapshot(nullptr);
    unsetenv("TORVO_PHOTO_ALBUM");
    ASSERT_EQ(gametest::LogLines().size(), 2u);
    EXPECT_NE(gametest::LogLines()[0].find(game::CameraRoll::kFailedText), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(album));
}
} // namespace camera_roll_tests
