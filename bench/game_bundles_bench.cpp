// The content hash of a downloaded bundle: GameAssetBundleManager::GetFileHash (the runtime's file read and
// MD5, then the hexadecimal text) against OpenSSL's EVP MD5 over the same 64 MiB read with stdio.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/flow/AssetBundleManager.h"

namespace
{
constexpr size_t kBundleSize = size_t(64) << 20;

// The folder of the generated bundle, removed when the program ends.
std::string g_bundleDir;

// Returns the path of the one file that both benchmarks hash. The static's initialiser runs on the
// first call only, and both callers make that call before their timed loop, so making the 64 MiB
// is not measured.
std::string BundlePath()
{
    static const std::string path = []
    {
        // mkdtemp writes the folder's real name over the six X's, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/game-bundles-bench-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        g_bundleDir = dir;
        const std::string file = dir + "/episode.bundle";
        std::vector<unsigned char> bytes(kBundleSize);
        // A xorshift generator from a fixed seed gives the same bytes in each run. The seed must
        // not be zero: shifts and xors of zero stay zero, and the file would be all zeros.
        uint32_t x = 2463534242u;
        for (unsigned char& b : bytes)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<unsigned char>(x);
        }
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        return file;
    }();
    return path;
}

void BM_GetFileHash(benchmark::State& state)
{
    const std::string path = BundlePath();
    for (auto _ : state)
    {
        rt::Frame frame;
        benchmark::DoNotOptimize(GameAssetBundleManager::GetFileHash(rt::StringNew(path.c_str())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}
BENCHMARK(BM_GetFileHash)->Unit(benchmark::kMillisecond);

void BM_EvpMd5(benchmark::State& state)
{
    const std::string path = BundlePath();
    std::vector<unsigned char> buffer(1 << 20);
    for (auto _ : state)
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        size_t n;
        // With a 1 MiB buffer the file takes 64 full reads; the next one returns 0 and ends the
        // loop.
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            EVP_DigestUpdate(context, buffer.data(), n);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        std::fclose(in);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}
BENCHMARK(BM_EvpMd5)->Unit(benchmark::kMillisecond);

struct Setup
{
    Setup()
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
    }
    ~Setup()
    {
        // The error_code form does not throw out of the destructor. The name is empty when a
        // filter left out both benchmarks, as BundlePath was then not called.
        std::error_code error;
        if (!g_bundleDir.empty())
            std::filesystem::remove_all(g_bundleDir, error);
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
