/*
 * Turns a text description into sprites, packs them into one square image and writes that image
 * with two tables. ParseDescription fills the list of SpriteSpec, Build turns the list into an
 * Atlas, and WriteFiles stores it. Inside Build the positions are settled first; then Render
 * supplies each picture, from Generate or from a rasterised drawing, and the picture is copied
 * into place and its table rows appended. Widths and heights in a SpriteSpec are sprite pixels,
 * while placements and bleed are image pixels, density times finer.
 */
#include "tools/atlasmaker/AtlasMaker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>

namespace atlasmaker
{
namespace
{
// Empty pixels between neighbouring footprints, to the right and below. None is needed at the
// square's own edge, so a footprint may end exactly there.
constexpr int32_t kGap = 2;

// 5 × 7 block letters: each row is 5 bits, the high bit on the left.
struct Glyph
{
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {30, 1, 1, 14, 1, 1, 30}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {28, 18, 17, 17, 17, 18, 28}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'G', {14, 17, 16, 23, 17, 17, 15}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 25, 21, 19, 17, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},
    {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},
};

// Accepts a whole word only: strtol stops at the first character it cannot use, so "12px" fails on
// the 'p'. A number too long for long comes back as its limit and fails the range test, which also
// makes the cast lossless. On failure `out` is untouched.
bool ParseInt(const std::string& s, int32_t& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < -1000000 || v > 1000000)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool ParsePair(const std::string& s, int32_t& a, int32_t& b)
{
    const size_t comma = s.find(',');
    return comma != std::string::npos && ParseInt(s.substr(0, comma), a) && ParseInt(s.substr(comma + 1), b);
}

bool ParseColour(const std::string& s, uint8_t rgba[4])
{
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
        return false;
    // The digits are checked first because stoi throws on a pair such as "zz" and would accept
    // "1z" as 1. After that "#ff8000" gives 255, 128, 0 and, having no fourth pair, alpha 255.
    for (size_t i = 1; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i])))
            return false;
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i)
        rgba[i] = static_cast<uint8_t>(std::stoi(s.substr(1 + 2 * i, 2), nullptr, 16));
    if (s.size() == 7)
        rgba[3] = 255;
    return true;
}

bool KnownPattern(const std::string& p)
{
    // The prefix is six characters long, so a length of 7 means exactly one character follows it;
    // Generate reads it at index 6.
    if (p.rfind("glyph:", 0) == 0)
        return p.size() == 7;
    return p == "solid" || p == "frame" || p == "checker" || p == "stripes" || p == "disc";
}

std::string FormatFloat(float v)
{
    char buffer[32];
    // Nine significant digits are enough to read back the same float.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
}
} // namespace

// Appends to `sprites`, and entries already there count in the duplicate test. It stops at the
// first bad line, leaving the sprites of the lines before it in the list.
bool ParseDescription(const std::string& text, std::vector<SpriteSpec>& sprites, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    // The density holds for the sprite lines after it until the next density line; sprites before
    // the first one get 1.
    int32_t number = 0, density = 1;
    auto fail = [&](const std::string& why)
    {
        if (error)
            *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line))
    {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty() || w[0][0] == '#')
            continue;
        // Exactly two words are required, so a sprite line, which has at least four, may still use
        // "density" as its id.
        if (w[0] == "density" && w.size() == 2)
        {
            if (!ParseInt(w[1], density) || density < 1 || density > 4)
                return fail("density must be 1 to 4");
            continue;
        }
        if (w.size() < 4)
            return fail("expected: id width height colour [pattern] [key=value ...]");
        SpriteSpec s;
        s.id = w[0];
        s.density = density;
        if (!ParseInt(w[1], s.width) || !ParseInt(w[2], s.height) || s.width < 1 || s.height < 1 ||
            s.width > 4096 || s.height > 4096)
            return fail("size must be 1 to 4096 pixels");
        // Longer than 4 means that a bare ".svg" is not taken for a drawing; it goes on to
        // ParseColour and fails there.
        const bool drawing = w[3].size() > 4 && w[3].compare(w[3].size() - 4, 4, ".svg") == 0;
        if (drawing)
            s.source = w[3];
        else if (!ParseColour(w[3], s.rgba))
            return fail("colour must be #rrggbb or #rrggbbaa, or a drawing's file ending in .svg");
        for (size_t i = 4; i < w.size(); ++i)
        {
            // The first '=' splits the word, so a label's value may itself contain '='. A word
            // without one is a pattern, and if several are given the last stays.
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos)
            {
                if (drawing)
                    return fail("a drawn sprite takes no pattern (" + w[i] + ")");
                if (!KnownPattern(w[i]))
                    return fail("unknown pattern " + w[i]);
                s.pattern = w[i];
                continue;
            }
            const std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
            bool ok = true;
            if (key == "border")
                ok = ParseInt(value, s.border);
            else if (key == "pivot")
                ok = ParsePair(value, s.pivotX, s.pivotY);
            else if (key == "offset")
                ok = ParsePair(value, s.offsetX, s.offsetY);
            else if (key == "frame")
                ok = ParsePair(value, s.frameWidth, s.frameHeight);
            else if (key == "label")
                s.label = value;
            else if (key == "bleed")
                ok = ParseInt(value, s.bleed) && s.bleed >= 0 && s.bleed <= 2;
            else
                return fail("unknown key " + key);
            if (!ok)
                return fail("bad value for " + key);
        }
        for (const SpriteSpec& other : sprites)
            if (other.id == s.id)
                return fail("id " + s.id + " is listed before");
        // The size test above limits sprite pixels; this one limits the image. A width of 1500
        // passes the first, but at density 3 it makes 4500 image pixels and is refused.
        if (s.ImageWidth() > 4096 || s.ImageHeight() > 4096)
            return fail("the image at density " + std::to_string(density) + " is larger than 4096 pixels");
        sprites.push_back(s);
    }
    return true;
}

