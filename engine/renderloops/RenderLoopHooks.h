#pragma once
// Fills the camera's render-loop hook table and the camera's target services with this layer's
// functions; the player start-up calls it once the graphics start.
void InstallRenderLoopHooks();
