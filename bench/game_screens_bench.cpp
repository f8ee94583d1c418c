// The coroutine runner's routines against plain timers, the level-selection layout arithmetic
// against a hand-written loop, the part bar's row of 14 buttons against a hand-written loop (goal at
// most 1.5x), and the activation manager's evaluation of 500 listeners after one
// notification code against a hand-written loop over the same condition lists held as bit masks.
// Beside them, the same routines as plain objects behind a virtual step making the same calls (the least
// their contract asks). Goals: the routines within 3x of the timers, the layout within 2x of the loop, the
// activation manager within 2x of its loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "platform/runtime/ClassBuilder.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/ui/menus/DailyRewardManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameTime.h"
#include "game/ui/level/PartButtonBar.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/ui/screens/ConditionalActivationManager.h"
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

// The least the routines' contract asks of a step: the same two kinds of routine as plain objects behind one
// virtual step (the runner steps enumerators it does not know), reading the game's frame time as the
// routines do and calling the same script delegates. The routines' distance from this row is the cost of
// their being script objects stepped through the enumerator interface.
struct PlainRoutine
{
    virtual ~PlainRoutine() = default;
    virtual bool MoveNext() = 0;
    int32_t state = 0;
    float remaining = 0;
};
struct PlainDelayedCall final : PlainRoutine
{
    GameAction* action = nullptr;
    float delay = 0;
    bool MoveNext() override
    {
        if (state == -1)
            return false;
        if (state == 0)
        {
            remaining = delay;
            state = 1;
        }
        if (remaining <= 0.0f)
        {
            state = -1;
            if (action != nullptr)
                action->Invoke();
            return false;
        }
        remaining -= GameTime::get_DeltaTime();
        return true;
    }
};
struct PlainCountdown final : PlainRoutine
{
    ProgressFloatCallback* progress = nullptr;
    float duration = 0;
    bool MoveNext() override
    {
        if (state == -1)
            return false;
        if (state == 0)
        {
            remaining = duration;
            state = 1;
            return true;
        }
        remaining -= GameTime::get_DeltaTime();
        const bool over = remaining <= 0.0f;
        if (over)
            state = -1;
        progress->Invoke(over ? 0.0f : remaining / duration);
        return !over;
    }
};

void BM_PlainRoutinesThroughTheSameCalls(benchmark::State& state)
{
    GameAction* action = rt::NewDelegate<GameAction, &Fired>();
    ProgressFloatCallback* progress = rt::NewDelegate<ProgressFloatCallback, &Progress>();
    const uint32_t actionHandle = rt::GCHandleNew(action), progressHandle = rt::GCHandleNew(progress);
    std::vector<std::unique_ptr<PlainRoutine>> routines(kRoutines);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kRoutines; ++i)
            if (i % 2 == 0)
            {
                auto routine = std::make_unique<PlainDelayedCall>();
                routine->action = action;
                routine->delay = kSeconds;
                routines[i] = std::move(routine);
            }
            else
            {
                auto routine = std::make_unique<PlainCountdown>();
                routine->progress = progress;
                routine->duration = kSeconds;
                routines[i] = std::move(routine);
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
    }
    benchmark::DoNotOptimize(g_fired);
    rt::GCHandleFree(actionHandle);
    rt::GCHandleFree(progressHandle);
}
BENCHMARK(BM_PlainRoutinesThroughTheSameCalls)->Unit(benchmark::kMillisecond);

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

// The part bar's row of 14 buttons on a 480 x 320 screen (quarter spacing, then the squeeze), every
// frame: the bar's layout and positions against a hand-written loop computing the same. The frame share
// is the layout's time over a 60 Hz frame.
constexpr int kBarButtons = 14;
constexpr double kFrameSeconds = 1.0 / 60.0;

