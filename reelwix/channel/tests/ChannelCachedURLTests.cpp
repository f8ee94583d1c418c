// The disk cache's rules for secure loads: which requests it takes, max-age and the seven-day threshold,
// the key of a URL, and entries written whole and read back, damaged ones ignored.
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "reelwix/channel/CachedURLProtocol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

// Checks the cache's decisions as plain functions first, then its entries on disk. The tables
// cover which request is taken, which answer is stored and how a URL becomes a key. The file test
// follows one entry from its key to a path, through writing and reading, and then feeds cut,
// extended and oversized forms of it to the same functions. No network is involved.
TEST(ChannelCachedURL, RequestsTaken)
{
    const std::map<std::string, std::string> none;
    const std::map<std::string, std::string> marked{{"com.tazel.vortelcache", "1"}};
    struct Case
    {
        const char* url;
        const char* method;
        bool marked;
        const char* header;
        bool taken;
    };
    // Each refused row differs from an accepted one in a single condition, so it names the rule
    // that fails. Scheme and method are compared by exact case, while the token header is refused
    // in either case shown. In the query the parameter name must match whole: "accessToken" is
    // refused, "myaccessToken" is not.
    const Case cases[] = {
        {"https://cdn.example/a.js", "GET", false, "", true},
        {"http://cdn.example/a.js", "GET", false, "", false},
        {"HTTPS://cdn.example/a.js", "GET", false, "", false},
        {"https://cdn.example/a.js", "POST", false, "", false},
        {"https://cdn.example/a.js", "get", false, "", false},
        {"https://cdn.example/a.js", "GET", true, "", false},
        {"https://cdn.example/a.js", "GET", false, "Tazel-Access-Token", false},
        {"https://cdn.example/a.js", "GET", false, "tazel-access-token", false},
        {"https://cdn.example/front?x=1&accessToken=abc", "GET", false, "", false},
        {"https://cdn.example/front?myaccessToken=abc", "GET", false, "", true},
    };
    for (const Case& c : cases)
    {
        std::map<std::string, std::string> headers;
        if (*c.header)
            headers[c.header] = "secret";
        EXPECT_EQ(c.taken, reelwix::canInitWithRequest(c.url, c.method, c.marked ? marked : none, headers))
            << c.url << " " << c.method << " " << c.header;
    }
}

TEST(ChannelCachedURL, MaxAgeAndTheSevenDayThreshold)
{
    struct Case
    {
        const char* value;
        uint64_t age;
        bool stored;
    };
    // The digits directly after "max-age=" count up to the first other character, so "12abc" gives
    // 12 and "abc" gives 0. A number too large for 64 bits stops at UINT64_MAX instead of wrapping
    // to a small age, and is therefore stored.
    const Case cases[] = {
        {"max-age=604800", 604800, true},
        {"max-age=604799", 604799, false},
        {"public, max-age=31536000, immutable", 31536000, true},
        {"max-age=31536000,public", 31536000, true},
        {"no-cache", 0, false},
        {"max-age=", 0, false},
        {"max-age=abc", 0, false},
        {"max-age=12abc", 12, false},
        {"max-age=99999999999999999999999", UINT64_MAX, true},
        {"", 0, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.age, reelwix::maxAge(c.value)) << c.value;
        EXPECT_EQ(c.stored, reelwix::shouldCacheResponse({{"Cache-Control", c.value}}, false)) << c.value;
        // A redirect outweighs the age: even the rows that are stored otherwise are refused here.
        EXPECT_FALSE(reelwix::shouldCacheResponse({{"Cache-Control", c.value}}, true)) << "redirected";
    }
    EXPECT_FALSE(reelwix::shouldCacheResponse({{"cache-control", "max-age=604800"}}, false)); // exact key
    EXPECT_FALSE(reelwix::shouldCacheResponse({}, false));
}

