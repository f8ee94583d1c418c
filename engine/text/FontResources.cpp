/*
 * Reaches the built-in default font through a resolver installed from outside, and refills a Font
 * with new face bytes and default settings so that its faces and metrics are worked out afresh.
 */
#include "engine/text/FontResources.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/text/Font.h"

namespace TextRenderingPrivate
{
namespace
{
BuiltinFontResolver g_ResolveBuiltinFont = nullptr;
} // namespace

const char* const kDefaultFontFacePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

BuiltinFontResolver SetBuiltinFontResolver(BuiltinFontResolver resolve)
{
    const BuiltinFontResolver previous = g_ResolveBuiltinFont;
    g_ResolveBuiltinFont = resolve;
    return previous;
}

Font* GetBuiltinDefaultFont()
{
    return g_ResolveBuiltinFont != nullptr ? g_ResolveBuiltinFont("Arial.ttf") : nullptr;
}

bool MakeDefaultDynamicFont(Font& font, const std::string& facePath)
{
    std::ifstream file(facePath, std::ios::binary);
    if (!file)
        return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    // Memory faces read directly from m_FontData, so they must be closed before its bytes are
    // replaced.
    font.CloseFaces();
    font.m_FontData.assign((const uint8_t*)bytes.data(), (const uint8_t*)bytes.data() + bytes.size());
    font.m_ConvertCase = kDynamicFontConvertCase;
    font.m_FontSize = 16;
    font.m_CharacterPadding = 1;
    font.m_CharacterSpacing = 0;
    font.m_FontNames.clear();
    font.m_FontNames.emplace_back("Arial");
    font.m_CharacterRects.clear();
    // Zero marks the metrics as not yet computed, which makes LoadFacesFromFontData derive them
    // from the new face.
    font.m_Ascent = 0;
    return true;
}
} // namespace TextRenderingPrivate
