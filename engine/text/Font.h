#pragma once
// The font asset (class 128): a static font (a texture of every glyph plus glyph records) or a dynamic
// font (embedded font file and family names, its glyphs rasterised on demand into a single-channel
// texture the font owns). Fields, stored layout with the conversions of older versions, glyph lookups,
// the faces (FontFaces.cpp) and the dynamic texture with its packer (FontTexture.cpp).
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/ObjectTransferDeclarations.h"
#include "engine/objects/PPtr.h"
#include "engine/serialize/SerializeTraits.h"

class Material;
class Texture;
class Texture2D;

namespace TextRenderingPrivate
{
class FontFaceCache;
struct FormatChange;

// FontStyle bits.
enum : int32_t
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
};

constexpr int32_t kDynamicFontConvertCase = -2;
constexpr int32_t kMaxFontSize = 500;

struct FontRect
{
    float x = 0, y = 0, width = 0, height = 0;
    DECLARE_SERIALIZE_NO_PPTR(Rectf)
    bool operator==(const FontRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
template <class TransferFunction> void FontRect::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(width, "width");
    transfer.Transfer(height, "height");
}

// One glyph record. In a stream: index, uv, vert, advance, flipped and padding (44 bytes).
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    FontRect uv;
    FontRect vert;
    float advance = 0;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    DECLARE_SERIALIZE_NO_PPTR(CharacterInfo)
};

// The lookup order of glyph records: (index, size, style, scale) field by field.
struct CharacterInfoKeyLess
{
    bool operator()(const CharacterInfo& a, const CharacterInfo& b) const
    {
        if (a.index != b.index)
            return a.index < b.index;
        if (a.size != b.size)
            return a.size < b.size;
        if (a.style != b.style)
            return a.style < b.style;
        return a.scale < b.scale;
    }
};

class Font : public NamedObject
{
    TORVO_DECLARE_CLASS(Font, NamedObject, 128)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::map<std::pair<uint16_t, uint16_t>, float> KerningValues;
    struct IntRect
    {
        int32_t x, y, width, height;
    };
    // Free packing corners ordered by x + y, then x.
    struct CornerLess
    {
        bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const
        {
            const int64_t sa = (int64_t)a.first + a.second, sb = (int64_t)b.first + b.second;
            return sa != sb ? sa < sb : a.first < b.first;
        }
    };
    // The free corners of the block, sorted by CornerLess, each point once (a block holds a few dozen).
    typedef std::vector<std::pair<int32_t, int32_t>> CornerSet;

    Font(MemoryLabel label, CreationRegistration mode);
    ~Font() override;

    void AfterLoad(int32_t loadMode) override;
    void Reset() override;
    void RestoreDefaults();

    // Lookups.
    int32_t RemapCharacter(int32_t code) const;
    void GetGlyphRects(int32_t code, int32_t size, int32_t style, FontRect& glyph, FontRect& uv,
                       bool& flipped, float scale);
    bool TouchGlyph(int32_t code, int32_t size, int32_t style, float scale);
    float GetGlyphAdvance(int32_t code, int32_t size, int32_t style, float scale);
    bool HasCharacter(int32_t code);
    int32_t GetTexture() const;
    Texture2D* GetTexture2D() const;
    int32_t GetCharacterIndexAtWidth(const uint16_t* text, int32_t length, int32_t size, int32_t style,
                                     float width);
    void RebuildGlyphIndex();
    const CharacterInfo* FindGlyph(int32_t code, int32_t size, int32_t style, float scale);
    // FindGlyph with its place in the index in hint; with fromHint the search starts there.
    const CharacterInfo* FindGlyphFrom(int32_t code, int32_t size, int32_t style, float scale, size_t& hint,
                                       bool fromHint);

    // Faces (FontFaces.cpp).
    void LoadFacesFromFontData();
    // The 8-bit bitmap of one glyph (null when there is none; the outputs are still set).
    const uint8_t* RasterizeGlyph(int32_t& width, int32_t& rows, int32_t& pitch, FontRect& rect,
                                  float& advance, uint32_t character, int32_t size, float scale,
                                  int32_t style);
    FontFaceCache& GetFaceCache() { return *m_FaceCache; }
    // Closes every open face (they point into m_FontData).
    void CloseFaces();

