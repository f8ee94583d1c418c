// A benchmark program's main that makes its set-up object first. The runtime starts from main, as in
// the player: started from a static initializer it could run before the libraries' own start-up
// registrations (the class library's, among them), whose order across files is not fixed.
#pragma once

#include <benchmark/benchmark.h>

#define TORVO_BENCHMARK_MAIN_WITH_SETUP(SetupType)                                                      \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        const SetupType setup;                                                                         \
        benchmark::Initialize(&argc, argv);                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                        \
            return 1;                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                           \
        benchmark::Shutdown();                                                                         \
        return 0;                                                                                      \
    }
