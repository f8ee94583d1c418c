#pragma once
// The start-up of the game's test groups that run its script components on the engine itself: one engine
// start-up with the object model, the texture, shader, mesh and physics classes, script components and
// their managers registered, and one runtime start with the script-side engine classes, every engine
// module's native bodies and the game's scripts (added as the player adds them), with a MonoManager in
// context slot 5 whose class maps know them. A group's start-up file returns it:
//   TORVO_ENGINE_TEST_STARTUP() { return GameOnEngineTestStartup(); }
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/tests/ScriptRuntimeTestStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "game/GameScripts.h"

namespace game_test
{
inline void RegisterGameOnEngineClasses()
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
    RegisterTextureClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterPhysicsClassCallbacks();
}

inline bool StartGameOnEngineRuntime()
{
    return script_test::StartScriptRuntimeWithManagers();
}
} // namespace game_test

// `afterStart` starts the runtime (a group that needs more before or after it calls
// game_test::StartGameOnEngineRuntime itself).
inline EngineTestStartup GameOnEngineTestStartup(bool (*afterStart)() = &game_test::StartGameOnEngineRuntime)
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        RegisterLazyScriptCache();
        RegisterScriptRuntimeModule("Assembly-CSharp", &game::InstallGameScripts);
    };
    startup.registerClasses = &game_test::RegisterGameOnEngineClasses;
    startup.batchDelete = true;
    startup.afterStart = afterStart;
    startup.beforeStop = [] { script_test::StopScriptRuntimeWithManagers(); };
    return startup;
}
