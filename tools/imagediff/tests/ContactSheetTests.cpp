#include <gtest/gtest.h>

#include "tools/imagediff/ContactSheet.h"

namespace
{
imagediff::Image Solid(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    imagediff::Image image;
    image.width = width;
    image.height = height;
    for (int32_t i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {r, g, b, 255});
    return image;
}

const uint8_t* At(const imagediff::Image& image, int32_t x, int32_t y)
{
    return &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
}
} // namespace

// Scaling takes the mean of the pixels each new one covers: a 4 x 2 picture of two halves, black and
// white, becomes 2 x 1 of black and white; a column of two, one black and one white, becomes grey.
TEST(ContactSheet, ScalingAveragesTheCoveredPixels)
{
    imagediff::Image halves = Solid(4, 2, 0, 0, 0);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 2; x < 4; ++x)
            std::fill_n(&halves.rgba[(size_t(y) * 4 + size_t(x)) * 4], 3, uint8_t(255));
    const imagediff::Image scaled = imagediff::ScaleToWidth(halves, 2);
    ASSERT_EQ(scaled.width, 2);
    ASSERT_EQ(scaled.height, 1);
    EXPECT_EQ(At(scaled, 0, 0)[0], 0);
    EXPECT_EQ(At(scaled, 1, 0)[0], 255);

    imagediff::Image rows = Solid(2, 2, 0, 0, 0);
    std::fill_n(&rows.rgba[8], 3, uint8_t(255));
    std::fill_n(&rows.rgba[12], 3, uint8_t(255));
    const imagediff::Image grey = imagediff::ScaleToWidth(rows, 1);
    ASSERT_EQ(grey.height, 1);
    EXPECT_EQ(At(grey, 0, 0)[0], 128);
}

// Three pictures in rows of two: the sheet is two tiles wide, its rows as tall as their tallest tile, each
// tile in its place with the gap round it, and the empty place of the last row left as ground.
TEST(ContactSheet, TilesStandInRowsWithGaps)
{
    const std::vector<imagediff::Image> pictures = {Solid(40, 20, 255, 0, 0), Solid(20, 20, 0, 255, 0),
                                                    Solid(10, 5, 0, 0, 255)};
    imagediff::Image sheet;
    std::string error;
    ASSERT_TRUE(imagediff::MakeContactSheet(pictures, 2, 10, 2, sheet, &error)) << error;
    EXPECT_EQ(sheet.width, 2 + 2 * (10 + 2));
    EXPECT_EQ(sheet.height, 2 + 10 + 2 + 5 + 2); // rows of 10 (the square's) and 5
    EXPECT_EQ(At(sheet, 2, 2)[0], 255);          // the red one, 10 x 5
    EXPECT_EQ(At(sheet, 2, 8)[0], 24);           // below it, ground
    EXPECT_EQ(At(sheet, 14, 11)[1], 255);        // the green one, 10 x 10
    EXPECT_EQ(At(sheet, 2, 14)[2], 255);         // the blue one, second row
    EXPECT_EQ(At(sheet, 14, 14)[2], 34);         // the second row's empty place
    EXPECT_EQ(At(sheet, 0, 0)[3], 255);          // opaque
}

TEST(ContactSheet, RefusesNoPicturesAndBadSizes)
{
    imagediff::Image sheet;
    std::string error;
    EXPECT_FALSE(imagediff::MakeContactSheet({}, 2, 10, 2, sheet, &error));
    EXPECT_EQ(error, "no pictures");
    EXPECT_FALSE(imagediff::MakeContactSheet({Solid(2, 2, 0, 0, 0)}, 0, 10, 2, sheet, &error));
    EXPECT_FALSE(imagediff::MakeContactSheet({Solid(2, 2, 0, 0, 0)}, 2, 0, 2, sheet, &error));
    EXPECT_FALSE(imagediff::MakeContactSheet({imagediff::Image{}}, 2, 10, 2, sheet, &error));
    EXPECT_EQ(error, "a picture of no pixels");
}
