#pragma once
// The live events probe of the player's live events check: once the daily challenge has its set, it
// prints the session clock's state, the three slot cards, tomorrow's challenge types and the loot
// preview of each slot's box type; then each server check of the day timer and each new set; at quit it
// prints whether the set was seen and how many new sets came.
namespace rt
{
struct Image;
}

// Adds the probe's class to the image (called by the demo scripts' registration, after the game's).
void RegisterLiveOpsProbe(rt::Image* image);
