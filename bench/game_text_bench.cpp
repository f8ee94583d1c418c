// The localisation manager's key lookups against a standard hash map of UTF-16 keys, and the text wrap
// (words, icon tags counted as one character) against a plain greedy wrap of the same texts.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/Runtime.h"

namespace
{
constexpr int kEntries = 2000;
constexpr int kLookups = 5000;
constexpr int kTexts = 1000;
constexpr int kLineLength = 24;

// Collects the runtime handles taken by the lookup benchmark, to be freed together when Setup is
// destroyed. One call adds 5,001: the manager and 5,000 keys.
std::vector<uint32_t> g_handles;

// Returns its argument, so a string can be created, held and stored in one expression.
rt::String* Keep(rt::String* s)
{
    g_handles.push_back(rt::GCHandleNew(s));
    return s;
}

std::u16string Key(int i)
{
    const std::string k = "screen.item." + std::to_string(i);
    // Widening char by char is correct because the key consists of ASCII characters.
    return std::u16string(k.begin(), k.end());
}

void BM_LocalizationLookup(benchmark::State& state)
{
    auto* manager = rt::NewObject<LocalizationManager>();
    g_handles.push_back(rt::GCHandleNew(manager));
    for (int i = 0; i < kEntries; ++i)
    {
        const std::u16string key = Key(i);
        manager->SetEntry(rt::StringNewUtf16(key.data(), static_cast<int32_t>(key.size())),
                          LocalizationEntry::Make(rt::StringNew("text"), 1.0f, 1.0f));
    }
    std::vector<rt::String*> keys;
    for (int i = 0; i < kLookups; ++i)
    {
        // Since 7 and 2,000 share no factor, the first 2,000 lookups hit each entry once, out of
        // insertion order, and the 5,000 make two and a half passes. BM_UnorderedMapLookup uses
        // the same sequence; keep the two equal.
        const std::u16string key = Key((i * 7) % kEntries);
        keys.push_back(Keep(rt::StringNewUtf16(key.data(), static_cast<int32_t>(key.size()))));
    }
    for (auto _ : state)
        for (rt::String* key : keys)
            benchmark::DoNotOptimize(manager->GetEntry(key, nullptr));
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_LocalizationLookup);

// The map's value type, with the text and the two numbers that LocalizationEntry::Make is given in
// the other benchmark.
struct PlainEntry
{
    std::u16string text;
    float size = 1.0f, spacing = 1.0f;
};

void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::u16string, PlainEntry> table;
    for (int i = 0; i < kEntries; ++i)
        table[Key(i)] = PlainEntry{u"text"};
    std::vector<std::u16string> keys;
    for (int i = 0; i < kLookups; ++i)
        keys.push_back(Key((i * 7) % kEntries));
    for (auto _ : state)
        for (const std::u16string& key : keys)
        {
            auto found = table.find(key);
            // An entry with empty text counts as not found. The comparison with end() has to come
            // first, because the entry may be read only when the key exists.
            benchmark::DoNotOptimize(found != table.end() && !found->second.text.empty() ? &found->second
                                                                                         : nullptr);
        }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapLookup);

std::vector<std::u16string> Texts()
{
    const std::u16string icon = u"<quad material=1 size=30 x=0.25 y=0.5 width=0.125 height=0.125>";
    const std::u16string words[] = {u"collect", u"the", u"golden", u"coins", u"before", u"time",
                                    u"runs",    u"out", u"and",    u"win",   u"a",      u"reward"};
    std::vector<std::u16string> texts;
    for (int t = 0; t < kTexts; ++t)
    {
        std::u16string text;
        // Lengths cycle from 6 to 19 words, and about one word in nine is the icon. Text 0 reads:
        // collect, time, a, coins, the icon, the.
        const int count = 6 + t % 14;
        for (int w = 0; w < count; ++w)
        {
            if (!text.empty())
                text += u' ';
            // Stepping by 5 through twelve words visits each before any repeats, so neighbouring
            // words differ in length.
            text += (w + t) % 9 == 4 ? icon : words[(w * 5 + t) % 12];
        }
        texts.push_back(text);
    }
    return texts;
}

void BM_WrapText(benchmark::State& state)
{
    const std::vector<std::u16string> texts = Texts();
    for (auto _ : state)
        for (const std::u16string& text : texts)
            benchmark::DoNotOptimize(TextLocalization::Wrap(text, kLineLength, false, false));
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_WrapText);

// Greedy: words joined by spaces, a break before the word that would pass the line length.
std::u16string GreedyWrap(const std::u16string& text, int lineLength)
{
    std::u16string out;
    // A break takes the place of a space, so the output is never longer than the input and this
    // reservation suffices.
    out.reserve(text.size() + 8);
    int line = 0;
    size_t start = 0;
    // The test includes start == size so that an empty text or a trailing space yields one last
    // empty word. After the final word start is size + 1 and the loop ends.
    while (start <= text.size())
    {
        size_t end = text.find(u' ', start);
        if (end == std::u16string::npos)
            end = text.size();
        const int length = static_cast<int>(end - start);
        // line sums word lengths without the joining spaces. At a length of 24, "collect time a
        // coins" counts 17, "<quad" makes 22, and "material=1" would make 32, so the break falls
        // before it. The line > 0 test lets an overlong word stand on a line of its own.
        if (line > 0 && line + length >= lineLength)
        {
            out += u'\n';
            line = 0;
        }
        else if (!out.empty())
            out += u' ';
        out.append(text, start, end - start);
        line += length;
        start = end + 1;
    }
    return out;
}

void BM_GreedyWrap(benchmark::State& state)
{
    const std::vector<std::u16string> texts = Texts();
    for (auto _ : state)
        for (const std::u16string& text : texts)
            benchmark::DoNotOptimize(GreedyWrap(text, kLineLength));
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_GreedyWrap);

struct Setup
{
    Setup()
    {
        // The engine's API and then the game's scripts are installed before the runtime is
        // initialised, and the benchmarks create their objects after that.
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
    }
    ~Setup()
    {
        for (uint32_t handle : g_handles)
            rt::GCHandleFree(handle);
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
