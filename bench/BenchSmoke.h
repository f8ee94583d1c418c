// ./dev bench-ci runs every benchmark once as a smoke check (TORVO_BENCH_SMOKE=1, with the shortest
// measuring time): there a row with a fixed iteration count runs a single iteration, and the benchmarks
// that play a sample's bundle through the player's start-up draw one frame in 60 into the back buffer (and
// the first), the others running every script and render pass with their draws left out, as the player's
// TORVO_DRAWN_FRAMES=stored runs do. The figures of such a run mean nothing; the code under them runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace benchsmoke
{
inline bool Running()
{
    const char* smoke = std::getenv("TORVO_BENCH_SMOKE");
    return smoke != nullptr && std::strcmp(smoke, "1") == 0;
}

// The row's iteration count: `count`, or one in a smoke run.
inline benchmark::IterationCount Iterations(benchmark::IterationCount count)
{
    return Running() ? 1 : count;
}

// The frames a smoke run draws: the first, then one in 60.
inline bool FrameDrawn(void*)
{
    static int64_t s_Frames = 0;
    return s_Frames++ % 60 == 0;
}
} // namespace benchsmoke
