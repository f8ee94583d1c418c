// The text layout engine: characters become quads written in place into the caller's vertex array; lines are
// wrapped, aligned around x = 0 and moved down by their advance as they finish.
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/math/FloatConversion.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/Object.h"
#include "engine/text/Font.h"

namespace TextRenderingPrivate
{
namespace
{
constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kBlank = 32;

bool IsFinite(float v)
{
    return std::isfinite(v);
}
} // namespace

TextLayout::TextLayout(const uint16_t* text, int32_t length, Font& font, const TextLayoutSettings& settings,
                       UIVertex* vertices, int32_t vertexCapacity)
    : m_Text(text), m_Length(std::max(length, 0)), m_Font(font), m_Settings(settings), m_Vertices(vertices),
      m_VertexCapacity(vertexCapacity),
      m_PixelSize(RoundfToIntSaturated((float)(settings.fontSize != 0 ? settings.fontSize : font.m_FontSize) *
                                       settings.fontScale)),
      m_Formats(settings.color, m_PixelSize, settings.style)
{
}

// Rounds to whole device pixels when pixelCorrect is on: 1.3 at a pixel scale of 2 becomes
// trunc(3.1) / 2 = 1.5. Truncation runs towards zero, so -0.7 at scale 1 gives 0, where the floor
// in GetBounds gives -1.
float TextLayout::Snap(float v) const
{
    if (!m_Settings.pixelCorrect)
        return v;
    const float s = m_Settings.pixelScale;
    return std::trunc(v * s + 0.5f) / s;
}

// Font metrics hold for m_FontSize and scale in proportion: an ascent of 12 in a size 16 font is
// 24 at size 32. Sizes above kMaxFontSize count as that size; a size of 0 on either side leaves
// the metric unscaled.
float TextLayout::ScaledMetric(float metric, int32_t size) const
{
    float v = metric;
    if (size != 0 && m_Font.m_FontSize != 0)
        v = (float)std::min(size, kMaxFontSize) * metric / (float)m_Font.m_FontSize;
    return Snap(v);
}

int32_t TextLayout::CurrentSize() const
{
    return m_Formats.Top().size;
}

// Must run before Layout, which relies on the scaled changes, the prepared glyphs and the
// per-character arrays. The line list, the index lists and the format stack are not reset here, so
// an object serves a single pass.
bool TextLayout::Prepare()
{
    if (m_Settings.richText)
    {
        ParseFormatChanges(m_Text, m_Length, m_Changes);
        ValidateFormatChanges(m_Changes);
    }
    m_MaterialCount = 1;
    for (FormatChange& change : m_Changes)
    {
        if ((change.flags & kFormatSize) != 0)
        {
            // m_PixelSize already contains the font scale, so the fallback for size 0 multiplies
            // by sizeScale alone. With a font scale of 2 and a sizeScale of 1, a tag size of 20
            // becomes 40, and a tag size of 0 becomes m_PixelSize.
            if (change.format.size != 0)
                change.format.size = FloatToIntSaturated((float)change.format.size * m_Settings.sizeScale *
                                                         m_Settings.fontScale);
            else
                change.format.size = FloatToIntSaturated((float)m_PixelSize * m_Settings.sizeScale);
        }
        // The material number later indexes m_Indices without a check, so a number outside 0 to 7
        // is replaced by 0 here.
        if ((change.flags & (kFormatMaterial | kFormatQuad)) != 0)
        {
            if (change.format.material < 0 || change.format.material >= kTextLayoutMaxMaterials)
            {
                TORVO_WARNING(Format("Only %d materials are allowed per TextMesh.", kTextLayoutMaxMaterials));
                change.format.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.format.material + 1);
        }
    }

    // The previous setting is remembered and put back, so a caller that had already disallowed
    // immediate destruction keeps it that way.
    const bool disallowed = IsImmediateDestroyDisallowed();
    SetDisallowImmediateDestroy(true);
    const uint16_t blank = kBlank;
    // The blank is prepared on its own because the tab width is measured from it even when the
    // text contains none. The text follows with the rescaled changes, so the glyphs are requested
    // at the sizes Layout will ask for.
    m_Font.PrepareGlyphs(&blank, 1, m_PixelSize, m_Settings.style, nullptr, m_Settings.pixelScale);
    m_Font.PrepareGlyphs(m_Text, m_Length, m_PixelSize, m_Settings.style, &m_Changes, m_Settings.pixelScale);
    SetDisallowImmediateDestroy(disallowed);

    float blankAdvance = m_Font.GetGlyphAdvance(kBlank, m_PixelSize, m_Settings.style, m_Settings.pixelScale);
    // A font without a blank advance still gets tab stops: a tab size of 4 then makes them 16
    // apart.
    if (blankAdvance == 0)
        blankAdvance = 4;
    m_TabWidth = FloatToIntSaturated((float)m_Settings.tabSize * blankAdvance);

    m_PreviousDescent = 0;
    m_MinTop = FLT_MAX;
    m_MaxBottom = 0;
    m_CursorX = m_CursorY = m_CursorZ = 0;

    // A vertex array too small even for the closing line feed lays out nothing.
    if (m_VertexCapacity < 4 || m_Vertices == nullptr)
        m_Limit = -1;
    else
    {
        // Four vertices stay reserved for the closing line feed: a capacity of 44 leaves room for
        // 10 characters.
        m_Limit = std::min(m_Length, (m_VertexCapacity - 4) / 4);
        // Indices are 16 bits wide. 16382 characters and the line feed need 65532 vertices, which
        // still passes; one character more needs 65536.
        if (4 * (int64_t)m_Limit + 4 > 65535)
        {
            TORVO_ERROR("String too long for TextMeshGenerator. Cutting off characters.");
            m_Limit = kTextLayoutMaxCharacters;
        }
    }
    // One slot per character and one for the closing line feed. A limit of -1 gives no slots, and
    // the loop in Layout then does not run.
    const size_t slots = (size_t)(m_Limit + 1);
    m_CursorPositions.assign(slots, Vector2f(0, 0));
    m_Advances.assign(slots, 0.0f);
    m_Sizes.assign(slots, 0.0f);
    m_VertexCursor = 0;
    m_Fits = true;
    return true;
}

// The buffer stays the caller's and must live as long as the indices are read, since GetIndices
// may return it directly.
void TextLayout::UseMaterial0Scratch(uint16_t* scratch, int32_t capacity)
{
    m_Scratch = scratch;
    m_ScratchCapacity = capacity;
    m_ScratchCount = 0;
}

const uint16_t* TextLayout::GetIndices(int32_t material, int32_t& count) const
{
    if (material == 0 && m_Scratch != nullptr)
    {
        count = m_ScratchCount;
        return m_Scratch;
    }
    count = (int32_t)m_Indices[material].size();
    return m_Indices[material].data();
}

// Writes two triangles per character: for i = 2 the indices are 9, 10, 8 and 10, 11, 8. The last
// of the six is the quad's first vertex and its smallest index; FinishLine relies on this and on
// the groups of six when it drops characters.
void TextLayout::AddIndices(int32_t i, int32_t material)
{
    const uint16_t base = (uint16_t)(4 * i);
    const uint16_t quad[6] = {(uint16_t)(base + 1), (uint16_t)(base + 2), base,
                              (uint16_t)(base + 2), (uint16_t)(base + 3), base};
    if (material == 0 && m_Scratch != nullptr)
    {
        if (m_ScratchCount + 6 <= m_ScratchCapacity)
        {
            std::copy(quad, quad + 6, m_Scratch + m_ScratchCount);
            m_ScratchCount += 6;
            return;
        }
        // Outgrown: the list continues on the heap.
        m_Indices[0].assign(m_Scratch, m_Scratch + m_ScratchCount);
        // A null scratch pointer is what makes GetIndices and FinishLine use the heap list from
        // here on.
        m_Scratch = nullptr;
    }
    std::vector<uint16_t>& list = m_Indices[material];
    // Doubling keeps reallocations rare; reserving just six more each time could reallocate for
    // every quad.
    if (list.size() + 6 > list.capacity())
        list.reserve(std::max<size_t>(1, list.capacity() * 2) + 6);
    list.insert(list.end(), quad, quad + 6);
}

// Every character position owns four vertices, whether it is drawn or not, so character i starts
// at vertex 4 * i. Tags, blanks and line feeds keep this collapsed quad; glyphs and images
// overwrite its positions and uv0. The vertex count follows the last quad written, so positions
// must be written in ascending order.
void TextLayout::WriteEmptyQuad(int32_t i, float x, float y)
{
    UIVertex* v = m_Vertices + 4 * i;
    const ColorRGBA32 color(m_Formats.Top().color);
    for (int32_t k = 0; k < 4; ++k)
    {
        v[k] = UIVertex();
        v[k].position = Vector3f(x, y, m_CursorZ);
        v[k].normal = Vector3f(0, 0, 0);
        v[k].color = color;
        v[k].uv0 = Vector2f(0, 0);
        v[k].uv1 = Vector2f(0, 0);
        v[k].tangent = Vector4f(0, 0, 0, 0);
    }
    m_VertexCursor = 4 * i + 4;
}

// Only the first blank of a run records the last visible character: in "ab  c" the blanks at 2 and
// 3 both leave it at 1. The next glyph or image sees the non-zero count, clears it and starts a
// new word.
void TextLayout::CountWhitespace(int32_t lastVisible)
{
    if (m_WhitespaceCount == 0)
        m_LastVisible = lastVisible;
    ++m_WhitespaceCount;
}

// Both ends are included, and a range with last below first moves nothing. The cursor positions
// shift together with the vertices, because AlignLine may measure either of them.
void TextLayout::MoveCharacters(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t k = first; k <= last; ++k)
    {
        UIVertex* v = m_Vertices + 4 * k;
        for (int32_t j = 0; j < 4; ++j)
        {
            v[j].position.x += dx;
            v[j].position.y += dy;
        }
        m_CursorPositions[k].x += dx;
        m_CursorPositions[k].y += dy;
    }
}

