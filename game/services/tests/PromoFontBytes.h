// Font files of the cross-promotion drawer built byte by byte (big-endian), for the font tests and the
// font fuzz target's starting corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace promo_test
{
struct Bytes
{
    std::vector<uint8_t> data;

    Bytes& Tag(const char* four)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(four[i]));
        return *this;
    }
    Bytes& U16(int32_t v)
    {
        data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        data.push_back(static_cast<uint8_t>(v & 0xFF));
        return *this;
    }
    Bytes& U32(int64_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
        return *this;
    }
    Bytes& Raw(const std::string& s)
    {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Chunk(const char* tag, const Bytes& body)
    {
        Tag(tag).U32(static_cast<int64_t>(body.data.size()));
        data.insert(data.end(), body.data.begin(), body.data.end());
        return *this;
    }
};

struct Glyph
{
    uint32_t code;
    int32_t x, y, width, height, yOffset;
};

// A "FONT" body of the version with the name, spacing and glyphs.
inline Bytes FontBody(int32_t version, const std::string& name, int32_t spacing,
                      const std::vector<Glyph>& glyphs)
{
    Bytes b;
    b.U16(version).U16(static_cast<int32_t>(name.size())).Raw(name).U16(0).U16(spacing);
    b.U16(static_cast<int32_t>(glyphs.size()));
    for (const Glyph& g : glyphs)
    {
        if (version == 2)
            b.U32(g.code);
        else
            b.U16(static_cast<int32_t>(g.code));
        b.U16(g.x).U16(g.y).U16(g.width).U16(g.height).U16(g.yOffset);
    }
    return b;
}

inline Bytes FontFile(const std::vector<std::pair<const char*, Bytes>>& chunks)
{
    Bytes f;
    f.Tag("QUOV").U32(1);
    for (const auto& [tag, body] : chunks)
        f.Chunk(tag, body);
    return f;
}

// The ten digits, 8 x 12 pixels each in one row of a 128 x 16 image, 10 above the baseline.
inline std::vector<Glyph> DigitGlyphs()
{
    std::vector<Glyph> digits;
    for (int32_t i = 0; i < 10; ++i)
        digits.push_back(Glyph{uint32_t('0' + i), i * 8, 0, 8, 12, 10});
    return digits;
}
} // namespace promo_test
