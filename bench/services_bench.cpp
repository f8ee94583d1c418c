// AnalyticsEvents::LogEvent with 8 parameters into its three sinks against the same work written by
// hand: the pairs joined into the bridge's text, a std::map copy, the client's event, one appended log
// line and the SDK's fan-out. Goal: LogEvent within 1.5 times the hand-written sinks. And the services'
// frame pump with nothing due against the SDK's pump alone (goal: 1.1 times).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Nimbrel/source/analytics/Analytics.h"
#include "Nimbrel/source/core/Services.h"
#include "Vortel/modules/lang/Analytics.h"
#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/flow/BuildConfig.h"
#include "game/services/AnalyticsBridge.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/crashreport/UsageAnalytics.h"

namespace
{
namespace TE = TorvoEngine;
constexpr int kPairs = 8;

struct CountingListener : lang::analytics::Listener
{
    int64_t events = 0;
    void onEvent(const lang::analytics::Record&) override { ++events; }
};
CountingListener g_cloud;
uint32_t g_parametersHandle = 0;
std::string g_logPath;

AnalyticsParameters* Parameters()
{
    return static_cast<AnalyticsParameters*>(rt::GCHandleGetTarget(g_parametersHandle));
}

void BM_LogEventIntoEverySink(benchmark::State& state)
{
    AnalyticsParameters* parameters = Parameters();
    rt::String* name = rt::StringNew("level_end");
    for (auto _ : state)
        AnalyticsEvents::LogEvent(name, parameters);
    AnalyticsEvents::s_events = nullptr;
    crashreport::UsageAnalytics::Shared().ResetForTests();
}
BENCHMARK(BM_LogEventIntoEverySink)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenSinks(benchmark::State& state)
{
    AnalyticsParameters* parameters = Parameters();
    for (auto _ : state)
    {
        std::string text;
        std::map<std::string, std::string> map;
        for (auto entry : *parameters)
        {
            const std::string key = rt::StringToUtf8(entry.Key);
            const std::string value = rt::StringToUtf8(entry.Value);
            text += key + "::" + value + "##";
            map[key] = value;
        }
        crashreport::UsageAnalytics::Shared().LogEvent("level_end", game::AnalyticsBridgeParameters(text));
        if (std::FILE* file = std::fopen(g_logPath.c_str(), "ab"))
        {
            const std::string line = "level_end: " + text + "\n";
            std::fwrite(line.data(), 1, line.size(), file);
            std::fclose(file);
        }
        hxn::Analytics::log("level_end", map);
        benchmark::DoNotOptimize(text);
    }
    crashreport::UsageAnalytics::Shared().ResetForTests();
}
BENCHMARK(BM_HandWrittenSinks)->Unit(benchmark::kMicrosecond);

// The services' frame pump with nothing due (the cloud analytics service present, so it runs the SDK's
// pump) against the SDK's pump alone. Goal: within 1.1 times.
void BM_ManagerPumpNothingDue(benchmark::State& state)
{
    for (auto _ : state)
        OnlineServicesManager::PumpServices();
}
BENCHMARK(BM_ManagerPumpNothingDue);

void BM_SdkUpdateAlone(benchmark::State& state)
{
    for (auto _ : state)
        hxn::Services::update();
}
BENCHMARK(BM_SdkUpdateAlone);

struct Setup
{
    Setup()
    {
        // The per-user files (the persistent-data folder with the debug log) in a folder of this run.
        m_folder = std::filesystem::temp_directory_path() / ("services-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        setenv("TORVO_APP_ROOT", m_folder.c_str(), 1);
        gamebench::EngineStart start;
        gamebench::StartEngine(start);
        g_logPath = AnalyticsEvents::LogPath() + ".hand";
        auto* object = rt::NewObject<TE::GameObject>(RT_STR("Config"));
        auto* config = object->AddComponent<BuildConfig>();
        config->ApplyConfigText(rt::StringNew(R"({"appVersion":"1.0.0","analyticsEnabled":true})"));
        Singleton<BuildConfig>::s_instance = config;
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        for (int i = 0; i < kPairs; ++i)
            parameters->set_Item(rt::StringNew(("key" + std::to_string(i)).c_str()),
                                 rt::StringNew(("value-" + std::to_string(i * 37)).c_str()));
        g_parametersHandle = rt::GCHandleNew(parameters);
        lang::analytics::addListener(&g_cloud);
        OnlineServicesManager::SetAnalytics(reinterpret_cast<hxn::Analytics*>(&g_cloud));
        std::printf("analytics log %s\n", AnalyticsEvents::LogPath().c_str());
    }
    ~Setup()
    {
        lang::analytics::removeListener(&g_cloud);
        OnlineServicesManager::SetAnalytics(nullptr);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    std::filesystem::path m_folder;
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
