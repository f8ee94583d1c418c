// Pixel conversion, mip generation and filtered resizing against reference libraries in the same binary.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/textures/Image.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// Times bulk pixel work on synthetic images: reordering channels, widening 24-bit pixels to 32,
// building a mip chain and halving an image, with libyuv, stb and a plain memcpy to measure the
// engine against. Buffers are filled from Pattern before the timing loop, so only the pixel work
// is measured. The engine benchmarks call StartMemory before they create an Image or call into the
// texture code. The copy and conversion benchmarks report throughput through SetBytes after the
// loop, while the mip and resize ones report time alone.
constexpr int kSide = 2048;

// The library may enter a benchmark function several times while it settles on an iteration count,
// so the static flag keeps the thread attach and the create callbacks to one run per process.
void StartMemory()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
}

std::vector<uint8_t> Pattern(size_t bytes)
{
    std::vector<uint8_t> v(bytes);
    // The low byte of i * 131 repeats every 256 bytes; the shifted term adds one more for each
    // 2048 bytes passed, so later blocks differ. Bytes 0, 1 and 2 are 0, 131 and 6 (262 - 256),
    // and byte 2048 is 1 where byte 0 was 0. Equal sizes always give equal content.
    for (size_t i = 0; i < bytes; ++i)
        v[i] = (uint8_t)(i * 131 + (i >> 11));
    return v;
}

void SetBytes(benchmark::State& state, int64_t bytesPerIteration)
{
    // Call this after the timing loop, when the iteration count is final.
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
}

void BM_Memcpy_2048(benchmark::State& state)
{
    const std::vector<uint8_t> source = Pattern((size_t)kSide * kSide * 4);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size());
        // Makes the buffer count as used; otherwise the compiler could drop the copy as a store
        // nobody reads.
        benchmark::DoNotOptimize(destination.data());
    }
    SetBytes(state, (int64_t)source.size());
}
BENCHMARK(BM_Memcpy_2048);

void BM_Engine_ARGB32ToRGBA32(benchmark::State& state)
{
    StartMemory();
    const std::vector<uint8_t> source = Pattern((size_t)kSide * kSide * 4);
    Image destination(kSide, kSide, kTexFormatRGBA32);
    // The third argument is the row size in bytes, here 2048 * 4 = 8192.
    const ImageView view(kSide, kSide, kSide * 4, kTexFormatARGB32, source.data());
    for (auto _ : state)
    {
        BlitFrom(destination, view, kBlitCopy);
        benchmark::DoNotOptimize(destination.GetData());
    }
    SetBytes(state, (int64_t)source.size());
}
BENCHMARK(BM_Engine_ARGB32ToRGBA32);

void BM_Libyuv_ARGBToRGBA(benchmark::State& state)
{
    const std::vector<uint8_t> source = Pattern((size_t)kSide * kSide * 4);
    std::vector<uint8_t> destination(source.size());
    for (auto _ : state)
    {
        // libyuv names channels from the high end of a little-endian word: its ARGB lies in memory
        // as B, G, R, A and its RGBA as A, B, G, R. Compare the cost with the engine's benchmark,
        // not the output bytes.
        libyuv::ARGBToRGBA(source.data(), kSide * 4, destination.data(), kSide * 4, kSide, kSide);
        benchmark::DoNotOptimize(destination.data());
    }
    SetBytes(state, (int64_t)source.size());
}
BENCHMARK(BM_Libyuv_ARGBToRGBA);

void BM_Engine_RGB24ToRGBA32(benchmark::State& state)
{
    StartMemory();
    const std::vector<uint8_t> source = Pattern((size_t)kSide * kSide * 3);
    Image destination(kSide, kSide, kTexFormatRGBA32);
    const ImageView view(kSide, kSide, kSide * 3, kTexFormatRGB24, source.data());
    for (auto _ : state)
    {
        BlitFrom(destination, view, kBlitCopy);
        benchmark::DoNotOptimize(destination.GetData());
    }
    // Counts the 16,777,216 bytes written, not the 12,582,912 read, so the rate lines up with the
    // four-byte benchmarks.
    SetBytes(state, (int64_t)kSide * kSide * 4);
}
BENCHMARK(BM_Engine_RGB24ToRGBA32);

