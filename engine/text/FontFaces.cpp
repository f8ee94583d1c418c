/*
 * Opens, finds and caches FreeType faces for dynamic fonts and turns single characters into 8-bit
 * grey bitmaps. For each family name in turn, a lookup asks the font's own cache, then the caches
 * of its fallback fonts, then a process-wide index of installed font files. RasterizeGlyph sizes,
 * transforms and renders the face that lookup returns. Each FontFaceCache owns its faces, while
 * the library, the last set size, the index and the conversion bitmap are shared by the whole
 * process. No face opens before the library has started, and the conversion bitmap must be
 * released before the library stops.
 */
#include "engine/text/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <cmath>
#include <cstring>
#include <set>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/text/Font.h"
#include "engine/text/FontResources.h"

namespace TextRenderingPrivate
{
namespace
{
FT_Library g_Library = nullptr;
// The running library allocates through this record, so it is freed only after FT_Done_Library has
// returned.
FT_Memory g_Memory = nullptr;
bool g_LibraryStarted = false;
bool g_FailNextStart = false;
// One bitmap reused for each glyph that is not already 8-bit grey. Its pixels come from the
// library's allocator, and a pointer into them holds only until the next conversion.
FT_Bitmap* g_ConversionBitmap = nullptr;
// The character size last set on a face by the rasteriser: setting the same size again recomputes the
// face's scaled metrics for nothing, and a text sets one size for many glyphs in a row. Forgotten
// whenever a face closes or anything else sets a size.
struct LastCharSize
{
    FT_Face face = nullptr;
    // In 26.6 fixed point, as FT_Set_Char_Size takes it. The rasteriser rejects heights of 0 or
    // less, so the reset value never matches a real request.
    FT_F26Dot6 height = 0;
};
LastCharSize g_LastCharSize;
void ForgetCharSize()
{
    g_LastCharSize = LastCharSize();
}
std::vector<std::string>* g_FallbackNames = nullptr;
SystemFontLookup g_SystemFonts;

// FreeType reports a null answer as an out-of-memory error, which is why the allocation is told to
// return null on failure.
void* FontMemoryAlloc(FT_Memory, long size)
{
    return LabeledAllocate((uint64_t)size, 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "",
                           __LINE__);
}
void FontMemoryFree(FT_Memory, void* block)
{
    LabeledFree(block, kMemFont);
}
void* FontMemoryRealloc(FT_Memory, long, long newSize, void* block)
{
    return LabeledReallocate(block, (uint64_t)newSize, 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory,
                             "", __LINE__);
}

// Engine style bits of a face's style flags (library bit 0 italic, bit 1 bold).
int32_t EngineStyleOf(FT_Face face)
{
    // The two bits swap places: italic only (1) becomes 2, bold only (2) becomes 1, and both (3)
    // stay 3.
    const long flags = face->style_flags;
    return (int32_t)(((flags << 1) & 2) | ((flags >> 1) & 1));
}

struct SystemFontIndexEntry
{
    // An empty path records a known miss: the font service was asked for this key and gave nothing
    // usable.
    std::string path;
    int32_t faceIndex = 0;
};
struct SystemFontIndex
{
    std::map<FontFaceKey, SystemFontIndexEntry> entries;
    // Files already scanned, so a second match in the same file does not open all its faces again.
    std::set<std::string> indexedPaths;
};
SystemFontIndex* g_SystemFontIndex = nullptr;

// The most faces read from one font file; collections larger than this are not real font files.
constexpr long kMaxFacesPerFile = 256;

// Adds the scalable, named faces of one file to the index. The index object must already exist;
// LoadSystemFontFace creates it before calling here.
void IndexFontFile(const std::string& path)
{
    if (g_Library == nullptr)
        return;
    // The real count is known only once a face is open. Starting at 1 gets face 0 tried; for a
    // collection of four, num_faces then extends the loop to indices 0 to 3.
    long count = 1;
    for (long i = 0; i < count && i < kMaxFacesPerFile; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(g_Library, path.c_str(), i, &face) != 0 || face == nullptr)
            continue; // a face that does not open is skipped; the others of the collection still count
        count = face->num_faces;
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            const FontFaceKey key(face->family_name, EngineStyleOf(face));
            // emplace keeps an existing entry, so the first face indexed under a family and style
            // wins over later ones.
            g_SystemFontIndex->entries.emplace(key, SystemFontIndexEntry{path, (int32_t)i});
        }
        // A later face may be allocated at the address freed here, and a remembered size would
        // then wrongly seem to be set on it.
        ForgetCharSize();
        FT_Done_Face(face);
    }
}

