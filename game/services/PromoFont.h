// The bitmap font of the cross-promotion drawer: a chunked binary file (tag "QUOV") listing the glyphs
// as rectangles of a downloaded glyph image. The drawer builds its badge's count text with it.
//
// The file, big-endian throughout: "QUOV", a 32-bit value not used, then chunks of a 4-byte tag, a
// 32-bit body size and the body. Chunks other than "FONT" are skipped by their size. A "FONT" body:
// version (16 bits, 1 or 2), name length n, n ASCII bytes, a 16-bit value not used, spacing, glyph
// count, then the glyph records: the character (16 bits in version 1; 32 bits in version 2, its low 16
// kept), then x, y, width, height and the height above the baseline (16 bits each, signed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/services/PromoAtlas.h"

namespace TorvoEngine
{
struct Mesh;
} // namespace TorvoEngine

namespace promo
{
inline constexpr uint32_t kFileTag = 0x51554F56; // "QUOV"
inline constexpr uint32_t kFontTag = 0x464F4E54; // "FONT"

struct GlyphRecord
{
    char16_t code;
    int16_t x, y, width, height, yOffset;
};
struct FontFileRecord
{
    std::string name;
    int32_t spacing = 0;
    std::vector<GlyphRecord> glyphs;
};
// Reads a font file. A file that does not start with the tag reads as a font without glyphs. False
// with the reason in `error` when it ends inside a field, a chunk's size is negative or runs past the
// end, or a character repeats. A "FONT" chunk of another version is skipped by its size.
bool ReadFontFile(const uint8_t* data, size_t size, FontFileRecord* font, std::string* error);
} // namespace promo

struct PromoFont : rt::Object
{
    rt::Array<uint8_t>* m_data;
    int32_t m_position;
    rt::String* m_name;
    TorvoEngine::Material* m_material;
    // The glyph texture, kept beside the material so it is destroyed even when the material's shader
    // has no main texture.
    TorvoEngine::Texture2D* m_texture;
    int32_t m_spacing;
    int32_t m_ascent;
    int32_t m_descent;
    rt::Dictionary<char16_t, PromoFrame>* m_glyphs;

    void Ctor();
    // Keeps the bytes, makes the material on the atlas shader with the glyph texture and reads the
    // glyphs. A failed read destroys the texture and the material and answers false.
    bool Load(rt::Array<uint8_t>* bytes, TorvoEngine::Texture2D* texture);
    // The width of the text in texture pixels: the glyphs' widths plus the spacing between them. A
    // character without a glyph is a key-not-found error.
    int32_t MeasureText(rt::String* text);
    // One uploaded mesh of the text's glyph quads, centred on x and with its ascent-to-descent band
    // centred on y (y grows downwards).
    TorvoEngine::Mesh* BuildTextMesh(rt::String* text, float x, float y, float z);
    TorvoEngine::Material* get_Material() { return m_material; }
    void set_Material(TorvoEngine::Material* value) { m_material = value; }
    int32_t get_GlyphCount() { return m_glyphs->get_Count(); }
    // Destroys the glyph texture and the material.
    void Destroy();

    // Reading helpers over the kept bytes: past the end is an index error.
    int16_t ReadInt16();
    int32_t ReadInt32();
    int32_t Remaining() { return (m_data != nullptr ? m_data->Length() : 0) - m_position; }
    static int32_t MakeTag(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
    {
        return static_cast<int32_t>((uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d);
    }

    static void RegisterClass(rt::Image* image);

private:
    PromoFrame GlyphOf(char16_t c);
};
