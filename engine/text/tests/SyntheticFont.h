#pragma once
// A static font made in code, so that every layout coordinate can be worked out by hand: size 10, every
// character of codes 0 to 127 a 10 x 10 glyph from 8 above the baseline to 2 below it with advance 10,
// except the blank (advance 4, so that tab size 4 makes tab stops 16 apart); ascent 8, descent -2, line
// spacing 12; kerning A-V -2 and T-o -1; a 16 x 8 grid of cells as texture coordinates and no texture.
#include "engine/text/Font.h"

namespace text_test
{
inline void MakeSyntheticFont(TextRenderingPrivate::Font& font)
{
    using TextRenderingPrivate::CharacterInfo;
    font.m_FontSize = 10;
    font.m_Ascent = 8;
    font.m_Descent = -2;
    font.m_LineSpacing = 12;
    font.m_CharacterPadding = 1;
    font.m_CharacterRects.clear();
    for (uint32_t code = 0; code < 128; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.size = 10;
        info.vert = {0, 8, 10, -10};
        info.uv = {(float)(code % 16) / 16.0f, (float)(code / 16) / 8.0f, 1.0f / 16.0f, 1.0f / 8.0f};
        info.advance = code == ' ' ? 4.0f : 10.0f;
        font.m_CharacterRects.push_back(info);
    }
    font.m_KerningValues.clear();
    font.m_KerningValues[{(uint16_t)'A', (uint16_t)'V'}] = -2;
    font.m_KerningValues[{(uint16_t)'T', (uint16_t)'o'}] = -1;
    font.RebuildGlyphIndex();
}
} // namespace text_test
