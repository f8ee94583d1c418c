// Every internal call that the game's code reaches has a body once the player's native registration
// ran (the engine's core, scene, download, 3D physics, text and audio bodies and the shell's touch reads), so
// no game path ends in MissingMethodException.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/audio/AudioBindings.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/bindings/SceneBindings.h"
#include "engine/player/web/WWWBindings.h"
#include "engine/text/TextBindings.h"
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
    RegisterSceneBindings();
    RegisterWWWBindings();
    RegisterPhysicsBindings();
    RegisterTextBindings();
    RegisterAudioBindings();
    std::set<std::string> missing;
    for (TorvoEngine::icall::Id id : game::kGameInternalCalls)
        if (rt::LookupInternalCall(TorvoEngine::icall::Name(id)) == nullptr)
            missing.insert(TorvoEngine::icall::Name(id));
    EXPECT_EQ(missing, std::set<std::string>{});
}
} // namespace
