/*
 * Reads a binary glyph list and turns text into textured quads. ReadFontFile parses the bytes into
 * plain records without touching the runtime; PromoFont::Load converts those into frames keyed by
 * character and works out the font's ascent and descent. MeasureText and BuildTextMesh then look
 * up each character through GlyphOf, so Load must have succeeded before they can handle any text
 * that is not empty. A parse either gives the whole font or an error with an emptied record.
 */
#include "game/services/PromoFont.h"

#include <algorithm>
#include <bitset>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// A big-endian cursor over the file; every read past the end throws.
struct Cursor
{
    // `size` is the end offset counted from `data`, not a length from `at`. That lets a cursor
    // over one chunk share the file's base pointer and simply stop earlier.
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    // Thrown by the checked reads and caught at the end of ReadFontFile, so it never leaves that
    // function.
    struct End
    {
    };
    size_t Remaining() const { return size - at; }
    uint32_t U32()
    {
        // The length is tested before any byte is read, so a failed read leaves `at` where it was.
        if (Remaining() < 4)
            throw End{};
        const uint32_t v = (uint32_t(data[at]) << 24) | (uint32_t(data[at + 1]) << 16) |
                           (uint32_t(data[at + 2]) << 8) | data[at + 3];
        at += 4;
        return v;
    }
    int16_t I16()
    {
        if (Remaining() < 2)
            throw End{};
        return UncheckedI16();
    }
    // For callers that have already made sure two bytes remain.
    int16_t UncheckedI16()
    {
        const uint16_t v = static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
        at += 2;
        return static_cast<int16_t>(v);
    }
};

// The bytes are joined as unsigned and then reinterpreted, so FF FE gives -2.
int16_t BigEndian16(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

// Decodes n glyph records of recordSize bytes (the character's low 16 bits at codeAt, then the box).
void DecodeGlyphs(const uint8_t* r, size_t n, size_t recordSize, size_t codeAt, promo::GlyphRecord* out)
{
    // No bounds are checked here: the caller must guarantee n whole records at r and n places at
    // out.
    for (size_t i = 0; i < n; ++i, r += recordSize)
    {
        promo::GlyphRecord& g = out[i];
        g.code = static_cast<char16_t>((r[codeAt] << 8) | r[codeAt + 1]);
        // The five box fields are the last 10 bytes of a record in both versions: offset 2 of 12
        // bytes in version 1, offset 4 of 14 in version 2.
        const uint8_t* box = r + (recordSize - 10);
        g.x = BigEndian16(box);
        g.y = BigEndian16(box + 2);
        g.width = BigEndian16(box + 4);
        g.height = BigEndian16(box + 6);
        g.yOffset = BigEndian16(box + 8);
    }
}

// The characters of a read in progress whose characters are not in ascending order, one bit each. The
// read clears the bits it set when it ends, so no read clears all 8 KiB.
thread_local std::bitset<65536> t_seen;
} // namespace

