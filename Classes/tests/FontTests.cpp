// Fonts: the default dynamic font as the data builder writes it, read back and prepared at two sizes,
// styles and rendering modes (packing invariants, turned glyphs, padding, the CJK fallback face), the
// texture's growth with its one notification and the maximum-size failure, the stored record's round
// trips and the conversions of older versions, and the font library's failed start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Classes/SystemFont.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/FontFaces.h"
#include "engine/text/FontResources.h"
#include "engine/text/TextFormat.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/TextRenderingModule.h"
#include "engine/textures/Texture2D.h"

using namespace TextRenderingPrivate;

namespace
{
dynamic_array<uint8_t> WriteFont(Font& font)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    font.TransferStreamWrite(writer);
    EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    return bytes;
}

void ReadFont(Font& font, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0, kMemDefault);
    reader.GetCachedReader().BeginReading(&cache, 0, bytes.size());
    font.TransferStreamRead(reader);
    EXPECT_EQ(reader.GetCachedReader().EndReading(), bytes.size());
}

std::vector<uint16_t> Utf16(const std::u16string& text)
{
    return std::vector<uint16_t>(text.begin(), text.end());
}

// One packed cell in texels.
struct Cell
{
    int32_t x, y, w, h;
};
Cell CellOf(const Font& font, const CharacterInfo& info)
{
    const float W = (float)font.m_TexWidth, H = (float)font.m_TexHeight;
    const int32_t x = (int32_t)std::lround(info.uv.x * W);
    const int32_t w = (int32_t)std::lround(info.uv.width * W);
    const int32_t h = (int32_t)std::lround(-info.uv.height * H);
    const int32_t y = (int32_t)std::lround((info.uv.y + info.uv.height) * H);
    return {x, y, w, h};
}

class FontTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Object* o : m_Objects)
            DestroyObject(o);
    }
    template <class T> T* Make()
    {
        T* t = CreateObjectOfClass<T>();
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }
    // The default font as the data builder writes it (DejaVu Sans embedded, its own texture), read back
    // from its stream into a new object and loaded as from a file.
    Font* LoadDefaultFont(int32_t renderingMode = 0)
    {
        Texture2D* texture = Make<Texture2D>();
        Font* written = Make<Font>();
        EXPECT_TRUE(MakeDefaultDynamicFont(*written, kDefaultFontFacePath));
        written->SetName("Arial.ttf");
        written->m_Texture = PPtr<Texture>(texture);
        written->m_FontRenderingMode = renderingMode;
        const dynamic_array<uint8_t> bytes = WriteFont(*written);
        Font* font = Make<Font>();
        ReadFont(*font, bytes);
        font->AfterLoad(3);
        return font;
    }
    std::vector<Object*> m_Objects;
};

