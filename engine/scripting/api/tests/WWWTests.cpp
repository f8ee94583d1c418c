// The script side of web requests against recording download bodies: header flattening and parsing,
// the charset choice of the text, the not-done errors, escaping and the encoders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/WWW.h"
#include "engine/scripting/api/platform/WWWEncoder.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;

struct Download
{
    bool done = true;
    std::string headers;
    std::vector<uint8_t> bytes;
    // What the constructor passed on, as alternating names and values.
    std::vector<std::string> sentHeaders;
};
// The single download behind each WWW made here. Objects point to it rather than own it, so a
// later Fetch changes what an earlier object reports.
Download g_download;

// Maps null to a visible marker, so a null string cannot pass for an empty one.
std::string Utf8(rt::String* s)
{
    return s == nullptr ? "<null>" : rt::StringToUtf8(s);
}

void RegisterDownloadBodies()
{
    icall::Register<Id::WWW_InitWWW>(
        [](WWW* self, rt::String*, rt::Array<uint8_t>*, rt::Array<rt::String*>* headers)
        {
            // Cleared first because a test may build a WWW without Fetch, and older entries would
            // remain.
            g_download.sentHeaders.clear();
            for (int32_t i = 0; headers != nullptr && i < headers->Length(); ++i)
                g_download.sentHeaders.push_back(Utf8((*headers)[i]));
            // A non-null pointer marks the request as alive; destroying it sets the pointer back
            // to null.
            self->m_Ptr = &g_download;
        });
    icall::Register<Id::WWW_DestroyWWW>([](WWW* self, bool) { self->m_Ptr = nullptr; });
    icall::Register<Id::WWW_get_isDone>(
        [](WWW* self)
        {
            // This is where the error after Dispose comes from: the pointer is tested before the
            // done flag.
            if (self->m_Ptr == nullptr)
                rt::RaiseNullReferenceException();
            return g_download.done;
        });
    icall::Register<Id::WWW_get_responseHeadersString>(
        [](WWW*) { return rt::StringNewWithLength(g_download.headers.data(), g_download.headers.size()); });
    icall::Register<Id::WWW_get_bytes>(
        [](WWW*) { return rt::ByteArray(g_download.bytes.data(), g_download.bytes.size()); });
}

// The bodies must be registered before the object is built, since its constructor calls the first
// of them. Assigning a fresh Download also sets `done` back to true, so a test that wants an
// unfinished request changes it afterwards. Nothing goes over the network.
WWW* Fetch(const std::string& headers, std::vector<uint8_t> bytes)
{
    RegisterDownloadBodies();
    g_download = Download{};
    g_download.headers = headers;
    g_download.bytes = std::move(bytes);
    return rt::NewObject<WWW>(rt::StringNew("http://localhost/x"));
}

TEST(ScriptWWW, HeaderNamesComeBackUpperCasedAndRepeatedNamesJoined)
{
    WWW* www =
        Fetch("Status: HTTP/1.1 200 OK\r\ncontent-type: text/plain\nX-Thing: a\r\nx-thing: b\rbroken line\r\n"
              "Empty: \r\n",
              {});
    // CR LF, a lone LF and a lone CR all end a line. The line without a colon is dropped and the
    // two X-Thing lines share one entry, which leaves four. A header with no value is kept as an
    // empty string.
    StringDictionary* h = www->get_responseHeaders();
    EXPECT_EQ(h->get_Count(), 4);
    EXPECT_EQ(Utf8(h->get_Item(rt::StringNew("STATUS"))), "HTTP/1.1 200 OK");
    EXPECT_EQ(Utf8(h->get_Item(rt::StringNew("Content-Type"))), "text/plain");
    EXPECT_EQ(Utf8(h->get_Item(rt::StringNew("X-THING"))), "a, b");
    EXPECT_EQ(Utf8(h->get_Item(rt::StringNew("empty"))), "");
    // Lookups ignore case, so only the keys themselves show that names are stored in upper case,
    // in order of first appearance.
    std::vector<std::string> keys;
    for (auto entry : *h)
        keys.push_back(Utf8(entry.Key));
    EXPECT_THAT(keys, testing::ElementsAre("STATUS", "CONTENT-TYPE", "X-THING", "EMPTY"));
    // A status line first is kept whole.
    StringDictionary* s = WWW::ParseHeaders(rt::StringNew("HTTP/1.0 404 Not Found\r\nA: 1"));
    EXPECT_EQ(Utf8(s->get_Item(rt::StringNew("STATUS"))), "HTTP/1.0 404 Not Found");
    EXPECT_THAT(apitest::Raised([] { WWW::ParseHeaders(nullptr); }),
                testing::StartsWith("ArgumentException"));
}

