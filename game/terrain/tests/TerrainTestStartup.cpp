// The engine start-up of the terrain and level-file test groups: the object model with transforms,
// behaviours, script components and script assets, the rendering classes (shaders, textures, meshes and
// renderers), the text classes, the 3D physics classes and the managers, and one runtime start with the
// script-side engine classes, every engine module's native bodies and the game's scripts added as the player
// adds them. Both groups name this file as their start-up (torvo_test STARTUP).
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/meshes/Mesh.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/player/ResourceManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/tests/ScriptRuntimeTestStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/TextAsset.h"
#include "game/GameScripts.h"

void RegisterShadersClassCallbacks();
void RegisterTextureClassCallbacks();
void RegisterMeshesClassCallbacks();
void RegisterTextClassCallbacks();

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
    RegisterResourceManagerClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterPhysicsClassCallbacks();
    // The level end's indicator writes its texts into text meshes.
    RegisterTextClassCallbacks();
}

bool AfterStart()
{
    if (!script_test::StartScriptRuntimeWithManagers())
        return false;
    SetManagerPtrInContext(kResourceManager, CreateObjectOfClass<ResourceManager>());
    return true;
}

void BeforeStop()
{
    ResourceManager* resources = GetResourceManagerPtr();
    SetManagerPtrInContext(kResourceManager, nullptr);
    Object::DeleteInstance(resources);
    script_test::StopScriptRuntimeWithManagers();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        RegisterLazyScriptCache();
        RegisterScriptRuntimeModule("Assembly-CSharp", &game::InstallGameScripts);
    };
    startup.registerClasses = &RegisterClasses;
    startup.batchDelete = true;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    return startup;
}
