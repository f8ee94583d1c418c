#pragma once
// The progress probe of the player's progress e2e check: it listens for the game's profile-change events
// from its wake-up on and prints each one, and their count when the player quits.
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration, after the game's).
void RegisterProgressProbe(rt::Image* image);