TEST_F(FontTest, DefaultFontPreparesTheSampleTextAtEverySizeStyleAndMode)
{
    const std::vector<uint16_t> text = Utf16(u"Hello \u2014 World \u4f60\u597d");
    for (int32_t mode : {0, 2})
    {
        SCOPED_TRACE(mode);
        Font* font = LoadDefaultFont(mode);
        ASSERT_TRUE(font->IsDynamic());
        EXPECT_STREQ(font->m_FontNames[0].c_str(), "DejaVu Sans"); // the embedded family goes first
        EXPECT_GT(font->m_Ascent, 0.0f);
        EXPECT_EQ(font->m_TextureRebuiltCount, 1); // loaded from a file
        for (int32_t size : {16, 24})
            for (int32_t style : {0, 2})
                ASSERT_TRUE(
                    font->PrepareGlyphs(text.data(), (int32_t)text.size(), size, style, nullptr, 1.0f));
        Texture2D* texture = font->GetTexture2D();
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->GetDataWidth(), 256);
        ASSERT_EQ(texture->GetDataHeight(), 256);
        const int32_t q = font->m_CharacterPadding;
        const int32_t B = font->m_BlockSize;
        EXPECT_EQ(B, 128); // 8 x 16 after the first rebuild

        // Every distinct character at 2 sizes x 2 styles ('l' and 'o' repeat; the space counts).
        std::vector<uint16_t> distinct = text;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        ASSERT_EQ(font->m_CharacterRects.size(), distinct.size() * 4);
        ASSERT_EQ(font->m_UsedRects.size(), font->m_CharacterRects.size());

        std::vector<Cell> cells;
        for (size_t i = 0; i < font->m_CharacterRects.size(); ++i)
        {
            const CharacterInfo& info = font->m_CharacterRects[i];
            const Cell c = CellOf(*font, info);
            // The reserved rectangle is the padded cell (no spacing), the quad is the cell's size.
            const Font::IntRect& used = font->m_UsedRects[i];
            EXPECT_EQ(used.width, c.w);
            EXPECT_EQ(used.height, c.h);
            EXPECT_FLOAT_EQ(info.flipped ? -info.vert.height : info.vert.width, (float)c.w);
            EXPECT_FLOAT_EQ(info.flipped ? info.vert.width : -info.vert.height, (float)c.h);
            // Inside the texture and inside one block.
            EXPECT_GE(c.x, 0);
            EXPECT_GE(c.y, 0);
            EXPECT_LE(c.x + c.w, 256);
            EXPECT_LE(c.y + c.h, 256);
            EXPECT_EQ(c.x / B, (c.x + c.w - 1) / B) << i;
            EXPECT_EQ(c.y / B, (c.y + c.h - 1) / B) << i;
            for (const Cell& o : cells)
                EXPECT_FALSE(c.x < o.x + o.w && c.y < o.y + o.h && o.x < c.x + c.w && o.y < c.y + c.h) << i;
            cells.push_back(c);
        }
        // The first glyph after the rebuild: its cell at the block's corner, its texels from (q, q).
        EXPECT_EQ(cells[0].x, 0);
        EXPECT_EQ(cells[0].y, 0);

        const SharedTextureData* data = texture->GetSharedData();
        ASSERT_NE(data, nullptr);
        const uint8_t* texels = data->GetBuffer().data();
        for (size_t i = 0; i < cells.size(); ++i)
        {
            // The padding ring of each cell stays empty.
            const Cell& c = cells[i];
            for (int32_t x = c.x; x < c.x + c.w; ++x)
            {
                EXPECT_EQ(texels[(size_t)c.y * 256 + x], 0);
                EXPECT_EQ(texels[(size_t)(c.y + c.h - 1) * 256 + x], 0);
            }
        }
        // Every glyph with a bitmap has ink inside its padding.
        for (const Cell& c : cells)
        {
            if (c.w <= 2 * q)
                continue;
            int32_t inked = 0;
            for (int32_t y = c.y + q; y < c.y + c.h - q; ++y)
                for (int32_t x = c.x + q; x < c.x + c.w - q; ++x)
                    inked += texels[(size_t)y * 256 + x] != 0;
            EXPECT_GT(inked, 0);
        }
        if (mode == 2)
        {
            for (size_t i = 0; i < 256u * 256u; ++i)
                ASSERT_TRUE(texels[i] == 0 || texels[i] == 255) << i;
        }

        for (int32_t size : {16, 24})
        {
            // The space: an advance and no bitmap (a cell of the padding alone).
            const CharacterInfo* space = font->FindGlyph(' ', size, 0, 1.0f);
            ASSERT_NE(space, nullptr);
            EXPECT_GT(space->advance, 0.0f);
            EXPECT_EQ(CellOf(*font, *space).w, 2 * q);
            // The dash is wider than high: stored turned.
            const CharacterInfo* dash = font->FindGlyph(0x2014, size, 0, 1.0f);
            ASSERT_NE(dash, nullptr);
            EXPECT_TRUE(dash->flipped);
            const Cell d = CellOf(*font, *dash);
            EXPECT_GT(d.h, d.w);
            // The CJK characters have glyphs, drawn by the fallback face.
            const CharacterInfo* ni = font->FindGlyph(0x4f60, size, 0, 1.0f);
            ASSERT_NE(ni, nullptr);
            EXPECT_GT(ni->advance, 0.0f);
            EXPECT_GT(ni->vert.width, 2.0f * q);
        }
        EXPECT_EQ(FaceFamilyName(FindFaceForCharacter(font->GetFaceCache(), font->m_FontNames,
                                                      font->m_FallbackFonts, 0, 0x4f60)),
                  "Droid Sans Fallback");
        EXPECT_EQ(FaceFamilyName(FindFaceForCharacter(font->GetFaceCache(), font->m_FontNames,
                                                      font->m_FallbackFonts, 0, 'H')),
                  "DejaVu Sans");
        EXPECT_EQ(font->m_TextureRebuiltCount, 1); // nothing grew
    }
}

int32_t g_RebuiltNotifications = 0;
void CountRebuilt(Font&)
{
    ++g_RebuiltNotifications;
}

TEST_F(FontTest, ALongTextGrowsTheTextureOnceAndNotifiesOnce)
{
    Font* font = LoadDefaultFont();
    std::vector<uint16_t> text;
    for (uint16_t c = 0x21; c < 0x180; ++c)
        text.push_back(c);
    for (uint16_t c = 0x410; c < 0x450; ++c)
        text.push_back(c);
    g_RebuiltNotifications = 0;
    AddFontTextureRebuiltListener(&CountRebuilt);
    const bool prepared = font->PrepareGlyphs(text.data(), (int32_t)text.size(), 16, 0, nullptr, 1.0f);
    RemoveFontTextureRebuiltListener(&CountRebuilt);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(font->m_TexWidth, 256);
    EXPECT_EQ(font->m_TexHeight, 512);
    EXPECT_EQ(font->GetTexture2D()->GetDataHeight(), 512);
    EXPECT_EQ(g_RebuiltNotifications, 1);
    EXPECT_EQ(font->m_TextureRebuiltCount, 2); // the load's and the growth's
    for (uint16_t c : text)
        EXPECT_TRUE(font->TouchGlyph(c, 16, 0, 1.0f)) << c;
}

TEST_F(FontTest, GlyphsOfThisFrameSurviveAGrowthAndSizeItsBlocks)
{
    Font* font = LoadDefaultFont();
    // Another text of this frame holds a large glyph; the long text then fills the texture.
    const uint16_t big = 'A';
    ASSERT_TRUE(font->PrepareGlyphs(&big, 1, 100, 0, nullptr, 1.0f));
    std::vector<uint16_t> text;
    for (uint16_t c = 0x21; c < 0x180; ++c)
        text.push_back(c);
    for (uint16_t c = 0x410; c < 0x450; ++c)
        text.push_back(c);
    ASSERT_TRUE(font->PrepareGlyphs(text.data(), (int32_t)text.size(), 16, 0, nullptr, 1.0f));
    EXPECT_GT(font->m_TexWidth * font->m_TexHeight, 256 * 256);
    EXPECT_TRUE(font->TouchGlyph('A', 100, 0, 1.0f));
    // The growth sizes its blocks for the largest kept glyph (4 x 100 texels), not for the text's 16.
    EXPECT_EQ(font->m_BlockSize, std::min(font->m_TexWidth, 512));
    EXPECT_GT(font->m_BlockSize, 128);
}