    // Dynamic texture (FontTexture.cpp).
    bool PrepareGlyphs(const uint16_t* codes, int32_t n, int32_t size, int32_t style,
                       const std::vector<FormatChange>* changes, float scale);
    bool AddGlyphToTexture(int32_t code, int32_t size, int32_t style, float scale);
    void AddGlyphRecord(const FontRect& uv, const FontRect& vert, int32_t code, bool flipped, int32_t size,
                        int32_t style, float advance, float scale);
    bool RebuildDynamicTexture();
    void GrowDynamicTexture(int32_t sizeHint);
    void ResetGlyphPacking();
    // Places a cell of rw x rh texels in the current block (moving on to the next block when this one is
    // full) and answers its texture position; false when no block is left.
    bool PackGlyphCell(int32_t rw, int32_t rh, int32_t& tx, int32_t& ty);
    bool PackingRectIsFree(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void NotifyTextureRebuilt();

    bool IsDynamic() const { return m_ConvertCase == kDynamicFontConvertCase; }

    // Field access.
    float m_LineSpacing;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_Tracking;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset;
    int32_t m_ConvertCase;
    float m_PixelScale = 0.1f;
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<CharacterInfo> m_GlyphIndex; // sorted by CharacterInfoKeyLess, each key once
    dynamic_array<uint8_t> m_FontData;
    std::vector<EngineString> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    std::vector<IntRect> m_UsedRects;
    // The used texels of the block, a bit each, rows of m_OccupancyWords words (empty for blocks too large
    // to keep one), so that a placement tests only the texels it would cover; built for the block side
    // m_OccupancyBlockSize.
    std::vector<uint64_t> m_Occupancy;
    struct BlockOrigin
    {
        int32_t blockSize = -1, blockIndex = -1, texWidth = -1, x = 0, y = 0;
    } m_BlockOrigin;
    int32_t m_OccupancyWords = 0;
    int32_t m_OccupancyBlockSize = -1;
    // A cell without area was placed in the block (only with a spacing that cancels the padding); the
    // texel search assumes cells with area, so such a block is searched cell by cell.
    bool m_EmptyCellUsed = false;
    CornerSet m_FreeCorners;
    // The corner the next placement's search starts from (an index into m_FreeCorners, its size at the end).
    size_t m_ScanPosition = 0;
    int32_t m_TexWidth = 256;
    int32_t m_TexHeight = 256;
    int32_t m_BlockSize = 1;
    int32_t m_BlockIndex = 0;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0;
    float m_Descent = 0;
    int32_t m_FontRenderingMode = 0;
    // Texture-rebuilt notifications this font sent.
    int32_t m_TextureRebuiltCount = 0;

private:
    void RebuildOccupancy();
    void MarkUsedRect(const IntRect& used);
    bool CellIsFree(int32_t x, int32_t y, int32_t width, int32_t height) const;
    int32_t SlideCellLeft(int32_t x, int32_t y, int32_t width, int32_t height) const;
    int32_t SlideCellUp(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void AppendGridRecords(int32_t columns, int32_t rows, const void* kerningVector);
    void InsertFreeCorner(int32_t x, int32_t y);
    // The font texture's writable image, looked up once for a run of glyph placements.
    struct GlyphImage
    {
        uint8_t* texels = nullptr;
        int32_t rowBytes = 0, width = 0, height = 0;
    };
    GlyphImage GetGlyphImage() const;
    bool AddGlyphToImage(const GlyphImage& image, int32_t code, int32_t size, int32_t style, float scale);
    void MergeNewGlyphRecords();

    // While glyphs are prepared, their new records gather here (sorted, none yet in m_GlyphIndex) and join
    // the index in one merge when the pass ends, instead of one sorted insert each.
    std::vector<CharacterInfo> m_NewGlyphRecords;
    bool m_GatherNewGlyphRecords = false;
    int32_t m_GatherFrame = 0; // the frame of the gathered records
    // TouchGlyph for keys in rising order: the lookup starts at hint (the last one's place) and leaves
    // hint at this one's.
    bool TouchGlyphFrom(int32_t code, int32_t size, int32_t style, float scale, size_t& hint);

    FontFaceCache* m_FaceCache;
};

// Whoever wants to hear that a dynamic font's texture was rebuilt (the script side's texture-rebuilt
// event); one listener list for the process.
typedef void (*FontTextureRebuiltListener)(Font& font);
void AddFontTextureRebuiltListener(FontTextureRebuiltListener listener);
void RemoveFontTextureRebuiltListener(FontTextureRebuiltListener listener);

// Rebuilds every live dynamic font's texture (a graphics-device event), then the text meshes.
void RebuildAllDynamicFontTextures();
// Drops the cached text mesh generators and rebuilds every live text mesh.
void RefreshAllTextMeshes();
} // namespace TextRenderingPrivate

// Registers the Font class with its initialisation (font library start) and clean-up callbacks.
void RegisterFontClass();
