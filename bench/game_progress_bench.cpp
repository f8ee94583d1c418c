// The progress store's save and the JSON reader against direct library code. The store builds its
// file (indented XML of 2,000 typed entries, AES-256-CBC cipher text, SHA-1 digest in front) and
// saves it durably; the reference does the same steps with pugixml and OpenSSL EVP on the same key.
// Goals: the store within 1.3 times the reference, JsonParser::Decode within 1.0 times nlohmann.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#ifdef TORVO_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif

#include "bench/BenchMainWithSetup.h"
#include "bench/DigestedCipherFile.h"
#include "bench/GameScriptRuntime.h"
#include "game/core/JsonParser.h"
#include "game/core/SaveCipher.h"
#include "game/core/SecureKeyValueStore.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// MakeStore and DirectFile both loop to this count, so the two sides hold the same number of
// entries: 500 of each of the four types.
constexpr int kEntries = 2000;
std::string g_dir;
// Handles taken for the runtime objects the benchmarks hold across their loops; nothing here frees
// them, so those objects live until the process ends.
std::vector<uint32_t> g_handles;

SecureKeyValueStore* MakeStore()
{
    auto* store = rt::NewObject<SecureKeyValueStore>(rt::StringNew((g_dir + "/store.dat").c_str()), true,
                                                     rt::StringNew("bench pass phrase"));
    // The handle is taken before the loop below allocates its strings, because a native pointer
    // alone need not keep the store from the collector.
    g_handles.push_back(rt::GCHandleNew(store));
    for (int i = 0; i < kEntries; ++i)
    {
        rt::String* key = rt::StringNew(("level_" + std::to_string(i) + "_stars").c_str());
        // The type goes by i % 4 and must match DirectFile's choice. Entry 5 is the float 1.25;
        // entry 6 is a bool, true because 6 % 3 is 0, while entry 2 is false.
        switch (i % 4)
        {
        case 0:
            store->SetInt(key, i);
            break;
        case 1:
            store->SetFloat(key, i * 0.25f);
            break;
        case 2:
            store->SetBool(key, i % 3 == 0);
            break;
        default:
            store->SetString(key, rt::StringNew("text value"));
            break;
        }
    }
    return store;
}

// The same file built directly: pugixml document, EVP AES-256-CBC, SHA-1 of the cipher text.
std::vector<unsigned char> DirectFile(const unsigned char* key, const unsigned char* iv)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("store");
    char value[32];
    for (int i = 0; i < kEntries; ++i)
    {
        const std::string k = "level_" + std::to_string(i) + "_stars";
        // Mirrors the switch in MakeStore: a change to one mix of types has to be made in the
        // other, or the two files stop being comparable.
        const char* element = i % 4 == 0 ? "int" : i % 4 == 1 ? "float" : i % 4 == 2 ? "bool" : "string";
        if (i % 4 == 0)
            snprintf(value, sizeof value, "%d", i);
        else if (i % 4 == 1)
            snprintf(value, sizeof value, "%.7g", i * 0.25);
        else if (i % 4 == 2)
            snprintf(value, sizeof value, "%s", i % 3 == 0 ? "True" : "False");
        else
            snprintf(value, sizeof value, "text value");
        pugi::xml_node n = root.append_child(element);
        n.append_attribute("key") = k.c_str();
        n.append_attribute("value") = value;
    }
    XmlTextWriter w;
    // Two spaces of indent and a leading UTF-8 byte order mark; both become part of the bytes that
    // are encrypted and digested.
    doc.save(w, "  ", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf8);
    return DigestedCipherFile(w.out, key, iv);
}

