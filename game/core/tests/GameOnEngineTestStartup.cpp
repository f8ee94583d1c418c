// The one start-up of the game's groups that run its script components on the engine itself (the sprites,
// the cross-promotion drawer, the vehicle's runs through the player's physics): each names this file as its
// start-up (torvo_test STARTUP), in whichever program it joins.
#include "game/core/tests/GameOnEngineTestStartup.h"

TORVO_ENGINE_TEST_STARTUP()
{
    return GameOnEngineTestStartup();
}
