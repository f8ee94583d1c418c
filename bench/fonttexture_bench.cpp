// The dynamic font texture against bare libraries doing the same work:
//   PrepareGlyphs_Engine     Font::PrepareGlyphs of 500 glyphs not yet in the texture, at sizes 16 and 24
//                            (the default font, rendering mode 0, a 1024 x 1024 texture so no rebuild)
//   PrepareGlyphs_FreeType   FT_Load_Char with FT_LOAD_RENDER (unhinted) of the same 1,000 glyphs on a
//                            face of the same font bytes
//   Pack_CornerPacker        Font::PackGlyphCell of 2,000 glyph cells into one square block
//   Pack_StbRectPack         stbrp_pack_rects of the same cells into the same area, in one call
//   Pack_StbRectPackOneByOne stbrp_pack_rects of one cell at a time (arriving like glyphs do)
// Goals: PrepareGlyphs_Engine / PrepareGlyphs_FreeType <= 1.15; Pack_CornerPacker / Pack_StbRectPack
// <= 1.5. The pack rows (argument: the cells' area as a percentage of the area) report fill (packed cell
// area / area) and the cells packed.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"
#include "engine/textures/Texture2D.h"

using namespace TextRenderingPrivate;

namespace
{
constexpr int kGlyphCount = 500;
constexpr int kPackSides[] = {12, 16, 20, 24};
constexpr int kTextureSide = 1024;

struct Fixture
{
    Font* font = nullptr;
    Texture2D* texture = nullptr;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::vector<uint16_t> codes; // 500 characters the embedded face draws, space excluded
    std::vector<Font::IntRect> cells; // 2,000 glyph cells (w x h with padding, wide ones turned)
    int64_t cellArea = 0;
};

Fixture& Get()
{
    static Fixture* s_Fixture = nullptr;
    if (s_Fixture != nullptr)
        return *s_Fixture;
    s_Fixture = new Fixture();
    Fixture& f = *s_Fixture;
    PreInitializeEngine();
    EngineCoreStart start;
    start.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterFontClass();
    };
    StartEngineCore(start);
    BuildEngineClassTables();

    f.texture = CreateObjectOfClass<Texture2D>();
    f.texture->Reset();
    f.font = CreateObjectOfClass<Font>();
    f.font->Reset();
    if (!MakeDefaultDynamicFont(*f.font, kDefaultFontFacePath))
        return f;
    f.font->m_Texture = PPtr<Texture>(f.texture);
    f.font->AfterLoad(3);

    FT_Init_FreeType(&f.library);
    FT_New_Memory_Face(f.library, f.font->m_FontData.data(), (FT_Long)f.font->m_FontData.size(), 0, &f.face);
    for (uint32_t c = 33; c < 0xFFFF && (int)f.codes.size() < kGlyphCount; ++c)
        if (FT_Get_Char_Index(f.face, c) != 0)
            f.codes.push_back((uint16_t)c);

