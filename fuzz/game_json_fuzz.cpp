// Reads arbitrary bytes (as UTF-8 text) with the game's JSON reader. Reading never throws; a text
// that reads encodes, and the encoded text reads back and encodes to the same text. Inputs are
// capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/core/JsonParser.h"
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
    rt::Object* value = JsonParser::Decode(text);
    if (!JsonParser::DecodeSucceeded())
    {
        check(value == nullptr);
        JsonParser::ErrorExcerpt();
        return 0;
    }
    rt::String* encoded = JsonParser::Encode(value);
    check(encoded != nullptr);
    rt::Object* again = JsonParser::Decode(encoded);
    check(JsonParser::DecodeSucceeded());
    rt::String* twice = JsonParser::Encode(again);
    check(twice != nullptr && rt::StringEquals(encoded, twice));
    return 0;
}