TEST_F(FontTest, AFullMaximumSizeTextureLogsTheErrorAndAnswersFalse)
{
    Font* font = LoadDefaultFont();
    font->m_TexWidth = font->m_TexHeight = 4096;
    ASSERT_TRUE(font->RebuildDynamicTexture());
    // A glyph larger than any block of the 4096 x 4096 texture: nothing fits.
    const uint16_t w = 'W';
    objects_test::LogCapture log;
    EXPECT_FALSE(font->PrepareGlyphs(&w, 1, 500, 0, nullptr, 1.0f));
    EXPECT_EQ(
        log.Count("Failed to update dynamic font (Arial.ttf) texture; all the needed characters do not fit "
                  "onto a single texture (max size 4096)."),
        1u);
    EXPECT_EQ(font->m_TexWidth, 4096);
    EXPECT_EQ(font->m_TexHeight, 4096);
}

// The packer's texel-bitmap search must place every cell where the cell-by-cell search does (the search a
// block falls back to once it holds a cell without area). Cells of glyph sizes fill a block (an odd side
// with a partial last word in each bitmap row, and a side of whole words) on two fonts, one held to the
// cell-by-cell search, until one no longer fits; late in the run cells without area come in, which move
// the first font to that search too.
TEST_F(FontTest, BitmapPackingPlacesCellsAsTheCellByCellSearch)
{
    // Block side, the cells placed before cells without area come in, and how often they come then.
    const struct
    {
        int32_t side, emptyAfter, emptyEvery;
    } cases[] = {{301, 150, 23}, {128, 12, 5}};
    for (const auto& [side, emptyAfter, emptyEvery] : cases)
    {
        SCOPED_TRACE(side);
        Font* fonts[2] = {Make<Font>(), Make<Font>()};
        for (Font* font : fonts)
        {
            font->m_TexWidth = font->m_TexHeight = font->m_BlockSize = side;
            font->m_BlockIndex = 0;
            font->ResetGlyphPacking();
        }
        fonts[1]->m_EmptyCellUsed = true;
        uint32_t seed = 7;
        auto next = [&seed](int32_t range)
        {
            seed = seed * 1664525u + 1013904223u;
            return (int32_t)((seed >> 8) % (uint32_t)range);
        };
        int32_t placed = 0;
        for (int32_t n = 0; n < 4000; ++n)
        {
            int32_t w = 3 + next(30);
            const int32_t h = 5 + next(36);
            if (placed > emptyAfter && n % emptyEvery == 5 % emptyEvery)
                w = 0;
            int32_t x[2] = {-1, -1}, y[2] = {-1, -1};
            const bool packed = fonts[0]->PackGlyphCell(w, h, x[0], y[0]);
            ASSERT_EQ(fonts[1]->PackGlyphCell(w, h, x[1], y[1]), packed) << n;
            if (!packed)
                break;
            ++placed;
            ASSERT_EQ(x[0], x[1]) << n;
            ASSERT_EQ(y[0], y[1]) << n;
        }
        EXPECT_GT(placed, emptyAfter);
        EXPECT_LT(placed, 4000);
        EXPECT_TRUE(fonts[0]->m_EmptyCellUsed);
    }
}

// Glyphs already in the texture are found again whatever lies between them: every other letter first,
// then the whole alphabet at two sizes, then all of it once more. Each glyph gets one record, and the
// last preparation adds none.
TEST_F(FontTest, PreparedGlyphsAreFoundAgainAndRecordedOnce)
{
    Font* font = LoadDefaultFont();
    const std::vector<uint16_t> every = Utf16(u"zyxwvutsrqponmlkjihgfedcba");
    const std::vector<uint16_t> other = Utf16(u"acegikmoqsuwy");
    ASSERT_TRUE(font->PrepareGlyphs(other.data(), (int32_t)other.size(), 16, 0, nullptr, 1.0f));
    EXPECT_EQ(font->m_CharacterRects.size(), 13u);
    for (int32_t size : {16, 24})
        ASSERT_TRUE(font->PrepareGlyphs(every.data(), (int32_t)every.size(), size, 0, nullptr, 1.0f));
    EXPECT_EQ(font->m_CharacterRects.size(), 52u);
    ASSERT_TRUE(font->PrepareGlyphs(every.data(), (int32_t)every.size(), 24, 0, nullptr, 1.0f));
    ASSERT_TRUE(font->PrepareGlyphs(other.data(), (int32_t)other.size(), 16, 0, nullptr, 1.0f));
    EXPECT_EQ(font->m_CharacterRects.size(), 52u);
    EXPECT_EQ(font->m_GlyphIndex.size(), 52u);
    for (uint16_t c : every)
        for (int32_t size : {16, 24})
            EXPECT_TRUE(font->TouchGlyph(c, size, 0, 1.0f)) << (char)c << size;
    EXPECT_FALSE(font->TouchGlyph('a', 20, 0, 1.0f));
}

