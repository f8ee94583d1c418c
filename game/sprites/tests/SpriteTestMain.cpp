// The sprite components on the engine itself (box colliders among the physics classes), started as the
// game's groups on the engine are (game/core/tests/GameOnEngineTestStartup.h).
#include "game/core/tests/GameOnEngineTestStartup.h"

TORVO_ENGINE_TEST_STARTUP()
{
    return GameOnEngineTestStartup();
}
