// An achievement progress file of outside bytes (see game_achievement_file.cmake). The table defines two
// keys; whatever the bytes, opening never throws, and the file it leaves reads back with the same
// records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/GameScriptsFuzz.h"
#include "game/core/SaveCipher.h"
#include "game/level/KeyedDataTable.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
std::string g_folder;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

KeyedDataTable* NewTable()
{
    auto* table = rt::NewObject<KeyedDataTable>();
    for (const char* key : {"first", "second"})
    {
        auto* d = rt::NewObject<AchievementDefinition>();
        d->m_key = rt::StringNew(key);
        d->m_iconName = rt::StringNew(key);
        d->m_threshold = 10;
        d->m_debugThreshold = 2;
        table->m_definitions->Add(d);
    }
    return table;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    char pattern[] = "/tmp/fuzz-game-achievements-XXXXXX";
    g_folder = mkdtemp(pattern);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const std::string path = g_folder + "/achievements.dat";
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 1) != 0)
    {
        // A plain document past the digest check: enciphered and guarded as the table writes it.
        KeyedDataTable* writer = NewTable();
        writer->Open(rt::StringNew((g_folder + "/scratch.dat").c_str()));
        auto* plain = rt::NewArray<uint8_t>(static_cast<int32_t>(file.size()));
        if (!file.empty())
            std::memcpy(plain->Data(), file.data(), file.size());
        rt::Array<uint8_t>* text = writer->m_cipher->Encrypt(plain);
        rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(text);
        file = std::string(reinterpret_cast<char*>(digest->Data()), 20) +
               std::string(reinterpret_cast<char*>(text->Data()), static_cast<size_t>(text->Length()));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(file.data(), static_cast<std::streamsize>(file.size()));

    rt::String* name = rt::StringNew(path.c_str());
    KeyedDataTable* table = NewTable();
    table->Open(name);
    const int32_t count = table->get_RecordCount();
    // A rejected file was replaced by the defined keys' records, a read one stays as it was: either way
    // the file now reads back whole, with the same records.
    KeyedDataTable* again = NewTable();
    again->Open(name);
    check(again->get_RecordCount() == count);
    check(again->Load());
    return 0;
}
