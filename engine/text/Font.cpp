/*
 * Reads and writes font assets, converts older stored layouts, and answers glyph lookups from a
 * sorted index. Transfer fills the fields; AfterLoad then finishes the scale of converted grid
 * fonts, copies the records into m_GlyphIndex and, for a dynamic font, opens the faces and
 * rebuilds the texture. The lookups end in FindGlyphFrom, a binary search that relies on the index
 * staying sorted by CharacterInfoKeyLess with each key once. A rebuilt texture is announced
 * through one process-wide listener list, and text meshes are refreshed after the fonts have
 * changed.
 */
#include "engine/text/Font.h"

#include <algorithm>
#include <cmath>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeTraitsMap.h"
#include "engine/shaders/Material.h"
#include "engine/text/FontFaces.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/textures/Texture2D.h"

namespace TextRenderingPrivate
{
TORVO_IMPLEMENT_CLASS(Font, "Font")

namespace
{
// The largest grid a converted grid font may describe.
constexpr int64_t kMaxGridCells = 65536;

// One stored exception to a grid font's uniform advance: first is a character code, second the
// advance that replaces the default of 1 in AppendGridRecords.
struct PerCharacterKerning
{
    int32_t first = 0;
    float second = 0;
    DECLARE_SERIALIZE_NO_PPTR(pair)
};
template <class TransferFunction> void PerCharacterKerning::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
}

int32_t CurrentFrame()
{
    return GetPlayerServices().GetFrameCount();
}
} // namespace

// Size, style, scale and lastUsedFrame are not stored. A record that was just read therefore has
// size 0 until RebuildGlyphIndex gives it the font's size.
template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    // The fields take 4 + 16 + 16 + 4 + 1 = 41 bytes; aligning brings each record to 44.
    transfer.Align();
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // For records of an older version the glyph's width serves as its advance.
        if (!transfer.IsCurrentVersion())
            advance = vert.width;
    }
}

// RestoreDefaults has to run here: the four fields it sets have no initial value in the class.
Font::Font(MemoryLabel label, CreationRegistration mode)
    : NamedObject(label, mode), m_FontData(label), m_FaceCache(LabeledNew<FontFaceCache>(kMemFont))
{
    RestoreDefaults();
    ResetGlyphPacking();
}

Font::~Font()
{
    // The open faces point into m_FontData, so they are closed while the bytes still exist;
    // members are destroyed only after this body.
    CloseFaces();
    LabeledDelete(m_FaceCache, kMemFont);
}

void Font::CloseFaces()
{
    m_FaceCache->CloseAll();
}

