#pragma once
// The level probe of the player's level e2e check: from its wake-up on it prints every level state
// change with the frame it happened in and the touches of that frame, and the level's state, timer and
// construction spot when the player quits.
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration, after the game's).
void RegisterLevelRoadProbe(rt::Image* image);
