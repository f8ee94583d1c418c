/*
 * Checks Base64 conversion and the text encodings in both directions, including how malformed
 * input is replaced or rejected. Inputs are built as raw bytes with B or as managed strings with
 * S, and results are compared as bytes, as UTF-8 text or, through Chars, as UTF-16 units. Base64
 * raises on bad input, whereas the decoders substitute a replacement character and carry on.
 */
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Text.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using libtest::S;
using libtest::ThrownClass;
using libtest::U;
using rt::Encoding;

using libtest::B;
using libtest::Bytes;
// Copies the UTF-16 units unchanged, so the comparison sees exactly what the decoder produced,
// without another conversion in between.
std::u16string Chars(rt::String* s)
{
    return std::u16string(rt::StringView(s));
}

TEST(Base64, RoundTripsAndRejectsBadInput)
{
    // The inputs cover each remainder modulo 3, which decides the padding: one byte left over
    // gives two '=' signs, two give one, none gives none.
    const std::pair<std::string, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFF\xFE\x00\x01", 4), "//4AAQ=="},
    };
    for (const auto& [p, encoded] : vectors)
    {
        EXPECT_EQ(U(rt::Convert::ToBase64String(B(p))), encoded);
        EXPECT_EQ(Bytes(rt::Convert::FromBase64String(S(encoded))), p);
    }
    // Whitespace is skipped at both ends and also between groups, so text wrapped over lines
    // decodes.
    EXPECT_EQ(Bytes(rt::Convert::FromBase64String(S(" Zm9v\r\nYmFy "))), "foobar");
    EXPECT_EQ(U(rt::Convert::ToBase64String(B("xfoobarx"), 1, 6)), "Zm9vYmFy");
    // The entries cover lengths that are not a multiple of four, too much padding, padding before
    // data and a character outside the alphabet.
    const char* bad[] = {"Zm9", "Zm9v=", "Z===", "Zm=v", "Zm9*", "=Zm9", "Zg=", "A"};
    for (const char* b : bad)
        EXPECT_EQ(ThrownClass([&] { rt::Convert::FromBase64String(S(b)); }), "FormatException") << b;
    EXPECT_EQ(ThrownClass([] { rt::Convert::FromBase64String(nullptr); }), "ArgumentNullException");
}

TEST(Encoding, Utf8ReplacementTable)
{
    struct Case
    {
        std::string_view bytes;
        std::u16string expected;
    };
    // The number of replacements matters as well as their presence. E2 82 is a valid start cut
    // short and gives one, while in ED A0 80 the second byte can't follow ED, so each of the three
    // bytes is replaced separately. The "a\xFF" literal is split because a following b would be
    // read as part of the hex escape.
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"}, // truncated
        {"\xE2\x82"
         "x",
         u"\uFFFDx"},                                      // a maximal prefix becomes one replacement
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xEF\xBB\xBFx", u"\uFEFFx"},                     // GetString keeps a byte-order mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(Chars(Encoding::get_UTF8()->GetString(B(c.bytes))), c.expected) << c.bytes;
    // A lone surrogate encodes as the replacement character.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(Bytes(Encoding::get_UTF8()->GetBytes(rt::StringNewUtf16(lone, 3))), "a\xEF\xBF\xBD"
                                                                                  "b");
    rt::String* text = rt::StringNew("gr\xC3\xBC\xC3\x9F \xF0\x9F\x98\x80");
    EXPECT_TRUE(
        rt::StringEquals(Encoding::get_UTF8()->GetString(Encoding::get_UTF8()->GetBytes(text)), text));
    // Two ASCII letters, two 2-byte letters, a space and one 4-byte character: 2 + 4 + 1 + 4 = 11.
    EXPECT_EQ(Encoding::get_UTF8()->GetByteCount(text), 11);
}

TEST(Encoding, AsciiUtf16ByNameAndPreamble)
{
    Encoding* ascii = Encoding::GetEncoding(20127);
    EXPECT_EQ(ascii, Encoding::get_ASCII());
    // The last character takes two UTF-16 units but becomes a single '?', so a surrogate pair is
    // replaced as one character.
    EXPECT_EQ(Bytes(ascii->GetBytes(S("a\xC3\xA9\xF0\x9F\x98\x80z"))), "a??z");
    EXPECT_EQ(U(ascii->GetString(B("a\x80\xFFz"))), "a??z");
    EXPECT_EQ(Encoding::GetEncoding(65001), Encoding::get_UTF8());
    const char* names[] = {"utf-8", "UTF-8", "utf8", "us-ascii", "ASCII", "utf-16", "iso-8859-1"};
    const int32_t pages[] = {65001, 65001, 65001, 20127, 20127, 1200, 28591};
    // Names and pages are parallel arrays, so a new name needs a page at the same index and a
    // larger loop bound.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Encoding::GetEncodingByName(S(names[i]))->get_CodePage(), pages[i]) << names[i];
    EXPECT_EQ(ThrownClass([] { Encoding::GetEncodingByName(S("klingon")); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([] { Encoding::GetEncoding(99); }), "NotSupportedException");
    EXPECT_EQ(U(Encoding::get_UTF8()->get_WebName()), "utf-8");
    EXPECT_EQ(Bytes(Encoding::get_UTF8()->GetPreamble()), "\xEF\xBB\xBF");
    EXPECT_EQ(Encoding::get_UTF8NoBom()->GetPreamble()->Length(), 0);
    // The low byte comes first: U+20AC becomes AC 20. The expected string gives its length because
    // it contains a zero byte.
    EXPECT_EQ(Bytes(Encoding::get_Unicode()->GetBytes(S("A\xE2\x82\xAC"))), std::string("A\0\xAC\x20", 4));
    EXPECT_EQ(U(Encoding::get_Unicode()->GetString(B(std::string("A\0\xAC\x20", 4)))), "A\xE2\x82\xAC");
    // Byte-order mark detection as the file readers use it.
    const std::string withBom = "\xEF\xBB\xBFhi", le = std::string("\xFF\xFEh\0i\0", 6), plain = "hi";
    // The inputs carry a UTF-8 mark, a UTF-16 mark and no mark. Each must decode to "hi" with the
    // mark removed, unlike GetString, which keeps it.
    for (const std::string* b : {&withBom, &le, &plain})
        EXPECT_EQ(U(rt::DecodeWithBomDetection(reinterpret_cast<const uint8_t*>(b->data()), b->size())),
                  "hi");
    EXPECT_EQ(U(Encoding::get_UTF8()->GetStringRange(B("xhey"), 1, 3)), "hey");
    EXPECT_EQ(ThrownClass([] { Encoding::get_UTF8()->GetStringRange(B("x"), 1, 1); }),
              "ArgumentOutOfRangeException");
}

} // namespace
