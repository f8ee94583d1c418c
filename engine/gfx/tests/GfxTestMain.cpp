// The graphics device tests run on the engine's own start-up stages (the static callback list brings up
// the interface registry).
#include "engine/objects/tests/support/EngineTestMain.h"

TORVO_ENGINE_TEST_STARTUP()
{
    return EngineTestStartup();
}