// Runs one step past the text: index m_Limit acts as a line feed that finishes the last line, so
// an empty text still yields a line if the height allows it. The result is false when a word had
// to be split or a line ran below the height.
bool TextLayout::Layout()
{
    for (m_Index = 0; m_Index <= m_Limit; ++m_Index)
    {
        if (!ApplyFormatChanges())
            return false;
        // Read only after the format changes, which may have moved m_Index past the characters of
        // one or more tags.
        const int32_t i = m_Index;
        if (i > m_Limit)
            break;
        const uint16_t c = i < m_Limit ? m_Text[i] : kLineFeed;
        // m_CursorY is the baseline of the last finished line, so this top is provisional. On the
        // first line with an ascent of 12 it is -12, and FinishLine moves it down by 12 to 0.
        m_CursorPositions[i] = Vector2f(m_CursorX, m_CursorY - ScaledMetric(m_Font.m_Ascent, CurrentSize()));
        if (c == kTab)
        {
            if (!AddTab(i))
                return false;
        }
        else if (c == kBlank)
            AddSpace(i);
        else if (c == kLineFeed)
        {
            if (!NewLine(i))
            {
                m_Fits = m_Fits && i == m_Limit;
                if (!m_Settings.allowVerticalOverflow)
                    return m_Fits;
            }
        }
        else if (!AddCharacter(i, c))
            return false;
    }
    return m_Fits;
}

