// The cross-promotion downloads on the engine itself: one engine start-up with the object model, the
// texture, shader and mesh classes and script components registered, and one runtime start with the
// script-side engine classes, every engine module's native bodies and the game's scripts, and the
// shell's web transport.
#include <gtest/gtest.h>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "Classes/Torvo/WWWConnection.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/player/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/tests/ScriptRuntimeTestStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/TextAsset.h"
#include "engine/shaders/Material.h"
#include "engine/textures/TextureClasses.h"
#include "game/GameScripts.h"
#include "platform/runtime/Runtime.h"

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
    RegisterTextureClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterPhysicsClassCallbacks();
}

bool AfterStart()
{
    // The drawer's downloads go through the shell's web transport, as in the player.
    InstallShellWebServices();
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
