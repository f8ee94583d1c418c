// Web requests against bare libcurl and the header parse against a hand-written split:
//   Gets_WWW: 200 downloads of 64 KiB, each created, polled by the web-request step until done, read and
//     released. Gets_CurlEasy: the same 200 transfers by one curl easy handle each. Goal: WWW / CurlEasy
//     <= 1.3.
//   HeaderParse_HeaderMap: 40 header lines into the header map. HeaderParse_HandSplit: the same lines
//     split at line ends and colons into a vector. Goal: HeaderMap / HandSplit <= 1.5.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/Torvo/WWWConnection.h"
#include "bench/CurlGet.h"
#include "engine/interfaces/WWW.h"
#include "engine/player/web/WWWBindings.h"
#include "engine/player/web/WWWRequest.h"
#include "tools/testserver/TestServer.h"

namespace
{
constexpr size_t kBytes = 64 * 1024;
constexpr int kGets = 200;

// Starts the server on the first call and gives both download benchmarks the same one. The route
// is added before the start, and its handler holds its own copy of the body, since the local
// string is gone once the initializer returns.
testserver::TestServer& Server()
{
    static std::unique_ptr<testserver::TestServer> s_Server = []
    {
        auto server = std::make_unique<testserver::TestServer>();
        const std::string body = testserver::TestServer::patternBody(kBytes);
        server->route("GET", "/bench/64k",
                      [body](const testserver::Request&, testserver::Response& response)
                      { response.body = body; });
        server->start();
        return server;
    }();
    return *s_Server;
}

void Gets_WWW(benchmark::State& state)
{
    const std::string url = Server().httpUrl("/bench/64k");
    // Comes before the first CreateWWW, outside the timed loop.
    InstallShellWebServices();
    size_t received = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kGets; ++i)
        {
            WWW* www = CreateWWW(url, nullptr, -1, WWWHeaderMap());
            // Requests run strictly one after another, like the curl loop. Every round gives the
            // web-request step a chance to complete finished transfers, then yields so that other
            // threads, such as the server's, can run.
            while (!www->IsDone())
            {
                WebRequests::CompleteFinished();
                std::this_thread::yield();
            }
            // Size and data are read before Release, after which the pointer must not be used.
            received += www->GetDataSize();
            benchmark::DoNotOptimize(www->GetData());
            www->Release();
        }
    }
    // One pass should bring 200 x 65,536 = 13,107,200 bytes. Any other total turns the result into
    // an error, so failed or partial downloads cannot pass for fast ones.
    if (received != size_t(state.iterations()) * kGets * kBytes)
        state.SkipWithError("a download came back short");
}
// Much of the time goes into waiting for the transfer, which this thread's CPU time would miss, so
// wall-clock time is used.
BENCHMARK(Gets_WWW)->Unit(benchmark::kMillisecond)->UseRealTime();

void Gets_CurlEasy(benchmark::State& state)
{
    const std::string url = Server().httpUrl("/bench/64k");
    size_t received = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kGets; ++i)
        {
            received += benchcurl::Get(url).size();
        }
    }
    if (received != size_t(state.iterations()) * kGets * kBytes)
        state.SkipWithError("a download came back short");
}
BENCHMARK(Gets_CurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The status line plus numbers 1 to 39 make 40 lines, each ended by a line feed; the first
// numbered one reads "X-Header-1: value number 7919".
std::string FortyHeaderLines()
{
    std::string text = "Status: HTTP/1.1 200 OK\n";
    for (int i = 1; i < 40; ++i)
        text += "X-Header-" + std::to_string(i) + ": value number " + std::to_string(i * 7919) + "\n";
    return text;
}

void HeaderParse_HeaderMap(benchmark::State& state)
{
    const std::string text = FortyHeaderLines();
    for (auto _ : state)
    {
        HeaderMap map;
        map.ParseHeaders(text.c_str(), text.size());
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(HeaderParse_HeaderMap);

void HeaderParse_HandSplit(benchmark::State& state)
{
    const std::string text = FortyHeaderLines();
    for (auto _ : state)
    {
        std::vector<std::pair<std::string, std::string>> lines;
        size_t at = 0;
        while (at < text.size())
        {
            // A last line without a line feed ends at the end of the text; the step to end + 1
            // then moves past the size and stops the loop.
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const size_t colon = text.find(':', at);
            // The search for the colon may run into a later line or find nothing. Since npos is
            // the largest size_t, this one test covers both cases, and a line without a colon is
            // left out.
            if (colon < end)
            {
                // Only the first colon splits, and the spaces after it are dropped: the status
                // line gives "Status" and "HTTP/1.1 200 OK". The bound at the line's end lets an
                // empty value come out as an empty string.
                size_t value = colon + 1;
                while (value < end && text[value] == ' ')
                    ++value;
                lines.emplace_back(text.substr(at, colon - at), text.substr(value, end - value));
            }
            at = end + 1;
        }
        benchmark::DoNotOptimize(lines.size());
    }
}
BENCHMARK(HeaderParse_HandSplit);
} // namespace

BENCHMARK_MAIN();
