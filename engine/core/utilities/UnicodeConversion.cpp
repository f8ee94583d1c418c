/*
 * Converts text between UTF-8 and UTF-16 in caller-provided buffers, writing no terminator and
 * reporting the length through an optional count. Towards UTF-16, the lead byte gives the sequence
 * length, the sequence is checked, and its bytes are summed and corrected by a table offset.
 * Towards UTF-8, surrogate pairs are joined first and the code point's size picks the byte layout.
 * The two directions are not inverses: a surrogate pair becomes four bytes, which convert back to
 * the single unit U+FFFD.
 */
#include "engine/core/utilities/UnicodeConversion.h"

namespace
{
// Trailing bytes that follow a lead byte.
int TrailingBytes(uint8_t lead)
{
    // Continuation bytes 0x80 to 0xBF also land here; as a sequence of one they are then refused
    // by IsLegalSequence.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Indexed by trailing byte count: what the marker bits of lead and continuation bytes add to the
// shifted sum. For C3 A9 the sum is (0xC3 << 6) + 0xA9 = 0x3169, and minus 0x3080 that is U+00E9.
const uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

// Checks from the last byte back to the lead, each case falling through to the next shorter one.
// The caller must make sure that length bytes are readable.
bool IsLegalSequence(const uint8_t* s, int length)
{
    if (length > 4)
        return false;
    uint8_t a;
    const uint8_t* p = s + length;
    switch (length)
    {
    case 4:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 3:
        if ((a = *--p) < 0x80 || a > 0xBF)
            return false;
        [[fallthrough]];
    case 2:
        if ((a = *--p) > 0xBF)
            return false;
        switch (*s)
        {
        // E0 followed by less than A0 would be an overlong form, a value that fits in two bytes.
        case 0xE0:
            if (a < 0xA0)
                return false;
            break;
        case 0xED:
            if (a > 0x9F)
                return false;
            break;
        case 0xF0:
            if (a < 0x90)
                return false;
            break;
        case 0xF4:
            if (a > 0x8F)
                return false;
            break;
        default:
            if (a < 0x80)
                return false;
        }
        [[fallthrough]];
    case 1:
        // Reached by the longer lengths too, so the leads C0 and C1, which could only start
        // overlong forms, are refused here.
        if (*s >= 0x80 && *s < 0xC2)
            return false;
        break;
    default:
        return false;
    }
    return *s <= 0xF4;
}
} // namespace

bool ConvertUTF8toUTF16(const char* source, size_t length, uint16_t* output, size_t* unitsWritten)
{
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
    size_t position = 0;
    size_t written = 0;
    while (position < length)
    {
        const int trailing = TrailingBytes(s[position]);
        // Must come before the legality check, which would otherwise read past the end of the
        // source.
        if (position + (size_t)trailing >= length)
            break;
        if (!IsLegalSequence(s + position, trailing + 1))
        {
            // Units converted before the bad sequence remain in output, but the count disowns
            // them.
            if (unitsWritten != nullptr)
                *unitsWritten = 0;
            return false;
        }
        uint32_t codePoint = 0;
        for (int i = 0; i <= trailing; ++i)
        {
            codePoint += s[position + (size_t)i];
            if (i != trailing)
                codePoint <<= 6;
        }
        codePoint -= kOffsets[trailing];
        position += (size_t)trailing + 1;
        // One unit is written per character, never a pair: F0 9F 98 80 decodes to 0x1F600 and is
        // stored as 0xFFFD.
        if (codePoint <= 0xFFFF && !(codePoint >= 0xD800 && codePoint <= 0xDFFF))
            output[written++] = (uint16_t)codePoint;
        else
            output[written++] = 0xFFFD;
    }
    if (unitsWritten != nullptr)
        *unitsWritten = written;
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* source, size_t count, char* output, size_t* bytesWritten)
{
    const size_t capacity = count * 4;
    size_t written = 0;
    size_t i = 0;
    while (i < count)
    {
        uint32_t codePoint = source[i++];
        // The index test keeps a high surrogate in last place from reading beyond the source. An
        // unpaired surrogate skips this step and is encoded as three bytes.
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i < count && source[i] >= 0xDC00 &&
            source[i] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            codePoint = 0x10000u + ((codePoint - 0xD800u) << 10) + (source[i] - 0xDC00u);
            ++i;
        }
        size_t bytes = 4;
        if (codePoint < 0x80)
            bytes = 1;
        else if (codePoint < 0x800)
            bytes = 2;
        else if (codePoint < 0x10000)
            bytes = 3;
        if (written + bytes > capacity)
            break;
        char* out = output + written;
        switch (bytes)
        {
        case 1:
            out[0] = (char)codePoint;
            break;
        case 2:
            out[0] = (char)(0xC0 | (codePoint >> 6));
            out[1] = (char)(0x80 | (codePoint & 0x3F));
            break;
        case 3:
            out[0] = (char)(0xE0 | (codePoint >> 12));
            out[1] = (char)(0x80 | ((codePoint >> 6) & 0x3F));
            out[2] = (char)(0x80 | (codePoint & 0x3F));
            break;
        default:
            out[0] = (char)(0xF0 | (codePoint >> 18));
            out[1] = (char)(0x80 | ((codePoint >> 12) & 0x3F));
            out[2] = (char)(0x80 | ((codePoint >> 6) & 0x3F));
            out[3] = (char)(0x80 | (codePoint & 0x3F));
            break;
        }
        written += bytes;
    }
    if (bytesWritten != nullptr)
        *bytesWritten = written;
    return true;
}
