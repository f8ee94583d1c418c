// Quaternion.Slerp, LookRotation and Matrix4x4.TRS through their internal-call slots (the native math
// bodies as the player registers them), against the same operations written with glm.
#include <benchmark/benchmark.h>

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Matrix4x4.h"

namespace
{
using namespace TorvoEngine;
using icall::Call;
using icall::Id;

// Measures three math operations, each as a pair of benchmarks: one calls the engine's registered
// slot, the other does the same work with glm. Both read operands from the shared table built by
// In, and Start must have set up the bindings and runtime before a slot is called. Each iteration
// performs kOps operations, so a reported time of 1 ms means 10 ns per operation.
constexpr int kOps = 100000;
// Must stay 256: the loops wrap their indices with & 255.
constexpr int kInputs = 256;

// Inputs read from memory on both sides, so that neither loop can hoist a constant operand.
struct Inputs
{
    Quaternion rotations[kInputs];
    Vector3 vectors[kInputs];
    float weights[kInputs];
    Inputs()
    {
        for (int i = 0; i < kInputs; ++i)
        {
            // Runs from 0 to about 6.25, just short of a full turn, so the table holds unit
            // rotations about the y axis at evenly spaced angles.
            const float a = static_cast<float>(i) * 0.0245f;
            rotations[i] = Quaternion{0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)};
            // z is fixed at 2, so no vector is zero or parallel to the up axis, and every one
            // gives a valid look direction.
            vectors[i] = Vector3{1.0f + a, 0.5f - a * 0.1f, 2.0f};
            weights[i] = static_cast<float>(i) / kInputs;
        }
    }
};
const Inputs& In()
{
    static const Inputs inputs;
    return inputs;
}
// glm's constructor takes w first, while the engine's initialiser lists it last.
glm::quat Glm(const Quaternion& q)
{
    return glm::quat(q.w, q.x, q.y, q.z);
}
glm::vec3 Glm(const Vector3& v)
{
    return glm::vec3(v.x, v.y, v.z);
}

// Runs once, through the static's initialiser, however many slot benchmarks call it. They call it
// ahead of their timed loops, so start-up is not measured.
void Start()
{
    static const bool started = []
    {
        RegisterMathBindings();
        InstallEngineScriptingApi();
        rt::RuntimeOptions options;
        // No finalizer thread runs beside the timed loops.
        options.finalizerThread = false;
        rt::RuntimeInit(options);
        return true;
    }();
    (void)started;
}

void BM_SlotSlerp(benchmark::State& state)
{
    Start();
    const Inputs& in = In();
    Quaternion out{};
    for (auto _ : state)
        for (int i = 0; i < kOps; ++i)
        {
            // The partner 97 entries on is about 2.38 radians away. From i = 159 the index wraps
            // and the pair's dot product turns negative, so the shorter-path case is exercised
            // too.
            Quaternion a = in.rotations[i & 255], b = in.rotations[(i + 97) & 255];
            Call<Id::Quaternion_INTERNAL_CALL_SlerpUnclamped>(&a, &b, in.weights[i & 255], &out);
            benchmark::DoNotOptimize(out);
        }
}
void BM_GlmSlerp(benchmark::State& state)
{
    const Inputs& in = In();
    for (auto _ : state)
        for (int i = 0; i < kOps; ++i)
        {
            glm::quat q = glm::slerp(Glm(in.rotations[i & 255]), Glm(in.rotations[(i + 97) & 255]),
                                     in.weights[i & 255]);
            benchmark::DoNotOptimize(q);
        }
}

void BM_SlotLookRotation(benchmark::State& state)
{
    Start();
    const Inputs& in = In();
    Vector3 up{0.0f, 1.0f, 0.0f};
    Quaternion out{};
    for (auto _ : state)
        for (int i = 0; i < kOps; ++i)
        {
            Vector3 forward = in.vectors[i & 255];
            Call<Id::Quaternion_INTERNAL_CALL_LookRotation>(&forward, &up, &out);
            benchmark::DoNotOptimize(out);
        }
}
void BM_GlmLookRotation(benchmark::State& state)
{
    const Inputs& in = In();
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    for (auto _ : state)
        for (int i = 0; i < kOps; ++i)
        {
            // quatLookAtLH needs a unit direction, so the normalisation counts towards glm's time.
            // The slot is given the vector at its original length.
            glm::quat q = glm::quatLookAtLH(glm::normalize(Glm(in.vectors[i & 255])), up);
            benchmark::DoNotOptimize(q);
        }
}

void BM_SlotTRS(benchmark::State& state)
{
    Start();
    const Inputs& in = In();
    Matrix4x4 out{};
    for (auto _ : state)
        for (int i = 0; i < kOps; ++i)
        {
            // The scale comes from a different entry than the position, 31 further on.
            Vector3 p = in.vectors[i & 255], s = in.vectors[(i + 31) & 255];
            Quaternion q = in.rotations[i & 255];
            Call<Id::Matrix4x4_INTERNAL_CALL_TRS>(&p, &q, &s, &out);
            benchmark::DoNotOptimize(out);
        }
}
void BM_GlmTRS(benchmark::State& state)
{
    const Inputs& in = In();
    for (auto _ : state)
        for (int i = 0; i < kOps; ++i)
        {
            // glm::scale multiplies on the right, so the product is translation * rotation *
            // scale: a point is scaled first and moved last.
            glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), Glm(in.vectors[i & 255])) *
                                         glm::mat4_cast(Glm(in.rotations[i & 255])),
                                     Glm(in.vectors[(i + 31) & 255]));
            benchmark::DoNotOptimize(m);
        }
}
} // namespace

BENCHMARK(BM_SlotSlerp);
BENCHMARK(BM_GlmSlerp);
BENCHMARK(BM_SlotLookRotation);
BENCHMARK(BM_GlmLookRotation);
BENCHMARK(BM_SlotTRS);
BENCHMARK(BM_GlmTRS);
BENCHMARK_MAIN();
