// The leaderboard's values and their JSON forms, and the enciphered scores body checked against OpenSSL.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Nimbrel/source/leaderboard/LeaderboardJson.h"
#include "Nimbrel/source/leaderboard/ScoresBody.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

namespace
{

using hxn::Leaderboard;
using Score = Leaderboard::Score;
using Result = Leaderboard::Result;
namespace lb = hxn::leaderboard;

// Comparison looks at the points alone: two scores with different levels and accounts are equal at
// 10 points each, and a single extra point orders them.
TEST(LeaderboardScore, DefaultsComparisonAndProperties)
{
    const Score unset;
    EXPECT_EQ(unset.getPoints(), -1);
    EXPECT_TRUE(unset.getLevel().empty());
    Score a("1-1"), b("2-7", "acc");
    a.setPoints(10);
    b.setPoints(10);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    b.setPoints(11);
    EXPECT_TRUE(a < b && a <= b && b > a && b >= a && a != b);
    EXPECT_EQ(a.getProperty("missing"), "");
    EXPECT_FALSE(a.hasProperty("missing"));
    EXPECT_TRUE(a.getProperties().empty());
    a.setProperty("car", "red");
    // Changing the copy must leave the original's "red" in place, which would fail if both shared
    // one record.
    Score copy = a;
    copy.setProperty("car", "blue");
    EXPECT_EQ(a.getProperty("car"), "red") << "copies never share their fields";
    const Result none;
    EXPECT_EQ(none.getRank(), -1);
    EXPECT_EQ(none.getScore().getPoints(), -1);
}

TEST(LeaderboardScore, StoredFormRoundTripsAndRefusesOtherShapes)
{
    Score s("level \"x\"", "acc-1");
    // More than 32 bits can hold, so a narrowing anywhere on the way out or back would show.
    s.setPoints(123456789012);
    s.setProperty("car", "red");
    s.setProperty("time", "12.5");
    const std::string text = s.toJsonString();
    // The exact text matters because it is what the cache file stores; the quotes inside the level
    // must come out escaped.
    EXPECT_EQ(text, R"({"accountId":"acc-1","level":"level \"x\"","points":123456789012,)"
                    R"("properties":{"car":"red","time":"12.5"}})");
    const Score back = Score::fromJsonString(text);
    EXPECT_EQ(back.getLevel(), s.getLevel());
    EXPECT_EQ(back.getAccountId(), "acc-1");
    EXPECT_EQ(back.getPoints(), s.getPoints());
    EXPECT_EQ(back.getProperties(), s.getProperties());
    // Each text breaks one rule: empty, not an object, no account id, a level that is a Number,
    // points that are a String, a property that is a Number, and no properties at all.
    for (const char* bad : {"", "[]", R"({"level":"a","points":1,"properties":{}})",
                            R"({"accountId":"a","level":1,"points":1,"properties":{}})",
                            R"({"accountId":"a","level":"l","points":"1","properties":{}})",
                            R"({"accountId":"a","level":"l","points":1,"properties":{"k":1}})",
                            R"({"accountId":"a","level":"l","points":1})"})
        EXPECT_THROW(Score::fromJsonString(bad), util::JSON::JSONException) << bad;
}

TEST(LeaderboardScore, SubmissionFormOrdersPropertiesAndPointsByKey)
{
    Score s("2-3", "acc");
    s.setPoints(7);
    s.setProperty("coins", "4");
    s.setProperty("zeta", "z");
    // The points are sorted in among the properties by key, so 7 lands between "coins" and "zeta";
    // the account "acc" does not appear.
    EXPECT_EQ(lb::toSubmissionJson(s).toString(false),
              R"({"level":"2-3","score":{"coins":"4","points":7,"zeta":"z"}})");
    // The property now takes the place of the number 7, and as a String.
    s.setProperty("points", "text");
    EXPECT_EQ(lb::toSubmissionJson(s).toString(false),
              R"({"level":"2-3","score":{"coins":"4","points":"text","zeta":"z"}})");
}

