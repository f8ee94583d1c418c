// The JSON text records against nlohmann-json: a 1 MiB JSON array of keyed records read into records
// (every value as its text) by KeyedTextRecord::ParseJson over the game's JSON reader, and the same text
// parsed by nlohmann-json with the same six texts built per object. Goal: within 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <array>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/level/TextRecords.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
constexpr size_t kTextBytes = 1024 * 1024;

std::string RecordsText()
{
    std::ostringstream out;
    out << '[';
    for (int i = 0; out.tellp() < static_cast<std::streamoff>(kTextBytes); ++i)
    {
        if (i > 0)
            out << ',';
        out << R"({"id":)" << i << R"(,"name":"player )" << i << R"(","title":"Record holder )" << i % 97
            << R"(","kind":")" << (i % 3 == 0 ? "gold" : "silver") << R"(","note":"kept for the season","link":)"
            << (i % 2 == 0 ? "true" : "false") << '}';
    }
    out << ']';
    return out.str();
}

std::string TextOf(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

void BM_TextRecordsParseJson(benchmark::State& state)
{
    const std::string text = RecordsText();
    const uint32_t handle = rt::GCHandleNew(rt::StringNewWithLength(text.data(), text.size()));
    auto* managed = static_cast<rt::String*>(rt::GCHandleGetTarget(handle));
    int64_t records = 0;
    for (auto _ : state)
    {
        auto* list = KeyedTextRecord::ParseJson(managed);
        records = list->get_Count();
        benchmark::DoNotOptimize(list);
    }
    rt::GCHandleFree(handle);
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TextRecordsParseJson)->Unit(benchmark::kMillisecond);

void BM_NlohmannRecords(benchmark::State& state)
{
    const std::string text = RecordsText();
    static constexpr const char* kKeys[6] = {"id", "name", "title", "kind", "note", "link"};
    int64_t records = 0;
    for (auto _ : state)
    {
        const nlohmann::json document = nlohmann::json::parse(text);
        std::vector<std::array<std::string, 6>> out;
        out.reserve(document.size());
        for (const nlohmann::json& object : document)
        {
            std::array<std::string, 6> record;
            for (size_t k = 0; k < 6; ++k)
                record[k] = TextOf(object.at(kKeys[k]));
            out.push_back(std::move(record));
        }
        records = static_cast<int64_t>(out.size());
        benchmark::DoNotOptimize(out);
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_NlohmannRecords)->Unit(benchmark::kMillisecond);

struct Setup
{
    Setup()
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
        TorvoEngine::icall::Register<TorvoEngine::icall::Id::DebugLogHandler_Internal_Log>(
            [](TorvoEngine::LogType, rt::String*, TorvoEngine::Object*) {});
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
