#pragma once
// The shader system of the player: the shader host over the engine's Shader objects (with the time
// manager's time and the player settings' colour space), the loader of the built-in shaders from the
// default resource file and the error shader loaded before scenes load. Start-up with graphics runs the
// initialisation, engine clean-up the shutdown.
void InitializePlayerShaderSystem();
void ShutdownPlayerShaderSystem();
// Frees the built property sheet of every live material: the cached data its next use builds again
// from the saved properties.
void CleanupMaterialCaches();
// The end-of-frame step: shaders whose programs turned out unsupported are re-checked or fall back.
void ProcessPlayerShaderSupportChanges();