// Applies each change that starts at or before m_Index and steps over its tag. Tag characters keep
// their slots with no advance and no size, so indices still match the text. Returns false only
// when an image has to wrap and the finished line does not fit the height.
bool TextLayout::ApplyFormatChanges()
{
    // Changes at or behind the character limit are not laid out: only the closing line feed is left there.
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].position <= m_Index &&
           m_Index < m_Limit)
    {
        const FormatChange& change = m_Changes[m_NextChange];
        m_Formats.ApplyChange(change);
        if ((change.flags & kFormatQuad) != 0 && (change.flags & kFormatClose) == 0)
        {
            const int32_t i = m_Index;
            const TextFormat& format = m_Formats.Top();
            float h = Snap((float)format.size);
            if (h == 0)
                h = Snap(m_Font.m_FontSize != 0 ? (float)m_Font.m_FontSize : m_Font.m_Ascent);
            // A rectangle without height or with a non-finite value is the whole texture.
            float rx = change.format.quadX, ry = change.format.quadY;
            float rw = change.format.quadWidth, rh = change.format.quadHeight;
            if (rh == 0 || !IsFinite(rx) || !IsFinite(ry) || !IsFinite(rw) || !IsFinite(rh) ||
                !IsFinite(rw / rh))
            {
                const TextFormat whole;
                rx = whole.quadX;
                ry = whole.quadY;
                rw = whole.quadWidth;
                rh = whole.quadHeight;
            }
            // The width follows the proportions of the texture rectangle: a height of 20 with a
            // rectangle 1 wide and 0.5 high gives 40.
            const float w = Snap(h * (rw / rh));
            const float x = m_CursorX, y = m_CursorY;
            WriteEmptyQuad(i, x, y);
            UIVertex* v = m_Vertices + 4 * i;
            // An image stands on the baseline and reaches up by h, as y runs downwards. The whole
            // image sits on the first character of its tag.
            v[0].position = Vector3f(x, y - h, m_CursorZ);
            v[1].position = Vector3f(x + w, y - h, m_CursorZ);
            v[2].position = Vector3f(x + w, y, m_CursorZ);
            v[3].position = Vector3f(x, y, m_CursorZ);
            v[0].uv0 = Vector2f(rx, ry + rh);
            v[1].uv0 = Vector2f(rx + rw, ry + rh);
            v[2].uv0 = Vector2f(rx + rw, ry);
            v[3].uv0 = Vector2f(rx, ry);
            AddIndices(i, format.material);
            m_CursorPositions[i] = Vector2f(x, y);
            m_Advances[i] = w;
            m_Sizes[i] = h;
            // An image counts as a visible character, so after blanks it begins a word. This must
            // precede the wrap test, because WrapLine breaks the line at m_WordStart.
            if (m_WhitespaceCount > 0)
            {
                m_WhitespaceCount = 0;
                m_WordStart = i;
                m_WordStartX = m_CursorX;
            }
            if (m_Settings.width > 0 && x + w > m_Settings.width && !WrapLine(i))
                return false;
            m_WordWidth += w;
            m_CursorX += w;
            m_LineWidth += w;
            m_PreviousChar = 0;
            ++m_Index;
        }
        // Added in 64 bits so that position plus length cannot overflow. A change at position 4
        // with length 3 blanks out 4, 5 and 6 and leaves m_Index at 7; after an image the first of
        // them is already done.
        const int64_t tagEnd = (int64_t)change.position + change.length;
        while (m_Index < tagEnd && m_Index < m_Limit)
        {
            WriteZeroQuadAtCursor(m_Index);
            m_CursorPositions[m_Index] = Vector2f(m_CursorX, m_CursorY);
            m_Advances[m_Index] = 0;
            m_Sizes[m_Index] = 0;
            ++m_Index;
        }
        ++m_NextChange;
    }
    // FinishLine takes the line height from the largest of these sizes. Line feeds get one too, so
    // a line without any glyph still has a height.
    if (m_Index <= m_Limit)
        m_Sizes[m_Index] = (float)CurrentSize();
    return true;
}

