// The vehicle's run through the player's physics (the renderers and materials the parts draw with: the
// rope's and the tethers' lines), started as the game's groups on the engine are
// (game/core/tests/GameOnEngineTestStartup.h).
#include "game/core/tests/GameOnEngineTestStartup.h"

TORVO_ENGINE_TEST_STARTUP()
{
    return GameOnEngineTestStartup();
}
