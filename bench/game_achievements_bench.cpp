// The achievement table's save of 200 records against direct library code: the table builds its file
// (indented XML of I elements with K, V, A and B, AES-256-CBC cipher text, the SHA-1 digest in front) and
// writes it; the reference makes the same document with pugixml, enciphers it once with OpenSSL EVP on the
// same key, takes its SHA-1 and writes the bytes. Both files are checked equal once. Goal: the table within
// 1.5 times the reference.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "bench/DigestedCipherFile.h"
#include "bench/GameScriptRuntime.h"
#include "game/core/PersistenceConstants.h"
#include "game/core/SaveCipher.h"
#include "game/level/KeyedDataTable.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace
{
constexpr int kRecords = 200;
std::string g_dir;
std::vector<uint32_t> g_handles;

double Percent(int i)
{
    return (i * 37) % 101 + 0.5 * (i % 2);
}

KeyedDataTable* MakeTable()
{
    auto* table = rt::NewObject<KeyedDataTable>();
    g_handles.push_back(rt::GCHandleNew(table));
    table->Open(rt::StringNew((g_dir + "/achievements.dat").c_str()));
    // The records go in without a save each (the measured save writes them all).
    rt::String* path = table->get_FilePath();
    table->set_FilePath(nullptr);
    for (int i = 0; i < kRecords; ++i)
        table->SetRecord(rt::StringNew(("achievement_" + std::to_string(i)).c_str()), Percent(i), i % 3 == 0,
                         i % 5 == 0);
    table->set_FilePath(path);
    return table;
}

// The same file made directly: the pugixml document, one EVP AES-256-CBC encryption, SHA-1 in front.
std::vector<unsigned char> DirectFile(const unsigned char* key, const unsigned char* iv)
{
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = doc.append_child(game::kStoreRoot);
    char value[32];
    for (int i = 0; i < kRecords; ++i)
    {
        const std::string k = "achievement_" + std::to_string(i);
        pugi::xml_node n = root.append_child("I");
        n.append_attribute("K") = k.c_str();
        snprintf(value, sizeof value, "%.15g", Percent(i));
        n.append_attribute("V") = value;
        n.append_attribute("A") = i % 3 == 0 ? "True" : "False";
        n.append_attribute("B") = i % 5 == 0 ? "True" : "False";
    }
    XmlTextWriter w;
    doc.save(w, "  ", pugi::format_default | pugi::format_write_bom | pugi::format_no_declaration,
             pugi::encoding_utf8);
    // The table's writer ends the document at its root's end tag, pugixml with a line break after it.
    if (!w.out.empty() && w.out.back() == '\n')
        w.out.pop_back();
    return DigestedCipherFile(w.out, key, iv);
}

void WriteFile(const std::vector<unsigned char>& bytes)
{
    const std::string path = g_dir + "/direct.dat";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        abort();
    close(fd);
}

void BM_TableSave(benchmark::State& state)
{
    KeyedDataTable* table = MakeTable();
    for (auto _ : state)
        table->Save();
}
BENCHMARK(BM_TableSave)->Unit(benchmark::kMicrosecond);

void BM_DirectSave(benchmark::State& state)
{
    KeyedDataTable* table = MakeTable();
    SaveCipher* cipher = table->m_cipher;
    for (auto _ : state)
        WriteFile(DirectFile(cipher->m_key->Data(), cipher->m_iv->Data()));
}
BENCHMARK(BM_DirectSave)->Unit(benchmark::kMicrosecond);

struct Setup
{
    Setup()
    {
        gamebench::StartQuietScriptRuntime();
        char pattern[] = "/tmp/game-achievements-bench-XXXXXX";
        g_dir = mkdtemp(pattern);
        // The two sides write the same bytes.
        KeyedDataTable* table = MakeTable();
        rt::Array<uint8_t>* mine = table->BuildFileContent();
        const std::vector<unsigned char> direct = DirectFile(table->m_cipher->m_key->Data(), table->m_cipher->m_iv->Data());
        if (static_cast<size_t>(mine->Length()) != direct.size() ||
            std::memcmp(mine->Data(), direct.data(), direct.size()) != 0)
            fprintf(stderr, "game_achievements_bench: the two files differ (%d and %zu bytes)\n", mine->Length(),
                    direct.size());
    }
    ~Setup()
    {
        for (uint32_t h : g_handles)
            rt::GCHandleFree(h);
        std::error_code error;
        std::filesystem::remove_all(g_dir, error);
    }
};
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
