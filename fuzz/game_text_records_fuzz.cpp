// Reads arbitrary bytes (as UTF-8 text) as lists of the game's JSON text records. Reading never throws:
// a text that is no array of good records gives an empty list; every record read has its three or six
// texts and a text form. Inputs are capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/level/TextRecords.h"
#include "platform/runtime/Runtime.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TorvoEngine::InstallEngineScriptingApi();
    game::InstallGameScripts();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::String* text = rt::StringNewWithLength(reinterpret_cast<const char*>(data), size);
    auto* keyed = KeyedTextRecord::ParseJson(text);
    check(keyed != nullptr);
    for (int32_t i = 0; i < keyed->get_Count(); ++i)
    {
        KeyedTextRecord* record = keyed->get_Item(i);
        check(record->m_text1 != nullptr && record->m_text6 != nullptr && record->ToString() != nullptr);
    }
    auto* short_ = ShortTextRecord::ParseJson(text);
    check(short_ != nullptr);
    for (int32_t i = 0; i < short_->get_Count(); ++i)
    {
        ShortTextRecord* record = short_->get_Item(i);
        check(record->m_text1 != nullptr && record->m_text3 != nullptr && record->ToString() != nullptr);
    }
    return 0;
}
