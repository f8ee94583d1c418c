// The script-driven 3D physics tests run against one engine start-up with the object model, the mesh
// and physics classes, script components and their managers registered, and one runtime start with
// the script-side engine classes, every engine module's native bodies and the program's own scripts,
// with a MonoManager in context slot 5 whose class maps know them.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/meshes/Mesh.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/TextAsset.h"
#include "platform/runtime/Runtime.h"
#include "engine/player/startup/tests/ScriptRuntimeTestStartup.h"

namespace
{
void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterPhysicsClassCallbacks();
}

bool AfterStart()
{
    return script_test::StartScriptRuntimeWithManagers();
}

void BeforeStop()
{
    script_test::StopScriptRuntimeWithManagers();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = &RegisterClasses;
    startup.batchDelete = true;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