TEST(LeaderboardResult, EntriesKeepOnlyPointsRankAndNumbers)
{
    // The entry names the level "other", but the caller's "asked" has to win; "name" is a String
    // and must be dropped.
    const Result full = lb::parseResultEntry(
        util::JSON::parse(R"({"accountId":"p1","level":"other","score":{"name":"Ann","points":7,)"
                          R"("ranking":{"rank":3},"time":12.5,"laps":2}})"),
        "asked");
    EXPECT_EQ(full.getRank(), 3);
    EXPECT_EQ(full.getScore().getPoints(), 7);
    EXPECT_EQ(full.getScore().getLevel(), "asked");
    EXPECT_EQ(full.getScore().getAccountId(), "p1");
    // Numbers are kept as text: 2 as "2" and 12.5 as "12.5". Neither "points" nor "ranking" may
    // appear among the properties.
    EXPECT_EQ(full.getScore().getProperties(), (Score::Properties{{"laps", "2"}, {"time", "12.5"}}));
    // An entry with nothing but an account id is valid and yields the default points and rank.
    const Result bare = lb::parseResultEntry(util::JSON::parse(R"({"accountId":"p2"})"), "l");
    EXPECT_EQ(bare.getRank(), -1);
    EXPECT_EQ(bare.getScore().getPoints(), -1);
    EXPECT_TRUE(bare.getScore().getProperties().empty());
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1.
    EXPECT_EQ(lb::getIntMember(util::JSON::parse(R"({"n":4294967297})"), "n"), 1) << "low 32 bits";
}

TEST(LeaderboardResult, MalformedAnswersRaiseCodeMinusTwo)
{
    // Returns the code of the hxn::Exception raised, or 0 when parsing succeeds; the parsed value
    // itself is not looked at.
    const auto codeOf = [](const std::string& text, bool one)
    {
        try
        {
            if (one)
                lb::parseResult(text, "l");
            else
                lb::parseResults(text, "l");
        }
        catch (const hxn::Exception& e)
        {
            return e.getErrorCode();
        }
        return 0;
    };
    struct Case
    {
        const char* body;
        int one;  // parseResult
        int many; // parseResults
    };
    // The two functions differ on one body only, the empty "scores": an error for the single
    // result, an empty list for the many. The last body has no "ranking" and is still accepted,
    // whereas a "ranking" without "rank" is not.
    const Case cases[] = {
        {"not json", -2, -2},
        {"{}", -2, -2},
        {R"({"scores":{}})", -2, -2},
        {R"({"scores":"x"})", -2, -2},
        {R"({"scores":[{"score":{"points":1}}]})", -2, -2},
        {R"({"scores":[{"accountId":"a","score":{"points":"1"}}]})", -2, -2},
        {R"({"scores":[{"accountId":"a","score":{"ranking":{}}}]})", -2, -2},
        {R"({"scores":[]})", -2, 0},
        {R"({"scores":[{"accountId":"a","score":{"points":1}}]})", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(codeOf(c.body, true), c.one) << c.body;
        EXPECT_EQ(codeOf(c.body, false), c.many) << c.body;
    }
    const auto list = lb::parseResults(R"({"scores":[{"accountId":"a"},{"accountId":"b"}]})", "l");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].getScore().getAccountId(), "b");
}

