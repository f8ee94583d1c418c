// The live events' draws against plain code doing the same work: DailyChallenge::SelectLevel for the
// three slots of a day over six episodes of ten levels (pools built from the progress store each time)
// against a hand-written pool build and pick over plain arrays and a plain completion map; and
// RewardBox::RollContents of every table of a box type, 10,000 times, against the same tables as arrays
// of running sums picked by hand, and against the same picks written by hand over the tables where they live
// (the least a roll must do). Each pair uses one generator for its draws.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Mathf.h"
#include "game/GameScripts.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/core/SecureKeyValueStore.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ConfigData.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/RewardBox.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameData.h"
#include "game/ui/RemoteConfigValue.h"

#include <unordered_map>
#include "platform/runtime/ClassBuilder.h"

namespace
{
constexpr int kRolls = 10000;
constexpr int32_t kBoxType = 0;
// Each benchmark sets this back to 1 first, so its draws start from the same point whatever ran
// before.
uint32_t g_state = 1;

// One generator for both sides: from min up to but excluding max.
int32_t Draw(int32_t min, int32_t max)
{
    // The state moves on before the range is looked at, so an empty range returns min but still
    // uses up a draw. The low eight bits are dropped because in such a generator they repeat after
    // short cycles. From state 1 the next state is 1015568748, shifted 3967065, so Draw(0, 100)
    // gives 65.
    g_state = g_state * 1664525u + 1013904223u;
    return max <= min ? min : min + static_cast<int32_t>((g_state >> 8) % static_cast<uint32_t>(max - min));
}

// A table as plain arrays: (key, running sum) per list, the categories' running sums.
struct PlainList
{
    std::vector<int32_t> keys, sums;
    // Draws r below the last sum and returns the key of the first sum above r. With sums 60, 80,
    // 100 an r of 65 gives the second key. An empty list gives 0 without a draw; a total of 0
    // matches no sum and falls through to the first key.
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

// The weights in the script list are already running sums, so they are copied as they are. A null
// list becomes an empty one, from which Pick returns 0.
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

int g_native = 0; // stands for the engine objects behind the script components
DailyChallenge* g_daily = nullptr;
constexpr int kEpisodes = 6, kLevels = 10;
// The same levels as plain data: names and the completion values the progress store holds.
std::vector<std::vector<std::string>> g_names;
std::unordered_map<std::string, int32_t> g_completed;

float FloatDraw(float min, float max)
{
    // One draw in steps of 1/1048576 of the range, max left out: for 0 to 100 the highest result
    // is about 99.9999. It goes through Draw, so float and integer picks share one sequence.
    return min + (max - min) * static_cast<float>(Draw(0, 1 << 20)) / static_cast<float>(1 << 20);
}

void BM_SelectLevelThreeSlots(benchmark::State& state)
{
    g_state = 1;
    for (auto _ : state)
    {
        // All three slots are emptied before the first pick, so an iteration does not begin with
        // the levels chosen in the last one.
        for (int32_t slot = 0; slot < 3; ++slot)
            g_daily->m_challenges->Data()[slot] = ChallengeInfo::Empty();
        try
        {
            for (int32_t slot = 0; slot < 3; ++slot)
                g_daily->m_challenges->Data()[slot] = g_daily->SelectLevel(3, 0);
        }
        catch (const rt::ManagedException& e)
        {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError(rt::ExceptionToStringUtf8(e.Get()).c_str());
            break;
        }
        benchmark::DoNotOptimize(g_daily->m_challenges);
    }
}
BENCHMARK(BM_SelectLevelThreeSlots)->Unit(benchmark::kMicrosecond);

// For each slot this sorts the levels into five pools, picks a pool by weight and then a level in
// it, and tries again when no pool is found or the level is already taken. Pools 0 to 4 are
// unlocked, near locked, far locked, unlocked fifth and locked fifth levels.
void BM_HandWrittenPoolsAndPick(benchmark::State& state)
{
    g_state = 1;
    struct Pick
    {
        int e, k;
    };
    // The same chances as the first five values in SetUpLevels, in pool order; change both
    // together. They add up to 100, the top of the roll.
    const float w[5] = {60, 20, 10, 5, 5};
    for (auto _ : state)
    {
        std::vector<Pick> set;
        for (int slot = 0; slot < 3; ++slot)
        {
            // Up to 101 tries per slot, each with the pools built again. If all fail, the slot
            // adds nothing to the set.
            for (int depth = 0; depth <= 100; ++depth)
            {
                std::vector<Pick> pools[5];
                for (int e = 0; e < kEpisodes; ++e)
                {
                    int lockedSeen = 0;
                    for (int k = 0; k < static_cast<int>(g_names[e].size()); ++k)
                    {
                        const bool fifth = (k + 1) % 5 == 0;
                        // The level that must be complete first. Right after a fifth level, the
                        // one before that fifth counts: k = 5 looks at 3, while k = 6 looks at 5.
                        // For k = 0 the index would be -2, so the next two lines test k == 0
                        // before using it.
                        const int previous = k % 5 == 0 ? k - 2 : k - 1;
                        const auto done = k == 0 ? g_completed.end() : g_completed.find(g_names[e][previous]);
                        const bool unlocked = k == 0 || (!fifth && done != g_completed.end() && done->second == 1);
                        if (fifth)
                            pools[unlocked ? 3 : 4].push_back({e, k});
                        else if (unlocked)
                            pools[0].push_back({e, k});
                        else
                            pools[lockedSeen < 2 ? 1 : 2].push_back({e, k});
                        // With k = 0 to 2 completed, an episode puts 0 to 3 in pool 0, 4 in pool
                        // 4, 5 in pool 1, and 6 and 7 in pool 2. Level 7 is the fourth locked one,
                        // so the scan stops before 8 and 9. The 2 and the 4 are nearLockedCount0
                        // and lockedScanLimit0 from SetUpLevels.
                        lockedSeen += unlocked ? 0 : 1;
                        if (lockedSeen >= 2 && lockedSeen >= 4)
                            break;
                    }
                }
                const float roll = FloatDraw(0.0f, 100.0f);
                const std::vector<Pick>* chosen = nullptr;
                float edge = 0;
                for (int i = 0; i < 5 && chosen == nullptr; ++i)
                {
                    edge += w[i];
                    // An empty pool passes its share on to the next one that has levels: a roll of
                    // 92 falls to pool 3 (90 to 95), and if that is empty pool 4 takes it, as 92
                    // is also below 100. Pools before the roll's own are not tried.
                    if ((i < 4 ? roll < edge : roll <= edge) && !pools[i].empty())
                        chosen = &pools[i];
                }
                if (chosen == nullptr)
                    continue;
                const Pick p = (*chosen)[static_cast<size_t>(Draw(0, static_cast<int32_t>(chosen->size())))];
                bool repeated = false;
                for (const Pick& q : set)
                    repeated = repeated || (q.e == p.e && q.k == p.k);
                if (!repeated)
                {
                    set.push_back(p);
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(set.data());
    }
}
BENCHMARK(BM_HandWrittenPoolsAndPick)->Unit(benchmark::kMicrosecond);

// Six episodes of ten levels in the session's game data, a store with the first levels completed, and a
// daily challenge with the configuration of its pick.
void SetUpLevels()
{
    // The handles taken in this function are not freed: the objects serve until the program ends.
    auto* session = rt::NewObject<GameSession>();
    session->m_NativePtr = &g_native;
    rt::GCHandleNew(session);
    Singleton<GameSession>::s_instance = session;
    auto* data = rt::NewObject<GameData>();
    data->m_NativePtr = &g_native;
    session->m_gameData = data;
    auto* config = rt::NewObject<BuildConfig>();
    config->m_NativePtr = &g_native;
    config->ApplyConfigText(rt::StringNew(R"({"appVersion":"1.0.0"})"));
    rt::GCHandleNew(config);
    Singleton<BuildConfig>::s_instance = config;
    GameProgress::s_store = rt::NewObject<SecureKeyValueStore>(rt::StringNew("/tmp/bench-liveops-store"), false, nullptr);
    rt::GCHandleNew(GameProgress::s_store);
    g_names.assign(kEpisodes, {});
    for (int e = 0; e < kEpisodes; ++e)
    {
        auto* episode = rt::NewObject<EpisodeRecord>();
        episode->m_NativePtr = &g_native;
        for (int k = 0; k < kLevels; ++k)
        {
            // The names, "E0L0" to "E5L9", go to the script side inside a prefab path and to the
            // plain side bare. Completions of the first three levels are written to both, so both
            // see the same locks.
            const std::string name = "E" + std::to_string(e) + "L" + std::to_string(k);
            episode->m_levels->Add(rt::NewObject<LevelReference>(rt::StringNew(("Levels/" + name + "_scene.prefab").c_str())));
            g_names[e].push_back(name);
            if (k < 3)
            {
                GameProgress::SetInt(rt::StringNew((name + game::kCompletionSuffix).c_str()), 1, GameProgress::kLocal);
                g_completed[name + game::kCompletionSuffix] = 1;
            }
        }
        episode->m_pageStarRequirements->Add(9);
        episode->m_pageStarRequirements->Add(9);
        data->m_episodes->Add(episode);
    }
    // The plain side looks completions up by the level name with the suffix.
    std::unordered_map<std::string, int32_t> byName;
    for (const auto& [key, value] : g_completed)
        byName[key.substr(0, key.size() - std::string(game::kCompletionSuffix).size())] = value;
    g_completed = byName;
    GameProgress::SetBool(rt::StringNew(DailyChallenge::kFirstCompletionKey), true, GameProgress::kLocal);
    auto* section = rt::NewObject<ConfigData>(rt::StringNew(DailyChallenge::kSection), nullptr);
    const char* names[7] = {"unlockedLevelChance0", "nearLockedLevelChance0", "farLockedLevelChance0",
                            "unlockedFifthLevelChance0", "lockedFifthLevelChance0", "nearLockedCount0",
                            "lockedScanLimit0"};
    const char* values[7] = {"60", "20", "10", "5", "5", "2", "4"};
    for (int i = 0; i < 7; ++i)
        section->Add(rt::StringNew(names[i]), rt::StringNew(values[i]));
    g_daily = rt::New<DailyChallenge>();
    g_daily->m_NativePtr = &g_native;
    rt::GCHandleNew(g_daily);
    g_daily->m_configs = ChallengeConfigs::FromSection(section);
    g_daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
    // Both hooks end in Draw, so the game's picks use the same generator as the hand-written ones.
    DailyChallenge::s_floatRange = &FloatDraw;
    DailyChallenge::s_intRange = &Draw;
}

// One iteration is 10,000 rolls, so the reported time divided by 10,000 is the cost of one: 5,000
// microseconds would mean half a microsecond per roll.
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
    // Allocated once and overwritten by each roll, so this row times no allocation for its
    // results.
    std::vector<std::pair<int32_t, int32_t>> rolls(g_plain.size());
    for (auto _ : state)
        for (int i = 0; i < kRolls; ++i)
        {
            for (size_t t = 0; t < g_plain.size(); ++t)
            {
                const PlainTable& table = g_plain[t];
                const int32_t category = table.categories.Pick();
                // A category outside 1 to 5, such as the 0 of an empty list, has value 0 and uses
                // no second draw.
                int32_t value = category >= 1 && category <= 5 ? table.items[category].Pick() : 0;
                if (category == 4)
                {
                    // The percentage runs from -variation up to variation - 1. With variation 10,
                    // a draw of -7 turns 200 into 186. A variation of 0 changes nothing but still
                    // uses a draw.
                    const int32_t v = Draw(-table.variation, table.variation);
                    value = static_cast<int32_t>(std::nearbyint(static_cast<float>(value) * (1.0f + v / 100.0f)));
                }
                rolls[t] = {category, value};
            }
            benchmark::DoNotOptimize(rolls.data());
        }
}
BENCHMARK(BM_HandWrittenCumulativePick)->Unit(benchmark::kMicrosecond);

// The least a roll must do with the tables where they live: the box type's list looked up in the tables'
// dictionary, a new array for the rolls, the collectibles' lock asked once, and for each table the same
// cumulative picks written by hand over its lists of weight records (the engine's rounding for an amount),
// with the same draws. RollContents' distance from this row is its own cost.
int32_t PickOver(WeightList* list)
{
    // Needs a list with at least one entry, since the range comes from the last one's running sum.
    const int32_t count = list->get_Count();
    const int32_t r = RewardBox::Range(0, list->get_Item(count - 1)->m_second);
    for (int32_t i = 0; i < count; ++i)
        if (r < list->get_Item(i)->m_second)
            return list->get_Item(i)->m_first;
    return list->get_Item(0)->m_first;
}

void BM_HandWrittenPickOverTheSameTables(benchmark::State& state)
{
    g_state = 1;
    for (auto _ : state)
        for (int i = 0; i < kRolls; ++i)
        {
            rt::List<RewardBoxLootTable*>* list = nullptr;
            RewardBox::get_Tables()->TryGetValue(kBoxType, &list);
            const int32_t count = list->get_Count();
            auto* rolls = rt::NewArray<RewardRoll>(count);
            const bool locked = RewardBoxLootTable::CollectiblesLocked();
            for (int32_t t = 0; t < count; ++t)
            {
                RewardBoxLootTable* table = list->get_Item(t);
                // The lock chooses between two whole lists, because an entry cannot be left out of
                // running sums without changing those after it.
                WeightList* categories =
                    locked ? table->m_categoryWeightsWithoutCollectibles : table->m_categoryWeights;
                const int32_t category = PickOver(categories);
                int32_t value = 0;
                // The casts read the part and consumable lists as WeightList, so their pair
                // records must keep the same layout as WeightList's.
                if (category == 1)
                    value = PickOver(reinterpret_cast<WeightList*>(table->m_partItems));
                else if (category == 2)
                    value = PickOver(reinterpret_cast<WeightList*>(table->m_consumableItems));
                else if (category == 3)
                    value = PickOver(table->m_collectibleItems);
                else if (category == 5)
                    value = PickOver(table->m_secondCurrencyItems);
                else if (category == 4)
                {
                    const int32_t amount = PickOver(table->m_currencyItems);
                    const int32_t v = RewardBox::Range(-table->m_variationPercent, table->m_variationPercent);
                    value = TorvoEngine::Mathf::RoundToInt(static_cast<float>(amount) *
                                                           (1.0f + static_cast<float>(v) / 100.0f));
                }
                rolls->Data()[t] = RewardRoll{category, value};
            }
            benchmark::DoNotOptimize(rolls);
        }
}
BENCHMARK(BM_HandWrittenPickOverTheSameTables)->Unit(benchmark::kMicrosecond);

struct Setup
{
    Setup()
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
        // Outside play every category counts, without the progress store.
        TorvoEngine::icall::Register<TorvoEngine::icall::Id::Application_get_isPlaying>([]() -> bool { return false; });
        // The level benchmarks cannot run without this data, so a script exception here ends the
        // program with its text.
        try
        {
            SetUpLevels();
        }
        catch (const rt::ManagedException& e)
        {
            std::fprintf(stderr, "game_liveops_bench: the levels could not be set up: %s\n",
                         rt::ExceptionToStringUtf8(e.Get()).c_str());
            std::abort();
        }
        RewardBox::s_range = &Draw;
        RewardBox::s_remoteValue = rt::NewObject<RemoteConfigValue>(rt::StringNew(RewardBox::kRemoteKey), nullptr);
        // The stream does not throw when the sample cannot be opened, so success is judged by
        // s_loaded after the load.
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
            // The index in items must be the category number that the picks branch on. The full
            // category list is copied, which matches the game's rolls only while the collectibles
            // are not locked.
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