TEST_F(FontTest, FormatChangesSetTheSizeAndStyleOfTheirCharacters)
{
    Font* font = LoadDefaultFont();
    // "a<b>b</b>" with the bold tag's change: 'b' is prepared bold, 'a' plain.
    const std::vector<uint16_t> text = Utf16(u"a<b>b</b>");
    std::vector<FormatChange> changes(2);
    changes[0].position = 1;
    changes[0].length = 3;
    changes[0].flags = kFormatBold;
    changes[1].position = 5;
    changes[1].length = 4;
    changes[1].flags = kFormatBold | kFormatClose;
    ASSERT_TRUE(font->PrepareGlyphs(text.data(), (int32_t)text.size(), 0, 0, &changes, 1.0f));
    EXPECT_EQ(font->m_CharacterRects.size(), 2u);
    EXPECT_TRUE(font->TouchGlyph('a', 16, 0, 1.0f));
    EXPECT_TRUE(font->TouchGlyph('b', 16, kStyleBold, 1.0f));
    EXPECT_FALSE(font->TouchGlyph('<', 16, 0, 1.0f));
}

// Static fonts: the stored records through every transfer kind.
Font* MakeStaticFont(Font& font)
{
    font.SetName("Static");
    font.m_FontSize = 12;
    font.m_LineSpacing = 14.5f;
    font.m_AsciiStartOffset = 32;
    font.m_Ascent = 10;
    font.m_Descent = -3;
    font.m_KerningValues[{65, 86}] = -1.5f;
    font.m_KerningValues[{84, 111}] = -0.75f;
    font.m_FontNames = {EngineString("One"), EngineString("Two")};
    for (uint32_t i = 0; i < 3; ++i)
    {
        CharacterInfo info;
        info.index = i + 33;
        info.uv = {0.1f * i, 0.5f, 0.1f, -0.2f};
        info.vert = {1, 9, 7.0f + i, -10};
        info.advance = 8.0f + i;
        info.flipped = i == 1;
        font.m_CharacterRects.push_back(info);
    }
    return &font;
}

void ExpectSameStaticFont(const Font& a, const Font& b)
{
    EXPECT_STREQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.m_FontSize, b.m_FontSize);
    EXPECT_EQ(a.m_LineSpacing, b.m_LineSpacing);
    EXPECT_EQ(a.m_AsciiStartOffset, b.m_AsciiStartOffset);
    EXPECT_EQ(a.m_Ascent, b.m_Ascent);
    EXPECT_EQ(a.m_Descent, b.m_Descent);
    EXPECT_EQ(a.m_KerningValues, b.m_KerningValues);
    ASSERT_EQ(a.m_FontNames.size(), b.m_FontNames.size());
    for (size_t i = 0; i < a.m_FontNames.size(); ++i)
        EXPECT_EQ(a.m_FontNames[i], b.m_FontNames[i]);
    ASSERT_EQ(a.m_CharacterRects.size(), b.m_CharacterRects.size());
    for (size_t i = 0; i < a.m_CharacterRects.size(); ++i)
    {
        EXPECT_EQ(a.m_CharacterRects[i].index, b.m_CharacterRects[i].index);
        EXPECT_TRUE(a.m_CharacterRects[i].uv == b.m_CharacterRects[i].uv);
        EXPECT_TRUE(a.m_CharacterRects[i].vert == b.m_CharacterRects[i].vert);
        EXPECT_EQ(a.m_CharacterRects[i].advance, b.m_CharacterRects[i].advance);
        EXPECT_EQ(a.m_CharacterRects[i].flipped, b.m_CharacterRects[i].flipped);
    }
}

using objects_test::SwapScalars;

TEST_F(FontTest, StoredRecordsRoundTripThroughEveryTransferKind)
{
    Font* source = MakeStaticFont(*Make<Font>());
    const dynamic_array<uint8_t> bytes = WriteFont(*source);
    TypeTree tree;
    GenerateTypeTree(*source, "Font", tree);
    EXPECT_EQ(tree.Root()->m_Version, 5);

    enum Kind
    {
        kStream,
        kSwapped,
        kTypeTree
    };
    for (Kind kind : {kStream, kSwapped, kTypeTree})
    {
        SCOPED_TRACE(kind);
        Font* target = Make<Font>();
        objects_test::LogCapture log;
        if (kind == kStream)
            ReadFont(*target, bytes);
        else if (kind == kSwapped)
        {
            dynamic_array<uint8_t> swapped = bytes;
            EXPECT_EQ(SwapScalars(tree.Root(), swapped.data(), 0), swapped.size());
            MemoryCacheReader cache(swapped);
            StreamedBinaryReaderSwapped reader(TransferSwapBytes, kMemDefault);
            reader.GetCachedReader().BeginReading(&cache, 0, swapped.size());
            target->TransferStreamReadSwapped(reader);
            EXPECT_EQ(reader.GetCachedReader().EndReading(), swapped.size());
        }
        else
        {
            MemoryCacheReader cache(bytes);
            SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
            target->TransferSafeRead(reader);
            EXPECT_EQ(reader.EndReading(), bytes.size());
        }
        EXPECT_EQ(log.Count("orrupt"), 0u);
        ExpectSameStaticFont(*source, *target);
        // Static lookups: only at the font's own size and style.
        target->AfterLoad(3);
        EXPECT_EQ(target->GetGlyphAdvance(33 + 32 + 1, 0, 0, 1.0f), 9.0f);
        EXPECT_TRUE(target->HasCharacter(33 + 32));
        EXPECT_FALSE(target->HasCharacter(40 + 32));
        EXPECT_EQ(target->GetGlyphAdvance(33 + 32, 20, 0, 1.0f), 0.0f);
        EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
    }
}

