// Leaderboard and messaging benchmarks; see leaderboard.cmake for the pairs and their goals.
#include "Nimbrel/source/core/ProtocolSettings.h"
#include "Nimbrel/source/leaderboard/LeaderboardJson.h"
#include "Nimbrel/source/leaderboard/ScoresBody.h"
#include "Nimbrel/source/messaging/MessagingJsonParser.h"
#include "Vortel/modules/util/Json.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>
#include <vector>

namespace
{

// Compares the library's score encryption and message parsing with direct use of OpenSSL and of
// the JSON parser on the same texts. Two functions build those texts once and return them by
// reference, so building them falls outside the timed loops. This token goes to both score
// benchmarks, which derive or receive their key from it.
const std::string kToken = "bench-access-token-0123456789";

// The submission text of 1,000 scores, as the submission step writes it.
const std::string& thousandScores()
{
    static const std::string text = []
    {
        std::string out;
        // Gives 40 level names, each used 25 times, with points from 1000 to 1999.
        for (int i = 0; i < 1000; ++i)
        {
            hxn::Leaderboard::Score score("level-" + std::to_string(i % 40));
            score.setPoints(1000 + i);
            score.setProperty("vehicle", "glider");
            out += hxn::leaderboard::toSubmissionJson(score).toString(false);
        }
        return out;
    }();
    return text;
}

void ScoresBody_1000Scores(benchmark::State& state)
{
    const std::string& text = thousandScores();
    for (auto _ : state)
    {
        // Built anew in each iteration, so the constructor's work is timed together with
        // getContent.
        const hxn::ScoresBody body(text, kToken);
        std::string content = body.getContent();
        benchmark::DoNotOptimize(content);
    }
    // Counts the plain text, not the longer encoded output, so both score benchmarks report
    // throughput on the same basis.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ScoresBody_1000Scores);

void OpenSslAesCbcBase64Url_1000Scores(benchmark::State& state)
{
    const std::string& text = thousandScores();
    for (auto _ : state)
    {
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(kToken.data()), kToken.size(), digest);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        // CBC padding adds 1 to 16 bytes, so 16 spare bytes are enough for any text length.
        std::vector<unsigned char> cipher(text.size() + 16);
        int length = 0, last = 0;
        // AES-128 reads only the first 16 of the digest's 20 bytes as its key.
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, digest,
                           hxn::protocol::kScoresInitialisationVector);
        EVP_EncryptUpdate(ctx, cipher.data(), &length, reinterpret_cast<const unsigned char*>(text.data()),
                          int(text.size()));
        // Writes the padded last block straight after the bytes already produced, so the full size
        // is length + last.
        EVP_EncryptFinal_ex(ctx, cipher.data() + length, &last);
        EVP_CIPHER_CTX_free(ctx);
        // Base64 makes 4 characters from every 3 bytes, rounded up, and EVP_EncodeBlock also
        // writes a closing zero byte. For 32 bytes that is 44 + 1 = 45; the resize below then
        // drops the zero.
        std::string encoded((size_t(length + last) + 2) / 3 * 4 + 1, '\0');
        const int written =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), cipher.data(), length + last);
        encoded.resize(size_t(written));
        // Swaps in the URL alphabet; any '=' padding stays.
        for (char& c : encoded)
            c = c == '+' ? '-' : c == '/' ? '_' : c;
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(OpenSslAesCbcBase64Url_1000Scores);

// A fetch answer of 1,000 envelopes as the messaging service writes them.
const std::string& thousandEnvelopes()
{
    static const std::string text = []
    {
        std::string out = R"({"messages":[)";
        // The first envelope gets no comma before it. Each content field is itself JSON held in a
        // string, so its quotes are escaped.
        for (int i = 0; i < 1000; ++i)
            out +=
                std::string(i ? "," : "") + R"({"cursor":"c)" + std::to_string(i) +
                R"(","message":{"class":"chat","content":"{\"text\":\"hello there\"}","from":"u-friend",)" +
                R"("id":"m)" + std::to_string(i) +
                R"(","sender":"u-friend","timestamp":1700000000123,"tag":"x"}})";
        return out + "]}";
    }();
    return text;
}

void MessagingJsonParser_1000Envelopes(benchmark::State& state)
{
    const std::string& text = thousandEnvelopes();
    for (auto _ : state)
    {
        std::vector<hxn::Message> messages = hxn::MessagingJsonParser::parseMessages(text);
        benchmark::DoNotOptimize(messages);
    }
}
BENCHMARK(MessagingJsonParser_1000Envelopes);

void JsonParseAlone_1000Envelopes(benchmark::State& state)
{
    const std::string& text = thousandEnvelopes();
    for (auto _ : state)
    {
        // Parses the same text without building messages, as a base line for the benchmark above.
        util::JSON document = util::JSON::parse(text);
        benchmark::DoNotOptimize(document);
    }
}
BENCHMARK(JsonParseAlone_1000Envelopes);

} // namespace

BENCHMARK_MAIN();
