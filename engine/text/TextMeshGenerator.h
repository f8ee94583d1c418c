#pragma once
// The process-wide cache of laid-out texts: each TextMeshGenerator holds one text laid out with one set of
// settings as a hidden Mesh (position, colour, uv0), with its bounds and cursor positions. A lookup with the
// same text and settings returns the cached generator and marks it used; generators unused for more than
// 5 frames are destroyed by the per-frame text hook.
#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;

// A rectangle in the caller's space (x, y, width, height).
struct TextRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

class TextMeshGenerator
{
public:
    TextMeshGenerator() = default;
    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    void Generate();
    // Where the block's origin goes so that it sits in the rectangle by the anchor.
    Vector2f GetTextOffset(const TextRect& rect) const;
    Vector2f GetCursorPosition(const TextRect& rect, int32_t index) const;
    int32_t GetCursorIndex(const TextRect& rect, Vector2f point) const;

    Mesh* GetMesh() const { return m_Mesh; }

    // The key.
    int32_t m_Font = 0;
    int32_t m_Anchor = 0;
    bool m_PixelCorrect = false;
    float m_WrapWidth = 0;
    int32_t m_Alignment = 0;
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    bool m_RichText = true;
    int32_t m_FontSize = 0;
    float m_PixelScale = 1;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    std::vector<uint16_t> m_Text;

    // The results.
    float m_BoundsX = 0, m_BoundsY = 0, m_BoundsWidth = 0, m_BoundsHeight = 0;
    std::vector<Vector2f> m_CursorPositions;
    int32_t m_LastUsedFrame = 0;

private:
    Mesh* m_Mesh = nullptr;
};

// Never null. A null font is the built-in "Arial.ttf" (when present; without any font the result is an
// empty generator).
TextMeshGenerator& GetTextMeshGenerator(const uint16_t* text, int32_t length, Font* font, int32_t anchor,
                                        int32_t alignment, bool richText, bool pixelCorrect,
                                        ColorRGBA32 color, int32_t fontSize, float wrapWidth, float tabSize,
                                        float lineSpacing, float pixelScale, int32_t fontStyle);
// Destroys every generator.
void DestroyAllTextMeshGenerators();
// The number of cached generators.
size_t GetTextMeshGeneratorCount();

// The built-in "Arial.ttf", fetched once and pinned against the unloading of unused assets (with its
// texture and material) for the rest of the run; null when there is none.
Font* GetPinnedBuiltinFont();
} // namespace TextRenderingPrivate
