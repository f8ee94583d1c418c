// The temporary render-texture pool in its steady state and the half-float to float image blit.
//
// TempBufferFrame: one frame of 30 takes (three each of 10 descriptions) and 30 give-backs, then the
// per-frame ReleaseUnused(15); after the first frame every take is served from the free list.
// HalfToFloatBlit: a 1024 x 1024 RGBAHalf image into RGBAFloat through the engine's blitter, against a
// plain loop over Imath's half-to-float conversion writing the same floats.
#include <benchmark/benchmark.h>

#include <Imath/half.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/ObjectModelBench.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/textures/Image.h"

namespace
{
void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    StartBenchObjectModel(
        []
        {
            RegisterNamedObjectClassCallbacks();
            RegisterTextureClassCallbacks();
        });
    static GfxDeviceNull s_Device;
    SetGfxDevice(&s_Device);
}

struct Request
{
    int32_t width, height, depth, format, antiAliasing;
};
// Ten descriptions of a frame: camera depth, image-effect chain, a bloom pyramid, shadow map.
constexpr Request kRequests[10] = {
    {1280, 720, 2, 0, 1}, {1280, 720, 0, 2, 1}, {640, 360, 0, 2, 1},  {320, 180, 0, 2, 1},
    {160, 90, 0, 2, 1},   {80, 45, 0, 2, 1},    {1280, 720, 2, 0, 4}, {1024, 1024, 2, 3, 1},
    {256, 256, 0, 0, 1},  {512, 512, 1, 0, 2},
};

void BM_TempBufferFrame(benchmark::State& state)
{
    StartEngine();
    CreateRenderTexturePool();
    RenderTexturePool& pool = *GetRenderTexturePool();
    RenderTexture* taken[30];
    auto frame = [&]
    {
        for (int32_t i = 0; i < 30; ++i)
        {
            const Request& r = kRequests[i % 10];
            taken[i] = pool.GetTempBuffer(r.width, r.height, r.depth, r.format, kTempBufferDeferredCreation,
                                          0, 0, r.antiAliasing);
        }
        for (RenderTexture* texture : taken)
            pool.ReleaseTempBuffer(texture);
        pool.ReleaseUnused(15);
    };
    frame(); // the textures are made once
    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize(taken);
    }
    state.counters["created"] = (double)pool.GetCreatedCount();
    DestroyRenderTexturePool();
}
BENCHMARK(BM_TempBufferFrame)->Unit(benchmark::kMicrosecond);

constexpr int32_t kSide = 1024;

void FillHalfImage(Image& image)
{
    uint32_t seed = 12345;
    for (int32_t y = 0; y < image.height; ++y)
    {
        uint16_t* row = reinterpret_cast<uint16_t*>(image.GetData() + (int64_t)y * image.rowBytes);
        for (int32_t x = 0; x < image.width * 4; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            row[x] = FloatToHalfRounded((float)(seed >> 8) / 16777216.0f * 8.0f - 4.0f);
        }
    }
}

void BM_HalfToFloatBlit(benchmark::State& state)
{
    StartEngine();
    Image source(kSide, kSide, kTexFormatRGBAHalf);
    FillHalfImage(source);
    Image destination(kSide, kSide, kTexFormatRGBAFloat);
    for (auto _ : state)
    {
        BlitImage(source, destination, kBlitCopy);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kSide * kSide * 8);
}
BENCHMARK(BM_HalfToFloatBlit)->Unit(benchmark::kMicrosecond);

void BM_HalfToFloatImath(benchmark::State& state)
{
    StartEngine();
    Image source(kSide, kSide, kTexFormatRGBAHalf);
    FillHalfImage(source);
    Image destination(kSide, kSide, kTexFormatRGBAFloat);
    for (auto _ : state)
    {
        for (int32_t y = 0; y < kSide; ++y)
        {
            const uint16_t* in =
                reinterpret_cast<const uint16_t*>(source.GetData() + (int64_t)y * source.rowBytes);
            float* out = reinterpret_cast<float*>(destination.GetData() + (int64_t)y * destination.rowBytes);
            for (int32_t i = 0; i < kSide * 4; ++i)
                out[i] = imath_half_to_float(in[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)kSide * kSide * 8);
}
BENCHMARK(BM_HalfToFloatImath)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
