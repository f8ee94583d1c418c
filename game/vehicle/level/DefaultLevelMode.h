// The mode object of ordinary levels: resolves each requested state and performs its entry actions
// (the preview, building with the vehicle being built shown, the run with a running copy assembled
// from the vehicle being built, the resume rules, the stock intro), and answers the part count of a
// type while the game plays.
#pragma once

#include "game/level/LevelGameMode.h"

struct DefaultLevelMode : LevelGameMode
{
    void Ctor() { LevelGameMode::Ctor(); }

    int32_t ResolveStateOverride(int32_t current, int32_t requested);
    int32_t GetPartCountOverride(int32_t partType);

    // Makes the running copy from the vehicle being built, hides the vehicle being built and assembles
    // the copy for the run.
    void StartRunningCopy();
    // Shows the vehicle being built again and removes the running copy.
    void ShowProto();

    static void RegisterClass(rt::Image* image);
};
