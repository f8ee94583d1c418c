/*
 * Converts between the runtime's UTF-16 text and bytes in UTF-8, UTF-16 of either byte order,
 * ASCII and Latin-1, and between bytes and Base64 text. One Encoding type serves all five: its
 * code page number picks the branch in EncodeToBytes and DecodeBytes, and its flag only decides
 * whether GetPreamble yields a byte order mark. The public byte and string methods check their
 * arguments, then go through those two functions. Instances are created once on first request and
 * then shared, so lookups by number or name return the same objects as the getters. Malformed text
 * is replaced, whereas malformed Base64 raises an error.
 */
#include "platform/runtime/lib/Encoding.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

#include <cstring>
#include <limits>
#include <string>

namespace rt
{

namespace
{
// These values are what GetEncoding accepts from callers as well as what the switches on
// m_codePage test, so they cannot be renumbered freely.
constexpr int32_t kUtf8 = 65001, kAscii = 20127, kUtf16Le = 1200, kUtf16Be = 1201, kLatin1 = 28591;

// Allocates a new object on each call; callers keep the result in a function-local static so that
// each encoding exists once.
Encoding* MakeEncoding(int32_t codePage, bool bom)
{
    Encoding* e = New<Encoding>();
    e->m_codePage = codePage;
    e->m_emitBom = bom;
    return e;
}

// Appends to out, keeping what it already holds. Unpaired surrogates are written as U+FFFD, so the
// result is always well-formed UTF-8.
void EncodeUtf8(std::u16string_view s, std::string& out)
{
    // At most three bytes per UTF-16 unit (a surrogate pair: four bytes for two units).
    const size_t from = out.size();
    out.resize(from + 3 * s.size());
    // Taken only after the resize, which may move the buffer. From here bytes are written through
    // the raw pointer with no capacity checks, relying on the worst-case size reserved above.
    char* o = out.data() + from;
    for (size_t i = 0; i < s.size(); ++i)
    {
        uint32_t c = s[i];
        if (c < 0x80) // the common case: one byte
        {
            *o++ = static_cast<char>(c);
            continue;
        }
        // Joins a valid pair and consumes its second unit through ++i. For example D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate at the end of the text fails
        // the bounds test and falls to the replacement branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The range of c picks the shortest form. U+20AC takes the three-byte branch: 0xE0 | 2,
        // 0x80 | 0x02, 0x80 | 0x2C, which is E2 82 AC.
        if (c < 0x800)
        {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // Cuts off the unused part of the worst-case reservation.
    out.resize(static_cast<size_t>(o - out.data()));
}

// Each maximal ill-formed subsequence becomes one U+FFFD.
void DecodeUtf8(const uint8_t* p, size_t n, std::u16string& out)
{
    size_t i = 0;
    while (i < n)
    {
        const uint8_t b = p[i];
        if (b < 0x80)
        {
            out.push_back(b);
            ++i;
            continue;
        }
        int need;
        uint32_t c;
        // Limits for the next continuation byte. Some lead bytes narrow them for the first
        // continuation only: E0 and F0 to exclude overlong forms, ED to exclude surrogates (D800
        // to DFFF), F4 to exclude values above 10FFFF.
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
        {
            need = 1;
            c = b & 0x1F;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            need = 2;
            c = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        }
        else
        {
            // Lands here for a stray continuation byte, for C0 and C1, which could only start
            // overlong forms, and for F5 to FF. Each such byte is replaced on its own.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j)
        {
            if (j >= n || p[j] < lo || p[j] > hi)
            {
                ok = false;
                break;
            }
            c = (c << 6) | (p[j] & 0x3F);
            // After the first continuation byte the full 80 to BF range applies again.
            lo = 0x80;
            hi = 0xBF;
        }
        if (!ok)
        {
            out.push_back(0xFFFD);
            // Resumes at the byte that did not fit, not after it, because it may start a valid
            // character: E2 82 41 gives U+FFFD and then 'A'. Since j is at least i + 1, the loop
            // always advances.
            i = j;
            continue;
        }
        if (c >= 0x10000)
        {
            // Splits the value into a surrogate pair: 0x1F600 becomes 0xF600, whose upper bits
            // give D83D and lower ten bits DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
        i = j;
    }
}
} // namespace

Array<uint8_t>* ByteArray(const void* data, size_t size)
{
    auto* a = NewArray<uint8_t>(static_cast<int32_t>(size));
    // An empty source may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size)
        std::memcpy(a->Data(), data, size);
    return a;
}

Encoding* Encoding::get_UTF8()
{
    static Encoding* s_e = MakeEncoding(kUtf8, true);
    return s_e;
}
// A separate object from get_UTF8 with the same code page. The two convert identically and differ
// only in GetPreamble.
Encoding* Encoding::get_UTF8NoBom()
{
    static Encoding* s_e = MakeEncoding(kUtf8, false);
    return s_e;
}
Encoding* Encoding::get_ASCII()
{
    static Encoding* s_e = MakeEncoding(kAscii, false);
    return s_e;
}
Encoding* Encoding::get_Unicode()
{
    static Encoding* s_e = MakeEncoding(kUtf16Le, true);
    return s_e;
}
Encoding* Encoding::get_BigEndianUnicode()
{
    static Encoding* s_e = MakeEncoding(kUtf16Be, true);
    return s_e;
}
Encoding* Encoding::get_Default()
{
    return get_UTF8NoBom();
}

// Code page 65001 yields the UTF-8 object that has a preamble, not the one get_Default returns.
Encoding* Encoding::GetEncoding(int32_t codePage)
{
    switch (codePage)
    {
    case kUtf8:
        return get_UTF8();
    case kAscii:
        return get_ASCII();
    case kUtf16Le:
        return get_Unicode();
    case kUtf16Be:
        return get_BigEndianUnicode();
    case kLatin1:
    {
        // Latin-1 has no getter of its own, so its shared instance lives here.
        static Encoding* s_e = MakeEncoding(kLatin1, false);
        return s_e;
    }
    default:
        // Separates numbers that cannot be code pages from ones that are merely unsupported: 70000
        // raises the range error, 1252 the not-supported error.
        if (codePage < 0 || codePage > 65535)
            RaiseArgumentOutOfRangeException("codepage", "Valid values are between 0 and 65535, inclusive.");
        RaiseNotSupportedException("No data is available for encoding %d.", codePage);
    }
}

Encoding* Encoding::GetEncodingByName(String* name)
{
    if (!name)
        RaiseArgumentNullException("name");
    // The comparison below is exact, so aliases in the table must be lower case. Surrounding
    // spaces are not trimmed, and the error message shows the lowered name.
    std::string n = StringToUtf8(StringToLowerInvariant(name));
    struct Alias
    {
        const char* name;
        int32_t codePage;
    };
    static const Alias kAliases[] = {
        {"utf-8", kUtf8},          {"utf8", kUtf8},         {"us-ascii", kAscii},  {"ascii", kAscii},
        {"utf-16", kUtf16Le},      {"utf-16le", kUtf16Le},  {"unicode", kUtf16Le}, {"utf-16be", kUtf16Be},
        {"unicodefffe", kUtf16Be}, {"iso-8859-1", kLatin1}, {"latin1", kLatin1},   {"l1", kLatin1},
        {"iso_8859-1", kLatin1},   {"ibm367", kAscii},      {"us", kAscii},        {"ansi_x3.4-1968", kAscii},
    };
    for (const Alias& a : kAliases)
        if (n == a.name)
            return GetEncoding(a.codePage);
    RaiseArgumentException("name", "'%s' is not a supported encoding name.", n.c_str());
}

String* Encoding::get_WebName()
{
    switch (m_codePage)
    {
    case kUtf8:
        return RT_STR("utf-8");
    case kAscii:
        return RT_STR("us-ascii");
    case kUtf16Le:
        return RT_STR("utf-16");
    case kUtf16Be:
        return RT_STR("utf-16BE");
    // Latin-1 is the code page left over here. One added without its own case would also report
    // this name.
    default:
        return RT_STR("iso-8859-1");
    }
}

// The std::string is used purely as a byte buffer and may contain zero bytes. No byte order mark
// is ever added; callers that want one take it from GetPreamble.
std::string Encoding::EncodeToBytes(std::u16string_view text)
{
    std::string out;
    switch (m_codePage)
    {
    case kUtf8:
        EncodeUtf8(text, out);
        break;
    case kUtf16Le:
    case kUtf16Be:
        // Units are copied without checking surrogates, so unpaired ones survive a round trip.
        // U+20AC becomes AC 20 in little-endian order and 20 AC in big-endian.
        for (char16_t c : text)
        {
            const char a = static_cast<char>(c & 0xFF), b = static_cast<char>(c >> 8);
            out.push_back(m_codePage == kUtf16Le ? a : b);
            out.push_back(m_codePage == kUtf16Le ? b : a);
        }
        break;
    case kLatin1:
        // Works unit by unit, so a surrogate pair becomes two '?' here, unlike in the ASCII
        // branch.
        for (char16_t c : text)
            out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        break;
    default: // ASCII: a surrogate pair is one character, replaced by one '?'
        for (size_t i = 0; i < text.size(); ++i)
        {
            const char16_t c = text[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF)
                ++i;
            out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        break;
    }
    return out;
}

// Does not look for a byte order mark: a leading EF BB BF under UTF-8 decodes to U+FEFF and stays
// in the text. DecodeWithBomDetection is the entry point that strips it.
String* Encoding::DecodeBytes(const uint8_t* data, size_t size)
{
    std::u16string out;
    switch (m_codePage)
    {
    case kUtf8:
        DecodeUtf8(data, size, out);
        break;
    case kUtf16Le:
    case kUtf16Be:
        // Testing i + 1 < size instead of i < size - 1 keeps an empty input from wrapping the
        // unsigned size. An odd last byte is left for the check below.
        for (size_t i = 0; i + 1 < size; i += 2)
            out.push_back(m_codePage == kUtf16Le ? static_cast<char16_t>(data[i] | (data[i + 1] << 8))
                                                 : static_cast<char16_t>((data[i] << 8) | data[i + 1]));
        if (size % 2)
            out.push_back(0xFFFD);
        break;
    case kLatin1:
        for (size_t i = 0; i < size; ++i)
            out.push_back(data[i]);
        break;
    default:
        for (size_t i = 0; i < size; ++i)
            out.push_back(data[i] < 0x80 ? data[i] : u'?');
        break;
    }
    return StringFromUtf16(out);
}

Array<uint8_t>* Encoding::GetBytes(String* s)
{
    if (!s)
        RaiseArgumentNullException("s");
    const std::string b = EncodeToBytes(StringView(s));
    return ByteArray(b.data(), b.size());
}
Array<uint8_t>* Encoding::GetBytesFromChars(Array<char16_t>* chars)
{
    if (!chars)
        RaiseArgumentNullException("chars");
    const std::string b =
        EncodeToBytes(std::u16string_view(chars->Data(), static_cast<size_t>(chars->Length())));
    return ByteArray(b.data(), b.size());
}
// Performs the whole conversion and discards the bytes, so it costs about as much as GetBytes. In
// return the count always matches, replacements included; the preamble is not counted.
int32_t Encoding::GetByteCount(String* s)
{
    if (!s)
        RaiseArgumentNullException("s");
    return static_cast<int32_t>(EncodeToBytes(StringView(s)).size());
}
String* Encoding::GetString(Array<uint8_t>* bytes)
{
    if (!bytes)
        RaiseArgumentNullException("bytes");
    return DecodeBytes(bytes->Data(), static_cast<size_t>(bytes->Length()));
}
String* Encoding::GetStringRange(Array<uint8_t>* bytes, int32_t index, int32_t count)
{
    if (!bytes)
        RaiseArgumentNullException("bytes");
    // Subtracting count avoids the overflow that index + count could cause. With 10 bytes, index 8
    // and count 3 fail because 8 > 7, while index 10 with count 0 passes and gives an empty range.
    if (index < 0 || count < 0 || index > bytes->Length() - count)
        RaiseArgumentOutOfRangeException("index",
                                         "Index and count must refer to a location within the buffer.");
    return DecodeBytes(bytes->Data() + index, static_cast<size_t>(count));
}
// Returns an empty array, not null, when there is no mark to write. The explicit lengths keep the
// literals' terminating zero out of the result.
Array<uint8_t>* Encoding::GetPreamble()
{
    if (!m_emitBom)
        return NewArray<uint8_t>(0);
    switch (m_codePage)
    {
    case kUtf8:
        return ByteArray("\xEF\xBB\xBF", 3);
    case kUtf16Le:
        return ByteArray("\xFF\xFE", 2);
    case kUtf16Be:
        return ByteArray("\xFE\xFF", 2);
    default:
        return NewArray<uint8_t>(0);
    }
}

Class* Encoding::RtInstantiate()
{
    // Built once, on the first call. Overloads have distinct C++ names but are registered under a
    // shared one, which is why some entries spell out the name, such as GetBytesFromChars as
    // "GetBytes".
    static Class* const s_class = ClassBuilder<Encoding>(GetCorlib(), "System.Text", "Encoding",
                                                         TypeAttr::Public | TypeAttr::Serializable)
                                      .field("codePage", &Encoding::m_codePage, FieldAttr::Private)
                                      .field("emitIdentifier", &Encoding::m_emitBom, FieldAttr::Private)
                                      .TORVO_RT_METHOD(Encoding, get_UTF8)
                                      .TORVO_RT_METHOD(Encoding, get_ASCII)
                                      .TORVO_RT_METHOD(Encoding, get_Unicode)
                                      .TORVO_RT_METHOD(Encoding, get_Default)
                                      .TORVO_RT_METHOD(Encoding, GetEncoding)
                                      .method<&Encoding::GetEncodingByName>("GetEncoding")
                                      .TORVO_RT_METHOD(Encoding, get_CodePage)
                                      .TORVO_RT_METHOD(Encoding, get_WebName)
                                      .TORVO_RT_METHOD(Encoding, GetBytes)
                                      .method<&Encoding::GetBytesFromChars>("GetBytes")
                                      .TORVO_RT_METHOD(Encoding, GetByteCount)
                                      .TORVO_RT_METHOD(Encoding, GetString)
                                      .method<&Encoding::GetStringRange>("GetString")
                                      .TORVO_RT_METHOD(Encoding, GetPreamble)
                                      .Commit();
    return s_class;
}

// A mark found in the data overrides the fallback and is removed from the text. A null fallback
// means UTF-8. The size tests come first so that short input is never read past its end.
String* DecodeWithBomDetection(const uint8_t* data, size_t size, Encoding* fallback)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return Encoding::get_UTF8()->DecodeBytes(data + 3, size - 3);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return Encoding::get_Unicode()->DecodeBytes(data + 2, size - 2);
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return Encoding::get_BigEndianUnicode()->DecodeBytes(data + 2, size - 2);
    return (fallback ? fallback : Encoding::get_UTF8())->DecodeBytes(data, size);
}

// --- Base64 -------------------------------------------------------------------------------

namespace Convert
{
// Used in both directions: encoding indexes it by value, and decoding takes a character's position
// as its value. The order is therefore part of the format.
static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

String* ToBase64String(Array<uint8_t>* bytes)
{
    if (!bytes)
        RaiseArgumentNullException("inArray");
    return ToBase64String(bytes, 0, bytes->Length());
}

String* ToBase64String(Array<uint8_t>* bytes, int32_t offset, int32_t length)
{
    if (!bytes)
        RaiseArgumentNullException("inArray");
    if (offset < 0 || length < 0 || offset > bytes->Length() - length)
        RaiseArgumentOutOfRangeException("offset", "Index was out of range.");
    // The text is written straight into the new string (every Base64 character is one UTF-16 unit).
    const int64_t size = (static_cast<int64_t>(length) + 2) / 3 * 4;
    if (size > std::numeric_limits<int32_t>::max())
        RaiseOutOfMemoryException();
    if (size == 0)
        return StringNew("");
    const uint8_t* p = bytes->Data() + offset;
    // The contents start out undefined, so the loop and the tail below must together write exactly
    // size characters.
    String* text = StringNewUninitialized(static_cast<int32_t>(size));
    char16_t* out = text->Chars();
    int32_t i = 0;
    for (; i + 2 < length; i += 3)
    {
        const uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        *out++ = static_cast<char16_t>(kAlphabet[v >> 18]);
        *out++ = static_cast<char16_t>(kAlphabet[(v >> 12) & 63]);
        *out++ = static_cast<char16_t>(kAlphabet[(v >> 6) & 63]);
        *out++ = static_cast<char16_t>(kAlphabet[v & 63]);
    }
    // One or two bytes remain; missing ones count as zero and are marked by '='. For 4D 61, v is
    // 0x4D6100, giving indexes 19, 22 and 4, hence "TWE=".
    if (i < length)
    {
        const uint32_t v = (p[i] << 16) | (i + 1 < length ? p[i + 1] << 8 : 0);
        *out++ = static_cast<char16_t>(kAlphabet[v >> 18]);
        *out++ = static_cast<char16_t>(kAlphabet[(v >> 12) & 63]);
        *out++ = static_cast<char16_t>(i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=');
        *out++ = u'=';
    }
    return text;
}

Array<uint8_t>* FromBase64String(String* s)
{
    if (!s)
        RaiseArgumentNullException("s");
    // Control must not come back from this call, since the code after each use assumes that the
    // check held.
    auto bad = []
    {
        RaiseFormatException(
            "The input is not a valid Base-64 string as it contains a non-base 64 character, "
            "more than two padding characters, or an illegal character among the padding "
            "characters.");
    };
    std::string sym;
    int padding = 0;
    for (char16_t c : StringView(s))
    {
        // Whitespace is dropped wherever it occurs, even between padding characters, and does not
        // count towards the length check.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        if (c == u'=')
        {
            ++padding;
            continue;
        }
        // Padding may only end the input, so two padded pieces joined together, such as
        // "QQ==QQ==", are rejected.
        if (padding > 0) // data after padding
            bad();
        // Must run on the 16-bit unit before it is narrowed: U+0141 cut to eight bits would pass
        // for 'A'. It also guarantees that the strchr lookup below finds every symbol.
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
              c == u'/'))
            bad();
        sym.push_back(static_cast<char>(c));
    }
    // Padding is mandatory: "TWE=" has 3 + 1 characters and passes, while "TWE" fails. Empty or
    // all-whitespace input passes and gives an empty array.
    if (padding > 2 || (sym.size() + static_cast<size_t>(padding)) % 4 != 0 || (sym.size() % 4 == 1))
        bad();
    if (padding > 0 && sym.size() % 4 + static_cast<size_t>(padding) != 4)
        bad();
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : sym)
    {
        const uint32_t v = static_cast<uint32_t>(std::strchr(kAlphabet, c) - kAlphabet);
        // Old bits shift out of the top of acc harmlessly, as only the lowest bits are still
        // needed.
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            // Emits a byte once eight bits are ready. For "QQ==", 16 and 16 make twelve bits: the
            // upper eight are 0x41 and the last four are dropped without being checked.
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return ByteArray(out.data(), out.size());
}
} // namespace Convert

} // namespace rt
