#pragma once
// The start-ups that several animation test groups share: the clip classes alone, or the clip classes
// with the script runtime and the group's script classes.
#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/animation/DirectorPlayer.h"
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
