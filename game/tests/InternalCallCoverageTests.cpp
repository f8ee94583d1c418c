// Every internal call that the game's code reaches has a body once the player's native registration
// ran (the engine's core bodies), so no game path ends in MissingMethodException.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/bindings/CoreBindings.h"
#include "game/GameInternalCalls.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.preInitialize = false;
    startup.engineCore = false;
    return startup;
}

namespace
{
TEST(GameInternalCalls, EveryCallTheGameReachesIsRegisteredByThePlayer)
{
    RegisterCoreBindings();
    // The script-side touch reads have no engine body yet (the shell's touch table is not bound to
    // scripts); the input manager's touch path waits for them.
    const std::set<std::string> waiting = {"TorvoEngine.Input::get_touchCount()",
                                           "TorvoEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,TorvoEngine.Touch&)"};
    std::set<std::string> missing;
    for (TorvoEngine::icall::Id id : game::kGameInternalCalls)
        if (rt::LookupInternalCall(TorvoEngine::icall::Name(id)) == nullptr)
            missing.insert(TorvoEngine::icall::Name(id));
    EXPECT_EQ(missing, waiting);
}
} // namespace