// Resolves a key to a file and face index, opens that face and stores it in the given cache, which
// then owns it. The index remembers hits and misses alike, so the font service is asked at most
// once per key during the life of the index.
void* LoadSystemFontFace(FontFaceCache& cache, const FontFaceKey& key)
{
    if (g_SystemFontIndex == nullptr)
        g_SystemFontIndex = new SystemFontIndex();
    SystemFontIndex& index = *g_SystemFontIndex;
    SystemFontIndexEntry use;
    auto found = index.entries.find(key);
    if (found != index.entries.end())
        use = found->second;
    else
    {
        SystemFontMatch match;
        if (g_SystemFonts.find != nullptr)
            match = g_SystemFonts.find(key.first.c_str(), (key.second & kStyleBold) != 0,
                                       (key.second & kStyleItalic) != 0);
        if (match.path.empty())
            index.entries.emplace(key, SystemFontIndexEntry());
        else
        {
            // The service may answer with a substitute family. A request for "Foo" answered by
            // "Arial" is settled further down, by pointing the "Foo" key at Arial's index entry.
            const bool sameFamily = match.familyName == key.first;
            if (index.indexedPaths.count(match.path) == 0)
            {
                IndexFontFile(match.path);
                index.indexedPaths.insert(match.path);
                if (sameFamily)
                {
                    // The scan files faces under their own family and style, so a file of the
                    // right family may still lack the style asked for. That key is then recorded
                    // as a miss.
                    auto now = index.entries.find(key);
                    if (now != index.entries.end())
                        use = now->second;
                    else
                        index.entries.emplace(key, SystemFontIndexEntry());
                }
            }
            else if (sameFamily)
                index.entries.emplace(key, SystemFontIndexEntry());
            if (!sameFamily)
            {
                // The substitute is looked up by the family and style the service reported, not by
                // those requested, because the scan indexed it under its own name.
                const FontFaceKey returned(match.familyName,
                                           (match.bold ? kStyleBold : 0) | (match.italic ? kStyleItalic : 0));
                auto other = index.entries.find(returned);
                if (other != index.entries.end())
                {
                    use = other->second;
                    // The alias lets the next request for this key skip the service and go
                    // straight to the substitute's file.
                    index.entries.emplace(key, use);
                }
                else
                {
                    index.entries.emplace(returned, SystemFontIndexEntry());
                    index.entries.emplace(key, SystemFontIndexEntry());
                }
            }
        }
    }
    // Nothing is stored in the font's cache here, so a later search asks the fallback fonts again
    // before it reaches the recorded miss.
    if (use.path.empty() || g_Library == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(g_Library, use.path.c_str(), use.faceIndex, &face) != 0)
        face = nullptr;
    // A failed open is stored as null too: Lookup then reports the key as found and the file is
    // not tried again for this cache.
    cache.Store(key, face);
    return face;
}

// A key found in the cache ends the search even when its face is null. Fallback fonts are asked
// only for faces they already hold, and such a face stays owned by the fallback's cache rather
// than being stored in this one.
void* FindFace(FontFaceCache& cache, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbacks)
{
    void* face = nullptr;
    if (cache.Lookup(key, face))
        return face;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        Font* font = fallback;
        if (font != nullptr && font->GetFaceCache().Lookup(key, face))
            return face;
    }
    return LoadSystemFontFace(cache, key);
}

