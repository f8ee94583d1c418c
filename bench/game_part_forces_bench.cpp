// The thrust and wing parts' force computation for one fixed step of 200 parts of each kind: the wings'
// lift for their airflows through WingPart::LiftForce (the part's LinearCurve), the thrust parts' push
// through ThrustPart::StrengthAt at their times since the trigger, against a hand-written loop computing
// the same forces from a plain array of the curve's points. Both sides sum their forces, so a drift shows.
// Goal: at most 1.3 times. Applying the forces to bodies is the physics step's, measured by
// game_parts_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/math/Mathf.h"
#include "game/GameScripts.h"
#include "game/ui/LocalizedFormatText.h"
#include "game/vehicle/parts/ThrustPart.h"
#include "game/vehicle/parts/WingPart.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;
using TE::Vector3;

constexpr int kParts = 200;

// The airflow of wing i and the time since the trigger of thrust part i: spread over every phase.
Vector3 Airflow(int i)
{
    const float a = static_cast<float>(i) * 0.0314f;
    return Vector3{std::cos(a) * (5.0f + i % 7), std::sin(a) * (5.0f + i % 7), 0.0f};
}
float Since(int i)
{
    return static_cast<float>(i) * 0.02f;
}
// The right axis of wing i: the parts of a running vehicle are tilted each its own way (up to 40 degrees
// either side), so neither loop can hold one part's chord for the next. The forward axis is the plane's
// normal.
const std::vector<Vector3>& Rights()
{
    static const std::vector<Vector3> rights = []
    {
        std::vector<Vector3> out;
        for (int i = 0; i < kParts; ++i)
        {
            const float tilt = static_cast<float>(i % 9 - 4) * 10.0f * TE::Mathf::Deg2Rad;
            out.push_back(Vector3{std::cos(tilt), std::sin(tilt), 0.0f});
        }
        return out;
    }();
    return rights;
}

struct Parts
{
    std::vector<WingPart*> wings;
    std::vector<ThrustPart*> thrusts;
    std::vector<uint32_t> handles;
    Parts()
    {
        for (int i = 0; i < kParts; ++i)
        {
            auto* wing = rt::NewObject<WingPart>();
            wing->m_liftFactor = 0.05f;
            WingPart::FillLiftCurve(wing->m_liftCurve);
            auto* thrust = rt::NewObject<ThrustPart>();
            wings.push_back(wing);
            thrusts.push_back(thrust);
            handles.push_back(rt::GCHandleNew(wing));
            handles.push_back(rt::GCHandleNew(thrust));
        }
    }
    ~Parts()
    {
        for (uint32_t h : handles)
            rt::GCHandleFree(h);
    }
};

void BM_PartForcesThroughTheParts(benchmark::State& state)
{
    Parts parts;
    const std::vector<Vector3>& rights = Rights();
    const Vector3 forward{0, 0, 1};
    float sum = 0.0f;
    for (auto _ : state)
    {
        sum = 0.0f;
        for (int i = 0; i < kParts; ++i)
        {
            sum += parts.wings[i]->LiftForce(Airflow(i), rights[i], forward, (i & 1) != 0).get_magnitude();
            ThrustPart* t = parts.thrusts[i];
            sum += t->StrengthAt(Since(i)) * t->m_thrustForce;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["force_sum"] = sum;
}
BENCHMARK(BM_PartForcesThroughTheParts)->Unit(benchmark::kMicrosecond);

// The same forces by hand: the curve as a plain array, the same vector steps.
constexpr float kCurve[10][2] = {{-180, 0}, {-135, -1.5f}, {-90, 0}, {-45, -1.5f}, {-10, 0},
                                 {10, 1},   {45, 1.5f},    {90, 0},  {135, -1.5f}, {180, 0}};
float Curve(float x)
{
    if (x < kCurve[0][0])
        return kCurve[0][1];
    if (x > kCurve[9][0])
        return kCurve[9][1];
    for (int i = 0; i + 1 < 10; ++i)
        if (x >= kCurve[i][0] && x <= kCurve[i + 1][0])
        {
            const float span = kCurve[i + 1][0] - kCurve[i][0];
            const float t = std::clamp((x - kCurve[i][0]) / span, 0.0f, 1.0f);
            return kCurve[i][1] + (kCurve[i + 1][1] - kCurve[i][1]) * t;
        }
    return 0.0f;
}
Vector3 Rotate(Vector3 v, Vector3 k, float degrees)
{
    const float r = degrees * TE::Mathf::Deg2Rad, c = std::cos(r), s = std::sin(r);
    return v * c + Vector3::Cross(k, v) * s + k * (Vector3::Dot(k, v) * (1.0f - c));
}

void BM_SameForcesByHand(benchmark::State& state)
{
    const std::vector<Vector3>& rights = Rights();
    const Vector3 forward{0, 0, 1};
    float sum = 0.0f;
    for (auto _ : state)
    {
        sum = 0.0f;
        for (int i = 0; i < kParts; ++i)
        {
            const Vector3 a = Airflow(i);
            const Vector3 right = rights[i];
            const float f = (i & 1) != 0 ? -1.0f : 1.0f;
            const float h = Vector3::Angle(Vector3{f, 0, 0}, right);
            const float s = TE::Mathf::Sign(Vector3::Cross(Vector3{1, 0, 0}, right).z);
            const Vector3 chord = Rotate(right, forward, (h * s - 30.0f) * 0.4f);
            const float alpha = f * TE::Mathf::Sign(Vector3::Cross(a, chord).z) * Vector3::Angle(a, chord);
            const Vector3 force =
                Vector3::Cross(forward, a.get_normalized()) * (Curve(alpha) * 0.05f * a.get_sqrMagnitude());
            sum += Vector3::ClampMagnitude(force, 100.0f).get_magnitude();
            const float t = Since(i);
            const float strength = t > 3.0f ? std::clamp(1.0f - (t - 3.0f) / 0.5f, 0.0f, 1.0f) : 1.0f;
            sum += strength * 10.0f;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["force_sum"] = sum;
}
BENCHMARK(BM_SameForcesByHand)->Unit(benchmark::kMicrosecond);

struct Setup
{
    Setup()
    {
        TE::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
