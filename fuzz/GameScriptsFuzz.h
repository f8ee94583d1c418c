#pragma once
// The start of the game's fuzz targets that read outside data with the game's scripts: the engine's
// scripting API and the game's scripts installed, the runtime started without its finalizer thread, and
// the engine log's records counted instead of written.
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "game/GameScripts.h"
#include "platform/runtime/ClassBuilder.h"

namespace fuzz
{
inline int g_gameLogLines = 0;

inline void StartGameScripts()
{
    TorvoEngine::InstallEngineScriptingApi();
    game::InstallGameScripts();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::DebugLogHandler_Internal_Log>(
        [](TorvoEngine::LogType, rt::String*, TorvoEngine::Object*) { ++g_gameLogLines; });
}
} // namespace fuzz
