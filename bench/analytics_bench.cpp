// The analytics pipeline's cost over its bare parts, each pair on the same work:
//   LogEvent_Listener / _Deque: one event with two parameters through lang::analytics::logEvent, the
//     log listener and the bounded event queue, against the record pushed into a mutex-guarded
//     std::deque bounded the same way. Goal: listener / deque <= 2.
//   SaveLogs5MB_Pipeline / _Bare: 5 MB of serialised event logs made into the stored-log file content
//     (serialise, gzip level 9 with the 64 KiB buffer, AES-256-CBC with our cipher) against
//     SerializeToString, zlib compress2 at level 9 and OpenSSL EVP aes-256-cbc. Goal <= 1.5.
#include "Nimbrel/source/analytics/EventLogFormat.h"
#include "Nimbrel/source/analytics/EventQueue.h"
#include "Nimbrel/source/analytics/analyticsevents.pb.h"
#include "Vortel/modules/lang/Analytics.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace
{

const std::map<std::string, std::string> kParameters = {{"level", "12"}, {"score", "4711"}};

void LogEvent_Listener(benchmark::State& state)
{
    hxn::analytics::EventQueue queue(30);
    hxn::analytics::AnalyticsLogListener listener(nullptr, &queue);
    lang::analytics::addListener(&listener);
    for (auto _ : state)
        lang::analytics::logEvent("level_completed", kParameters);
    lang::analytics::removeListener(&listener);
}
BENCHMARK(LogEvent_Listener);

void LogEvent_Deque(benchmark::State& state)
{
    std::mutex mutex;
    std::deque<lang::analytics::Record> records;
    int64_t time = 0;
    for (auto _ : state)
    {
        lang::analytics::Record record;
        record.time = ++time;
        record.name = "level_completed";
        record.parameters = kParameters;
        std::lock_guard<std::mutex> lock(mutex);
        if (records.size() >= 1000)
            records.pop_front();
        records.push_back(std::move(record));
    }
}
BENCHMARK(LogEvent_Deque);

hxn::analytics::StoredLogs fiveMegabytes()
{
    hxn::analytics::StoredLogs logs;
    int n = 0;
    while (logs.ByteSizeLong() < 5000000)
    {
        hxn::analytics::EventLog* log = logs.add_logs();
        log->set_sender("token-" + std::to_string(n) + ",eyJhcHBJZCI6ImFiYyJ9");
        for (int e = 0; e < 1000; ++e, ++n)
        {
            hxn::analytics::Event* event = log->add_events();
            event->set_name(n % 3 ? "level_completed" : "App Comes Foreground");
            event->set_time("2016-05-04T15:45:" + std::to_string(10 + n % 50) + ".345+0300");
            hxn::analytics::Parameter* p = event->add_params();
            p->set_key("score");
            p->set_value(std::to_string(n * 7919 % 100000));
        }
    }
    return logs;
}

void SaveLogs5MB_Pipeline(benchmark::State& state)
{
    const hxn::analytics::StoredLogs logs = fiveMegabytes();
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::vector<uint8_t> file =
            hxn::analytics::encipherContainer(hxn::analytics::compressedContainer(logs));
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(SaveLogs5MB_Pipeline)->Unit(benchmark::kMillisecond);

void SaveLogs5MB_Bare(benchmark::State& state)
{
    const hxn::analytics::StoredLogs logs = fiveMegabytes();
    unsigned char key[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    unsigned char iv[16] = {};
    size_t bytes = 0;
    for (auto _ : state)
    {
        std::string plain;
        logs.SerializeToString(&plain);
        uLongf size = compressBound(uLong(plain.size()));
        std::vector<Bytef> packed(size);
        compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), 9);
        std::vector<unsigned char> out(size + 32);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
        int n1 = 0, n2 = 0;
        EVP_EncryptUpdate(ctx, out.data(), &n1, packed.data(), int(size));
        EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2);
        EVP_CIPHER_CTX_free(ctx);
        bytes = size_t(n1 + n2);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(SaveLogs5MB_Bare)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
