#pragma once
// The reward machine sample's pilot (samples/rewardmachine.txt): gives the stock 340 machine points and
// the premium balance 200 at its first update, sets the session to go back to the map, then logs what
// the machine does as the run's taps drive it: its events, the meter, the stock and the balance, the
// buy dialog and its price, the reveal, and the scene the close button leads to.
namespace rt
{
struct Image;
}

// Adds the pilot's classes to the image (called by the demo scripts' registration, after the game's).
void RegisterRewardMachinePilot(rt::Image* image);
