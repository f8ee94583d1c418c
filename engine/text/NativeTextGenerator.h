#pragma once
// The native half of the script text generator: lays a text out in a rectangle with the settings a script
// passes, optionally searching for the largest font size that fits (best fit), and keeps the vertices, the
// character and the line records placed by anchor and pivot with y pointing up, for the script to copy out.
#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/text/TextLayout.h"

namespace TextRenderingPrivate
{
class Font;

struct TextGenerationSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t fontSize = 0;
    float scaleFactor = 1;
    float lineSpacing = 1;
    int32_t fontStyle = 0;
    bool richText = true;
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 10;
    int32_t resizeTextMaxSize = 40;
    int32_t verticalOverflow = 0;   // 1: no height limit
    int32_t horizontalOverflow = 0; // 1: no wrapping
    bool updateBounds = false;
    int32_t textAnchor = 0;
    float extentsX = 0, extentsY = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class NativeTextGenerator
{
public:
    void Populate(const uint16_t* text, int32_t length, Font* font, const TextGenerationSettings& settings);

    bool Succeeded() const { return m_Success; }
    float GetRectWidth() const { return m_RectWidth; }
    float GetRectHeight() const { return m_RectHeight; }
    int32_t GetVertexCount() const { return m_Success ? m_VertexCount : 0; }
    int32_t GetCharacterCount() const { return m_Success ? (int32_t)m_Characters.size() : 0; }
    int32_t GetLineCount() const { return m_Success ? (int32_t)m_Lines.size() : 0; }
    int32_t GetFontSizeUsedForBestFit() const { return m_FontSizeUsedForBestFit; }
    const std::vector<UIVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<UICharInfo>& GetCharacters() const { return m_Characters; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }
    // The number of layouts the last run made.
    int32_t GetLayoutRuns() const { return m_LayoutRuns; }

private:
    std::vector<UIVertex> m_Vertices;
    std::vector<UICharInfo> m_Characters;
    std::vector<UILineInfo> m_Lines;
    bool m_Success = false;
    float m_RectWidth = 0, m_RectHeight = 0;
    int32_t m_VertexCount = 0;
    int32_t m_FontSizeUsedForBestFit = 0;
    int32_t m_LayoutRuns = 0;
};
} // namespace TextRenderingPrivate
