#pragma once
// The map sample's pilot (samples/map.txt): waits for the rewarded-video timer's first server time,
// stores a watched video 10 s before the cooldown's end and asks the timer again, shows the cooldown label
// and prints each text it writes, collects the level's part box during the cooldown and prints the end.
namespace rt
{
struct Image;
}

// Adds the pilot's class to the image (called by the demo scripts' registration, after the game's).
void RegisterMapPilot(rt::Image* image);
