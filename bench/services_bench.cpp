// The engine's web download against bare libcurl, each over the same 64 MiB loopback reply:
//   Download_WWWRequest: the shell's web connection (platform/net, one easy handle on the web pool) filling
//     a WWWRequest, waited for as a blocking send.
//   Download_CurlEasyPerform: curl_easy_perform of the same URL appending into a std::string.
// Goal: WWWRequest / CurlEasyPerform <= 1.05.
//   ResRead_AssetCatalog / ResRead_Fread: a 16 MiB data asset read through the "res:" handler in 64 KiB reads
//     (the asset looked up and opened each time) against fopen and fread of the same file. Goal <= 1.1.
#include "Classes/AssetCatalogFileSystem.h"
#include "Classes/Torvo/WWWConnection.h"
#include "bench/CurlGet.h"
#include "engine/player/web/WWWRequest.h"
#include "engine/player/web/WebRequestHandlers.h"
#include "platform/appkit/Facts.h"
#include "tools/testserver/TestServer.h"
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/CurlGet.h"
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
constexpr size_t kBytes = size_t(64) << 20;

testserver::TestServer& Server()
{
    static std::unique_ptr<testserver::TestServer> s_Server = []
    {
        auto server = std::make_unique<testserver::TestServer>();
        const std::string body = testserver::TestServer::patternBody(kBytes);
        server->route("GET", "/bench",
                      [body](const testserver::Request&, testserver::Response& res)
                      {
                          res.body = body;
                          res.contentType = "application/octet-stream";
                      });
        server->start();
        return server;
    }();
    return *s_Server;
}

void Download_WWWRequest(benchmark::State& state)
{
    const std::string url = Server().httpUrl("/bench");
    InstallShellWebServices();
    for (auto _ : state)
    {
        // The request keeps what arrives in its download handler, as a device download's does.
        WWWRequest request;
        auto* buffer = new DownloadHandlerBuffer();
        request.SetHandlers(nullptr, buffer);
        buffer->Release(); // the request holds its own reference
        void* connection = WebConnectionCreate(&request, "GET", WWWHeaderMap(), url.c_str());
        WebConnectionSend(connection, nullptr, 0, true);
        WebConnectionDestroy(connection);
        if (request.GetBytesReceived() != kBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(Download_WWWRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

void Download_CurlEasyPerform(benchmark::State& state)
{
    const std::string url = Server().httpUrl("/bench");
    for (auto _ : state)
    {
        const std::string buffer = benchcurl::Get(url);
        if (buffer.size() != kBytes)
            state.SkipWithError("short download");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(Download_CurlEasyPerform)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr size_t kAssetBytes = size_t(16) << 20;
constexpr size_t kPiece = 64 << 10;

const std::string& AssetFolder()
{
    static const std::string s_Folder = []
    {
        char pattern[] = "/tmp/torvo-resbench-XXXXXX";
        std::string folder = mkdtemp(pattern);
        mkdir((folder + "/DataAssets").c_str(), 0755);
        FILE* f = fopen((folder + "/DataAssets/big").c_str(), "wb");
        const std::string bytes = testserver::TestServer::patternBody(kAssetBytes);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        ak::Bundle::SetMainBundlePath(folder);
        return folder;
    }();
    return s_Folder;
}

void ResRead_AssetCatalog(benchmark::State& state)
{
    AssetFolder();
    AssetCatalogFileSystemHandler handler("res:");
    std::string buffer(kPiece, '\0');
    for (auto _ : state)
    {
        FileSystemEntry entry;
        entry.SetPathOnly("res:big");
        if (!handler.Open(entry, kFileOpenRead, 0))
            state.SkipWithError("no asset");
        uint64_t total = 0, count = 0;
        while (handler.Read(entry, kPiece, buffer.data(), &count) && count != 0)
            total += count;
        handler.Close(entry);
        if (total != kAssetBytes)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAssetBytes));
}
BENCHMARK(ResRead_AssetCatalog)->Unit(benchmark::kMillisecond);

void ResRead_Fread(benchmark::State& state)
{
    const std::string path = AssetFolder() + "/DataAssets/big";
    std::string buffer(kPiece, '\0');
    for (auto _ : state)
    {
        FILE* f = fopen(path.c_str(), "rb");
        size_t total = 0, n = 0;
        while ((n = fread(buffer.data(), 1, kPiece, f)) > 0)
            total += n;
        fclose(f);
        if (total != kAssetBytes)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAssetBytes));
}
BENCHMARK(ResRead_Fread)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
