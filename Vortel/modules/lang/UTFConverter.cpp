#include "Vortel/modules/lang/UTFConverter.h"

namespace lang
{

Converter::~Converter() = default;

UTFConverter::UTFConverter(Encoding encoding) noexcept
    : m_encoding(encoding == UTF16   ? UTF16LE
                 : encoding == UTF32 ? UTF32LE
                                     : encoding)
{
}

UTFConverter::~UTFConverter() = default;

namespace
{

uint32_t read16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? (uint32_t(p[0]) << 8) | p[1] : (uint32_t(p[1]) << 8) | p[0];
}

void write16(uint8_t* p, uint32_t unit, bool bigEndian)
{
    const uint8_t hi = uint8_t(unit >> 8), lo = uint8_t(unit);
    p[0] = bigEndian ? hi : lo;
    p[1] = bigEndian ? lo : hi;
}

} // namespace

bool UTFConverter::decode(const uint8_t* begin, const uint8_t* end, size_t& consumed,
                          uint32_t& codePoint) const
{
    consumed = 0;
    const size_t available = begin < end ? size_t(end - begin) : 0;
    switch (m_encoding)
    {
    case ASCII:
        if (available == 0)
            return false;
        codePoint = begin[0];
        consumed = 1;
        return true;
    case UTF8:
    {
        if (available == 0)
            return false;
        const uint8_t lead = begin[0];
        if (lead < 0x80)
        {
            codePoint = lead;
            consumed = 1;
            return true;
        }
        if ((lead & 0xC0) == 0x80)
        {
            consumed = 1;
            return false;
        }
        size_t n = 0;
        for (uint8_t bit = 0x40; bit && (lead & bit); bit >>= 1)
            ++n;
        if (n > 3 || available < n + 1)
        {
            consumed = 1;
            return false;
        }
        uint32_t cp = lead & (0x3Fu >> n);
        for (size_t i = 1; i <= n; ++i)
            cp = (cp << 6) | (begin[i] & 0x3Fu);
        codePoint = cp;
        consumed = n + 1;
        return true;
    }
    case UTF16BE:
    case UTF16LE:
    {
        const bool be = m_encoding == UTF16BE;
        if (available < 2)
            return false;
        const uint32_t first = read16(begin, be);
        if (first >= 0xD800 && first <= 0xDBFF)
        {
            if (available < 4)
            {
                consumed = 2;
                return false;
            }
            const uint32_t second = read16(begin + 2, be);
            codePoint = ((first - 0xD800) << 10) + (second - 0xDC00) + 0x10000;
            consumed = 4;
            return true;
        }
        codePoint = first;
        consumed = 2;
        return true;
    }
    case UTF32BE:
    case UTF32LE:
        if (available < 4)
            return false;
        if (m_encoding == UTF32BE)
            codePoint = (uint32_t(begin[0]) << 24) | (uint32_t(begin[1]) << 16) | (uint32_t(begin[2]) << 8) |
                        begin[3];
        else
            codePoint = (uint32_t(begin[3]) << 24) | (uint32_t(begin[2]) << 16) | (uint32_t(begin[1]) << 8) |
                        begin[0];
        consumed = 4;
        return true;
    default:
        return false;
    }
}

bool UTFConverter::encode(uint8_t* begin, uint8_t* end, size_t& written, uint32_t codePoint) const
{
    written = 0;
    const size_t room = begin < end ? size_t(end - begin) : 0;
    switch (m_encoding)
    {
    case ASCII:
        if (codePoint >= 0x80 || room < 1)
            return false;
        begin[0] = uint8_t(codePoint);
        written = 1;
        return true;
    case UTF8:
    {
        size_t n;
        if (codePoint < 0x80)
            n = 1;
        else if (codePoint < 0x800)
            n = 2;
        else if (codePoint < 0x10000)
            n = 3;
        else if (codePoint <= 0x1FFFFF)
            n = 4;
        else
            return false;
        if (room < n)
            return false;
        if (n == 1)
            begin[0] = uint8_t(codePoint);
        else
        {
            static const uint8_t kLeadMarks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
            for (size_t i = n - 1; i > 0; --i)
            {
                begin[i] = uint8_t(0x80 | (codePoint & 0x3F));
                codePoint >>= 6;
            }
            begin[0] = uint8_t(kLeadMarks[n] | codePoint);
        }
        written = n;
        return true;
    }
    case UTF16BE:
    case UTF16LE:
    {
        const bool be = m_encoding == UTF16BE;
        if (codePoint < 0x10000)
        {
            if (room < 2)
                return false;
            write16(begin, codePoint, be);
            written = 2;
            return true;
        }
        if (room < 4)
            return false;
        const uint32_t v = codePoint - 0x10000;
        write16(begin, 0xD800 + (v >> 10), be);
        write16(begin + 2, 0xDC00 + (v & 0x3FF), be);
        written = 4;
        return true;
    }
    case UTF32BE:
    case UTF32LE:
        if (room < 4)
            return false;
        for (int i = 0; i < 4; ++i)
        {
            const uint8_t byte = uint8_t(codePoint >> (8 * i));
            begin[m_encoding == UTF32BE ? 3 - i : i] = byte;
        }
        written = 4;
        return true;
    default:
        return false;
    }
}

} // namespace lang
