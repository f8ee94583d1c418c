// The dynamic font texture: preparing the glyphs of a text, packing each new glyph bitmap into the current
// square block of the font's single-channel texture, growing and rebuilding the texture when it is full.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/text/Font.h"
#include "engine/text/TextFormat.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

namespace TextRenderingPrivate
{
namespace
{
// Rebuild notifications wait until the outermost rebuild's refresh has finished.
int32_t g_RebuildNesting = 0;
// Texture sides beyond which growth stops (the rebuild then reports the size error).
constexpr int32_t kGrowthLimit = 1 << 16;

int32_t TextureFrameNow()
{
    return GetPlayerServices().GetFrameCount();
}

// Glyph texels go into the texture's in-memory image, which is applied to the device once per
// preparation; without the capability each glyph is uploaded to the device as a region of its own.
bool UsesImagePath()
{
    return GetGraphicsCaps().fontGlyphsUseTextureImage != 0;
}

// Copies pixels into a rectangle of the font texture on the device (the region path).
void UploadFontTextureRegion(const Texture2D& texture, const uint8_t* texels, int32_t x, int32_t y,
                             int32_t width, int32_t height)
{
    if (!IsGfxDevice() || width <= 0 || height <= 0)
        return;
    GetGfxDevice().UploadTextureSubData2D(texture.GetTextureID(), texels, (size_t)width * (size_t)height, 0, x,
                                          y, width, height, kTexFormatAlpha8,
                                          texture.GetActiveTextureColorSpace());
}

int32_t SmallestPowerOfTwoAtLeast(int64_t value)
{
    if (value <= 0)
        return 0;
    int64_t p = 1;
    while (p < value && p < (int64_t)kGrowthLimit)
        p <<= 1;
    return (int32_t)p;
}

bool RecreatesOnEveryRebuild()
{
    if (!IsGfxDevice())
        return false;
    const int32_t renderer = GetGfxDevice().GetRenderer();
    return renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES20 ||
           renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLESFurther;
}

// Copies a glyph row of n bytes. Rows are short, so they go in at most two fixed-size moves that may
// overlap each other but never pass the row's end (a library call a row costs more than the copy).
inline void CopyRow(uint8_t* out, const uint8_t* in, size_t n)
{
    if (n >= 16 && n <= 32)
    {
        std::memcpy(out, in, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    }
    else if (n >= 8 && n < 16)
    {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    }
    else if (n >= 4 && n < 8)
    {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    }
    else
        std::memcpy(out, in, n);
}

// Copies a glyph bitmap (bitmapWidth x bitmapRows, the given pitch) into a cell of rowBytes a row, turned
// by a quarter turn when flipped. Bitmap row j, top row first, starts at j * pitch, or at
// (rows - 1 - j) * |pitch| when a negative pitch stores the rows bottom up.
void CopyGlyphBitmap(uint8_t* cell, int32_t rowBytes, const uint8_t* bitmap, int32_t bitmapWidth,
                     int32_t bitmapRows, int32_t pitch, bool flipped)
{
    const ptrdiff_t rowStep = pitch >= 0 ? (ptrdiff_t)pitch : -(ptrdiff_t)pitch;
    const uint8_t* top = pitch >= 0 ? bitmap : bitmap + (ptrdiff_t)(bitmapRows - 1) * rowStep;
    const ptrdiff_t step = pitch >= 0 ? rowStep : -rowStep;
    if (!flipped)
        for (int32_t j = 0; j < bitmapRows; ++j)
            CopyRow(cell + (size_t)j * rowBytes, top + (ptrdiff_t)j * step, (size_t)bitmapWidth);
    else
        // Bitmap texel (i, j) goes to row bitmapWidth - 1 - i, column bitmapRows - 1 - j of the cell: each
        // cell row is one bitmap column read bottom up.
        for (int32_t row = 0; row < bitmapWidth; ++row)
        {
            uint8_t* out = cell + (size_t)row * rowBytes;
            const uint8_t* column = top + (bitmapWidth - 1 - row) + (ptrdiff_t)(bitmapRows - 1) * step;
            for (int32_t c = 0; c < bitmapRows; ++c, column -= step)
                out[c] = *column;
        }
}

uint8_t* WritableImage(Texture2D& texture, int32_t& rowBytes)
{
    ImageView view;
    if (!texture.GetWritableImageView(0, 0, &view) || view.data == nullptr)
        return nullptr;
    rowBytes = view.rowBytes;
    return const_cast<uint8_t*>(view.data);
}
} // namespace

void Font::ResetGlyphPacking()
{
    m_UsedRects.clear();
    m_OccupancyBlockSize = -1;
    m_EmptyCellUsed = false;
    m_FreeCorners.assign(1, {0, 0});
    m_ScanPosition = 0;
}

// Adds a free corner unless it is there already; the search start stays on the same corner. New corners
// lie next to the one just used, so their place is looked for from the search start outwards.
void Font::InsertFreeCorner(int32_t x, int32_t y)
{
    const std::pair<int32_t, int32_t> corner(x, y);
    const CornerLess less;
    const size_t n = m_FreeCorners.size();
    size_t at = std::min(m_ScanPosition, n);
    while (at > 0 && !less(m_FreeCorners[at - 1], corner))
        --at;
    while (at < n && less(m_FreeCorners[at], corner))
        ++at;
    if (at < n && !less(corner, m_FreeCorners[at]))
        return;
    m_FreeCorners.insert(m_FreeCorners.begin() + (ptrdiff_t)at, corner);
    if (at <= m_ScanPosition)
        ++m_ScanPosition;
}

bool Font::PackingRectIsFree(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (x < 0 || y < 0 || (int64_t)x + width > m_BlockSize || (int64_t)y + height > m_BlockSize)
        return false;
    for (const IntRect& u : m_UsedRects)
        if (x < u.x + u.width && y < u.y + u.height && u.x < x + width && u.y < y + height)
            return false;
    return true;
}

namespace
{
// Blocks up to this side keep an occupancy bitmap (an eighth of the block's texels in bytes); larger ones
// (only reachable after a failed growth) are searched cell by cell.
constexpr int32_t kOccupancyLimit = 4096;

// Bits [from, to) of a 64-bit word, 0 <= from < to <= 64.
inline uint64_t BitRange(int32_t from, int32_t to)
{
    const uint64_t high = to >= 64 ? ~0ull : (1ull << to) - 1;
    return high & ~((1ull << from) - 1);
}
} // namespace

void Font::RebuildOccupancy()
{
    m_OccupancyBlockSize = m_BlockSize;
    m_OccupancyWords = m_BlockSize > 0 && m_BlockSize <= kOccupancyLimit ? (m_BlockSize + 63) / 64 : 0;
    m_Occupancy.assign((size_t)m_OccupancyWords * (size_t)(m_OccupancyWords > 0 ? m_BlockSize : 0), 0);
    for (const IntRect& u : m_UsedRects)
        MarkUsedRect(u);
}

// Sets the texels of a used cell (clipped to the block; cells without area set none).
void Font::MarkUsedRect(const IntRect& u)
{
    if (m_OccupancyWords == 0)
        return;
    const int32_t x0 = std::max(u.x, 0), x1 = (int32_t)std::min<int64_t>((int64_t)u.x + u.width, m_BlockSize);
    const int32_t y0 = std::max(u.y, 0), y1 = (int32_t)std::min<int64_t>((int64_t)u.y + u.height, m_BlockSize);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int32_t first = x0 >> 6, last = (x1 - 1) >> 6;
    const uint64_t firstMask = BitRange(x0 - first * 64, std::min(x1 - first * 64, 64));
    const uint64_t lastMask = BitRange(0, x1 - last * 64);
    uint64_t* row = m_Occupancy.data() + (size_t)y0 * m_OccupancyWords;
    for (int32_t y = y0; y < y1; ++y, row += m_OccupancyWords)
    {
        row[first] |= firstMask;
        if (last != first)
        {
            for (int32_t word = first + 1; word < last; ++word)
                row[word] = ~0ull;
            row[last] |= lastMask;
        }
    }
}

// PackingRectIsFree through the occupancy bitmap (every used cell of the block has area here).
bool Font::CellIsFree(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (x < 0 || y < 0 || (int64_t)x + width > m_BlockSize || (int64_t)y + height > m_BlockSize)
        return false;
    const int32_t x1 = x + width;
    const int32_t first = x >> 6, last = (x1 - 1) >> 6;
    const uint64_t firstMask = BitRange(x - first * 64, std::min(x1 - first * 64, 64));
    const uint64_t lastMask = BitRange(0, x1 - last * 64);
    const uint64_t* row = m_Occupancy.data() + (size_t)y * m_OccupancyWords;
    const size_t words = (size_t)m_OccupancyWords;
    if (first == last)
    {
        for (int32_t r = 0; r < height; ++r, row += words)
            if ((row[first] & firstMask) != 0)
                return false;
        return true;
    }
    for (int32_t r = 0; r < height; ++r, row += words)
    {
        uint64_t used = (row[first] & firstMask) | (row[last] & lastMask);
        for (int32_t word = first + 1; word < last; ++word)
            used |= row[word];
        if (used != 0)
            return false;
    }
    return true;
}

// From a free cell, the leftmost x the cell reaches moving left one texel at a time while it stays free:
// the nearest right edge at or left of x among the used cells beside it, or 0. In the cell's rows every
// used texel left of x belongs to such a cell (one reaching x would overlap the free cell), so the edge is
// one past the rightmost used texel left of x in those rows.
int32_t Font::SlideCellLeft(int32_t x, int32_t y, int32_t /*width*/, int32_t height) const
{
    if (x <= 0)
        return x;
    int32_t best = 0;
    const int32_t top = x - 1; // the rightmost texel looked at
    const uint64_t* row = m_Occupancy.data() + (size_t)y * m_OccupancyWords;
    for (int32_t r = 0; r < height && best < x; ++r, row += m_OccupancyWords)
        // Words left of best cannot give a larger edge.
        for (int32_t word = top >> 6; word >= (best >> 6); --word)
        {
            uint64_t bits = row[word];
            if (word == top >> 6)
                bits &= BitRange(0, top - word * 64 + 1);
            if (bits != 0)
            {
                best = std::max(best, word * 64 + 64 - __builtin_clzll(bits));
                break;
            }
        }
    return best;
}

// SlideCellLeft upwards: one past the nearest row above y with a used texel in the cell's columns, or 0.
int32_t Font::SlideCellUp(int32_t x, int32_t y, int32_t width, int32_t /*height*/) const
{
    if (y <= 0)
        return y;
    const int32_t x1 = x + width;
    const int32_t first = x >> 6, last = (x1 - 1) >> 6;
    const uint64_t firstMask = BitRange(x - first * 64, std::min(x1 - first * 64, 64));
    const uint64_t lastMask = BitRange(0, x1 - last * 64);
    for (int32_t r = y - 1; r >= 0; --r)
    {
        const uint64_t* row = m_Occupancy.data() + (size_t)r * m_OccupancyWords;
        bool used = (row[first] & firstMask) != 0;
        if (!used && last != first)
        {
            for (int32_t word = first + 1; word < last && !used; ++word)
                used = row[word] != 0;
            used = used || (row[last] & lastMask) != 0;
        }
        if (used)
            return r + 1;
    }
    return 0;
}

void Font::GrowDynamicTexture(int32_t sizeHint)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    const int32_t p = SmallestPowerOfTwoAtLeast(4 * (int64_t)sizeHint);
    m_BlockSize = std::min(m_TexWidth, std::max(m_BlockSize, p));
}

void Font::AddGlyphRecord(const FontRect& uv, const FontRect& vert, int32_t code, bool flipped, int32_t size,
                          int32_t style, float advance, float scale)
{
    CharacterInfo info;
    info.index = (uint32_t)code - (uint32_t)m_AsciiStartOffset; // wraps: the offset comes from the file
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.size = size != 0 ? size : m_FontSize;
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = m_GatherNewGlyphRecords ? m_GatherFrame : TextureFrameNow();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    if (m_GatherNewGlyphRecords)
    {
        // Preparation adds each key once, in key order, and only keys the index does not hold.
        m_NewGlyphRecords.push_back(info);
        return;
    }
    auto at = std::lower_bound(m_GlyphIndex.begin(), m_GlyphIndex.end(), info, CharacterInfoKeyLess());
    if (at == m_GlyphIndex.end() || CharacterInfoKeyLess()(info, *at))
        m_GlyphIndex.insert(at, info);
}

void Font::MergeNewGlyphRecords()
{
    if (m_NewGlyphRecords.empty())
        return;
    const size_t middle = m_GlyphIndex.size();
    m_GlyphIndex.insert(m_GlyphIndex.end(), m_NewGlyphRecords.begin(), m_NewGlyphRecords.end());
    m_NewGlyphRecords.clear();
    std::inplace_merge(m_GlyphIndex.begin(), m_GlyphIndex.begin() + (ptrdiff_t)middle, m_GlyphIndex.end(),
                       CharacterInfoKeyLess());
}

Font::GlyphImage Font::GetGlyphImage() const
{
    GlyphImage image;
    if (!UsesImagePath())
        return image;
    if (Texture2D* texture = GetTexture2D())
        if ((image.texels = WritableImage(*texture, image.rowBytes)) != nullptr)
        {
            image.width = texture->GetDataWidth();
            image.height = texture->GetDataHeight();
        }
    return image;
}

bool Font::AddGlyphToTexture(int32_t code, int32_t size, int32_t style, float scale)
{
    return AddGlyphToImage(GetGlyphImage(), code, size, style, scale);
}

bool Font::AddGlyphToImage(const GlyphImage& image, int32_t code, int32_t size, int32_t style, float scale)
{
    int32_t w = 0, r = 0, pitch = 0;
    FontRect rect;
    float advance = 0;
    const uint8_t* bitmap = RasterizeGlyph(w, r, pitch, rect, advance, (uint32_t)code, size, scale,
                                           style | (int32_t)m_DefaultStyle);
    // Wider than high: stored turned by a quarter turn.
    const bool flipped = r < w;
    const int32_t bitmapWidth = w, bitmapRows = r;
    if (flipped)
        std::swap(w, r);
    const int32_t q = m_CharacterPadding;
    rect.x -= (float)q;
    rect.y += (float)q;
    rect.width += 2.0f * (float)q;
    rect.height -= 2.0f * (float)q;
    const int32_t rw = w + m_CharacterSpacing + 2 * q;
    const int32_t rh = r + m_CharacterSpacing + 2 * q;

    int32_t tx = 0, ty = 0;
    if (!PackGlyphCell(rw, rh, tx, ty))
        return false;
    // The bitmap goes into the image (or, on the region path, into a compact w x r buffer sent to the
    // device) before anything rasterises again: the rasteriser reuses its buffer for the next glyph.
    if (bitmap != nullptr && image.texels != nullptr && tx + q + w <= image.width && ty + q + r <= image.height)
        CopyGlyphBitmap(image.texels + (size_t)(ty + q) * image.rowBytes + (size_t)(tx + q), image.rowBytes,
                        bitmap, bitmapWidth, bitmapRows, pitch, flipped);
    else if (bitmap != nullptr && image.texels == nullptr && !UsesImagePath())
        if (const Texture2D* texture = GetTexture2D())
        {
            std::vector<uint8_t> cell((size_t)w * (size_t)r);
            CopyGlyphBitmap(cell.data(), w, bitmap, bitmapWidth, bitmapRows, pitch, flipped);
            UploadFontTextureRegion(*texture, cell.data(), tx + q, ty + q, w, r);
        }
    const float W = (float)m_TexWidth, H = (float)m_TexHeight;
    const FontRect uv = {(float)tx / W, (float)(ty + r + 2 * q) / H, (float)(w + 2 * q) / W,
                         -(float)(r + 2 * q) / H};
    AddGlyphRecord(uv, rect, code, flipped, size, style, advance, scale);
    return true;
}

bool Font::PackGlyphCell(int32_t rw, int32_t rh, int32_t& tx, int32_t& ty)
{
    for (;;)
    {
        if (m_OccupancyBlockSize != m_BlockSize)
            RebuildOccupancy();
        const bool bitmapSearch = rw > 0 && rh > 0 && !m_EmptyCellUsed && m_OccupancyWords > 0;
        const bool fromFirst = m_FreeCorners.empty() || m_ScanPosition == 0;
        for (size_t corner = m_ScanPosition; corner < m_FreeCorners.size(); ++corner)
        {
            int32_t x = m_FreeCorners[corner].first, y = m_FreeCorners[corner].second;
            // Slid left, then up, as far as the cell stays free.
            if (bitmapSearch)
            {
                if (!CellIsFree(x, y, rw, rh))
                    continue;
                x = SlideCellLeft(x, y, rw, rh);
                y = SlideCellUp(x, y, rw, rh);
            }
            else
            {
                if (!PackingRectIsFree(x, y, rw, rh))
                    continue;
                while (PackingRectIsFree(x - 1, y, rw, rh))
                    --x;
                while (PackingRectIsFree(x, y - 1, rw, rh))
                    --y;
            }
            m_UsedRects.push_back({x, y, rw, rh});
            MarkUsedRect(m_UsedRects.back());
            if (rw <= 0 || rh <= 0)
                m_EmptyCellUsed = true;
            m_FreeCorners.erase(m_FreeCorners.begin() + (ptrdiff_t)corner);
            m_ScanPosition = corner;
            if (x + rw < m_BlockSize)
                InsertFreeCorner(x + rw, y);
            if (y + rh < m_BlockSize)
                InsertFreeCorner(x, y + rh);

            // The block's texture position, worked out again only when the block or the texture width
            // changes (two 64-bit divisions a glyph otherwise).
            if (m_BlockOrigin.blockSize != m_BlockSize || m_BlockOrigin.blockIndex != m_BlockIndex ||
                m_BlockOrigin.texWidth != m_TexWidth)
            {
                const int64_t e = (int64_t)m_BlockSize * m_BlockIndex;
                m_BlockOrigin = {m_BlockSize, m_BlockIndex, m_TexWidth, (int32_t)(e % m_TexWidth),
                                 m_BlockSize * (int32_t)(e / m_TexWidth)};
            }
            tx = x + m_BlockOrigin.x;
            ty = y + m_BlockOrigin.y;
            return true;
        }
        if (fromFirst)
        {
            const int64_t blocks = (int64_t)(m_TexHeight / std::max(1, m_BlockSize)) *
                                   (int64_t)(m_TexWidth / std::max(1, m_BlockSize));
            if (m_BlockIndex + 1 >= blocks)
                return false;
            ++m_BlockIndex;
            ResetGlyphPacking();
        }
        else
            m_ScanPosition = 0;
    }
}

bool Font::RebuildDynamicTexture()
{
    if (!IsDynamic())
        return true;
    const int32_t maxSize = std::min(GetGraphicsCaps().maxTextureSize, 4096);
    if (m_TexWidth > maxSize || m_TexHeight > maxSize)
    {
        TORVO_ERROR_OBJ(
            Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit "
                   "onto a single texture (max size %i). Try using less text or a smaller font size.",
                   GetName(), maxSize),
            GetInstanceID());
        m_TexWidth = m_TexHeight = maxSize;
        return false;
    }
    m_CharacterRects.clear();
    m_GlyphIndex.clear();
    Texture2D* texture = GetTexture2D();
    if (texture == nullptr)
        return false;
    if (UsesImagePath())
        texture->SetIsReadable(true);
    else
        texture->MarkNotReloadable();
    const bool recreated = texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight ||
        !texture->IsUploaded() || RecreatesOnEveryRebuild() ||
        texture->GetTextureFormat() != kTexFormatAlpha8;
    if (recreated && !texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1, 1))
        return false;
    // A re-created texture's image is not cleared by its creation; the region path still applies it once
    // to make the device texture.
    int32_t rowBytes = 0;
    if (UsesImagePath() || recreated)
        if (uint8_t* image = WritableImage(*texture, rowBytes))
            std::memset(image, 0, (size_t)rowBytes * (size_t)m_TexHeight);
    if (UsesImagePath())
        texture->Apply(false, false);
    else
    {
        if (recreated)
            texture->Apply(false, false);
        const std::vector<uint8_t> zeros((size_t)m_TexWidth * (size_t)m_TexHeight, 0);
        UploadFontTextureRegion(*texture, zeros.data(), 0, 0, m_TexWidth, m_TexHeight);
    }
    ResetGlyphPacking();
    m_BlockIndex = 0;
    m_BlockSize =
        std::min(m_TexWidth, std::max(m_BlockSize, SmallestPowerOfTwoAtLeast(8 * (int64_t)m_FontSize)));
    return true;
}