bool TextLayout::AddCharacter(int32_t i, uint16_t c)
{
    const TextFormat& format = m_Formats.Top();
    FontRect glyph, uv;
    bool flipped = false;
    m_Font.GetGlyphRects(c, format.size, format.style, glyph, uv, flipped, m_Settings.pixelScale);
    const float a = Snap(m_Font.GetGlyphAdvance(c, format.size, format.style, m_Settings.pixelScale));
    m_Advances[i] = a;
    if (glyph.width == 0)
        glyph.width = a;
    float left = Snap(glyph.x), right = Snap(glyph.x + glyph.width);
    // Glyph rectangles have y running upwards, the layout downwards, hence the negated values.
    float top = Snap(-glyph.y), bottom = Snap(-(glyph.y + glyph.height));

    if (!m_Font.m_KerningValues.empty() && m_PreviousChar != -1)
    {
        auto found = m_Font.m_KerningValues.find(std::make_pair((uint16_t)m_PreviousChar, c));
        if (found != m_Font.m_KerningValues.end())
        {
            // Kerning is stored for the font's own size: -1 in a size 16 font is -2 at size 32.
            // Cursor, line width and word width all take it, so they stay in step when WrapLine
            // carries a word over.
            float k = found->second;
            if (m_PixelSize != 0 && format.size != 0 && m_Font.m_FontSize != 0)
                k *= (float)format.size / (float)m_Font.m_FontSize;
            k = Snap(k);
            m_CursorX += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    if (m_Font.m_CharacterPadding == 0)
        if (Texture* texture = m_Font.m_Texture)
        {
            // Without padding the quad grows by half a device pixel on each side and the uv
            // rectangle by half a texel. At a pixel scale of 2 that is 0.25 per side; in a texture
            // 256 wide, uv.x moves by 1/512 and the width grows by 1/256.
            const float half = 0.5f / m_Settings.pixelScale;
            left -= half;
            right += half;
            top -= half;
            bottom += half;
            const int32_t tw = texture->GetDataWidth(), th = texture->GetDataHeight();
            const float texelX = tw != 0 ? 1.0f / (float)tw : 0.0f,
                        texelY = th != 0 ? 1.0f / (float)th : 0.0f;
            // A rectangle with negative width or height runs backwards, so the sign makes it grow
            // outwards as well.
            const float sx = uv.width < 0 ? -1.0f : 1.0f, sy = uv.height < 0 ? -1.0f : 1.0f;
            uv.x -= sx * texelX * 0.5f;
            uv.width += sx * texelX;
            uv.y -= sy * texelY * 0.5f;
            uv.height += sy * texelY;
        }

    const float x = m_CursorX, y = m_CursorY;
    WriteEmptyQuad(i, x, y);
    UIVertex* v = m_Vertices + 4 * i;
    v[0].position = Vector3f(x + left, y + top, m_CursorZ);
    v[1].position = Vector3f(x + right, y + top, m_CursorZ);
    v[2].position = Vector3f(x + right, y + bottom, m_CursorZ);
    v[3].position = Vector3f(x + left, y + bottom, m_CursorZ);
    v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
    v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
    v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
    v[3].uv0 = Vector2f(uv.x, uv.y);
    // Swapping two opposite corners exchanges the u and v axes, as needed for a glyph that lies on
    // its side in the texture.
    if (flipped)
        std::swap(v[0].uv0, v[2].uv0);
    AddIndices(i, format.material);

    if (m_WhitespaceCount > 0)
    {
        m_WhitespaceCount = 0;
        m_WordStart = i;
        m_WordStartX = m_CursorX;
    }
    // The advance decides, not the quad's edge: at cursor 95 with width 100, an advance of 6
    // wraps. The test comes before the advance is added because WrapLine moves the cursor and
    // resets the line width, and the additions below then apply to the new line.
    if (m_Settings.width > 0 && m_CursorX + a > m_Settings.width && !WrapLine(i))
        return false;
    m_WordWidth += a;
    m_CursorX += a;
    m_LineWidth += a;
    m_PreviousChar = c;
    return true;
}

// Blanks never wrap and add no indices, so those at the end of a line may pass the wrap width. The
// quad gets the advance as its width but no height.
void TextLayout::AddSpace(int32_t i)
{
    const TextFormat& format = m_Formats.Top();
    const float a = Snap(m_Font.GetGlyphAdvance(kBlank, format.size, format.style, m_Settings.pixelScale));
    WriteZeroQuadAtCursor(i);
    UIVertex* v = m_Vertices + 4 * i;
    v[1].position.x += a;
    v[2].position.x += a;
    m_Advances[i] = a;
    CountWhitespace(i - 1);
    m_LineWidth += a;
    m_CursorX += a;
    m_WordWidth = 0;
}

bool TextLayout::AddTab(int32_t i)
{
    // Without a tab width (a tab size of 0 in stored data) a tab is a blank.
    if (m_TabWidth <= 0)
    {
        AddSpace(i);
        return true;
    }
    CountWhitespace(i);
    const float width = (float)m_TabWidth;
    // Moves to the next multiple of the tab width: with stops 20 apart, 25 goes to 40, and a
    // cursor exactly on 40 goes to 60.
    const float stop = (std::floor(m_CursorX / width) + 1.0f) * width;
    const float snapped = Snap(stop);
    m_Advances[i] = snapped - m_CursorX;
    m_CursorX = snapped;
    m_LineWidth = snapped;
    WriteZeroQuadAtCursor(i);
    m_WordWidth = 0;
    if (m_Settings.width > 0 && stop > m_Settings.width)
        return WrapLine(i);
    return true;
}

// The line feed at i belongs to the line it ends: its size counts for the height, but AlignLine
// measures only up to i - 1.
bool TextLayout::NewLine(int32_t i)
{
    WriteZeroQuadAtCursor(i);
    m_Advances[i] = 0;
    AlignLine(m_LineStart, i - 1, i);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_LineWidth);
    const bool finished = FinishLine(m_LineStart, i + 1);
    if (finished)
    {
        m_CursorX = 0;
        m_LineWidth = 0;
        m_WhitespaceCount = 0;
        m_LineStart = m_WordStart = m_LastVisible = i + 1;
    }
    return finished;
}

// Breaks before the current word; character i is already written but its advance is not yet
// counted. In "one two" with the w overflowing, characters 0 to 3 form the line, its width ends at
// 2, and 4 and 5 move down. A word that fills the whole line is split before i, which clears
// m_Fits.
bool TextLayout::WrapLine(int32_t i)
{
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = i;
        m_WordWidth = 0;
        m_WordStartX = m_CursorX;
        m_LastVisible = i - 1;
        m_Fits = false;
    }
    AlignLine(m_LineStart, m_LastVisible, m_WordStart - 1);
    m_MaxLineWidth = std::max(m_MaxLineWidth, m_WordStartX);
    const float yBefore = m_CursorY;
    if (!FinishLine(m_LineStart, m_WordStart))
        return false;
    // The word was written on the old baseline, so it follows the cursor down and its start moves
    // to x = 0. With the word starting at 50 and the cursor at 58, the new line continues at 8.
    MoveCharacters(m_WordStart, i, -m_WordStartX, m_CursorY - yBefore);
    m_CursorX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_LastVisible = m_WordStart;
    m_WordStartX = 0;
    return true;
}

