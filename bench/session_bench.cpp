// The session's per-request costs against their bare parts, each pair on the same text:
//   HttpHeaders_Session / _Concat: the "Tazel-Access-Token" and "Tazel-App-Env" lines of a service
//     request, from the session (lock, cached encoded environment) against two cached prefixes
//     concatenated with two cached values into a vector. Goal: session / concat <= 1.5.
//   SignedEnvironment_Session / _Hmac: buildEnvironment plus signEnvironment against OpenSSL HMAC()
//     with SHA-256 of the text that is signed (the env text in base64url), key filled to 32. Goal <= 2.
//     SignedEnvironment_SignOnly is signEnvironment alone on a built text: the rest of _Session is
//     building the env text, with the installation and device ids kept from the previous request while
//     their stores are unchanged (the registry's change count, the folders, and one look at the watch on
//     the registry and keychain files: one system call per request, no file read).
#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/io/StorageRoots.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

hxn::IdentitySessionParameters parameters()
{
    hxn::IdentitySessionParameters p;
    p.serverUrl = "https://127.0.0.1:1";
    p.appId = "bench-app";
    p.clientVersion = "1.0";
    p.clientSecret = "bench-secret";
    p.locale = "en_US";
    return p;
}

struct Fixture
{
    std::string folder;
    Fixture()
    {
        char templ[] = "/tmp/session-bench-XXXXXX";
        if (!::mkdtemp(templ))
            std::abort();
        folder = templ;
        io::setAppDataRoot(folder);
        io::setCacheRoot(folder + "/cache/");
    }
    ~Fixture()
    {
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

const std::string kToken(43, 't');

void HttpHeaders_Session(benchmark::State& state)
{
    fixture();
    hxn::Session session(parameters(), kToken, "refresh-token", 3600);
    session.getEncodedAppEnvironment();
    for (auto _ : state)
    {
        std::vector<std::string> lines = session.getHttpHeaders();
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(HttpHeaders_Session);

void HttpHeaders_Concat(benchmark::State& state)
{
    fixture();
    hxn::Session session(parameters(), kToken, "refresh-token", 3600);
    const std::string environment = session.getEncodedAppEnvironment();
    const std::string tokenPrefix = "Tazel-Access-Token: ";
    const std::string environmentPrefix = "Tazel-App-Env: ";
    for (auto _ : state)
    {
        std::vector<std::string> lines{tokenPrefix + kToken, environmentPrefix + environment};
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(HttpHeaders_Concat);

void SignedEnvironment_Session(benchmark::State& state)
{
    fixture();
    const hxn::IdentitySessionParameters p = parameters();
    for (auto _ : state)
    {
        std::string signature = hxn::Session::signEnvironment(p.clientSecret, hxn::Session::buildEnvironment(p));
        benchmark::DoNotOptimize(signature.data());
    }
}
BENCHMARK(SignedEnvironment_Session);

void SignedEnvironment_SignOnly(benchmark::State& state)
{
    fixture();
    const hxn::IdentitySessionParameters p = parameters();
    const std::string environment = hxn::Session::buildEnvironment(p);
    for (auto _ : state)
    {
        std::string signature = hxn::Session::signEnvironment(p.clientSecret, environment);
        benchmark::DoNotOptimize(signature.data());
    }
}
BENCHMARK(SignedEnvironment_SignOnly);

void SignedEnvironment_Hmac(benchmark::State& state)
{
    fixture();
    // The text signEnvironment feeds to the MAC: the env text in base64url, "=" kept.
    const std::string environment = hxn::Session::buildEnvironment(parameters());
    std::string text(4 * ((environment.size() + 2) / 3) + 1, '\0');
    text.resize(size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(environment.data()),
                                       int(environment.size()))));
    for (char& c : text)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    std::string key = parameters().clientSecret;
    key.resize(32, '0');
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state)
    {
        HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
             text.size(), mac, &length);
        benchmark::DoNotOptimize(mac);
    }
}
BENCHMARK(SignedEnvironment_Hmac);

} // namespace

BENCHMARK_MAIN();
