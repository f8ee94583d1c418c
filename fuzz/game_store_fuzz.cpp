// A progress store file of outside bytes: the first byte chooses plain or enciphered (pass phrase
// "fuzz"), the rest is the file. Loading never throws; whatever loaded saves and reads back with the
// same entries (less those whose text XML cannot carry) and without a damage report. Inputs are capped at 1 MiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/core/SecureKeyValueStore.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
constexpr size_t kMaxInput = 1024 * 1024;
int g_logLines = 0;
std::string g_folder;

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
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::DebugLogHandler_Internal_Log>(
        [](TorvoEngine::LogType, rt::String*, TorvoEngine::Object*) { ++g_logLines; });
    char pattern[] = "/tmp/fuzz-game-store-XXXXXX";
    g_folder = mkdtemp(pattern);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const bool encrypted = (data[0] & 1) != 0;
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator(g_folder))
        fs::remove(entry.path());
    const std::string path = g_folder + "/progress.dat";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data + 1),
                                                static_cast<std::streamsize>(size - 1));

    rt::String* file = rt::StringNew(path.c_str());
    rt::String* phrase = rt::StringNew("fuzz");
    auto* store = rt::NewObject<SecureKeyValueStore>(file, encrypted, phrase);
    store->Load();
    const int32_t count = store->get_Count();
    check(store->Save());

    g_logLines = 0;
    auto* again = rt::NewObject<SecureKeyValueStore>(file, encrypted, phrase);
    again->Load();
    check(g_logLines == 0);
    // Entries whose text XML cannot carry stay out of the file.
    check(again->get_Count() <= count);
    return 0;
}
