#include "tools/promowriter/PromoWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/levelwriter/LevelWriter.h"

namespace promowriter
{
namespace
{
struct Bytes
{
    std::vector<uint8_t> data;
    void U16(int32_t v)
    {
        data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        data.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    void U32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
    void Raw(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); }
};

struct Rgba
{
    uint8_t r, g, b, a;
};

struct Canvas
{
    int32_t width, height;
    std::vector<uint8_t> rgba;
    Canvas(int32_t w, int32_t h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    void Set(int32_t x, int32_t y, Rgba c)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, Rgba c)
    {
        for (int32_t j = y; j < y + h; ++j)
            for (int32_t i = x; i < x + w; ++i)
                Set(i, j, c);
    }
    void Frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, Rgba c)
    {
        Fill(x, y, w, t, c);
        Fill(x, y + h - t, w, t, c);
        Fill(x, y, t, h, c);
        Fill(x + w - t, y, t, h, c);
    }
    // A disc in the box (cx, cy the centre, r the radius, in pixels).
    void Disc(float cx, float cy, float r, Rgba c)
    {
        for (int32_t j = static_cast<int32_t>(cy - r); j <= static_cast<int32_t>(cy + r); ++j)
            for (int32_t i = static_cast<int32_t>(cx - r); i <= static_cast<int32_t>(cx + r); ++i)
            {
                const float dx = static_cast<float>(i) + 0.5f - cx;
                const float dy = static_cast<float>(j) + 0.5f - cy;
                if (dx * dx + dy * dy <= r * r)
                    Set(i, j, c);
            }
    }
    // A filled diamond or triangle by a point test over the box.
    template <class Inside> void Shape(int32_t x, int32_t y, int32_t w, int32_t h, Rgba c, Inside inside)
    {
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                if (inside((static_cast<float>(i) + 0.5f) / static_cast<float>(w),
                           (static_cast<float>(j) + 0.5f) / static_cast<float>(h)))
                    Set(x + i, y + j, c);
    }
};

// The seven segments of a digit (a top, b top right, c bottom right, d bottom, e bottom left, f top
// left, g middle), by digit.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// One digit of 8 x 12 pixels at (x, y), 2-pixel strokes.
void Digit(Canvas& c, int32_t x, int32_t y, int32_t digit, Rgba colour)
{
    const uint8_t s = kSegments[digit];
    if (s & 0x01)
        c.Fill(x + 1, y, 6, 2, colour);
    if (s & 0x02)
        c.Fill(x + 6, y + 1, 2, 5, colour);
    if (s & 0x04)
        c.Fill(x + 6, y + 6, 2, 5, colour);
    if (s & 0x08)
        c.Fill(x + 1, y + 10, 6, 2, colour);
    if (s & 0x10)
        c.Fill(x, y + 6, 2, 5, colour);
    if (s & 0x20)
        c.Fill(x, y + 1, 2, 5, colour);
    if (s & 0x40)
        c.Fill(x + 1, y + 5, 6, 2, colour);
}

// The atlas: 512 x 320. Frames in drawer units (one texture pixel each); y from the image's top.
struct FrameSpec
{
    const char* name;
    int32_t x, y, w, h;
    bool pivot;
    int32_t px, py;
};
constexpr int32_t kIconSize = 56;
// The icons' row, apart from the panel above by a transparent gap so no frame samples its neighbour.
constexpr int32_t kIconRow = 208;
const FrameSpec kFrames[] = {
    // The panel from its top-left corner; the tab left of the panel's edge, 68 below its top; the
    // decoration (an arrow) in the tab's middle; the badge over the tab's top-left corner; the overlays at
    // an icon's lower right; the page dots about their centres.
    {"panel", 0, 0, 240, 200, true, 0, 0},
    {"tab", 244, 0, 28, 64, true, 28, -68},
    {"deco1", 276, 0, 16, 16, true, 22, -92},
    {"badge", 296, 0, 22, 22, true, 38, -56},
    {"new", 324, 0, 24, 10, true, -4, -16},
    {"old", 324, 14, 24, 10, true, -4, -16},
    {"dot", 352, 0, 8, 8, false, 0, 0},
    {"dotOn", 364, 0, 8, 8, false, 0, 0},
};
const Rgba kIconColours[kItemCount] = {{220, 70, 60, 255},  {60, 170, 90, 255},  {60, 110, 220, 255},
                                       {230, 180, 40, 255}, {160, 80, 200, 255}, {40, 180, 190, 255},
                                       {230, 120, 170, 255}, {120, 120, 120, 255}};

std::vector<uint8_t> AtlasImage()
{
    Canvas c(512, 320);
    // Panel: a dark card with a light border and a lighter header band.
    c.Fill(0, 0, 240, 200, {28, 36, 64, 255});
    c.Fill(3, 3, 234, 20, {44, 56, 96, 255});
    c.Frame(0, 0, 240, 200, 3, {130, 170, 230, 255});
    // Tab: orange, its left side rounded by two cut corners, a darker edge.
    c.Fill(244, 0, 28, 64, {240, 150, 40, 255});
    c.Frame(244, 0, 28, 64, 2, {180, 100, 20, 255});
    for (int32_t j = 0; j < 4; ++j)
        for (int32_t i = 0; i < 4 - j; ++i)
        {
            c.Set(244 + i, j, {0, 0, 0, 0});
            c.Set(244 + i, 63 - j, {0, 0, 0, 0});
        }
    // Decoration: a white arrow pointing left.
    c.Shape(276, 0, 16, 16, {255, 255, 255, 255},
            [](float u, float v) { return u >= 0.2f && u <= 0.8f && std::fabs(v - 0.5f) <= (u - 0.2f) * 0.8f; });
    // Badge: a red disc with a white ring.
    c.Disc(307, 11, 11, {255, 255, 255, 255});
    c.Disc(307, 11, 9, {210, 30, 40, 255});
    // Overlays: a green label (new) and a yellow one (an update).
    c.Fill(324, 0, 24, 10, {40, 200, 80, 255});
    c.Fill(326, 4, 20, 2, {255, 255, 255, 255});
    c.Fill(324, 14, 24, 10, {240, 200, 40, 255});
    c.Fill(326, 18, 20, 2, {90, 60, 0, 255});
    // Dots: grey and white discs.
    c.Disc(356, 4, 3.5f, {120, 130, 150, 255});
    c.Disc(368, 4, 3.5f, {255, 255, 255, 255});
    // Icons: a coloured rounded tile with a white shape, one shape per item.
    for (int32_t i = 0; i < kItemCount; ++i)
    {
        const int32_t x = i * kIconSize;
        const int32_t y = kIconRow;
        c.Fill(x + 2, y + 2, kIconSize - 4, kIconSize - 4, kIconColours[i]);
        c.Frame(x + 2, y + 2, kIconSize - 4, kIconSize - 4, 2, {255, 255, 255, 200});
        const Rgba white{255, 255, 255, 255};
        switch (i % 4)
        {
        case 0:
            c.Disc(static_cast<float>(x) + 28, static_cast<float>(y) + 28, 12, white);
            break;
        case 1:
            c.Shape(x + 14, y + 14, 28, 28, white,
                    [](float u, float v) { return std::fabs(u - 0.5f) + std::fabs(v - 0.5f) <= 0.5f; });
            break;
        case 2:
            c.Shape(x + 14, y + 14, 28, 28, white, [](float u, float v) { return std::fabs(u - 0.5f) <= v * 0.5f; });
            break;
        default:
            c.Fill(x + 17, y + 17, 22, 22, white);
            break;
        }
        // The item's number in its top-left corner, so the pages tell apart.
        Digit(c, x + 6, y + 6, i + 1, white);
    }
    return levelwriter::EncodePng(c.width, c.height, c.rgba);
}

std::string AtlasDescription()
{
    std::string json = R"({"meta":{"format":"promo-pivot","image":"promo_atlas.png"},"frames":[)";
    bool first = true;
    const auto add = [&](const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, bool pivot,
                         int32_t px, int32_t py)
    {
        json += std::string(first ? "" : ",") + R"({"filename":")" + name + R"(","frame":{"x":)" +
                std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"w":)" + std::to_string(w) +
                R"(,"h":)" + std::to_string(h) + "}";
        if (pivot)
            json += R"(,"pivot":{"x":)" + std::to_string(px) + R"(,"y":)" + std::to_string(py) + "}";
        json += "}";
        first = false;
    };
    for (const FrameSpec& f : kFrames)
        add(f.name, f.x, f.y, f.w, f.h, f.pivot, f.px, f.py);
    for (int32_t i = 0; i < kItemCount; ++i)
        add("icon" + std::to_string(i + 1), i * kIconSize, kIconRow, kIconSize, kIconSize, false, 0, 0);
    return json + "]}";
}