TEST_F(FontTest, ADynamicFontStoresNoRecordsAndDropsStoredOnes)
{
    Font* source = MakeStaticFont(*Make<Font>());
    source->m_ConvertCase = kDynamicFontConvertCase;
    const dynamic_array<uint8_t> dynamicBytes = WriteFont(*source);
    source->m_ConvertCase = 0;
    const dynamic_array<uint8_t> staticBytes = WriteFont(*source);
    EXPECT_EQ(staticBytes.size(), dynamicBytes.size() + 3 * 44);
    // A dynamic font's stream that holds records anyway: they are read and dropped.
    dynamic_array<uint8_t> forged = staticBytes;
    Font* probe = Make<Font>();
    ReadFont(*probe, forged);
    ASSERT_EQ(probe->m_CharacterRects.size(), 3u);
    // m_ConvertCase is the sixth 4-byte field after the name (4 + 8 bytes, "Static" aligned).
    const size_t convertCaseAt = 12 + 5 * 4;
    int32_t dynamicCase = kDynamicFontConvertCase;
    std::memcpy(forged.data() + convertCaseAt, &dynamicCase, 4);
    Font* target = Make<Font>();
    ReadFont(*target, forged);
    EXPECT_TRUE(target->IsDynamic());
    EXPECT_TRUE(target->m_CharacterRects.empty());
    EXPECT_EQ(target->m_FontNames.size(), 2u);
}

// A dynamic font stored without family names says so and looks for "Arial"; one with names keeps them.
TEST_F(FontTest, ADynamicFontWithoutNamesLogsAndFallsBackToArial)
{
    const struct
    {
        std::vector<std::string> names;
        size_t errors;
        std::vector<std::string> after;
    } cases[] = {
        {{}, 1, {"Arial"}},
        {{"Verdana"}, 0, {"Verdana"}},
    };
    for (const auto& c : cases)
    {
        Texture2D* texture = Make<Texture2D>();
        Font* font = Make<Font>();
        font->m_ConvertCase = kDynamicFontConvertCase;
        font->m_Texture = PPtr<Texture>(texture);
        for (const std::string& name : c.names)
            font->m_FontNames.emplace_back(name.c_str());
        objects_test::LogCapture log;
        font->AfterLoad(3);
        EXPECT_EQ(log.CountExact("Font does not contain font names!"), c.errors);
        ASSERT_EQ(font->m_FontNames.size(), c.after.size());
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(std::string(font->m_FontNames[i].c_str()), c.after[i]);
    }
}

// A font of an older version: the fields it stored, declared with that version.
struct OldFont
{
    int32_t version = 1;
    EngineString name = EngineString("Old");
    int32_t asciiStartOffset = 32;
    float lineSpacing = 11.0f;
    float ascent = 9.0f;
    float fontSize = 12.7f;
    bool grid = false;
    int32_t columns = 16, rows = 16;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    PPtr<Texture> texture;
    DECLARE_SERIALIZE(Font)
};
template <class TransferFunction> void OldFont::Transfer(TransferFunction& transfer)
{
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(ascent, "m_Ascent");
        if (version <= 3)
        {
            transfer.Transfer(grid, "m_GridFont");
            transfer.Align();
            transfer.Transfer(columns, "m_FontCountX");
            transfer.Transfer(rows, "m_FontCountY");
            transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
        }
    }
}

void ReadOld(OldFont& old, Font& font)
{
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        writer.Transfer(old, "Base");
    }
    dynamic_array<uint8_t> bytes;
    {
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer(0);
        writer.GetCachedWriter().BeginWriting(&cache);
        old.Transfer(writer);
        EXPECT_TRUE(writer.GetCachedWriter().EndWriting());
    }
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    font.TransferSafeRead(reader);
    reader.EndReading();
}

TEST_F(FontTest, OlderVersionsAreConverted)
{
    struct Case
    {
        int32_t version;
        bool grid;
        int32_t columns, rows;
        float lineSpacing, descent, pixelScale;
        size_t records;
        size_t errors;
    };
    const Case cases[] = {
        {1, false, 16, 16, 12.0f, 9.0f - 12.0f, 0.1f, 0, 0}, // line spacing + 1, descent derived
        {3, true, 16, 16, 11.0f * 16.0f, 9.0f - 11.0f, 1.0f / 16, 256, 0}, // grid over a 256-wide texture
        {3, true, 0, 5, 11.0f, 9.0f - 11.0f, 0.1f, 0, 1},                  // an invalid grid is dropped
        {3, true, 300, 300, 11.0f, 9.0f - 11.0f, 0.1f, 0, 1},              // too many cells
        {4, false, 16, 16, 11.0f, 9.0f - 11.0f, 0.1f, 0, 0},               // descent = ascent - line spacing
    };
    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(256, 256, 4));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version * 1000 + c.columns);
        OldFont old;
        old.version = c.version;
        old.grid = c.grid;
        old.columns = c.columns;
        old.rows = c.rows;
        old.texture = PPtr<Texture>(texture);
        old.perCharacterKerning = {{32 + 3, 0.5f}, {32 + 3, 0.75f}};
        Font* font = Make<Font>();
        objects_test::LogCapture log;
        ReadOld(old, *font);
        font->AfterLoad(3);
        EXPECT_EQ(log.Count("has an invalid grid"), c.errors);
        EXPECT_EQ(font->m_FontSize, 12); // 12.7 truncated
        EXPECT_FLOAT_EQ(font->m_LineSpacing, c.lineSpacing);
        EXPECT_FLOAT_EQ(font->m_Descent, c.descent);
        EXPECT_FLOAT_EQ(font->m_PixelScale, c.pixelScale);
        ASSERT_EQ(font->m_CharacterRects.size(), c.records);
        if (c.records != 0)
        {
            const CharacterInfo& first = font->m_CharacterRects[0];
            EXPECT_TRUE((first.vert == FontRect{0, 0, 16, -16}));
            EXPECT_FLOAT_EQ(first.advance, 16.0f);
            // The last matching per-character entry wins.
            EXPECT_FLOAT_EQ(font->m_CharacterRects[3].advance, 0.75f * 16.0f);
            const CharacterInfo& cell17 = font->m_CharacterRects[17];
            EXPECT_TRUE(
                (cell17.uv == FontRect{1.0f / 16, 1.0f - 1.0f / 16 - 1.0f / 16, 1.0f / 16, 1.0f / 16}));
        }
    }
}

