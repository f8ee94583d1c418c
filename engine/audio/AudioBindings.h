#pragma once
// Native bodies of the script-side audio classes the audio bridge serves (TorvoEngine.AudioClip's length,
// TorvoEngine.AudioListener's master volume and pause), registered against the one internal-call list
// (engine/scripting/api/core/InternalCalls.def).

// Registers every audio body now.
void RegisterAudioBindings();
// Adds RegisterAudioBindings to the registration lists of the runtime start (once).
void InstallAudioBindings();
