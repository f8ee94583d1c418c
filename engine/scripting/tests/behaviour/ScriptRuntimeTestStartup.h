// The start-up parts of test groups whose scripts run on the player's runtime start: the engine classes
// the behaviour test support needs, the runtime start with the behaviour test classes and the group's
// own script classes, and the stop in reverse.
#pragma once

#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/ScriptingBridgeImpl.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"

namespace bhtest
{
inline void RegisterScriptTestEngineClasses()
{
    RegisterTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterEngineClasses();
}

// The player's runtime start, then the test classes, the group's scripts, the bridge, the runtime's
// start-up hooks and the script manager. False when the runtime does not start.
inline bool StartTestScriptRuntime(void (*registerScripts)())
{
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartScriptingRuntime(nullptr, nullptr, 0, nullptr))
        return false;
    RegisterBehaviourTestClasses();
    registerScripts();
    InstallScriptingBridge();
    InstallScriptRuntimeHooks();
    CreateScriptManager();
    return true;
}

// The reverse; `beforeShutdown` (may be null) runs right before the runtime stops.
inline void StopTestScriptRuntime(void (*beforeShutdown)() = nullptr)
{
    DestroyScriptManager();
    UninstallScriptRuntimeHooks();
    UninstallScriptingBridge();
    if (beforeShutdown != nullptr)
        beforeShutdown();
    ShutdownScriptingRuntime();
}
} // namespace bhtest
