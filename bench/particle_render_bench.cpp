// Particle rendering.
//   Render_Billboards16k     GenerateBillboardVertices: 16,384 camera-facing particles, sheet off.
//   Render_HandQuads16k      the same quads (view-aligned, turned by -r, clamped size) written by one
//                            hand-written loop into the same 52-byte vertices.
//   Render_DistanceSort50k   SortParticles in distance mode over 50,000 shuffled particles (keys, sort and
//                            the in-place permutation of the store).
//   Render_StdSortPairs50k   std::sort of 50,000 (key, index) pairs by the same key order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/particles/ParticleStore.h"
#include "engine/particles/rendering/ParticleGeometry.h"
#include "engine/particles/rendering/ParticleSorting.h"

namespace
{
constexpr size_t kBillboards = 16384;
constexpr size_t kSorted = 50000;

// Starts from the same seed on every call, so equal counts give equal particles. Each particle
// takes six draws in a fixed order, and adding or moving one changes all values after it.
void Fill(ParticleStore& store, size_t count)
{
    store.Reserve(count);
    store.Resize(count);
    uint32_t x = 12345;
    const auto next = [&x] {
        // A xorshift step. Its state must never be zero, since zero would only produce zero again.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The low 16 bits give a value from 0 up to but not including 1, for example 0x8000 gives
        // 0.5.
        return float(x & 0xFFFF) / 65536.0f;
    };
    for (size_t i = 0; i < count; ++i)
    {
        store.positionX[i] = next() * 20.0f - 10.0f;
        store.positionY[i] = next() * 20.0f - 10.0f;
        // Depths lie between -51 and -1, so every particle is in front of a camera at the origin
        // looking down -Z.
        store.positionZ[i] = -1.0f - next() * 50.0f;
        store.velocityX[i] = store.velocityY[i] = store.velocityZ[i] = 0.0f;
        store.animatedVelocityX[i] = store.animatedVelocityY[i] = store.animatedVelocityZ[i] = 0.0f;
        store.rotationZ[i] = next() * 6.2831853f;
        store.sizeX[i] = 0.1f + next();
        store.color[i] = ColorRGBA32(uint8_t(i), 128, 200, 255);
        store.randomSeed[i] = uint32_t(i);
        store.agePercent[i] = next() * 100.0f;
        store.invStartLifetime[i] = 1.0f;
    }
}

// Holds the input and output that both billboard benchmarks share. The snapshot is allocated and
// freed by hand, hence the destructor.
struct BillboardSetup
{
    ParticleStore store;
    ParticleRendererSettings settings;
    ParticleRenderParams params;
    ParticleRenderSnapshot snapshot;
    ParticleRenderModules modules;
    std::vector<ParticleBillboardVertex> vertices;

