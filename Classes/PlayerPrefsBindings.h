#pragma once
// Native bodies of the script-side preferences class (TorvoEngine.PlayerPrefs), over the player
// preferences of the shell (Classes/PlayerPrefs.h).

void RegisterPlayerPrefsBindings();
// Adds RegisterPlayerPrefsBindings to the runtime start's internal-call registration lists (once); the
// player's start-up calls it before the script runtime starts.
void InstallPlayerPrefsBindings();
