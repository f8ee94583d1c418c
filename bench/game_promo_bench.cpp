// BM_ReadPromoFont reads a 256-glyph font file (version 2 records after one other chunk) with the
// drawer's reader; BM_HandWrittenFontReader walks the same chunks with direct big-endian loads and no
// checks beyond the lengths into the same records (goal: at most 1.3 times).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/services/PromoFont.h"
#include "game/services/tests/PromoFontBytes.h"

namespace
{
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
} // namespace

BENCHMARK_MAIN();
