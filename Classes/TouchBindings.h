#pragma once
// Native bodies of the script-side touch reads (TorvoEngine.Input's touch count and touch records),
// over the shell's per-frame touch table (Classes/TouchInput.h).

void RegisterTouchBindings();
// Adds RegisterTouchBindings to the runtime start's internal-call registration lists (once); the
// player's start-up calls it before the script runtime starts.
void InstallTouchBindings();
