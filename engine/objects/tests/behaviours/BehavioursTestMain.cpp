// The behaviour tests run against one engine start-up: memory manager, the static callback list, the
// class registry with the object-model classes, Behaviour and the test classes, and the message tables.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"
#include "engine/objects/transform/Transform.h"

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    behaviours_test::RegisterTestClasses();
}

void RegisterMessageHandlers()
{
    behaviours_test::RegisterTestMessageHandlers();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    startup.registerMessageHandlers = &RegisterMessageHandlers;
    return startup;
}
