// The texture upload tests run against the engine's start-up (file system and object model).
#include "engine/objects/tests/support/EngineTestMain.h"

EngineTestStartup GetEngineTestStartup()
{
    return EngineTestStartup();
}
