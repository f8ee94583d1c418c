// Contraption::ComputeLayoutHash of a 100-part vehicle against OpenSSL's SHA1 and EVP_EncodeBlock of
// the same UTF-16LE bytes.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>

#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
uint32_t g_vehicleHandle = 0;

// Started on first use: the runtime's statics must exist before the first managed object.
Contraption* Vehicle()
{
    if (g_vehicleHandle == 0)
    {
        TorvoEngine::InstallEngineScriptingApi();
        game::InstallGameScripts();
        rt::RuntimeInit();
        auto* v = rt::NewObject<Contraption>();
        g_vehicleHandle = rt::GCHandleNew(v);
        for (int32_t i = 0; i < 100; ++i)
        {
            auto* p = rt::NewObject<BasePart>();
            p->m_coordX = i % 10 - 5;
            p->m_coordY = i / 10;
            p->m_partType = i % 50;
            p->m_flipped = i % 3 == 0;
            v->get_Parts()->Add(p);
        }
    }
    return static_cast<Contraption*>(rt::GCHandleGetTarget(g_vehicleHandle));
}

void BM_ComputeLayoutHash(benchmark::State& state)
{
    Contraption* v = Vehicle();
    for (auto _ : state)
        benchmark::DoNotOptimize(v->ComputeLayoutHash());
}
BENCHMARK(BM_ComputeLayoutHash);

void BM_OpenSslSha1Base64(benchmark::State& state)
{
    std::string text;
    rt::List<BasePart*>* parts = Vehicle()->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* p = parts->get_Item(i);
        text += std::to_string(p->m_coordX) + "|" + std::to_string(p->m_coordY) + "|" +
                vehicle::PartTypeName(p->m_partType) + "|" + (p->m_flipped ? "True" : "False");
    }
    std::string utf16;
    for (char c : text)
    {
        utf16 += c;
        utf16 += '\0';
    }
    for (auto _ : state)
    {
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(utf16.data()), utf16.size(), digest);
        unsigned char out[32];
        benchmark::DoNotOptimize(EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OpenSslSha1Base64);

} // namespace

BENCHMARK_MAIN();
