// An enciphered data file of outside bytes: a file shorter than its digest or whose digest differs reads
// as the empty text; one that passes deciphers (a bad cipher text is a managed error) and its text is read
// as the configuration, whose typed reads of every section never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/GameScriptsFuzz.h"
#include "game/core/SaveCipher.h"
#include "game/flow/ItemCatalog.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/lib/Collections.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::Frame frame;
    auto* bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(size));
    for (size_t i = 0; i < size; ++i)
        bytes->Data()[i] = data[i];
    auto* cipher = rt::NewObject<SaveCipher>(rt::StringNew(GameConfiguration::kPassPhrase));
    rt::String* text = nullptr;
    try
    {
        text = EncryptedTextReader::DecodeBytes(cipher, bytes);
    }
    catch (const rt::ManagedException&)
    {
        return 0;
    }
    check(text != nullptr);
    if (size < 20)
        check(text->m_length == 0);
    GameConfiguration::s_sections = nullptr;
    GameConfiguration::s_isReady = false;
    auto* configuration = rt::NewObject<GameConfiguration>();
    configuration->OnDataFileLoaded(text);
    check(GameConfiguration::s_sections != nullptr);
    rt::Dictionary<rt::String*, ConfigData*>* sections = GameConfiguration::s_sections;
    for (int32_t i = 0; i < sections->m_used; ++i)
    {
        if (sections->m_hashes->Data()[i] < 0)
            continue;
        rt::String* name = sections->m_keys->Data()[i];
        check(GameConfiguration::HasSection(name));
        rt::String* key = rt::StringNew("value");
        (void)GameConfiguration::GetValue<int32_t>(name, key);
        (void)GameConfiguration::GetValue<float>(name, key);
        (void)GameConfiguration::GetValue<bool>(name, key);
        check(GameConfiguration::GetSectionTable(name) != nullptr);
    }
    return 0;
}
