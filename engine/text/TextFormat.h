#pragma once
// Rich-text format records: one change per tag of the markup, the format a change carries and the stack
// of formats that the layout and the glyph preparation walk.
#include <cstdint>
#include <vector>

namespace TextRenderingPrivate
{
// FormatChange flag bits.
enum : int32_t
{
    kFormatBold = 1 << 0,
    kFormatItalic = 1 << 1,
    kFormatColor = 1 << 2,
    kFormatSize = 1 << 3,
    kFormatMaterial = 1 << 4,
    kFormatQuad = 1 << 5,
    kFormatClose = 1 << 15,
};

struct TextFormat
{
    int32_t style = 0;
    uint32_t color = 0xFFFFFFFFu;
    int32_t size = 0;
    int32_t material = 0;
    float quadX = 0, quadY = 0, quadWidth = 1, quadHeight = 1;
};

struct FormatChange
{
    int32_t position = 0;
    int32_t length = 0;
    TextFormat format;
    int32_t flags = 0;
};

class FormatStack
{
public:
    FormatStack(uint32_t color, int32_t size, int32_t style)
    {
        TextFormat base;
        base.style = style;
        base.color = color;
        base.size = size;
        m_Stack.push_back(base);
    }
    // A closing change pops (never the base entry); any other pushes the top changed by the change.
    void ApplyChange(const FormatChange& change)
    {
        if ((change.flags & kFormatClose) != 0)
        {
            if (m_Stack.size() > 1)
                m_Stack.pop_back();
            return;
        }
        TextFormat top = m_Stack.back();
        top.style |= change.flags & (kFormatBold | kFormatItalic);
        if ((change.flags & kFormatColor) != 0)
            top.color = change.format.color;
        if ((change.flags & kFormatSize) != 0)
            top.size = change.format.size;
        if ((change.flags & kFormatMaterial) != 0)
            top.material = change.format.material;
        m_Stack.push_back(top);
    }
    const TextFormat& Top() const { return m_Stack.back(); }

private:
    std::vector<TextFormat> m_Stack;
};
// Reads the markup's tags into changes (cleared first), in text order.
void ParseFormatChanges(const uint16_t* text, int32_t length, std::vector<FormatChange>& changes);
// Whether the changes nest; when they do not, the list is cleared and the tags show as text.
bool ValidateFormatChanges(std::vector<FormatChange>& changes);
} // namespace TextRenderingPrivate
