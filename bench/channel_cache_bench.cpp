// 1,000 cache hits of the channel's disk cache against reading the same bodies with std::ifstream.
#include "reelwix/channel/CachedURLProtocol.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kEntries = 1000;

// Holds the two sets of files being compared. Item i of both lists has the same body, once as a
// cache entry and once as bare bytes.
struct Files
{
    std::string dir;
    std::vector<std::string> entries;
    std::vector<std::string> bodies;

    Files()
    {
        // A writable array, because mkdtemp replaces the trailing X characters in place.
        char templ[] = "/tmp/channel-cache-bench-XXXXXX";
        dir = ::mkdtemp(templ) ? templ : "/tmp";
        for (int i = 0; i < kEntries; ++i)
        {
            reelwix::CachedURLEntry entry;
            entry.url = "https://cdn.example/asset/" + std::to_string(i) + ".js";
            entry.status = 200;
            entry.contentType = "text/javascript";
            entry.headers = {{"Cache-Control", "public, max-age=31536000"}, {"Content-Type", "text/javascript"}};
            // Sizes run from 4096 to 5095 bytes. Entry 27, for example, is 4123 times the letter
            // 'b'.
            entry.body.assign(4096 + i, static_cast<char>('a' + i % 26));
            entries.push_back(dir + "/" + reelwix::cacheKeyForUrl(entry.url));
            reelwix::writeCachedURLEntry(entries.back(), entry);
            bodies.push_back(dir + "/body" + std::to_string(i));
            // The temporary stream closes at the end of this statement, so the body is flushed
            // before anything reads it.
            std::ofstream(bodies.back(), std::ios::binary) << entry.body;
        }
    }
    ~Files()
    {
        const std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0)
            return;
    }
};

Files& files()
{
    // Built on the first call and shared by both benchmarks, which call this ahead of their loops
    // to keep the writing out of the timing.
    static Files f;
    return f;
}

void BM_CachedHits(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        for (const std::string& path : f.entries)
        {
            reelwix::CachedURLEntry entry;
            if (!reelwix::readCachedURLEntry(path, entry))
                state.SkipWithError("an entry did not read");
            benchmark::DoNotOptimize(entry.body.data());
        }
}
BENCHMARK(BM_CachedHits);

void BM_IfstreamBodies(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        for (const std::string& path : f.bodies)
        {
            // Opening at the end lets tellg give the size; the seek back to 0 is then needed
            // before the read.
            std::ifstream file(path, std::ios::binary | std::ios::ate);
            std::string body(static_cast<size_t>(file.tellg()), '\0');
            file.seekg(0);
            file.read(body.data(), static_cast<std::streamsize>(body.size()));
            benchmark::DoNotOptimize(body.data());
        }
}
BENCHMARK(BM_IfstreamBodies);

} // namespace
BENCHMARK_MAIN();
