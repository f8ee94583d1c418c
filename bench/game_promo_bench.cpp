// BM_ReadPromoFont reads a 256-glyph font file (version 2 records after one other chunk) with the
// drawer's reader; BM_HandWrittenFontReader walks the same chunks with direct big-endian loads and no
// checks beyond the lengths into the same records (goal: at most 1.3 times).
// BM_DrawerLayout40Items lays out a drawer of 40 items (three columns, two rows a page) and builds the
// quads of its icons and their overlays through promo::LayoutItems and CrossPromoSprite::BuildMesh;
// BM_HandWrittenDrawerQuads computes the same 80 rectangles in one loop and fills the same vertex, UV and
// index arrays into as many engine meshes (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/GameBenchEngine.h"
#include "engine/meshes/Mesh.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/services/CrossPromoLayout.h"
#include "game/services/CrossPromoSprite.h"
#include "game/services/PromoFont.h"
#include "game/services/tests/PromoFontBytes.h"

namespace
{
namespace TE = TorvoEngine;
const std::vector<uint8_t>& FontFile()
{
    static const std::vector<uint8_t> file = []
    {
        std::vector<promo_test::Glyph> glyphs;
        for (uint32_t i = 0; i < 256; ++i)
            glyphs.push_back(
                promo_test::Glyph{0x20 + i, int32_t(i % 16) * 16, int32_t(i / 16) * 16, 14, 15, 12});
        promo_test::Bytes info;
        info.Raw(std::string(64, 'i'));
        return promo_test::FontFile({{"INFO", info}, {"FONT", promo_test::FontBody(2, "Badge", 1, glyphs)}})
            .data;
    }();
    return file;
}

void BM_ReadPromoFont(benchmark::State& state)
{
    const std::vector<uint8_t>& file = FontFile();
    promo::FontFileRecord font;
    std::string error;
    for (auto _ : state)
    {
        const bool read = promo::ReadFontFile(file.data(), file.size(), &font, &error);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(font.glyphs.data());
    }
    if (font.glyphs.size() != 256)
        state.SkipWithError("the font did not read");
}
BENCHMARK(BM_ReadPromoFont);

uint32_t U32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
int16_t I16(const uint8_t* p)
{
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

// The same chunks read with plain loads: lengths checked once per chunk, no repeated-code check.
bool HandRead(const std::vector<uint8_t>& f, promo::FontFileRecord* font)
{
    *font = promo::FontFileRecord{};
    size_t at = 8;
    while (at + 8 <= f.size())
    {
        const uint32_t tag = U32(&f[at]);
        const size_t size = U32(&f[at + 4]);
        at += 8;
        if (at + size > f.size())
            return false;
        if (tag == promo::kFontTag)
        {
            const uint8_t* p = &f[at];
            const int16_t version = I16(p);
            const int16_t nameLength = I16(p + 2);
            font->name.assign(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(nameLength));
            p += 4 + nameLength + 2;
            font->spacing = I16(p);
            const int16_t count = I16(p + 2);
            p += 4;
            font->glyphs.reserve(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
            {
                promo::GlyphRecord g;
                if (version == 2)
                {
                    g.code = static_cast<char16_t>(U32(p) & 0xFFFF);
                    p += 4;
                }
                else
                {
                    g.code = static_cast<char16_t>(static_cast<uint16_t>(I16(p)));
                    p += 2;
                }
                g.x = I16(p), g.y = I16(p + 2), g.width = I16(p + 4), g.height = I16(p + 6),
                g.yOffset = I16(p + 8);
                p += 10;
                font->glyphs.push_back(g);
            }
        }
        at += size;
    }
    return true;
}

void BM_HandWrittenFontReader(benchmark::State& state)
{
    const std::vector<uint8_t>& file = FontFile();
    promo::FontFileRecord font;
    for (auto _ : state)
    {
        const bool read = HandRead(file, &font);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(font.glyphs.data());
    }
    if (font.glyphs.size() != 256)
        state.SkipWithError("the font did not read");
}
BENCHMARK(BM_HandWrittenFontReader);

// --- the drawer's layout and quads ---

constexpr int32_t kItems = 40;
constexpr float kPanelWidth = 240, kPanelHeight = 200, kIcon = 56;

void StartEngine()
{
    gamebench::EngineStart start;
    start.registerClasses = [] { RegisterMeshClassCallbacks(); };
    gamebench::StartEngine(start);
}

// One icon sprite and one overlay sprite per item, as the drawer's table holds them.
struct DrawerSprites
{
    std::vector<CrossPromoSprite*> icons, overlays;
    std::vector<promo::LayoutItem> items;
    DrawerSprites()
    {
        for (int32_t i = 0; i < kItems; ++i)
        {
            const PromoFrame icon = PromoAtlas::MakeFrame((i % 8) * 56, 208, 56, 56, 28, 28, 512, 320);
            const PromoFrame overlay = PromoAtlas::MakeFrame(324, 0, 24, 10, -4, -16, 512, 320);
            icons.push_back(CrossPromoSprite::FromFrame(icon, nullptr));
            overlays.push_back(CrossPromoSprite::FromFrame(overlay, nullptr));
            rt::GCHandleNew(icons.back());
            rt::GCHandleNew(overlays.back());
            promo::LayoutItem item;
            item.installed = item.notInstalled = item.shown = promo::SpriteSize{kIcon, kIcon};
            items.push_back(item);
        }
    }
    void DestroyMeshes()
    {
        for (std::vector<CrossPromoSprite*>* list : {&icons, &overlays})
            for (CrossPromoSprite* s : *list)
                if (s->m_mesh != nullptr)
                {
                    TE::Object::DestroyImmediate(s->m_mesh);
                    s->m_mesh = nullptr;
                }
    }
};

void BM_DrawerLayout40Items(benchmark::State& state)
{
    StartEngine();
    DrawerSprites sprites;
    promo::LayoutResult layout;
    for (auto _ : state)
    {
        promo::LayoutItems(sprites.items, promo::SpriteSize{kPanelWidth, kPanelHeight}, 0.0f, 3, 2, 1.0f, &layout);
        for (int32_t i = 0; i < kItems; ++i)
        {
            const promo::LayoutPlacement& at = layout.placements[static_cast<size_t>(i)];
            sprites.icons[static_cast<size_t>(i)]->BuildMesh(at.x, at.y, -0.8f);
            sprites.overlays[static_cast<size_t>(i)]->BuildMesh(at.x, at.y, -0.7f);
        }
        state.PauseTiming();
        sprites.DestroyMeshes();
        state.ResumeTiming();
    }
    if (layout.placements.size() != static_cast<size_t>(kItems))
        state.SkipWithError("the drawer did not lay out");
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DrawerLayout40Items)->Unit(benchmark::kMicrosecond);

// The same places and quads by hand: four corners, four UVs and two triangles into a new engine mesh.
TE::Mesh* HandQuad(float left, float top, float w, float h, float z, const PromoFrame& f)
{
    auto* vertices = rt::NewArray<TE::Vector3>(4);
    TE::Vector3* v = vertices->Data();
    v[0] = {left, top, z}, v[1] = {left + w, top, z}, v[2] = {left + w, top + h, z}, v[3] = {left, top + h, z};
    auto* uvs = rt::NewArray<TE::Vector2>(4);
    TE::Vector2* uv = uvs->Data();
    uv[0] = {f.uMin, 1 - f.vMin}, uv[1] = {f.uMax, 1 - f.vMin}, uv[2] = {f.uMax, 1 - f.vMax},
    uv[3] = {f.uMin, 1 - f.vMax};
    auto* triangles = rt::NewArray<int32_t>(6);
    int32_t* t = triangles->Data();
    t[0] = 0, t[1] = 1, t[2] = 2, t[3] = 2, t[4] = 3, t[5] = 0;
    auto* mesh = rt::NewObject<TE::Mesh>();
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    mesh->UploadMeshData(true);
    return mesh;
}

void BM_HandWrittenDrawerQuads(benchmark::State& state)
{
    StartEngine();
    const PromoFrame icon = PromoAtlas::MakeFrame(0, 208, 56, 56, 28, 28, 512, 320);
    const PromoFrame overlay = PromoAtlas::MakeFrame(324, 0, 24, 10, -4, -16, 512, 320);
    std::vector<TE::Mesh*> meshes(2 * kItems);
    for (auto _ : state)
    {
        // The drawer's walk of the grid (column l runs on across pages, row j, page t) in integers.
        const int32_t cw = 56, ch = 56, gapX = (240 - 3 * cw) / 4, gapY = (200 - 2 * ch) / 3;
        int32_t l = 0, j = 0, t = 0;
        for (int32_t i = 0; i < kItems; ++i)
        {
            const float x = static_cast<float>(l * gapX + cw + (l - 1) * cw + cw / 2 + gapX + t * gapX);
            const float y = static_cast<float>(ch + (j - 1) * ch + ch / 2 + gapY + j * gapY);
            meshes[2 * i] = HandQuad(x - 28, y - 28, 56, 56, -0.8f, icon);
            meshes[2 * i + 1] = HandQuad(x + 4, y + 16, 24, 10, -0.7f, overlay);
            if ((l + 1) % 3 != 0)
                ++l;
            else if (++j % 2 != 0)
                l = (l / 3) * 3;
            else
                j = 0, ++t, ++l;
        }
        state.PauseTiming();
        for (TE::Mesh*& m : meshes)
        {
            TE::Object::DestroyImmediate(m);
            m = nullptr;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_HandWrittenDrawerQuads)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
