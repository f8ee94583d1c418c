#pragma once
// The graphics steps of the player loop, served by the current graphics device: validity and recovery,
// the frame's begin, end and present, display selection, sRGB writes, the projection flip, the frame
// statistics, the dynamic-geometry frame and the asynchronous upload step with the quality settings.
#include <cstdint>

// Fills the graphics entries of the player loop's services (the device is reached through
// GetGfxDevice at each call, and every entry does nothing while there is none).
void InstallGfxPlayerLoopServices();
// Clears them again (before the device goes).
void RemoveGfxPlayerLoopServices();

// The frame statistics at the start of a frame (the shell's startGfxFrameStats).
void BeginGfxFrameStats();
