// The cloud records' encoders against hand-written encoders of the same texts. The records hold a full
// six-episode progress; each side builds every value text (and the number lists' differences) per
// iteration.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/services/CloudRecords.h"

namespace
{
constexpr int kEpisodes = 6;
constexpr int kLevels = 50;

// Holds both sides' input for the same progress: `records` go to the record encoders, while
// `words` and `collectibleBytes` are the raw numbers and bits for the hand-written ones.
struct Progress
{
    std::vector<std::unique_ptr<cloud::ICloudRecord>> records;
    // One inner vector per flags record, in the same order as the first entries of `records`.
    std::vector<std::vector<int32_t>> words;
    // Not owning: it points at the last entry of `records`, and stays valid when Progress is moved
    // because the record itself lives on the heap.
    cloud::CollectiblesRecord* collectibles = nullptr;
    std::vector<std::vector<uint8_t>> collectibleBytes;
};

// Built once, on the first call, and shared by the benchmarks. Each one calls it before its timing
// loop, so the building is not measured.
Progress& Full()
{
    static Progress p = []
    {
        Progress progress;
        // Starts at -1, so seven flags records are made for the six episodes.
        for (int e = -1; e < kEpisodes; ++e)
        {
            auto record = std::make_unique<cloud::EpisodeFlagsRecord>(e, kLevels);
            std::vector<int32_t> words(kLevels);
            for (int l = 0; l < kLevels; ++l)
            {
                // The mask keeps each value within 0 to 1023, for the negative episode too: l = 0,
                // e = -1 gives -11 & 0x3FF = 1013.
                words[size_t(l)] = (l * 37 + e * 11) & 0x3FF;
                record->SetFlags(l, words[size_t(l)]);
            }
            progress.words.push_back(words);
            progress.records.push_back(std::move(record));
        }
        progress.records.push_back(cloud::MakeInventoryRecord(12345, 678, {1, 2, 3, 4, 5, 6}));
        progress.records.push_back(cloud::MakePlayerLevelRecord(7, 1234, 3));
        progress.records.push_back(cloud::MakeCounterRecord());
        progress.records.push_back(cloud::MakeFlagSetRecord());
        auto collectibles = std::make_unique<cloud::CollectiblesRecord>();
        for (int k = 0; k < 3; ++k)
        {
            // One bit per level, rounded up to whole bytes.
            std::vector<uint8_t> bytes((cloud::CollectiblesRecord::kLevelCount + 7) / 8, 0);
            for (int l = 0; l < cloud::CollectiblesRecord::kLevelCount; ++l)
            {
                // Sets every third level, shifted by k. Bits fill from the lowest up, so the first
                // byte is 0x49 for k = 0 (levels 0, 3, 6) and 0x24 for k = 1 (levels 2, 5).
                const bool set = (l + k) % 3 == 0;
                collectibles->Set(k, l, set);
                if (set)
                    bytes[size_t(l / 8)] = uint8_t(bytes[size_t(l / 8)] | 1u << (l % 8));
            }
            progress.collectibleBytes.push_back(bytes);
        }
        // Must be taken before the move below, which leaves the local pointer null.
        progress.collectibles = collectibles.get();
        progress.records.push_back(std::move(collectibles));
        return progress;
    }();
    return p;
}

const std::vector<std::string> kLists = {"12345,678,1,2,3,4,5,6", "7,1234,3", "0,0,0,0,0", "1,0,1,0,0,1,1"};
// Paired with kLists by index; the loops run to kLists.size(), so this must have at least as many
// entries.
const std::vector<std::string> kNewLists = {"12400,678,1,2,3,4,5,7", "7,1300,3", "0,1,0,0,0", "1,1,1,0,0,1,1"};

void BM_RecordsEncodeAndDiff(benchmark::State& state)
{
    Progress& p = Full();
    for (auto _ : state)
    {
        size_t total = 0;
        for (auto& record : p.records)
            total += record->Value().size();
        for (size_t i = 0; i < kLists.size(); ++i)
            total += cloud::DiffNumberLists(kLists[i], kNewLists[i]).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_RecordsEncodeAndDiff);

std::string HandBase64(const uint8_t* data, size_t size)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < size; i += 3)
    {
        const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One or two bytes remain, padded to four characters. A single 0x49 gives "SQ==", and two
    // bytes end in one '='.
    if (i < size)
    {
        const uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0u);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < size ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string HandList(const std::vector<int32_t>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

// Subtracts a's entries from b's: "7,1234,3" and "7,1300,3" give "0,66,0". Stops at the end of the
// shorter list. An empty entry makes std::stol throw.
std::string HandDiff(const std::string& a, const std::string& b)
{
    std::string out;
    size_t x = 0, y = 0;
    for (bool first = true; x <= a.size() && y <= b.size(); first = false)
    {
        const size_t xe = a.find(',', x), ye = b.find(',', y);
        const long va = std::stol(a.substr(x, xe - x)), vb = std::stol(b.substr(y, ye - y));
        if (!first)
            out += ',';
        out += std::to_string(vb - va);
        // Must come before the advance: npos + 1 wraps to 0 and would start the list again.
        if (xe == std::string::npos || ye == std::string::npos)
            break;
        x = xe + 1;
        y = ye + 1;
    }
    return out;
}

void BM_HandWrittenEncodeAndDiff(benchmark::State& state)
{
    Progress& p = Full();
    const std::vector<std::vector<int32_t>> numbers = {{12345, 678, 1, 2, 3, 4, 5, 6}, {7, 1234, 3}, {0, 0, 0, 0, 0}};
    for (auto _ : state)
    {
        size_t total = 0;
        for (const auto& words : p.words)
        {
            // The packing into bytes is the library's own; only the Base64 step is by hand.
            const std::vector<uint8_t> bytes = cloud::IntsToBytes(words);
            total += HandBase64(bytes.data(), bytes.size()).size();
        }
        for (const auto& list : numbers)
            total += HandList(list).size();
        // Adds the 13 characters of seven one-character entries and their commas.
        total += std::string("x,x,x,x,x,x,x").size();
        std::string joined;
        for (size_t k = 0; k < p.collectibleBytes.size(); ++k)
            joined += (k > 0 ? "," : "") + HandBase64(p.collectibleBytes[k].data(), p.collectibleBytes[k].size());
        total += joined.size();
        for (size_t i = 0; i < kLists.size(); ++i)
            total += HandDiff(kLists[i], kNewLists[i]).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_HandWrittenEncodeAndDiff);

// Times the collectibles record alone, to set beside the OpenSSL run below.
void BM_CollectiblesBitSets(benchmark::State& state)
{
    Progress& p = Full();
    for (auto _ : state)
        benchmark::DoNotOptimize(p.collectibles->Value());
}
BENCHMARK(BM_CollectiblesBitSets);

void BM_OpenSslEncodeBlockOfTheSameBytes(benchmark::State& state)
{
    Progress& p = Full();
    for (auto _ : state)
    {
        std::string joined;
        for (size_t k = 0; k < p.collectibleBytes.size(); ++k)
        {
            // EVP_EncodeBlock also writes a terminating zero, so 64 bytes hold at most 45 input
            // bytes (60 characters plus the zero).
            unsigned char out[64];
            const int n = EVP_EncodeBlock(out, p.collectibleBytes[k].data(), int(p.collectibleBytes[k].size()));
            if (k > 0)
                joined += ',';
            // n leaves out the terminating zero, so it never enters the joined text.
            joined.append(reinterpret_cast<const char*>(out), size_t(n));
        }
        benchmark::DoNotOptimize(joined);
    }
}
BENCHMARK(BM_OpenSslEncodeBlockOfTheSameBytes);
} // namespace

BENCHMARK_MAIN();
