// The serialized-file tests run against one engine start-up: memory manager,
// the static callback list, the class registry with the object-model classes
// and the test record class, and the message tables.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"

namespace serializedfile_test
{
void RegisterSerializedFileTestClasses();
}

namespace
{
void RegisterClasses()
{
    serializedfile_test::RegisterSerializedFileTestClasses();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    return startup;
}