// When the styled face is absent or lacks the character, the plain face of the same family is
// tried. RasterizeGlyph then imitates the missing bold or italic with its transform.
void* FindFaceWithGlyph(FontFaceCache& cache, const FontFaceKey& key,
                        const std::vector<PPtr<Font>>& fallbacks, uint32_t character)
{
    FT_Face face = (FT_Face)FindFace(cache, key, fallbacks);
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    if (key.second != 0)
    {
        face = (FT_Face)FindFace(cache, FontFaceKey(key.first, 0), fallbacks);
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
            return face;
    }
    return nullptr;
}

bool RemoveFirst(std::string& name, const char* part)
{
    const size_t at = name.find(part);
    if (at == std::string::npos)
        return false;
    name.erase(at, std::strlen(part));
    return true;
}

// FreeType reads a memory face straight from the caller's bytes without copying them, so the array
// must stay unchanged until the face is closed.
FT_Face OpenMemoryFace(const dynamic_array<uint8_t>& bytes)
{
    FT_Face face = nullptr;
    if (g_Library == nullptr ||
        FT_New_Memory_Face(g_Library, bytes.data(), (FT_Long)bytes.size(), 0, &face) != 0)
        return nullptr;
    return face;
}
} // namespace

// Leaves the face argument untouched when the key is absent. A true answer with a null face means
// that an earlier open failed.
bool FontFaceCache::Lookup(const FontFaceKey& key, void*& face) const
{
    auto found = m_Faces.find(key);
    if (found == m_Faces.end())
        return false;
    face = found->second;
    return true;
}

void* FontFaceCache::RememberedFace(const char* family, size_t length, int32_t style) const
{
    // The family is compared by length and bytes, which spares the fast path from building a
    // std::string key for each glyph.
    if (m_Remembered.face == nullptr || m_Remembered.style != style || m_Remembered.family.size() != length ||
        std::memcmp(m_Remembered.family.data(), family, length) != 0)
        return nullptr;
    return m_Remembered.face;
}

void FontFaceCache::RememberFace(const std::string& family, int32_t style, void* face) const
{
    m_Remembered.family = family;
    m_Remembered.style = style;
    m_Remembered.face = face;
}

// The cache takes ownership of the face. Replacing an entry does not close the old face, so
// callers store only under keys that are not yet present.
void FontFaceCache::Store(const FontFaceKey& key, void* face)
{
    // A stored face may change what the first family name resolves to, so the shortcut is dropped
    // with each change.
    m_Remembered = Remembered();
    m_Faces[key] = face != nullptr ? face : nullptr;
}

void FontFaceCache::CloseAll()
{
    // The same face may be stored under two keys (embedded faces are not, but be safe).
    std::set<void*> closed;
    m_Remembered = Remembered();
    ForgetCharSize();
    // Without a library there is nothing to close: FT_Done_Library has already destroyed the faces
    // that were still open, and the pointers left in the map must not be used.
    if (g_Library != nullptr)
        for (auto& [key, face] : m_Faces)
            if (face != nullptr && closed.insert(face).second)
                FT_Done_Face((FT_Face)face);
    m_Faces.clear();
}

void SetSystemFontLookup(const SystemFontLookup& lookup)
{
    g_SystemFonts = lookup;
    if (g_FallbackNames != nullptr)
        g_FallbackNames->clear(); // refilled with the new platform list
}

// The order is the search order, with "LastResort" after the platform's names. An empty list means
// it needs filling, and the returned reference stays valid across a refill, though its elements do
// not.
const std::vector<std::string>& GetFallbackFontNames()
{
    if (g_FallbackNames == nullptr)
        g_FallbackNames = new std::vector<std::string>();
    if (g_FallbackNames->empty())
    {
        for (const char* name : {"Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif",
                                 "Microsoft YaHei", "Gulim", "Malgun Gothic", "MS Gothic", "Nirmala UI"})
            g_FallbackNames->push_back(name);
        if (g_SystemFonts.fallbackNames != nullptr)
            if (const char* const* platform = g_SystemFonts.fallbackNames())
                for (; *platform != nullptr; ++platform)
                    g_FallbackNames->push_back(*platform);
        g_FallbackNames->push_back("LastResort");
    }
    return *g_FallbackNames;
}