    BillboardSetup()
    {
        Fill(store, kBillboards);
        // Both calls write to the same params, the size limits first and the rest after them.
        ComputeParticleSizeLimits(settings, false, 20.0f, 100.0f, params);
        CompleteRenderParams(settings, 0, false, params);
        snapshot.Allocate(kBillboards, false, false);
        // Needs the filled store and the allocated snapshot. The hand loop takes its sizes and
        // colours from the result.
        RenderModulePass(modules, store, snapshot);
        vertices.resize(kBillboards * 4);
    }
    ~BillboardSetup() { snapshot.Free(); }
};

BillboardSetup& Billboards()
{
    static BillboardSetup s_Setup;
    return s_Setup;
}

void Render_Billboards16k(benchmark::State& state)
{
    BillboardSetup& s = Billboards();
    for (auto _ : state)
    {
        GenerateBillboardVertices(s.params, s.settings, s.store, s.snapshot, s.vertices.data());
        benchmark::DoNotOptimize(s.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBillboards));
}

void Render_HandQuads16k(benchmark::State& state)
{
    BillboardSetup& s = Billboards();
    const ParticleRenderParams& p = s.params;
    // Column-major, so m[0..2] and m[4..6] are the view's X and Y axes in world space.
    const float* m = p.viewToWorld.GetPtr();
    for (auto _ : state)
    {
        for (size_t i = 0; i < kBillboards; ++i)
        {
            const float px = s.store.positionX[i], py = s.store.positionY[i], pz = s.store.positionZ[i];
            const float size = s.snapshot.sizeX[i];
            const float half = ClampedCornerScale(p, Vector3f(px, py, pz), size, size) * size;
            const float c = std::cos(s.store.rotationZ[i]) * half, n = std::sin(s.store.rotationZ[i]) * half;
            // Offsets of the two upper corners in the view plane. With rotation 0 and half = 0.5,
            // c = 0.5 and n = 0, giving (-0.5, 0.5) and (0.5, 0.5).
            const float d[2][2] = {{n - c, n + c}, {n + c, c - n}};
            float w[2][3];
            for (int k = 0; k < 2; ++k)
                for (int r = 0; r < 3; ++r)
                    w[k][r] = m[r] * d[k][0] + m[4 + r] * d[k][1];
            // The lower corners are the upper ones negated, so two transformed offsets serve four
            // vertices, in the order top left, top right, bottom right, bottom left.
            const float signs[4] = {1, 1, -1, -1};
            ParticleBillboardVertex* v = &s.vertices[4 * i];
            for (int k = 0; k < 4; ++k)
            {
                const float* e = w[k & 1];
                v[k].position[0] = px + signs[k] * e[0];
                v[k].position[1] = py + signs[k] * e[1];
                v[k].position[2] = pz + signs[k] * e[2];
                v[k].normal[0] = p.normalFacing.x;
                v[k].normal[1] = p.normalFacing.y;
                v[k].normal[2] = p.normalFacing.z;
                v[k].color = s.snapshot.colors[i];
                // Follows that corner order: (0,1), (1,1), (1,0), (0,0).
                v[k].uv[0] = (k == 1 || k == 2) ? 1.0f : 0.0f;
                v[k].uv[1] = k < 2 ? 1.0f : 0.0f;
                v[k].tangent[0] = v[k].uv[0];
                v[k].tangent[1] = v[k].uv[1];
                v[k].tangent[2] = 0.0f;
                v[k].tangent[3] = s.store.rotationZ[i];
            }
        }
        benchmark::DoNotOptimize(s.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kBillboards));
}

void Render_DistanceSort50k(benchmark::State& state)
{
    ParticleStore store;
    const Matrix4x4f identity(Matrix4x4f::kIdentity);
    for (auto _ : state)
    {
        // Sorting reorders the store in place, so each iteration needs a fresh fill, kept out of
        // the measured time. Otherwise all but the first would sort sorted data.
        state.PauseTiming();
        Fill(store, kSorted);
        state.ResumeTiming();
        SortParticles(identity, identity, store, kParticleSortDistance);
        benchmark::DoNotOptimize(store.positionZ.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSorted));
}

void Render_StdSortPairs50k(benchmark::State& state)
{
    ParticleStore store;
    Fill(store, kSorted);
    std::vector<std::pair<uint32_t, uint32_t>> pairs(kSorted);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < kSorted; ++i)
        {
            // Forces the key below zero. Among negative floats a larger magnitude has larger bits
            // when read as unsigned, so the descending sort puts the farthest first: -2
            // (0xC0000000) comes before -1 (0xBF800000). The depths from Fill are at most -1, so
            // the clamp changes none of them.
            const float key = std::min(store.positionZ[i], -1.1920929e-7f);
            uint32_t bits;
            std::memcpy(&bits, &key, sizeof(bits));
            pairs[i] = {bits, uint32_t(i)};
        }
        // Only the sort is timed here, while the SortParticles row also pays for making keys and
        // moving the particle data.
        state.ResumeTiming();
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(pairs.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kSorted));
}
} // namespace

BENCHMARK(Render_Billboards16k);
BENCHMARK(Render_HandQuads16k);
BENCHMARK(Render_DistanceSort50k);
BENCHMARK(Render_StdSortPairs50k);

BENCHMARK_MAIN();
