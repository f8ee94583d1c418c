#pragma once
// The scene events of the script side: the runtime scene manager's notifications of a loaded scene,
// an unloaded scene and a change of the active scene reach SceneManager's Internal_SceneLoaded,
// Internal_SceneUnloaded and Internal_ActiveSceneChanged, called by name through the engine's table
// of script classes; an exception a handler raises is logged.
//
// Start-up: InstallSceneEventBindings() before the runtime starts (the engine's start-up does it).

// Installs the notifications now (they call nothing until the runtime has the classes).
void RegisterSceneEventBindings();
// Adds RegisterSceneEventBindings to the registrations of the runtime start (once).
void InstallSceneEventBindings();
