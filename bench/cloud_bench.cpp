// The cloud core's cost over its bare parts, each pair on the same work:
//   Sha1_Ours / Sha1_Evp, Hmac_Ours / Hmac_Evp, Md5_Ours / Md5_Evp over 64 bytes and 1 MiB. Goal <= 1.2.
//   Dispatch_Ours / Dispatch_Thread: 100,000 empty tasks through the one-worker dispatcher, waited for,
//     against a std::thread draining a mutex and condition-variable queue. Goal <= 1.2.
//   Log_ServerLoggerOn / Log_Vector: lang::log::print of a short record while the server logger buffers
//     it, against the record pushed into a mutex-guarded vector. Goal <= 2.
//   Log_ServerLoggerOff / Log_NoListener: print with the switched-off logger as the one listener against
//     a listener that keeps nothing (run first, before the logger exists). Goal <= 1.1.
#include "Nimbrel/source/core/Digests.h"
#include "Nimbrel/source/core/ServerLogger.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/lang/Log.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Each block of 256 bytes holds every byte value once, because 131 is odd, and i / 256 shifts the
// next block: byte 0 is 0 and byte 256 is 1. The text contains zero bytes, so it has to be passed
// with its length.
std::string message(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = char(i * 131 + i / 256);
    return text;
}

