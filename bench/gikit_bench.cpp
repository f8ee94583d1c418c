// The GI kit's solve and output write against plain references of the same work. The bounce: 20,000
// points, 40 form factors each, three channels, B = E + albedo x bounceScale x F B. The write: a 512 x 512
// system's RGBM and directionality texels into a 1024 x 1024 atlas through its two output textures.
#include <benchmark/benchmark.h>

#include <Eigen/Sparse>
#include <cstring>
#include <random>
#include <vector>

#include "engine/gi/TorvoGPUTexture.h"
#include "platform/gikit/UpdateManager.h"

namespace
{
// Measures two kit steps against hand-written equivalents. Both bounce benchmarks build the same
// BounceScene, then either hand its arrays to a CpuSystem or copy its form factors into an Eigen
// sparse matrix. The write benchmarks cover the same rectangle of two byte atlases, one through a
// SolutionSpace and its textures, the other with one memcpy per row. Lighting, staging and matrix
// building come before the timed loops, so only the repeated step is measured.
constexpr int kPoints = 20000;
constexpr int kFactorsPerPoint = 40;
constexpr float kBounceScale = 0.9f;

// The fixed seed gives both bounce benchmarks identical factors. F averages 1/80, so a row of 40
// sums to about 0.5; with albedo at most 0.7 and scale 0.9, a bounce passes on about a third of
// the light, and repeated bounces settle instead of growing.
struct BounceScene
{
    std::vector<float> points;
    std::vector<float> factors; // (source, F) pairs
    std::vector<float> albedo;  // 4 per point
    BounceScene()
    {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> source(0, kPoints - 1);
        std::uniform_real_distribution<float> f(0.0f, 1.0f / kFactorsPerPoint);
        for (int p = 0; p < kPoints; ++p)
        {
            points.insert(points.end(), {float(p), 0, 0, 0, 1, 0, 0, 0});
            // A braced list is evaluated left to right, so the source is drawn before its F.
            // Sources up to 19,999 are exact as floats.
            for (int j = 0; j < kFactorsPerPoint; ++j)
                factors.insert(factors.end(), {float(source(random)), f(random)});
            albedo.insert(albedo.end(), {0.5f, 0.6f, 0.7f, 1.0f});
        }
    }
};

void BM_KitBounce(benchmark::State& state)
{
    BounceScene scene;
    Enlighten::InputWorkspace workspace;
    // The length is in bytes: 20,000 x 8 floats x 4 = 640,000. The block holds a bare pointer into
    // scene, which is declared before system and so outlives it.
    workspace.blocks[0].length = int32_t(scene.points.size() * sizeof(float));
    workspace.blocks[0].data = scene.points.data();
    Enlighten::CpuSystem system({1, 1});
    if (!system.Init(workspace, scene.factors.data(), int32_t(scene.factors.size() * sizeof(float))))
    {
        state.SkipWithError("the system did not initialise");
        return;
    }
    Enlighten::SystemAlbedoData data;
    data.albedo = scene.albedo.data();
    data.useBuffers = true;
    system.SetAlbedoData(data);
    Enlighten::SolverLight sun;
    sun.direction[1] = -1.0f;
    sun.direction[2] = 0.0f;
    sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.0f;
    // Lighting is computed once here, so the loop times Bounce alone.
    system.ComputeInputLighting({sun}, nullptr, 0);
    for (auto _ : state)
    {
        system.Bounce(kBounceScale);
        benchmark::DoNotOptimize(system.GetInputLighting().data());
    }
}
BENCHMARK(BM_KitBounce)->Unit(benchmark::kMicrosecond);

void BM_ReferenceEigenSparseBounce(benchmark::State& state)
{
    BounceScene scene;
    std::vector<Eigen::Triplet<float>> triplets;
    for (int p = 0; p < kPoints; ++p)
        for (int j = 0; j < kFactorsPerPoint; ++j)
        {
            // Two floats per pair: point 2, factor 3 gives (2 x 40 + 3) x 2 = 166, with the source
            // at 166 and F at 167. The receiving point is the row, the source the column.
            const size_t i = size_t(p * kFactorsPerPoint + j) * 2;
            triplets.emplace_back(p, int(scene.factors[i]), scene.factors[i + 1]);
        }
    Eigen::SparseMatrix<float, Eigen::RowMajor> f(kPoints, kPoints);
    // setFromTriplets adds up entries with the same row and column, so a source drawn twice for
    // one point still contributes both factors.
    f.setFromTriplets(triplets.begin(), triplets.end());
    Eigen::MatrixX3f albedo(kPoints, 3), direct = Eigen::MatrixX3f::Ones(kPoints, 3), b = direct;
    for (int p = 0; p < kPoints; ++p)
        albedo.row(p) << 0.5f, 0.6f, 0.7f;
    Eigen::MatrixX3f next(kPoints, 3);
    for (auto _ : state)
    {
        // Each bounce starts again from direct, so light is not added twice. With a row sum of 0.5
        // and b all ones, red becomes 1 + 0.9 x 0.5 x 0.5 = 1.225. Writing to next keeps b intact
        // while it is being read.
        next = direct + (kBounceScale * albedo.array() * (f * b).array()).matrix();
        // Swaps the storage without copying; the old b is overwritten in full by the next
        // iteration.
        b.swap(next);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_ReferenceEigenSparseBounce)->Unit(benchmark::kMicrosecond);

constexpr int32_t kAtlas = 1024;
constexpr int32_t kRegion = 512;

void BM_KitOutputWrite(benchmark::State& state)
{
    std::vector<uint8_t> atlas[2] = {std::vector<uint8_t>(size_t(kAtlas) * kAtlas * 4),
                                     std::vector<uint8_t>(size_t(kAtlas) * kAtlas * 4)};
    std::vector<float> size = {float(kRegion), float(kRegion)};
    std::vector<float> gathers;
    // One pair of floats per texel: 262,144 texels make 2,097,152 bytes in block 1.
    for (int t = 0; t < kRegion * kRegion; ++t)
        gathers.insert(gathers.end(), {0.0f, 1.0f});
    Enlighten::RadSystemCore core;
    core.blocks[0].length = int32_t(size.size() * sizeof(float));
    core.blocks[0].data = size.data();
    core.blocks[1].length = int32_t(gathers.size() * sizeof(float));
    core.blocks[1].data = gathers.data();
    Enlighten::IGpuTexture* textures[2];
    for (int kind = 0; kind < 2; ++kind)
        textures[kind] = gi::CreateAtlasOutputTexture({atlas[kind].data(), kAtlas, kAtlas, 100, 200, kRegion, kRegion},
                                                      1, kind);
    auto* space = Geo::GeoNew<Enlighten::SolutionSpace>();
    if (!space->Init(core, textures))
    {
        state.SkipWithError("the solution space did not initialise");
        return;
    }
    // Staged once with constant values, so the loop times only WriteOutput.
    space->Stage({1.0f, 0.5f, 0.25f}, 1.0f);
    for (auto _ : state)
    {
        space->WriteOutput();
        benchmark::DoNotOptimize(atlas[0].data());
        benchmark::DoNotOptimize(atlas[1].data());
    }
    space->Release();
}
BENCHMARK(BM_KitOutputWrite)->Unit(benchmark::kMicrosecond);

// Moves the same 2 MiB per iteration (2 x 512 rows x 2,048 bytes) with no encoding, as a yardstick
// for plain memory traffic.
void BM_ReferenceRowMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> atlas[2] = {std::vector<uint8_t>(size_t(kAtlas) * kAtlas * 4),
                                     std::vector<uint8_t>(size_t(kAtlas) * kAtlas * 4)};
    std::vector<uint8_t> source[2] = {std::vector<uint8_t>(size_t(kRegion) * kRegion * 4, 7),
                                      std::vector<uint8_t>(size_t(kRegion) * kRegion * 4, 9)};
    for (auto _ : state)
    {
        // Atlas rows are 4,096 bytes apart but region rows only 2,048, so every row needs its own
        // copy. Row 0 lands at (200 x 1024 + 100) x 4 = 819,600, matching the 100, 200 rectangle
        // given to the kit's textures.
        for (int kind = 0; kind < 2; ++kind)
            for (int32_t y = 0; y < kRegion; ++y)
                std::memcpy(atlas[kind].data() + (size_t(200 + y) * kAtlas + 100) * 4,
                            source[kind].data() + size_t(y) * kRegion * 4, size_t(kRegion) * 4);
        benchmark::DoNotOptimize(atlas[0].data());
        benchmark::DoNotOptimize(atlas[1].data());
    }
}
BENCHMARK(BM_ReferenceRowMemcpy)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
