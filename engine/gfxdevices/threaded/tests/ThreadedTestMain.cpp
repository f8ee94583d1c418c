// The threaded device tests run on the engine's own start-up stages.
#include "engine/objects/tests/support/EngineTestMain.h"

TORVO_ENGINE_TEST_STARTUP()
{
    return EngineTestStartup();
}
