#pragma once
// The script methods the audio bridge calls, taken from the engine's table of common script classes.
#include "engine/scripting/ScriptingTypes.h"

struct AudioScriptingClasses
{
    // Static AudioSettings.InvokeOnAudioConfigurationChanged(bool deviceWasChanged).
    ScriptingMethodPair invokeOnAudioConfigurationChanged;
    // AudioClip.InvokePCMReaderCallback_Internal(float[]) and InvokePCMSetPositionCallback_Internal(int),
    // called on a script-fed clip's script object.
    ScriptingMethodPair invokePCMReaderCallback;
    ScriptingMethodPair invokePCMSetPositionCallback;
};

// Filled from the common table on each call (empty entries while the script runtime is not started).
AudioScriptingClasses GetAudioScriptingClasses();
