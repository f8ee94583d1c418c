// A web response as the script side reads it: the header text (up to the first blank line) parsed into
// the header dictionary, the charset chosen from its Content-Type, and the rest decoded as the text.
// Unreadable header text may only raise the parser's argument exception; an unknown charset decodes as
// UTF-8; invalid bytes become replacement characters. Inputs are capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/WWW.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"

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
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    // The unsupported-charset line goes nowhere.
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::DebugLogHandler_Internal_Log>(
        [](TorvoEngine::LogType, rt::String*, TorvoEngine::Object*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t blank = input.find("\r\n\r\n");
    const size_t headerSize = blank == std::string_view::npos ? size : blank;
    const size_t bodyStart = blank == std::string_view::npos ? size : blank + 4;

    rt::Array<uint8_t>* headerBytes = rt::ByteArray(data, headerSize);
    rt::String* headerText = rt::Encoding::get_UTF8()->GetString(headerBytes);
    TorvoEngine::StringDictionary* headers = nullptr;
    try
    {
        headers = TorvoEngine::WWW::ParseHeaders(headerText);
    }
    catch (const rt::ManagedException& e)
    {
        check(std::string_view(rt::ClassGetName(e.GetClass())) == "ArgumentException");
        return 0;
    }
    check(headers != nullptr);
    for (auto entry : *headers)
        check(entry.Key != nullptr && entry.Value != nullptr);

    rt::Encoding* encoding = TorvoEngine::WWW::TextEncodingFor(headers);
    check(encoding != nullptr);
    rt::String* text = encoding->GetString(rt::ByteArray(data + bodyStart, size - bodyStart));
    check(text != nullptr);
    return 0;
}
