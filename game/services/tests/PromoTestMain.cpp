// The cross-promotion downloads on the engine itself, started as the game's groups on the engine are
// (game/core/tests/GameOnEngineTestStartup.h), with a web transport that reads the tests' local files.
#include "engine/interfaces/WWW.h"
#include "engine/player/web/tests/FileUrlTransport.h"
#include "engine/scripting/YieldedOperation.h"
#include "game/core/tests/GameOnEngineTestStartup.h"

namespace
{
bool AfterStart()
{
    // The drawer's downloads read the tests' files (file:// URLs); a coroutine yielding one waits for it.
    webtest::InstallFileUrlTransport();
    SetYieldedDownloadFunctions(&GetDownloadYieldFunctions());
    return game_test::StartGameOnEngineRuntime();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    return GameOnEngineTestStartup(&AfterStart);
}
