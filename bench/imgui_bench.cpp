// One OnGUI pass of 1,000 controls asking for their IDs, against the same hints looked up in a hash map.
// The hints repeat in groups, as buttons of one kind do, so the search in the ID list has to skip by hint.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/imgui/GUIState.h"

namespace
{
constexpr int kControls = 1000;

std::vector<int32_t> MakeHints()
{
    std::vector<int32_t> hints;
    for (int i = 0; i < kControls; ++i)
        hints.push_back(2001146706 + i % 7);
    return hints;
}

void BM_ControlIDs_1000(benchmark::State& state)
{
    const std::vector<int32_t> hints = MakeHints();
    DisplayGUIState gui(0);
    NativeEvent event(0);
    event.type = kNativeEventRepaint;
    gui.MakeCurrentEvent(&event);
    ControlIDSequence ids;
    int64_t sum = 0;
    for (auto _ : state)
    {
        gui.BeginOnGUI(ids);
        for (int32_t hint : hints)
            sum += gui.GetControlID(hint, kFocusTypeNative);
        gui.EndOnGUI();
    }
    benchmark::DoNotOptimize(sum);
    if (ids.entries.size() != size_t(kControls))
        state.SkipWithError("control IDs were not stable across passes");
}
BENCHMARK(BM_ControlIDs_1000);

void BM_ControlIDs_HashMap(benchmark::State& state)
{
    const std::vector<int32_t> hints = MakeHints();
    // Keyed by hint and occurrence, what a map-based ID table would need to tell repeated hints apart.
    std::unordered_map<int64_t, int32_t> map;
    std::unordered_map<int32_t, int32_t> seen;
    std::vector<int64_t> keys;
    for (int i = 0; i < kControls; ++i)
    {
        const int64_t key = (int64_t(hints[size_t(i)]) << 20) | seen[hints[size_t(i)]]++;
        keys.push_back(key);
        map.emplace(key, i + 1);
    }
    int64_t sum = 0;
    for (auto _ : state)
    {
        for (int64_t key : keys)
            sum += map.find(key)->second;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ControlIDs_HashMap);
} // namespace

BENCHMARK_MAIN();
