#pragma once
// The script runtime with the engine's bodies and the game's scripts, for the game's benchmarks that need
// no engine objects; the scripts' log calls print nothing, so a benchmark's output stays its table.
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "platform/runtime/Runtime.h"

namespace gamebench
{
inline void StartQuietScriptRuntime()
{
    TorvoEngine::InstallEngineScriptingApi();
    game::InstallGameScripts();
    rt::RuntimeInit();
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::DebugLogHandler_Internal_Log>(
        [](TorvoEngine::LogType, rt::String*, TorvoEngine::Object*) {});
}
} // namespace gamebench
