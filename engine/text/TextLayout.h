#pragma once
// The text layout engine: one UTF-16 string, a font and layout settings become one quad of four vertices per
// character position, 16-bit triangle indices sorted by material, per-character cursor positions and
// advances, one record per line and the block's bounding rectangle. Coordinates are font pixels, x to the
// right, y downwards, the first line's top at y = 0. Anchoring is left to the callers.
#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/text/TextFormat.h"

namespace TextRenderingPrivate
{
class Font;

// One vertex as the layout writes it and as scripts see it (60 bytes). The layout writes position, colour
// and uv0 only.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    Vector2f uv0;
    Vector2f uv1;
    Vector4f tangent;
};
static_assert(sizeof(UIVertex) == 60, "UIVertex is a 60-byte record");

// One character as scripts see it: the cursor position and the advance.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is a 12-byte record");

// One line: its first character, its height (the font's line height at the line's largest size) and its top.
struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
};
static_assert(sizeof(UILineInfo) == 12, "UILineInfo is a 12-byte record");

constexpr int32_t kTextLayoutMaxCharacters = 16382;
constexpr int32_t kTextLayoutMaxMaterials = 8;

struct TextLayoutSettings
{
    uint32_t color = 0xFFFFFFFFu;
    int32_t fontSize = 0;
    float width = 0;                 // the wrap width; 0 or less does not wrap
    float height = 3.402823466e+38f; // the maximum block height
    bool richText = true;
    int32_t style = 0;
    float sizeScale = 1;
    float lineSpacing = 1;
    float pixelScale = 1;
    float fontScale = 1;
    int32_t alignment = 0;
    int32_t tabSize = 4;
    bool pixelCorrect = false;
    bool allowVerticalOverflow = false;
    bool alignByGeometry = false;
};

class TextLayout
{
public:
    // The vertex array belongs to the caller; it should hold 4 x length + 4 records (fewer characters are
    // laid out when it holds less).
    TextLayout(const uint16_t* text, int32_t length, Font& font, const TextLayoutSettings& settings,
               UIVertex* vertices, int32_t vertexCapacity);
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    bool Prepare();
    bool Layout();
    // (x, top, width, height) of the block.
    void GetBounds(float& x, float& y, float& width, float& height) const;

    // Results.
    int32_t GetVertexCount() const { return m_VertexCursor; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    // The index list of a material (0 to 7) and its length.
    const uint16_t* GetIndices(int32_t material, int32_t& count) const;
    // The list of material 0 starts in the caller's buffer (it moves to the heap when it outgrows it);
    // call before Layout.
    void UseMaterial0Scratch(uint16_t* scratch, int32_t capacity);
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const std::vector<float>& GetAdvances() const { return m_Advances; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }
    int32_t GetCharacterLimit() const { return m_Limit; }
    int32_t GetPixelSize() const { return m_PixelSize; }

private:
    float Snap(float v) const;
    float ScaledMetric(float metric, int32_t size) const;
    int32_t CurrentSize() const;
    void WriteEmptyQuad(int32_t i, float x, float y);
    void WriteZeroQuadAtCursor(int32_t i) { WriteEmptyQuad(i, m_CursorX, m_CursorY); }
    void AddIndices(int32_t i, int32_t material);
    void CountWhitespace(int32_t lastVisible);
    bool ApplyFormatChanges();
    bool AddCharacter(int32_t i, uint16_t c);
    void AddSpace(int32_t i);
    bool AddTab(int32_t i);
    bool NewLine(int32_t i);
    bool WrapLine(int32_t i);
    void AlignLine(int32_t first, int32_t lastForWidth, int32_t lastToMove);
    bool FinishLine(int32_t first, int32_t end);
    void MoveCharacters(int32_t first, int32_t last, float dx, float dy);

    // Parameters.
    const uint16_t* m_Text;
    int32_t m_Length;
    Font& m_Font;
    TextLayoutSettings m_Settings;
    UIVertex* m_Vertices;
    int32_t m_VertexCapacity;
    int32_t m_PixelSize;

    // Working state.
    std::vector<FormatChange> m_Changes;
    std::vector<uint16_t> m_Indices[kTextLayoutMaxMaterials];
    uint16_t* m_Scratch = nullptr;
    int32_t m_ScratchCapacity = 0;
    int32_t m_ScratchCount = 0;
    FormatStack m_Formats;
    int32_t m_Index = 0;
    size_t m_NextChange = 0;
    int32_t m_PreviousChar = -1;
    int32_t m_LineStart = 0;
    int32_t m_WordStart = 0;
    float m_WordStartX = 0;
    int32_t m_LastVisible = 0;
    int32_t m_WhitespaceCount = 0;
    float m_LineWidth = 0;
    float m_WordWidth = 0;
    float m_MaxLineWidth = 0;
    float m_PreviousDescent = 0;
    float m_MinTop = 0;
    float m_MaxBottom = 0;
    float m_CursorX = 0, m_CursorY = 0, m_CursorZ = 0;
    int32_t m_Limit = 0;
    int32_t m_MaterialCount = 1;
    int32_t m_TabWidth = 0;
    int32_t m_VertexCursor = 0;
    bool m_Fits = true;
    std::vector<Vector2f> m_CursorPositions;
    std::vector<float> m_Advances;
    std::vector<float> m_Sizes;
    std::vector<UILineInfo> m_Lines;
};
} // namespace TextRenderingPrivate
