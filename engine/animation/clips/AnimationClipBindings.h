#pragma once
// Native bodies of the script-side animation clip (TorvoEngine.AnimationClip's length, event adding and
// event list), registered against the one internal-call list (engine/scripting/api/core/InternalCalls.def).

struct AnimationEvent;
namespace TorvoEngine
{
struct AnimationEvent;
}

// Copies the script-side event's stored fields into a native event; dispatch state stays clear.
AnimationEvent AnimationEventFromScript(const TorvoEngine::AnimationEvent& script);

// Registers every clip body now, with those of the legacy states and of the legacy component.
void RegisterAnimationClipBindings();
// Adds RegisterAnimationClipBindings to the registration lists of the runtime start (once).
void InstallAnimationClipBindings();
