// The loot wheel's draw against a hand-written cumulative pick over the same weights, and its spin plan
// with the braking steps against a hand-written loop of the same kinematics. Both sides draw from the
// same small generator, so the figures compare the walks, not the generators.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/liveops/LootWheel.h"
#include "platform/runtime/Runtime.h"

namespace
{
constexpr int kDraws = 100000;
// Must start nonzero, because the shifts and xors in NextValue would turn zero into zero for good.
// It is not reset between benchmarks, so each one continues the sequence where the last stopped.
uint32_t g_state = 2463534242u;

float NextValue()
{
    // A xorshift step. The top 24 of the 32 bits are kept because a float holds 24 bits exactly,
    // and dividing by 2^24 - 1 gives a value from 0 to 1, both ends included.
    g_state ^= g_state << 13;
    g_state ^= g_state >> 17;
    g_state ^= g_state << 5;
    return static_cast<float>(g_state >> 8) * (1.0f / 16777215.0f);
}

// Seven slots (a part slot of three rewards and six single ones) with weights of 1/worth, worths 10..90.
std::vector<std::vector<float>> SlotWeights()
{
    // The sum of all nine terms, about 127.3, which makes the weights add up to 1. Worth 10 gets
    // 45 / 127.3 = 0.353, and the part slot gets (6.43 + 5.63 + 5) / 127.3 = 0.134. The factor 450
    // cancels out.
    const float inverse = [] {
        float s = 0.0f;
        for (int w = 10; w <= 90; w += 10)
            s += 450.0f / static_cast<float>(w);
        return s;
    }();
    auto weight = [&](int worth) { return 450.0f / static_cast<float>(worth) / inverse; };
    return {{weight(70), weight(80), weight(90)}, {weight(40)}, {weight(50)}, {weight(10)},
            {weight(20)},                         {weight(30)}, {weight(60)}};
}

uint32_t g_wheelHandle = 0;
LootWheel* g_wheel = nullptr;

void BM_WheelChooseReward(benchmark::State& state)
{
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kDraws; ++i)
        {
            LootWheelSlot* slot = g_wheel->ChooseReward(0);
            // SlotType is the slot's index, as Setup stores it, so this sum is built like the
            // hand-written one, where -1 also stands for no pick.
            sum += slot != nullptr ? slot->SlotType : -1;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WheelChooseReward)->Unit(benchmark::kMillisecond);

void BM_HandWrittenCumulativePick(benchmark::State& state)
{
    const std::vector<std::vector<float>> weights = SlotWeights();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int i = 0; i < kDraws; ++i)
        {
            float total = 0.0f;
            for (const auto& slot : weights)
                for (float w : slot)
                    total += w;
            const float threshold = total * NextValue();
            float running = 0.0f;
            int picked = -1;
            for (size_t s = 0; s < weights.size() && picked < 0; ++s)
            {
                float w = 0.0f;
                for (float x : weights[s])
                    w += x;
                running += w;
                // With weights adding up to 1, a draw of 0.2 passes slot 0 (0.134) and stops at
                // slot 1 (0.134 + 0.088 = 0.222). The comparison includes equality so that a draw
                // of exactly 1 still lands on the last slot.
                if (threshold <= running)
                    picked = static_cast<int>(s);
            }
            sum += picked;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HandWrittenCumulativePick)->Unit(benchmark::kMillisecond);

void BM_WheelSpinPlan(benchmark::State& state)
{
    float current = 17.0f;
    for (auto _ : state)
    {
        const float e = LootWheelSpinner::BrakingDistance(30.0f, 0.15f);
        const float g = std::fmod(LootWheelSpinner::ChooseTarget(200.0f, 3.5f) + e, 360.0f);
        int32_t steps = 0;
        float speed = 0.0f;
        LootWheelSpinner::PlanCruise(current, g, 30.0f, 0.15f, &steps, &speed);
        float angle = current - static_cast<float>(steps) * speed;
        for (float v = 30.0f; v > 0.0f; v -= 0.15f)
            angle -= v;
        benchmark::DoNotOptimize(angle);
        // 37 shares no factor with 360, so the start runs through 360 different angles before
        // repeating, and the plan is timed over many distances.
        current = std::fmod(current + 37.0f, 360.0f);
    }
}
BENCHMARK(BM_WheelSpinPlan);

void BM_HandWrittenSpinKinematics(benchmark::State& state)
{
    float current = 17.0f;
    for (auto _ : state)
    {
        // The closed sum of the braking speeds 30, 29.85, ... 0.15: 200 terms averaging 15.075, so
        // 3015 degrees. It is added to the target because the angle falls during the spin.
        const float e = 30.0f * 0.5f * (30.0f / 0.15f + 1.0f);
        const float g = std::fmod(200.0f - 3.5f + e, 360.0f);
        // Equal angles give a full turn, not zero, so steps below is at least 1 and the division
        // is sound.
        float distance = current > g ? current - g : 360.0f - (g - current);
        int32_t steps = 0;
        float speed = 0.0f;
        for (;;)
        {
            steps = static_cast<int32_t>(std::ceil(distance / 30.0f));
            speed = distance / static_cast<float>(steps);
            // Cruise speed must lie within one braking step of 30; otherwise another full turn is
            // added. From 17 to 331.5 the distance is 45.5, and eight extra turns make 2925.5, or
            // 98 steps of about 29.852. The loop ends because from 200 steps on, rounding up costs
            // less than 0.15 of speed.
            if (speed >= 29.85f && speed <= 30.0f)
                break;
            distance += 360.0f;
        }
        float angle = current - static_cast<float>(steps) * speed;
        for (float v = 30.0f; v > 0.0f; v -= 0.15f)
            angle -= v;
        benchmark::DoNotOptimize(angle);
        current = std::fmod(current + 37.0f, 360.0f);
    }
}
BENCHMARK(BM_HandWrittenSpinKinematics);

struct Setup
{
    Setup()
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
        LootWheelRewardTable::s_value = &NextValue;
        // The wheel as a plain managed object: the draw reads only its slots.
        g_wheel = rt::New<LootWheel>();
        // g_wheel is a plain pointer, so this handle is what keeps the wheel alive, and through it
        // the slots and their arrays, until the destructor frees it.
        g_wheelHandle = rt::GCHandleNew(g_wheel);
        const std::vector<std::vector<float>> weights = SlotWeights();
        g_wheel->m_slots = rt::NewArray<LootWheelSlot*>(static_cast<int32_t>(weights.size()));
        for (size_t s = 0; s < weights.size(); ++s)
        {
            auto* slot = rt::New<LootWheelSlot>();
            slot->SlotType = static_cast<int32_t>(s);
            slot->Rewards = rt::NewArray<LootWheelReward>(static_cast<int32_t>(weights[s].size()));
            slot->Weights = rt::NewArray<float>(static_cast<int32_t>(weights[s].size()));
            for (size_t i = 0; i < weights[s].size(); ++i)
                (*slot->Weights)[static_cast<int32_t>(i)] = weights[s][i];
            (*g_wheel->m_slots)[static_cast<int32_t>(s)] = slot;
        }
    }
    ~Setup()
    {
        LootWheelRewardTable::s_value = nullptr;
        rt::GCHandleFree(g_wheelHandle);
        g_wheel = nullptr;
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