// Searches the font's names in order, then the process-wide fallback names, and returns the first
// face that has a glyph for the character. Each of the font's names is tried as written and then
// with its style words moved into the style bits.
void* FindFaceForCharacter(FontFaceCache& cache, const std::vector<EngineString>& names,
                           const std::vector<PPtr<Font>>& fallbacks, int32_t style, uint32_t character)
{
    // The face the first name found in this cache last time answers at once when it has the glyph: the
    // search below would find it first too.
    if (!names.empty())
        if (void* face = cache.RememberedFace(names[0].c_str(), names[0].size(), style))
            if (FT_Get_Char_Index((FT_Face)face, character) != 0)
                return face;
    for (const EngineString& engineName : names)
    {
        const std::string name(engineName.c_str(), engineName.size());
        const FontFaceKey key(name, style);
        void* own = nullptr;
        // Only the first name's face from this font's own cache is remembered. A face borrowed
        // from a fallback font could be closed by its owner without this cache noticing.
        if (&engineName == &names[0] && cache.Lookup(key, own) && own != nullptr)
            cache.RememberFace(name, style, own);
        if (void* face = FindFaceWithGlyph(cache, key, fallbacks, character))
            return face;
        // "Arial Bold Italic" with style 0 is first sought under that full name, then as "Arial"
        // with the bold and italic bits set.
        std::string stripped = name;
        int32_t strippedStyle = style;
        if (RemoveFirst(stripped, " Bold"))
            strippedStyle |= kStyleBold;
        if (RemoveFirst(stripped, " Italic"))
            strippedStyle |= kStyleItalic;
        if (void* face = FindFaceWithGlyph(cache, FontFaceKey(stripped, strippedStyle), fallbacks, character))
            return face;
    }
    for (const std::string& name : GetFallbackFontNames())
        if (void* face = FindFaceWithGlyph(cache, FontFaceKey(name, style), fallbacks, character))
            return face;
    return nullptr;
}

// Takes the metrics from the plain face of the first name that opens and accepts the size. On
// failure both outputs keep their old values, which lets the caller try another list of names.
bool ComputeFontMetrics(FontFaceCache& cache, const std::vector<EngineString>& names, int32_t pixelSize,
                        const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing)
{
    for (const EngineString& engineName : names)
    {
        FT_Face face = (FT_Face)FindFace(
            cache, FontFaceKey(std::string(engineName.c_str(), engineName.size()), 0), fallbacks);
        // A bitmap-only face has no units per em to scale by.
        if (face == nullptr || face->units_per_EM == 0)
            continue;
        // The size set next bypasses the rasteriser's record, which would otherwise claim a size
        // the face no longer has.
        ForgetCharSize();
        // A negative size is raised to 0 first, as the unsigned conversion would turn it into a
        // huge one.
        if (FT_Set_Pixel_Sizes(face, (FT_UInt)std::max(pixelSize, 0), 0) != 0)
            continue;
        const float ppem = (float)face->size->metrics.y_ppem;
        // Scaling the design units keeps the fraction that FreeType's own scaled metrics may round
        // off: an ascender of 1900 at 16 pixels and 2048 units per em gives 14.84375.
        ascent = (float)face->ascender * ppem / (float)face->units_per_EM;
        lineSpacing = (float)face->height * ppem / (float)face->units_per_EM;
        return true;
    }
    return false;
}

std::string FaceFamilyName(void* face)
{
    FT_Face f = (FT_Face)face;
    return f != nullptr && f->family_name != nullptr ? f->family_name : "";
}

void DestroySystemFontIndex()
{
    delete g_SystemFontIndex;
    g_SystemFontIndex = nullptr;
}

bool IsFontLibraryRunning()
{
    return g_Library != nullptr;
}

