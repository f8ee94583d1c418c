// The program tests need only the engine core's start-up (logging, memory).
#include "engine/objects/tests/support/EngineTestMain.h"

EngineTestStartup GetEngineTestStartup()
{
    return EngineTestStartup();
}