void BM_PartBarLayout(benchmark::State& state)
{
    std::vector<TorvoEngine::Vector3> positions(kBarButtons);
    const TorvoEngine::Vector3 centre{0.0f, -8.0f, 1.0f}, right{1.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        const PartBarLayout layout = PartButtonBar::ComputeLayout(kBarButtons, 2.0f, 1.0f, 480.0f, 320.0f);
        PartButtonBar::ComputePositions(layout, kBarButtons, centre, right, positions.data());
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    // Seconds per iteration over a hundredth of a frame's seconds: the percent of a frame.
    state.counters["frame_share_percent"] = benchmark::Counter(
        kFrameSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PartBarLayout);

void BM_HandWrittenBarLoop(benchmark::State& state)
{
    std::vector<TorvoEngine::Vector3> positions(kBarButtons);
    for (auto _ : state)
    {
        const float half = 10.0f * 480.0f / 320.0f, gaps = kBarButtons - 1;
        float step = 3.0f, room = half - step / 2.0f, scale = 1.0f;
        if (gaps * step / 2.0f > room)
        {
            step = 2.25f;
            room = half - step / 2.0f;
        }
        if (gaps * step / 2.0f > room)
            scale = room / (gaps * step / 2.0f);
        for (int i = 0; i < kBarButtons; ++i)
            positions[i] = TorvoEngine::Vector3{(-gaps * step / 2.0f + static_cast<float>(i) * step) * scale, -8.0f, 1.0f};
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenBarLoop);

constexpr int kListeners = 500;

// A listener of the manager with fixed lists; its element is a flag.
struct BenchListener : rt::Object
{
    rt::List<ActivationCondition>* m_enabling;
    rt::List<ActivationCondition>* m_disabling;
    bool m_active;

    rt::List<ActivationCondition>* GetEnablingConditions() { return m_enabling; }
    rt::List<ActivationCondition>* GetDisablingConditions() { return m_disabling; }
    void SetActiveState(bool active) { m_active = active; }
};

void RegisterBenchListener()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    rt::ClassBuilder<BenchListener>(rt::ImageGetOrCreate("GameScreensBench.dll"), "GameScreensBench",
                                    "BenchListener", rt::TypeAttr::Public)
        .implements<IConditionalActivation>()
        .TORVO_RT_FIELD(BenchListener, m_enabling, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(BenchListener, m_disabling, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(BenchListener, m_active, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(BenchListener, GetEnablingConditions, V)
        .TORVO_RT_METHOD(BenchListener, GetDisablingConditions, V)
        .TORVO_RT_METHOD(BenchListener, SetActiveState, V);
}

// Listener i is enabled by condition 20 or by condition 1 + i % 4, and disabled by condition 21 + i % 2.
void ListenerConditions(int i, std::vector<int32_t>* enabling, std::vector<int32_t>* disabling)
{
    *enabling = {20, 1 + i % 4};
    *disabling = {21 + i % 2};
}

// Codes 62 and 63 in turn (condition 20 set and cleared): each iteration is one code and one evaluation
// that switches every listener.
void BM_ConditionalActivationEvaluate(benchmark::State& state)
{
    RegisterBenchListener();
    auto* manager = rt::New<ConditionalActivationManager>();
    const uint32_t managerHandle = rt::GCHandleNew(manager);
    manager->InitializeConditions();
    for (int i = 0; i < kListeners; ++i)
    {
        auto* listener = rt::NewObject<BenchListener>();
        std::vector<int32_t> enabling, disabling;
        ListenerConditions(i, &enabling, &disabling);
        listener->m_enabling = rt::NewList<ActivationCondition>();
        listener->m_disabling = rt::NewList<ActivationCondition>();
        for (int32_t c : enabling)
            listener->m_enabling->Add(static_cast<ActivationCondition>(c));
        for (int32_t c : disabling)
            listener->m_disabling->Add(static_cast<ActivationCondition>(c));
        manager->Register(static_cast<IConditionalActivation*>(static_cast<rt::Object*>(listener)), false);
    }
    int32_t code = 62;
    for (auto _ : state)
    {
        manager->OnNotification(ObjectCodeEvent{code, 0});
        code = code == 62 ? 63 : 62;
    }
    benchmark::DoNotOptimize(manager->GetCondition(20));
    rt::GCHandleFree(managerHandle);
}
BENCHMARK(BM_ConditionalActivationEvaluate);

struct MaskListener
{
    uint32_t enabling;
    uint32_t disabling;
    bool stored;
    bool active;
};

void BM_HandWrittenActivationLoop(benchmark::State& state)
{
    std::vector<MaskListener> listeners(kListeners);
    for (int i = 0; i < kListeners; ++i)
    {
        std::vector<int32_t> enabling, disabling;
        ListenerConditions(i, &enabling, &disabling);
        for (int32_t c : enabling)
            listeners[i].enabling |= 1u << c;
        for (int32_t c : disabling)
            listeners[i].disabling |= 1u << c;
    }
    uint32_t flags = 1u;
    std::vector<int> changed;
    changed.reserve(kListeners);
    bool set = true;
    for (auto _ : state)
    {
        flags = set ? flags | (1u << 20) : flags & ~(1u << 20);
        set = !set;
        changed.clear();
        for (int i = 0; i < kListeners; ++i)
        {
            const bool wanted = (listeners[i].enabling & flags) != 0 && (listeners[i].disabling & flags) == 0;
            if (wanted != listeners[i].stored)
                changed.push_back(i);
        }
        for (int i : changed)
        {
            listeners[i].stored = !listeners[i].stored;
            listeners[i].active = listeners[i].stored;
        }
        benchmark::DoNotOptimize(listeners.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenActivationLoop);

// The rewarded video's cooldown label over 10,000 frames of 1/60 s, counting down from 200 s: it
// formats only when a shown number changes. Against std::snprintf of the same three numbers every
// frame. Goal: within 2x.
constexpr int kLabelFrames = 10000;
constexpr float kLabelFrame = 1.0f / 60.0f;

void BM_VideoCooldownLabelRefresh(benchmark::State& state)
{
    auto* label = rt::New<VideoCooldownLabel>();
    const uint32_t handle = rt::GCHandleNew(label);
    for (auto _ : state)
    {
        label->m_hours = label->m_minutes = label->m_seconds = -1;
        float left = 200.0f;
        for (int frame = 0; frame < kLabelFrames; ++frame, left -= kLabelFrame)
            benchmark::DoNotOptimize(label->Step(left));
        benchmark::DoNotOptimize(label->m_text);
    }
    rt::GCHandleFree(handle);
}
BENCHMARK(BM_VideoCooldownLabelRefresh)->Unit(benchmark::kMicrosecond);

void BM_SnprintfCooldownText(benchmark::State& state)
{
    char text[32];
    for (auto _ : state)
    {
        float left = 200.0f;
        for (int frame = 0; frame < kLabelFrames; ++frame, left -= kLabelFrame)
        {
            const int total = static_cast<int>(left);
            std::snprintf(text, sizeof text, "%d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
            benchmark::DoNotOptimize(text);
        }
    }
}
BENCHMARK(BM_SnprintfCooldownText)->Unit(benchmark::kMicrosecond);

// The daily reward calendar's window (the next UTC midnight and the one after) for 100,000 server times
// a little over an hour apart, against a hand-written floor-to-midnight computation. Goal: within 1.2x.
constexpr int kWindowTimes = 100000;
constexpr int64_t kWindowStart = 1700000000;
constexpr int64_t kWindowStep = 3907;

void BM_RewardWindowCompute(benchmark::State& state)
{
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kWindowTimes; ++i)
        {
            const RewardWindow w = RewardWindow::Compute(kWindowStart + i * kWindowStep, 0, false);
            sum += int64_t{w.unlock} + w.expiry;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RewardWindowCompute)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenUtcMidnight(benchmark::State& state)
{
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kWindowTimes; ++i)
        {
            const int64_t t = kWindowStart + i * kWindowStep;
            const int64_t midnight = t - ((t % 86400) + 86400) % 86400;
            const int64_t unlock = std::min<int64_t>(midnight + 86400, INT32_MAX);
            const int64_t expiry = std::min<int64_t>(midnight + 2 * 86400, INT32_MAX);
            sum += unlock + expiry;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HandWrittenUtcMidnight)->Unit(benchmark::kMicrosecond);
// The pack screen's tiles for 60 levels: each tile's stars (normal or special by its indexed counts),
// its best time as text and its lock, through the tiles' own look, against a hand-written build of the
// same masks and texts with std::snprintf. Goal: at most 1.5x.
constexpr int kPackTiles = 60;

struct PackInput
{
    int32_t stars;
    int32_t special;
    bool open;
    bool hasTime;
    float time;
};

std::vector<PackInput> PackInputs()
{
    std::vector<PackInput> inputs;
    for (int i = 0; i < kPackTiles; ++i)
        inputs.push_back({i % 4, i % 3, i % 5 != 4, i % 2 == 0, 30.0f + static_cast<float>(i) * 17.25f});
    return inputs;
}

void BM_PackTileLooks(benchmark::State& state)
{
    const std::vector<PackInput> inputs = PackInputs();
    std::vector<PackTileLook> looks(kPackTiles);
    for (auto _ : state)
    {
        for (int i = 0; i < kPackTiles; ++i)
        {
            const PackInput& in = inputs[i];
            looks[i] = in.open ? PackButton::ComputeLook(in.stars, in.special, false, in.hasTime, in.time)
                               : PackTileLook{0, 0, nullptr};
        }
        benchmark::DoNotOptimize(looks.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PackTileLooks)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenPackTiles(benchmark::State& state)
{
    struct Look
    {
        uint8_t normal, special;
        std::string time;
    };
    const std::vector<PackInput> inputs = PackInputs();
    std::vector<Look> looks(kPackTiles);
    for (auto _ : state)
    {
        for (int i = 0; i < kPackTiles; ++i)
        {
            const PackInput& in = inputs[i];
            Look look{0, 0, std::string()};
            if (in.open)
            {
                for (int s = 0; s < 3; ++s)
                    if (s < in.stars)
                        (s < in.special ? look.special : look.normal) |= static_cast<uint8_t>(1 << s);
                if (in.hasTime)
                {
                    const float t = in.time < 0.0f ? 0.0f : (in.time > 3599.99f ? 3599.99f : in.time);
                    const long long total = std::llround(static_cast<double>(t) * 1000.0);
                    char text[32];
                    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", total / 60000, total / 1000 % 60,
                                  total % 1000 / 10);
                    look.time = text;
                }
            }
            looks[i] = std::move(look);
        }
        benchmark::DoNotOptimize(looks.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandWrittenPackTiles)->Unit(benchmark::kMicrosecond);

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
