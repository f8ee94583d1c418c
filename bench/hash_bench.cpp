// CRC-32 throughput of the engine's implementation against zlib's crc32, over buffer sizes from a
// few bytes (archive headers) to 1 MiB (asset-bundle blocks), plus the engine's other hashes for scale.
#include "engine/core/utilities/Hash.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>
#include <zlib.h>

namespace
{
// Times several hashes over a buffer of pseudo-random bytes that MakeBuffer fills before the timed
// loop, so generating the data costs the figures nothing. The fixed seed gives every hash the same
// bytes for a given size. Results go through DoNotOptimize, without which the compiler could drop
// a call whose value nobody reads. The registrations at the end choose the sizes, which reach each
// function as state.range(0).
std::vector<unsigned char> MakeBuffer(size_t n)
{
    std::vector<unsigned char> data(n);
    uint32_t x = 0x9E3779B9u;
    for (unsigned char& b : data)
    {
        // Each of the three xorshift steps can be inverted, so a non-zero x never turns into zero
        // and the stream can't stick there.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = (unsigned char)x;
    }
    return data;
}

void BM_EngineCRC32(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeBuffer((size_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32(data.data(), data.size()));
    // The counter wants the total for the run, not for one pass: 1,000 iterations over 4096 bytes
    // report 4,096,000.
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

// The table-driven path, used where the processor lacks carry-less multiplication.
void BM_EngineCRC32Portable(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeBuffer((size_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC32End(CRC32UpdatePortable(CRC32Begin(), data.data(), data.size())));
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_ZlibCRC32(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeBuffer((size_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, data.data(), (uInt)data.size()));
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_MurmurHash64A(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeBuffer((size_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash64A(data.data(), data.size(), 0));
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void BM_SpookyHash128(benchmark::State& state)
{
    const std::vector<unsigned char> data = MakeBuffer((size_t)state.range(0));
    for (auto _ : state)
    {
        // Reset in each iteration so that every call starts from the same values, whatever the
        // previous call wrote through the pointers.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash128(data.data(), data.size(), &h1, &h2);
        benchmark::DoNotOptimize(h1);
        benchmark::DoNotOptimize(h2);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_EngineCRC32)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_EngineCRC32Portable)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_ZlibCRC32)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536)->Arg(1 << 20);
// 12 bytes make one full 8-byte block and a 4-byte tail, so this size exercises both parts of
// MurmurHash64A.
BENCHMARK(BM_MurmurHash64A)->Arg(12)->Arg(4096);
BENCHMARK(BM_SpookyHash128)->Arg(64)->Arg(4096);

BENCHMARK_MAIN();
