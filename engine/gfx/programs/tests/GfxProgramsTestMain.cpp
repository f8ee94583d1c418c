// The program tests need only the engine core's start-up (logging, memory).
#include "engine/objects/tests/support/EngineTestMain.h"

TORVO_ENGINE_TEST_STARTUP()
{
    return EngineTestStartup();
}