// Opens the embedded font data once, while the cache is still empty, and fills in the metrics
// while the ascent is still 0. If no name yields metrics, the ascent stays 0 and the next call
// tries again.
void Font::LoadFacesFromFontData()
{
    if (!m_FontData.empty() && m_FaceCache->Empty())
    {
        FT_Face face = OpenMemoryFace(m_FontData);
        if (face == nullptr)
            TORVO_ERROR_OBJ("Failed to load font from memory", GetInstanceID());
        else
        {
            const std::string family =
                face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // The face's real family name goes first, so that lookups by name reach the embedded
            // face before an installed one.
            if (m_FontNames.empty() || std::string(m_FontNames[0].c_str()) != family)
                m_FontNames.insert(m_FontNames.begin(), EngineString(family.c_str()));
            const int32_t style = EngineStyleOf(face);
            m_FaceCache->Store(FontFaceKey(family, style), face);
            // Metrics and the plain-style retry look for style 0. A second face is opened for that
            // key rather than sharing the first, so each entry has a handle of its own.
            if (style != 0)
                if (FT_Face plain = OpenMemoryFace(m_FontData))
                    m_FaceCache->Store(FontFaceKey(family, 0), plain);
        }
    }
    if (m_Ascent == 0)
    {
        if (!ComputeFontMetrics(*m_FaceCache, m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent,
                                m_LineSpacing))
        {
            std::vector<EngineString> fallbackNames;
            for (const std::string& name : GetFallbackFontNames())
                fallbackNames.emplace_back(name.c_str());
            ComputeFontMetrics(*m_FaceCache, fallbackNames, m_FontSize, m_FallbackFonts, m_Ascent,
                               m_LineSpacing);
        }
    }
}

