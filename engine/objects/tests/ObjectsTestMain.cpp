// The object-model tests run against one engine start-up: memory manager, the static callback list,
// the class registry with the classes of this module and the test classes, and the message tables.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/tests/ObjectsTestSupport.h"
#include "engine/objects/transform/Transform.h"

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    objects_test::RegisterTestClassCallbacks();
}

void RegisterMessageHandlers()
{
    objects_test::RegisterTestMessageHandlers();
}

bool AfterStart()
{
    // The first objects of the process: a root game object with a child, built in code.
    {
        GameObject* root = objects_test::MakeGameObject("Root");
        GameObject* child = objects_test::MakeGameObject("Child");
        child->GetTransform()->SetParent(root->GetTransform());
        objects_test::FirstHierarchyIDs() = {
            root->GetInstanceID(), root->GetTransformComponent()->GetInstanceID(), child->GetInstanceID(),
            child->GetTransformComponent()->GetInstanceID()};
        objects_test::DestroyHierarchy(root);
        objects_test::CallLog().clear();
    }
    return true;
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.registerClasses = &RegisterClasses;
    startup.registerMessageHandlers = &RegisterMessageHandlers;
    startup.afterStart = &AfterStart;
    return startup;
}
