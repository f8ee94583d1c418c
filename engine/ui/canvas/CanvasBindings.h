#pragma once
// The native bodies of the script calls of canvases, canvas groups and canvas renderers.

// Registers the bodies (an internal-call registration list; idempotent).
void RegisterCanvasBindings();
// Adds RegisterCanvasBindings to the internal-call registration lists once.
void InstallCanvasBindings();