TEST_F(FontTest, LookupsRemapCaseAndClampSizes)
{
    Font* font = Make<Font>();
    font->m_ConvertCase = 2;
    font->m_AsciiStartOffset = 32;
    EXPECT_EQ(font->RemapCharacter('A'), 'a' - 32);
    EXPECT_EQ(font->RemapCharacter(0xC9), (int8_t)0xC9 - 32); // only A to Z change; 8 bits as a signed byte
    EXPECT_EQ(font->RemapCharacter(0x141), 0x41 + 32 - 32);   // upper bits dropped
    font->m_ConvertCase = 1;
    EXPECT_EQ(font->RemapCharacter('a'), 'A' - 32);
    font->m_ConvertCase = kDynamicFontConvertCase;
    EXPECT_EQ(font->RemapCharacter(0x4f60), 0x4f60 - 32);
    EXPECT_TRUE(font->HasCharacter(32));
    EXPECT_FALSE(font->HasCharacter(31));
    font->m_ConvertCase = 0;
    // A record stored without index is found at its position; two records with one key keep the first.
    font->m_FontSize = 10;
    font->m_AsciiStartOffset = 0;
    font->m_CharacterRects.resize(9);
    font->m_CharacterRects[7].advance = 3;
    font->m_CharacterRects[8].index = 7;
    font->m_CharacterRects[8].advance = 5;
    font->RebuildGlyphIndex();
    EXPECT_EQ(font->GetGlyphAdvance(7, 0, 0, 1.0f), 3.0f);
    EXPECT_EQ(font->GetCharacterIndexAtWidth(nullptr, 0, 0, 0, 10.0f), 0);
    // Widths: the first character past the width answers its index, one without advance -1 (7 advances
    // 3, 6 has no advance).
    const struct
    {
        std::vector<uint16_t> text;
        float width;
        int32_t expected;
    } widths[] = {
        {{7, 7}, 6.0f, 2}, {{7, 7}, 5.9f, 1}, {{7, 7}, 2.0f, 0}, {{7, 6}, 100.0f, -1}, {{6, 7}, 100.0f, -1},
    };
    for (const auto& w : widths)
        EXPECT_EQ(font->GetCharacterIndexAtWidth(w.text.data(), (int32_t)w.text.size(), 0, 0, w.width),
                  w.expected)
            << w.width;
}

TEST_F(FontTest, TheTextureIsTheFontsOwnElseItsMaterialsMainTexture)
{
    Texture2D* own = Make<Texture2D>();
    Texture2D* main = Make<Texture2D>();
    Material* material = Make<Material>();
    // A stored material's saved entry, as its file gives it (a material without a shader that declares
    // the texture takes no SetTexture).
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].texture = main->GetInstanceID();
    Material* bare = Make<Material>();
    const struct
    {
        Texture* texture;
        Material* material;
        int32_t expected;
    } cases[] = {
        {own, material, own->GetInstanceID()},
        {nullptr, material, main->GetInstanceID()},
        {nullptr, bare, 0},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        Font* font = Make<Font>();
        font->m_Texture = PPtr<Texture>(c.texture);
        font->m_DefaultMaterial = PPtr<Material>(c.material);
        EXPECT_EQ(font->GetTexture(), c.expected);
    }
}

// The device's font service as a stub: it knows one family in one file and records every question.
struct AskedFont
{
    std::string family;
    bool bold, italic;
    bool operator==(const AskedFont& o) const
    {
        return family == o.family && bold == o.bold && italic == o.italic;
    }
};
std::vector<AskedFont> g_AskedFonts;
SystemFontMatch AnswerDejaVuOnly(const char* family, bool bold, bool italic)
{
    g_AskedFonts.push_back({family, bold, italic});
    SystemFontMatch match;
    if (std::string(family) == "DejaVu Sans")
    {
        match.familyName = family;
        match.path = kDefaultFontFacePath;
    }
    return match;
}