bool Font::PrepareGlyphs(const uint16_t* codes, int32_t n, int32_t size, int32_t style,
                         const std::vector<FormatChange>* changes, float scale)
{
    if (!IsDynamic())
        return true;
    if (m_Texture.IsNull() || static_cast<Texture*>(m_Texture) == nullptr)
        if (!RebuildDynamicTexture())
            return false;

    // The glyph keys the text needs, sorted, each once (of equal keys the first one stays).
    std::vector<CharacterInfo> needed;
    needed.reserve((size_t)std::max(n, 0));
    int32_t maxSize = 0;
    int64_t sumSq = 0;
    auto settleNeeded = [&]
    {
        const CharacterInfoKeyLess less;
        std::stable_sort(needed.begin(), needed.end(), less);
        needed.erase(std::unique(needed.begin(), needed.end(), [&less](const CharacterInfo& a, const CharacterInfo& b)
                                 { return !less(a, b) && !less(b, a); }),
                     needed.end());
        maxSize = 0;
        sumSq = 0;
        for (const CharacterInfo& key : needed)
        {
            maxSize = std::max(maxSize, key.size);
            sumSq += (int64_t)key.size * key.size;
        }
    };
    FormatStack stack(0xFFFFFFFFu, size, style);
    size_t nextChange = 0;
    for (int32_t i = 0;;)
    {
        while (changes != nullptr && nextChange < changes->size() && (*changes)[nextChange].position <= i)
        {
            const FormatChange& change = (*changes)[nextChange++];
            stack.ApplyChange(change);
            i += std::max(change.length, 0);
        }
        if (i >= n)
            break;
        CharacterInfo key;
        key.index = (uint32_t)RemapCharacter(codes[i]);
        const int32_t top = stack.Top().size != 0 ? stack.Top().size : m_FontSize;
        key.size = std::min(top, kMaxFontSize);
        key.style = stack.Top().style;
        key.scale = scale;
        needed.push_back(key);
        ++i;
    }
    settleNeeded();

    bool rebuilt = false, changed = false;
    for (;;)
    {
        bool full = false;
        const GlyphImage image = GetGlyphImage();
        m_GatherFrame = TextureFrameNow();
        m_GatherNewGlyphRecords = true;
        size_t lookupHint = 0;
        for (const CharacterInfo& key : needed)
        {
            const int32_t code = (uint16_t)(key.index + (uint32_t)m_AsciiStartOffset);
            if (code < 32)
                continue;
            if (TouchGlyphFrom(code, key.size, key.style, key.scale, lookupHint))
                continue;
            if (!AddGlyphToImage(image, code, key.size, key.style, key.scale))
            {
                full = true;
                break;
            }
            changed = true;
        }
        m_GatherNewGlyphRecords = false;
        MergeNewGlyphRecords();
        if (!full)
            break;
        const auto sizeHint = [&] { return (int32_t)std::floor((float)maxSize * scale + 0.5f); };
        if (rebuilt)
            GrowDynamicTexture(sizeHint());
        else
        {
            int64_t total = 0;
            const int32_t frame = TextureFrameNow();
            for (const CharacterInfo& record : m_GlyphIndex)
                total += (int64_t)record.size * record.size;
            for (const CharacterInfo& record : m_GlyphIndex)
                if (record.lastUsedFrame == frame)
                {
                    CharacterInfo key;
                    key.index = record.index;
                    key.size = record.size;
                    key.style = record.style;
                    key.scale = record.scale;
                    needed.push_back(key);
                }
            settleNeeded();
            const double area = (double)m_TexWidth * (double)m_TexHeight;
            const double ratio = total > 0 ? (double)total / area : 2.0;
            const double needArea = std::floor((double)sumSq / ratio * 1.1 + 0.5);
            while (needArea > (double)m_TexWidth * (double)m_TexHeight && m_TexWidth < kGrowthLimit &&
                   m_TexHeight < kGrowthLimit)
                GrowDynamicTexture(sizeHint()); // the glyphs kept from this frame count in maxSize too
        }
        if (!RebuildDynamicTexture())
            return false;
        rebuilt = true;
    }
    if (changed && UsesImagePath())
        if (Texture2D* texture = GetTexture2D())
            texture->Apply(false, false);
    if (rebuilt)
    {
        ++g_RebuildNesting;
        RefreshAllTextMeshes();
        --g_RebuildNesting;
        if (g_RebuildNesting == 0)
            NotifyTextureRebuilt();
    }
    return true;
}
} // namespace TextRenderingPrivate
