// The cake race's record JSON: CakeRaceRecord::ToJson and FromJson of 1,000 records (five members, three
// to six cake entries each) against nlohmann-json writing and reading the same documents into plain
// values. Goal: within 1.5 times nlohmann each way.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#ifdef TORVO_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif

#include "bench/BenchMainWithSetup.h"
#include "bench/GameScriptRuntime.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
constexpr int kRecords = 1000;
std::vector<uint32_t> g_handles;
// Raw pointers, usable because g_handles holds a handle for each record. g_records, g_texts and
// g_plain share one index: entry i is the same record as object, JSON text and plain values.
std::vector<CakeRaceRecord*> g_records;
std::vector<std::string> g_texts;

struct PlainRecord
{
    std::string identifier, name;
    int level = 0;
    bool bonus = false;
    std::vector<std::pair<int, int>> cakes;
};
std::vector<PlainRecord> g_plain;

// Each benchmark calls this before its timed loop, so a filtered run still finds the data. The
// first call builds it; later calls return at once and take no second set of handles.
void MakeRecords()
{
    if (!g_records.empty())
        return;
    for (int i = 0; i < kRecords; ++i)
    {
        auto* times = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
        PlainRecord plain;
        // Everything follows from i, so runs are repeatable. For i = 7: identifier "2-7_1", name
        // "Player 7|id49", level 8, no bonus, six cakes with 993, 843, 693, 543, 393 and 243.
        plain.identifier = std::to_string(i % 5) + "-" + std::to_string(i % 30) + "_" + std::to_string(i % 3);
        plain.name = "Player " + std::to_string(i) + "|id" + std::to_string(i * 7);
        plain.level = 1 + i % 40;
        plain.bonus = i % 2 == 0;
        const int cakes = 3 + i % 4;
        for (int c = 0; c < cakes; ++c)
        {
            times->Add(c, 1000 - c * 150 - i % 97);
            plain.cakes.emplace_back(c, 1000 - c * 150 - i % 97);
        }
        // One more entry under key -1, beyond the three to six cakes, so a negative key is written
        // and parsed too; for i = 7 its value is 207.
        times->Add(-1, 200 + i % 50);
        plain.cakes.emplace_back(-1, 200 + i % 50);
        auto* record = rt::NewObject<CakeRaceRecord>(rt::StringNew(plain.identifier.c_str()),
                                                     rt::StringNew(plain.name.c_str()), plain.level, plain.bonus, times);
        g_handles.push_back(rt::GCHandleNew(record));
        g_records.push_back(record);
        // Both readers get the text that the game's own writer made, so they parse the same
        // content.
        g_texts.push_back(rt::StringToUtf8(record->ToJson()));
        g_plain.push_back(plain);
    }
}

void BM_CakeRaceRecordToJson(benchmark::State& state)
{
    MakeRecords();
    for (auto _ : state)
        for (CakeRaceRecord* record : g_records)
            benchmark::DoNotOptimize(record->ToJson());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_CakeRaceRecordToJson)->Unit(benchmark::kMicrosecond);

void BM_CakeRaceRecordFromJson(benchmark::State& state)
{
    MakeRecords();
    std::vector<rt::String*> texts;
    std::vector<uint32_t> handles;
    for (const std::string& text : g_texts)
    {
        // The strings are made before timing, and each is held by a handle until the loop is over,
        // because parsing may allocate and start a collection.
        texts.push_back(rt::StringNew(text.c_str()));
        handles.push_back(rt::GCHandleNew(texts.back()));
    }
    for (auto _ : state)
        for (rt::String* text : texts)
            benchmark::DoNotOptimize(CakeRaceRecord::FromJson(text));
    state.SetItemsProcessed(state.iterations() * kRecords);
    for (uint32_t handle : handles)
        rt::GCHandleFree(handle);
}
BENCHMARK(BM_CakeRaceRecordFromJson)->Unit(benchmark::kMicrosecond);

#ifdef TORVO_BENCH_NLOHMANN
void BM_NlohmannRecordDump(benchmark::State& state)
{
    MakeRecords();
    for (auto _ : state)
        for (const PlainRecord& plain : g_plain)
        {
            // ordered_json writes members in the order they were added, where nlohmann::json would
            // sort them by key. Numbers and the flag are written as strings, the form the parse
            // benchmark reads back. Building the document is part of the time.
            nlohmann::ordered_json document;
            document["id"] = plain.identifier;
            document["name"] = plain.name;
            document["level"] = std::to_string(plain.level);
            document["bonus"] = plain.bonus ? "1" : "0";
            nlohmann::ordered_json cakes = nlohmann::ordered_json::object();
            for (const auto& [key, value] : plain.cakes)
                cakes[std::to_string(key)] = std::to_string(value);
            document["cakes"] = std::move(cakes);
            benchmark::DoNotOptimize(document.dump());
        }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannRecordDump)->Unit(benchmark::kMicrosecond);

void BM_NlohmannRecordParse(benchmark::State& state)
{
    MakeRecords();
    for (auto _ : state)
        for (const std::string& text : g_texts)
        {
            const nlohmann::json document = nlohmann::json::parse(text);
            PlainRecord plain;
            plain.identifier = document.at("id").get<std::string>();
            plain.name = document.at("name").get<std::string>();
            plain.level = std::stoi(document.at("level").get<std::string>());
            plain.bonus = document.at("bonus").get<std::string>() != "0";
            // Keys and values are both strings and go through std::stoi. This json type iterates
            // sorted by key text, so "-1" comes first and the order differs from g_plain's.
            for (const auto& [key, value] : document.at("cakes").items())
                plain.cakes.emplace_back(std::stoi(key), std::stoi(value.get<std::string>()));
            benchmark::DoNotOptimize(plain);
        }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannRecordParse)->Unit(benchmark::kMicrosecond);
#endif

struct Setup
{
    Setup() { gamebench::StartQuietScriptRuntime(); }
    ~Setup()
    {
        // The raw pointers are dropped together with the handles, which no longer keep the records
        // alive. If MakeRecords never ran, the lists are empty and this does nothing.
        for (uint32_t handle : g_handles)
            rt::GCHandleFree(handle);
        g_handles.clear();
        g_records.clear();
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
