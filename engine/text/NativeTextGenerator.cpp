/*
 * Lays out UTF-16 text in a scaled rectangle and leaves vertices, character positions and lines in
 * a space where y grows upwards. Populate runs the layout once or, for best fit, repeats it as a
 * binary search over font sizes, then moves the result by anchor and pivot and flips y. The
 * success flag is set last; with a null font it stays false and the arrays keep their earlier
 * contents.
 */
#include "engine/text/NativeTextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/core/math/FloatConversion.h"
#include "engine/text/Font.h"

namespace TextRenderingPrivate
{
namespace
{
// The UTF-8 length of UTF-16 text (unpaired surrogates count as three bytes).
size_t Utf8Length(const uint16_t* text, int32_t length)
{
    size_t bytes = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const uint16_t c = text[i];
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        {
            bytes += 4;
            // Skips the low surrogate, which the four bytes already cover.
            ++i;
        }
        else
            bytes += 3;
    }
    return bytes;
}

UIVertex FreshVertex()
{
    UIVertex v;
    v.position = Vector3f(0, 0, 0);
    v.normal = Vector3f(0, 0, -1);
    v.color = ColorRGBA32(255, 255, 255, 255);
    v.uv0 = Vector2f(0, 0);
    v.uv1 = Vector2f(0, 0);
    v.tangent = Vector4f(1, 0, 0, -1);
    return v;
}

int32_t ScaledSize(int32_t size, float scale)
{
    // Rounds down, so size 15 at scale 1.5 gives 22. The conversion saturates first, so a huge
    // product still reaches the cap without overflowing.
    return std::min(FloorfToIntSaturated((float)size * scale), kMaxFontSize);
}

float RoundHalfUp(float v)
{
    // Truncation goes towards zero: 2.5 gives 3, while -2.5 and -2.7 both give -2.
    return std::trunc(v + 0.5f);
}
} // namespace

