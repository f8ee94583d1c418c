// The script-side value types on arrays of a million values against glm doing the same work: vector
// arithmetic, rotating vectors by quaternions, matrix products, transforming points and damping towards
// targets. Both sides read their operands from memory and store every result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"

namespace
{
using TorvoEngine::Matrix4x4;
using TorvoEngine::Quaternion;
using TorvoEngine::Vector3;

// The number of operations per pass in every benchmark here, including the matrix ones, which
// cycle through a smaller set.
constexpr size_t kCount = 1000000;
// Must stay a power of two, because the loops wrap their index with & (kMatrices - 1).
constexpr size_t kMatrices = 1024;

// Holds each operand twice, once in the script types and once in glm's (the g-prefixed vectors),
// with equal values. The scale factors in s are plain floats and serve both sides.
struct Data
{
    std::vector<Vector3> a, b, out, velocity;
    std::vector<glm::vec3> ga, gb, gout, gvelocity;
    std::vector<Quaternion> q;
    std::vector<glm::quat> gq;
    std::vector<Matrix4x4> m, mout;
    std::vector<glm::mat4> gm, gmout;
    std::vector<float> s;

    Data()
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            // The inputs repeat every 4096 elements, with f running from 0 to about 4.095. At i =
            // 1000, f is about 1, so a is (2, 1, 1), b is (3, 1, -1) and s is 1.5.
            const float f = static_cast<float>(i % 4096) * 0.001f;
            a.push_back(Vector3{1.0f + f, 2.0f - f, 0.5f + f * 0.5f});
            b.push_back(Vector3{f * 3.0f, 1.0f, -f});
            s.push_back(0.5f + f);
            const float h = f * 0.5f;
            // A rotation by f radians about the axis (0.6, 0.8, 0). As 0.36 + 0.64 = 1 the axis
            // has unit length, and with the sine and cosine of the half angle the quaternion has
            // too.
            q.push_back(Quaternion{std::sin(h) * 0.6f, std::sin(h) * 0.8f, 0.0f, std::cos(h)});
            // This glm constructor takes w first, while the script type is filled with w last.
            gq.push_back(glm::quat(q.back().w, q.back().x, q.back().y, q.back().z));
            ga.push_back(glm::vec3(a.back().x, a.back().y, a.back().z));
            gb.push_back(glm::vec3(b.back().x, b.back().y, b.back().z));
        }
        // Results are sized up front, so the timed loops only store by index and never allocate.
        out.resize(kCount);
        gout.resize(kCount);
        velocity.assign(kCount, Vector3{0, 0, 0});
        gvelocity.assign(kCount, glm::vec3(0.0f));
        for (size_t i = 0; i < kMatrices; ++i)
        {
            Matrix4x4 x{};
            // Walks the matrix as 16 consecutive floats starting at e00, which depends on the
            // fields lying in column order without gaps.
            float* e = &x.e00;
            glm::mat4 g;
            for (int k = 0; k < 16; ++k)
            {
                // Gives values from -0.5 to 0.5 in steps of 0.1. For i = 1 and k = 2: (7 + 6) % 11
                // = 2, so the element is about -0.3.
                e[k] = static_cast<float>((i * 7 + k * 3) % 11) * 0.1f - 0.5f;
                g[k / 4][k % 4] = e[k]; // both column-major
            }
            // Only the corner element is overwritten, in both copies alike; the other elements of
            // the bottom row keep their generated values.
            x.e33 = 1.0f;
            g[3][3] = 1.0f;
            m.push_back(x);
            gm.push_back(g);
        }
        mout.resize(kMatrices);
        gmout.resize(kMatrices);
    }
};

// Built on first use and shared by all the benchmarks. Each one calls it before its timed loop, so
// filling the arrays is not measured. Result arrays are reused from one benchmark to the next, but
// no benchmark reads them as input.
Data& D()
{
    static Data d;
    return d;
}

void BM_Vector3Arithmetic(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        // At i = 0, a is (1, 2, 0.5), b is (0, 1, 0) and s is 0.5: the scaled sum (0.5, 1.5, 0.25)
        // less half of a gives (0, 0.5, 0).
        for (size_t i = 0; i < kCount; ++i)
            d.out[i] = (d.a[i] + d.b[i]) * d.s[i] - d.a[i] / 2.0f;
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vector3Arithmetic)->Unit(benchmark::kMillisecond);

void BM_GlmVec3Arithmetic(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.gout[i] = (d.ga[i] + d.gb[i]) * d.s[i] - d.ga[i] / 2.0f;
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmVec3Arithmetic)->Unit(benchmark::kMillisecond);

