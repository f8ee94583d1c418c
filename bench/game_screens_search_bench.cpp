// The game screens' collectible search: the custom parts of one tier that pass a filter, over a scene of
// 2,000 parts listed in the game data's custom-part sets (CollectibleProgress::GetByTier, the search the
// screens and the debug overlay call), against one FindObjectsOfType walk of the scene's parts with the
// same filter (the tier, then the collected flag from the progress store and the two pool flags).
// Goal: within 1.3x.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int kParts = 2000;
constexpr int kPartTypes = 20;
constexpr int32_t kTier = 2;
constexpr int32_t kFilter = custompart::kNotCollected | custompart::kInRewardPool;

// The filter as the walk applies it: the same bits CollectibleProgress::Matches builds.
bool PassesFilter(BasePart* part, int32_t mask)
{
    const bool collected = GameProgress::GetBool(part->get_name(), false, GameProgress::kLocal, nullptr);
    const int32_t own = (collected ? 0 : custompart::kNotCollected) |
                        (part->m_availableA ? custompart::kInRewardPool : 0) |
                        (part->m_availableB ? custompart::kInEventPool : 0);
    return (own & mask) == mask;
}

void BM_CollectibleSearchByTier(benchmark::State& state)
{
    int32_t found = 0;
    for (auto _ : state)
    {
        rt::Frame frame;
        rt::List<BasePart*>* result = CollectibleProgress::GetByTier(kTier, kFilter);
        found = result->get_Count();
        benchmark::DoNotOptimize(result);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_CollectibleSearchByTier)->Unit(benchmark::kMicrosecond);

void BM_FindObjectsOfTypeWalk(benchmark::State& state)
{
    int32_t found = 0;
    for (auto _ : state)
    {
        rt::Frame frame;
        auto* result = rt::NewObject<rt::List<BasePart*>>();
        rt::Array<BasePart*>* parts = TE::Object::FindObjectsOfType<BasePart>();
        for (int32_t i = 0; parts != nullptr && i < parts->Length(); ++i)
            if (BasePart* part = (*parts)[i]; part->m_tier == kTier && PassesFilter(part, kFilter))
                result->Add(part);
        found = result->get_Count();
        benchmark::DoNotOptimize(result);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_FindObjectsOfTypeWalk)->Unit(benchmark::kMicrosecond);

struct Setup
{
    Setup()
    {
        gamebench::StartEngine(gamebench::EngineStart{});
        rt::Frame frame;
        // The progress store the collected flags come from; every fifth part is collected.
        auto* progress = rt::NewObject<TE::GameObject>(rt::StringNew("Game Progress"));
        rt::GCHandleNew(progress);
        progress->AddComponent<GameProgress>();
        auto* dataHolder = rt::NewObject<TE::GameObject>(rt::StringNew("Data"));
        rt::GCHandleNew(dataHolder);
        dataHolder->SetActive(false);
        auto* data = dataHolder->AddComponent<GameData>();
        GameBehaviour::s_gameData = data;
        for (int t = 0; t < kPartTypes; ++t)
        {
            auto* set = rt::NewObject<CustomPartSet>();
            set->m_partType = t;
            data->m_customPartSets->Add(set);
        }
        for (int i = 0; i < kParts; ++i)
        {
            const std::string name = "Custom Part " + std::to_string(i);
            auto* object = rt::NewObject<TE::GameObject>(rt::StringNew(name.c_str()));
            rt::GCHandleNew(object);
            auto* part = object->AddComponent<BasePart>();
            part->m_partType = i % kPartTypes;
            part->m_tier = 1 + i % 4;
            part->m_availableA = i % 3 != 0;
            part->m_availableB = i % 2 == 0;
            data->m_customPartSets->get_Item(i % kPartTypes)->m_variants->Add(part);
            if (i % 5 == 0)
                GameProgress::SetBool(rt::StringNew(name.c_str()), true, GameProgress::kLocal);
        }
        // Both sides find the same parts.
        const int32_t byTier = CollectibleProgress::GetByTier(kTier, kFilter)->get_Count();
        int32_t byWalk = 0;
        rt::Array<BasePart*>* parts = TE::Object::FindObjectsOfType<BasePart>();
        for (int32_t i = 0; parts != nullptr && i < parts->Length(); ++i)
            byWalk += (*parts)[i]->m_tier == kTier && PassesFilter((*parts)[i], kFilter) ? 1 : 0;
        if (byTier != byWalk || byTier == 0)
        {
            std::fprintf(stderr, "the search found %d parts, the walk %d\n", byTier, byWalk);
            std::abort();
        }
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
