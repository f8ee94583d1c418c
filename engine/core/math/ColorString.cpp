/*
 * Turns the text of a colour tag into a ColorRGBA32. A leading '#' sends the text to
 * ParseHexColor, and other text is compared with the table of names. The two ways do not mix: a
 * malformed hex text is not looked up as a name afterwards. On failure out stays opaque white,
 * because ParseHexColor writes it only once its checks have passed.
 */
#include "engine/core/math/ColorString.h"

#include "engine/core/math/Color.h"
#include "engine/core/utilities/Format.h"

#include <cstring>

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 color;
};

// Searched in this order; the first match wins.
const NamedColor kNamedColors[] = {
    {"red", ColorRGBA32(255, 0, 0, 255)},           {"cyan", ColorRGBA32(0, 255, 255, 255)},
    {"blue", ColorRGBA32(0, 0, 255, 255)},          {"darkblue", ColorRGBA32(0, 0, 160, 255)},
    {"lightblue", ColorRGBA32(173, 216, 230, 255)}, {"purple", ColorRGBA32(128, 0, 128, 255)},
    {"yellow", ColorRGBA32(255, 255, 0, 255)},      {"lime", ColorRGBA32(0, 255, 0, 255)},
    {"fuchsia", ColorRGBA32(255, 0, 255, 255)},     {"white", ColorRGBA32(255, 255, 255, 255)},
    {"silver", ColorRGBA32(192, 192, 192, 255)},    {"grey", ColorRGBA32(128, 128, 128, 255)},
    {"black", ColorRGBA32(0, 0, 0, 255)},           {"orange", ColorRGBA32(255, 165, 0, 255)},
    {"brown", ColorRGBA32(165, 42, 42, 255)},       {"maroon", ColorRGBA32(128, 0, 0, 255)},
    {"green", ColorRGBA32(0, 128, 0, 255)},         {"olive", ColorRGBA32(128, 128, 0, 255)},
    {"navy", ColorRGBA32(0, 0, 128, 255)},          {"teal", ColorRGBA32(0, 128, 128, 255)},
    {"aqua", ColorRGBA32(0, 255, 255, 255)},        {"magenta", ColorRGBA32(255, 0, 255, 255)},
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool ParseHexColor(const char* text, size_t length, ColorRGBA32& out)
{
    // The length includes the '#', so nine characters is the longest form, and the loop below
    // starts at 1 to step over it.
    if (length > 9)
        return false;
    for (size_t i = 1; i < length; ++i)
    {
        if (!IsHexDigit(text[i]))
            return false;
    }

    char digits[8];
    size_t digitCount;
    if (length == 4 || length == 5)
    {
        // Short form: every digit doubled.
        digitCount = (length - 1) * 2;
        // "#f80" has length 4 and becomes the six digits ff8800, so short and long forms reach
        // HexToBytes with two digits per channel.
        for (size_t i = 1; i < length; ++i)
        {
            digits[(i - 1) * 2] = text[i];
            digits[(i - 1) * 2 + 1] = text[i];
        }
    }
    else if (length == 7 || length == 9)
    {
        digitCount = length - 1;
        std::memcpy(digits, text + 1, digitCount);
    }
    else
        return false;

    // Forms without alpha supply three bytes, so the fourth keeps 255 and the colour is opaque.
    uint8_t bytes[4] = {255, 255, 255, 255};
    HexToBytes(digits, digitCount / 2, bytes);
    out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}
} // namespace

bool ParseColorString(const char* text, ColorRGBA32& out)
{
    out = ColorRGBA32(0xFFFFFFFFu);
    if (text == nullptr)
        return false;

    if (text[0] == '#')
        return ParseHexColor(text, std::strlen(text), out);

    for (const NamedColor& named : kNamedColors)
    {
        if (StrICmp(text, named.name) == 0)
        {
            out = named.color;
            return true;
        }
    }
    return false;
}