// Writes a temporary file beside the target and renames it over the old one, so a reader sees
// either the whole old file or the whole new one.
void WriteDurably(const std::vector<unsigned char>& bytes)
{
    const std::string path = g_dir + "/direct.dat", temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A short write counts as a failure too, and ends the run rather than timing an incomplete
    // file.
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        abort();
    // The data has to reach the disk before the rename below, otherwise a crash could leave the
    // final name on incomplete content.
    fsync(fd);
    close(fd);
    // The hard link keeps the old content under a second name while direct.dat stays in place. It
    // goes through .prev.tmp because link fails on an existing name, whereas rename replaces one.
    // On the first pass there is no old file, so both calls fail and their results are ignored.
    link(path.c_str(), (path + ".prev.tmp").c_str());
    rename((path + ".prev.tmp").c_str(), (path + ".prev").c_str());
    rename(temporary.c_str(), path.c_str());
    // Renames change the directory, so it needs its own fsync to make them durable.
    const int dir = open(g_dir.c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dir);
    close(dir);
}

void BM_StoreFileContent(benchmark::State& state)
{
    SecureKeyValueStore* store = MakeStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->BuildFileContent());
}
BENCHMARK(BM_StoreFileContent)->Unit(benchmark::kMicrosecond);

void BM_DirectFileContent(benchmark::State& state)
{
    // The store serves only to supply the key and IV; its entries are not read in the loop.
    SecureKeyValueStore* store = MakeStore();
    SaveCipher* cipher = store->m_cipher;
    for (auto _ : state)
        benchmark::DoNotOptimize(DirectFile(cipher->m_key->Data(), cipher->m_iv->Data()));
}
BENCHMARK(BM_DirectFileContent)->Unit(benchmark::kMicrosecond);

void BM_StoreSave(benchmark::State& state)
{
    SecureKeyValueStore* store = MakeStore();
    for (auto _ : state)
        benchmark::DoNotOptimize(store->Save());
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMicrosecond);

void BM_DirectSave(benchmark::State& state)
{
    SecureKeyValueStore* store = MakeStore();
    SaveCipher* cipher = store->m_cipher;
    // Each pass rebuilds the content and then writes it, so the time covers both, not the disk
    // work alone.
    for (auto _ : state)
        WriteDurably(DirectFile(cipher->m_key->Data(), cipher->m_iv->Data()));
}
BENCHMARK(BM_DirectSave)->Unit(benchmark::kMicrosecond);

// About 64 KiB of JSON: an array of small objects with strings, numbers, booleans and nesting.
std::string JsonText()
{
    std::ostringstream out;
    out << "{\"items\":[";
    // The size is tested before each object, so the text ends slightly past 64 KiB. Values are i *
    // 1.5, which mixes whole numbers and fractions: 3 for item 2, 4.5 for item 3.
    for (int i = 0; out.tellp() < 64 * 1024; ++i)
        out << (i ? "," : "") << "{\"id\":\"item" << i << "\",\"value\":" << i * 1.5
            << ",\"on\":" << (i % 2 ? "true" : "false") << ",\"tags\":[\"a\",\"b\",null],\"n\":{\"x\":" << i
            << "}}";
    out << "]}";
    return out.str();
}

void BM_JsonParserDecode(benchmark::State& state)
{
    rt::String* text = rt::StringNew(JsonText().c_str());
    // The text is reused by every pass, so it is held for the whole loop.
    g_handles.push_back(rt::GCHandleNew(text));
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonParser::Decode(text));
    // The JSON is plain ASCII, so its length in characters equals the byte count that
    // BM_NlohmannParse reports.
    state.SetBytesProcessed(state.iterations() * text->m_length);
}
BENCHMARK(BM_JsonParserDecode)->Unit(benchmark::kMicrosecond);

#ifdef TORVO_BENCH_NLOHMANN
void BM_NlohmannParse(benchmark::State& state)
{
    const std::string text = JsonText();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMicrosecond);
#endif

struct Setup
{
    Setup()
    {
        gamebench::StartQuietScriptRuntime();
        // mkdtemp fills in the X characters in place, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/game-progress-bench-XXXXXX";
        g_dir = mkdtemp(pattern);
    }
    ~Setup()
    {
        std::error_code error;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor; a leftover directory only prints a message.
        std::filesystem::remove_all(g_dir, error);
        if (error)
            fprintf(stderr, "could not remove %s: %s\n", g_dir.c_str(), error.message().c_str());
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
