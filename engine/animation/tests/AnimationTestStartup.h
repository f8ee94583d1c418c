#pragma once
// The start-ups that several animation test groups share: the clip classes alone, the legacy component
// with the classes around it, or the clip classes with the script runtime and the group's script classes.
#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/DirectorPlayer.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/NamedObject.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/tests/behaviour/ScriptRuntimeTestStartup.h"

namespace animation_test
{
inline EngineTestStartup ClipClassesStartup()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterAnimationClassCallbacks();
    };
    return startup;
}

// The legacy animation component with the time manager, transforms, behaviours and the mesh renderers
// it culls by.
inline EngineTestStartup LegacyComponentStartup()
{
    EngineTestStartup startup;
    startup.registerClasses = []
    {
        RegisterGameManagerClassCallbacks();
        RegisterTimeManagerClassCallbacks();
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterAnimationClassCallbacks();
    };
    return startup;
}

// `registerScripts` registers the group's script classes once the runtime has started.
template <void (*registerScripts)()> EngineTestStartup ScriptRuntimeStartup()
{
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = []
    {
        bhtest::RegisterScriptTestEngineClasses();
        RegisterAnimationClassCallbacks();
    };
    startup.afterStart = [] { return bhtest::StartTestScriptRuntime(registerScripts); };
    startup.beforeStop = [] { bhtest::StopTestScriptRuntime(); };
    return startup;
}
} // namespace animation_test
