// The service road's overhead over its bare parts, each pair on the same work:
//   AuthenticatedGets_Road / _Bare: 1,000 GETs of one guarded route of the local test server (HTTPS);
//     the road builds each through the client, delivers it on the service thread and hands the result
//     to the pump; the bare form submits net::AsyncHttpRequests with the same header lines to a task
//     queue whose own thread counts the completions. Goal: road / bare <= 1.1.
//   ContentCache64MiB_Road / _Curl: 64 MiB into the content cache (transfer, temporary file, rename,
//     announcement at the pump) against curl_easy_perform writing the URL to a file. Goal <= 1.1.
//   Pump10000_Road / _Deque: 10,000 callables posted by a service and run by the pump against a
//     std::deque of std::function run in order. Goal <= 2.
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/net/HttpTaskQueue.h"
#include "Vortel/modules/net/NetSettings.h"
#include "tools/testserver/TestServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{

constexpr int kGets = 1000;
constexpr size_t kCacheBytes = size_t(64) << 20;

class BenchService : public hxn::core::AsyncServiceBase
{
public:
    BenchService() : AsyncServiceBase(false) {}
    ~BenchService() override { stopThread(); }
};

struct Fixture
{
    testserver::TestServer server;
    std::string folder;
    Fixture()
    {
        server.route("GET", "/bench/1/item",
                     server.requireAccessToken([](const testserver::Request&, testserver::Response& r)
                                               { r.body = "ok"; }));
        server.setAccessToken("bench-token");
        server.start();
        net::setCaFile(server.caFile());
        char templ[] = "/tmp/sdkroad-bench-XXXXXX";
        if (!::mkdtemp(templ))
            std::abort();
        folder = templ;
        io::setAppDataRoot(folder);
        io::setCacheRoot(folder + "/cache/");
    }
    ~Fixture()
    {
        net::postApplicationWillResignActive();
        server.stop();
        const std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::shared_ptr<hxn::Session> benchSession()
{
    hxn::IdentitySessionParameters p;
    p.serverUrl = fixture().server.httpsUrl("");
    p.appId = "bench";
    return std::make_shared<hxn::Session>(p, "bench-token", "refresh", 3600);
}

void AuthenticatedGets_Road(benchmark::State& state)
{
    hxn::Services::setNetworkTimeout(30000); // the bare requests' time-out, so both share a session
    auto session = benchSession();
    BenchService service;
    const hxn::ServiceRequest request("bench", "1", "item", false);
    for (auto _ : state)
    {
        int delivered = 0;
        for (int i = 0; i < kGets; ++i)
            service.sessionHttpGet(
                session, request,
                [&service, &delivered](const net::HttpResponse&& r)
                {
                    const int status = r.statusCode;
                    service.postEvent([&delivered, status] { delivered += status == 200 ? 1 : 0; });
                },
                [](const net::HttpError&&) { std::abort(); });
        if (!hxn::Services::pumpUntil([&] { return delivered == kGets; }, 120000))
            std::abort();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kGets);
}
BENCHMARK(AuthenticatedGets_Road)->Unit(benchmark::kMillisecond)->UseRealTime();

void AuthenticatedGets_Bare(benchmark::State& state)
{
    auto session = benchSession();
    net::HttpTaskQueue queue;
    std::thread consumer([&] { queue.run(); });
    const std::string url = fixture().server.httpsUrl("/bench/1/item");
    const std::vector<std::string> headers = session->getHttpHeaders();
    for (auto _ : state)
    {
        std::atomic<int> done{0};
        for (int i = 0; i < kGets; ++i)
        {
            net::AsyncHttpRequest r = net::AsyncHttpRequest::get(url, 30000);
            for (const std::string& line : headers)
                r.addHeader(line);
            r.onComplete([&done](net::HttpResponse&& response)
                         { done += response.statusCode == 200 ? 1 : 0; });
            r.onFail([](net::HttpError&&) { std::abort(); });
            r.execute(queue);
        }
        while (done.load() < kGets)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    queue.stop();
    consumer.join();
    state.SetItemsProcessed(int64_t(state.iterations()) * kGets);
}
BENCHMARK(AuthenticatedGets_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

void ContentCache64MiB_Road(benchmark::State& state)
{
    const std::string url = fixture().server.httpsUrl("/large?bytes=" + std::to_string(kCacheBytes));
    BenchService owner;
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string command = "rm -rf '" + fixture().folder + "/cache/bench'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        lang::Ptr<hxn::ContentCache> cache(new hxn::ContentCache(&owner, "bench", uint64_t(1) << 40));
        bool finished = false;
        bool ok = false;
        auto link = lang::event::EventProcessor::getDefault().listen(cache->downloadFinished,
                                                                     std::function<void(std::string, bool)>(
                                                                         [&](std::string, bool success)
                                                                         {
                                                                             finished = true;
                                                                             ok = success;
                                                                         }));
        state.ResumeTiming();
        cache->request(url, "bin");
        if (!hxn::Services::pumpUntil([&] { return finished; }, 120000) || !ok)
            std::abort();
        state.PauseTiming();
        link->disconnect();
        cache.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCacheBytes));
}
BENCHMARK(ContentCache64MiB_Road)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t writeToFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<std::FILE*>(file));
}

void ContentCache64MiB_Curl(benchmark::State& state)
{
    const std::string url = fixture().server.httpsUrl("/large?bytes=" + std::to_string(kCacheBytes));
    const std::string path = fixture().folder + "/curl.bin";
    const std::string ca = fixture().server.caFile();
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
        if (curl_easy_perform(curl) != CURLE_OK)
            std::abort();
        curl_easy_cleanup(curl);
        std::fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCacheBytes));
}
BENCHMARK(ContentCache64MiB_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

// Posting and pumping 10,000 callables; with pumpOnly the posting (or the filling of the deque) is not
// timed, only the pump (or the run of the deque).
void Pump10000_Road(benchmark::State& state)
{
    const bool pumpOnly = state.range(0) != 0;
    BenchService service;
    for (auto _ : state)
    {
        int ran = 0;
        if (pumpOnly)
            state.PauseTiming();
        for (int i = 0; i < 10000; ++i)
            service.postEvent([&ran] { ++ran; });
        if (pumpOnly)
            state.ResumeTiming();
        hxn::Services::update();
        if (ran != 10000)
            std::abort();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(Pump10000_Road)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void Pump10000_Deque(benchmark::State& state)
{
    const bool pumpOnly = state.range(0) != 0;
    for (auto _ : state)
    {
        int ran = 0;
        std::deque<std::function<void()>> queue;
        if (pumpOnly)
            state.PauseTiming();
        for (int i = 0; i < 10000; ++i)
            queue.emplace_back([&ran] { ++ran; });
        if (pumpOnly)
            state.ResumeTiming();
        while (!queue.empty())
        {
            queue.front()();
            queue.pop_front();
        }
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(Pump10000_Deque)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
