// The game's unit tests run against one runtime start with the engine's script classes, the game's
// classes registered as the player registers them, and the test engine's bodies under the real
// internal-call names.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/scripting/api/core/EngineApi.h"
#include "game/GameScripts.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"

namespace
{
bool AfterStart()
{
    gametest::RegisterTestBodies();
    TorvoEngine::InstallEngineScriptingApi();
    game::InstallGameScripts();
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    gametest::RegisterGameTestClasses();
    gametest::IsolateBodiesPerTest();
    return true;
}

void BeforeStop()
{
    rt::RuntimeShutdown();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