// Returns 8-bit grey pixels owned by the glyph slot or the shared conversion bitmap, so the caller
// must use them before the next glyph is rasterised. Null means no pixels, yet advance can still
// be set, as for a space.
const uint8_t* Font::RasterizeGlyph(int32_t& width, int32_t& rows, int32_t& pitch, FontRect& rect,
                                    float& advance, uint32_t character, int32_t size, float scale,
                                    int32_t style)
{
    width = rows = pitch = 0;
    rect = FontRect();
    advance = 0;
    if (g_Library == nullptr)
        return nullptr;
    const int32_t d = size != 0 ? size : m_FontSize;
    FT_Face face =
        (FT_Face)FindFaceForCharacter(*m_FaceCache, m_FontNames, m_FallbackFonts, style, character);
    if (face == nullptr)
    {
        Font* builtin = GetBuiltinDefaultFont();
        // The built-in font has just searched its own names, so asking it again would change
        // nothing.
        if (builtin == nullptr || builtin == this)
            return nullptr;
        face = (FT_Face)FindFaceForCharacter(builtin->GetFaceCache(), builtin->m_FontNames,
                                             builtin->m_FallbackFonts, style, character);
        if (face == nullptr)
            return nullptr;
    }
    FT_Matrix matrix;
    const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // The matrix is in 16.16 fixed point, where 0x10000 is 1. A style the face lacks is imitated:
    // bold widens the glyph by a quarter, and italic shifts each point right by a quarter of its
    // height.
    matrix.xx = (!faceBold && (style & kStyleBold) != 0) ? (FT_Fixed)(1.25 * 65536) : 0x10000;
    matrix.xy = (!faceItalic && (style & kStyleItalic) != 0) ? (FT_Fixed)(0.25 * 65536) : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // The transform stays on the face and takes effect at load time, so it is set for each glyph,
    // even when it is the identity, to replace one left by another style.
    FT_Set_Transform(face, &matrix, nullptr);
    // Converts to 26.6 fixed point: size 16 at scale 1.5 gives 1536, which is 24 pixels, since at
    // 72 dpi a point is a pixel.
    const double height = std::trunc((double)d * (double)scale * 64.0);
    // Written as a negated range so that NaN is rejected too, before the value is cast to an
    // integer.
    if (!(height > 0 && height < 1e9))
        return nullptr;
    if (g_LastCharSize.face != face || g_LastCharSize.height != (FT_F26Dot6)height)
    {
        if (FT_Set_Char_Size(face, 0, (FT_F26Dot6)height, 72, 72) != 0)
        {
            ForgetCharSize();
            return nullptr;
        }
        g_LastCharSize.face = face;
        g_LastCharSize.height = (FT_F26Dot6)height;
    }
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    if (glyphIndex == 0)
        return nullptr;
    FT_Int32 loadFlags = FT_LOAD_NO_HINTING;
    FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
    switch (m_FontRenderingMode)
    {
    case 0:
    case 3:
        break;
    case 1:
        loadFlags = FT_LOAD_DEFAULT;
        break;
    case 2:
        loadFlags = FT_LOAD_TARGET_MONO;
        renderMode = FT_RENDER_MODE_MONO;
        break;
    default:
        TORVO_ERROR_OBJ("Unknown font rendering mode.", GetInstanceID());
        break;
    }
    // A face without embedded bitmaps loads outlines only: for grey rendering the load renders at once
    // (loading and rendering apart makes the library lay out the bitmap twice). The renderer leaves the
    // outline as it was, so a glyph without contours is still told apart afterwards.
    const bool renderOnLoad = renderMode == FT_RENDER_MODE_NORMAL && !FT_HAS_FIXED_SIZES(face);
    if (FT_Load_Glyph(face, glyphIndex, renderOnLoad ? loadFlags | FT_LOAD_RENDER : loadFlags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // An outline without contours (a space) has an advance and no bitmap; the monochrome rasteriser would
    // otherwise make an empty 1 x 1 bitmap of it.
    if ((renderOnLoad || slot->format == FT_GLYPH_FORMAT_OUTLINE) && slot->outline.n_contours == 0)
    {
        // From 26.6 pixels back to unscaled units, rounded to a whole number: 1000 at scale 2 is
        // 15.625 pixels, then 7.8125, and becomes 8.
        advance = std::floor((float)slot->advance.x / 64.0f / scale + 0.5f);
        return nullptr;
    }
    // A slot that already holds an embedded bitmap has no outline left to render.
    if (!renderOnLoad && slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, renderMode) != 0)
        return nullptr;
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (g_ConversionBitmap == nullptr)
        {
            g_ConversionBitmap =
                (FT_Bitmap*)LabeledAllocate(sizeof(FT_Bitmap), 16, kMemFont, 0, "", __LINE__);
            FT_Bitmap_Init(g_ConversionBitmap);
        }
        // Rows are padded to a multiple of 4 bytes, so pitch can exceed width and callers must
        // step by pitch.
        if (FT_Bitmap_Convert(g_Library, bitmap, g_ConversionBitmap, 4) != 0)
            return nullptr;
        bitmap = g_ConversionBitmap;
        const int32_t levels = bitmap->num_grays;
        if (levels >= 2 && levels != 256)
        {
            // Conversion leaves grey levels as small numbers. Two levels give a factor of 255, so
            // 1 becomes 255; four levels give 85, so 3 becomes 255.
            const float factor = 255.0f / (float)(levels - 1);
            // The pitch is negative when rows are stored bottom up, so the byte count needs its
            // absolute value.
            const size_t bytes = (size_t)bitmap->rows * (size_t)std::abs(bitmap->pitch);
            for (size_t i = 0; i < bytes; ++i)
                g_ConversionBitmap->buffer[i] =
                    (uint8_t)(int32_t)((float)g_ConversionBitmap->buffer[i] * factor);
        }
    }
    width = (int32_t)bitmap->width;
    rows = (int32_t)bitmap->rows;
    pitch = bitmap->pitch;
    // Back in unscaled units with y pointing up: the rect starts at the glyph's top edge and its
    // negative height runs downwards, so 12 rows at scale 2 give -6.
    rect = {(float)slot->bitmap_left / scale, (float)slot->bitmap_top / scale, (float)width / scale,
            -(float)rows / scale};
    advance = std::floor((float)slot->advance.x / 64.0f / scale + 0.5f);
    if (width * rows == 0 || bitmap->buffer == nullptr)
        return nullptr;
    return bitmap->buffer;
}
} // namespace TextRenderingPrivate