bool promo::ReadFontFile(const uint8_t* data, size_t size, FontFileRecord* font, std::string* error)
{
    *font = FontFileRecord{};
    Cursor in{data, size};
    std::string failure;
    // Characters in ascending order cannot repeat; the set of seen characters is kept only from the
    // first one out of order on.
    std::bitset<65536>* seen = nullptr;
    // Starts below every character, so the first glyph never counts as out of order. It carries
    // over from one font chunk to the next, which makes the repeat check cover the whole file.
    int32_t last = -1;

    try
    {
        // A foreign file is a success with no glyphs, but one shorter than four bytes fails,
        // because the tag itself cannot be read.
        if (in.U32() != kFileTag)
            return true;
        in.U32();
        while (failure.empty() && in.Remaining() > 0)
        {
            const uint32_t tag = in.U32();
            const int32_t bodySize = static_cast<int32_t>(in.U32());
            // A size that would move backwards or past the end cannot be a chunk of this file.
            if (bodySize < 0 || static_cast<size_t>(bodySize) > in.Remaining())
            {
                failure = "a chunk's size " + std::to_string(bodySize) + " does not fit the file";
                break;
            }
            // Cannot run past the file, since bodySize was just checked against the remaining
            // bytes.
            const size_t bodyEnd = in.at + static_cast<size_t>(bodySize);
            if (tag != kFontTag)
            {
                in.at = bodyEnd;
                continue;
            }
            // The body's fields are read within the body: a record that runs past its end is damage,
            // not the start of the next chunk.
            Cursor body{data, bodyEnd, in.at};
            // The outer cursor moves on before the body is parsed, so leaving the body early still
            // continues at the next chunk.
            in.at = bodyEnd;
            const int16_t version = body.I16();
            if (version != 1 && version != 2)
                continue; // a version this reader does not know: its body is skipped whole
            // A zero or negative length means no name bytes follow. With several font chunks the
            // last name and spacing win, while the glyphs add up.
            const int16_t nameLength = body.I16();
            if (nameLength > 0)
            {
                if (body.Remaining() < static_cast<size_t>(nameLength))
                    throw Cursor::End{};
                font->name.assign(reinterpret_cast<const char*>(data + body.at),
                                  static_cast<size_t>(nameLength));
                body.at += static_cast<size_t>(nameLength);
            }
            body.I16();
            font->spacing = body.I16();
            // A negative count is treated as no glyphs. The 16-bit field also caps the reservation
            // below at 32767 more records, whatever the file claims.
            const int16_t count = body.I16();
            const size_t recordSize = version == 1 ? 12 : 14;
            if (count > 0)
                font->glyphs.reserve(font->glyphs.size() + static_cast<size_t>(count));
            // The records that fit the body are decoded without a length check each; a count that runs
            // past the body ends the read where the first missing record would start.
            const int32_t whole = count > 0 ? static_cast<int32_t>(std::min<size_t>(
                                                  static_cast<size_t>(count), body.Remaining() / recordSize))
                                            : 0;
            const uint8_t* r = data + body.at;
            body.at += static_cast<size_t>(whole) * recordSize;
            // In version 2 the character takes four bytes, and big-endian order puts its low 16
            // bits at offset 2.
            const size_t codeAt = version == 1 ? 0 : 2;
            // The records are decoded in one pass straight into their places, then checked for a
            // repeated character in a second one (a failed read keeps none of them).
            const size_t base = font->glyphs.size();
            font->glyphs.resize(base + static_cast<size_t>(whole));
            // Taken only after the resize, which may move the vector's storage.
            GlyphRecord* glyphs = font->glyphs.data();
            DecodeGlyphs(r, static_cast<size_t>(whole), recordSize, codeAt, glyphs + base);
            for (size_t k = base; k < base + static_cast<size_t>(whole); ++k)
            {
                const char16_t code = glyphs[k].code;
                // For the characters 65, 66, 64 the set is first needed at 64: 65 and 66 are
                // marked then, 64 is found unmarked, and the read goes on. For 65, 65 the second
                // is not above the last, 65 gets marked, and the repeat is found.
                if (seen == nullptr && code <= last)
                {
                    seen = &t_seen;
                    for (size_t before = 0; before < k; ++before)
                        (*seen)[glyphs[before].code] = true;
                }
                if (seen != nullptr)
                {
                    if ((*seen)[code])
                    {
                        failure = "character " + std::to_string(int(code)) + " is listed twice";
                        font->glyphs.resize(k); // the bits of the ones kept are cleared below
                        break;
                    }
                    (*seen)[code] = true;
                }
                last = code;
            }
            // Tested after the repeat check, so a repeated character among the records present is
            // reported in preference to the truncation.
            if (failure.empty() && whole < count)
                throw Cursor::End{};
        }
    }
    catch (const Cursor::End&)
    {
        failure = "the file ends inside a field";
    }
    // Must run before the record is emptied below, because the glyph list is what tells which bits
    // were set. A bit left behind would make a later read on this thread report a false repeat.
    if (seen != nullptr)
        for (const GlyphRecord& g : font->glyphs)
            (*seen)[g.code] = false;
    if (failure.empty())
        return true;
    *error = failure;
    *font = FontFileRecord{};
    return false;
}