// The first of the two steps alone.
void BM_Engine_RGB24ToARGB32(benchmark::State& state)
{
    StartMemory();
    const std::vector<uint8_t> source = Pattern((size_t)kSide * kSide * 3);
    Image destination(kSide, kSide, kTexFormatARGB32);
    const ImageView view(kSide, kSide, kSide * 3, kTexFormatRGB24, source.data());
    for (auto _ : state)
    {
        BlitFrom(destination, view, kBlitCopy);
        benchmark::DoNotOptimize(destination.GetData());
    }
    SetBytes(state, (int64_t)kSide * kSide * 4);
}
BENCHMARK(BM_Engine_RGB24ToARGB32);

void BM_Libyuv_RGB24ToARGB(benchmark::State& state)
{
    const std::vector<uint8_t> source = Pattern((size_t)kSide * kSide * 3);
    std::vector<uint8_t> destination((size_t)kSide * kSide * 4);
    for (auto _ : state)
    {
        libyuv::RGB24ToARGB(source.data(), kSide * 3, destination.data(), kSide * 4, kSide, kSide);
        benchmark::DoNotOptimize(destination.data());
    }
    SetBytes(state, (int64_t)kSide * kSide * 4);
}
BENCHMARK(BM_Libyuv_RGB24ToARGB);

void BM_Engine_GenerateMipMaps_2048(benchmark::State& state)
{
    StartMemory();
    std::vector<uint8_t> chain(CalculateFullMipChainSize(kSide, kSide, kTexFormatRGBA32));
    const std::vector<uint8_t> level0 = Pattern((size_t)kSide * kSide * 4);
    // Only level 0 is filled in; the smaller levels share the buffer behind it.
    std::memcpy(chain.data(), level0.data(), level0.size());
    for (auto _ : state)
    {
        GenerateMipMaps(chain.data(), kSide, kSide, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_Engine_GenerateMipMaps_2048);

void BM_Libyuv_ARGBScaleHalvings_2048(benchmark::State& state)
{
    std::vector<uint8_t> chain(CalculateFullMipChainSize(kSide, kSide, kTexFormatRGBA32));
    const std::vector<uint8_t> level0 = Pattern((size_t)kSide * kSide * 4);
    std::memcpy(chain.data(), level0.data(), level0.size());
    for (auto _ : state)
    {
        uint8_t* level = chain.data();
        // Eleven calls, from 2048 to 1024 down to 2 to 1. Each level is read from the one just
        // written, so the order cannot change.
        for (int side = kSide; side > 1; side /= 2)
        {
            // Levels are packed without gaps: level 1 starts 2048 * 2048 * 4 = 16,777,216 bytes
            // in.
            uint8_t* next = level + (size_t)side * side * 4;
            // The output row is side / 2 pixels of four bytes, hence side * 2. This holds because
            // kSide is a power of two and each side halves exactly.
            libyuv::ARGBScale(level, side * 4, side, side, next, side * 2, side / 2, side / 2,
                              libyuv::kFilterBilinear);
            level = next;
        }
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_Libyuv_ARGBScaleHalvings_2048);

void BM_Engine_ResizeFiltered_1024To512(benchmark::State& state)
{
    StartMemory();
    const std::vector<uint8_t> source = Pattern((size_t)1024 * 1024 * 4);
    const ImageView view(1024, 1024, 1024 * 4, kTexFormatRGBA32, source.data());
    Image destination(512, 512, kTexFormatRGBA32);
    for (auto _ : state)
    {
        BlitFrom(destination, view, kBlitFiltered);
        benchmark::DoNotOptimize(destination.GetData());
    }
}
BENCHMARK(BM_Engine_ResizeFiltered_1024To512);

void BM_Stb_ResizeUint8_1024To512(benchmark::State& state)
{
    const std::vector<uint8_t> source = Pattern((size_t)1024 * 1024 * 4);
    std::vector<uint8_t> destination((size_t)512 * 512 * 4);
    for (auto _ : state)
    {
        // The last argument is the channel count. This entry point picks stb's default filter and
        // allocates its working memory inside the call, so both are part of the time.
        stbir_resize_uint8(source.data(), 1024, 1024, 1024 * 4, destination.data(), 512, 512, 512 * 4, 4);
        benchmark::DoNotOptimize(destination.data());
    }
}
BENCHMARK(BM_Stb_ResizeUint8_1024To512);
} // namespace

BENCHMARK_MAIN();
