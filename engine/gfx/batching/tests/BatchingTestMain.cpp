// The batching tests run on the engine's own start-up stages.
#include "engine/objects/tests/support/EngineTestMain.h"

EngineTestStartup GetEngineTestStartup()
{
    return EngineTestStartup();
}
