#pragma once
// The native body of the script-side clip's event list (TorvoEngine.AnimationClip::get_events), registered
// against the one internal-call list (engine/scripting/api/core/InternalCalls.def).

// Registers the body now.
void RegisterClipEventBindings();
// Adds RegisterClipEventBindings to the registration lists of the runtime start (once).
void InstallClipEventBindings();
