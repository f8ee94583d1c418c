#pragma once
// The level probe of the player's level e2e check: from its wake-up on it prints every level state
// change with the frame it happened in and the touches of that frame, and when the player quits the
// level's state, mode object, kept templates, current level, building stock and camera.
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration, after the game's).
void RegisterLevelRoadProbe(rt::Image* image);
