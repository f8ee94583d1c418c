// The reward effects of the results screen, one frame at a time, against a hand-written loop of the same
// work in the same binary:
// BM_RewardsFrame: 1,000 coins in flight steered by `FlyingRewardCollector::Advance` (read the target and
// the coin, steer the velocity toward the target at the default speed, move the transform) and three
// `AnimatedCounter`s each taking one counting step (step size, the shown number, its text).
// BM_RewardsByHand: the same 1,000 transforms moved with the same arithmetic and three number texts made.
// Goal: at most 2 times; the counter "frame_share_pct" is the frame's share of 16.67 ms (goal: below 5).
// The target is far away, so no coin arrives and every frame does the same work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/GameBenchEngine.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/ui/AnimatedCounter.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int kCoins = 1000;
constexpr int kCounters = 3;
constexpr float kStep = 1.0f / 60.0f;
constexpr double kFrameSeconds = 0.01667;

struct Scene
{
    uint32_t collector = 0;
    std::vector<uint32_t> counters;
    std::vector<uint32_t> coins;    // transforms of the collector's coins
    std::vector<uint32_t> byHand;   // transforms the hand loop moves
    std::vector<TE::Vector3> velocities;
    TE::Vector3 target{};
};
Scene* g_scene = nullptr;

using gamebench::Held;

struct Setup
{
    Setup()
    {
        static Scene scene;
        g_scene = &scene;
        gamebench::EngineStart start;
        gamebench::StartEngine(start);
        auto* hud = rt::NewObject<TE::GameObject>(RT_STR("Coins"));
        auto* collector = hud->AddComponent<FlyingRewardCollector>();
        auto* target = rt::NewObject<TE::GameObject>(RT_STR("Target"));
        scene.target = TE::Vector3{1.0e6f, 1.0e6f, 0.0f};
        target->get_transform()->set_position(scene.target);
        collector->m_target = target->get_transform();
        collector->m_rewards = rt::NewObject<rt::List<FlyingReward*>>();
        for (int i = 0; i < kCoins; ++i)
        {
            const TE::Vector3 at{static_cast<float>(i % 40), static_cast<float>(i / 40), 0.0f};
            const TE::Vector3 v{20.0f * std::cos(0.1f * i), 20.0f * std::sin(0.1f * i), 0.0f};
            auto* coin = rt::NewObject<TE::GameObject>(RT_STR("Coin"));
            coin->get_transform()->set_position(at);
            auto* reward = rt::New<FlyingReward>();
            reward->m_transform = coin->get_transform();
            reward->m_velocity = v;
            collector->m_rewards->Add(reward);
            scene.coins.push_back(rt::GCHandleNew(coin->get_transform()));
            auto* plain = rt::NewObject<TE::GameObject>(RT_STR("Plain"));
            plain->get_transform()->set_position(at);
            scene.byHand.push_back(rt::GCHandleNew(plain->get_transform()));
            scene.velocities.push_back(v);
        }
        scene.collector = rt::GCHandleNew(collector);
        for (int i = 0; i < kCounters; ++i)
        {
            auto* object = rt::NewObject<TE::GameObject>(RT_STR("Counter"));
            auto* counter = object->AddComponent<AnimatedCounter>();
            counter->m_texts = rt::NewArray<TE::TextMesh*>(0);
            scene.counters.push_back(rt::GCHandleNew(counter));
        }
    }
    ~Setup()
    {
        for (uint32_t h : g_scene->coins)
            rt::GCHandleFree(h);
        for (uint32_t h : g_scene->byHand)
            rt::GCHandleFree(h);
        for (uint32_t h : g_scene->counters)
            rt::GCHandleFree(h);
        rt::GCHandleFree(g_scene->collector);
    }
};

void Report(benchmark::State& state, double seconds)
{
    const double perFrame = seconds / static_cast<double>(state.iterations());
    state.counters["frame_share_pct"] = perFrame / kFrameSeconds * 100.0;
    state.counters["coins"] = kCoins;
}

void BM_RewardsFrame(benchmark::State& state)
{
    auto* collector = Held<FlyingRewardCollector>(g_scene->collector);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        collector->Advance(kStep);
        for (uint32_t h : g_scene->counters)
        {
            auto* counter = Held<AnimatedCounter>(h);
            counter->m_value = counter->m_shownValue + 5000; // always counting, in the top band
            counter->m_nextStepTime = 0.0f;                  // a step every frame
            counter->Update();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Report(state, seconds);
}
BENCHMARK(BM_RewardsFrame)->Unit(benchmark::kMicrosecond);

void BM_RewardsByHand(benchmark::State& state)
{
    int32_t shown[kCounters] = {};
    double seconds = 0.0;
    size_t length = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        const TE::Vector3 target = g_scene->target;
        for (int i = 0; i < kCoins; ++i)
        {
            TE::Transform* t = Held<TE::Transform>(g_scene->byHand[static_cast<size_t>(i)]);
            const TE::Vector3 p = t->get_position();
            const float dx = target.x - p.x, dy = target.y - p.y, dz = target.z - p.z;
            const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            TE::Vector3& v = g_scene->velocities[static_cast<size_t>(i)];
            const float k = kStep * 4.0f;
            v.x += (dx / len * 12.0f - v.x) * k;
            v.y += (dy / len * 12.0f - v.y) * k;
            v.z += (dz / len * 12.0f - v.z) * k;
            t->set_position(TE::Vector3{p.x + v.x * kStep, p.y + v.y * kStep, p.z + v.z * kStep});
        }
        for (int32_t& s : shown)
        {
            s += 500 + (s % 500);
            length += rt::StringLength(rt::StringNew(std::to_string(s).c_str()));
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    benchmark::DoNotOptimize(length);
    Report(state, seconds);
}
BENCHMARK(BM_RewardsByHand)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
