// The atlas tables of outside bytes (UTF-8 text): the sprite table up to the first zero byte, the UV
// table after it. Reading never throws; each id of the sprite text that TryGet finds answers an entry
// with that id, a second lookup answers the same entry, and no more distinct ids are found than the
// table holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/lib/Text.h"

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
    TorvoEngine::InstallEngineScriptingApi();
    game::InstallGameScripts();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::DebugLogHandler_Internal_Log>(
        [](TorvoEngine::LogType, rt::String*, TorvoEngine::Object*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string sprites = input.substr(0, zero);
    const std::string uvs = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    // The component's own fields only: a table object without an engine object behind it.
    auto* table = rt::New<SharedLookupTable>();
    table->SetTables(rt::StringNew(sprites.c_str()), rt::StringNew(uvs.c_str()));
    const int32_t count = table->get_Count();
    check(count >= 0);
    size_t start = 0;
    std::set<std::string> found; // distinct ids: a repeated id answers its first line's entry
    while (start < sprites.size())
    {
        size_t end = sprites.find('\n', start);
        if (end == std::string::npos)
            end = sprites.size();
        const std::string line = sprites.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find_first_not_of('\t');
        if (tab == std::string::npos)
            continue;
        const std::string key = line.substr(tab, line.find('\t', tab) - tab);
        rt::String* id = rt::StringNew(key.c_str());
        SpriteAtlasData* entry = table->TryGet(id);
        if (entry == nullptr)
            continue;
        check(rt::StringEquals(entry->m_id, id));
        check(table->TryGet(id) == entry);
        found.insert(rt::StringToUtf8(id)); // invalid bytes read as U+FFFD: compare the text read
    }
    check(found.size() <= static_cast<size_t>(count));
    return 0;
}