    // The cells the font would reserve: bitmap sizes of the 500 characters at four sizes, turned when
    // wider than high, with the font's padding on each side.
    const int32_t q = f.font->m_CharacterPadding;
    int64_t& area = f.cellArea;
    for (uint16_t c : f.codes)
        for (int side : kPackSides)
        {
            FT_Set_Char_Size(f.face, 0, side * 64, 72, 72);
            if (FT_Load_Char(f.face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0)
                continue;
            int32_t w = (int32_t)f.face->glyph->bitmap.width, h = (int32_t)f.face->glyph->bitmap.rows;
            if (h < w)
                std::swap(w, h);
            const Font::IntRect cell = {0, 0, w + 2 * q, h + 2 * q};
            f.cells.push_back(cell);
            area += (int64_t)cell.width * cell.height;
        }
    return f;
}

void PrepareGlyphs_Engine(benchmark::State& state)
{
    Fixture& f = Get();
    if (f.codes.size() != (size_t)kGlyphCount)
    {
        state.SkipWithError("the default font face did not load");
        return;
    }
    Font& font = *f.font;
    for (auto _ : state)
    {
        state.PauseTiming();
        font.m_TexWidth = font.m_TexHeight = kTextureSide;
        font.RebuildDynamicTexture();
        state.ResumeTiming();
        bool ok = font.PrepareGlyphs(f.codes.data(), kGlyphCount, 16, 0, nullptr, 1.0f);
        ok = font.PrepareGlyphs(f.codes.data(), kGlyphCount, 24, 0, nullptr, 1.0f) && ok;
        benchmark::DoNotOptimize(ok);
        if (!ok || font.m_TexWidth != kTextureSide || font.m_TexHeight != kTextureSide)
            state.SkipWithError("the texture was rebuilt or the glyphs did not fit");
    }
    state.counters["glyphs"] = (double)font.m_CharacterRects.size();
    state.SetItemsProcessed(state.iterations() * 2 * kGlyphCount);
}

void PrepareGlyphs_FreeType(benchmark::State& state)
{
    Fixture& f = Get();
    if (f.face == nullptr)
    {
        state.SkipWithError("the default font face did not load");
        return;
    }
    for (auto _ : state)
    {
        int64_t texels = 0;
        for (int side : {16, 24})
        {
            FT_Set_Char_Size(f.face, 0, side * 64, 72, 72);
            for (uint16_t c : f.codes)
                if (FT_Load_Char(f.face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0)
                    texels += (int64_t)f.face->glyph->bitmap.width * f.face->glyph->bitmap.rows;
        }
        benchmark::DoNotOptimize(texels);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kGlyphCount);
}

// The square side whose area is the cells' area over the argument (in percent): at 80 a good packer
// places every cell, at 95 none can, and the fill tells how close each gets.
int32_t PackSide(const benchmark::State& state, const Fixture& f)
{
    return (int32_t)std::ceil(std::sqrt((double)f.cellArea / ((double)state.range(0) / 100.0)));
}

void ReportFill(benchmark::State& state, int32_t side, int64_t packedArea, int32_t packed)
{
    state.counters["fill"] = (double)packedArea / ((double)side * side);
    state.counters["packed"] = packed;
    state.counters["side"] = side;
}

void Pack_CornerPacker(benchmark::State& state)
{
    Fixture& f = Get();
    Font& font = *f.font;
    const int32_t side = PackSide(state, f);
    int64_t packedArea = 0;
    int32_t packed = 0;
    for (auto _ : state)
    {
        font.m_TexWidth = font.m_TexHeight = font.m_BlockSize = side;
        font.m_BlockIndex = 0;
        font.ResetGlyphPacking();
        packedArea = 0;
        packed = 0;
        for (const Font::IntRect& cell : f.cells)
        {
            int32_t x = 0, y = 0;
            if (font.PackGlyphCell(cell.width, cell.height, x, y))
            {
                packedArea += (int64_t)cell.width * cell.height;
                ++packed;
            }
        }
        benchmark::DoNotOptimize(packedArea);
    }
    ReportFill(state, side, packedArea, packed);
}

void PackStb(benchmark::State& state, bool oneByOne)
{
    Fixture& f = Get();
    const int32_t side = PackSide(state, f);
    std::vector<stbrp_node> nodes((size_t)side);
    std::vector<stbrp_rect> rects(f.cells.size());
    int64_t packedArea = 0;
    int32_t packed = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < f.cells.size(); ++i)
            rects[i] = {(int)i, f.cells[i].width, f.cells[i].height, 0, 0, 0};
        stbrp_context context;
        stbrp_init_target(&context, side, side, nodes.data(), (int)nodes.size());
        if (oneByOne)
            for (stbrp_rect& rect : rects)
                stbrp_pack_rects(&context, &rect, 1);
        else
            stbrp_pack_rects(&context, rects.data(), (int)rects.size());
        packedArea = 0;
        packed = 0;
        for (const stbrp_rect& rect : rects)
            if (rect.was_packed)
            {
                packedArea += (int64_t)rect.w * rect.h;
                ++packed;
            }
        benchmark::DoNotOptimize(packedArea);
    }
    ReportFill(state, side, packedArea, packed);
}

void Pack_StbRectPack(benchmark::State& state)
{
    PackStb(state, false);
}

void Pack_StbRectPackOneByOne(benchmark::State& state)
{
    PackStb(state, true);
}
} // namespace

BENCHMARK(PrepareGlyphs_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(PrepareGlyphs_FreeType)->Unit(benchmark::kMillisecond);
BENCHMARK(Pack_CornerPacker)->Arg(80)->Arg(95)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pack_StbRectPack)->Arg(80)->Arg(95)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pack_StbRectPackOneByOne)->Arg(80)->Arg(95)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