// The ten digits, 8 x 12 pixels each in one row of a 128 x 16 image, 10 above the baseline.
std::vector<Glyph> DigitGlyphs()
{
    std::vector<Glyph> digits;
    for (int32_t i = 0; i < 10; ++i)
        digits.push_back(Glyph{static_cast<uint32_t>('0' + i), i * 10 + 1, 2, 8, 12, 10});
    return digits;
}

std::vector<uint8_t> FontImage()
{
    Canvas c(128, 16);
    for (int32_t i = 0; i < 10; ++i)
        Digit(c, i * 10 + 1, 2, i, {255, 255, 255, 255});
    return levelwriter::EncodePng(c.width, c.height, c.rgba);
}

std::string Content(const std::string& columns)
{
    const std::string p = kRelativePrefix;
    std::string json = R"({"style":{"columns":)" + columns +
                       R"(,"rowGap":1,"rows":2,"slideTime":0.3,"bounce":0,"dim":"#00000080",)"
                       R"("panelHeight":0.7,"placement":1,"background":"panel","decoration":"deco","tab":"tab",)"
                       R"("badge":"badge","newOverlay":"new","oldOverlay":"old","frame":null,"dot":"dot",)"
                       R"("activeDot":"dotOn","dotSpacing":2,"scrollEase":8,"lag":0},"items":[)";
    for (int32_t i = 0; i < kItemCount; ++i)
    {
        const std::string n = std::to_string(i + 1);
        json += std::string(i ? "," : "") + R"({"name":"Game )" + n + R"(","installedImage":"icon)" + n +
                R"(","outdatedImage":"icon)" + n + R"(","notInstalledImage":"icon)" + n +
                R"(","scheme":"torvogame)" + n + R"(","schemeSuffix":"","storeId":")" +
                std::to_string(1000000 + i + 1) + R"(","linkId":"promo-)" + n + R"("})";
    }
    json += R"(],"assets":{"atlases":[{"json":")" + p + R"(promo_atlas.json","image":")" + p +
            R"(promo_atlas.png"}],"fonts":[{"font":")" + p + R"(promo_font.fnt","image":")" + p +
            R"(promo_font.png"}]}})";
    return json;
}

