// The mesh data tests need only the engine core's start-up (memory, logging, the object model).
#include "engine/objects/tests/support/EngineTestMain.h"

EngineTestStartup GetEngineTestStartup()
{
    return EngineTestStartup{};
}