imagediff::Image Generate(const SpriteSpec& sprite)
{
    // In this copy width and height become image pixels, so the patterns below are drawn at full
    // density instead of being enlarged afterwards.
    SpriteSpec s = sprite;
    s.width = sprite.ImageWidth();
    s.height = sprite.ImageHeight();
    imagediff::Image image;
    image.width = s.width;
    image.height = s.height;
    // All zero is fully transparent, so pixels marked clear below are just left alone.
    image.rgba.assign(static_cast<size_t>(s.width) * s.height * 4, 0);
    // Half of each colour channel, with the alpha kept: the second tone of frame, checker and
    // stripes.
    const uint8_t dark[4] = {static_cast<uint8_t>(s.rgba[0] / 2), static_cast<uint8_t>(s.rgba[1] / 2),
                             static_cast<uint8_t>(s.rgba[2] / 2), s.rgba[3]};
    const Glyph* glyph = nullptr;
    if (s.pattern.rfind("glyph:", 0) == 0)
        for (const Glyph& g : kGlyphs)
            if (g.c == s.pattern[6])
                glyph = &g;
    // The frame's thickness is an eighth of the shorter side: 4 for 64 x 32. The lower limit of 1
    // keeps a frame on images under 8 pixels.
    const int32_t ring = std::max(1, std::min(s.width, s.height) / 8);
    for (int32_t y = 0; y < s.height; ++y)
    {
        for (int32_t x = 0; x < s.width; ++x)
        {
            const uint8_t* c = s.rgba;
            bool clear = false;
            if (s.pattern == "frame")
                c = (x < ring || y < ring || x >= s.width - ring || y >= s.height - ring) ? dark : s.rgba;
            else if (s.pattern == "checker")
                c = (((x * 4 / s.width) + (y * 4 / s.height)) & 1) ? dark : s.rgba;
            else if (s.pattern == "stripes")
                c = ((x * 6 / s.width) & 1) ? dark : s.rgba;
            else if (s.pattern == "disc")
            {
                // Measured from the pixel's centre in fractions of the image, with 0.25 the square
                // of the radius 0.5. An image that is not square therefore gets an ellipse
                // touching all four sides.
                const float dx = (x + 0.5f) / s.width - 0.5f, dy = (y + 0.5f) / s.height - 0.5f;
                clear = dx * dx + dy * dy > 0.25f;
            }
            else if (s.pattern.rfind("glyph:", 0) == 0)
            {
                // The image is divided into 7 x 9 cells: the 5 x 7 letter and a margin one cell
                // wide, which comes out as -1, 5 or 7. In an image 14 wide, x = 2 gives gx = 0,
                // the letter's left column, read from bit 4. With no glyph found, every pixel
                // stays clear.
                const int32_t gx = x * 7 / s.width - 1, gy = y * 9 / s.height - 1;
                const bool on = glyph != nullptr && gx >= 0 && gx < 5 && gy >= 0 && gy < 7 &&
                                ((glyph->rows[gy] >> (4 - gx)) & 1);
                clear = !on;
            }
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * s.width + x) * 4];
            if (!clear)
                std::memcpy(p, c, 4);
        }
    }
    return image;
}

bool Render(const SpriteSpec& s, const BuildOptions& options, imagediff::Image& out, std::string* error)
{
    if (s.source.empty())
    {
        out = Generate(s);
        return true;
    }
    // A path starting with '/' is used as it is; others are joined to the description's folder.
    const std::string file = s.source[0] == '/' ? s.source : options.folder + "/" + s.source;
    return RasteriseSvg(file, s.ImageWidth(), s.ImageHeight(), options.cacheFolder, out, error,
                        options.stats);
}