// Puts the line's left edge, middle or right edge at x = 0: a line from 0 to 50 shifts by 0, -25
// or -50. Trailing blanks up to lastToMove shift too without being measured. An empty range, as on
// an empty line, is left alone.
void TextLayout::AlignLine(int32_t first, int32_t lastForWidth, int32_t lastToMove)
{
    if (first > lastForWidth)
        return;
    float left, right;
    if (m_Settings.alignByGeometry)
    {
        left = m_Vertices[4 * first].position.x;
        right = m_Vertices[4 * lastForWidth + 1].position.x;
    }
    else
    {
        left = m_CursorPositions[first].x;
        right = m_CursorPositions[lastForWidth].x + m_Advances[lastForWidth];
    }
    float shift;
    switch (m_Settings.alignment)
    {
    case 0:
        shift = -Snap(left);
        break;
    case 1:
        shift = -Snap((left + right) / 2);
        break;
    case 2:
        shift = -Snap(right);
        break;
    default:
        return;
    }
    MoveCharacters(first, lastToMove, shift, 0);
}

// Characters are written on the previous baseline and moved down here, once the line's largest
// size is known. The range excludes end. After a false result the arrays stop at first, so the
// callers must end the layout.
bool TextLayout::FinishLine(int32_t first, int32_t end)
{
    float largest = 0;
    for (int32_t k = first; k < end; ++k)
        largest = std::max(largest, m_Sizes[k]);
    const int32_t size = FloatToIntSaturated(largest);
    const float A = ScaledMetric(m_Font.m_Ascent, size);
    const float D = ScaledMetric(m_Font.m_Descent, size);
    const float H = ScaledMetric(m_Font.m_LineSpacing, size);
    // The first baseline lies one ascent below y = 0. Later ones account for the difference in
    // descents: a line height of 40, a descent of -8 and a previous descent of -4 give 36 at a
    // spacing of 1.
    const float advance = Snap(m_Lines.empty() ? A : m_Settings.lineSpacing * (H + D - m_PreviousDescent));
    MoveCharacters(first, end - 1, 0, advance);
    m_CursorY += advance;
    const float bottom = m_CursorY - D;
    const bool below = bottom > m_Settings.height;
    if (below && !m_Settings.allowVerticalOverflow)
    {
        m_VertexCursor = 4 * first;
        // The dropped characters' indices go too, so no list points past the written vertices.
        const uint16_t firstDropped = (uint16_t)std::min(4 * first, 65535);
        for (int32_t m = 0; m < kTextLayoutMaxMaterials; ++m)
        {
            const bool inScratch = m == 0 && m_Scratch != nullptr;
            const uint16_t* list = inScratch ? m_Scratch : m_Indices[m].data();
            size_t count = inScratch ? (size_t)m_ScratchCount : m_Indices[m].size();
            // Each list ascends because characters are added in order, so whole quads can be taken
            // off the end until one belongs to a kept line.
            while (count >= 6 && list[count - 1] >= firstDropped)
                count -= 6;
            if (inScratch)
                m_ScratchCount = (int32_t)count;
            else
                m_Indices[m].resize(count);
        }
        m_CursorPositions.resize((size_t)first);
        m_Advances.resize((size_t)first);
        m_Sizes.resize((size_t)first);
        return false;
    }
    if (below)
        m_Fits = false;
    if (m_Settings.alignByGeometry)
    {
        // Collapsed quads count here as well, so a blank or a line feed brings the baseline into
        // the bounds.
        for (int32_t k = 4 * first; k < 4 * end; ++k)
        {
            m_MinTop = std::min(m_MinTop, m_Vertices[k].position.y);
            m_MaxBottom = std::max(m_MaxBottom, m_Vertices[k].position.y);
        }
    }
    else
    {
        m_MinTop = std::min(m_MinTop, m_CursorY - A);
        m_MaxBottom = std::max(m_MaxBottom, bottom);
    }
    m_PreviousDescent = D;
    m_Lines.push_back(UILineInfo{first, FloatToIntSaturated(H), m_CursorY - A});
    return true;
}

// Meaningful only after Layout. x follows the alignment of the lines: a block 50 wide starts at 0,
// -25 or -50. An unknown alignment, which AlignLine leaves unshifted, reports a width of 0.
void TextLayout::GetBounds(float& x, float& y, float& width, float& height) const
{
    const float s = m_Settings.pixelScale;
    auto round = [&](float v) { return m_Settings.pixelCorrect ? std::floor(v * s + 0.5f) / s : v; };
    // A block that kept no line has no extent (its smallest top is still the largest float).
    const float top = round(m_Lines.empty() ? 0.0f : m_MinTop);
    const float bottom = round(m_Lines.empty() ? 0.0f : m_MaxBottom);
    y = top;
    height = bottom - top;
    width = round(m_MaxLineWidth);
    switch (m_Settings.alignment)
    {
    case 0:
        x = 0;
        break;
    case 1:
        x = round(-width / 2);
        break;
    case 2:
        x = -width;
        break;
    default:
        x = 0;
        width = 0;
        break;
    }
}
} // namespace TextRenderingPrivate
