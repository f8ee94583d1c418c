// Reads arbitrary bytes (as UTF-8 text) as the update policy and as a version text. Neither throws; the
// state is one of -1 to 3 and the remaining grace time is never negative. Inputs are capped at 16 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "fuzz/GameScriptsFuzz.h"
#include "game/level/UpdateCheck.h"
#include "platform/runtime/Runtime.h"

namespace
{
constexpr size_t kMaxInput = 16 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    // No scene: no build configuration object (the fixed app version counts), no editor, a device OS.
    namespace icall = TorvoEngine::icall;
    // No objects ever: the versions never move.
    icall::Register<icall::Id::Object_GetStructureVersion>([]() -> int64_t { return 0; });
    icall::Register<icall::Id::Object_GetActivationVersion>([]() -> int64_t { return 0; });
    icall::Register<icall::Id::Object_FindObjectsOfType>(
        [](rt::Object*) { return rt::NewArray<TorvoEngine::Object*>(0); });
    icall::Register<icall::Id::Application_get_isEditor>([]() { return false; });
    icall::Register<icall::Id::SystemInfo_get_operatingSystem>([]() { return rt::StringNew("iPhone OS 16.4.1"); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    UpdateCheck::Reset();
    const int32_t state = UpdateCheck::Evaluate(rt::StringNewWithLength(bytes.data(), bytes.size()));
    check(state >= -1 && state <= 3 && state == UpdateCheck::get_State());
    check(UpdateCheck::GetRemainingSeconds() >= 0);
    UpdateCheck::ParseVersion(bytes);
    return 0;
}