namespace
{
// Rows left to right, each as tall as its tallest sprite, in `order`; false when they pass the square.
bool PackOnShelves(const std::vector<SpriteSpec>& sprites, const std::vector<size_t>& order, int32_t size,
                   std::vector<Placement>& placements)
{
    // x and y are where the next footprint goes; shelf is the height of the tallest one in the
    // current row.
    int32_t x = 0, y = 0, shelf = 0;
    for (size_t i : order)
    {
        const int32_t w = sprites[i].FootprintWidth(), h = sprites[i].FootprintHeight();
        // In a square of 64, a 40 x 30 footprint leaves x at 42, so one 30 wide would end at 72
        // and starts a new row at y = 30 + 2 = 32.
        if (x + w > size)
        {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        // Tested after the move to a new row, since a footprint wider than the square fits no row.
        if (w > size || y + h > size)
            return false;
        placements[i] = Placement{x, y};
        x += w + kGap;
        shelf = std::max(shelf, h);
    }
    return true;
}

// Each sprite in `order` at the lowest place (then the leftmost) on the skyline of those placed before,
// the sprites' gaps included: the room a tall sprite's shelf leaves under its shorter neighbours is used.
// False when one finds no place in the square.
bool PackOnSkyline(const std::vector<SpriteSpec>& sprites, const std::vector<size_t>& order, int32_t size,
                   std::vector<Placement>& placements)
{
    struct Segment
    {
        int32_t x, y, width;
    };
    // The segments run left to right and cover the full width without holes or overlaps; y is the
    // first free row below what is placed there, gap included. The update at the end of the loop
    // has to keep this.
    std::vector<Segment> skyline{{0, 0, size}};
    for (size_t i : order)
    {
        const int32_t w = sprites[i].FootprintWidth(), h = sprites[i].FootprintHeight();
        // Starting at size, with a strict comparison below, means that a later position wins only
        // if it is higher up in the image, so ties go to the leftmost.
        int32_t bestX = -1, bestY = size;
        for (size_t s = 0; s < skyline.size(); ++s)
        {
            const int32_t x = skyline[s].x;
            if (x + w > size)
                break;
            int32_t top = 0;
            // The footprint must clear the deepest segment beneath it and its right gap. In a
            // square of 64, after a 40 x 30 footprint the segments are 42 wide at y = 32 and 22
            // wide at y = 0. One of 20 x 10 finds 32 at x = 0 but 0 at x = 42, where it just fits,
            // and goes there.
            for (size_t t = s; t < skyline.size() && skyline[t].x < x + w + kGap; ++t)
                top = std::max(top, skyline[t].y);
            if (top + h <= size && top < bestY)
            {
                bestX = x;
                bestY = top;
            }
        }
        if (bestX < 0)
            return false;
        placements[i] = Placement{bestX, bestY};
        // The new segment covers the sprite and its gap; the segments it covers are cut back or dropped.
        const int32_t end = std::min(size, bestX + w + kGap);
        std::vector<Segment> next;
        for (const Segment& segment : skyline)
        {
            // Segments wholly left or right of the covered span are kept unchanged.
            const int32_t segmentEnd = segment.x + segment.width;
            if (segmentEnd <= bestX || segment.x >= end)
            {
                next.push_back(segment);
                continue;
            }
            if (segment.x < bestX)
                next.push_back({segment.x, segment.y, bestX - segment.x});
            // True only at the first segment the span touches. Once the new segment is in, the
            // last one ends beyond bestX, so it is not added again.
            if (next.empty() || next.back().x + next.back().width <= bestX)
                next.push_back({bestX, bestY + h + kGap, end - bestX});
            // What sticks out on the right keeps its old level.
            if (segmentEnd > end)
                next.push_back({end, segment.y, segmentEnd - end});
        }
        skyline = std::move(next);
    }
    return true;
}
} // namespace

// Starts from an empty Atlas, so earlier contents are lost even on failure, and a drawing that
// fails leaves it partly filled. An empty list succeeds with a transparent 64 x 64 image and empty
// tables.
bool Build(const std::vector<SpriteSpec>& sprites, Atlas& atlas, std::string* error,
           const BuildOptions& options)
{
    atlas = Atlas{};
    atlas.sprites = sprites;
    atlas.placements.assign(sprites.size(), Placement{});
    std::vector<size_t> order(sprites.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices, not sprites, so the tables keep the description's order. Being stable, it
    // leaves sprites of equal height in that order too, and the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b)
                     { return sprites[a].FootprintHeight() > sprites[b].FootprintHeight(); });
    int32_t size = 64;
    for (;; size *= 2)
    {
        if (size > 4096)
        {
            if (error)
                *error = "the sprites do not fit into 4096 × 4096 pixels";
            return false;
        }
        // A failed shelf attempt leaves some placements behind, but a packer that succeeds has set
        // every one.
        if (PackOnShelves(sprites, order, size, atlas.placements) ||
            PackOnSkyline(sprites, order, size, atlas.placements))
            break;
    }
    // The packers placed each footprint; a sprite's image lies inside its repeated edge.
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        // This must come after packing and before copying: from here on a placement means the
        // image's corner, and the edge loop below reaches back from it by bleed pixels.
        atlas.placements[i].x += sprites[i].bleed;
        atlas.placements[i].y += sprites[i].bleed;
    }
    atlas.image.width = atlas.image.height = size;
    atlas.image.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        const SpriteSpec& s = sprites[i];
        imagediff::Image image;
        if (!Render(s, options, image, error))
        {
            if (error)
                *error = "sprite " + s.id + ": " + *error;
            return false;
        }
        const int32_t w = s.ImageWidth(), h = s.ImageHeight();
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(
                &atlas.image
                     .rgba[(static_cast<size_t>(atlas.placements[i].y + row) * size + atlas.placements[i].x) *
                           4],
                &image.rgba[static_cast<size_t>(row) * w * 4], static_cast<size_t>(w) * 4);
        // The repeated edge: each pixel of the ring takes the nearest pixel of the image.
        for (int32_t row = -s.bleed; row < h + s.bleed; ++row)
            for (int32_t column = -s.bleed; column < w + s.bleed; ++column)
            {
                if (row >= 0 && row < h && column >= 0 && column < w)
                    continue;
                // Clamping finds the nearest image pixel: row -1 reads row 0, column w reads
                // column w - 1, and the corners of the ring repeat the image's corner pixels.
                const int32_t fromRow = std::clamp(row, 0, h - 1), fromColumn = std::clamp(column, 0, w - 1);
                std::memcpy(&atlas.image.rgba[(static_cast<size_t>(atlas.placements[i].y + row) * size +
                                               static_cast<size_t>(atlas.placements[i].x + column)) *
                                              4],
                            &image.rgba[(static_cast<size_t>(fromRow) * w + fromColumn) * 4], 4);
            }
        // A negative frame size falls back to the sprite's size. The sprite table holds sprite
        // pixels, not image pixels, so density does not change its sizes.
        const int32_t frameW = s.frameWidth < 0 ? s.width : s.frameWidth;
        const int32_t frameH = s.frameHeight < 0 ? s.height : s.frameHeight;
        // id, name (quoted: the reader drops its first and last character), label, position, frame,
        // offset, pivot, size, extra, border.
        atlas.spriteTable += s.id + "\t\"" + s.id + "\"\t" + s.label;
        for (int32_t v :
             {0, 0, frameW, frameH, s.offsetX, s.offsetY, s.pivotX, s.pivotY, s.width, s.height, 0, s.border})
            atlas.spriteTable += "\t" + std::to_string(v);
        atlas.spriteTable += "\n";
        const float fs = static_cast<float>(size);
        const float u = static_cast<float>(atlas.placements[i].x) / fs;
        // Rows count from the top but v from the bottom, so this is the image's lower edge: with
        // size 128, y = 2 and h = 32 it is 94 / 128 = 0.734375.
        const float v = static_cast<float>(size - atlas.placements[i].y - h) / fs;
        atlas.uvTable += s.id + "\t" + FormatFloat(u) + "\t" + FormatFloat(v) + "\t" +
                         FormatFloat(static_cast<float>(w) / fs) + "\t" +
                         FormatFloat(static_cast<float>(h) / fs) + "\n";
    }
    return true;
}

// Stops at the first failure, and files written before it remain. The folder has to exist already
// for the tables, as ofstream creates none.
bool WriteFiles(const Atlas& atlas, const std::string& folder, const std::string& name, std::string* error)
{
    const std::string base = folder + "/" + name;
    if (!imagediff::WritePng(base + ".png", atlas.image, error))
        return false;
    for (const auto& [suffix, text] :
         {std::pair<const char*, const std::string*>{"_sprites.txt", &atlas.spriteTable},
          {"_uvs.txt", &atlas.uvTable}})
    {
        // Binary mode keeps "\n" as a single byte on every platform.
        std::ofstream out(base + suffix, std::ios::binary);
        out << *text;
        // A stream that did not open also fails here, so one test covers opening and writing.
        if (!out)
        {
            if (error)
                *error = "cannot write " + base + suffix;
            return false;
        }
    }
    return true;
}
} // namespace atlasmaker
