#pragma once
// The script methods the audio bridge calls, taken from the engine's table of common script classes.
#include "engine/scripting/ScriptingTypes.h"

struct AudioScriptingClasses
{
    // Static AudioSettings.InvokeOnAudioConfigurationChanged(bool deviceWasChanged).
    ScriptingMethodPair invokeOnAudioConfigurationChanged;
};

// Filled from the common table on each call (empty entries while the script runtime is not started).
AudioScriptingClasses GetAudioScriptingClasses();
