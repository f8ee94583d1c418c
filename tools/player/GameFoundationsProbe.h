#pragma once
// The game-foundations probe of the player's e2e check: a persistent and a scene-local manager on the
// game's singleton base, a host of delayed sends, and the probe script that drives the game's event bus,
// clock, input locks and pointer record on the player's frames and prints what it sees.
namespace rt
{
struct Image;
}

// Adds the probe's classes to the image (called by the demo scripts' registration, after the game's).
void RegisterGameFoundationsProbe(rt::Image* image);
