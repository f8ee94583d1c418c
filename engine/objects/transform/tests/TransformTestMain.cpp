// The transform tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, the transform and the test listener, and the message
// tables.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/tests/TransformWorld.h"

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterTransformListenerClass();
}

void RegisterMessageHandlers()
{
    RegisterTransformListenerHandlers();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    startup.registerMessageHandlers = &RegisterMessageHandlers;
    return startup;
}