// Covers just these four fields. Reset therefore leaves the glyph records, font data and names as
// they were.
void Font::RestoreDefaults()
{
    m_Tracking = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

void Font::Reset()
{
    NamedObject::Reset();
    RestoreDefaults();
}

// The order of the calls is the stored layout, and some later steps depend on fields read earlier.
// The reference-remapping pass visits only the three fields that hold object references.
template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture", kMetaFlagHidden);
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kMetaFlagHidden);
    }
    else
    {
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_Tracking, "m_Tracking");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        // Version 1 stored the spacing one lower: 0.1 becomes 1.1. This must happen before the
        // descent is derived from it below.
        if (transfer.IsVersion(1))
            m_LineSpacing += 1.0f;
        transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
        transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
        // Read ahead of the glyph records because IsDynamic, which decides what happens to them,
        // tests this field.
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        // A dynamic font's records are its texture's current contents: never stored, dropped on reading.
        if constexpr (TransferFunction::IsReading())
        {
            if (IsDynamic())
            {
                // The records are still read in full so that the stream moves on to the next
                // field.
                std::vector<CharacterInfo> dropped;
                transfer.Transfer(dropped, "m_CharacterRects");
            }
            else
                transfer.Transfer(m_CharacterRects, "m_CharacterRects");
        }
        else
        {
            // A dynamic font writes an empty array, which keeps the field in the layout.
            std::vector<CharacterInfo> none;
            transfer.Transfer(IsDynamic() ? none : m_CharacterRects, "m_CharacterRects");
        }
        transfer.Transfer(m_Texture, "m_Texture", kMetaFlagHidden);
        transfer.Transfer(m_KerningValues, "m_KerningValues", kMetaFlagHidden);
        transfer.Transfer(m_PixelScale, "m_PixelScale", kMetaFlagHidden);
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
            CloseFaces(); // the open faces point into the bytes about to be replaced
        transfer.Transfer(m_FontData, "m_FontData", kMetaFlagHidden);
        transfer.Align();
        float fontSize = (float)m_FontSize;
        transfer.Transfer(fontSize, "m_FontSize", kMetaFlagHidden);
        // The size is an integer in memory but a float in the stream. Converting NaN, infinity or
        // a value beyond the int32 range would be undefined, so those become 0; 16.7 becomes 16.
        if constexpr (TransferFunction::IsReading())
            m_FontSize =
                std::isfinite(fontSize) && std::fabs(fontSize) < 2147483520.0f ? (int32_t)fontSize : 0;
        transfer.Transfer(m_Ascent, "m_Ascent", kMetaFlagHidden);
        // Up to version 4 the descent is not read but derived: an ascent of 12 with a line spacing
        // of 15 gives -3.
        if (transfer.IsVersionAtMost(4))
            m_Descent = m_Ascent - m_LineSpacing;
        else
            transfer.Transfer(m_Descent, "m_Descent", kMetaFlagHidden);
        transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kMetaFlagHidden);
        transfer.Transfer(m_FontNames, "m_FontNames", kMetaFlagHidden);
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kMetaFlagHidden);
        transfer.Align();
        transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");

        // Grid fonts (version 3 and older): one record per cell of an X by Y grid over the texture.
        if constexpr (TransferFunction::IsSafeBinaryReader())
        {
            if (transfer.IsVersionAtMost(3))
            {
                bool grid = false;
                transfer.Transfer(grid, "m_GridFont");
                if (grid)
                {
                    int32_t columns = 0, rows = 0;
                    std::vector<PerCharacterKerning> kerning;
                    transfer.Transfer(columns, "m_FontCountX");
                    transfer.Transfer(rows, "m_FontCountY");
                    transfer.Transfer(kerning, "m_PerCharacterKerning");
                    // The product is taken in 64 bits, since 70000 x 70000 would overflow 32. The
                    // limit admits 256 x 256 cells exactly.
                    if (columns < 1 || rows < 1 || (int64_t)columns * rows > kMaxGridCells)
                        TORVO_ERROR_OBJ(
                            Format("The grid font %s has an invalid grid of %d x %d cells; the grid "
                                   "is dropped.",
                                   GetName(), columns, rows),
                            GetInstanceID());
                    else
                        AppendGridRecords(columns, rows, &kerning);
                }
            }
        }
    }
}

