#pragma once
// The sample game's script components and the game's classes, registered into "Assembly-CSharp.dll" when
// the runtime starts.

// Arranges the registration (call before the runtime starts).
void InstallDemoScripts();
// How many times the camera mover's Update ran (the player prints it at exit).
int GetDemoUpdateCount();