TEST(ScriptWWW, TextDecodesInTheResponseCharset)
{
    // "café" in ISO-8859-1 is 63 61 66 E9.
    struct Case
    {
        const char* headers;
        std::vector<uint8_t> bytes;
        const char* text;
        size_t logs;
    };
    // Quotes, letter case and spaces around the equals sign do not matter, and a semicolon ends
    // the name. Without a charset the bytes are read as UTF-8, where the invalid FF becomes U+FFFD
    // (EF BF BD) and a leading byte order mark is removed. An unknown charset also falls back to
    // UTF-8 and logs once.
    const Case cases[] = {
        {"Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n", {0x63, 0x61, 0x66, 0xE9}, "caf\xC3\xA9", 0},
        {"Content-Type: text/plain; CHARSET = 'iso-8859-1' \r\n", {0x63, 0x61, 0x66, 0xE9}, "caf\xC3\xA9", 0},
        {"Content-Type: text/plain; charset=iso-8859-1; format=flowed\r\n", {0xE9}, "\xC3\xA9", 0},
        {"Content-Type: text/plain\r\n", {0x63, 0xC3, 0xA9}, "c\xC3\xA9", 0},
        {"", {0x63, 0xFF}, "c\xEF\xBF\xBD", 0},
        {"", {0xEF, 0xBB, 0xBF, 0x63}, "c", 0},
        {"Content-Type: text/plain; charset=x-no-such-set\r\n", {0x63, 0xC3, 0xA9}, "c\xC3\xA9", 1},
    };
    for (const Case& c : cases)
    {
        // The log is counted per row, so each row begins from a reset state.
        apitest::ResetState();
        WWW* www = Fetch(c.headers, c.bytes);
        EXPECT_EQ(Utf8(www->get_text()), c.text) << c.headers;
        EXPECT_EQ(apitest::State().log.size(), c.logs) << c.headers;
        if (c.logs != 0)
        {
            EXPECT_THAT(apitest::State().log[0].message, testing::HasSubstr("'x-no-such-set'"));
        }
    }
}

TEST(ScriptWWW, NotDoneAndDisposedRaiseTheirOwnErrors)
{
    WWW* www = Fetch("", {});
    // Set after Fetch, which resets it. The two messages must differ, so that each names its own
    // failed access.
    g_download.done = false;
    const std::string text = apitest::Raised([&] { www->get_text(); });
    const std::string headers = apitest::Raised([&] { www->get_responseHeaders(); });
    EXPECT_THAT(text, testing::StartsWith("TorvoException"));
    EXPECT_THAT(headers, testing::StartsWith("TorvoException"));
    EXPECT_NE(text, headers);
    www->Dispose();
    EXPECT_THAT(apitest::Raised([&] { www->get_text(); }), testing::StartsWith("NullReferenceException"));
}

TEST(ScriptWWW, HeadersAreFlattenedInOrderAndLineBreaksRefused)
{
    RegisterDownloadBodies();
    auto* headers = rt::NewDictionary<rt::String*, rt::String*>();
    headers->set_Item(rt::StringNew("A"), rt::StringNew("1"));
    headers->set_Item(rt::StringNew("B"), rt::StringNew("2"));
    // The cast gives the null body a type, so that the constructor taking a body and headers is
    // chosen.
    rt::NewObject<WWW>(rt::StringNew("http://x"), static_cast<rt::Array<uint8_t>*>(nullptr), headers);
    EXPECT_THAT(g_download.sentHeaders, testing::ElementsAre("A", "1", "B", "2"));
    EXPECT_EQ(WWW::FlattenHeaders(nullptr), nullptr);
    // A line break inside a header would begin a new header line in the request. CR LF and a lone
    // LF are both refused, in values and in names.
    for (const char* bad : {"x\r\nEvil: 1", "x\ny"})
    {
        auto* evil = rt::NewDictionary<rt::String*, rt::String*>();
        evil->set_Item(rt::StringNew("A"), rt::StringNew(bad));
        EXPECT_THAT(apitest::Raised([&] { WWW::FlattenHeaders(evil); }),
                    testing::StartsWith("ArgumentException"));
        auto* evilName = rt::NewDictionary<rt::String*, rt::String*>();
        evilName->set_Item(rt::StringNew(bad), rt::StringNew("v"));
        EXPECT_THAT(apitest::Raised([&] { WWW::FlattenHeaders(evilName); }),
                    testing::StartsWith("ArgumentException"));
    }
}

TEST(ScriptWWW, EscapingAndEncoders)
{
    EXPECT_EQ(WWW::UrlEscape(nullptr), nullptr);
    EXPECT_EQ(Utf8(WWW::UrlEscape(rt::StringNew(""))), "");
    EXPECT_EQ(WWW::UrlEscape(rt::StringNew("a"), nullptr), nullptr);
    // A space becomes a plus, and other reserved or non-ASCII bytes become lower-case hex of their
    // UTF-8 form: é is C3 A9, giving %c3%a9. The tilde stays.
    EXPECT_EQ(Utf8(WWW::UrlEscape(rt::StringNew("a b&c=\xC3\xA9~\t"))), "a+b%26c%3d%c3%a9~%09");
    // Here the hex is upper case and a space turns into an underscore, so a real underscore must
    // be written as =5F to stay distinguishable.
    EXPECT_EQ(Utf8(WWWEncoder::EncodeQText(rt::StringNew("n\xC3\xA4me x_?"), rt::Encoding::get_UTF8())),
              "n=C3=A4me_x=5F=3F");
    // The high half of the byte comes first: AB gives a, then b.
    rt::Array<uint8_t>* pair = WWWEncoder::HexPair(0xAB, WWWEncoder::urlHexDigits);
    EXPECT_EQ((*pair)[0], 'a');
    EXPECT_EQ((*pair)[1], 'b');
    // Empty input counts as printable. The range runs from space (20) to tilde (7E), so 7F is the
    // first value above it to fail.
    EXPECT_TRUE(WWWEncoder::IsPrintableAscii(rt::NewArray<uint8_t>(0)));
    EXPECT_FALSE(WWWEncoder::IsPrintableAscii(rt::StringNew("\x7F"), rt::Encoding::get_UTF8()));
    EXPECT_TRUE(WWWEncoder::IsPrintableAscii(rt::StringNew(" ~"), rt::Encoding::get_UTF8()));
}
} // namespace
