// The upload tests run on the engine's own start-up stages (memory, files, the asynchronous reads).
#include "engine/objects/tests/support/EngineTestMain.h"

TORVO_ENGINE_TEST_STARTUP()
{
    return EngineTestStartup();
}