void BM_QuaternionTimesVector3(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.out[i] = d.q[i] * d.a[i];
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QuaternionTimesVector3)->Unit(benchmark::kMillisecond);

void BM_GlmQuatTimesVec3(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        // Uses the same rotations and vectors as the script version, copied component by component
        // when the data was built.
        for (size_t i = 0; i < kCount; ++i)
            d.gout[i] = d.gq[i] * d.ga[i];
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmQuatTimesVec3)->Unit(benchmark::kMillisecond);

void BM_Matrix4x4Product(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            // The right operand is picked by a scrambled index: k = 300 pairs with 1503 & 1023 =
            // 479. As 5 is odd, each matrix is the right operand exactly once per cycle of 1024.
            // Products go to a separate array, so the operands stay the same on every pass.
            const size_t k = i & (kMatrices - 1);
            d.mout[k] = d.m[k] * d.m[(k * 5 + 3) & (kMatrices - 1)];
        }
        benchmark::DoNotOptimize(d.mout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Matrix4x4Product)->Unit(benchmark::kMillisecond);

void BM_GlmMat4Product(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
        {
            // The index pattern has to stay identical to the one in BM_Matrix4x4Product, or the
            // two would multiply different pairs.
            const size_t k = i & (kMatrices - 1);
            d.gmout[k] = d.gm[k] * d.gm[(k * 5 + 3) & (kMatrices - 1)];
        }
        benchmark::DoNotOptimize(d.gmout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmMat4Product)->Unit(benchmark::kMillisecond);

void BM_MultiplyPoint3x4(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kCount; ++i)
            d.out[i] = d.m[i & (kMatrices - 1)].MultiplyPoint3x4(d.a[i]);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MultiplyPoint3x4)->Unit(benchmark::kMillisecond);

void BM_GlmMat4TimesPoint(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        // The w of 1 makes the translation column count. glm computes all four components and the
        // conversion back to vec3 drops the last, without dividing by it.
        for (size_t i = 0; i < kCount; ++i)
            d.gout[i] = glm::vec3(d.gm[i & (kMatrices - 1)] * glm::vec4(d.ga[i], 1.0f));
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmMat4TimesPoint)->Unit(benchmark::kMillisecond);

void BM_Vector3SmoothDamp(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        // The velocities are updated in place and not reset between passes, so each pass starts
        // from those the last one left. The positions always come from a again, not from the
        // previous result.
        for (size_t i = 0; i < kCount; ++i)
            d.out[i] = Vector3::SmoothDamp(d.a[i], d.b[i], &d.velocity[i], 0.3f, 10.0f, 1.0f / 60.0f);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Vector3SmoothDamp)->Unit(benchmark::kMillisecond);

// The same damping with glm's vectors, step for step.
glm::vec3 GlmSmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                        float maxSpeed, float deltaTime)
{
    // Keeps the division on the next line away from zero: a smoothTime of 0 becomes 0.0001.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (((1.0f + x) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
    // Saved because target is moved below when the distance is clamped, while the overshoot test
    // needs the real one.
    const glm::vec3 goal = target;
    glm::vec3 change = current - target;
    const float maxLength = maxSpeed * smoothTime;
    const float sqr = glm::dot(change, change);
    // Limits the distance to maxSpeed * smoothTime, here 10 * 0.3 = 3. Comparing squares leaves
    // the root to the clamped case, where sqr is above zero and the division is sound.
    if (sqr > maxLength * maxLength)
        change = change / std::sqrt(sqr) * maxLength;
    target = current - change;
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    glm::vec3 output = target + (change + temp) * e;
    // A positive dot product means the output has gone past the goal, seen along the way from
    // current to goal. It is then set on the goal, and the velocity becomes zero because the
    // difference is taken after that.
    if (glm::dot(goal - current, output - goal) > 0.0f)
    {
        output = goal;
        velocity = (output - goal) / deltaTime;
    }
    return output;
}

void BM_GlmSmoothDamp(benchmark::State& state)
{
    Data& d = D();
    for (auto _ : state)
    {
        // Takes the same constants as the script version and keeps its own velocity array, so
        // neither benchmark changes the other's state.
        for (size_t i = 0; i < kCount; ++i)
            d.gout[i] = GlmSmoothDamp(d.ga[i], d.gb[i], d.gvelocity[i], 0.3f, 10.0f, 1.0f / 60.0f);
        benchmark::DoNotOptimize(d.gout.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_GlmSmoothDamp)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
