// The coroutine runner's routines against plain timers, and the level-selection layout arithmetic
// against a hand-written loop. Goals: the routines within 3x of the timers, the layout within 2x of the
// loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/screens/LevelSelectScreen.h"

namespace
{
constexpr int kRoutines = 10000;
constexpr float kFrame = 0.02f;
constexpr float kSeconds = 0.5f;

int g_fired = 0;
float g_progress = 0.0f;
void Fired()
{
    ++g_fired;
}
void Progress(float value)
{
    g_progress += value;
}

// Half delayed calls, half countdowns, stepped frame by frame until every one has ended.
void BM_CoroutineRunnerRoutines(benchmark::State& state)
{
    GameAction* action = rt::NewDelegate<GameAction, &Fired>();
    ProgressFloatCallback* progress = rt::NewDelegate<ProgressFloatCallback, &Progress>();
    const uint32_t actionHandle = rt::GCHandleNew(action), progressHandle = rt::GCHandleNew(progress);
    std::vector<rt::IEnumerator*> routines(kRoutines);
    std::vector<uint32_t> handles(kRoutines);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kRoutines; ++i)
        {
            routines[i] = i % 2 == 0 ? CoroutineRunner::DelayedCall(action, false, kSeconds)
                                     : CoroutineRunner::Countdown(false, progress, kSeconds);
            handles[i] = rt::GCHandleNew(routines[i]);
        }
        state.ResumeTiming();
        int running = kRoutines;
        std::vector<bool> done(kRoutines, false);
        while (running > 0)
            for (int i = 0; i < kRoutines; ++i)
                if (!done[i] && !routines[i]->MoveNext())
                {
                    done[i] = true;
                    --running;
                }
        state.PauseTiming();
        for (uint32_t handle : handles)
            rt::GCHandleFree(handle);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g_fired);
    rt::GCHandleFree(actionHandle);
    rt::GCHandleFree(progressHandle);
}
BENCHMARK(BM_CoroutineRunnerRoutines)->Unit(benchmark::kMillisecond);

struct Timer
{
    float remaining;
    float duration;
    bool countdown;
    bool started;
};

void BM_PlainTimers(benchmark::State& state)
{
    std::vector<Timer> timers(kRoutines);
    for (auto _ : state)
    {
        for (int i = 0; i < kRoutines; ++i)
            timers[i] = Timer{kSeconds, kSeconds, i % 2 == 1, false};
        int running = kRoutines;
        std::vector<bool> done(kRoutines, false);
        while (running > 0)
            for (int i = 0; i < kRoutines; ++i)
            {
                if (done[i])
                    continue;
                Timer& t = timers[i];
                bool ended = false;
                if (!t.countdown)
                {
                    if (t.remaining <= 0.0f)
                    {
                        Fired();
                        ended = true;
                    }
                    else
                        t.remaining -= kFrame;
                }
                else if (!t.started)
                    t.started = true;
                else
                {
                    t.remaining -= kFrame;
                    ended = t.remaining <= 0.0f;
                    Progress(ended ? 0.0f : t.remaining / t.duration);
                }
                if (ended)
                {
                    done[i] = true;
                    --running;
                }
            }
    }
    benchmark::DoNotOptimize(g_fired);
}
BENCHMARK(BM_PlainTimers)->Unit(benchmark::kMillisecond);

// The positions of 45 buttons after a change from 1024 x 768 to 1136 x 640, page 1 in view.
void BM_LevelSelectRelayout(benchmark::State& state)
{
    std::vector<TorvoEngine::Vector3> points(45);
    for (auto _ : state)
    {
        for (int n = 44; n >= 0; --n)
            points[n] = LevelSelectScreen::ButtonScreenPoint(n, 1, 1136, 640, 5, 15);
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LevelSelectRelayout);

void BM_HandWrittenLayoutLoop(benchmark::State& state)
{
    std::vector<TorvoEngine::Vector3> points(45);
    for (auto _ : state)
    {
        const float w = 1136.0f, h = 640.0f;
        const float size = w / 7.0f, upper = h * 160.0f / 768.0f;
        const float e = size > upper ? upper : size;
        const float x0 = (w - e * 4.0f) * 0.5f;
        for (int n = 44; n >= 0; --n)
        {
            const int page = n / 15, row = (n % 15) / 5, column = n % 5;
            points[n] =
                TorvoEngine::Vector3{w * static_cast<float>(page) + x0 + static_cast<float>(column) * e - w,
                                     h * 0.75f - static_cast<float>(row) * h * 0.22f, 20.0f};
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenLayoutLoop);

struct Setup
{
    Setup()
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
        namespace icall = TorvoEngine::icall;
        icall::Register<icall::Id::Time_get_deltaTime>([]() -> float { return kFrame; });
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
