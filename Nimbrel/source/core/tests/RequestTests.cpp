/*
 * Checks how a request is put together from its URL, encoded parameters, header lines, body and
 * time-out, and how it behaves when copied or moved. Body objects supply content and headers that
 * setBody adds to the request. A service request holds an inner request and combines it with a
 * session's server URL and app id each time a URL is built. Expected values are mostly literals;
 * for the URL writer they are folded pair by pair, and for compressed bodies zlib and protobuf
 * make the bytes and read them back.
 */
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Request.h"
#include "Nimbrel/source/core/RequestParameters.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/util/Json.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace
{

using hxn::HeaderLines;
using hxn::Request;
using hxn::StringPairs;

TEST(Request, UrlWithParameters)
{
    Request r("https://h/p");
    // Without parameters no "?" is added.
    EXPECT_EQ(r.getUrl(), "https://h/p");
    r.addParameter({"a", "1"});
    r.addParameter({"b", "x y"});
    r.addParameter({"a", "2"});
    // A repeated name keeps both values, in the order they were added, and a space becomes %20
    // rather than "+".
    EXPECT_EQ(r.getUrl(), "https://h/p?a=1&b=x%20y&a=2");
    EXPECT_EQ(r.getBaseUrl(), "https://h/p");

    Request q("https://h/p?k=v");
    q.addParameter({"a", "1"});
    EXPECT_EQ(q.getUrl(), "https://h/p?k=v&a=1") << "joined onto the URL's own query";
    Request e("https://h/p?");
    e.addParameter({"", ""});
    // The URL already ends in "?", so no separator is added, and a pair of two empty strings still
    // writes its "=".
    EXPECT_EQ(e.getUrl(), "https://h/p?=");
}

TEST(Request, LongParametersAreEncodedWhole)
{
    // Pairs whose encoding is longer than the URL writer's stack buffer, every byte escaped or none.
    const std::string escaped(400, '/');
    // These 700 characters pass unescaped, while each of the 400 slashes above grows to the three
    // characters %2F, 1,200 in all.
    const std::string plain(700, 'a');
    Request r("https://h/p");
    r.addParameter({escaped, "x"});
    r.addParameter("k", plain);
    std::string expected = "https://h/p?";
    for (size_t i = 0; i < escaped.size(); ++i)
        expected += "%2F";
    expected += "=x&k=" + plain;
    EXPECT_EQ(r.getUrl(), expected);
}

// The URL writer against the slow road it replaces: the URL, its separator, then the pairs folded through
// the form-pair encoder. A request read as a temporary writes onto its own URL text and must give the same
// bytes, as must a service request built from a temporary, whose URL has room made for the query; the
// request gives its pairs back as they were added, every byte included.
TEST(Request, UrlTextMatchesTheFoldedPairsByteForByte)
{
    // All 256 byte values, zero included, so both the escaping and the way back from it are
    // covered in full.
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += char(c);
    struct Case
    {
        std::string url;
        StringPairs pairs;
    } cases[] = {
        {"https://h/p", {}},
        {"https://h/p", {{"", ""}}},
        {"https://h/p", {{"on", "iOS"}, {"ov", "12.4"}, {"dm", "iPhone10,3"}, {"sw", "1334"}, {"sh", "750"}}},
        {"https://h/p?k=v", {{"a", "+/= ~._-"}}},
        {"https://h/p?", {{"a", "1"}, {"b", "2"}}},
        {"https://h/p?k=v&", {{"a", "1"}}},
        {"", {{"k", "v"}}},
        {"u", {{everyByte, everyByte}, {"x", std::string(600, 'a')}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url + " with " + std::to_string(c.pairs.size()) + " pairs");
        std::string folded;
        for (const hxn::StringPair& p : c.pairs)
            folded = hxn::Utils::appendFormPair(std::move(folded), p);
        const auto expected = [&](const std::string& url) {
            if (c.pairs.empty())
                return url;
            if (url.find('?') == std::string::npos)
                return url + '?' + folded;
            // back() needs a non-empty URL, which is certain here: an empty one has no "?" and has
            // returned above.
            if (url.back() != '?' && url.back() != '&')
                return url + '&' + folded;
            return url + folded;
        };
        Request r(c.url);
        for (const hxn::StringPair& p : c.pairs)
            r.addParameter(p);
        EXPECT_EQ(r.getUrl(), expected(c.url));
        // The copy is a temporary, so the call may use up its text; r itself is left whole for the
        // checks that follow.
        EXPECT_EQ(Request(r).getUrl(), expected(c.url)) << "read as a temporary";
        EXPECT_EQ(r.getParameters(), c.pairs) << "the pairs come back as they were added";
        // The first pair added alone, the rest as one encoded text (viewed or handed over), or all of them so.
        for (const auto& [alone, handedOver] : {std::pair{size_t(0), false}, std::pair{size_t(0), true},
                                                std::pair{size_t(1), false}, std::pair{size_t(1), true}})
        {
            // A case without pairs has none to add alone. Skipping it also keeps the unsigned
            // subtraction of the pair count below from wrapping around.
            if (c.pairs.size() < alone)
            {
                continue;
            }
            Request joined(c.url);
            // Stays empty when there are no pairs, or when the only pair was added alone; the
            // count passed along with it is then 0.
            std::string rest;
            for (size_t i = 0; i < c.pairs.size(); ++i)
            {
                if (i < alone)
                {
                    joined.addParameter(c.pairs[i]);
                }
                else
                {
                    rest = hxn::Utils::appendFormPair(std::move(rest), c.pairs[i]);
                }
            }
            if (handedOver)
            {
                // Hands the text over, while the other branch only lends a view of it; both must
                // give the same URL and the same pairs.
                joined.addEncodedParameters(std::move(rest), c.pairs.size() - alone);
            }
            else
            {
                joined.addEncodedParameters(std::string_view(rest), c.pairs.size() - alone);
            }
            EXPECT_EQ(joined.getUrl(), expected(c.url)) << alone << " added alone";
            // Pairs that arrived as one encoded text have to be decoded again to match the list.
            EXPECT_EQ(joined.getParameters(), c.pairs) << alone << " added alone";
        }

        hxn::IdentitySessionParameters session;
        session.serverUrl = c.url;
        hxn::ServiceRequest service("s", "1", "p", false);
        for (const hxn::StringPair& p : c.pairs)
            service.addParameter(p);
        EXPECT_EQ(service.buildUrl(session).getUrl(), expected(c.url + "/s/1/p"));
        EXPECT_EQ(hxn::ServiceRequest(service).buildUrl(session).getUrl(), expected(c.url + "/s/1/p"))
            << "built from a temporary";
    }
}

TEST(Request, MovesLeaveAnEmptyRequest)
{
    Request a("u");
    a.addParameter({"k", "v"});
    a.addHeader("H: 1");
    a.setTimeout(7);
    // Taken before the move, as the reference for what the target must hold.
    const Request copy(a);
    Request b(std::move(a));
    EXPECT_TRUE(b == copy);
    const Request empty("");
    // A moved-from request has to equal one made with an empty URL, not merely be destructible.
    EXPECT_TRUE(a == empty) << "moved from";
    EXPECT_EQ(a.getUrl(), "");
    EXPECT_TRUE(a.getParameters().empty());
    EXPECT_EQ(a.getTimeout(), 0);
    a.addParameter({"again", "1"}); // a moved-from request is usable
    // With the URL gone, the new parameter stands alone after its "?", and the old pair does not
    // return.
    EXPECT_EQ(a.getUrl(), "?again=1");
    Request c("x");
    c = std::move(b);
    EXPECT_TRUE(c == copy);
    EXPECT_TRUE(b == empty);
    // Copying and assigning must also work when the source or the target is a moved-from request.
    Request d(b); // a copy of a moved-from request
    EXPECT_TRUE(d == empty);
    d = copy;
    EXPECT_TRUE(d == copy);
}

TEST(Request, HeaderLinesAreASortedSet)
{
    Request r("u");
    r.addHeader("X-b: 2");
    r.addHeader("A-a: 1");
    r.addHeader("X-b: 2");
    r.addHeader("X-b: 3");
    // The whole line is the key of the set: the repeated "X-b: 2" collapses into one, while "X-b:
    // 3" stays as a line of its own although the name is the same.
    EXPECT_EQ(r.getHeaders(), (HeaderLines{"A-a: 1", "X-b: 2", "X-b: 3"}));
}

TEST(Request, CopiesAreDeep)
{
    Request a("u");
    a.addParameter({"k", "v"});
    a.addHeader("H: 1");
    a.setTimeout(7);
    Request b(a);
    b.addParameter({"k2", "v2"});
    b.addHeader("H: 2");
    b.setUrl("other");
    b.setTimeout(9);
    // Every part of b was changed after the copy, and none of it may show in a.
    EXPECT_EQ(a.getUrl(), "u?k=v");
    EXPECT_EQ(a.getHeaders().size(), 1u);
    EXPECT_EQ(a.getTimeout(), 7);
    Request c("x");
    c = a;
    EXPECT_TRUE(c == a);
    Request& alsoC = c; // the same request under another name: a self-assignment
    c = alsoC;
    EXPECT_TRUE(c == a);
}

TEST(Bodies, HeadersAndBytes)
{
    util::JSON value;
    // Set in the order b, a; the expected text has a first, so the output does not follow the
    // order of insertion.
    value["b"] = "x";
    value["a"].append(1);
    value["a"].append(2.5);
    const hxn::JsonBody json(value);
    EXPECT_EQ(json.getHeaders(), (HeaderLines{"Content-type: application/json"}));
    EXPECT_EQ(json.getContent(), "{\"a\":[1,2.5],\"b\":\"x\"}");

    // Names are escaped as well as values: "c&" becomes c%26, so its "&" cannot be taken for a
    // separator.
    const hxn::FormDataBody form(StringPairs{{"a", "1"}, {"b", "x y"}, {"c&", "=/"}});
    EXPECT_EQ(form.getHeaders(), (HeaderLines{"Content-type: application/x-www-form-urlencoded"}));
    EXPECT_EQ(form.getContent(), "a=1&b=x%20y&c%26=%3D%2F");
    EXPECT_EQ(hxn::FormDataBody(StringPairs{}).getContent(), "");

    std::string text = "plain text";
    // The body keeps the pointer, not the text, so the string has to outlive the body.
    const hxn::PlainBody plain(&text);
    text += "!"; // read when applied, not when made
    EXPECT_EQ(plain.getHeaders(), (HeaderLines{"Content-type: text/plain"}));
    EXPECT_EQ(plain.getContent(), "plain text!");

    // The length is given because the bytes include a zero, at which a plain literal would end.
    const std::string raw("\x08\x96\x01\x00\xff", 5);
    const hxn::ProtoBufBody proto(raw);
    EXPECT_EQ(proto.getHeaders(), (HeaderLines{"Content-Type: application/protobuf"}));
    EXPECT_EQ(proto.getContent(), raw);
}

TEST(Bodies, TwoBodiesAreAppendedWithTheHeadersOfBoth)
{
    Request r("u");
    r.setBody(hxn::JsonBody(util::JSON::parse("{}")));
    r.setBody(hxn::FormDataBody(StringPairs{{"a", "b"}}));
    // The second body does not replace the first; the contents are joined with nothing between
    // them.
    EXPECT_EQ(r.getBody(), "{}a=b");
    EXPECT_EQ(r.getHeaders(), (HeaderLines{"Content-type: application/json",
                                           "Content-type: application/x-www-form-urlencoded"}));
}

// A message of two fields (1: varint 150, 2: string "testing") as protobuf-lite encodes it.
std::string protobufMessage()
{
    std::string bytes;
    {
        google::protobuf::io::StringOutputStream sink(&bytes);
        google::protobuf::io::CodedOutputStream out(&sink);
        // A tag is the field number shifted left by 3 with the wire type in the low bits: field 1
        // as a varint is 0x08, field 2 with a length prefix is 0x12.
        out.WriteTag((1 << 3) | 0);
        // 150 does not fit in 7 bits: its low seven go first with the continuation bit set, 0x96,
        // followed by 0x01.
        out.WriteVarint32(150);
        out.WriteTag((2 << 3) | 2);
        out.WriteVarint32(7);
        out.WriteString("testing");
    }
    return bytes;
}

std::string gzip(const std::string& in)
{
    // Zeroed fields make zlib use its default allocators.
    z_stream z{};
    // 15 is the largest window; adding 16 asks for a gzip header and trailer instead of zlib's
    // own.
    EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Room for the worst case, so that a single deflate call with Z_FINISH can complete the
    // stream.
    std::string out(deflateBound(&z, in.size()) + 32, '\0');
    // The cast removes const only to fit the type of the field; zlib does not write to its input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down to the bytes really written, so no padding gets into the body.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string gunzip(const std::string& in)
{
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    // A fixed size that is ample for the 12-byte message here. Data that unpacks to more would not
    // reach Z_STREAM_END in the one call below.
    std::string out(4096, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

TEST(Bodies, GzipOverProtobufCarriesTheBytesUnchanged)
{
    const std::string message = protobufMessage();
    // Five bytes of tags, varint and length, then the seven letters.
    EXPECT_EQ(message, std::string("\x08\x96\x01\x12\x07testing", 12));
    const std::string packed = gzip(message);
    // The smallest gzip frame: a 10-byte header and an 8-byte trailer. The next two lines check
    // its magic number.
    ASSERT_GE(packed.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
    EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);

    const hxn::ProtoBufBody proto(packed);
    // Wraps the other body by pointer, so proto has to live as long as this one is in use.
    const hxn::CompressGzip body(&proto);
    Request r("u");
    r.setBody(body);
    // The wrapper adds its own header to those of the body inside it.
    EXPECT_EQ(r.getHeaders(), (HeaderLines{"Content-Encoding: gzip", "Content-Type: application/protobuf"}));
    EXPECT_EQ(r.getBody(), packed) << "the wrapper does not compress again";

    const std::string back = gunzip(r.getBody());
    // Asserted, as the reader below works on these bytes.
    ASSERT_EQ(back, message);
    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(back.data()),
                                              static_cast<int>(back.size()));
    uint32_t value = 0;
    std::string text;
    EXPECT_EQ(in.ReadTag(), (1u << 3) | 0);
    EXPECT_TRUE(in.ReadVarint32(&value));
    EXPECT_EQ(value, 150u);
    EXPECT_EQ(in.ReadTag(), (2u << 3) | 2);
    EXPECT_TRUE(in.ReadVarint32(&value));
    // The length just read, 7, says how many bytes belong to the string.
    EXPECT_TRUE(in.ReadString(&text, static_cast<int>(value)));
    EXPECT_EQ(text, "testing");
}

// Shows that buildUrl also takes an object that only offers getParameters(), besides the
// parameters themselves.
struct FakeSession
{
    hxn::IdentitySessionParameters parameters;
    const hxn::IdentitySessionParameters& getParameters() const { return parameters; }
};

// The parts are joned with "/" as they stand and nothing is tidied: a base ending in "/" gives a
// double slash, an empty path leaves a trailing slash, and an empty app id leaves "apps//". The
// app id is used only for app-scoped requests.
TEST(ServiceRequest, UrlComposition)
{
    struct Case
    {
        const char* service;
        const char* version;
        const char* path;
        bool appScoped;
        const char* base;
        const char* app;
        const char* url;
    } cases[] = {
        {"session", "1", "test_devices", true, "B", "A", "B/session/1/apps/A/test_devices"},
        {"catalog", "3.0", "products", false, "B", "A", "B/catalog/3.0/products"},
        {"wallet", "3.0", "", false, "B", "A", "B/wallet/3.0/"},
        {"session", "1", "", true, "B", "A", "B/session/1/apps/A/"},
        {"session", "1", "time", true, "B", "", "B/session/1/apps//time"},
        {"catalog", "3.0", "products", false, "B/", "A", "B//catalog/3.0/products"},
        {"hoarder", "1", "events/apps/A", false, "https://x.test", "A",
         "https://x.test/hoarder/1/events/apps/A"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        FakeSession session;
        session.parameters.serverUrl = c.base;
        session.parameters.appId = c.app;
        const hxn::ServiceRequest request(c.service, c.version, c.path, c.appScoped);
        EXPECT_EQ(request.buildUrl(session).getUrl(), c.url);
        // Building gives a new request; the inner one keeps its placeholder URL, so the same
        // service request can be built again for another session.
        EXPECT_EQ(request.getRequest().getUrl(), "URL_NOT_SET");
    }
}

TEST(ServiceRequest, BuildCopiesParametersHeadersBodyAndTimeout)
{
    hxn::IdentitySessionParameters p;
    p.serverUrl = "https://h";
    p.appId = "app";
    hxn::ServiceRequest request("configuration", "1.0", "sessions/my", false);
    request.addParameter({"a", "1"}).addHeader("X: 1").addHeader("X: 1");
    EXPECT_EQ(request.buildUrl(p).getTimeout(), 0) << "never set";
    const Request first = request.buildUrl(p);
    // Building twice without a change in between gives equal requests.
    EXPECT_TRUE(first == request.buildUrl(p));
    request.addParameter({"b", "x y"});
    request.setBody(hxn::JsonBody(util::JSON::parse("{\"k\":1}")));
    request.setBody(hxn::JsonBody(util::JSON::parse("[]")));
    request.setTimeout(5);
    const Request second = request.buildUrl(p);
    // A request built from a service request that is dropped afterwards takes its inner request over.
    const Request taken = hxn::ServiceRequest(request).buildUrl(p);
    EXPECT_TRUE(taken == second);
    EXPECT_EQ(second.getTimeout(), 5);
    // Built before "b" was added, so later changes to the service request do not reach it.
    EXPECT_EQ(first.getUrl(), "https://h/configuration/1.0/sessions/my?a=1");
    EXPECT_EQ(second.getUrl(), "https://h/configuration/1.0/sessions/my?a=1&b=x%20y");
    // Two JSON bodies and two equal "X: 1" lines still leave one line of each, as the lines form a
    // set.
    EXPECT_EQ(second.getHeaders(), (HeaderLines{"Content-type: application/json", "X: 1"}));
    EXPECT_EQ(second.getBody(), "{\"k\":1}[]");

    struct Timeout
    {
        int set;
        int built;
    } timeouts[] = {{-1, 0}, {-7, 0}, {0, 0}, {5000, 5000}};
    // Negative time-outs come out as 0, and each call replaces the value set before it, including
    // the 5 from above.
    for (const Timeout& t : timeouts)
        EXPECT_EQ(request.setTimeout(t.set).buildUrl(p).getTimeout(), t.built) << t.set;
}

TEST(ParameterLists, SetPairValueAndEncode)
{
    StringPairs list;
    hxn::setPairValue(list, "a", "1");
    EXPECT_EQ(list, (StringPairs{{"a", "1"}}));
    list.emplace_back("b", "x");
    list.emplace_back("a", "again");
    // Both pairs named "a" take the new value and keep their places around "b".
    hxn::setPairValue(list, "a", "2");
    EXPECT_EQ(list, (StringPairs{{"a", "2"}, {"b", "x"}, {"a", "2"}}))
        << "every pair of the name, nothing appended";
    hxn::setPairValue(list, "c", "");
    // A name not yet in the list is appended, even with an empty value.
    EXPECT_EQ(list.back(), (hxn::StringPair{"c", ""}));

    EXPECT_EQ(hxn::encodeFormPairs(StringPairs{{"a", "1"}, {"b", "x y"}}), "a=1&b=x%20y");
    // One pair of empty strings still encodes to "=", which keeps it apart from an empty list.
    EXPECT_EQ(hxn::encodeFormPairs(StringPairs{{"", ""}}), "=");
    EXPECT_EQ(hxn::encodeFormPairs(StringPairs{}), "");
}

} // namespace
