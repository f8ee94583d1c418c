#pragma once
// The atlas maker: generates sprite images from a small text description, packs them into one atlas
// image and writes the two atlas tables the game's atlas table reads (the sprite table of 15
// tab-separated fields and the UV table of 5).
//
// Description lines (blank lines and lines starting with '#' are ignored), whitespace-separated:
//   id width height colour [pattern] [key=value ...]
//   id width height drawing.svg [key=value ...]
// colour is #rrggbb or #rrggbbaa; a drawing (a file name ending in .svg, relative to the description's
// folder) is rasterised to the sprite's size when the atlas is built (SvgSource.h); pattern is solid
// (default), frame, checker, stripes, disc or glyph:C (a block letter or digit C); keys: border=N (pixels
// left out of the UVs), pivot=X,Y, offset=X,Y, frame=W,H (the frame size, default the image size),
// label=TEXT, bleed=N (0 to 2: the image's outermost pixels repeated N image pixels out around it, so that
// filtering at its edges reads the picture's own colour, not the transparent gap: for a picture drawn
// unblended, whose edge would otherwise show as a dark line).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/atlasmaker/SvgSource.h"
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
    std::string source; // a drawing's file as the description names it; empty: a generated pattern
    int32_t border = 0;
    int32_t pivotX = 0, pivotY = 0, offsetX = 0, offsetY = 0;
    int32_t frameWidth = -1, frameHeight = -1; // -1: the image size
    int32_t density = 1;                       // image pixels to a sprite pixel
    int32_t bleed = 0;                         // image pixels of repeated edge around the image
    int32_t ImageWidth() const { return width * density; }
    int32_t ImageHeight() const { return height * density; }
    // The room the sprite takes in the atlas: its image and the repeated edge around it.
    int32_t FootprintWidth() const { return ImageWidth() + 2 * bleed; }
    int32_t FootprintHeight() const { return ImageHeight() + 2 * bleed; }
};

struct Placement
{
    int32_t x = 0, y = 0; // top-left pixel of the sprite's image in the atlas image (rows top first)
};

// Where a description's drawings are found and their rasterised pictures are kept.
struct BuildOptions
{
    std::string folder = "."; // the description's folder, which drawings are named relative to
    std::string cacheFolder;  // empty: every drawing is rasterised
    RasterStats* stats = nullptr;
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
// The generated image of one sprite of a pattern (RGBA, rows top first), at its density.
imagediff::Image Generate(const SpriteSpec& sprite);
// The image of one sprite: its drawing rasterised, or its pattern generated. False with an error naming
// the drawing's file when it does not draw.
bool Render(const SpriteSpec& sprite, const BuildOptions& options, imagediff::Image& out, std::string* error);
// Packs the sprites (tallest first, 2 pixels apart) into the smallest power-of-two square of 64 to 4096
// pixels that holds them, on shelves or, where shelves do not fit a square, each at the lowest place of
// the skyline of those before it; draws them and writes both tables. UVs have their origin at the
// atlas image's bottom-left corner. False when the sprites do not fit or a drawing does not draw.
bool Build(const std::vector<SpriteSpec>& sprites, Atlas& atlas, std::string* error,
           const BuildOptions& options = BuildOptions());
// Writes the atlas image and both tables into `folder` as <name>.png, <name>_sprites.txt, <name>_uvs.txt.
bool WriteFiles(const Atlas& atlas, const std::string& folder, const std::string& name, std::string* error);
} // namespace atlasmaker