void NativeTextGenerator::Populate(const uint16_t* text, int32_t length, Font* font,
                                   const TextGenerationSettings& s)
{
    m_Success = false;
    m_LayoutRuns = 0;
    if (font == nullptr)
        return;
    length = std::max(length, 0);
    const int32_t anchor = s.textAnchor;
    // Anchors 0 to 8 run in rows of three, left to right and top to bottom; a value outside that
    // range is treated as left aligned.
    const int32_t alignment = (anchor == 1 || anchor == 4 || anchor == 7)   ? 1
                              : (anchor == 2 || anchor == 5 || anchor == 8) ? 2
                                                                            : 0;
    const float ex = s.extentsX * s.scaleFactor + 0.0001f;
    const float ey = s.extentsY * s.scaleFactor + 0.0001f;

    int32_t size = s.fontSize;
    if (size == 0 && font->IsDynamic())
        size = font->m_FontSize;
    int32_t base = ScaledSize(size, s.scaleFactor);
    const int32_t minimum = ScaledSize(s.resizeTextMinSize, s.scaleFactor);
    // Taking the larger of the two limits keeps the search range from being inverted when the
    // maximum is set below the minimum.
    const int32_t maximum = ScaledSize(std::max(s.resizeTextMinSize, s.resizeTextMaxSize), s.scaleFactor);
    // With overflow allowed on both axes there is no limit to fit into, so the search is skipped.
    const bool bestFit = s.resizeTextForBestFit && (s.verticalOverflow != 1 || s.horizontalOverflow != 1);
    if (bestFit)
        base = std::min(std::max(base, minimum), maximum);
    int32_t trial = base;
    int32_t lo = minimum, hi = maximum;

    TextLayoutSettings settings;
    settings.color = s.color.AsUInt32();
    settings.fontSize = base;
    settings.width = s.horizontalOverflow == 1 ? FLT_MAX : ex;
    settings.height = s.verticalOverflow == 1 ? FLT_MAX : ey;
    settings.richText = s.richText;
    settings.style = s.fontStyle;
    settings.sizeScale = s.scaleFactor;
    settings.lineSpacing = s.lineSpacing;
    settings.pixelScale = 1;
    settings.alignment = alignment;
    settings.tabSize = 4;
    settings.pixelCorrect = true;
    settings.allowVerticalOverflow = s.generateOutOfBounds;
    settings.alignByGeometry = s.alignByGeometry;

    // Room for four vertices per UTF-8 byte plus one spare quad: three bytes give 16.
    const size_t capacity = 4 * Utf8Length(text, length) + 4;
    std::unique_ptr<TextLayout> layout;
    while (true)
    {
        if (m_Vertices.size() < capacity)
            m_Vertices.resize(capacity, FreshVertex());
        // The layout keeps the base size and receives the trial as a ratio of it; a base of 0 uses
        // 1 to avoid the division.
        settings.fontScale = base != 0 ? (float)trial / (float)base : 1.0f;
        layout =
            std::make_unique<TextLayout>(text, length, *font, settings, m_Vertices.data(), (int32_t)capacity);
        layout->Prepare();
        const bool fits = layout->Layout();
        ++m_LayoutRuns;
        // With limits 10 and 20, base 14 and 16 as the largest fit, the trials are 14, 17, 15, 16
        // and 16 again. Rounding the midpoint up guarantees progress when two sizes remain. The
        // last run is made with the final size, so the layout read below matches it, even if the
        // minimum itself does not fit.
        if (bestFit && lo < hi)
        {
            if (fits)
                lo = trial;
            else
                hi = trial - 1;
            trial = (lo + hi + 1) / 2;
            continue;
        }
        break;
    }

    m_FontSizeUsedForBestFit = trial;
    float bx, by, bw, bh;
    layout->GetBounds(bx, by, bw, bh);
    m_RectWidth = s.horizontalOverflow == 1 && s.updateBounds ? bw : ex;
    m_RectHeight = s.verticalOverflow == 1 && s.updateBounds ? bh : ey;

    const float W = m_RectWidth, H = m_RectHeight;
    float dx = 0, dy = 0;
    switch (anchor)
    {
    case 1:
    case 4:
    case 7:
        dx = W / 2;
        break;
    case 2:
    case 5:
    case 8:
        dx = W;
        break;
    default:
        break;
    }
    dx -= s.pivotX * W;
    if (anchor >= 0 && anchor <= 2)
        dy = -by;
    else if (anchor >= 3 && anchor <= 5)
        dy = (H - bh) / 2 - by;
    else if (anchor >= 6 && anchor <= 8)
        dy = H - (by + bh);
    // With a middle anchor, H = 100, text height 20, by = 0 and pivot 0.5, dy is 40 - 50 = -10.
    // After the flip the text spans 10 to -10, centred on the pivot.
    dy -= (1 - s.pivotY) * H;
    dx = RoundHalfUp(dx);
    dy = RoundHalfUp(dy);

    m_VertexCount = layout->GetVertexCount();
    // Cuts off the spare capacity, so the loop below moves just the vertices the layout produced.
    m_Vertices.resize((size_t)m_VertexCount, FreshVertex());
    for (UIVertex& v : m_Vertices)
    {
        v.position.x += dx;
        v.position.y = -(v.position.y + dy);
    }
    const std::vector<Vector2f>& cursors = layout->GetCursorPositions();
    const std::vector<float>& advances = layout->GetAdvances();
    m_Characters.resize(cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i)
        m_Characters[i] = UICharInfo{Vector2f(cursors[i].x + dx, -(cursors[i].y + dy)), advances[i]};
    const std::vector<UILineInfo>& lines = layout->GetLines();
    m_Lines.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        m_Lines[i] = UILineInfo{lines[i].startCharIdx, lines[i].height, -(lines[i].topY + dy)};
    m_Success = true;
}
} // namespace TextRenderingPrivate