TEST(ChannelCachedURL, KeysAndSystemVersions)
{
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", reelwix::cacheKeyForUrl(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", reelwix::cacheKeyForUrl("abc"));
    // The query is part of the key, so a new version parameter leads to a new entry instead of the
    // old content.
    EXPECT_NE(reelwix::cacheKeyForUrl("https://a/x?1"), reelwix::cacheKeyForUrl("https://a/x?2"));
    // The major number is compared as a number: as text, "12.4" would sort before "6". A version
    // that cannot be read counts as below 6.
    for (const auto& [version, below] : std::map<std::string, bool>{
             {"5.1.1", true}, {"5.99", true}, {"6.0", false}, {"12.4", false}, {"", true}, {"x", true}})
        EXPECT_EQ(below, reelwix::isSystemVersionBelow6(version)) << version;
}

class ChannelCachedURLFiles : public roadtest::ScratchTest
{
};

TEST_F(ChannelCachedURLFiles, EntriesAreWrittenWholeAndDamagedOnesIgnored)
{
    reelwix::CachedURLEntry entry;
    entry.url = "https://cdn.example/a.js?v=2";
    entry.status = 200;
    entry.contentType = "text/javascript";
    // The line break and the colon inside a value would split an entry that relied on separators
    // alone, so they must come back unchanged.
    entry.headers = {{"Cache-Control", "max-age=604800"}, {"X-Line", "a\nb:c"}};
    // The length is given because the body holds a zero byte: 11 characters of text with its line
    // break, then the bytes 0 and 1, make 13. Without it the string would end at the zero.
    entry.body = std::string("var a = 1;\n\0\x01", 13);
    ::mkdir(cachePath("").c_str(), 0777);
    const std::string path = reelwix::cachePathForUrl(entry.url);
    EXPECT_EQ(cachePath(reelwix::cacheKeyForUrl(entry.url)), path);
    reelwix::CachedURLEntry read;
    EXPECT_FALSE(reelwix::readCachedURLEntry(path, read)); // a miss
    ASSERT_TRUE(reelwix::writeCachedURLEntry(path, entry));
    ASSERT_TRUE(reelwix::readCachedURLEntry(path, read));
    EXPECT_EQ(entry.url, read.url);
    EXPECT_EQ(200, read.status);
    EXPECT_EQ(entry.contentType, read.contentType);
    EXPECT_EQ(entry.headers, read.headers);
    EXPECT_EQ(entry.body, read.body);

    const std::string text = reelwix::serializeCachedURLEntry(entry);
    // Every proper prefix, the empty one included, must be refused, so a write cut short at any
    // byte cannot pass as a complete entry.
    for (size_t size = 0; size < text.size(); ++size)
        EXPECT_FALSE(reelwix::parseCachedURLEntry(text.substr(0, size), read)) << size;
    // An entry must also end exactly where its content ends; one extra byte makes it damaged.
    EXPECT_FALSE(reelwix::parseCachedURLEntry(text + "x", read));
    // The stated length is far greater than the text that follows, so it has to be checked against
    // what is left before anything is read.
    EXPECT_FALSE(reelwix::parseCachedURLEntry("CURL1\n99999999999:x\n", read));

    roadtest::LogRecorder log;
    {
        std::ofstream damaged(path, std::ios::binary | std::ios::trunc);
        damaged << text.substr(0, text.size() / 2);
    }
    // To the caller a damaged entry looks like a miss; only the log tells them apart.
    EXPECT_FALSE(reelwix::readCachedURLEntry(path, read));
    EXPECT_TRUE(log.has("Reelwix", "CachedURLProtocol: ignoring a damaged cache entry"));

    reelwix::CachedURLEntry large = entry;
    // A body of exactly the limit is already too much for an entry.
    large.body.assign(reelwix::kCachedURLEntryLimit, 'x');
    // A good entry has to replace the damaged file first, or there would be no old entry for the
    // refused write to leave in place.
    ASSERT_TRUE(reelwix::writeCachedURLEntry(path, entry));
    EXPECT_FALSE(reelwix::writeCachedURLEntry(path, large)); // refused: the old entry stays
    ASSERT_TRUE(reelwix::readCachedURLEntry(path, read));
    EXPECT_EQ(entry.body, read.body);
}

} // namespace