// Adds one unit-sized record per cell, row by row from the top of the texture. The texture's width
// is not looked up here, so m_PixelScale keeps the negated column count as a mark for AfterLoad to
// finish the scaling. kerningVector must point to a vector of PerCharacterKerning, a type private
// to this source file.
void Font::AppendGridRecords(int32_t columns, int32_t rows, const void* kerningVector)
{
    const auto& kerning = *static_cast<const std::vector<PerCharacterKerning>*>(kerningVector);
    m_PixelScale = -(float)columns;
    const int32_t count = columns * rows;
    const float fx = (float)columns, fy = (float)rows;
    m_CharacterRects.reserve(m_CharacterRects.size() + (size_t)count);
    for (int32_t i = 0; i < count; ++i)
    {
        const int16_t c = (int16_t)(i % columns);
        const int16_t r = (int16_t)(i / columns);
        CharacterInfo info;
        info.index = (uint32_t)i;
        // V runs upwards, so row 0 gets the highest band. In a 16 x 16 grid, cell 17 is column 1,
        // row 1, with uv x 0.0625, y 1 - 0.0625 - 0.0625 = 0.875 and sides of 0.0625.
        info.uv = {(float)c / fx, 1.0f - (float)r / fy - 1.0f / fy, 1.0f / fx, 1.0f / fy};
        info.vert = {0, 0, 1, -1};
        info.advance = 1;
        // With an offset of 32, an entry for code 65 applies to cell 33. The subtraction is done
        // in 64 bits so it cannot overflow, and the last of several matching entries wins.
        for (const PerCharacterKerning& entry : kerning)
            if ((int64_t)entry.first - m_AsciiStartOffset == (int64_t)i)
                info.advance = entry.second;
        m_CharacterRects.push_back(info);
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Font)

void Font::AfterLoad(int32_t loadMode)
{
    NamedObject::AfterLoad(loadMode);
    // A negative scale marks a grid font that still has unit cells. With 16 columns on a texture
    // 256 wide, p is 16 / 256 = 0.0625, so a cell becomes 16 x -16 and an advance of 1 becomes 16.
    // Storing the positive p clears the mark, so a later AfterLoad does not scale again.
    if (m_PixelScale < 0)
    {
        const int32_t textureID = GetTexture();
        Texture* texture =
            textureID != 0 ? dynamic_instanceID_cast<Texture>(Object::IDToPointer(textureID)) : nullptr;
        const int32_t width = texture != nullptr ? texture->GetDataWidth() : 0;
        // A texture without width counts as missing.
        const float p = width > 0 ? -m_PixelScale / (float)width : 1.0f;
        m_PixelScale = p;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = {0, 0, 1.0f / p, -1.0f / p};
            info.advance = info.advance / p;
        }
        m_LineSpacing = m_LineSpacing / p;
    }
    // The index holds copies of the records, so it is built only after they have been scaled.
    RebuildGlyphIndex();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            TORVO_ERROR_OBJ("Font does not contain font names!", GetInstanceID());
            m_FontNames.emplace_back("Arial");
        }
        // Reading closed the old faces; they are opened from the new bytes before the texture is
        // rebuilt.
        LoadFacesFromFontData();
        RebuildDynamicTexture();
        // Mode 0 both notifies and refreshes the meshes, an odd mode only notifies, and any other
        // even mode only refreshes.
        if (loadMode == 0 || (loadMode & 1) != 0)
            NotifyTextureRebuilt();
    }
    if ((loadMode & 1) == 0)
        RefreshAllTextMeshes();
}

// Also completes the source records: an index of 0xFFFFFFFF becomes the record's position and a
// size of 0 the font's size. Both are part of the key, so they are settled before the search. Of
// records with equal keys the first is kept.
void Font::RebuildGlyphIndex()
{
    m_GlyphIndex.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == 0xFFFFFFFFu)
            info.index = (uint32_t)i;
        if (info.size == 0)
            info.size = m_FontSize;
        auto at = std::lower_bound(m_GlyphIndex.begin(), m_GlyphIndex.end(), info, CharacterInfoKeyLess());
        if (at == m_GlyphIndex.end() || CharacterInfoKeyLess()(info, *at))
            m_GlyphIndex.insert(at, info);
    }
}

// Turns a character code into a record index. The case modes keep only the low byte, change ASCII
// letters alone and sign-extend the result: in mode 2, 65 becomes 97 and 233 becomes -23. Other
// modes, the dynamic one included, apply just the offset, so 65 with an offset of 32 gives 33.
int32_t Font::RemapCharacter(int32_t code) const
{
    int32_t c = code;
    if (m_ConvertCase == 2)
    {
        uint8_t low = (uint8_t)c;
        if (low >= 'A' && low <= 'Z')
            low = (uint8_t)(low + 32);
        c = (int8_t)low;
    }
    else if (m_ConvertCase == 1)
    {
        uint8_t low = (uint8_t)c;
        if (low >= 'a' && low <= 'z')
            low = (uint8_t)(low - 32);
        c = (int8_t)low;
    }
    // The offset comes from the font file: the difference wraps in 32 bits instead of overflowing.
    return (int32_t)((uint32_t)c - (uint32_t)m_AsciiStartOffset);
}

