// The manager tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, the manager base classes and the stand-in managers,
// the message tables and the manager context's class-ID column.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/tests/managers/ManagersTestClasses.h"
#include "engine/objects/transform/Transform.h"

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    managers_test::RegisterManagerTestClassCallbacks();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    return startup;
}
