/*
 * Converts text between UTF-8 and UTF-16 and replaces a range of a control's text, counted in
 * UTF-16 units. Malformed input does not stop a conversion: an undecodable byte or a lone
 * surrogate becomes U+FFFD.
 */
#include "platform/appkit/TextRangeEditing.h"

#include <algorithm>

namespace ak
{

std::u16string TextToUtf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
        // continuation byte.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n != 0 && i + n <= s.size();
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; ok && k < n; ++k)
        {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Only one byte is skipped after an error, so a truncated E2 82 gives two U+FFFD.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            // Makes a surrogate pair: U+1F600 leaves 0xF600, which becomes D83D and DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        }
        else
            out += char16_t(cp);
        i += n;
    }
    return out;
}

std::string TextToUtf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        uint32_t cp = s[i];
        // A high surrogate takes the low one behind it along, and ++i skips that one.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x800)
            out += {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
        else if (cp < 0x10000)
            out += {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
        else
            out += {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                    char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    }
    return out;
}

bool ReplaceTextInRange(TextControl& control, size_t location, size_t length,
                        const std::string& replacementUtf8)
{
    std::u16string text = TextToUtf16(control.text);
    // The length is clamped against the clamped location: location 10, length 3 on 4 units becomes
    // an insertion at 4.
    location = std::min(location, text.size());
    length = std::min(length, text.size() - location);
    const std::u16string replacement = TextToUtf16(replacementUtf8);
    // Only a delegate that also implements TextRangeDelegate is asked, and it sees the clamped
    // range.
    if (auto* d = dynamic_cast<TextRangeDelegate*>(control.delegate))
        if (!d->ShouldChangeCharactersInRange(control, location, length, replacement))
            return false;
    text.replace(location, length, replacement);
    control.text = TextToUtf8(text);
    return true;
}

} // namespace ak