TEST_F(FontTest, DeviceFontsAreAskedOnceAndStyledNamesAreTriedAsTheirFamily)
{
    DestroySystemFontIndex();
    SystemFontLookup stub;
    stub.find = &AnswerDejaVuOnly;
    SetSystemFontLookup(stub);
    g_AskedFonts.clear();
    Font* font = Make<Font>();
    font->m_ConvertCase = kDynamicFontConvertCase;
    font->m_FontNames = {EngineString("DejaVu Sans Bold Italic")};
    const struct
    {
        int32_t style;
        std::vector<AskedFont> asked; // the new questions of this lookup
    } cases[] = {
        // The full name is missing; the family is asked bold and italic and, lacking that face, its plain
        // face (from the file the answer indexed) draws the text.
        {0, {{"DejaVu Sans Bold Italic", false, false}, {"DejaVu Sans", true, true}}},
        // The same lookup again: every missing face is remembered, nothing is asked.
        {0, {}},
        // A bold request asks the full name once at its style; the family is then found as before.
        {1, {{"DejaVu Sans Bold Italic", true, false}}},
        {1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        g_AskedFonts.clear();
        EXPECT_EQ(FaceFamilyName(FindFaceForCharacter(font->GetFaceCache(), font->m_FontNames,
                                                      font->m_FallbackFonts, c.style, 'H')),
                  "DejaVu Sans");
        EXPECT_EQ(g_AskedFonts, c.asked);
    }
    DestroySystemFontIndex();
    InstallSystemFontLookup();
}

TEST_F(FontTest, AFailedFontLibraryStartCleansUp)
{
    objects_test::LogCapture log;
    CleanupFontClass();
    EXPECT_FALSE(IsFontLibraryRunning());
    SetFontLibraryStartFailureForTests(true);
    InitializeFontClass();
    EXPECT_FALSE(IsFontLibraryRunning());
    EXPECT_EQ(log.CountExact("FT_Init_FreeType: cannot allocate memory manager"), 1u);
    EXPECT_EQ(log.CountExact("Could not initialize FreeType"), 1u);
    // Fonts then find no faces: a dynamic font prepares records without glyphs.
    Font* font = LoadDefaultFont();
    const uint16_t h = 'H';
    EXPECT_TRUE(font->PrepareGlyphs(&h, 1, 16, 0, nullptr, 1.0f));
    EXPECT_EQ(font->GetGlyphAdvance('H', 16, 0, 1.0f), 0.0f);
    CleanupFontClass();
    InitializeFontClass();
    EXPECT_TRUE(IsFontLibraryRunning());
}
TEST_F(FontTest, TheModulePublishesItsInterfaceAndRebuildsFontsWhenTheDeviceComes)
{
    InitializeTextRenderingModule();
    ASSERT_NE(GetTextRenderingModule(), nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().m_Slots[kTextRenderingPlayerLoopSlot], &GarbageCollectTextMeshGenerators);
    Font* font = LoadDefaultFont();
    const std::vector<uint16_t> text = Utf16(u"Hi —");
    EXPECT_EQ(GetTextRenderingModule()->GetCharacterIndexAtWidth(*font, text.data(), 4, 0, 0, 1000.0f), 4);
    EXPECT_EQ(GetTextRenderingModule()->GetCharacterIndexAtWidth(*font, text.data(), 4, 0, 0, 5.0f), 0);
    // The generator the module hands out is the cached one; its cursors lead back to their characters.
    TextMeshGenerator& generator = GetTextRenderingModule()->GetTextMeshGenerator(
        text.data(), 4, font, 0, 0, true, false, ColorRGBA32(255, 255, 255, 255), 16, 0, 4, 1, 1, 0);
    EXPECT_EQ(&generator, &GetTextMeshGenerator(text.data(), 4, font, 0, 0, true, false,
                                                ColorRGBA32(255, 255, 255, 255), 16, 0, 4, 1, 1, 0));
    const TextRect rect{0, 0, 200, 50};
    for (int32_t index : {0, 2, 4})
        EXPECT_EQ(GetTextRenderingModule()->GetCursorIndex(
                      generator, rect, GetTextRenderingModule()->GetCursorPosition(generator, rect, index)),
                  index);
    // A scene load that destroyed the old scene's objects forgets every generated text.
    ASSERT_GT(GetTextMeshGeneratorCount(), 0u);
    GetGlobalCallbacks().afterSceneObjectsUnloaded.Invoke();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0u);
    ASSERT_FALSE(font->m_CharacterRects.empty());
    // A new device: every dynamic font starts its texture again.
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(0);
    EXPECT_TRUE(font->m_CharacterRects.empty());
    CleanupTextRenderingModule();
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
}

// Writes the fuzz targets' starting corpora (font records from the writer, font file prefixes, markup)
// into the folder TORVO_FONT_CORPUS names; without it there is nothing to write.
TEST_F(FontTest, Corpus)
{
    const char* folder = std::getenv("TORVO_FONT_CORPUS");
    if (folder == nullptr)
        return;
    auto write = [&](const std::string& target, const std::string& name, uint8_t mode, const uint8_t* bytes,
                     size_t size)
    {
        const std::filesystem::path dir = std::filesystem::path(folder) / target;
        std::filesystem::create_directories(dir);
        std::ofstream out(dir / name, std::ios::binary);
        if (mode != 0xFF)
            out.put((char)mode);
        out.write((const char*)bytes, (std::streamsize)size);
    };
    Font* font = MakeStaticFont(*Make<Font>());
    const dynamic_array<uint8_t> staticBytes = WriteFont(*font);
    write("font_asset", "static_stream", 0, staticBytes.data(), staticBytes.size());
    write("font_asset", "static_typetree", 2, staticBytes.data(), staticBytes.size());
    TypeTree tree;
    GenerateTypeTree(*font, "Font", tree);
    dynamic_array<uint8_t> swapped = staticBytes;
    SwapScalars(tree.Root(), swapped.data(), 0);
    write("font_asset", "static_swapped", 1, swapped.data(), swapped.size());
    font->m_ConvertCase = kDynamicFontConvertCase;
    const char notAFont[] = "OTTO not really a font file";
    font->m_FontData.assign((const uint8_t*)notAFont, (const uint8_t*)notAFont + sizeof(notAFont));
    const dynamic_array<uint8_t> dynamicBytes = WriteFont(*font);
    write("font_asset", "dynamic_stream", 0, dynamicBytes.data(), dynamicBytes.size());

    std::ifstream face(kDefaultFontFacePath, std::ios::binary);
    const std::vector<uint8_t> faceBytes((std::istreambuf_iterator<char>(face)),
                                         std::istreambuf_iterator<char>());
    ASSERT_GT(faceBytes.size(), 65536u);
    write("font_face", "dejavu_4k", 0, faceBytes.data(), 4096);
    write("font_face", "dejavu_64k_mono", 2, faceBytes.data(), 65536);
    write("font_face", "not_a_font", 1, (const uint8_t*)notAFont, sizeof(notAFont));

    int32_t n = 0;
    for (const std::u16string& text :
         {std::u16string(u"<b>word</b>"), std::u16string(u"a<quad material=2 x=0.5>b"),
          std::u16string(u"<color=#ff000080><size=20>x</size></color>"), std::u16string(u"<b><i>x</b></i>")})
        write("richtext", "markup_" + std::to_string(n++), 0xFF, (const uint8_t*)text.data(),
              text.size() * 2);
}