void PromoFont::Ctor()
{
    m_name = rt::StringNew("");
    m_glyphs = rt::NewObject<rt::Dictionary<char16_t, PromoFrame>>();
}

// Reads at m_position in the kept bytes, apart from the cursor ReadFontFile uses. A successful
// Load leaves m_position at the end, so a read after it raises an error.
int16_t PromoFont::ReadInt16()
{
    if (Remaining() < 2)
        rt::RaiseIndexOutOfRangeException("the font file ends at %d", m_position);
    const uint8_t* p = m_data->Data() + m_position;
    m_position += 2;
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

int32_t PromoFont::ReadInt32()
{
    if (Remaining() < 4)
        rt::RaiseIndexOutOfRangeException("the font file ends at %d", m_position);
    const uint8_t* p = m_data->Data() + m_position;
    m_position += 4;
    // Packs the bytes as the tags are packed: 46 4F 4E 54 gives the value of kFontTag.
    return MakeTag(p[0], p[1], p[2], p[3]);
}

// The pointers are cleared afterwards, so a second call finds nothing to destroy.
void PromoFont::Destroy()
{
    if (TE::Object::op_Implicit(m_texture))
        TE::Object::Destroy(m_texture);
    if (TE::Object::op_Implicit(m_material))
        TE::Object::Destroy(m_material);
    m_texture = nullptr;
    m_material = nullptr;
}

// Takes over the texture: on failure it is destroyed here, so the caller must not go on using it.
bool PromoFont::Load(rt::Array<uint8_t>* bytes, TE::Texture2D* texture)
{
    m_data = bytes;
    m_position = 0;
    m_texture = texture;
    // Made before the parse, so the failure path can release material and texture together through
    // Destroy.
    m_material = PromoAtlas::MakeMaterial(texture);
    promo::FontFileRecord file;
    std::string error;
    const bool read = bytes != nullptr &&
                      promo::ReadFontFile(bytes->Data(), static_cast<size_t>(bytes->Length()), &file, &error);
    if (!read)
    {
        TE::Debug::LogWarning(rt::StringNew(
            ("Promo font does not load: " + (bytes == nullptr ? std::string("no bytes") : error)).c_str()));
        Destroy();
        return false;
    }
    m_position = bytes->Length();
    m_name = rt::StringNew(file.name.c_str());
    m_spacing = file.spacing;
    const int32_t tw = TE::Object::op_Implicit(texture) ? texture->get_width() : 0;
    const int32_t th = TE::Object::op_Implicit(texture) ? texture->get_height() : 0;
    for (const promo::GlyphRecord& g : file.glyphs)
    {
        m_ascent = std::max<int32_t>(m_ascent, g.yOffset);
        // The part of a glyph below the baseline: height 12 with yOffset 9 gives 3.
        m_descent = std::max<int32_t>(m_descent, g.height - g.yOffset);
        m_glyphs->Add(g.code, PromoAtlas::MakeFrame(g.x, g.y, g.width, g.height, 0, g.yOffset, tw, th));
    }
    return true;
}

PromoFrame PromoFont::GlyphOf(char16_t c)
{
    PromoFrame frame{};
    if (!m_glyphs->TryGetValue(c, &frame))
        rt::RaiseKeyNotFoundException("the font has no glyph for character %d", int(c));
    return frame;
}

// Spacing counts only between characters: widths 5, 6 and 7 with spacing 1 give 18 + 2 = 20. Empty
// text is 0, not minus one spacing.
int32_t PromoFont::MeasureText(rt::String* text)
{
    if (text == nullptr)
        rt::RaiseArgumentNullException("text");
    int32_t width = 0;
    for (int32_t i = 0; i < text->m_length; ++i)
        width += static_cast<int32_t>(GlyphOf(text->Chars()[i]).width);
    return text->m_length > 0 ? width + m_spacing * (text->m_length - 1) : 0;
}

TE::Mesh* PromoFont::BuildTextMesh(rt::String* text, float x, float y, float z)
{
    // Also acts as the check of the input: null text or a character without a glyph raises here,
    // before any array is made.
    const int32_t width = MeasureText(text);
    float cursor = x - static_cast<float>(width >> 1);
    // With ascent 10 and descent 4 this is 10 - 7 = 3, so the band runs from y - 7 to y + 7.
    // Halving by a shift keeps the result whole.
    const int32_t baseline = m_ascent - ((m_ascent + m_descent) >> 1);
    const int32_t n = text->m_length;
    auto* vertices = rt::NewArray<TE::Vector3>(4 * n);
    auto* uvs = rt::NewArray<TE::Vector2>(4 * n);
    auto* triangles = rt::NewArray<int32_t>(6 * n);
    for (int32_t i = 0; i < n; ++i)
    {
        const PromoFrame g = GlyphOf(text->Chars()[i]);
        const float top = y + static_cast<float>(baseline) - g.pivotY;
        const float left = cursor - g.pivotX;
        TE::Vector3* v = vertices->Data() + 4 * i;
        v[0] = TE::Vector3{left, top, z};
        v[1] = TE::Vector3{left + g.width, top, z};
        v[2] = TE::Vector3{left + g.width, top + g.height, z};
        v[3] = TE::Vector3{left, top + g.height, z};
        TE::Vector2* uv = uvs->Data() + 4 * i;
        // The frame's v is subtracted from 1 because it counts from the image's top, while texture
        // v counts from the bottom.
        uv[0] = TE::Vector2{g.uMin, 1.0f - g.vMin};
        uv[1] = TE::Vector2{g.uMax, 1.0f - g.vMin};
        uv[2] = TE::Vector2{g.uMax, 1.0f - g.vMax};
        uv[3] = TE::Vector2{g.uMin, 1.0f - g.vMax};
        int32_t* t = triangles->Data() + 6 * i;
        const int32_t b = 4 * i;
        // Two triangles share the diagonal from corner 0 to corner 2; the second glyph uses 4, 5,
        // 6 and 6, 7, 4.
        t[0] = b, t[1] = b + 1, t[2] = b + 2, t[3] = b + 2, t[4] = b + 3, t[5] = b;
        cursor += g.width + static_cast<float>(m_spacing);
    }
    auto* mesh = rt::NewObject<TE::Mesh>();
    // The triangles index into the vertices, so the vertices are set first.
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    mesh->UploadMeshData(true);
    return mesh;
}

void PromoFont::RegisterClass(rt::Image* image)
{
    using F = PromoFont;
    // Everything here is filled at run time by Load, so no field is serialized.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<F>(image, game::kGameNamespace, "PromoFont", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_data, H)
        .TORVO_RT_FIELD(F, m_position, H)
        .TORVO_RT_FIELD(F, m_name, H)
        .TORVO_RT_FIELD(F, m_material, H)
        .TORVO_RT_FIELD(F, m_texture, H)
        .TORVO_RT_FIELD(F, m_spacing, H)
        .TORVO_RT_FIELD(F, m_ascent, H)
        .TORVO_RT_FIELD(F, m_descent, H)
        .TORVO_RT_FIELD(F, m_glyphs, H)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Load)
        .TORVO_RT_METHOD(F, MeasureText)
        .TORVO_RT_METHOD(F, BuildTextMesh)
        .TORVO_RT_METHOD(F, get_Material)
        .TORVO_RT_METHOD(F, set_Material)
        .TORVO_RT_METHOD(F, Destroy)
        .TORVO_RT_METHOD(F, ReadInt16)
        .TORVO_RT_METHOD(F, ReadInt32)
        .TORVO_RT_METHOD(F, Remaining)
        .TORVO_RT_METHOD(F, MakeTag, S);
}
