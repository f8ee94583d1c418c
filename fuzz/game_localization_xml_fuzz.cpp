// A language table of outside bytes (UTF-8 XML text), read for the French language. Reading raises only
// managed errors (a malformed document or entry); whatever was read before answers every key with a text,
// the current language's or the default's, and a key it lacks shows as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/GameScriptsFuzz.h"
#include "game/ui/LocalizationManager.h"
#include "platform/runtime/lib/Xml.h"

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    // No resources and no editor: fonts named by the table are missing, duplicates only logged.
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::Resources_Load>(
        [](rt::String*, rt::Object*) -> TorvoEngine::Object* { return nullptr; });
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::Application_get_isEditor>([]() { return false; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::Frame frame;
    rt::String* text = rt::StringNewWithLength(reinterpret_cast<const char*>(data), size);
    auto* manager = rt::NewObject<LocalizationManager>();
    try
    {
        auto* document = rt::NewObject<rt::XmlDocument>();
        document->LoadXml(text);
        manager->LoadLanguageFrom(document, rt::StringNew("fr"));
    }
    catch (const rt::ManagedException&)
    {
    }
    rt::Dictionary<rt::String*, LocalizationEntry*>* entries = manager->m_currentEntries;
    check(entries != nullptr);
    for (int32_t i = 0; i < entries->m_used; ++i)
    {
        if (entries->m_hashes->Data()[i] < 0)
            continue;
        LocalizationEntry* entry = manager->GetEntry(entries->m_keys->Data()[i], nullptr);
        check(entry != nullptr && entry->m_text != nullptr);
    }
    LocalizationEntry* missing = manager->GetEntry(rt::StringNew("\x01no such key"), nullptr);
    check(rt::StringToUtf8(missing->m_text) == "\x01no such key");
    return 0;
}