void Sha1_Ours(benchmark::State& state)
{
    // range(0) is the value given to Arg at registration, here 64 bytes or 1 MiB. The small size
    // shows the fixed cost per digest, the large one the speed of the hashing itself.
    const std::string m = message(size_t(state.range(0)));
    hxn::Sha1Hasher hasher;
    uint8_t digest[20];
    for (auto _ : state)
    {
        // One hasher serves all iterations, so it is reset first, and the digest is copied out
        // only after finish().
        hasher.reset();
        hasher.update(m.data(), m.size());
        hasher.finish();
        hasher.copyDigest(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Sha1_Ours)->Arg(64)->Arg(1 << 20);

void Sha1_Evp(benchmark::State& state)
{
    const std::string m = message(size_t(state.range(0)));
    unsigned char digest[20];
    unsigned int size = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    for (auto _ : state)
    {
        // Starts the reused context afresh, the counterpart of reset() in the benchmark above.
        EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
        EVP_DigestUpdate(context, m.data(), m.size());
        EVP_DigestFinal_ex(context, digest, &size);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Sha1_Evp)->Arg(64)->Arg(1 << 20);

void Hmac_Ours(benchmark::State& state)
{
    const std::string m = message(size_t(state.range(0)));
    // Twenty bytes is less than SHA-1's 64-byte block, so HMAC pads the key with zeros and needs
    // no extra hash to shorten it.
    const std::string key(20, 'k');
    hxn::HmacSha1 mac;
    uint8_t digest[20];
    for (auto _ : state)
    {
        mac.compute(m.data(), int32_t(m.size()), key.data(), int32_t(key.size()), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Hmac_Ours)->Arg(64)->Arg(1 << 20);

void Hmac_Evp(benchmark::State& state)
{
    const std::string m = message(size_t(state.range(0)));
    const std::string key(20, 'k');
    unsigned char digest[20];
    unsigned int size = 0;
    for (auto _ : state)
    {
        HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(m.data()),
             m.size(), digest, &size);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Hmac_Evp)->Arg(64)->Arg(1 << 20);

void Md5_Ours(benchmark::State& state)
{
    const std::string m = message(size_t(state.range(0)));
    hxn::Md5Hasher hasher;
    for (auto _ : state)
    {
        hasher.reset();
        hasher.update(m.data(), m.size());
        hasher.finish();
        // The hex text is part of the timed work, which is why the EVP version below also builds
        // one by hand.
        benchmark::DoNotOptimize(hasher.hexDigest());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Md5_Ours)->Arg(64)->Arg(1 << 20);

void Md5_Evp(benchmark::State& state)
{
    const std::string m = message(size_t(state.range(0)));
    unsigned char digest[16];
    unsigned int size = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    static const char digits[] = "0123456789abcdef";
    for (auto _ : state)
    {
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        EVP_DigestUpdate(context, m.data(), m.size());
        EVP_DigestFinal_ex(context, digest, &size);
        std::string hex;
        // The high half of each byte comes first, so 0x3f is written as "3f".
        for (unsigned char b : digest)
        {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        benchmark::DoNotOptimize(hex);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Md5_Evp)->Arg(64)->Arg(1 << 20);

constexpr int kTasks = 100000;

void Dispatch_Ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Created inside the loop, so starting and stopping the dispatcher is timed, just as the
        // reference times the creation and joining of its thread.
        hxn::TaskDispatcher dispatcher(true, false);
        for (int i = 0; i < kTasks; ++i)
            dispatcher.dispatch([] {});
        // Without this wait an iteration could end with tasks still queued, and the figure would
        // cover little more than the queueing.
        dispatcher.waitForCompletion();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTasks);
}
BENCHMARK(Dispatch_Ours)->Unit(benchmark::kMillisecond);

void Dispatch_Thread(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The worker captures these four by reference. They are declared before it and it is
        // joined at the end of the same iteration, so they outlive it.
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> queue;
        bool closing = false;
        std::thread worker(
            [&]
            {
                for (;;)
                {
                    std::function<void()> task;
                    {
                        std::unique_lock<std::mutex> lock(mutex);
                        // The condition is tested under the lock before sleeping, so a task queued
                        // before the worker got here is not missed, and a spurious wake-up just
                        // goes back to waiting.
                        wake.wait(lock, [&] { return closing || !queue.empty(); });
                        // An empty queue after the wait can only mean that closing is set. Testing
                        // the queue rather than the flag lets the worker finish whatever is still
                        // queued before it leaves.
                        if (queue.empty())
                            return;
                        // The task is moved out under the lock but run after the block has
                        // released it, so the producer can go on queueing meanwhile.
                        task = std::move(queue.front());
                        queue.pop_front();
                    }
                    task();
                }
            });
        for (int i = 0; i < kTasks; ++i)
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back([] {});
            wake.notify_one();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex so that the change cannot slip in between the worker's test of
            // the condition and its going to sleep, which would leave join() waiting for good.
            closing = true;
        }
        wake.notify_one();
        worker.join();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTasks);
}
BENCHMARK(Dispatch_Thread)->Unit(benchmark::kMillisecond);

// A listener that keeps nothing: the cost of formatting and delivering alone.
struct NullListener : lang::log::Listener
{
    void onRecord(const lang::log::Record&) override {}
};

// Benchmarks run in the order they are registered, so this one has to stay above those that call
// ServerLogger::getInstance().
void Log_NoListener(benchmark::State& state)
{
    NullListener listener;
    lang::log::addListener(&listener);
    for (auto _ : state)
        lang::log::print("Bench", __FILE__, "bench", __LINE__, lang::log::INFO, "record %d", 42);
    // The listener lives on this function's stack, so it has to be taken off the log before the
    // function returns.
    lang::log::removeListener(&listener);
}
BENCHMARK(Log_NoListener);

std::shared_ptr<hxn::Session> benchSession()
{
    hxn::IdentitySessionParameters p;
    p.serverUrl = "http://127.0.0.1:1"; // nothing listens: uploads fail at once and are dropped
    p.appId = "bench";
    // Made on the first call and kept until the process exits; later calls return the same session
    // and leave their freshly filled parameters unused.
    static std::shared_ptr<hxn::Session> session =
        std::make_shared<hxn::Session>(p, "token", "refresh", 3600);
    return session;
}

void Log_ServerLoggerOff(benchmark::State& state)
{
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    // Puts the logger in its switched-off state before timing starts, whatever ran earlier.
    logger.detach(nullptr);
    for (auto _ : state)
        lang::log::print("Bench", __FILE__, "bench", __LINE__, lang::log::INFO, "record %d", 42);
}
BENCHMARK(Log_ServerLoggerOff);

void Log_ServerLoggerOn(benchmark::State& state)
{
    hxn::ServerLogger& logger = hxn::ServerLogger::getInstance();
    const auto session = benchSession();
    logger.setup(session, "DEBUG");
    for (auto _ : state)
        lang::log::print("Bench", __FILE__, "bench", __LINE__, lang::log::INFO, "record %d", 42);
    // Detaching comes first so that no new records reach the logger while the pending uploads are
    // waited for. Both happen after the loop and so stay out of the timing.
    logger.detach(nullptr);
    logger.waitForUploads();
}
BENCHMARK(Log_ServerLoggerOn);

// Copies each record under a lock and empties the vector when the tenth arrives, so it never grows
// with the number of iterations. clear() keeps the capacity, so after the first rounds the vector
// itself needs no new memory.
struct VectorListener : lang::log::Listener
{
    std::mutex mutex;
    std::vector<lang::log::Record> records;
    void onRecord(const lang::log::Record& record) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        records.push_back(record);
        if (records.size() >= 10)
            records.clear();
    }
};

void Log_Vector(benchmark::State& state)
{
    VectorListener listener;
    lang::log::addListener(&listener);
    for (auto _ : state)
        lang::log::print("Bench", __FILE__, "bench", __LINE__, lang::log::INFO, "record %d", 42);
    lang::log::removeListener(&listener);
}
BENCHMARK(Log_Vector);

} // namespace

BENCHMARK_MAIN();
