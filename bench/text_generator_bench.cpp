// TextGenerator.Populate with the string and settings of its last generation (the cache hit: a string
// comparison and the settings comparison) against one std::u16string comparison of the same text.
// Goal: the hit costs at most 1.5 times the comparison.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/text/TextBindings.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;

constexpr char16_t kText[] = u"Lap 3 of 5 - best 1:02.345 - fuel 42% - boost ready";

struct Bench
{
    TE::TextGenerator* generator = nullptr;
    rt::String* text = nullptr;
    TE::TextGenerationSettings settings{};
};

Bench& Started()
{
    static Bench bench = []
    {
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        InstallTextBindings();
        TE::InstallEngineScriptingApi();
        SetScriptingRuntimeUsesFinalizerThread(false);
        const char* const args[] = {""};
        StartScriptingRuntime("Data/Managed", "Data/Managed", 1, args);
        Bench b;
        b.generator = rt::NewObject<TE::TextGenerator>();
        b.text = rt::StringNewUtf16(kText, int32_t(std::char_traits<char16_t>::length(kText)));
        b.settings.color = TE::Color{1, 1, 1, 1};
        b.settings.lineSpacing = 1;
        b.settings.scaleFactor = 1;
        b.settings.generationExtents = TE::Vector2{400, 40};
        b.generator->Populate(b.text, b.settings); // the one generation
        // Held by a GC handle: the statics of this program are not scanned.
        rt::GCHandleNew(b.generator, false);
        rt::GCHandleNew(b.text, false);
        // No finalizer runs at this program's exit: the generator's native part goes with Dispose.
        std::atexit([] { Started().generator->Dispose(); });
        return b;
    }();
    return bench;
}

void BM_PopulateCacheHit(benchmark::State& state)
{
    Bench& b = Started();
    // An equal string in another object, as a caller that rebuilt its text would pass.
    rt::String* again = rt::StringNewUtf16(kText, b.text->Length());
    rt::GCHandleNew(again, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.generator->Populate(again, b.settings));
}
BENCHMARK(BM_PopulateCacheHit);

void BM_U16StringCompare(benchmark::State& state)
{
    const std::u16string a(kText), b(kText);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
        benchmark::DoNotOptimize(a == b);
    }
}
BENCHMARK(BM_U16StringCompare);
} // namespace

BENCHMARK_MAIN();