using namespace TextRenderingPrivate;

void SetFontLibraryStartFailureForTests(bool fail)
{
    g_FailNextStart = fail;
}

// Returns 0 on success or when the library is already running. The globals are set only at the
// end, so a failed start leaves no half-built state behind.
int32_t TorvoFontLibraryStart()
{
    if (g_Library != nullptr)
        return 0;
    void* block = g_FailNextStart ? nullptr
                                  : LabeledAllocate(sizeof(FT_MemoryRec_), 16, kMemFont,
                                                    kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
    // Cleared here, so the forced failure affects a single start.
    g_FailNextStart = false;
    if (block == nullptr)
    {
        TORVO_ERROR("FT_Init_FreeType: cannot allocate memory manager");
        return 7; // the start entry's out-of-memory answer
    }
    FT_Memory memory = (FT_Memory)block;
    memory->user = nullptr;
    memory->alloc = &FontMemoryAlloc;
    memory->free = &FontMemoryFree;
    memory->realloc = &FontMemoryRealloc;
    FT_Library library = nullptr;
    // FT_New_Library, unlike FT_Init_FreeType, accepts the caller's memory record but registers no
    // modules, hence the separate call that adds the defaults.
    const FT_Error error = FT_New_Library(memory, &library);
    if (error != 0)
    {
        LabeledFree(block, kMemFont);
        return error;
    }
    FT_Add_Default_Modules(library);
    // Only TrueType and CFF faces with their helpers; psaux stays, the CFF driver needs it.
    for (const char* name :
         {"type1", "t1cid", "pfr", "type42", "winfonts", "pcf", "bdf", "autofitter", "sdf", "bsdf", "ot-svg"})
        if (FT_Module module = FT_Get_Module(library, name))
            FT_Remove_Module(library, module);
    g_Library = library;
    g_Memory = memory;
    return 0;
}

void TorvoFontLibraryStop()
{
    if (g_Library == nullptr)
        return;
    ForgetCharSize();
    // This also destroys faces that are still open. Clearing g_Library afterwards tells
    // FontFaceCache::CloseAll not to close them a second time.
    FT_Done_Library(g_Library);
    g_Library = nullptr;
    LabeledFree(g_Memory, kMemFont);
    g_Memory = nullptr;
}

namespace
{
// Once graphics are up the player loads its built-in default font, so its faces and texture are ready
// before the first text asks for them.
void LoadBuiltinDefaultFont()
{
    GetBuiltinDefaultFont();
}
} // namespace

void InitializeFontClass()
{
    // Outlives CleanupFontClass, so initialising again does not register the callback twice.
    static bool s_DefaultFontLoadRegistered = false;
    if (!s_DefaultFontLoadRegistered)
    {
        s_DefaultFontLoadRegistered = true;
        GetGlobalCallbacks().afterEngineInitGraphics.Register(&LoadBuiltinDefaultFont);
    }
    GetFallbackFontNames();
    if (TorvoFontLibraryStart() != 0)
        TORVO_ERROR("Could not initialize FreeType");
    // Set even when the start failed; the stop then sees no library and does nothing.
    g_LibraryStarted = true;
    RegisterRenamedField("CharacterInfo", "width", "advance");
}

void CleanupFontClass()
{
    if (g_ConversionBitmap != nullptr)
    {
        // The pixel buffer belongs to the library's allocator, so it has to be released while the
        // library still runs. The struct itself came from the engine allocator and is freed
        // separately.
        if (g_Library != nullptr)
            FT_Bitmap_Done(g_Library, g_ConversionBitmap);
        LabeledFree(g_ConversionBitmap, kMemFont);
        g_ConversionBitmap = nullptr;
    }
    if (g_LibraryStarted)
        TorvoFontLibraryStop();
    g_LibraryStarted = false;
    DestroySystemFontIndex();
    delete g_FallbackNames;
    g_FallbackNames = nullptr;
}
