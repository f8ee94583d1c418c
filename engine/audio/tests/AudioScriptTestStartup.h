// The start-up of the audio test groups whose scripts feed and filter sounds: the capture output, the
// engine classes audio needs, the audio module, and the player's script runtime start with the behaviour
// test classes and the group's own script classes (`RegisterScripts`); the runtime stops in reverse.
#pragma once

#include <cstdlib>

#include "engine/audio/AudioClasses.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/tests/behaviour/ScriptRuntimeTestStartup.h"

template <void (*RegisterScripts)()> EngineTestStartup AudioScriptTestStartup()
{
    setenv("TORVO_AUDIO_OUTPUT", "capture", 1);
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = []
    {
        bhtest::RegisterScriptTestEngineClasses();
        RegisterAudioClassCallbacks();
    };
    startup.registerMessageHandlers = []
    {
        RegisterAudioModule();
        GetEngineInitCallbacks().initialize.Invoke();
    };
    // The player's runtime start, then audio as the player starts it: the module, then the audio
    // manager's first settings pass (in each test).
    startup.afterStart = [] { return bhtest::StartTestScriptRuntime(RegisterScripts); };
    startup.beforeStop = [] { bhtest::StopTestScriptRuntime(&DestroyScriptBufferManager); };
    startup.afterStop = [] { GetEngineInitCallbacks().cleanup.Invoke(); };
    return startup;
}
