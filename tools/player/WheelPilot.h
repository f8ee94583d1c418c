#pragma once
// The rewards pilot (class Demo.WheelPilot, the root of samples/wheel.txt). With the draws' generator at
// a fixed seed it spins the loot wheel until every reward is given (the first spin free at balance 0,
// the next at the price formula's figure, a short balance taking the shop path and charging nothing),
// prints each spin's slot, final angle and the margins to the drawn arc, the hash of slots and angles and
// the analytics entries; opens three boxes through ShowRewardBox and walks them with Next; puts a won
// box into the slot row and unlocks it on the server clock; and feeds eight desserts. Each step prints a
// "WheelPilot:" line. The pilot makes the slot row itself when it starts. TORVO_WHEEL_PART=boxes runs
// the box flow alone (a box won before the row exists, an empty box, a slot unlocked by waiting for its
// timer and the server's confirmation) and quits; "desserts" the feedings alone; "wheel-frame" and
// "box-frame" hold the open wheel or one revealed box still. In a window (--window) a person spins with
// the space key and opens the box with return; the pilot then only reports.

namespace rt
{
struct Image;
}

void RegisterWheelPilot(rt::Image* image);
