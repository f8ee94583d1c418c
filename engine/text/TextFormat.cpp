// Rich-text markup: tags read into format changes, and the nesting check that drops badly nested markup.
#include "engine/text/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/math/Color.h"
#include "engine/core/math/ColorString.h"
#include "engine/core/utilities/Format.h"

namespace TextRenderingPrivate
{
namespace
{
// Tag names; the same table names the quad's attributes.
const char* const kTagNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
// Must equal the number of names above, since both matching loops run up to it.
constexpr int32_t kTagCount = 10;
// The values are positions in kTagNames, so the two must be changed together. Positions up to
// kTagQuad also serve as bit numbers of the format flags.
enum
{
    kTagColor = 2,
    kTagSize = 3,
    kTagMaterial = 4,
    kTagQuad = 5,
    kTagX = 6,
    kTagY = 7,
    kTagWidth = 8,
    kTagHeight = 9,
};
constexpr int32_t kMaxTagSize = 500;

uint16_t LowerAscii(uint16_t c)
{
    return c >= 'A' && c <= 'Z' ? (uint16_t)(c + 32) : c;
}

// Whether the name stands at p (ASCII case ignored); false when it runs past the end.
bool NameAt(const uint16_t* text, int32_t length, int32_t p, const char* name)
{
    const int32_t n = (int32_t)std::strlen(name);
    // The sum is made in 64 bits so that a position near the integer limit cannot overflow.
    if (p < 0 || (int64_t)p + n > length)
        return false;
    // Only the text is lowered, so the names in the table must be written in lower case.
    for (int32_t i = 0; i < n; ++i)
        if (LowerAscii(text[p + i]) != (uint16_t)name[i])
            return false;
    return true;
}

// Returns the tag's index, or -1 with p unchanged. On a match p moves to the character right after
// the name: for "<color=red>" at 0 the result is 2 and p becomes 6, the equals sign, where
// ReadTagValue expects to start.
int32_t MatchTagName(const uint16_t* text, int32_t length, int32_t& p, bool& closing)
{
    closing = false;
    if (p >= length || text[p] != '<' || p + 1 == length)
        return -1;
    int32_t start = p + 1;
    if (text[start] == '/')
    {
        closing = true;
        ++start;
    }
    for (int32_t index = 0; index < kTagCount; ++index)
    {
        if (!NameAt(text, length, start, kTagNames[index]))
            continue;
        const int32_t c = start + (int32_t)std::strlen(kTagNames[index]);
        if (c >= length)
            continue;
        const uint16_t after = text[c];
        // The name must be followed by a proper end, or a longer word would match by its
        // beginning: "<bold>" is not taken as b, because an o follows. A closing tag takes no
        // value, and only the quad may go on with a blank.
        if ((!closing && after == '=') || (index == kTagQuad && after == ' ') || after == '>')
        {
            p = c;
            return index;
        }
    }
    return -1;
}

// Moves p to the equals sign on a match and leaves it alone otherwise, so the caller can step on
// by one character and try again.
int32_t MatchAttributeName(const uint16_t* text, int32_t length, int32_t& p)
{
    for (int32_t index = 0; index < kTagCount; ++index)
    {
        if (!NameAt(text, length, p, kTagNames[index]))
            continue;
        const int32_t c = p + (int32_t)std::strlen(kTagNames[index]);
        if (c < length && text[c] == '=')
        {
            p = c;
            return index;
        }
    }
    return -1;
}

// Reads from the equals sign up to the closing bracket, which is left for the caller. Without an
// equals sign, as in "<color>", the value is empty and p does not move. Blanks end the value only
// inside a quad, where they separate attributes.
std::string ReadTagValue(const uint16_t* text, int32_t length, int32_t& p, bool blankEnds)
{
    std::string value;
    if (p < length && text[p] == '=')
    {
        ++p;
        // Only the low byte of each unit is kept, as the values are parsed as plain byte strings.
        while (p < length && text[p] != '>' && !(blankEnds && text[p] == ' '))
            value.push_back((char)(uint8_t)(text[p++] & 0xFF));
    }
    // Quotes are removed only as a matching pair around at least one character, so a value of two
    // quotes alone stays as it is.
    if (value.size() >= 3 && value.front() == value.back() && (value.front() == '\'' || value.front() == '"'))
        value = value.substr(1, value.size() - 2);
    return value;
}

uint32_t ParseColorValue(const std::string& value)
{
    ColorRGBA32 color(255, 255, 255, 255);
    // The colour is set again after a failed parse, so unreadable values give opaque white
    // whatever the parse left behind.
    if (!ParseColorString(value.c_str(), color))
        color = ColorRGBA32(255, 255, 255, 255);
    uint32_t packed;
    std::memcpy(&packed, &color, 4);
    return packed;
}

// A size of 0 or less means the base size; sizes stop at the largest font size.
int32_t ParseSizeValue(const std::string& value)
{
    const int64_t size = StringToInt(value.c_str());
    // For example, 700 becomes 500 and -3 becomes 0.
    return size <= 0 ? 0 : (int32_t)std::min<int64_t>(size, kMaxTagSize);
}

// Walks the attributes up to the closing bracket, skipping what it does not know one character at
// a time. Colour, size and material take effect as they are read, while the rectangle is collected
// first and stored only as a whole.
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& p, FormatChange& change)
{
    float rect[4] = {change.format.quadX, change.format.quadY, change.format.quadWidth,
                     change.format.quadHeight};
    bool rectValid = true;
    while (p < length && text[p] != '>')
    {
        const int32_t index = MatchAttributeName(text, length, p);
        if (index == kTagColor)
        {
            change.flags |= kFormatColor;
            change.format.color = ParseColorValue(ReadTagValue(text, length, p, true));
        }
        else if (index == kTagSize)
        {
            change.flags |= kFormatSize;
            change.format.size = ParseSizeValue(ReadTagValue(text, length, p, true));
        }
        else if (index == kTagMaterial)
        {
            change.flags |= kFormatMaterial;
            change.format.material = (int32_t)StringToInt(ReadTagValue(text, length, p, true).c_str());
        }
        else if (index >= kTagX && index <= kTagHeight)
        {
            // The value is its own terminated copy, so the number cannot run into what follows.
            const std::string value = ReadTagValue(text, length, p, true);
            const float number = std::strtof(value.c_str(), nullptr);
            if (!std::isfinite(number))
                rectValid = false;
            // The index offset fits the order x, y, width, height: width is 8 - 6 = 2.
            rect[index - kTagX] = number;
        }
        else
            ++p;
    }
    // One value that is not finite, or a height of 0 or less, leaves all four rectangle fields at
    // their former values. A height that is not a number reads as 0 and is refused here too.
    if (rectValid && rect[3] > 0)
    {
        change.format.quadX = rect[0];
        change.format.quadY = rect[1];
        change.format.quadWidth = rect[2];
        change.format.quadHeight = rect[3];
    }
}
} // namespace