TEST(LeaderboardCache, DocumentRoundTripsAndRefusesPartialOnes)
{
    Score queued("1-1", "acc");
    queued.setPoints(5);
    Score second("1-2", "acc");
    second.setPoints(0);
    Score cached("1-1", "acc");
    cached.setPoints(9);
    // The same level is both queued (5 points) and cached (9 points), which shows that the two
    // lists do not mix.
    const std::string text =
        lb::scoreCacheToJson({queued, second}, {{lb::cacheKey("1-1"), Result(4, cached)}});
    const lb::CacheDocument back = lb::scoreCacheFromJson(text);
    ASSERT_EQ(back.scoresToSend.size(), 2u);
    EXPECT_EQ(back.scoresToSend[0].getLevel(), "1-1");
    EXPECT_EQ(back.scoresToSend[1].getPoints(), 0);
    ASSERT_EQ(back.cachedScores.count("level-1-1"), 1u);
    EXPECT_EQ(back.cachedScores.at("level-1-1").getRank(), 4);
    EXPECT_EQ(back.cachedScores.at("level-1-1").getScore().getPoints(), 9);

    EXPECT_THROW(lb::scoreCacheFromJson(""), hxn::Exception);
    // Both lists are required, even if empty; a document with one of them is refused as a whole.
    EXPECT_THROW(lb::scoreCacheFromJson(R"({"scoresToSend":[]})"), util::JSON::JSONException);
    // The stored score must be a String holding JSON text, so a Number in its place raises the
    // JSON error.
    EXPECT_THROW(lb::scoreCacheFromJson(R"({"cachedScores":[],"scoresToSend":[{"score":1}]})"),
                 util::JSON::JSONException);
    Score other = cached;
    other.setPoints(1);
    // Put together by hand because a map cannot hold two results for one level. Wrapping the inner
    // text in util::JSON quotes and escapes it, as the writer does.
    const std::string twice = R"({"cachedScores":[{"rank":1,"score":)" +
                              util::JSON(cached.toJsonString()).toString() + R"(},{"rank":2,"score":)" +
                              util::JSON(other.toJsonString()).toString() + R"(}],"scoresToSend":[]})";
    EXPECT_EQ(lb::scoreCacheFromJson(twice).cachedScores.at("level-1-1").getRank(), 1)
        << "the first entry stays";
    roadtest::writeCorpusFiles("TORVO_WRITE_CLOUD_CORPUS",
                               {{"score_cache/written.json", text},
                                {"score_cache/twice.json", twice},
                                {"score_cache/empty.json", lb::scoreCacheToJson({}, {})},
                                {"score_cache/partial.json", R"({"scoresToSend":[]})"}});
}

// The body deciphered with OpenSSL, the way the leaderboard service reads it.
std::string decipher(const std::string& content, const std::string& token)
{
    const std::string bytes = util::Base64Url::decode(content);
    // SHA-1 gives 20 bytes, and AES-128 reads the first 16 of them as the key, the same ones
    // ScoresBody takes.
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, digest, hxn::protocol::kScoresInitialisationVector);
    // One block larger than the input, the room OpenSSL asks for when decrypting with padding.
    std::vector<unsigned char> out(bytes.size() + 16);
    int length = 0, last = 0;
    EVP_DecryptUpdate(ctx, out.data(), &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                      int(bytes.size()));
    // Checks and strips the padding, so a wrong key or vector normally shows up here or as text
    // that does not match.
    const bool ok = EVP_DecryptFinal_ex(ctx, out.data() + length, &last) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? std::string(reinterpret_cast<char*>(out.data()), size_t(length + last)) : "<bad padding>";
}

TEST(ScoresBody, EnciphersUnderTheTokenKeyAndTheFixedVector)
{
    const std::string token = "token-abc";
    struct Case
    {
        std::string text;
        size_t length;
    };
    // The lengths follow from the padding: 0 and 15 bytes both fill one block, and 16 bytes become
    // 24 characters. A full 16 bytes gain a whole block of padding, so 32 bytes become 44. The
    // JSON text has 34 bytes, is padded to 48 and becomes 64 characters without "=".
    for (const Case& c : {Case{"", 24}, Case{std::string(16, 's'), 44}, Case{std::string(15, 'q'), 24},
                          Case{R"({"level":"1","score":{"points":3}})", 64}})
    {
        // The body keeps references to both texts; `c` and `token` outlive it within the loop.
        const hxn::ScoresBody body(c.text, token);
        const std::string content = body.getContent();
        EXPECT_EQ(content.size(), c.length) << c.text;
        // A second call must give the same text: the key wiped at the end of getContent() is a
        // local one, built anew each time.
        EXPECT_EQ(content, body.getContent());
        EXPECT_EQ(decipher(content, token), c.text);
        EXPECT_EQ(body.getHeaders(), (hxn::HeaderLines{"Content-type: application/json", "EM: 1"}));
    }
    // The temporary strings live until the end of the full expression, long enough for
    // getContent() to read them. 16 bytes make 22 characters and "==", while 32 bytes make 43 and
    // a single "=".
    EXPECT_EQ(hxn::ScoresBody("", token).getContent().substr(22), "==");
    EXPECT_EQ(hxn::ScoresBody(std::string(16, 's'), token).getContent().back(), '=');
    const std::string text = "same text";
    // The tokens differ in their last character only, so different output shows that the key
    // depends on the whole token.
    EXPECT_NE(hxn::ScoresBody(text, "token-abc").getContent(),
              hxn::ScoresBody(text, "token-abd").getContent());
}

} // namespace