namespace
{
// std::lower_bound over the sorted index, searched from hint: forwards in growing steps when the key lies
// past it, else below it.
size_t LowerBoundFrom(const std::vector<CharacterInfo>& index, const CharacterInfo& key, size_t hint)
{
    const CharacterInfoKeyLess less;
    const size_t n = index.size();
    // The hint may come from a longer index, so it is cut to the present size.
    hint = std::min(hint, n);
    if (hint < n && less(index[hint], key))
    {
        size_t below = hint, step = 1; // index[below] < key
        while (below + step < n && less(index[below + step], key))
        {
            below += step;
            step *= 2;
        }
        // Here index[below] is less than the key, and end is either the size or a place not less
        // than it. From hint 3 with the answer at 10, the probes at 4 and 6 succeed and the one at
        // 10 stops, leaving 7 to 9 to search; if all three are less, the result is 10.
        const size_t end = std::min(below + step, n);
        return (size_t)(std::lower_bound(index.begin() + (ptrdiff_t)below + 1, index.begin() + (ptrdiff_t)end,
                                         key, less) -
                        index.begin());
    }
    // The entry at hint is not less than the key, so if the one before it is less, hint itself is
    // the lower bound.
    if (hint == 0 || less(index[hint - 1], key))
        return hint;
    return (size_t)(std::lower_bound(index.begin(), index.begin() + (ptrdiff_t)hint, key, less) - index.begin());
}
} // namespace

const CharacterInfo* Font::FindGlyph(int32_t code, int32_t size, int32_t style, float scale)
{
    size_t hint = 0;
    return FindGlyphFrom(code, size, style, scale, hint, false);
}

// The result points into m_GlyphIndex and lasts only until the index changes. The hint is updated
// on a miss too, to the place where the key would go, so a run of rising keys can continue from
// it.
const CharacterInfo* Font::FindGlyphFrom(int32_t code, int32_t size, int32_t style, float scale, size_t& hint,
                                         bool fromHint)
{
    CharacterInfo key;
    key.index = (uint32_t)RemapCharacter(code);
    // Size 0 asks for the font's own size; larger requests are capped, so 800 looks up 500.
    if (size == 0)
        size = m_FontSize;
    size = std::min(size, kMaxFontSize);
    if (!IsDynamic())
    {
        if (style != 0 || size != m_FontSize)
        {
            TORVO_WARNING_OBJ("Font size and style overrides are only supported for dynamic fonts.",
                              GetInstanceID());
            size = 0;
        }
        style = 0;
    }
    key.size = size;
    key.style = style;
    key.scale = scale;
    const size_t at = fromHint ? LowerBoundFrom(m_GlyphIndex, key, hint)
                               : (size_t)(std::lower_bound(m_GlyphIndex.begin(), m_GlyphIndex.end(), key,
                                                           CharacterInfoKeyLess()) -
                                          m_GlyphIndex.begin());
    hint = at;
    // The lower bound is not less than the key; it is a match only if the key is not less than it
    // either. Scales are compared exactly, so a close value does not match.
    if (at == m_GlyphIndex.size() || CharacterInfoKeyLess()(key, m_GlyphIndex[at]))
        return nullptr;
    return &m_GlyphIndex[at];
}