std::vector<FormatChange> Parse(const std::u16string& text, bool validate = true)
{
    std::vector<FormatChange> changes;
    const std::vector<uint16_t> codes = Utf16(text);
    ParseFormatChanges(codes.data(), (int32_t)codes.size(), changes);
    if (validate)
        ValidateFormatChanges(changes);
    return changes;
}

TEST(RichText, TagsBecomeChangesAndBadNestingIsShownAsText)
{
    struct Expected
    {
        int32_t position, length, flags;
    };
    struct Case
    {
        std::u16string text;
        std::vector<Expected> changes;
    };
    const Case cases[] = {
        {u"<b>word</b>", {{0, 3, kFormatBold}, {7, 4, kFormatBold | kFormatClose}}},
        {u"<I>x</i>", {{0, 3, kFormatItalic}, {4, 4, kFormatItalic | kFormatClose}}},
        {u"<b>word", {}},         // never closed
        {u"<b><i>x</b></i>", {}}, // crossed
        {u"</b>", {}},            // closed without opening
        {u"<x>", {}},             // an attribute name alone counts as a closing tag
        {u"<bold>x", {}},         // not a tag
        {u"a<quad>b", {{1, 6, kFormatQuad}, {1, 0, kFormatQuad | kFormatClose}}},
        {u"<size=20>x</size>", {{0, 9, kFormatSize}, {10, 7, kFormatSize | kFormatClose}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<FormatChange> changes = Parse(c.text);
        ASSERT_EQ(changes.size(), c.changes.size()) << std::string(c.text.begin(), c.text.end());
        for (size_t i = 0; i < changes.size(); ++i)
        {
            EXPECT_EQ(changes[i].position, c.changes[i].position);
            EXPECT_EQ(changes[i].length, c.changes[i].length);
            EXPECT_EQ(changes[i].flags, c.changes[i].flags);
        }
    }
}

TEST(RichText, TagValues)
{
    EXPECT_EQ(Parse(u"<size=20>x</size>")[0].format.size, 20);
    EXPECT_EQ(Parse(u"<size=0>x</size>")[0].format.size, 0);      // the base size
    EXPECT_EQ(Parse(u"<size=-7>x</size>")[0].format.size, 0);     // the base size
    EXPECT_EQ(Parse(u"<size=9000>x</size>")[0].format.size, 500); // capped
    EXPECT_EQ(Parse(u"<material=3>x</material>")[0].format.material, 3);
    const uint32_t red = Parse(u"<color=\"#ff0000\">x</color>")[0].format.color;
    EXPECT_EQ(red & 0xFFFFFFu, 0x0000FFu); // r, g, b, a bytes in memory order
    EXPECT_EQ(Parse(u"<color=nonsense>x</color>")[0].format.color, 0xFFFFFFFFu);

    const FormatChange quad = Parse(u"<quad material=2 size=30 x=0.25 y=0.5 width=0.125 height=0.75>")[0];
    EXPECT_EQ(quad.flags, kFormatQuad | kFormatMaterial | kFormatSize);
    EXPECT_EQ(quad.format.material, 2);
    EXPECT_EQ(quad.format.size, 30);
    EXPECT_FLOAT_EQ(quad.format.quadX, 0.25f);
    EXPECT_FLOAT_EQ(quad.format.quadY, 0.5f);
    EXPECT_FLOAT_EQ(quad.format.quadWidth, 0.125f);
    EXPECT_FLOAT_EQ(quad.format.quadHeight, 0.75f);
    // A rectangle with a non-finite value or without height keeps the default one.
    for (const std::u16string& text :
         {std::u16string(u"<quad x=inf y=0 width=1 height=1>"), std::u16string(u"<quad x=0.5 height=0>"),
          std::u16string(u"<quad x=nan>")})
    {
        const FormatChange q = Parse(text)[0];
        EXPECT_EQ(q.format.quadX, 0.0f);
        EXPECT_EQ(q.format.quadHeight, 1.0f);
    }
    // The format stack: a closing change pops back to the run's format.
    FormatStack stack(0xFFFFFFFFu, 16, kStyleItalic);
    const std::vector<FormatChange> changes = Parse(u"<b><size=30>x</size></b>");
    stack.ApplyChange(changes[0]);
    stack.ApplyChange(changes[1]);
    EXPECT_EQ(stack.Top().style, kStyleItalic | kStyleBold);
    EXPECT_EQ(stack.Top().size, 30);
    stack.ApplyChange(changes[2]);
    stack.ApplyChange(changes[3]);
    EXPECT_EQ(stack.Top().style, kStyleItalic);
    EXPECT_EQ(stack.Top().size, 16);
}
} // namespace
