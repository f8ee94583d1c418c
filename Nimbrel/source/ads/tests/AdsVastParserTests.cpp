// The VAST parser over the seed documents of its fuzz target and over hostile documents: the table each
// gives, in document order, and that expat's limits hold (entity amplification, external entities,
// deep nesting, the document cap).
#include "Nimbrel/source/ads/platform/VastParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using hxn::ads::CRVVastParser;
using hxn::ads::VastTable;
using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string seed(const std::string& name)
{
    std::ifstream in(std::string(TORVO_VAST_SEEDS) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The table in key order, equal keys in document order (the multimap's own order).
Pairs pairsOf(const VastTable& table)
{
    return Pairs(table.begin(), table.end());
}

Pairs parsed(const std::string& document)
{
    return pairsOf(CRVVastParser::initWithData(document).parse());
}

TEST(AdsVastParser, SeedDocuments)
{
    struct Case
    {
        const char* seed;
        Pairs table;
    };
    const Case cases[] = {
        {"inline_two_media",
         {{"ClickThrough", "http://land.example/"},
          {"ClickTracking", "http://t.example/click"},
          {"Error", "http://t.example/err"},
          {"Impression", "http://t.example/imp"}, // CDATA is text, trimmed at its ends
          {"MediaFile", "http://cdn.example/a.mp4"},
          {"MediaFile", "http://cdn.example/a.mov"},
          {"complete", "http://t.example/complete"},
          {"delivery", "progressive"},
          {"delivery", "streaming"},
          {"start", "http://t.example/start"},
          {"type", "video/mp4"},
          {"type", "video/quicktime"}}},
        {"only_3gpp", {}},
        // The empty file keeps its type and an empty delivery stands in for the missing one.
        {"empty_media_first",
         {{"MediaFile", "http://cdn.example/b.mp4"},
          {"delivery", "streaming"},
          {"delivery", ""},
          {"type", "video/m4v"},
          {"type", "video/mp4"}}},
        // Inside a wrapper no media file is kept.
        {"wrapper_click",
         {{"ClickThrough", "http://wrapper.example/land"},
          {"Impression", "http://t.example/wimp"},
          {"VASTAdTagURI", "http://vast.example/inline.xml"}}},
        {"loop_a", {{"VASTAdTagURI", "http://vast.example/b.xml"}}},
        {"prefixed", {{"Impression", "http://t.example/plain"}}},
        {"tracking_no_event", {{"midpoint", "http://t.example/mid"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(seed(c.seed)), c.table) << c.seed;
}

TEST(AdsVastParser, DocumentRules)
{
    struct Case
    {
        const char* name;
        std::string document;
        Pairs table;
    };
    const std::string linear = "<VAST><Ad><InLine><Creatives><Creative><Linear>";
    const std::string end = "</Linear></Creative></Creatives></InLine></Ad></VAST>";
    const Case cases[] = {
        // A tag URI outside a wrapper is not one.
        {"tag outside wrapper", "<VAST><Ad><InLine><VASTAdTagURI>http://x/</VASTAdTagURI></InLine></Ad></VAST>",
         {}},
        // Text after a child element is dropped: the child's end stored and cleared the pending key.
        {"text after child", "<VAST><Impression>http://a/x<b/>http://b/</Impression></VAST>",
         {{"Impression", "http://a/x"}}},
        {"inner spaces kept", "<VAST><Error>\n\t http://a/x y \r\n</Error></VAST>", {{"Error", "http://a/x y"}}},
        // Clicks and tracking only inside a linear creative.
        {"click outside linear",
         "<VAST><Creative><ClickThrough>http://a/</ClickThrough></Creative><Linear><ClickThrough>http://b/"
         "</ClickThrough></Linear></VAST>",
         {}},
        {"case matters", linear + "<mediafile type=\"video/mp4\">http://a/</mediafile>" + end, {}},
        {"type compared exactly", linear + "<MediaFile type=\"Video/MP4\">http://a/</MediaFile>" + end, {}},
        {"no type", linear + "<MediaFile>http://a/</MediaFile>" + end, {}},
        // Addresses other than the web's are dropped; the file's type and delivery stay.
        {"file and gopher",
         linear + "<MediaFile type=\"video/mp4\" delivery=\"progressive\">file:///etc/passwd</MediaFile>" +
             "<Tracking event=\"start\">gopher://a/</Tracking><Tracking event=\"complete\">HTTPS://ok/</Tracking>" +
             end,
         {{"complete", "HTTPS://ok/"}, {"delivery", "progressive"}, {"type", "video/mp4"}}},
        {"empty event", linear + "<Tracking event=\"\">http://a/</Tracking>" + end, {}},
        // A malformed document keeps what came before the error.
        {"malformed", "<VAST><Impression>http://a/</Impression><Error>http://b/</Err></VAST>",
         {{"Impression", "http://a/"}}},
        {"not xml", "\x01\x02 hello", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.document), c.table) << c.name;
}

TEST(AdsVastParser, HostileDocuments)
{
    // Entity amplification: expat refuses it before the text grows; nothing of it is kept.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"http://lol/\">";
    for (int i = 1; i <= 9; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><VAST><Impression>&l9;</Impression></VAST>";
    EXPECT_EQ(parsed(laughs), Pairs{});

    // An external entity naming a local file is never read.
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE v [<!ENTITY x SYSTEM \"file://" +
                                 std::string(TORVO_VAST_SEEDS) + "/loop_a\">]>" +
                                 "<VAST><Impression>http://a/&x;</Impression></VAST>";
    EXPECT_EQ(parsed(external), (Pairs{{"Impression", "http://a/"}}));

    // 100,000 nested elements: parsed without recursion, the inner impression kept.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<d>";
    deep += "<Impression>http://deep/</Impression>";
    for (int i = 0; i < 100000; ++i)
        deep += "</d>";
    EXPECT_EQ(parsed(deep), (Pairs{{"Impression", "http://deep/"}}));

    // Tracking events named as the table's own entries are not kept: a "delivery" event would put the media
    // files' lists out of step (found by the fuzz target).
    const std::string linear = "<VAST><Ad><InLine><Creatives><Creative><Linear><TrackingEvents>";
    const std::string named = linear + "<Tracking event=\"delivery\">http://t/d</Tracking>"
                                       "<Tracking event=\"MediaFile\">http://t/m</Tracking>"
                                       "<Tracking event=\"start\">http://t/s</Tracking>"
                                       "</TrackingEvents></Linear></Creative></Creatives></InLine></Ad></VAST>";
    EXPECT_EQ(parsed(named), (Pairs{{"start", "http://t/s"}}));

    // Above 1 MiB nothing is read.
    std::string big = "<VAST><Impression>http://big/</Impression><!--";
    big += std::string(2 * 1024 * 1024, 'x');
    big += "--></VAST>";
    EXPECT_EQ(parsed(big), Pairs{});
    // The parser owns its copy: the caller's text may go before parse.
    std::string shortLived = seed("loop_b");
    CRVVastParser parser(shortLived);
    shortLived.assign(shortLived.size(), 'z');
    EXPECT_EQ(pairsOf(parser.parse()), (Pairs{{"VASTAdTagURI", "http://vast.example/a.xml"}}));
}

TEST(AdsVastParser, SupportedTypes)
{
    for (const char* type : {"video/mp4", "video/m4v", "video/quicktime"})
        EXPECT_TRUE(CRVVastParser::isVideoTypeSupported(type)) << type;
    for (const char* type : {"video/3gpp", "video/webm", "VIDEO/MP4", "", "video/mp4 "})
        EXPECT_FALSE(CRVVastParser::isVideoTypeSupported(type)) << type;
}

} // namespace