void Font::GetGlyphRects(int32_t code, int32_t size, int32_t style, FontRect& glyph, FontRect& uv,
                         bool& flipped, float scale)
{
    if (const CharacterInfo* info = FindGlyph(code, size, style, scale))
    {
        glyph = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    // A miss yields empty rectangles, so the outputs never keep the caller's old values.
    glyph = FontRect();
    uv = FontRect();
    flipped = false;
}

bool Font::TouchGlyphFrom(int32_t code, int32_t size, int32_t style, float scale, size_t& hint)
{
    const CharacterInfo* info = FindGlyphFrom(code, size, style, scale, hint, true);
    if (info == nullptr)
        return false;
    // lastUsedFrame is not part of the sort key, so stamping an entry in place cannot upset the
    // order of the index.
    const_cast<CharacterInfo*>(info)->lastUsedFrame = CurrentFrame();
    return true;
}

bool Font::TouchGlyph(int32_t code, int32_t size, int32_t style, float scale)
{
    const CharacterInfo* info = FindGlyph(code, size, style, scale);
    if (info == nullptr)
        return false;
    const_cast<CharacterInfo*>(info)->lastUsedFrame = CurrentFrame();
    return true;
}

// A missing glyph and one with no advance both give 0. Otherwise tracking scales the result: 8 at
// 1.5 gives 12.
float Font::GetGlyphAdvance(int32_t code, int32_t size, int32_t style, float scale)
{
    const CharacterInfo* info = FindGlyph(code, size, style, scale);
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

// A dynamic font answers from the code alone, without consulting its faces. For a static font the
// check also stamps the glyph as used in this frame.
bool Font::HasCharacter(int32_t code)
{
    if (IsDynamic())
        return code >= 32;
    return TouchGlyph(code, 0, 0, 1.0f);
}

int32_t Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return texture->GetInstanceID();
    // A font without a texture of its own draws with its material's main texture.
    if (Material* material = m_DefaultMaterial)
        return material->GetTextureID(FastPropertyName("_MainTex"));
    return 0;
}

Texture2D* Font::GetTexture2D() const
{
    Texture* texture = m_Texture;
    return dynamic_instanceID_cast<Texture2D>(texture);
}

int32_t Font::GetCharacterIndexAtWidth(const uint16_t* text, int32_t length, int32_t size, int32_t style,
                                       float width)
{
    PrepareGlyphs(text, length, 0, 0, nullptr, 1.0f);
    float sum = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const float advance = GetGlyphAdvance(text[i], size, style, 1.0f);
        // A zero advance, which includes a missing glyph, ends the measurement with -1.
        if (advance == 0)
            return -1;
        sum += advance;
        // Returns the first character that no longer fits: advances of 10, 10 and 10 against a
        // width of 25 give 2. A width of exactly 30 holds all three and gives the length.
        if (sum > width)
            return i;
    }
    return length;
}

namespace
{
// Created on first use, so a listener can be added even during static initialisation.
std::vector<FontTextureRebuiltListener>& Listeners()
{
    static std::vector<FontTextureRebuiltListener> s_Listeners;
    return s_Listeners;
}
} // namespace

void AddFontTextureRebuiltListener(FontTextureRebuiltListener listener)
{
    // Adding a listener twice has no further effect, so one removal is enough.
    if (std::find(Listeners().begin(), Listeners().end(), listener) == Listeners().end())
        Listeners().push_back(listener);
}

void RemoveFontTextureRebuiltListener(FontTextureRebuiltListener listener)
{
    auto& list = Listeners();
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

void Font::NotifyTextureRebuilt()
{
    ++m_TextureRebuiltCount;
    // Walks a copy, so a listener may add or remove entries while it is called. One removed during
    // the round can still be called in it.
    const std::vector<FontTextureRebuiltListener> listeners = Listeners();
    for (FontTextureRebuiltListener listener : listeners)
        listener(*this);
}

void RefreshAllTextMeshes()
{
    DestroyAllTextMeshGenerators();
    ApplyAllTextMeshes();
}

void RebuildAllDynamicFontTextures()
{
    dynamic_array<Object*, alignof(Object*)> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(Font::kClassID, fonts, false);
    for (Object* object : fonts)
        static_cast<Font*>(object)->RebuildDynamicTexture();
    // Refreshed once after all the fonts, not once per font, because it rebuilds every live text
    // mesh.
    RefreshAllTextMeshes();
}
} // namespace TextRenderingPrivate

void RegisterFontClass()
{
    RegisterClassCallbacks(TextRenderingPrivate::Font::kClassID,
                           &TextRenderingPrivate::Font::RegisterClassInfoStatic, &InitializeFontClass,
                           nullptr, &CleanupFontClass);
}