void ParseFormatChanges(const uint16_t* text, int32_t length, std::vector<FormatChange>& changes)
{
    changes.clear();
    int32_t p = 0;
    while (p < length)
    {
        int32_t q = p;
        bool closing = false;
        const int32_t index = MatchTagName(text, length, q, closing);
        if (index < 0)
        {
            // A character that starts no known tag is passed over, so a lone "<" stays ordinary
            // text.
            ++p;
            continue;
        }
        FormatChange change;
        change.position = p;
        change.flags = kFormatClose;
        // The index becomes a flag bit, so color, index 2, gives 4. Names after quad get no bit
        // and keep the close flag alone, which matches no opening tag, so validation then refuses
        // the markup.
        if (index <= kTagQuad)
            change.flags = (1 << index) | (closing ? kFormatClose : 0);
        if (!closing)
        {
            if (index == kTagColor)
                change.format.color = ParseColorValue(ReadTagValue(text, length, q, false));
            else if (index == kTagSize)
                change.format.size = ParseSizeValue(ReadTagValue(text, length, q, false));
            else if (index == kTagMaterial)
                change.format.material = (int32_t)StringToInt(ReadTagValue(text, length, q, false).c_str());
            else if (index == kTagQuad)
                ParseQuadAttributes(text, length, q, change);
        }
        // The length covers the tag from bracket to bracket: "<b>" at 0 ends with q at 2 and gives
        // 3.
        change.length = q - p + 1;
        changes.push_back(change);
        if (index == kTagQuad)
        {
            // An opening quad closes itself.
            FormatChange close = change;
            close.flags |= kFormatClose;
            // The tag's characters are already counted by the opening change, so the added close
            // takes up none.
            close.length = 0;
            changes.push_back(close);
        }
        p = q + 1;
    }
}

// Keeps the flags of the open tags on a stack; a close must match the top one. In "<b><i></b></i>"
// the stack holds 1 and 2 when the close of b arrives with 1, so the check fails.
bool ValidateFormatChanges(std::vector<FormatChange>& changes)
{
    std::vector<int32_t> open;
    bool valid = true;
    for (const FormatChange& change : changes)
    {
        if ((change.flags & kFormatClose) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        // The whole flag set is compared. A quad with a colour attribute still matches, because
        // its close is a copy with the same bits.
        if (open.empty() || (change.flags & ~kFormatClose) != open.back())
        {
            valid = false;
            break;
        }
        open.pop_back();
    }
    // Tags still open at the end also make the markup invalid.
    valid = valid && open.empty();
    // One mistake drops every change, including those that were nested well, so the caller gets
    // all of the markup or none.
    if (!valid)
        changes.clear();
    return valid;
}
} // namespace TextRenderingPrivate
