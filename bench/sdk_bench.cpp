// JSON parse and write of 1 MiB documents (mixed, number-heavy, string-heavy), and AES-256-CBC over
// 1 MiB, each beside a reference implementation. Compare the bytes-per-second figures of each pair. The
// cipher runs on the CPU's AES instructions where present (goal: within 1.2x of EVP both ways).
#include "Vortel/modules/util/AesCipher.h"
#include "Vortel/modules/util/Json.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

// Documents of about 1 MiB each, in three kinds:
//   0 mixed: response-like records with text, numbers, flags and small arrays;
//   1 numbers: arrays of integers, timestamps and doubles of every magnitude;
//   2 strings: records of text with escapes and non-ASCII characters.
enum DocumentKind
{
    kMixed = 0,
    kNumbers = 1,
    kStrings = 2
};

util::JSON makeItem(DocumentKind kind, std::mt19937& rng)
{
    util::JSON item;
    switch (kind)
    {
    case kMixed:
        item["id"] = static_cast<int64_t>(rng());
        item["name"] = "player_" + std::to_string(rng() % 100000);
        item["score"] = static_cast<double>(rng() % 1000000) / 100.0;
        item["active"] = (rng() & 1) != 0;
        item["note"] = "line one\nline \"two\"\tand a path C:\\data\\x";
        item["tags"].append("alpha");
        item["tags"].append("beta");
        item["tags"].append(static_cast<int>(rng() % 100));
        item["meta"]["created"] = static_cast<int64_t>(1600000000000 + rng());
        item["meta"]["ratio"] = 1.0 / static_cast<double>(1 + rng() % 97);
        item["meta"]["empty"] = util::JSON();
        break;
    case kNumbers:
        for (int i = 0; i < 8; ++i)
        {
            // Unsigned arithmetic, then the wrap into int64: values across the whole signed range.
            item.append(static_cast<int64_t>(static_cast<uint64_t>(rng()) * rng() - (uint64_t{1} << 62)));
            item.append(static_cast<int>(rng() % 1000));
            item.append(std::ldexp(static_cast<double>(rng()), static_cast<int>(rng() % 80) - 60));
            item.append(static_cast<double>(rng() % 100000) / 1000.0);
        }
        break;
    case kStrings:
    {
        static const char* const words[] = {"alpha",        "beta gamma",         "caf\xc3\xa9",
                                            ("\xe2\x82\xac" "12"), "line\nfeed",      "q\"uote",
                                            "path\\to",     "\xf0\x9f\x98\x80 ok", "plain text here"};
        for (int i = 0; i < 6; ++i)
        {
            std::string text;
            for (int w = 0; w < 4; ++w)
                text += std::string(words[rng() % 9]) + " ";
            item["k" + std::to_string(i) + words[rng() % 3]] = text;
        }
        break;
    }
    }
    return item;
}

const std::string& document(DocumentKind kind)
{
    static std::string texts[3];
    std::string& text = texts[kind];
    if (text.empty())
    {
        std::mt19937 rng(20240601);
        util::JSON root;
        util::JSON& items = root["items"];
        size_t size = 0;
        while (size < (1u << 20))
        {
            util::JSON item = makeItem(kind, rng);
            size += item.toString().size() + 1;
            items.append(std::move(item));
        }
        root["count"] = static_cast<int64_t>(items.getArray().size());
        text = root.toString();
    }
    return text;
}

const char* const kKindNames[] = {"mixed", "numbers", "strings"};

void JsonParse_Vortel(benchmark::State& state)
{
    const auto kind = static_cast<DocumentKind>(state.range(0));
    const std::string& text = document(kind);
    for (auto _ : state)
    {
        util::JSON v = util::JSON::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(JsonParse_Vortel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void JsonParse_Nlohmann(benchmark::State& state)
{
    const auto kind = static_cast<DocumentKind>(state.range(0));
    const std::string& text = document(kind);
    for (auto _ : state)
    {
        nlohmann::json v = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(JsonParse_Nlohmann)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void JsonWrite_Vortel(benchmark::State& state)
{
    const auto kind = static_cast<DocumentKind>(state.range(0));
    const std::string& text = document(kind);
    const util::JSON v = util::JSON::parse(text);
    for (auto _ : state)
    {
        std::string out = v.toString();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(JsonWrite_Vortel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Written as the SDK writes: ASCII only, every other character escaped.
void JsonWrite_Nlohmann(benchmark::State& state)
{
    const auto kind = static_cast<DocumentKind>(state.range(0));
    const std::string& text = document(kind);
    const nlohmann::json v = nlohmann::json::parse(text);
    for (auto _ : state)
    {
        std::string out = v.dump(-1, ' ', true);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(kKindNames[kind]);
}
BENCHMARK(JsonWrite_Nlohmann)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> payload()
{
    std::vector<uint8_t> bytes(1u << 20);
    std::mt19937 rng(7);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

std::vector<uint8_t> key256()
{
    std::vector<uint8_t> key(32);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 13 + 5);
    return key;
}

void Aes256CbcEncrypt_Vortel(benchmark::State& state)
{
    const auto in = payload();
    auto cipher = AesCipher::create(key256(), AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_PKCS7);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        cipher->encrypt(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Aes256CbcEncrypt_Vortel)->Unit(benchmark::kMillisecond);

void Aes256CbcDecrypt_Vortel(benchmark::State& state)
{
    auto cipher = AesCipher::create(key256(), AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_PKCS7);
    std::vector<uint8_t> in;
    cipher->encrypt(payload(), in);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        cipher->decrypt(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Aes256CbcDecrypt_Vortel)->Unit(benchmark::kMillisecond);

// One full EVP run per iteration, as the SDK cipher does one whole buffer per call.
void opensslRun(const std::vector<uint8_t>& key, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                int encrypt)
{
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv, encrypt);
    out.resize(in.size() + 16);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    out.resize(static_cast<size_t>(n + m));
    EVP_CIPHER_CTX_free(ctx);
}

void Aes256CbcEncrypt_OpenSSL(benchmark::State& state)
{
    const auto in = payload();
    const auto key = key256();
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        opensslRun(key, in, out, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Aes256CbcEncrypt_OpenSSL)->Unit(benchmark::kMillisecond);

void Aes256CbcDecrypt_OpenSSL(benchmark::State& state)
{
    const auto key = key256();
    std::vector<uint8_t> in;
    opensslRun(key, payload(), in, 1);
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        opensslRun(key, in, out, 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Aes256CbcDecrypt_OpenSSL)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
