// Managed strings: UTF-16 text with a length, made from UTF-8 and converted back.
#include "Internal.h"

#include <cstring>
#include <unordered_map>

#include "Gc.h"

namespace rt
{
namespace detail
{
namespace
{
// Must agree with the 20 that ObjectGetSize uses for strings.
constexpr size_t kStringCharsOffset = 20;

size_t StringBytes(int32_t length)
{
    // Widened before the arithmetic so a large length cannot overflow. The extra unit is the
    // terminator.
    return kStringCharsOffset + 2 * (static_cast<size_t>(length) + 1);
}

// Decodes UTF-8 into UTF-16; ill-formed sequences become U+FFFD (one per maximal invalid
// subpart). With out == nullptr only the unit count is computed.
size_t DecodeUtf8(const unsigned char* s, size_t n, char16_t* out)
{
    size_t units = 0;
    auto emit = [&](char16_t u)
    {
        if (out)
            out[units] = u;
        ++units;
    };
    size_t i = 0;
    while (i < n)
    {
        const unsigned char b = s[i];
        if (b < 0x80)
        {
            emit(b);
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        // Limits for the second byte only. They are narrowed below for four lead bytes: E0 and F0
        // to refuse overlong forms, ED to refuse surrogates, and F4 to stay within U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF)
        {
            len = 2;
            cp = b & 0x1F;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            len = 3;
            cp = b & 0x0F;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            len = 4;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        else
        {
            emit(0xFFFD);
            ++i;
            continue;
        }
        int k = 1;
        for (; k < len; ++k)
        {
            if (i + k >= n)
                break;
            const unsigned char c = s[i + k];
            const unsigned char l = k == 1 ? lo : 0x80;
            const unsigned char h = k == 1 ? hi : 0xBF;
            if (c < l || c > h)
                break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (k < len)
        {
            emit(0xFFFD);
            // Skips only the bytes accepted so far; the byte that failed is decoded afresh, as it
            // may start a character. E2 82 41 gives U+FFFD and then "A".
            i += k;
            continue;
        }
        i += len;
        if (cp >= 0x10000)
        {
            // Splits into a surrogate pair: U+1F600 leaves F600, whose upper bits give D83D and
            // lower ten bits DE00.
            cp -= 0x10000;
            emit(static_cast<char16_t>(0xD800 + (cp >> 10)));
            emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            emit(static_cast<char16_t>(cp));
    }
    return units;
}

// Returns a zeroed string, terminator included. The permanent form is not reclaimed by the
// collector, and its memory arrives uncleared, hence the memset.
String* AllocString(int32_t length, bool permanent)
{
    if (length < 0)
        RaiseArgumentOutOfRangeException("length", "Length cannot be negative.");
    const size_t bytes = StringBytes(length);
    String* s;
    if (permanent)
    {
        s = static_cast<String*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes));
        if (!s)
            RaiseOutOfMemoryException();
        std::memset(s, 0, bytes);
        s->m_class = g_core.string;
    }
    else
        s = static_cast<String*>(AllocRaw(g_core.string, bytes, true));
    s->m_length = length;
    return s;
}

// The map is on the C++ heap, where the collector does not look for references, so its values must
// be permanent strings. Entries are not removed.
struct InternTable
{
    std::mutex lock;
    std::unordered_map<std::u16string, String*> map;
};
InternTable& Interned()
{
    return detail::ProcessLifetime<InternTable>();
}
} // namespace

void AppendUtf8(std::string& out, const char16_t* chars, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t cp = chars[i];
        // A high surrogate counts only with a low one right after it: D83D DE00 becomes U+1F600,
        // and the second unit is skipped. A surrogate on its own is written as U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            // U+00E9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}
} // namespace detail

using namespace detail;

// The units are in fact zero, since AllocRaw clears the block.
String* StringNewUninitialized(int32_t length)
{
    return AllocString(length, false);
}

String* StringNewUtf16(const char16_t* chars, int32_t length)
{
    String* s = AllocString(length, false);
    // With length 0 chars is not read, so it may be null.
    if (length > 0)
        std::memcpy(s->Chars(), chars, 2 * static_cast<size_t>(length));
    return s;
}

String* StringNewWithLength(const char* utf8, size_t byteCount)
{
    if (!utf8)
        byteCount = 0;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(utf8);
    // The first pass only counts units, so the string gets its exact size; the second pass writes
    // them. The bytes must not change in between.
    const size_t units = DecodeUtf8(u, byteCount, nullptr);
    // Keeps the count within the range of the cast to int32_t below.
    if (units > 0x3FFFFFFF)
        RaiseOutOfMemoryException();
    String* s = AllocString(static_cast<int32_t>(units), false);
    DecodeUtf8(u, byteCount, s->Chars());
    return s;
}

String* StringNew(const char* utf8)
{
    return StringNewWithLength(utf8, utf8 ? std::strlen(utf8) : 0);
}

// Returns the one permanent string with this text, so interned strings can be compared by pointer.
// On first use the text is copied; s itself is not put in the table.
String* StringIntern(String* s)
{
    if (!s)
        return nullptr;
    InternTable& t = Interned();
    // Built before the lock is taken to keep the locked part short.
    std::u16string key(s->Chars(), static_cast<size_t>(s->m_length));
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = t.map.find(key);
    if (it != t.map.end())
        return it->second;
    String* p = AllocString(s->m_length, true);
    if (s->m_length)
        std::memcpy(p->Chars(), s->Chars(), 2 * static_cast<size_t>(s->m_length));
    t.map.emplace(std::move(key), p);
    return p;
}

String* StringInternUtf8(const char* utf8)
{
    return StringIntern(StringNew(utf8));
}

String* StringEmpty()
{
    // Created at the first call, which therefore needs a started runtime and an attached thread.
    static String* empty = StringIntern(StringNewUninitialized(0));
    return empty;
}

int32_t StringLength(const String* s)
{
    return s ? s->m_length : 0;
}
const char16_t* StringChars(const String* s)
{
    return s ? s->Chars() : u"";
}

std::string StringToUtf8(const String* s)
{
    std::string out;
    if (s)
    {
        // Exact for ASCII text; other text makes the buffer grow.
        out.reserve(static_cast<size_t>(s->m_length));
        AppendUtf8(out, s->Chars(), static_cast<size_t>(s->m_length));
    }
    return out;
}

// Compares unit by unit, without regard to culture or normalization. Two nulls are equal, but null
// and an empty string are not.
bool StringEquals(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (!a || !b || a->m_length != b->m_length)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), 2 * static_cast<size_t>(a->m_length)) == 0;
}

int32_t StringHash(const String* s)
{
    if (!s)
        return 0;
    // Unsigned, so overflow wraps in a defined way. Each step computes h * 31 + c: "ab" gives 97 *
    // 31 + 98 = 3105.
    uint32_t h = 0;
    const char16_t* c = s->Chars();
    for (int32_t i = 0; i < s->m_length; ++i)
        h = (h << 5) - h + c[i];
    return static_cast<int32_t>(h);
}

} // namespace rt
