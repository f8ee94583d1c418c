// The reward boxes' rolls against a plain pick: RewardBox::RollContents of every table of a box type,
// 10,000 times, against the same tables as arrays of running sums picked by hand, both with the same
// generator for their draws.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/liveops/RewardBox.h"
#include "game/ui/RemoteConfigValue.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
constexpr int kRolls = 10000;
constexpr int32_t kBoxType = 0;
uint32_t g_state = 1;

// One generator for both sides: from min up to but excluding max.
int32_t Draw(int32_t min, int32_t max)
{
    g_state = g_state * 1664525u + 1013904223u;
    return max <= min ? min : min + static_cast<int32_t>((g_state >> 8) % static_cast<uint32_t>(max - min));
}

// A table as plain arrays: (key, running sum) per list, the categories' running sums.
struct PlainList
{
    std::vector<int32_t> keys, sums;
    int32_t Pick() const
    {
        if (sums.empty())
            return 0;
        const int32_t r = Draw(0, sums.back());
        for (size_t i = 0; i < sums.size(); ++i)
            if (r < sums[i])
                return keys[i];
        return keys[0];
    }
};
struct PlainTable
{
    PlainList categories, items[6];
    int32_t variation = 0;
};
std::vector<PlainTable> g_plain;

template <class K> PlainList Plain(rt::List<PairValue<K, int32_t>*>* list)
{
    PlainList plain;
    if (list != nullptr)
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            plain.keys.push_back(static_cast<int32_t>(list->get_Item(i)->m_first));
            plain.sums.push_back(list->get_Item(i)->m_second);
        }
    return plain;
}

void BM_RollContents(benchmark::State& state)
{
    g_state = 1;
    for (auto _ : state)
        for (int i = 0; i < kRolls; ++i)
            benchmark::DoNotOptimize(RewardBox::RollContents(kBoxType));
}
BENCHMARK(BM_RollContents)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenCumulativePick(benchmark::State& state)
{
    g_state = 1;
    std::vector<std::pair<int32_t, int32_t>> rolls(g_plain.size());
    for (auto _ : state)
        for (int i = 0; i < kRolls; ++i)
        {
            for (size_t t = 0; t < g_plain.size(); ++t)
            {
                const PlainTable& table = g_plain[t];
                const int32_t category = table.categories.Pick();
                int32_t value = category >= 1 && category <= 5 ? table.items[category].Pick() : 0;
                if (category == 4)
                {
                    const int32_t v = Draw(-table.variation, table.variation);
                    value = static_cast<int32_t>(std::nearbyint(static_cast<float>(value) * (1.0f + v / 100.0f)));
                }
                rolls[t] = {category, value};
            }
            benchmark::DoNotOptimize(rolls.data());
        }
}
BENCHMARK(BM_HandWrittenCumulativePick)->Unit(benchmark::kMicrosecond);

struct Setup
{
    Setup()
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
        // Outside play every category counts, without the progress store.
        TorvoEngine::icall::Register<TorvoEngine::icall::Id::Application_get_isPlaying>([]() -> bool { return false; });
        RewardBox::s_range = &Draw;
        RewardBox::s_remoteValue = rt::NewObject<RemoteConfigValue>(rt::StringNew(RewardBox::kRemoteKey), nullptr);
        std::ifstream in(TORVO_LOOT_SAMPLE);
        std::stringstream text;
        text << in.rdbuf();
        RewardBox::LoadTables(rt::StringNew(text.str().c_str()));
        if (!RewardBox::s_loaded)
            std::abort();
        rt::GCHandleNew(RewardBox::s_tables);
        rt::List<RewardBoxLootTable*>* tables = RewardBox::get_Tables()->get_Item(kBoxType);
        for (int32_t i = 0; i < tables->get_Count(); ++i)
        {
            RewardBoxLootTable* t = tables->get_Item(i);
            PlainTable plain;
            plain.categories = Plain(t->m_categoryWeights);
            plain.items[1] = Plain(t->m_partItems);
            plain.items[2] = Plain(t->m_consumableItems);
            plain.items[3] = Plain(t->m_collectibleItems);
            plain.items[4] = Plain(t->m_currencyItems);
            plain.items[5] = Plain(t->m_secondCurrencyItems);
            plain.variation = t->m_variationPercent;
            g_plain.push_back(plain);
        }
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
