#pragma once
// The atlas maker: generates sprite images from a small text description, packs them into one atlas
// image and writes the two atlas tables the game's atlas table reads (the sprite table of 15
// tab-separated fields and the UV table of 5).
//
// Description lines (blank lines and lines starting with '#' are ignored), whitespace-separated:
//   id width height colour [pattern] [key=value ...]
// colour is #rrggbb or #rrggbbaa; pattern is solid (default), frame, checker, stripes, disc or glyph:C
// (a block letter or digit C); keys: border=N (pixels left out of the UVs), pivot=X,Y, offset=X,Y,
// frame=W,H (the frame size, default the image size), label=TEXT.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/imagediff/ImageDiff.h"

namespace atlasmaker
{
struct SpriteSpec
{
    std::string id;
    std::string label = "atlas";
    int32_t width = 0, height = 0;
    uint8_t rgba[4] = {255, 255, 255, 255};
    std::string pattern = "solid";
    int32_t border = 0;
    int32_t pivotX = 0, pivotY = 0, offsetX = 0, offsetY = 0;
    int32_t frameWidth = -1, frameHeight = -1; // -1: the image size
};

struct Placement
{
    int32_t x = 0, y = 0; // top-left pixel in the atlas image (rows top first)
};

struct Atlas
{
    std::vector<SpriteSpec> sprites;
    std::vector<Placement> placements;
    imagediff::Image image;
    std::string spriteTable;
    std::string uvTable;
};

// Reads a description; false with the line and reason in `error`.
bool ParseDescription(const std::string& text, std::vector<SpriteSpec>& sprites, std::string* error);
// The generated image of one sprite (RGBA, rows top first).
imagediff::Image Generate(const SpriteSpec& sprite);
// Packs the sprites (tallest first, shelves, 2 pixels apart) into the smallest power-of-two square of
// 64 to 4096 pixels that holds them, draws them and writes both tables. UVs have their origin at the
// atlas image's bottom-left corner. False when the sprites do not fit.
bool Build(const std::vector<SpriteSpec>& sprites, Atlas& atlas, std::string* error);
// Writes the atlas image and both tables into `folder` as <name>.png, <name>_sprites.txt, <name>_uvs.txt.
bool WriteFiles(const Atlas& atlas, const std::string& folder, const std::string& name, std::string* error);
} // namespace atlasmaker