std::vector<uint8_t> TextBytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}
} // namespace

std::vector<uint8_t> FontBody(int32_t version, const std::string& name, int32_t spacing,
                              const std::vector<Glyph>& glyphs)
{
    Bytes b;
    b.U16(version);
    b.U16(static_cast<int32_t>(name.size()));
    b.Raw(name);
    b.U16(0);
    b.U16(spacing);
    b.U16(static_cast<int32_t>(glyphs.size()));
    for (const Glyph& g : glyphs)
    {
        if (version == 2)
            b.U32(g.code);
        else
            b.U16(static_cast<int32_t>(g.code));
        b.U16(g.x);
        b.U16(g.y);
        b.U16(g.width);
        b.U16(g.height);
        b.U16(g.yOffset);
    }
    return b.data;
}

std::vector<uint8_t> FontFile(const std::vector<Chunk>& chunks)
{
    Bytes f;
    f.Raw("QUOV");
    f.U32(1);
    for (const Chunk& c : chunks)
    {
        f.Raw(c.tag.substr(0, 4));
        f.U32(static_cast<uint32_t>(c.body.size()));
        f.data.insert(f.data.end(), c.body.begin(), c.body.end());
    }
    return f.data;
}

std::vector<File> SampleFiles()
{
    return {
        {"promo_atlas.png", AtlasImage()},
        {"promo_atlas.json", TextBytes(AtlasDescription())},
        {"promo_font.fnt", FontFile({{"FONT", FontBody(1, "Digits", 1, DigitGlyphs())}})},
        {"promo_font.png", FontImage()},
        {kContent, TextBytes(Content("3"))},
        {kBadStyleContent, TextBytes(Content("0"))},
    };
}

bool WriteSampleFiles(const std::string& folder, std::string* error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    for (const File& f : SampleFiles())
    {
        const std::string path = folder + "/" + f.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        if (!out)
        {
            if (error != nullptr)
                *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
} // namespace promowriter
